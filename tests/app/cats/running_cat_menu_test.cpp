// Which tapped cat opens its menu, in the running client: a cat given a wish opens it while it is still
// on its way there, and in a friend's house a cat whose daily gift is due opens none while its
// housemate opens its own.

#include <string>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/cat_enums.h"
#include "engine/runtime.h"
#include "features/cats/cat_interaction_controller.h"
#include "tests/app/support/running_cats.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/cat_menu.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/base/cat_view.h"
#include "world/house/cats.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

using Phase = TMBCatAI::InteractionPhase;

TMBGlobalCatContainer* Cats() {
  return TMBGameContextBinder::instance()->catContainer();
}

bool LooksOn(TMBCatAI* cat) {
  TMBCatView* v = cat ? cat->catView.get() : nullptr;
  return cat && cat->isAnimationLoaded && v && v->IsTextureLoaded() && v->IsAccLoaded();
}

// The cat whose menu is on show, none while no cat menu shows.
TMBCatAI* MenuCat() {
  TMBUICatMenu* menu = OpenedCatMenu();
  return menu ? menu->cat.get() : nullptr;
}

std::string PhaseName(Phase p) {
  switch (p) {
    case Phase::None:
      return "none";
    case Phase::Assign:
      return "assigned";
    case Phase::Move:
      return "on its way";
    case Phase::Ready:
      return "ready";
    case Phase::Interaction:
      return "at it";
  }
  return "?";
}

// The touches on cats that reached the interface.
struct CatTouches : TMBSubscriber {
  int n = 0;
  bool listening = false;
  void On(TMBCatAI*) { ++n; }
  void Listen() {
    if (listening) return;
    listening = true;
    TMBGlobalBinder::instance()->router()->evt_CatTouched.Register({this, &CatTouches::On});
  }
  void Stop() {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    if (listening && b && b->router()) b->router()->evt_CatTouched.UnRegister({this, &CatTouches::On});
  }
};

// 모모, free for wishes, is given a hunter's wish by the wish slots; tapped before it stands under its
// decoration, it opens its menu as a cat without a wish does.
TEST_F(RunningClient, ACatOnItsWayToAWishOpensItsMenuWhenTapped) {
  constexpr int64_t kMomo = 903;
  RunningDriver run(60 * kFramesASecond);
  TMBControllerCatInteraction* wishes = nullptr;
  TMBCatAI* momo = nullptr;
  Phase phaseAtMenu = Phase::None;
  bool wished = false;
  int tapDownAt = -1;
  run.onTimeout = [&] {
    return momo ? "모모 " + PhaseName(momo->interactionPhase) + (MenuCat() ? ", a menu shows" : "") : "";
  };
  run.Add("모모 in the house, the wish slots running", [&](int) {
    wishes = engine::Runtime::Current()->FindObjectOfType<TMBControllerCatInteraction>();
    momo = Cats()->GetCat(kMomo);
    return wishes && LooksOn(momo) && wishes->Slots().at(0).isActive && PopupsDone() &&
           momo->IsInteractionAvailable();
  });
  run.Add("the view over 모모", [&](int frame) { return LookAt(momo->object()) && run.Since(frame) > 5; });
  run.Add("a slot gives 모모 a hunter's wish", [&](int) {
    if (wishes->GetInteractionInfo(0)->targetCat.get()) wishes->ResetInteraction(0);
    wishes->AssignInteraction(*wishes->GetInteractionInfo(0), momo, CAT_INTERACT_TYPE_HUNTING);
    wished = momo->interactionFurniture.get() != nullptr;
    if (!wished) run.Stop("the house has no ceiling decoration to hunt under");
    return wished;
  });
  // The phase at the last look, before the touch that opened the menu was taken.
  Phase seen = Phase::None;
  run.Add("a tap on 모모 before it is ready", [&](int frame) {
    if (TMBCatAI* shown = MenuCat()) {
      TouchUp(4);
      phaseAtMenu = shown == momo ? seen : Phase::Interaction;
      return true;
    }
    seen = momo->interactionPhase;
    if (momo->interactionPhase == Phase::Ready || momo->interactionPhase == Phase::Interaction) {
      run.Stop("모모 got " + PhaseName(momo->interactionPhase) + " before a tap opened its menu");
      return false;
    }
    TapFollowing(4, momo->object(), run.Since(frame), tapDownAt);
    return false;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(wished);
  EXPECT_TRUE(phaseAtMenu == Phase::Assign || phaseAtMenu == Phase::Move)
      << "the menu opened while 모모 was " << PhaseName(phaseAtMenu);
}

// In 초롱's house 보리 opens its menu; 콩이, of a kind whose daily gift is due, takes the tap and opens
// none.
TEST_F(RunningClient, InAFriendsHouseACatWithItsDailyGiftDueOpensNoMenu) {
  constexpr int64_t kBori = 3101, kKongi = 3102;
  RunningDriver run(60 * kFramesASecond);
  CatTouches touches;
  TMBCatAI *bori = nullptr, *kongi = nullptr;
  bool giftDue = false, boriMenu = false, kongiMenu = false;
  int tapDownAt = -1, touchesBefore = 0, quietFrames = 0;
  run.Add("the friends window starts a visit to 초롱", [&](int) {
    touches.Listen();
    TMBGlobalBinder::instance()->router()->evt_VisitFriendStarted.Fire(2001, "friend-chorong");
    return true;
  });
  run.Add("초롱's cats show", [&](int) {
    TMBControllerLoading* l = TMBControllerLoading::instance();
    if (!l || l->houseCover() || TMBKilnUI::BlocksZuroveInput() || house::IsMyScene()) return false;
    bori = Cats()->GetCat(kBori);
    kongi = Cats()->GetCat(kKongi);
    if (!LooksOn(bori) || !LooksOn(kongi) || !PopupsDone()) return false;
    giftDue = kongi->property && kongi->property->IsDailyGift();
    return true;
  });
  // A tap of finger 4 on a cat that walks about, from a fresh touch at each step's first frame.
  auto tapOn = [&](TMBCatAI* cat, int frame) {
    if (run.Since(frame) == 1) {
      TouchUp(4);
      tapDownAt = -1;
      return;
    }
    TapFollowing(4, cat->object(), run.Since(frame) - 1, tapDownAt);
  };
  run.Add("a tap on 보리 opens its menu", [&](int frame) {
    if (MenuCat() == bori) {
      TouchUp(4);
      boriMenu = true;
      return true;
    }
    tapOn(bori, frame);
    return false;
  });
  // The first tap on another cat only closes the open menu.
  run.Add("a tap on 콩이 closes 보리's menu", [&](int frame) {
    if (!MenuCat() && run.Since(frame) > 1) {
      TouchUp(4);
      return true;
    }
    tapOn(kongi, frame);
    return false;
  });
  run.Add("a second tap on 콩이 reaches it", [&](int frame) {
    if (run.Since(frame) == 1) touchesBefore = touches.n;
    if (touches.n > touchesBefore) {
      TouchUp(4);
      return true;
    }
    tapOn(kongi, frame);
    return false;
  });
  run.Add("and opens no menu", [&](int) {
    kongiMenu = kongiMenu || MenuCat() != nullptr;
    return ++quietFrames >= kFramesASecond;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  touches.Stop();
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(giftDue) << "콩이's kind gives a daily gift, never collected in 초롱's house";
  EXPECT_TRUE(boriMenu);
  EXPECT_FALSE(kongiMenu) << "a cat whose daily gift is due answers the tap itself, in any house";
}

}  // namespace
}  // namespace tmb::app::testing
