#pragma once

#include <functional>

// The hub of the in-game HUD: chooses the own or the friend's global panel, turns touches on cats,
// furniture, seeds and the sky into the right world-object menu, keeps the panel's figures current
// from the game's events and follows the house's edit modes.

#include <cstdint>
#include <string>

#include "core/event.h"
#include "core/forward.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBCatAI;
class TMBCatProperty;
class TMBControllerCamera;
class TMBFurnitureBase;
class TMBGlobalEventRouter;
class TMBKilnUINavigation;
class TMBSeed;
class TMBSeedProperty;
class TMBUINewGlobalPanel;
enum class TMBGenderType : int32_t;

class TMBControllerUIGlobalUI : public engine::ComponentOf<TMBControllerUIGlobalUI> {
 public:
  // Item ids of the two utilities with a behaviour of their own.
  static constexpr int32_t kBistroId = 10000001;
  static constexpr int32_t kLuckyCatId = 10000002;

  engine::ObjectRef<TMBUINewGlobalPanel> MyPanel, FriendPanel;
  // The menus' controllers on this object, found by type when the controller wakes; each answers
  // "SetParam" with the object its menu opens for. Missing ones are skipped.
  engine::ObjectRef<engine::Component> applianceController, deploymentController,
      deploymentPurchaseController, desireController, farmController, farmSlotController, catController;
  bool isDragging = false;

  TMBControllerUIGlobalUI();
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  TMBUINewGlobalPanel* GlobalPanel() const { return globalPanel_.get(); }
  TMBFurnitureBase* SelectedFurniture() const { return _selectedFurniture.get(); }
  bool ExpPanelShown() const { return _ExpPanelShown; }

  // The cat working at this very piece of furniture, none when no cat works there.
  static TMBCatAI* WorkingCatOf(const TMBFurnitureBase& f);

  void Switch();
  void HideCurrentUIPanel();
  void SelectFurniture(TMBFurnitureBase* f);
  void UnSelectFurniture();
  void SetHelp(int32_t helpVisitCount, int32_t helpCount);
  void ShowExpPanel();
  void HideExpPanel();
  void ToggleExpPanel();
  void ShowMyInfoOnDeployment();
  void HideMyInfoOnDeployment();
  void ShowBistroMenu();
  void ShowBistroOrder();
  void ShowGemShop();
  void ShowMoneyShop();
  void ShowHeartShop();
  void OnClickShowLuckyBox();
  void OnClickDeploymentStartBistro();
  void OnClickDeploymentStartManeki();
  void OnClickUpgradeBistro();
  void MoveCameraToTop();
  void MoveCameraToBottom();
  void EditUserProfile();

  // Router handlers.
  void Evt_CatTouched(TMBCatAI* cat);
  void Evt_FurnitureTouched(TMBFurnitureBase* f);
  void Evt_SeedTouched(TMBSeed* seed);
  void Evt_SkyTouched();
  void Evt_DeploymentStart();
  void Evt_DeploymentTargetChanged(TMBFurnitureBase* prev, TMBFurnitureBase* current, bool showUI);
  void Evt_DeploymentCancel();
  void Evt_DeploymentDone();
  void Evt_FurnitureDragged(TMBFurnitureBase* f);
  void Evt_FurnitureMoved(TMBFurnitureBase* f);
  void Evt_InventoryStoreFurnitureCompleted(TMBFurnitureBase* f);
  void Evt_PurchaseDeploymentStarted(TMBFurnitureBase* f);
  void Evt_PurchaseDeploymentEnded();
  void Evt_ThemeEditStarted(TMBDeployment_State state);
  void Evt_ThemeEditEnded();
  void Evt_ThemeSelected(engine::SceneObject* target);
  void Evt_SeedOpened(int64_t seed, TMBCatProperty* cat, TMBSeedProperty* record);
  void Evt_CloseMenu();
  void Evt_GlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type);
  void Evt_CatOrderStarted(TMBCatAI* cat);
  void Evt_GlobalDialogActivated(engine::SceneObject* dialog);
  void Evt_GlobalDialogDeactivated(engine::SceneObject* dialog);
  void Evt_SceneLoadingAnimationFinished();
  void Evt_MyProfileUpdated();
  void Evt_LevelChanged(int32_t v);
  void Evt_CashChanged(int32_t v);
  void Evt_MoneyChanged(int32_t v);
  void Evt_BirthdayChanged(int32_t v);
  void Evt_MemoChanged(const std::string& v);
  void Evt_GenderChanged(TMBGenderType v);
  void Evt_ExpChanged(int32_t v);
  void Evt_EcoPointChanged(int32_t v);
  void Evt_HeartCntChanged(int32_t n);
  void Evt_MaxHeartCntChanged(int32_t m);
  void Evt_HeartRemainTimeChanged(int32_t s);
  void Evt_HelpVisitCountChanged(int32_t v);
  void Evt_HelpCountChanged(int32_t c);
  void Evt_AllWindowsClose();
  void Evt_ProductShortCutTouched(TMBFurnitureBase* furniture, TMBProductMetaData* ingredient,
                                  TMBFurnitureFarm* recipeFarm, bool choiceAll);
  void Evt_FarmRewarded(TMBFurnitureFarm* farm);
  void Evt_TutorialStarted(int32_t questId, int32_t step);

  // What the controller asks of the tutorial; unset parts answer "no".
  static inline TMBSeam<bool()> tutorialExists{"TMBControllerUIGlobalUI.tutorialExists"};
  static inline TMBSeam<bool()> shouldRestrictHud{"TMBControllerUIGlobalUI.shouldRestrictHud"};
  static inline TMBSeam<bool()> isInteriorShopIntroDialogue{
      "TMBControllerUIGlobalUI.isInteriorShopIntroDialogue"};
  static inline TMBSeam<bool()> isCatFurnitureDialogueStep{
      "TMBControllerUIGlobalUI.isCatFurnitureDialogueStep"};
  static inline TMBSeam<bool()> isRecruitmentPostSaveDialogue{
      "TMBControllerUIGlobalUI.isRecruitmentPostSaveDialogue"};
  // The argument of "ResumeProductSelection", sent to the farm slot menu's controller.
  struct ProductResume {
    TMBFurnitureFarm* farm = nullptr;
    bool choiceAll = false;
  };
  bool IngredientReturnPending() const { return static_cast<bool>(ingredientHarvestReturn); }

 private:
  template <class F>
  void EachHandler(F&& f);
  void OpenMenu(TMBKilnUINavigation* menu, engine::Component* controller, TMBFurnitureBase* f,
                bool animate = true);
  void OpenPlacementMenu(TMBFurnitureBase* current);
  void SendToControllers(const char* message);
  TMBControllerCamera* MainCameraController() const;
  int32_t HeartSeconds() const;
  void DropIngredientReturn();
  void OpenFarmMenu(TMBFurnitureBase* farm, bool animate, std::function<void()> after = nullptr);

  engine::ObjectRef<TMBFurnitureFarm> ingredientHarvestFarm;
  int32_t ingredientHarvestItem = 0;
  std::function<void()> ingredientHarvestReturn;

  TMBGlobalEventRouter* _router = nullptr;
  engine::ObjectRef<TMBUINewGlobalPanel> globalPanel_;
  engine::ObjectRef<TMBFurnitureBase> _selectedFurniture, _bistroFurniture, _manekiFurniture;
  bool _isPurchaseDeployMode = false, _isThemeEditMode = false, _ExpPanelShown = false;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
