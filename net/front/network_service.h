#pragma once
// The one object through which the game talks to its server. It owns the framed
// TCP connection (always) and the HTTPS session (when a request endpoint is set),
// turns their notifications into its own three events, and hands every received
// message to the content (the network front) attached to it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/packet_filter.h"
#include "core/seam.h"
#include "engine/handle.h"
#include "net/dispatcher.h"
#include "net/handler_list.h"
#include "net/https/senders.h"
#include "platform/plugin_singleton.h"

namespace tmb {

// Both transports stay out of this header: the network front and everything that includes it would
// otherwise parse the HTTPS session and its JSON codec.
class PBConn;
class ZuroveHttpsSession;
class NetworkService;
class NetworkServiceContentBase;

using NetworkServiceCallback = std::function<void(NetworkService* ns)>;
using ContentDelegate = std::function<void(NetworkServiceContentBase* content)>;

class NetworkService : public platform::PluginSingleton<NetworkService> {
 public:
  // The game server's request endpoint, a setting of the build; blank selects TCP.
  static std::string& RequestEndpoint();
  // The message schema's text, which the protocol's build carries; empty, the text asset
  // "Porting/ZuroveWire".
  static std::optional<std::string> SchemaFromResources();
  static inline TMBSeam<std::optional<std::string>()> schemaSource{"NetworkService.schemaSource",
                                                                   &SchemaFromResources};
  // A certificate pin for a loopback server with a certificate of its own ("" for none).
  static std::string& CertificatePin();
  // Replaces the session's sender (tests); empty keeps the engine's web request.
  static HttpSender& SenderOverride();

  NetworkService();
  ~NetworkService() override;

  void Init() override;
  void Update() override;
  void OnDestroy() override;

  bool Connect(const std::string& hostName, int port);
  bool Connected() const;
  // Connected, and over TCP past the key exchange (until the server's key comes, nothing can be sent).
  bool ReadyToSend() const;
  void Disconnect();
  void SendCommand(int32_t cmd, std::span<const uint8_t> bytes);
  std::string LastSuccessfulIP() const;

  NetworkServiceContentBase* Content() const { return content_; }
  void SetContent(NetworkServiceContentBase* content);

  bool UsesPortedHttps() const { return httpsSession_ != nullptr; }
  bool UsesNonKakaoHttps() const;
  bool RecentDisconnect() const;
  void PrepareReady();
  void HoldIntroLogin(bool hold);
  void StartQueuedTreeLoad();
  void PrepareInitialReads();

  HandlerList<NetworkServiceCallback> OnConnect, OnConnectFail, OnDisconnect;

  PBConn& Connection() { return *connection_; }
  ZuroveHttpsSession* Session() { return httpsSession_.get(); }

 private:
  void Dispatch(int32_t tag, std::span<const uint8_t> buff, int32_t offset, int32_t size);

  std::unique_ptr<PBConn> connection_;
  std::unique_ptr<ZuroveHttpsSession> httpsSession_;
  NetworkServiceContentBase* content_ = nullptr;
  bool initialized_ = false;
};

// The dispatcher side: the network front derives from this (through NetworkServiceContent<>).
class NetworkServiceContentBase {
 public:
  virtual ~NetworkServiceContentBase();

  virtual void Attach(NetworkService* service);
  virtual void Detach(NetworkService* service);
  bool Connected() const;

  HandlerList<ContentDelegate> ConnectCallback, ConnectFailCallback, DisconnectCallback;

  // A received message from either transport: its handler, then the packet filter, then the event.
  void DispatchFrame(int32_t tag, std::span<const uint8_t> buff, int32_t offset, int32_t size);

  // How the last sendCommand ended: sent, or held back by the packet filter.
  std::optional<TMBSendAdmission> LastSendAdmission() const { return lastAdmission_; }
  NetworkService* Service() const { return networkService_.get(); }

 protected:
  virtual void OnConnect(NetworkService* service);
  virtual void OnConnectFail(NetworkService* service);
  virtual void OnDisconnect(NetworkService* service);

  // True when sent or held back by the packet filter; false when there is no connection.
  bool sendCommand(int32_t cmd, const Message& msg);
  bool sendCommand(const std::string& cmd, const std::vector<std::string>& args);

  // The generated dispatcher's own decoding and handler call; false when the message was dropped
  // because its body did not parse.
  virtual bool DispatchMessage(int32_t tag, std::span<const uint8_t> buff, int32_t offset, int32_t size) = 0;

 private:
  engine::ObjectRef<NetworkService> networkService_;
  engine::ObjectRef<NetworkService> attachedTo_;
  int connectId_ = 0, failId_ = 0, disconnectId_ = 0;
  std::optional<TMBSendAdmission> lastAdmission_;
};

// Joins a generated dispatcher class (whose per-message OnDispatch the front overrides) to the
// facade's content logic.
template <class D>
class NetworkServiceContent : public D, public NetworkServiceContentBase {
 public:
  using D::D;
  using D::Dispatch;
  void Dispatch(int32_t tag, std::span<const uint8_t> buff, int32_t offset, int32_t size) override {
    DispatchFrame(tag, buff, offset, size);
  }

 protected:
  bool DispatchMessage(int32_t tag, std::span<const uint8_t> buff, int32_t offset, int32_t size) override {
    D::Dispatch(tag, buff, offset, size);
    return !D::LastDropped();
  }
};

}  // namespace tmb
