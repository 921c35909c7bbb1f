#pragma once
// The one HTTP client of the program, on libcurl. Every service (account, game relay, game requests,
// release check, packages, content, bundles) hands it its own settings and pin; the trust policy is the
// same for all:
//   - no pin: the system's CA store, or the service's own PEM roots in place of it; host names checked
//   - a pin (hex SHA-256 of the leaf's DER bytes) or a leaf check replaces the chain check, and is
//     accepted only for loopback hosts; the leaf must still name the host and be within its validity
//     period; a pinned transfer never resumes a TLS session, and it shares connections only with
//     transfers of the same trust (same pin, roots and connection group), each new connection
//     judged by the check as it opens; without a connection group it opens a connection of its own
//   - loopback hosts never go through a proxy; no cookies; http and https only
//   - redirects are followed only when the request asks for them
//   - a buffered body is capped; a larger answer fails the transfer with a clear error
// A transfer runs on the calling thread (Run) or on a caller's curl multi handle (Attach / Finish).

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace base {

struct HttpTrust {
  // PEM roots trusted instead of the system store (a private CA, a test certificate).
  std::string caPem;
  // Hex SHA-256 of the server certificate's DER bytes, any letter case.
  std::string pin_sha256;
  // Judges the leaf (DER bytes) in place of the chain check, as a pin does.
  std::function<bool(std::span<const uint8_t> der)> leaf_check;
  // Seconds since 1970 (UTC) against which a pinned leaf's validity is judged; the system clock when
  // empty (a test clock may stand in).
  std::function<double()> utc_now;
  // Names what the pin and leaf check accept: pinned transfers of one group (and the same pin and
  // roots) may send over a connection another of them opened and the check passed. Empty: every
  // pinned transfer opens, and judges, a connection of its own.
  std::string connection_group;

  bool Pinned() const { return !pin_sha256.empty() || static_cast<bool>(leaf_check); }
  static HttpTrust Roots(std::string pem) {
    HttpTrust t;
    t.caPem = std::move(pem);
    return t;
  }
};

struct HttpHead {
  long status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased, last value wins
  std::string Header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
  bool Has(const std::string& lower_name) const { return headers.count(lower_name) != 0; }
};

struct HttpRequest {
  std::string url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  // Sent as it is for any method but GET and HEAD; the caller sets the content type.
  std::optional<std::string> body;
  // Whole-transfer limit in seconds; 0 for none.
  double timeout_seconds = 0;
  // Redirects followed (http and https only); none unless the request asks.
  int max_redirects = 0;
  // Limit of a buffered body (every body that does not go to `on_body`).
  size_t max_response_bytes = 64u << 20;
  // Sends "Accept-Encoding: identity" and refuses an answer that is content-encoded anyway, before any
  // body byte is handed on: transfers whose bytes are stored or hashed as they are.
  bool identity_only = false;
  HttpTrust trust;
  // Called once the final reply's header block is complete; may throw to end the transfer.
  std::function<void(const HttpHead&)> on_head;
  // Receives the body chunk by chunk instead of the buffer; may throw, or return false, to end the
  // transfer. With `stream_only_success` only a 2xx body goes there; others stay in the buffer.
  std::function<bool(std::span<const uint8_t> chunk)> on_body;
  bool stream_only_success = false;
};

struct HttpResult {
  enum class Failure {
    kNone,
    kRefused,           // never sent: not http(s), or a pin for a host that is not loopback
    kConnection,        // no connection, TLS failure, reset
    kTimeout,           // the request's own time limit
    kCertificate,       // the pin or leaf check refused the server's certificate
    kTooLarge,          // the buffered body passed its limit
    kTooManyRedirects,  // more redirects than allowed
    kEncoded,           // a content-encoded answer to an identity-only request
    kReceiver,          // on_body returned false
    kStopped,           // the caller stopped it (cancellation, its own time limit)
  };
  Failure failure = Failure::kNone;
  std::string error;  // what failed, for logs and error texts; "" on success
  // The server's certificate was not trusted: refused by the chain check, the pin or the leaf check.
  // Trying again does not change that, unlike most connection failures.
  bool untrusted = false;
  bool head_received = false;
  HttpHead head;
  std::string body;  // the buffered body
  int64_t received = 0;
  // An exception thrown by a callback; the transfer was torn down before Run returns it.
  std::exception_ptr callback_error;

  bool ok() const { return failure == Failure::kNone; }
};

class HttpTransfer {
 public:
  explicit HttpTransfer(HttpRequest request);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  const HttpRequest& request() const { return request_; }

  // Runs the transfer on the calling thread. `poll` is called between waits (at most `poll_ms` apart);
  // returning false stops the transfer (Failure::kStopped). Exceptions of callbacks and of `poll` are
  // kept in callback_error, not thrown.
  HttpResult Run(const std::function<bool()>& poll = {}, int poll_ms = 20);

  // For a caller's multi handle: the configured easy handle (a CURL*), or nullptr when the request is
  // refused (Finish then tells why). The transfer must outlive the handle's time in the multi.
  void* Attach();
  // Ends a transfer run through Attach with libcurl's result code (CURLcode); `stopped` when the caller
  // removed it before it ended.
  HttpResult Finish(int curl_code, bool stopped);

  // Body bytes received so far; any thread may read it while the transfer runs.
  int64_t received() const { return received_.load(); }
  // The announced length of the current reply's body, -1 while unknown; any thread may read it.
  int64_t content_length() const { return content_length_.load(); }

 private:
  struct Access;
  HttpRequest request_;
  std::string host_;
  void* easy_ = nullptr;
  // The idle handles of the pinned trust the handle came from, which it goes back to.
  void* pinned_pool_ = nullptr;
  void* header_list_ = nullptr;
  std::string refused_;
  HttpHead head_;
  bool head_started_ = false;
  bool head_done_ = false;
  int body_route_ = 0;  // 0 undecided, 1 on_body, 2 the buffer
  std::string body_;
  bool too_large_ = false;
  bool encoded_ = false;
  bool receiver_refused_ = false;
  bool cert_refused_ = false;
  // libcurl's own words on a failure (CURLOPT_ERRORBUFFER, CURL_ERROR_SIZE bytes).
  std::array<char, 256> curl_error_{};
  std::exception_ptr callback_error_;
  std::atomic<int64_t> received_{0};
  std::atomic<int64_t> content_length_{-1};
};

}  // namespace base
