#include "update/boot/boot_stages.h"

#include "engine/application.h"
#include "update/android/direct_installer.h"
#include "update/android/release_check.h"
#include "update/boot/forest_content.h"
#include "update/config/cbt_config.h"
#include "update/ui/apk_update_flow.h"

namespace tmb::upd {

BootStages StandardBootStages(std::shared_ptr<BootAccountStep> account) {
  auto view = std::make_shared<ForestView>();
  auto dialog = std::make_shared<ForestBootDialog>(view);
  // Built once: a retry reuses the flow, so it keeps what it learned in earlier passes.
  auto flow = std::make_shared<ApkUpdateFlow>(
      view, std::make_shared<AndroidReleaseCheck>(CbtConfig::Updates()),
      std::make_shared<DirectApkInstaller>(), [view] { return view->CanRequestInstall(); },
      UpdateOptions::Platform());
  BootStages stages;
  stages.dialog = dialog;
  stages.packages = [flow](const engine::CancellationToken& token) { return flow->CanEnter(token); };
  stages.account = std::move(account);
  stages.content = [view](const std::filesystem::path& root, const engine::CancellationToken& token) {
    return ForestContent::Required(view, root.string(), token);
  };
  // The stand-in of the app's no-backup files folder.
  stages.root = [] { return engine::Application::PersistentDataPath() / "no_backup"; };
  return stages;
}

}  // namespace tmb::upd
