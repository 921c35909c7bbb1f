/*
 * Runs one HTTP transfer under the update clock and sorts its end into completed, cancelled, timed
 * out or connection error. The client calls back into two lambdas: the body sink notes when data
 * last came, and the poll uses that time to enforce the limits. Exceptions from callbacks leave by
 * rethrow, not through the outcome.
 */
#include "update/support/http.h"

#include <exception>

#include "engine/base/escape.h"
#include "update/support/clock.h"

namespace tmb::upd {

HttpOutcome PerformHttp(const HttpExchange& exchange, const engine::CancellationToken& token) {
  HttpOutcome out;
  if (token.IsCancellationRequested()) {
    out.kind = HttpOutcome::Kind::Cancelled;
    return out;
  }
  const double start = UpdateClock::Seconds();
  // Begins at the start time, so the idle limit also covers connecting and waiting for the first
  // body byte.
  double last_data = start;
  base::HttpRequest request;
  request.url = exchange.url;
  request.method = exchange.method;
  request.headers = exchange.headers;
  request.identity_only = exchange.identity_only;
  request.trust = exchange.trust;
  if (!request.trust.utc_now) request.trust.utc_now = [] { return UpdateClock::UtcSeconds(); };
  request.on_head = exchange.on_head;
  request.on_body = [&exchange, &last_data](std::span<const uint8_t> chunk) {
    last_data = UpdateClock::Seconds();
    if (exchange.on_body) exchange.on_body(chunk.data(), chunk.size());
    return true;
  };
  base::HttpTransfer transfer(std::move(request));
  // The client reports only that the poll stopped it; this variable carries the reason out of the
  // lambda.
  HttpOutcome::Kind stop = HttpOutcome::Kind::Cancelled;
  auto poll = [&] {
    if (token.IsCancellationRequested()) {
      stop = HttpOutcome::Kind::Cancelled;
      return false;
    }
    double now = UpdateClock::Seconds();
    // With an idle limit of 10 s and the last chunk at 8 s, the exchange ends at 18 s when data
    // rearms the limit, and at 10 s otherwise.
    double idle_from = exchange.rearm_idle_on_data ? last_data : start;
    if ((exchange.overall_seconds > 0 && now - start >= exchange.overall_seconds) ||
        (exchange.idle_seconds > 0 && now - idle_from >= exchange.idle_seconds)) {
      stop = HttpOutcome::Kind::Timeout;
      return false;
    }
    if (exchange.on_poll) exchange.on_poll(transfer.received());
    return true;
  };
  base::HttpResult result = transfer.Run(poll, 5);
  out.head_received = result.head_received;
  out.head = result.head;
  out.received = result.received;
  // Comes before the kind is chosen, so a throwing callback is not reported as a connection error.
  if (result.callback_error) std::rethrow_exception(result.callback_error);
  if (result.ok()) {
    out.kind = HttpOutcome::Kind::Completed;
  } else if (result.failure == base::HttpResult::Failure::kStopped) {
    out.kind = stop;
  } else {
    out.kind = HttpOutcome::Kind::ConnectionError;
    out.error = result.error;
    out.untrusted = result.untrusted;
  }
  return out;
}

std::string PercentEncode(const std::string& text) {
  return base::PercentEncode(text);
}

}  // namespace tmb::upd
