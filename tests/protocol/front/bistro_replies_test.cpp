// The bistro's replies and notices through a front bound onto the player state: what the list, the
// order lists, the menu opening and the two notices leave in the bistro container, which events they
// fire in which order, and what a failing or incomplete reply leaves alone.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/bistro_container.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "protocol/bistro.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/state_binding.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "state_probe.h"
#include "tests/support/dispatch.h"
#include "tests/support/recording_front.h"

namespace tmb {
namespace {

using Lines = std::vector<std::string>;

// Turns each event into one line of a single list, so a test can check with one comparison what
// fired and in which order. Nothing is noted before Listen has registered it, and the tests clear
// `lines` between steps to look at one reply at a time.
struct BistroEvents : TMBSubscriber {
  Lines lines;
  void Listen(TMBGlobalEventRouter& r) {
    r.evt_BistroMenuChanged.Register({this, &BistroEvents::Menus});
    r.evt_BistroOrderChanged.Register({this, &BistroEvents::Orders});
    r.evt_BistroMenuListLoadingEnded.Register({this, &BistroEvents::Loaded});
    r.evt_BistroOrderDetailInfoReceived.Register({this, &BistroEvents::Detail});
    r.evt_BistroMenuCashOpened.Register({this, &BistroEvents::Bought});
    r.evt_NotifyPopupShow.Register({this, &BistroEvents::Popup});
  }
  void Menus() { lines.push_back("menus"); }
  void Orders() { lines.push_back("orders"); }
  void Loaded() { lines.push_back("loaded"); }
  // The id is quoted so that an empty one stays visible: the player's own bistro gives "detail ''
  // 1", a friend's "detail 'f' 1".
  void Detail(const std::string& id, int32_t menu) {
    lines.push_back("detail '" + id + "' " + std::to_string(menu));
  }
  void Bought(int32_t menu) { lines.push_back("bought " + std::to_string(menu)); }
  void Popup(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    lines.push_back("notice " + text);
  }
};

// Derives the orderer's id from the order's, so O(30, 1) is ordered by "k-30" for menu 1. Nickname
// and picture stay unset, while state and message are set even at their defaults.
MsgPtr<BistroOrder> O(int64_t boguid, int32_t menu, const char* state = "O", const char* message = "") {
  return BistroOrder::CreateBuilder()
      .SetBoguid(boguid)
      .SetMenuid(menu)
      .SetState(state)
      .SetOrderKakaoid("k-" + std::to_string(boguid))
      .SetMessage(message)
      .Build();
}

// Dispatched replies go through the installed binding into the same container the tests read, so
// the checks look at stored state and not at recorded calls.
class BistroReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    // The player state starts first, since the container and the router are fetched from the
    // binders below. Listening begins after the front exists, so events of the earlier setup steps
    // are not recorded.
    testing::StartPlayerState();
    InstallNetworkStateBinding();
    front_ = std::make_unique<testing::RecordingFront>();
    bistro_ = TMBGameContextBinder::instance()->bistroContainer();
    events_.Listen(*TMBGlobalBinder::instance()->router());
    // One template serves the failure notices: {0} differs by reply (1202 for the list, 1204 for a
    // menu's orders, 1208 for an opening) and {1} is the result's number. A text whose key is
    // missing here shows up as the key itself, which the refused order further down relies on.
    TMBLocalization::SetTable({{"CommonFail2", "fail {0} {1}"}});
  }
  void TearDown() override {
    TMBLocalization::Clear();
    // The front goes before the state behind it. DefaultState hands out a reference that would
    // outlast the fixture, so it is emptied by hand.
    front_.reset();
    TMBNetwork::DefaultState() = nullptr;
    testing::StopPlayerState();
  }
  // Keeps the order in which the container holds the entries, so a comparison checks the sorting
  // as well as the contents.
  std::vector<int64_t> Own() const {
    std::vector<int64_t> out;
    for (const auto& e : bistro_->OrderEntries()) out.push_back(e->boguid);
    return out;
  }
  // The bistro of friend `id` as a visit stored it, with its orders.
  std::shared_ptr<TMBBistroFriendMenuInfo> FriendBistro(const std::string& id,
                                                        std::vector<TMBBistroOrderRecord> orders) {
    // The container is given the same shared info that is returned, so a test sees through its own
    // pointer what a later reply did to the friend's orders.
    auto info = std::make_shared<TMBBistroFriendMenuInfo>();
    TMBFriendDataRecord f;
    f.kakaoid = id;
    f.lev = 3;
    f.bistro_order = std::move(orders);
    info->SetInfo(f);
    bistro_->AddFriendMenuInfo(info);
    return info;
  }
  static std::vector<int64_t> Ids(const TMBBistroOrderList& list) {
    std::vector<int64_t> out;
    for (const auto& e : list.OrderEntries()) out.push_back(e->boguid);
    return out;
  }

  std::unique_ptr<testing::RecordingFront> front_;
  TMBGlobalBistroContainer* bistro_ = nullptr;
  BistroEvents events_;
};

TEST_F(BistroReplies, TheListOpensMenusRebuildsOrdersAndKeepsWhatItLacks) {
  // The reply does not name this order. It has to be gone afterwards, since the player's own
  // orders at friends' are replaced as a whole and not merged.
  bistro_->AddMyOrder("old", 1);
  // RESULT_GET_START is what counts as success for this reply. Usable and unusable entries are
  // mixed, to show that a dropped one does not stop the rest.
  auto list = M_RpyGetBistrolist::CreateBuilder();
  list.SetResult(GlobalResult::RESULT_GET_START)
      .SetExpireTime(5000)
      .AddMenu(Menu::CreateBuilder().SetMenuid(4).SetExpireTime(4200))
      .AddMenu(Menu::CreateBuilder().SetMenuid(99).SetExpireTime(1))  // not in the table
      .AddOrder(O(30, 1))
      .AddOrder(O(10, 4, "A"))
      .AddOrder(O(20, 99))
      .AddMyOrder(MyBistroOrder::CreateBuilder().SetKakaoid("f").SetMenuid(3))
      .AddMyOrder(MyBistroOrder::CreateBuilder().SetMenuid(2));  // at no friend's: not filed
  DispatchTo(*front_, list.Build());
  EXPECT_EQ(bistro_->ExpireTime, 5000);
  ASSERT_NE(bistro_->GetMenuEntry(4), nullptr);
  EXPECT_TRUE(bistro_->GetMenuEntry(4)->IsOpened());
  EXPECT_EQ(bistro_->GetMenuEntry(4)->ExpireTime(), 4200);
  EXPECT_EQ(bistro_->GetMenuEntry(99), nullptr);
  // The orders arrived as 30, 10, 20. The last is dropped with its unknown menu 99, and the others
  // are held by ascending id.
  EXPECT_EQ(Own(), (std::vector<int64_t>{10, 30}));
  ASSERT_EQ(bistro_->MyOrderList().size(), 1u);
  EXPECT_EQ(bistro_->MyOrderList()[0].kakaoid, "f");
  EXPECT_EQ(events_.lines, (Lines{"menus", "orders", "loaded"}));

  // Without the day's end or orders: the held ones stay; the player's own orders always follow.
  events_.lines.clear();
  // Missing parts are not treated alike: without order records 10 and 30 stay, while without own
  // orders that list is emptied. The three events fire just the same.
  DispatchTo(*front_, M_RpyGetBistrolist::CreateBuilder().SetResult(GlobalResult::RESULT_GET_START).Build());
  EXPECT_EQ(bistro_->ExpireTime, 5000);
  EXPECT_EQ(Own(), (std::vector<int64_t>{10, 30}));
  EXPECT_TRUE(bistro_->MyOrderList().empty());
  EXPECT_EQ(events_.lines, (Lines{"menus", "orders", "loaded"}));

  // A menu listed without its end keeps the one held, and stays good for orders.
  const double running = TMBClock::GetServerTime() + 5000;
  // Set ahead of the server's clock so that isValid can hold; reading the missing end as zero
  // would break it.
  bistro_->GetMenuEntry(4)->SetExpireTime(running);
  DispatchTo(*front_, M_RpyGetBistrolist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddMenu(Menu::CreateBuilder().SetMenuid(4))
                          .Build());
  EXPECT_TRUE(bistro_->GetMenuEntry(4)->IsOpened());
  EXPECT_EQ(bistro_->GetMenuEntry(4)->ExpireTime(), running);
  EXPECT_TRUE(bistro_->GetMenuEntry(4)->isValid());

  // A failing list, RESULT_SUCCESS included, changes nothing and tells only the player.
  events_.lines.clear();
  DispatchTo(*front_, M_RpyGetBistrolist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_SUCCESS)
                          .SetExpireTime(9)
                          .AddOrder(O(40, 1))
                          .Build());
  EXPECT_EQ(bistro_->ExpireTime, 5000);
  EXPECT_EQ(Own(), (std::vector<int64_t>{10, 30}));
  // Neither the menu and order events nor the loading end fire for a failure. The trailing 1 is
  // the number of RESULT_SUCCESS.
  EXPECT_EQ(events_.lines, (Lines{"notice fail 1202 1"}));
}

TEST_F(BistroReplies, AMenusOrdersReplaceItsHeldOnesAndAlwaysOpenTheOrderWindow) {
  // The fields run id, menu, orderer's id, nickname, picture, message, state. Order 5 is for menu
  // 1, which the replies below name; order 6 is for menu 3 and must come through untouched.
  bistro_->InitOrderEntries({{5, 1, "a", "", "", "", "O"}, {6, 3, "b", "", "", "", "O"}});
  auto own = [&](GlobalResult r, std::vector<MsgPtr<BistroOrder>> orders) {
    auto b = M_RpyGetBistroOrderlist::CreateBuilder();
    b.SetResult(r).SetMenuid(1);
    for (auto& o : orders) b.AddOrder(o);
    DispatchTo(*front_, b.Build());
  };
  // Order 5 makes way for 7 and 8, order 9 falls out with its unknown menu, and 6 stays because it
  // belongs to menu 3.
  own(GlobalResult::RESULT_GET_START, {O(8, 1, "O", "hi"), O(7, 1), O(9, 99)});
  EXPECT_EQ(Own(), (std::vector<int64_t>{6, 7, 8}));
  // No data counts as an answer: the menu is emptied, so 7 and 8 go, and the record sent along
  // with that result is not taken.
  own(GlobalResult::RESULT_FAIL_NO_DATA, {O(3, 1)});
  EXPECT_EQ(Own(), (std::vector<int64_t>{6}));
  own(GlobalResult::RESULT_FAIL, {});
  EXPECT_EQ(Own(), (std::vector<int64_t>{6}));
  // The window event closes each of the three replies. An order event precedes it where the list
  // was rewritten; the plain failure puts a notice there instead.
  EXPECT_EQ(events_.lines,
            (Lines{"orders", "detail '' 1", "orders", "detail '' 1",
                   "notice fail 1204 " + std::to_string(static_cast<int>(GlobalResult::RESULT_FAIL)),
                   "detail '' 1"}));

  // A friend's: applied to the bistro stored on the visit; for a friend without one nothing changes.
  events_.lines.clear();
  auto info = FriendBistro("f", {{1, 1, "x", "", "", "", "O"}, {2, 2, "y", "", "", "", "O"}});
  auto visit = [&](const char* id) {
    DispatchTo(*front_, M_RpyGetFriendBistroOrderlist::CreateBuilder()
                            .SetResult(GlobalResult::RESULT_GET_START)
                            .SetKakaoid(id)
                            .SetMenuid(1)
                            .AddOrder(O(4, 1))
                            .Build());
  };
  visit("f");
  // No bistro is stored under this id, so there is no order event, yet the window event still
  // fires with the id the reply named.
  visit("stranger");
  EXPECT_EQ(Ids(*info), (std::vector<int64_t>{2, 4}));
  EXPECT_EQ(Own(), (std::vector<int64_t>{6}));
  EXPECT_EQ(events_.lines, (Lines{"orders", "detail 'f' 1", "detail 'stranger' 1"}));

  // A reply that names no friend is no bistro's: the own bistro's orders of that menu stay, and no
  // order window opens for them.
  events_.lines.clear();
  // An id that was never set and an empty one must end the same. Menu 3 is used because own order
  // 6 belongs to it: mistaken for the player's own bistro, the reply would put 10 in its place.
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "an empty id" : "no id");
    auto b = M_RpyGetFriendBistroOrderlist::CreateBuilder();
    b.SetResult(GlobalResult::RESULT_GET_START).SetMenuid(3).AddOrder(O(10, 3));
    if (named) b.SetKakaoid("");
    DispatchTo(*front_, b.Build());
    EXPECT_EQ(Own(), (std::vector<int64_t>{6}));
    EXPECT_EQ(Ids(*info), (std::vector<int64_t>{2, 4}));
    EXPECT_EQ(events_.lines, Lines{});
  }
}

// The front records an order at a friend's bistro itself: no controller needs to be there.
TEST_F(BistroReplies, AnOrderAtAFriendsBistroIsRecordedByTheReplyAlone) {
  auto info = FriendBistro("f", {});
  // The router is given the addresses of these local subscribers, so both are unregistered before
  // they go out of scope.
  struct Succeeded : TMBSubscriber {
    Lines lines;
    void On(const std::string& id, int32_t menu) { lines.push_back(id + " " + std::to_string(menu)); }
  } succeeded;
  TMBGlobalEventRouter& router = *TMBGlobalBinder::instance()->router();
  router.evt_BistroOrderSucceed.Register({&succeeded, &Succeeded::On});
  // Every reply goes on whole, whatever its result, once the order is filed.
  struct Handed : TMBSubscriber {
    const TMBGlobalBistroContainer* bistro = nullptr;
    // Holds the count at the moment the reply is passed on; a check after the dispatch could not
    // tell whether the order was filed before or after that.
    std::vector<size_t> filedAtReply;
    void On(const M_RpyOrderMenu*) { filedAtReply.push_back(bistro->MyOrderList().size()); }
  } handed;
  handed.bistro = bistro_;
  router.evt_NetworkRpyOrderMenu.Register({&handed, &Handed::On});
  using Result = M_RpyOrderMenu::Types::Result;
  // Sends an order for menu 1 with a pile counted 4 and, if asked, record 31. The pile goes along
  // with a refusal too, so that ignoring it can be seen.
  auto order = [&](Result result, const char* id, bool withRecord) {
    auto b = M_RpyOrderMenu::CreateBuilder();
    b.SetResult(result).SetKakaoid(id).SetMenuid(1).AddItem(
        Item::CreateBuilder().SetIguid(9901).SetItemid(2000001).SetCnt(4));
    if (withRecord) b.SetOrder(O(31, 1));
    DispatchTo(*front_, b.Build());
  };
  order(Result::RESULT_SUCCESS, "f", true);
  ASSERT_EQ(bistro_->MyOrderList().size(), 1u);
  EXPECT_EQ(bistro_->MyOrderList()[0].kakaoid, "f");
  EXPECT_EQ(Ids(*info), (std::vector<int64_t>{31}));
  // This pointer is read again after later replies, so the test relies on the pile being updated
  // in place and not replaced.
  const TMBInventoryItem* item = TMBGameContextBinder::instance()->inventory()->GetItem(9901);
  ASSERT_NE(item, nullptr) << "the order's items are applied";
  EXPECT_EQ(item->cnt, 4);
  EXPECT_EQ(succeeded.lines, (Lines{"f 1"}));
  EXPECT_EQ(events_.lines, (Lines{"orders"}));

  // Without its record the order still counts; a friend with no stored bistro gets none.
  events_.lines.clear();
  order(Result::RESULT_SUCCESS, "g", false);
  EXPECT_EQ(bistro_->MyOrderList().size(), 2u);
  EXPECT_EQ(Ids(*info), (std::vector<int64_t>{31}));
  EXPECT_EQ(events_.lines, (Lines{"orders"}));

  // Naming no friend, it is filed under nobody: none of the day's orders goes; its items still apply.
  events_.lines.clear();
  const int32_t left = bistro_->RemainOrderCnt();
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "an empty id" : "no id");
    auto b = M_RpyOrderMenu::CreateBuilder();
    b.SetResult(Result::RESULT_SUCCESS)
        .SetMenuid(1)
        .SetOrder(O(32, 1))
        .AddItem(Item::CreateBuilder().SetIguid(9901).SetItemid(2000001).SetCnt(3));
    if (named) b.SetKakaoid("");
    DispatchTo(*front_, b.Build());
    EXPECT_EQ(bistro_->MyOrderList().size(), 2u);
    EXPECT_EQ(bistro_->RemainOrderCnt(), left);
    EXPECT_EQ(Ids(*info), (std::vector<int64_t>{31}));
    // The count in a reply is the new total, not an addition: 4 becomes 3, not 7.
    EXPECT_EQ(item->cnt, 3);
  }
  EXPECT_EQ(events_.lines, (Lines{"orders", "orders"}));
  succeeded.lines.clear();

  // A refusal records nothing and tells the player why.
  events_.lines.clear();
  succeeded.lines.clear();
  // The refusal carries record 31 and a pile of 4, so the count staying at 3 shows that its items
  // are not applied.
  order(Result::RESULT_FAIL_ALREADY_ORDERED, "f", true);
  EXPECT_EQ(bistro_->MyOrderList().size(), 2u);
  EXPECT_EQ(item->cnt, 3);
  EXPECT_TRUE(succeeded.lines.empty());
  EXPECT_EQ(events_.lines, (Lines{"notice @BistroOrderFailAlreadyOrdered"}));
  router.evt_BistroOrderSucceed.UnRegister({&succeeded, &Succeeded::On});

  // A record without its menu is filed under the menu the reply names.
  auto b = M_RpyOrderMenu::CreateBuilder();
  b.SetResult(Result::RESULT_SUCCESS)
      .SetKakaoid("f")
      .SetMenuid(1)
      .SetOrder(BistroOrder::CreateBuilder().SetBoguid(33));
  DispatchTo(*front_, b.Build());
  ASSERT_EQ(Ids(*info), (std::vector<int64_t>{31, 33}));
  // Index 1 is order 33, which sorts after 31.
  EXPECT_EQ(info->OrderEntries()[1]->menuid, 1);
  // The reply for "f" files the first order and the one for "g" the second; the two without a
  // friend and the refusal add none. The last entry is compared with the size as it now stands.
  EXPECT_EQ(handed.filedAtReply, (std::vector<size_t>{1, 2, 2, 2, 2, bistro_->MyOrderList().size()}))
      << "each reply, refused or not, handed on with its order already filed";
  router.evt_NetworkRpyOrderMenu.UnRegister({&handed, &Handed::On});
}

TEST_F(BistroReplies, AnOpenedMenuTakesItsEndAndTheGemsTheReplyCarries) {
  TMBGlobalUserInfo& user = *TMBGlobalBinder::instance()->UserInfo();
  user.MyInfo.SetCash(40);
  bistro_->MenuEntries();  // the table's menus, closed
  using R = M_RpyOpenMenu::Types::Result;
  DispatchTo(*front_, M_RpyOpenMenu::CreateBuilder()
                          .SetResult(R::RESULT_SUCCESS)
                          .SetMenuid(7)
                          .SetCash(30)
                          .SetExpireTime(777)
                          .Build());
  EXPECT_TRUE(bistro_->GetMenuEntry(7)->IsOpened());
  EXPECT_EQ(bistro_->GetMenuEntry(7)->ExpireTime(), 777);
  // The cash in the reply is the new balance and not a price: 40 becomes 30 because the reply says
  // 30.
  EXPECT_EQ(user.MyInfo.Cash(), 30);
  EXPECT_EQ(events_.lines, (Lines{"bought 7", "menus"}));

  // Without the balance the gems stay; a refusal opens nothing.
  events_.lines.clear();
  DispatchTo(*front_, M_RpyOpenMenu::CreateBuilder().SetResult(R::RESULT_SUCCESS).SetMenuid(4).Build());
  EXPECT_TRUE(bistro_->GetMenuEntry(4)->IsOpened());
  EXPECT_EQ(user.MyInfo.Cash(), 30);
  // The cash of 0 would show at once if a refused opening were applied.
  DispatchTo(*front_, M_RpyOpenMenu::CreateBuilder()
                          .SetResult(R::RESULT_FAIL_NOT_ENOUGH_CASH)
                          .SetMenuid(2)
                          .SetCash(0)
                          .Build());
  EXPECT_FALSE(bistro_->GetMenuEntry(2)->IsOpened());
  EXPECT_EQ(user.MyInfo.Cash(), 30);
  EXPECT_EQ(events_.lines, (Lines{"bought 4", "menus", "notice fail 1208 6"}));
}

TEST_F(BistroReplies, AMenuBoughtWithoutItsEndKeepsARunningOneOrRunsItsPeriodFromNow) {
  struct Case {
    const char* name;
    double held;
    double want;
  };
  // Menu 4 runs for a day; the server's clock is 100 s ahead of the device's 1'000'000.
  const std::vector<Case> cases = {
      {"none held", 0, 1'086'500},
      {"one running", 1'000'500, 1'000'500},
      {"one passed", 1'000'050, 1'086'500},
  };
  // Server time is 1'000'000 + 100 = 1'000'100, and a day of 86'400 s more gives 1'086'500. The
  // passed end, 1'000'050, is still ahead of the device's clock but behind the server's, so that
  // case fails if the wrong clock is asked.
  TMBClock::SetDeltaToServerTime(100);
  bistro_->MenuEntries();
  using R = M_RpyOpenMenu::Types::Result;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TMBBistroMenuPtr menu = bistro_->GetMenuEntry(4);
    // The cases share one menu entry, so it is closed and given its held end before each reply.
    menu->SetOpened(false);
    menu->SetExpireTime(c.held);
    DispatchTo(*front_, M_RpyOpenMenu::CreateBuilder().SetResult(R::RESULT_SUCCESS).SetMenuid(4).Build());
    EXPECT_TRUE(menu->IsOpened());
    EXPECT_EQ(menu->ExpireTime(), c.want);
    EXPECT_TRUE(menu->isValid());
  }
}

// An order the client holds, named again by a record that carries only its id and menu, keeps the
// rest: the orderer's name, picture, message and the order's state.
TEST_F(BistroReplies, AnOrderNamedAgainKeepsWhatItsRecordLeavesOut) {
  const TMBBistroOrderRecord held{9, 1, "k-9", "Nick", "pic", "hello", "O"};
  // The other fields are absent rather than set to empty, and it is this absence that the merge
  // has to notice.
  auto bare = [] { return BistroOrder::CreateBuilder().SetBoguid(9).SetMenuid(1).Build(); };
  struct Case {
    const char* name;
    std::function<void()> send;
    bool friends;
  };
  // Each case sends the bare record by a different message. `friends` tells whose list it should
  // reach: the stored bistro of "f" or the player's own.
  const Case cases[] = {
      {"new-order notice",
       [&] { DispatchTo(*front_, M_NtfBistroOrderlist::CreateBuilder().SetOrder(bare()).Build()); }, false},
      {"bistro list",
       [&] {
         DispatchTo(*front_, M_RpyGetBistrolist::CreateBuilder()
                                 .SetResult(GlobalResult::RESULT_GET_START)
                                 .AddOrder(bare())
                                 .Build());
       },
       false},
      {"menu's orders",
       [&] {
         DispatchTo(*front_, M_RpyGetBistroOrderlist::CreateBuilder()
                                 .SetResult(GlobalResult::RESULT_GET_START)
                                 .SetMenuid(1)
                                 .AddOrder(bare())
                                 .Build());
       },
       false},
      {"friend's menu orders",
       [&] {
         DispatchTo(*front_, M_RpyGetFriendBistroOrderlist::CreateBuilder()
                                 .SetResult(GlobalResult::RESULT_GET_START)
                                 .SetKakaoid("f")
                                 .SetMenuid(1)
                                 .AddOrder(bare())
                                 .Build());
       },
       true},
      {"order at a friend's",
       [&] {
         DispatchTo(*front_, M_RpyOrderMenu::CreateBuilder()
                                 .SetResult(M_RpyOrderMenu::Types::Result::RESULT_SUCCESS)
                                 .SetKakaoid("f")
                                 .SetMenuid(1)
                                 .SetOrder(bare())
                                 .Build());
       },
       true},
  };
  auto info = FriendBistro("f", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists start each case with the full order, so a case cannot pass on what an earlier one
    // left. The player's filed orders are cleared too, since the order at a friend's adds to them.
    bistro_->InitOrderEntries({held});
    info->InitOrderEntries({held});
    bistro_->ClearMyOrder();
    c.send();
    const TMBBistroOrderList& list = c.friends ? static_cast<const TMBBistroOrderList&>(*info) : *bistro_;
    // A single entry shows that the repeat was merged into the held order and not added beside it.
    ASSERT_EQ(Ids(list), (std::vector<int64_t>{9}));
    const TMBBistroOrderEntry& e = *list.OrderEntries()[0];
    EXPECT_EQ(e.menuid, 1);
    EXPECT_EQ(e.order_kakaoid, "k-9");
    EXPECT_EQ(e.order_nickname, "Nick");
    EXPECT_EQ(e.order_url, "pic");
    EXPECT_EQ(e.order_message, "hello");
    EXPECT_EQ(e.state, "O");
  }
}

// A pile a reply names without its count keeps the count held; one with its count takes it.
TEST_F(BistroReplies, APileNamedWithoutItsCountKeepsTheHeldCount) {
  TMBGlobalInventory& inventory = *TMBGameContextBinder::instance()->inventory();
  inventory.UpdateItems({{9901, 2000001, 4}, {9902, 2000002, 5}}, ItemEvent::GetItemList);
  // The notice names no sender and no mail, and its items are applied all the same. The 6 is a
  // total, so the held 5 does not become 11.
  DispatchTo(*front_, M_NtfOrderItem::CreateBuilder()
                          .AddItem(Item::CreateBuilder().SetIguid(9901).SetItemid(2000001))
                          .AddItem(Item::CreateBuilder().SetIguid(9902).SetItemid(2000002).SetCnt(6))
                          .Build());
  ASSERT_NE(inventory.GetItem(9901), nullptr);
  EXPECT_EQ(inventory.GetItem(9901)->cnt, 4);
  ASSERT_NE(inventory.GetItem(9902), nullptr);
  EXPECT_EQ(inventory.GetItem(9902)->cnt, 6);
}

TEST_F(BistroReplies, ANewOrderNoticeReplacesARepeatAndTheItemNoticeFilesOnlyARealMail) {
  bistro_->InitOrderEntries({{5, 1, "a", "", "", "", "O"}});
  DispatchTo(*front_, M_NtfBistroOrderlist::CreateBuilder().SetOrder(O(9, 1, "O", "first")).Build());
  DispatchTo(*front_, M_NtfBistroOrderlist::CreateBuilder().SetOrder(O(9, 1, "O", "again")).Build());
  DispatchTo(*front_, M_NtfBistroOrderlist::CreateBuilder().SetOrder(O(11, 99)).Build());  // unknown menu
  DispatchTo(*front_, M_NtfBistroOrderlist::CreateBuilder().Build());                      // no order
  EXPECT_EQ(Own(), (std::vector<int64_t>{5, 9}));
  EXPECT_EQ(bistro_->OrderEntries().back()->order_message, "again");
  // Four notices but two events: the first order 9 and its repeat. The unknown menu and the notice
  // without an order fire none.
  EXPECT_EQ(events_.lines, (Lines{"orders", "orders"}));
  // Once accepted, a repeat of the notice leaves the order accepted.
  bistro_->OrderEntries().back()->state = "A";
  // The notice still says "O" for an order whose held state was just set to "A"; the older state
  // must not win, or the accepted count would drop back to 0.
  DispatchTo(*front_, M_NtfBistroOrderlist::CreateBuilder().SetOrder(O(9, 1, "O", "late")).Build());
  EXPECT_EQ(Own(), (std::vector<int64_t>{5, 9}));
  EXPECT_EQ(bistro_->OrderEntries().back()->state, "A");
  EXPECT_EQ(bistro_->GetAcceptCnt(1), 1);
  events_.lines.clear();

  TMBGlobalMailContainer& mail = *TMBGameContextBinder::instance()->mailContainer();
  // Checked as a difference, so the test does not depend on how many notices the container starts
  // with.
  const size_t before = mail.Notices().size();
  // A sender alone files nothing; the mail itself has to be in the notice.
  DispatchTo(*front_, M_NtfOrderItem::CreateBuilder().SetFromKakaoid("f").Build());
  EXPECT_EQ(mail.Notices().size(), before);
  DispatchTo(*front_, M_NtfOrderItem::CreateBuilder()
                          .SetFromKakaoid("f")
                          .SetMail(Mail::CreateBuilder().SetMguid(77).SetState("N").SetMessage("thanks"))
                          .Build());
  ASSERT_EQ(mail.Notices().size(), before + 1);
}

}  // namespace
}  // namespace tmb
