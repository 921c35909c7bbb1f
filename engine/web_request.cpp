/*
 * Runs HTTP transfers on one worker thread over a curl multi handle and brings their outcomes back
 * to the main thread. Send builds the transfer and queues the request; Loop takes queued additions
 * and aborts, steps curl and passes each ended transfer to Finish. Finish closes the download
 * file, classifies the outcome and posts it, so the fields callers read are written on the main
 * thread only. The queues, the active map and the posted closure hold shared pointers, which keep
 * a request alive until its callback has run.
 */
#include "engine/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/base/http.h"
#include "engine/base/text.h"
#include "engine/main_thread.h"

namespace engine {

using base::Lower;

struct WebRequestAccess {
  // Called when the first successful chunk arrives, or by Finish for an empty body, so an error
  // answer leaves an existing file untouched. A failure is remembered so that later chunks do not
  // try again.
  static bool OpenFile(WebRequest& r, long status) {
    // A server that ignored the range sends the whole body: start the file over.
    bool restart = r.has_resume_ && status != 206;
    const char* mode = r.file_append_ && !restart ? "ab" : "wb";
    r.file_ = std::fopen(r.file_path_.c_str(), mode);
    if (!r.file_) r.file_failed_ = true;
    return r.file_ != nullptr;
  }
  // The target's receiver of a 2xx body, on the transfer thread.
  static bool OnBody(WebRequest& r, std::span<const uint8_t> chunk) {
    if (r.target_ == DownloadTarget::kSink) {
      bool ok = false;
      // An exception from the receiver counts as a refusal and goes no further up the transfer
      // thread.
      try {
        ok = r.sink_(chunk);
      } catch (...) {
        ok = false;
      }
      if (!ok) r.sink_refused_ = true;
      return ok;
    }
    if (!r.file_ && (r.file_failed_ || !OpenFile(r, r.head_status_))) return false;
    // Checked before writing, so the limit is never passed on disk: with a limit of 100, 60
    // written and a chunk of 50, the file stays at 60. Bytes an appended file already held are not
    // counted.
    if (r.file_written_ + chunk.size() > r.max_response_) {
      r.file_too_large_ = true;
      return false;
    }
    r.file_written_ += chunk.size();
    if (std::fwrite(chunk.data(), 1, chunk.size(), r.file_) != chunk.size()) {
      r.file_failed_ = true;
      return false;
    }
    return true;
  }

  static std::shared_ptr<base::HttpTransfer> MakeTransfer(WebRequest& r) {
    base::HttpRequest q;
    q.url = r.url_;
    q.method = r.method_;
    q.headers = r.headers_;
    // Sent once, so the request's body moves to the buffer curl sends.
    if (r.has_upload_) q.body = std::move(r.upload_);
    q.max_redirects = r.redirect_limit_;
    q.timeout_seconds = r.timeout_;
    q.max_response_bytes = r.max_response_;
    if (r.cert_handler_) {
      // The closure's own shared pointer keeps the handler alive for as long as the check may be
      // called.
      auto handler = r.cert_handler_;
      q.trust.leaf_check = [handler](std::span<const uint8_t> der) {
        return handler->ValidateCertificate(der);
      };
      q.trust.connection_group = handler->ConnectionGroup();
    }
    // A shared pointer here would form a cycle, because the request owns the transfer that stores
    // these callbacks.
    WebRequest* self = &r;  // the driver holds the request while its transfer runs
    q.on_head = [self](const base::HttpHead& head) { self->head_status_ = head.status; };
    if (r.target_ != DownloadTarget::kBuffer) {
      // Other answers always land in the buffer, so an error page never ends up in a sink or a file.
      q.stream_only_success = true;
      q.on_body = [self](std::span<const uint8_t> chunk) { return OnBody(*self, chunk); };
    }
    return std::make_shared<base::HttpTransfer>(std::move(q));
  }
};

// The mutex guards to_add, to_abort and stopping. The active map belongs to the worker and is
// touched elsewhere only after the join. Other threads may use multi for curl_multi_wakeup alone,
// which curl allows from any thread.
struct WebRequestDriver {
  std::mutex mutex;
  std::deque<std::shared_ptr<WebRequest>> to_add;
  std::deque<std::shared_ptr<WebRequest>> to_abort;
  std::unordered_map<CURL*, std::shared_ptr<WebRequest>> active;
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
    // Started last, since Loop uses the multi handle at once.
    worker = std::thread([this] { Loop(); });
  }
  ~WebRequestDriver() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi);
    // The join must come before the clean-up below, which uses the map and the multi handle
    // without a lock.
    if (worker.joinable()) worker.join();
    // Handles leave the multi handle before the map drops its requests, as releasing a request may
    // release its transfer too.
    for (auto& [easy, r] : active) curl_multi_remove_handle(multi, easy);
    active.clear();
    curl_multi_cleanup(multi);
  }

  void Add(std::shared_ptr<WebRequest> r) {
    {
      std::lock_guard lock(mutex);
      to_add.push_back(std::move(r));
    }
    // A wakeup sent while the worker is not polling makes its next poll return at once, so a new
    // request does not wait out the poll timeout.
    curl_multi_wakeup(multi);
  }
  void Abort(std::shared_ptr<WebRequest> r) {
    {
      std::lock_guard lock(mutex);
      to_abort.push_back(std::move(r));
    }
    curl_multi_wakeup(multi);
  }

  // Runs on the transfer thread, once for each request. A null e means the transfer never got a
  // curl handle. The caller must hold its own pointer to r, because the map's entry is erased
  // here.
  void Finish(const std::shared_ptr<WebRequest>& r, CURL* e, CURLcode code, bool aborted) {
    if (e) {
      active.erase(e);
      curl_multi_remove_handle(multi, e);
    }
    base::HttpResult out = r->transfer_->Finish(code, aborted);
    long status = out.head.status;
    using F = base::HttpResult::Failure;
    if (out.ok() && r->target_ == DownloadTarget::kFile && !r->file_ && !r->file_failed_ && status >= 200 &&
        status <= 299) {
      // An empty successful body still makes (or empties) the file it was meant for.
      WebRequestAccess::OpenFile(*r, status);
    }
    if (r->file_) {
      // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
      // write. This has to precede the classification below.
      if (std::fclose(r->file_) != 0) r->file_failed_ = true;
      r->file_ = nullptr;
    }

    WebRequest::Result result;
    std::string error;
    // The order matters: a receiver, size or file failure also cuts the transfer short, and would
    // otherwise be reported as a plain connection error. The status is judged only once the
    // transfer itself succeeded, so a 404 ends as ProtocolError with its body kept.
    if (aborted) {
      result = WebRequest::Result::ConnectionError;
      error = "Request aborted";
    } else if (r->sink_refused_) {
      result = WebRequest::Result::DataProcessingError;
      error = "Download refused by the receiver";
    } else if (r->file_too_large_) {
      result = WebRequest::Result::DataProcessingError;
      error = "Response larger than " + std::to_string(r->max_response_) + " bytes";
    } else if (r->file_failed_) {
      result = WebRequest::Result::DataProcessingError;
      error = "Cannot write the download file " + r->file_path_.string();
    } else if (out.failure == F::kTooLarge) {
      result = WebRequest::Result::DataProcessingError;
      error = out.error;
    } else if (out.failure == F::kCertificate) {
      result = WebRequest::Result::ConnectionError;
      error = "Unable to complete SSL connection: certificate refused";
    } else if (!out.ok()) {
      result = WebRequest::Result::ConnectionError;
      error = out.error;
    } else if (status < 200 || status > 299) {
      result = WebRequest::Result::ProtocolError;
      error = "HTTP/1.1 " + std::to_string(status);
    } else {
      result = WebRequest::Result::Success;
    }
    if (result == WebRequest::Result::Success && r->target_ == DownloadTarget::kBuffer && r->body_reader_) {
      // Moved to a local so that it runs once and its captures are released on this thread.
      auto reader = std::move(r->body_reader_);
      r->body_reader_ = nullptr;
      try {
        reader(out.body);
      } catch (...) {
        // The reader keeps its own outcome; the transfer thread goes on serving the others.
      }
    }
    std::vector<uint8_t> body(out.body.begin(), out.body.end());
    // The outcome becomes visible on the main thread only, all at once.
    MainThread::Post([r, result, error = std::move(error), status, aborted, body = std::move(body),
                      headers = std::move(out.head.headers)]() mutable {
      r->result_ = result;
      r->error_ = error;
      r->response_code_ = status;
      r->aborted_ = aborted;
      r->body_ = std::move(body);
      r->response_headers_ = std::move(headers);
      // Set after the other outcome fields and before the callback, which therefore sees a
      // finished request.
      r->done_ = true;
      // Taken out of the request first: a callback that captured the request would otherwise keep
      // it alive in a cycle.
      auto cb = std::move(r->on_completed_);
      r->on_completed_ = nullptr;
      if (cb) cb(*r);
    });
  }

  void Loop() {
    for (;;) {
      std::deque<std::shared_ptr<WebRequest>> adds, aborts;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        // Swapping keeps the lock short; curl and Finish run without it, so Add and Abort do not
        // wait for them.
        adds.swap(to_add);
        aborts.swap(to_abort);
      }
      // Additions go before aborts, so a request sent and aborted within the same turn is already
      // in the map when its abort is handled.
      for (auto& r : adds) {
        CURL* e = static_cast<CURL*>(r->transfer_->Attach());
        if (!e) {
          // The request still completes, as its callers wait for an outcome.
          Finish(r, nullptr, CURLE_OK, false);
          continue;
        }
        active[e] = r;
        curl_multi_add_handle(multi, e);
      }
      for (auto& r : aborts) {
        // The map is keyed by handle, so the request is searched for. One that has already
        // finished is not found, and its abort has no effect.
        for (auto& [e, a] : active) {
          if (a == r) {
            Finish(r, e, CURLE_ABORTED_BY_CALLBACK, true);
            // Finish erased the entry being visited, so the iteration cannot continue.
            break;
          }
        }
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        auto it = active.find(m->easy_handle);
        if (it == active.end()) continue;
        // A copy, because Finish takes a reference and erases the map entry.
        auto r = it->second;
        // The handle and code are passed by value: removing the handle inside Finish invalidates
        // m.
        Finish(r, m->easy_handle, m->data.result, false);
      }
      // Sleeps until a socket is ready, a wakeup arrives or 200 ms pass.
      curl_multi_poll(multi, nullptr, 0, 200, nullptr);
    }
  }
};

WebRequest::WebRequest(std::string url, std::string method)
    : url_(std::move(url)), method_(std::move(method)) {}
WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Create(std::string url, std::string method) {
  // The constructor is private, so make_shared cannot be used. Shared ownership is required
  // because Send and Abort call shared_from_this.
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), std::move(method)));
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  // Header injection through a value would let callers smuggle requests.
  if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
    return;
  // Names match without regard to case and the first spelling stays, so calling SetResumeFrom
  // twice leaves a single Range header.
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
  // An empty sink returns to the buffer. Of this and SetDownloadFile, the later call decides the
  // target.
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
  // A separate flag, since offset 0 is also a valid range request.
  has_resume_ = true;
  resume_from_ = offset;
  SetRequestHeader("Range", "bytes=" + std::to_string(offset) + "-");
}

float WebRequest::progress() const {
  if (done_) return 1.0f;
  int64_t total = contentLength();
  // Covers both an unknown length (-1) and an empty body, which would divide by zero.
  if (total <= 0) return 0.0f;
  return std::min(1.0f,
                  static_cast<float>(static_cast<double>(downloadedBytes()) / static_cast<double>(total)));
}

void WebRequest::Send() {
  if (sent_) return;
  sent_ = true;
  std::string scheme = Lower(url_.substr(0, url_.find("://")));
  // Without "://" the substr above yields the whole address, so a bare "http" would pass the
  // scheme test alone.
  if (url_.find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
    // Never handed to the transfer: other schemes (file:, ftp:) could reach what a URL must not.
    MainThread::Post([self = shared_from_this()] {
      // A refusal completes through the same queue as other outcomes. transfer_ stays null, so the
      // byte counters report 0 and -1.
      self->result_ = Result::ConnectionError;
      self->error_ = "Request refused to start: unsupported address";
      self->refused_ = true;
      self->done_ = true;
      auto cb = std::move(self->on_completed_);
      self->on_completed_ = nullptr;
      if (cb) cb(*self);
    });
    return;
  }
  transfer_ = WebRequestAccess::MakeTransfer(*this);
  WebRequestDriver::Get().Add(shared_from_this());
}

uint64_t WebRequest::downloadedBytes() const {
  return transfer_ ? static_cast<uint64_t>(transfer_->received()) : 0;
}

int64_t WebRequest::contentLength() const {
  return transfer_ ? transfer_->content_length() : -1;
}

void WebRequest::Abort() {
  if (!sent_ || done_) return;
  WebRequestDriver::Get().Abort(shared_from_this());
}

}  // namespace engine
