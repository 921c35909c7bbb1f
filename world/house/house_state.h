#pragma once

// The player state as the world reads and changes it: the game context's containers hold the own
// house, the friend container the house being visited, and the user info tells whose house is on
// screen. The house's requests to the server leave through here too.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/state/game_context_binder.h"
#include "data/state/house_records.h"
#include "engine/scene_object.h"

namespace tmb {
class Message;
class TMBNetwork;
class TMBTree;
}  // namespace tmb

namespace tmb::house {

// None while no game context runs (before start-up and after shut-down).
TMBGlobalTreeContainer* Trees();
TMBGlobalFurnitureContainer* Furnitures();
TMBGlobalInventory* Inventory();
TMBGlobalFriendGamePropertyContainer* FriendHouse();

// The tree built in the scene, none before the build.
TMBTree* CurrentTree();
void SetCurrentTree(TMBTree* tree);

bool IsMyScene();
// The edit mode (placing furniture or themes) is on.
bool InEditMode();
std::string SceneKakaoId();
// The tree record and the furniture records of one kind of the house on screen.
std::shared_ptr<TMBTreeProperty> SceneTreeProperty();
std::vector<TMBFurniturePropertyPtr> SceneFurnitureProperties(FurnitureType type);

// The player's pile of the theme item with that client guid (what rooms wear); none otherwise.
const TMBInventoryItem* OwnedTheme(int64_t guid);

// An account that is no player: the game's own friend, the gift sender and the notice sender.
bool IsNPC(const std::string& kakaoId);
bool IsValidFurniturePosition(const TMBFurnitureProperty& p);

// The running network front; none before start-up and after shut-down.
TMBNetwork* Network();
// The game scene's controllers object: the one the game's entry point handed over, else the scene's
// own by name; none without either.
engine::SceneObject* SceneControllers();
// The controller of that kind on it; none when the scene does not carry one.
template <class C>
C* SceneController() {
  engine::SceneObject* c = SceneControllers();
  return c ? c->GetComponent<C>() : nullptr;
}
// Saves furniture locations (client-only pieces left out); true when the request went out.
bool ReqUpdateFurniture(const std::vector<TMBFurniturePropertySnapshot>& snapshots);
// Asks the server to store the theme items of the given rooms (those whose items are all owned).
void UpdateRoomTheme(const std::vector<TMBTreeRoomPropertyPtr>& rooms);

}  // namespace tmb::house
