// The lucky box controller in a running world: what it sends for an opening and a retry, and how a
// reply becomes the player's state and the reveal's record.

#include "features/mail/lucky_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/state/cat_containers.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/mail_container.h"
#include "data/tables/shop_tables.h"
#include "features/mail/lucky_box_windows.h"
#include "features/mail/mail_install.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/gift.tmb.h"
#include "protocol/house.tmb.h"
#include "tests/features/friends/friends_fixture.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::testing {
namespace {

using Asset = TMBControllerLuckyBox_AssetType;
using Reward = TMBLuckyBoxReward;
using LuckyResult = M_RpyGiveLuckyBox::Types::Result;

// Records what the router announces. The shared pointers are kept rather than copies, so a test
// can still call finishCB long after the event has returned.
struct Effects : TMBSubscriber {
  std::vector<std::shared_ptr<TMBLuckyBoxEffectParam>> opened, retried;
  void Open(const std::shared_ptr<TMBLuckyBoxEffectParam>& p) { opened.push_back(p); }
  void Retry(const std::shared_ptr<TMBLuckyBoxEffectParam>& p) { retried.push_back(p); }
};

class LuckyBoxWorld : public FriendsWorld {
 protected:
  // The component is added while the controllers object is inactive, and the object is then
  // switched on and stepped once, so the controller is up before any test fires an event at it.
  void SetUp() override {
    FriendsWorld::SetUp();
    InstallMail();
    controllers->SetActive(false);
    lucky = controllers->AddComponent<TMBControllerLuckyBox>();
    controllers->SetActive(true);
    runtime_->Step();
    router->evt_LuckyBoxEffectRequested.Register({&effects, &Effects::Open});
    router->evt_LuckyBoxRetryEffectRequested.Register({&effects, &Effects::Retry});
    // The purse and stacks below are the baseline the tests count from. The retry cases ask for
    // 1001 bells, 41 gems or 5 scissors, each one more than is held here.
    info->MyInfo.SetBell(1000);
    info->MyInfo.SetCash(40);
    info->MyInfo.SetMoney(3000);
    // The replies name these same stack ids, 701 and 708, so they change the held stacks instead
    // of adding new ones.
    context->inventory()->UpdateItems({{701, 2000001, 3}, {708, TMBControllerLuckyBox::ScissorItemId, 4}},
                                      ItemEvent::GetItemList);
  }
  // A world of its own for each case of a table.
  void Fresh(bool first) {
    // The fixture has already built a world for the first case. Later cases rebuild it, and the
    // recorders must be cleared by hand because they are members of the fixture and outlive the
    // world.
    if (first) return;
    TearDown();
    SetUp();
    effects.opened.clear();
    effects.retried.clear();
    popups.lines.clear();
  }
  void TearDown() override {
    // Both handlers come off before the base teardown, while the router is still there to take the
    // calls.
    router->evt_LuckyBoxEffectRequested.UnRegister({&effects, &Effects::Open});
    router->evt_LuckyBoxRetryEffectRequested.UnRegister({&effects, &Effects::Retry});
    FriendsWorld::TearDown();
  }
  // The id is 3, as in the replies. The controller keeps the address it is given, as currentBox()
  // shows, so the returned box must stay in a local that lives through the whole exchange.
  TMBLuckyBoxTableData Box(int32_t bell, int32_t cash, int32_t scissors) {
    TMBLuckyBoxTableData b;
    b.box_id = 3;
    b.box_name = "겨울 상자";
    b.bell_cost = bell;
    b.cash_cost = cash;
    b.special_cost = scissors;
    b.box_icon = "box3";
    b.box_atlas = "LuckyAtlas";
    return b;
  }
  // The (box id, gem price) of every purchase sent.
  std::vector<std::pair<int32_t, int32_t>> Purchases() const {
    // Read back from the encoded bodies, so this checks what went over the wire. Other messages
    // are skipped, and a second value of 0 means the purchase named no gem price.
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& [id, body] : front->sent) {
      if (id != msgid::M_ReqGiveLuckyBox) continue;
      auto req = M_ReqGiveLuckyBox::ParseFrom(std::span<const uint8_t>(body));
      out.emplace_back(req->Boxid(), req->Cash());
    }
    return out;
  }
  // Settling after the dispatch releases the request's pair in the packet filter. Without it the
  // next purchase would be held back.
  void Reply(const MsgPtr<M_RpyGiveLuckyBox>& reply) {
    front->OnDispatch(reply);
    front->Settle(msgid::M_RpyGiveLuckyBox);
  }
  int32_t Held(int32_t itemId) const {
    const TMBInventoryItem* i = context->inventory()->GetItemUsingItemId(itemId);
    // An item with no stack counts as 0, so a stack that is gone and one that never existed read
    // the same.
    return i ? i->cnt : 0;
  }
  // The count is the new total of the stack, not the amount received: a reply of 5 over a held 3
  // is a prize of 2.
  static MsgPtr<Item> Stack(int64_t iguid, int32_t itemId, int32_t cnt) {
    return Item::CreateBuilder().SetIguid(iguid).SetItemid(itemId).SetCnt(cnt).Build();
  }

  // The lucky cat's shop, opened as the full-screen window of its type.
  TMBUIFSWindowLuckyBox* Shop() {
    // An open shop is used again; otherwise it is opened first. The result is null when no window
    // is active or the active one is of another type.
    if (!windows->ActiveWindow() || !windows->ActiveWindow()->GetComponent<TMBUIFSWindowLuckyBox>())
      windows->Open(TMBControllerFullScreenWindow::Types::LuckyBox);
    engine::SceneObject* w = windows->ActiveWindow();
    return w ? w->GetComponent<TMBUIFSWindowLuckyBox>() : nullptr;
  }

  // Owned by the controllers object. SetUp replaces it, so a pointer copied before Fresh() must
  // not be used after it.
  TMBControllerLuckyBox* lucky = nullptr;
  Effects effects;
};

TEST_F(LuckyBoxWorld, OpeningSendsTheBoxAndTheGemPriceOnlyForGems) {
  // One box carries all three prices, so the chosen currency alone decides what is sent: 15 for
  // gems, 0 for bells and scissors.
  TMBLuckyBoxTableData box = Box(300, 15, 3);
  // Each purchase answered (refused here) before the next.
  auto answered = [&] {
    Reply(M_RpyGiveLuckyBox::CreateBuilder().SetResult(LuckyResult(8)).SetBoxid(3).Build());
  };
  router->evt_LuckyBoxOpenRequested.Fire(&box, Asset::Bell);
  answered();
  router->evt_LuckyBoxOpenRequested.Fire(&box, Asset::Cash);
  answered();
  router->evt_LuckyBoxOpenRequested.Fire(&box, Asset::Scissor);
  EXPECT_EQ(Purchases(), (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {3, 15}, {3, 0}}));
  // The last tap is left unanswered, and it already sets the currency. It is a first opening, so
  // Retry() stays false.
  EXPECT_EQ(lucky->AType(), Asset::Scissor);
  EXPECT_FALSE(lucky->Retry());
}

// A second tap while a purchase is on its way keeps the first's box and currency; a purchase held back
// (or lost with the connection) is waited for by nothing, so the player may buy again.
TEST_F(LuckyBoxWorld, ASecondTapWhileAPurchaseWaitsChangesNothingOfIt) {
  // The boxes differ in both id and price, so the list of purchases tells which tap went out: {3,
  // 0} for bells, {2, 15} for gems.
  TMBLuckyBoxTableData bells = Box(300, 0, 0), gems = Box(0, 15, 0);
  gems.box_id = 2;
  router->evt_LuckyBoxOpenRequested.Fire(&bells, Asset::Bell);
  router->evt_LuckyBoxOpenRequested.Fire(&gems, Asset::Cash);
  EXPECT_EQ(Purchases(), (std::vector<std::pair<int32_t, int32_t>>{{3, 0}}));
  // Compared by address: the second tap must not even replace the stored box, or the first one's
  // answer would be shown under the wrong title and price.
  EXPECT_EQ(lucky->currentBox(), &bells);
  EXPECT_EQ(lucky->AType(), Asset::Bell);
  EXPECT_TRUE(lucky->Waiting());
  router->evt_ReconnectStarted.Fire();
  EXPECT_FALSE(lucky->Waiting()) << "the lost purchase is waited for no more";
  // The filter still holds the lost one's pair: the next tap is held back, and nothing waits for it.
  router->evt_LuckyBoxOpenRequested.Fire(&gems, Asset::Cash);
  EXPECT_EQ(Purchases().size(), 1u);
  EXPECT_FALSE(lucky->Waiting()) << "nothing went out";
  // Emptying the pending list stands in for the filter letting go of the lost pair. The same tap
  // that was held back above now goes out.
  front->pending.clear();
  router->evt_LuckyBoxOpenRequested.Fire(&gems, Asset::Cash);
  EXPECT_EQ(Purchases(), (std::vector<std::pair<int32_t, int32_t>>{{3, 0}, {2, 15}}));
  EXPECT_TRUE(lucky->Waiting());
}

// Each prize kind, with what the reveal is told and what the state holds after the reply.
TEST_F(LuckyBoxWorld, TheFirstPrizeThatHoldsIsTheOneShown) {
  struct Case {
    const char* name;
    // A function rather than a built message, so each reply is made when its case runs.
    std::function<MsgPtr<M_RpyGiveLuckyBox>()> reply;
    Reward reward;
    // The id depends on the prize: the cat id for a cat, the furniture id for a decoration, the
    // item id for an item, and 0 for bells.
    int32_t itemId, count;
    // Totals held after the reply, not changes. A case that touches neither stack expects the
    // starting 3 and 4.
    int32_t carrotsAfter, scissorsAfter;
    size_t giftsAdded;
  };
  auto base = [] {
    auto b = M_RpyGiveLuckyBox::CreateBuilder();
    b.SetResult(LuckyResult::RESULT_SUCCESS).SetBoxid(3);
    return b;
  };
  // The first case gives a cat, an appliance and money together and expects the cat alone to be
  // shown. Several others put a second candidate or a skipped stack in the reply, so the order in
  // which prizes are tried is what decides them.
  const std::vector<Case> cases = {
      {"a cat with money is a cat",
       [&] {
         return base()
             .SetCat(Cat::CreateBuilder().SetCguid(9101).SetCatid(2).SetLev(1).SetInven("N").Build())
             .SetAppliance(
                 Appliance::CreateBuilder().SetApguid(9201).SetFurnitureid(3000002).SetMap(0).Build())
             .SetRewardDeltaMoney(500)
             .SetMoney(3500)
             .Build();
       },
       Reward::Cat, 2, 1, 3, 4, 0},
      {"bells", [&] { return base().SetRewardDeltaBell(10).SetBell(710).Build(); }, Reward::Bell, 0, 10, 3, 4,
       0},
      {"an item held 3 of, now 5, shows 2 received",
       [&] { return base().AddItem(Stack(701, 2000001, 5)).Build(); }, Reward::Item, 2000001, 2, 5, 4, 0},
      {"the scissors stack is skipped for the prize but applied",
       [&] { return base().AddItem(Stack(708, 11000100, 1)).AddItem(Stack(701, 2000001, 4)).Build(); },
       Reward::Item, 2000001, 1, 4, 1, 0},
      {"scissors alone fall through to the gift",
       [&] {
         return base()
             .AddItem(Stack(708, 11000100, 1))
             .SetGift(Gift::CreateBuilder()
                          .SetGguid(81001)
                          .SetState("N")
                          .SetItemid(2000001)
                          .SetCnt(2)
                          .SetFromKakaoid("LUCKYBOX_OVER_INVEN")
                          .Build())
             .Build();
       },
       Reward::Item, 2000001, 2, 3, 1, 1},
      {"a stack named without its count keeps the count held",
       [&] {
         return base()
             .SetRewardDeltaBell(10)
             .SetBell(710)
             .AddItem(Item::CreateBuilder().SetIguid(701).SetItemid(2000001).Build())
             .Build();
       },
       Reward::Bell, 0, 10, 3, 4, 0},
      {"a decoration",
       [&] {
         return base()
             .SetDecoration(
                 Decoration::CreateBuilder().SetDguid(9301).SetFurnitureid(5000013).SetMap(0).Build())
             .Build();
       },
       Reward::Decoration, 5000013, 1, 3, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case is recognised by its address, which works only because the loop takes the
    // cases by reference.
    Fresh(&c == &cases.front());
    TMBLuckyBoxTableData box = Box(300, 0, 0);
    // Counted after Fresh(), since the container belongs to the world just built.
    const size_t giftsBefore = context->mailContainer()->Gifts().size();
    router->evt_LuckyBoxOpenRequested.Fire(&box, Asset::Bell);
    Reply(c.reply());
    // Stops the test here if no reveal was asked for, as the next line indexes the list.
    ASSERT_EQ(effects.opened.size(), 1u);
    const TMBLuckyBoxEffectParam& p = *effects.opened[0];
    EXPECT_EQ(p.reward, c.reward);
    EXPECT_EQ(p.itemId, c.itemId);
    EXPECT_EQ(p.rewardCount, c.count);
    EXPECT_EQ(p.title, "겨울 상자");
    // These are the price of the box, not the prize: 300 bells even in the case that wins 10.
    EXPECT_EQ(p.bellCount, 300);
    EXPECT_EQ(p.cashCount, 0);
    // The stacks are checked before finishCB runs, so items, scissors and gifts must land with the
    // reply itself. Only the money and bells won wait for the reveal to end.
    EXPECT_EQ(Held(2000001), c.carrotsAfter);
    EXPECT_EQ(Held(TMBControllerLuckyBox::ScissorItemId), c.scissorsAfter);
    EXPECT_EQ(context->mailContainer()->Gifts().size(), giftsBefore + c.giftsAdded);
    if (c.reward == Reward::Cat) {
      EXPECT_NE(context->catContainer()->GetCatProperty(9101), nullptr);
      EXPECT_EQ(info->MyInfo.Money(), 3000) << "the money comes when the reveal ends";
      // Called by hand in place of the reveal window. The money goes from 3000 to the reply's
      // total of 3500.
      p.finishCB();
      EXPECT_EQ(info->MyInfo.Money(), 3500) << "and is the server's total, cat or not";
    }
    if (c.reward == Reward::Decoration) {
      bool stored = false;
      // The decoration's own id, 9301, becomes the furniture's id in the container. It came with
      // map 0 and must therefore count as stored, not placed.
      for (const auto& f : context->furnitureContainer()->GetFurnitureProperties(FURNITURE_TYPE_DECORATION))
        stored = stored || (f->fguid == 9301 && f->map.IsInInven());
      EXPECT_TRUE(stored);
    }
  }
}

TEST_F(LuckyBoxWorld, BellsAreTheServersBeforeAndAfterTheReveal) {
  TMBLuckyBoxTableData box = Box(300, 0, 0);
  router->evt_LuckyBoxOpenRequested.Fire(&box, Asset::Bell);
  // The server took 300 and gave 10: its total is 710.
  Reply(M_RpyGiveLuckyBox::CreateBuilder()
            .SetResult(LuckyResult::RESULT_SUCCESS)
            .SetBoxid(3)
            .SetBell(710)
            .SetDeltaBell(-300)
            .SetRewardDeltaBell(10)
            .SetHeart(4)
            .SetMaxHeart(9)
            .Build());
  // During the reveal the won bells are held back from the server's total: 710 - 10 = 700. The
  // heart count is not held back and is already the server's 4.
  EXPECT_EQ(info->MyInfo.Bell(), 700);
  EXPECT_EQ(info->MyInfo.Heart(), 4);
  ASSERT_EQ(effects.opened.size(), 1u);
  effects.opened[0]->finishCB();
  // The end of the reveal brings the bells to the server's total of 710, so the prize is neither
  // lost nor added twice.
  EXPECT_EQ(info->MyInfo.Bell(), 710);
}

TEST_F(LuckyBoxWorld, AFailedPurchaseShowsItsCodeAndChangesNothing) {
  // The text has two slots, so the popup must fill in both numbers for the search below to find
  // them.
  TMBLocalization::SetTable({{"@CommonFail2", "실패 ({0}, {1})"}});
  TMBLuckyBoxTableData box = Box(300, 0, 0);
  router->evt_LuckyBoxOpenRequested.Fire(&box, Asset::Bell);
  Reply(M_RpyGiveLuckyBox::CreateBuilder()
            .SetResult(LuckyResult::RESULT_FAIL_NOT_AVAILABLE_TIME)
            .SetBoxid(3)
            .Build());
  // Still the starting 1000: the price of 300 is not taken on the client when the purchase is
  // sent, so a refusal leaves nothing to give back.
  EXPECT_EQ(info->MyInfo.Bell(), 1000);
  EXPECT_TRUE(effects.opened.empty());
  ASSERT_EQ(popups.lines.size(), 1u);
  EXPECT_NE(popups.lines[0].find("실패 (1192, 8)"), std::string::npos) << popups.lines[0];
  EXPECT_EQ(lucky->currentBox(), &box) << "a retry stays possible";
}

TEST_F(LuckyBoxWorld, ARetryChecksThePurseAndGoesToTheOpenReveal) {
  struct Case {
    Asset currency;
    int32_t bell, cash, scissors;
    const char* popup;  // "" when the retry goes out
  };
  // The first three prices are one above what is held and the last is exactly equal, which fixes
  // the limit: a retry is refused only when the price is greater than the purse.
  const std::vector<Case> cases = {
      {Asset::Bell, 1001, 0, 0, "ManekiRequiredBell"},
      {Asset::Scissor, 0, 0, 5, "ManekiRequiredScissor"},
      {Asset::Cash, 0, 41, 0, "AskGoToExchangeBoothGemVersion"},
      {Asset::Bell, 1000, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.popup);
    Fresh(&c == &cases.front());
    TMBLuckyBoxTableData box = Box(c.bell, c.cash, c.scissors);
    router->evt_LuckyBoxOpenRequested.Fire(&box, c.currency);
    // The total of 1010 includes the 10 won. As finishCB is never called, the purse reads 1000 at
    // the retry, so a price of 1001 is refused and one of 1000 passes.
    Reply(M_RpyGiveLuckyBox::CreateBuilder()
              .SetResult(LuckyResult::RESULT_SUCCESS)
              .SetBoxid(3)
              .SetRewardDeltaBell(10)
              .SetBell(1010)
              .SetCash(40)
              .Build());
    router->evt_LuckyBoxOpenRetryRequested.Fire();
    if (*c.popup) {
      ASSERT_EQ(popups.lines.size(), 1u);
      EXPECT_NE(popups.lines[0].find(c.popup), std::string::npos) << popups.lines[0];
      // Only the opening was sent. It went out although its price was already above the purse, so
      // the check tested here belongs to the retry.
      EXPECT_EQ(Purchases().size(), 1u);
    } else {
      EXPECT_TRUE(popups.lines.empty());
      // The opening and one retry. The second retry fired below must leave this at 2 until the
      // reply arrives.
      EXPECT_EQ(Purchases().size(), 2u);
      EXPECT_TRUE(lucky->Retry());
      router->evt_LuckyBoxOpenRetryRequested.Fire();
      EXPECT_EQ(Purchases().size(), 2u) << "a retry waits for the answer to the last";
      Reply(M_RpyGiveLuckyBox::CreateBuilder()
                .SetResult(LuckyResult::RESULT_SUCCESS)
                .SetBoxid(3)
                .SetRewardDeltaBell(5)
                .Build());
      // The retry's answer goes through the other event, so the reveal already open takes it and
      // no second one is asked for.
      EXPECT_EQ(effects.opened.size(), 1u);
      EXPECT_EQ(effects.retried.size(), 1u);
    }
  }
}

// The lucky cat's questions open at once, beside a window the modal queue shows (a reveal): the retry's
// ask for gems, and the shop's confirmation and ask for gems. Queued, they would wait unseen until the
// reveal closed.
TEST_F(LuckyBoxWorld, ItsQuestionsOpenAtOnceOverAQueuedWindow) {
  using Modal = TMBControllerModalWindow::Types;
  struct Case {
    const char* name;
    // Gems left against a price of 15: with 10 the player is asked to get more, with 40 the shop
    // asks for confirmation.
    int32_t gems;
    const char* text;
    bool fromShop;  // else the reveal's retry
  };
  const std::vector<Case> cases = {
      {"the retry, too few gems", 10, "AskGoToExchangeBoothGemVersion", false},
      {"the shop's confirmation", 40, "LuckyBoxOpenConfirmGem", true},
      {"the shop, too few gems", 10, "AskGoToExchangeBoothGemVersion", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh(&c == &cases.front());
    TMBLuckyBoxTableData box = Box(0, 15, 0);
    // A box bought with gems, its reveal up as the queue's window.
    router->evt_LuckyBoxOpenRequested.Fire(&box, Asset::Cash);
    Reply(M_RpyGiveLuckyBox::CreateBuilder()
              .SetResult(LuckyResult::RESULT_SUCCESS)
              .SetBoxid(3)
              .SetRewardDeltaBell(10)
              .SetBell(1010)
              .SetCash(c.gems)
              .Build());
    // Gives the modal queue a few frames to bring the reveal up. The checks below make sure it
    // really is the active window, or the case would prove nothing.
    Frames(3);
    ASSERT_NE(modal->ActiveWindow(), nullptr);
    ASSERT_NE(modal->ActiveWindow()->GetComponent<TMBUIWindowLuckyBox>(), nullptr);
    info->MyInfo.SetCash(c.gems);
    // Drops earlier lines, so the count of one below is the question alone.
    popups.lines.clear();
    if (c.fromShop)
      Shop()->RequestBox(&box, Asset::Cash, 15, true);
    else
      router->evt_LuckyBoxOpenRetryRequested.Fire();
    Frames(2);
    ASSERT_EQ(popups.lines.size(), 1u);
    EXPECT_NE(popups.lines[0].find(c.text), std::string::npos) << popups.lines[0];
    EXPECT_TRUE(Queued(Modal::OkCancel).empty()) << "not put behind the reveal";
    bool shown = false;
    // An empty queue does not show that the question is visible, so a live dialog is looked for:
    // active in the scene and with text in its body.
    for (auto* q : runtime_->FindObjectsOfType<TMBUIWindowOKCancel>(false))
      shown |= q->object().active_in_hierarchy() && q->Body() && !q->Body()->text().empty();
    EXPECT_TRUE(shown) << "the question shows while the reveal is up";
    // The question must open beside the reveal without closing or replacing it in the queue.
    EXPECT_NE(modal->ActiveWindow()->GetComponent<TMBUIWindowLuckyBox>(), nullptr);
  }
}

TEST(LuckyBoxItemGenerator, PairsRowsInTwosWithAnOddLastAlone) {
  std::vector<TMBLuckyBoxItemTableData> rows(5);
  std::vector<const TMBLuckyBoxItemTableData*> ptrs;
  // The pointers go into a vector that does not grow afterwards, so they stay valid.
  for (const auto& r : rows) ptrs.push_back(&r);
  for (size_t n : {0u, 1u, 4u, 5u}) {
    const auto pairs =
        TMBLuckyBoxItemGenerator::ConvertSingleToDual({ptrs.begin(), ptrs.begin() + static_cast<long>(n)});
    // Rounded up: 5 rows give 3 pairs, (0, 1), (2, 3) and (4, none), while 0 rows give no pair at
    // all.
    ASSERT_EQ(pairs.size(), (n + 1) / 2) << n;
    for (size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(pairs[i].dataL, ptrs[2 * i]);
      EXPECT_EQ(pairs[i].dataR, 2 * i + 1 < n ? ptrs[2 * i + 1] : nullptr);
    }
  }
}

}  // namespace
}  // namespace tmb::testing
