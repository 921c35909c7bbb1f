#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/client/cancel.h"

namespace tmb::vyx {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // sent as-is; the caller sets the content type
  std::chrono::milliseconds timeout{12000};
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// How the server's certificate is trusted. With neither set the system's CA store applies.
struct TlsTrust {
  // Extra PEM roots to trust instead of the system store (a private CA, a test certificate).
  std::string caPem;
  // Hex SHA-256 of the server certificate's DER bytes; when set it is the only check made, so it
  // is accepted only for loopback hosts.
  std::string pin_sha256;
};

// One exchange: redirects are never followed and no cookies are kept. Throws CancelledError,
// TimeoutError or TransportError (a reply larger than the transport's limit too); any HTTP status is a
// response.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpResponse Send(const HttpRequest& request, const CancelToken& token) = 0;
};

// The account service's and the game relay's exchanges on the one HTTP client.
class CurlTransport : public HttpTransport {
 public:
  // Account replies are small JSON documents; anything near the limit is not one.
  static constexpr size_t kMaxResponseBytes = 4u << 20;
  explicit CurlTransport(TlsTrust trust = {}, size_t max_response_bytes = kMaxResponseBytes);
  HttpResponse Send(const HttpRequest& request, const CancelToken& token) override;

 private:
  TlsTrust trust_;
  size_t max_response_bytes_;
};

// A small absolute-URI reader, enough for origins and app links:
// scheme://[userinfo@]host[:port]path[?query][#fragment].
struct Uri {
  std::string scheme;    // lower-cased
  std::string userinfo;  // empty when none
  bool has_userinfo = false;
  std::string host;  // as written; IPv6 without brackets
  bool ipv6 = false;
  std::optional<int> port;
  std::string path;  // "/" when empty after the authority
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // Throws UriFormatError for a text that isn't an absolute hierarchical URI.
  static Uri Parse(std::string_view text);
  bool HostIsIp() const;
  // scheme://host[:port] with the default port dropped.
  std::string Authority() const;
};

}  // namespace tmb::vyx
