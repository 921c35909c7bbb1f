#pragma once
// Stand-ins for the Android side that the update package reaches through the engine's bridge: the
// package manager's view of the running app, the installer plug-in and the network/space reader.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tmb::upd::android {

// The running package as the package manager reports it.
struct RunningPackage {
  std::string id;  // empty: the build's application id
  int64_t version_code = 1;
  bool manager_fails = false;  // the Android side raises on every call
};
RunningPackage CurrentPackage();
void SetCurrentPackage(RunningPackage package);

// site.wirk.oqa.install.Installer
class InstallerPlugin {
 public:
  virtual ~InstallerPlugin() = default;
  virtual bool Allowed() = 0;
  virtual void OpenSettings() = 0;
  virtual int32_t Submit(const std::string& path, int32_t version_code) = 0;
  virtual int32_t Status(int32_t session) = 0;

  static std::shared_ptr<InstallerPlugin> Get();
  static void Set(std::shared_ptr<InstallerPlugin> plugin);  // nullptr: the local stand-in
};

// site.wirk.oqa.ui.UpdateDialog: "network" and "available"; -1 when the Android side fails.
class UpdateDialogPlugin {
 public:
  virtual ~UpdateDialogPlugin() = default;
  virtual int64_t Network() = 0;
  virtual int64_t Available(const std::string& folder) = 0;

  static std::shared_ptr<UpdateDialogPlugin> Get();
  static void Set(std::shared_ptr<UpdateDialogPlugin> plugin);  // nullptr: the local stand-in
};

}  // namespace tmb::upd::android
