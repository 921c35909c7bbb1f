// The farms of the running client against the loopback game server: the sample world's farms in
// every state, and an upgrade the server grants through the network front.

#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "protocol/front/network.h"
#include "tests/app/running_client.h"
#include "world/farm.h"
#include "world/furniture_controller.h"
#include "world/furniture_kinds.h"
#include "world/house_state.h"

namespace tmb::app::testing {
namespace {

TMBFurnitureFarm* Farm(int64_t fguid) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  return fc ? dynamic_cast<TMBFurnitureFarm*>(fc->GetFurniture(fguid, FURNITURE_TYPE_FARM)) : nullptr;
}

// The orchard waits for a harvest beside an idle slot; the vegetable patch produces in both slots.
// Every piece is its kind's object, and the furniture controllers stand on the controllers object.
TEST_F(RunningClient, TheSampleFarmsStandInEveryStateAndEachPieceIsItsKind) {
  std::vector<FarmRewardStatus> orchard, patch;
  bool orchardBusy = false, patchBusy = true, controllers = false;
  int appliances = 0, decorations = 0, desires = 0, utilities = 0;
  const RoadReport report = Run([&](int frame) {
    if (frame < 2) return true;
    for (auto [fguid, out] : {std::pair{611, &orchard}, std::pair{612, &patch}})
      if (TMBFurnitureFarm* f = Farm(fguid))
        for (const TMBFurnitureFarmSlot* s : f->slots) out->push_back(s->rewardStatus);
    if (TMBFurnitureFarm* f = Farm(611)) orchardBusy = f->DonTouchMe();
    if (TMBFurnitureFarm* f = Farm(612)) patchBusy = f->DonTouchMe();
    TMBGlobalFurnitureContainer* fc = house::Furnitures();
    for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_APPLIANCE))
      appliances += dynamic_cast<TMBFurnitureAppliance*>(f) != nullptr;
    for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_DECORATION))
      decorations += dynamic_cast<TMBFurnitureDecoration*>(f) != nullptr;
    for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_DESIRE))
      desires += dynamic_cast<TMBFurnitureDesire*>(f) != nullptr;
    for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_UTILITY))
      utilities += dynamic_cast<TMBFurnitureUtility*>(f) != nullptr;
    engine::Runtime* rt = engine::Runtime::Current();
    controllers = rt->FindObjectOfType<TMBControllerFurniture>() &&
                  rt->FindObjectOfType<TMBControllerFurnitureEffect>();
    return false;
  });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(orchard, (std::vector<FarmRewardStatus>{FarmRewardStatus::Done, FarmRewardStatus::Idle}));
  EXPECT_EQ(patch,
            (std::vector<FarmRewardStatus>{FarmRewardStatus::InCoolTime, FarmRewardStatus::InCoolTime}));
  EXPECT_TRUE(orchardBusy) << "a farm with a harvest waiting opens no menu";
  EXPECT_FALSE(patchBusy);
  // The sample house places 3 appliances, 3 desire pieces, 7 decorations and the bistro.
  EXPECT_EQ(appliances, 3);
  EXPECT_EQ(desires, 3);
  EXPECT_EQ(decorations, 7);
  EXPECT_EQ(utilities, 1);
  EXPECT_TRUE(controllers);
}

// The server grants the orchard's upgrade for money: the farm is a level up with one more idle slot,
// and the player's money is what the server says.
TEST_F(RunningClient, AnUpgradeTheServerGrantsGivesTheFarmItsNewSlot) {
  bool sent = false;
  size_t slots = 0;
  int32_t level = 0, money = -1;
  FarmRewardStatus added = FarmRewardStatus::Done;
  const RoadReport report = Run([&](int frame) {
    TMBFurnitureFarm* f = Farm(611);
    if (!f) return frame < 10;
    if (!sent) {
      sent = TMBGlobalBinder::instance()->Network()->ReqUpgradeFurniture(FURNITURE_TYPE_FARM, 611, 0);
      return sent;
    }
    if (f->slots.size() < 3) return frame < 600;
    slots = f->slots.size();
    level = f->property->derivedProperty->level;
    added = f->GetSlot(3)->rewardStatus;
    money = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money();
    return false;
  });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  ASSERT_TRUE(sent);
  EXPECT_EQ(slots, 3u);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(added, FarmRewardStatus::Idle);
  EXPECT_EQ(money, 3100 - 1000) << "the orchard's second level costs 1000";
}

}  // namespace
}  // namespace tmb::app::testing
