/*
 * Checks how the player's own state, the visited scene and the friend and profile lists react to
 * setters, log-in records and balance replies. The fixture subscribes one log to the router, so a
 * test clears the log, acts through info, and compares both the events and the values then held.
 * Values refused from the server are checked through the engine log instead. Several tests run as
 * one sequence on the same player, so a step often relies on what the steps before it left behind.
 */
#include <algorithm>
#include <limits>

#include "state_test_util.h"

namespace tmb {
namespace {

using testing::EventLog;
using testing::PlayerState;

// Gives each event a short tag in the shared log. UpSeen adds no entry: it samples the state while
// the level-up event is still firing, which the entries alone can't show.
struct InfoLog : EventLog {
  void Level(int32_t v) { Int("level", v); }
  void LevelUp(int32_t v) { Int("up", v); }
  void Exp(int32_t v) { Int("exp", v); }
  void Money(int32_t v) { Int("money", v); }
  void Cash(int32_t v) { Int("cash", v); }
  void Bell(int32_t v) { Int("bell", v); }
  void Eco(int32_t v) { Int("eco", v); }
  void Heart(int32_t v) { Int("heart", v); }
  void MaxHeart(int32_t v) { Int("maxheart", v); }
  void Flag(int32_t v) { Int("flag", v); }
  void Birth(int32_t v) { Int("birth", v); }
  // Starts at -1, which is no level, so a level-up that never fired can be told from one that did.
  int32_t seenLevel = -1;
  TMBGlobalUserInfo* info = nullptr;
  void UpSeen(int32_t) { seenLevel = info->MyInfo.Level(); }
};

class UserInfo : public PlayerState {
 protected:
  void SetUp() override {
    // Must run first: router and info are null until the base has set them.
    PlayerState::SetUp();
    log.info = info;
    router->evt_GameInfoLevelChanged.Register({&log, &InfoLog::Level});
    router->evt_LevelUp.Register({&log, &InfoLog::LevelUp});
    // A second handler on the same event, so one level-up both adds its "up" entry and records the
    // level shown at that moment.
    router->evt_LevelUp.Register({&log, &InfoLog::UpSeen});
    router->evt_GameInfoExpChanged.Register({&log, &InfoLog::Exp});
    router->evt_GameInfoMoneyChanged.Register({&log, &InfoLog::Money});
    router->evt_GameInfoCashChanged.Register({&log, &InfoLog::Cash});
    router->evt_GameInfoBellChanged.Register({&log, &InfoLog::Bell});
    router->evt_EcoPointChanged.Register({&log, &InfoLog::Eco});
    router->evt_HeartCntChanged.Register({&log, &InfoLog::Heart});
    router->evt_MaxHeartCntChanged.Register({&log, &InfoLog::MaxHeart});
    router->evt_FlagSet.Register({&log, &InfoLog::Flag});
    router->evt_GameInfoBirthdayChanged.Register({&log, &InfoLog::Birth});
  }
  // The router is given this object's address. As a fixture member it lives through TearDown,
  // where the binder is reset.
  InfoLog log;
};

TEST_F(UserInfo, SettersFireAlwaysOrOnlyOnChange) {
  auto& me = info->MyInfo;
  struct Case {
    const char* name;
    std::function<void()> write;
    // Events expected when the value already held is written again: 1 for setters that always
    // fire, 0 for those that fire only on a change.
    size_t eventsOnRepeat;
  };
  const Case cases[] = {
      {"money", [&] { me.SetMoney(7); }, 1}, {"cash", [&] { me.SetCash(7); }, 1},
      {"bell", [&] { me.SetBell(7); }, 1},   {"birth", [&] { me.SetBirth(7); }, 1},
      {"heart", [&] { me.SetHeart(7); }, 0}, {"maxheart", [&] { me.SetMaxHeart(7); }, 0},
      {"level", [&] { me.SetLevel(7); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first write brings the value to 7 and its events are thrown away; only the second write,
    // which changes nothing, is counted.
    c.write();
    log.entries.clear();
    c.write();
    EXPECT_EQ(log.entries.size(), c.eventsOnRepeat);
  }
}

TEST_F(UserInfo, ExpWriteAnnouncesTheLevelUpWithTheOldLevelStillShown) {
  auto& me = info->MyInfo;
  me.SetLevel(4);
  // Level() answers the level on display, not the last one set. Syncing brings the display to 4,
  // so the later SetLevel(5) leaves a gap for the exp write to close.
  me.SyncDisplayLevel();
  me.SetLevel(5);
  log.entries.clear();
  // The exp write finds 5 set and 4 shown: it fires "up:5" while Level() still gives 4, then
  // "exp:120", and afterwards Level() gives 5.
  me.SetExp(120);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"up:5", "exp:120"}));
  EXPECT_EQ(log.seenLevel, 4);
  EXPECT_EQ(me.Level(), 5);

  // Falling back to level 1 is shown without a level-up.
  me.SetLevel(1);
  log.entries.clear();
  me.SetExp(3);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"exp:3"}));
  EXPECT_EQ(me.Level(), 1);
}

TEST_F(UserInfo, FlagsAreAddedOnceInOrder) {
  info->MyInfo.SetFlags("ABA");
  info->MyInfo.SetFlags("B");
  // The event carries the character code, 65 for A and 66 for B. The second A in "ABA" and the
  // later "B" are already held, so they fire nothing.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"flag:65", "flag:66"}));
  EXPECT_EQ(info->MyInfo.Flags(), "AB");
}

TEST_F(UserInfo, EcoPointsMirrorIntoTheSceneOnlyAtHome) {
  info->MyInfo.SetEcoPoint(30);
  // At home the write reaches both the player and the scene, and each fires the same event, hence
  // two equal entries.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"eco:30", "eco:30"}));
  EXPECT_EQ(info->SceneInfo.EcoPoint(), 30);
  // Another player's id makes this a foreign scene: the write of 40 then fires once and the scene
  // keeps its 30.
  info->SceneInfo.Initialize(0, std::string("friend"));
  EXPECT_FALSE(info->IsMyScene());
  log.entries.clear();
  info->MyInfo.SetEcoPoint(40);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"eco:40"}));
  EXPECT_EQ(info->SceneInfo.EcoPoint(), 30);
}

TEST_F(UserInfo, LoginFillsWithoutLevelUpAndKeepsBalancesTheReplyLacks) {
  info->MyInfo.SetCash(55);
  info->MyInfo.SetBell(9);
  TMBLoginRecord r;
  // Too wide for 32 bits, and its lowest bit would be lost in a double, so a narrowing anywhere on
  // the way shows up.
  r.aguid = 0x7000000000000001LL;
  r.kakaoid = "me";
  r.totals.level = 12;
  r.totals.exp = 40;
  r.totals.money = 100;
  r.gender = "W";
  r.flags = "Q";
  r.last_logintime = 0;
  r.last_logouttime = 500;
  r.profile_url = {"a", "b"};
  TMBClock::SetDeltaToServerTime(100);
  log.entries.clear();
  info->Fill(r);
  // No "up" entry although the level jumps to 12, and none for cash or bell, which the record
  // lacks. Birth is written even when unset, so it announces 0.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"level:12", "exp:40", "money:100", "birth:0", "flag:81"}));
  EXPECT_EQ(info->MyInfo.AGuid(), 0x7000000000000001LL);
  EXPECT_EQ(info->MyInfo.Level(), 12);
  EXPECT_EQ(info->MyInfo.Cash(), 55);  // absent: kept
  EXPECT_EQ(info->MyInfo.Bell(), 9);
  EXPECT_EQ(info->MyInfo.Gender(), TMBGenderType::Female);
  // Zero stays zero instead of becoming -100, whereas the log-out time of 500 is moved by the
  // offset of 100 to 400.
  EXPECT_EQ(info->MyInfo.LastLoginTime(), 0);
  EXPECT_EQ(info->MyInfo.LastLogoutTime(), 400);
  // Asserted before the lookup below, because operator[] would itself insert a missing entry.
  ASSERT_EQ(info->MyInfo.userProfiles.count("me"), 1u);
  EXPECT_EQ(info->MyInfo.userProfiles["me"].pictures.size(), 2u);

  // A balance check without money leaves money alone.
  TMBBalanceRecord check;
  check.cash = 60;
  info->MyInfo.ApplyBalances(check);
  EXPECT_EQ(info->MyInfo.Money(), 100);
  EXPECT_EQ(info->MyInfo.Cash(), 60);
}

// A total below zero is the server's error, at log-in and in a reply: the total held stays, and it
// is logged.
TEST_F(UserInfo, TotalsBelowZeroKeepTheOnesHeld) {
  TMBLoginRecord r;
  r.kakaoid = "me";
  r.totals.money = 100;
  r.totals.cash = 40;
  r.totals.bell = 7;
  r.totals.heart = 5;
  info->Fill(r);
  TMBLoginRecord again = r;
  again.totals.money = -1;
  again.totals.cash = std::numeric_limits<int32_t>::min();
  again.totals.heart = -3;
  info->Fill(again);
  EXPECT_EQ(info->MyInfo.Money(), 100);
  EXPECT_EQ(info->MyInfo.Cash(), 40);
  EXPECT_EQ(info->MyInfo.Heart(), 5);
  TMBBalanceRecord b;
  b.money = -50;
  b.bell = -1;
  b.exp = -2;
  b.cash = std::numeric_limits<int32_t>::max();
  info->MyInfo.ApplyBalances(b);
  EXPECT_EQ(info->MyInfo.Money(), 100);
  EXPECT_EQ(info->MyInfo.Bell(), 7);
  // No exp was ever accepted here, so the refused -2 leaves the starting 0.
  EXPECT_EQ(info->MyInfo.Exp(), 0);
  EXPECT_EQ(info->MyInfo.Cash(), std::numeric_limits<int32_t>::max()) << "the top of the range is taken";
  // Three refusals come from the second log-in (money, cash, heart) and three from the balance
  // reply (money, bell, exp). Here log_ is the base fixture's engine log, not the event log.
  EXPECT_EQ(log_.Count(engine::LogLevel::kError, "out of range"), 6u);
}

// No player's level lies past the level table's last: a reply or log-in that gives one is the
// server's error, logged, and the level held stays, as for one below 1. Before the level table has
// loaded nothing tells its last, so only the lower bound holds.
TEST_F(UserInfo, ALevelPastTheLevelTablesLastKeepsTheOneHeld) {
  // The install answers from the game's level table (loaded as the sync's end loads it; a second load
  // adds nothing).
  TMBMetaDataBinder::instance().levelTableMetaData().Load();
  EXPECT_EQ(TMBGlobalUserInfo::lastLevel(), 30);
  // A table of the test's own, not yet loaded.
  TMBGlobalLevelTableMetaData levels;
  // The lambda holds levels by reference, so the answer changes once levels.Load() runs, with no
  // second Replace.
  const auto table = TMBGlobalUserInfo::lastLevel.Replace([&levels] { return levels.LastLevel(); });
  TMBLoginRecord r;
  r.kakaoid = "me";
  r.totals.level = 12;
  info->Fill(r);
  TMBBalanceRecord early;
  early.level = 3'000'001;
  // Level() catches up with the set level on an exp write, so the records here carry an exp beside
  // the level.
  early.exp = 5;
  info->MyInfo.ApplyBalances(early);
  EXPECT_EQ(info->MyInfo.Level(), 3'000'001) << "before the table loads only the lower bound holds";
  EXPECT_EQ(log_.Count(engine::LogLevel::kError, "out of range"), 0u);

  levels.Load();
  ASSERT_EQ(levels.LastLevel(), 30);
  // Brings the level back from 3'000'001 to 12, the starting point the cases below count on.
  info->Fill(r);
  ASSERT_EQ(info->MyInfo.Level(), 12);
  // The cases share one player, so order matters: 31, 3'000'001 and 0 leave 12, 30 is taken, the
  // maximum leaves 30, and 1 is taken.
  const struct {
    int32_t level;
    int32_t held;
  } cases[] = {{31, 12}, {3'000'001, 12}, {0, 12}, {30, 30}, {std::numeric_limits<int32_t>::max(), 30},
               {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    TMBBalanceRecord b;
    b.level = c.level;
    b.exp = 7;
    log.entries.clear();
    info->MyInfo.ApplyBalances(b);
    EXPECT_EQ(info->MyInfo.Level(), c.held);
    const bool announced = std::find(log.entries.begin(), log.entries.end(),
                                     "level:" + std::to_string(c.level)) != log.entries.end();
    // An accepted level must differ from the one held before it, as here 12 to 30 and 30 to 1:
    // writing the same level again fires no event, and this check would fail.
    EXPECT_EQ(announced, c.level == c.held) << "a refused level is not announced";
  }
  // Counted before the log-in below sends 31 once more. 3'000'001 also counts once, as its earlier
  // acceptance logged nothing.
  for (const int32_t refused : {31, 3'000'001, 0, std::numeric_limits<int32_t>::max()})
    EXPECT_EQ(log_.Count(engine::LogLevel::kError, "The server's level total " + std::to_string(refused) +
                                                       " is out of range; the one held stays"),
              1u)
        << refused;
  TMBLoginRecord past = r;
  past.totals.level = 31;
  info->Fill(past);
  EXPECT_EQ(info->MyInfo.Level(), 1) << "a log-in keeps the level held too";
}

TEST_F(UserInfo, UnknownGenderLetterDoesNotCutTheFillShort) {
  TMBLoginRecord r;
  r.kakaoid = "me";
  r.gender = "X";
  r.flags = "Z";
  r.totals.heart = 3;
  info->Fill(r);
  EXPECT_EQ(info->MyInfo.Gender(), TMBGenderType::Unspecified);
  // Heart and flags are checked because they must still arrive when the gender can't be read.
  EXPECT_EQ(info->MyInfo.Heart(), 3);
  EXPECT_EQ(info->MyInfo.Flags(), "Z");
  EXPECT_TRUE(log_.Contains("Unknown gender letter"));
}

TEST_F(UserInfo, SceneInitializeKeepsIdsItIsNotGiven) {
  EXPECT_TRUE(info->IsMyScene());
  info->SceneInfo.Initialize(77, std::string("f"));
  info->SceneInfo.AddFriend(TMBFriendRecord{});
  // An id of 0 and an absent name mean "not given", so 77 and "f" stay, while the friend list is
  // emptied all the same.
  info->SceneInfo.Initialize(0, std::nullopt);
  EXPECT_EQ(info->SceneInfo.AGuid(), 77);
  EXPECT_EQ(info->SceneInfo.KakaoId(), "f");
  EXPECT_TRUE(info->SceneInfo.Friends().empty());
}

TEST_F(UserInfo, FriendListsRecountAndLookUpById) {
  auto& me = info->MyInfo;
  TMBFriendRecord a, b, c;
  a.kakaoid = "a";
  b.kakaoid = "b";
  b.both = 1;
  c.kakaoid = "c";
  me.SetFriends({a, b, c});
  EXPECT_EQ(me.FriendCount(), 3);
  EXPECT_EQ(me.BothFriendCount(), 1);
  TMBFriendRecord npc;
  npc.kakaoid = "npc-1";
  me.AddNpc(npc);
  EXPECT_EQ(me.FriendCount(), 4);
  EXPECT_TRUE(me.Friends().back()->isNpc);
  // A deliberately wrong count: only a recount from the list itself can bring it back to 4.
  me.SetFriendCount(99);
  me.RemoveFriend("nobody");  // nothing removed, still recounted
  EXPECT_EQ(me.FriendCount(), 4);
  TMBFriendRecord stranger;
  stranger.kakaoid = "x";
  // An update for an unknown id answers null and does not add the friend.
  EXPECT_EQ(me.UpdateFriend(stranger), nullptr);
  EXPECT_EQ(me.Friends().size(), 4u);

  auto others = TMBGlobalUserInfo::sdkOtherFriends.Replace([] {
    return std::vector<TMBKakaoFriend>{{"K", "k1", "", false, true}};
  });
  ASSERT_TRUE(me.FindKakaoFriend("k1"));
  EXPECT_EQ(me.FindKakaoFriend("k1")->nickname, "K");
}

TEST_F(UserInfo, ProfileOperationsWaitForTheOwnRecord) {
  auto& me = info->MyInfo;
  me.AddProfilePicture("p");
  me.SetMyMainProfileImage("m");
  // With no record for the player yet, both calls above have no effect and the main image reads as
  // empty.
  EXPECT_EQ(me.GetMyMainProfileImage(), "");
  TMBLoginRecord r;
  r.kakaoid = "me";
  r.url = "main";
  r.gender = "M";
  info->Fill(r);
  me.AddProfilePicture("p");
  me.AddProfilePicture("p");
  // The old address matches the main image, so that one is replaced and the picture list keeps its
  // single "p".
  me.ChangeProfilePicture("main", "main2");
  auto& profile = me.userProfiles["me"];
  EXPECT_EQ(profile.url, "main2");
  ASSERT_EQ(profile.pictures.size(), 1u);
  EXPECT_EQ(profile.pictures[0].imageUrl, "p");

  TMBFriendDataRecord visit;
  visit.kakaoid = "f";
  visit.gender = "N";
  visit.lev = 3;
  info->Fill(visit);
  visit.lev = 4;
  // The second visit updates the entry for "f" instead of adding one: two profiles remain, the
  // player's and the friend's, now at level 4.
  info->Fill(visit);
  EXPECT_EQ(me.userProfiles.size(), 2u);
  EXPECT_EQ(me.userProfiles["f"].level, 4);
}

}  // namespace
}  // namespace tmb
