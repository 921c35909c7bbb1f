#pragma once

// The edit mode's scene component and the keeper of the layout as last saved.

#include "world/edit/deploy_theme.h"

namespace tmb {

// The layout as last saved: sends what changed when the edit mode is saved (or something was bought)
// and puts the house back on cancel. Only the pieces and rooms the server knows take part.
class TMBDeploymentSnapshot : public engine::ComponentOf<TMBDeploymentSnapshot> {
 public:
  std::vector<TMBFurniturePropertySnapshot> furnitureSnapshot;
  std::vector<TMBRoomPropertySnapshot> roomSnapshot;
  bool isFurnitureChanged = false;
  bool isThemeChanged = false;

  void Awake() override;
  void OnDestroy() override;

  static bool HasFurniturePositionChange(const TMBFurnitureProperty& p,
                                         const TMBFurniturePropertySnapshot* s);
  // What the next save would send: each changed piece as it stands now.
  std::vector<TMBFurniturePropertySnapshot> FurnitureChanges() const;

 private:
  void ClearSnapshot();
  void CreateFurnitureSnapshot();
  void CreateRoomSnapshot();
  void TakeSnapshot();
  void AddNewToSnapshot();
  const TMBFurniturePropertySnapshot* Find(const TMBFurnitureProperty& p) const;
  const TMBRoomPropertySnapshot* FindRoom(int64_t rguid) const;
  bool UpdateFurnitures();
  // False when changed rooms could not be sent.
  bool UpdateRooms();
  void CancelDeployment();
  void CancelFurnitures();
  void CancelRooms(const std::vector<TMBRoomPropertySnapshot>& to);
  static bool DeployFurniture(const TMBFurniturePropertyPtr& p);
  void EnableCancelButton();
  void DisableCancelButton();
  void ShowCancelFor(bool changed);
  void SaveAndRetake(bool sort);

  void OnSceneLoadingEnded();
  void OnDeploymentStart() { ShowCancelFor(isFurnitureChanged); }
  void OnDeploymentDone() { SaveAndRetake(true); }
  void OnDeploymentCancel() { CancelDeployment(); }
  void OnThemeEditStarted(TMBDeployment_State) { ShowCancelFor(isThemeChanged); }
  void OnThemeEditEnded() { ShowCancelFor(isFurnitureChanged); }
  void OnMapUpdated() { SaveAndRetake(false); }
  void OnRetakeOnly() { AddNewToSnapshot(); }
  void OnFurnitureMoved(TMBFurnitureBase* f);
  void OnFurnitureSpawnedCompleted(TMBFurnitureBase* f, TMBDeployment_State state);
  void OnReturnFurnitureCompleted(int32_t);
  void OnStoreFurnitureCompleted(TMBFurnitureBase*);
  void OnThemeMapChanged();
  void OnRoomThemeReply(const M_RpyUpdateRoomtheme* reply);
  void OnFurnitureSaveReply(const M_RpyUpdateFurniture* reply);

  TMBGlobalEventRouter* router = nullptr;
  // The rooms as they were when their last save left, to restore if the server refuses it.
  std::vector<std::vector<TMBRoomPropertySnapshot>> pendingRoomSaves_;
  // The furniture as it stood before each save still awaiting its reply.
  std::vector<std::vector<TMBFurniturePropertySnapshot>> pendingFurnitureSaves_;
  // A layout save held back (an earlier one still awaits its reply) is kept to be sent again.
  bool furnitureSaveOwed_ = false;
  TMBSubscriptions subscriptions_;
};

// The single entry to and exit from the edit mode, on the controllers object.
class TMBControllerDeployment : public engine::ComponentOf<TMBControllerDeployment> {
 public:
  TMBControllerDeployment();
  void Awake() override;
  void OnDestroy() override;

  void StartDeployment(TMBFurnitureBase* f, TMBDeployment_State state);
  void OnClickDeployBtnFromGlobalUI();
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  void Initialize();
  void OnClickDeploymentDone();
  void OnClickDeploymentCancel();
  void EndDeployment();
  bool IsDeploymentAvailable(RoomPartType type, int32_t size);
  int32_t GetMaxSizeInDeployMode(RoomPartType type);

 private:
  void RegisterEvents();
  void UnRegisterEvents();
  void OnFurnitureSpawned(TMBFurnitureBase* f, TMBDeployment_State state);
  void OnFurnitureLongTouched(TMBFurnitureBase* f);
  void OnDeploymentStart() { RegisterEvents(); }
  void OnThemeEditStarted(TMBDeployment_State state);
  void OnThemeEditEnded();
  void OnTreeEditStarted(TMBDeployment_State state);
  void OnTreeEditEnded();
  void OnGlobalMenuButtonClick(TMBUIGlobalMenuButton_Types button);
  void OnFurnitureDragStarted(TMBFurnitureBase* f);
  void OnStoreBuyingTransactionEnded(const M_RpyBuyItem* reply);
  void OnPurchaseDeploymentCanceled(TMBFurnitureBase* f);
  void OnMoveButtonPressed(TMBFurnitureBase* f);
  void OnUIInventoryStoreFurniture(TMBFurnitureBase* f);
  void OnTouched(TMBFurnitureBase* f) { TMBControllerDeployFurniture::instance().HandleTouchFurniture(f); }
  void OnDragged(TMBFurnitureBase* f) { TMBControllerDeployFurniture::instance().HandleFurnitureDragged(f); }
  void OnDragEnded(TMBFurnitureBase* f) {
    TMBControllerDeployFurniture::instance().HandleFurnitureDragEnded(f);
  }
  void OnDragOccured(int32_t kind, int32_t itemId) {
    TMBControllerDeployFurniture::instance().HandleFurnitureDragOccured(static_cast<FurnitureType>(kind),
                                                                        itemId);
  }
  void OnDeployMore(TMBFurnitureBase* f) { TMBControllerDeployFurniture::instance().HandleDeployMore(f); }
  void OnRepurchaseCancel() { TMBControllerDeployFurniture::instance().HandleRepurchaseCancel(); }
  void OnSkyTouched() { TMBControllerDeployFurniture::instance().LooseFocus(); }
  void OnThemeDragOccured(const std::shared_ptr<TMBThemeDragInfo>& info) {
    TMBControllerDeployTheme::instance().HandleThemeDragOccured(info);
  }
  void OnThemeDragStarted(engine::SceneObject* m, const std::shared_ptr<TMBThemeDragInfo>& info) {
    TMBControllerDeployTheme::instance().HandleThemeDragStarted(m, info);
  }
  void OnThemeDragged(engine::SceneObject* m, const std::shared_ptr<TMBThemeDragInfo>& info) {
    TMBControllerDeployTheme::instance().HandleThemeDragged(m, info);
  }
  void OnThemeDragEnded(engine::SceneObject* m, const std::shared_ptr<TMBThemeDragInfo>& info) {
    TMBControllerDeployTheme::instance().HandleThemeDragEnded(m, info);
  }
  void OnThemePurchaseModeStarted() { TMBControllerDeployTheme::instance().HandleThemePurchaseModeStarted(); }
  void OnThemePurchaseModeEnded() { TMBControllerDeployTheme::instance().HandleThemePurchaseModeEnded(); }
  void OnThemeReturnFromInventory(engine::SceneObject* o) {
    TMBControllerDeployTheme::instance().HandleThemeReturnFromInventory(o);
  }
  void OnThemeMoveToInventory(int64_t guid) {
    TMBControllerDeployTheme::instance().HandleThemeMovetoInventory(guid);
  }
  void OnTreeThemeTryPurchase(TMBShopData* row) {
    TMBControllerDeployTree::instance().HandleTreeThemeTryPurchase(row);
  }
  void OnTreeThemePurchaseCancel();
  void OnUIInventoryReturnTreeTheme(int32_t themeId);
  void OnUpdateTreeTheme(const M_RpyUpdateTreetheme* reply) {
    TMBControllerDeployTree::instance().HandleUpdateTreeTheme(reply);
  }
  void CloseOwnPopup();

  TMBGlobalEventRouter* router = nullptr;
  bool registered_ = false;
  TMBSubscriptions subscriptions_;
  // set aside while the edit mode is open
  TMBSubscriptions longTouch_;
  // the edit mode's own, held while it is open
  TMBSubscriptions editSubscriptions_;
};

}  // namespace tmb
