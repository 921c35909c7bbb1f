/*
 * Looks up the game context or global binder on each call and hands out what hangs on it, or null
 * when it is absent. The Scene functions first ask IsMyScene and then read either the player's own
 * containers or the friend's. OwnedTheme turns the theme guid kept in a room record into the
 * inventory pile behind it, and UpdateRoomTheme builds its request from those piles. The two
 * request functions drop entries that cannot be sent before they reach Network. No state is kept
 * here between calls.
 */
#include "world/house/house_state.h"

#include <climits>

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/friend_property.h"
#include "data/state/user_info.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "world/base/tables.h"
#include "world/house/tree.h"

namespace tmb::house {

namespace {

TMBGameContextBinder* Context() {
  return TMBGameContextBinder::instance();
}

}  // namespace

TMBGlobalTreeContainer* Trees() {
  TMBGameContextBinder* c = Context();
  return c ? c->treeContainer() : nullptr;
}

TMBGlobalFurnitureContainer* Furnitures() {
  TMBGameContextBinder* c = Context();
  return c ? c->furnitureContainer() : nullptr;
}

TMBGlobalInventory* Inventory() {
  TMBGameContextBinder* c = Context();
  return c ? c->inventory() : nullptr;
}

TMBGlobalFriendGamePropertyContainer* FriendHouse() {
  TMBGameContextBinder* c = Context();
  return c ? c->friendGamePropertyContainer() : nullptr;
}

TMBTree* CurrentTree() {
  TMBGlobalTreeContainer* t = Trees();
  return t ? t->tree() : nullptr;
}

void SetCurrentTree(TMBTree* tree) {
  if (TMBGlobalTreeContainer* t = Trees()) t->set_tree(tree);
}

// Without user info the scene counts as the player's own, so the Scene functions then read the own
// containers.
bool IsMyScene() {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->IsMyScene() : true;
}

std::string SceneKakaoId() {
  const TMBGlobalUserInfo* i = GlobalUserInfo();
  return i ? i->SceneInfo.KakaoId() : std::string();
}

std::shared_ptr<TMBTreeProperty> SceneTreeProperty() {
  if (IsMyScene()) {
    TMBGlobalTreeContainer* t = Trees();
    return t ? t->GetTreeProperty() : nullptr;
  }
  TMBGlobalFriendGamePropertyContainer* f = FriendHouse();
  return f ? f->GetTreeProperty() : nullptr;
}

std::vector<TMBFurniturePropertyPtr> SceneFurnitureProperties(FurnitureType type) {
  if (IsMyScene()) {
    TMBGlobalFurnitureContainer* fc = Furnitures();
    return fc ? fc->GetFurnitureProperties(type) : std::vector<TMBFurniturePropertyPtr>{};
  }
  TMBGlobalFriendGamePropertyContainer* f = FriendHouse();
  return f ? f->GetFurnitureProperties(type) : std::vector<TMBFurniturePropertyPtr>{};
}

// The lookup takes two steps: the guid finds a theme entry, and that entry's realGuid finds the
// inventory item. An item of another type than room gives null, as does a miss at either step.
const TMBInventoryItem* OwnedTheme(int64_t guid) {
  TMBGlobalInventory* inv = Inventory();
  const TMBThemeItem* theme = inv ? inv->GetTheme(guid) : nullptr;
  const TMBInventoryItem* item = theme ? inv->GetItem(theme->realGuid) : nullptr;
  return item && TMBGlobalItemMetaData::GetItemType(item->id) == ITEM_TYPE_ROOM ? item : nullptr;
}

bool IsNPC(const std::string& kakaoId) {
  return TMBFriendProperty::IsNPC(kakaoId);
}

bool IsValidFurniturePosition(const TMBFurnitureProperty& p) {
  if (p.map.IsInInven()) return true;
  // The piece has to end inside its row: on a 14-slot surface, index 12 with width 2 ends at 14
  // and passes, while index 13 ends at 15 and fails. The 8 and 14 match the tileMaxWidth values in
  // room_space.h and must change with them.
  const int32_t idx = p.map.Index();
  const int32_t width = p.deployType == ROOM_PARTTYPE_ROOF ? 8 : 14;
  // The start tile lies in the room even when the width is 0.
  return p.map.RoomNum() >= 1 && idx >= 0 && idx < width &&
         static_cast<float>(idx) + p.size.x <= static_cast<float>(width);
}

TMBNetwork* Network() {
  // The shutdown flag is tested before instance() is called, so a call made during shutdown gets
  // null without asking for the binder.
  TMBGlobalBinder* b = TMBGlobalBinder::IsShuttingDown() ? nullptr : TMBGlobalBinder::instance();
  return b ? b->Network() : nullptr;
}

engine::SceneObject* SceneControllers() {
  if (TMBGameContextBinder* ctx = TMBGameContextBinder::Existing())
    if (engine::SceneObject* handed = ctx->controllers.get()) return handed;
  TMBGlobalBinder* b = TMBGlobalBinder::IsShuttingDown() ? nullptr : TMBGlobalBinder::instance();
  return b ? b->Controller() : nullptr;
}

bool ReqUpdateFurniture(const std::vector<TMBFurniturePropertySnapshot>& snapshots) {
  // Pieces the server never heard of (a purchase not yet confirmed, a locked room's preview) are
  // not its to place.
  std::vector<TMBFurniturePropertySnapshot> known;
  for (const TMBFurniturePropertySnapshot& s : snapshots)
    if (s.fguid != 0 && !TMBGlobalFurnitureContainer::IsClientOnlyFurniture(s.fguid)) known.push_back(s);
  // When the filter leaves nothing, no request goes out and the answer is false, the same as
  // without a network.
  if (known.empty()) return false;
  TMBNetwork* n = Network();
  return n && n->ReqUpdateFurniture(known);
}

void UpdateRoomTheme(const std::vector<TMBTreeRoomPropertyPtr>& rooms) {
  auto b = M_ReqUpdateRoomtheme::CreateBuilder();
  int n = 0;
  // The room-theme request carries 32-bit item guids; a guid that does not fit is not sent cut short.
  auto fits = [](int64_t g) { return g >= INT32_MIN && g <= INT32_MAX; };
  for (const TMBTreeRoomPropertyPtr& r : rooms) {
    // Rooms wear the inventory's theme items; the server knows their piles.
    const TMBInventoryItem* roof = OwnedTheme(r->roofId);
    const TMBInventoryItem* wall = OwnedTheme(r->wallId);
    const TMBInventoryItem* floor = OwnedTheme(r->floorId);
    // One part without an owned item leaves the whole room out, while the other rooms still go.
    if (!roof || !wall || !floor) continue;
    if (!fits(roof->guid) || !fits(wall->guid) || !fits(floor->guid)) continue;
    ++n;
    // The guids sent are those of the piles, not the theme guids kept in the room record.
    b.AddRoom(RoomTheme::CreateBuilder()
                  .SetRguid(r->rguid)
                  .SetRoofIguid(static_cast<int32_t>(roof->guid))
                  .SetWallIguid(static_cast<int32_t>(wall->guid))
                  .SetFloorIguid(static_cast<int32_t>(floor->guid))
                  .Build());
  }
  if (n == 0) return;
  if (TMBNetwork* net = Network()) net->ReqUpdateRoomtheme(*b.Build());
}

bool InEditMode() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b && b->State() && b->State()->IsDeploymentMode;
}

}  // namespace tmb::house
