// The general windows of the running client: what the game server sends opens them through the
// popup event queue or the modal window queue, and the player reads and closes them.

#include <algorithm>
#include <chrono>
#include <ostream>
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
#include "protocol/messages_fwd.tmb.h"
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

// The same, whatever line breaks the labels put at the text's spaces.
bool ShowsWords(const std::vector<std::string>& texts, std::string part) {
  auto words = [](std::string t) {
    std::erase_if(t, [](char c) { return c == ' ' || c == '\n'; });
    return t;
  };
  part = words(part);
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return words(t).find(part) != std::string::npos; });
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

// The operators' start-up notices follow the log-in as server properties. Once the house shows (the
// tutorial done), each notice whose dates hold now opens in turn through the popup queue: of a notice
// in level ranges only the line of the player's level 10 (the range from 1 to 9 left out), a notice of
// one line whole; one whose dates are over opens nothing. The connection lost and won back (over TCP),
// the log-in is followed by the same list, and no notice opens again: only the run's first list shows.
TEST_F(RunningClient, TheStartUpNoticesOfTheLogInOpenInTurnAndTheNextLogInShowsNoneAgain) {
  const double now = peers_->AdvanceGameClock(0);
  const std::string early = "새싹 집사님을 위한 안내", greeting = "열 살 나무집을 축하해요",
                    whole = "주말에는 선물이 두 배", over = "지난주의 공지";
  // A text notice of every hour and weekday, shown from `from` to `to`.
  auto notice = [](int32_t seqid, std::string value, double from, double to) {
    GameStartUpNotice n;
    n.seqid = seqid;
    n.key = "NOTICE";
    n.value = std::move(value);
    n.fromDate = from;
    n.toDate = to;
    return n;
  };
  ASSERT_TRUE(peers_->SetGameStartUpNotices({
      notice(71, "1;9;" + early + "\n10;20;" + greeting, now - 3600, now + 3600),
      notice(72, over, now - 7200, now - 60),
      notice(73, whole, now - 3600, now + 3600),
  }));
  RunningDriver run(60 * kFramesASecond);
  // The notices open over the house before it takes touches.
  run.waitForInput = false;
  EventCount restored;
  std::vector<std::vector<std::string>> shown;
  std::vector<TMBPopupEvent_Type> presenting;
  // A notice showing that was not read yet: its texts are kept and its close button pressed.
  auto readNotice = [&] {
    auto* w = ActiveModal<TMBUIWindowNotice>();
    if (!w || w->Closing() || !w->ConfirmControl()) return false;
    presenting.push_back(TMBControllerPopupEvent::instance->GetCurrentEventType());
    shown.push_back(ShownTexts(w));
    return PressShown(w->ConfirmControl());
  };
  run.Add("the first notice opens and is closed", [&](int) {
    TMBGlobalBinder::instance()->router()->evt_SessionRestored.Register({&restored, &EventCount::On});
    return readNotice();
  });
  run.Add("the next notice opens and is closed", [&](int) {
    auto* w = ActiveModal<TMBUIWindowNotice>();
    return (!w || w->Closing()) ? false : readNotice();
  });
  run.Add("no other notice follows", [&](int frame) {
    auto* w = ActiveModal<TMBUIWindowNotice>();
    if (w && !w->Closing()) run.Stop("a third notice opened");
    return run.Since(frame) > 2 * kFramesASecond;
  });
  bool dropped = false;
  run.Add("the connection drops and comes back", [&](int) {
    // Cut once the quests the house's opening started are answered: an unanswered start is asked again
    // after the reconnect and refused, which is the reconnect's matter, not the notices'.
    if (!dropped) {
      if (!StartsAnswered(*peers_)) return false;
      peers_->DropGameConnections();
      dropped = true;
    }
    return restored.n > 0;
  });
  run.Add("no notice opens after the next log-in", [&](int frame) {
    auto* w = ActiveModal<TMBUIWindowNotice>();
    if (w && !w->Closing()) run.Stop("a notice opened again after the reconnect");
    return run.Since(frame) > 3 * kFramesASecond;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); }, false);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);
  EXPECT_TRUE(run.Done());
  ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
  EXPECT_TRUE(ShowsWords(shown[0], greeting)) << ::testing::PrintToString(shown[0]);
  EXPECT_FALSE(ShowsWords(shown[0], early)) << "the line for levels 1 to 9 is not the player's";
  EXPECT_TRUE(ShowsWords(shown[1], whole)) << ::testing::PrintToString(shown[1]);
  for (const auto& texts : shown) EXPECT_FALSE(ShowsWords(texts, over)) << "a notice whose dates are over";
  EXPECT_EQ(presenting, (std::vector<TMBPopupEvent_Type>(2, TMBPopupEvent_Type::StartUpNoticeWindow)))
      << "each came through the popup queue";
  EXPECT_EQ(Received(*peers_, msgid::M_ReqLogin), 2u) << "the reconnect logged in again";
}

// A log-in the game server refuses, and how the intro tells it.
struct LogInRefusal {
  int32_t result;
  const char* titleKey;
  const char* bodyKey;
  bool bodyCarriesCode;  // the text followed by the result's number
};

void PrintTo(const LogInRefusal& r, std::ostream* os) {
  *os << "log-in result " << r.result;
}

class LogInRefused : public RunningClient, public ::testing::WithParamInterface<LogInRefusal> {};

// The game server refuses the log-in: the intro shows the refusal's popup, its title and text as the
// result says (a banned account's text with its number, the maintenance under its own title, any other
// failure the log-in failure's text with its number), and its OK quits; nothing of the house is asked
// for, and the refused log-in is not tried again.
TEST_P(LogInRefused, TheIntroShowsTheRefusalsPopupAndItsOKQuits) {
  const LogInRefusal& refusal = GetParam();
  ASSERT_TRUE(peers_->RefuseGameLogIn(refusal.result));
  RoadOptions o = Options();
  o.playerReadsEarlyPopups = true;
  std::vector<std::string> texts;
  bool pressed = false;
  int frame = 0;
  StepBudget budget(60 * kFramesASecond);
  o.eachFrame = [&] {
    if (pressed) return true;
    if (budget.Expired(frame++)) return false;
    TMBUIWindowNotify* w = ActiveNotice();
    if (!w) return true;
    texts = ShownTexts(w);
    pressed = PressShown(w->ConfirmControl());
    return true;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  EXPECT_FALSE(report.houseBuilt);
  ASSERT_TRUE(pressed) << "no popup to read: " << report.error << "\n" << Steps(report);
  EXPECT_TRUE(report.quit) << "the popup's OK quits: " << report.error;
  EXPECT_TRUE(ShowsWords(texts, TMBLocalization::Get(refusal.titleKey))) << ::testing::PrintToString(texts);
  const std::string body = TMBLocalization::Get(refusal.bodyKey) +
                           (refusal.bodyCarriesCode ? std::to_string(refusal.result) : std::string());
  EXPECT_TRUE(ShowsWords(texts, body)) << body << " in " << ::testing::PrintToString(texts);
  EXPECT_EQ(Received(*peers_, msgid::M_ReqLogin), 1u) << "a refused log-in is not tried again";
  EXPECT_EQ(Received(*peers_, msgid::M_ReqGetTreelist), 0u) << "nothing of the house is asked for";
}

INSTANTIATE_TEST_SUITE_P(
    Results, LogInRefused,
    ::testing::Values(LogInRefusal{11, "@GlobalPopupTitle", "@NetworkError_Blocked", true},
                      LogInRefusal{8, "@Service_MaintenenceTitle", "@NetworkError_Maintenence", false},
                      LogInRefusal{6, "@GlobalPopupTitle", "@NetworkError_InvalidVersion", false},
                      LogInRefusal{5, "@GlobalPopupTitle", "@NetworkError_LoginFailed", true}),
    [](const ::testing::TestParamInfo<LogInRefusal>& info) {
      return "Result" + std::to_string(info.param.result);
    });

// The operators log the account out: the notice says so, and its OK quits the game.
TEST_F(RunningClient, AnOperatorsLogOutShowsItsNoticeWhoseOKQuits) {
  std::vector<std::string> texts;
  RunningDriver run;
  run.Add("the server pushes the operators' log-out", [&](int) {
    peers_->PushAdminLogout();
    return true;
  });
  run.Add("its notice shows and the player presses its OK", [&](int) {
    auto* w = ActiveNotice();
    if (!w) return false;
    texts = ShownTexts(w);
    return PressShown(w->ConfirmControl());
  });
  run.Add("the game quits", [](int) { return false; });
  RoadOptions o = Options();
  o.playerReadsPopups = true;
  o.afterHouse = [&](int frame) { return run.Frame(frame); };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.at, 2u) << "stopped at: " << run.failed << "; " << report.error;
  EXPECT_TRUE(ShowsWords(texts, TMBLocalization::Get("@GlobalPopupTitle")))
      << ::testing::PrintToString(texts);
  EXPECT_TRUE(ShowsWords(texts, TMBLocalization::Get("@NetworkError_LogoutFromAdmin")))
      << ::testing::PrintToString(texts);
  EXPECT_TRUE(report.quit) << "its OK quits";
}

}  // namespace
}  // namespace tmb::app::testing
