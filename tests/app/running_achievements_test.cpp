// The achievement window of the running client against the loopback game server, as the player uses
// it: the notification strip's achievement icon opens it on the weekly tab; the food tab lists its
// groups by progress, the ready one first; its claim button completes the tier on the server, and
// the group's next tier takes the row. Once a harvest finishes the week's fifth achievement, the
// weekly panel's button claims the week's reward, which the server grants once; reopened, the panel
// says the week is done.

#include <chrono>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/date_time.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/user_info.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/quests/achievement_badges.h"
#include "features/quests/achievement_window.h"
#include "features/quests/quest_context.h"
#include "protocol/quest.tmb.h"
#include "tests/app/running_client.h"
#include "ui/hud/navigation.h"
#include "ui/windows/full_screen_window.h"
#include "ui/windows/kiln_ui.h"
#include "world/farm.h"
#include "world/furniture_controller.h"
#include "world/house_state.h"

namespace tmb::app::testing {
namespace {

// Plays a list of named steps against the client, one poll per frame, and moves on when a step's
// function returns true. Steps act through touches and button presses, and copy what they see into
// locals that are checked after the run. Quest state is read from two sides, the client's quest
// context and the game server's JSON, so a claim counts only when both agree. The client's clock
// is replaced by one with an adjustable offset, which must move together with the server's clock
// to ripen the carrots, and is put back before the assertions.
constexpr int64_t kCarrotPatch = 612;
// kGrowFirst and kGrowSecond are successive tiers of one group, whose row is named
// Achievement5000030 whichever tier it shows.
constexpr int32_t kGrowFirst = 5000031, kGrowSecond = 5000032, kRich = 5000021, kWeeklyHarvest = 6000001;

// A touch on a HUD control through its hit area's button, as the player's touch reaches it.
bool TapHud(engine::SceneObject* source) {
  // The navigation above the source object owns the control, so the search goes up to it first.
  // False when there is none or it has no button, which lets the step try again.
  auto* nav = source ? source->GetComponentInParent<TMBKilnUINavigation>() : nullptr;
  auto* control = nav ? nav->FindControl(source) : nullptr;
  if (!control || !control->button) return false;
  control->button->Press();
  return true;
}

// A tap on the farm where nothing stands in front of it.
bool TouchFarm(TMBFurnitureFarm* farm) {
  engine::Runtime* rt = engine::Runtime::Current();
  engine::Camera* main = engine::Camera::Main(*rt);
  engine::BoxCollider* box = farm->deployCollider();
  if (!box) return false;
  // The aim point is the collider's centre in world space, raised by 0.3.
  const engine::Vector3 c = box->transform().TransformPoint(box->center()) + engine::Vector3(0, 0.3f, 0);
  engine::SceneObject* icon = farm->icon.get();
  // Tries nine points, the unshifted one first: (0, 0), (0, 0.15), (0, -0.15), then the same three
  // heights at dx -0.5 and 0.5. One covered spot therefore does not stop the harvest.
  for (float dx : {0.0f, -0.5f, 0.5f})
    for (float dy : {0.0f, 0.15f, -0.15f}) {
      const engine::Vector3 p = main->WorldToScreenPoint(c + engine::Vector3(dx, dy, 0));
      engine::RaycastHit hit;
      // The camera's own culling mask limits the ray to layers that this camera draws.
      if (!engine::Physics::Raycast(*rt, main->ScreenPointToRay(p), &hit, 2000, main->culling_mask()))
        continue;
      engine::SceneObject* o = hit.object();
      // The first thing hit must be the farm's collider object or something under its icon.
      // Anything else stands in front, so the point is skipped.
      if (!o || (o != &box->object() && !(icon && o->transform().IsChildOf(icon->transform())))) continue;
      // The touch is only begun here; a later step must end it with the same finger id, 3.
      engine::Input::TouchBegin(3, {p.x, p.y});
      return true;
    }
  return false;
}

// Null when nothing is open, when another window is active or when this one is disabled. Steps
// fetch it anew instead of keeping the pointer, since the window is closed and reopened during the
// test.
TMBUIFSWindowQuestAchievement* OpenWindow() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* active = windows ? windows->ActiveWindow() : nullptr;
  auto* w = active ? active->GetComponent<TMBUIFSWindowQuestAchievement>() : nullptr;
  return w && w->is_active_and_enabled() ? w : nullptr;
}

// A missing root, child or text component gives an empty string, the same result as an empty
// label.
std::string TextAt(engine::SceneObject* root, const std::string& path) {
  engine::SceneObject* o = root ? root->FindChild(path) : nullptr;
  auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
  return t ? t->text() : "";
}

// Reads the object's own flag, not its parents', so a tag can count as active inside a hidden
// parent.
bool ActiveAt(engine::SceneObject* root, const std::string& path) {
  engine::SceneObject* o = root ? root->FindChild(path) : nullptr;
  return o && o->active_self();
}

// Searches the visible rows only; null can mean that the row is not on screen.
engine::SceneObject* RowNamed(TMBUIFSWindowQuestAchievement* w, const std::string& name) {
  for (engine::SceneObject* r : w->VisibleRows())
    if (r->name() == name) return r;
  return nullptr;
}

// The result points into the given state, so that state must outlive it. The checks below pass a
// named local for this reason, not a temporary.
const nlohmann::json* ServerQuest(const nlohmann::json& state, int32_t questId) {
  for (const auto& q : state["quests"])
    if (q["questid"] == questId) return &q;
  return nullptr;
}

TEST_F(RunningClient, TheAchievementWindowListsClaimsAndTakesTheWeeksReward) {
  // run is called again on following frames until it returns true, so a step should change nothing
  // before its conditions hold. The name is what a timeout reports.
  struct Step {
    const char* name;
    std::function<bool(int frame)> run;
  };
  std::vector<Step> steps;
  size_t at = 0;
  // stepFrame is the frame in which the previous step finished; steps subtract it to wait a few
  // frames.
  int stepFrame = 0, unblockedAt = -1;
  std::chrono::steady_clock::time_point deadline;
  std::string failed;
  // Shared, because the clock source keeps its own copy of the pointer while a step changes the
  // value behind it.
  auto offset = std::make_shared<double>(0);
  TMBClock::SetSystemTimeSource([offset] {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() + *offset;
  });
  auto context = [] { return TMBGlobalBinder::instance()->QuestContext(); };
  // Parses a fresh snapshot on each call, so a saved copy keeps the state of its own moment.
  auto server = [&] { return nlohmann::json::parse(peers_->GameQuests()); };
  auto icon = [] { return engine::Runtime::Current()->FindObjectOfType<TMBUINotifyIconItemAchievement>(); };

  std::string badgeBefore, weeklyTalkFirst, weeklyTalkAfter, weeklyButtonAfter, secondTierName, secondProgress;
  std::vector<std::string> tabCaptions, foodOrder;
  size_t weeklyRows = 0;
  // The flags start at the opposite of what is expected below, so a step that never ran cannot
  // make its check pass.
  bool weeklyClaimFirst = true, claimable = false, readyNewFirst = false, lockedShown = false, gaugeLocked = true;
  bool seenKept = false, weeklyClaimReady = false, weeklyClaimAfter = true;
  bool weeklyPanelOnFood = true;
  nlohmann::json claimedState, rewardState;
  TMBFurnitureFarm* farm = nullptr;
  std::chrono::steady_clock::time_point openedAt;

  steps.push_back({"the achievements run, the first tier done", [&](int frame) {
                     // Waits for the quests to be running, for the first tier to be complete but
                     // unclaimed, and for the icon to exist.
                     TMBQuestContext* c = context();
                     if (!c || !c->IsNowDoing(kGrowFirst) || !c->IsNowDoing(kRich) ||
                         !c->IsAllComponentsCompleted(c->FindQGuid(kGrowFirst)) || !icon())
                       return false;
                     // Hit areas take touches from the frame after the last modal block.
                     if (TMBKilnUI::BlocksZuroveInput() || frame < 3) {
                       unblockedAt = -1;
                       return false;
                     }
                     // If the last block is seen at frame 50, frame 51 is noted here and frame 52
                     // lets the step pass. A new block resets the count.
                     if (unblockedAt < 0) unblockedAt = frame;
                     return frame > unblockedAt;
                   }});
  steps.push_back({"a touch on the achievement icon", [&](int) {
                     // Refreshes the badge at once, so the region read next belongs to the current
                     // quest state. It is read before the tap opens the window.
                     icon()->_updateBadge();
                     badgeBefore = icon()->badgeRegion;
                     return TapHud(&icon()->object());
                   }});
  steps.push_back({"the window shows the weekly tab", [&](int) {
                     TMBUIFSWindowQuestAchievement* w = OpenWindow();
                     // A pending refresh could still replace the rows and texts, so nothing is
                     // read until it is over.
                     if (!w || w->Selected() != 0 || w->RefreshPending() || !w->WeeklyTalk() ||
                         !w->WeeklyClaimButton())
                       return false;
                     for (int i = 0; i < TMBUIFSWindowQuestAchievement::kTabCount; ++i)
                       tabCaptions.push_back(TextAt(&w->TabButton(i)->object(), "Normal/Label"));
                     weeklyRows = w->LayoutCount();
                     weeklyTalkFirst = w->WeeklyTalk()->text();
                     weeklyClaimFirst = w->WeeklyClaimButton()->interactable();
                     // Pressed last, after the weekly tab's values are copied, because the next
                     // tab hides the weekly panel.
                     w->TabButton(1)->Press();
                     return true;
                   }});
  steps.push_back({"the food tab lists its groups", [&](int) {
                     TMBUIFSWindowQuestAchievement* w = OpenWindow();
                     if (!w || w->Selected() != 1) return false;
                     weeklyPanelOnFood = w->WeeklyPanel()->active_self();
                     for (engine::SceneObject* r : w->VisibleRows()) foodOrder.push_back(r->name());
                     engine::SceneObject* grow = RowNamed(w, "Achievement5000030");
                     engine::SceneObject* big = RowNamed(w, "Achievement5000000");
                     if (!grow || !big) return false;
                     readyNewFirst = ActiveAt(grow, "General/New") && !ActiveAt(grow, "General/Ready");
                     lockedShown = ActiveAt(big, "General/Locked");
                     gaugeLocked = ActiveAt(big, "General/ProgressGauge");
                     // The button's state is only read here. The press comes two steps later, so
                     // the group can first be seen for a while.
                     auto* claim = grow->FindChild("General/Rewards/ClaimReward")->GetComponent<engine::ui::Button>();
                     claimable = claim->interactable();
                     openedAt = std::chrono::steady_clock::now();
                     return true;
                   }});
  steps.push_back({"the row stays on screen past the once-a-second look", [&](int) {
                     // 1200 ms is longer than one second, so at least one of the window's periodic
                     // looks falls within the wait.
                     return std::chrono::steady_clock::now() - openedAt > std::chrono::milliseconds(1200);
                   }});
  steps.push_back({"its claim button asks for the tier", [&](int) {
                     TMBUIFSWindowQuestAchievement* w = OpenWindow();
                     engine::SceneObject* grow = w ? RowNamed(w, "Achievement5000030") : nullptr;
                     if (!grow) return false;
                     grow->FindChild("General/Rewards/ClaimReward")->GetComponent<engine::ui::Button>()->Press();
                     return true;
                   }});
  steps.push_back({"the server completes it and the next tier takes the row", [&](int) {
                     TMBQuestContext* c = context();
                     TMBUIFSWindowQuestAchievement* w = OpenWindow();
                     static int dbg = 0;
                     // Every 200th poll prints the conditions this step waits for, which shows the
                     // one holding it back.
                     if (++dbg % 200 == 0) {
                       engine::SceneObject* g = w ? RowNamed(w, "Achievement5000030") : nullptr;
                       fprintf(stderr, "DBG w=%d done=%d doing=%d pend=%d name=%s\n", !!w, c->IsCompleted(kGrowFirst), c->IsNowDoing(kGrowSecond), w ? w->RefreshPending() : -1, TextAt(g, "General/QuestName").c_str());
                     }
                     // The first tier must be completed and the second running in the client
                     // before the row is read, and the window must have finished refreshing.
                     if (!w || !c->IsCompleted(kGrowFirst) || !c->IsNowDoing(kGrowSecond) || w->RefreshPending())
                       return false;
                     engine::SceneObject* grow = RowNamed(w, "Achievement5000030");
                     if (!grow) return false;
                     secondTierName = TextAt(grow, "General/QuestName");
                     // The row keeps its name from tier to tier, so the quest title is what tells
                     // that the second tier has replaced the first.
                     if (secondTierName != "무럭무럭 2단계") return false;
                     secondProgress = TextAt(grow, "General/ProgressGauge/Count");
                     claimedState = server();
                     return true;
                   }});
  steps.push_back({"the footer closes the window", [&](int) {
                     TMBUIFSWindowQuestAchievement* w = OpenWindow();
                     if (!w || !w->FooterClose()) return false;
                     w->FooterClose()->Press();
                     return true;
                   }});
  steps.push_back({"what was seen is kept", [&](int) {
                     // The stored set is looked at once the window is gone, so the check covers
                     // what remains after closing. The entry is the group's number, not a tier's.
                     if (OpenWindow()) return false;
                     seenKept = TMBGlobalUtil::SharedStringSet::Contains(TMBUIFSWindowQuestAchievement::SeenKey,
                                                                         "5000030");
                     farm = dynamic_cast<TMBFurnitureFarm*>(
                         house::Furnitures()->GetFurniture(kCarrotPatch, FURNITURE_TYPE_FARM));
                     if (!farm) return false;
                     engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
                     engine::Vector3 p = main->transform().position();
                     // Centres the camera on the patch by x and y, one unit above it, and leaves z
                     // alone so that its depth does not change.
                     p.x = farm->transform().position().x;
                     p.y = farm->transform().position().y + 1;
                     main->transform().set_position(p);
                     return true;
                   }});
  steps.push_back({"both clocks move on until the carrots are ripe", [&](int) {
                     // Both sides must move by the same 40 seconds; with one clock left behind,
                     // client and server would disagree on whether the carrots are ripe.
                     peers_->AdvanceGameClock(40);
                     *offset += 40;
                     return true;
                   }});
  steps.push_back({"the carrots are ripe", [&](int) { return farm->DoesExistRewardWorkDoneSlot(); }});
  steps.push_back({"a touch on the vegetable patch harvests it", [&](int frame) {
                     // Waits a few frames after ripening, and for any modal block to end, before
                     // touching. TouchFarm may still return false, and then the next frame tries
                     // again.
                     return frame - stepFrame > 2 && !TMBKilnUI::BlocksZuroveInput() && TouchFarm(farm);
                   }});
  steps.push_back({"release", [](int) {
                     // Ends the touch begun by TouchFarm; the finger id must match.
                     engine::Input::TouchEnd(3);
                     return true;
                   }});
  steps.push_back({"the harvest finishes the week's fifth achievement", [&](int frame) {
                     // The completion must have reached the client before the icon is tapped, so
                     // that the reopened window can offer the reward.
                     if (!context()->IsCompleted(kWeeklyHarvest) || TMBKilnUI::BlocksZuroveInput()) return false;
                     return frame - stepFrame > 2 && TapHud(&icon()->object());
                   }});
  steps.push_back({"reopened, the weekly tab's button claims the week", [&](int) {
                     TMBUIFSWindowQuestAchievement* w = OpenWindow();
                     if (!w) return false;
                     // Selecting the tab and claiming happen on different frames: the press
                     // returns false, and a later poll goes on once tab 0 is selected and
                     // refreshed.
                     if (w->Selected() != 0) {
                       w->TabButton(0)->Press();
                       return false;
                     }
                     if (w->RefreshPending()) return false;
                     weeklyClaimReady = w->WeeklyClaimButton()->interactable();
                     if (!weeklyClaimReady) return false;
                     w->WeeklyClaimButton()->Press();
                     return true;
                   }});
  steps.push_back({"the server grants the week's reward", [&](int) {
                     const double expire = TMBGlobalBinder::instance()->UserInfo()->MyInfo.WeeklyQuestRewardExpireTime();
                     // A positive expiry time is the client's sign that the reward was granted.
                     // The window must also be gone, as the tap that follows is meant to open it
                     // again.
                     if (expire <= 0 || OpenWindow()) return false;
                     rewardState = server();
                     return TapHud(&icon()->object());
                   }});
  steps.push_back({"reopened, the week shows done", [&](int) {
                     TMBUIFSWindowQuestAchievement* w = OpenWindow();
                     if (!w || w->Selected() != 0 || w->RefreshPending()) return false;
                     weeklyTalkAfter = w->WeeklyTalk()->text();
                     weeklyButtonAfter = w->WeeklyClaimLabel()->text();
                     weeklyClaimAfter = w->WeeklyClaimButton()->interactable();
                     return true;
                   }});

  // At most one step finishes per frame, and each one gets its own 40 seconds. Returning false
  // ends the run, either when the steps are used up or on a timeout, which leaves the step's name
  // in failed.
  const RoadReport report = Run([&](int frame) {
    if (frame == 0) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    if (at >= steps.size()) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      failed = steps[at].name;
      return false;
    }
    if (steps[at].run(frame)) {
      ++at;
      stepFrame = frame;
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    }
    return true;
  });
  // Restored before the first ASSERT, because a failing ASSERT returns from the test at once and
  // the shifted clock would stay for later tests.
  TMBClock::SetSystemTimeSource(nullptr);
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(failed, "") << "stopped waiting at this step; " << report.error;
  // Also catches a run that ended early for another reason, where failed stays empty but steps
  // remain.
  ASSERT_EQ(at, steps.size()) << report.error;

  EXPECT_EQ(badgeBefore, "Quest_Complete");
  EXPECT_EQ(tabCaptions, (std::vector<std::string>{"주간", "음식", "고양이", "나무", "친구"}));
  // The week: four done and the harvest one still in progress, so the reward waits.
  EXPECT_EQ(weeklyRows, 5u);
  EXPECT_EQ(weeklyTalkFirst, "이번 주 업적 다섯 개를 모두 마치면 보상을 받을 수 있어요.");
  EXPECT_FALSE(weeklyClaimFirst);
  EXPECT_FALSE(weeklyPanelOnFood);
  // Ready to claim first, then the far-off money count, then the group no tier of which has started.
  EXPECT_EQ(foodOrder,
            (std::vector<std::string>{"Achievement5000030", "Achievement5000020", "Achievement5000000"}));
  EXPECT_TRUE(readyNewFirst) << "an unseen group shows its New tag rather than Ready";
  EXPECT_TRUE(claimable);
  EXPECT_TRUE(lockedShown) << "the level-30 group is locked for a level-10 player";
  EXPECT_FALSE(gaugeLocked);
  // The claim reached the server; the row moved to the second tier with one star.
  const nlohmann::json* first = ServerQuest(claimedState, kGrowFirst);
  // An ASSERT, since the next line dereferences the pointer.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->at("complete"), "Y");
  ASSERT_NE(ServerQuest(claimedState, kGrowSecond), nullptr);
  // The second tier starts from progress already made, 10 of 50, and not from zero.
  EXPECT_EQ(secondProgress, "10/50");
  EXPECT_TRUE(seenKept);
  // The week's reward: claimed once through the panel, held by the server.
  EXPECT_TRUE(weeklyClaimReady);
  // Read from the server's snapshot, so the grant is proved apart from what the client displays.
  EXPECT_GT(rewardState["weekly_reward_expire"].get<double>(), 0);
  EXPECT_EQ(weeklyTalkAfter, "이번 주 보상을 받았어요. 다음 주에 만나요!");
  EXPECT_EQ(weeklyButtonAfter, "받기 완료");
  EXPECT_FALSE(weeklyClaimAfter);
}

}  // namespace
}  // namespace tmb::app::testing
