#pragma once

// The world's share of the network front's state port: new furniture and room records come from the
// object factory, and the records go into the game context's containers that the house builder
// reads. Also fills the player state's links to the world's objects and hands the room list over to
// the house builder.

#include <cstdint>
#include <memory>

#include "protocol/front/state_binding.h"

namespace tmb {

class TMBHouseState : public TMBStateBinding {
 public:
  TMBFurniturePropertyPtr CreateFurnitureProperty(int64_t guid, int32_t furnitureId, int32_t map,
                                                  int32_t type) const override;
  void AddRoom(const Room& r) override;
  TMBFurnitureBase* PlacedFurniture(int64_t guid, int32_t type) const override;
  int32_t FarmUpgradeIncrease(int32_t furnitureId) const override;
  void AddFarmSlot(TMBFurnitureBase* farm,
                   const std::shared_ptr<TMBFurnitureFarmSlotProperty>& slot) override;
  void StoreFurnitureFromHouse(TMBFurnitureBase* furniture) override;
  // The cats of the house on screen (state_cats.cpp).
  TMBCatAI* PlacedCat(int64_t cguid) const override;
  void StartCatOrder(TMBCatAI* cat, TMBFurnitureBase* appliance, int32_t orderId, int32_t buffItemId,
                     double endTime) override;
  void CancelCatOrder(TMBCatAI* cat) override;
  void DropCatProgress(TMBCatAI* cat) override;

  // Cats kept, renamed, dressed and given their daily gift (cat_keeping_state.cpp).
  bool RenameCat(int64_t cguid, const std::string& name) override;
  bool MarkCatStored(int64_t cguid, bool stored) override;
  bool IsCatPlaced(int64_t cguid) const override;
  bool DressPlacedCat(int64_t cguid, const std::array<std::optional<int32_t>, 4>& parts) override;
  bool FinishCatOrder(int64_t cguid, double coolTime) override;
  bool GiveCatDailyGift(int64_t cguid, std::optional<double> giftExpireTime, const CatGift& gift) override;
  void FlyCatHearts(int64_t cguid, int32_t delta, std::optional<int32_t> heart,
                    std::optional<double> heartCoolTime) override;
  void ShowCatLine(int64_t cguid, const std::string& kind, float seconds) override;
  void FlyPigCatBells(int32_t delta, std::optional<int32_t> bell) override;
  CatRemoval RemoveCatFromHouse(int64_t cguid) override;
  void DeployCatToHouse(int64_t cguid) override;
};

std::shared_ptr<TMBNetworkState> MakeHouseState();

// Builds the house from the rooms received so far (the front's creatingTree hook).
void BuildHouseFromRoomList(int32_t roomCountExceptLock);

}  // namespace tmb
