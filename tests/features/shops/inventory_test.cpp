// The inventory's rows as its tabs gather them, and the sell window's offer for a row: how many it
// lets go, what they bring, and its buttons at the ends of the slider; it closes once the sale went,
// as the special item's purchase window does once its purchase went.

#include "data/state/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/house_records.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/component_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/inventory_window.h"
#include "features/shops/sell_item_window.h"
#include "features/shops/shop_floor.h"
#include "features/shops/special_item_controllers.h"
#include "features/shops/special_item_windows.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/support/recording_front.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/window_components.h"

namespace tmb {
namespace {

class InventoryRows : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    TMBGameContextBinder::ResetSingletonForTesting();
    testing::LoadSampleTables({&TMBMetaDataBinder::instance().itemMetaData()});
    inventory_ = TMBGameContextBinder::instance()->inventory();
    ASSERT_NE(inventory_, nullptr);
  }
  void TearDown() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    WindowTest::TearDown();
  }
  TMBGlobalInventory* inventory_ = nullptr;
};

TEST_F(InventoryRows, EachItemIsOneRowWithItsGuidsInGatheringOrder) {
  // Two stacks of strawberries, apples, a boost; three stored chairs of one kind and an appliance.
  inventory_->UpdateItem(0x100000001LL, 2000002, 4, ItemEvent::BuyItem);
  inventory_->UpdateItem(0x100000002LL, 2000001, 3, ItemEvent::BuyItem);
  inventory_->UpdateItem(0x100000003LL, 2000002, 8, ItemEvent::BuyItem);
  inventory_->UpdateItem(0x100000004LL, 11000001, 1, ItemEvent::BuyItem);
  for (int64_t g : {0x200000003LL, 0x200000001LL, 0x200000002LL}) inventory_->AddFurniture(5000004, g);
  inventory_->AddFurniture(3000004, 0x300000001LL);

  const auto products = TMBUIFSWindowInventory::Gather(0, 0);
  ASSERT_EQ(products.size(), 2u);
  EXPECT_EQ(products[0].itemId, 2000001) << "sorted by item id";
  EXPECT_EQ(products[1].itemId, 2000002);
  EXPECT_EQ(products[1].cnt, 12) << "the stacks' counts add up";
  EXPECT_EQ(products[1].guids, (std::vector<int64_t>{0x100000001LL, 0x100000003LL}));

  struct Case {
    int subTab;
    std::vector<int32_t> items;
  };
  // 5000004 is a floor decoration; 3000004 an appliance.
  for (const Case& c : std::vector<Case>{{0, {3000004, 5000004}}, {1, {}}, {3, {5000004}}, {4, {3000004}}}) {
    SCOPED_TRACE(c.subTab);
    std::vector<int32_t> got;
    for (const auto& r : TMBUIFSWindowInventory::Gather(1, c.subTab)) got.push_back(r.itemId);
    EXPECT_EQ(got, c.items);
  }
  const auto chairs = TMBUIFSWindowInventory::Gather(1, 3);
  ASSERT_EQ(chairs.size(), 1u);
  EXPECT_EQ(chairs[0].cnt, 3);
  EXPECT_EQ(chairs[0].guids, (std::vector<int64_t>{0x200000003LL, 0x200000001LL, 0x200000002LL}))
      << "64-bit guids kept as they are";
  const auto specials = TMBUIFSWindowInventory::Gather(3, 0);
  ASSERT_EQ(specials.size(), 1u);
  EXPECT_EQ(specials[0].itemId, 11000001);
}

// The server's stacks of one item may together pass what 32 bits hold: the row holds the most they carry.
TEST_F(InventoryRows, TheStacksCountIsHeldTo32Bits) {
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  inventory_->UpdateItem(0x100000001LL, 2000002, kMost, ItemEvent::BuyItem);
  inventory_->UpdateItem(0x100000003LL, 2000002, kMost, ItemEvent::BuyItem);
  const auto products = TMBUIFSWindowInventory::Gather(0, 0);
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(products[0].cnt, kMost);
}

// A boost used up is counted as the server's reply says: the count it names stands, a reply delivered
// twice uses up nothing more, and one without a count takes the one used off.
TEST_F(InventoryRows, ABoostUsedLeavesTheCountTheServerNames) {
  rt.CreateObject("Controllers")->AddComponent<TMBControllerSpecialItem>();
  constexpr int64_t kBoost = 0x100000004LL;
  inventory_->UpdateItem(kBoost, 11000001, 3, ItemEvent::BuyItem);
  using R = M_RpyUseItem::Types::Result;
  const auto counted =
      M_RpyUseItem::CreateBuilder().SetResult(R::RESULT_SUCCESS).SetIguid(kBoost).SetCnt(2).Build();
  const auto uncounted = M_RpyUseItem::CreateBuilder().SetResult(R::RESULT_SUCCESS).SetIguid(kBoost).Build();
  const auto refused = M_RpyUseItem::CreateBuilder()
                           .SetResult(R::RESULT_FAIL_INVALID_TARGET)
                           .SetIguid(kBoost)
                           .SetCnt(0)
                           .Build();
  struct Case {
    const M_RpyUseItem* reply;
    int32_t left;
  };
  for (const Case& c :
       {Case{counted.get(), 2}, Case{counted.get(), 2}, Case{refused.get(), 2}, Case{uncounted.get(), 1}}) {
    router().evt_NetworkRpyUseItem.Fire(c.reply);
    const TMBInventoryItem* held = inventory_->GetItem(kBoost);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->cnt, c.left);
  }
}

// A farm boost answered once the house has been left for a friend's (the farm not on screen, only its
// record held) lands on the farm's record, which the farm is set up with on coming home; a farm neither
// shown nor held takes nothing.
TEST_F(InventoryRows, AFarmBoostAnsweredWhileTheFarmIsOffScreenLandsOnItsRecord) {
  rt.CreateObject("Controllers")->AddComponent<TMBControllerSpecialItem>();
  constexpr int64_t kFarm = 91, kBoost = 0x100000005LL;
  auto record = std::make_shared<TMBFurnitureProperty>();
  record->type = FURNITURE_TYPE_FARM;
  record->fguid = kFarm;
  record->derivedProperty = TMBFurnitureProperty::CreateDerivedProperty(FURNITURE_TYPE_FARM);
  TMBGameContextBinder::instance()->furnitureContainer()->AddFurnitureProperty(record);
  inventory_->UpdateItem(kBoost, 11000002, 2, ItemEvent::BuyItem);
  struct Case {
    int64_t fguid;
    size_t buffs;
  };
  for (const Case& c : {Case{kFarm + 1, 0}, Case{kFarm, 1}}) {
    SCOPED_TRACE(c.fguid);
    const auto reply = M_RpyUseItem::CreateBuilder()
                           .SetResult(M_RpyUseItem::Types::Result::RESULT_SUCCESS)
                           .SetIguid(kBoost)
                           .SetFguid(c.fguid)
                           .SetBuff(Buff::CreateBuilder()
                                        .SetItemid(11000002)
                                        .SetBufftype(TMBSpecialItemBuffContainer::SPECIAL_FARM_COOLTIME_PER)
                                        .SetExpireTime(1e12))
                           .Build();
    router().evt_NetworkRpyUseItem.Fire(reply.get());
    EXPECT_EQ(record->Farm()->buffContainer.Count(), c.buffs);
  }
}

class SellWindow : public InventoryRows {
 protected:
  void SetUp() override {
    InventoryRows::SetUp();
    auto& registry = engine::ComponentRegistry::Default();
    if (!registry.Has<TMBUIWindowSellItem>()) registry.Register<TMBUIWindowSellItem>(SetMessageWindowField);
    TMBLocalization::SetTable({{"ExchangeMoneyCountFormat", "{0} 골드"}, {"SellItem", "몇 개를 팔까요?"}});
    windows_ = MakeModalController(
        {{TMBControllerModalWindow::Types::SellItem, TMBControllerModalWindow::InstantiateTypes::Dynamic,
          "UI/Windows/SellItem", true}});
  }
  TMBUIWindowSellItem* Open(int32_t itemId, std::vector<int64_t> guids, int32_t cnt) {
    auto row = std::make_shared<TMBInventoryViewData>(itemId);
    row->guids = std::move(guids);
    row->cnt = cnt;
    windows_->EnqueueWindow(TMBControllerModalWindow::Types::SellItem,
                            std::make_shared<TMBWindowData>(std::vector<std::any>{std::any(row)}));
    Step(2);
    engine::SceneObject* w = windows_->ActiveWindow();
    return w && w->active_in_hierarchy() ? w->GetComponent<TMBUIWindowSellItem>() : nullptr;
  }
  TMBControllerModalWindow* windows_ = nullptr;
};

// A sale or a special item's purchase that did not go (held back behind one still unanswered, or
// without a connection) keeps its window open for another try; one that went closes it.
TEST_F(SellWindow, ASaleOrPurchaseClosesItsWindowOnlyOnceItWentOut) {
  testing::RecordingFront* front = nullptr;
  decltype(TMBGlobalBinder::network)::Override network(
      TMBGlobalBinder::network, [&front](TMBGlobalBinder&) -> std::shared_ptr<TMBNetwork> {
        auto f = std::make_shared<testing::RecordingFront>();
        front = f.get();
        return f;
      });
  TMBGlobalBinder::ResetSingletonForTesting();
  ASSERT_NE(TMBGlobalBinder::instance()->Network(), nullptr);
  ASSERT_NE(front, nullptr);
  TMBShopData special;
  special.shop_id = 11001;
  special.itemid = 11000001;
  special.buy_type = 1;
  special.buy_price = 100;
  // Each window as the player confirms it; the request it sends.
  struct Window {
    const char* what;
    std::function<TMBKilnUIMessageWindow*()> open;
    int32_t request;
  };
  const std::vector<Window> windows{
      {"the sale of a stack", [&]() -> TMBKilnUIMessageWindow* { return Open(2000002, {708}, 12); },
       msgid::M_ReqSellItem},
      {"a special item's purchase",
       [&]() -> TMBKilnUIMessageWindow* {
         engine::SceneObject* o = rt.CreateObject("SpecialItemPurchaseConfirm");
         o->SetActive(false);
         auto* w = o->AddComponent<TMBUIWindowSpecialItemPurchaseConfirm>();
         o->SetActive(true);
         w->Set({&special}, nullptr);
         return w;
       },
       msgid::M_ReqBuyItem},
  };
  struct Case {
    const char* what;
    bool connected, heldBack, closes;
  };
  const std::vector<Case> cases{
      {"held back", true, true, false},
      {"no connection", false, false, false},
      {"went out", true, false, true},
  };
  for (const Window& window : windows)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(window.what) + ", " + c.what);
      front->sent.clear();
      front->connected = c.connected;
      front->heldBack = c.heldBack;
      // A window that closes may be destroyed with it: held by a reference that tells.
      engine::ObjectRef<TMBKilnUIMessageWindow> w = window.open();
      ASSERT_TRUE(w);
      w->Confirm();
      Step(20);
      EXPECT_EQ(front->Ids(), std::vector<int32_t>{window.request});
      const bool open = w && w->object().active_in_hierarchy();
      EXPECT_EQ(!open, c.closes);
      if (open) {
        w->OnClickClose();
        Step(20);
      }
    }
  TMBGlobalBinder::ResetSingletonForTesting();
}

TEST_F(SellWindow, ItOpensOfferingWhatCanGoAndPricesTheQuantity) {
  struct Case {
    const char* what;
    int32_t itemId;
    std::vector<int64_t> guids;
    int32_t cnt;
    int most, unitPrice, unitBonus;
  };
  // Sample prices: products 15 a level (strawberries level 2, apples level 1 with a bell a piece),
  // decorations 20 + id % 50.
  const std::vector<Case> cases{
      {"a stack under one guid", 2000002, {708}, 12, 12, 30, 0},
      {"a product with its bonus", 2000001, {701}, 3, 3, 15, 1},
      {"three decorations counted five", 5000004, {628, 629, 630}, 5, 3, 24, 0},
      {"a stack without its guid", 2000002, {}, 12, 0, 30, 0},
      {"an item the tables lack", 2999999, {1}, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMBUIWindowSellItem* w = Open(c.itemId, c.guids, c.cnt);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SellCnt(), c.most);
    EXPECT_EQ(static_cast<int>(w->Slider()->max_value()), c.most);
    EXPECT_EQ(w->UnitPrice(), c.unitPrice);
    EXPECT_EQ(w->UnitBonus(), c.unitBonus);
    EXPECT_EQ(w->Price()->text(), std::to_string(c.unitPrice * c.most) + " 골드");
    EXPECT_EQ(w->Slider()->interactable(), c.most > 0);
    EXPECT_FALSE(w->Plus()->interactable()) << "at the most, plus is off";
    EXPECT_EQ(w->Minus()->interactable(), c.most > 0);
    EXPECT_EQ(w->ConfirmControl()->interactable(), c.most > 0) << "nothing to sell, nothing to confirm";
    if (c.most > 0) {
      for (int i = 0; i < c.most; ++i) w->Minus()->Press();
      EXPECT_EQ(w->SellCnt(), 0);
      EXPECT_EQ(w->Quantity()->text(), "0");
      EXPECT_FALSE(w->Minus()->interactable());
      EXPECT_TRUE(w->Plus()->interactable());
      EXPECT_FALSE(w->ConfirmControl()->interactable());
      w->Plus()->Press();
      EXPECT_EQ(w->Bonus()->text(), std::to_string(c.unitBonus));
    }
    w->OnClickClose();
    Step(20);
  }
}

// A stack sells from its own guid: with two stacks of one product, the window offers what the first
// holds, the most a sale of that guid can take, not the row's sum the server would refuse.
TEST_F(SellWindow, TwoStacksOfOneProductOfferWhatTheFirstStackHolds) {
  inventory_->UpdateItem(0x100000001LL, 2000002, 4, ItemEvent::BuyItem);
  inventory_->UpdateItem(0x100000003LL, 2000002, 8, ItemEvent::BuyItem);
  const auto rows = TMBUIFSWindowInventory::Gather(0, 0);
  ASSERT_EQ(rows.size(), 1u);
  TMBUIWindowSellItem* w = Open(rows[0].itemId, rows[0].guids, rows[0].cnt);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->SellCnt(), 4);
  EXPECT_EQ(static_cast<int>(w->Slider()->max_value()), 4);
  w->OnClickClose();
  Step(20);
}

// A stored appliance of a cat's hobby names the cat that owns it: the player's own name for the cat is
// shown as written, never read as markup.
TEST_F(InventoryRows, AnAppliancesOwnerIsNamedAsThePlayerWroteIt) {
  TMBLocalization::SetTable({{"Inventory_PrivateAppliance", "{0} 전용"}});
  auto cat = std::make_shared<TMBCatProperty>();
  cat->cuid = 901;
  cat->catId = 1;  // 나비, whose hobby is the appliance 3000001
  TMBGameContextBinder::instance()->catContainer()->AddCatProperty(cat);
  inventory_->AddFurniture(3000001, 0x300000001LL);
  engine::ui::RectTransform* page = engine::ui::RectTransform::Create("Page", nullptr);
  page->set_size_delta({640, 960});
  auto* floor = rt.CreateObject("Floor")->AddComponent<TMBKilnUIShopFloor>();
  for (const std::string name : {"나비", "<color=red>[b]미미</color>", "{0}"}) {
    SCOPED_TRACE(name);
    cat->SetName(name);
    ASSERT_TRUE(floor->ShowInventory(page, nullptr, TMBUIFSWindowInventory::Gather(1, 4), 1, true));
    const TMBKilnUIShopFloor::Card* card = floor->CardOf(3000001);
    ASSERT_NE(card, nullptr);
    // What each shown description reads, and whether any of it is styled.
    std::vector<std::string> shown;
    bool styled = false;
    for (const auto& d : card->inventoryDescriptions) {
      engine::SceneObject* label = d && d->object().active_self() ? d->object().FindChild("Label") : nullptr;
      auto* t = label ? label->GetComponent<engine::ui::Text>() : nullptr;
      if (!t) continue;
      std::u32string chars;
      for (const auto& c : engine::ui::ParseRichText(t->text(), t->rich_text())) {
        chars.push_back(c.ch);
        styled = styled || c.bold || c.has_color;
      }
      shown.push_back(engine::ui::Utf32ToUtf8(chars));
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), name + " 전용"), shown.end())
        << ::testing::PrintToString(shown);
    EXPECT_FALSE(styled);
    floor->Hide();
  }
}

}  // namespace
}  // namespace tmb
