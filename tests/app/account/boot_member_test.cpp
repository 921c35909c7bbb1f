#include <functional>

#include "tests/app/support/boot_fixture.h"

namespace tmb::app::testing {
namespace {

class BootMemberTest : public BootTest {
 protected:
  // From the options window: link the playing guest to the Google account `subject_`.
  void LinkFromOptions() {
    CbtAccount::Manage([] {});
    Tap("Methods");
    ASSERT_TRUE(WaitFor("선택한 Google 계정에 지금 플레이하는 기록을 연결할까요?"));
    Tap("Confirm");
    ASSERT_TRUE(WaitFor("연결 완료"));
    EXPECT_TRUE(CbtAccount::Showing()) << "the back key belongs to the account screen now";
    Tap("Confirm");
    ASSERT_TRUE(Until([&] { return Overlay() == nullptr && !CbtAccount::Showing(); }));
  }
  // The options window's "계정 관리" once the previous flow has let go: a call while one runs is dropped.
  void OpenManage() {
    ASSERT_TRUE(Until([&] {
      if (Overlay() == nullptr) CbtAccount::Manage([] {});
      return Overlay() != nullptr;
    }));
  }
  // Another device already linked its guest to `subject`; this one is a fresh install playing as a
  // new guest. Returns the other device's player.
  std::pair<std::string, std::string> LinkedElsewhere(const std::string& subject) {
    auto first = PlayAsGuest();
    BootToIntro();
    google_subject_ = subject;
    LinkFromOptions();
    EndProcess();
    std::filesystem::remove_all(dir_ / "nobackup");
    std::filesystem::remove_all(dir_ / "persist");
    std::filesystem::remove_all(dir_ / "files");
    NewProcess();
    return first;
  }
  // From the options window: the guest `guest` gives way to the Google account's own record, which
  // is played only from the next start, so the app ends. `warned` runs while the warning that the
  // guest's record is not merged shows.
  void SwitchToLinkedRecord(const std::string& guest, const std::function<void()>& warned = {}) {
    Tap("GuestLogin");
    ASSERT_TRUE(WaitFor("현재 게스트 기록은 합쳐지지 않습니다.")) << OverlayText();
    if (warned) warned();
    Tap("Confirm");
    ASSERT_TRUE(WaitFor("게임을 다시 열어 계정 확인을 마쳐 주세요.")) << OverlayText();
    EXPECT_EQ(ReadText(CbtAccount::Returning()), guest);
    EXPECT_FALSE(Exists(CbtAccount::Marker()));
    EXPECT_FALSE(CbtAccount::Member()) << "the switch takes effect only at the next start";
    Tap("Confirm");
    ASSERT_TRUE(Until([&] { return engine::Application::QuitRequested(); }));
  }
  // From the options window: the service refuses to link a Google account that already has a record
  // of its own, and the guest plays on.
  void LinkRefused() {
    Tap("Methods");
    ASSERT_TRUE(WaitFor("로그인을 마치지 못했어요. 기존 게임 기록은 그대로입니다.")) << OverlayText();
    Tap("Confirm");
    ASSERT_TRUE(Until([&] { return Overlay() == nullptr && !CbtAccount::Showing(); }));
    EXPECT_FALSE(CbtAccount::Member());
    EXPECT_FALSE(Exists(CbtAccount::InProgress()));
    EXPECT_FALSE(Exists(CbtAccount::Marker()));
  }
};

TEST_F(BootMemberTest, LinkingAGuestThenStartingAsAReturningMember) {
  auto guest = PlayAsGuest();
  BootToIntro();
  google_subject_ = "google-link";
  LinkFromOptions();
  ASSERT_TRUE(CbtAccount::Member());
  EXPECT_EQ(CbtAccount::CurrentTicket()->guest, guest.first) << "the guest's own record was linked";
  EXPECT_EQ(ReadText(CbtAccount::Marker()), guest.first);
  EXPECT_FALSE(Exists(CbtAccount::InProgress()));
  EXPECT_EQ(service_->ProvidersOf(service_->AccountOfSubject("google", "google-link")),
            std::vector<std::string>{"google"});
  auto enter = service_->Last("relay:enter");
  ASSERT_TRUE(enter);
  EXPECT_EQ(enter->Header("authorization"), "Bearer " + guest.second) << "enter names the guest player";

  // The next start restores the stored session and enters without asking anything.
  EndProcess();
  NewProcess();
  choosers_ = 0;
  BootToIntro();
  EXPECT_TRUE(CbtAccount::Member());
  EXPECT_EQ(choosers_, 0);
  EXPECT_EQ(reveals_, 0);
  std::string identity, credential;
  EXPECT_TRUE(SessionAccount::Current().Read(Record().string(), identity, credential));
  EXPECT_EQ(identity, guest.first);
  EXPECT_EQ(credential.size(), 43u);
  EXPECT_FALSE(SessionAccount::Current().Read(Record().string(), identity, credential)) << "nothing changed";
  std::string other = "another-player";
  EXPECT_THROW(SessionAccount::Current().Read(Record().string(), other, credential),
               vyx::InvalidOperationError);
  // The resume writer leaves the guest record alone while a member plays.
  std::string before = ReadText(Record());
  CbtAccount::PersistResume(Record(), "x", "y", std::string(43, 'z'));
  EXPECT_EQ(ReadText(Record()), before);
}

TEST_F(BootMemberTest, LogOutThenTheNextStartAsksForTheLinkedAccount) {
  PlayAsGuest();
  BootToIntro();
  LinkFromOptions();
  ASSERT_TRUE(CbtAccount::Member());
  std::string token = CbtAccount::CurrentTicket()->token;
  bool done = false;
  CbtAccount::LogOut([&] { done = true; });
  CbtAccount::LogOut([&] { ADD_FAILURE() << "a second log-out while one runs is dropped"; });
  ASSERT_TRUE(Until([&] { return done; }));
  EXPECT_FALSE(CbtAccount::Member());
  EXPECT_EQ(service_->Count("relay:logout"), 1);
  EXPECT_EQ(service_->Last("relay:logout")->Header("authorization"), "Bearer " + token);
  EXPECT_TRUE(Exists(CbtAccount::Marker())) << "the member marker outlives a log-out";

  // Without a session the linked account must sign in again; the cover is lifted first.
  EndProcess();
  NewProcess();
  choosers_ = 0;
  BootToIntro();
  EXPECT_EQ(reveals_, 1);
  EXPECT_EQ(choosers_, 1);
  EXPECT_TRUE(CbtAccount::Member());
}

TEST_F(BootMemberTest, ClosingTheChooserOffersSignInAgainOrQuitting) {
  PlayAsGuest();
  BootToIntro();
  LinkFromOptions();
  bool done = false;
  CbtAccount::LogOut([&] { done = true; });
  ASSERT_TRUE(Until([&] { return done; }));
  EndProcess();
  NewProcess();

  close_chooser_ = true;
  choosers_ = 0;
  LoadBoot();
  ASSERT_TRUE(WaitFor("저장된 기록을 이어가려면 연결한 Google 계정으로 다시 로그인해 주세요."));
  EXPECT_TRUE(Shows("다시 로그인"));
  EXPECT_TRUE(Shows("종료"));
  // "다시 로그인" opens the chooser again; closing it brings the notice back.
  Tap("Confirm");
  ASSERT_TRUE(Until([&] { return choosers_ == 2 && Shows("계정 확인"); })) << choosers_ << OverlayText();
  Tap("Cancel");
  ASSERT_TRUE(Until([&] { return engine::Application::QuitRequested(); }));
  EXPECT_EQ(Outcome(), upd::CbtBootDriver::Outcome::Quit);
  EXPECT_TRUE(dialog_->Prompts().empty()) << "answering the account's own question is no failure";
  EXPECT_FALSE(IntroLoaded());
}

TEST_F(BootMemberTest, SwitchingToALinkedRecordTakesEffectAtTheNextStart) {
  auto first = LinkedElsewhere("google-home");
  auto second = PlayAsGuest();
  BootToIntro();
  ASSERT_FALSE(CbtAccount::Member());

  CbtAccount::Manage([] {});
  ASSERT_NO_FATAL_FAILURE(SwitchToLinkedRecord(second.first));
  EXPECT_FALSE(CbtAccount::Member());

  EndProcess();
  NewProcess();
  BootToIntro();
  ASSERT_TRUE(CbtAccount::Member());
  EXPECT_EQ(CbtAccount::CurrentTicket()->guest, first.first) << "the Google account's own record";
  EXPECT_EQ(ReadText(CbtAccount::Marker()), first.first);
  EXPECT_FALSE(Exists(CbtAccount::Returning()));
  EXPECT_EQ(service_->Last("relay:enter")->Header("authorization"), "") << "the old guest's token stays out";
}

TEST_F(BootMemberTest, LinkingToAnAccountWithItsOwnRecordKeepsTheGuest) {
  LinkedElsewhere("google-taken");
  PlayAsGuest();
  BootToIntro();

  CbtAccount::Manage([] {});
  LinkRefused();
}

TEST_F(BootMemberTest, ARefusedLinkThenReturningToTheExistingRecordPlaysThatRecordNextStart) {
  auto home = LinkedElsewhere("google-home");
  auto guest = PlayAsGuest();
  BootToIntro();
  ASSERT_FALSE(CbtAccount::Member());

  // Linking to the Google account that already carries a record is refused; the guest stays.
  OpenManage();
  ASSERT_NO_FATAL_FAILURE(LinkRefused());
  auto profile = CbtAccount::CurrentObject()->client()->Profile();
  ASSERT_TRUE(profile && profile->Guest()) << "the link made a guest account to link";
  EXPECT_EQ(profile->PlayerRef(), guest.first);
  int guest_logouts = service_->Count("account:sessions/logout");

  // Returning to that record instead: the guest account's session goes first, then the switch.
  OpenManage();
  ASSERT_NO_FATAL_FAILURE(SwitchToLinkedRecord(
      guest.first, [&] { EXPECT_EQ(service_->Count("account:sessions/logout"), guest_logouts + 1); }));
  const std::string record = ReadText(Record());

  EndProcess();
  NewProcess();
  choosers_ = 0;
  int enters = service_->Count("relay:enter");
  BootToIntro();
  EXPECT_TRUE(IntroLoaded());
  EXPECT_EQ(choosers_, 0) << "the stored session enters without asking";
  EXPECT_EQ(reveals_, 0);
  ASSERT_TRUE(CbtAccount::Member());
  EXPECT_EQ(CbtAccount::CurrentTicket()->guest, home.first)
      << "the existing record is played, not the guest's";
  EXPECT_EQ(CbtAccount::CurrentTicket()->token.size(), 43u);
  EXPECT_EQ(service_->Count("relay:enter"), enters + 1);
  EXPECT_EQ(service_->Last("relay:enter")->Header("authorization"), "") << "the old guest's token stays out";
  EXPECT_EQ(ReadText(CbtAccount::Marker()), home.first);
  EXPECT_FALSE(Exists(CbtAccount::Returning()));
  EXPECT_FALSE(Exists(CbtAccount::InProgress()));
  // The guest's record stays on the device untouched, and the member's play doesn't overwrite it.
  EXPECT_EQ(ReadText(Record()), record);
  CbtAccount::PersistResume(Record(), account_server_->Origin() + "/api/v1/game/request", home.first,
                            CbtAccount::CurrentTicket()->token);
  EXPECT_EQ(ReadText(Record()), record);
  // The connection is handed the existing record's identity and ticket.
  std::string identity, credential;
  EXPECT_TRUE(SessionAccount::Current().Read(Record().string(), identity, credential));
  EXPECT_EQ(identity, home.first);
  EXPECT_EQ(credential, CbtAccount::CurrentTicket()->token);
  std::string stale = guest.first;
  EXPECT_THROW(SessionAccount::Current().Read(Record().string(), stale, credential),
               vyx::InvalidOperationError)
      << "a connection still running as the guest is refused, not switched";

  // A later start is the same member again.
  EndProcess();
  NewProcess();
  BootToIntro();
  ASSERT_TRUE(CbtAccount::Member());
  EXPECT_EQ(CbtAccount::CurrentTicket()->guest, home.first);
}

TEST_F(BootMemberTest, ASwitchWhoseConfirmationIsLostEndsTheAppAndTheNextStartIsTheGuestAgain) {
  auto home = LinkedElsewhere("google-home");
  auto guest = PlayAsGuest();
  BootToIntro();
  const std::string record = ReadText(Record());

  // The confirmation may or may not have reached the service: the app can only be reopened.
  service_->FailNext("account:attempts/confirm", 503, "{}");
  OpenManage();
  ASSERT_NO_FATAL_FAILURE(SwitchToLinkedRecord(guest.first));
  EXPECT_FALSE(CbtAccount::Member());

  // Nothing of the Google account was kept: the next start drops the switch and plays the guest.
  EndProcess();
  NewProcess();
  choosers_ = 0;
  int enters = service_->Count("relay:enter");
  BootToIntro();
  EXPECT_FALSE(CbtAccount::Member());
  EXPECT_FALSE(CbtAccount::CurrentTicket());
  EXPECT_EQ(choosers_, 0);
  EXPECT_EQ(service_->Count("relay:enter"), enters) << "no record was entered";
  EXPECT_FALSE(Exists(CbtAccount::Returning()));
  EXPECT_FALSE(Exists(CbtAccount::Marker()));
  EXPECT_EQ(ReadText(Record()), record);
  ASSERT_TRUE(CbtAccount::Guest());
  EXPECT_EQ(CbtAccount::Guest()->guest, guest.first);
  EXPECT_NE(CbtAccount::Guest()->guest, home.first);
}

TEST_F(BootMemberTest, TheTicketIsRenewedShortlyBeforeItExpires) {
  engine::ScopedLogCapture log;
  PlayAsGuest();
  BootToIntro();
  LinkFromOptions();
  ASSERT_TRUE(CbtAccount::Member());
  auto ticket = *CbtAccount::CurrentTicket();
  int enters = service_->Count("relay:enter");
  // Well before the expiry nothing is sent, however many checks pass.
  wall_->SetUnixSeconds(ticket.expires_at - 120);
  rt_->StepFor(30.0);
  Frame();
  EXPECT_EQ(service_->Count("relay:enter"), enters);
  // From 55 seconds before it on, the next check renews it.
  wall_->SetUnixSeconds(ticket.expires_at - 55);
  rt_->StepFor(10.0);
  ASSERT_TRUE(Until([&] { return CbtAccount::CurrentTicket()->token != ticket.token; }));
  EXPECT_EQ(service_->Count("relay:enter"), enters + 1);
  EXPECT_GT(CbtAccount::CurrentTicket()->expires_at, ticket.expires_at);
  // The session takes the new token on its next frame.
  std::string identity = ticket.guest, credential = ticket.token;
  EXPECT_TRUE(SessionAccount::Current().Read(Record().string(), identity, credential));
  EXPECT_EQ(credential, CbtAccount::CurrentTicket()->token);
  // Neither ticket reaches the log, at any level.
  EXPECT_FALSE(log.Contains(ticket.token));
  EXPECT_FALSE(log.Contains(CbtAccount::CurrentTicket()->token));
}

TEST_F(BootMemberTest, AFailedRenewalIsTriedAgainTenSecondsLater) {
  engine::ScopedLogCapture log;
  PlayAsGuest();
  BootToIntro();
  LinkFromOptions();
  auto ticket = *CbtAccount::CurrentTicket();
  int enters = service_->Count("relay:enter");
  service_->FailNext("relay:enter", 503, "{}");
  wall_->SetUnixSeconds(ticket.expires_at - 30);
  rt_->StepFor(10.0);
  ASSERT_TRUE(Until([&] { return service_->Count("relay:enter") == enters + 1; }));
  ASSERT_TRUE(
      Until([&] { return !CbtAccount::CurrentObject() || CbtAccount::CurrentObject()->next_check() > 0; }));
  for (int i = 0; i < 60; ++i) Frame();  // one second: no second try yet
  EXPECT_EQ(service_->Count("relay:enter"), enters + 1);
  EXPECT_EQ(CbtAccount::CurrentTicket()->token, ticket.token) << "the old ticket stays until a renewal works";
  rt_->StepFor(10.0);
  ASSERT_TRUE(Until([&] { return CbtAccount::CurrentTicket()->token != ticket.token; }));
  EXPECT_EQ(service_->Count("relay:enter"), enters + 2);
  EXPECT_TRUE(log.Contains("Ticket renewal failed: unavailable")) << "the failure is logged by its word";
  EXPECT_FALSE(log.Contains(ticket.token));
}

}  // namespace
}  // namespace tmb::app::testing
