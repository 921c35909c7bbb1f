// The store bridge's record of gift purchases bound to their recipients, as it reads it back from the
// device folder: an entry whose values are not texts is no purchase of a gift, and reading the file
// never stops the game; a purchase the store does not complete takes its recipient off the record.

#include "features/shops/billing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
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

TEST_F(PendingGiftFile, AnEntryOfOtherValuesIsSkippedAndTheRestKept) {
  std::ofstream(File()) << R"([
    {"productId": 21, "kakaoId": "friend-a"},
    {"productId": ")" << kGiftOf10
                        << R"(", "kakaoId": "friend-b", "nickname": null, "message": 7},
    {"productId": ")" << kGiftOf55
                        << R"(", "kakaoId": ["friend-c"]},
    {"productId": ")" << kGiftOf55
                        << R"(", "kakaoId": "friend-d", "nickname": "다", "message": "hi"}
  ])";
  TMBBillingAndroid billing;
  billing.SetupCallback(platform::StoreBillingPlugin::Class().StaticField("RESULT_SUCCESS"));
  ASSERT_TRUE(billing.IsAvailable());
  // The gift of 55 is settled: its recipient's entry goes, the other readable one stays.
  EXPECT_NO_THROW(billing.Consume(kGiftOf55));
  const nlohmann::json kept = Read();
  ASSERT_TRUE(kept.is_array()) << kept.dump();
  ASSERT_EQ(kept.size(), 1u) << kept.dump();
  EXPECT_EQ(kept[0].value("productId", ""), kGiftOf10);
  EXPECT_EQ(kept[0].value("kakaoId", ""), "friend-b");
  EXPECT_EQ(kept[0].value("nickname", "-"), "") << "a value that is no text reads as none";
}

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

}  // namespace
}  // namespace tmb
