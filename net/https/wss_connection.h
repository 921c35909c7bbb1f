#pragma once
// The realtime channel's connection: TCP, TLS, an HTTP/1.1 upgrade that we write
// and verify ourselves (it carries the event cursor and the bearer token), then
// a client WebSocket over that same TLS stream.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/errors.h"
#include "engine/tasks.h"
#include "net/https/errors.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_st X509;
struct addrinfo;

namespace tmb {

// The TLS handshake ended without a certificate we trust.
class AuthenticationError : public base::Error {
 public:
  using base::Error::Error;
};

// Errors of the WebSocket protocol itself (a bad frame from the server).
class WebSocketError : public base::Error {
 public:
  using base::Error::Error;
};

// What the WebSocket framing reads from and writes to: the TLS stream in the client; bytes in memory
// where frames are fed to the reader without a socket.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads up to `n` bytes; 0 at the end of the stream.
  virtual size_t Read(uint8_t* buf, size_t n) = 0;
  // Waits up to `seconds` for readable data; false on time-out.
  virtual bool WaitReadable(double seconds) = 0;
  virtual void WriteAll(const uint8_t* data, size_t n) = 0;
  virtual void Cancel() = 0;
  virtual void Interrupt() = 0;
  virtual void BeginClosing(std::chrono::steady_clock::time_point deadline) = 0;
};

// A TLS client stream over a socket, blocking for its caller. Cancel() from any thread makes a
// blocked call fail at once; Interrupt() does the same for reads while the TLS session stays usable
// for a last write. Every wait is bounded by the deadline while one is set.
class TlsStream : public ByteStream {
 public:
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;
  TlsStream();
  ~TlsStream() override;
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  void Connect(const std::string& host, int port, double timeoutSeconds,
               const engine::CancellationToken& cancel);
  // How Connect looks a host name up: getaddrinfo(3) when empty (tests put a resolver of their own).
  // Its result is released with freeaddrinfo.
  using Resolver = std::function<int(const std::string& host, const std::string& port, const addrinfo& hints,
                                     addrinfo** out)>;
  static Resolver& HostResolver();
  // Handshake with SNI for `host`; returns the leaf certificate's DER and the validation findings. Without
  // `roots` the system's roots are not read, and the chain is always found in error (for a pinned peer,
  // whose own certificate is the check).
  struct PeerCheck {
    std::vector<uint8_t> der;
    bool chainError = false;
    bool nameMismatch = false;
    int64_t notBefore = 0, notAfter = 0;  // epoch seconds
  };
  PeerCheck Handshake(const std::string& host, bool roots = true);
  size_t Read(uint8_t* buf, size_t n) override;
  bool WaitReadable(double seconds) override;
  // A write the peer takes nothing of for kWriteWait fails with IoError and ends the stream.
  static constexpr std::chrono::seconds kWriteWait{5};
  void WriteAll(const uint8_t* data, size_t n) override;
  void Cancel() override;
  void Close();
  // From any thread: waits of the stream fail with OperationCanceledError from now on, except those
  // of the closing (see BeginClosing).
  void Interrupt() override;
  // The stream's own thread: the waits that follow ignore Interrupt and end at `deadline` instead.
  void BeginClosing(std::chrono::steady_clock::time_point deadline) override;
  void SetDeadline(Deadline deadline) { deadline_ = deadline; }

 private:
  // Waits until the socket is ready for `events`; false when `until` passes first. Throws on
  // cancellation, interruption or the stream's deadline.
  bool Wait(short events, Deadline until = std::nullopt);
  int wake_ = -1;  // an eventfd that Interrupt makes readable
  std::atomic<bool> interrupted_{false};
  bool closing_ = false;
  Deadline deadline_;
  // Written only by the owning thread; Cancel reads it from others, so both sides hold fd_mutex_
  // (a socket shut down after it was closed could be another one by then).
  int fd_ = -1;
  std::mutex fd_mutex_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  std::atomic<bool> canceled_{false};
  std::mutex write_mutex_;
};

// Client side of RFC 6455 framing over a byte stream (a TlsStream in the client): masked frames out, pings
// answered, a keep-alive ping while idle, and a peer that leaves it unanswered for as long again lost.
class WebSocketClient {
 public:
  enum class MessageType { Text, Binary, Close };
  struct Message {
    MessageType type = MessageType::Close;
    std::vector<uint8_t> data;
  };

  WebSocketClient(std::unique_ptr<ByteStream> stream, double keepAliveSeconds);
  ~WebSocketClient();

  // One whole message; fails with InvalidDataError("Unexpected realtime message") beyond `maxBytes`
  // or for a message of another type than text when `textOnly` is set.
  Message Receive(size_t maxBytes, bool textOnly);
  void SendText(const std::string& text);
  // Sends a close frame with `code` (once) and waits a moment for the server's, as RFC 6455 7.1
  // asks of a client. Never throws.
  void Close(uint16_t code = 1000);
  void Abort();
  // From any thread: makes a waiting Receive fail, so that its thread can close the socket.
  void Interrupt();

  // The code to answer a received close frame's payload with (RFC 6455 7.4): the code echoed, 0 for
  // an empty payload (answered with an empty close), 1002 for a malformed or unsendable code, 1007
  // for a reason that is not UTF-8.
  static uint16_t CloseAnswer(const std::vector<uint8_t>& payload);
  // How long Close waits for the server's close frame.
  static constexpr double kCloseSeconds = 1.0;

 private:
  struct Frame {
    bool fin;
    int opcode;
    std::vector<uint8_t> payload;
  };
  Frame ReadFrame(size_t maxBytes);
  void WriteFrame(int opcode, const uint8_t* data, size_t n);
  void ReadExact(uint8_t* buf, size_t n);

  std::unique_ptr<ByteStream> stream_;
  double keepAlive_;
  bool closeSent_ = false;
  bool closeReceived_ = false;
  bool inFrame_ = false;  // a read stopped inside a frame: the stream cannot be read any further
  // The most a message may take, as the last Receive was told; the closing reads no larger frame.
  size_t messageBound_ = 0;
};

class ZuroveWssConnection {
 public:
  // The opening (connect, TLS, upgrade) ends within `timeoutSeconds` on its own, whether or not the
  // caller's token is ever cancelled: a silent peer fails it with OperationCanceledError.
  static constexpr double kOpeningSeconds = 10;
  static std::unique_ptr<ZuroveWssConnection> Open(const std::string& endpoint, const std::string& token,
                                                   const std::string& pin, int64_t after,
                                                   const engine::CancellationToken& cancel,
                                                   double timeoutSeconds = kOpeningSeconds);
  WebSocketClient& Socket() { return *socket_; }
  // From any thread: stops the reading; the reading thread then sends the close frame.
  void Dispose();
  // Closes the WebSocket with `code` (the destructor closes with 1000).
  void Close(uint16_t code);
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
