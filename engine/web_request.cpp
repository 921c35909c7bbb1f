#include "engine/web_request.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/base/text.h"
#include "engine/main_thread.h"

namespace engine {

using base::Lower;
using base::Trim;

struct WebRequestAccess {
  static size_t OnData(char* ptr, size_t size, size_t n, void* user) {
    auto* r = static_cast<WebRequest*>(user);
    size_t len = size * n;
    if (r->body_route_ == 0) r->body_route_ = ChooseRoute(*r);
    if (r->body_route_ < 0) return 0;
    r->downloaded_ += len;
    if (r->body_route_ == 1) {
      if (r->target_ == DownloadTarget::kSink) {
        bool ok = false;
        try {
          ok = r->sink_(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ptr), len));
        } catch (...) {
          ok = false;
        }
        if (!ok) {
          r->sink_refused_ = true;
          return 0;  // ends the transfer with a write error
        }
        return len;
      }
      if (std::fwrite(ptr, 1, len, r->file_) != len) {
        r->file_failed_ = true;
        return 0;
      }
      return len;
    }
    if (r->body_.size() + len > r->max_response_) {
      r->too_large_ = true;
      return 0;  // ends the transfer with a write error
    }
    r->body_.insert(r->body_.end(), ptr, ptr + len);
    return len;
  }
  // 1: the chosen target, 2: the buffer, -1: the target could not be opened.
  static int ChooseRoute(WebRequest& r) {
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(r.easy_), CURLINFO_RESPONSE_CODE, &status);
    if (r.target_ == DownloadTarget::kBuffer || status < 200 || status > 299) return 2;
    if (r.target_ == DownloadTarget::kFile && !OpenFile(r, status)) return -1;
    return 1;
  }
  static bool OpenFile(WebRequest& r, long status) {
    // A server that ignored the range sends the whole body: start the file over.
    bool restart = r.has_resume_ && status != 206;
    const char* mode = r.file_append_ && !restart ? "ab" : "wb";
    r.file_ = std::fopen(r.file_path_.c_str(), mode);
    if (!r.file_) r.file_failed_ = true;
    return r.file_ != nullptr;
  }
  static size_t OnHeader(char* ptr, size_t size, size_t n, void* user) {
    auto* r = static_cast<WebRequest*>(user);
    std::string line(ptr, size * n);
    if (line.rfind("HTTP/", 0) == 0) {  // a new response (after 100-continue or a redirect)
      r->response_headers_.clear();
      r->content_length_ = -1;
    }
    auto colon = line.find(':');
    if (colon != std::string::npos && colon > 0) {
      std::string key = Lower(Trim(line.substr(0, colon)));
      std::string value = Trim(line.substr(colon + 1));
      if (key == "content-length") {
        char* end = nullptr;
        long long v = std::strtoll(value.c_str(), &end, 10);
        if (end && *end == 0 && v >= 0) r->content_length_ = v;
      }
      r->response_headers_[key] = std::move(value);
    }
    return size * n;
  }
  static int VerifyLeaf(X509_STORE_CTX* ctx, void* arg) {
    auto* r = static_cast<WebRequest*>(arg);
    X509* cert = X509_STORE_CTX_get0_cert(ctx);
    if (!cert || !r->cert_handler_) return 0;
    unsigned char* der = nullptr;
    int len = i2d_X509(cert, &der);
    if (len <= 0) return 0;
    bool ok = false;
    try {
      ok = r->cert_handler_->ValidateCertificate(std::span<const uint8_t>(der, static_cast<size_t>(len)));
    } catch (...) {
      ok = false;
    }
    OPENSSL_free(der);
    if (!ok) r->cert_refused_ = true;
    return ok ? 1 : 0;
  }
  static CURLcode OnSslContext(CURL*, void* sslctx, void* arg) {
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslctx), &VerifyLeaf, arg);
    return CURLE_OK;
  }
};

struct WebRequestDriver {
  std::mutex mutex;
  std::deque<std::shared_ptr<WebRequest>> to_add;
  std::deque<std::shared_ptr<WebRequest>> to_abort;
  std::unordered_map<CURL*, std::shared_ptr<WebRequest>> active;
  std::atomic<size_t> count{0};
  CURLM* multi = nullptr;
  bool stopping = false;
  std::thread worker;

  static WebRequestDriver& Get() {
    static WebRequestDriver d;
    return d;
  }

  WebRequestDriver() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
    worker = std::thread([this] { Loop(); });
  }
  ~WebRequestDriver() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi);
    if (worker.joinable()) worker.join();
    for (auto& [easy, r] : active) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      r->easy_ = nullptr;
    }
    curl_multi_cleanup(multi);
  }

  void Add(std::shared_ptr<WebRequest> r) {
    ++count;
    {
      std::lock_guard lock(mutex);
      to_add.push_back(std::move(r));
    }
    curl_multi_wakeup(multi);
  }
  void Abort(std::shared_ptr<WebRequest> r) {
    {
      std::lock_guard lock(mutex);
      to_abort.push_back(std::move(r));
    }
    curl_multi_wakeup(multi);
  }

  static void Configure(WebRequest& r, CURL* e) {
    curl_easy_setopt(e, CURLOPT_URL, r.url_.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method_.c_str());
    if (r.method_ == "HEAD") curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    if (r.has_upload_) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.upload_.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.upload_.size()));
    }
    curl_slist* list = nullptr;
    bool has_expect = false;
    for (auto& [k, v] : r.headers_) {
      list = curl_slist_append(list, (k + ": " + v).c_str());
      if (Lower(k) == "expect") has_expect = true;
    }
    if (!has_expect) list = curl_slist_append(list, "Expect:");
    r.curl_headers_ = list;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.redirect_limit_ > 0 ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, r.redirect_limit_)));
    if (r.timeout_ > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout_ * 1000));
    curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WebRequestAccess::OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &WebRequestAccess::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (r.cert_handler_) {
      // The handler replaces chain and host checks, as its owner asked.
      curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
      curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &WebRequestAccess::OnSslContext);
      curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &r);
      // A reused connection or resumed session would skip the handler's judgement.
      curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
      curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }
  }

  void Finish(CURL* e, CURLcode code, bool aborted) {
    auto it = active.find(e);
    if (it == active.end()) return;
    auto r = it->second;
    active.erase(it);
    curl_multi_remove_handle(multi, e);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(e);
    curl_slist_free_all(static_cast<curl_slist*>(r->curl_headers_));
    r->curl_headers_ = nullptr;
    r->easy_ = nullptr;
    if (!aborted && code == CURLE_OK && r->target_ == DownloadTarget::kFile && r->body_route_ == 0 &&
        status >= 200 && status <= 299) {
      OpenFileForEmptyBody(*r, status);
    }
    if (r->file_) {
      if (std::fclose(r->file_) != 0) r->file_failed_ = true;
      r->file_ = nullptr;
    }

    WebRequest::Result result;
    std::string error;
    if (aborted) {
      result = WebRequest::Result::ConnectionError;
      error = "Request aborted";
    } else if (r->sink_refused_) {
      result = WebRequest::Result::DataProcessingError;
      error = "Download refused by the receiver";
    } else if (r->file_failed_) {
      result = WebRequest::Result::DataProcessingError;
      error = "Cannot write the download file " + r->file_path_.string();
    } else if (r->too_large_) {
      result = WebRequest::Result::DataProcessingError;
      error = "Response larger than " + std::to_string(r->max_response_) + " bytes";
    } else if (code == CURLE_TOO_MANY_REDIRECTS) {
      result = WebRequest::Result::ConnectionError;
      error = "Redirect limit exceeded";
    } else if (r->cert_refused_) {
      result = WebRequest::Result::ConnectionError;
      error = "Unable to complete SSL connection: certificate refused";
    } else if (code != CURLE_OK) {
      result = WebRequest::Result::ConnectionError;
      error = curl_easy_strerror(code);
    } else if (status < 200 || status > 299) {
      result = WebRequest::Result::ProtocolError;
      error = "HTTP/1.1 " + std::to_string(status);
    } else {
      result = WebRequest::Result::Success;
    }
    // The outcome becomes visible on the main thread only, all at once.
    MainThread::Post([this, r, result, error = std::move(error), status, aborted] {
      r->result_ = result;
      r->error_ = error;
      r->response_code_ = status;
      r->aborted_ = aborted;
      r->done_ = true;
      --count;
      auto cb = std::move(r->on_completed_);
      r->on_completed_ = nullptr;
      if (cb) cb(*r);
    });
  }

  // An empty successful body still makes (or empties) the file it was meant for.
  static void OpenFileForEmptyBody(WebRequest& r, long status) { WebRequestAccess::OpenFile(r, status); }

  void Loop() {
    for (;;) {
      std::deque<std::shared_ptr<WebRequest>> adds, aborts;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        adds.swap(to_add);
        aborts.swap(to_abort);
      }
      for (auto& r : adds) {
        CURL* e = curl_easy_init();
        r->easy_ = e;
        Configure(*r, e);
        active[e] = r;
        curl_multi_add_handle(multi, e);
      }
      for (auto& r : aborts) {
        if (r->easy_) Finish(static_cast<CURL*>(r->easy_), CURLE_ABORTED_BY_CALLBACK, true);
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg == CURLMSG_DONE) Finish(m->easy_handle, m->data.result, false);
      }
      curl_multi_poll(multi, nullptr, 0, 200, nullptr);
    }
  }
};

WebRequest::WebRequest(std::string url, std::string method)
    : url_(std::move(url)), method_(std::move(method)) {}
WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Create(std::string url, std::string method) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), std::move(method)));
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  // Header injection through a value would let callers smuggle requests.
  if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
    return;
  for (auto& [k, v] : headers_) {
    if (Lower(k) == Lower(name)) {
      v = value;
      return;
    }
  }
  headers_.emplace_back(name, value);
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
  auto it = response_headers_.find(Lower(name));
  return it == response_headers_.end() ? std::string() : it->second;
}

void WebRequest::SetDownloadSink(Sink sink) {
  if (sent_) return;
  sink_ = std::move(sink);
  target_ = sink_ ? DownloadTarget::kSink : DownloadTarget::kBuffer;
}

void WebRequest::SetDownloadFile(std::filesystem::path path, bool append) {
  if (sent_) return;
  file_path_ = std::move(path);
  file_append_ = append;
  target_ = file_path_.empty() ? DownloadTarget::kBuffer : DownloadTarget::kFile;
}

void WebRequest::SetResumeFrom(uint64_t offset) {
  if (sent_) return;
  has_resume_ = true;
  resume_from_ = offset;
  SetRequestHeader("Range", "bytes=" + std::to_string(offset) + "-");
}

float WebRequest::progress() const {
  if (done_) return 1.0f;
  int64_t total = content_length_.load();
  if (total <= 0) return 0.0f;
  return std::min(1.0f,
                  static_cast<float>(static_cast<double>(downloaded_.load()) / static_cast<double>(total)));
}

void WebRequest::Send() {
  if (sent_) return;
  sent_ = true;
  std::string scheme = Lower(url_.substr(0, url_.find("://")));
  if (url_.find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
    // Never handed to the transfer: other schemes (file:, ftp:) could reach what a URL must not.
    ++WebRequestDriver::Get().count;
    MainThread::Post([self = shared_from_this()] {
      self->result_ = Result::ConnectionError;
      self->error_ = "Request refused to start: unsupported address";
      self->refused_ = true;
      self->done_ = true;
      --WebRequestDriver::Get().count;
      auto cb = std::move(self->on_completed_);
      self->on_completed_ = nullptr;
      if (cb) cb(*self);
    });
    return;
  }
  WebRequestDriver::Get().Add(shared_from_this());
}

void WebRequest::Abort() {
  if (!sent_ || done_) return;
  WebRequestDriver::Get().Abort(shared_from_this());
}

size_t WebRequest::ActiveCount() {
  return WebRequestDriver::Get().count.load();
}

}  // namespace engine
