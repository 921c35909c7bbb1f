#pragma once
// The realtime channel's connection: TCP, TLS, an HTTP/1.1 upgrade that we write
// and verify ourselves (it carries the event cursor and the bearer token), then
// a client WebSocket over that same TLS stream.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/tasks.h"
#include "net/https/errors.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_st X509;

namespace tmb {

// The TLS handshake ended without a certificate we trust.
class AuthenticationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Errors of the WebSocket protocol itself (a bad frame from the server).
class WebSocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A blocking TLS client stream over a socket. Cancel() from any thread makes a
// blocked call fail at once.
class TlsStream {
 public:
  TlsStream() = default;
  ~TlsStream();
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  void Connect(const std::string& host, int port, double timeoutSeconds,
               const engine::CancellationToken& cancel);
  // Handshake with SNI for `host`; returns the leaf certificate's DER and the validation findings.
  struct PeerCheck {
    std::vector<uint8_t> der;
    bool chainError = false;
    bool nameMismatch = false;
    int64_t notBefore = 0, notAfter = 0;  // epoch seconds
  };
  PeerCheck Handshake(const std::string& host);
  // Reads up to `n` bytes; 0 at the end of the stream.
  size_t Read(uint8_t* buf, size_t n);
  // Waits up to `seconds` for readable data; false on time-out.
  bool WaitReadable(double seconds);
  void WriteAll(const uint8_t* data, size_t n);
  void Cancel();
  void Close();

 private:
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  std::atomic<bool> canceled_{false};
  std::mutex write_mutex_;
};

// Client side of RFC 6455 framing over a TlsStream: masked frames out, pings
// answered, a keep-alive ping while idle.
class WebSocketClient {
 public:
  enum class MessageType { Text, Binary, Close };
  struct Message {
    MessageType type = MessageType::Close;
    std::vector<uint8_t> data;
  };

  WebSocketClient(std::unique_ptr<TlsStream> stream, double keepAliveSeconds);
  ~WebSocketClient();

  // One whole message; fails with InvalidDataError("Unexpected realtime message") beyond `maxBytes`
  // or for a message of another type than text when `textOnly` is set.
  Message Receive(size_t maxBytes, bool textOnly);
  void SendText(const std::string& text);
  void Close(uint16_t code = 1000);
  void Abort();

 private:
  struct Frame {
    bool fin;
    int opcode;
    std::vector<uint8_t> payload;
  };
  Frame ReadFrame(size_t maxBytes);
  void WriteFrame(int opcode, const uint8_t* data, size_t n);
  void ReadExact(uint8_t* buf, size_t n);

  std::unique_ptr<TlsStream> stream_;
  double keepAlive_;
  bool closeSent_ = false;
};

class ZuroveWssConnection {
 public:
  static std::unique_ptr<ZuroveWssConnection> Open(const std::string& endpoint, const std::string& token,
                                                   const std::string& pin, int64_t after,
                                                   const engine::CancellationToken& cancel);
  WebSocketClient& Socket() { return *socket_; }
  void Dispose();
  ~ZuroveWssConnection();

  // Reads the upgrade answer byte by byte up to the blank line and checks it.
  static void VerifyUpgrade(TlsStream& stream, const std::string& key);
  // The same over any byte source (read up to n bytes, 0 at the end).
  static void VerifyUpgrade(const std::function<size_t(uint8_t*, size_t)>& read, const std::string& key);
  static bool Trust(const std::string& endpointHost, const std::string& pin,
                    const TlsStream::PeerCheck* cert);
  static bool HeaderContainsUpgrade(const std::string& connectionValue);
  static std::string ExpectedAccept(const std::string& key);
  static std::string UpgradeRequest(const std::string& endpoint, int64_t after, const std::string& key,
                                    const std::string& token);

 private:
  explicit ZuroveWssConnection(std::unique_ptr<WebSocketClient> socket) : socket_(std::move(socket)) {}
  std::unique_ptr<WebSocketClient> socket_;
};

// The components of an absolute URL.
struct UrlParts {
  std::string scheme, host, path, query;
  int port = 0;
  bool explicitPort = false;
  static std::optional<UrlParts> Parse(const std::string& url);
  std::string Authority() const;
};

}  // namespace tmb
