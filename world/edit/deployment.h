#pragma once

// The edit mode of the own house: the scene component that opens and closes it (under its popup
// event) and forwards its events, the keeper of the layout as last saved (which sends the changes
// and rolls them back), the furniture placement controller with its room searches, and the small
// helpers that hide furniture, switch grids and say what may be bought into place.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "data/state/house_records.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "enums/common.tmb.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBFurnitureBase;
class TMBFurnitureDeployment;
class TMBGlobalEventRouter;
class TMBGlobalFurnitureContainer;
class TMBGlobalInventory;
class TMBTree;
class TMBTreeRoom;
class M_RpyBuyItem;
class M_RpyUpdateRoomtheme;
class M_RpyUpdateFurniture;
class M_RpyUpdateTreetheme;
class TMBShopData;
class TMBThemeDragInfo;

namespace deployment {
// What the edit mode opens on: the first item of its popup event's data.
enum class Type : int32_t { Furniture = 0, RoomTheme = 1, Tree = 2 };
}  // namespace deployment

}  // namespace tmb
