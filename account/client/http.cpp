#include "account/client/http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "account/client/secret.h"
#include "engine/base/hash.h"
#include "engine/base/host.h"
#include "engine/base/text.h"

namespace tmb::vyx {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

using base::IsLoopbackHost;
using base::Lower;

// The pinned check replaces chain verification entirely: the leaf's DER digest must match.
int PinVerify(X509_STORE_CTX* store, void* arg) {
  const std::string& expected = *static_cast<const std::string*>(arg);
  X509* cert = X509_STORE_CTX_get0_cert(store);
  if (cert == nullptr) return 0;
  unsigned char* der = nullptr;
  int len = i2d_X509(cert, &der);
  if (len <= 0) return 0;
  std::string hex = base::Sha256Hex(std::span<const uint8_t>(der, static_cast<size_t>(len)));
  OPENSSL_free(der);
  return Lower(expected) == hex ? 1 : 0;
}

CURLcode PinContext(CURL*, void* ssl_ctx, void* arg) {
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(ctx, PinVerify, arg);
  return CURLE_OK;
}

struct Easy {
  CURL* handle = curl_easy_init();
  curl_slist* headers = nullptr;
  ~Easy() {
    if (headers) curl_slist_free_all(headers);
    if (handle) curl_easy_cleanup(handle);
  }
};

}  // namespace

CurlTransport::CurlTransport(TlsTrust trust) : trust_(std::move(trust)) {
  GlobalInit();
}

HttpResponse CurlTransport::Send(const HttpRequest& request, const CancelToken& token) {
  token.ThrowIfCancelled();
  Uri uri = Uri::Parse(request.url);
  if (!trust_.pin_sha256.empty() && !IsLoopbackHost(uri.host))
    throw InvalidOperationError("Certificate pins are accepted only for loopback origins");

  Easy easy;
  if (!easy.handle) throw TransportError("HTTP client unavailable");
  CURL* h = easy.handle;
  HttpResponse response;
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  if (request.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // curl reads the body in place while the exchange runs, so point into the caller's request.
    static const char kEmpty[] = "";
    const char* data = request.body ? request.body->data() : kEmpty;
    size_t size = request.body ? request.body->size() : 0;
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, data);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
  }
  // curl would otherwise add its own content type and expect header to bodies.
  easy.headers = curl_slist_append(easy.headers, "Expect:");
  bool has_type = false;
  for (const auto& [name, value] : request.headers) {
    if (Lower(name) == "content-type") has_type = true;
    std::string line = name + ": " + value;
    easy.headers = curl_slist_append(easy.headers, line.c_str());
    Wipe(line);
  }
  if (!has_type && request.method != "GET") easy.headers = curl_slist_append(easy.headers, "Content-Type:");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);

  std::string pin = trust_.pin_sha256;
  if (!pin.empty()) {
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, PinContext);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &pin);
  } else if (!trust_.ca_pem.empty()) {
    curl_blob blob{const_cast<char*>(trust_.ca_pem.data()), trust_.ca_pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
  }

  CURLM* multi = curl_multi_init();
  curl_multi_add_handle(multi, h);
  bool cancelled = false;
  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    if (running == 0) break;
    if (token.IsCancelled()) {
      cancelled = true;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, 20, nullptr);
  }
  CURLcode result = CURLE_OK;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg == CURLMSG_DONE) result = msg->data.result;
  }
  curl_multi_remove_handle(multi, h);
  curl_multi_cleanup(multi);
  if (cancelled) {
    Wipe(response.body);
    throw CancelledError();
  }
  if (result == CURLE_OPERATION_TIMEDOUT) throw TimeoutError("The request timed out");
  if (result != CURLE_OK)
    throw TransportError(std::string("HTTP exchange failed: ") + curl_easy_strerror(result));
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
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
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\\') fail();
  }
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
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
    size_t pc = authority.find(':');
    u.host = authority.substr(0, pc);
    if (pc != std::string_view::npos) port = authority.substr(pc + 1);
  }
  if (u.host.empty()) fail();
  if (!port.empty()) {
    if (port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit((unsigned char)c); }))
      fail();
    int p = std::stoi(std::string(port));
    if (p > 65535) fail();
    u.port = p;
  }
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
  bool default_port = (scheme == "https" && port == 443) || (scheme == "http" && port == 80);
  if (port && !default_port) out += ":" + std::to_string(*port);
  return out;
}

}  // namespace tmb::vyx
