/*
 * Declares the slots, the candidates and the surfaces that own both. The base class holds the
 * algorithms and asks its subclasses for the slot count, the marker prefab and the probe
 * directions through virtual functions. Candidates point back to the slots they cover, and slots
 * carry the free or taken state that decides which candidates can exist.
 */
#pragma once

// The placement surfaces of a room (floor, ceiling, roof): one row of equal slots (static tiles) and,
// while furniture is being placed, one candidate position (dynamic tile) per free run wide enough.

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace tmb {

// One slot of a surface. `placable` and `_empty` are separate so that resetting the surface frees
// taken slots without opening one that is closed to furniture.
class TMBTreeRoomStaticTile : public engine::ComponentOf<TMBTreeRoomStaticTile> {
 public:
  engine::Bounds bound;
  // Built from the centre of `bound`, so a change of `bound` or `direction` needs a new ray.
  engine::Ray ra;
  engine::Vector3 direction;
  bool placable = true;
  int32_t index = 0;
  float distance = 0.5f;
  // Stays empty until the prefab has loaded, or for good when the surface names no prefab.
  engine::ObjectRef<engine::SceneObject> grid;

  bool empty() const { return _empty; }
  void set_empty(bool e) { _empty = e; }
  bool isValid() const { return placable && _empty; }

  // The probe hits the box within its reach.
  bool CheckBounds(const engine::Bounds& box) const;
  // Does nothing on a miss, so marking with several pieces in turn adds up.
  void MakeNotEmptyIfCheckBound(const engine::Bounds& box) {
    if (CheckBounds(box)) _empty = false;
  }
  void ShowGrid();
  void HideGrid();

 private:
  bool _empty = true;
};

// One possible position for the piece being placed, living until the next CreateDynamicTiles or
// ClearDynamicTiles call on its surface.
class TMBTreeRoomDynamicTile : public engine::ComponentOf<TMBTreeRoomDynamicTile> {
 public:
  engine::Bounds bound;
  engine::Ray ra;
  engine::Vector3 direction;
  // Twice the reach of a slot's probe, so a candidate also answers to a piece held somewhat
  // further off.
  float distance = 1.0f;
  // The covered slots in rising order, not owned; the first one's index is the start index
  // reported by the room.
  std::vector<TMBTreeRoomStaticTile*> includedStaticTile;

  bool CheckBounds(const engine::Bounds& box) const;
};

// A ray from `origin` along `dir`; a direction shorter than 0.00001 stays zero.
engine::Ray MakeProbeRay(engine::Vector3 origin, engine::Vector3 dir);

// Base of the surfaces. Its virtual defaults describe a surface with no slots and no marker, and
// the three hooks for slots, bounds and direction throw unless overridden.
class TMBTreeRoomSpaceBase : public engine::Component {
 public:
  TMBTreeRoomSpaceBase() = default;
  TMBTreeRoomSpaceBase(const TMBTreeRoomSpaceBase& o);

  // The width of one slot and a quarter of the collider's depth; set by BuildTiles.
  engine::Vector2 tileSize() const { return _tileSize; }
  std::vector<TMBTreeRoomStaticTile*> staticTiles;
  std::vector<TMBTreeRoomDynamicTile*> dynamicTiles;
  // The replaceable rule for picking a candidate when no target position is given. Awake sets the
  // middle-first rule, and without a rule GetProperDynamicTileBounds returns false.
  std::function<bool(TMBTreeRoomSpaceBase&, engine::Bounds&)> GetDynamicBounds;

  virtual std::string gridPrefab() const { return ""; }
  virtual int32_t TileMaxWidth() const { return 0; }
  virtual void CreateStaticTiles();
  virtual engine::Bounds AdjustDynamicBounds(const engine::Bounds& box, engine::Vector2 size);
  // Called after the candidate's bounds are set and expected to set both its direction and its
  // ray.
  virtual void AdjustDirection(TMBTreeRoomDynamicTile& tile);

  void Awake() override;

  bool SimulateCreatingDynamicTile(engine::Vector2 size, int32_t& startingTileIdx) const;
  void CreateDynamicTiles(engine::Vector2 size);
  void ClearDynamicTiles();
  void ShowGrid();
  void HideGrid();
  bool GetProperDynamicTileBounds(engine::Bounds& box);
  bool GetDynamicBounds_MiddleFirst(engine::Bounds& box) const;
  bool GetDynamicBounds_LeftFirst(engine::Bounds& box) const;
  bool GetClosestDynamicBounds(const engine::Bounds& target, engine::Bounds& box) const;
  void MakeStaticTileNotEmpty(const engine::Bounds& box);
  void ResetStaticTileAsEmpty();
  bool GetEncapsulateBounds(int32_t startingIndex, engine::Vector2 size, engine::Bounds& box) const;

 protected:
  // Slot centre offset on z and slot height, the probe direction and candidate direction of a variant.
  struct Geometry {
    float zOffset;
    float height;
    engine::Vector3 probe;
    engine::Vector3 candidate;
  };
  // Shared by the surfaces that have slots; called from their CreateStaticTiles.
  void BuildTiles(const Geometry& g);
  // The run of valid slots from `s` for `width`, or empty when the run fails.
  bool RunFits(int32_t s, float width, std::vector<TMBTreeRoomStaticTile*>* run) const;

  engine::Vector2 _tileSize;
};

// Probes upwards from slots one unit high, shifted by -0.75 on z from the collider's centre.
class TMBTreeRoomSpaceFloor : public engine::ComponentOf<TMBTreeRoomSpaceFloor, TMBTreeRoomSpaceBase> {
 public:
  static inline const int32_t tileMaxWidth = 14;
  static inline const int32_t tileMaxHeight = 4;
  std::string _gridPrefab = "Prefabs/Tree/TMB_BG_Mode_Grid_Furniture";
  std::string gridPrefab() const override { return _gridPrefab; }
  int32_t TileMaxWidth() const override { return tileMaxWidth; }
  void CreateStaticTiles() override;
  engine::Bounds AdjustDynamicBounds(const engine::Bounds& box, engine::Vector2) override { return box; }
  void AdjustDirection(TMBTreeRoomDynamicTile& tile) override;
};

// Probes downwards from flat slots in the collider's plane, as its pieces hang below it.
class TMBTreeRoomSpaceCeiling : public engine::ComponentOf<TMBTreeRoomSpaceCeiling, TMBTreeRoomSpaceBase> {
 public:
  static inline const int32_t tileMaxWidth = 14;
  static inline const int32_t tileMaxHeight = 4;
  std::string _gridPrefab = "Prefabs/Tree/TMB_BG_Mode_Grid_MidDeco";
  std::string gridPrefab() const override { return _gridPrefab; }
  int32_t TileMaxWidth() const override { return tileMaxWidth; }
  void CreateStaticTiles() override;
  engine::Bounds AdjustDynamicBounds(const engine::Bounds& box, engine::Vector2) override { return box; }
  void AdjustDirection(TMBTreeRoomDynamicTile& tile) override;
};

// Has 8 slots instead of 14, so a collider of the same width gives wider slots; these are shifted
// by 0.5 on z and probe upwards.
class TMBTreeRoomSpaceRoof : public engine::ComponentOf<TMBTreeRoomSpaceRoof, TMBTreeRoomSpaceBase> {
 public:
  static inline const int32_t tileMaxWidth = 8;
  static inline const int32_t tileMaxHeight = 4;
  std::string _gridPrefab = "Prefabs/Tree/TMB_BG_Mode_Grid_TopDeco";
  std::string gridPrefab() const override { return _gridPrefab; }
  int32_t TileMaxWidth() const override { return tileMaxWidth; }
  void CreateStaticTiles() override;
  engine::Bounds AdjustDynamicBounds(const engine::Bounds& box, engine::Vector2) override { return box; }
  void AdjustDirection(TMBTreeRoomDynamicTile& tile) override;
};

// Has no slots: CreateStaticTiles is empty, so Awake does not throw and the searches for a free
// position find nothing.
class TMBTreeRoomSpaceWall : public engine::ComponentOf<TMBTreeRoomSpaceWall, TMBTreeRoomSpaceBase> {
 public:
  static inline const int32_t tileMaxWidth = 0;
  static inline const int32_t tileMaxHeight = 0;
  void CreateStaticTiles() override {}
  engine::Bounds AdjustDynamicBounds(const engine::Bounds& box, engine::Vector2) override { return box; }
  void AdjustDirection(TMBTreeRoomDynamicTile& tile) override;
};

}  // namespace tmb
