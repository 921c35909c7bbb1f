// The loopback server's general-window rules: the player's experience and the level it makes, the
// start-up notices that follow a log-in and a log-in it refuses.

#include "tools/game_server/screen_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "net/server.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"

namespace tmb::loopback {
namespace screen_rules_test {

// The first gain already reaches 2147483647, and the second would make 4294967294, which as a
// signed 32-bit sum wraps to -2. The total has to be clamped before the level is looked up, or the
// player would fall from the top level.
TEST(ScreenRules, ExperienceGainedPastWhat32BitsHoldStaysAtTheTopAndKeepsTheTopLevel) {
  const char* data = TMB_SOURCE_DIR "/tools/sample_data";
  auto farms = std::make_shared<FarmRules>(data, 1.7e9);
  farms->SetPlayer(1, 0, 0);
  ScreenRules screens(data, farms, std::make_shared<CatRules>(data, farms));
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  screens.GainExperience(most);
  screens.GainExperience(most);
  EXPECT_EQ(screens.Experience(), most);
  EXPECT_EQ(screens.Level(), 30) << "the level table's last row";
}

// One FarmRules goes to both the cat rules and the screen rules, so the two work on the same farm
// state. Unlike the test above, no player is set here.
ScreenRules MakeScreens() {
  const char* data = TMB_SOURCE_DIR "/tools/sample_data";
  auto farms = std::make_shared<FarmRules>(data, 1.7e9);
  return ScreenRules(data, farms, std::make_shared<CatRules>(data, farms));
}

TEST(ScreenRules, TheStartUpNoticesFollowALogInAsOneServerPropertyListInTheirOrder) {
  ScreenRules screens = MakeScreens();
  EXPECT_EQ(screens.StartUpNotices(), nullptr) << "no notice follows while none is set";
  ScreenRules::StartUpNotice text;
  text.seqid = 7;
  text.key = "NOTICE";
  text.value = "1;10;hello";
  text.fromDate = 100;
  text.toDate = 200;
  text.fromTime = "9";
  text.toTime = "18";
  text.weekTime = "06";
  // The dates and times stay at their defaults, and the test checks only this notice's key, which
  // shows it keeps second place.
  ScreenRules::StartUpNotice picture;
  picture.seqid = 8;
  picture.key = "INOTICE";
  picture.value = "https://example.com/notice.png";
  screens.SetStartUpNotices({text, picture});
  const MsgPtr<M_NtfServerMsg> notice = screens.StartUpNotices();
  // These two checks stop the test on failure, since the lines below dereference the message and
  // index properties 0 and 1.
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->Type(), M_NtfServerMsg::Types::Type::TYPE_SERVER_PROPERTY);
  ASSERT_EQ(notice->PropertyCount(), 2);
  const ServerProperty& first = notice->GetProperty(0);
  EXPECT_EQ(first.Seqid(), 7);
  EXPECT_EQ(first.Key(), "NOTICE");
  EXPECT_EQ(first.Value(), "1;10;hello");
  EXPECT_EQ(first.FromDate(), 100);
  EXPECT_EQ(first.ToDate(), 200);
  EXPECT_EQ(first.FromTime(), "9");
  EXPECT_EQ(first.ToTime(), "18");
  EXPECT_EQ(first.WeekTime(), "06");
  EXPECT_EQ(notice->GetProperty(1).Key(), "INOTICE");
  // Setting replaces the earlier list, so an empty one brings back null, not a message with no
  // properties.
  screens.SetStartUpNotices({});
  EXPECT_EQ(screens.StartUpNotices(), nullptr);
}

TEST(ScreenRules, ARefusedLogInIsTheNextOneOnly) {
  ScreenRules screens = MakeScreens();
  EXPECT_EQ(screens.TakeLogInRefusal(), 0);
  // Taking the refusal also clears it: 11 is returned once, then 0, which means the log-in is
  // accepted.
  screens.RefuseNextLogIn(11);
  EXPECT_EQ(screens.TakeLogInRefusal(), 11);
  EXPECT_EQ(screens.TakeLogInRefusal(), 0) << "the log-in after it is taken";
  // A negative code counts as no refusal, so -3 reads back as 0.
  screens.RefuseNextLogIn(-3);
  EXPECT_EQ(screens.TakeLogInRefusal(), 0);
}

}  // namespace screen_rules_test
}  // namespace tmb::loopback
