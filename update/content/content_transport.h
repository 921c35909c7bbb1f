#pragma once
// The content layer's only network component: fetches release envelopes and downloads release files
// into the cache, resuming partial files with ranges and proving each file before it enters the store.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/tasks.h"
#include "update/content/content_cache.h"
#include "update/support/errors.h"
#include "update/support/http.h"

namespace tmb::upd {

// The partial file cannot be continued; it has been deleted, so a new attempt starts from byte 0.
class ContentRangeException : public IoError {
 public:
  explicit ContentRangeException(const std::string& message) : IoError(message) {}
};

class ContentTransport {
 public:
  ContentTransport(const std::string& origin, const std::string& loopback_certificate_sha256,
                   int timeout_seconds);
  ~ContentTransport();

  // Block the calling thread.
  Bytes Manifest(const std::string& pack, const engine::CancellationToken& token);
  void Receive(const ContentCache& cache, const std::shared_ptr<const ContentFile>& file,
               const std::function<void(int64_t)>& on_bytes, const engine::CancellationToken& token);
  // Checks its arguments at the call, then receives on a pool thread.
  engine::Task<void> DownloadAsync(std::shared_ptr<const ContentCache> cache,
                                   std::shared_ptr<const ContentFile> file,
                                   std::function<void(int64_t)> on_bytes, engine::CancellationToken token);

  int64_t Received() const { return received_.load(); }
  const std::string& Origin() const { return origin_; }
  void Dispose();
  bool Disposed() const { return disposed_.load(); }

 private:
  void CheckFile(const ContentCache& cache, const std::shared_ptr<const ContentFile>& file) const;
  std::string origin_;
  double idle_;
  TlsTrust trust_;
  std::atomic<int64_t> received_{0};
  std::atomic<bool> disposed_{false};
};

}  // namespace tmb::upd
