// The front's state port bound onto the player-state containers: what a log-in reply, the item list
// and the cat list leave in the containers.

#include "protocol/front/state_binding.h"

#include <gtest/gtest.h>

#include "data/state/state_common.h"
#include "state_probe.h"
#include "tests/data/state/state_test_util.h"

namespace tmb {

namespace testing {
namespace {

// Runs TMBStateBinding straight against the player-state containers, without a front or messages,
// and also implements the probe functions declared in state_probe.h. Those functions keep one
// heap-allocated PlayerState fixture in g_state, so that tests with another base class can start
// and stop the same state by hand. The binding tests derive from PlayerState themselves and get it
// from the usual set-up. They call the binding, then read the result back through info, context or
// the binding's own getters.
class PlayerStateHolder : public PlayerState {
 public:
  void Start() { SetUp(); }
  void Stop() { TearDown(); }
  // Test declares TestBody pure virtual, so it needs a body before the holder can be created
  // outside a TEST macro. It is not run as a test.
  void TestBody() override {}
};

// Null except between StartPlayerState and StopPlayerState, which must be called in pairs.
PlayerStateHolder* g_state = nullptr;

// Looked up on each call, so no container pointer is kept from one started state to the next.
TMBGlobalCatContainer* Cats() {
  return TMBGameContextBinder::instance()->catContainer();
}

}  // namespace

void StartPlayerState() {
  g_state = new PlayerStateHolder();
  g_state->Start();
}

// Needs an earlier StartPlayerState, as g_state is used without a check. TearDown has to run
// before the delete because it works on the live fixture.
void StopPlayerState() {
  g_state->Stop();
  delete g_state;
  g_state = nullptr;
}

int32_t HeldCatLevel(int64_t cguid) {
  TMBCatPropertyPtr c = Cats()->GetCatProperty(cguid);
  return c ? c->Level() : -1;
}

size_t HeldCatCount() {
  return Cats()->CatProperties().size();
}

}  // namespace testing

namespace {

class StateBindingTest : public testing::PlayerState {
 protected:
  TMBStateBinding binding;

  // The sample player. The amounts all differ, so a value stored in the wrong field would show.
  static TMBLoginRecord Login() {
    TMBLoginRecord r;
    r.aguid = 1001;
    r.kakaoid = "k-1001";
    r.nickname = "Sample";
    r.gender = "W";
    r.totals.level = 5;
    r.totals.exp = 120;
    r.totals.money = 3000;
    r.totals.cash = 40;
    return r;
  }
};

TEST_F(StateBindingTest, LoginFillsPlayerAndScene) {
  binding.FillLogin(Login());
  EXPECT_EQ(info->MyInfo.AGuid(), 1001);
  EXPECT_EQ(info->MyInfo.KakaoId(), "k-1001");
  EXPECT_EQ(info->MyInfo.Money(), 3000);
  EXPECT_EQ(info->MyInfo.Cash(), 40);
  EXPECT_EQ(binding.MyAguid(), 1001);
  EXPECT_EQ(binding.MyKakaoId(), "k-1001");
  EXPECT_EQ(binding.DisplayLevel(), 5);
  // The reply's "W" is turned into the enum's Female, which the binding hands out as a plain
  // int32.
  EXPECT_EQ(binding.Gender(), static_cast<int32_t>(TMBGenderType::Female));
  // The scene starts as the player's own.
  EXPECT_EQ(binding.SceneAguid(), 1001);
  EXPECT_EQ(binding.SceneKakaoId(), "k-1001");
  EXPECT_TRUE(binding.IsMyScene());
}

TEST_F(StateBindingTest, BalancesKeepWhatTheReplyLeavesOut) {
  binding.FillLogin(Login());
  TMBBalanceRecord b;
  // Only money is set; cash stays unset in the record, so the 40 from the log-in must survive and
  // not become 0.
  b.money = 3100;
  binding.ApplyBalances(b);
  EXPECT_EQ(info->MyInfo.Money(), 3100);
  EXPECT_EQ(info->MyInfo.Cash(), 40);
}

TEST_F(StateBindingTest, SceneInitializeKeepsAguidOnZero) {
  binding.FillLogin(Login());
  // Zero stands for no new owner here: the scene stays with 1001, while 2002 below replaces it.
  binding.InitializeScene(0);
  EXPECT_EQ(binding.SceneAguid(), 1001);
  binding.InitializeScene(2002);
  EXPECT_EQ(binding.SceneAguid(), 2002);
}

TEST_F(StateBindingTest, FurnitureTypeFollowsTheItemTables) {
  struct Case {
    int32_t id;
    // Empty when the id is no furniture. That holds for 2000001, although KnowsItem accepts it,
    // and for 3999999, although 3000001 is an appliance, so the leading digit does not decide
    // alone.
    std::optional<int32_t> type;
  };
  const Case cases[] = {
      {3000001, FURNITURE_TYPE_APPLIANCE},
      {4000001, FURNITURE_TYPE_FARM},
      {5000001, FURNITURE_TYPE_DECORATION},
      {8000001, FURNITURE_TYPE_DESIRE},
      {10000001, FURNITURE_TYPE_UTILITY},
      {2000001, std::nullopt},
      {3999999, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(binding.FurnitureType(c.id), c.type) << c.id;
  EXPECT_TRUE(binding.IsDesireEntry(8000001));
  EXPECT_FALSE(binding.IsDesireEntry(3000001));
}

TEST_F(StateBindingTest, ItemsGoIntoTheInventory) {
  EXPECT_TRUE(binding.KnowsItem(2000001));
  EXPECT_FALSE(binding.KnowsItem(2999999));
  binding.UpdateItems({{701, 2000001, 3}}, 9);
  const TMBInventoryItem* held = context->inventory()->GetItem(701);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->id, 2000001);
  EXPECT_EQ(held->cnt, 3);
  // Restoring replaces the count: 3 becomes 5, not 8.
  binding.RestoreItems({{701, 2000001, 5}});
  EXPECT_EQ(context->inventory()->GetItem(701)->cnt, 5);
}

TEST_F(StateBindingTest, CatsAreAddedOnceAndRestoredInPlace) {
  TMBNetworkState::Cat c;
  c.cguid = 901;
  c.catId = 1;
  c.name = "Nabi";
  c.level = 2;
  c.stored = true;
  // Differs from the first cat only in its guid, so the guid alone makes the restore fail.
  TMBNetworkState::Cat stranger = c;
  stranger.cguid = 902;
  EXPECT_FALSE(binding.RestoreCat(stranger));  // unknown cat: nothing made up

  binding.AddCat(c);
  TMBCatPropertyPtr held = context->catContainer()->GetCatProperty(901);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->Name(), "Nabi");
  EXPECT_TRUE(held->isStored);
  c.level = 3;
  EXPECT_TRUE(binding.RestoreCat(c));
  // held was fetched before the restore, so seeing level 3 through it proves that the same object
  // was changed and not swapped for a new one.
  EXPECT_EQ(held->Level(), 3);
  binding.AddCat(c);  // the same cat again is not doubled
  EXPECT_EQ(context->catContainer()->CatProperties().size(), 1u);
}

TEST_F(StateBindingTest, MailVisitorBookAndAttendance) {
  // The three numbers differ, so a value that reached the wrong container would be noticed.
  binding.SetUnreadMailCount(2);
  EXPECT_EQ(context->mailContainer()->UnreadMailCount(), 2);
  binding.SetUnreadVisitorBookCount(4);
  EXPECT_EQ(context->visitorBookContainer()->UnReadNewCommentCount(), 4);
  binding.SetAttendanceEventId(3);
  EXPECT_EQ(info->MyInfo.AttendanceEventId, 3);
}

TEST_F(StateBindingTest, ProfileUpdateChangesThePlayersOwnValues) {
  binding.FillLogin(Login());
  TMBProfileUpdateRecord u;
  u.gender = "M";
  u.birth = 19990101;
  u.message = "hello";
  u.nickname = "Renamed";
  binding.ApplyProfileUpdate(u, "main-url", {"main-url", "second"});
  EXPECT_EQ(binding.Birth(), 19990101);
  EXPECT_EQ(binding.Memo(), "hello");
  EXPECT_EQ(binding.Gender(), static_cast<int32_t>(TMBGenderType::Male));
  EXPECT_EQ(info->MyInfo.NickName(), "Renamed");
  // The own house's record follows the saved profile.
  EXPECT_EQ(info->SceneInfo.NickName(), "Renamed");
  EXPECT_EQ(info->SceneInfo.Greetings(), "hello");
  EXPECT_EQ(info->SceneInfo.Birth(), 19990101);

  // With a friend's house on screen its owner's record stays.
  info->SceneInfo.SetKakaoId("friend-1");
  info->SceneInfo.SetNickName("Friend");
  // Only the nickname changes this time, which makes it the value that tells the two records
  // apart.
  u.nickname = "Again";
  binding.ApplyProfileUpdate(u, "main-url", {});
  EXPECT_EQ(info->MyInfo.NickName(), "Again");
  EXPECT_EQ(info->SceneInfo.NickName(), "Friend");
}

TEST_F(StateBindingTest, SearchedProfileReplacesTheEarlierOne) {
  TMBNetworkState::Profile p;
  p.aguid = 5;
  p.kakaoId = "k-5";
  p.nickname = "First";
  p.gender = "M";
  p.url = "u1";
  // "u1" is both the main url and the first picture, and even so its entry is not marked as main
  // below.
  p.pictures = {"u1", "u2"};
  binding.StoreSearchedProfile(p);
  p.nickname = "Second";
  binding.StoreSearchedProfile(p);
  // One entry under the key after two stores; the assert also guards the at() below, which throws
  // for a missing key.
  ASSERT_EQ(info->MyInfo.userProfiles.count("k-5"), 1u);
  const TMBUserProfile& held = info->MyInfo.userProfiles.at("k-5");
  EXPECT_EQ(held.nickname, "Second");
  EXPECT_EQ(held.gender, TMBGenderType::Male);
  ASSERT_EQ(held.pictures.size(), 2u);
  // The main picture travels apart in `url`: none of the further pictures is the main one.
  EXPECT_FALSE(held.pictures[0].isMain);
  EXPECT_FALSE(held.pictures[1].isMain);
}

}  // namespace
}  // namespace tmb
