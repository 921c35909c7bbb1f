// The store stand-in's record of bought, unconsumed purchases, read back from the device folder: an
// entry whose values are of another kind is read as far as it goes, and the purchases beside it
// stay held and written back; a record that is no readable file is left as it is, and a damaged one
// is kept aside while the whole purchases before its damage stay held.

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
#include "engine/base/files.h"
#include "engine/log.h"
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

// A record that is a folder cannot be read: the store says so in the log's default level, holds
// nothing, goes on selling, and leaves the folder and what it holds as they were.
TEST_F(StoreRecord, ARecordThatIsNoReadableFileIsLeftAsItIs) {
  std::filesystem::create_directories(File());
  std::ofstream(File() / "inside") << "kept";
  engine::ScopedLogCapture log;
  StoreBillingPlugin& store = StoreBillingPlugin::Class();
  ASSERT_NO_THROW(store.Setup("", "p1"));
  EXPECT_TRUE(store.Held().empty());
  EXPECT_EQ(log.Count(engine::LogLevel::kError, "is not a file that can be read"), 1u);
  ASSERT_NO_THROW(store.Purchase("p1"));
  EXPECT_EQ(store.Held().size(), 1u) << "the purchase of this run is held while it runs";
  ASSERT_NO_THROW(store.QueryInventory());
  EXPECT_TRUE(std::filesystem::is_directory(File()));
  EXPECT_EQ(base::ReadFile(File() / "inside"), "kept");
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) entries += e.path() != File();
  EXPECT_EQ(entries, 0u) << "nothing written beside it";
}

// A damaged record goes aside under a new name in the same folder, byte for byte, with a line at the
// log's default level naming it; the whole purchases before the damage stay held, are written to a
// new record and reported by the next inventory answer. A second damaged record takes another name,
// so the first is never written over.
TEST_F(StoreRecord, ADamagedRecordIsKeptAsideAndItsWholePurchasesBeforeTheDamageStayHeld) {
  const std::string whole =
      R"([{"orderId": "GPA.1", "productId": "p1", "purchaseTime": 17, "token": "t{1}", "signature": "s\"1"},)"
      R"( {"orderId": "GPA.2", "productId": "p2", "purchaseTime": 18, "token": "t2", "signature": "s2"},)"
      R"( {"orderId": "GPA.3", "productId": "p3", "purchaseTime": 19, "token": "t3", "signature": "s3"}])";
  const size_t third = whole.find(R"({"orderId": "GPA.3")");
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> held;
  } cases[] = {
      {"cut in the third entry", whole.substr(0, third + 30), {"GPA.1", "GPA.2"}},
      {"cut after the second entry's comma", whole.substr(0, third), {"GPA.1", "GPA.2"}},
      {"cut in the first entry", whole.substr(0, 40), {}},
      {"cut in a string's escape", whole.substr(0, whole.find(R"(\"1)") + 1), {}},
      {"followed by what no record holds", whole + " ]", {"GPA.1", "GPA.2", "GPA.3"}},
      {"an entry of other bytes", whole.substr(0, third) + "x" + whole.substr(third), {"GPA.1", "GPA.2"}},
      {"no array", R"({"orderId": "GPA.1"})", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    StoreBillingPlugin& store = StoreBillingPlugin::Class();
    store.Reset();
    {
      std::ofstream(File(), std::ios::binary) << c.text;
      engine::ScopedLogCapture log;
      ASSERT_NO_THROW(store.Setup("", "p1^p9"));
      EXPECT_EQ(Orders(store.Held()), c.held);
      const std::filesystem::path aside = dir_ / "store_billing.json.damaged-1";
      EXPECT_EQ(base::ReadFile(aside), c.text) << "kept aside whole";
      EXPECT_EQ(log.Count(engine::LogLevel::kError, "kept as " + aside.string()), 1u);
      std::ifstream in(File());
      const nlohmann::json written = nlohmann::json::parse(in, nullptr, false);
      ASSERT_TRUE(written.is_array()) << "a new record holds what was told";
      ASSERT_EQ(written.size(), c.held.size());
      for (size_t i = 0; i < c.held.size(); ++i) EXPECT_EQ(written[i]["orderId"], c.held[i]);
    }
    if (c.held.size() >= 1) {
      EXPECT_EQ(store.Held()[0].token, "t{1}");
      EXPECT_EQ(store.Held()[0].signature, "s\"1");
    }
    // Damaged again, the record goes to the next name; the first one stays as it was.
    store.Reset();
    std::ofstream(File(), std::ios::binary) << "[{\"orderId\"";
    ASSERT_NO_THROW(store.Setup("", "p1^p9"));
    ASSERT_NO_THROW(store.Purchase("p9"));
    EXPECT_EQ(base::ReadFile(dir_ / "store_billing.json.damaged-1"), c.text);
    EXPECT_EQ(base::ReadFile(dir_ / "store_billing.json.damaged-2"), "[{\"orderId\"");
    ASSERT_EQ(store.Held().size(), 1u);
    EXPECT_EQ(store.Held()[0].productId, "p9");
  }
}

}  // namespace
}  // namespace platform
