// The network front's senders of a cat's mini games and concerts, and the handlers of their replies,
// against a recording state binding and a transport that only notes what it is given.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <set>
#include <tuple>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/records.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "tests/support/dispatch.h"
#include "tests/support/front_test.h"

namespace tmb {
namespace {

// Sends mini game and concert requests through the front and feeds it the replies, then reads the
// outcome in three places: the balances written to the state, the reward summary of the shared
// mini game context, and the events announced by the router. A won game's totals go either to the
// summary or straight to the balances, depending on the visit noted in the context, so tests set
// or reset that context before dispatching. Balances start empty, which lets a test tell a total
// that was never written from one written as 0.
struct PlayCatState : TMBNetworkState {
  std::set<int64_t> placed{5};
  TMBBalanceRecord balances;
  TMBCatAI* PlacedCat(int64_t cguid) const override {
    return placed.count(cguid) ? reinterpret_cast<TMBCatAI*>(0x100 + cguid) : nullptr;
  }
  void ApplyBalances(const TMBBalanceRecord& b) override {
    if (b.heart) balances.heart = b.heart;
    if (b.maxHeart) balances.maxHeart = b.maxHeart;
    if (b.heartTime) balances.heartTime = b.heartTime;
    if (b.heartCoolTime) balances.heartCoolTime = b.heartCoolTime;
    if (b.money) balances.money = b.money;
    if (b.level) balances.level = b.level;
  }
};

// Notes the router's announcements in order. Unlike a text alone, title and text joined by a bar
// also show which heading a popup had.
struct PlayEvents : TMBSubscriber {
  std::vector<std::string> popups;
  std::vector<std::pair<int64_t, int32_t>> started, succeeded;
  std::vector<int64_t> exited;
  // Plain pointers that do not keep the messages alive; they are good for comparing while the test
  // still holds the replies.
  std::vector<const M_RpyConcertCat*> concerts;
  std::vector<const M_RpyConcertCatAll*> groups;
  void Popup(const std::string& title, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&,
             bool) {
    popups.push_back(title + "|" + text);
  }
  void Started(int64_t c, int32_t g) { started.emplace_back(c, g); }
  void Succeeded(int64_t c, int32_t g) { succeeded.emplace_back(c, g); }
  void Exited(int64_t c) { exited.push_back(c); }
  void Concert(const M_RpyConcertCat* r) { concerts.push_back(r); }
  void Group(const M_RpyConcertCatAll* r) { groups.push_back(r); }
};

using RewardResult = M_RpyRewardGameCat::Types::Result;

class CatPlayFront : public testing::FrontTest<PlayCatState> {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    // The context comes from a global binder, not from the fixture, so tests that read the summary
    // call ResetResultInfo first to begin with empty totals and gains of 0.
    game_ = TMBGameContextBinder::instance()->miniGameContext();
    // Won replies for cat 5 count as part of this visit and go to the summary.
    game_->cuid = 5;  // the visit under way
    router_->evt_NotifyPopupShow.Register({&events_, &PlayEvents::Popup});
    router_->evt_MiniGameStarted.Register({&events_, &PlayEvents::Started});
    router_->evt_MiniGameSucceed.Register({&events_, &PlayEvents::Succeeded});
    router_->evt_MiniGameExit.Register({&events_, &PlayEvents::Exited});
    router_->evt_NetworkRpyConcertCat.Register({&events_, &PlayEvents::Concert});
    router_->evt_NetworkRpyConcertCatAll.Register({&events_, &PlayEvents::Group});
  }
  // The whole popup as PlayEvents notes it: the common title, a bar, then the failure text with
  // the reply's number and its result.
  std::string Failure(int32_t id, int32_t result) const {
    return TMBLocalization::Get("@GlobalPopupTitle") + "|" +
           TMBFormat(TMBLocalization::Get("@CommonFail2"), id, result);
  }
  // A won game's reply for cat `cguid` with the totals after it and what it added.
  static MsgPtr<M_RpyRewardGameCat> Won(int64_t cguid, int32_t lev, int32_t exp, int32_t money,
                                        int32_t deltaExp, int32_t deltaMoney, int32_t deltaCatExp) {
    // The cat's experience follows from its gain: 5 gives 45 and 6 gives 46. The sum goes through
    // TMBBalanceSum because the limits test passes the largest 32-bit value, for which a plain 40
    // + gain would overflow.
    return M_RpyRewardGameCat::CreateBuilder()
        .SetResult(RewardResult::RESULT_SUCCESS)
        .SetCguid(cguid)
        .SetGameid(2)
        .SetLev(lev)
        .SetExp(exp)
        .SetMoney(money)
        .SetDeltaExp(deltaExp)
        .SetDeltaMoney(deltaMoney)
        .SetCatlev(4)
        .SetCatexp(TMBBalanceSum(40, deltaCatExp))
        .SetDeltaCatexp(deltaCatExp)
        .SetCatGameCnt(deltaCatExp)
        .SetHeart(6)
        .SetMaxHeart(30)
        .SetHeartTime(300)
        .SetHeartCoolTime(1.5)
        .Build();
  }
  TMBGlobalMiniGameContext* game_ = nullptr;
  PlayEvents events_;
};

TEST_F(CatPlayFront, EverySenderSetsEveryFieldOfItsRequest) {
  // Only the cuid is filled in, the one property that the group request puts on the wire.
  auto cat = [](int64_t cuid) {
    auto p = std::make_shared<TMBCatProperty>();
    p->cuid = cuid;
    return p;
  };
  front_->ReqStartGameCat(5, 1);
  front_->ReqRewardGameCat(5, 1);
  front_->ReqEndGameCat(5);
  front_->ReqConcertCat(5);
  // The group request repeats field 1 for each cat, so cats 5 and 7 become `08 05 08 07`. An empty
  // list is still sent, as a message without any bytes.
  front_->ReqConcertCatAll({cat(5), cat(7)});
  front_->ReqConcertCatAll({});
  const std::pair<int32_t, std::string> expected[] = {
      {701, "08 05 10 01"}, {703, "08 05 10 01"}, {705, "08 05"},
      {731, "08 05"},       {733, "08 05 08 07"}, {733, ""},
  };
  // A different count ends the test here, before the loop can index past the end of `sent`.
  ASSERT_EQ(front_->sent.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(front_->sent[i].first, expected[i].first) << i;
    EXPECT_EQ(front_->Hex(i), expected[i].second) << i;
  }
}

TEST_F(CatPlayFront, AStartAndAnEndAreAnnouncedOnlyOnSuccess) {
  using Start = M_RpyStartGameCat::Types::Result;
  using End = M_RpyEndGameCat::Types::Result;
  DispatchTo(
      *front_,
      M_RpyStartGameCat::CreateBuilder().SetResult(Start::RESULT_SUCCESS).SetCguid(5).SetGameid(2).Build());
  DispatchTo(*front_, M_RpyStartGameCat::CreateBuilder()
                          .SetResult(Start::RESULT_FAIL_ALREADY_ORDERED)
                          .SetCguid(5)
                          .SetGameid(1)
                          .Build());
  // A result the enum does not hold reads as no result: a failure numbered 0.
  DispatchTo(*front_,
             M_RpyStartGameCat::ParseFrom(std::span<const uint8_t>(std::vector<uint8_t>{0x08, 0x07})));
  DispatchTo(*front_, M_RpyEndGameCat::CreateBuilder().SetResult(End::RESULT_SUCCESS).SetCguid(5).Build());
  DispatchTo(*front_, M_RpyEndGameCat::CreateBuilder().SetResult(End::RESULT_FAIL).SetCguid(5).Build());
  // Only the successful start for game 2 is announced; the refused one for game 1 and the
  // unreadable one leave no entry.
  EXPECT_EQ(events_.started, (std::vector<std::pair<int64_t, int32_t>>{{5, 2}}));
  EXPECT_EQ(events_.exited, (std::vector<int64_t>{5}));
  // Both kinds of reply share one failure text and differ in their numbers: 702 for a start, 706
  // for an end. The 0 in the middle comes from the bytes `08 07`, whose result 7 is not in the
  // enum.
  EXPECT_EQ(events_.popups, (std::vector<std::string>{Failure(702, 5), Failure(702, 0), Failure(706, 4)}));
}

// A start reply answers the start asked for: a cat or a game it leaves out is the request's, one it
// names is its own.
TEST_F(CatPlayFront, AStartReplyLackingItsCatOrGameStartsTheOneAsked) {
  using Start = M_RpyStartGameCat::Types::Result;
  // Has to come before the replies, since it supplies the cat and game that they leave out.
  front_->ReqStartGameCat(5, 2);
  DispatchTo(*front_, M_RpyStartGameCat::CreateBuilder().SetResult(Start::RESULT_SUCCESS).Build());
  DispatchTo(*front_,
             M_RpyStartGameCat::CreateBuilder().SetResult(Start::RESULT_SUCCESS).SetGameid(1).Build());
  DispatchTo(*front_,
             M_RpyStartGameCat::CreateBuilder().SetResult(Start::RESULT_SUCCESS).SetCguid(6).Build());
  // Cat and game are filled in separately, and always from the request: the third reply names only
  // cat 6 and gets game 2, not the game 1 of the reply before it. Answering one reply does not use
  // the request up.
  EXPECT_EQ(events_.started, (std::vector<std::pair<int64_t, int32_t>>{{5, 2}, {5, 1}, {6, 2}}));
}

TEST_F(CatPlayFront, WonGamesAddTheirGainsAndKeepTheLastTotalsWhileHeartsAreWrittenAtOnce) {
  game_->ResetResultInfo();
  // Two wins in the same visit, with different totals and gains, so that adding up and replacing
  // give different numbers.
  DispatchTo(*front_, Won(5, 10, 1200, 3100, 10, 30, 5));
  DispatchTo(*front_, Won(5, 11, 1210, 3130, 12, 40, 6));
  const TMBCatRewardInfo& r = game_->ResultReward();
  // Totals are replaced by the latest reply: level 11, experience 1210, money 3130, and cat
  // experience 40 + 6 = 46.
  EXPECT_EQ(std::tie(r.level, r.exp, r.money, r.catLevel, r.catExp, r.catGameCount),
            std::make_tuple(11, 1210, 3130, 4, 46, 6));
  // Gains are added up over both games: 10 + 12 = 22, 30 + 40 = 70 and 5 + 6 = 11.
  EXPECT_EQ(std::tie(r.deltaExp, r.deltaMoney, r.deltaCatExp), std::make_tuple(22, 70, 11));
  // The level, experience and money wait in the summary; only the hearts are the player's now.
  EXPECT_FALSE(state_->balances.level);
  EXPECT_FALSE(state_->balances.money);
  EXPECT_EQ(state_->balances.heart, 6);
  EXPECT_EQ(state_->balances.maxHeart, 30);
  EXPECT_EQ(state_->balances.heartTime, 300);
  EXPECT_EQ(state_->balances.heartCoolTime, 1.5);
  EXPECT_EQ(events_.succeeded, (std::vector<std::pair<int64_t, int32_t>>{{5, 2}, {5, 2}}));
  EXPECT_TRUE(events_.popups.empty());
}

TEST_F(CatPlayFront, TheGainsOfWonGamesStopAtTheLimitsOf32Bits) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  const struct {
    // `sum` is what two wins must add up to. Past either end the result stays at the limit, so
    // `most` + 1 gives `most`; a pair that fits is exact even with extreme parts, as `most` +
    // `least` = -1.
    int32_t first, second, sum;
  } cases[] = {{most, 1, most}, {most - 1, most, most}, {least, -1, least}, {most, least, -1}, {10, 12, 22}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " + " << c.second);
    // Each case begins from gains of 0; without the reset, the sums of earlier cases would be
    // carried along.
    game_->ResetResultInfo();
    DispatchTo(*front_, Won(5, 10, 1200, 3100, c.first, c.first, c.first));
    DispatchTo(*front_, Won(5, 10, 1200, 3100, c.second, c.second, c.second));
    const TMBCatRewardInfo& r = game_->ResultReward();
    // The same numbers were used for all three gains, so each of them has to stop at the limit on
    // its own.
    EXPECT_EQ(std::tie(r.deltaExp, r.deltaMoney, r.deltaCatExp), std::make_tuple(c.sum, c.sum, c.sum));
  }
}

TEST_F(CatPlayFront, AWonGameOfACatNotInTheHouseStillWritesTheHeartsButNotTheSummary) {
  game_->ResetResultInfo();
  // Cat 6 differs from the visit's cat 5, and PlacedCat gives null for it.
  DispatchTo(*front_, Won(6, 10, 1200, 3100, 10, 30, 5));
  EXPECT_FALSE(game_->ResultReward().level);
  EXPECT_EQ(game_->ResultReward().deltaMoney, 0);
  EXPECT_EQ(state_->balances.heart, 6);
  // The win is announced even so; the event does not depend on the summary having taken the game.
  EXPECT_EQ(events_.succeeded, (std::vector<std::pair<int64_t, int32_t>>{{6, 2}}));
}

// A won game's reply that comes when its visit is no longer under way (left before the reply came, or
// another cat's) has no end to wait for: its totals are the player's at once, not lost.
TEST_F(CatPlayFront, AWonGameWhoseVisitIsOverWritesItsTotalsAtOnce) {
  // `visit` is the cuid in the context when the reply arrives, 0 standing for none. `held` tells
  // where the totals must go: into the summary if true, otherwise to the balances.
  const struct {
    const char* name;
    int64_t visit, cat;
    bool held;
  } cases[] = {{"the visit under way", 5, 5, true},
               {"the visit left", 0, 5, false},
               {"another cat's visit", 7, 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game_->ResetResultInfo();
    game_->cuid = c.visit;
    // Emptied for each case, because a total written by the previous one would look like a result
    // of this one.
    state_->balances = {};
    DispatchTo(*front_, Won(c.cat, 10, 1200, 3100, 10, 30, 5));
    EXPECT_EQ(game_->ResultReward().deltaMoney, c.held ? 30 : 0);
    // The two places exclude each other: a held win has its gain of 30 in the summary and no money
    // in the balances, the others have 3100 in the balances and a summary gain of 0.
    EXPECT_EQ(state_->balances.money, c.held ? std::nullopt : std::optional<int32_t>(3100));
    EXPECT_EQ(state_->balances.level, c.held ? std::nullopt : std::optional<int32_t>(10));
    // Hearts do not follow that choice and are written in all three cases.
    EXPECT_EQ(state_->balances.heart, 6);
  }
}

TEST_F(CatPlayFront, AWonGameReplyWithoutHeartsOrTotalsKeepsWhatTheClientHolds) {
  game_->ResetResultInfo();
  // Fills the summary with known totals, which the sparse reply below must leave alone.
  DispatchTo(*front_, Won(5, 10, 1200, 3100, 10, 30, 5));
  state_->balances = {};
  // A value different from both 0 and the 6 of the first reply, so either being written would be
  // seen.
  state_->balances.heart = 4;
  DispatchTo(*front_, M_RpyRewardGameCat::CreateBuilder()
                          .SetResult(RewardResult::RESULT_SUCCESS)
                          .SetCguid(5)
                          .SetGameid(1)
                          .SetDeltaMoney(20)
                          .Build());
  const TMBCatRewardInfo& r = game_->ResultReward();
  // The totals are still those of the first game, with cat experience 40 + 5 = 45, although the
  // second reply carried none.
  EXPECT_EQ(std::tie(r.level, r.exp, r.money, r.catLevel, r.catExp), std::make_tuple(10, 1200, 3100, 4, 45));
  // The gain is added even when the reply has no money total: 30 + 20 = 50.
  EXPECT_EQ(r.deltaMoney, 50);
  EXPECT_EQ(state_->balances.heart, 4) << "an absent heart count is not written as 0";
  EXPECT_FALSE(state_->balances.heartCoolTime);
}

TEST_F(CatPlayFront, ARefusedRewardShowsItsNoticeAndChangesNothing) {
  struct Case {
    RewardResult result;
    std::string popup;
  };
  // A full count has a notice of its own; other refusals use the general text with their number,
  // and RESULT_INVALID appears there as 0.
  const Case cases[] = {
      {RewardResult::RESULT_FAIL_FULL_COUNT,
       TMBLocalization::Get("@GlobalPopupTitle") + "|" + TMBLocalization::Get("@CatMiniGameNoticeFullCount")},
      {RewardResult::RESULT_FAIL_DONT_START_GAME, Failure(704, 6)},
      {RewardResult::RESULT_INVALID, Failure(704, 0)},
  };
  game_->ResetResultInfo();
  for (const Case& c : cases) {
    events_.popups.clear();
    // Each refusal also carries a level, hearts and a gain, so that using any of them would be
    // caught by the checks after the loop.
    DispatchTo(*front_, M_RpyRewardGameCat::CreateBuilder()
                            .SetResult(c.result)
                            .SetCguid(5)
                            .SetGameid(1)
                            .SetLev(10)
                            .SetHeart(9)
                            .SetDeltaMoney(30)
                            .Build());
    EXPECT_EQ(events_.popups, (std::vector<std::string>{c.popup}));
  }
  // Checked once after all cases, since neither the summary nor the balances are reset in between
  // and a change from any case would remain.
  EXPECT_FALSE(game_->ResultReward().level);
  EXPECT_EQ(game_->ResultReward().deltaMoney, 0);
  EXPECT_FALSE(state_->balances.heart);
  EXPECT_TRUE(events_.succeeded.empty());
}

TEST_F(CatPlayFront, EveryConcertReplyGoesToTheShowsWhateverItsResult) {
  using One = M_RpyConcertCat::Types::Result;
  using All = M_RpyConcertCatAll::Types::Result;
  // The replies are kept in locals until the end of the test, because the recorder holds only
  // their addresses.
  const auto ok = M_RpyConcertCat::CreateBuilder()
                      .SetResult(One::RESULT_SUCCESS)
                      .SetCguid(5)
                      .AddConcertRewardId(3)
                      .Build();
  const auto late =
      M_RpyConcertCat::CreateBuilder().SetResult(One::RESULT_FAIL_NOT_EXPIRED_CONCERT_TIME).Build();
  const auto group = M_RpyConcertCatAll::CreateBuilder()
                         .SetResult(All::RESULT_FAIL_NO_AVAILABLE_CAT)
                         .AddCatsCguid(5)
                         .Build();
  DispatchTo(*front_, ok);
  DispatchTo(*front_, late);
  DispatchTo(*front_, group);
  // Comparing addresses shows that the listeners get the very message dispatched, not a copy, with
  // its result and fields untouched. The refused reply arrives just like the successful one, in
  // order.
  EXPECT_EQ(events_.concerts, (std::vector<const M_RpyConcertCat*>{ok.get(), late.get()}));
  EXPECT_EQ(events_.groups, (std::vector<const M_RpyConcertCatAll*>{group.get()}));
  EXPECT_TRUE(events_.popups.empty()) << "the shows judge the results";
}

}  // namespace
}  // namespace tmb
