/*
 * Takes an update from its release notice to an installed package. InstallChecked drives the path:
 * the notice yields the package address, JSON metadata beside it gives size and digests, Download
 * fills a cache file, VerifyOrRepair proves the bytes, and the plug-in takes the file and is
 * polled for the outcome. The cache file carries state between runs, so a broken-off transfer
 * resumes from its length. InstallChecked and Recover share one busy flag. Transfer and check
 * failures leave as exceptions, while installer outcomes are returned as values.
 */
#include "update/android/direct_installer.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <thread>

#include "engine/application.h"
#include "engine/base/pattern.h"
#include "update/android/platform.h"
#include "update/config/cbt_config.h"
#include "update/support/clock.h"
#include "update/support/crypto.h"
#include "update/support/files.h"
#include "update/support/strict_json.h"

namespace tmb::upd {

namespace fs = std::filesystem;

namespace {

// Shared by every installer object in the process; 1 while InstallChecked or Recover runs. A
// second caller is turned away at once instead of waiting.
std::atomic<int32_t> g_busy{0};

// Frees the flag on each way out, exceptions included. Create it only after the claim succeeded,
// or a refused caller would release the running install's flag.
struct BusyGuard {
  ~BusyGuard() { g_busy.store(0); }
};

const char* kMetadataMismatch = "APK metadata does not match the approved update.";

constexpr float kAlmostOne = 0.99999988f;

// The update server's certificate refused on a package request: the release check passed with the same
// trust, so the server's certificate changed since, and trying again cannot mend it.
UntrustedServerError UntrustedPackage(const std::string& reason) {
  return UntrustedServerError::Logged("The update server's certificate is not trusted (" + reason +
                                      "): the package download ends");
}

std::string Text(const std::vector<uint8_t>& b) {
  return std::string(b.begin(), b.end());
}

// Reads members by exact name; absent members stay empty.
nlohmann::json ReadObject(const std::string& text) {
  try {
    return ReadStrictObject(text, 32);
  } catch (const JsonReadError&) {
    throw;
  }
}

bool DigestMatches(std::span<const uint8_t> digest, const std::string& expected) {
  return EqualsIgnoreCase(HexUpper(digest), expected);
}

}  // namespace

DirectApkInstaller::DirectApkInstaller() : trust_(CbtConfig::UpdatesTrust()) {}

bool DirectApkInstaller::ValidDigest(const std::string& text) {
  static const base::Pattern r("[0-9a-fA-F]{64}");
  return r.Matches(text);
}

// Repeats the page's last path segment with the version code: a page ending in /app and version
// 120 give /app/app-120.apk. A notice offering nothing newer than the installed version throws.
std::string DirectApkInstaller::ArtifactUri(const NoticePtr& notice) {
  if (!notice || !notice->DownloadPage() ||
      (notice->Status() != AndroidUpdateStatus::Optional &&
       notice->Status() != AndroidUpdateStatus::Required) ||
      AndroidReleaseCheck::InstalledVersionCode() >= notice->LatestVersionCode())
    throw ArgumentError("A current optional or required notice is needed.", "notice");
  const std::string& page = *notice->DownloadPage();
  std::string segment = page.substr(page.rfind('/') + 1);
  return page + "/" + segment + "-" + std::to_string(notice->LatestVersionCode()) + ".apk";
}

fs::path DirectApkInstaller::CacheFolder() {
  return engine::Application::TemporaryCachePath() / "oqa-install";
}

// The digest is lowered first so that metadata differing only in letter case maps to the same
// file. The digest and size enter the key, so other bytes published under the same version code
// get their own file instead of being appended to the old one. CleanCache parses the leading
// version code back out of the name.
fs::path DirectApkInstaller::CachePath(const std::string& apk, const Artifact& artifact) {
  std::string sha = artifact.sha256;
  for (auto& c : sha) c = static_cast<char>(::tolower(c));
  std::string key = HexUpper(Sha256(apk + "\n" + sha + "\n" + std::to_string(artifact.size_bytes)));
  return CacheFolder() / (std::to_string(artifact.version_code) + "-" + key + ".partial.apk");
}

// With current, it drops the other packages, and current itself if stale, and lets file errors out
// because the coming download depends on the folder. Without current, file errors are swallowed,
// and packages go once they are stale or no newer than the installed version. Repair leftovers go
// in both modes, whatever their age.
void DirectApkInstaller::CleanCache(const std::optional<fs::path>& current) {
  fs::path folder = CacheFolder();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  try {
    int64_t installed = current ? 0 : AndroidReleaseCheck::InstalledVersionCode();
    double cutoff = UpdateClock::UtcSeconds() - kStaleSeconds;
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(folder)) entries.push_back(e.path());
    auto ends = [](const std::string& s, const std::string& tail) {
      return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const auto& p : entries)
      if (ends(p.filename().string(), ".partial.apk.repair")) files::Remove(p);
    for (const auto& p : entries) {
      std::string name = p.filename().string();
      if (!ends(name, ".partial.apk")) continue;
      if (current && fs::absolute(p) != fs::absolute(*current)) {
        files::Remove(p);
        continue;
      }
      auto written = files::LastWriteUtc(p);
      if (!written || *written < cutoff) {
        files::Remove(p);
        continue;
      }
      std::string head = name.substr(0, name.find('-'));
      // The limit of ten digits keeps stoll from overflowing, and the range check below then
      // refuses values such as 9999999999. With version 120 installed, a file for 120 goes and one
      // for 121 stays.
      bool digits = !head.empty() && head.size() <= 10 &&
                    std::all_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; });
      int64_t v = digits ? std::stoll(head) : -1;
      if (!digits || v > INT32_MAX || v <= installed) files::Remove(p);
    }
  } catch (const IoError&) {
    if (current) throw;
  } catch (const AccessDeniedError&) {
    if (current) throw;
  } catch (const fs::filesystem_error&) {
    if (current) throw;
  }
}

std::vector<uint8_t> DirectApkInstaller::SendSmall(const std::string& url, int64_t limit,
                                                   double timeout_seconds,
                                                   const engine::CancellationToken& token) const {
  HttpExchange ex;
  ex.url = url;
  ex.overall_seconds = timeout_seconds;
  ex.trust = trust_;
  std::vector<uint8_t> body;
  bool over = false;
  ex.on_body = [&](const uint8_t* d, size_t n) {
    // Checked before the bytes are stored, so body never outgrows limit; exactly limit bytes still
    // pass. The throw ends the request.
    if (static_cast<int64_t>(body.size() + n) > limit) {
      over = true;
      throw FormatError("Download exceeds its declared size.");
    }
    body.insert(body.end(), d, d + n);
  };
  HttpOutcome out;
  try {
    out = PerformHttp(ex, token);
  } catch (const FormatError&) {
    token.ThrowIfCancellationRequested();
    throw;
  }
  if (out.kind == HttpOutcome::Kind::Cancelled) throw OperationCanceled();
  token.ThrowIfCancellationRequested();
  if (out.untrusted) throw UntrustedPackage(out.error);
  if (out.kind != HttpOutcome::Kind::Completed || out.head.status != 200)
    throw DirectTransferException(out.head_received ? out.head.status : 0, false);
  (void)over;
  return body;
}

DirectApkInstaller::Artifact DirectApkInstaller::ReadArtifact(const NoticePtr& notice, const std::string& apk,
                                                              const engine::CancellationToken& token) const {
  auto body = SendSmall(apk + ".json", 4096, 8, token);
  nlohmann::json o = ReadObject(Text(body));
  Artifact a;
  a.package_id = JsonString(o, "package_id");
  auto v = JsonInteger(o, "version_code");
  auto size = JsonInteger(o, "size_bytes");
  a.sha256 = JsonString(o, "sha256");
  a.chunks_sha256 = JsonString(o, "chunks_sha256");
  // The metadata must name this app and the exact version the notice offered. An absent number
  // fails too, since v or size is then empty. Only chunks_sha256 may be missing; the package can
  // then be verified but not repaired.
  bool ok = a.package_id == android::CurrentPackage().id && v && *v == notice->LatestVersionCode() && size &&
            *size >= 1 && *size <= 2'147'483'648LL && ValidDigest(a.sha256) &&
            (a.chunks_sha256.empty() || ValidDigest(a.chunks_sha256));
  if (!ok) throw FormatError(kMetadataMismatch);
  a.version_code = static_cast<int32_t>(*v);
  a.size_bytes = *size;
  return a;
}

// Works in three modes: the whole package (offset 0), the rest appended to the file (offset above
// 0), or one inclusive range written to a fresh file (part_end set). Returns false only when a
// resume was answered with status 200, so the package came from its start and the caller must
// begin again; other failures throw. Bytes from a correct but broken-off answer stay in the file
// for the next resume.
bool DirectApkInstaller::Transfer(const std::string& apk, const fs::path& file, int64_t offset, int64_t total,
                                  const ProgressReceiver& progress, const engine::CancellationToken& token,
                                  std::optional<int64_t> part_end) const {
  const bool append = offset > 0 && !part_end;
  // Resuming a 10,000,000-byte package at 4,000,000 gives end 9,999,999 and length 6,000,000. The
  // request says bytes=4000000- and the answer must carry bytes 4000000-9999999/10000000.
  const int64_t end = part_end ? *part_end : total - 1;
  const int64_t length = end - offset + 1;
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file.c_str(), append ? "ab" : "wb"), &std::fclose);
  if (!out) ThrowSystemError(errno, "Cannot open " + file.string());
  HttpExchange ex;
  ex.url = apk;
  ex.overall_seconds = 120;
  // The bytes go to the package file as they come: an encoded answer is refused before any is written.
  ex.identity_only = true;
  ex.trust = trust_;
  if (offset > 0 || part_end)
    ex.headers.push_back(
        {"Range", "bytes=" + std::to_string(offset) + "-" + (part_end ? std::to_string(*part_end) : "")});
  bool too_many = false;
  int64_t arrived = 0;
  HttpHead head;
  bool head_seen = false;
  ex.on_head = [&](const HttpHead& h) {
    head = h;
    head_seen = true;
  };
  ex.on_body = [&](const uint8_t* d, size_t n) {
    arrived += static_cast<int64_t>(n);
    // Stops an answer longer than the range asked for before the excess is written. This also ends
    // a resume to which the server replies with the full package.
    if (arrived > length) {
      too_many = true;
      throw InvalidDataError("too many bytes");
    }
    if (std::fwrite(d, 1, n, out.get()) != n) ThrowSystemError(errno, "Cannot write " + file.string());
  };
  ex.on_poll = [&](int64_t received) {
    if (!progress) return;
    float f = part_end ? static_cast<float>(static_cast<double>(received) / length)
                       : static_cast<float>(static_cast<double>(offset + received) / total);
    progress(std::min(f, kAlmostOne));
  };
  HttpOutcome outcome;
  std::exception_ptr sink_error;
  try {
    outcome = PerformHttp(ex, token);
  } catch (const InvalidDataError&) {
    // more bytes than asked for; judged below
  } catch (...) {
    // Held back instead of rethrown at once, because the file must first be flushed, closed and
    // cut back to the bytes worth keeping.
    sink_error = std::current_exception();
  }
  if (std::fflush(out.get()) != 0 && !sink_error) {
    int e = errno;
    try {
      ThrowSystemError(e, "Cannot write " + file.string());
    } catch (...) {
      sink_error = std::current_exception();
    }
  }
  out.reset();
  const long status = head_seen ? head.status : 0;
  outcome.head = head;
  const std::string expected =
      "bytes " + std::to_string(offset) + "-" + std::to_string(end) + "/" + std::to_string(total);
  // Decides whether the written bytes belong at their place in the package. By now the body of an
  // error page or of a wrong range is in the file too, and a later resume must not build on it.
  bool keep;
  if (too_many)
    keep = false;
  else if (offset == 0 && !part_end)
    keep = status == 200;
  else if (status == 206)
    keep = outcome.head.Has("content-range") && outcome.head.Header("content-range") == expected;
  else
    keep = false;
  auto cut = [&] {
    if (!keep && files::Exists(file)) {
      int64_t len = *files::Length(file);
      // A failed resume returns to its old length and keeps what earlier runs fetched; the other
      // modes empty the file.
      files::Truncate(file, append ? std::min(offset, len) : 0);
    }
  };
  cut();
  if (sink_error) std::rethrow_exception(sink_error);
  if (outcome.kind == HttpOutcome::Kind::Cancelled || token.IsCancellationRequested())
    throw OperationCanceled();
  if (outcome.untrusted) throw UntrustedPackage(outcome.error);
  if (append && status == 200) return false;
  if (keep && outcome.kind == HttpOutcome::Kind::Completed && arrived == length) {
    if (progress) progress(1.0f);
    return true;
  }
  throw DirectTransferException(status, (status == 200 || status == 206) && !keep);
}

// Brings the file to full length without proving its content, so VerifyOrRepair must follow. The
// before callback hears the plan even when nothing is left to fetch, and an exception from it
// stops the download.
void DirectApkInstaller::Download(const std::string& apk, const fs::path& file, const Artifact& artifact,
                                  const BeforeTransfer& before, const ProgressReceiver& progress,
                                  const engine::CancellationToken& token) const {
  const int64_t total = artifact.size_bytes;
  int64_t offset = files::Length(file).value_or(0);
  if (offset > total) {
    files::Remove(file);
    offset = 0;
  }
  if (before) before(DirectDownloadPlan(total, offset, false));
  token.ThrowIfCancellationRequested();
  // The callback may take long, and the file must still have the length the plan was built on, or
  // appended bytes would land in the wrong place. Offset 0 needs no check, as Transfer then
  // truncates the file.
  if (offset > 0 && files::Length(file) != offset)
    throw IoError("APK cache changed while awaiting transfer.");
  if (offset == total) {
    if (progress) progress(1.0f);
    return;
  }
  if (Transfer(apk, file, offset, total, progress, token, std::nullopt)) return;
  // Announced again because the cost has changed: with 4,000,000 of 10,000,000 bytes cached, the
  // first plan left 6,000,000 to fetch, and this one leaves them all.
  if (before) before(DirectDownloadPlan(total, 0, false));
  token.ThrowIfCancellationRequested();
  files::Remove(file);
  // The result can be ignored: at offset 0 Transfer either returns true or throws.
  Transfer(apk, file, 0, total, progress, token, std::nullopt);
}

// Fetches only the metadata and leaves the cache as it is. The age and length tests mirror
// CleanCache and Download, so a file that an install would discard is not counted as cached.
DirectDownloadPlan DirectApkInstaller::GetDownloadPlan(const NoticePtr& notice,
                                                       const engine::CancellationToken& token) const {
  std::string apk = ArtifactUri(notice);
  Artifact a = ReadArtifact(notice, apk, token);
  fs::path file = CachePath(apk, a);
  int64_t cached = 0;
  auto len = files::Length(file);
  auto written = files::LastWriteUtc(file);
  if (len && written && *written >= UpdateClock::UtcSeconds() - kStaleSeconds && *len <= a.size_bytes)
    cached = *len;
  return DirectDownloadPlan(a.size_bytes, cached, false);
}

bool DirectApkInstaller::ValidFile(const fs::path& file, const Artifact& artifact,
                                   const engine::CancellationToken& token) {
  auto task = engine::RunTask(
      [&](engine::CancellationToken t) {
        auto len = files::Length(file);
        if (!len || *len != artifact.size_bytes) return false;
        return DigestMatches(Sha256File(file, t), artifact.sha256);
      },
      token);
  return task.Result();
}

// The last chunk may be shorter: for 10,000,000 bytes, chunks 0 and 1 have 4,194,304 bytes and
// chunk 2 has 1,611,392.
int32_t DirectApkInstaller::BlockBytes(const ChunkIndex& index, int64_t n) {
  return static_cast<int32_t>(std::min<int64_t>(kChunk, index.size_bytes - n * kChunk));
}

DirectApkInstaller::ChunkIndex DirectApkInstaller::ReadIndex(const std::string& apk, const Artifact& artifact,
                                                             const engine::CancellationToken& token) const {
  auto body = SendSmall(apk + ".chunks.json", 40960, 8, token);
  // The raw body is hashed before it is parsed, against the digest from the metadata, which ties
  // the chunk digests to that same metadata.
  if (body.size() > 40960 || !DigestMatches(Sha256(body), artifact.chunks_sha256))
    throw FormatError("Unverified APK chunk index.");
  ChunkIndex index;
  bool ok = true;
  try {
    nlohmann::json o = ReadObject(Text(body));
    index.sha256 = JsonString(o, "sha256");
    index.size_bytes = JsonInteger(o, "size_bytes").value_or(0);
    auto cb = JsonInteger(o, "chunk_bytes");
    index.chunk_bytes = cb && *cb == kChunk ? static_cast<int32_t>(*cb) : 0;
    auto it = o.find("chunks");
    if (it != o.end() && it->is_array()) {
      index.has_chunks = true;
      for (const auto& c : *it) {
        if (!c.is_string()) {
          ok = false;
          break;
        }
        index.chunks.push_back(c.get<std::string>());
      }
    }
  } catch (const JsonReadError&) {
    ok = false;
  }
  // Rounds up to count a partial last chunk: 10,000,000 bytes need 3. The size ceiling in
  // ReadArtifact allows at most 512 chunks, whose quoted digests fit the 40960-byte limit above;
  // raising the ceiling means raising that limit.
  int64_t expected = (artifact.size_bytes + kChunk - 1) / kChunk;
  ok = ok && EqualsIgnoreCase(index.sha256, artifact.sha256) && index.size_bytes == artifact.size_bytes &&
       index.chunk_bytes == kChunk && index.has_chunks &&
       static_cast<int64_t>(index.chunks.size()) == expected;
  if (ok)
    for (const auto& c : index.chunks) ok = ok && ValidDigest(c);
  if (!ok) throw FormatError("Inconsistent APK chunk index.");
  return index;
}

std::vector<int64_t> DirectApkInstaller::FindDamage(const fs::path& file, const ChunkIndex& index,
                                                    const engine::CancellationToken& token) {
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!in) ThrowSystemError(errno, "Cannot open " + file.string());
  if (files::Length(file) != index.size_bytes) throw FormatError("Unexpected cache length.");
  std::vector<uint8_t> buf(kChunk);
  std::vector<int64_t> damaged;
  for (int64_t n = 0; n < static_cast<int64_t>(index.chunks.size()); ++n) {
    token.ThrowIfCancellationRequested();
    size_t want = static_cast<size_t>(BlockBytes(index, n));
    size_t got = 0;
    while (got < want) {
      size_t r = std::fread(buf.data() + got, 1, want - got, in.get());
      if (r == 0) throw EndOfStreamError();
      got += r;
    }
    if (!DigestMatches(Sha256(std::span<const uint8_t>(buf.data(), want)), index.chunks[n]))
      damaged.push_back(n);
  }
  return damaged;
}

namespace {
// Maps one chunk's progress onto the whole package.
struct PartProgress {
  ProgressReceiver target;
  int64_t done = 0;
  int64_t total = 0;
  int32_t current = 0;
  void Report(float part) const {
    if (!target) return;
    float v = (static_cast<float>(current) * part + static_cast<float>(done)) / static_cast<float>(total);
    target(std::min(v, kAlmostOne));
  }
};
}  // namespace

// Returns only if the whole package matches its digest. The file is removed when repair is
// impossible or did not help, but kept when a repair is interrupted, so the next run fetches just
// the chunks still damaged.
void DirectApkInstaller::VerifyOrRepair(const std::string& apk, const fs::path& file,
                                        const Artifact& artifact, const BeforeTransfer& before,
                                        const ProgressReceiver& progress,
                                        const engine::CancellationToken& token) const {
  if (ValidFile(file, artifact, token)) return;
  if (artifact.chunks_sha256.empty() || files::Length(file) != artifact.size_bytes) {
    files::Remove(file);
    throw FormatError("APK SHA-256 or size mismatch.");
  }
  ChunkIndex index = ReadIndex(apk, artifact, token);
  std::vector<int64_t> damaged =
      engine::RunTask([&](engine::CancellationToken t) { return FindDamage(file, index, t); }, token)
          .Result();
  PartProgress part;
  part.target = progress;
  part.total = artifact.size_bytes;
  int64_t bad = 0;
  for (int64_t n : damaged) bad += BlockBytes(index, n);
  part.done = artifact.size_bytes - bad;
  if (!damaged.empty() && before) before(DirectDownloadPlan(part.total, part.done, true));
  fs::path temp = file.string() + ".repair";
  for (int64_t n : damaged) {
    try {
      token.ThrowIfCancellationRequested();
      int64_t start = n * kChunk;
      part.current = BlockBytes(index, n);
      ProgressReceiver receiver = [&part](float v) { part.Report(v); };
      Transfer(apk, temp, start, artifact.size_bytes, receiver, token, start + part.current - 1);
      engine::RunTask([&] {
        // The chunk is proved in the temporary file before it goes over the package, so a bad
        // fetch leaves the package file untouched.
        if (files::Length(temp) != part.current || !DigestMatches(Sha256File(temp), index.chunks[n]))
          throw FormatError("APK chunk SHA-256 mismatch.");
        token.ThrowIfCancellationRequested();
        files::Overwrite(file, start, temp);
      }).Result();
      part.done += part.current;
      files::Remove(temp);
    } catch (...) {
      try {
        files::Remove(temp);
      } catch (...) {
      }
      throw;
    }
  }
  if (progress) progress(1.0f);
  // Each chunk matches its digest yet the whole does not, so fetching chunks again cannot help.
  if (damaged.empty()) {
    files::Remove(file);
    throw FormatError("APK SHA-256 or size mismatch.");
  }
  if (ValidFile(file, artifact, token)) return;
  files::Remove(file);
  throw FormatError("APK SHA-256 or size mismatch.");
}

// Takes both session statuses and the negative codes that Submit returns in place of a session.
// Codes without a case, 1 among them, become InstallationFailed.
DirectInstallResult DirectApkInstaller::FromPackageInstallerStatus(int32_t code) {
  switch (code) {
    case 0:
      return DirectInstallResult::Installed;
    case 2:
      return DirectInstallResult::InstallationBlocked;
    case 3:
      return DirectInstallResult::InstallationAborted;
    case 4:
      return DirectInstallResult::InvalidApk;
    case 6:
      return DirectInstallResult::StorageFull;
    case -1000:
      return DirectInstallResult::InstallationPending;
    case -1002:
      return DirectInstallResult::PackageMismatch;
    case -1003:
      return DirectInstallResult::SignerMismatch;
    default:
      return DirectInstallResult::InstallationFailed;
  }
}

std::optional<DirectInstallResult> DirectApkInstaller::ReadStatus(int32_t session) {
  int32_t code = android::InstallerPlugin::Get()->Status(session);
  if (code == -1001) return std::nullopt;
  return FromPackageInstallerStatus(code);
}

// Reads the status before checking the clock, so even a timeout of 0 gives one real answer.
// Running out of time returns InstallationPending, since the session can still finish later.
DirectInstallResult DirectApkInstaller::WaitForSession(int32_t session, double timeout_seconds,
                                                       const engine::CancellationToken& token) const {
  Stopwatch watch;
  watch.Start();
  while (true) {
    token.ThrowIfCancellationRequested();
    DirectInstallResult r = ReadStatus(session).value_or(DirectInstallResult::InstallationFailed);
    if (r != DirectInstallResult::InstallationPending || watch.Elapsed() >= timeout_seconds) return r;
    UpdateClock::Wait(0.3, token);
  }
}

// A pending session or a missing permission ends the call before any request is sent. After an
// outcome other than Installed the package stays cached, so a prompt retry needs only the metadata
// and the digest check before it submits again.
DirectInstallResult DirectApkInstaller::InstallChecked(const NoticePtr& notice, const BeforeTransfer& before,
                                                       const ProgressReceiver& progress,
                                                       const engine::CancellationToken& token) const {
  token.ThrowIfCancellationRequested();
  int32_t expected = 0;
  if (!g_busy.compare_exchange_strong(expected, 1))
    throw InvalidOperationError("An install is already in progress.");
  BusyGuard guard;
  auto plugin = android::InstallerPlugin::Get();
  std::string apk = ArtifactUri(notice);
  if (ReadStatus(-1) == DirectInstallResult::InstallationPending)
    return DirectInstallResult::InstallationPending;
  if (!plugin->Allowed()) return DirectInstallResult::PermissionRequired;
  Artifact artifact = ReadArtifact(notice, apk, token);
  files::CreateDirectories(CacheFolder());
  fs::path file = CachePath(apk, artifact);
  // Must run before Download, which takes the file's length as its resume offset; a stale file has
  // to be gone by then.
  CleanCache(file);
  Download(apk, file, artifact, before, progress, token);
  VerifyOrRepair(apk, file, artifact, before, progress, token);
  token.ThrowIfCancellationRequested();
  // Asked again because the permission can be withdrawn during a long download.
  if (!plugin->Allowed()) return DirectInstallResult::PermissionRequired;
  // The submit runs off the flow's thread, as the plug-in's call blocks.
  int32_t session =
      engine::RunTask([&] { return plugin->Submit(file.string(), artifact.version_code); }).Result();
  // A negative number is a refusal code, not a session, so there is nothing to poll.
  if (session < 0) return FromPackageInstallerStatus(session);
  DirectInstallResult r = WaitForSession(session, 120, token);
  if (r == DirectInstallResult::Installed) CleanCache(std::nullopt);
  return r;
}

// Reports the last session's state, or nothing if none is known. While an install holds the flag
// it answers pending and leaves the cache alone, since a sweep could remove files in use.
std::optional<DirectInstallResult> DirectApkInstaller::Recover() const {
  int32_t expected = 0;
  if (!g_busy.compare_exchange_strong(expected, 1)) return DirectInstallResult::InstallationPending;
  BusyGuard guard;
  CleanCache(std::nullopt);
  return ReadStatus(-1);
}

void DirectApkInstaller::OpenInstallSettings() const {
  android::InstallerPlugin::Get()->OpenSettings();
}

}  // namespace tmb::upd
