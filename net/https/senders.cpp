#include "net/https/senders.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/base/hash.h"
#include "engine/base/host.h"
#include "engine/base/text.h"

namespace tmb {

bool PinMatches(std::span<const uint8_t> der, const std::string& pin) {
  return !pin.empty() && base::Sha256Hex(der) == base::Lower(pin);
}

bool LoopbackCertificate::ValidateCertificate(std::span<const uint8_t> der) {
  return PinMatches(der, expected_);
}

engine::Task<std::string> ZuroveKilnHttp::Send(const std::string& endpoint,
                                               const std::optional<std::string>& body,
                                               const std::string& token, const std::string& certificateHash,
                                               engine::CancellationToken cancel) {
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
  if (!token.empty()) request->SetRequestHeader("Authorization", "Bearer " + token);
  if (!certificateHash.empty() && base::IsLoopbackHost(base::UrlHost(endpoint)))
    request->SetCertificateHandler(std::make_shared<LoopbackCertificate>(certificateHash));

  struct State {
    std::optional<engine::CancellationRegistration> registration;
  };
  auto state = std::make_shared<State>();
  std::weak_ptr<engine::WebRequest> weak = request;
  request->OnCompleted([state, cancel, completed, method, endpoint](engine::WebRequest& r) mutable {
    state->registration.reset();
    if (cancel.IsCancellationRequested()) {
      completed.SetCanceled();
    } else if (r.succeeded()) {
      completed.SetResult(r.text());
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

namespace {

struct Transfer {
  const HttpClient::Options* options;
  std::string requestHost;
  std::string body;
  bool tooLarge = false;
  bool certRefused = false;
  engine::CancellationToken cancel;
};

size_t OnData(char* p, size_t s, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->body.size() + s * n > t->options->maxResponseBytes) {
    t->tooLarge = true;
    return 0;
  }
  t->body.append(p, s * n);
  return s * n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancel.IsCancellationRequested() ? 1 : 0;
}

// Chain errors are ignored under a pin; host, dates and the pin itself are not.
int VerifyPinned(X509_STORE_CTX* ctx, void* arg) {
  auto* t = static_cast<Transfer*>(arg);
  X509* cert = X509_STORE_CTX_get0_cert(ctx);
  bool ok = cert != nullptr;
  if (ok) {
    const std::string& host = t->requestHost;
    int hostOk = X509_check_ip_asc(cert, host.c_str(), 0);
    if (hostOk < 0) hostOk = 0;
    if (hostOk != 1) hostOk = X509_check_host(cert, host.c_str(), host.size(), 0, nullptr) == 1;
    ok = hostOk == 1;
  }
  ok = ok && t->requestHost == t->options->endpointHost;
  ok = ok && X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 &&
       X509_cmp_current_time(X509_get0_notAfter(cert)) > 0;
  if (ok) {
    unsigned char* der = nullptr;
    int len = i2d_X509(cert, &der);
    ok = len > 0 && PinMatches(std::span<const uint8_t>(der, static_cast<size_t>(len)), t->options->pin);
    OPENSSL_free(der);
  }
  if (!ok) t->certRefused = true;
  return ok ? 1 : 0;
}

CURLcode OnSslContext(CURL*, void* sslctx, void* arg) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslctx), &VerifyPinned, arg);
  return CURLE_OK;
}

}  // namespace

HttpClient::HttpClient(Options options) : options_(std::move(options)) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

engine::Task<std::string> HttpClient::Send(const std::string& uri, const std::optional<std::string>& body,
                                           const std::string& token, engine::CancellationToken cancel) const {
  Options options = options_;
  return engine::RunTask(
      [options, uri, body, token](engine::CancellationToken ct) -> std::string {
        Transfer t{&options, base::UrlHost(uri), {}, false, false, ct};
        std::unique_ptr<CURL, void (*)(CURL*)> e(curl_easy_init(), curl_easy_cleanup);
        curl_slist* headers = nullptr;
        if (!token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
        if (body) headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
        headers = curl_slist_append(headers, "Expect:");
        std::unique_ptr<curl_slist, void (*)(curl_slist*)> guard(headers, curl_slist_free_all);
        curl_easy_setopt(e.get(), CURLOPT_URL, uri.c_str());
        curl_easy_setopt(e.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e.get(), CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(e.get(), CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e.get(), CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeoutSeconds * 1000));
        if (base::IsLoopbackHost(t.requestHost)) curl_easy_setopt(e.get(), CURLOPT_NOPROXY, "*");
        if (body) {
          curl_easy_setopt(e.get(), CURLOPT_POSTFIELDS, body->data());
          curl_easy_setopt(e.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        }
        curl_easy_setopt(e.get(), CURLOPT_WRITEFUNCTION, &OnData);
        curl_easy_setopt(e.get(), CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e.get(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e.get(), CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(e.get(), CURLOPT_XFERINFODATA, &t);
        if (!options.pin.empty()) {
          curl_easy_setopt(e.get(), CURLOPT_SSL_VERIFYPEER, 1L);
          curl_easy_setopt(e.get(), CURLOPT_SSL_VERIFYHOST, 0L);  // checked by the pin rule
          curl_easy_setopt(e.get(), CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
          curl_easy_setopt(e.get(), CURLOPT_SSL_CTX_DATA, &t);
          curl_easy_setopt(e.get(), CURLOPT_SSL_SESSIONID_CACHE, 0L);
        }
        CURLcode code = curl_easy_perform(e.get());
        if (ct.IsCancellationRequested()) throw engine::OperationCanceledError();
        long status = 0;
        curl_easy_getinfo(e.get(), CURLINFO_RESPONSE_CODE, &status);
        if (t.tooLarge)
          throw HttpRequestError("Response exceeded " + std::to_string(options.maxResponseBytes) + " bytes");
        if (code != CURLE_OK)
          throw HttpRequestError(t.certRefused ? std::string("The remote certificate was rejected")
                                               : std::string(curl_easy_strerror(code)));
        if (status < 200 || status > 299)
          throw HttpRequestError("Response status code does not indicate success: " + std::to_string(status));
        return t.body;
      },
      cancel);
}

}  // namespace tmb
