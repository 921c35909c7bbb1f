#pragma once
// The update package's HTTP exchange on the one HTTP client: no redirects, no cookies, no decompression;
// the body streams into a caller's sink; an overall and an idle time limit on the update clock; a
// certificate pin checked in the TLS handshake.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/http.h"
#include "engine/tasks.h"

namespace tmb::upd {

// The one client's trust: PEM roots instead of the system store, or a pin. A pinned leaf is judged by
// the update clock.
using TlsTrust = base::HttpTrust;
using HttpHead = base::HttpHead;

struct HttpExchange {
  std::string url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  double overall_seconds = 0;  // 0: none
  double idle_seconds = 0;     // 0: none
  bool rearm_idle_on_data = true;
  // Sends "Accept-Encoding: identity" and ends the exchange on an encoded answer before any body byte
  // reaches on_body (a connection error).
  bool identity_only = false;
  TlsTrust trust;
  // Called once when the reply's header block is complete; may throw to end the exchange.
  std::function<void(const HttpHead&)> on_head;
  // Called for each chunk of the body; may throw to end the exchange.
  std::function<void(const uint8_t* data, size_t size)> on_body;
  // Called on the calling thread between polls with the body bytes so far; may throw.
  std::function<void(int64_t received)> on_poll;
};

struct HttpOutcome {
  enum class Kind { Completed, ConnectionError, Cancelled, Timeout };
  Kind kind = Kind::ConnectionError;
  bool head_received = false;
  HttpHead head;
  int64_t received = 0;
  std::string error;
  // A connection error of the server's certificate not being trusted (by the roots or the pin), which
  // trying again does not mend.
  bool untrusted = false;
};

// Runs the exchange on the calling thread. A cancelled token, a passed time limit or a connection
// failure end it with the matching kind (no throw); an exception thrown by a callback is rethrown
// after the transfer is torn down.
HttpOutcome PerformHttp(const HttpExchange& exchange, const engine::CancellationToken& token);

// Percent-encodes every character outside RFC 3986's unreserved set.
std::string PercentEncode(const std::string& text);

}  // namespace tmb::upd
