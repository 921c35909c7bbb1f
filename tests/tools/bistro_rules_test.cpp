// The loopback server's bistros refuse what a real server would, charge the table's gems and end each
// day on the farms' clock.

#include "tools/game_server/bistro_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "enums/common.tmb.h"
#include "protocol/bistro.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "tests/paths.h"
#include "tools/game_server/farm_rules.h"

namespace tmb::loopback {
namespace {

// 1700003600 leaves 83600 when divided by 86400, so 2800 seconds of the day remain. The pushes
// timed 60 and 120 seconds after the start therefore fall in the same day.
constexpr double kStart = 1.7e9 + 3600;  // 47 minutes before a day of the clock ends

// The rules under test share farms_ with the fixture: it is both their clock and the purse they
// charge. A test moves time or changes level and gems through farms_ and sees the effect through
// rules_.
class BistroRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the test moves the clock, so a stalled machine carries no case past a boundary.
    farms_->HoldRealTime();
    farms_->SetPlayer(10, 100, 12);
    rules_.SetPlayer("me", "나", true);
    BistroRules::Bistro open;
    open.level = 12;
    // The value is the time the opening ends, and 0 means it has no end: an order for menu 4 is
    // taken, one for menu 7 has expired, and menu 5, with no entry, was never opened.
    open.menus[4] = 0;
    open.menus[7] = kStart - 1;  // its opening has run out
    rules_.AddFriend("f", open);
    BistroRules::Bistro closed;
    closed.open = false;
    rules_.AddFriend("shut", closed);
    rules_.AddFriend("npc_01", BistroRules::Bistro{});
  }
  MsgPtr<M_RpyOpenMenu> Open(int32_t menu) {
    return rules_.Open(*M_ReqOpenMenu::CreateBuilder().SetMenuid(menu).Build());
  }
  MsgPtr<M_RpyOrderMenu> Order(const std::string& id, int32_t menu, const std::string& message = "") {
    return rules_.Place(
        *M_ReqOrderMenu::CreateBuilder().SetKakaoid(id).SetMenuid(menu).SetMessage(message).Build());
  }
  // Accept answers with a serialised frame, unlike the other calls, so the body is parsed back
  // before a test can read its result.
  MsgPtr<M_RpyAcceptOrder> Accept(int64_t boguid, int64_t menu) {
    auto f = rules_.Accept(*M_ReqAcceptOrder::CreateBuilder().SetBoguid(boguid).SetMenuid(menu).Build());
    return M_RpyAcceptOrder::ParseFrom(std::span<const uint8_t>(f.body));
  }
  MsgPtr<M_RpyRefuseOrder> Refuse(int64_t boguid, int64_t menu) {
    return rules_.Refuse(*M_ReqRefuseOrder::CreateBuilder().SetBoguid(boguid).SetMenuid(menu).Build());
  }

  // Declared before rules_, whose initialiser takes this pointer.
  std::shared_ptr<FarmRules> farms_ =
      std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", kStart);
  BistroRules rules_{TMB_SOURCE_DIR "/tools/sample_data", farms_};
};

// Walks one gem menu through its refusals, changing one thing about the player at a time, then
// buys it. The gems show the price: 12 before and 7 after make it 5, so a purse of 4 is one short.
TEST_F(BistroRulesTest, AGemMenuOpensOnlyForItsPriceInItsSaleAndLevel) {
  using R = M_RpyOpenMenu::Types::Result;
  EXPECT_EQ(Open(99)->Result(), R::RESULT_FAIL_INVALID_MENUID);
  EXPECT_EQ(Open(1)->Result(), R::RESULT_FAIL_NOT_CASH_MENU);
  EXPECT_EQ(Open(7)->Result(), R::RESULT_FAIL_INVALID_MENUID) << "its sale starts years later";
  // Level 3 with the full 12 gems, so the level alone can be what refuses the menu.
  farms_->SetPlayer(3, 100, 12);
  EXPECT_EQ(Open(4)->Result(), R::RESULT_FAIL_NOT_ENOUGH_LEVEL);
  farms_->SetPlayer(10, 100, 4);
  EXPECT_EQ(Open(4)->Result(), R::RESULT_FAIL_NOT_ENOUGH_CASH);
  EXPECT_EQ(farms_->Cash(), 4);
  farms_->SetPlayer(10, 100, 12);
  const auto bought = Open(4);
  ASSERT_EQ(bought->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(bought->Cash(), 7);
  EXPECT_EQ(farms_->Cash(), 7);
  EXPECT_NEAR(bought->ExpireTime(), farms_->Now() + 86400, 5);
  // An opening still running is not sold twice, and the second try leaves the 7 gems alone.
  EXPECT_EQ(Open(4)->Result(), R::RESULT_FAIL_ALREADY_OPENED);
  EXPECT_EQ(farms_->Cash(), 7);
  // A day's opening closes once it has run out, and may be bought again.
  farms_->Advance(86400 + 10);
  EXPECT_FALSE(rules_.IsOpen(4));
  // The 7 gems left cover the price of 5 once more.
  EXPECT_EQ(Open(4)->Result(), R::RESULT_SUCCESS);
}

// The steps build on each other: orders placed here count towards the day's three, and refused
// ones do not. The successes are at f, g and npc_01, which is why the later order at h is the one
// over the limit.
TEST_F(BistroRulesTest, AnOrderAtAFriendIsRefusedForEachRuleItBreaks) {
  using R = M_RpyOrderMenu::Types::Result;
  EXPECT_EQ(Order("stranger", 1)->Result(), R::RESULT_FAIL_CANT_FIND_KAKAOID);
  EXPECT_EQ(Order("shut", 1)->Result(), R::RESULT_FAIL_CANT_ORDER_MENU);
  EXPECT_EQ(Order("f", 5)->Result(), R::RESULT_FAIL_NOT_YET_MENU) << "a cat menu she has not opened";
  EXPECT_EQ(Order("f", 7)->Result(), R::RESULT_FAIL_EXPIRED_MENU);
  EXPECT_EQ(Order("f", 1, std::string(33, 'a'))->Result(), R::RESULT_FAIL_UPDATE);
  EXPECT_TRUE(rules_.MyOrders().empty());
  // 32 characters, counted as characters rather than bytes.
  std::string message;
  // Each of these characters takes three bytes in UTF-8, so the message is 96 bytes long and would
  // fail a limit of 32 bytes.
  for (int i = 0; i < 32; ++i) message += "가";
  const auto placed = Order("f", 4, message);
  ASSERT_EQ(placed->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(placed->Order().OrderKakaoid(), "me");
  EXPECT_EQ(placed->Order().Message(), message);
  // Menu 1 was not the one ordered, so the refusal is per friend and day, not per menu.
  EXPECT_EQ(Order("f", 1)->Result(), R::RESULT_FAIL_ALREADY_ORDERED);

  // The flag closes the player's own bistro, and with it closed no order can be placed elsewhere.
  rules_.SetPlayer("me", "나", false);
  EXPECT_EQ(Order("npc_01", 1)->Result(), R::RESULT_FAIL_NOT_OPEN_BISTRO);
  rules_.SetPlayer("me", "나", true);

  // A menu fully accepted, and one holding 20 orders, take no more.
  BistroRules::Bistro full;
  full.level = 12;
  // Three accepted orders on menu 1, which takes two, so the check has to hold for a count above
  // the limit as well as at it.
  full.orders = {{1, 1, "a", "", "", "", "A"}, {2, 1, "b", "", "", "", "A"}, {3, 1, "c", "", "", "", "A"}};
  for (int64_t i = 0; i < 20; ++i) full.orders.push_back({100 + i, 2, "x", "", "", "", "O"});
  rules_.AddFriend("g", full);
  EXPECT_EQ(Order("g", 1)->Result(), R::RESULT_FAIL_ALREADY_FULL_ACCEPTED) << "more accepted than it takes";
  EXPECT_EQ(Order("g", 2)->Result(), R::RESULT_FAIL_ALREADY_FULL_ORDERLIST);
  EXPECT_EQ(Order("g", 3)->Result(), R::RESULT_SUCCESS);
  EXPECT_EQ(Order("npc_01", 1)->Result(), R::RESULT_SUCCESS);
  // Three a day.
  rules_.AddFriend("h", full);
  // Menu 3 just took an order at g, whose bistro was set up alike, so what refuses this one is the
  // daily count.
  EXPECT_EQ(Order("h", 3)->Result(), R::RESULT_FAIL_NOT_ENOUGH_COUNT);

  // The next day starts afresh.
  farms_->Advance(86400);
  EXPECT_EQ(Order("h", 3)->Result(), R::RESULT_SUCCESS);
  // The one order is the one just placed at h; the three of the day before are gone.
  EXPECT_EQ(rules_.MyOrders().size(), 1u);
  EXPECT_TRUE(rules_.FriendBistro("g")->orders.empty());
}

// State "O" is an order still waiting and "A" an accepted one. Accepting and refusing both need a
// waiting order, and an order from a built-in orderer can be accepted but not refused.
TEST_F(BistroRulesTest, TheOwnOrdersAreAcceptedUpToTheMenusCountAndRefusedButNotTheBuiltInOrderers) {
  for (int64_t i = 1; i <= 3; ++i) rules_.AddOwnOrder({i, 1, "friend", "", "", "", "O"});
  rules_.AddOwnOrder({9, 2, "npc_01", "", "", "", "O"});
  using A = M_RpyAcceptOrder::Types::Result;
  using F = M_RpyRefuseOrder::Types::Result;
  EXPECT_EQ(Accept(77, 1)->Result(), A::RESULT_FAIL_INVALID_BOGUID);
  const auto accepted = Accept(1, 1);
  ASSERT_EQ(accepted->Result(), A::RESULT_SUCCESS);
  EXPECT_EQ(accepted->Order().State(), "A");
  ASSERT_EQ(accepted->ItemCount(), 1);
  EXPECT_EQ(accepted->GetItem(0).Itemid(), 2000001);
  EXPECT_EQ(accepted->GetItem(0).Cnt(), 4);  // the menu's reward count
  EXPECT_EQ(Accept(1, 1)->Result(), A::RESULT_FAIL_INVALID_STATE);
  EXPECT_EQ(Refuse(1, 1)->Result(), F::RESULT_FAIL_INVALID_STATE);
  EXPECT_EQ(Accept(2, 1)->Result(), A::RESULT_SUCCESS);
  EXPECT_EQ(Accept(3, 1)->Result(), A::RESULT_FAIL_NOT_ENOUGH_COUNT) << "menu 1 takes two";
  EXPECT_EQ(Refuse(9, 2)->Result(), F::RESULT_FAIL_INVALID_STATE);
  EXPECT_EQ(Refuse(77, 2)->Result(), F::RESULT_FAIL_INVALID_BOGUID);
  // Order 3 failed to be accepted but is still waiting, so it can be refused. Refusing removes it:
  // four orders become three, with the two accepted ones still listed.
  const auto refused = Refuse(3, 1);
  ASSERT_EQ(refused->Result(), F::RESULT_SUCCESS);
  EXPECT_EQ(rules_.OwnOrders().size(), 3u);
  EXPECT_EQ(Accept(9, 2)->Result(), A::RESULT_SUCCESS);
}

TEST_F(BistroRulesTest, TheListEndsTheDayAndThePushesGoOutOnceTheirTimeHasCome) {
  rules_.AddOwnOrder({1, 1, "friend", "", "", "", "O"});
  const double end = rules_.DayEnd();
  EXPECT_GT(end, farms_->Now());
  EXPECT_LE(end, farms_->Now() + 86400);
  auto list = rules_.List(*M_ReqGetBistrolist::CreateBuilder().Build());
  EXPECT_EQ(list->Result(), GlobalResult::RESULT_GET_START);
  EXPECT_EQ(list->ExpireTime(), end);
  EXPECT_EQ(list->OrderCount(), 1);
  EXPECT_EQ(list->MenuCount(), 3) << "the free menus 1 to 3 at level 10";

  // The acceptance pushed below names just the friend, so there has to be an order at f for it to
  // accept.
  ASSERT_EQ(Order("f", 4)->Result(), M_RpyOrderMenu::Types::Result::RESULT_SUCCESS);
  rules_.PushOrderAt(kStart + 60, {0, 2, "friend-dubu", "두부", "", "", "O"});
  rules_.PushAcceptanceAt(kStart + 120, "f");
  EXPECT_TRUE(rules_.DuePushes().empty());
  // 61 seconds pass the push due at 60 but not the one due at 120; the next 60 seconds bring the
  // clock to 121.
  farms_->Advance(61);
  auto due = rules_.DuePushes();
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].id, M_NtfBistroOrderlist::MsgFieldNumber);
  EXPECT_EQ(rules_.OwnOrders().size(), 2u);
  farms_->Advance(60);
  due = rules_.DuePushes();
  ASSERT_EQ(due.size(), 1u);
  const auto items = M_NtfOrderItem::ParseFrom(std::span<const uint8_t>(due[0].body));
  EXPECT_EQ(items->FromKakaoid(), "f");
  EXPECT_TRUE(items->HasMail());
  EXPECT_EQ(items->GetItem(0).Cnt(), 3);  // menu 4's reward for the orderer
  EXPECT_EQ(rules_.FriendBistro("f")->orders.back().state, "A");
  EXPECT_TRUE(rules_.DuePushes().empty());

  // One second past the end moves the list to the next day, which ends 86400 seconds later and
  // starts with no orders on either side.
  farms_->Advance(end - farms_->Now() + 1);
  list = rules_.List(*M_ReqGetBistrolist::CreateBuilder().Build());
  EXPECT_EQ(list->ExpireTime(), end + 86400);
  EXPECT_EQ(list->OrderCount(), 0);
  EXPECT_EQ(list->MyOrderCount(), 0);
}

TEST_F(BistroRulesTest, AFriendsOrderReachesOnlyAnOpenMenuWithRoomAndOnce) {
  struct Case {
    const char* what;
    bool open;
    int32_t menu;
    size_t held;     // orders of the menu already in the day's list
    int64_t boguid;  // 0: the server names it
    bool reaches;
  };
  const Case cases[] = {
      {"a free menu with room", true, 1, 0, 0, true},
      {"a closed bistro", false, 1, 0, 0, false},
      {"a gem menu never bought", true, 7, 0, 0, false},
      {"a menu the table lacks", true, 99, 0, 0, false},
      {"one short of a full list", true, 1, BistroRules::MaxOrders - 1, 0, true},
      {"a full list", true, 1, BistroRules::MaxOrders, 0, false},
      {"an order already listed", true, 1, 1, 9000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto farms = std::make_shared<FarmRules>(TMB_SOURCE_DIR "/tools/sample_data", kStart);
    farms->SetPlayer(10, 100, 12);
    BistroRules rules{TMB_SOURCE_DIR "/tools/sample_data", farms};
    rules.SetPlayer("me", "나", c.open);
    // Orders already held are numbered from 9000, so the last case, which pushes order 9000 with
    // one held, repeats a listed number.
    for (size_t i = 0; i < c.held; ++i)
      rules.AddOwnOrder({9000 + static_cast<int64_t>(i), c.menu, "other", "", "", "", "O"});
    rules.PushOrderAt(kStart + 60, {c.boguid, c.menu, "friend-dubu", "두부", "", "", "O"});
    farms->Advance(61);
    const auto due = rules.DuePushes();
    // An order that cannot be listed is not sent either: no push comes out and the list keeps its
    // length.
    EXPECT_EQ(due.size(), c.reaches ? 1u : 0u);
    EXPECT_EQ(rules.OwnOrders().size(), c.held + (c.reaches ? 1 : 0));
  }
}

}  // namespace
}  // namespace tmb::loopback
