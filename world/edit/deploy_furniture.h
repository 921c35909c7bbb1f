#pragma once

// The edit mode's furniture placement with its room searches, and the helpers that hide furniture,
// switch grids and say what may be bought into place.

#include "world/edit/deployment.h"

namespace tmb {

// Moves every furniture out of sight (theme and tree editing) and back.
class TMBFurnitureShowHideController {
 public:
  static inline const engine::Vector3 HideFurniturePosition{0, -100, 0};
  static void HideAllFurnitures();
  static void ShowAllFurnitures();
  static bool IsHidden(const TMBFurnitureBase* f);

 private:
  static std::map<const TMBFurnitureBase*, engine::Vector3>& positions();
};

class TMBGridController {
 public:
  static void TurnOnGrid(RoomPartType type);
  static void TurnOffGrid(RoomPartType type);
  static void TurnOffAllGrid();
};

class TMBPurchaseCondition {
 public:
  static bool IsPurchaseAvailable(ItemType type) {
    return type == ITEM_TYPE_APPLIANCE || type == ITEM_TYPE_DECORATION;
  }
  static std::vector<FurnitureType> PurchaseAvailableType() {
    return {FURNITURE_TYPE_APPLIANCE, FURNITURE_TYPE_DECORATION};
  }
};

// Room searches over a bare deployment record; neither attaches the record to the room found.
class TMBRoomFinder {
 public:
  static bool FindClosestRoomWithCamera(TMBTreeRoom*& room, TMBFurnitureDeployment& d);
  static bool FindOnBottomRoom(TMBTreeRoom*& room, TMBFurnitureDeployment& d);
};

// The same searches for a piece, which they also attach to the room and give its new location.
class TMBRoomSpaceFinder {
 public:
  static bool FindPositionClosestTarget(TMBFurnitureBase* target, TMBFurnitureBase* f);
  static bool FindClosestRoomWithCamera(TMBFurnitureBase* f);
  static bool FindOnBottomRoom(TMBTreeRoom*& room, TMBFurnitureDeployment& d) {
    return TMBRoomFinder::FindOnBottomRoom(room, d);
  }
};

// The edit-mode bar, reached by name on its scene object (the interface binder's
// deploymentInvenList), and only while the edit mode is open.
struct TMBDeployInvenUI {
  static void Update();
  static void Show();
  static void Hide();
  static void Rollback();
  static void SetAndUpdateDefaultSubTab();
  static void SetShowHideHooker(bool hook);
  static void SetCancelButtonEnable(bool enable);
  static void SetTryingToBuyTreeTheme(const TMBShopData* row);
};

// The furniture side of the edit mode; a plain object the edit mode controller calls.
class TMBControllerDeployFurniture {
 public:
  static TMBControllerDeployFurniture& instance();

  TMBFurnitureBase* current() const;
  TMBDeployment_State state() const { return _state; }
  bool FurnitureTouchSkipHooker() const { return _furnitureTouchSkipHooker; }
  bool DisableTouchHooker() const { return _disableTouchHooker; }

  bool Enter(TMBFurnitureBase* f, TMBDeployment_State state);
  void Initialize();
  void ReEnter() { _state = TMBDeployment_State::Edit; }
  void Exit();
  void HandleDeploymentDone();
  void HandleDeploymentCancel();
  void HandleDeploymentStartGlobalMenu() { _state = TMBDeployment_State::Edit; }
  void HandleTouchFurniture(TMBFurnitureBase* f);
  void HandleFurnitureDragOccured(FurnitureType kind, int32_t itemId);
  void HandleFurnitureDragStarted(TMBFurnitureBase* f);
  void HandleFurnitureDragged(TMBFurnitureBase* f);
  void HandleFurnitureDragEnded(TMBFurnitureBase* f);
  void HandlePurchaseResult(const M_RpyBuyItem* reply);
  void HandlePurchaseCancel(TMBFurnitureBase* f);
  void HandleDeployMore(TMBFurnitureBase* f);
  void HandleRepurchaseCancel() {
    _repurchaseAskedItem = 0;
    _state = TMBDeployment_State::Edit;
  }
  // The repurchase question for the item deploy-more asked about has opened.
  void EnterRepurchase(int32_t itemId);
  void HandleStoreFurniture(TMBFurnitureBase* f);
  void LooseFocus();
  bool IsDeploymentAvailable(RoomPartType type, int32_t requiredSize);
  int32_t GetMaxSizeInDeployMode(RoomPartType type);

  // Rebuilds the rooms' free places for `f`'s size and part, every other piece counted.
  static void RefreshRooms(TMBFurnitureBase* f);

 private:
  bool ReadyToEnter(TMBFurnitureBase* f);
  bool ChangeTarget(TMBFurnitureBase* f);
  static void ChangeGrid(TMBFurnitureBase* f);
  static bool FindRoomPosition(TMBFurnitureBase* target, TMBFurnitureBase* f);
  void PurchaseProc(const M_RpyBuyItem* reply);
  void RepurchaseProc(const M_RpyBuyItem* reply);
  void PlayDelaySpawned(TMBFurnitureBase* f);
  void OnBringOut(TMBFurnitureBase* f, bool decoration);
  void Quit();
  void OccupyCurrent();
  static void EcoReward(TMBFurnitureBase* f);
  static void Discard(TMBFurnitureBase* f, bool record);

  engine::ObjectRef<TMBFurnitureBase> current_;
  TMBDeployment_State _state = TMBDeployment_State::None;
  bool _furnitureTouchSkipHooker = false;
  bool _disableTouchHooker = false;
  int32_t _repurchaseAskedItem = 0;
};

}  // namespace tmb
