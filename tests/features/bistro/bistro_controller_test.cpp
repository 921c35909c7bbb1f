// The bistro controller in a running world: the own house's load, the free menus the level opens,
// the bistro day on the server's clock, the reply to the player's order at a friend's bistro, the
// orders the server accepted and refused at the player's word, and where the order lists are asked.

#include "features/bistro/bistro_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state_machine.h"
#include "data/state/bistro_container.h"
#include "data/state/inventory.h"
#include "features/bistro/bistro_install.h"
#include "protocol/bistro.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/features/friends/friends_fixture.h"
#include "tests/support/dispatch.h"

namespace tmb::testing {
namespace {

class BistroController : public FriendsWorld {
 protected:
  void SetUp() override {
    FriendsWorld::SetUp();
    InstallBistro();
    TMBLocalization::SetTable({{"BistrOrderSuccess", "{0}님께 주문했어요"},
                               {"BistrOrderSuccessShort", "주문 완료"},
                               {"GlobalPopupTitle", "알림"},
                               {"CommonFail2", "실패 {0} {1}"}});
    bistro = controllers->AddComponent<TMBControllerBistro>();
    container = context->bistroContainer();
  }
  void Visit(const std::string& id) { info->SceneInfo.SetKakaoId(id); }
  std::vector<int32_t> OpenMenus() {
    std::vector<int32_t> out;
    for (const auto& e : container->MenuEntries())
      if (e->IsOpened()) out.push_back(e->MenuId());
    return out;
  }
  size_t Sent(int32_t id) const {
    size_t n = 0;
    for (int32_t s : front->SentIds()) n += s == id;
    return n;
  }
  void Clock(double seconds) {
    TMBClock::SetSystemTimeSource([seconds] { return seconds; });
    Frames(2);
  }

  TMBControllerBistro* bistro = nullptr;
  TMBGlobalBistroContainer* container = nullptr;
};

TEST_F(BistroController, TheOwnHouseOpensTheFreeMenusItsLevelReachesAndAsksForTheListOnce) {
  struct Menus : TMBSubscriber {
    int fired = 0;
    void On() { ++fired; }
  } menus;
  router->evt_BistroMenuChanged.Register({&menus, &Menus::On});
  info->MyInfo.SetLevel(1);
  info->MyInfo.SyncDisplayLevel();
  router->evt_SceneLoadingEnded.Fire();
  EXPECT_EQ(OpenMenus(), (std::vector<int32_t>{1}));
  EXPECT_EQ(Sent(msgid::M_ReqGetBistrolist), 1u);
  EXPECT_EQ(menus.fired, 1);
  // Menus 2 and 3 ask level 2; the cat menu 6 and the gem menus never open by level.
  router->evt_GameInfoLevelChanged.Fire(2);
  router->evt_GameInfoLevelChanged.Fire(2);
  router->evt_GameInfoLevelChanged.Fire(9);
  EXPECT_EQ(OpenMenus(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(menus.fired, 2);
  router->evt_BistroMenuChanged.UnRegister({&menus, &Menus::On});

  // A friend's house loading asks nothing.
  front->pending.clear();
  Visit("friend");
  router->evt_SceneLoadingEnded.Fire();
  EXPECT_EQ(Sent(msgid::M_ReqGetBistrolist), 1u);
}

TEST_F(BistroController, TheDayEndsTenSecondsPastItsEndAndTheNextDayIsWaitedForAtOnce) {
  constexpr double now = 1'000'000;
  binder->State()->IsLoggedIn = true;
  container->ExpireTime = now + 100;
  container->InitOrderEntries({{5, 1, "a", "", "", "", "O"}});
  container->AddMyOrder("f", 1);
  router->evt_BistroMenuListLoadingEnded.Fire();
  Frames(2);
  EXPECT_EQ(bistro->WaitingFor(), now + 100);
  Clock(now + 109);
  EXPECT_EQ(container->OrderEntries().size(), 1u);
  Clock(now + 110);
  EXPECT_TRUE(container->OrderEntries().empty());
  EXPECT_TRUE(container->MyOrderList().empty());
  EXPECT_EQ(container->ExpireTime, now + 100 + 86400);
  // The test's front has no connection: the list waits for the next resume or session restore (the
  // running client's case asks it connected).
  EXPECT_EQ(Sent(msgid::M_ReqGetBistrolist), 0u);
  // Re-armed for the new end: an order of the next day goes at that day's end too, and a day without
  // orders asks for no list.
  EXPECT_EQ(bistro->WaitingFor(), now + 100 + 86400);
  Clock(now + 100 + 86400 + 11);
  EXPECT_EQ(container->ExpireTime, now + 100 + 2 * 86400);
  EXPECT_EQ(Sent(msgid::M_ReqGetBistrolist), 0u);

  // A newer list that moves the end takes the day over; the old wait does nothing.
  container->InitOrderEntries({{6, 1, "b", "", "", "", "O"}});
  container->ExpireTime = now + 100 + 3 * 86400;
  Clock(now + 100 + 2 * 86400 + 11);
  EXPECT_EQ(container->OrderEntries().size(), 1u);
  EXPECT_EQ(bistro->WaitingFor(), 0);
  router->evt_BistroMenuListLoadingEnded.Fire();
  Frames(1);
  EXPECT_EQ(bistro->WaitingFor(), now + 100 + 3 * 86400);
}

TEST_F(BistroController, ADayEndClosesTimeLimitedMenusThatRanOut) {
  constexpr double now = 1'000'000;
  container->MenuEntries();
  auto limited = container->GetMenuEntry(4);  // a gem menu of one day
  limited->SetOpened(true);
  limited->SetExpireTime(now + 50);
  container->ExpireTime = now + 100;
  router->evt_BistroMenuListLoadingEnded.Fire();
  Clock(now + 60);
  EXPECT_TRUE(limited->IsOpened());  // open till the day's end, but no longer valid
  EXPECT_FALSE(limited->isValid());
  Clock(now + 111);
  EXPECT_FALSE(limited->IsOpened());
  EXPECT_EQ(Sent(msgid::M_ReqGetBistrolist), 0u);  // no orders, and logged out
}

TEST_F(BistroController, AnOrderAtAFriendsBistroIsRecordedAndItsRefusalsShowTheirTexts) {
  TMBFriendRecord r = Record("f");
  r.nickname = "[b]보리[/b]";
  info->MyInfo.AddFriend(r);
  auto friendInfo = std::make_shared<TMBBistroFriendMenuInfo>();
  TMBFriendDataRecord f;
  f.kakaoid = "f";
  f.lev = 3;
  friendInfo->SetInfo(f);
  container->AddFriendMenuInfo(friendInfo);
  using Result = M_RpyOrderMenu::Types::Result;
  auto reply = [&](Result result, const char* id) {
    auto b = M_RpyOrderMenu::CreateBuilder();
    b.SetResult(result).SetKakaoid(id).SetMenuid(1);
    if (result == Result::RESULT_SUCCESS)
      b.SetOrder(BistroOrder::CreateBuilder().SetBoguid(31).SetMenuid(1).SetState("O").SetOrderKakaoid("me"));
    DispatchTo(*front, b.Build());
  };
  reply(Result::RESULT_SUCCESS, "f");
  ASSERT_EQ(container->MyOrderList().size(), 1u);
  EXPECT_EQ(container->MyOrderList()[0].kakaoid, "f");
  ASSERT_EQ(friendInfo->OrderEntries().size(), 1u);
  EXPECT_EQ(friendInfo->OrderEntries()[0]->boguid, 31);
  ASSERT_EQ(popups.lines.size(), 1u);
  // The nickname is shown as written.
  EXPECT_EQ(popups.lines[0], "주문 완료 / " + TMBMarkup::Escape("[b]보리[/b]") + "님께 주문했어요");

  // The built-in orderer is no listed friend: recorded, no notice.
  popups.lines.clear();
  reply(Result::RESULT_SUCCESS, "npc_01");
  EXPECT_EQ(container->MyOrderList().size(), 2u);
  EXPECT_TRUE(popups.lines.empty());

  struct Case {
    Result result;
    std::string text;
  };
  const std::string generic =
      "실패 1222 " + std::to_string(static_cast<int>(Result::RESULT_FAIL_NOT_OPEN_BISTRO));
  for (const Case& c : {Case{Result::RESULT_FAIL_ALREADY_ORDERED, "@BistroOrderFailAlreadyOrdered"},
                        Case{Result::RESULT_FAIL_ALREADY_FULL_ACCEPTED, "@BistroOrderFailFullAccepted"},
                        Case{Result::RESULT_FAIL_ALREADY_FULL_ORDERLIST, "@BistroOrderFailFullOrderList"},
                        Case{Result::RESULT_FAIL_NOT_YET_MENU, "@BistroOrderFailNotYetMenu"},
                        Case{Result::RESULT_FAIL_EXPIRED_MENU, "@BistroOrderFailNotYetMenu"},
                        Case{Result::RESULT_FAIL_NOT_OPEN_BISTRO, generic}}) {
    popups.lines.clear();
    reply(c.result, "f");
    EXPECT_EQ(popups.lines, (std::vector<std::string>{"알림 / " + c.text})) << static_cast<int>(c.result);
  }
  EXPECT_EQ(container->MyOrderList().size(), 2u);
  EXPECT_EQ(friendInfo->OrderEntries().size(), 1u);
}

// A success that leaves out the order's record still records the player's order, applies its items and
// tells the screens; only the friend's list waits for its next fetch.
TEST_F(BistroController, AnOrderSuccessWithoutItsRecordStillAppliesItsItems) {
  auto friendInfo = std::make_shared<TMBBistroFriendMenuInfo>();
  TMBFriendDataRecord f;
  f.kakaoid = "f";
  friendInfo->SetInfo(f);
  container->AddFriendMenuInfo(friendInfo);
  struct Succeeded : TMBSubscriber {
    std::vector<std::string> lines;
    void On(const std::string& id, int32_t menu) { lines.push_back(id + " " + std::to_string(menu)); }
  } succeeded;
  router->evt_BistroOrderSucceed.Register({&succeeded, &Succeeded::On});
  DispatchTo(*front, M_RpyOrderMenu::CreateBuilder()
                         .SetResult(M_RpyOrderMenu::Types::Result::RESULT_SUCCESS)
                         .SetKakaoid("f")
                         .SetMenuid(1)
                         .AddItem(Item::CreateBuilder().SetIguid(9901).SetItemid(2000001).SetCnt(4))
                         .Build());
  router->evt_BistroOrderSucceed.UnRegister({&succeeded, &Succeeded::On});
  ASSERT_EQ(container->MyOrderList().size(), 1u);
  EXPECT_EQ(container->MyOrderList()[0].kakaoid, "f");
  EXPECT_TRUE(friendInfo->OrderEntries().empty());
  const TMBInventoryItem* item = context->inventory()->GetItem(9901);
  ASSERT_NE(item, nullptr) << "the order's items are applied";
  EXPECT_EQ(item->cnt, 4);
  EXPECT_EQ(succeeded.lines, (std::vector<std::string>{"f 1"}));
}

TEST_F(BistroController, TheServersAnswersToAcceptAndRefuseReachTheControllerThroughTheFront) {
  container->InitOrderEntries(
      {{5, 1, "a", "", "", "", "O"}, {6, 1, "b", "", "", "", "O"}, {7, 1, "c", "", "", "", "O"}});
  struct Accepted : TMBSubscriber {
    std::vector<std::string> lines;
    void On(int64_t boguid, int32_t menu, int32_t product) {
      lines.push_back(std::to_string(boguid) + " " + std::to_string(menu) + " " + std::to_string(product));
    }
  } accepted;
  router->evt_BistroOrderAccepted.Register({&accepted, &Accepted::On});
  auto order = [](int64_t boguid, const char* state) {
    return BistroOrder::CreateBuilder().SetBoguid(boguid).SetMenuid(1).SetState(state).Build();
  };
  using A = M_RpyAcceptOrder::Types::Result;
  DispatchTo(*front,
             M_RpyAcceptOrder::CreateBuilder().SetResult(A::RESULT_SUCCESS).SetOrder(order(5, "A")).Build());
  // Delivered twice, the acceptance is counted once.
  DispatchTo(*front,
             M_RpyAcceptOrder::CreateBuilder().SetResult(A::RESULT_SUCCESS).SetOrder(order(5, "A")).Build());
  DispatchTo(*front,
             M_RpyAcceptOrder::CreateBuilder().SetResult(A::RESULT_SUCCESS).SetOrder(order(99, "A")).Build());
  DispatchTo(*front,
             M_RpyAcceptOrder::CreateBuilder().SetResult(A::RESULT_SUCCESS).Build());  // lacks its order
  // Its record lacking the state and the menu, the order is still accepted on its own menu.
  DispatchTo(*front, M_RpyAcceptOrder::CreateBuilder()
                         .SetResult(A::RESULT_SUCCESS)
                         .SetOrder(BistroOrder::CreateBuilder().SetBoguid(7))
                         .Build());
  EXPECT_EQ(container->OrderEntries()[0]->state, "A");
  EXPECT_EQ(container->OrderEntries()[1]->state, "O");
  EXPECT_EQ(container->OrderEntries()[2]->state, "A");
  EXPECT_EQ(container->OrderEntries()[2]->menuid, 1);
  EXPECT_EQ(accepted.lines, (std::vector<std::string>{"5 1 2000001", "7 1 2000001"}));
  router->evt_BistroOrderAccepted.UnRegister({&accepted, &Accepted::On});

  using F = M_RpyRefuseOrder::Types::Result;
  DispatchTo(*front,
             M_RpyRefuseOrder::CreateBuilder().SetResult(F::RESULT_SUCCESS).SetOrder(order(6, "R")).Build());
  ASSERT_EQ(container->OrderEntries().size(), 2u);
  EXPECT_EQ(container->OrderEntries()[0]->boguid, 5);
}

TEST_F(BistroController, AMenusOrdersAreAskedOfTheHouseShownAndNotForAMenuRunOut) {
  container->MenuEntries();
  auto limited = container->GetMenuEntry(4);  // a gem menu of one day whose opening ran out
  limited->SetOpened(true);
  limited->SetExpireTime(1'000'000 - 1);
  bistro->ShowBistroOrder(1);
  bistro->ShowBistroOrder(4);
  bistro->ShowBistroOrder(42);
  EXPECT_EQ(Sent(msgid::M_ReqGetBistroOrderlist), 1u);
  EXPECT_EQ(popups.lines, (std::vector<std::string>{"알림 / @BistroOrderAcceptFailNotYetMenu"}));

  auto friendInfo = std::make_shared<TMBBistroFriendMenuInfo>();
  TMBFriendDataRecord f;
  f.kakaoid = "f";
  f.lev = 3;
  friendInfo->SetInfo(f);
  container->AddFriendMenuInfo(friendInfo);
  Visit("f");
  router->evt_UIOpenBistroOrder.Fire(2);
  EXPECT_EQ(front->SentIdsOf(msgid::M_ReqGetFriendBistroOrderlist), (std::vector<std::string>{"f"}));
  Visit("stranger");
  front->pending.clear();
  bistro->ShowBistroOrder(2);  // no bistro stored for that house
  EXPECT_EQ(Sent(msgid::M_ReqGetFriendBistroOrderlist), 1u);
  EXPECT_EQ(Sent(msgid::M_ReqGetBistroOrderlist), 1u);
}

}  // namespace
}  // namespace tmb::testing
