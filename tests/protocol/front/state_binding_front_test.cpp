// The network front writing through the installed state binding: the lists after log-in fill the
// containers, and after a reconnect the cat list restores what is held without adding to it.

#include <gtest/gtest.h>

#include "core/global_binder.h"
#include "core/seam_registry.h"
#include "data/state/inventory.h"
#include "engine/runtime.h"
#include "enums/common.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/state_binding.h"
#include "protocol/house.tmb.h"
#include "state_probe.h"
#include "tests/support/dispatch.h"

namespace tmb {
namespace {

class StateBindingFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StartPlayerState();
    InstallNetworkStateBinding();
    front_ = std::make_unique<TMBNetwork>(nullptr);
    TMBNetwork::isSessionRestoring.Fill([this] { return restoring_; });
  }
  void TearDown() override {
    front_.reset();
    TMBNetwork::DefaultState() = nullptr;
    testing::StopPlayerState();
  }
  static MsgPtr<M_RpyGetCatlist> CatList(int32_t level) {
    return M_RpyGetCatlist::CreateBuilder()
        .SetResult(GlobalResult::RESULT_GET_START)
        .AddCat(Cat::CreateBuilder().SetCguid(901).SetCatid(1).SetName("Nabi").SetLev(level).Build())
        .Build();
  }
  TMBSeamSnapshot frontSeams_{"TMBNetwork."};
  std::unique_ptr<TMBNetwork> front_;
  bool restoring_ = false;
};

TEST_F(StateBindingFrontTest, ItemListSkipsItemsTheTablesLack) {
  ASSERT_NE(dynamic_cast<TMBStateBinding*>(front_->state.get()), nullptr);
  DispatchTo(*front_, M_RpyGetItemlist::CreateBuilder()
                          .SetResult(GlobalResult::RESULT_GET_START)
                          .AddItem(Item::CreateBuilder().SetIguid(701).SetItemid(2000001).SetCnt(3).Build())
                          .AddItem(Item::CreateBuilder().SetIguid(702).SetItemid(2999999).SetCnt(1).Build())
                          .Build());
  TMBGlobalInventory* inv = engine::Runtime::Current()->FindObjectOfType<TMBGlobalInventory>();
  ASSERT_NE(inv, nullptr);
  ASSERT_NE(inv->GetItem(701), nullptr);
  EXPECT_EQ(inv->GetItem(701)->cnt, 3);
  EXPECT_EQ(inv->GetItem(702), nullptr);
}

TEST_F(StateBindingFrontTest, CatListAddsThenRestoresInPlace) {
  DispatchTo(*front_, CatList(2));
  EXPECT_EQ(testing::HeldCatLevel(901), 2);
  restoring_ = true;
  DispatchTo(*front_, CatList(4));
  EXPECT_EQ(testing::HeldCatLevel(901), 4);
  EXPECT_EQ(testing::HeldCatCount(), 1u);
}

}  // namespace
}  // namespace tmb
