#include "engine/base/http.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/base/hash.h"
#include "engine/base/host.h"
#include "engine/base/text.h"

namespace base {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The connections of one pinned trust, kept apart from every other trust's: a connection is only ever
// handed to a transfer whose check would have accepted it. The shares live as long as the program.
class PinnedConnections {
 public:
  static PinnedConnections* For(const HttpTrust& trust) {
    static std::mutex mutex;
    static auto* shares = new std::map<std::string, PinnedConnections*>();
    std::string key = trust.connection_group + '\n' + Lower(trust.pin_sha256) + '\n' +
                      Sha256Hex(std::string_view(trust.caPem));
    std::lock_guard lock(mutex);
    PinnedConnections*& entry = (*shares)[key];
    if (!entry) entry = new PinnedConnections();
    return entry;
  }

  CURLSH* Share() const { return share_; }

  // A handle one of this trust's transfers left, reset to its defaults, or nullptr. A handle serves only
  // transfers of the trust it was made for: reset keeps what a handle holds beside its options (its
  // share among them), so one trust's connections never reach another's transfers through it.
  CURL* TakeIdle() {
    std::lock_guard lock(idle_mutex_);
    if (idle_.empty()) return nullptr;
    CURL* e = idle_.back();
    idle_.pop_back();
    return e;
  }
  // Keeps `e` (removed from its multi, reset) for the next transfer of this trust, or frees it. Requests
  // of one trust go one at a time or a few at once, so a few handles spare making one for each.
  void GiveBack(CURL* e) {
    {
      std::lock_guard lock(idle_mutex_);
      if (idle_.size() < kIdleHandles) {
        idle_.push_back(e);
        return;
      }
    }
    curl_easy_cleanup(e);
  }

 private:
  PinnedConnections() {
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  }
  // Transfers on several threads (the web requests' thread, tasks) may use one share.
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<PinnedConnections*>(user)->Slot(data).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<PinnedConnections*>(user)->Slot(data).unlock();
  }
  std::mutex& Slot(curl_lock_data data) {
    size_t i = static_cast<size_t>(data);
    return locks_[i < kSlots ? i : kSlots - 1];
  }
  static constexpr size_t kSlots = CURL_LOCK_DATA_LAST + 1;
  static constexpr size_t kIdleHandles = 4;
  CURLSH* share_ = nullptr;
  std::mutex locks_[kSlots];
  std::mutex idle_mutex_;
  std::vector<CURL*> idle_;
};

// Room past a buffered body's end that readers which read ahead (simdjson's padding) need.
constexpr size_t kReadPast = 64;

bool IsEncoded(const HttpHead& head) {
  std::string enc = Lower(Trim(head.Header("content-encoding")));
  return !enc.empty() && enc != "identity";
}

}  // namespace

struct HttpTransfer::Access {
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (StartsWith(line, "HTTP/")) {  // a new reply (after 100-continue or a redirect)
      t->head_ = HttpHead{};
      t->head_started_ = true;
      t->content_length_ = -1;
      return n;
    }
    if (line.empty()) {
      if (!t->head_started_) return n;
      t->head_started_ = false;
      long code = 0;
      curl_easy_getinfo(static_cast<CURL*>(t->easy_), CURLINFO_RESPONSE_CODE, &code);
      if (code >= 100 && code < 200) return n;  // an interim reply; the real one follows
      t->head_.status = code;
      // A redirect about to be followed is not the final reply.
      if (t->request_.max_redirects > 0 && code >= 300 && code < 400 && t->head_.Has("location")) return n;
      t->head_done_ = true;
      if (t->request_.identity_only && IsEncoded(t->head_)) {
        t->encoded_ = true;
        return 0;
      }
      if (t->request_.on_head) {
        try {
          t->request_.on_head(t->head_);
        } catch (...) {
          t->callback_error_ = std::current_exception();
          return 0;
        }
      }
      return n;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
      std::string name = Lower(Trim(line.substr(0, colon)));
      std::string value = Trim(line.substr(colon + 1));
      if (name == "content-length") {
        char* end = nullptr;
        long long v = std::strtoll(value.c_str(), &end, 10);
        if (!value.empty() && end && *end == 0 && v >= 0) t->content_length_ = v;
      }
      t->head_.headers[name] = std::move(value);
    }
    return n;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    size_t n = size * count;
    if (t->body_route_ == 0) {
      long status = t->head_.status;
      bool success = status >= 200 && status <= 299;
      t->body_route_ = t->request_.on_body && (success || !t->request_.stream_only_success) ? 1 : 2;
    }
    t->received_ += static_cast<int64_t>(n);
    if (t->body_route_ == 1) {
      bool ok = false;
      try {
        ok = t->request_.on_body(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data), n));
      } catch (...) {
        t->callback_error_ = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
      }
      if (!ok) {
        t->receiver_refused_ = true;
        return CURL_WRITEFUNC_ERROR;
      }
      return n;
    }
    if (t->body_.size() + n > t->request_.max_response_bytes) {
      t->too_large_ = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (t->body_.empty()) {
      // The announced length, within the cap, takes the body in one allocation, with room for readers
      // that read a little past a text's end (the JSON parsers) to take it in place.
      const int64_t announced = t->content_length_.load();
      if (announced > 0 && static_cast<uint64_t>(announced) <= t->request_.max_response_bytes)
        t->body_.reserve(static_cast<size_t>(announced) + kReadPast);
    }
    t->body_.append(data, n);
    return n;
  }

  static int VerifyLeaf(X509_STORE_CTX* ctx, void* arg) {
    auto* t = static_cast<HttpTransfer*>(arg);
    const HttpTrust& trust = t->request_.trust;
    X509* leaf = X509_STORE_CTX_get0_cert(ctx);
    bool ok = leaf != nullptr;
    if (ok) {
      // The pinned leaf must still name the host it is used for.
      std::string host = t->host_;
      if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
      ok = X509_check_ip_asc(leaf, host.c_str(), 0) == 1 ||
           X509_check_host(leaf, host.c_str(), host.size(), 0, nullptr) == 1;
    }
    if (ok) {
      double now_seconds = trust.utc_now ? trust.utc_now() : static_cast<double>(std::time(nullptr));
      time_t now = static_cast<time_t>(now_seconds);
      ok = X509_cmp_time(X509_get0_notBefore(leaf), &now) < 0 &&
           X509_cmp_time(X509_get0_notAfter(leaf), &now) > 0;
    }
    unsigned char* der = nullptr;
    int len = ok ? i2d_X509(leaf, &der) : 0;
    ok = ok && len > 0;
    if (ok) {
      std::span<const uint8_t> bytes(der, static_cast<size_t>(len));
      if (!trust.pin_sha256.empty()) ok = EqualsIgnoreCase(Sha256Hex(bytes), trust.pin_sha256);
      if (ok && trust.leaf_check) {
        try {
          ok = trust.leaf_check(bytes);
        } catch (...) {
          ok = false;
        }
      }
    }
    if (der) OPENSSL_free(der);
    if (!ok) t->cert_refused_ = true;
    return ok ? 1 : 0;
  }

  static CURLcode OnSslContext(CURL*, void* ssl_ctx, void* arg) {
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    SSL_CTX_set_cert_verify_callback(ctx, &VerifyLeaf, arg);
    // The check runs in the handshake of the transfer that opens the connection; a connection kept for
    // others outlives that transfer, so no later handshake may call back into it.
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
    return CURLE_OK;
  }
};

HttpTransfer::HttpTransfer(HttpRequest request) : request_(std::move(request)) {
  GlobalInit();
  host_ = UrlHost(request_.url);
}

HttpTransfer::~HttpTransfer() {
  if (easy_ && pinned_pool_) {
    // Reset first: the handle no longer points at this transfer's headers, body and callbacks.
    curl_easy_reset(static_cast<CURL*>(easy_));
    static_cast<PinnedConnections*>(pinned_pool_)->GiveBack(static_cast<CURL*>(easy_));
  } else if (easy_) {
    curl_easy_cleanup(static_cast<CURL*>(easy_));
  }
  // Headers and bodies carry tokens and passwords: they do not outlive the transfer in freed memory.
  for (auto* l = static_cast<curl_slist*>(header_list_); l; l = l->next)
    OPENSSL_cleanse(l->data, std::strlen(l->data));
  if (header_list_) curl_slist_free_all(static_cast<curl_slist*>(header_list_));
  for (auto& [name, value] : request_.headers) OPENSSL_cleanse(value.data(), value.size());
  if (request_.body) OPENSSL_cleanse(request_.body->data(), request_.body->size());
}

void* HttpTransfer::Attach() {
  if (easy_) return easy_;
  const std::string scheme = Lower(request_.url.substr(0, request_.url.find("://")));
  if (request_.url.find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
    // Other schemes (file:, ftp:) could reach what a URL must not.
    refused_ = "Request refused to start: unsupported address";
    return nullptr;
  }
  const bool loopback = IsLoopbackHost(host_);
  if (request_.trust.Pinned() && !loopback) {
    refused_ = "Certificate pins are accepted only for loopback hosts";
    return nullptr;
  }
  // A pinned transfer that may share connections takes a handle its trust's transfers left: making a
  // handle and its buffers anew was a tenth of what a small request cost the transfer thread.
  PinnedConnections* pool = request_.trust.Pinned() && !request_.trust.connection_group.empty()
                                ? PinnedConnections::For(request_.trust)
                                : nullptr;
  CURL* e = pool ? pool->TakeIdle() : nullptr;
  if (!e) e = curl_easy_init();
  if (!e) {
    refused_ = "HTTP client unavailable";
    return nullptr;
  }
  easy_ = e;
  pinned_pool_ = pool;
  curl_easy_setopt(e, CURLOPT_URL, request_.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request_.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS,
                   static_cast<long>(request_.max_redirects > 0 ? request_.max_redirects : 0));
  if (request_.timeout_seconds > 0)
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeout_seconds * 1000));
  if (loopback) curl_easy_setopt(e, CURLOPT_NOPROXY, "*");

  const std::string& method = request_.method;
  if (method == "GET" && !request_.body) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    // curl reads the body in place while the transfer runs; the request is ours for that long.
    static const char kEmpty[] = "";
    const char* data = request_.body ? request_.body->data() : kEmpty;
    size_t size = request_.body ? request_.body->size() : 0;
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, data);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  // curl would otherwise add its own expect and content type headers to bodies.
  curl_slist* list = nullptr;
  bool has_expect = false, has_type = false, has_encoding = false;
  for (const auto& [name, value] : request_.headers) {
    std::string lower = Lower(name);
    has_expect = has_expect || lower == "expect";
    has_type = has_type || lower == "content-type";
    has_encoding = has_encoding || lower == "accept-encoding";
    list = curl_slist_append(list, (name + ": " + value).c_str());
  }
  if (!has_expect) list = curl_slist_append(list, "Expect:");
  if (!has_type && method != "GET" && method != "HEAD") list = curl_slist_append(list, "Content-Type:");
  if (request_.identity_only && !has_encoding) list = curl_slist_append(list, "Accept-Encoding: identity");
  header_list_ = list;
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);

  static_assert(CURL_ERROR_SIZE <= sizeof curl_error_);
  curl_error_[0] = '\0';
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, curl_error_.data());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Access::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Access::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);

  const HttpTrust& trust = request_.trust;
  if (trust.Pinned()) {
    // The pin names the certificate, so it stands in for the chain and the host name.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Access::OnSslContext);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
    // A resumed session would skip the check.
    curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    if (trust.connection_group.empty()) {
      // So would a connection opened by another transfer.
      curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    } else {
      // Only transfers of the same trust meet in this pool of connections.
      curl_easy_setopt(e, CURLOPT_SHARE, pool->Share());
    }
  }
  if (!trust.caPem.empty()) {
    // Also under a pin: the small store spares loading the system's for each handshake.
    curl_blob blob{const_cast<char*>(trust.caPem.data()), trust.caPem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
  } else if (trust.Pinned()) {
    // The leaf's own check stands in for the chain, so no root is ever read: the system's bundle,
    // which curl would otherwise load for every handshake, was a tenth of a start's CPU.
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }
  return easy_;
}

HttpResult HttpTransfer::Finish(int curl_code, bool stopped) {
  HttpResult out;
  out.head_received = head_done_;
  out.head = head_;
  out.received = received_.load();
  out.callback_error = callback_error_;
  using F = HttpResult::Failure;
  const CURLcode code = static_cast<CURLcode>(curl_code);
  if (!refused_.empty()) {
    out.failure = F::kRefused;
    out.error = refused_;
  } else if (stopped) {
    out.failure = F::kStopped;
    out.error = "Request aborted";
  } else if (callback_error_) {
    out.failure = F::kReceiver;
    out.error = "The receiver ended the transfer";
  } else if (receiver_refused_) {
    out.failure = F::kReceiver;
    out.error = "Download refused by the receiver";
  } else if (too_large_) {
    out.failure = F::kTooLarge;
    out.error = "Response larger than " + std::to_string(request_.max_response_bytes) + " bytes";
  } else if (encoded_) {
    out.failure = F::kEncoded;
    out.error = "Unexpected content encoding " + head_.Header("content-encoding");
  } else if (cert_refused_) {
    out.failure = F::kCertificate;
    out.error = "The remote certificate was rejected";
    out.untrusted = true;
  } else if (code == CURLE_TOO_MANY_REDIRECTS) {
    out.failure = F::kTooManyRedirects;
    out.error = "Redirect limit exceeded";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    out.failure = F::kTimeout;
    out.error = "The request timed out";
  } else if (code != CURLE_OK) {
    out.failure = F::kConnection;
    out.error = curl_easy_strerror(code);
    // The chain check refused the certificate (no root of the trust signed it, say): libcurl's own
    // words say why.
    if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
        code == CURLE_SSL_ISSUER_ERROR) {
      out.untrusted = true;
      if (curl_error_[0] != '\0') out.error = std::string(curl_error_.data());
    }
  }
  if (out.failure == F::kNone) {
    // The status of a reply without a header callback line (HTTP/0.9 is refused by curl itself).
    if (!head_done_ && easy_) {
      curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &out.head.status);
    }
  }
  out.body = std::move(body_);
  return out;
}

HttpResult HttpTransfer::Run(const std::function<bool()>& poll, int poll_ms) {
  CURL* e = static_cast<CURL*>(Attach());
  if (!e) return Finish(CURLE_OK, false);
  CURLM* multi = curl_multi_init();
  curl_multi_add_handle(multi, e);
  bool finished = false, stopped = false;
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
    if (finished || callback_error_) break;
    if (poll) {
      try {
        if (!poll()) {
          stopped = true;
          break;
        }
      } catch (...) {
        callback_error_ = std::current_exception();
        break;
      }
    }
    curl_multi_poll(multi, nullptr, 0, poll_ms, nullptr);
  }
  curl_multi_remove_handle(multi, e);
  curl_multi_cleanup(multi);
  return Finish(result, stopped);
}

}  // namespace base
