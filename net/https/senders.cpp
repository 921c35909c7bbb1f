/*
 * Offers two ways to send an HTTP request and get the reply's text as a task: one drives the
 * engine's web request and completes from its callback, the other runs a blocking transfer inside
 * a task. Both choose POST when there is a body and GET otherwise, add a bearer header only for a
 * non-empty token, and report cancellation ahead of any other outcome. Certificate pins are
 * limited by host in both.
 */
#include "net/https/senders.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/base/hash.h"
#include "engine/base/host.h"
#include "engine/base/http.h"
#include "engine/base/text.h"

namespace tmb {

// An empty pin matches nothing, so a handler made without one refuses every certificate instead of
// accepting all.
bool PinMatches(std::span<const uint8_t> der, const std::string& pin) {
  return !pin.empty() && base::Sha256Hex(der) == base::Lower(pin);
}

bool LoopbackCertificate::ValidateCertificate(std::span<const uint8_t> der) {
  return PinMatches(der, expected_);
}

std::string LoopbackCertificate::ConnectionGroup() const {
  // The pin alone decides, so handlers of one pin accept alike.
  return "loopback-pin:" + base::Lower(expected_);
}

namespace {

// The reply's text with room after it: the codec's one-pass reader reads a little past a text's end, and
// reads one with that room in place rather than copy it again.
std::string PaddedText(const std::vector<uint8_t>& data) {
  constexpr size_t kReadPast = 64;
  std::string text;
  // Reserving before assigning sets the capacity once; a 100-byte reply gets room for at least 164
  // bytes while its size stays 100.
  text.reserve(data.size() + kReadPast);
  text.assign(data.begin(), data.end());
  return text;
}

}  // namespace

engine::Task<std::string> ZuroveKilnHttp::Send(const std::string& endpoint,
                                               const std::optional<std::string>& body,
                                               const std::string& token, const std::string& certificateHash,
                                               engine::CancellationToken cancel, const ReplyReader& read) {
  if (cancel.IsCancellationRequested()) return engine::Task<std::string>::FromCanceled();
  engine::TaskCompletionSource<std::string> completed;
  const std::string method = body ? "POST" : "GET";
  auto request = engine::WebRequest::Create(endpoint, method);
  request->SetRedirectLimit(0);
  request->SetTimeoutSeconds(20);
  if (body) {
    request->SetUploadData(*body);
    request->SetRequestHeader("Content-Type", "application/json");
  }
  if (read) request->SetBodyReader(read);
  if (!token.empty()) request->SetRequestHeader("Authorization", "Bearer " + token);
  // A pin given for a host that is not loopback is ignored here, and no certificate handler is
  // installed.
  if (!certificateHash.empty() && base::IsLoopbackHost(base::UrlHost(endpoint)))
    request->SetCertificateHandler(std::make_shared<LoopbackCertificate>(certificateHash));

  struct State {
    std::optional<engine::CancellationRegistration> registration;
  };
  // The registration can be made only after Send, yet the completion handler must release it, so
  // both reach it through this shared state.
  auto state = std::make_shared<State>();
  // Held weakly so that a long-lived cancellation token does not keep a finished request alive.
  std::weak_ptr<engine::WebRequest> weak = request;
  request->OnCompleted([state, cancel, completed, method, endpoint](engine::WebRequest& r) mutable {
    state->registration.reset();
    // Checked before success, so a reply that arrives after the cancellation is still reported as
    // canceled.
    if (cancel.IsCancellationRequested()) {
      completed.SetCanceled();
    } else if (r.succeeded()) {
      completed.SetResult(PaddedText(r.data()));
    } else {
      std::string text = "Go HTTPS " + method + " " + base::UrlPath(endpoint) + ": " + r.error() + " (HTTP " +
                         std::to_string(r.responseCode()) + ")";
      completed.SetException(std::make_exception_ptr(HttpRequestError(text)));
    }
  });
  request->Send();
  state->registration = cancel.Register([weak] {
    if (auto r = weak.lock()) r->Abort();
  });
  return completed.GetTask();
}

// ---- built-in client ----

HttpClient::HttpClient(Options options) : options_(std::move(options)) {}

engine::Task<std::string> HttpClient::Send(const std::string& uri, const std::optional<std::string>& body,
                                           const std::string& token, engine::CancellationToken cancel,
                                           const ReplyReader& read) const {
  // Copied because the task may outlive this client; the lambda must not capture this.
  Options options = options_;
  return engine::RunTask(
      [options, uri, body, token, read](engine::CancellationToken ct) -> std::string {
        base::HttpRequest request;
        request.url = uri;
        request.method = body ? "POST" : "GET";
        request.body = body;
        if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
        if (body) request.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
        request.timeout_seconds = options.timeoutSeconds;
        request.max_response_bytes = options.maxResponseBytes;
        if (!options.pin.empty()) {
          request.trust.pin_sha256 = options.pin;
          // A pinned certificate is accepted only for the session's own host.
          const bool own_host = base::UrlHost(uri) == options.endpointHost;
          request.trust.leaf_check = [own_host](std::span<const uint8_t>) { return own_host; };
        }
        base::HttpTransfer transfer(std::move(request));
        base::HttpResult result = transfer.Run([&ct] { return !ct.IsCancellationRequested(); });
        // A cancelled transfer also comes back without a usable result, so this test must precede
        // the failure checks or callers would see an HttpRequestError.
        if (ct.IsCancellationRequested()) throw engine::OperationCanceledError();
        using F = base::HttpResult::Failure;
        if (result.failure == F::kTooLarge)
          throw HttpRequestError("Response exceeded " + std::to_string(options.maxResponseBytes) + " bytes");
        if (!result.ok()) throw HttpRequestError(result.error);
        long status = result.head.status;
        // 204 passes and 301 fails: a redirect answer is an error, not something to follow.
        if (status < 200 || status > 299)
          throw HttpRequestError("Response status code does not indicate success: " + std::to_string(status));
        // Runs before the body is moved into the result; after the move the reader would find no
        // text.
        if (read) read(result.body);
        return std::move(result.body);
      },
      cancel);
}

}  // namespace tmb
