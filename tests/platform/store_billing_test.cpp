// The store stand-in's record of bought, unconsumed purchases, read back from the device folder: an
// entry whose values are of another kind is read as far as it goes, and the purchases beside it
// stay held and written back.

#include "platform/store_billing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/main_thread.h"

namespace platform {
namespace {

class StoreRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("tmb-store-record-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    engine::MainThread::Bind();
    StoreBillingPlugin::Class().Reset();
    StoreBillingPlugin::Class().folder = dir_;
  }
  void TearDown() override {
    StoreBillingPlugin::Class().Reset();
    StoreBillingPlugin::Class().folder.clear();
    engine::MainThread::Clear();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path File() const { return dir_ / "store_billing.json"; }
  static std::vector<std::string> Orders(const std::vector<StoreBillingPlugin::HeldPurchase>& held) {
    std::vector<std::string> orders;
    for (const auto& p : held) orders.push_back(p.orderId);
    return orders;
  }

  std::filesystem::path dir_;
};

TEST_F(StoreRecord, AnEntryOfOtherValuesReadsAsNoneAndTheOthersStayHeld) {
  std::ofstream(File()) << R"([
    {"orderId": "GPA.1", "productId": "p1", "purchaseTime": 17, "token": "t1", "signature": "s1"},
    {"orderId": 5, "productId": "p2", "purchaseTime": 18},
    {"orderId": "GPA.3", "productId": "p3", "purchaseTime": "soon", "token": ["t3"]},
    {"orderId": "GPA.4", "productId": "p4", "packageName": false, "purchaseTime": 19.5},
    {"orderId": "GPA.5", "productId": "p5", "purchaseTime": 20, "token": "t5", "signature": "s5"}
  ])";
  StoreBillingPlugin& store = StoreBillingPlugin::Class();
  ASSERT_NO_THROW(store.Setup("", "p1^p6"));
  const std::vector<std::string> held{"GPA.1", "GPA.3", "GPA.4", "GPA.5"};
  EXPECT_EQ(Orders(store.Held()), held);
  ASSERT_EQ(store.Held().size(), held.size());
  EXPECT_EQ(store.Held()[0].purchaseTime, 17);
  EXPECT_EQ(store.Held()[0].token, "t1");
  EXPECT_EQ(store.Held()[1].purchaseTime, 0) << "a time that is no whole number reads as none";
  EXPECT_EQ(store.Held()[1].token, "");
  EXPECT_EQ(store.Held()[2].packageName, "");
  EXPECT_EQ(store.Held()[3].signature, "s5");

  // A new purchase writes the record back whole: none of the earlier purchases is lost.
  ASSERT_NO_THROW(store.Purchase("p6"));
  std::ifstream in(File());
  const nlohmann::json written = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(written.is_array()) << written.dump();
  ASSERT_EQ(written.size(), held.size() + 1);
  for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(written[i]["orderId"], held[i]);
  EXPECT_EQ(written.back()["productId"], "p6");
}

}  // namespace
}  // namespace platform
