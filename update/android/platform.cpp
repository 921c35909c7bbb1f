/*
 * Keeps the running-package record and the two plug-ins for the whole process behind one mutex.
 * The getters hand out a copy or a shared pointer, so a caller's plug-in stays alive even when a
 * setter swaps it meanwhile. A local plug-in is built by the first Get that finds none set.
 */
#include "update/android/platform.h"

#include <sys/statvfs.h>

#include <mutex>

#include "update/android/local_installer.h"
#include "update/config/cbt_config.h"

namespace tmb::upd::android {

namespace {
std::mutex g_platformMutex;
RunningPackage g_package;
std::shared_ptr<InstallerPlugin> g_installer;
std::shared_ptr<UpdateDialogPlugin> g_dialog;

class LocalUpdateDialog : public UpdateDialogPlugin {
 public:
  int64_t Network() override { return 2; }  // a desktop stand-in counts as Wi-Fi
  int64_t Available(const std::string& folder) override {
    struct statvfs st;
    if (::statvfs(folder.c_str(), &st) != 0) return -1;
    // Free blocks are counted in units of f_frsize: 1,000 blocks of 4,096 bytes give 4,096,000.
    // Both factors are widened first, so the product is not cut to 32 bits.
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
  }
};
}  // namespace

RunningPackage CurrentPackage() {
  std::lock_guard lock(g_platformMutex);
  RunningPackage p = g_package;
  // The fallback goes into the returned copy only; the stored id stays empty.
  if (p.id.empty()) p.id = CbtConfig::Package();
  return p;
}

void SetCurrentPackage(RunningPackage package) {
  std::lock_guard lock(g_platformMutex);
  g_package = std::move(package);
}

std::shared_ptr<InstallerPlugin> InstallerPlugin::Get() {
  std::lock_guard lock(g_platformMutex);
  if (!g_installer) {
    g_installer = std::make_shared<LocalInstaller>(
        std::filesystem::temp_directory_path() / "oqa-install-session", std::string(64, '0'));
  }
  return g_installer;
}

void InstallerPlugin::Set(std::shared_ptr<InstallerPlugin> plugin) {
  std::lock_guard lock(g_platformMutex);
  g_installer = std::move(plugin);
}

std::shared_ptr<UpdateDialogPlugin> UpdateDialogPlugin::Get() {
  std::lock_guard lock(g_platformMutex);
  if (!g_dialog) g_dialog = std::make_shared<LocalUpdateDialog>();
  return g_dialog;
}

void UpdateDialogPlugin::Set(std::shared_ptr<UpdateDialogPlugin> plugin) {
  std::lock_guard lock(g_platformMutex);
  g_dialog = std::move(plugin);
}

}  // namespace tmb::upd::android
