#pragma once

// Thin stand-ins for the neighbours the house needs before their own code is in the tree: the player
// state containers, the furniture records and objects, the object factory and the requests the house
// sends. They live in their own namespace so the real services can replace them without a clash.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/buffs.h"
#include "core/event.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"
#include "enums/common.tmb.h"
#include "world/map.h"
#include "world/tree_records.h"

namespace tmb {
class Message;
class TMBGlobalEventRouter;
class TMBTree;
class TMBTreeRoom;
}  // namespace tmb

namespace tmb::seam {

// ---- furniture records ----
class TMBFurnitureFarmSlotProperty {
 public:
  double coolTime = 0;
  int32_t itemId = 0;
  static std::shared_ptr<TMBFurnitureFarmSlotProperty> CreateFarmSlotProperty(double coolTime,
                                                                              int32_t itemId) {
    auto s = std::make_shared<TMBFurnitureFarmSlotProperty>();
    s->coolTime = coolTime;
    s->itemId = itemId;
    return s;
  }
  void Restore(double c, int32_t i) {
    coolTime = c;
    itemId = i;
  }
};

class TMBFurnitureFarmProperty {
 public:
  int32_t level = 0;
  std::vector<std::shared_ptr<TMBFurnitureFarmSlotProperty>> slots;
  TMBSpecialItemBuffContainer buffContainer;
};

class TMBFurnitureProperty {
 public:
  int64_t fguid = 0;
  int32_t id = 0;
  FurnitureType type = FURNITURE_TYPE_DECORATION;
  float size_x = 1, size_y = 1;
  RoomPartType deployType = ROOM_PARTTYPE_FLOOR;
  int32_t decoPoint = 0;
  TMBMap map;
  std::shared_ptr<TMBFurnitureFarmProperty> derivedProperty;  // farms only
};
using TMBFurniturePropertyPtr = std::shared_ptr<TMBFurnitureProperty>;

struct TMBFurniturePropertySnapshot {
  int64_t fguid = 0;
  TMBMap map;
  FurnitureType type = FURNITURE_TYPE_DECORATION;
  explicit TMBFurniturePropertySnapshot(const TMBFurnitureProperty& p)
      : fguid(p.fguid), map(p.map), type(p.type) {}
};

// ---- furniture objects ----
class TMBFurnitureInputHandler : public engine::ComponentOf<TMBFurnitureInputHandler> {};

class TMBFurnitureDeployment {
 public:
  int32_t sIndex = -1;
  engine::ObjectRef<TMBTreeRoom> attachedRoom;
  float size_x = 1, size_y = 1;
  RoomPartType deployType = ROOM_PARTTYPE_FLOOR;
  bool done = false;
  engine::SceneObject* owner = nullptr;
  // Puts the object's bottom centre on the bounds.
  void FitToBound(const engine::Bounds& bounds);
  void DeploymentDone() { done = true; }
};

}  // namespace tmb::seam

namespace tmb {

// The furniture component of the scene: the type the router's furniture events carry.
class TMBFurnitureBase : public engine::ComponentOf<TMBFurnitureBase> {
 public:
  seam::TMBFurniturePropertyPtr property;
  seam::TMBFurnitureDeployment deployment;
  engine::ObjectRef<engine::SceneObject> boundObject;

  TMBFurnitureBase();
  TMBFurnitureBase(const TMBFurnitureBase& o);
  ~TMBFurnitureBase() override;
  void Awake() override { deployment.owner = object_ptr(); }

  // Whether `f` is furniture that exists now (events may carry a pointer to one already gone).
  static bool IsLive(const TMBFurnitureBase* f);
};

}  // namespace tmb

namespace tmb::seam {

// ---- containers ----
class TMBGlobalFurnitureContainer {
 public:
  static inline const int64_t lockedFurnitureGuid = -10;
  static inline const int64_t prePurchasedFurnitureGuid = -1;

  std::vector<TMBFurniturePropertyPtr>& GetFurnitureProperties(int type) { return props_.at(Slot(type)); }
  TMBFurniturePropertyPtr GetFurnitureProperty(int64_t fguid, int type) const;
  void AddFurnitureProperty(const TMBFurniturePropertyPtr& p) { props_.at(Slot(p->type)).push_back(p); }
  void RemoveFurnitureProperty(const TMBFurnitureProperty* p);
  TMBFurnitureBase* GetFurniture(int64_t fguid, int type) const;
  void AddFurniture(TMBFurnitureBase* f);
  void RemoveFurnitureComponent(const TMBFurnitureBase* f);
  std::vector<TMBFurnitureBase*> GetFurnituresInFloor(int32_t roomNum, int type) const;
  size_t PropertyCount() const;
  // Scene objects are forgotten when a scene starts loading; records stay.
  void ForgetObjects() {
    for (auto& l : objs_) l.clear();
  }
  void Clear() {
    for (auto& l : props_) l.clear();
    ForgetObjects();
  }

 private:
  static size_t Slot(int type) {
    return type >= 0 && type < FURNITURE_TYPE_MAX ? static_cast<size_t>(type) : 0;
  }
  std::array<std::vector<TMBFurniturePropertyPtr>, FURNITURE_TYPE_MAX> props_;
  std::array<std::vector<engine::ObjectRef<TMBFurnitureBase>>, FURNITURE_TYPE_MAX> objs_;
};

class TMBGlobalTreeContainer {
 public:
  std::vector<TMBTreeProperty> treeProperties;
  std::vector<TMBTreeRoomPropertyPtr> roomProperties;
  engine::ObjectRef<TMBTree> currentTree;
  std::vector<engine::ObjectRef<engine::SceneObject>> clouds;

  const std::vector<TMBTreeRoomPropertyPtr>& RoomProperties() const { return roomProperties; }
  void AddTreeRoomProperty(const TMBTreeRoomPropertyPtr& r) { roomProperties.push_back(r); }
  void AddTreeProperty(const TMBTreeProperty& t) { treeProperties.push_back(t); }
  const TMBTreeProperty* GetTreeProperty() const {
    return treeProperties.empty() ? nullptr : &treeProperties[0];
  }
  // One shared, parked instance per template path.
  void GetTreeReference(const std::string& path, const std::function<void(engine::SceneObject*)>& cb);
  void DestroyReferences();
  // At every scene load: the tree on screen, its clouds and the kept references go.
  void OnSceneLoadingStarted();

 private:
  std::map<std::string, engine::ObjectRef<engine::SceneObject>> references_;
};

struct TMBInventoryItem {
  int64_t guid = 0;
  int32_t id = 0;
  int32_t cnt = 0;
};

class TMBGlobalInventory {
 public:
  // Stacks keyed by their 64-bit server id.
  std::map<int64_t, TMBInventoryItem> items;
  std::map<int32_t, std::vector<int64_t>> furnitures;

  // false (and nothing changed) for an item id the tables lack.
  bool UpdateItem(int64_t guid, int32_t itemId, int32_t cnt);
  void AddFurniture(TMBFurnitureProperty& p);
  const TMBInventoryItem* GetTheme(int64_t guid) const;
};

class TMBGlobalFriendGamePropertyContainer {
 public:
  std::vector<TMBTreeProperty> treeProperties;
  std::vector<TMBTreeRoomPropertyPtr> treeRoomProperties;
  std::vector<TMBFurniturePropertyPtr> furnitureProperties;
  const TMBTreeProperty* GetTreeProperty() const {
    return treeProperties.empty() ? nullptr : &treeProperties[0];
  }
  std::vector<TMBFurniturePropertyPtr> GetFurnitureProperties(int type) const;
};

// ---- factory ----
class TMBGlobalFactory {
 public:
  // An instance of the template at `path` under the resources root, handed over at once; nullptr when
  // the path is refused or the template is missing (callers go on without it).
  static void CreateTreePrefab2(const std::string& path, const std::function<void(engine::SceneObject*)>& cb);
  static void CreateFXPrefab2(const std::string& path, const std::function<void(engine::SceneObject*)>& cb) {
    CreateTreePrefab2(path, cb);
  }
  // nullptr when the item tables have no furniture data for the item.
  static TMBFurniturePropertyPtr CreateFurnitureProperty(int64_t fguid, int32_t itemId, const TMBMap* map);
  static void CreateFurniture2(const TMBFurniturePropertyPtr& p,
                               const std::function<void(TMBFurnitureBase*)>& cb);
  static TMBTreeRoomPropertyPtr CreateRoomProperty(int64_t rguid, int32_t roomNumber, int64_t roofId,
                                                   int64_t wallId, int64_t floorId, int32_t roofItemId,
                                                   int32_t wallItemId, int32_t floorItemId);
};

// ---- the world's view of its neighbours ----
class TMBWorldContext {
 public:
  static TMBWorldContext& Get();
  // A fresh context (tests, a new world).
  static void Reset();

  TMBGlobalTreeContainer tree;
  TMBGlobalFurnitureContainer furniture;
  TMBGlobalInventory inventory;
  TMBGlobalFriendGamePropertyContainer friendHouse;
  bool isMyScene = true;
  std::string sceneKakaoId;
  bool sessionRestoring = false;
  // Where requests go (the network front's sendCommand); dropped when unset.
  std::function<void(int32_t msgId, const Message& msg)> send;

  void ReqUpdateFurniture(const std::vector<TMBFurniturePropertySnapshot>& snapshots);
  // Asks the server to store the theme items of the given rooms (those whose items are all owned).
  void UpdateRoomTheme(const std::vector<TMBTreeRoomPropertyPtr>& rooms);
};

bool IsNPC(const std::string& kakaoId);
bool IsValidFurniturePosition(const TMBFurnitureProperty& p);

}  // namespace tmb::seam
