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
  void HandleRepurchaseCancel() { _state = TMBDeployment_State::Edit; }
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
};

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
  // The worn theme before a bring-out, put back when the server refuses it.
  int32_t beforeBringOut_ = 0;
  bool bringOutPending_ = false;
};

// The layout as last saved: sends what changed when the edit mode is saved (or something was bought)
// and puts the house back on cancel. Only the pieces and rooms the server knows take part.
class TMBDeploymentSnapshot : public engine::ComponentOf<TMBDeploymentSnapshot> {
 public:
  std::vector<TMBFurniturePropertySnapshot> furnitureSnapshot;
  std::vector<TMBRoomPropertySnapshot> roomSnapshot;
  bool isFurnitureChanged = false;
  bool isThemeChanged = false;

  std::string TypeName() const override { return "TMBDeploymentSnapshot"; }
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
  const TMBFurniturePropertySnapshot* Find(const TMBFurnitureProperty& p) const;
  const TMBRoomPropertySnapshot* FindRoom(int64_t rguid) const;
  bool UpdateFurnitures();
  void UpdateRooms();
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
  void OnRetakeOnly() { TakeSnapshot(); }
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
  std::string TypeName() const override { return "TMBControllerDeployment"; }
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
