#pragma once
// The update package's HTTP exchange over libcurl: no redirects, no cookies, no decompression; the
// body streams into a caller's sink; an overall and an idle time limit on the update clock; a
// certificate pin checked in the TLS handshake.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/tasks.h"

namespace tmb::upd {

struct TlsTrust {
  // PEM roots trusted instead of the system store (a private CA, a test certificate).
  std::string ca_pem;
  // Hex SHA-256 of the server certificate's DER bytes. When set it replaces the chain check; the leaf
  // must also be within its validity period.
  std::string pin_sha256;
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

struct HttpExchange {
  std::string url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  double overall_seconds = 0;  // 0: none
  double idle_seconds = 0;     // 0: none
  bool rearm_idle_on_data = true;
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
};

// Runs the exchange on the calling thread. A cancelled token, a passed time limit or a connection
// failure end it with the matching kind (no throw); an exception thrown by a callback is rethrown
// after the transfer is torn down.
HttpOutcome PerformHttp(const HttpExchange& exchange, const engine::CancellationToken& token);

// Percent-encodes every character outside RFC 3986's unreserved set.
std::string PercentEncode(const std::string& text);

}  // namespace tmb::upd
