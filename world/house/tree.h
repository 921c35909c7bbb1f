#pragma once

// The tree component with its stack of rooms, and the room component with its named children, its
// three placement surfaces and its theme parts.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/state/house_records.h"
#include "engine/base/errors.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"
#include "enums/common.tmb.h"
#include "world/house/room_space.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBSeed;
class TMBTreeRoom;

class TMBTree : public engine::ComponentOf<TMBTree> {
 public:
  const std::string& owner() const { return owner_; }
  void set_owner(std::string o) { owner_ = std::move(o); }

  engine::ObjectRef<engine::SceneObject> top, ground, sky;
  // Indexed by slot; an empty or destroyed entry is a free slot.
  std::vector<engine::ObjectRef<TMBSeed>> seeds;
  std::vector<TMBTreeRoom*> rooms;

  int roomCount() const { return static_cast<int>(rooms.size()); }
  int unlockedRoomCount() const;
  void Add(TMBTreeRoom* room);
  TMBTreeRoom* GetRoom(int32_t floorNum) const;
  // The highest room not locked (none while no room is open).
  TMBTreeRoom* GetTopRoom() const;
  TMBTreeRoom* FindClosestRoom(engine::Vector3 position, RoomPartType type,
                               const std::vector<TMBTreeRoom*>* exceptRooms) const;
  int MaxDynamicTileSize(RoomPartType type) const;
  int FindStartingIndex(RoomPartType type, engine::Vector2 size, TMBTreeRoom*& room) const;
  // Numbers the children "Room01", "Room02" ... that carry a room record, up to the first gap.
  void AttachRoomComponent(const std::function<TMBTreeRoomPropertyPtr(int32_t)>& recordFor);

 private:
  std::string owner_;
};

// A placement query on a surface of a locked room or with an invalid surface type.
class TMBRoomSpaceError : public base::Error {
 public:
  using base::Error::Error;
};

// Where a theme change's gauge stands from the part it changes.
struct TMBUIDelayProgressThemeOffset {
  static engine::Vector3 Value(RoomThemePartType part);
};

// Where the eco effect of a room part's new theme rises, from the part's position.
struct TMBUIEcoEffectThemeOffset {
  static engine::Vector3 Value(RoomThemePartType part);
};

class TMBTreeRoom : public engine::ComponentOf<TMBTreeRoom> {
 public:
  TMBTreeRoom();

  TMBTreeRoomPropertyPtr property;
  TMBTreeRoomSpaceBase* floor = nullptr;
  TMBTreeRoomSpaceBase* ceiling = nullptr;
  TMBTreeRoomSpaceBase* roof = nullptr;
  engine::Component* wayPoints = nullptr;
  std::vector<TMBTreeRoomDynamicTile*> matchingList;
  std::string selectedShader = "SH_Furniture_Select";
  std::string unlitTextureShader = "Unlit/Texture";
  TMBGlobalEventRouter* router = nullptr;
  engine::ObjectRef<engine::SceneObject> progress;
  bool delayProgressIng = false;
  std::string prefabDirectory = "Prefabs/Tree/";
  std::string leftStairPrefabPostfix = "_SL";
  std::string rightStairPrefabPostfix = "_SR";
  int64_t PendingDecorationPoints = 0;  // the tables' points summed, held to 32 bits where read

  void Start() override;

  bool locked() const { return property && property->isLock; }
  void AttachRoomSpaceComponents();
  TMBTreeRoomSpaceBase* GetSpace(RoomPartType type) const;
  engine::SceneObject* stairMesh();
  engine::SceneObject* floorMesh();
  engine::SceneObject* wallMesh();
  engine::SceneObject* roofMesh();

  bool CheckBounds(RoomPartType type, const engine::Bounds& src, engine::Bounds& dst,
                   int32_t& startingTileIndex);
  bool GetClosestPosition(RoomPartType type, const engine::Bounds& target, engine::Bounds& bounds);
  bool GetProperPosition(RoomPartType type, engine::Bounds& bounds);
  void MakeStaticTileNotEmpty(RoomPartType type, const engine::Bounds& bounds);
  void CreateDynamicTiles(RoomPartType type, engine::Vector2 size);
  void ClearDynamicTiles();
  void ResetStaticTileAsEmpty();
  engine::Vector2 GetTileSize(RoomPartType type) const;
  bool GetEncapsulateBounds(RoomPartType type, int32_t startingIndex, engine::Vector2 size,
                            engine::Bounds& bounds) const;
  void ShowGrid(RoomPartType type);
  void HideGrid(RoomPartType type);
  int32_t GetDecoPoint() const;
  bool isRoofBounds(float x, float y) const;

  // ---- theme parts ----
  void MakeTouchable(RoomThemePartType part);
  void MakeUnTouchable(RoomThemePartType part);
  void TouchRoof() { FireThemeTouched(ROOMTheme_PARTTYPE_ROOF); }
  void TouchWall() { FireThemeTouched(ROOMTheme_PARTTYPE_WALL); }
  void TouchFloor() { FireThemeTouched(ROOMTheme_PARTTYPE_TILE); }
  void ChangeRoof(int64_t id, std::function<void()> onLoaded) {
    ChangePart(ROOMTheme_PARTTYPE_ROOF, id, std::move(onLoaded));
  }
  void ChangeWall(int64_t id, std::function<void()> onLoaded) {
    ChangePart(ROOMTheme_PARTTYPE_WALL, id, std::move(onLoaded));
  }
  void ChangeFloor(int64_t id, std::function<void()> onLoaded) {
    ChangePart(ROOMTheme_PARTTYPE_TILE, id, std::move(onLoaded));
  }
  void RollBackRoof() { ChangeRoof(property->roofId, nullptr); }
  void RollBackWall() { ChangeWall(property->wallId, nullptr); }
  void RollBackFloor() { ChangeFloor(property->floorId, nullptr); }
  void SwapRoof(int64_t guid, int32_t itemId) { SwapPart(ROOMTheme_PARTTYPE_ROOF, guid, itemId); }
  void SwapWall(int64_t guid, int32_t itemId) { SwapPart(ROOMTheme_PARTTYPE_WALL, guid, itemId); }
  void SwapFloor(int64_t guid, int32_t itemId) { SwapPart(ROOMTheme_PARTTYPE_TILE, guid, itemId); }
  void ChangeTheme(RoomThemePartType part, int64_t id, bool delay, bool ecoEffect,
                   std::function<void()> finished, std::function<void()> onLoaded);
  void OnChangeTheme(engine::SceneObject* target, int64_t currentId, int64_t prevGuid,
                     std::function<void()> finished);
  void RollBackTheme(RoomThemePartType part);
  void SwapTheme(RoomThemePartType part, int64_t guid, int32_t itemId);
  int64_t GetThemeGuid(RoomThemePartType part) const { return property ? property->GetId(part) : -1; }
  int32_t GetThemeItemId(RoomThemePartType part) const { return property ? property->GetItemId(part) : -1; }
  engine::SceneObject* GetThemePartGameObject(RoomThemePartType part);
  void ApplySelectedEffect(RoomThemePartType part);
  void RemoveSelectedEffect(RoomThemePartType part);
  bool CheckThemeBounds(RoomThemePartType part, const engine::Bounds& bounds);

  // Template paths a theme change loads (for the part and, on the floor, the stair); empty when the
  // theme has no row.
  std::string ThemePath(int32_t itemId) const;
  // The gauge of a timed change has run out.
  void FinishDelayProgress();
  std::string StairPath(int32_t itemId) const;

 private:
  engine::SceneObject* CachedChild(engine::ObjectRef<engine::SceneObject>& cache, const char* path);
  void FireThemeTouched(RoomThemePartType part);
  void ChangePart(RoomThemePartType part, int64_t id, std::function<void()> onLoaded);
  void SwapPart(RoomThemePartType part, int64_t guid, int32_t itemId);
  void CopyLook(RoomThemePartType part, engine::SceneObject* reference);
  void CopyStairLook(engine::SceneObject* reference);
  void SetGuid(RoomThemePartType part, int64_t guid);
  void SetItemId(RoomThemePartType part, int32_t itemId);

  std::function<void()> pendingFinish_;
  engine::ObjectRef<engine::SceneObject> _stairMesh, _floorMesh, _wallMesh, _roofMesh;
};

}  // namespace tmb
