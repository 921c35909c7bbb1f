#pragma once
// The engine's web request: one HTTP(S) transfer on the one HTTP client, run off the main thread and
// completed on it. Requests are driven by one shared transfer thread.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine.h"

namespace base {
class HttpTransfer;
}

namespace engine {

// Where the body of a successful (2xx) answer goes. Other answers always land in the buffer (bounded by
// the maximum response size), so an error page never ends up in a sink or a file.
//   buffer  data() / text(), bounded by SetMaxResponseBytes
//   sink    handed chunk by chunk to a receiver, which may refuse a chunk to end the transfer
//   file    written to a file, from its start or appended (resuming with SetResumeFrom)
enum class DownloadTarget { kBuffer, kSink, kFile };

// Judges a server certificate in place of the chain check, as a pin does (loopback hosts only; the
// certificate must still name the host and be within its validity period).
class CertificateHandler {
 public:
  virtual ~CertificateHandler() = default;
  // `der` is the server's leaf certificate in DER form.
  virtual bool ValidateCertificate(std::span<const uint8_t> der) = 0;
  // Handlers that accept exactly the same certificates name the same group, so that a connection one of
  // them accepted may carry the requests of another. Empty (the default): each request opens and
  // judges a connection of its own.
  virtual std::string ConnectionGroup() const { return {}; }
};

// The request is an AsyncOperation, so a routine can WaitFor it; IsDone is polled once a frame.
class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
 public:
  enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

  static std::shared_ptr<WebRequest> Create(std::string url, std::string method);
  ~WebRequest();

  const std::string& url() const { return url_; }
  const std::string& method() const { return method_; }

  // Settings, before Send.
  void SetRequestHeader(const std::string& name, const std::string& value);
  void SetUploadData(std::string body) {
    upload_ = std::move(body);
    has_upload_ = true;
  }
  // Redirects followed (http and https only); none unless asked.
  void SetRedirectLimit(int limit) { redirect_limit_ = limit; }
  void SetTimeoutSeconds(double seconds) { timeout_ = seconds; }
  // Larger answers fail the request instead of filling memory, or the disk: a file download may write
  // at most this many bytes in one transfer.
  void SetMaxResponseBytes(size_t bytes) { max_response_ = bytes; }
  void SetCertificateHandler(std::shared_ptr<CertificateHandler> handler) {
    cert_handler_ = std::move(handler);
  }
  // The receiver runs on the transfer thread (it must not touch scene objects); returning false ends the
  // transfer with a DataProcessingError.
  using Sink = std::function<bool(std::span<const uint8_t> chunk)>;
  void SetDownloadSink(Sink sink);
  // Writes the body to `path`; with `append` the file keeps what it holds and the body follows it.
  void SetDownloadFile(std::filesystem::path path, bool append = false);
  // Asks for the body from byte `offset` on ("Range: bytes=<offset>-"). With an appending file download,
  // a server that answers the whole body (200) instead of the rest (206) has the file started over, so
  // the file never holds the start twice.
  void SetResumeFrom(uint64_t offset);
  DownloadTarget download_target() const { return target_; }
  // Reads a successful (2xx) buffered body on the transfer thread, before the completion is posted:
  // work on the body that need not wait for the frames (it must not touch scene objects). Set before
  // Send; the transfer thread owns it from then on.
  using BodyReader = std::function<void(const std::string& body)>;
  void SetBodyReader(BodyReader reader) {
    if (!sent_) body_reader_ = std::move(reader);
  }
  // Called once, on the main thread (through the main-thread queue), when the request ends.
  void OnCompleted(std::function<void(WebRequest&)> callback) { on_completed_ = std::move(callback); }

  // Starts the transfer. A request is sent at most once.
  void Send();
  // Ends a transfer under way; it completes with a connection error "Request aborted".
  void Abort();

  // Outcome, valid once IsDone().
  bool IsDone() const override { return done_; }
  // 0..1 of the announced body length (0 while it is unknown), 1 once done.
  float progress() const override;
  // Body bytes received so far (any thread may read it while the transfer runs).
  uint64_t downloadedBytes() const;
  // The answer's Content-Length, or -1 while unknown.
  int64_t contentLength() const;
  Result result() const { return result_; }
  bool succeeded() const { return result_ == Result::Success; }
  bool aborted() const { return aborted_; }
  // Never sent: the address is not http(s).
  bool refused_to_start() const { return refused_; }
  long responseCode() const { return response_code_; }
  const std::string& error() const { return error_; }
  const std::vector<uint8_t>& data() const { return body_; }
  std::string text() const { return std::string(body_.begin(), body_.end()); }
  const std::map<std::string, std::string>& responseHeaders() const { return response_headers_; }
  std::string GetResponseHeader(const std::string& name) const;

 private:
  WebRequest(std::string url, std::string method);
  friend struct WebRequestDriver;
  friend struct WebRequestAccess;

  std::string url_, method_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string upload_;
  bool has_upload_ = false;
  int redirect_limit_ = 0;
  double timeout_ = 0;
  size_t max_response_ = 64u << 20;
  std::shared_ptr<CertificateHandler> cert_handler_;
  std::function<void(WebRequest&)> on_completed_;
  BodyReader body_reader_;

  bool sent_ = false;
  bool done_ = false;
  bool aborted_ = false;
  bool refused_ = false;
  Result result_ = Result::InProgress;
  long response_code_ = 0;
  std::string error_;
  std::vector<uint8_t> body_;
  std::map<std::string, std::string> response_headers_;
  // The transfer on the one HTTP client; set by Send, before the transfer thread sees the request.
  std::shared_ptr<base::HttpTransfer> transfer_;

  DownloadTarget target_ = DownloadTarget::kBuffer;
  Sink sink_;
  std::filesystem::path file_path_;
  bool file_append_ = false;
  bool has_resume_ = false;
  uint64_t resume_from_ = 0;
  // Transfer-thread state of one body.
  long head_status_ = 0;
  std::FILE* file_ = nullptr;
  uint64_t file_written_ = 0;
  bool file_too_large_ = false;
  bool sink_refused_ = false;
  bool file_failed_ = false;
};

}  // namespace engine
