#pragma once

// The cat menu over a touched cat of the own house: the cat's information panel (name, level, what
// its hobby order has left) with a row of up to three buttons under it: a mini game, dress-up (once
// the beauty shop is open) and a hobby at the cat's hobby appliance (when the house has one). The
// buttons' actions go to the game's global controllers by name.

#include <cstdint>
#include <string>
#include <vector>

#include "core/seam.h"
#include "core/subscriptions.h"
#include "data/state/reckonings.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "ui/hud/base_menu.h"

namespace tmb {

class TMBCatAI;
class TMBCatProperty;
class TMBGlobalCatSkillContainer;
class TMBGlobalEventRouter;
class TMBKilnUIHudGraphic;
class TMBKilnUINavigation;
class TMBUICatPassiveSkillIndicator;

struct TMBCatOrderMetaData;

// The card beside a touched cat: its name, hobby, level and the experience it still needs, its passive
// skills, the running order with what it brings, its item buffs, and while the order runs the time
// left with the gem price to finish it at once and the cancel; when the house lacks the cat's hobby
// appliance, which one, with a shortcut to place one from the inventory.
class TMBUICatInfoPanel : public engine::ComponentOf<TMBUICatInfoPanel> {
 public:
  static constexpr float smallBgHeight = 231;
  static constexpr float bigBgHeight = 418;
  static constexpr float defaultCashFactor = 0.00167f;
  static constexpr int32_t MaxCatLevel = 10;

  // What the panel asks of other layers: the tutorial's finish-hobby step, and the shortcut that opens
  // the inventory at an appliance.
  struct Seams {
    static inline TMBSeam<bool()> isFinishCatHobbyStep{"TMBUICatInfoPanel.seams.isFinishCatHobbyStep"};
    static inline TMBSeam<void(engine::SceneObject* control, const std::string& key)> onTutorialClick{
        "TMBUICatInfoPanel.seams.onTutorialClick"};
    static inline TMBSeam<void(int32_t applianceId)> openInventoryAt{
        "TMBUICatInfoPanel.seams.openInventoryAt"};
  };

  engine::ObjectRef<TMBKilnUINavigation> navigation;
  engine::ObjectRef<TMBKilnUIHudGraphic> titleLabel, hobbyLabel, skillLabel, skillMaxLevelLabel, levelLabel,
      expLabel, coolTimeLabel, cashLabel, descLabel, progressHobbyNameLabel, rewardMoneyLabel, rewardExpLabel,
      rewardCatExpLabel, expProgressBar, applianceIcon, bg;
  engine::ObjectRef<engine::SceneObject> coolTimeObj, requireApplianceObj;
  engine::ObjectRef<engine::SceneObject> immediateComplete, cancelOrder, shortCut;
  float _refreshInterval = 1;
  float _refreshTimer = 0;
  bool _isDirty = false;
  int32_t _needCashCount = 1;
  float _cashFactor = defaultCashFactor;
  int32_t displayedApplianceId = 0;

  void Start() override;
  void Update() override;

  // The panel's parts in code, as its template lays them out.
  static TMBUICatInfoPanel* Build(engine::SceneObject* parent);

  void SetCat(TMBCatAI* cat);
  TMBCatAI* Cat() const { return cat_.get(); }
  // During the tutorial only the immediate completion may stay usable.
  void RestrictTutorialInput(bool restricted, bool allowImmediateCompletion);
  engine::SceneObject* ImmediateCompleteControl() const { return immediateComplete.get(); }

  void OnImmediatelyComplete();
  void OnCancelOrder();
  void OnShortCut();
  void OnClickClose();

  // What the labels show now.
  std::string ShownName() const;
  std::string ShownLevel() const;
  static std::string Shown(const engine::ObjectRef<TMBKilnUIHudGraphic>& label);
  bool CoolTimeShown() const;
  bool ApplianceShown() const;
  TMBUICatPassiveSkillIndicator* SkillIndicator() const { return _skillIndicator.get(); }

 private:
  void Redraw();
  TMBCatProperty* Record() const;
  engine::ObjectRef<TMBCatAI> cat_;
  engine::ObjectRef<TMBUICatPassiveSkillIndicator> _skillIndicator;
  std::string shownName_;
  int32_t shownLevel_ = -1;
  double shownCoolTime_ = -1;
  int32_t shownOrder_ = -1;
};

class TMBUICatMenu : public engine::ComponentOf<TMBUICatMenu, TMBUIBaseMenu> {
 public:
  static constexpr const char* CatButtonTemplatePath = "Prefabs/UI/Global/TMBUIGlobalUICatMenuButton";
  static inline const engine::Vector3 catInfoPanelPosOffset{0, -50, 0};
  static inline const engine::Vector2 catInfoPanelSize{395, 360};

  std::string catInfoTemplatePath = "Prefabs/UI/Cat/TMBUICatInfoPanel";
  engine::ObjectRef<TMBCatAI> cat;
  engine::ObjectRef<TMBUICatInfoPanel> catInfoPanel;
  engine::ObjectRef<engine::SceneObject> HobbyControl;
  bool dirtyFlag = true;
  bool isExistAppliance = false;

  void Awake() override;
  void OnDestroy() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  void SetCat(TMBCatAI* c);
  void Refresh() { dirtyFlag = true; }
  engine::SceneObject* ImmediateCompleteControl() const;

  bool InitializeControls(std::vector<ButtonInfo>& out) override;
  void CreateInfoPanel() override;
  void CalculateControlDistribution() override;
  engine::SceneObject* CreateButton(int index, const std::string& label, IconType icon,
                                    const std::string& functionName,
                                    ButtonTrigger trigger = ButtonTrigger::OnClick) override;
  engine::Vector3 GetCameraOffset() override { return {0, 0.5f, 0}; }

 private:
  bool Workable() const;
  void OnCatChanged(TMBCatProperty* property);
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBControllerUICatMenu : public engine::ComponentOf<TMBControllerUICatMenu> {
 public:
  engine::ObjectRef<TMBUICatMenu> uiPlaceHolder;
  // The cat menu of a visited friend's house, which the same controller serves.
  engine::ObjectRef<TMBUICatMenu> visitPlaceHolder;

  TMBControllerUICatMenu();
  TMBControllerUICatMenu(const TMBControllerUICatMenu& o);
  void Awake() override;
  void OnDestroy() override;

  void SetParam(TMBCatAI* cat);
  void OpenMiniGameUIOnClick();
  void OpenMakeupUIOnClick();
  void OpenHobbyUIOnClick();

 private:
  void Answer();
  void ToGlobalControllers(const char* operation);
  // The menu on screen: the visit's while it shows, else the own house's.
  TMBUICatMenu* ShownMenu() const;
  void OnFriendlyChanged(TMBCatProperty* property, int32_t change);
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
