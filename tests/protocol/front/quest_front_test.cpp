// The quest requests as they go on the wire, and what the front does with the replies: the quest
// context is told of successes only, totals a reply leaves out keep the client's values, refusals
// show their notice.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "platform/analytics.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/support/dispatch.h"
#include "tests/support/front_test.h"

namespace tmb {
namespace {

// Feeds built replies to the network front and compares what comes out with fixed expectations. A
// reply enters through DispatchTo; the front then calls the quest port, raises router events and
// writes totals to the balance state. The log collects port calls and events in one list of
// strings, so their order can be compared, while the state keeps the numbers. Requests take the
// other path: the front's Req methods fill its list of sent messages, which is read by index,
// message id and bytes. The balances start at nonzero values, so a total wrongly overwritten with
// zero shows up.
struct QuestBalances : TMBNetworkState {
  int32_t money = 100, cash = 20, exp = 5, bell = 3;
  std::string flags;
  int32_t Money() const override { return money; }
  int32_t Cash() const override { return cash; }
  int32_t Exp() const override { return exp; }
  int32_t Bell() const override { return bell; }
  // Each total is optional and is copied only when set. A record with money 250 and no cash
  // therefore gives money 250 and leaves cash at 20, while a total that is present with value 0
  // does overwrite.
  void ApplyBalances(const TMBBalanceRecord& b) override {
    if (b.money) money = *b.money;
    if (b.cash) cash = *b.cash;
    if (b.exp) exp = *b.exp;
    if (b.bell) bell = *b.bell;
  }
  // Appends rather than replaces, so flags delivered twice would read "QQ" instead of "Q".
  void AddFlags(const std::string& f) override { flags += f; }
};

// Plays two parts at once: the port the front calls directly, and a subscriber whose methods are
// registered on router events. Both write to the same vector, so a test can tell whether a window
// opened before or after the port was told. The strings are compared whole, so a change of wording
// here must be matched in the expectations.
struct QuestLog : TMBQuestPort, TMBSubscriber {
  std::vector<std::string> calls;
  void _onStart(const MsgPtr<Quest>& q, const Components& c) override {
    calls.push_back("start " + std::to_string(q->Questid()) + " with " + std::to_string(c.size()));
  }
  void _onComplete(const MsgPtr<Quest>& q, const M_RpyCompleteQuest* reply) override {
    // The reply pointer may be null. The suffix records whether the totals came along with the
    // completion.
    calls.push_back("complete " + std::to_string(q->Questid()) + (reply ? " with totals" : ""));
  }
  void _onComplete(const MsgPtr<TimeQuest>& q, const M_RpyCompleteTimeQuest* reply) override {
    // A null reply is logged as -1, which keeps it apart from a reply whose bell reads 0.
    calls.push_back("time complete " + std::to_string(q->Questid()) + " with bell " +
                    std::to_string(reply ? reply->Bell() : -1));
  }
  void _onStart(const MsgPtr<TimeQuest>& q) override {
    calls.push_back("time start " + std::to_string(q->Questid()));
  }
  void _onComponent(const MsgPtr<QuestComponent>& c) override {
    calls.push_back("step " + std::to_string(c->Qcguid()));
  }
  void Reward(int32_t questId) { calls.push_back("reward window " + std::to_string(questId)); }
  // The three amounts are dropped here; the test that cares about them registers a subscriber of
  // its own on the same event.
  void TimeReward(int32_t questId, int32_t, int32_t, int32_t) {
    calls.push_back("time reward window " + std::to_string(questId));
  }
  void _onWeeklyAchievementsStart() override { calls.push_back("set answered"); }
  // Keeps the text alone; the title, the button procedure and the flag play no part in the
  // expectations.
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    calls.push_back("popup " + text);
  }
  void Rejected() { calls.push_back("weekly rejected"); }
  void Weekly(int32_t bell, int32_t cash, int32_t money) {
    calls.push_back("weekly " + std::to_string(bell) + "/" + std::to_string(cash) + "/" +
                    std::to_string(money));
  }
};

class QuestFront : public testing::FrontTest<QuestBalances> {
 protected:
  void SetUp() override {
    // The base goes first, since the lines below use the front and the router it provides.
    FrontTest::SetUp();
    log_ = std::make_shared<QuestLog>();
    // The same log object serves as the front's quest port and as the receiver of the five events
    // below, and the fixture's shared pointer keeps it alive for the whole test.
    front_->quests = log_;
    router_->evt_NotifyPopupShow.Register({log_.get(), &QuestLog::Popup});
    router_->evt_WeeklyAchievementRewardRejected.Register({log_.get(), &QuestLog::Rejected});
    router_->evt_WeeklyAchievementRewardPopUpShow.Register({log_.get(), &QuestLog::Weekly});
    router_->evt_QuestRewardPopUpShow.Register({log_.get(), &QuestLog::Reward});
    router_->evt_TimeQuestRewardPopUpShow.Register({log_.get(), &QuestLog::TimeReward});
  }
  std::shared_ptr<QuestLog> log_;
};

TEST_F(QuestFront, RequestsGoOnTheWireWithTheirFieldsPresent) {
  front_->ReqStartQuest(12, 3);
  front_->ReqStartQuestSet({TMBWeeklyQuestComponentInfo(5, 0, 0, 10)});
  // An empty set is still sent, as a message with no bytes, so it takes index 2 and the checks
  // below count five messages, not four.
  front_->ReqStartQuestSet({});
  front_->ReqRewardWeeklyAchievement({6000001, 6000002});
  front_->ReqUpdateQuestComponent(2000001, 21, 11, 1, "Y", 2, 3, 0, 0, 0);
  ASSERT_EQ(front_->sent.size(), 5u);
  EXPECT_EQ(front_->sent[0].first, 784);
  // Read as tag and value pairs: field 1 is 12, field 2 is 3, and field 3 is present with value 0.
  // A writer that skipped zeros would drop the last two bytes.
  EXPECT_EQ(front_->Hex(0), "08 0C 10 03 18 00");
  EXPECT_EQ(front_->sent[1].first, 1324);
  // One element of 12 bytes (0A 0C). Inside it field 1 is 5, and field 4 is a nested message of 8
  // bytes holding 1, 0, 0 and 10 in fields 3, 6, 7 and 8. Both zeros are written out, and a change
  // that lengthens the nested part must alter both length bytes.
  EXPECT_EQ(front_->Hex(1), "0A 0C 08 05 22 08 18 01 30 00 38 00 40 0A");
  EXPECT_TRUE(front_->sent[2].second.empty());
  // Unpacked: one tag per id.
  EXPECT_EQ(front_->Hex(3), "08 81 9B EE 02 08 82 9B EE 02");
  const auto update = M_ReqUpdateQuestComponent::ParseFrom(std::span<const uint8_t>(front_->sent[4].second));
  // Presence is asked for, not the value, because a field left out and one sent as zero could not
  // be told apart by reading them.
  EXPECT_TRUE(update->HasCash());
  EXPECT_FALSE(update->HasQuestCoolTime());
  EXPECT_FALSE(update->Component().HasUpdateTime());
}

TEST_F(QuestFront, ACompletionTellsTheContextThenWritesOnlyTheTotalsItCarries) {
  using R = M_RpyCompleteQuest::Types::Result;
  DispatchTo(*front_,
             M_RpyCompleteQuest::CreateBuilder()
                 .SetResult(R::RESULT_SUCCESS)
                 .SetQuest(Quest::CreateBuilder().SetQguid(11).SetQuestid(2000001).SetComplete("Y").Build())
                 .SetMoney(250)
                 .SetExp(40)
                 .SetFlags("Q")
                 .Build());
  // The reward window opens before the port hears of the completion. A fed time quest goes the
  // other way round, port first and window second.
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"reward window 2000001", "complete 2000001 with totals"}));
  EXPECT_EQ(state_->money, 250);
  EXPECT_EQ(state_->exp, 40);
  EXPECT_EQ(state_->cash, 20) << "a total the reply leaves out stays";
  EXPECT_EQ(state_->bell, 3);
  EXPECT_EQ(state_->flags, "Q");
  log_->calls.clear();
  // The refusal carries money 1 on purpose: if its totals were applied, the held 250 would turn
  // into 1. The two refusals add one log entry each.
  DispatchTo(
      *front_,
      M_RpyCompleteQuest::CreateBuilder().SetResult(R::RESULT_FAIL_ALREADY_COMPLETED).SetMoney(1).Build());
  DispatchTo(*front_, M_RpyCompleteQuest::CreateBuilder().SetResult(R::RESULT_FAIL_CHECH_CONDITION).Build());
  ASSERT_EQ(log_->calls.size(), 2u);
  EXPECT_EQ(log_->calls[0].rfind("popup ", 0), 0u);
  EXPECT_EQ(state_->money, 250) << "a refusal changes nothing";
}

TEST_F(QuestFront, AFedTimeQuestHandsItsReplyToTheContextThenWritesItsTotals) {
  using R = M_RpyCompleteTimeQuest::Types::Result;
  std::vector<std::string> shown;
  // A second subscriber on an event the fixture's log already listens to. Both are called for the
  // one reply: the log notes the quest id, this one the amounts.
  struct Window : TMBSubscriber {
    std::vector<std::string>* shown;
    void On(int32_t quest, int32_t money, int32_t exp, int32_t bell) {
      shown->push_back(std::to_string(quest) + ": " + std::to_string(money) + "/" + std::to_string(exp) +
                       "/" + std::to_string(bell));
    }
  } window{{}, &shown};
  router_->evt_TimeQuestRewardPopUpShow.Register({&window, &Window::On});
  DispatchTo(*front_, M_RpyCompleteTimeQuest::CreateBuilder()
                          .SetResult(R::RESULT_SUCCESS)
                          .SetTimeQuest(TimeQuest::CreateBuilder().SetTqguid(9).SetQuestid(4000001).Build())
                          .SetMoney(160)
                          .SetExp(75)
                          .SetBell(5)
                          .Build());
  // The window lives on this test's stack and was registered by address, so it is taken off the
  // router while it still exists.
  router_->evt_TimeQuestRewardPopUpShow.UnRegister({&window, &Window::On});
  EXPECT_EQ(log_->calls,
            (std::vector<std::string>{"time complete 4000001 with bell 5", "time reward window 4000001"}));
  EXPECT_EQ(std::make_tuple(state_->money, state_->exp, state_->bell), std::make_tuple(160, 75, 5));
  // Starting from 100, 5 and 3, the totals 160, 75 and 5 give 160 - 100 = 60, 75 - 5 = 70 and 5 -
  // 3 = 2. The differences have to be taken before the new totals are written, or all three would
  // be 0.
  EXPECT_EQ(shown, (std::vector<std::string>{"4000001: 60/70/2"})) << "the increases over the held totals";
}

TEST_F(QuestFront, AStepPaidForWithGemsTellsAnalyticsOnce) {
  using R = M_RpyUpdateQuestComponent::Types::Result;
  // The analytics instance is shared across the process, so it is dropped first; otherwise events
  // from an earlier test could enter the exact list compared below.
  platform::Analytics::ForgetInstanceForTesting();
  auto step = [&](int32_t cash) {
    DispatchTo(*front_, M_RpyUpdateQuestComponent::CreateBuilder()
                            .SetResult(R::RESULT_SUCCESS)
                            .SetComponent(QuestComponent::CreateBuilder().SetQcguid(21).Build())
                            .SetCash(cash)
                            .Build());
  };
  // The order of the three matters, as each reply is measured against the cash the one before it
  // left: 20 against 20, 25 against 20, then 15 against 25. Just the last is a fall, which gives
  // the single event.
  step(20);  // as much as held: a plain step
  step(25);  // more: gems came from elsewhere
  step(15);  // less: the step was bought
  ASSERT_NE(platform::Analytics::Instance(), nullptr);
  EXPECT_EQ(platform::Analytics::Instance()->Events(),
            (std::vector<platform::Analytics::Event>{
                {platform::Analytics::Kind::Retention, "questComponentFinishNow"}}));
  EXPECT_EQ(state_->cash, 15);
}

// A refused time quest is named in its notice by its reply's number, as every refusal is.
TEST_F(QuestFront, ARefusedTimeQuestStartShowsItsReplysNumber) {
  using R = M_RpyStartTimeQuest::Types::Result;
  // The table is shared state, so it is set for this dispatch and cleared right after. The log has
  // stored the finished text by then, so clearing before the comparison loses nothing. The
  // placeholders bring the message number and the result out into the popup text.
  TMBLocalization::SetTable({{"CommonFail2", "message {0}, result {1}"}});
  DispatchTo(*front_, M_RpyStartTimeQuest::CreateBuilder()
                          .SetResult(R::RESULT_FAIL_ALREADY_STARTED)
                          .SetTimeQuest(TimeQuest::CreateBuilder().SetQuestid(4000001).SetCatid(3).Build())
                          .Build());
  TMBLocalization::Clear();
  EXPECT_EQ(log_->calls,
            (std::vector<std::string>{"popup message 796, result " +
                                      std::to_string(static_cast<int32_t>(R::RESULT_FAIL_ALREADY_STARTED))}));
}

TEST_F(QuestFront, ASetIsAnsweredWhateverItsResultAndOnlySuccessStartsItsQuests) {
  using R = M_RpyStartQuest::Types::Result;
  DispatchTo(*front_, M_RpyStartQuestSet::CreateBuilder().SetResult(R::RESULT_FAIL_ALREADY_STARTED).Build());
  ASSERT_EQ(log_->calls.size(), 2u);
  // The answer comes first in the log, ahead of the refusal's second entry, so whoever waits for
  // the set is released even when nothing starts.
  EXPECT_EQ(log_->calls[0], "set answered");
  log_->calls.clear();
  // The set's own result decides. The first element says RESULT_FAIL_UPDATE, yet its quest starts
  // with its one component because the set succeeded; the second names no quest and is passed
  // over.
  DispatchTo(*front_,
             M_RpyStartQuestSet::CreateBuilder()
                 .SetResult(R::RESULT_SUCCESS)
                 .AddQuestSet(M_RpyStartQuest::CreateBuilder()
                                  .SetResult(R::RESULT_FAIL_UPDATE)
                                  .SetQuest(Quest::CreateBuilder().SetQguid(8).SetQuestid(6000001).Build())
                                  .AddComponent(QuestComponent::CreateBuilder().SetQcguid(3).Build())
                                  .Build())
                 .AddQuestSet(M_RpyStartQuest::CreateBuilder().Build())
                 .Build());
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"set answered", "start 6000001 with 1"}))
      << "an element without its quest starts none";
}

TEST_F(QuestFront, TheWeeklyRewardAppliesWhatItCarriesOrIsRejected) {
  using R = M_RpyRewardWeeklyAchievement::Types::Result;
  DispatchTo(
      *front_,
      M_RpyRewardWeeklyAchievement::CreateBuilder().SetResult(R::RESULT_FAIL_ALREADY_PRESENTED).Build());
  ASSERT_EQ(log_->calls.size(), 2u);
  // The rejection event comes before the second entry in the log.
  EXPECT_EQ(log_->calls[0], "weekly rejected");
  log_->calls.clear();
  DispatchTo(*front_, M_RpyRewardWeeklyAchievement::CreateBuilder()
                          .SetResult(R::RESULT_SUCCESS)
                          .SetBell(9)
                          .SetDeltaBell(6)
                          .Build());
  // The window gets the gain of 6, not the total of 9, and shows 0 for the cash and money the
  // reply leaves out. The held bell becomes 9, while money stays 100 instead of taking that 0.
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"weekly 6/0/0"}));
  EXPECT_EQ(state_->bell, 9);
  EXPECT_EQ(state_->money, 100);
}

TEST_F(QuestFront, AStepsReplyReachesTheContextOnlyOnSuccess) {
  using R = M_RpyUpdateQuestComponent::Types::Result;
  DispatchTo(*front_, M_RpyUpdateQuestComponent::CreateBuilder()
                          .SetResult(R::RESULT_FAIL_NOT_ENOUGH_CASH)
                          .SetCash(1)
                          .Build());
  // Unlike the other refusals tested here, this one raises no popup either, so the log stays
  // empty; the cash of 1 it carries is not applied.
  EXPECT_TRUE(log_->calls.empty());
  EXPECT_EQ(state_->cash, 20);
  // Both the step's own guid and its quest's guid are set, which a step needs to reach the port.
  DispatchTo(*front_, M_RpyUpdateQuestComponent::CreateBuilder()
                          .SetResult(R::RESULT_SUCCESS)
                          .SetComponent(QuestComponent::CreateBuilder().SetQcguid(21).SetQguid(11).Build())
                          .SetCash(15)
                          .Build());
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"step 21"}));
  EXPECT_EQ(state_->cash, 15);
}

// A successful reply whose record lacks its ids names no quest, time quest or step: nothing is held under
// id 0 and no reward window opens for none. Its totals still land, and a completion of an unnamed quest
// asks the server's list, which alone tells what was done.
TEST_F(QuestFront, AReplyWithoutItsRecordHoldsNothingUnderIdZero) {
  using S = M_RpyStartQuest::Types::Result;
  using U = M_RpyUpdateQuestComponent::Types::Result;
  using C = M_RpyCompleteQuest::Types::Result;
  using TS = M_RpyStartTimeQuest::Types::Result;
  using TC = M_RpyCompleteTimeQuest::Types::Result;
  // A complete step, so in the cases that use it the quest alone decides whether anything is
  // started.
  const auto step = QuestComponent::CreateBuilder().SetQcguid(3).SetQguid(8).SetNo(1).Build();
  // Each row holds a reply to dispatch, the exact log it should leave, the money afterwards
  // counting from 100, and whether the quest list was requested.
  const struct Case {
    const char* name;
    std::function<void()> dispatch;
    std::vector<std::string> calls;
    int32_t money;
    bool listAsked;
  } cases[] = {
      {"a start without its quest",
       [&] {
         DispatchTo(*front_,
                    M_RpyStartQuest::CreateBuilder().SetResult(S::RESULT_SUCCESS).AddComponent(step).Build());
       },
       {},
       100,
       false},
      {"a start whose quest has no guid",
       [&] {
         // The quest id alone is not enough: without the guid the start is dropped, though the
         // step with it is complete.
         DispatchTo(*front_, M_RpyStartQuest::CreateBuilder()
                                 .SetResult(S::RESULT_SUCCESS)
                                 .SetQuest(Quest::CreateBuilder().SetQuestid(2000001).Build())
                                 .AddComponent(step)
                                 .Build());
       },
       {},
       100,
       false},
      {"a step's reply without its step",
       [&] {
         DispatchTo(*front_, M_RpyUpdateQuestComponent::CreateBuilder().SetResult(U::RESULT_SUCCESS).Build());
       },
       {},
       100,
       false},
      {"a step without its quest's guid",
       [&] {
         DispatchTo(*front_, M_RpyUpdateQuestComponent::CreateBuilder()
                                 .SetResult(U::RESULT_SUCCESS)
                                 .SetComponent(QuestComponent::CreateBuilder().SetQcguid(3).SetNo(1).Build())
                                 .Build());
       },
       {},
       100,
       false},
      {"a completion without its quest",
       [&] {
         DispatchTo(*front_,
                    M_RpyCompleteQuest::CreateBuilder().SetResult(C::RESULT_SUCCESS).SetMoney(250).Build());
       },
       {},
       250,
       true},
      {"a completion whose quest has no id",
       [&] {
         // The reverse gap: the guid is there and the id is missing. The completion counts as
         // unnamed, so no window opens and the list is asked for; no money is sent, so it stays
         // 100.
         DispatchTo(*front_, M_RpyCompleteQuest::CreateBuilder()
                                 .SetResult(C::RESULT_SUCCESS)
                                 .SetQuest(Quest::CreateBuilder().SetQguid(11).SetComplete("Y").Build())
                                 .Build());
       },
       {},
       100,
       true},
      {"a start and completion without its quest",
       [&] {
         // The money lands as in the plain completion, but this reply does not lead to a request
         // for the list.
         DispatchTo(*front_, M_RpyStartandCompleteQuest::CreateBuilder()
                                 .SetResult(M_RpyStartandCompleteQuest::Types::Result::RESULT_SUCCESS)
                                 .SetMoney(300)
                                 .Build());
       },
       {},
       300,
       false},
      {"a time quest start without its time quest",
       [&] {
         DispatchTo(*front_, M_RpyStartTimeQuest::CreateBuilder().SetResult(TS::RESULT_SUCCESS).Build());
       },
       {},
       100,
       false},
      {"a time quest fed without its time quest",
       [&] {
         DispatchTo(
             *front_,
             M_RpyCompleteTimeQuest::CreateBuilder().SetResult(TC::RESULT_SUCCESS).SetMoney(160).Build());
       },
       {},
       160,
       true},
      {"a named start",
       [&] {
         // The control row: the same step with a fully named quest does start, which shows that
         // the empty logs above come from the missing ids and not from the step or the dispatch.
         DispatchTo(*front_, M_RpyStartQuest::CreateBuilder()
                                 .SetResult(S::RESULT_SUCCESS)
                                 .SetQuest(Quest::CreateBuilder().SetQguid(8).SetQuestid(2000001).Build())
                                 .AddComponent(step)
                                 .Build());
       },
       {"start 2000001 with 1"},
       100,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so the log, the sent messages and the money are reset before
    // each; without that, a list request or a total from one row would carry over into the next.
    log_->calls.clear();
    front_->sent.clear();
    state_->money = 100;
    c.dispatch();
    EXPECT_EQ(log_->calls, c.calls);
    EXPECT_EQ(state_->money, c.money) << "the totals land";
    // Looks for the list request by message id anywhere among the sent messages, so other requests
    // would not disturb the check.
    const bool asked = std::any_of(front_->sent.begin(), front_->sent.end(),
                                   [](const auto& s) { return s.first == msgid::M_ReqGetQuestlist; });
    EXPECT_EQ(asked, c.listAsked);
  }
}

}  // namespace
}  // namespace tmb
