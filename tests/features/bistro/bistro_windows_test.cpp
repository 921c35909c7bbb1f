// The bistro's windows as the player sees them: the menu window's tabs, rows, locks and purchases, the
// own order window's accept and refuse, and the visiting order window's order with its message.

#include "features/bistro/bistro_windows.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/packet_filter.h"
#include "data/state/bistro_container.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "enums/common.tmb.h"
#include "features/bistro/bistro_controller.h"
#include "features/bistro/bistro_install.h"
#include "features/bistro/bistro_order_windows.h"
#include "protocol/bistro.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/features/friends/friends_fixture.h"
#include "tests/support/dispatch.h"

namespace tmb::testing {
namespace bistro_windows {

using Full = TMBControllerFullScreenWindow::Types;

std::string ShownTextOf(engine::SceneObject* root, const std::string& path) {
  engine::SceneObject* o = root ? root->FindChild(path) : nullptr;
  auto* t = o && o->active_in_hierarchy() ? o->GetComponent<engine::ui::Text>() : nullptr;
  return t ? t->text() : "<none>";
}

// An empty path means the root itself. Unlike ShownTextOf this does not ask whether the object is
// active, and the callers press the result unchecked, so the path must exist.
engine::ui::Button* BistroButtonAt(engine::SceneObject* root, const std::string& path) {
  engine::SceneObject* o = root ? (path.empty() ? root : root->FindChild(path)) : nullptr;
  return o ? o->GetComponent<engine::ui::Button>() : nullptr;
}

// Runs the real controller and windows over the friends world, with menus 1 to 3 open and 40 gems
// in hand. Tests reach a window either through the controller or by ShowOrders, then read its rows
// and what the front sent.
class BistroWindows : public FriendsWorld {
 protected:
  void SetUp() override {
    FriendsWorld::SetUp();
    InstallBistro();
    // Only the texts whose numbers matter get a short format here. A key left out shows up as "@"
    // and its name, which is what the popup expectations compare.
    TMBLocalization::SetTable({{"BistroLockedMenuUserLevel", "레벨 {0}"},
                               {"BistroLockedMenuCat", "{0} 필요 ({1})"},
                               {"BistroStockCountFormat", "남은 {0}"},
                               {"BistroOpenMenuFormat", "{0} 보석"}});
    bistro = controllers->AddComponent<TMBControllerBistro>();
    container = context->bistroContainer();
    // The last tab is static and outlives a window and a test, so it is put back to 0 or the first
    // tab expected would depend on which test ran before.
    TMBUIFSWindowBistroMenu::lastTab() = 0;
    info->MyInfo.SetCash(40);
    container->MenuEntries();
    for (int32_t id : {1, 2, 3}) container->GetMenuEntry(id)->SetOpened(true);
  }
  // Null means either that no window is active or that the active one is of another type. Tests
  // use both: to require a window and to show that it did not open.
  template <class W>
  W* Active() {
    engine::SceneObject* w = windows->ActiveWindow();
    return w ? w->GetComponent<W>() : nullptr;
  }
  std::vector<std::string> RowNames(TMBUIFSWindowBistroMenu* w) {
    std::vector<std::string> out;
    for (engine::SceneObject* r : w->Rows()) out.push_back(r->name());
    return out;
  }
  // Counts over everything sent since the test began. Clearing front->pending does not lower it,
  // so later expectations are running totals.
  size_t Sent(int32_t id) const {
    size_t n = 0;
    for (int32_t s : front->SentIds()) n += s == id;
    return n;
  }
  // A menu's orders as they come to the menu window that asked for them.
  void ShowOrders(const std::string& friendId, int32_t menu) {
    // The order window opens only over the menu window that asked, so one is opened first if
    // nothing shows, and it gets a frame before the event arrives.
    if (!windows->ActiveWindowInfo()) windows->Open(Full::BistroMenu);
    Frames(1);
    // Fires the controller's event directly, without a server reply: the orders must already be in
    // the container or in the friend's info.
    router->evt_BistroOrderDetailInfoReceived.Fire(friendId, menu);
    Frames(1);
  }
  // Must run before ShowOrders is called with this friend's id, since the visiting window takes
  // its rows from the info stored here.
  void AddFriendBistro(const std::string& id, int32_t level, std::vector<TMBBistroOrderRecord> orders) {
    auto friendInfo = std::make_shared<TMBBistroFriendMenuInfo>();
    TMBFriendDataRecord f;
    f.kakaoid = id;
    f.lev = level;
    f.bistro_order = std::move(orders);
    friendInfo->SetInfo(f);
    container->AddFriendMenuInfo(friendInfo);
  }

  TMBControllerBistro* bistro = nullptr;
  TMBGlobalBistroContainer* container = nullptr;
};

TEST_F(BistroWindows, TheMenuWindowOpensOnItsLastTabWithLockedRowsShowingTheirRequirement) {
  info->MyInfo.SetLevel(5);
  bistro->ShowBistroMenu();
  Frames(1);
  auto* w = Active<TMBUIFSWindowBistroMenu>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->SelectedTabIndex, 0);
  // Open menus first, then the locked free ones, then those for gems; the starter pack's cat menu 6
  // shows only once open.
  EXPECT_EQ(RowNames(w), (std::vector<std::string>{"Menu1", "Menu2", "Menu3", "Menu5", "Menu4", "Menu7"}));
  // Rows count from 0, so Row(1) is Menu2, Row(4) is Menu4 and Row(5) is Menu7. With no order
  // accepted, the stock is the menu's whole accept count.
  EXPECT_EQ(ShownTextOf(w->Row(1), "Stock"), "남은 2");
  EXPECT_NE(ShownTextOf(w->Row(5), "Requirement").find("필요"), std::string::npos)
      << "the cat menu names its cat";
  EXPECT_EQ(ShownTextOf(w->Row(4), "Requirement"), "<none>") << "a menu for sale offers its price instead";
  EXPECT_EQ(ShownTextOf(w->Row(4), "BuyMenu/Label"), "5");

  // The gem tab, remembered across closing by the close button.
  w->SelectTab(2);
  EXPECT_EQ(RowNames(w), (std::vector<std::string>{"Menu4", "Menu7"}));
  w->OnClickClose();
  Frames(1);
  bistro->ShowBistroMenu();
  Frames(1);
  // The window is fetched anew after reopening; the pointer from before the close must not be used
  // again.
  w = Active<TMBUIFSWindowBistroMenu>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->SelectedTabIndex, 2);
}

TEST_F(BistroWindows, AGemMenuIsBoughtAfterTheQuestionAndTooFewGemsAskForTheExchangeInstead) {
  info->MyInfo.SetLevel(5);
  bistro->ShowBistroMenu();
  Frames(1);
  auto* w = Active<TMBUIFSWindowBistroMenu>();
  ASSERT_NE(w, nullptr);
  // Row(4) is Menu4 at 5 gems, against the 40 in hand. The press only asks; the request leaves
  // when the stored OK callback is called.
  BistroButtonAt(w->Row(4), "BuyMenu")->Press();
  ASSERT_EQ(popups.ok.size(), 1u);
  EXPECT_EQ(popups.lines.back(), "ask @GlobalOKCancelTitle / 5 보석");
  EXPECT_EQ(Sent(msgid::M_ReqOpenMenu), 0u);
  popups.ok.back()->Call();
  EXPECT_EQ(Sent(msgid::M_ReqOpenMenu), 1u);

  // The first purchase was never answered. Were it still pending, the count could stay at 1 for
  // that reason alone and prove nothing about the gems.
  front->pending.clear();
  // One gem short of the price of 5, the nearest amount that must be turned away.
  info->MyInfo.SetCash(4);
  BistroButtonAt(w->Row(4), "BuyMenu")->Press();
  EXPECT_EQ(popups.lines.back(), "ask @GlobalOKCancelTitle / @AskGoToExchangeBoothGemVersion");
  popups.ok.back()->Call();
  EXPECT_EQ(Sent(msgid::M_ReqOpenMenu), 1u) << "nothing is sent for the menu";
}

TEST_F(BistroWindows, TheOwnOrdersAreAcceptedAndRefusedOneAnswerAtATime) {
  // Two orders wait ("O") and one is already accepted ("A"), which leaves menu 1 room for exactly
  // one more.
  container->InitOrderEntries({{5, 1, "friend-a", "가", "", "빨리요", "O"},
                               {6, 1, "npc_01", "손님", "", "", "O"},
                               {7, 1, "friend-b", "나", "", "", "A"}});
  ShowOrders("", 1);
  auto* w = Active<TMBUIFSWindowBistroOrder>();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->ShownRows().size(), 3u);
  // This copy serves the checks before the first answer. Later checks call ShownRows() again,
  // because an answer can change the rows and their order.
  const auto rows = w->ShownRows();
  EXPECT_EQ(rows[0]->Order->boguid, 5);
  EXPECT_EQ(rows[2]->Order->boguid, 7) << "accepted orders last";
  EXPECT_EQ(ShownTextOf(rows[0]->Root.get(), "Message"), "빨리요");
  ASSERT_TRUE(rows[0]->Refuse);
  EXPECT_TRUE(rows[0]->Refuse->interactable());
  EXPECT_FALSE(rows[1]->Refuse->interactable()) << "the built-in orderer is never refused";
  EXPECT_TRUE(rows[1]->Accept->interactable());

  rows[0]->Accept->Press();
  ASSERT_EQ(Sent(msgid::M_ReqAcceptOrder), 1u);
  // The packet filter holds the answer back: neither button takes a tap until it is in.
  binder->PacketFilter()->PerformRequest(msgid::M_ReqAcceptOrder);
  // The filter and its event are driven by hand here. The filter's state changes first, so it is
  // already in place when the window hears the event; the reply below keeps the same order.
  router->evt_NetworkPacketSent.Fire(msgid::M_ReqAcceptOrder);
  EXPECT_FALSE(w->ShownRows()[1]->Accept->interactable());
  EXPECT_FALSE(w->ShownRows()[0]->Refuse->interactable());
  using A = M_RpyAcceptOrder::Types::Result;
  DispatchTo(*front, M_RpyAcceptOrder::CreateBuilder()
                         .SetResult(A::RESULT_SUCCESS)
                         .SetOrder(BistroOrder::CreateBuilder().SetBoguid(5).SetMenuid(1).SetState("A"))
                         .Build());
  binder->PacketFilter()->PerformReply(msgid::M_RpyAcceptOrder);
  router->evt_NetworkPacketReceived.Fire(msgid::M_RpyAcceptOrder);
  // Menu 1 takes two: with two accepted, the rest wait for no acceptance.
  ASSERT_EQ(w->ShownRows().size(), 3u);
  // Orders 5 and 7 are now accepted, so order 6 has moved to the front. No request is waiting any
  // more, so its button is off because of the full count alone.
  EXPECT_FALSE(w->ShownRows()[0]->Accept->interactable());
}

TEST_F(BistroWindows, AnOrderAtAFriendGoesWithItsMessageAndTheButtonWaitsOnlyOnceItWentOut) {
  TMBFriendRecord r = Record("f");
  info->MyInfo.AddFriend(r);
  AddFriendBistro("f", 3, {{40, 1, "x", "엑스", "", "<b>hi</b>", "O"}});
  info->SceneInfo.SetKakaoId("f");
  ShowOrders("f", 1);
  auto* w = Active<TMBUIFSWindowVisitBistroOrder>();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->ShownRows().size(), 1u);
  // The tags come out as typed: another player's message is shown as plain text, not read as
  // markup.
  EXPECT_EQ(ShownTextOf(w->ShownRows()[0]->Root.get(), "Message"), "<b>hi</b>");
  ASSERT_NE(w->MessageInput(), nullptr);
  ASSERT_NE(w->OrderButton(), nullptr);
  w->MessageInput()->set_text("맛있게 부탁해요");
  // Characters are counted, not bytes: seven Korean letters and a space make 8, though they take
  // 22 bytes in UTF-8.
  EXPECT_EQ(w->MessageCount()->text(), "(8/32)");
  front->pending.insert(msgid::M_ReqOrderMenu);  // an earlier order still waits
  w->OrderButton()->Press();
  EXPECT_TRUE(w->OrderButton()->interactable()) << "held back, the tap is not lost";
  front->pending.clear();
  w->OrderButton()->Press();
  ASSERT_EQ(Sent(msgid::M_ReqOrderMenu), 1u);
  EXPECT_FALSE(w->OrderButton()->interactable());
  // Parsing the bytes handed to the front checks what really goes out, not just what the input
  // field held.
  const auto sent = M_ReqOrderMenu::ParseFrom(std::span<const uint8_t>(front->sent.back().second));
  EXPECT_EQ(sent->Kakaoid(), "f");
  EXPECT_EQ(sent->Menuid(), 1);
  EXPECT_EQ(sent->Message(), "맛있게 부탁해요");

  // Refused, the button waits no longer and the message stays for another try.
  DispatchTo(*front, M_RpyOrderMenu::CreateBuilder()
                         .SetResult(M_RpyOrderMenu::Types::Result::RESULT_FAIL_NOT_ENOUGH_COUNT)
                         .SetKakaoid("f")
                         .SetMenuid(1)
                         .Build());
  // Dispatching delivers the answer and settling ends the wait for it. The button is checked only
  // after both.
  front->Settle(msgid::M_RpyOrderMenu);
  EXPECT_TRUE(w->OrderButton()->interactable()) << "a refused order may go again";
  EXPECT_EQ(w->MessageInput()->text(), "맛있게 부탁해요");
  w->OrderButton()->Press();
  ASSERT_EQ(Sent(msgid::M_ReqOrderMenu), 2u);
  EXPECT_FALSE(w->OrderButton()->interactable());
  // Accepted, the menu is ordered: the button stays off.
  DispatchTo(*front, M_RpyOrderMenu::CreateBuilder()
                         .SetResult(M_RpyOrderMenu::Types::Result::RESULT_SUCCESS)
                         .SetKakaoid("f")
                         .SetMenuid(1)
                         .Build());
  front->Settle(msgid::M_RpyOrderMenu);
  Frames(1);
  ASSERT_NE(w->OrderButton(), nullptr);
  EXPECT_FALSE(w->OrderButton()->interactable());

  // An answer for a house no longer shown opens nothing.
  windows->CloseAll();
  Frames(1);
  info->SceneInfo.SetKakaoId("me");
  // The orders belong to "f" while the scene is the player's own house, so only the menu window
  // that ShowOrders opened remains.
  ShowOrders("f", 1);
  EXPECT_EQ(Active<TMBUIFSWindowVisitBistroOrder>(), nullptr);
  EXPECT_NE(Active<TMBUIFSWindowBistroMenu>(), nullptr);
}

// A menu's orders that come once the menu window that asked for them is closed are kept, and open no
// window over what shows now.
TEST_F(BistroWindows, OrdersAnsweredAfterTheMenuWindowClosedOpenNoWindow) {
  for (bool asked : {true, false}) {
    SCOPED_TRACE(asked);
    windows->CloseAll();
    Frames(1);
    if (asked) windows->Open(Full::BistroMenu);
    Frames(1);
    // Goes through the front as a real reply, unlike ShowOrders, so storing the orders is tested
    // along with opening the window.
    DispatchTo(*front, M_RpyGetBistroOrderlist::CreateBuilder()
                           .SetResult(GlobalResult::RESULT_GET_START)
                           .SetMenuid(1)
                           .AddOrder(BistroOrder::CreateBuilder().SetBoguid(5).SetMenuid(1).SetState("O"))
                           .Build());
    Frames(1);
    EXPECT_EQ(Active<TMBUIFSWindowBistroOrder>() != nullptr, asked);
    EXPECT_EQ(windows->ActiveWindow() != nullptr, asked);
    // Holds in both rounds: the order is kept even when no window opens, and the same order
    // delivered again in the second round does not make two.
    EXPECT_EQ(container->OrderEntries().size(), 1u);
  }
}

// A friend's stock is the table's accept count less the orders accepted, at either end of 32 bits
// too: never below nothing, never wrapped.
TEST_F(BistroWindows, AFriendsMenuStockStaysWithinItsRange) {
  TMBBistroMenuMetaData* row = nullptr;
  for (const auto& r : TMBMetaDataBinder::instance().bistroMenuMetaData().GetBistroMenuDataList())
    if (r->menuId == 1) row = r.get();
  ASSERT_NE(row, nullptr);
  // The table is shared by the whole process, so the changed count must go back. A destructor does
  // it even when an ASSERT leaves the test early.
  struct Restore {
    TMBBistroMenuMetaData* row;
    int32_t held;
    ~Restore() { row->acceptCnt = held; }
  } restore{row, row->acceptCnt};
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  const struct {
    int32_t acceptCnt;
    // One of the friend's two orders is accepted, so each count loses 1: 2 gives 1, 1 gives 0, and
    // 0 stops at 0 instead of -1. The least value less 1 would wrap to a huge stock, and the
    // greatest gives 2147483646.
    const char* shown;
  } cases[] = {{2, "남은 1"}, {1, "남은 0"}, {0, "남은 0"}, {least, "남은 0"}, {most, "남은 2147483646"}};
  info->MyInfo.AddFriend(Record("f"));
  AddFriendBistro("f", 3, {{40, 1, "x", "엑스", "", "", "A"}, {41, 1, "y", "와이", "", "", "O"}});
  info->SceneInfo.SetKakaoId("f");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.acceptCnt);
    row->acceptCnt = c.acceptCnt;
    windows->CloseAll();
    Frames(1);
    ShowOrders("f", 1);
    auto* w = Active<TMBUIFSWindowVisitBistroOrder>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ShownTextOf(w->Details(), "Detail/Stock"), c.shown);
  }
}

// The day's end is the server's: one long past counts down from nothing, and one further off than 32
// bits of seconds count (or no time at all) shows the longest countdown, never a wrapped one.
TEST_F(BistroWindows, TheReopenCountdownOfAnyDayEndStaysWithinItsRange) {
  constexpr double now = 1'000'000;
  TMBClock::SetSystemTimeSource([] { return now; });
  // The clock source is global too, so it is reset on every way out of the test.
  struct ClockBack {
    ~ClockBack() { TMBClock::Reset(); }
  } clockBack;
  TMBLocalization::SetTable({{"BistroReopenTimeFormat", "{0}"},
                             {"RemainTimeOverDayWithHour", "{0}일 {1}시간"},
                             {"RemainTimeUnderMin", "{0}초"}});
  // 90,061 seconds are 86,400 + 3,600 + 61, so one day and one hour. The longest countdown is
  // 2,147,483,647 seconds: 24,855 days take 2,147,472,000 and the 11,647 left make 3 whole hours.
  const struct {
    double end;
    const char* shown;
  } cases[] = {{now + 90'061, "1일 1시간"},
               {now - 5, "0초"},
               {1e12, "24855일 3시간"},
               {std::numeric_limits<double>::infinity(), "24855일 3시간"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    // Set before the window opens, so that its first frame already counts toward this end. Each
    // round closes the window again for the next.
    container->ExpireTime = c.end;
    bistro->ShowBistroMenu();
    Frames(1);
    auto* w = Active<TMBUIFSWindowBistroMenu>();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Countdown(), nullptr);
    EXPECT_NE(w->Countdown()->text().find(c.shown), std::string::npos) << w->Countdown()->text();
    w->OnClickClose();
    Frames(1);
  }
}

}  // namespace bistro_windows
}  // namespace tmb::testing
