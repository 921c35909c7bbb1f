#include "ui/startup/startup_road.h"

#include <gtest/gtest.h>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/seam_registry.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "net/login.tmb.h"
#include "protocol/front/network.h"
#include "tests/ui/startup/loading_step_names.h"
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
  LoadingStepNames actions(router, &loading);
  TMBSeamSnapshot answers("TMBNetwork.");
  InstallStartupAnswers();
  router.evt_GameSceneRequested.Fire();
  EXPECT_EQ(actions.names, std::vector<std::string>{"ReqGetTreeList"});
  EXPECT_FALSE(TMBNetwork::isSessionRestoring());
  loading.SessionRestore(TMBControllerLoading::RESULT_CACHED, 1, "me");
  EXPECT_TRUE(TMBNetwork::isSessionRestoring());
  // Without a catalogue the re-check asks for no patch.
  EXPECT_FALSE(TMBNetwork::reloadCatalogue());
  TMBControllerVersionCheck::maintenanceText() = "closed for now";
  EXPECT_EQ(TMBNetwork::maintenanceText(), "closed for now");
  TMBControllerVersionCheck::maintenanceText().clear();
}

// The intro's controller starts the loading; the game scene's, made later, gets everything after.
TEST(StartupHooks, FollowTheLiveController) {
  TMBGlobalEventRouter router;
  TMBControllerLoading::trigger = TMBControllerLoading::LoadingTrigger::session_restore;
  TMBSeamSnapshot answers("TMBNetwork.");
  InstallStartupAnswers();
  EXPECT_FALSE(TMBNetwork::isSessionRestoring()) << "no controller: nothing restores";
  // Nor is a log-in's restore taken: the log-in then ends the reconnect itself.
  const MsgPtr<M_RpyLogin> login =
      M_RpyLogin::CreateBuilder().SetResult(M_RpyLogin::Types::Result::RESULT_CACHED).Build();
  EXPECT_FALSE(TMBNetwork::sessionRestore(login));
  router.evt_GameSceneRequested.Fire();  // no controller: nothing happens, nothing crashes
  auto intro = std::make_unique<TMBControllerLoading>(&router);
  LoadingStepNames introActions(router, intro.get()), mainActions(router);
  {
    TMBControllerLoading main(&router);
    mainActions.of = &main;
    EXPECT_EQ(TMBControllerLoading::instance(), &main);
    main.SessionRestore(TMBControllerLoading::RESULT_CACHED, 1, "me");
    EXPECT_TRUE(TMBNetwork::isSessionRestoring());
    // The older one goes first: the newer stays live.
    intro.reset();
    EXPECT_EQ(TMBControllerLoading::instance(), &main);
    EXPECT_TRUE(TMBNetwork::isSessionRestoring());
  }
  EXPECT_EQ(TMBControllerLoading::instance(), nullptr);
  EXPECT_FALSE(TMBNetwork::isSessionRestoring());
  EXPECT_TRUE(introActions.names.empty());
  EXPECT_EQ(mainActions.names, std::vector<std::string>{"ReqGetFurnitureList"});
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
