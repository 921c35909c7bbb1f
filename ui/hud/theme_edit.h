#pragma once

// Theme editing in the edit mode: one selected room part (roof, wall or floor tile) at a time, shown
// highlighted with its menu over it. From the menu the player buys another copy, puts the theme into
// the inventory (the room then wears the default theme) or drags it to another room; a theme chosen
// in the shop is first previewed on the room nearest the camera, and bought on confirmation; a theme
// brought out of the inventory goes onto the nearest room that wears something else.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "enums/common.tmb.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBGlobalEventRouter;
class TMBShopData;
class TMBThemeDragInfo;
class TMBTree;
class TMBTreeRoom;
class TMBUIThemeDeploymentMenu;
class M_RpyBuyItem;

class TMBControllerUIEditTheme : public engine::ComponentOf<TMBControllerUIEditTheme> {
 public:
  using BeginProxy = std::function<void()>;

  engine::ObjectRef<engine::SceneObject> uiInformation;
  engine::ObjectRef<TMBUIThemeDeploymentMenu> uiPlaceHolderThemeMenu;
  float floorOffsetY = -1.2f, wallOffsetY = -0.25f, roofOffsetY = 1.3f;
  BeginProxy BeginProcess;
  static constexpr const char* AudioFurnitureMoveToInventory = "Sounds/sfx/SFX_Furniture_In";
  static constexpr const char* AudioFurnitureSelected = "Sounds/sfx/SFX_Furniture_Select";
  static constexpr const char* AudioFurnitureSpawned = "Sounds/sfx/SFX_Furniture_Place";

  // The room theme previewed for purchase; 0 when none.
  static int32_t TryToPurchase() { return _tryToPurchase; }

  void Awake() override;
  // The menu is handed over after creation; its buttons are bound here.
  void Start() override;
  void OnDestroy() override;

  TMBTree* tree();
  TMBTreeRoom* currentRoom() const { return _currentRoom.get(); }
  RoomThemePartType currentRoomPart() const { return _currentRoomPart; }
  bool PurchaseConfirmed() const { return _purchaseConfirm; }

  void OnClickThemeTryPurchase();
  void OnClickThemeMoveToInventory();
  void OnPressThemeMove();
  void OnClickThemePurchaseConfirm();
  void OnClickThemePurchaseCancel();

 private:
  void Evt_ThemeEditStarted(TMBDeployment_State state);
  void EndProcess();
  void Evt_DeploymentCancel();
  void Evt_ThemeTouched(int32_t floorNum, int64_t guid, int32_t part, engine::SceneObject* target);
  void Evt_ThemeMoved(const std::shared_ptr<TMBThemeDragInfo>& info);
  void Evt_ThemeBuyConfirmed(TMBShopData* row);
  void Evt_StoreBuyingTransactionEnded(const M_RpyBuyItem* reply);
  void Evt_UIInventoryReturnFurniture(int32_t itemId);
  void Evt_PopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  void Evt_GlobalDialogActivated(engine::SceneObject*);
  void Evt_GlobalDialogDeactivated(engine::SceneObject*);

  void ReadyToBegin() { _purchaseConfirm = false; }
  void GoToEditMode(RoomThemePartType part);
  void GoToInvenMode(int32_t itemId, bool delay);
  void GoToPurchaseMode(int32_t itemId);
  void OnBuyingThemeCompleted();
  // The purchase is not made: the preview comes off the room and editing goes on.
  void TakeBackPreview();
  bool FindRoomHasDifferentTheme(RoomThemePartType kind, int32_t itemId);
  bool AllRoomsHaveSameTheme(int32_t itemId, RoomThemePartType kind);
  void SelectClosestToCamera();
  TMBTreeRoom* RoomByNumber(int32_t floorNum);
  void Highlight(TMBTreeRoom* room, RoomThemePartType part);
  static void ClearRoom(TMBTreeRoom* room);
  void AdjustMenuPosition(RoomThemePartType part);
  void UpdateThemeMenu();
  void FireSelected();
  void HideMenu();
  void RegisterThemeTouched();
  void UnRegisterThemeTouched();
  int32_t GetEcoPoint(int64_t guid, RoomThemePartType part);
  // The guid of the last unworn copy of the item in the inventory for the part kind; 0 when none.
  static int64_t LastFreeCopy(int32_t itemId, RoomThemePartType kind);
  void NotifySavedInInventory();

  TMBGlobalEventRouter* _router = nullptr;
  engine::ObjectRef<TMBTree> _tree;
  engine::ObjectRef<TMBTreeRoom> _currentRoom;
  RoomThemePartType _currentRoomPart = ROOMTheme_PARTTYPE_MAX;
  TMBDeployment_State _currentState = TMBDeployment_State::None;
  static inline int32_t _tryToPurchase = 0;
  int32_t _returnFromInven = 0;
  bool _purchaseConfirm = false;
  bool touchRegistered_ = false;
  TMBSubscriptions subscriptions_;
  // while a theme is being placed
  TMBSubscriptions themeTouched_;
};

}  // namespace tmb
