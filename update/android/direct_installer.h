/*
 * Declares the installer and the values it trades with its caller. A caller can ask for a
 * DirectDownloadPlan first, then start the install with two callbacks: one receives a plan before
 * package bytes are fetched, the other receives progress from 0 to 1. The install ends in a
 * DirectInstallResult or an exception, with DirectTransferException for a failed request. Artifact
 * and ChunkIndex hold the parsed metadata that the download and repair steps are checked against.
 */
#pragma once
// Installs an approved update without a store: downloads the package into a private cache with
// ranged, resumable requests, proves it against the metadata (repairing damaged 4 MiB chunks in
// place), and hands it to the installer plug-in.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/tasks.h"
#include "update/android/release_check.h"
#include "update/support/errors.h"
#include "update/support/http.h"

namespace tmb::upd {

enum class DirectInstallResult : int32_t {
  PermissionRequired = 0,
  Installed = 1,
  InstallationFailed = 2,
  InstallationBlocked = 3,
  InstallationAborted = 4,
  InstallationPending = 5,
  StorageFull = 6,
  PackageMismatch = 7,
  SignerMismatch = 8,
  InvalidApk = 9,
};

struct DirectDownloadPlan {
  DirectDownloadPlan(int64_t size, int64_t cached, bool repair)
      : SizeBytes(size),
        CachedBytes(cached),
        CacheSpaceBytes(repair ? std::min<int64_t>(size - cached, 4'194'304) : size - cached),
        Repair(repair) {}
  int64_t SizeBytes;
  int64_t CachedBytes;
  // Extra disk space needed. A download needs the missing bytes: 10,000,000 less 4,000,000 cached
  // is 6,000,000. A repair holds one chunk at a time in a temporary file, so two full damaged
  // chunks still need only 4,194,304. That literal equals kChunk and must change with it.
  int64_t CacheSpaceBytes;
  bool Repair;
};

// Status 0 means that no response head arrived. InvalidRange is true when the server answered 200
// or 206 but the bytes were not the ones asked for.
class DirectTransferException : public IoError {
 public:
  DirectTransferException(int64_t status, bool invalid_range)
      : IoError("APK transfer failed (HTTP " + std::to_string(status) + ")."),
        status_(status),
        invalid_(invalid_range) {}
  int64_t HttpStatus() const { return status_; }
  bool InvalidRange() const { return invalid_; }

 private:
  int64_t status_;
  bool invalid_;
};

using BeforeTransfer = std::function<void(const DirectDownloadPlan&)>;
using ProgressReceiver = std::function<void(float)>;

class DirectApkInstaller {
 public:
  struct Artifact {
    std::string package_id;
    int32_t version_code = 0;
    int64_t size_bytes = 0;
    std::string sha256;
    // Digest of the chunk index file itself, not of the package; empty when the package offers no
    // repair.
    std::string chunks_sha256;
  };
  struct ChunkIndex {
    std::string sha256;
    int64_t size_bytes = 0;
    int32_t chunk_bytes = 0;
    std::vector<std::string> chunks;
    // Tells an absent or mistyped list from an empty one; ReadIndex refuses the index when this is
    // false.
    bool has_chunks = false;
  };
  // The index must state this same chunk size, or ReadIndex refuses it. The 64-bit type matters,
  // as offsets and rounded sizes near 2 GiB would overflow 32 bits.
  static constexpr int64_t kChunk = 4'194'304;

  DirectApkInstaller();

  // The flow's entry points; they block the calling (flow) thread.
  DirectDownloadPlan GetDownloadPlan(const NoticePtr& notice, const engine::CancellationToken& token) const;
  // Throws InvalidOperationError if another install or a Recover is running. Both callbacks may be
  // empty, and they run on threads of this flow, so a slow one delays the transfer.
  DirectInstallResult InstallChecked(const NoticePtr& notice, const BeforeTransfer& before,
                                     const ProgressReceiver& progress,
                                     const engine::CancellationToken& token) const;
  std::optional<DirectInstallResult> Recover() const;
  void OpenInstallSettings() const;

  // Parts of the download, verification and install (public for their tests).
  static std::string ArtifactUri(const NoticePtr& notice);
  Artifact ReadArtifact(const NoticePtr& notice, const std::string& apk,
                        const engine::CancellationToken& token) const;
  static std::filesystem::path CacheFolder();
  static std::filesystem::path CachePath(const std::string& apk, const Artifact& artifact);
  static void CleanCache(const std::optional<std::filesystem::path>& current);
  void Download(const std::string& apk, const std::filesystem::path& file, const Artifact& artifact,
                const BeforeTransfer& before, const ProgressReceiver& progress,
                const engine::CancellationToken& token) const;
  bool Transfer(const std::string& apk, const std::filesystem::path& file, int64_t offset, int64_t total,
                const ProgressReceiver& progress, const engine::CancellationToken& token,
                std::optional<int64_t> part_end) const;
  std::vector<uint8_t> SendSmall(const std::string& url, int64_t limit, double timeout_seconds,
                                 const engine::CancellationToken& token) const;
  void VerifyOrRepair(const std::string& apk, const std::filesystem::path& file, const Artifact& artifact,
                      const BeforeTransfer& before, const ProgressReceiver& progress,
                      const engine::CancellationToken& token) const;
  static bool ValidFile(const std::filesystem::path& file, const Artifact& artifact,
                        const engine::CancellationToken& token);
  ChunkIndex ReadIndex(const std::string& apk, const Artifact& artifact,
                       const engine::CancellationToken& token) const;
  static std::vector<int64_t> FindDamage(const std::filesystem::path& file, const ChunkIndex& index,
                                         const engine::CancellationToken& token);
  static int32_t BlockBytes(const ChunkIndex& index, int64_t n);
  static bool ValidDigest(const std::string& text);
  // Empty when the plug-in knows no such session, which is different from a session that failed.
  static std::optional<DirectInstallResult> ReadStatus(int32_t session);
  DirectInstallResult WaitForSession(int32_t session, double timeout_seconds,
                                     const engine::CancellationToken& token) const;
  static DirectInstallResult FromPackageInstallerStatus(int32_t code);

  // How long a package may wait in the cache.
  static constexpr double kStaleSeconds = 24 * 3600.0;

 private:
  // Taken once at construction and used for metadata and package requests alike.
  TlsTrust trust_;
};

}  // namespace tmb::upd
