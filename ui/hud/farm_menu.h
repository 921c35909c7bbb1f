#pragma once

// The farm's menu over a touched farm: a production panel with the farm's name and level, ten slot
// buttons in two rows, the start and choose-all buttons and a bottom area that shows the gem price of
// finishing the ticked slots now. The views only draw; the farm controllers on the menu's
// `Controller` object decide what a touch does (farm_controllers.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/buffs.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "enums/common.tmb.h"
#include "ui/hud/base_menu.h"

namespace tmb {

class TMBFurnitureFarmSlot;
class TMBKilnUIHudGraphic;
class TMBKilnUINavigation;
class TMBUICatPassiveSkillIndicator;
enum class FarmRewardStatus : int32_t;

class TMBUIFarmSlotButton : public engine::ComponentOf<TMBUIFarmSlotButton> {
 public:
  enum class State : int32_t { Selectable = 0, Unlock = 1, Plus = 2, NeedUpgrade = 3, GemOpen = 4 };
  enum class FarmType : int32_t { FlowerPot = 0, Fishing = 1, FirePot = 2, MagicPot = 3 };

  static constexpr const char* TemplatePath = "Prefabs/UI/Furniture/TMBUIFarmSlotButtonSm";

  engine::ObjectRef<TMBKilnUINavigation> navigation;
  engine::ObjectRef<TMBKilnUIHudGraphic> iconSprite, iconSpriteCheck, stateSprite, cancelSprite,
      coolTimeLabel, needUpgradeLabel, requiredGemLabel, requiredLevelLabel;
  engine::ObjectRef<engine::SceneObject> SlotButton, CheckButton, UnLockButton, NeedUpgrade, GemOpenButton;
  engine::ObjectRef<TMBFurnitureFarmSlot> slot;
  float iconScale = 0.8f;
  int32_t requiredLevel = 0, requiredGem = 0;
  bool isDirty = false;
  std::optional<FarmRewardStatus> displayedStatus;
  engine::ObjectRef<TMBKilnUIHudGraphic> activeBackground;
  std::string activeBackgroundSprite;
  engine::Color activeBackgroundTint = engine::Color::white();
  // The tick button's tab: selected while the slot is ticked for finishing now.
  bool checkSelected = false;

  void Update() override;

  // Builds a slot button with its named parts and its own navigation (the template's stand-in).
  static engine::SceneObject* Build(engine::SceneObject* parent, const std::string& name);

  void BindActions(engine::SceneObject* receiver);
  void SetButtonAppearance(FarmType type);
  void SetSlot(TMBFurnitureFarmSlot* s);
  void ManualUpdate() { isDirty = true; }
  State state() const { return state_; }
  void set_state(State s);
  bool UseCheckButton() const { return useCheckButton_; }
  void SetUseCheckButton(bool use);
  // Clicks on the tick button toggle its tab; the slot follows the tab.
  void ToggleCheck();
  void onCheckToggleChanged(bool selected);

  // "mm:ss" below an hour, "hh:mm:ss" from an hour on (hours within the day).
  static std::string MakeTimeStringSimple(int64_t seconds);
  // The sprite base and the tick background's tint of a farm type.
  static const char* SpriteBase(FarmType type);
  static engine::Color BackgroundTint(FarmType type);

  // The guided look while the tutorial highlights this slot of its farm, else the farm's own.
  void RefreshCooldownBackground();
  bool ShowsGuidedBackground() const { return showsGuidedBackground; }

 private:
  void UpdateSlot();
  void ApplyCooldownBackground();
  void ShowOnly(engine::SceneObject* shown);
  void SetActive(engine::SceneObject* o, bool on);
  void SetActive(TMBKilnUIHudGraphic* g, bool on);
  TMBKilnUIHudGraphic* IconGraphic() const;
  State state_ = State::Selectable;
  bool useCheckButton_ = false;
  bool showsGuidedBackground = false;
};

class TMBUIFarmMenu : public engine::ComponentOf<TMBUIFarmMenu, TMBUIBaseMenu> {
 public:
  using FarmType = TMBUIFarmSlotButton::FarmType;
  static constexpr engine::Vector2 productPanelSize{492, 407};
  static constexpr std::array<engine::Vector2, 10> ProductItemCoords{{{-186, -128},
                                                                      {-93, -128},
                                                                      {0, -128},
                                                                      {93, -128},
                                                                      {186, -128},
                                                                      {-186, -220},
                                                                      {-93, -220},
                                                                      {0, -220},
                                                                      {93, -220},
                                                                      {186, -220}}};

  engine::ObjectRef<engine::SceneObject> UseGemPanel, NoGemPanel, ChoiceAllBtn;
  engine::ObjectRef<TMBKilnUIHudGraphic> GemLabel;
  engine::ObjectRef<TMBKilnUINavigation> navigation;
  std::string slotButtonTemplatePath = TMBUIFarmSlotButton::TemplatePath;
  bool dirtyFlag = true;
  bool IsProductionPending = false;
  engine::ObjectRef<engine::SceneObject> productPanel;
  std::vector<engine::ObjectRef<engine::SceneObject>> slotButtons;
  float buttonDepth = -5;
  // The cat skills that concern farms, and the indicator that shows the player's, made on first need.
  std::vector<PassiveType> passiveTypes{PASSIVE_FARM_COMPLETE_PROB_PER};
  engine::ObjectRef<TMBUICatPassiveSkillIndicator> skillIndicator;
  static constexpr engine::Vector3 skillIndicatorPosition{152, -42, 0};

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;

  // Builds the menu's panel in code, as the game's template lays it out, under `parent`.
  static TMBKilnUINavigation* Build(engine::SceneObject* parent, engine::SceneObject* controllers);

  const std::string& name() const { return name_; }
  void set_name(const std::string& v);
  int32_t level() const { return level_; }
  void set_level(int32_t v);
  const std::vector<TMBFurnitureFarmSlot*>* slots() const { return hasSlots_ ? &slots_ : nullptr; }
  void set_slots(const std::vector<TMBFurnitureFarmSlot*>* v);
  const std::vector<TMBSpecialItemBuffInfo>& buffs() const { return buffs_; }
  void set_buffs(std::vector<TMBSpecialItemBuffInfo> v);
  engine::SceneObject* ProductionStartButton() const { return startButton.get(); }
  engine::SceneObject* ImmediateDoneButton() const { return immediateDoneButton.get(); }

  bool InitializeControls(std::vector<ButtonInfo>& out) override;
  engine::Vector3 GetCameraOffset() override { return {}; }
  void StartMenu() override;
  void ShowProductMenu();
  void HideProductMenu();
  void RefreshUI() { dirtyFlag = true; }
  void LayoutProductMenu();
  // Fails (false) without slots or for a farm that is none of the four kinds.
  bool GetFarmType(FarmType& out) const;
  void OnClickCloseMenu();
  // The gem price of the ticked slots, each slot's price rounded up.
  int32_t TickedGemTotal() const;

 private:
  engine::ObjectRef<engine::SceneObject> startButton, immediateDoneButton;
  std::string name_;
  int32_t level_ = 0;
  std::vector<TMBFurnitureFarmSlot*> slots_;
  bool hasSlots_ = false;
  std::vector<TMBSpecialItemBuffInfo> buffs_;
};

}  // namespace tmb
