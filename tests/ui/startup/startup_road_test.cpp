#include "ui/startup/startup_road.h"

#include <gtest/gtest.h>

#include "core/event_router.h"
#include "ui/startup/asset_bundle_manager.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/patch_controller.h"

namespace tmb {
namespace {

TEST(StartupHooks, BindTheNetworkFrontToTheLoadingController) {
  TMBGlobalEventRouter router;
  TMBControllerLoading::trigger = TMBControllerLoading::LoadingTrigger::session_restore;
  TMBControllerLoading loading(&router);
  std::vector<std::string> actions;
  loading.onAction = [&](const std::string& a) { actions.push_back(a); };
  AssetBundleManager manager;
  TMBNetworkHooks hooks;
  InstallStartupHooks(hooks, &loading, &manager);
  ASSERT_TRUE(hooks.loadGameScene && hooks.isSessionRestoring && hooks.reloadCatalogue && hooks.maintenanceText);
  hooks.loadGameScene();
  EXPECT_EQ(actions, std::vector<std::string>{"ReqGetTreeList"});
  EXPECT_FALSE(hooks.isSessionRestoring());
  loading.SessionRestore(TMBControllerLoading::RESULT_CACHED, 1, "me");
  EXPECT_TRUE(hooks.isSessionRestoring());
  // Without a catalogue the re-check asks for no patch.
  EXPECT_FALSE(hooks.reloadCatalogue());
  TMBControllerVersionCheck::maintenanceText() = "closed for now";
  EXPECT_EQ(hooks.maintenanceText(), "closed for now");
  TMBControllerVersionCheck::maintenanceText().clear();
}

}  // namespace
}  // namespace tmb
