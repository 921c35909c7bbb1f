/*
 * Opens a WebSocket over TLS and carries its messages. Open parses the address, then has the TLS
 * stream connect and shake hands, judges the certificate, sends the HTTP upgrade with the bearer
 * token, checks the answer, and only then wraps the stream in a WebSocket client. Reads and writes
 * run on a non-blocking socket, with one wait routine applying deadlines, interruption and
 * cancellation. Cancelling breaks the socket for good, while interrupting only ends the current
 * wait, so a close frame can still be exchanged when the connection is destroyed.
 */
#include "net/https/wss_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/base/hash.h"
#include "engine/base/host.h"
#include "engine/base/text.h"
#include "engine/web_request.h"
#include "net/https/codec.h"

namespace tmb {

namespace {

using base::Lower;
using base::Trim;

std::string SslError(const char* what) {
  // Takes the oldest error off OpenSSL's per-thread queue. When the queue is empty, the message is
  // just the given text.
  unsigned long e = ERR_get_error();
  char buf[256] = {};
  if (e) ERR_error_string_n(e, buf, sizeof buf);
  return std::string(what) + (e ? std::string(": ") + buf : std::string());
}

int64_t AsnTimeToEpoch(const ASN1_TIME* t) {
  struct tm tm {};
  // A missing or unreadable time becomes 0. As an end of validity that lies in the past, so Trust
  // refuses such a certificate under a pin.
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
  return static_cast<int64_t>(timegm(&tm));
}

}  // namespace

// ---- URLs ----

std::optional<UrlParts> UrlParts::Parse(const std::string& url) {
  auto sep = url.find("://");
  if (sep == std::string::npos || sep == 0) return std::nullopt;
  UrlParts u;
  u.scheme = Lower(url.substr(0, sep));
  for (char c : u.scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  size_t start = sep + 3;
  size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.find('@') != std::string::npos)
    return std::nullopt;  // user information is never ours to send
  std::string rest = end == std::string::npos ? "" : url.substr(end);
  if (rest.find('#') != std::string::npos) {
    u.query = "#";  // a fragment: callers refuse it like a query
    rest = rest.substr(0, rest.find('#'));
  }
  auto q = rest.find('?');
  if (q != std::string::npos) {
    u.query = rest.substr(q);
    rest = rest.substr(0, q);
  }
  u.path = rest.empty() ? "/" : rest;
  std::string hostport = authority;
  // Both host forms end in an optional ":port" of one to five decimal digits.
  auto takePort = [&u](const std::string& p) {
    // Five digits at most keep std::stoi within range. A value such as 99999 passes here and is
    // refused by the 65535 check below, and "host:" fails because its port is empty.
    if (p.empty() || p.size() > 5 ||
        !std::all_of(p.begin(), p.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
      return false;
    u.port = std::stoi(p);
    u.explicitPort = true;
    return true;
  };
  if (!hostport.empty() && hostport[0] == '[') {
    auto close = hostport.find(']');
    if (close == std::string::npos) return std::nullopt;
    // The brackets stay part of the host, as in "[::1]", so that it can be joined with a port
    // again. Connect and Handshake strip them before use.
    u.host = Lower(hostport.substr(0, close + 1));
    hostport = hostport.substr(close + 1);
    if (!hostport.empty() && (hostport[0] != ':' || !takePort(hostport.substr(1)))) return std::nullopt;
  } else {
    auto colon = hostport.rfind(':');
    if (colon != std::string::npos) {
      if (!takePort(hostport.substr(colon + 1))) return std::nullopt;
      u.host = Lower(hostport.substr(0, colon));
    } else {
      u.host = Lower(hostport);
    }
  }
  if (u.host.empty() || u.port > 65535) return std::nullopt;
  int defaultPort = (u.scheme == "https" || u.scheme == "wss") ? 443
                    : (u.scheme == "http" || u.scheme == "ws") ? 80
                                                               : 0;
  if (!u.explicitPort) u.port = defaultPort;
  if (u.explicitPort && u.port == defaultPort) u.explicitPort = false;
  return u;
}

std::string UrlParts::Authority() const {
  return explicitPort ? host + ":" + std::to_string(port) : host;
}

// ---- TLS stream ----

TlsStream::TlsStream() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TlsStream::~TlsStream() {
  Close();
  if (wake_ >= 0) ::close(wake_);
}

void TlsStream::Interrupt() {
  // The flag is set before the wake-up, so a wait that returns because of it finds the flag. The
  // event is not drained afterwards and the descriptor stays readable.
  interrupted_ = true;
  const uint64_t one = 1;
  if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
}

void TlsStream::BeginClosing(std::chrono::steady_clock::time_point deadline) {
  // From here on an earlier Interrupt no longer ends reads or waits, which lets the close frames
  // through; the new deadline bounds them instead.
  closing_ = true;
  deadline_ = deadline;
}

// The two time limits end differently: passing the stream's own deadline_ throws, while passing
// the caller's until returns false and leaves the stream usable. Without until, the call either
// returns true or throws.
bool TlsStream::Wait(short events, Deadline until) {
  using std::chrono::steady_clock;
  const bool interruptible = !closing_;
  for (;;) {
    if (canceled_ || (interruptible && interrupted_)) throw engine::OperationCanceledError();
    const auto now = steady_clock::now();
    if (deadline_ && now >= *deadline_) throw engine::OperationCanceledError();
    if (until && now >= *until) return false;
    int timeout = -1;
    // Uses the nearer limit: with 5 s left to the deadline and 20 s to until, poll gets 5000 ms.
    // Rounding up keeps a remainder under 1 ms from becoming a zero timeout that spins, and the
    // 60000 cap fits an int; the loop simply polls again.
    for (const Deadline& d : {deadline_, until}) {
      if (!d) continue;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*d - now).count();
      timeout =
          static_cast<int>(std::min<int64_t>(timeout < 0 ? left : std::min<int64_t>(timeout, left), 60000));
    }
    pollfd p[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
    // The wake descriptor is left out while closing, because after an Interrupt it would make each
    // poll return at once.
    const int n = ::poll(p, interruptible && wake_ >= 0 ? 2 : 1, timeout);
    if (n < 0 && errno != EINTR) throw IoError(std::string("poll failed: ") + std::strerror(errno));
    // Any event counts, hang-up and error included; the TLS call that follows then reports what
    // happened.
    if (n > 0 && p[0].revents) return true;
  }
}

TlsStream::Resolver& TlsStream::HostResolver() {
  static Resolver resolver;
  return resolver;
}

void TlsStream::Connect(const std::string& hostIn, int port, double timeoutSeconds,
                        const engine::CancellationToken& cancel) {
  // TLS writes go through write(2): a peer that has gone must be an error, not a fatal signal.
  static const bool ignoreSigpipe = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignoreSigpipe;
  std::string host = hostIn;
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // One deadline covers the lookup and all addresses together: with 10 s allowed and 4 s spent
  // resolving, 6 s remain for every connection attempt combined.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // The resolver can block for long (no network, a DNS server gone) and nothing interrupts it, so it
  // runs on a thread of its own: the deadline and the cancellation end the wait, and a late answer is
  // released by that thread.
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int rc = EAI_FAIL;
    addrinfo* result = nullptr;
    ~Lookup() {
      if (result) freeaddrinfo(result);
    }
  };
  auto lookup = std::make_shared<Lookup>();
  // Everything is captured by value, and the result is shared, because this may still run after
  // Connect has thrown and its locals are gone.
  const auto run = [lookup, resolve = HostResolver(), host, service = std::to_string(port), hints] {
    addrinfo* out = nullptr;
    const int rc = resolve ? resolve(host, service, hints, &out)
                           : getaddrinfo(host.c_str(), service.c_str(), &hints, &out);
    std::lock_guard lock(lookup->mutex);
    lookup->rc = rc;
    lookup->result = out;
    lookup->finished = true;
    lookup->done.notify_all();
  };
  try {
    std::thread(run).detach();
  } catch (const std::system_error&) {
    // Here finished is already true when the loop below is reached, so it does not wait.
    run();  // no thread to be had: looked up here, as before
  }
  {
    std::unique_lock lock(lookup->mutex);
    while (!lookup->finished) {
      if (cancel.IsCancellationRequested() || canceled_ || std::chrono::steady_clock::now() >= deadline)
        throw engine::OperationCanceledError();
      // A cancellation does not signal this condition variable, so the wait wakes every 20 ms to
      // look at the token and the clock.
      lookup->done.wait_for(lock, std::chrono::milliseconds(20));
    }
  }
  addrinfo* res = lookup->result;  // the lookup keeps it until this opening lets go of it
  if (lookup->rc != 0 || !res) throw IoError("No such host is known: " + host);
  std::string lastError = "connection failed";
  for (addrinfo* a = res; a; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    // EINPROGRESS is the normal answer of a non-blocking connect; any other error moves on to the
    // next address and is kept for the final message.
    if (rc != 0 && errno != EINPROGRESS) {
      lastError = std::strerror(errno);
      ::close(fd);
      continue;
    }
    bool connected = rc == 0;
    while (!connected) {
      if (cancel.IsCancellationRequested() || canceled_) {
        ::close(fd);
        throw engine::OperationCanceledError();
      }
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLOUT, 0};
      // This descriptor is not yet in fd_, so Cancel cannot shut it down. The 50 ms slices are how
      // a cancellation gets noticed here.
      int n = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 50)));
      if (n > 0) {
        int err = 0;
        socklen_t len = sizeof err;
        // Poll reports the socket writable when the connect has failed as well as when it has
        // succeeded; only SO_ERROR tells them apart.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == 0)
          connected = true;
        else {
          lastError = std::strerror(err);
          break;
        }
      }
    }
    if (!connected) {
      ::close(fd);
      continue;
    }
    fcntl(fd, F_SETFL, flags);  // blocking from here on
    int one = 1;
    // Sends small frames such as pings and close frames at once rather than holding them back to
    // be merged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
      std::lock_guard lock(fd_mutex_);
      fd_ = fd;
    }
    // Cancel sets its flag before looking at fd_. If it ran before the descriptor was stored, it
    // had nothing to shut down, so the shutdown is repeated here.
    if (canceled_) Cancel();
    return;
  }
  throw IoError("Could not connect to " + host + ":" + std::to_string(port) + ": " + lastError);
}

// Collects facts about the peer's certificate without accepting or refusing it; the caller must
// pass the result to Trust before sending anything confidential.
TlsStream::PeerCheck TlsStream::Handshake(const std::string& hostIn, bool roots) {
  std::string host = hostIn;
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_) throw AuthenticationError(SslError("TLS set-up failed"));
  // Reading the system's bundle was some tenth of a start's CPU, spent for nothing under a pin.
  if (roots) SSL_CTX_set_default_verify_paths(ctx_);
  // The chain is verified, but judged after the handshake by the trust rule, so a pinned loopback
  // certificate can be accepted without a chain.
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
  ssl_ = SSL_new(ctx_);
  SSL_set_fd(ssl_, fd_);
  // Non-blocking under the stream's own waits, so that a deadline or an interruption can end any of them.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
  in_addr a4;
  in6_addr a6;
  // Server Name Indication carries host names only, so it is left out for an address literal.
  bool isIp = inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
  if (!isIp) SSL_set_tlsext_host_name(ssl_, host.c_str());
  for (;;) {
    const int r = SSL_connect(ssl_);
    if (r == 1) break;
    const int err = SSL_get_error(ssl_, r);
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
      Wait(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
      continue;
    }
    // Cancel shuts the socket down, which makes SSL_connect fail. The flag separates that from a
    // real handshake error.
    if (canceled_) throw engine::OperationCanceledError();
    throw AuthenticationError(SslError("TLS handshake failed"));
  }
  PeerCheck check;
  X509* cert = SSL_get1_peer_certificate(ssl_);
  if (!cert) throw AuthenticationError("The server presented no certificate");
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself, so it must be released with
  // OPENSSL_free.
  int len = i2d_X509(cert, &der);
  if (len > 0) check.der.assign(der, der + len);
  OPENSSL_free(der);
  check.chainError = SSL_get_verify_result(ssl_) != X509_V_OK;
  // A negative result means the host is not an address literal, and only then is the name
  // compared. A 0 is a valid address that the certificate does not list, with no fallback to
  // names.
  int ipMatch = X509_check_ip_asc(cert, host.c_str(), 0);
  bool nameOk =
      ipMatch == 1 || (ipMatch < 0 && X509_check_host(cert, host.c_str(), host.size(), 0, nullptr) == 1);
  check.nameMismatch = !nameOk;
  check.notBefore = AsnTimeToEpoch(X509_get0_notBefore(cert));
  check.notAfter = AsnTimeToEpoch(X509_get0_notAfter(cert));
  X509_free(cert);
  return check;
}

size_t TlsStream::Read(uint8_t* buf, size_t n) {
  for (;;) {
    if (canceled_ || (!closing_ && interrupted_)) throw engine::OperationCanceledError();
    if (!ssl_) throw IoError("The stream is closed");
    // SSL_get_error also looks at the thread's error queue, so an entry left by an earlier call
    // could make a plain "try again" look like a failure.
    ERR_clear_error();
    const int r = SSL_read(ssl_, buf, static_cast<int>(std::min<size_t>(n, 1 << 30)));
    if (r > 0) return static_cast<size_t>(r);
    if (canceled_) throw engine::OperationCanceledError();
    const int err = SSL_get_error(ssl_, r);
    // The direction to wait for is OpenSSL's choice: a read may first need to write protocol data,
    // and a write may need to read.
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
      Wait(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
      continue;
    }
    if (err == SSL_ERROR_ZERO_RETURN) return 0;
    if (err == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) return 0;  // the peer closed without close_notify
    throw IoError(SslError("Unable to read data from the transport connection"));
  }
}

bool TlsStream::WaitReadable(double seconds) {
  // Bytes already decrypted sit inside the SSL object, where poll cannot see them. If two frames
  // share one TLS record, reading the first leaves the second here, and polling the socket could
  // wait for nothing.
  if (ssl_ && SSL_pending(ssl_) > 0) return true;
  return Wait(POLLIN, std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds)));
}

void TlsStream::WriteAll(const uint8_t* data, size_t n) {
  // Held for the whole buffer, so frames written by two threads cannot mix.
  std::lock_guard lock(write_mutex_);
  if (canceled_) throw engine::OperationCanceledError();
  if (!ssl_) throw IoError("The stream is closed");
  while (n > 0) {
    ERR_clear_error();
    const int w = SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(n, 1 << 30)));
    if (w <= 0) {
      const int err = SSL_get_error(ssl_, w);
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        // A peer that takes nothing would hold the writer, and with it the reading that detects a
        // lost peer, for good. The stream is spent then: a TLS write cannot be left half done.
        if (!Wait(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT,
                  std::chrono::steady_clock::now() + kWriteWait)) {
          Cancel();
          throw IoError("The realtime server stopped taking what is written");
        }
        // Retries with data and n unchanged, as OpenSSL requires after an unfinished write.
        continue;
      }
      if (canceled_) throw engine::OperationCanceledError();
      throw IoError(SslError("Unable to write data to the transport connection"));
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

void TlsStream::Cancel() {
  // The flag goes first, so a thread woken by the shutdown reports a cancellation and not an I/O
  // error. Shutting down rather than closing keeps the descriptor number from being reused under a
  // thread still polling it.
  canceled_ = true;
  std::lock_guard lock(fd_mutex_);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void TlsStream::Close() {
  if (ssl_) {
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (ctx_) {
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
  }
  // The SSL object does not own the descriptor, so it is closed separately. The lock keeps Cancel
  // from shutting down a number that has just been closed.
  std::lock_guard lock(fd_mutex_);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// ---- WebSocket ----

WebSocketClient::WebSocketClient(std::unique_ptr<ByteStream> stream, double keepAliveSeconds)
    : stream_(std::move(stream)), keepAlive_(keepAliveSeconds) {}

WebSocketClient::~WebSocketClient() = default;

void WebSocketClient::ReadExact(uint8_t* buf, size_t n) {
  while (n > 0) {
    size_t r = stream_->Read(buf, n);
    // An end of stream inside a frame is an error, whereas ReadFrame accepts one that falls
    // between frames.
    if (r == 0) throw IoError("Unexpected end of the WebSocket stream");
    buf += r;
    n -= r;
  }
}

WebSocketClient::Frame WebSocketClient::ReadFrame(size_t maxBytes) {
  // Idle: keep the connection alive with a ping (none once closing). A peer that sends nothing, not
  // even the pong, for another idle period is gone: its socket may never say so.
  bool pinged = false;
  // At the 20 s that Open passes, a silent peer gets a ping after 20 s and is given up after about
  // 40 s. A pong is a frame too, so its arrival ends this loop.
  while (!stream_->WaitReadable(keepAlive_)) {
    if (closeSent_) continue;
    if (pinged) throw IoError("The realtime server stopped answering");
    WriteFrame(9, nullptr, 0);
    pinged = true;
  }
  uint8_t h[2];
  // The first byte is read alone so that an end between frames can be told from a cut-off frame.
  // It is returned as the made-up opcode -1.
  size_t r = stream_->Read(h, 1);
  if (r == 0) return {true, -1, {}};  // the stream ended without a close frame
  // Stays set if anything below throws. Close then knows the stream is not at a frame boundary and
  // does not try to read the peer's answer.
  inFrame_ = true;
  ReadExact(h + 1, 1);
  Frame f;
  f.fin = (h[0] & 0x80) != 0;
  f.opcode = h[0] & 0x0F;
  // These bits belong to extensions, and UpgradeRequest offers none.
  if (h[0] & 0x70) throw WebSocketError("WebSocket frame with reserved bits set");
  if (h[1] & 0x80) throw WebSocketError("The server sent a masked WebSocket frame");
  uint64_t len = h[1] & 0x7F;
  // Lengths up to 125 fit in the second byte; 126 announces two more bytes and 127 eight, high
  // byte first. The bytes 7E 01 00 mean 256.
  if (len == 126) {
    uint8_t e[2];
    ReadExact(e, 2);
    len = (uint64_t{e[0]} << 8) | e[1];
  } else if (len == 127) {
    uint8_t e[8];
    ReadExact(e, 8);
    len = 0;
    for (uint8_t b : e) len = (len << 8) | b;
  }
  bool control = f.opcode >= 8;
  if (control && (len > 125 || !f.fin)) throw WebSocketError("Invalid WebSocket control frame");
  // Compared before the resize below, so an announced length cannot cause an allocation larger
  // than the caller allows.
  if (!control && len > maxBytes) throw InvalidDataError("Unexpected realtime message");
  f.payload.resize(static_cast<size_t>(len));
  if (len) ReadExact(f.payload.data(), f.payload.size());
  inFrame_ = false;
  return f;
}

void WebSocketClient::WriteFrame(int opcode, const uint8_t* data, size_t n) {
  std::vector<uint8_t> out;
  // 14 is the largest header: 2 fixed bytes, 8 of extended length and 4 of mask. A 300-byte text
  // message starts 81 FE 01 2C, then the mask.
  out.reserve(n + 14);
  out.push_back(static_cast<uint8_t>(0x80 | opcode));
  if (n < 126) {
    out.push_back(static_cast<uint8_t>(0x80 | n));
  } else if (n <= 0xFFFF) {
    out.push_back(0x80 | 126);
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
  } else {
    out.push_back(0x80 | 127);
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * i)));
  }
  uint8_t mask[4];
  RAND_bytes(mask, 4);
  out.insert(out.end(), mask, mask + 4);
  // The protocol requires client frames to be masked; byte i is XORed with mask byte i mod 4.
  for (size_t i = 0; i < n; ++i) out.push_back(data[i] ^ mask[i & 3]);
  stream_->WriteAll(out.data(), out.size());
}

WebSocketClient::Message WebSocketClient::Receive(size_t maxBytes, bool textOnly) {
  messageBound_ = maxBytes;
  Message m;
  bool started = false;
  for (;;) {
    // Each fragment gets only what is left of the limit: with 131072 allowed and 100000 collected,
    // the next may hold 31072 bytes.
    Frame f = ReadFrame(maxBytes - std::min(maxBytes, m.data.size()));
    switch (f.opcode) {
      case -1:
        closeReceived_ = true;  // nothing more can come
        return Message{MessageType::Close, {}};
      case 8: {
        closeReceived_ = true;
        const uint16_t answer = CloseAnswer(f.payload);
        if (!closeSent_) {
          closeSent_ = true;
          const uint8_t code[2] = {static_cast<uint8_t>(answer >> 8), static_cast<uint8_t>(answer)};
          // The connection is ending anyway, so a failure to send the answer must not hide the
          // close from the caller.
          try {
            WriteFrame(8, code, answer ? 2 : 0);
          } catch (...) {
          }
        }
        if (answer == 1002) throw WebSocketError("Invalid WebSocket close frame");
        if (answer == 1007) throw WebSocketError("WebSocket close reason is not UTF-8");
        return Message{MessageType::Close, {}};
      }
      case 9:
        // A pong must carry the ping's payload. Control frames may arrive between fragments, so
        // the message collected so far is left untouched.
        WriteFrame(10, f.payload.data(), f.payload.size());
        continue;
      case 10:
        continue;
      case 0:
        if (!started) throw WebSocketError("WebSocket continuation without a message");
        break;
      case 1:
      case 2:
        if (started) throw WebSocketError("WebSocket message interrupted by another");
        started = true;
        m.type = f.opcode == 1 ? MessageType::Text : MessageType::Binary;
        if (textOnly && m.type != MessageType::Text) throw InvalidDataError("Unexpected realtime message");
        break;
      default:
        throw WebSocketError("Unknown WebSocket opcode " + std::to_string(f.opcode));
    }
    if (m.data.size() + f.payload.size() > maxBytes) throw InvalidDataError("Unexpected realtime message");
    m.data.insert(m.data.end(), f.payload.begin(), f.payload.end());
    if (f.fin) return m;
  }
}

void WebSocketClient::SendText(const std::string& text) {
  WriteFrame(1, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Returns 0 for a close without a code, which is answered by an equally empty close. 03 E8 is
// echoed as 1000, while a lone byte or 03 ED, the unsendable 1005, gives 1002.
uint16_t WebSocketClient::CloseAnswer(const std::vector<uint8_t>& payload) {
  if (payload.empty()) return 0;
  if (payload.size() < 2) return 1002;
  const uint16_t code = static_cast<uint16_t>((payload[0] << 8) | payload[1]);
  // Codes an endpoint may send: the defined ones but 1004 (reserved), 1005, 1006 and 1015 (never
  // sent), and those for libraries and applications.
  const bool sendable =
      (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
  if (!sendable) return 1002;
  const std::string_view reason(reinterpret_cast<const char*>(payload.data()) + 2, payload.size() - 2);
  if (!IsValidUtf8(reason)) return 1007;
  return code;
}

void WebSocketClient::Close(uint16_t code) {
  if (closeSent_) return;
  // Set before anything can throw, so a failed close is not tried again by the destructor.
  closeSent_ = true;
  try {
    stream_->BeginClosing(std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(kCloseSeconds)));
    const uint8_t c[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    WriteFrame(8, c, 2);
    // The server answers with its close frame and then ends the TCP connection.
    while (!closeReceived_ && !inFrame_) {
      // A frame's length is the server's word: one beyond any message ends the wait at its header
      // rather than have room made for it.
      const Frame f = ReadFrame(messageBound_);
      // Any other frame still on its way is read and dropped until the peer's close or the end of
      // the stream.
      if (f.opcode == 8 || f.opcode == -1) closeReceived_ = true;
    }
  } catch (const std::exception&) {
    // A peer that does not answer in time, or has gone: nothing more is owed to it.
  }
}

void WebSocketClient::Abort() {
  // Breaks the socket, so no close frame can follow, unlike Interrupt, which leaves room for one.
  stream_->Cancel();
}

void WebSocketClient::Interrupt() {
  stream_->Interrupt();
}

// ---- the connection ----

bool ZuroveWssConnection::HeaderContainsUpgrade(const std::string& value) {
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    std::string item =
        Trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // Compares whole items, so "keep-alive, Upgrade" matches while "upgraded" does not.
    if (Lower(item) == "upgrade") return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

std::string ZuroveWssConnection::ExpectedAccept(const std::string& key) {
  // The fixed text comes from the WebSocket standard. The SHA-1 digest has 20 bytes, so the result
  // is 28 Base64 characters.
  std::string s = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), md, &n, EVP_sha1(), nullptr);
  return Base64Encode(std::span<const uint8_t>(md, n));
}

std::string ZuroveWssConnection::UpgradeRequest(const std::string& endpoint, int64_t after,
                                                const std::string& key, const std::string& token) {
  auto u = UrlParts::Parse(endpoint);
  if (!u) throw ArgumentError("Invalid realtime endpoint");
  // With after at 42, the request line is "GET /api/v1/realtime?after=42 HTTP/1.1" for the
  // realtime path. Any query already in the endpoint is not carried over.
  return "GET " + u->path + "?after=" + std::to_string(after) + " HTTP/1.1\r\n" + "Host: " + u->Authority() +
         "\r\n" + "Connection: Upgrade\r\n" + "Upgrade: websocket\r\n" + "Sec-WebSocket-Version: 13\r\n" +
         "Sec-WebSocket-Key: " + key + "\r\n" + "Authorization: Bearer " + token + "\r\n" + "\r\n";
}

void ZuroveWssConnection::VerifyUpgrade(TlsStream& stream, const std::string& key) {
  VerifyUpgrade([&](uint8_t* b, size_t n) { return stream.Read(b, n); }, key);
}

void ZuroveWssConnection::VerifyUpgrade(const std::function<size_t(uint8_t*, size_t)>& read,
                                        const std::string& key) {
  std::string text;
  // Reads single bytes, because the server may send its first frame right behind the headers and
  // bytes taken too far would be lost to the WebSocket reader. A header block that has not ended
  // within 8192 bytes is refused.
  while (text.size() < 8192) {
    uint8_t b;
    if (read(&b, 1) == 0) break;
    text.push_back(static_cast<char>(b));
    if (text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0) break;
  }
  if (text.size() < 4 || text.compare(text.size() - 4, 4, "\r\n\r\n") != 0)
    throw IoError("Incomplete realtime upgrade");
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find("\r\n", start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  // The closing blank line splits into two empty parts, so a status line with one header already
  // gives four.
  if (parts.size() < 4 || parts[0].rfind("HTTP/1.1 101 ", 0) != 0)
    throw IoError("Go did not accept the realtime upgrade");
  std::map<std::string, std::string> headers;
  for (size_t i = 1; i < parts.size() && !parts[i].empty(); ++i) {
    auto colon = parts[i].find(':');
    if (colon == std::string::npos || colon < 1) throw IoError("Malformed realtime upgrade");
    // Names are lower-cased for lookup, and a repeated header keeps its last value.
    headers[Lower(parts[i].substr(0, colon))] = Trim(parts[i].substr(colon + 1));
  }
  auto get = [&](const char* n) -> const std::string* {
    auto it = headers.find(n);
    return it == headers.end() ? nullptr : &it->second;
  };
  const std::string* upgrade = get("upgrade");
  const std::string* connection = get("connection");
  const std::string* accept = get("sec-websocket-accept");
  // The accept value depends on this request's random key, so a canned or cached answer fails
  // here.
  if (!upgrade || Lower(*upgrade) != "websocket" || !connection || !HeaderContainsUpgrade(*connection) ||
      !accept || *accept != ExpectedAccept(key))
    throw IoError("Invalid response to the realtime upgrade");
}

bool ZuroveWssConnection::Trust(const std::string& endpointHost, const std::string& pin,
                                const TlsStream::PeerCheck* cert) {
  bool errors = !cert || cert->chainError || cert->nameMismatch;
  // The ordinary route: no pin, a valid chain and a matching name. With a pin set this line never
  // accepts, so a pin together with a non-loopback host is refused by the next one.
  if (!errors && pin.empty()) return true;
  if (!base::IsLoopbackHost(endpointHost)) return false;
  if (!cert || cert->nameMismatch || pin.empty()) return false;
  // The pinned route disregards the chain verdict, which would have covered expiry, so the
  // validity dates are checked here.
  int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (now < cert->notBefore || now > cert->notAfter) return false;
  return base::Sha256Hex(cert->der) == Lower(pin);
}

std::unique_ptr<ZuroveWssConnection> ZuroveWssConnection::Open(const std::string& endpoint,
                                                               const std::string& token,
                                                               const std::string& pin, int64_t after,
                                                               const engine::CancellationToken& cancel,
                                                               double timeoutSeconds) {
  auto u = UrlParts::Parse(endpoint);
  if (!u) throw ArgumentError("Invalid realtime endpoint");
  auto stream = std::make_unique<TlsStream>();
  TlsStream* raw = stream.get();
  // Cancelling from another thread breaks the socket at whatever step the opening has reached. The
  // registration is declared after the stream, so it is destroyed first if a step throws.
  auto registration = cancel.Register([raw] { raw->Cancel(); });
  cancel.ThrowIfCancellationRequested();
  // The stream's own deadline bounds the opening: no timer of another thread is needed for it.
  raw->SetDeadline(std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(timeoutSeconds)));
  raw->Connect(u->host, u->port, timeoutSeconds, cancel);
  // Under a pin the chain is never judged (see Trust).
  auto check = raw->Handshake(u->host, pin.empty());
  // Must stay ahead of the request below, which carries the bearer token.
  if (!Trust(u->host, pin, &check))
    throw AuthenticationError("The remote certificate is invalid according to the validation procedure");
  uint8_t keyBytes[16];
  if (RAND_bytes(keyBytes, sizeof keyBytes) != 1) throw IoError("secure random source failed");
  std::string key = Base64Encode(std::span<const uint8_t>(keyBytes, sizeof keyBytes));
  std::string request = UpgradeRequest(endpoint, after, key, token);
  raw->WriteAll(reinterpret_cast<const uint8_t*>(request.data()), request.size());
  // The request text contains the token, so it is wiped rather than left in freed memory.
  OPENSSL_cleanse(request.data(), request.size());
  VerifyUpgrade(*raw, key);
  registration.Unregister();
  // Catches a cancellation that came while the last step was finishing, before a broken stream is
  // handed out.
  cancel.ThrowIfCancellationRequested();
  // Left in place, the opening's deadline would end the established connection once it passed.
  raw->SetDeadline(std::nullopt);
  auto socket = std::make_unique<WebSocketClient>(std::move(stream), 20.0);
  return std::unique_ptr<ZuroveWssConnection>(new ZuroveWssConnection(std::move(socket)));
}

void ZuroveWssConnection::Dispose() {
  // Only interrupts, since another thread may be reading; that thread then destroys the
  // connection, and the close frame goes out from there.
  if (socket_) socket_->Interrupt();
}

void ZuroveWssConnection::Close(uint16_t code) {
  if (socket_) socket_->Close(code);
}

ZuroveWssConnection::~ZuroveWssConnection() {
  // Does nothing if a close was already sent, so an earlier 1008 is not followed by 1000.
  Close(1000);
}

}  // namespace tmb
