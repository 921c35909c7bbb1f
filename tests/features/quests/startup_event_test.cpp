// The start-up notices' day keys: today's silence, the older key where it cannot be misread, and the
// picture addresses a notice may carry.

#include "features/quests/startup_event.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/global_util.h"
#include "engine/settings.h"

namespace tmb {
namespace {

// Checks which start-up notices are silenced for a day and which may join the pending list. Each
// test has its own settings file in a temporary folder and begins with an empty list; since that
// list is static, it is emptied again at the end.
class StartupNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("tmb-notices-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    engine::Settings::InstallGame(std::make_unique<engine::Settings>(dir_ / "settings.json"));
    TMBControllerStartupEvent::startUpWindows().clear();
  }
  void TearDown() override {
    // The settings are uninstalled before their folder is deleted.
    engine::Settings::InstallGame(nullptr);
    TMBControllerStartupEvent::startUpWindows().clear();
    // With an error code, remove_all reports a failure instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

using Set = TMBGlobalUtil::SharedStringSet;

TEST_F(StartupNotices, ANoticeSilencedTodayComesBackTomorrow) {
  const TMBDateTime today = TMBDateTime::FromCivil(2024, 3, 5);
  // Month and day are padded to two digits, so a key can be read as one date only.
  EXPECT_EQ(TMBControllerStartupEvent::NoticeDayKey(7, today), "7-20240305");
  Set::Add(TMBControllerStartupEvent::NoPopUpToday, TMBControllerStartupEvent::NoticeDayKey(7, today));
  EXPECT_TRUE(TMBControllerStartupEvent::IsHiddenOn(7, today));
  // 86400 seconds is one day, so the key asked for becomes 7-20240306, which was never added.
  EXPECT_FALSE(TMBControllerStartupEvent::IsHiddenOn(7, today.AddSeconds(86400)));
  EXPECT_FALSE(TMBControllerStartupEvent::IsHiddenOn(8, today));
}

TEST_F(StartupNotices, TheOlderKeyIsReadOnlyWhereItNamesOneDay) {
  struct Case {
    int month, day;
    const char* olderKey;
    bool hidden;
  };
  // The older key has no padding, so 5 March is 35 and both 11 January and 1 November are 111.
  // Such a shared key hides the notice on neither day.
  const Case cases[] = {
      {3, 5, "7-202435", true},                                  // 35 names 5 March only
      {1, 11, "7-2024111", false},                               // 111 reads as 1 November too
      {11, 1, "7-2024111", false}, {12, 5, "7-2024125", false},  // 125 reads as 25 January too
      {1, 10, "7-2024110", true},                                // 110 names 10 January only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.olderKey);
    // Two cases use the same key, and one left from an earlier case could decide the next.
    Set::Clear(TMBControllerStartupEvent::NoPopUpToday);
    Set::Add(TMBControllerStartupEvent::NoPopUpToday, c.olderKey);
    EXPECT_EQ(TMBControllerStartupEvent::IsHiddenOn(7, TMBDateTime::FromCivil(2024, c.month, c.day)),
              c.hidden);
  }
}

TEST_F(StartupNotices, OnlyHttpsPictureAddressesWait) {
  // A refused address answers false, so the front does not count its notice as shown.
  EXPECT_FALSE(TMBControllerStartupEvent::AddImagePopUp(1, "http://example.com/a.png"));
  EXPECT_FALSE(TMBControllerStartupEvent::AddImagePopUp(2, "file:///etc/passwd"));
  // The scheme is right here; the length alone gets it refused.
  EXPECT_FALSE(TMBControllerStartupEvent::AddImagePopUp(3, "https://example.com/" + std::string(4096, 'a')));
  EXPECT_TRUE(TMBControllerStartupEvent::AddImagePopUp(4, "https://example.com/notice.png"));
  TMBControllerStartupEvent::AddStringPopUp(5, "hello");
  const auto& pending = TMBControllerStartupEvent::startUpWindows();
  // Only the accepted picture and the text are waiting, in the order they were added.
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].id, 4);
  EXPECT_EQ(*pending[0].image, "https://example.com/notice.png");
  EXPECT_EQ(*pending[1].text, "hello");
}

}  // namespace
}  // namespace tmb
