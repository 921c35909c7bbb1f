// The pig cat's requests and replies through a front bound onto the player state: what the senders
// write, what the plan, start, feed, help, completion and friend replies leave in the pig-cat
// container, the totals and the inventory, which events they fire in which order, and what a refusal,
// an absent field or a friend no longer held leaves alone.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/pigcat_container.h"
#include "data/state/user_info.h"
#include "net/login.tmb.h"
#include "platform/analytics.h"
#include "protocol/front/network.h"
#include "protocol/front/state_binding.h"
#include "protocol/house.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "state_probe.h"
#include "tests/support/dispatch.h"
#include "tests/support/recording_front.h"

namespace tmb {
namespace pigcat_replies_test {

using Lines = std::vector<std::string>;

// Turns the events a front fires into plain text lines, so one vector comparison checks which
// events fired, with which values and in which order. An event that fires without a value change
// still adds its line.
struct PigEvents : TMBSubscriber {
  Lines lines;
  void Listen(TMBGlobalEventRouter& r) {
    r.evt_PigCatStateChanged.Register({this, &PigEvents::State});
    r.evt_PigCatComponentListChanged.Register({this, &PigEvents::List});
    r.evt_PigCatFriendComponentListChanged.Register({this, &PigEvents::FriendList});
    r.evt_PigCatFeedSucceeded.Register({this, &PigEvents::Fed});
    r.evt_PigCatFriendFeedSucceeded.Register({this, &PigEvents::FriendFed});
    r.evt_PigCatCompleted.Register({this, &PigEvents::Completed});
    r.evt_GameInfoBellChanged.Register({this, &PigEvents::Bell});
    r.evt_NotifyPopupShow.Register({this, &PigEvents::Popup});
  }
  void State(TMBPigCatState s) { lines.push_back("state " + std::to_string(static_cast<int>(s))); }
  void List() { lines.push_back("list"); }
  void FriendList(const std::string& id) { lines.push_back("friend list " + id); }
  // The money total is optional and prints as "-" when absent, which keeps it apart from a real 0.
  // "fed 0 - 0 8 0 90 0" reads: component 0, no money total, money change 0, bells 8 with change
  // 0, gems 90 with change 0.
  void Fed(int64_t pcguid, const std::optional<int32_t>& money, int32_t dMoney, int32_t bell, int32_t dBell,
           int32_t cash, int32_t dCash) {
    lines.push_back("fed " + std::to_string(pcguid) + " " + (money ? std::to_string(*money) : "-") + " " +
                    std::to_string(dMoney) + " " + std::to_string(bell) + " " + std::to_string(dBell) + " " +
                    std::to_string(cash) + " " + std::to_string(dCash));
  }
  // Besides its arguments this handler reads the live inventory, so the line also pins when the
  // event fires relative to the item update. With stack 701 gone, the " held" part is left out.
  void FriendFed(int64_t pcguid, int32_t money, int32_t dMoney, int32_t bell, int32_t dBell, int32_t cash,
                 int32_t dCash, const std::vector<const Item*>& items) {
    std::string held;
    // The stack as the inventory holds it when the event fires: the reply's items come after.
    if (TMBGlobalInventory* inv = TMBGameContextBinder::instance()->inventory())
      if (const TMBInventoryItem* i = inv->GetItem(701)) held = " held " + std::to_string(i->cnt);
    lines.push_back("friend fed " + std::to_string(pcguid) + " " + std::to_string(money) + " " +
                    std::to_string(dMoney) + " " + std::to_string(bell) + " " + std::to_string(dBell) + " " +
                    std::to_string(cash) + " " + std::to_string(dCash) + " items " +
                    std::to_string(items.size()) + held);
  }
  void Completed() { lines.push_back("completed"); }
  void Bell(int32_t b) { lines.push_back("bell " + std::to_string(b)); }
  // Only the second string is recorded, so the notices compared below say nothing about the first
  // string, the button procedure or the flag.
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    lines.push_back("notice " + text);
  }
};

// Builds a component as a reply carries it, with the count fixed at 2. A non-empty `from` also
// fills the nickname and picture address. An empty one still sets all three fields, to empty
// strings, so they are present on the message rather than absent.
MsgPtr<PigCatComponent> C(int64_t pcguid, int32_t item, const char* complete = "N", const char* help = "N",
                          const char* from = "") {
  return PigCatComponent::CreateBuilder()
      .SetPcguid(pcguid)
      .SetItemid(item)
      .SetCnt(2)
      .SetComplete(complete)
      .SetHelp(help)
      .SetFromKakaoid(from)
      .SetFromNickname(*from ? "<b>친구</b>" : "")
      .SetFromUrl(*from ? "https://p.example/f.png" : "")
      .Build();
}

// Gives each test a fresh player state with known totals, a front that records what it sends, and
// a listener on the router. The container, user and inventory pointers are borrowed from the
// binders and hold only between SetUp and TearDown.
class PigCatReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    // The player state must start first, because the lookups below take their pointers from the
    // binders it fills.
    testing::StartPlayerState();
    InstallNetworkStateBinding();
    front_ = std::make_unique<testing::RecordingFront>();
    pig_ = TMBGameContextBinder::instance()->pigcatContainer();
    user_ = TMBGlobalBinder::instance()->UserInfo();
    inventory_ = TMBGameContextBinder::instance()->inventory();
    events_.Listen(*TMBGlobalBinder::instance()->router());
    // The refusal notice is filled from this template: {0} becomes the reply's message number and
    // {1} the result number. A start refused with result 6 therefore reads "fail 1306 6", 1306
    // being the reply to request 1305.
    TMBLocalization::SetTable({{"CommonFail2", "fail {0} {1}"}});
    // The expected changes count from these totals: a reply that brings gems to 90 must report 90
    // - 100 = -10, and bells that were not paid must still read 7.
    user_->MyInfo.SetCash(100);
    user_->MyInfo.SetBell(7);
    user_->MyInfo.SetMoney(500);
    // Stack 701 with 5 pieces is the one the feed replies later empty or reduce.
    inventory_->UpdateItem(701, 2000001, 5, ItemEvent::GetItemList);
    // Setting the bells fires an event of its own, so the log is emptied last and each test starts
    // from no lines.
    events_.lines.clear();
  }
  // Undoes SetUp from the outside in: the front goes first, while the state it is bound to still
  // exists, then the default binding is cleared so it does not reach the next test, and the player
  // state stops last.
  void TearDown() override {
    TMBLocalization::Clear();
    front_.reset();
    TMBNetwork::DefaultState() = nullptr;
    testing::StopPlayerState();
  }
  // Lists the component ids in stored order, without sorting them here, so a comparison also
  // proves the order the container keeps.
  std::vector<int64_t> Own() const {
    std::vector<int64_t> out;
    for (const auto& e : pig_->CurrentQuest.ComponentEntries) out.push_back(e.pcguid);
    return out;
  }
  // The player visits friend `id`, whose pig cat the visit stored.
  std::shared_ptr<TMBFriendPigCatInfo> Visit(const std::string& id) {
    // From here on the scene belongs to the friend, so code that asks for the scene's pig cat gets
    // the friend's and not the player's.
    user_->SceneInfo.Initialize(0, id);
    auto info = std::make_shared<TMBFriendPigCatInfo>();
    info->kakaoid = id;
    info->State = TMBPigCatState::Started;
    // The container and the caller share this one object, so a test sees what a reply wrote
    // through the pointer it got back. Its component list is still unset, which differs from an
    // empty list.
    pig_->FriendPigCatInfos[id] = info;
    return info;
  }

  std::unique_ptr<testing::RecordingFront> front_;
  TMBGlobalPigCatContainer* pig_ = nullptr;
  TMBGlobalUserInfo* user_ = nullptr;
  TMBGlobalInventory* inventory_ = nullptr;
  PigEvents events_;
};

// Sends one request of each kind and compares the ids in order, then the bytes or the parsed
// message. The byte strings pin field numbers and wire types as well as values.
TEST_F(PigCatReplies, SendersWriteWhatThePartsOfAVisitNeed) {
  front_->USERID = "tamblet_npc";
  front_->ReqSettingPigCat(1, 3600, 9, {{2000001, 2}});
  EXPECT_TRUE(front_->sent.empty()) << "the game's own account keeps no pig cat";
  // The same account may still send a completion: its id 1311 comes first in the list below, while
  // the plan before it left nothing.
  front_->ReqCompletePigCat(0, 3600, 0, {});
  front_->USERID = "me";
  front_->ReqSettingPigCat(-20, 3600, 9, {{2000001, 1}, {2000001, 2}});
  front_->ReqFeedPigCat(5, 7, 0);
  front_->ReqHelpPigCat(5, "Y");
  front_->ReqFeedFriendPigCat("abc", 5, 3, 2, 0, 12);
  front_->ReqStartPigCat(0);
  EXPECT_EQ(front_->Ids(), (std::vector<int32_t>{1311, 1303, 1307, 1309, 1315, 1305}));
  // Every field of the completion is written, zeros included; the proposed components carry only
  // their product and count.
  EXPECT_EQ(front_->Hex(0), "09 00 00 00 00 00 00 00 00 11 00 00 00 00 00 20 AC 40 18 00");
  auto plan = front_->Sent<M_ReqSettingPigCat>(1);
  // A negative start time goes out as given, neither clamped to 0 nor dropped.
  EXPECT_EQ(plan->StartTime(), -20);
  ASSERT_EQ(plan->ComponentCount(), 2);
  EXPECT_FALSE(plan->ComponentList()[1]->HasPcguid());
  EXPECT_EQ(plan->ComponentList()[1]->Cnt(), 2);
  EXPECT_EQ(front_->Hex(2), "08 05 10 07 18 00");
  // "12 01 59" is field 2 as a string of length 1 holding 0x59, the letter Y, so the answer
  // travels as text and not as a flag.
  EXPECT_EQ(front_->Hex(3), "08 05 12 01 59");
  // The arguments land in fields 1 to 6 in call order: the string "abc", then 5, 3, 2, 0 and 12
  // (0C). The 0 is written too, as "28 00".
  EXPECT_EQ(front_->Hex(4), "0A 03 61 62 63 10 05 18 03 20 02 28 00 30 0C");
  EXPECT_EQ(front_->Hex(5), "08 00");
}

TEST_F(PigCatReplies, APlanOrStartReplySetsTheStateAndListAndARefusedStartTellsThePlayer) {
  using Start = M_RpyStartPigCat::Types::Result;
  // The refused plan carries a full payload on purpose: state, end and a component must all be
  // ignored, and unlike a refused start it shows no notice.
  DispatchTo(*front_, M_RpySettingPigCat::CreateBuilder()
                          .SetResult(M_RpySettingPigCat::Types::Result::RESULT_FAIL_INVALID_BELL)
                          .SetPigcatState("W")
                          .SetPigcatExpireTime(900)
                          .AddComponent(C(1, 2000001))
                          .Build());
  EXPECT_EQ(pig_->LocalExpireTime(), 0);
  EXPECT_TRUE(pig_->CurrentQuest.ComponentEntries.empty());
  EXPECT_TRUE(events_.lines.empty());

  // The components arrive as 30, 10 and must be held as 10, 30. The bell reward of -4 is held as
  // 0.
  DispatchTo(*front_, M_RpySettingPigCat::CreateBuilder()
                          .SetResult(M_RpySettingPigCat::Types::Result::RESULT_SUCCESS)
                          .SetPigcatState("W")
                          .SetPigcatExpireTime(900)
                          .SetPigcatBell(-4)  // no reward is negative
                          .AddComponent(C(30, 2000003))
                          .AddComponent(C(10, 2000001))
                          .Build());
  EXPECT_EQ(pig_->LocalState(), TMBPigCatState::Waiting);
  EXPECT_EQ(pig_->LocalExpireTime(), 900);
  EXPECT_EQ(pig_->RewardBells(), 0);
  EXPECT_EQ(Own(), (std::vector<int64_t>{10, 30}));

  DispatchTo(*front_, M_RpyStartPigCat::CreateBuilder().SetResult(Start::RESULT_FAIL_COOL_TIME).Build());
  // A reply without a result is treated as a refusal, and its notice shows result 0.
  DispatchTo(*front_, M_RpyStartPigCat::CreateBuilder().Build());
  // Paid for with gems: the gem total the reply carries; without it the held one stays.
  DispatchTo(*front_, M_RpyStartPigCat::CreateBuilder()
                          .SetResult(Start::RESULT_SUCCESS)
                          .SetCash(88)
                          .SetPigcatState("S")
                          .SetPigcatExpireTime(4500)
                          .SetPigcatBell(12)
                          .AddComponent(C(10, 2000001))
                          .Build());
  EXPECT_EQ(user_->MyInfo.Cash(), 88);
  EXPECT_EQ(pig_->LocalState(), TMBPigCatState::Started);
  DispatchTo(*front_, M_RpyStartPigCat::CreateBuilder()
                          .SetResult(Start::RESULT_SUCCESS)
                          .SetPigcatState("S")
                          .SetPigcatExpireTime(4500)
                          .Build());
  EXPECT_EQ(user_->MyInfo.Cash(), 88);
  // The second successful start adds only "list": the state was already Started, so no second
  // "state 2" follows, yet the list event fires for each success.
  EXPECT_EQ(events_.lines, (Lines{"state 1", "list", "notice fail 1306 6", "notice fail 1306 0", "state 2",
                                  "list", "list"}));
}

// A feed reply finds its component by pcguid, so of the two entries prepared here only the one
// numbered 20 may change.
TEST_F(PigCatReplies, AFeedReplyWritesTotalsStackAndComponentThenTellsTheGemChange) {
  pig_->CurrentQuest.ComponentEntries.resize(2);
  pig_->CurrentQuest.ComponentEntries[0].pcguid = 10;
  pig_->CurrentQuest.ComponentEntries[1].pcguid = 20;
  using R = M_RpyFeedPigCat::Types::Result;
  // The refusal carries gems of 1 and a completed component, so unchanged totals and an empty log
  // show that neither was read.
  DispatchTo(*front_, M_RpyFeedPigCat::CreateBuilder()
                          .SetResult(R::RESULT_FAIL_NOT_ENOUGH_COUNT)
                          .SetCash(1)
                          .SetComponent(C(10, 2000001, "Y"))
                          .Build());
  EXPECT_EQ(user_->MyInfo.Cash(), 100);
  EXPECT_TRUE(events_.lines.empty());

  DispatchTo(*front_, M_RpyFeedPigCat::CreateBuilder()
                          .SetResult(R::RESULT_SUCCESS)
                          .SetMoney(530)
                          .SetDeltaMoney(30)
                          .SetCash(90)
                          .SetDeltaCash(-99)  // the client works the change out itself
                          .SetBell(8)
                          .SetDeltaBell(1)
                          .SetItem(Item::CreateBuilder().SetIguid(701).SetItemid(2000001).SetCnt(0))
                          .SetComponent(C(20, 2000003, "Y", "N", "friend"))
                          .Build());
  EXPECT_EQ(user_->MyInfo.Cash(), 90);
  EXPECT_EQ(user_->MyInfo.Bell(), 8);
  EXPECT_EQ(user_->MyInfo.Money(), 500) << "the feed's money is the reward effect's to write";
  // A count of 0 in the reply removes the stack altogether instead of leaving an entry with
  // nothing in it.
  EXPECT_EQ(inventory_->GetItem(701), nullptr);
  const TMBPigCatComponentEntry& fed = pig_->CurrentQuest.ComponentEntries[1];
  EXPECT_EQ(fed.complete, "Y");
  EXPECT_EQ(fed.fromKakaoId, "friend");
  EXPECT_EQ(fed.fromNickName, "<b>친구</b>");
  EXPECT_EQ(fed.fromUrl, "https://p.example/f.png");

  // Without totals, stack or component: nothing changes, but both events still fire, the money
  // total absent.
  DispatchTo(*front_, M_RpyFeedPigCat::CreateBuilder().SetResult(R::RESULT_SUCCESS).Build());
  EXPECT_EQ(user_->MyInfo.Cash(), 90);
  EXPECT_EQ(user_->MyInfo.Bell(), 8);
  // The bell event comes before the feed event, and the list event last. The gem change is 90 -
  // 100 = -10, not the -99 sent. The second reply has no bell total, so it adds no bell line, and
  // its missing component reads as 0.
  EXPECT_EQ(events_.lines,
            (Lines{"bell 8", "fed 20 530 30 8 1 90 -10", "list", "fed 0 - 0 8 0 90 0", "list"}));
}

// Help replies and friends' notices carry a component but no totals, so the feed event they may
// lead to has to report the held 7 bells and 100 gems with changes of 0.
TEST_F(PigCatReplies, HelpAndAFriendsNoticeRefreshOneComponentAndNeverTheTotals) {
  pig_->CurrentQuest.ComponentEntries.resize(1);
  pig_->CurrentQuest.ComponentEntries[0].pcguid = 10;
  pig_->CurrentQuest.ComponentEntries[0].help = "N";
  DispatchTo(*front_, M_RpyHelpPigCat::CreateBuilder()
                          .SetResult(M_RpyHelpPigCat::Types::Result::RESULT_FAIL_EXPIRED)
                          .SetComponent(C(10, 2000001, "N", "Y"))
                          .Build());
  EXPECT_EQ(pig_->CurrentQuest.ComponentEntries[0].help, "N");
  DispatchTo(*front_, M_RpyHelpPigCat::CreateBuilder()
                          .SetResult(M_RpyHelpPigCat::Types::Result::RESULT_SUCCESS)
                          .SetComponent(C(10, 2000001, "N", "Y"))
                          .Build());
  EXPECT_EQ(pig_->CurrentQuest.ComponentEntries[0].help, "Y");

  // Also while a friend's house is shown: the notice is about the player's own pig cat.
  Visit("f");
  DispatchTo(*front_, M_NtfFeedPigCat::CreateBuilder().SetComponent(C(10, 2000001, "Y", "Y", "f")).Build());
  // Component 99 is not held. It must not be added to the list, but the feed and list events still
  // fire and name it.
  DispatchTo(*front_, M_NtfFeedPigCat::CreateBuilder().SetComponent(C(99, 2000001, "Y")).Build());
  EXPECT_EQ(pig_->CurrentQuest.ComponentEntries.size(), 1u);
  EXPECT_EQ(pig_->CurrentQuest.ComponentEntries[0].fromKakaoId, "f");
  EXPECT_EQ(user_->MyInfo.Cash(), 100);
  // The first "list" belongs to the accepted help reply, which fires no feed event. Each of the
  // two notices then adds a feed line and a list line.
  EXPECT_EQ(events_.lines, (Lines{"list", "fed 10 - 0 7 0 100 0", "list", "fed 99 - 0 7 0 100 0", "list"}));
}

TEST_F(PigCatReplies, ACompletionPaysTheBellsBeforeTheNextVisitsListAndARefusalTellsThePlayer) {
  using R = M_RpyCompletePigCat::Types::Result;
  // Starts from a finished visit with a 12-bell reward; the state event this fires is cleared
  // below so that only the replies' events are compared.
  pig_->SetPigCatState("C", 500, 12);
  pig_->CurrentQuest.ComponentEntries.resize(1);
  pig_->CurrentQuest.ComponentEntries[0].complete = "Y";
  events_.lines.clear();
  DispatchTo(*front_, M_RpyCompletePigCat::CreateBuilder()
                          .SetResult(R::RESULT_FAIL_NOT_COMPLETE_STATE)
                          .SetBell(99)
                          .SetPigcatState("W")
                          .Build());
  DispatchTo(*front_, M_RpyCompletePigCat::CreateBuilder().SetBell(99).Build());
  EXPECT_EQ(pig_->LocalState(), TMBPigCatState::Finished);
  EXPECT_EQ(user_->MyInfo.Bell(), 7);

  // The reply closes one visit and opens the next: 19 is the player's new bell total (7 + 12),
  // while 33 is the reward of the visit to come. The finished visit's component is replaced by 40
  // and 41, sorted.
  DispatchTo(*front_, M_RpyCompletePigCat::CreateBuilder()
                          .SetResult(R::RESULT_SUCCESS)
                          .SetBell(19)
                          .SetDeltaBell(12)
                          .SetPigcatState("W")
                          .SetPigcatExpireTime(15000)
                          .SetPigcatBell(33)
                          .AddComponent(C(41, 2000004))
                          .AddComponent(C(40, 2000002))
                          .Build());
  EXPECT_EQ(pig_->LocalState(), TMBPigCatState::Waiting);
  EXPECT_EQ(pig_->RewardBells(), 33);
  EXPECT_EQ(user_->MyInfo.Bell(), 19);
  EXPECT_EQ(Own(), (std::vector<int64_t>{40, 41}));
  // After the two notices the order is fixed: new state, bell total, completion, list. A listener
  // on completion therefore already finds the bells paid.
  EXPECT_EQ(events_.lines,
            (Lines{"notice fail 1312 5", "notice fail 1312 0", "state 1", "bell 19", "completed", "list"}));
}

// Runs first log-ins and reconnects through the same checks: an end that is not finite and a
// negative reward are both held as 0. State carries over from row to row, since the fixture is not
// rebuilt between them.
TEST_F(PigCatReplies, ALogInsPigCatEndAndRewardAreHeldAsTheRepliesHoldThem) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    bool reconnect;
    double expire;
    int32_t bell;
    double heldExpire;
    int32_t heldBell;
  };
  // The third row follows one that left 9000 and 20, so its zeros show that the bad values were
  // replaced by 0 and did not leave the old ones standing.
  const std::vector<Case> cases = {
      {false, 9000, 20, 9000, 20}, {true, 9000, 20, 9000, 20}, {false, kNaN, -3, 0, 0},
      {true, kNaN, -3, 0, 0},      {true, kInf, 5, 0, 5},      {true, -kInf, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.reconnect) + " " + std::to_string(c.expire) + " " + std::to_string(c.bell));
    // This flag decides whether the front takes the log-in as the first one or as a reconnect.
    TMBGlobalBinder::instance()->State()->IsLoggedIn = c.reconnect;
    DispatchTo(*front_, M_RpyLogin::CreateBuilder()
                            .SetResult(M_RpyLogin::Types::Result::RESULT_SUCCESS)
                            .SetKakaoid("k-me")
                            .SetNickname("me")
                            .SetPigcatState("S")
                            .SetPigcatExpireTime(c.expire)
                            .SetPigcatBell(c.bell)
                            .Build());
    EXPECT_EQ(pig_->LocalState(), TMBPigCatState::Started);
    EXPECT_EQ(pig_->LocalExpireTime(), c.heldExpire);
    EXPECT_EQ(pig_->RewardBells(), c.heldBell);
  }
}

// A plan, start, completion or re-login that leaves the pig cat's end or bells out keeps the ones held:
// read as 0 they would end the visit at 1970 and pay no bells.
TEST_F(PigCatReplies, RepliesLeavingOutThePigCatsEndOrBellsKeepTheHeldOnes) {
  using Login = M_RpyLogin::Types::Result;
  // Each entry pairs a name for the failure trace with a call that dispatches its reply. The calls
  // capture by reference and run inside this test, while the fixture's front is alive.
  const std::vector<std::pair<const char*, std::function<void()>>> replies = {
      {"plan",
       [&] {
         DispatchTo(*front_, M_RpySettingPigCat::CreateBuilder()
                                 .SetResult(M_RpySettingPigCat::Types::Result::RESULT_SUCCESS)
                                 .SetPigcatState("S")
                                 .Build());
       }},
      {"start",
       [&] {
         DispatchTo(*front_, M_RpyStartPigCat::CreateBuilder()
                                 .SetResult(M_RpyStartPigCat::Types::Result::RESULT_SUCCESS)
                                 .SetPigcatState("S")
                                 .Build());
       }},
      {"completion",
       [&] {
         DispatchTo(*front_, M_RpyCompletePigCat::CreateBuilder()
                                 .SetResult(M_RpyCompletePigCat::Types::Result::RESULT_SUCCESS)
                                 .SetPigcatState("S")
                                 .Build());
       }},
      {"re-login",
       [&] {
         // The log-in must count as a reconnect here. The flag stays set afterwards, which touches
         // no other reply because this entry is the last.
         TMBGlobalBinder::instance()->State()->IsLoggedIn = true;
         DispatchTo(*front_, M_RpyLogin::CreateBuilder()
                                 .SetResult(Login::RESULT_SUCCESS)
                                 .SetKakaoid("k-me")
                                 .SetPigcatState("S")
                                 .Build());
       }},
  };
  for (const auto& [name, dispatch] : replies) {
    SCOPED_TRACE(name);
    // Seeding again before each reply keeps the cases independent. The seed is Waiting and the
    // replies say "S", so reaching Started proves the reply was applied and 9000 and 20 were kept,
    // not that it was ignored.
    pig_->SetPigCatState("W", 9000, 20);
    dispatch();
    EXPECT_EQ(pig_->LocalState(), TMBPigCatState::Started);
    EXPECT_EQ(pig_->LocalExpireTime(), 9000);
    EXPECT_EQ(pig_->RewardBells(), 20);
  }
}

TEST_F(PigCatReplies, TheServersWordLandsOnTheOwnPigCatAlsoDuringAVisit) {
  auto info = Visit("f");
  // The friend's state is set apart from the Started that follows, so a write to the wrong pig cat
  // would show.
  info->State = TMBPigCatState::Waiting;
  pig_->SetPigCatState("S", 5000, 4);
  EXPECT_EQ(pig_->LocalState(), TMBPigCatState::Started);
  EXPECT_EQ(info->State, TMBPigCatState::Waiting);
  // State() follows the scene while LocalState() stays with the player, so the two differ during a
  // visit. The state event still fires for the player's own change.
  EXPECT_EQ(pig_->State(), TMBPigCatState::Waiting) << "the scene's pig cat is the friend's";
  EXPECT_EQ(events_.lines, (Lines{"state 2"}));
}

TEST_F(PigCatReplies, AFriendsListAndFeedsGoToTheFriendHeldAndItsTotalsAlwaysStand) {
  using R = M_RpyFeedFriendPigCat::Types::Result;
  auto info = Visit("f");
  // Sends the components as 30, 20 to show that a friend's list is sorted like the player's own,
  // and a state "C" that must not overwrite the friend's Started.
  auto list = [&](const char* id) {
    DispatchTo(*front_, M_RpyGetFriendPigCat::CreateBuilder()
                            .SetResult(M_RpyGetFriendPigCat::Types::Result::RESULT_SUCCESS)
                            .SetKakaoid(id)
                            .SetPigcatState("C")
                            .AddComponent(C(30, 2000003, "N", "Y"))
                            .AddComponent(C(20, 2000001, "N", "N"))
                            .Build());
  };
  // No visit is stored for this id, so the reply is dropped without an event, and the friend who
  // is held keeps an unset list.
  list("stranger");
  EXPECT_FALSE(info->ComponentEntries.has_value());
  list("f");
  ASSERT_TRUE(info->ComponentEntries.has_value());
  EXPECT_EQ((*info->ComponentEntries)[0].pcguid, 20);
  EXPECT_EQ(info->State, TMBPigCatState::Started) << "the friend's state comes with the visit";

  // 9 and 10 bring the friend's component up to date, nothing else; other refusals change nothing.
  auto feed = [&](R result, const char* id, MsgPtr<PigCatComponent> c) {
    auto b = M_RpyFeedFriendPigCat::CreateBuilder();
    b.SetResult(result).SetKakaoid(id).SetPigcatExpireTime("1234.5").SetComponent(c);
    if (result == R::RESULT_SUCCESS)
      b.SetMoney(600).SetCash(90).SetBell(11).SetDeltaMoney(100).SetDeltaBell(4).AddItem(
          Item::CreateBuilder().SetIguid(701).SetItemid(2000001).SetCnt(3));
    DispatchTo(*front_, b.Build());
  };
  feed(R::RESULT_FAIL_NOT_HELP, "f", C(20, 2000001, "Y", "N", "other"));
  feed(R::RESULT_FAIL_NOT_ENOUGH_COUNT, "f", C(30, 2000003, "Y"));
  EXPECT_EQ((*info->ComponentEntries)[0].complete, "Y");
  EXPECT_EQ((*info->ComponentEntries)[1].complete, "N");
  feed(R::RESULT_SUCCESS, "f", C(30, 2000003, "Y", "Y", "me"));
  EXPECT_EQ((*info->ComponentEntries)[1].fromKakaoId, "me");
  EXPECT_EQ(user_->MyInfo.Money(), 600);
  EXPECT_EQ(user_->MyInfo.Cash(), 90);
  EXPECT_EQ(user_->MyInfo.Bell(), 11);
  EXPECT_EQ(inventory_->GetItem(701)->cnt, 3);

  // A reply for a friend whose house is no longer shown: the totals and items still apply.
  feed(R::RESULT_SUCCESS, "gone", C(30, 2000003, "Y"));
  EXPECT_EQ(inventory_->GetItem(701)->cnt, 3);
  // The second "friend list f" comes from the refusal that refreshes the component. The reply for
  // "gone" fires no friend list. Its gem change is 0 because 90 was already held, while the bell
  // change stays 4, as sent, although the total was 11 before. The held counts, 5 and then 3, come
  // from before each reply's items.
  EXPECT_EQ(events_.lines, (Lines{"friend list f", "friend list f", "bell 11",
                                  "friend fed 30 600 100 11 4 90 -10 items 1 held 5", "friend list f",
                                  "bell 11", "friend fed 30 600 100 11 4 90 0 items 1 held 3"}));
}

TEST_F(PigCatReplies, AListKeepsADishTheTableLacksSoTheVisitIsNotJudgedFinishedWithoutIt) {
  // This list reply signals success with the shared GET_START result. The components arrive as 2,
  // 1, and the unfinished one names a product the table does not know.
  DispatchTo(*front_, M_RpyGetPigCatComponentlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddComponent(C(2, 1234567))
                          .AddComponent(C(1, 2000001, "Y"))
                          .Build());
  ASSERT_EQ(Own(), (std::vector<int64_t>{1, 2}));
  // Without a table row no gem price can be worked out, so the answer is empty rather than 0,
  // which would read as free.
  EXPECT_FALSE(pig_->CurrentQuest.ComponentEntries[1].gemRequired().has_value());
  EXPECT_EQ(pig_->CurrentQuest.ComponentEntries[0].gemRequired(), 1);  // ceil(0.1 x 2)
  // One of two components is complete: 1 / 2 = 0.5. If the unknown dish were dropped from the
  // list, the share would be 1 / 1 and the visit would look finished.
  EXPECT_FLOAT_EQ(pig_->CompletePercentage(), 0.5f);
}

}  // namespace pigcat_replies_test
}  // namespace tmb
