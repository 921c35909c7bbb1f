#pragma once

// The player's cats in the house: the behaviour component of a cat with its visible model, and the
// controller that makes the cats once their list has arrived, spreads them over the rooms and puts
// the cats on an order back at their appliance.
//
// Kept free of the master tables' headers so that the files seeing the protocol can include it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBCatProperty;
class TMBGlobalCatContainer;
class TMBGlobalEventRouter;
class TMBTreeRoom;
class TMBWayPoints;
class TMBFurnitureBase;

// The cat's look: the model object under the cat.
class TMBCatView : public engine::ComponentOf<TMBCatView> {
 public:
  std::shared_ptr<TMBCatProperty> property;
};

class TMBCatAI : public engine::ComponentOf<TMBCatAI> {
 public:
  enum class State { Normal = 0, Lethargy = 1, NoAct = 2, State_Max = 3 };
  enum class WorkingPhase { None = 0, Move = 1, Working = 2 };

  static inline const float moveSpeedFactor_Normal = 1.0f;
  static inline const float moveSpeedFactor_Work = 1.8f;

  std::shared_ptr<TMBCatProperty> property;
  engine::ObjectRef<TMBCatView> catView;
  engine::ObjectRef<TMBTreeRoom> currentRoom;
  engine::ObjectRef<TMBTreeRoom> targetRoom;  // none unless changing floor
  engine::ObjectRef<TMBFurnitureBase> workingFurniture;
  WorkingPhase workingPhase = WorkingPhase::None;
  State state = State::Normal;
  float moveSpeedFactor = moveSpeedFactor_Normal;
  bool isSelected = false;
  bool isAnimationLoaded = false;
  // The container the cat is registered with; it forgets the cat when the cat goes.
  engine::ObjectRef<TMBGlobalCatContainer> container;

  TMBCatAI() = default;
  TMBCatAI(const TMBCatAI& o);
  ~TMBCatAI() override;
  void Awake() override;
  void OnDestroy() override;

  int32_t wayPoint() const { return _wayPoint; }
  // The model's object, or nullptr once it has gone.
  engine::SceneObject* ViewObject() const;
  // Enters the room (on its way point `index`, or at the room's own place when it has none).
  void SetRoom(TMBTreeRoom* room, int32_t index);
  // Places the cat on that way point of its current room; false (and nothing moved) for a point the
  // room does not have.
  bool SetWayPoint(int32_t index);

  // Whether `cat` is a cat that exists now (events may carry a pointer to one already gone).
  static bool IsLive(const TMBCatAI* cat);

 private:
  int32_t _wayPoint = -1;
};

class TMBControllerCat : public engine::ComponentOf<TMBControllerCat> {
 public:
  std::string catPrefabPath = "Prefabs/Cat/Cat_Base";
  std::string catViewName = "CatView";
  std::string catLayerName = "Cat";
  // Way points made for a room whose template brings none: a row across the floor.
  int32_t wayPointCount = 12;
  float wayPointHalfWidth = 3.0f;
  engine::Vector3 workingOffset{0, 0, -0.25f};

  void Awake() override;

  // Makes a cat object for every record that is not stored and has none yet, registers it, puts the
  // cats into the rooms, restores their orders and fires evt_CatListLoadingEnded (always, once).
  void CreateCats();
  // One cat object for the record, registered with nothing; nullptr without a record.
  TMBCatAI* CreateCat(const std::shared_ptr<TMBCatProperty>& record);
  // Spreads the house's cats over its unlocked rooms, each on a free way point of its room.
  void DistributeCats();
  // Cats on an order go back to an appliance of the order in the house, working.
  void RestoreCatOrders();

  // The room's way points, made first when the room has none.
  TMBWayPoints* PrepareWayPoints(TMBTreeRoom& room) const;

 private:
  std::vector<TMBCatAI*> HouseCats() const;
  TMBGlobalEventRouter* router_ = nullptr;
};

// The index of the way point nearest `position` (the first of equals); 0 for a room without points.
int32_t NearestWayPoint(const TMBWayPoints& points, engine::Vector3 position);

// The network front's createCats hook: the controllers object's cat controller makes the cats; without
// one the error is logged and the loading still goes on.
void CreateCatsOfScene();

// Fills the player state's links about cats (behaviour of an object, record of a cat, destroying one).
void InstallCatWorldLinks();

}  // namespace tmb
