// What the running client does with its tables and its server once the real start-up has built the
// house.

#include "tests/app/support/running_client.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/buffs.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/user_info.h"
#include "platform/advertising_sdk.h"
#include "platform/analytics.h"
#include "platform/crash_report.h"

namespace tmb::app::testing {
namespace {

// The sample tables: "운영자" is a forbidden name, "바보" a forbidden word, and a row of each filter
// that lost its word forbids nothing; item 11000001 raises cat experience by 10 %, item 11000002
// shortens farm work by 25.5 %.
TEST_F(RunningClient, TheTablesFillTheNameFilterAndTheBuffFigures) {
  ValidNickResult staff = ValidNickResult::valid, plain = ValidNickResult::invalidnick,
                  catName = ValidNickResult::invalidnick;
  bool rude = true, kind = false;
  std::string word;
  float exp = 100, cooltime = 100, unknown = 100;
  const RoadReport report = Run([&](int) {
    staff = TMBGlobalUtil::IsValidNick("운영자", &word);
    plain = TMBGlobalUtil::IsValidNick("고양이집사");
    catName = TMBGlobalUtil::IsValidCatName("나비");
    rude = TMBGlobalUtil::IsValidChat("바보야");
    kind = TMBGlobalUtil::IsValidChat("좋은 하루");
    TMBSpecialItemBuffContainer buffs;
    buffs.AddBuff({11000001, TMBSpecialItemBuffContainer::SPECIAL_CAT_EXP_PER, 1e12});
    buffs.AddBuff({11000002, TMBSpecialItemBuffContainer::SPECIAL_FARM_COOLTIME_PER, 1e12});
    buffs.ApplyBuffValue(TMBSpecialItemBuffContainer::SPECIAL_CAT_EXP_PER, exp);
    buffs.ApplyBuffValue(TMBSpecialItemBuffContainer::SPECIAL_FARM_COOLTIME_PER, cooltime);
    TMBSpecialItemBuffContainer stranger;
    stranger.AddBuff({99999999, TMBSpecialItemBuffContainer::SPECIAL_CAT_EXP_PER, 1e12});
    stranger.ApplyBuffValue(TMBSpecialItemBuffContainer::SPECIAL_CAT_EXP_PER, unknown);
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(staff, ValidNickResult::invalidnick);
  EXPECT_EQ(word, "운영자");
  EXPECT_EQ(plain, ValidNickResult::valid);
  EXPECT_EQ(catName, ValidNickResult::valid);
  EXPECT_FALSE(rude);
  EXPECT_TRUE(kind);
  EXPECT_EQ(exp, 110);
  EXPECT_EQ(cooltime, 74);  // 100 - 25.5, floored
  EXPECT_EQ(unknown, 100) << "an item the table does not know changes nothing";
}

// The first log-in names the player to the analytics, the advertising and the crash-report SDKs, each
// once, by the user id the server answered.
TEST_F(RunningClient, TheFirstLogInNamesThePlayerToEverySdk) {
  using Call = platform::PluginCallRecord::Call;
  auto userIds = [](const std::vector<Call>& calls) {
    std::vector<Call> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                 [](const Call& c) { return c.method == "setUserId"; });
    return out;
  };
  std::string player;
  long analyticsNamed = -1;
  std::vector<Call> advertising, crashReport;
  // Read while the game runs: the analytics SDK goes with it.
  const RoadReport report = Run([&](int) {
    player = TMBGlobalBinder::instance()->UserInfo()->MyInfo.KakaoId();
    const auto& events = platform::Analytics::Instance()->Events();
    analyticsNamed = std::count(events.begin(), events.end(),
                                platform::Analytics::Event{platform::Analytics::Kind::User, player});
    advertising = userIds(platform::AdvertisingSdk::Class().Calls());
    crashReport = userIds(platform::CrashReport::Class().Calls());
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_FALSE(player.empty());
  const std::vector<Call> named{{"setUserId", {player}}};
  EXPECT_EQ(analyticsNamed, 1);
  EXPECT_EQ(advertising, named);
  EXPECT_EQ(crashReport, named);
}

}  // namespace
}  // namespace tmb::app::testing
