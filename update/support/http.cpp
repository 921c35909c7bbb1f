#include "update/support/http.h"

#include <curl/curl.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <exception>
#include <mutex>

#include "engine/base/escape.h"
#include "update/support/clock.h"
#include "update/support/crypto.h"

namespace tmb::upd {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const HttpExchange* exchange = nullptr;
  HttpHead head;
  bool head_done = false;
  bool head_started = false;
  int64_t received = 0;
  std::exception_ptr error;
  double last_data = 0;
  CURL* easy = nullptr;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    t->head = HttpHead{};
    t->head_started = true;
    return n;
  }
  if (line.empty()) {
    if (!t->head_started) return n;
    long code = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) {
      t->head_started = false;  // an interim reply; the real one follows
      return n;
    }
    t->head.status = code;
    t->head_done = true;
    if (t->exchange->on_head) {
      try {
        t->exchange->on_head(t->head);
      } catch (...) {
        t->error = std::current_exception();
        return 0;
      }
    }
    return n;
  }
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    std::string value = line.substr(colon + 1);
    size_t a = value.find_first_not_of(" \t");
    size_t b = value.find_last_not_of(" \t");
    value = a == std::string::npos ? std::string() : value.substr(a, b - a + 1);
    t->head.headers[name] = value;
  }
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->received += static_cast<int64_t>(n);
  t->last_data = UpdateClock::Seconds();
  if (t->exchange->on_body) {
    try {
      t->exchange->on_body(reinterpret_cast<const uint8_t*>(data), n);
    } catch (...) {
      t->error = std::current_exception();
      return CURL_WRITEFUNC_ERROR;
    }
  }
  return n;
}

// Pin check in place of the chain check: the leaf's DER digest and its validity period.
int VerifyPinned(X509_STORE_CTX* ctx, void* arg) {
  const std::string* pin = static_cast<const std::string*>(arg);
  X509* leaf = X509_STORE_CTX_get0_cert(ctx);
  if (!leaf) return 0;
  unsigned char* der = nullptr;
  int len = i2d_X509(leaf, &der);
  if (len <= 0) return 0;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(der, static_cast<size_t>(len), digest);
  OPENSSL_free(der);
  if (!EqualsIgnoreCase(HexLower(digest), *pin)) return 0;
  time_t now = static_cast<time_t>(UpdateClock::UtcSeconds());
  if (X509_cmp_time(X509_get0_notBefore(leaf), &now) > 0) return 0;
  if (X509_cmp_time(X509_get0_notAfter(leaf), &now) < 0) return 0;
  return 1;
}

CURLcode OnSslContext(CURL*, void* ssl_ctx, void* arg) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(ssl_ctx), VerifyPinned, arg);
  return CURLE_OK;
}

}  // namespace

HttpOutcome PerformHttp(const HttpExchange& exchange, const engine::CancellationToken& token) {
  GlobalInit();
  HttpOutcome out;
  if (token.IsCancellationRequested()) {
    out.kind = HttpOutcome::Kind::Cancelled;
    return out;
  }
  Transfer t;
  t.exchange = &exchange;
  CURL* easy = curl_easy_init();
  t.easy = easy;
  curl_slist* headers = nullptr;
  for (const auto& [n, v] : exchange.headers) headers = curl_slist_append(headers, (n + ": " + v).c_str());
  curl_easy_setopt(easy, CURLOPT_URL, exchange.url.c_str());
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, exchange.method.c_str());
  if (exchange.method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_blob ca{};
  if (!exchange.trust.ca_pem.empty()) {
    ca.data = const_cast<char*>(exchange.trust.ca_pem.data());
    ca.len = exchange.trust.ca_pem.size();
    ca.flags = CURL_BLOB_COPY;
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &ca);
  }
  if (!exchange.trust.pin_sha256.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, const_cast<std::string*>(&exchange.trust.pin_sha256));
  }
  CURLM* multi = curl_multi_init();
  curl_multi_add_handle(multi, easy);

  const double start = UpdateClock::Seconds();
  t.last_data = start;
  bool finished = false;
  CURLcode result = CURLE_OK;
  while (true) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE) {
        finished = true;
        result = msg->data.result;
      }
    }
    if (finished || t.error) break;
    if (token.IsCancellationRequested()) {
      out.kind = HttpOutcome::Kind::Cancelled;
      break;
    }
    double now = UpdateClock::Seconds();
    if (exchange.overall_seconds > 0 && now - start >= exchange.overall_seconds) {
      out.kind = HttpOutcome::Kind::Timeout;
      break;
    }
    double idle_from = exchange.rearm_idle_on_data ? t.last_data : start;
    if (exchange.idle_seconds > 0 && now - idle_from >= exchange.idle_seconds) {
      out.kind = HttpOutcome::Kind::Timeout;
      break;
    }
    if (exchange.on_poll) {
      try {
        exchange.on_poll(t.received);
      } catch (...) {
        t.error = std::current_exception();
        break;
      }
    }
    curl_multi_poll(multi, nullptr, 0, 5, nullptr);
  }
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
  out.head_received = t.head_done;
  out.head = t.head;
  out.received = t.received;
  if (t.error) std::rethrow_exception(t.error);
  if (finished) {
    if (result == CURLE_OK) {
      out.kind = HttpOutcome::Kind::Completed;
    } else {
      out.kind = HttpOutcome::Kind::ConnectionError;
      out.error = curl_easy_strerror(result);
    }
  }
  return out;
}

std::string PercentEncode(const std::string& text) {
  return base::PercentEncode(text);
}

}  // namespace tmb::upd
