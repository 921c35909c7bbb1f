// The intro of the running client, from the first frame: the title (its cats dressed and playing, its
// logo, its sound), the log-in screen's part in it (the terms
// window's assets unloaded once it went, the analytics session following the application's pauses),
// and the interface of the game scene, made while the loading cinematic covers the screen, kept dark
// until the cinematic opens onto the house.

#include <algorithm>
#include <string>

#include "app/road/startup_driver.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/intro_title.h"
#include "core/ui_binder.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/media/audio.h"
#include "engine/media/rendering.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "platform/analytics.h"
#include "tests/app/support/running_client.h"
#include "ui/startup/loading_controller.h"
#include "world/base/cat_view.h"
#include "world/scene/scene_controller.h"

namespace tmb::app::testing {
namespace {

struct Unloads : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

// The device is new: the boot shows the terms window, which the headless player agrees to. The
// intro's log-in screen then asks once for the unused assets to go, and they go while the intro
// still stands; a pause and a resume of the application during the intro end the analytics session
// and start another.
TEST_F(RunningClient, TheLogInScreenUnloadsAfterTheTermsAndFollowsTheApplicationsPauses) {
  RoadOptions o = Options();
  Unloads unloads;
  bool listening = false, paused = false;
  int unloadsAtIntro = -1, endedBefore = -1, startedBefore = -1, endedAfter = -1, startedAfter = -1;
  int unloadedInIntro = 0;
  o.eachFrame = [&] {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    if (b && !listening) {
      b->router()->evt_RequireUnloadUnusedAssets.Register({&unloads, &Unloads::On});
      listening = true;
    }
    StartupDriver* intro = StartupDriver::Current();
    if (intro)
      if (TMBControllerScene* scene = TMBControllerScene::instance())
        unloadedInIntro = std::max(unloadedInIntro, scene->UnloadsFinished());
    if (!intro || !intro->road() || paused) return true;
    unloadsAtIntro = unloads.n;
    platform::Analytics* sdk = platform::Analytics::Instance();
    endedBefore = sdk->SessionsEnded();
    startedBefore = sdk->SessionsStarted();
    engine::Application::SetPaused(true);
    engine::Application::SetPaused(false);
    endedAfter = sdk->SessionsEnded();
    startedAfter = sdk->SessionsStarted();
    paused = true;
    return true;
  };
  o.afterHouse = [](int) { return false; };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(paused) << "the intro never ran its log-in screen";
  EXPECT_EQ(unloadsAtIntro, 1) << "the terms window's assets, unloaded once as the log-in screen came";
  EXPECT_GE(unloadedInIntro, 1) << "the intro asked for its unused assets to go, and nothing unloaded them";
  EXPECT_EQ(endedAfter - endedBefore, 1) << "the pause ended the session";
  EXPECT_EQ(startedAfter - startedBefore, 1) << "the resume started one";
  if (TMBGlobalBinder* b = TMBGlobalBinder::Existing())
    b->router()->evt_RequireUnloadUnusedAssets.UnRegister({&unloads, &Unloads::On});
}

// The game scene's interface is made while the loading cinematic still covers the screen: its camera
// is off then, so that the HUD does not draw over the cinematic, and on once the cinematic has opened
// onto the house.
TEST_F(RunningClient, TheInterfaceMadeUnderTheLoadingCinematicStaysDarkUntilItOpens) {
  RoadOptions o = Options();
  bool seenUnder = false, drawnUnder = true, drawnAfter = false;
  o.eachFrame = [&] {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    if (seenUnder || !ui || !TMBControllerLoading::IsShowingSceneTransition()) return true;
    seenUnder = true;
    engine::Camera* camera = ui->camera();
    drawnUnder = camera && camera->enabled();
    return true;
  };
  o.afterHouse = [&](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    drawnAfter = ui && ui->camera() && ui->camera()->enabled();
    return false;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(seenUnder) << "no interface was made under the cinematic";
  EXPECT_FALSE(drawnUnder) << "the interface camera draws over the cinematic";
  EXPECT_TRUE(drawnAfter) << "the cinematic opened onto a house without its interface";
}

// A first start plays the title: its two cats, in their own looks, play their clips one after another,
// the cats' show sounds with them, and the logo shows 2.2 s in.
TEST_F(RunningClient, TheTitlesCatsDressUpAndPlayOneAfterAnotherAndTheLogoShows) {
  RoadOptions o = Options();
  bool animating = false, dressed = true, queued = true, logoHiddenThen = false, logoShown = false;
  bool sounded = false;
  size_t cats = 0;
  o.eachFrame = [&] {
    engine::Runtime* rt = engine::Runtime::Current();
    TMBIntroTitle* title = rt ? rt->FindObjectOfType<TMBIntroTitle>() : nullptr;
    if (!title || logoShown) return true;
    if (animating) {
      logoShown = title->logoObject && title->logoObject->active_self();
      return true;
    }
    for (const auto& cat : title->animObjects) {
      auto* anim = cat ? cat->GetComponent<engine::Animation>() : nullptr;
      if (!anim || !anim->IsPlaying("S_Stand")) return true;
    }
    if (title->animObjects.empty()) return true;
    animating = true;
    cats = title->animObjects.size();
    for (const auto& cat : title->animObjects) {
      auto* anim = cat->GetComponent<engine::Animation>();
      queued = queued && !anim->IsPlaying("I_Smile") && anim->queued_count() == 2;
      auto* view = cat->GetComponentInChildren<TMBCatView>(true);
      engine::Renderer* body = view ? view->MainMesh() : nullptr;
      dressed = dressed && view && view->mainTexture && body && body->material() &&
                body->material()->main_texture() == view->mainTexture;
    }
    logoHiddenThen = title->logoObject && !title->logoObject->active_self();
    for (const engine::PlayedSound& p : engine::AudioOutput::Played())
      sounded = sounded || p.clip == "Sounds/sfx/SFX_Intro_CatShow";
    return true;
  };
  o.afterHouse = [](int) { return false; };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(animating) << "no title cat played";
  EXPECT_EQ(cats, 2u);
  EXPECT_TRUE(queued) << "each cat's first clip at once, the other two queued behind it";
  EXPECT_TRUE(dressed) << "each cat wears its own look";
  EXPECT_TRUE(sounded) << "the cats' show sounded";
  EXPECT_TRUE(logoHiddenThen);
  EXPECT_TRUE(logoShown);
}

}  // namespace
}  // namespace tmb::app::testing
