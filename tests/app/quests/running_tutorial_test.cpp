// The tutorial in the running client: a new player taps through the intro story, turns the first
// quest's intro pages with their button and plays its steps (a touch where the step waits for one, the
// vegetable patch the pointer stands on where it waits for that, nothing else moving it on) with each
// step's text in the talk box; the server is asked once to start the quest and once to complete it,
// and the house ends in normal play. The talk box's skip button ends the tutorial at once. A player
// whose quest was left midway starts it again at its first step; a player past the tutorial never
// meets it. The day's attendance is not offered over the tutorial and is kept for the next start.

#include "tests/app/support/running_tutorial.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "features/quests/quest_context.h"
#include "features/quests/still_cut.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_view.h"
#include "features/rewards/popup_event.h"
#include "platform/analytics.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_windows.h"
#include "ui/hud/world_panels.h"
#include "ui/windows/attendance_window.h"
#include "world/furniture/farm.h"
#include "world/house/furniture_base.h"

namespace tmb::app::testing {
namespace {

using TutoController = TMBControllerTutorial;
constexpr int32_t kTutoIntro = TutoController::FIRST_TUTORIAL_ID;
constexpr int32_t kTutoLast = TutoController::LAST_TUTORIAL_ID;

// The sample player has done the first and the last tutorial quests; without them, a new player.
void TutoNewPlayer(LocalPeers& peers) {
  ASSERT_TRUE(peers.ForgetGameQuest(kTutoIntro));
  ASSERT_TRUE(peers.ForgetGameQuest(kTutoLast));
}

// The story and the first quest's intro played, and the talk box's skip pressed on its greeting until the
// tutorial ends.
void AddSkipAtTheGreeting(RunningDriver& run, TutoStepLog& log) {
  AddIntroStory(run, log);
  auto tap = std::make_shared<TutoButtonTap>();
  auto pages = std::make_shared<std::vector<std::string>>();
  run.Add("the intro shows", [](int) { return TMBUITutorialViewIntroLoader::activeIntro() != nullptr; });
  run.Add("the player turns the intro's pages", [tap, pages](int) { return TutoTurnIntro(*tap, *pages); });
  run.Add("the greeting shows in the talk box",
          [](int) { return TutoAtStep(kTutoIntro, 0) && !TutoTalk().empty(); });
  run.Add("the player presses skip and the tutorial ends", [tap, &log](int) {
    const TutoController* t = TutoController::instance();
    if (!t) {
      if (tap->down) tap->On(nullptr);
      return log.finished > 0;
    }
    const TMBUITutorialViewLoader* view = t->View();
    tap->On(view ? TutoAction(view->presentation.get()) : nullptr);
    return false;
  });
}

TEST_F(RunningClient, ANewPlayerPlaysTheTutorialQuestsAndTheHouseEndsInNormalPlay) {
  TutoNewPlayer(*peers_);
  RunningDriver run;
  run.waitForInput = false;
  run.onTimeout = [] { return TutoState(); };
  TutoStepLog log;
  bool restrictedWhilePlaying = false, stayedOnMissedTap = false;
  long started = -1, finished = -1;
  auto reported = [](const char* name) -> long {
    platform::Analytics* analytics = platform::Analytics::Instance();
    if (!analytics) return -1;
    const auto& events = analytics->Events();
    return std::count(events.begin(), events.end(),
                      platform::Analytics::Event{platform::Analytics::Kind::FirstTimeExperience, name});
  };
  AddIntroStory(run, log);
  bool introOpening = false, panelsHeld = false;
  run.Add("the quest's intro shows", [&](int) {
    introOpening = TMBUITutorialViewIntroLoader::IsOpeningTutorialDialogue();
    panelsHeld = TMBKilnUIWorldPanel::isOpeningTutorialDialogue();
    return TMBUITutorialViewIntroLoader::activeIntro() != nullptr && !TutoIntroText().empty();
  });
  TutoButtonTap introTap;
  std::vector<std::string> introPages;
  bool stepsWaitedForIntro = true;
  run.Add("the player turns the intro's pages with its button", [&](int) {
    stepsWaitedForIntro &=
        !TMBUITutorialViewIntroLoader::activeIntro() || TutoController::instance()->Current().QuestId == 0;
    return TutoTurnIntro(introTap, introPages);
  });
  run.Add("the quest begins on its greeting", [&](int) { return TutoAtStep(kTutoIntro, 0); });
  run.Add("a touch moves it on to the vegetable patch", [&](int frame) {
    restrictedWhilePlaying = TutoController::ShouldRestrictHud();
    return TutoTapUntil(run, frame, TutoAtStep(kTutoIntro, 1), 0.5f, 0.5f);
  });
  // A touch beside the patch is not the patch: the step stays.
  int missedAt = -1;
  std::optional<float> pointerOff;
  run.Add("a touch away from the patch does nothing", [&](int frame) {
    if (TMBFurnitureFarm* patch = TutoPatch(); patch && frame >= missedAt + 28)
      pointerOff = TutoPointerOff(patch->object());
    if (missedAt < 0) {
      TutoTapAt(6, 0.05f, 0.5f);
      missedAt = frame;
      return false;
    }
    if (frame == missedAt + 2) TouchUp(6);
    if (frame < missedAt + 30) return false;
    stayedOnMissedTap = TutoAtStep(kTutoIntro, 1);
    return true;
  });
  int tapDownAt = -1;
  run.Add("a touch on the patch moves it on to the last word", [&](int frame) {
    if (TutoAtStep(kTutoIntro, 2) || !TutoController::instance()) {
      TouchUp(3);
      return true;
    }
    if (TMBFurnitureFarm* patch = TutoPatch()) {
      if (tapDownAt < 0 || run.Since(frame) - tapDownAt > 20) {
        tapDownAt = run.Since(frame);
        TouchFarm(patch);
      } else if (run.Since(frame) - tapDownAt == 2) {
        TouchUp(3);
      }
    }
    return false;
  });
  run.Add("a touch and a moment end the first quest and the last one begins",
          [&](int frame) { return TutoTapUntil(run, frame, TutoAtStep(kTutoLast, 0), 0.5f, 0.5f); });
  run.Add("a touch on its farewell ends the tutorial", [&](int frame) {
    if (!TutoTapUntil(run, frame, !TutoController::instance() && log.finished > 0, 0.5f, 0.5f)) return false;
    started = reported("tutorialStarted");
    finished = reported("tutorialFinished");
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  EXPECT_TRUE(restrictedWhilePlaying) << "the HUD follows the tutorial while its quest runs";
  EXPECT_TRUE(stayedOnMissedTap);
  EXPECT_TRUE(introOpening) << "the first quest's intro is the opening dialogue";
  EXPECT_TRUE(panelsHeld) << "the house's world panels hear of it";
  EXPECT_TRUE(stepsWaitedForIntro) << "the steps begin only once the intro is gone";
  EXPECT_EQ(introPages, (std::vector<std::string>{"어서 와요! 나무 집에 온 걸 환영해요.",
                                                  "제가 집 구경을 시켜 드릴게요."}));
  ASSERT_TRUE(pointerOff.has_value()) << "the pointer shows on the patch's step";
  EXPECT_LT(*pointerOff, 2.0f) << "the pointer stands where the player sees the patch";
  // Each step's text was in the talk box as the step began.
  std::vector<std::string> talk;
  for (size_t i = 0; i < log.begun.size() && i < log.talk.size(); ++i)
    if (log.begun[i].first == kTutoIntro && (talk.empty() || talk.back() != log.talk[i]))
      talk.push_back(log.talk[i]);
  EXPECT_EQ(talk, (std::vector<std::string>{"안녕하세요! 여기가 우리 나무 집이에요.",
                                            "반짝이는 텃밭을 눌러 보세요.",
                                            "잘했어요! 이제 나무 집을 마음껏 꾸며 봐요."}));
  // Every step began in order, the first at once after the story.
  std::vector<int32_t> steps;
  for (const auto& [quest, step] : log.begun)
    if (quest == kTutoIntro && (steps.empty() || steps.back() != step)) steps.push_back(step);
  EXPECT_EQ(steps, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(log.finished, 1);

  EXPECT_TRUE(std::find(log.begun.begin(), log.begun.end(), std::make_pair(kTutoLast, 0)) != log.begun.end());
  // The server was asked once to start each quest and once to complete it, and holds both done.
  for (int32_t quest : {kTutoIntro, kTutoLast}) {
    const auto [qguid, done] = TutoServerQuest(*peers_, quest);
    EXPECT_TRUE(done) << quest;
    EXPECT_EQ(TutoStarts(*peers_, quest), 1u) << quest;
    EXPECT_EQ(TutoCompletions(*peers_, qguid), 1u) << quest;
  }
  EXPECT_EQ(started, 1);
  EXPECT_EQ(finished, 1);
}

// The talk box stands on the screen's bottom edge, centred, whatever the screen's shape: on this tall
// screen the reference layout alone would leave it floating above the bottom.
TEST_F(RunningClient, TheTalkBoxKeepsToTheBottomEdgeOfTheScreen) {
  TutoNewPlayer(*peers_);
  RunningDriver run;
  run.waitForInput = false;
  run.onTimeout = [] { return TutoState(); };
  TutoStepLog log;
  AddIntroStory(run, log);
  TutoButtonTap tap;
  std::vector<std::string> pages;
  run.Add("the intro shows", [](int) { return TMBUITutorialViewIntroLoader::activeIntro() != nullptr; });
  run.Add("the player turns the intro's pages", [&](int) { return TutoTurnIntro(tap, pages); });
  std::optional<engine::Vector3> bottomLeft, topRight;
  run.Add("the greeting shows in the talk box", [&](int frame) {
    if (!TutoAtStep(kTutoIntro, 0) || TutoTalk().empty() || run.Since(frame) < 3) return false;
    const TMBUITutorialViewLoader* view = TutoController::instance()->View();
    const TMBTutorialPresentation* p = view ? view->presentation.get() : nullptr;
    engine::ui::Image* box = p && !p->art.empty() ? p->art.front().image.get() : nullptr;
    if (!box || !box->object().active_in_hierarchy()) return false;
    engine::Vector3 corners[4];
    engine::ui::RectTransform::Of(box->object())->GetWorldCorners(corners);
    bottomLeft = corners[0];
    topRight = corners[2];
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);
  ASSERT_TRUE(bottomLeft && topRight);
  // The box's frame, on screen in pixels.
  EXPECT_NEAR(bottomLeft->y, 0, 1) << "the frame's lower edge on the screen's";
  EXPECT_NEAR((bottomLeft->x + topRight->x) / 2, engine::Application::ScreenWidth() / 2.0f, 1);
  EXPECT_GT(topRight->y, bottomLeft->y);
}

TEST_F(RunningClient, TheTalkBoxSkipButtonEndsTheTutorialAndTheServerHoldsEveryQuestDone) {
  TutoNewPlayer(*peers_);
  RunningDriver run;
  run.waitForInput = false;
  run.onTimeout = [] { return TutoState(); };
  run.onTimeout = [this] {
    std::string d = TutoState() + " server:";
    for (int32_t q : {kTutoIntro, kTutoLast}) {
      auto [g, done] = TutoServerQuest(*peers_, q);
      d += " " + std::to_string(q) + " g" + std::to_string(g) + (done ? " done" : " open") + " starts " +
           std::to_string(TutoStarts(*peers_, q)) + " completions " +
           std::to_string(TutoCompletions(*peers_, g));
    }
    return d;
  };
  TutoStepLog log;
  AddSkipAtTheGreeting(run, log);
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);
  EXPECT_EQ(log.finished, 1);
  // The quest under way was completed and the one not begun was started and completed, each once.
  for (int32_t quest : {kTutoIntro, kTutoLast}) {
    const auto [qguid, done] = TutoServerQuest(*peers_, quest);
    EXPECT_TRUE(done) << quest;
    EXPECT_EQ(TutoStarts(*peers_, quest), 1u) << quest;
    EXPECT_EQ(TutoCompletions(*peers_, qguid), 1u) << quest;
  }
  // Nothing of the last quest was played.
  EXPECT_TRUE(std::find(log.begun.begin(), log.begun.end(), std::make_pair(kTutoLast, 0)) == log.begun.end());
}

TEST_F(RunningClient, TheDaysAttendanceIsNotOfferedWhileTheTutorialPlaysAndIsKeptForTheNextStart) {
  TutoNewPlayer(*peers_);
  peers_->SetAttendanceDay(3);
  RunningDriver run;
  run.waitForInput = false;
  run.onTimeout = [] { return TutoState(); };
  TutoStepLog log;
  bool offeredDuringTutorial = false;
  auto watch = [&] {
    if (!TutoController::instance()) return;
    TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    offeredDuringTutorial |= ActiveModal<TMBUIWindowAttendance>() != nullptr ||
                             (queue && queue->Contains(TMBPopupEvent_Type::AttendanceWindow));
  };
  AddSkipAtTheGreeting(run, log);
  bool shownAfter = false;
  int32_t dayKept = 0;
  run.Add("the house plays a moment", [&](int frame) {
    shownAfter |= ActiveModal<TMBUIWindowAttendance>() != nullptr;
    if (run.Since(frame) <= 60) return false;
    dayKept = TMBGlobalBinder::instance()->UserInfo()->MyInfo.AttendanceEventId;
    return true;
  });
  const RoadReport report = Run([&](int frame) {
    watch();
    return run.Frame(frame);
  });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);
  EXPECT_FALSE(offeredDuringTutorial) << "nothing comes over the tutorial's steps";
  // The house's start that offers the day came while the tutorial played: the day waits for the next
  // one instead of being spent unseen.
  EXPECT_FALSE(shownAfter);
  EXPECT_EQ(dayKept, 3);
}

TEST_F(RunningClient, APlayerWhoseTutorialQuestWasLeftMidwayBeginsItAgainAtItsFirstStep) {
  // An earlier session took the quest up and stopped on its steps: the server holds it under way.
  TutoNewPlayer(*peers_);
  ASSERT_EQ(peers_->StartGameQuest(kTutoIntro), 1);
  RunningDriver run;
  run.onTimeout = [] { return TutoState(); };
  bool storyShown = false;
  run.Add("the house opens on the quest's first step", [&](int) {
    storyShown |= TutoStory() != nullptr;
    return TutoAtStep(kTutoIntro, 0);
  });
  run.Add("a touch moves it on",
          [&](int frame) { return TutoTapUntil(run, frame, TutoAtStep(kTutoIntro, 1), 0.5f, 0.5f); });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);
  EXPECT_FALSE(storyShown) << "the story is for a player who has not begun";
  EXPECT_EQ(TutoStarts(*peers_, kTutoIntro), 0u) << "the quest under way is not asked for again";
}

// The server holds the first quest done while the client still has it to begin (played on another
// device): the start the story ends on is refused. The refusal's notice is raised, and the tutorial goes
// on from the server's list, asked for again: the last quest begins, and the first is not asked again.
TEST_F(RunningClient, ARefusedTutorialStartShowsItsNoticeAndTheTutorialGoesOnFromTheServersList) {
  TutoNewPlayer(*peers_);
  RunningDriver run;
  run.waitForInput = false;
  run.onTimeout = [] { return TutoState(); };
  TutoStepLog log;
  bool heldDone = false;
  run.Add("the first quest is done elsewhere", [&](int) {
    heldDone = peers_->HoldGameQuestDone(kTutoIntro);
    return true;
  });
  AddIntroStory(run, log);
  run.Add("the last quest begins", [](int) { return TutoAtStep(kTutoLast, 0); });
  RoadOptions o = Options();
  o.playerReadsPopups = true;
  o.afterHouse = [&](int frame) { return run.Frame(frame); };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);

  EXPECT_TRUE(heldDone);
  const std::string notice =
      TMBFormat(TMBLocalization::Get("@CommonFail2"), msgid::M_RpyStartQuest,
                static_cast<int32_t>(M_RpyStartQuest::Types::Result::RESULT_FAIL_ALREADY_STARTED));
  EXPECT_EQ(std::count_if(report.popups.begin(), report.popups.end(),
                          [&](const std::string& p) { return p.ends_with(" / " + notice); }),
            1)
      << ::testing::PrintToString(report.popups);
  EXPECT_EQ(TutoStarts(*peers_, kTutoIntro), 1u) << "the refused start is not asked again";
  EXPECT_EQ(TutoStarts(*peers_, kTutoLast), 1u);
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqGetQuestlist).size(), 2u)
      << "the house's list and the one asked after the refusal";
}

TEST_F(RunningClient, APlayerPastTheTutorialNeverMeetsIt) {
  RunningDriver run;
  TutoStepLog log;
  bool restricted = false;
  run.Add("the house is in play", [&](int frame) {
    log.Listen();
    restricted |= TutoController::ShouldRestrictHud();
    return run.Since(frame) > 30 && !TutoController::instance();
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);
  EXPECT_FALSE(restricted);
  EXPECT_TRUE(log.begun.empty());
  for (int32_t quest = kTutoIntro; quest <= TutoController::LAST_TUTORIAL_ID; ++quest)
    EXPECT_EQ(TutoStarts(*peers_, quest), 0u) << quest;
}

}  // namespace
}  // namespace tmb::app::testing
