// The quests of the running client against the loopback game server: the list arrives, the quests
// whose triggers hold start; a harvest the player taps moves two quests and the week's last
// achievement to done, both completions in a row reach the server, which grants the rewards that fly
// to the counters; the quests that now trigger start, a daily time quest drawn from the game's seeded
// generator among them, and the week's reward is claimed as the achievement window claims it.

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/rewards/popup_event.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_mail_box.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/reward_effect.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/quest_reward_window.h"
#include "ui/windows/standard_dialogs.h"
#include "world/furniture/farm.h"
#include "world/house/house_state.h"
#include "world/scene/furniture_controller.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kQuestPatch = 612;
constexpr int32_t kFirstHarvest = 2000101, kAppleStore = 2000102, kHousekeeping = 2000103, kDaily = 4000001,
                  kWeeklyHarvest = 6000001;

struct QuestEvents : TMBSubscriber {
  std::vector<int32_t> rewardPopups, popupsStarted;
  void Reward(int32_t questId) { rewardPopups.push_back(questId); }
  void Started(TMBPopupEvent_Type type, const std::vector<std::any>& data) {
    if (type != TMBPopupEvent_Type::QuestRewardWindow || data.empty()) return;
    if (const int32_t* id = std::any_cast<int32_t>(&data.front())) popupsStarted.push_back(*id);
  }
};

TEST_F(RunningClient, QuestsStartMoveWithAHarvestCompleteOnTheServerAndTheWeekIsClaimed) {
  // The game's shared generator draws the daily quest's cat and items: seeded, the draw repeats.
  TMBGlobalUtil::Random().seed(424242);
  RunningDriver run;
  // The quests start without a touch.
  run.waitForInput = false;
  QuestEvents events;
  TMBFurnitureFarm* farm = nullptr;
  nlohmann::json started, completed, claimed, daily;
  int32_t moneyBefore = 0, expBefore = 0, bellBefore = 0, moneyAfter = 0, expAfter = 0, bellAfter = 0;
  int32_t mostEffectsFlying = 0, dailyCat = -1;
  std::vector<std::pair<int32_t, int32_t>> dailyItems;
  std::string moneyShown;
  std::vector<int32_t> weeklyIds;
  TestClock clock;
  struct RewardWindow {
    int32_t questId;
    std::string shown, questTitle;
  };
  std::vector<RewardWindow> rewardWindows;
  engine::ObjectRef<TMBUIWindowQuestReward> lastRewardWindow;
  double weeklyExpire = 0;
  bool pendingWhileAsked = false;
  auto context = [] { return TMBGlobalBinder::instance()->QuestContext(); };
  auto user = [] { return &TMBGlobalBinder::instance()->UserInfo()->MyInfo; };
  auto server = [&] { return nlohmann::json::parse(peers_->GameQuests()); };

  run.Add("the triggered quests run on both sides", [&](int) {
    TMBQuestContext* c = context();
    if (!c || !c->IsNowDoing(kFirstHarvest) || !c->IsNowDoing(kAppleStore)) return false;
    started = server();
    farm = OwnFarm(kQuestPatch);
    if (!farm) return false;
    moneyBefore = user()->Money();
    expBefore = user()->Exp();
    bellBefore = user()->Bell();
    LookAt(farm->object(), 1);
    return true;
  });
  AddFarmHarvest(run, clock, *peers_, farm, 130);
  run.Add("the harvest completes two quests and the week's last achievement", [&](int) {
    int32_t flying = 0;
    for (auto* e : engine::Runtime::Current()->FindObjectsOfType<TMBUIRewardEffect>())
      flying += e->flying() ? 1 : 0;
    mostEffectsFlying = std::max(mostEffectsFlying, flying);
    TMBQuestContext* c = context();
    if (!c->IsCompleted(kFirstHarvest) || !c->IsCompleted(kAppleStore) || !c->IsCompleted(kWeeklyHarvest) ||
        !c->IsNowDoing(kDaily))
      return false;
    daily = server();
    for (const auto& t : daily["time_quests"]) {
      dailyCat = t["catid"];
      for (const auto& i : t["items"]) dailyItems.emplace_back(i[0], i[1]);
    }
    return true;
  });
  run.Add("the rewards land and the next quest starts", [&](int) {
    int32_t flying = 0;
    for (auto* e : engine::Runtime::Current()->FindObjectsOfType<TMBUIRewardEffect>())
      flying += e->flying() ? 1 : 0;
    mostEffectsFlying = std::max(mostEffectsFlying, flying);
    if (flying > 0 || !context()->IsNowDoing(kHousekeeping)) return false;
    completed = server();
    const nlohmann::json* next = ServerQuest(completed, kHousekeeping);
    if (!next || next->at("components").at(0).at("complete") != "Y") {
      completed = nlohmann::json();
      return false;
    }
    moneyAfter = user()->Money();
    expAfter = user()->Exp();
    bellAfter = user()->Bell();
    auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
    if (hub && hub->GlobalPanel()) moneyShown = hub->GlobalPanel()->moneyDigits->Text();
    return true;
  });
  run.Add("the week's reward is asked for as the achievement window asks", [&](int) {
    TMBNetwork* front = TMBGlobalBinder::instance()->Network();
    for (const auto& [id, q] : context()->CompletedDictionary())
      if (q && TMBQuestCollection::Type(id) == TMBQuestCollection::Types::WeeklyAchievement &&
          front->GetCoolTime(q->ExpireTime()) > 0)
        weeklyIds.push_back(id);
    TMBControllerQuest* controller = TMBControllerQuest::instance();
    controller->RequestWeeklyReward(weeklyIds);
    pendingWhileAsked = controller->WeeklyRewardPending;
    return true;
  });
  run.Add("the week's reward arrives", [&](int) {
    if (TMBControllerQuest::instance()->WeeklyRewardPending) return false;
    weeklyExpire = user()->WeeklyQuestRewardExpireTime();
    claimed = server();
    return true;
  });

  const RoadReport report = Run([&](int frame) {
    if (frame == 0) {
      TMBGlobalEventRouter* r = TMBGlobalBinder::instance()->router();
      r->evt_QuestRewardPopUpShow.Register({&events, &QuestEvents::Reward});
      r->evt_PopupEventStarted.Register({&events, &QuestEvents::Started});
    }
    // The player reads each reward window the quests open and closes it with its button.
    TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
    engine::SceneObject* active = windows ? windows->ActiveWindow() : nullptr;
    auto* w =
        active && active->active_in_hierarchy() ? active->GetComponent<TMBUIWindowQuestReward>() : nullptr;
    if (w && w != lastRewardWindow.get()) {
      lastRewardWindow = w;
      const auto& data = TMBControllerPopupEvent::instance->CurrentEvent().datas;
      const int32_t* id = data.empty() ? nullptr : std::any_cast<int32_t>(&data.front());
      const TMBQuestCollection* quests = TMBQuestCollection::instance();
      const TMBQuestItem* q = quests && id ? quests->Get(*id) : nullptr;
      rewardWindows.push_back({id ? *id : -1, w->description ? w->description->text() : std::string(),
                               q ? q->Title() : std::string()});
      if (engine::ui::Button* ok = w->ConfirmControl()) ok->Press();
    }
    return run.Frame(frame);
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_EQ(run.at, run.steps.size()) << report.error;

  // The daily quest's draw: a cat of the house; at the player's level the ranch gives both its
  // products, one to three of each, and the bistro nothing.
  EXPECT_TRUE(dailyCat == 1 || dailyCat == 2 || dailyCat == 3 || dailyCat == 5) << daily.dump();
  std::vector<int32_t> dailyProducts;
  for (const auto& [item, cnt] : dailyItems) {
    dailyProducts.push_back(item);
    EXPECT_TRUE(cnt >= 1 && cnt <= 3) << item << " x" << cnt;
  }
  std::sort(dailyProducts.begin(), dailyProducts.end());
  EXPECT_EQ(dailyProducts, (std::vector<int32_t>{2000005, 2000006})) << daily.dump();
  for (int32_t id : {kFirstHarvest, kAppleStore}) {
    ASSERT_NE(ServerQuest(started, id), nullptr) << id;
    EXPECT_EQ(ServerQuest(started, id)->at("complete"), "N") << id;
  }
  EXPECT_TRUE(started["time_quests"].empty()) << "the daily quest waits for the full carrot store";

  // Both completions reached the server, which holds them done, with the weekly one.
  for (int32_t id : {kFirstHarvest, kAppleStore, kWeeklyHarvest}) {
    const nlohmann::json* q = ServerQuest(completed, id);
    ASSERT_NE(q, nullptr) << id;
    EXPECT_EQ(q->at("complete"), "Y") << id;
  }
  // The rewards of the file (100 money and 30 exp; 2 bells and 1 for the weekly) flew and landed.
  EXPECT_GT(mostEffectsFlying, 0);
  EXPECT_EQ(moneyAfter, moneyBefore + 100);
  EXPECT_EQ(expAfter, expBefore + 30);
  EXPECT_EQ(bellAfter, bellBefore + 3);
  EXPECT_EQ(moneyAfter, completed["money"].get<int32_t>());
  std::erase(moneyShown, ',');  // the counter groups its digits
  EXPECT_EQ(moneyShown, std::to_string(moneyAfter));
  // The reward windows took their turn in the popup queue, in the order the replies came.
  std::multiset<int32_t> rewarded(events.rewardPopups.begin(), events.rewardPopups.end());
  EXPECT_EQ(rewarded.count(kFirstHarvest), 1u);
  EXPECT_EQ(rewarded.count(kAppleStore), 1u);
  std::vector<int32_t> queued;
  for (int32_t id : events.popupsStarted)
    if (id == kFirstHarvest || id == kAppleStore) queued.push_back(id);
  std::vector<int32_t> asked;
  for (int32_t id : events.rewardPopups)
    if (id == kFirstHarvest || id == kAppleStore) asked.push_back(id);
  EXPECT_EQ(queued, asked);
  // Each completion's reward window showed that quest's title, and its button closed it.
  std::vector<int32_t> windowed;
  for (const RewardWindow& r : rewardWindows) {
    if (r.questId != kFirstHarvest && r.questId != kAppleStore) continue;
    windowed.push_back(r.questId);
    EXPECT_FALSE(r.questTitle.empty()) << r.questId;
    EXPECT_NE(r.shown.find(r.questTitle), std::string::npos) << r.shown;
    EXPECT_EQ(r.shown.find('@'), std::string::npos) << r.shown;
  }
  EXPECT_EQ(windowed, asked);

  // The five done achievements of the week were claimed once, and the server holds the claim.
  EXPECT_EQ(weeklyIds.size(), 5u);
  EXPECT_TRUE(pendingWhileAsked);
  EXPECT_GT(weeklyExpire, 0);
  EXPECT_DOUBLE_EQ(claimed["weekly_reward_expire"].get<double>(), weeklyExpire);
}

// The daily time quest that the harvest's completions trigger is refused by the server: the player is
// told so in the notice of any refusal, which names the refused reply, and the client holds no daily
// quest the server did not start.
TEST_F(RunningClient, ARefusedDailyQuestIsToldByItsReplysNumber) {
  TMBGlobalUtil::Random().seed(424242);
  RunningDriver run;
  run.waitForInput = false;
  TMBFurnitureFarm* farm = nullptr;
  TestClock clock;
  const int32_t refusal = static_cast<int32_t>(M_RpyStartTimeQuest::Types::Result::RESULT_FAIL_INVALID_CGUID);
  // The text tables load with the start-up: the notice's text is read once they are there.
  auto told = [refusal] { return TMBFormat(TMBLocalization::Get("@CommonFail2"), 796, refusal); };
  auto context = [] { return TMBGlobalBinder::instance()->QuestContext(); };
  engine::ObjectRef<TMBUIWindowQuestReward> lastRewardWindow;

  run.Add("the triggered quests run; the server will refuse the day's quest", [&](int) {
    TMBQuestContext* c = context();
    if (!c || !c->IsNowDoing(kFirstHarvest) || !c->IsNowDoing(kAppleStore)) return false;
    farm = OwnFarm(kQuestPatch);
    if (!farm) return false;
    peers_->SetGameReplyFault(M_RpyStartTimeQuest::MsgFieldNumber, M_RpyStartTimeQuest::ResultFieldNumber,
                              refusal);
    LookAt(farm->object(), 1);
    return true;
  });
  AddFarmHarvest(run, clock, *peers_, farm, 130);
  std::string shown;
  bool dailyHeld = true;
  run.Add("the refusal is told; the player reads it and closes it", [&](int) {
    TMBUIWindowNotify* notice = NoticeOnScreen();
    if (Received(*peers_, msgid::M_ReqStartTimeQuest) == 0 || !notice || !notice->Body()) return false;
    shown = notice->Body()->text();
    dailyHeld = context()->IsNowDoing(kDaily);
    return PressShown(notice->ConfirmControl());
  });

  RoadOptions options = Options();
  options.playerReadsPopups = true;
  options.afterHouse = [&](int frame) {
    // The player closes each reward window the completions open.
    TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
    engine::SceneObject* active = windows ? windows->ActiveWindow() : nullptr;
    auto* w =
        active && active->active_in_hierarchy() ? active->GetComponent<TMBUIWindowQuestReward>() : nullptr;
    if (w && w != lastRewardWindow.get()) {
      lastRewardWindow = w;
      if (engine::ui::Button* ok = w->ConfirmControl()) ok->Press();
    }
    return run.Frame(frame);
  };
  const RoadReport report = RunRoad(options, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_EQ(run.at, run.steps.size()) << report.error;
  EXPECT_EQ(ReadAsPlayer(shown), ReadAsPlayer(told())) << "the notice names the refused reply, 796";
  EXPECT_FALSE(dailyHeld) << "no daily quest the server did not start";
}

}  // namespace
}  // namespace tmb::app::testing
