// Which game events become which analytics events, with which names, as a table.

#include "ui/startup/analytics_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/table_common.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "platform/analytics.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/paths.h"
#include "tests/support/tables.h"

namespace tmb {
namespace {

using Kind = platform::Analytics::Kind;
using Sent = std::vector<platform::Analytics::Event>;

// Shifts a civil date's ticks to count from the Unix epoch, the form these tests hand to the
// server time source.
int64_t UnixTicks(int year, int month, int day) {
  return (TMBTableDateTime::FromCivil(year, month, day).ticks - TMBTableDateTime::kUnixEpochTicks);
}

// Holds a live controller on a runtime, with the router it listens to. A test fires a router event
// and compares what the analytics instance recorded, so the path checked runs from the game event
// through the controller to the analytics event.
class AnalyticsMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    platform::Analytics::ForgetInstanceForTesting();
    // The snapshot has to come before InstallPlayerStateSeams, or it would keep the replaced
    // seams. It sits in an optional so that TearDown can end it at a chosen moment.
    savedBinderSeams_.emplace("TMBGlobalBinder.");
    InstallPlayerStateSeams();
    // Reset after the seams are in, so that the binder fetched below is a new one and the
    // controller and the tests share its router.
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBMetaDataBinder& t = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&t.itemMetaData(), &t.shopItemContainer(), &t.cashShopMetaData()});
    // The default date lies within the sale window of row 10004; the gift labelled with "_event"
    // depends on it.
    TMBTableEnv::SetServerTimeSource([] { return UnixTicks(2026, 12, 25); });
    router_ = TMBGlobalBinder::instance()->router();
    controller_ = rt_.CreateObject("Controller")->AddComponent<TMBControllerIgaw>();
  }
  void TearDown() override {
    TMBTableEnv::SetServerTimeSource({});
    platform::Analytics::ForgetInstanceForTesting();
    savedBinderSeams_.reset();
  }
  // Clears what was recorded, fires, and returns a copy of the record, so events from an earlier
  // case don't count. It reads straight after firing, so it sees what is sent during the call and
  // nothing sent in a later frame.
  Sent SentBy(const std::function<void()>& fire) {
    platform::Analytics::Instance()->ClearEvents();
    fire();
    return platform::Analytics::Instance()->Events();
  }
  // Builds the expected list in the order of the names. Lists are compared whole, so a missing,
  // extra or swapped event fails the case.
  static Sent Retention(std::vector<std::string> names) {
    Sent out;
    for (auto& n : names) out.push_back({Kind::Retention, std::move(n)});
    return out;
  }
  static Sent Purchase(std::string label) { return {{Kind::Purchase, std::move(label)}}; }

  engine::Runtime rt_;
  std::optional<TMBSeamSnapshot> savedBinderSeams_;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBControllerIgaw* controller_ = nullptr;
};

// Runs a table of router events against the exact analytics events each should cause, an empty
// list meaning that nothing may be sent. The properties and replies are locals captured by
// reference and must outlive the table.
TEST_F(AnalyticsMapping, EachEventSendsItsNamesOnlyUnderItsCondition) {
  TMBCatProperty top, young;
  top.catId = 7;
  top.SetLevel(TMBCatProperty::MAX_LEVEL);
  young.catId = 8;
  young.SetLevel(3);
  using LuckyResult = M_RpyGiveLuckyBox::Types::Result;
  // Both deltas are negative, so both currencies were spent and one reply gives two events, the
  // bell's first.
  auto both = M_RpyGiveLuckyBox::CreateBuilder()
                  .SetResult(LuckyResult::RESULT_SUCCESS)
                  .SetBoxid(4)
                  .SetDeltaBell(-3)
                  .SetDeltaCash(-2)
                  .Build();
  // The bells are negative here too, so the refused result alone must keep the event back.
  auto failed = M_RpyGiveLuckyBox::CreateBuilder()
                    .SetResult(LuckyResult::RESULT_INVALID)
                    .SetBoxid(4)
                    .SetDeltaBell(-3)
                    .Build();
  using GiftResult = M_RpySendGift::Types::Result;
  // No cash-shop id is set, so the sale has to be found by the product id.
  auto gift = M_RpySendGift::CreateBuilder()
                  .SetResult(GiftResult::RESULT_SUCCESS)
                  .SetProductid("com.keld.tambletkr.product04")
                  .Build();
  auto giftFailed =
      M_RpySendGift::CreateBuilder().SetResult(GiftResult::RESULT_INVALID).SetProductid("p").Build();
  // The label carries the product id as sent, here "x", while the cash-shop id picks the row; that
  // row has no sale running, so no "_event" follows.
  auto plainGift = M_RpySendGift::CreateBuilder()
                       .SetResult(GiftResult::RESULT_SUCCESS)
                       .SetCashshopid(10002)
                       .SetProductid("x")
                       .Build();
  using BuyResult = M_RpyBuyItem::Types::Result;
  // The buying replies carry no price, so whether gems or money paid must come from the shop
  // table's row for the item. A tree's event then names its item id, while a decoration's is one
  // fixed name.
  auto tree = M_RpyBuyItem::CreateBuilder().SetResult(BuyResult::RESULT_SUCCESS).SetItemid(6000002).Build();
  auto cashDeco =
      M_RpyBuyItem::CreateBuilder().SetResult(BuyResult::RESULT_SUCCESS).SetItemid(5000004).Build();
  auto moneyDeco =
      M_RpyBuyItem::CreateBuilder().SetResult(BuyResult::RESULT_SUCCESS).SetItemid(5000002).Build();
  auto notListed =
      M_RpyBuyItem::CreateBuilder().SetResult(BuyResult::RESULT_SUCCESS).SetItemid(5999999).Build();
  struct Case {
    const char* name;
    std::function<void()> fire;
    Sent want;
  };
  // The unlock event's arguments are positional: the second is the number that ends up in the
  // name, the last is the change in gems and the one before it the change in money. Hence -5 in
  // the last place gives "roomUnlockedByCash_3", and -500 before it gives nothing.
  const std::vector<Case> cases{
      {"bistro menu", [&] { router_->evt_BistroMenuCashOpened.Fire(12); },
       Retention({"bistroMenuOpened_12"})},
      {"cat at its top level", [&] { router_->evt_CatLevelChanged.Fire(&top); },
       Retention({"maxCatLevel_7"})},
      {"cat below it", [&] { router_->evt_CatLevelChanged.Fire(&young); }, {}},
      {"pig cat", [&] { router_->evt_PigCatCompleted.Fire(); }, Retention({"pigcatCompleted"})},
      {"lucky box, bells then gems", [&] { router_->evt_LuckyBoxTransactionEnded.Fire(both.get()); },
       Retention({"luckyBoxOpenedByBell_4", "luckyBoxOpenedByCash_4"})},
      {"lucky box refused", [&] { router_->evt_LuckyBoxTransactionEnded.Fire(failed.get()); }, {}},
      {"upgrade with money", [&] { router_->evt_FurnitureUpgradeSucceeded.Fire(nullptr, -100, 0); }, {}},
      {"unlock with gems", [&] { router_->evt_UnlockTransactionEnded.Fire(1, 3, 803, 1, 0, 0, 0, 0, -5); },
       Retention({"roomUnlockedByCash_3"})},
      {"unlock with money",
       [&] { router_->evt_UnlockTransactionEnded.Fire(1, 3, 803, 1, 0, 0, 0, -500, 0); },
       {}},
      {"gift in its sale", [&] { router_->evt_NetworkRpySendGift.Fire(gift.get()); },
       Purchase("gift_com.keld.tambletkr.product04_event")},
      {"gift by its cash-shop id", [&] { router_->evt_NetworkRpySendGift.Fire(plainGift.get()); },
       Purchase("gift_x")},
      {"gift refused", [&] { router_->evt_NetworkRpySendGift.Fire(giftFailed.get()); }, {}},
      {"tree bought with gems", [&] { router_->evt_StoreBuyingTransactionEnded.Fire(tree.get()); },
       Retention({"treeItemPurchased_6000002"})},
      {"decoration bought with gems", [&] { router_->evt_StoreBuyingTransactionEnded.Fire(cashDeco.get()); },
       Retention({"cashFurniturePurchased"})},
      {"decoration bought with money",
       [&] { router_->evt_StoreBuyingTransactionEnded.Fire(moneyDeco.get()); },
       {}},
      {"item the shop does not list",
       [&] { router_->evt_StoreBuyingTransactionEnded.Fire(notListed.get()); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SentBy(c.fire), c.want);
  }
}

// Gem purchases: a starter pack whatever the product, the first product as it is, and the first
// purchase (profile flag 71) and the sale event (row 10004 in its event window) marked.
TEST_F(AnalyticsMapping, GemPurchasesAreLabelledByFirstPurchaseAndSale) {
  // Each row sets the inputs that decide a label: the cash-shop id, the product, the starter
  // pack's id (0 for none), the first-purchase flag and the server's time.
  struct Case {
    const char* name;
    int32_t cashShopId;
    std::string product;
    int64_t starterPack;
    bool first;
    int64_t now;
    std::string want;
  };
  // One instant inside row 10004's event window and one outside it; the same purchase loses
  // "_event" between them.
  const int64_t inSale = UnixTicks(2026, 12, 25), after = UnixTicks(2027, 2, 1);
  // The marks are added in a fixed order, "_first" before "_event". A nonzero starter pack
  // overrides both: the first row is a first purchase in the sale, yet reads just "starterPack".
  // The product ending in 101 gets no "_first" although its flag is set.
  const std::vector<Case> cases{
      {"starter pack", 10004, "com.keld.tambletkr.product04", 30001, true, inSale, "starterPack"},
      {"first product", 0, "com.keld.tambletkr.product101", 0, true, inSale,
       "gem_com.keld.tambletkr.product101"},
      {"first, in sale", 10004, "com.keld.tambletkr.product04", 0, true, inSale,
       "gem_com.keld.tambletkr.product04_first_event"},
      {"first only", 10004, "com.keld.tambletkr.product04", 0, true, after,
       "gem_com.keld.tambletkr.product04_first"},
      {"sale only, by product id", 0, "com.keld.tambletkr.product04", 0, false, inSale,
       "gem_com.keld.tambletkr.product04_event"},
      {"no sale value", 10002, "com.keld.tambletkr.product02", 0, false, inSale,
       "gem_com.keld.tambletkr.product02"},
  };
  TMBGlobalUserInfo::MyInfoProperty& me = TMBGlobalBinder::instance()->UserInfo()->MyInfo;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The profile is shared by all the rows, so the flag is wiped each time; otherwise the two
    // rows that aren't first purchases would inherit it.
    me.Reset();
    // The character's code is the flag's number: 'G' is 71.
    if (c.first) me.SetFlags("G");
    // The time is captured by value because the source stays installed after this pass of the
    // loop, until the next row or TearDown replaces it.
    TMBTableEnv::SetServerTimeSource([t = c.now] { return t; });
    auto reply = M_RpyBuyGem::CreateBuilder()
                     .SetCashshopid(c.cashShopId)
                     .SetProductid(c.product)
                     .SetGguid(c.starterPack)
                     .Build();
    EXPECT_EQ(SentBy([&] { router_->evt_NetworkBuyGemTransactionCompleted.Fire(reply.get()); }),
              Purchase(c.want));
  }
}

TEST_F(AnalyticsMapping, TheControllerIsFoundWhileItLivesAndItsDeviceIdIsTheInstallsOwn) {
  EXPECT_EQ(TMBControllerIgaw::Instance(), controller_);
  // Kept as a copy, so the second call is compared with the first answer and not with itself.
  const std::string id = controller_->GetDeviceId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(controller_->GetDeviceId(), id) << "kept for the install";
  EXPECT_NE(id, engine::Application::Device().unique_id);
  controller_->OpenPromotion("connection");
  EXPECT_EQ(platform::Analytics::Instance()->Promotion(), "connection");
  controller_->HidePromotion();
  EXPECT_TRUE(platform::Analytics::Instance()->Promotion().empty());
  controller_->object().Destroy();
  // Destroy takes effect when the runtime steps, so one frame must pass before the controller
  // counts as gone. From here on controller_ points at a destroyed component and may not be used.
  rt_.StepFor(1.0 / 30);
  EXPECT_EQ(TMBControllerIgaw::Instance(), nullptr);
  // The same event sends "pigcatCompleted" while a controller lives, so an empty record shows that
  // its handler has gone from the router.
  EXPECT_TRUE(SentBy([&] { router_->evt_PigCatCompleted.Fire(); }).empty()) << "unsubscribed with the object";
}

}  // namespace
}  // namespace tmb
