// The notification strip of the running client against the loopback game server, tapped through the
// engine's input as the player taps it. After log-in it reads, left to right, the achievements and the
// waiting seed, the starter pack, the quests by their server ids and the pig cat, each with the badge
// its state calls for, and scrolls; no scene builds the test menu. The garden quest's icon opens its
// card and loses its progress badge, and the apples the player then harvests finish its last step:
// complete, with a pulse without end. A touch on the cat that brings a quest puts that quest on the
// strip; the seed icon opens the seed's menu as a touch on the tree would, the achievement icon the
// achievement window, behind which the strip steps aside; a touch on an icon over a cat is the icon's.
// Started again, the client shows the cat's quest and the garden quest without the badge the player has
// seen. The gem fruit's icon follows the fruit: with its badge once ripe, gone once picked and growing
// again, without its badge once it has lapsed.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "features/notifications/notify_icons_controller.h"
#include "features/quests/achievement_window.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_view_windows.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/base_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/notify_icons.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/furniture/farm.h"
#include "world/house/cats.h"
#include "world/house/house_state.h"
#include "world/scene/furniture_controller.h"
#include "world/scene/gem_fruit.h"

namespace tmb::app::testing {
namespace notifications_run {

constexpr int32_t kGarden = 2000107, kFirstHarvest = 2000101, kNabiQuest = 2000106, kNabi = 1;
constexpr int64_t kOrchard = 611;
const std::string kGardenIcon = std::to_string(kGarden), kNabiIcon = std::to_string(kNabiQuest);
const std::string kSeedIcon = "2101", kAchievementIcon = "AchievementDefault";

TMBUINotifyIconsListLoader* Strip() {
  TMBControllerNotifyIconsList* c = TMBControllerNotifyIconsList::instance();
  return c ? c->listLoader.get() : nullptr;
}

std::string BadgeOf(const std::string& id) {
  TMBUINotifyIconItemLoader* row = StripIcon(id);
  return row && row->BadgeShown() ? row->BadgeRegion() : "";
}

TMBUINewGlobalPanel* Panel() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  return hub ? hub->GlobalPanel() : nullptr;
}

TMBUIQuestViewDescLoader* OpenCard(int32_t questId) {
  TMBUIQuestViewDescLoader* d = TMBUIQuestViewDescLoader::instance();
  return d && d->Opened() && d->QuestId() == questId && !d->Closing() ? d : nullptr;
}

TMBUIFSWindowQuestAchievement* AchievementWindow() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* active = windows ? windows->ActiveWindow() : nullptr;
  auto* w = active ? active->GetComponent<TMBUIFSWindowQuestAchievement>() : nullptr;
  return w && w->is_active_and_enabled() ? w : nullptr;
}

// A tap on the strip's icon until `done` holds: down on its middle while the strip takes touches, up the
// next frame, again a while later when the first did not take.
std::function<bool(int)> TapIconUntil(RunningDriver& run, std::string id, std::function<bool()> done) {
  auto downAt = std::make_shared<int>(-1);
  return [&run, id, done, downAt](int frame) {
    if (*downAt >= 0 && frame == *downAt + 1) TouchUp(5);
    if (*downAt >= 0 && frame <= *downAt + 1) return false;
    if (done()) return true;
    if (*downAt >= 0 && frame < *downAt + 40) return false;
    if (run.Since(frame) < 3 || !PopupsDone()) return false;
    *downAt = TouchDownOnStripIcon(5, id) ? frame : -1;
    return false;
  };
}

// What touches reached while a step ran.
struct Touches : TMBSubscriber {
  std::vector<engine::SceneObject*> objects;
  int cats = 0;
  void Object(engine::SceneObject* o, engine::TouchPhase phase) {
    if (phase == engine::TouchPhase::kBegan) objects.push_back(o);
  }
  void Cat(TMBCatAI*) { ++cats; }
  void Follow() {
    TMBGlobalEventRouter& r = *TMBGlobalBinder::instance()->router();
    r.evt_GameObjectTouched.Register({this, &Touches::Object});
    r.evt_CatTouched.Register({this, &Touches::Cat});
  }
};

TEST_F(RunningClient, AfterLogInTheStripShowsWhatWaitsAndTheGardenQuestLeadsToItsCard) {
  RunningDriver run;
  std::vector<std::string> shown;
  std::string achievementBadge, seedBadge, gardenBadge, harvestBadge, gardenBadgeOnCard, gardenBadgeDone;
  bool achievementPulses = false, scrolls = false, markStored = false, endless = false, hiddenByCard = false;
  nlohmann::json gardenOnServer;
  size_t testMenus = 1;
  run.Add("the strip after log-in", [&](int) {
    // The gem fruit's icon of the first poll, before the fruit list came, has gone with the next.
    if (!PopupsDone() || !StripShown() || BadgeOf(kGardenIcon) != "Quest_Progress" || !StripIcon(kSeedIcon) ||
        !StripIcon(std::to_string(kFirstHarvest)) || StripIcon("GemFruit") ||
        BadgeOf(kAchievementIcon) != "Quest_Complete")
      return false;
    shown = StripIcons();
    testMenus = engine::Runtime::Current()->FindObjectsOfType<TMBUITestMenu>(true).size();
    achievementBadge = BadgeOf(kAchievementIcon);
    achievementPulses = StripIcon(kAchievementIcon)->Pulsing();
    seedBadge = BadgeOf(kSeedIcon);
    gardenBadge = BadgeOf(kGardenIcon);
    harvestBadge = BadgeOf(std::to_string(kFirstHarvest));
    scrolls = Strip()->Scroll()->horizontal();
    return true;
  });
  run.Add("a tap on the garden quest's icon opens its card",
          TapIconUntil(run, kGardenIcon, [] { return OpenCard(kGarden) != nullptr; }));
  run.Add("its progress badge has gone", [&](int) {
    gardenBadgeOnCard = BadgeOf(kGardenIcon);
    markStored = TMBGlobalUtil::SharedStringSet::Contains("NotificationProgressRemoved", "2000107-2");
    hiddenByCard = !StripShown();
    return true;
  });
  run.Add("the card closes and the strip comes back", [&](int) {
    if (TMBUIQuestViewDescLoader* d = OpenCard(kGarden); d && d->CancelControl()) d->CancelControl()->Press();
    return !OpenCard(kGarden) && StripShown() && PopupsDone();
  });
  // The third step: the orchard's apples, ready since before the log-in.
  run.Add("a tap on the orchard harvests its apples", [&](int frame) {
    TMBGlobalFurnitureContainer* fc = house::Furnitures();
    auto* orchard =
        dynamic_cast<TMBFurnitureFarm*>(fc ? fc->GetFurniture(kOrchard, FURNITURE_TYPE_FARM) : nullptr);
    if (!orchard || TMBKilnUI::BlocksZuroveInput()) return false;
    if (!orchard->DoesExistRewardWorkDoneSlot()) return true;
    const int since = run.Since(frame) % 40;
    if (since == 3) LookAt(orchard->object(), 1);
    if (since == 10) TouchFarm(orchard);
    if (since == 11) TouchUp(3);
    return false;
  });
  run.Add("the server has the step done and the icon says so", [&](int) {
    if (BadgeOf(kGardenIcon) != "Quest_Complete" || !StripIcon(kGardenIcon)->Pulsing()) return false;
    gardenBadgeDone = BadgeOf(kGardenIcon);
    endless = StripIcon(kGardenIcon)->Pulsing() && std::isinf(StripIcon(kGardenIcon)->effectEnd);
    const nlohmann::json quests = nlohmann::json::parse(peers_->GameQuests());
    if (const nlohmann::json* q = ServerQuest(quests, kGarden)) gardenOnServer = *q;
    return true;
  });
  run.onTimeout = [] {
    std::string s = "strip";
    for (const std::string& id : StripIcons())
      s += " " + id + (BadgeOf(id).empty() ? "" : "[" + BadgeOf(id) + "]");
    return s + (StripShown() ? ", shown" : ", hidden");
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  // The achievements and the seed share the first place; then the starter pack the player's level and
  // cats offer, the quests by their server ids (the garden quest taken up before the first harvest), and
  // the visiting pig cat. The gem fruit still grows: no icon.
  ASSERT_EQ(shown.size(), 6u) << ::testing::PrintToString(shown);
  EXPECT_TRUE((shown[0] == kAchievementIcon && shown[1] == kSeedIcon) ||
              (shown[0] == kSeedIcon && shown[1] == kAchievementIcon))
      << ::testing::PrintToString(shown);
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 2, shown.end()),
            (std::vector<std::string>{"StarterPack", kGardenIcon, std::to_string(kFirstHarvest), ""}));
  EXPECT_TRUE(scrolls) << "more than four icons scroll";
  EXPECT_EQ(testMenus, 0u) << "the test menu is a kind no scene builds";
  EXPECT_EQ(achievementBadge, "Quest_Complete") << "an achievement waits to be claimed";
  EXPECT_TRUE(achievementPulses);
  EXPECT_EQ(seedBadge, "Quest_New");
  EXPECT_EQ(gardenBadge, "Quest_Progress");
  EXPECT_EQ(harvestBadge, "Quest_New");
  EXPECT_EQ(gardenBadgeOnCard, "") << "the progress the player has seen";
  EXPECT_TRUE(markStored);
  EXPECT_TRUE(hiddenByCard) << "the strip steps aside for the card";
  EXPECT_EQ(gardenBadgeDone, "Quest_Complete");
  EXPECT_TRUE(endless) << "a quest with every step done and no time limit pulses without end";
  ASSERT_TRUE(gardenOnServer.is_object());
  ASSERT_EQ(gardenOnServer["components"].size(), 3u);
  EXPECT_EQ(gardenOnServer["components"][2]["complete"], "Y");
}

TEST_F(RunningClient, TheCatsQuestTheSeedAndTheAchievementsLeadWhereTheySayAndTheMarksOutliveARestart) {
  ASSERT_EQ(peers_->StartGameQuest(kNabiQuest), 1);
  RunningDriver run;
  Touches touches;
  engine::ObjectRef<TMBCatAI> nabi;
  bool absentFirst = false, appearedOnTouch = false, seedMenu = false, windowOpened = false,
       hiddenByWindow = false, backAfterWindow = false, overCat = false, iconTook = false;
  std::string seedBadgeAfter, nabiPicture;
  int tapDownAt = -1, catsBefore = 0;
  size_t touchesBefore = 0;
  engine::ObjectRef<engine::SceneObject> seedRow;
  auto menuIsSeeds = [] {
    TMBUINewGlobalPanel* p = Panel();
    return p && p->ActivePanel() && p->ActivePanel() == p->seedPanel.get();
  };
  run.Add("나비 holds her quest, which the strip does not show", [&](int) {
    TMBQuestContext* c = TMBGlobalBinder::instance()->QuestContext();
    if (!c || !c->IsNowDoing(kNabiQuest) || !PopupsDone() || !StripShown()) return false;
    for (TMBCatAI* cat : TMBGameContextBinder::instance()->catContainer()->Cats())
      if (cat && cat->property && cat->property->catId == kNabi && cat->property->AssignedQuestUid() != 0)
        nabi = cat;
    if (!nabi) return false;
    touches.Follow();
    absentFirst = StripIcon(kNabiIcon) == nullptr;
    return true;
  });
  run.Add("a tap on 나비 puts her quest on the strip", [&](int frame) {
    TMBCatAI* cat = nabi.get();
    if (!cat) return false;
    if (StripIcon(kNabiIcon)) {
      TouchUp(4);
      appearedOnTouch = true;
      nabiPicture = StripIcon(kNabiIcon)->IconRegion();
      return true;
    }
    TapFollowing(4, cat->object(), run.Since(frame), tapDownAt);
    return false;
  });
  run.Add("taps end her talk and its card opens; the player closes it", [&](int frame) {
    if (TMBUIQuestViewDescLoader* d = OpenCard(kNabiQuest)) {
      if (d->CancelControl()) d->CancelControl()->Press();
      return false;
    }
    if (TalkShown().empty() && !OpenCard(kNabiQuest) && StripShown() && PopupsDone() && run.Since(frame) > 30)
      return true;
    if (run.Since(frame) % 10 == 0) TouchDown(4, {320, 200});
    if (run.Since(frame) % 10 == 2) TouchUp(4);
    return false;
  });
  run.Add("the garden quest's icon opens its card",
          TapIconUntil(run, kGardenIcon, [] { return OpenCard(kGarden); }));
  run.Add("its card closed", [&](int) {
    if (TMBUIQuestViewDescLoader* d = OpenCard(kGarden); d && d->CancelControl()) d->CancelControl()->Press();
    return !OpenCard(kGarden) && StripShown() && PopupsDone();
  });
  run.Add("the seed icon opens the seed's menu", TapIconUntil(run, kSeedIcon, menuIsSeeds));
  run.Add("the seed's menu, and the seen seed's badge", [&](int) {
    seedMenu = true;
    seedBadgeAfter = BadgeOf(kSeedIcon);
    return true;
  });
  run.Add("the seed icon again closes it",
          TapIconUntil(run, kSeedIcon, [&] { return !Panel()->ActivePanel(); }));
  run.Add("the achievement icon opens the achievement window",
          TapIconUntil(run, kAchievementIcon, [] { return AchievementWindow() != nullptr; }));
  run.Add("the strip steps aside behind it; the player closes it", [&](int frame) {
    TMBUIFSWindowQuestAchievement* w = AchievementWindow();
    if (w) {
      windowOpened = true;
      if (run.Since(frame) < 5) return false;
      hiddenByWindow = hiddenByWindow || !StripShown();
      if (w->FooterClose() && run.Since(frame) % 20 == 5) w->FooterClose()->Press();
      return false;
    }
    backAfterWindow = StripShown();
    return windowOpened && backAfterWindow;
  });
  // The house brought under the seed icon so that a cat stands behind it; the touch is the icon's.
  run.Add("a touch on the seed icon over a cat", [&](int) {
    if (!PopupsDone() || Panel()->ActivePanel() || TMBKilnUI::BlocksZuroveInput()) return false;
    TMBUINotifyIconItemLoader* row = StripIcon(kSeedIcon);
    if (!row) return false;
    const engine::Vector2 at = ScreenCentre(row->icon->object());
    engine::Runtime* rt = engine::Runtime::Current();
    engine::Camera* main = engine::Camera::Main(*rt);
    for (TMBCatAI* cat : TMBGameContextBinder::instance()->catContainer()->Cats()) {
      if (!cat || cat->ViewObject() == nullptr) continue;
      const engine::Vector3 catAt = cat->transform().position() + engine::Vector3(0, 0.3f, 0);
      const float depth = main->WorldToScreenPoint(catAt).z;
      const engine::Vector3 under = main->ScreenToWorldPoint({at.x, at.y, depth});
      engine::Vector3 p = main->transform().position();
      p.x += catAt.x - under.x;
      p.y += catAt.y - under.y;
      main->transform().set_position(p);
      engine::RaycastHit hit;
      if (!engine::Physics::Raycast(*rt, main->ScreenPointToRay({at.x, at.y, 0}), &hit, 2000,
                                    main->culling_mask()) ||
          !hit.object() || !hit.object()->IsChildOf(cat->object()))
        continue;
      overCat = true;
      seedRow = row->object_ptr();
      touchesBefore = touches.objects.size();
      catsBefore = touches.cats;
      TouchDown(5, at);
      return true;
    }
    return false;
  });
  run.Add("release", [](int) {
    TouchUp(5);
    return true;
  });
  run.Add("the icon took it: the seed's menu opens, no cat's", [&](int frame) {
    if (!menuIsSeeds() && run.Since(frame) < 30) return false;
    iconTook = menuIsSeeds() && touches.cats == catsBefore && touches.objects.size() > touchesBefore &&
               touches.objects[touchesBefore] == seedRow.get();
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(absentFirst) << "a cat's quest waits for its cat";
  EXPECT_TRUE(appearedOnTouch);
  EXPECT_EQ(nabiPicture, "Quest_Btn05_normal") << "a quest without a picture of its own keeps the row's";
  EXPECT_TRUE(seedMenu);
  EXPECT_EQ(seedBadgeAfter, "Quest_Fruit_Water") << "seen, the seed waits for its water";
  EXPECT_TRUE(windowOpened);
  EXPECT_TRUE(hiddenByWindow);
  EXPECT_TRUE(backAfterWindow);
  EXPECT_TRUE(overCat) << "a cat stood behind the icon";
  EXPECT_TRUE(iconTook) << "the touch reached the icon, not the cat";

  // Started again on the same device: the marks are kept, the cat's quest is on the strip from the start
  // and the garden quest shows no progress badge.
  EXPECT_NE(StoredSet(dir_, "CatQuestNewTagRemoved").find(kNabiIcon), std::string::npos);
  const std::vector<std::string> again = RunClientAgain(*peers_, dir_, true, 60);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.back().rfind("house built:", 0), 0u) << again.back();
  std::string strip;
  for (const std::string& line : again)
    if (const size_t at = line.find("The notification strip shows: "); at != std::string::npos)
      strip = line.substr(at + 30);
  EXPECT_NE(strip.find(kNabiIcon), std::string::npos) << strip;
  EXPECT_NE(strip.find(kGardenIcon), std::string::npos) << strip;
  EXPECT_EQ(strip.find(kGardenIcon + " ["), std::string::npos) << "the progress was seen before: " << strip;
  EXPECT_NE(StoredSet(dir_, "NotificationProgressRemoved").find("2000107-2"), std::string::npos);
  EXPECT_NE(StoredSet(dir_, "CatQuestNewTagRemoved").find(kNabiIcon), std::string::npos)
      << "the quest list's trim keeps the quest under way";
}

TEST_F(RunningClient, TheGemFruitsIconFollowsTheFruitFromRipeToPickedToLapsed) {
  RunningDriver run;
  TestClock clock;
  std::string ripeBadge, lapsedBadge;
  bool absentWhileGrowing = false, focused = false, goneAfterPick = false;
  struct Focus : TMBSubscriber {
    bool* seen = nullptr;
    void On(engine::SceneObject*) { *seen = true; }
  } onFocus;
  onFocus.seen = &focused;
  TMBControllerGemFruit* fruit = nullptr;
  int pickDownAt = -1;
  // Before the house's fruit list came, the strip had no fruit to tell of; the next poll knows it grows.
  run.Add("the fruit grows: no icon for it", [&](int) {
    fruit = engine::Runtime::Current()->FindObjectOfType<TMBControllerGemFruit>();
    if (!fruit || !PopupsDone() || !StripShown() || StripIcon("GemFruit")) return false;
    absentWhileGrowing = true;
    TMBGlobalBinder::instance()->router()->evt_GemFruitFocused.Register({&onFocus, &Focus::On});
    return true;
  });
  run.Add("both clocks move on ten minutes", [&](int) {
    clock.Advance(*peers_, 600);
    return true;
  });
  run.Add("the ripe fruit's icon with its badge", [&](int) {
    if (BadgeOf("GemFruit").empty() || !PopupsDone() || TMBKilnUI::BlocksZuroveInput()) return false;
    ripeBadge = BadgeOf("GemFruit");
    // The last icon: the strip scrolls it into view.
    return Strip()->Locate("GemFruit") != nullptr;
  });
  run.Add("a tap on it brings the fruit to the eye", TapIconUntil(run, "GemFruit", [&] { return focused; }));
  run.Add("a tap on the fruit picks it; growing again, it has no icon", [&](int frame) {
    if (pickDownAt >= 0 && frame == pickDownAt + 1) TouchUp(6);
    if (fruit->picking() || (pickDownAt >= 0 && frame < pickDownAt + 40)) return false;
    if (!StripIcon("GemFruit") && !fruit->picking() && pickDownAt >= 0) {
      goneAfterPick = true;
      return true;
    }
    if (!PopupsDone() || TMBKilnUI::BlocksZuroveInput()) return false;
    pickDownAt = LookAt(*fruit->gemFruit()) && TouchDownOnColliders(6, *fruit->gemFruit()) ? frame : -1;
    return false;
  });
  run.Add("both clocks move on a day", [&](int) {
    clock.Advance(*peers_, 86400);
    return true;
  });
  run.Add("the lapsed fruit's icon, without its badge", [&](int) {
    TMBUINotifyIconItemLoader* row = StripIcon("GemFruit");
    if (!row) return false;
    lapsedBadge = BadgeOf("GemFruit");
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(absentWhileGrowing);
  EXPECT_EQ(ripeBadge, "Quest_Complete");
  EXPECT_TRUE(focused) << "the icon leads to the fruit";
  EXPECT_TRUE(goneAfterPick);
  EXPECT_EQ(lapsedBadge, "") << "no fruit to pick: the icon alone";
  const nlohmann::json garden = nlohmann::json::parse(peers_->GameGarden());
  EXPECT_EQ(garden["fruits"][0].value("pick_count", -1), 2) << "one pick by the player";
}

}  // namespace notifications_run
}  // namespace tmb::app::testing
