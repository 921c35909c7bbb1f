// The general windows of the running client: what the game server sends opens them through the
// popup event queue or the modal window queue, and the player reads and closes them.

#include <algorithm>
#include <chrono>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/rewards/popup_event.h"
#include "net/dataupdate.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/profile.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_windows.h"
#include "ui/windows/attendance_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/level_up_window.h"
#include "ui/windows/notice_windows.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing {
namespace {

std::vector<std::string> ShownTexts(TMBKilnUIMessageWindow* w) {
  std::vector<std::string> out;
  if (engine::ui::RectTransform* canvas = w ? w->CanvasRect() : nullptr)
    for (engine::ui::Text* t : canvas->object().GetComponentsInChildren<engine::ui::Text>())
      out.push_back(t->text());
  return out;
}

bool Shows(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// The notice that shows, opened over whatever else shows.
TMBUIWindowNotify* ActiveNotice() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  engine::SceneObject* notify =
      windows ? windows->StaticInstance(TMBControllerModalWindow::Types::Notify) : nullptr;
  auto* w = notify && notify->active_in_hierarchy() ? notify->GetComponent<TMBUIWindowNotify>() : nullptr;
  return w && !w->Closing() && w->ConfirmControl() ? w : nullptr;
}

// The player earned experience on the server before the closing check: its reply brings level 11,
// and the level-up window opens through the popup queue with the level, the level's 1100 money on
// the right of the heart, Its confirm button closes it; then the
// server pushes an operators' notice, which opens the in-game notice with the server's text under the
// localised notice title.
TEST_F(RunningClient, ALevelUpReplyAndAServerNoticeOpenTheirWindows) {
  ASSERT_EQ(peers_->GainGameExperience(800), 11);
  const std::string notice = "오늘 밤 10시에 점검이 있어요.";
  enum { levelUp, notified, done } phase = levelUp;
  TMBPopupEvent_Type presenting = TMBPopupEvent_Type::None;
  std::vector<std::string> levelTexts, noticeTexts;
  int32_t playerLevel = 0;
  float heartX = 0, moneyX = 0;
  bool gemShown = true, levelClosed = false, noticeClosed = false;
  int framesLeft = 600;
  const RoadReport report = Run([&](int) {
    if (phase == levelUp) {
      auto* w = ActiveModal<TMBUIWindowLevelUp>();
      if (!w) return --framesLeft > 0;
      playerLevel = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Level();
      presenting = TMBControllerPopupEvent::instance->GetCurrentEventType();
      levelTexts = ShownTexts(w);
      heartX = w->rewards[0]->anchored_position().x;
      moneyX = w->rewards[1]->anchored_position().x;
      gemShown = w->rewards[2]->object().active_self();
      w->ConfirmControl()->Press();
      levelClosed = ActiveModal<TMBUIWindowLevelUp>() == nullptr;
      peers_->PushNotice(notice);
      phase = notified;
      return true;
    }
    if (phase == notified) {
      auto* w = ActiveModal<TMBUIWindowInGameNotice>();
      if (!w) return --framesLeft > 0;
      noticeTexts = ShownTexts(w);
      w->ConfirmControl()->Press();
      noticeClosed = ActiveModal<TMBUIWindowInGameNotice>() == nullptr;
      phase = done;
    }
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(playerLevel, 11);
  EXPECT_EQ(presenting, TMBPopupEvent_Type::LevelUpWindow) << "the level-up came through the popup queue";
  ASSERT_FALSE(levelTexts.empty()) << "the level-up window never showed";
  EXPECT_TRUE(Shows(levelTexts, "11"));
  EXPECT_TRUE(Shows(levelTexts, "1100" + TMBLocalization::Get("@CurrencyCode")))
      << ::testing::PrintToString(levelTexts);
  EXPECT_TRUE(Shows(levelTexts, TMBLocalization::Get("@LevelUpTitle")));
  EXPECT_FLOAT_EQ(heartX, -86);
  EXPECT_FLOAT_EQ(moneyX, 86);
  EXPECT_FALSE(gemShown) << "level 11 pays no gems";
  EXPECT_TRUE(levelClosed);
  ASSERT_FALSE(noticeTexts.empty()) << "the notice window never showed";
  EXPECT_TRUE(Shows(noticeTexts, notice)) << ::testing::PrintToString(noticeTexts);
  EXPECT_TRUE(Shows(noticeTexts, TMBLocalization::Get("@GlobalNoticeTitle")));
  for (const std::string& s : levelTexts) EXPECT_EQ(s.find('@'), std::string::npos) << s;
  EXPECT_TRUE(noticeClosed);
}

// The server holds the third attendance day unpaid: the log-in reports it, and once the house is on
// screen the attendance window opens through the popup queue on that day, the two days before it
// stamped and the day's five gems written under it. Its receive button asks the server for the day,
// which pays it once; the day is stamped and the window closes by itself, the purse showing the
// server's gems.
TEST_F(RunningClient, TheDaysAttendanceOpensAtLogInAndItsButtonCollectsIt) {
  peers_->SetAttendanceDay(3);
  const int cashBefore = nlohmann::json::parse(peers_->GameGarden()).value("cash", -1);
  ASSERT_GE(cashBefore, 0);
  enum { waiting, asked, done } phase = waiting;
  TMBPopupEvent_Type presenting = TMBPopupEvent_Type::None;
  std::vector<std::string> texts;
  std::string todayReward;
  int32_t shownDay = 0, clientCash = -1;
  bool todayMarked = false, earlierStamped = false, todayStampedBefore = true, laterStamped = true,
       receivable = false, stamped = false;
  StepBudget budget(60 * kFramesASecond);
  const RoadReport report = Run([&](int frame) {
    if (budget.Expired(frame)) return false;
    auto* w = ActiveModal<TMBUIWindowAttendance>();
    if (phase == waiting) {
      if (!w || !w->ConfirmControl()) return true;
      presenting = TMBControllerPopupEvent::instance->GetCurrentEventType();
      texts = ShownTexts(w);
      shownDay = w->today;
      const auto& day = w->cells[2];
      todayMarked = day.today->active_self();
      todayReward = day.reward->text();
      earlierStamped = w->cells[0].collected->active_self() && w->cells[1].collected->active_self();
      todayStampedBefore = day.collected->active_self();
      laterStamped = w->cells[3].collected->active_self();
      receivable = w->ConfirmControl()->interactable();
      w->ConfirmControl()->Press();
      phase = asked;
      return true;
    }
    if (phase == asked) {
      if (w) {
        stamped = stamped || w->cells[2].collected->active_self();
        return true;
      }
      clientCash = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
      phase = done;
    }
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_EQ(phase, done) << "stopped in phase " << phase;
  EXPECT_EQ(presenting, TMBPopupEvent_Type::AttendanceWindow) << "the window came through the popup queue";
  EXPECT_EQ(shownDay, 3);
  EXPECT_TRUE(todayMarked);
  EXPECT_EQ(todayReward, "5 보석");
  EXPECT_TRUE(earlierStamped);
  EXPECT_FALSE(todayStampedBefore);
  EXPECT_FALSE(laterStamped);
  EXPECT_TRUE(receivable);
  EXPECT_TRUE(Shows(texts, TMBLocalization::Get("@AttendanceTitle"))) << ::testing::PrintToString(texts);
  EXPECT_TRUE(stamped) << "the paid day is stamped before the window closes";
  std::vector<int32_t> askedDays;
  for (const auto& body : peers_->GameRequests(M_ReqPresentMe::MsgFieldNumber))
    askedDays.push_back(M_ReqPresentMe::ParseFrom(std::span<const uint8_t>(body))->Eventid());
  EXPECT_EQ(askedDays, std::vector<int32_t>{3}) << "one request, for the day shown";
  const int cashAfter = nlohmann::json::parse(peers_->GameGarden()).value("cash", -1);
  EXPECT_EQ(cashAfter, cashBefore + 5);
  EXPECT_EQ(clientCash, cashAfter);
}

struct NoticesSeen : TMBSubscriber {
  std::vector<std::string> texts;
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    texts.push_back(text);
  }
};

// The server says the account logged in elsewhere: the notice whose OK quits shows. A refusal of the
// player's next request arrives while it shows and waits behind it: the player still reads the first
// notice, and its OK quits the game.
TEST_F(RunningClient, ASecondNoticeWaitsForTheFirstAndTheFirstStillQuits) {
  constexpr int64_t kMomo = 903;
  NoticesSeen seen;
  TMBGlobalEventRouter* router = nullptr;
  std::string read;
  RunningDriver run;
  run.Add("the server pushes a duplicate session", [&](int) {
    router = TMBGlobalBinder::instance()->router();
    router->evt_NotifyPopupShow.Register({&seen, &NoticesSeen::Popup});
    peers_->PushDuplicateSession();
    return true;
  });
  run.Add("its notice shows; a request the server refuses goes out", [&](int) {
    if (!ActiveNotice()) return false;
    TMBGlobalBinder::instance()->Network()->ReqRewardGameCat(kMomo, 1);
    return true;
  });
  run.Add("the refusal arrives; the player reads the notice and presses its OK", [&](int frame) {
    auto* w = ActiveNotice();
    if (seen.texts.size() < 2 || !w || run.Since(frame) < 3) return false;
    read = w->Body() ? w->Body()->text() : std::string();
    w->ConfirmControl()->Press();
    return true;
  });
  run.Add("the game quits", [](int) { return false; });
  RoadOptions o = Options();
  o.playerReadsPopups = true;
  o.afterHouse = [&](int frame) {
    const bool more = run.Frame(frame);
    if (!more && router) router->evt_NotifyPopupShow.UnRegister({&seen, &NoticesSeen::Popup});
    return more;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.at, 3u) << "stopped at: " << run.failed << "; " << report.error;
  const std::string quitText = TMBLocalization::Get("@NetworkError_DuplicateSession");
  ASSERT_EQ(seen.texts.size(), 2u);
  EXPECT_EQ(seen.texts[0], quitText);
  // The label wraps the text at its spaces.
  auto words = [](std::string t) {
    std::erase_if(t, [](char c) { return c == ' ' || c == '\n'; });
    return t;
  };
  EXPECT_NE(words(read).find(words(quitText)), std::string::npos) << read;
  EXPECT_TRUE(report.quit) << "the first notice's OK quits";
}

}  // namespace
}  // namespace tmb::app::testing
