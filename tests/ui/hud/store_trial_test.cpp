// A decoration chosen in the interior shop stands on trial in the house once its model comes. One
// whose model comes from a bundle after its house went ends the trial: nothing of it stays, and
// nothing is put in the next house.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/asset_sources.h"
#include "core/subscriptions.h"
#include "data/state/house_containers.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "tests/support/tables.h"
#include "tests/ui/hud/hud_fixture.h"
#include "ui/hud/deployment_menus.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::hud_test {
namespace {

int spawnedOnTrial = 0;
void CountTrial(TMBFurnitureBase*, TMBDeployment_State state) {
  if (state == TMBDeployment_State::PurchaseFromStore) ++spawnedOnTrial;
}

TEST_F(HudTest, ATrialPieceComingAfterItsHouseWentEndsTheTrial) {
  testing::LoadSampleTables({&TMBMetaDataBinder::instance().itemMetaData()});
  root_->AddComponent<TMBControllerUIShop>();
  TMBSubscriptions subscriptions;
  subscriptions.On(router_->evt_FurnitureSpawned, &CountTrial);
  TMBShopData row;
  row.shop_id = 1;
  row.itemid = 5000001;
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  ASSERT_NE(fc, nullptr);
  constexpr int64_t kTrial = TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid;
  struct Case {
    const char* name;
    bool left;
  };
  for (const Case& c : {Case{"the house stays", false}, Case{"the house went", true}}) {
    SCOPED_TRACE(c.name);
    spawnedOnTrial = 0;
    TMBTree* asked = rt_->CreateObject("Tree")->AddComponent<TMBTree>();
    house::SetCurrentTree(asked);
    // Bundle loads held until the test lets them come, no bundle being loaded before.
    std::vector<std::function<void()>> waiting;
    auto noBundle = TMBAssetSources::loadedBundle.Replace(
        [](std::string_view) { return std::shared_ptr<engine::AssetBundle>(); });
    auto loads = TMBAssetSources::loadBundle.Replace(
        [&waiting](const std::string&, std::function<void()> done) { waiting.push_back(std::move(done)); });
    TMBAssetSources::isUseAssetBundleForEditor = true;
    router_->evt_UIStoreTryingToBuy.Fire(&row, false);
    TMBAssetSources::isUseAssetBundleForEditor = false;
    ASSERT_EQ(waiting.size(), 1u);
    if (c.left) {
      asked->object().Destroy();
      rt_->Step();
      house::SetCurrentTree(rt_->CreateObject("Next Tree")->AddComponent<TMBTree>());
    }
    for (auto& done : std::vector<std::function<void()>>(std::move(waiting))) done();
    rt_->Step();
    std::vector<TMBFurnitureBase*> trials;
    for (TMBFurnitureBase* f : rt_->FindObjectsOfType<TMBFurnitureBase>(true))
      if (f->property && f->property->fguid == kTrial && !f->object().destroy_pending()) trials.push_back(f);
    if (c.left) {
      EXPECT_EQ(spawnedOnTrial, 0) << "nothing is put on trial in the next house";
      EXPECT_TRUE(trials.empty());
      EXPECT_EQ(fc->GetFurnitureProperty(kTrial, FURNITURE_TYPE_DECORATION), nullptr);
    } else {
      EXPECT_EQ(spawnedOnTrial, 1);
      ASSERT_EQ(trials.size(), 1u);
      // Done with here: the next case starts without a trial piece.
      fc->RemoveFurnitureProperty(trials.front()->property.get());
      trials.front()->object().Destroy();
      asked->object().Destroy();
      rt_->Step();
    }
  }
  house::SetCurrentTree(nullptr);
}

}  // namespace
}  // namespace tmb::hud_test
