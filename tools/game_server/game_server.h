#pragma once
// A game server on 127.0.0.1 for tests and the run command. It speaks both of the
// client's transports: framed TCP with the key exchange and stream scrambling, and
// the HTTPS API ("/readyz", "/api/v1/game/request", "/api/v1/realtime" over TLS
// with a certificate made for the run). Requests are answered from a table of
// scripted exchanges keyed by message id; everything received is recorded.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/message.h"
#include "tools/game_server/relay_front.h"

namespace tmb::loopback {

struct GameFrame {
  int32_t id = 0;
  std::vector<uint8_t> body;
  template <class M>
  static GameFrame Of(const M& message) {
    return GameFrame{M::MsgFieldNumber, message.ToByteArray()};
  }
};

struct GameRequest {
  std::string transport;  // "tcp" or "https"
  int32_t id = 0;
  std::vector<uint8_t> body;
  std::string identity;  // the signed-in identity over HTTPS ("" over TCP)
  template <class M>
  MsgPtr<M> As() const {
    return M::ParseFrom(std::span<const uint8_t>(body));
  }
};

// What to do with one request.
struct GameAnswer {
  std::vector<GameFrame> frames;  // replies and pushes, in order
  double delaySeconds = 0;        // wait before answering
  bool silent = false;            // never answer
  bool dropConnection = false;    // close the connection instead of answering
  size_t cutAfterBytes = 0;       // TCP: send only this many bytes of the answer, then close
  int httpStatus = 200;           // HTTPS: a failing status answers with an error body
};

using GameHandler = std::function<GameAnswer(const GameRequest&)>;
// The bytes a GET of `path` over HTTPS is answered with (as a PNG picture); none answers 404.
using FileHandler = std::function<std::optional<std::string>(const std::string& path)>;

// The run's HTTPS certificate and its private key, PEM.
struct ServerCertificate {
  std::string certificatePem, privateKeyPem;
  // A self-signed certificate for 127.0.0.1 (P-256, valid for a week).
  static ServerCertificate Make();
  // One made on first use and kept for the rest of the process.
  static const ServerCertificate& ForProcess();
  // SHA-256 of the certificate (DER), lower-case hex; empty when the PEM does not parse.
  static std::string PinOf(const std::string& certificatePem);
};

// The guest identities issued over HTTPS and the realtime event counter: held apart from one
// server so that a restarted server still knows the client's session.
struct GameSessions;

class GameServer {
 public:
  struct Options {
    bool tcp = true;
    bool https = true;
    bool scrambled = true;  // the server key's checksum turns the client's scrambling on
    // Fixed ports (bound with SO_REUSEADDR); 0 takes a free port.
    int tcpPort = 0;
    int httpsPort = 0;
    // The certificate to present; none presents the process's (ForProcess), so a server started
    // again with the same options keeps its pin.
    std::optional<ServerCertificate> certificate;
    // Shared with an earlier server to keep its sessions; none starts empty.
    std::shared_ptr<GameSessions> sessions;
    // The account service behind "/cbt/account/..."; none answers those paths with 404.
    std::optional<RelayTarget> relay;
  };
  explicit GameServer(Options options);
  GameServer() : GameServer(Options{}) {}
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  int TcpPort() const { return tcpPort_; }
  int HttpsPort() const { return httpsPort_; }
  std::string RequestEndpoint() const;
  // SHA-256 of the run's certificate (DER), for pin-only trust on loopback.
  const std::string& Pin() const { return pin_; }
  // Options that start this server again as it is: its ports, its certificate and its sessions.
  // Stop this one first (Stop releases the ports).
  Options RestartOptions() const;

  // Puts the account relay on this server's origin (kept by RestartOptions).
  void SetRelay(RelayTarget relay);

  // The answer to request `id`; replaces an earlier one. Unscripted requests get no answer.
  void On(int32_t id, GameHandler handler);
  // Files served over HTTPS to any GET (the stored profile pictures); replaces an earlier handler.
  void ServeFiles(FileHandler handler);
  // A server notice to every TCP client and into the realtime event log.
  void Push(const GameFrame& frame);
  std::vector<GameRequest> Received() const;
  size_t ReceivedCount(int32_t id) const;
  // Waits (up to `seconds`) until `count` requests with `id` were received.
  bool WaitForRequests(int32_t id, size_t count, double seconds) const;
  // Cuts every open connection (TCP and realtime).
  void DropConnections();
  // Tests: every reply of `replyId` from now on leaves out field `field` (its number), or carries
  // `value` in it (an integer field), whatever its rules put there; a server fault for the client to
  // weather. ClearReplyFaults ends them.
  void SetReplyFault(int32_t replyId, int32_t field, std::optional<int64_t> value);
  void ClearReplyFaults();
  // Tests: the next request of `requestId` closes its connection without a reply, handled by its rules
  // first (the connection dropped while the reply was on its way) or not (it dropped as the request
  // came).
  void DropOnRequest(int32_t requestId, bool handled);
  // Closes every connection and both listening ports; the server cannot start again.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int tcpPort_ = 0;
  int httpsPort_ = 0;
  std::string pin_;
};

}  // namespace tmb::loopback
