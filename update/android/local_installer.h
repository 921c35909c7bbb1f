#pragma once
// The installer stand-in. A package file here is a small archive of our own:
//   "TMBPKG1\n"
//   "package=<application id>\n"
//   "version=<version code>\n"
//   "signer=<hex SHA-256 of the signer's certificate>\n"
//   "\n"
//   <payload>
// Submit checks the id against the running app and the signer against the installed one, exactly as
// the platform installer refuses an update from another app or signer. The record of the most recent
// session is kept in a file so that it survives the app being replaced.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "update/android/platform.h"

namespace tmb::upd::android {

struct PackageManifest {
  std::string package;
  int64_t version = 0;
  std::string signer;
};
// None when the file is not such an archive.
std::optional<PackageManifest> ReadPackageManifest(const std::filesystem::path& file);
std::string MakePackage(const PackageManifest& manifest, const std::string& payload);

class LocalInstaller : public InstallerPlugin {
 public:
  enum class Decision { Accept, Decline, Wait, Block, NoStorage };

  // `record` is the file that keeps the most recent session.
  LocalInstaller(std::filesystem::path record, std::string installed_signer);

  bool Allowed() override;
  void OpenSettings() override;
  int32_t Submit(const std::string& path, int32_t version_code) override;
  int32_t Status(int32_t session) override;

  void SetAllowed(bool allowed);
  void SetAllowAfterSettings(bool allow);
  void SetDecision(Decision decision);
  // Ends a waiting session with the given decision.
  void Finish(Decision decision);
  int SettingsOpened() const;
  int Submits() const;
  std::optional<PackageManifest> LastInstalled() const;

 private:
  int32_t CodeOf(Decision d) const;
  void WriteRecord(int32_t session, int32_t code);

  mutable std::mutex mutex_;
  std::filesystem::path record_;
  std::string signer_;
  bool allowed_ = true;
  bool allow_after_settings_ = false;
  Decision decision_ = Decision::Accept;
  int settings_opened_ = 0;
  int submits_ = 0;
  int32_t next_session_ = 1;
  std::optional<PackageManifest> installed_;
};

}  // namespace tmb::upd::android
