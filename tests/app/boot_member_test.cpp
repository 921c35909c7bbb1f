/*
 * Drives the guest and member account flow through the booted app, with taps on the options window
 * and on boot notices, against a service whose requests are counted. Tests play as a guest first,
 * boot to the intro, then link that guest; several then end the process and start a new one to see
 * what the files under `dir_` and the service carry over. The chooser's behaviour and its count
 * live in fixture fields, so a test sets them before the boot or tap that opens the chooser.
 */
#include "tests/app/boot_fixture.h"

namespace tmb::app::testing {
namespace {

class BootMemberTest : public BootTest {
 protected:
  // From the options window: link the playing guest to the Google account `subject_`.
  void LinkFromOptions() {
    // A failed ASSERT in this helper returns from the helper only, not from the test that called
    // it. Tests that need the link therefore assert `Member()` themselves before they use the
    // ticket.
    CbtAccount::Manage([] {});
    Tap("Methods");
    ASSERT_TRUE(WaitFor("선택한 Google 계정에 지금 플레이하는 기록을 연결할까요?"));
    Tap("Confirm");
    ASSERT_TRUE(WaitFor("연결 완료"));
    EXPECT_TRUE(CbtAccount::Showing()) << "the back key belongs to the account screen now";
    Tap("Confirm");
    // Both the overlay and the account screen must be gone, since the callers go straight on to
    // end the process, log out or move the clock.
    ASSERT_TRUE(Until([&] { return Overlay() == nullptr && !CbtAccount::Showing(); }));
  }
};

TEST_F(BootMemberTest, LinkingAGuestThenStartingAsAReturningMember) {
  // `guest.first` is the player's identity and `guest.second` the token that goes out as the
  // bearer header.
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
  // Linking has already opened the chooser in the first process, so the count restarts here to
  // cover this boot alone.
  choosers_ = 0;
  BootToIntro();
  EXPECT_TRUE(CbtAccount::Member());
  EXPECT_EQ(choosers_, 0);
  EXPECT_EQ(reveals_, 0);
  std::string identity, credential;
  // `Read` returns true when it changed the strings passed in. Empty ones are filled with the
  // member's identity and a 43-character credential, and the same call repeated finds them current
  // and returns false.
  EXPECT_TRUE(SessionAccount::Current().Read(Record().string(), identity, credential));
  EXPECT_EQ(identity, guest.first);
  EXPECT_EQ(credential.size(), 43u);
  EXPECT_FALSE(SessionAccount::Current().Read(Record().string(), identity, credential)) << "nothing changed";
  // An identity that is neither empty nor the member's own is refused with an exception, not
  // overwritten.
  std::string other = "another-player";
  EXPECT_THROW(SessionAccount::Current().Read(Record().string(), other, credential), vyx::InvalidOperationError);
  // The resume writer leaves the guest record alone while a member plays.
  std::string before = ReadText(Record());
  // The last argument has the same 43 characters as a real credential, so its length is no reason
  // for the record to stay unchanged.
  CbtAccount::PersistResume(Record(), "x", "y", std::string(43, 'z'));
  EXPECT_EQ(ReadText(Record()), before);
}

TEST_F(BootMemberTest, LogOutThenTheNextStartAsksForTheLinkedAccount) {
  PlayAsGuest();
  BootToIntro();
  LinkFromOptions();
  ASSERT_TRUE(CbtAccount::Member());
  // The token is copied out before the log-out, because the member's ticket is what the log-out
  // ends.
  std::string token = CbtAccount::CurrentTicket()->token;
  bool done = false;
  CbtAccount::LogOut([&] { done = true; });
  // This call follows with no frame in between, so the first log-out is still running. Its
  // callback must not run, and the single `relay:logout` below shows that it sent nothing either.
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

  // Set only after linking, which needs a chooser that answers. `LoadBoot` is used because this
  // start stops at the notice and doesn't reach the intro.
  close_chooser_ = true;
  choosers_ = 0;
  LoadBoot();
  ASSERT_TRUE(WaitFor("저장된 기록을 이어가려면 연결한 Google 계정으로 다시 로그인해 주세요."));
  EXPECT_TRUE(Shows("다시 로그인"));
  EXPECT_TRUE(Shows("종료"));
  // "다시 로그인" opens the chooser again; closing it brings the notice back.
  Tap("Confirm");
  // The boot opened the first chooser and the tap the second. Waiting for the count of 2 as well
  // as the text keeps the first notice from passing for the one that comes back.
  ASSERT_TRUE(Until([&] { return choosers_ == 2 && Shows("계정 확인"); })) << choosers_ << OverlayText();
  Tap("Cancel");
  ASSERT_TRUE(Until([&] { return engine::Application::QuitRequested(); }));
  EXPECT_EQ(Outcome(), upd::CbtBootDriver::Outcome::Quit);
  EXPECT_TRUE(dialog_->Prompts().empty()) << "answering the account's own question is no failure";
  EXPECT_FALSE(IntroLoaded());
}

TEST_F(BootMemberTest, SwitchingToALinkedRecordTakesEffectAtTheNextStart) {
  // Another device linked its guest to the Google account first.
  auto first = PlayAsGuest();
  BootToIntro();
  google_subject_ = "google-home";
  LinkFromOptions();
  // The process ends before its directories are removed, so the next one finds nothing of the
  // first guest. The service still holds that guest's link to `google-home`.
  EndProcess();
  // This device: a fresh install playing as a new guest.
  std::filesystem::remove_all(dir_ / "nobackup");
  std::filesystem::remove_all(dir_ / "persist");
  std::filesystem::remove_all(dir_ / "files");
  NewProcess();
  auto second = PlayAsGuest();
  BootToIntro();
  ASSERT_FALSE(CbtAccount::Member());

  CbtAccount::Manage([] {});
  Tap("GuestLogin");
  ASSERT_TRUE(WaitFor("현재 게스트 기록은 합쳐지지 않습니다."));
  Tap("Confirm");
  ASSERT_TRUE(WaitFor("게임을 다시 열어 계정 확인을 마쳐 주세요."));
  // Until the restart, this file names the guest being left behind, and the player is not yet a
  // member.
  EXPECT_EQ(ReadText(CbtAccount::Returning()), second.first);
  Tap("Confirm");
  ASSERT_TRUE(Until([&] { return engine::Application::QuitRequested(); }));
  EXPECT_FALSE(CbtAccount::Member());

  EndProcess();
  NewProcess();
  BootToIntro();
  ASSERT_TRUE(CbtAccount::Member());
  // The ticket and the marker now name the first guest, not the second one that was playing on
  // this device.
  EXPECT_EQ(CbtAccount::CurrentTicket()->guest, first.first) << "the Google account's own record";
  EXPECT_EQ(ReadText(CbtAccount::Marker()), first.first);
  EXPECT_FALSE(Exists(CbtAccount::Returning()));
  EXPECT_EQ(service_->Last("relay:enter")->Header("authorization"), "") << "the old guest's token stays out";
}

TEST_F(BootMemberTest, LinkingToAnAccountWithItsOwnRecordKeepsTheGuest) {
  auto first = PlayAsGuest();
  BootToIntro();
  google_subject_ = "google-taken";
  LinkFromOptions();
  EndProcess();
  std::filesystem::remove_all(dir_ / "nobackup");
  std::filesystem::remove_all(dir_ / "persist");
  std::filesystem::remove_all(dir_ / "files");
  NewProcess();
  PlayAsGuest();
  BootToIntro();

  CbtAccount::Manage([] {});
  Tap("Methods");
  // The service refuses to link a Google account that already has a record of its own.
  ASSERT_TRUE(WaitFor("로그인을 마치지 못했어요. 기존 게임 기록은 그대로입니다.")) << OverlayText();
  Tap("Confirm");
  ASSERT_TRUE(Until([&] { return Overlay() == nullptr && !CbtAccount::Showing(); }));
  EXPECT_FALSE(CbtAccount::Member());
  // A refused link must leave neither the in-progress file nor a member marker behind, so the
  // device stays a plain guest's.
  EXPECT_FALSE(Exists(CbtAccount::InProgress()));
  EXPECT_FALSE(Exists(CbtAccount::Marker()));
}

TEST_F(BootMemberTest, TheTicketIsRenewedShortlyBeforeItExpires) {
  engine::ScopedLogCapture log;
  PlayAsGuest();
  BootToIntro();
  LinkFromOptions();
  ASSERT_TRUE(CbtAccount::Member());
  // A copy, because a renewal replaces the current ticket and the old token and expiry are
  // compared afterwards.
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
  ASSERT_TRUE(Until([&] { return CbtAccount::CurrentTicket()->token != ticket.token; }, 2000));
  EXPECT_EQ(service_->Count("relay:enter"), enters + 1);
  EXPECT_GT(CbtAccount::CurrentTicket()->expires_at, ticket.expires_at);
  // The session takes the new token on its next frame.
  std::string identity = ticket.guest, credential = ticket.token;
  // The strings hold the old token, so `Read` reports a change and puts the renewed one in its
  // place.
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
  // 30 seconds before the expiry is inside the renewal window, so the next check sends the request
  // that `FailNext` answers with 503.
  wall_->SetUnixSeconds(ticket.expires_at - 30);
  rt_->StepFor(10.0);
  ASSERT_TRUE(Until([&] { return service_->Count("relay:enter") == enters + 1; }, 2000));
  // The count rises when the request arrives, which can be before the client has handled the
  // answer. The wait for `next_check()` lets the failure be taken in before the quiet second is
  // measured.
  ASSERT_TRUE(Until([&] { return !CbtAccount::CurrentObject() || CbtAccount::CurrentObject()->next_check() > 0; }));
  for (int i = 0; i < 60; ++i) Frame();  // one second: no second try yet
  EXPECT_EQ(service_->Count("relay:enter"), enters + 1);
  EXPECT_EQ(CbtAccount::CurrentTicket()->token, ticket.token) << "the old ticket stays until a renewal works";
  rt_->StepFor(10.0);
  ASSERT_TRUE(Until([&] { return CbtAccount::CurrentTicket()->token != ticket.token; }, 2000));
  EXPECT_EQ(service_->Count("relay:enter"), enters + 2);
  EXPECT_TRUE(log.Contains("Ticket renewal failed: unavailable")) << "the failure is logged by its word";
  EXPECT_FALSE(log.Contains(ticket.token));
}

}  // namespace
}  // namespace tmb::app::testing
