/*
 * Boots the client against scripted services and checks how a start that cannot finish ends: at
 * the retry prompt, in a quit, or silently when the boot object is destroyed. A test first plants
 * its trouble in the fixture (marker files beside the guest record, a queued service failure, a
 * content failure count, other settings), and only then calls LoadBoot. Until runs the boot up to
 * the awaited state, and the test answers the scripted dialog with 1 to retry or 2 to quit. The
 * fixture's counters then tell which stages ran.
 */
#include "account/platform/account_settings.h"
#include "tests/app/support/boot_fixture.h"

namespace tmb::app::testing {
namespace {

// Compares the whole wording, so a change to any of the prompt's texts fails the three tests that
// call this.
bool IsRetryPrompt(const ScriptedDialog::PromptSeen& p) {
  return p.id == "U12" && p.title == "연결 확인" && p.message == "연결과 기기의 저장 공간을 확인해 주세요." &&
         p.yes == "다시 시도" && p.no == "종료";
}

TEST_F(BootTest, EachFailingStageShowsTheRetryPromptAndARetryRunsTheWholePass) {
  struct Case {
    const char* name;
    std::function<void()> fail;
  };
  const std::vector<Case> cases = {
      {"account service down while a marker says sign-in is required",
       [&] {
         std::filesystem::create_directories(Record().parent_path());
         std::ofstream(Record().string() + ".linking") << "1";
         service_->FailNext("relay:options", 500, "{}");
       }},
      {"the account service's reply is for another environment",
       [&] {
         std::filesystem::create_directories(Record().parent_path());
         std::ofstream(Record().string() + ".member") << "p-someone";
         service_->FailNext("relay:options", 200,
                            R"({"google":true,"app":"tamblet-zurove","environment":"prod"})");
       }},
      {"the required content fails", [&] { content_failures_ = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EndProcess();
    // The wipe comes before c.fail(), so it cannot remove the markers a case plants.
    std::filesystem::remove_all(dir_ / "nobackup");
    NewProcess();
    c.fail();
    // Taken per case because the check below is relative: from 0, the failed pass makes it 1 and
    // the retry 2. A retry that resumed at the failed stage would stop at 1.
    int checks = updates_.Count("/v1/app/android-release");
    LoadBoot();
    ASSERT_TRUE(Until([&] { return dialog_->Prompting(); })) << "a failed stage must not hang the boot";
    ASSERT_EQ(dialog_->Prompts().size(), 1u);
    EXPECT_TRUE(IsRetryPrompt(dialog_->Prompts()[0]));
    EXPECT_FALSE(IntroLoaded());
    // The marker cases still need their sign-in after the retry; let the service be reachable and
    // drop the markers the way a fresh guest would have none.
    std::filesystem::remove(Record().string() + ".linking");
    std::filesystem::remove(Record().string() + ".member");
    dialog_->Answer(1);
    ASSERT_TRUE(Until([&] { return IntroLoaded(); })) << "retry ends at the intro";
    EXPECT_EQ(updates_.Count("/v1/app/android-release"), checks + 2)
        << "a retry starts with the package check";
    // Still one prompt: the planted failure was used up by the first pass, so the retry met none.
    EXPECT_EQ(dialog_->Prompts().size(), 1u);
    EXPECT_FALSE(engine::Application::QuitRequested());
  }
}

TEST_F(BootTest, ABrokenGuestRecordAsksAndQuittingFromThePromptEndsTheBoot) {
  std::filesystem::create_directories(Record().parent_path());
  std::ofstream(Record())
      << R"({"endpoint":"https://elsewhere/api/v1/game/request","guest":"p1","token":"x"})";
  LoadBoot();
  ASSERT_TRUE(Until([&] { return dialog_->Prompting(); }));
  EXPECT_TRUE(IsRetryPrompt(dialog_->Prompts().at(0)));
  dialog_->Answer(2);
  ASSERT_TRUE(Until([&] { return engine::Application::QuitRequested(); }));
  EXPECT_EQ(Outcome(), upd::CbtBootDriver::Outcome::Quit);
  EXPECT_FALSE(IntroLoaded());
  EXPECT_EQ(content_runs_, 0) << "no stage after the failed one ran";
  EXPECT_FALSE(CbtAccount::Showing());
}

TEST_F(BootTest, TearingTheBootDownWhilePromptingEndsSilently) {
  content_failures_ = 1;
  LoadBoot();
  ASSERT_TRUE(Until([&] { return dialog_->Prompting(); }));
  upd::CbtBootDriver* driver = driver_.get();
  ASSERT_NE(driver, nullptr);
  // Taken while the driver is alive, since Destroy needs the object and not the component.
  auto* object = &driver->object();
  rt_->Destroy(object);
  // There is no event to wait for when nothing should happen, so a fixed run of frames gives late
  // callbacks their chance to quit or load the intro.
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_FALSE(engine::Application::QuitRequested());
  EXPECT_FALSE(IntroLoaded());
  EXPECT_GE(dialog_->Hides(), 1) << "the dialog goes with the driver";
}

TEST_F(BootTest, AStageThatAnswersFalseQuitsWithoutTheLaterStages) {
  // A member who closes the chooser and picks "종료" answers false from the account stage.
  std::filesystem::create_directories(Record().parent_path());
  std::ofstream(Record().string() + ".member") << "p-someone";
  close_chooser_ = true;
  LoadBoot();
  ASSERT_TRUE(WaitFor("저장된 기록을 이어가려면 연결한 Google 계정으로 다시 로그인해 주세요."));
  EXPECT_EQ(reveals_, 1) << "the start-up cover goes before the sign-in";
  PressBack();
  ASSERT_TRUE(Until([&] { return engine::Application::QuitRequested(); }));
  EXPECT_EQ(content_runs_, 0);
  // A false answer is a decision and not a failure, so the boot quits without asking to retry.
  EXPECT_TRUE(dialog_->Prompts().empty());
  EXPECT_EQ(Outcome(), upd::CbtBootDriver::Outcome::Quit);
}

// The client is the settings' own (no factory): settings made for another package stop the account
// stage with their message, before the account service is asked anything.
TEST_F(BootTest, SettingsForAnotherPackageStopTheStartBeforeAnyAccountRequest) {
  CbtAccount::SetClientFactory({});
  // A copy with one field changed, so that the package alone can cause the mismatch.
  vyx::AccountGameSettings other = settings_;
  other.android_package = "com.tamblet.zurove.other";
  vyx::AccountGameSettings::Install(other);
  auto log = std::make_shared<engine::MemoryLogSink>();
  engine::Log::SetSink(log);
  LoadBoot();
  // Kept in a variable and asserted only after the log sink and the settings are put back: a
  // failing ASSERT_TRUE returns at once and would leave both installed for later tests.
  const bool prompted = Until([&] { return dialog_->Prompting(); });
  engine::Log::SetSink(nullptr);
  vyx::AccountGameSettings::Install(std::nullopt);
  ASSERT_TRUE(prompted);
  EXPECT_TRUE(IsRetryPrompt(dialog_->Prompts().at(0)));
  EXPECT_TRUE(log->Contains("Boot pass failed: Check VYX app, environment and Android package."));
  // rfind with position 0 matches only at the start: "account:x" gives 0 and fails, while
  // "relay:options" gives npos and passes.
  for (const std::string& call : service_->Calls()) EXPECT_NE(call.rfind("account:", 0), 0u) << call;
  EXPECT_FALSE(CbtAccount::Available());
  EXPECT_FALSE(IntroLoaded());
}

}  // namespace
}  // namespace tmb::app::testing
