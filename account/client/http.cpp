/*
 * Sends one HTTP exchange and splits absolute URIs into parts. Send parses the URL before any
 * network work, copies the request into the engine's transfer, then turns its outcome into a
 * response or an exception that tells cancellation, timeout and other failures apart. Parse takes
 * the scheme, then the authority, then the tail after it. HostIsIp and Authority work on the
 * parsed fields alone.
 */
#include "account/client/http.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "account/client/secret.h"
#include "engine/base/host.h"
#include "engine/base/http.h"
#include "engine/base/text.h"

namespace tmb::vyx {

using base::Lower;

CurlTransport::CurlTransport(TlsTrust trust, size_t max_response_bytes)
    : trust_(std::move(trust)), max_response_bytes_(max_response_bytes) {}

HttpResponse CurlTransport::Send(const HttpRequest& request, const CancelToken& token) {
  token.ThrowIfCancelled();
  // Parsed even without a pin, so a malformed URL throws UriFormatError before the transfer
  // starts.
  Uri uri = Uri::Parse(request.url);
  if (!trust_.pin_sha256.empty() && !base::IsLoopbackHost(uri.host))
    throw InvalidOperationError("Certificate pins are accepted only for loopback origins");

  base::HttpRequest exchange;
  exchange.url = request.url;
  exchange.method = request.method;
  exchange.headers = request.headers;
  exchange.body = request.body;
  exchange.timeout_seconds = static_cast<double>(request.timeout.count()) / 1000.0;
  exchange.max_response_bytes = max_response_bytes_;
  exchange.trust.caPem = trust_.caPem;
  exchange.trust.pin_sha256 = trust_.pin_sha256;
  base::HttpTransfer transfer(std::move(exchange));
  // The callback returns true to keep going, so a cancelled token ends the run as kStopped.
  base::HttpResult result = transfer.Run([&token] { return !token.IsCancelled(); });
  using F = base::HttpResult::Failure;
  if (result.failure == F::kStopped) {
    // Whatever part of the reply arrived is wiped before the throw discards it.
    Wipe(result.body);
    throw CancelledError();
  }
  if (result.failure == F::kTimeout) throw TimeoutError("The request timed out");
  if (!result.ok()) {
    Wipe(result.body);
    throw TransportError("HTTP exchange failed: " + result.error);
  }
  HttpResponse response;
  response.status = result.head.status;
  response.body = std::move(result.body);
  return response;
}

Uri Uri::Parse(std::string_view text) {
  Uri u;
  auto fail = [] { throw UriFormatError("Invalid URI: the format of the URI could not be determined."); };
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) fail();
  for (size_t i = 0; i < colon; ++i) {
    char c = text[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || (i > 0 && (c == '+' || c == '-' || c == '.'))))
      fail();
  }
  u.scheme = Lower(text.substr(0, colon));
  if (text.substr(colon, 3) != "://") fail();
  std::string_view rest = text.substr(colon + 3);
  for (char c : rest) {
    // Rejects spaces, control characters and backslashes anywhere after the scheme, so the cuts
    // below never meet them.
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\\') fail();
  }
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  // The last @ splits, so a@b@c gives userinfo a@b and host c.
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    u.has_userinfo = true;
    u.userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
  }
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) fail();
    u.host = authority.substr(1, close - 1);
    u.ipv6 = true;
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') fail();
      port = after.substr(1);
    }
  } else {
    // The first colon splits, so an IPv6 address without brackets fails on an empty host or a
    // malformed port.
    size_t pc = authority.find(':');
    u.host = authority.substr(0, pc);
    if (pc != std::string_view::npos) port = authority.substr(pc + 1);
  }
  if (u.host.empty()) fail();
  // A bare trailing colon leaves port unset. The limit of five digits keeps stoi from overflowing:
  // 99999 still converts, then fails the range test.
  if (!port.empty()) {
    if (port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit((unsigned char)c); }))
      fail();
    int p = std::stoi(std::string(port));
    if (p > 65535) fail();
    u.port = p;
  }
  // The fragment comes off first because it may itself contain a question mark: /a?b#c?d gives
  // path /a, query b and fragment c?d.
  size_t hash = tail.find('#');
  if (hash != std::string_view::npos) {
    u.fragment = std::string(tail.substr(hash + 1));
    tail = tail.substr(0, hash);
  }
  size_t q = tail.find('?');
  if (q != std::string_view::npos) {
    u.query = std::string(tail.substr(q + 1));
    tail = tail.substr(0, q);
  }
  u.path = tail.empty() ? "/" : std::string(tail);
  return u;
}

bool Uri::HostIsIp() const {
  if (ipv6) return true;
  in_addr addr{};
  if (inet_pton(AF_INET, host.c_str(), &addr) == 1) return true;
  // Forms such as "127.1" or a bare number are addresses to most resolvers too.
  return !host.empty() && std::all_of(host.begin(), host.end(),
                                      [](char c) { return std::isdigit((unsigned char)c) || c == '.'; });
}

std::string Uri::Authority() const {
  std::string out = scheme + "://" + (ipv6 ? "[" + host + "]" : Lower(host));
  // The default depends on the scheme: https with port 443 gets no suffix, while http with port
  // 443 keeps :443.
  bool default_port = (scheme == "https" && port == 443) || (scheme == "http" && port == 80);
  if (port && !default_port) out += ":" + std::to_string(*port);
  return out;
}

}  // namespace tmb::vyx
