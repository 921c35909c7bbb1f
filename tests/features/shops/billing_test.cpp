// The store bridge's record of gift purchases bound to their recipients, as it reads it back from the
// device folder: an entry whose values are not texts is no purchase of a gift, and reading the file
// never stops the game; a purchase the store does not complete takes its recipient off the record.
// Each gift's receipt goes to its own purchase's recipient, tied to the store's order; a refusal lets go
// of that recipient and keeps the purchase at the store, unsent for the rest of the run, and the store
// lets go only of the purchase whose credit the server confirmed.

#include "features/shops/billing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/tables/meta_data_binder.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "platform/store_billing.h"
#include "protocol/front/state_binding.h"
#include "protocol/shop.tmb.h"
#include "tests/features/friends/friends_fixture.h"
#include "tests/support/tables.h"

namespace tmb {
namespace {

constexpr const char* kGiftOf10 = "com.keld.tambletkr.product21";
constexpr const char* kGiftOf55 = "com.keld.tambletkr.product22";

class PendingGiftFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("tmb-billing-gifts-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    engine::Application::SetPersistentDataPath(dir_);
    testing::LoadSampleTables({&TMBMetaDataBinder::instance().cashShopMetaData()});
    platform::StoreBillingPlugin& store = platform::StoreBillingPlugin::Class();
    store.Reset();
    store.folder = dir_;
  }
  void TearDown() override {
    platform::StoreBillingPlugin::Class().Reset();
    platform::StoreBillingPlugin::Class().folder.clear();
    engine::Application::Reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path File() const { return dir_ / "billing_gifts.json"; }
  nlohmann::json Read() const {
    std::ifstream in(File());
    return nlohmann::json::parse(in, nullptr, false);
  }

  std::filesystem::path dir_;
};

// A gift purchase the store refuses (cancelled, or the product still held from before) leaves no
// recipient behind: the next receipt of that product goes to the friend it was bought for.
TEST_F(PendingGiftFile, APurchaseTheStoreRefusesTakesItsRecipientOff) {
  TMBGlobalBinder::ResetSingletonForTesting();
  TMBGameContextBinder::ResetSingletonForTesting();
  auto runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
  TMBGlobalU2UGiftContainer* gift = TMBGameContextBinder::instance()->u2uContainer();
  ASSERT_NE(gift, nullptr);
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
  };
  const std::vector<Case> cases = {
      {"none held", {}, {}},
      {"one held at the store for another friend", {"friend-a"}, {"friend-a"}},
  };
  platform::StoreBillingPlugin& store = platform::StoreBillingPlugin::Class();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json doc = nlohmann::json::array();
    for (const std::string& id : c.before) doc.push_back({{"productId", kGiftOf10}, {"kakaoId", id}});
    std::ofstream(File()) << doc.dump();
    TMBBillingAndroid billing;
    billing.SetupCallback(store.StaticField("RESULT_SUCCESS"));
    ASSERT_TRUE(billing.IsAvailable());
    gift->RecipientKakaoId = "friend-b";
    billing.Purchase(kGiftOf10);
    billing.PurchaseCallback(store.StaticField("RESULT_FAILURE") + store.StaticField("PARA_DELIMITER") +
                             "user cancelled");
    std::vector<std::string> after;
    for (const auto& e : Read()) after.push_back(e.value("kakaoId", ""));
    EXPECT_EQ(after, c.after);
  }
  // The world goes first: the binders it held are made afresh by the next test that asks.
  runtime.reset();
  TMBGlobalBinder::ResetSingletonForTesting();
  TMBGameContextBinder::ResetSingletonForTesting();
}

using tmb::testing::FilteringFront;
using tmb::testing::PlayerState;

// The front as the store bridge's set-up leaves the packet filter: receipts of gifts are not held back.
class ReceiptFront : public FilteringFront {
 public:
  bool Send(int32_t id, const Message& msg) override {
    if (id == msgid::M_ReqSendGift) pending.erase(id);
    return FilteringFront::Send(id, msg);
  }
};

// The bridge with a network front that keeps what it sends, the player's state and the store's
// stand-in, each in a folder of the test's own.
class GiftReceipts : public PlayerState {
 protected:
  using Store = platform::StoreBillingPlugin;
  void SetUp() override {
    TMBGlobalBinder::network.Fill([this](TMBGlobalBinder&) {
      auto f = std::make_shared<ReceiptFront>();
      front = f.get();
      return f;
    });
    InstallNetworkStateBinding();
    PlayerState::SetUp();
    engine::Application::SetPersistentDataPath(folder());
    Store& store = Store::Class();
    store.Reset();
    store.folder = folder();
    gift = context->u2uContainer();
  }
  void TearDown() override {
    Store::Class().Reset();
    Store::Class().folder.clear();
    TMBNetwork::DefaultState() = nullptr;
    PlayerState::TearDown();
  }
  std::filesystem::path File() const { return folder() / "billing_gifts.json"; }
  nlohmann::json Read() const {
    std::ifstream in(File());
    return nlohmann::json::parse(in, nullptr, false);
  }
  // A bridge whose store is set up, as the store answers it.
  std::unique_ptr<TMBBillingAndroid> Bridge() {
    auto billing = std::make_unique<TMBBillingAndroid>();
    billing->Setup();
    billing->SetupCallback(Store::Class().StaticField("RESULT_SUCCESS"));
    return billing;
  }
  // The store's answers as the plugin words them.
  static std::string Answer(const std::vector<Store::HeldPurchase>& records) {
    Store& store = Store::Class();
    std::string text = store.StaticField("RESULT_SUCCESS");
    for (const Store::HeldPurchase& p : records)
      text += store.StaticField("PARA_DELIMITER") + store.RecordOf(p);
    return text;
  }
  // The gift bought at the store for `friendId`, its answer read: the purchase the store holds.
  Store::HeldPurchase Buy(TMBBillingAndroid& billing, const std::string& friendId) {
    gift->RecipientKakaoId = friendId;
    billing.Purchase(kGiftOf55);
    const Store::HeldPurchase bought = Store::Class().Held().back();
    billing.PurchaseCallback(Answer({bought}));
    return bought;
  }
  std::vector<MsgPtr<M_ReqSendGift>> Sends() const {
    std::vector<MsgPtr<M_ReqSendGift>> out;
    for (const auto& [id, body] : front->sent)
      if (id == msgid::M_ReqSendGift) out.push_back(M_ReqSendGift::ParseFrom(std::span<const uint8_t>(body)));
    return out;
  }
  std::vector<std::string> HeldOrders() const {
    std::vector<std::string> out;
    for (const Store::HeldPurchase& p : Store::Class().Held()) out.push_back(p.orderId);
    return out;
  }

  ReceiptFront* front = nullptr;
  TMBGlobalU2UGiftContainer* gift = nullptr;
};

// Two gifts of one package to two friends, the first refused: the second's receipt names its own
// friend, the store lets go of the second purchase only, and the refused one stays at the store,
// reported no more in this run; whichever order the replies come in.
TEST_F(GiftReceipts, EachGiftGoesToItsOwnFriendAndARefusedOneStaysAtTheStore) {
  for (const bool refusalFirst : {true, false}) {
    SCOPED_TRACE(refusalFirst ? "the refusal comes first" : "the refusal comes last");
    if (!refusalFirst) {
      TearDown();
      SetUp();
    }
    auto billing = Bridge();
    const Store::HeldPurchase first = Buy(*billing, "friend-a");
    const Store::HeldPurchase second = Buy(*billing, "friend-b");
    auto sends = Sends();
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0]->Kakaoid(), "friend-a");
    EXPECT_EQ(sends[0]->Pinfo().OrderId(), first.orderId);
    EXPECT_EQ(sends[1]->Kakaoid(), "friend-b") << "the second receipt names the friend it was bought for";
    EXPECT_EQ(sends[1]->Pinfo().OrderId(), second.orderId);
    const nlohmann::json bound = Read();
    ASSERT_EQ(bound.size(), 2u) << bound.dump();
    EXPECT_EQ(bound[0].value("orderId", ""), first.orderId);
    EXPECT_EQ(bound[1].value("orderId", ""), second.orderId);

    if (refusalFirst) {
      billing->Settle(kGiftOf55, "friend-a", false);  // the server could not write it (8)
      billing->Settle(kGiftOf55, "friend-b", true);
    } else {
      billing->Settle(kGiftOf55, "friend-b", true);
      billing->Settle(kGiftOf55, "friend-a", false);
    }
    EXPECT_EQ(HeldOrders(), std::vector<std::string>{first.orderId}) << "the credited one is let go";
    EXPECT_EQ(Read().size(), 0u) << "no recipient is left for a later receipt";
    billing->QueryInventoryCallback(Answer(Store::Class().Held()));
    EXPECT_EQ(Sends().size(), 2u) << "the refused purchase is not reported again in this run";
  }
}

// A reply that matches no receipt awaiting one tells nothing of which purchase the server took: the
// store keeps them all.
TEST_F(GiftReceipts, AReplyOfNoReceiptAwaitedConsumesNothing) {
  auto billing = Bridge();
  const Store::HeldPurchase bought = Buy(*billing, "friend-a");
  billing->Settle(kGiftOf55, "friend-a", true);
  ASSERT_TRUE(Store::Class().Held().empty());
  Buy(*billing, "friend-b");
  billing->ForgetUnanswered();
  billing->Consume(kGiftOf55);
  EXPECT_EQ(Store::Class().Held().size(), 1u);
  EXPECT_EQ(Read().size(), 1u) << "its recipient stays for the next report";
}

// A file of an older version holds recipients without orders, some entries not readable: the store's
// next report of a purchase takes the oldest readable recipient of its product, and a restart of the
// bridge in between changes nothing of it.
TEST_F(GiftReceipts, AnOlderFileBindsItsRecipientsWhenTheStoreReports) {
  std::ofstream(File()) << R"([
    {"productId": 21, "kakaoId": "friend-a"},
    {"productId": ")" << kGiftOf10
                        << R"(", "kakaoId": "friend-b", "nickname": null, "message": 7},
    {"productId": ")" << kGiftOf55
                        << R"(", "kakaoId": ["friend-c"]},
    {"productId": ")" << kGiftOf55
                        << R"(", "kakaoId": "friend-d", "nickname": "다", "message": "hi"},
    {"productId": ")" << kGiftOf55
                        << R"(", "kakaoId": "friend-e"}
  ])";
  // Two purchases of the gift of 55 the store holds from before.
  {
    auto billing = Bridge();
    Store::Class().Purchase(kGiftOf55);
    Store::Class().Purchase(kGiftOf55);
  }
  const std::vector<Store::HeldPurchase> held = Store::Class().Held();
  ASSERT_EQ(held.size(), 2u);
  auto billing = Bridge();
  billing->QueryInventoryCallback(Answer(held));
  const auto sends = Sends();
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0]->Kakaoid(), "friend-d");
  EXPECT_EQ(sends[0]->Nickname(), "다");
  EXPECT_EQ(sends[0]->Message(), "hi");
  EXPECT_EQ(sends[1]->Kakaoid(), "friend-e");
  billing->Settle(kGiftOf55, "friend-d", true);
  billing->Settle(kGiftOf55, "friend-e", true);
  EXPECT_TRUE(Store::Class().Held().empty());
  const nlohmann::json kept = Read();
  ASSERT_TRUE(kept.is_array()) << kept.dump();
  ASSERT_EQ(kept.size(), 1u) << kept.dump();
  EXPECT_EQ(kept[0].value("productId", ""), kGiftOf10);
  EXPECT_EQ(kept[0].value("kakaoId", ""), "friend-b");
  EXPECT_EQ(kept[0].value("nickname", "-"), "") << "a value that is no text reads as none";
  EXPECT_FALSE(kept[0].contains("orderId")) << "an unbound entry is written as before";
}

}  // namespace
}  // namespace tmb
