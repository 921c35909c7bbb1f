// The achievement window of the running client against the loopback game server, as the player uses
// it: the notification strip's achievement icon opens it on the weekly tab; the food tab lists its
// groups by progress, the ready one first, its tab alone in the selected look; its claim button completes the
// tier on the server, and the group's next tier takes the row. Once a harvest finishes the week's fifth
// achievement, the weekly panel's button claims the week's reward, which the server grants once: its
// window shows the week's icons and the bells, and its button closes it only after five seconds;
// reopened, the panel says the week is done.

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/achievement_window.h"
#include "features/quests/quest_context.h"
#include "features/quests/weekly_reward_window.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/navigation.h"
#include "ui/hud/notify_icons.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/furniture/farm.h"
#include "world/house/house_state.h"
#include "world/scene/furniture_controller.h"

namespace tmb::app::testing {
namespace achievements_run {

constexpr int64_t kCarrotPatch = 612;
constexpr int32_t kGrowFirst = 5000031, kGrowSecond = 5000032, kRich = 5000021, kWeeklyHarvest = 6000001;

TMBUIFSWindowQuestAchievement* OpenWindow() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* active = windows ? windows->ActiveWindow() : nullptr;
  auto* w = active ? active->GetComponent<TMBUIFSWindowQuestAchievement>() : nullptr;
  return w && w->is_active_and_enabled() ? w : nullptr;
}

std::string TextAt(engine::SceneObject* root, const std::string& path) {
  engine::SceneObject* o = root ? root->FindChild(path) : nullptr;
  auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
  return t ? t->text() : "";
}

bool ActiveAt(engine::SceneObject* root, const std::string& path) {
  engine::SceneObject* o = root ? root->FindChild(path) : nullptr;
  return o && o->active_self();
}

engine::SceneObject* RowNamed(TMBUIFSWindowQuestAchievement* w, const std::string& name) {
  for (engine::SceneObject* r : w->VisibleRows())
    if (r->name() == name) return r;
  return nullptr;
}

engine::ui::Button* ClaimOf(engine::SceneObject* row) {
  engine::SceneObject* o = row ? row->FindChild("General/Rewards/ClaimReward") : nullptr;
  return o ? o->GetComponent<engine::ui::Button>() : nullptr;
}

TEST_F(RunningClient, TheAchievementWindowListsClaimsAndTakesTheWeeksReward) {
  RunningDriver run;
  TestClock clock;
  auto context = [] { return TMBGlobalBinder::instance()->QuestContext(); };
  auto server = [&] { return nlohmann::json::parse(peers_->GameQuests()); };
  auto icon = [] { return StripIcon("AchievementDefault"); };
  // The strip, and the achievement icon with it, steps aside while an achievement's toast shows (a
  // claim or a harvest brings one); the player touches the icon once it is back.
  auto pressIcon = [&] { return PressStripIcon("AchievementDefault"); };

  std::string badgeBefore, weeklyTalkFirst, weeklyTalkAfter, weeklyButtonAfter, secondTierName,
      secondProgress;
  std::vector<std::string> tabCaptions, foodOrder;
  struct TabLook {
    bool pressable, selectedShown, normalShown;
    bool operator==(const TabLook&) const = default;
  };
  std::vector<TabLook> tabLooks;
  size_t weeklyRows = 0;
  bool weeklyClaimFirst = true, claimable = false, readyNewFirst = false, lockedShown = false,
       gaugeLocked = true;
  bool seenKept = false, weeklyClaimReady = false, weeklyClaimAfter = true, weeklyPanelOnFood = true;
  bool secondClaimable = true;
  nlohmann::json claimedState, rewardState;
  auto rewardWindow = [] {
    return engine::Runtime::Current()->FindObjectOfType<TMBUIWeeklyAchievementReward>();
  };
  int weeklyIconsShown = 0;
  std::string rewardShown;
  bool rewardIconShown = false, blocksHouse = false, closedEarly = true;
  TMBFurnitureFarm* farm = nullptr;

  run.Add("the achievements run, the first tier done", [&](int) {
    TMBQuestContext* c = context();
    return c && c->IsNowDoing(kGrowFirst) && c->IsNowDoing(kRich) &&
           c->IsAllComponentsCompleted(c->FindQGuid(kGrowFirst)) && icon() && PopupsDone();
  });
  run.Add("a touch on the achievement icon", [&](int) {
    TMBUINotifyIconItemLoader* i = icon();
    if (!i) return false;
    badgeBefore = i->BadgeRegion();
    return pressIcon();
  });
  run.Add("the window shows the weekly tab", [&](int) {
    TMBUIFSWindowQuestAchievement* w = OpenWindow();
    if (!w || w->Selected() != 0 || w->RefreshPending() || !w->WeeklyTalk() || !w->WeeklyClaimButton())
      return false;
    for (int i = 0; i < TMBUIFSWindowQuestAchievement::kTabCount; ++i)
      tabCaptions.push_back(TextAt(&w->TabButton(i)->object(), "Normal/Label"));
    weeklyRows = w->LayoutCount();
    weeklyTalkFirst = w->WeeklyTalk()->text();
    weeklyClaimFirst = w->WeeklyClaimButton()->interactable();
    w->TabButton(1)->Press();
    return true;
  });
  run.Add("the food tab lists its groups", [&](int) {
    TMBUIFSWindowQuestAchievement* w = OpenWindow();
    if (!w || w->Selected() != 1) return false;
    weeklyPanelOnFood = w->WeeklyPanel()->active_self();
    for (int i = 0; i < TMBUIFSWindowQuestAchievement::kTabCount; ++i) {
      engine::ui::Button* tab = w->TabButton(i);
      tabLooks.push_back(
          {tab->interactable(), ActiveAt(&tab->object(), "Selected"), ActiveAt(&tab->object(), "Normal")});
    }
    for (engine::SceneObject* r : w->VisibleRows()) foodOrder.push_back(r->name());
    engine::SceneObject* grow = RowNamed(w, "Achievement5000030");
    engine::SceneObject* big = RowNamed(w, "Achievement5000000");
    if (!grow || !big || !ClaimOf(grow)) return false;
    readyNewFirst = ActiveAt(grow, "General/New") && !ActiveAt(grow, "General/Ready");
    lockedShown = ActiveAt(big, "General/Locked");
    gaugeLocked = ActiveAt(big, "General/ProgressGauge");
    claimable = ClaimOf(grow)->interactable();
    return true;
  });
  run.Add("the row stays on screen past the once-a-second look",
          [&](int frame) { return run.Since(frame) > 12 * kFramesASecond / 10; });
  run.Add("its claim button asks for the tier", [&](int) {
    TMBUIFSWindowQuestAchievement* w = OpenWindow();
    engine::ui::Button* claim = w ? ClaimOf(RowNamed(w, "Achievement5000030")) : nullptr;
    if (!claim) return false;
    claim->Press();
    return true;
  });
  run.Add("the server completes the tier and the next one starts", [&](int) {
    TMBQuestContext* c = context();
    if (!c->IsCompleted(kGrowFirst) || !c->IsNowDoing(kGrowSecond) || !PopupsDone()) return false;
    claimedState = server();
    seenKept = TMBGlobalUtil::SharedStringSet::Contains(TMBUIFSWindowQuestAchievement::SeenKey, "5000030");
    return OpenWindow() || pressIcon();
  });
  run.Add("reopened, the next tier takes the row", [&](int) {
    TMBUIFSWindowQuestAchievement* w = OpenWindow();
    if (!w || w->RefreshPending()) return false;
    if (w->Selected() != 1) {
      w->TabButton(1)->Press();
      return false;
    }
    engine::SceneObject* grow = RowNamed(w, "Achievement5000030");
    secondTierName = TextAt(grow, "General/QuestName");
    if (secondTierName != "무럭무럭 2단계") return false;
    secondProgress = TextAt(grow, "General/ProgressGauge/Count");
    secondClaimable = ClaimOf(grow)->interactable();
    if (!w->FooterClose()) return false;
    w->FooterClose()->Press();
    return true;
  });
  run.Add("the camera goes to the vegetable patch", [&](int) {
    if (OpenWindow()) return false;
    farm =
        dynamic_cast<TMBFurnitureFarm*>(house::Furnitures()->GetFurniture(kCarrotPatch, FURNITURE_TYPE_FARM));
    if (!farm) return false;
    LookAt(farm->object(), 1);
    return true;
  });
  AddFarmHarvest(run, clock, *peers_, farm, 130);
  run.Add("the harvest finishes the week's fifth achievement", [&](int frame) {
    if (!context()->IsCompleted(kWeeklyHarvest) || !PopupsDone() || TMBKilnUI::BlocksZuroveInput())
      return false;
    return run.Since(frame) > 2 && pressIcon();
  });
  run.Add("reopened, the weekly tab's button claims the week", [&](int) {
    TMBUIFSWindowQuestAchievement* w = OpenWindow();
    if (!w) return false;
    if (w->Selected() != 0) {
      w->TabButton(0)->Press();
      return false;
    }
    if (w->RefreshPending() || !w->WeeklyClaimButton()->interactable()) return false;
    weeklyClaimReady = true;
    w->WeeklyClaimButton()->Press();
    return true;
  });
  run.Add("the server grants the week's reward and its window shows", [&](int) {
    const double expire = TMBGlobalBinder::instance()->UserInfo()->MyInfo.WeeklyQuestRewardExpireTime();
    TMBUIWeeklyAchievementReward* w = rewardWindow();
    if (expire <= 0 || OpenWindow() || !w || !w->Shown()) return false;
    rewardState = server();
    for (const auto& item : w->items) weeklyIconsShown += item && item->sprite() ? 1 : 0;
    rewardShown = w->rewardLabel ? w->rewardLabel->text() : "";
    rewardIconShown = w->rewardIcon && w->rewardIcon->sprite();
    blocksHouse = TMBKilnUI::BlocksZuroveInput();
    // The player taps its button at once: too early.
    w->closeButton->Press();
    closedEarly = w->closed;
    return true;
  });
  run.Add("five seconds on, its button closes it", [&](int) {
    TMBUIWeeklyAchievementReward* w = rewardWindow();
    if (!w) return true;
    // The game's clock runs faster for the wait.
    engine::Time& time = engine::Runtime::Current()->time();
    if (time.time() <= w->startTime + TMBUIWeeklyAchievementReward::CloseGuardSeconds) {
      time.set_time_scale(20);
      return false;
    }
    time.set_time_scale(1);
    if (!w->closed) w->closeButton->Press();
    return false;
  });
  run.Add("reopened, the week shows done", [&](int frame) {
    TMBUIFSWindowQuestAchievement* w = OpenWindow();
    if (!w) {
      // The icon takes touches again from the frame after the last window's block.
      if (run.Since(frame) % 10 == 5 && !TMBKilnUI::BlocksZuroveInput()) pressIcon();
      return false;
    }
    if (w->Selected() != 0 || w->RefreshPending()) return false;
    weeklyTalkAfter = w->WeeklyTalk()->text();
    weeklyButtonAfter = w->WeeklyClaimLabel()->text();
    weeklyClaimAfter = w->WeeklyClaimButton()->interactable();
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_EQ(badgeBefore, "Quest_Complete");
  EXPECT_EQ(tabCaptions, (std::vector<std::string>{"주간", "음식", "고양이", "나무", "친구"}));
  // The week: four done and the harvest one still in progress, so the reward waits.
  EXPECT_EQ(weeklyRows, 5u);
  EXPECT_EQ(weeklyTalkFirst, "이번 주 업적 다섯 개를 모두 마치면 보상을 받을 수 있어요.");
  EXPECT_FALSE(weeklyClaimFirst);
  EXPECT_FALSE(weeklyPanelOnFood);
  // Only the food tab wears its selected look, and it cannot be pressed again; the others can.
  const TabLook other{true, false, true}, chosen{false, true, false};
  EXPECT_TRUE(tabLooks == (std::vector<TabLook>{other, chosen, other, other, other}));
  // Ready to claim first, then the far-off money count, then the group no tier of which has started.
  EXPECT_EQ(foodOrder,
            (std::vector<std::string>{"Achievement5000030", "Achievement5000020", "Achievement5000000"}));
  EXPECT_TRUE(readyNewFirst) << "an unseen group shows its New tag rather than Ready";
  EXPECT_TRUE(claimable);
  EXPECT_TRUE(lockedShown) << "the level-30 group is locked for a level-10 player";
  EXPECT_FALSE(gaugeLocked);
  // The claim reached the server; the row moved on to the second tier, not yet claimable.
  const nlohmann::json* first = ServerQuest(claimedState, kGrowFirst);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->at("complete"), "Y");
  ASSERT_NE(ServerQuest(claimedState, kGrowSecond), nullptr);
  EXPECT_EQ(secondProgress, "10/50");
  EXPECT_FALSE(secondClaimable);
  EXPECT_TRUE(seenKept) << "the row was on screen when the window closed";
  // The week's reward: claimed once through the panel, held by the server.
  EXPECT_TRUE(weeklyClaimReady);
  EXPECT_GT(rewardState["weekly_reward_expire"].get<double>(), 0);
  // Its window: the five achievements' icons and the bells the server granted, over the house.
  EXPECT_EQ(weeklyIconsShown, 5);
  EXPECT_EQ(rewardShown, "+3");
  EXPECT_TRUE(rewardIconShown);
  EXPECT_TRUE(blocksHouse);
  EXPECT_FALSE(closedEarly) << "no closing in its first five seconds";
  EXPECT_EQ(weeklyTalkAfter, "이번 주 보상을 받았어요. 다음 주에 만나요!");
  EXPECT_EQ(weeklyButtonAfter, "받기 완료");
  EXPECT_FALSE(weeklyClaimAfter);
}

}  // namespace achievements_run
}  // namespace tmb::app::testing
