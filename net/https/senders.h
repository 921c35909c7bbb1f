#pragma once
// The two ways the HTTPS session posts its requests: through the engine's web
// request (the game's road) or through a built-in HTTP client.

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/base/errors.h"
#include "engine/tasks.h"
#include "engine/web_request.h"

namespace tmb {

// The error of a transfer that did not end with a 2xx answer.
class HttpRequestError : public base::Error {
 public:
  using base::Error::Error;
};

// Reads a successful reply's text on the thread the reply came in on, before the sender's task completes
// with it: work that need not wait for the main thread. It must not touch game state.
using ReplyReader = std::function<void(const std::string& text)>;

// endpoint, body (none for GET), bearer token ("" for none), certificate pin ("" for none), cancellation,
// and a reader of the reply (may be empty; a sender may also never call it).
using HttpSender = std::function<engine::Task<std::string>(
    const std::string& endpoint, const std::optional<std::string>& body, const std::string& token,
    const std::string& certificateHash, engine::CancellationToken cancel, const ReplyReader& read)>;

// Accepts exactly the certificate whose DER SHA-256 is the pin (any letter case).
class LoopbackCertificate : public engine::CertificateHandler {
 public:
  explicit LoopbackCertificate(std::string expected) : expected_(std::move(expected)) {}
  bool ValidateCertificate(std::span<const uint8_t> der) override;
  std::string ConnectionGroup() const override;

 private:
  std::string expected_;
};

bool PinMatches(std::span<const uint8_t> der, const std::string& pin);

struct ZuroveKilnHttp {
  // Main thread only; completes on the main thread.
  static engine::Task<std::string> Send(const std::string& endpoint, const std::optional<std::string>& body,
                                        const std::string& token, const std::string& certificateHash,
                                        engine::CancellationToken cancel, const ReplyReader& read = {});
};

// The built-in client: no redirects, no cookies, a proxy only for non-loopback
// hosts, 20 s per request, and the pin rule when a pin is configured.
class HttpClient {
 public:
  struct Options {
    std::string pin;           // "" for the platform's normal validation
    std::string endpointHost;  // the only host a pinned certificate is accepted for
    double timeoutSeconds = 20;
    size_t maxResponseBytes = 64u << 20;
  };
  explicit HttpClient(Options options);
  // Runs on a pool thread; completes there.
  engine::Task<std::string> Send(const std::string& uri, const std::optional<std::string>& body,
                                 const std::string& token, engine::CancellationToken cancel,
                                 const ReplyReader& read = {}) const;

 private:
  Options options_;
};

}  // namespace tmb
