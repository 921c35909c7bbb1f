#pragma once

// The edit mode's room theme and tree theme drags.

#include "world/edit/deploy_furniture.h"

namespace tmb {

// A room's record as the room theme drag last found it, and what the drag under way did to it.
struct TMBThemeDeployData {
  TMBTreeRoomProperty property;
  bool changed[3] = {false, false, false};
  bool highlighted[3] = {false, false, false};
  explicit TMBThemeDeployData(const TMBTreeRoomProperty& p) : property(p) {}
  int64_t GetThemePartGuid(int32_t type) const {
    return type >= 0 && type < 3 ? property.GetId(Part(type)) : -1;
  }
  int32_t GetThemePartItemId(int32_t type) const {
    return type >= 0 && type < 3 ? property.GetItemId(Part(type)) : -1;
  }
  bool IsMe(int64_t rguid) const { return property.rguid == rguid; }

 private:
  static RoomThemePartType Part(int32_t t) { return static_cast<RoomThemePartType>(t); }
};

// The room theme drag: a theme out of the bar tried on the rooms it passes, or one room's part
// swapped with another's.
class TMBControllerDeployTheme {
 public:
  static constexpr const char* AudioFurnitureMoved = "Sounds/sfx/SFX_Furniture_Stop";
  static TMBControllerDeployTheme& instance();

  void Initialize() { UpdateDeployData(); }
  void UpdateDeployData();
  void HandleThemeDragOccured(const std::shared_ptr<TMBThemeDragInfo>& info);
  void HandleThemeDragStarted(engine::SceneObject* model, const std::shared_ptr<TMBThemeDragInfo>& info);
  void HandleThemeDragged(engine::SceneObject* model, const std::shared_ptr<TMBThemeDragInfo>& info);
  void HandleThemeDragEnded(engine::SceneObject* model, const std::shared_ptr<TMBThemeDragInfo>& info);
  void HandleThemePurchaseModeStarted() {}
  void HandleThemePurchaseModeEnded() { UpdateDeployData(); }
  void HandleThemeReturnFromInventory(engine::SceneObject*) { UpdateDeployData(); }
  void HandleThemeMovetoInventory(int64_t) { UpdateDeployData(); }
  bool IsMapChanged() const;
  const std::vector<TMBThemeDeployData>& deployData() const { return dDatas; }

  static engine::Bounds AdjustBound(int32_t type, engine::Bounds box);

 private:
  TMBThemeDeployData* Data(TMBTreeRoom* room);
  void SetHighlighted(TMBTreeRoom* room, int32_t type, bool on);
  void SetChanged(TMBTreeRoom* room, int32_t type, bool on);
  bool IsChanged(TMBTreeRoom* room, int32_t type);
  static bool SameItemId(const TMBTreeRoomProperty& p, const TMBThemeDragInfo& info);
  static void SetThemeDragStartPosition(engine::SceneObject* model, const TMBThemeDragInfo& info);
  void InitTree();
  bool Matches(TMBTreeRoom* room, engine::SceneObject* model, const TMBThemeDragInfo& info) const;
  // Gives the rooms the model has left their own theme back (and `from` its own, for a swap); true
  // while a room it still covers wears the dragged theme.
  bool RevertLeftRooms(TMBTreeRoom* from, engine::SceneObject* model, const TMBThemeDragInfo& info);
  // The first room the model covers that may take the dragged theme.
  TMBTreeRoom* NextRoom(TMBTreeRoom* from, engine::SceneObject* model, const TMBThemeDragInfo& info);
  void FromInvenDragged(engine::SceneObject* model, const TMBThemeDragInfo& info);
  void NormalDragged(engine::SceneObject* model, const TMBThemeDragInfo& info);
  void PurchaseDragged(engine::SceneObject* model, const TMBThemeDragInfo& info);

  engine::ObjectRef<TMBTreeRoom> currentRoom;
  std::vector<TMBThemeDeployData> dDatas;
};

// The tree's own theme: tried for purchase, taken out of the inventory, saved on its own.
class TMBControllerDeployTree {
 public:
  static TMBControllerDeployTree& instance();
  void Initialize() {}
  void Enter(TMBDeployment_State state);
  void Exit() { tryingToPurchase = nullptr; }
  void HandleTreeThemeTryPurchase(const TMBShopData* shopData);
  void HandlePurchaseResult(const M_RpyBuyItem* reply);
  void HandleTreeThemePurchaseCancel();
  void HandleTreeThemeBringOutFromInventory(int32_t themeId);
  void HandleUpdateTreeTheme(const M_RpyUpdateTreetheme* reply);
  void HandleDeploymentDone() {}
  TMBDeployment_State state() const { return _state; }

 private:
  TMBDeployment_State _state = TMBDeployment_State::None;
  const TMBShopData* tryingToPurchase = nullptr;
  // The worn theme before a bring-out or a bought theme's update, put back when the server refuses it.
  int32_t beforeBringOut_ = 0;
  bool bringOutPending_ = false;
};

}  // namespace tmb
