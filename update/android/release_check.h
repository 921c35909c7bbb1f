#pragma once
// Asks the update service whether a newer Android package is required, optional or not there. Every
// doubtful reply is Unavailable, and the download location is always the configured origin joined
// with a path of a fixed shape.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/tasks.h"
#include "update/support/http.h"

namespace tmb::upd {

enum class AndroidUpdateStatus : int32_t { Current = 0, Optional = 1, Required = 2, Unavailable = 3 };

class AndroidUpdateNotice {
 public:
  AndroidUpdateStatus Status() const { return status_; }
  const std::optional<std::string>& VersionName() const { return version_name_; }
  const std::optional<std::string>& DownloadPage() const { return download_page_; }
  // Why the update server was not trusted, for an Unavailable notice that no retry can mend.
  const std::optional<std::string>& Untrusted() const { return untrusted_; }
  int32_t LatestVersionCode() const { return latest_; }
  bool CanContinue() const { return status_ != AndroidUpdateStatus::Required; }
  // A required notice survives a later Unavailable answer.
  static std::shared_ptr<const AndroidUpdateNotice> AfterRetry(
      const std::shared_ptr<const AndroidUpdateNotice>& self,
      const std::shared_ptr<const AndroidUpdateNotice>& latest);

  static std::shared_ptr<const AndroidUpdateNotice> Make(AndroidUpdateStatus status,
                                                         std::optional<std::string> name = {},
                                                         std::optional<std::string> page = {},
                                                         int32_t latest = 0);
  static std::shared_ptr<const AndroidUpdateNotice> MakeUntrusted(std::string reason);

 private:
  AndroidUpdateStatus status_ = AndroidUpdateStatus::Unavailable;
  std::optional<std::string> version_name_;
  std::optional<std::string> download_page_;
  int32_t latest_ = 0;
  std::optional<std::string> untrusted_;
};
using NoticePtr = std::shared_ptr<const AndroidUpdateNotice>;

struct AndroidReleaseResponse {
  AndroidReleaseResponse(int32_t status = 0, std::optional<std::string> body = std::nullopt,
                         std::optional<std::string> untrusted = std::nullopt)
      : StatusCode(status), Body(std::move(body)), Untrusted(std::move(untrusted)) {}
  int32_t StatusCode = 0;  // 0: no usable reply
  std::optional<std::string> Body;
  // With status 0: the server's certificate was not trusted, and why.
  std::optional<std::string> Untrusted;
};

class IAndroidReleaseTransport {
 public:
  virtual ~IAndroidReleaseTransport() = default;
  virtual AndroidReleaseResponse Get(const std::string& uri, const engine::CancellationToken& token) = 0;
};

// Over the update package's HTTP exchange; at most 4,096 bytes of reply. The trust is the update
// server's, as its other requests have it (CbtConfig::UpdatesTrust).
class KilnReleaseTransport : public IAndroidReleaseTransport {
 public:
  explicit KilnReleaseTransport(std::optional<int32_t> bucket = std::nullopt, TlsTrust trust = {});
  AndroidReleaseResponse Get(const std::string& uri, const engine::CancellationToken& token) override;
  static constexpr size_t kLimit = 4096;

 private:
  std::optional<int32_t> bucket_;
  TlsTrust trust_;
};

class AndroidReleaseCheck {
 public:
  static constexpr double kDefaultCheckTimeout = 5.0;

  explicit AndroidReleaseCheck(const std::string& https_origin);
  AndroidReleaseCheck(const std::string& https_origin, std::shared_ptr<IAndroidReleaseTransport> transport);

  // Blocks the calling (flow) thread; the cancellation is raised as OperationCanceled.
  NoticePtr CheckInstalled(const engine::CancellationToken& token) const;
  NoticePtr CheckInstalled(double timeout_seconds, const engine::CancellationToken& token) const;
  NoticePtr Check(const std::string& package_id, int64_t version_code, double timeout_seconds,
                  const engine::CancellationToken& token) const;

  const std::string& Origin() const { return origin_; }

  // The running package's version code; 0 when the package manager cannot tell.
  static int64_t InstalledVersionCode();
  // The reply rules; exposed for the table of reply cases.
  NoticePtr ReadNotice(const std::optional<std::string>& body, const std::string& package_id,
                       int64_t version_code) const;

 private:
  std::string origin_;
  std::shared_ptr<IAndroidReleaseTransport> transport_;
};

// Scheme://host[:port] of an absolute https URL; shared by the origin checks.
struct HttpsOrigin {
  std::string scheme, host, port, path, query, fragment, userinfo;
  bool has_query = false, has_fragment = false, has_userinfo = false;
  static std::optional<HttpsOrigin> Parse(const std::string& text);
  std::string Authority() const { return scheme + "://" + host + (port.empty() ? "" : ":" + port); }
};

}  // namespace tmb::upd
