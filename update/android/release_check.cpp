/*
 * Builds the release query for a package id and version code, sends it through a transport under a
 * deadline, and turns the reply into a notice. Check turns down bad input before any request, and
 * ReadNotice accepts a body only when its fields agree with the request and with each other. The
 * caller's own cancellation leaves as an exception, while an expired deadline gives Unavailable.
 * The constructor keeps just the scheme, host and port of a checked origin, and both the query
 * address and the download page are built on it.
 */
#include "update/android/release_check.h"

#include "engine/base/pattern.h"
#include "engine/log.h"
#include "update/android/platform.h"
#include "update/config/cbt_config.h"
#include "update/support/clock.h"
#include "update/support/errors.h"
#include "update/support/strict_json.h"

namespace tmb::upd {

namespace {

// At least two parts joined by dots, each starting with a letter: "a.b1" fits, "a" and "a.1b" do
// not.
const base::Pattern& PackageIdPattern() {
  static const base::Pattern r("[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_]*)+");
  return r;
}
const base::Pattern& VersionNamePattern() {
  static const base::Pattern r("[A-Za-z0-9][A-Za-z0-9._+-]{0,47}");
  return r;
}
// A segment holds no dot, percent sign or question mark, so "/downloads/../x" fails at its first
// dot.
const base::Pattern& DownloadPathPattern() {
  static const base::Pattern r("/downloads/[A-Za-z0-9_-]+(/[A-Za-z0-9_-]+)*");
  return r;
}

// A version: a JSON integer without sign within 1 to 2,100,000,000.
std::optional<int32_t> TryReadVersion(const nlohmann::json& o, const char* key) {
  auto v = JsonUnsigned(o, key);
  // The upper bound lies below the int32_t maximum of 2,147,483,647, so the cast keeps the value.
  if (!v || *v < 1 || *v > 2'100'000'000ull) return std::nullopt;
  return static_cast<int32_t>(*v);
}

}  // namespace

std::optional<HttpsOrigin> HttpsOrigin::Parse(const std::string& text) {
  HttpsOrigin o;
  auto sep = text.find("://");
  if (sep == std::string::npos || sep == 0) return std::nullopt;
  o.scheme = text.substr(0, sep);
  for (auto& c : o.scheme) c = static_cast<char>(::tolower(c));
  for (char c : o.scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  std::string rest = text.substr(sep + 3);
  // The fragment goes before the query is looked for, since a '?' behind the '#' belongs to the
  // fragment.
  auto frag = rest.find('#');
  if (frag != std::string::npos) {
    o.has_fragment = true;
    o.fragment = rest.substr(frag + 1);
    rest = rest.substr(0, frag);
  }
  auto q = rest.find('?');
  if (q != std::string::npos) {
    o.has_query = true;
    o.query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  auto slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  o.path = slash == std::string::npos ? "/" : rest.substr(slash);
  // The last '@' splits: "a@b@host" has the user info "a@b" and the host "host".
  auto at = authority.rfind('@');
  if (at != std::string::npos) {
    o.has_userinfo = true;
    o.userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
  }
  // A bracketed IPv6 literal has colons of its own, so the port is looked for behind the bracket:
  // "[::1]:8443" gives host "[::1]" and port "8443".
  if (!authority.empty() && authority[0] == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    o.host = authority.substr(0, close + 1);
    std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      o.port = after.substr(1);
    }
  } else {
    auto colon = authority.rfind(':');
    // Without a colon the position is npos, and substr then takes the whole authority.
    o.host = authority.substr(0, colon);
    if (colon != std::string::npos) o.port = authority.substr(colon + 1);
  }
  for (char c : o.port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  // The length test must come first: stoi throws on a run of digits too long for an int.
  if (!o.port.empty() && (o.port.size() > 5 || std::stoi(o.port) > 65535)) return std::nullopt;
  if (o.scheme == "https" && o.port == "443") o.port.clear();
  for (auto& c : o.host) c = static_cast<char>(::tolower(c));
  for (char c : o.host)
    if (c == ' ' || c == '/' || c == '\\') return std::nullopt;
  return o;
}

NoticePtr AndroidUpdateNotice::Make(AndroidUpdateStatus status, std::optional<std::string> name,
                                    std::optional<std::string> page, int32_t latest) {
  auto n = std::make_shared<AndroidUpdateNotice>();
  n->status_ = status;
  n->version_name_ = std::move(name);
  n->download_page_ = std::move(page);
  n->latest_ = latest;
  return n;
}

NoticePtr AndroidUpdateNotice::MakeUntrusted(std::string reason) {
  auto n = std::make_shared<AndroidUpdateNotice>();
  n->untrusted_ = std::move(reason);
  return n;
}

// A null self means there is no earlier notice to keep, so latest is returned; a null latest is
// refused. Current or Optional does replace a Required notice.
NoticePtr AndroidUpdateNotice::AfterRetry(const NoticePtr& self, const NoticePtr& latest) {
  if (!latest) throw ArgumentMissingError("latest");
  if (self && self->Status() == AndroidUpdateStatus::Required &&
      latest->Status() == AndroidUpdateStatus::Unavailable)
    return self;
  return latest;
}

KilnReleaseTransport::KilnReleaseTransport(std::optional<int32_t> bucket, TlsTrust trust)
    : bucket_(bucket), trust_(std::move(trust)) {}

AndroidReleaseResponse KilnReleaseTransport::Get(const std::string& uri,
                                                 const engine::CancellationToken& token) {
  token.ThrowIfCancellationRequested();
  HttpExchange ex;
  ex.url = uri;
  ex.overall_seconds = 5;
  ex.trust = trust_;
  ex.headers.push_back({"Accept", "application/json"});
  if (bucket_) ex.headers.push_back({"X-OQA-Bucket", std::to_string(*bucket_)});
  std::string body;
  // Tells the size refusal below from a real transfer error. The first becomes status 0, the
  // second goes on to the caller as IoError.
  bool overflow = false;
  ex.on_body = [&](const uint8_t* data, size_t size) {
    // Tested before appending, so the buffer never grows past the limit; a reply of exactly 4,096
    // bytes still passes.
    if (body.size() + size > kLimit) {
      overflow = true;
      throw IoError("Reply exceeds its limit.");
    }
    body.append(reinterpret_cast<const char*>(data), size);
  };
  HttpOutcome out;
  try {
    out = PerformHttp(ex, token);
  } catch (const IoError&) {
    if (!overflow) throw;
    token.ThrowIfCancellationRequested();
    return {0, std::nullopt};
  }
  if (out.kind == HttpOutcome::Kind::Cancelled) throw OperationCanceled();
  token.ThrowIfCancellationRequested();
  // The certificate reason travels with status 0, which lets Check make a notice that differs from
  // a plain connection failure.
  if (out.kind == HttpOutcome::Kind::ConnectionError && out.untrusted) return {0, std::nullopt, out.error};
  if (out.kind != HttpOutcome::Kind::Completed) return {0, std::nullopt};
  if (!IsValidUtf8(body)) return {0, std::nullopt};
  return {static_cast<int32_t>(out.head.status), body};
}

AndroidReleaseCheck::AndroidReleaseCheck(const std::string& https_origin)
    : AndroidReleaseCheck(https_origin,
                          std::make_shared<KilnReleaseTransport>(std::nullopt, CbtConfig::UpdatesTrust())) {}

AndroidReleaseCheck::AndroidReleaseCheck(const std::string& https_origin,
                                         std::shared_ptr<IAndroidReleaseTransport> transport) {
  auto refuse = [] { throw ArgumentError("Use an HTTPS origin for the game API.", "httpsOrigin"); };
  if (https_origin.empty() || https_origin.size() > 2048) refuse();
  for (unsigned char c : https_origin)
    if (c < 0x20 || c == 0x7f) refuse();
  auto o = HttpsOrigin::Parse(https_origin);
  if (!o || o->scheme != "https" || o->host.empty() || o->path != "/" || o->has_userinfo || o->has_query ||
      o->has_fragment)
    refuse();
  origin_ = o->Authority();
  if (!transport) throw ArgumentMissingError("transport");
  transport_ = std::move(transport);
}

int64_t AndroidReleaseCheck::InstalledVersionCode() {
  auto p = android::CurrentPackage();
  // Zero is below the range Check accepts, so a failing package manager ends as Unavailable
  // without a request.
  if (p.manager_fails) return 0;
  return p.version_code;
}

NoticePtr AndroidReleaseCheck::CheckInstalled(const engine::CancellationToken& token) const {
  return CheckInstalled(kDefaultCheckTimeout, token);
}

NoticePtr AndroidReleaseCheck::CheckInstalled(double timeout_seconds,
                                              const engine::CancellationToken& token) const {
  token.ThrowIfCancellationRequested();
  return Check(android::CurrentPackage().id, InstalledVersionCode(), timeout_seconds, token);
}

NoticePtr AndroidReleaseCheck::Check(const std::string& package_id, int64_t version_code,
                                     double timeout_seconds, const engine::CancellationToken& token) const {
  token.ThrowIfCancellationRequested();
  if (timeout_seconds < 0.001 || timeout_seconds > kDefaultCheckTimeout)
    throw ArgumentOutOfRangeError("timeout", "Use a timeout between 1 millisecond and 5 seconds.");
  auto unavailable = AndroidUpdateNotice::Make(AndroidUpdateStatus::Unavailable);
  if (version_code < 1 || version_code > 2'100'000'000 || package_id.empty() || package_id.size() > 150 ||
      !PackageIdPattern().Matches(package_id))
    return unavailable;
  std::string uri = origin_ + "/v1/app/android-release?package_id=" + PercentEncode(package_id) +
                    "&version_code=" + std::to_string(version_code);
  // Linked to the caller's token, so the transport has one token to watch for both the caller's
  // cancellation and the timeout.
  auto deadline = engine::CancellationTokenSource::CreateLinked({token});
  // The deadline runs on the update clock so that it can be tested without waiting.
  std::atomic<bool> stop{false};
  const double until = UpdateClock::Seconds() + timeout_seconds;
  std::thread watch([&] {
    while (!stop.load()) {
      if (UpdateClock::Seconds() >= until) {
        deadline.Cancel();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // Declared after the thread so that its destructor runs first on every way out, by return or by
  // throw; destroying a joinable std::thread would terminate the process. The flag is set before
  // the join, or the join would last until the deadline.
  struct Join {
    std::atomic<bool>& stop;
    std::thread& t;
    ~Join() {
      stop = true;
      t.join();
    }
  } join{stop, watch};
  try {
    AndroidReleaseResponse r = transport_->Get(uri, deadline.Token());
    // A reply that comes in after the deadline is dropped, even when it is complete.
    if (deadline.IsCancellationRequested()) throw OperationCanceled();
    if (r.StatusCode == 200) return ReadNotice(r.Body, package_id, version_code);
    if (r.StatusCode == 204) return AndroidUpdateNotice::Make(AndroidUpdateStatus::Current);
    if (r.StatusCode == 0 && r.Untrusted) {
      engine::Log::Error("The update server's certificate is not trusted (" + *r.Untrusted +
                         "): the release check ends");
      return AndroidUpdateNotice::MakeUntrusted(*r.Untrusted);
    }
    return unavailable;
  } catch (const OperationCanceled&) {
    // Both causes cancel the linked token; only the caller's own token tells them apart.
    if (token.IsCancellationRequested()) throw;
    return unavailable;
  } catch (const JsonReadError&) {
    return unavailable;
  }
}

NoticePtr AndroidReleaseCheck::ReadNotice(const std::optional<std::string>& body,
                                          const std::string& package_id, int64_t version_code) const {
  auto unavailable = AndroidUpdateNotice::Make(AndroidUpdateStatus::Unavailable);
  if (!body || body->size() > 4096) return unavailable;
  // There is no catch here: a JsonReadError passes through to Check, which answers Unavailable,
  // but a direct caller of ReadNotice gets the exception.
  nlohmann::json o = ReadStrictObject(*body, 32);
  std::string version_name = JsonString(o, "version_name");
  std::string download_path = JsonString(o, "download_path");
  if (JsonString(o, "package_id") != package_id) return unavailable;
  auto code = TryReadVersion(o, "version_code");
  // The reply must repeat the version code that was asked about, as it must the package id.
  if (!code || *code != version_code) return unavailable;
  auto min = TryReadVersion(o, "min_supported_version_code");
  auto latest = TryReadVersion(o, "latest_version_code");
  if (!min || !latest || *latest < *min) return unavailable;
  if (!VersionNamePattern().Matches(version_name)) return unavailable;
  if (download_path.size() > 200 || !DownloadPathPattern().Matches(download_path)) return unavailable;
  std::string status = JsonString(o, "status");
  // The status is worked out from the numbers, and the reply's own word must agree. With a minimum
  // of 5 and a latest of 9, version 4 needs UPDATE_REQUIRED, 5 to 8 UPDATE_OPTIONAL, 9 UP_TO_DATE
  // and 10 CLIENT_AHEAD.
  if (version_code < *latest) {
    bool required = version_code < *min;
    if (status != (required ? "UPDATE_REQUIRED" : "UPDATE_OPTIONAL")) return unavailable;
    return AndroidUpdateNotice::Make(required ? AndroidUpdateStatus::Required : AndroidUpdateStatus::Optional,
                                     version_name, origin_ + download_path, *latest);
  }
  if (status != (version_code > *latest ? "CLIENT_AHEAD" : "UP_TO_DATE")) return unavailable;
  // A client ahead of the latest release counts as Current too, and the notice carries no name or
  // page.
  return AndroidUpdateNotice::Make(AndroidUpdateStatus::Current);
}

}  // namespace tmb::upd
