#pragma once

// The house's share of the network front's state port: trees, rooms and furniture go into the game
// context's containers, as records the world defines, and into the world's own view that the house
// builder reads (the very same record objects, so the two never disagree). Also fills the player
// state's links to the world and hands the room list over to the house builder.

#include <cstdint>
#include <memory>

#include "protocol/front/state_binding.h"

namespace tmb {

class TMBHouseState : public TMBStateBinding {
 public:
  void FillLogin(const TMBLoginRecord& r) override;
  void InitializeScene(int64_t aguid) override;

  void AddTree(const Tree& t) override;
  void AddRoom(const Room& r) override;
  int32_t RoomCount() const override;

  void AddFurniture(const Furniture& f) override;
  std::optional<size_t> FarmSlotCount(int64_t fguid) const override;
  void RestoreFarm(int64_t fguid, int32_t level, const std::vector<FarmSlot>& slots) override;

  void UpdateItems(const std::vector<TMBItemRecord>& items, int32_t itemEvent) override;
  void RestoreItems(const std::vector<TMBItemRecord>& items) override;
  void AddFurnitureToInventory(const Furniture& f) override;
};

std::shared_ptr<TMBNetworkState> MakeHouseState();

// Fills StateWorldLinks() with the world's answers about its records and objects.
void InstallStateWorldLinks();

// Builds the house from the rooms received so far (the front's creatingTree hook).
void BuildHouseFromRoomList(int32_t roomCountExceptLock);

// Everything above at once: links, the front's default state and its creatingTree hook.
void InstallWorldStateBinding();

}  // namespace tmb
