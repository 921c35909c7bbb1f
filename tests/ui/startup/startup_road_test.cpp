#include "ui/startup/startup_road.h"

#include <gtest/gtest.h>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "ui/startup/asset_bundle_manager.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/patch_controller.h"
#include "ui/startup/scene_transition.h"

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
  InstallStartupHooks(hooks, &manager);
  ASSERT_TRUE(hooks.loadGameScene && hooks.isSessionRestoring && hooks.reloadCatalogue &&
              hooks.maintenanceText);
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

// The intro's controller starts the loading; the game scene's, made later, gets everything after.
TEST(StartupHooks, FollowTheLiveController) {
  TMBGlobalEventRouter router;
  TMBControllerLoading::trigger = TMBControllerLoading::LoadingTrigger::session_restore;
  TMBNetworkHooks hooks;
  InstallStartupHooks(hooks, nullptr);
  EXPECT_FALSE(hooks.isSessionRestoring()) << "no controller: nothing restores";
  hooks.loadGameScene();  // no controller: nothing happens, nothing crashes
  auto intro = std::make_unique<TMBControllerLoading>(&router);
  std::vector<std::string> introActions, mainActions;
  intro->onAction = [&](const std::string& a) { introActions.push_back(a); };
  {
    TMBControllerLoading main(&router);
    main.onAction = [&](const std::string& a) { mainActions.push_back(a); };
    EXPECT_EQ(TMBControllerLoading::instance(), &main);
    main.SessionRestore(TMBControllerLoading::RESULT_CACHED, 1, "me");
    EXPECT_TRUE(hooks.isSessionRestoring());
    // The older one goes first: the newer stays live.
    intro.reset();
    EXPECT_EQ(TMBControllerLoading::instance(), &main);
    EXPECT_TRUE(hooks.isSessionRestoring());
  }
  EXPECT_EQ(TMBControllerLoading::instance(), nullptr);
  EXPECT_FALSE(hooks.isSessionRestoring());
  EXPECT_TRUE(introActions.empty());
  EXPECT_EQ(mainActions, std::vector<std::string>{"ReqGetFurnitureList"});
}

// The road makes no loading controller of its own: it uses its scene's, and none after that goes.
TEST(StartupRoad, UsesTheLoadingControllerOfItsScene) {
  engine::Application::Reset();
  TMBGlobalBinder::ResetSingletonForTesting();
  {
    engine::Runtime rt;
    auto* scene = rt.CreateObject("Controller")->AddComponent<TMBControllerLoadingScene>();
    ASSERT_NE(scene->loading(), nullptr);
    TMBStartupRoad road(TMBGlobalBinder::instance()->router(), nullptr);
    EXPECT_EQ(road.loading(), scene->loading());
    EXPECT_EQ(TMBControllerLoading::instance(), scene->loading()) << "no second controller";
    rt.DestroyImmediate(&scene->object());
    EXPECT_EQ(road.loading(), nullptr);
  }
  TMBGlobalBinder::ResetSingletonForTesting();
}

}  // namespace
}  // namespace tmb
