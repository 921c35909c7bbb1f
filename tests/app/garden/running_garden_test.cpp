// The tree top's garden of the running client against the loopback game server: the gem fruit picked
// by a tap once the server's clock has ripened it, the seeds growing and opening on that clock, and
// the hearts coming back on it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/house_containers.h"
#include "data/state/user_info.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/gem_fruit_dialog.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/furniture/seeds.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/scene/gem_fruit.h"
#include "world/scene/hearts.h"

namespace tmb::app::testing {
namespace {

// A tap on the part of `target` a ray from the screen meets first.
bool GardenTouchDown(engine::SceneObject* target) {
  return TouchDownOnColliders(5, *target);
}

bool GardenTouchUp(int) {
  TouchUp(5);
  return true;
}

TMBUIGemFruitDialog* GardenBubble(TMBControllerGemFruit* c) {
  return c && c->icon() ? c->icon()->GetComponent<TMBUIGemFruitDialog>() : nullptr;
}

TMBGlobalUserInfo::MyInfoProperty& GardenPlayer() {
  return TMBGlobalBinder::instance()->UserInfo()->MyInfo;
}

// The fruit waits for the server's clock, then a tap picks it: the server counts the pick and adds
// its gems, and the client holds the server's totals as soon as the reply is in, while the effect
// still plays. A tap while it cools again asks nothing.
TEST_F(RunningClient, TheGemFruitRipensOnTheServersClockAndATapPicksIt) {
  RunningDriver run;
  TestClock clock;
  TMBControllerGemFruit* fruit = nullptr;
  bool waitingBubble = false, unripeFirst = false, ripeIcon = false, ripeCount = false;
  bool appliedDuringEffect = false, unripeAfter = false;
  int32_t cashBefore = 0, cashDuringEffect = 0, remainDuringEffect = -1;
  nlohmann::json waited, picked, refused;
  auto garden = [this] { return nlohmann::json::parse(peers_->GameGarden()); };
  auto held = [] {
    const TMBGemFruitProperty* f = TMBGlobalBinder::instance()->GemFruit()->GetValidGemFruit();
    return f ? *f : TMBGemFruitProperty{};
  };

  run.Add("the fruit stands on the tree top, unripe", [&](int) {
    fruit = engine::Runtime::Current()->FindObjectOfType<TMBControllerGemFruit>();
    if (!fruit || !fruit->comp() || !GardenBubble(fruit)) return false;
    unripeFirst = !fruit->comp()->ripeShown();
    cashBefore = GardenPlayer().Cash();
    LookAt(*fruit->gemFruit());
    return true;
  });
  run.Add("a tap on the unripe fruit", [&](int) { return GardenTouchDown(fruit->gemFruit()); });
  run.Add("release", GardenTouchUp);
  run.Add("the bubble tells the wait", [&](int) {
    if (!GardenBubble(fruit)->bubbleShown()) return false;
    waitingBubble = true;
    waited = garden();
    return true;
  });
  run.Add("both clocks move on ten minutes", [&](int) {
    clock.Advance(*peers_, 600);
    return true;
  });
  run.Add("the fruit is ripe with the gem icon", [&](int) {
    if (!fruit->comp()->ripeShown() || !GardenBubble(fruit)->iconShown()) return false;
    ripeIcon = DrawsIcon(GardenBubble(fruit)->Icon.get(), "TMB_Emoticon", "Emo_Gem");
    ripeCount = GardenBubble(fruit)->countShown();
    return true;
  });
  run.Add("a tap picks it", [&](int) { return GardenTouchDown(fruit->gemFruit()); });
  run.Add("release", GardenTouchUp);
  run.Add("the reply is applied while the effect plays", [&](int) {
    if (!fruit->picking()) return false;
    appliedDuringEffect = true;
    cashDuringEffect = GardenPlayer().Cash();
    remainDuringEffect = held().remainCount;
    picked = garden();
    return true;
  });
  run.Add("the effect ends with the fruit unripe", [&](int) {
    if (fruit->picking()) return false;
    unripeAfter = !fruit->comp()->ripeShown();
    return true;
  });
  run.Add("a tap while it cools", [&](int) { return GardenTouchDown(fruit->gemFruit()); });
  run.Add("release", GardenTouchUp);
  run.Add("only the bubble answers", [&](int frame) {
    if (!GardenBubble(fruit)->bubbleShown() || frame - run.stepFrame < 10) return false;
    refused = garden();
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(run.at, run.steps.size()) << report.error;
  EXPECT_TRUE(unripeFirst);
  EXPECT_TRUE(waitingBubble);
  EXPECT_EQ(waited.value("fruits", nlohmann::json::array()).at(0).value("pick_count", -1), 1)
      << "a tap on the unripe fruit sends no pick";
  EXPECT_TRUE(ripeIcon);
  EXPECT_TRUE(ripeCount);
  ASSERT_TRUE(appliedDuringEffect);
  EXPECT_EQ(picked["fruits"][0].value("pick_count", -1), 2);
  EXPECT_EQ(picked["fruits"][0].value("remain_count", -1), 1);
  EXPECT_EQ(picked.value("cash", -1), cashBefore + 3);
  EXPECT_EQ(cashDuringEffect, picked.value("cash", -2)) << "the gems are the server's before the effect ends";
  EXPECT_EQ(remainDuringEffect, 1);
  EXPECT_TRUE(unripeAfter);
  EXPECT_EQ(refused["fruits"][0].value("pick_count", -1), 2) << "no second pick while the fruit cools";
}

// Hearts spent on the server (three of five left) come back on its clock: the client, told by the
// heart check, adds the heart itself when both clocks move on, and the server's check agrees; at the
// maximum no more come.
TEST_F(RunningClient, HeartsComeBackOnTheServersClock) {
  RunningDriver run;
  TestClock clock;
  int32_t first = 0, left = 0, afterOne = 0, serverAfterOne = 0, checked = 0, full = 0, serverFull = 0;
  int32_t lastRemain = -1;
  bool refilling = false;
  struct Remain : TMBSubscriber {
    int32_t* out = nullptr;
    void On(int32_t seconds) { *out = seconds; }
  } remain;
  remain.out = &lastRemain;
  TMBNetwork* front = nullptr;

  run.Add("the hearts of the log-in", [&](int) {
    auto* h = engine::Runtime::Current()->FindObjectOfType<TMBControllerHeart>();
    if (!h || !h->refilling()) return false;
    refilling = true;
    first = h->HeartCnt();
    TMBGlobalBinder::instance()->router()->evt_HeartRemainTimeChanged.Register({&remain, &Remain::On});
    front = TMBGlobalBinder::instance()->Network();
    left = peers_->SetGameHearts(3);
    // The heart check a return from the background makes.
    front->ReqCheckHeart();
    return true;
  });
  run.Add("the check tells three, the next one coming",
          [&](int) { return GardenPlayer().Heart() == 3 && lastRemain > 0; });
  run.Add("both clocks move on ten minutes", [&](int) {
    clock.Advance(*peers_, 600);
    return true;
  });
  run.Add("a heart comes back", [&](int) {
    if (GardenPlayer().Heart() != 4) return false;
    afterOne = GardenPlayer().Heart();
    serverAfterOne = nlohmann::json::parse(peers_->GameGarden()).value("heart", -1);
    front->ReqCheckHeart();
    return true;
  });
  run.Add("the server's check agrees", [&](int frame) {
    if (frame - run.stepFrame < 20) return false;
    checked = GardenPlayer().Heart();
    clock.Advance(*peers_, 3600);
    return true;
  });
  run.Add("full, and no more", [&](int frame) {
    if (GardenPlayer().Heart() < GardenPlayer().MaxHeart() || frame - run.stepFrame < 20) return false;
    full = GardenPlayer().Heart();
    serverFull = nlohmann::json::parse(peers_->GameGarden()).value("heart", -1);
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(run.at, run.steps.size()) << report.error;
  EXPECT_TRUE(refilling);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(left, 3);
  EXPECT_EQ(afterOne, 4);
  EXPECT_EQ(serverAfterOne, 4);
  EXPECT_EQ(checked, 4);
  EXPECT_EQ(full, 5);
  EXPECT_EQ(serverFull, 5);
}

// The two sample seeds stand in their slots at their levels; a tap makes one the current seed; the
// server's clock grows the first to full size and then opens both, and new seeds take their slots.
TEST_F(RunningClient, SeedsGrowAndOpenOnTheServersClock) {
  RunningDriver run;
  TestClock clock;
  TMBControllerSeed* controller = nullptr;
  std::vector<int32_t> levelsFirst, levelsGrown, levelsAfter;
  std::vector<int64_t> idsAfter, opened;
  bool touched = false, watered = false;
  struct Opened : TMBSubscriber {
    std::vector<int64_t>* out = nullptr;
    void On(int64_t sguid, TMBCatProperty*, TMBSeedProperty*) { out->push_back(sguid); }
  } onOpened;
  onOpened.out = &opened;
  TMBGlobalEventRouter* router = nullptr;
  auto shown = [] {
    std::vector<int32_t> out;
    for (TMBSeed* s : TMBControllerSeed::TreeSeeds())
      out.push_back(s->property()->seedNumber * 10 + s->ShownLevel());
    return out;
  };

  run.Add("two seeds on the tree top", [&](int) {
    controller = engine::Runtime::Current()->FindObjectOfType<TMBControllerSeed>();
    if (!controller || TMBControllerSeed::TreeSeeds().size() != 2) return false;
    levelsFirst = shown();
    router = TMBGlobalBinder::instance()->router();
    router->evt_SeedOpened.Register({&onOpened, &Opened::On});
    LookAt(TMBControllerSeed::FindSeed(2101)->object());
    return true;
  });
  run.Add("a tap on the first",
          [&](int) { return GardenTouchDown(&TMBControllerSeed::FindSeed(2101)->object()); });
  run.Add("release", GardenTouchUp);
  run.Add("it is the current seed", [&](int) {
    touched = controller->currentSeed() == TMBControllerSeed::FindSeed(2101);
    return touched;
  });
  run.Add("both clocks move on five minutes", [&](int) {
    clock.Advance(*peers_, 300);
    return true;
  });
  run.Add("the first is full grown", [&](int) {
    TMBSeed* s = TMBControllerSeed::FindSeed(2101);
    if (!s || s->ShownLevel() != 5) return false;
    levelsGrown = shown();
    // The seed menu's water button.
    controller->object().SendMessage("WaterSeed");
    watered = s->transform().position().z == 20;
    return true;
  });
  run.Add("both clocks move on ten minutes", [&](int) {
    clock.Advance(*peers_, 600);
    return true;
  });
  run.Add("both open and new seeds take their slots", [&](int) {
    if (opened.size() < 2 || TMBControllerSeed::TreeSeeds().size() != 2) return false;
    levelsAfter = shown();
    for (TMBSeed* s : TMBControllerSeed::TreeSeeds()) idsAfter.push_back(s->property()->sguid);
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(run.at, run.steps.size());
  // Slot * 10 + the stage shown: slot 0 at level 4, slot 2 (generation point 7) at level 5.
  EXPECT_EQ(levelsFirst, (std::vector<int32_t>{4, 25}));
  EXPECT_TRUE(touched);
  EXPECT_EQ(levelsGrown, (std::vector<int32_t>{5, 25}));
  EXPECT_TRUE(watered) << "a full-grown seed comes forward when watered";
  EXPECT_EQ(opened, (std::vector<int64_t>{2101, 2102}));
  EXPECT_EQ(levelsAfter, (std::vector<int32_t>{0, 20}));
  EXPECT_EQ(idsAfter, (std::vector<int64_t>{2901, 2902}));
}

}  // namespace
}  // namespace tmb::app::testing
