/*
 * Checks the application state shared by the whole process: pause, focus and quit notices, the
 * platform and other settings, and the return to defaults. That state is static, so the fixture
 * resets it before and after each test. Notices go out two ways, to components living in a Runtime
 * through their virtual methods and to callbacks registered by id, and the tests follow both
 * through a log of words in call order.
 */
#include "engine/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime.h"

namespace engine {
namespace {

class Notices : public ComponentOf<Notices> {
 public:
  // Borrowed from the test and null until set. The methods below use it unchecked, so it must be
  // set before the first call that sends a notice.
  std::vector<std::string>* log = nullptr;
  void OnApplicationPause(bool paused) override { log->push_back(paused ? "pause" : "resume"); }
  void OnApplicationFocus(bool focused) override { log->push_back(focused ? "focus" : "blur"); }
  void OnApplicationQuit() override { log->push_back("quit"); }
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { Application::Reset(); }
  void TearDown() override { Application::Reset(); }
};

TEST_F(ApplicationTest, NoticesReachComponentsOnceAndQuitIsRecorded) {
  Runtime rt;
  std::vector<std::string> log;
  rt.CreateObject("Entry")->AddComponent<Notices>()->log = &log;
  Application::SetPaused(true);
  Application::SetPaused(true);  // no change: no notice
  Application::SetPaused(false);
  Application::SetFocused(false);
  EXPECT_FALSE(Application::QuitRequested());
  Application::Quit(3);
  Application::Quit(4);  // only the first counts
  // Six calls leave four words: the repeated pause and the second quit add nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"pause", "resume", "blur", "quit"}));
  EXPECT_TRUE(Application::QuitRequested());
  EXPECT_EQ(Application::ExitCode(), 3);
}

// A notice handler that removes a later one (its owner going with it) spares it that notice too; one
// it adds hears from the next notice on.
TEST_F(ApplicationTest, HandlersRemovedDuringANoticeAreNotCalled) {
  std::vector<std::string> log;
  // Captured by reference, so the first handler reads the id assigned further down, not this 0.
  int later = 0;
  const int first = Application::AddPauseHandler([&](bool paused) {
    log.push_back("first");
    // Without this return, the resume notice would register yet another handler.
    if (!paused) return;
    Application::RemovePauseHandler(later);
    Application::AddPauseHandler([&](bool) { log.push_back("added"); });
  });
  later = Application::AddPauseHandler([&](bool) { log.push_back("later"); });
  Application::SetPaused(true);
  Application::SetPaused(false);
  // Pausing logs only "first"; resuming logs "first", then "added".
  EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "added"}));
  Application::RemovePauseHandler(first);
}

TEST_F(ApplicationTest, StandInIdentityAndRecordedAddresses) {
  EXPECT_EQ(Application::platform(), Platform::kAndroid);
  EXPECT_TRUE(Application::IsMobilePlatform());
  Application::SetPlatform(Platform::kLinuxEditor);
  EXPECT_FALSE(Application::IsMobilePlatform());
  EXPECT_TRUE(Application::IsEditor());
  Application::OpenUrl("market://details?id=com.wirk.tamblet");
  Application::OpenUrl("mailto:help@example.com");
  EXPECT_EQ(Application::OpenedUrls().size(), 2u);
  EXPECT_EQ(Application::OpenedUrls()[1], "mailto:help@example.com");
  Application::SetInternetReachability(Reachability::kNotReachable);
  EXPECT_EQ(Application::InternetReachability(), Reachability::kNotReachable);

  auto dir = std::filesystem::temp_directory_path() /
             ("tmb_app_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  Application::SetPersistentDataPath(dir / "persistent");
  EXPECT_EQ(Application::PersistentDataPath(), dir / "persistent");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "persistent"));  // made on first use
  std::filesystem::remove_all(dir);

  // Called by hand so that the test can see the editor platform and both recorded addresses go.
  Application::Reset();
  EXPECT_EQ(Application::platform(), Platform::kAndroid);
  EXPECT_TRUE(Application::OpenedUrls().empty());
}

}  // namespace
}  // namespace engine
