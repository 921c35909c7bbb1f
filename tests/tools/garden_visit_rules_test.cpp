// The loopback server's rules for friends' houses, visitor books and the tree-top garden: what it
// grants, and what it refuses as a real server would.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/friends.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "tools/game_server/garden_rules.h"
#include "tools/game_server/visit_rules.h"

namespace tmb::loopback {
namespace {

// Yields null when the answer holds no frame or its first frame is another message, so a wrong
// answer shows as a null and is not parsed as M. Frames after the first are not looked at.
template <class M>
MsgPtr<M> FirstFrame(const GameAnswer& a) {
  if (a.frames.empty() || a.frames.front().id != M::MsgFieldNumber) return nullptr;
  return M::ParseFrom(std::span<const uint8_t>(a.frames.front().body));
}

class BookRulesTest : public ::testing::Test {
 protected:
  // The player's friends are friend-a and friend-b, and the clock starts at 1000. Comment 11 lies
  // in the player's own book but was written by friend-a; comment 21 lies in friend-a's book,
  // written by friend-b. The delete test needs both, as they split owner from writer. The sample
  // houses give neither "me" nor friend-a a house that the tests rely on.
  BookRulesTest() : rules_({"friend-a", "friend-b"}, 1000) {
    rules_.SetPlayer("me", "나", {{11, "N", "mine to keep", "friend-a", "에이", 900}});
    rules_.SetBook("friend-a", {{21, "N", "b wrote", "friend-b", "비", 950}});
    for (auto& h : VisitRules::SampleHouses()) rules_.AddHouse(h);
  }
  // Writes at 1100, after the clock's start and after both seeded comments (900 and 950).
  MsgPtr<M_RpyWriteVisitorBook> Write(const std::string& owner, const std::string& text) {
    return FirstFrame<M_RpyWriteVisitorBook>(rules_.Write(
        *M_ReqWriteVisitorBook::CreateBuilder().SetKakaoid(owner).SetMessage(text).Build(), 1100));
  }
  M_RpyUpdateVisitorBook::Types::Result Delete(const std::string& owner, int64_t vguid) {
    auto r = FirstFrame<M_RpyUpdateVisitorBook>(rules_.Update(
        *M_ReqUpdateVisitorBook::CreateBuilder().SetKakaoid(owner).SetDeleteVguid(vguid).Build()));
    // A missing or foreign reply becomes RESULT_INVALID, which no test here expects, so it fails
    // the comparison and no null is dereferenced.
    return r ? r->Result() : M_RpyUpdateVisitorBook::Types::Result::RESULT_INVALID;
  }
  VisitRules rules_;
};

TEST_F(BookRulesTest, ACommentIsWrittenOnlyInTheOwnOrAFriendsBookWithinItsLength) {
  using R = M_RpyWriteVisitorBook::Types::Result;
  struct Case {
    const char* owner;
    std::string text;
    R result;
  };
  // The length limit counts characters, not bytes: 140 Hangul syllables take 420 bytes in UTF-8
  // and still pass, while 141 one-byte letters are refused.
  std::string longest;
  for (int i = 0; i < 140; ++i) longest += "가";
  const Case cases[] = {{"friend-a", "안녕", R::RESULT_SUCCESS},
                        {"me", "내 방명록", R::RESULT_SUCCESS},
                        {"stranger", "안녕", R::RESULT_FAIL_INVALID_KAKAOID},
                        {"friend-a", "", R::RESULT_FAIL_INVALID_ARGUMENT},
                        {"friend-a", longest, R::RESULT_SUCCESS},
                        {"friend-a", std::string(141, 'x'), R::RESULT_FAIL_INVALID_ARGUMENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    auto r = Write(c.owner, c.text);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Result(), c.result);
    // Only a success is sure to carry a written comment. It is signed by the player whichever book
    // it went into.
    if (c.result == R::RESULT_SUCCESS) {
      EXPECT_EQ(r->Visitorbook().FromKakaoid(), "me");
    }
  }
}

TEST_F(BookRulesTest, OnlyTheWriterOrTheOwnerDeletesAComment) {
  using R = M_RpyUpdateVisitorBook::Types::Result;
  // The server chooses the new comment's vguid, so the delete below takes it from this reply.
  auto mine = Write("friend-a", "내가 쓴 글");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(Delete("friend-a", 21), R::RESULT_FAIL_NOT_MY_KAKAOID) << "another visitor's comment";
  EXPECT_EQ(Delete("friend-a", mine->Visitorbook().Vguid()), R::RESULT_SUCCESS) << "the player's own comment";
  // friend-a wrote comment 11, so owning the book is enough to delete it.
  EXPECT_EQ(Delete("me", 11), R::RESULT_SUCCESS) << "a comment in the player's own book";
  EXPECT_EQ(Delete("friend-a", 999), R::RESULT_FAIL_INVALID_VGUID);
  // Comment 21 outlives both the refused delete and the removal of the player's own comment beside
  // it.
  ASSERT_EQ(rules_.Book("friend-a").size(), 1u);
  EXPECT_EQ(rules_.Book("friend-a").front().vguid, 21);
  EXPECT_TRUE(rules_.Book("me").empty());
}

TEST_F(BookRulesTest, OnlyAFriendsDoorOpens) {
  using R = M_RpyVisitFriend::Types::Result;
  auto visit = [this](const std::string& id) {
    return rules_.Visit(*M_ReqVisitFriend::CreateBuilder().SetKakaoid(id).Build());
  };
  auto refused = FirstFrame<M_RpyVisitFriend>(visit("friend-borimom"));
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->Result(), R::RESULT_FAIL_NOT_FRIEND) << "a house held but not a friend's";
  // "nobody" is no friend either, yet the answer is that the id can't be found: a missing house is
  // told before a missing friendship.
  EXPECT_EQ(FirstFrame<M_RpyVisitFriend>(visit("nobody"))->Result(), R::RESULT_FAIL_CANT_FIND_KAKAOID);
  const GameAnswer open = visit("friend-a");
  EXPECT_EQ(FirstFrame<M_RpyVisitFriend>(open)->Result(), R::RESULT_FAIL_CANT_FIND_KAKAOID)
      << "a friend without a house on this server";
  EXPECT_TRUE(rules_.Visits().empty());
}

TEST(GardenRulesTest, APickNeedsARipeValidFruitAndTheGemsAreTheServers) {
  double now = 1000;
  int32_t cash = 40;
  // Both callbacks hold references to the locals, so setting now moves the garden's clock and each
  // pick's gems land in cash.
  GardenRules g([&now] { return now; }, [&cash](int32_t d) { return cash += d; });
  g.AddFruit({7, 10001, 1600, 5000, 1, 1});
  using R = M_RpyPickFruit::Types::Result;
  auto pick = [&g](int64_t id) {
    return g.Pick(*M_ReqPickFruit::CreateBuilder().SetFrtguid(id).Build())->Result();
  };
  EXPECT_EQ(pick(7), R::RESULT_FAIL_COOL_TIME);
  EXPECT_EQ(pick(8), R::RESULT_FAIL_INVALID_FRTGUID);
  // The fruit ripens at 1600 and can be picked at that very second; the bound is inclusive.
  now = 1600;
  EXPECT_EQ(pick(7), R::RESULT_SUCCESS);
  // The two refused picks before this one paid nothing, so cash has grown by a single pick's gems.
  EXPECT_EQ(cash, 40 + GardenRules::GemsPerPick);
  // The wait after a pick is over by now, so the refusal comes from the used-up picks and not from
  // the cool time.
  now = 1600 + GardenRules::PickCoolSeconds;
  EXPECT_EQ(pick(7), R::RESULT_FAIL_EXPIRED) << "no picks left";
  EXPECT_EQ(g.Fruits().front().pickCount, 2);
}

TEST(GardenRulesTest, HeartsComeBackOnePerHeartTimeUpToTheMaximum) {
  double now = 1000;
  GardenRules g([&now] { return now; }, nullptr);
  // Three hearts of five, one per 600 seconds, the next due at 1300.
  g.SetHearts({3, 5, 600, 1300});
  EXPECT_EQ(g.HeartsNow().heart, 3);
  now = 1300;
  EXPECT_EQ(g.HeartsNow().heart, 4);
  // Many heart times have passed by 19000, but only one heart is missing, so the count stops at 5.
  now = 1000 + 5 * 3600;
  EXPECT_EQ(g.HeartsNow().heart, 5);
  GardenRules none([&now] { return now; }, nullptr);
  // The next heart's time, 900, is already past at 1000; a count that divides by the heart time
  // must leave out 0.
  none.SetHearts({1, 5, 0, 900});
  EXPECT_EQ(none.HeartsNow().heart, 1) << "a heart time of 0 brings no hearts";
}

// Hearts come back by the heart times passed counted at once: a maximum that 32 bits barely carry,
// after a long absence, fills in one sum, told to the purse as whole 32-bit grants.
TEST(GardenRulesTest, HeartsComeBackCountedAtOnceWhateverTheMaximum) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  double now = 1000;
  int32_t heart = least;
  int64_t granted = 0;
  int64_t grants = 0;
  GardenRules::Purse purse;
  purse.heart = [&heart] { return heart; };
  purse.maxHeart = [] { return most; };
  purse.addHeart = [&](int32_t d) {
    granted += d;
    ++grants;
    // Adding in 64 bits keeps the test's own sum from overflowing before it is narrowed.
    heart = static_cast<int32_t>(heart + int64_t{d});
  };
  GardenRules g([&now] { return now; }, std::move(purse));
  g.SetHearts({least, most, 1, 1001});
  now = 1e12;
  const GardenRules::Hearts h = g.HeartsNow();
  EXPECT_EQ(h.heart, most);
  EXPECT_EQ(granted, int64_t{most} - least);
  // From least to most is 4294967295 hearts. Two grants of 2147483647 leave one over, so three
  // grants are enough; a grant per heart would never finish in reasonable time.
  EXPECT_LE(grants, 3);
  EXPECT_EQ(h.coolTime, 0) << "full, no heart is coming";
}

// Full, no heart is coming; a heart spent long after starts its own time.
TEST(GardenRulesTest, AHeartSpentLongAfterTheHeartsFilledComesBackAfterAHeartTime) {
  double now = 1000;
  int32_t heart = 4;
  GardenRules::Purse purse;
  purse.heart = [&heart] { return heart; };
  purse.maxHeart = [] { return 5; };
  purse.addHeart = [&heart](int32_t d) { heart += d; };
  GardenRules g([&now] { return now; }, std::move(purse));
  // No time is set for the missing heart, so its wait starts at the clock: 1000 + 600 = 1600.
  g.SetHearts({4, 5, 600, 0});
  EXPECT_EQ(g.HeartsNow().coolTime, 1600);
  now = 1600;
  const GardenRules::Hearts full = g.HeartsNow();
  EXPECT_EQ(full.heart, 5);
  EXPECT_EQ(full.coolTime, 0) << "no heart is coming";
  now = 10000;
  // The heart is spent straight from the purse without telling the rules, so HeartsNow has to
  // notice it. Counted from 1600 the heart would be back at once; counted from now it is due at
  // 10600.
  heart = 4;
  const GardenRules::Hearts spent = g.HeartsNow();
  EXPECT_EQ(spent.heart, 4);
  EXPECT_EQ(spent.coolTime, 10600);
}

// Seeds grow a level per grow time passed and open once full grown, the new seed in the slot starting
// anew: counted at once, so that a long absence, or a time far behind, costs no walk through each grow
// time; a time off the clock never comes.
TEST(GardenRulesTest, SeedsGrowByTheGrowTimesPassedCountedAtOnce) {
  constexpr double G = GardenRules::SeedGrowSeconds, inf = std::numeric_limits<double>::infinity();
  constexpr size_t kept = GardenRules::OpenedKept;
  struct Case {
    const char* name;
    int32_t lev;
    double coolTime, now;
    bool grows;
    std::optional<int32_t> lev_;  // the level after, where it is told
    std::optional<double> coolTime_;
    int64_t sguid, lastOpened;
    int32_t catId;
    size_t opened;
  };
  // Six grow times take a new seed to its opening. In the first case five have passed, the one due
  // at 1000 included: level 3 goes to 4, 5, a new seed at 0, then 1 and 2. In the fifth, 6e7 + 1
  // times make ten million openings with one left over, hence level 1. New seeds are numbered from
  // 2901 and take cats 7 and 8 in turn, so the ten millionth is cat 8. An empty optional or an
  // sguid of 0 marks what is not checked: a NaN equals nothing, and at -1e300 a double cannot
  // resolve single grow times.
  const Case cases[] = {
      {"to full grown, open, and on", 3, 1000, 1000 + 4 * G, true, 2, 1000 + 5 * G, 2901, 10, 7, 1},
      {"a time not come yet", 3, 1000, 999, false, 3, 1000, 10, 0, 1, 0},
      {"a time below the clock's", 3, -inf, 5000, false, 3, -inf, 10, 0, 1, 0},
      {"a time that is no number", 3, std::nan(""), 5000, false, 3, std::nullopt, 10, 0, 1, 0},
      {"ten million openings", 0, 1000, 1000 + 6e7 * G, true, 1, 1000 + (6e7 + 1) * G, 2901 + 9999999,
       2901 + 9999998, 8, kept},
      {"a time far behind", 3, -1e300, 5000, true, std::nullopt, std::nullopt, 0, 0, 0, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double now = c.now;
    GardenRules g([&now] { return now; }, nullptr);
    g.SetNextSeedCats({7, 8});
    g.AddSeed({10, 1, 1, c.lev, 0, 0, c.coolTime});
    EXPECT_EQ(g.Grow(), c.grows);
    const GardenRules::SeedState s = g.Seeds().front();
    const std::vector<int64_t> opened = g.OpenedSeeds();
    // The list of opened seeds is capped at OpenedKept, however many opened; the newest stands
    // last.
    EXPECT_EQ(opened.size(), c.opened);
    if (c.lev_) {
      EXPECT_EQ(s.lev, *c.lev_);
    }
    if (c.coolTime_) {
      EXPECT_EQ(s.coolTime, *c.coolTime_);
    }
    // A seed that did not grow keeps its guid. The range checks below would fail for it, since its
    // time may be infinite or no number.
    if (!c.grows) {
      EXPECT_EQ(s.sguid, 10);
      continue;
    }
    // A grow time due exactly now is already counted, so the next lies strictly after now and at
    // most one grow time ahead. The first case reaches that upper bound.
    EXPECT_GT(s.coolTime, now);
    EXPECT_LE(s.coolTime, now + G);
    EXPECT_GE(s.lev, 0);
    EXPECT_LE(s.lev, GardenRules::MaxSeedLevel);
    if (c.sguid == 0) continue;
    EXPECT_EQ(s.sguid, c.sguid);
    EXPECT_EQ(s.catId, c.catId);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), c.lastOpened);
  }
}

}  // namespace
}  // namespace tmb::loopback
