/*
 * Separates what a house consists of, held as shared records, from what stands in the scene, held
 * as pointers and references to objects. Furniture is kept in two per-kind arrays, one of objects
 * and one of records, which are filled separately; a scene load empties the first alone. The own
 * tree follows the same split: its records stay while the current tree, the clouds and the cached
 * parts go. The friend's house has records only and is emptied as a whole, and gem fruits are
 * plain values found by guid.
 */
#pragma once

// The player's furniture records and the furniture objects of the scene, the own tree and rooms, the
// visited friend's house, and the gem fruits on the tree.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "data/state/cat_containers.h"
#include "data/state/house_records.h"
#include "data/state/records.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "enums/common.tmb.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBFurnitureUtility;
class TMBSeedProperty;

class TMBGlobalFurnitureContainer : public engine::ComponentOf<TMBGlobalFurnitureContainer> {
 public:
  // IsClientOnlyFurniture tests for this value and the next one, not for negative guids in
  // general: -1 and -10 pass, -2 does not.
  static constexpr int64_t lockedFurnitureGuid = -10;
  static constexpr int64_t prePurchasedFurnitureGuid = -1;

  void Awake() override;
  void OnDestroy() override;

  // Returns the live list, not a copy. Adding, removing or destroying a piece during a loop over
  // it can invalidate the iterators, so such a loop needs its own copy.
  const std::vector<TMBFurnitureBase*>& GetFurnitures(FurnitureType kind) const {
    return _furnituresByType.at(Slot(kind));
  }
  void AddFurniture(TMBFurnitureBase* object);
  void RemoveFurniture(TMBFurnitureBase* object);
  // Takes the piece off its list and leaves the object alone; RemoveFurniture also destroys it.
  void RemoveFurnitureComponent(TMBFurnitureBase* object);
  TMBFurnitureBase* Get(int64_t guid, FurnitureType kind) const;
  TMBFurnitureBase* GetFurniture(int64_t guid, FurnitureType kind) const { return Get(guid, kind); }
  TMBFurnitureBase* GetFurniture(int64_t guid, const std::vector<FurnitureType>& kinds) const;
  std::vector<TMBFurnitureBase*> GetFurnitureByFurnitureId(int32_t furnitureId, FurnitureType kind) const;
  TMBFurnitureBase* GetDesireAppliance(DesireType desireType) const;
  TMBFurnitureUtility* GetBistro() const;
  std::vector<TMBFurnitureBase*> GetFurnituresInFloor(int32_t floor) const;
  std::vector<TMBFurnitureBase*> GetFurnituresInFloor(int32_t floor, FurnitureType kind) const;
  void RemoveAllFurniture();
  void ReloadScene() { RemoveAllFurniture(); }

  const std::vector<TMBFurniturePropertyPtr>& GetFurnitureProperties(FurnitureType kind) const {
    return _furniturePropertiesByType.at(Slot(kind));
  }
  void AddFurnitureProperty(const TMBFurniturePropertyPtr& record);
  void RemoveFurnitureProperty(const TMBFurnitureProperty* record);
  TMBFurniturePropertyPtr GetFurnitureProperty(int64_t guid, FurnitureType kind) const;
  TMBFurniturePropertyPtr GetFurniturePropertyByFurnitureId(int32_t furnitureId, FurnitureType kind) const;
  std::vector<TMBFurniturePropertyPtr> GetFurniturePropertiesByFurnitureId(int32_t furnitureId,
                                                                           FurnitureType kind) const;

  static bool IsClientOnlyFurniture(int64_t guid) {
    return guid == lockedFurnitureGuid || guid == prePurchasedFurnitureGuid;
  }
  void Clear();

 private:
  // A kind out of range shares slot 0, which keeps the at() calls from throwing: both -1 and
  // FURNITURE_TYPE_MAX give 0. Records in slot 0 can therefore have a type other than 0.
  static size_t Slot(int kind) {
    return kind >= 0 && kind < FURNITURE_TYPE_MAX ? static_cast<size_t>(kind) : 0;
  }
  std::optional<FurnitureType> KindOf(TMBFurnitureBase* object) const;
  void OnFurnitureCreated(TMBFurnitureBase* object) { AddFurniture(object); }
  void OnFurnitureDestroyed(TMBFurnitureBase* object);

  // Bare pointers, not owned: a piece destroyed elsewhere must be reported through
  // evt_FurnitureDestroyed, or its pointer is left dangling here.
  std::array<std::vector<TMBFurnitureBase*>, FURNITURE_TYPE_MAX> _furnituresByType;
  std::array<std::vector<TMBFurniturePropertyPtr>, FURNITURE_TYPE_MAX> _furniturePropertiesByType;
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBGlobalTreeContainer : public engine::ComponentOf<TMBGlobalTreeContainer> {
 public:
  using PartCallback = std::function<void(engine::SceneObject*)>;

  void Awake() override;
  void OnDestroy() override;

  // A tree held under the same server id takes the record's values in place, so that a second tree list
  // (a new log-in in the same run) neither lists it twice nor leaves the old theme in front.
  void AddTreeProperty(const std::shared_ptr<TMBTreeProperty>& record);
  // Null until a tree has been added; further trees with other guids are held but not returned.
  std::shared_ptr<TMBTreeProperty> GetTreeProperty() const {
    return _treeProperty.empty() ? nullptr : _treeProperty.front();
  }
  // Unlike trees, rooms are appended without a look for duplicates, so Clear must come before the
  // same rooms are filled in again.
  void AddTreeRoomProperty(const std::shared_ptr<TMBTreeRoomProperty>& r) { _roomProperties.push_back(r); }
  const std::vector<std::shared_ptr<TMBTreeRoomProperty>>& RoomProperties() const { return _roomProperties; }
  int32_t GetTreeRoomPropertyCount() const { return static_cast<int32_t>(_roomProperties.size()); }
  std::shared_ptr<TMBTreeRoomProperty> GetTreeRoomProperty(int32_t index) const;
  // None once the tree object is gone.
  TMBTree* tree() const { return currentTreeAlive_ ? _currentTree : nullptr; }
  // A template because making the component reference needs the tree's full type, which is then
  // required at the caller and not in this header. Both fields must be set together, as tree()
  // hands out the pointer only while the reference is alive.
  template <class Tree>
  void set_tree(Tree* t) {
    _currentTree = t;
    currentTreeAlive_ = t;
  }
  // The template cannot deduce a type from nullptr, so clearing needs its own overload.
  void set_tree(std::nullptr_t) {
    _currentTree = nullptr;
    currentTreeAlive_ = nullptr;
  }
  // The callback runs before this returns when the part is cached, otherwise when the load ends,
  // and it can receive null.
  void GetTreeReference(const std::string& name, const PartCallback& callback);
  // Drops the rooms only; the tree record stays, and AddTreeProperty refreshes it when the same
  // guid comes again.
  void Clear() { _roomProperties.clear(); }

  std::vector<engine::ObjectRef<engine::SceneObject>> clouds;
  std::map<std::string, engine::ObjectRef<engine::SceneObject>> treeMeshReferences;

 private:
  void OnSceneLoadingStarted();
  void DestroyReferences();

  std::vector<std::shared_ptr<TMBTreeProperty>> _treeProperty;
  std::vector<std::shared_ptr<TMBTreeRoomProperty>> _roomProperties;
  TMBTree* _currentTree = nullptr;
  engine::ObjectRef<engine::Component> currentTreeAlive_;
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBGlobalFriendGamePropertyContainer
    : public engine::ComponentOf<TMBGlobalFriendGamePropertyContainer> {
 public:
  // A missing record is not stored: the look-ups and the house loader read every entry.
  void AddTreeProperty(const std::shared_ptr<TMBTreeProperty>& r) { AddTo(_treeProperties, r); }
  void AddCatProperty(const TMBCatPropertyPtr& r) { AddTo(_catProperties, r); }
  void AddFurnitureProperty(const TMBFurniturePropertyPtr& r) { AddTo(_furnitureProperties, r); }
  void AddTreeRoomProperty(const std::shared_ptr<TMBTreeRoomProperty>& r) { AddTo(_treeRoomProperties, r); }
  void AddSeedProperty(const std::shared_ptr<TMBSeedProperty>& r) { AddTo(_seedProperties, r); }
  void ResetAllFriendProperties() { ClearAllFriendProperties(); }
  void ClearAllFriendProperties();
  std::shared_ptr<TMBTreeProperty> GetTreeProperty() const {
    return _treeProperties.empty() ? nullptr : _treeProperties.front();
  }
  // Builds a new vector from the mixed list on each call, whereas the own house returns a
  // reference to a ready list.
  std::vector<TMBFurniturePropertyPtr> GetFurnitureProperties(FurnitureType kind) const;
  TMBFurniturePropertyPtr GetFurnitureProperty(int64_t guid, FurnitureType kind) const;
  TMBCatPropertyPtr GetCatProperty(const std::function<bool(const TMBCatProperty&)>& condition) const;

  const std::vector<std::shared_ptr<TMBTreeRoomProperty>>& TreeRoomProperties() const {
    return _treeRoomProperties;
  }
  const std::vector<std::shared_ptr<TMBSeedProperty>>& SeedProperties() const { return _seedProperties; }
  const std::vector<TMBCatPropertyPtr>& CatProperties() const { return _catProperties; }

 private:
  template <class T>
  static void AddTo(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& record) {
    if (record) list.push_back(record);
  }

  std::vector<std::shared_ptr<TMBTreeProperty>> _treeProperties;
  std::vector<TMBCatPropertyPtr> _catProperties;
  std::vector<TMBFurniturePropertyPtr> _furnitureProperties;
  std::vector<std::shared_ptr<TMBTreeRoomProperty>> _treeRoomProperties;
  std::vector<std::shared_ptr<TMBSeedProperty>> _seedProperties;
};

struct TMBGemFruitProperty {
  int32_t cashShopId = 0;
  double coolTime = 0;
  double expireTime = 0;
  int64_t guid = 0;
  int32_t pickCount = 0;
  int32_t remainCount = 0;
};

// A plain class, not a component of a scene object. Fruits are added or updated but not removed;
// one that no longer counts as valid stays listed and GetValidGemFruit passes over it.
class TMBGlobalGemFruitContainer {
 public:
  static inline const std::string GEM_FRUIT_ALERT_KEY = "GEM_FRUIT_ALERT_KEY";

  void Add(const TMBFruitRecord& record);
  // False when no fruit has this guid; nothing is added then, which is how Add knows to append.
  bool Update(int64_t guid, double coolTime, double expireTime, int32_t pickCount, int32_t remainCount);
  const TMBGemFruitProperty* GetValidGemFruit() const;
  bool DonShowCheckOption() const;
  void SetDonShowCheckOption(bool dontShow);
  const std::vector<TMBGemFruitProperty>& Fruits() const { return _fruits; }

 private:
  std::vector<TMBGemFruitProperty> _fruits;
};

}  // namespace tmb
