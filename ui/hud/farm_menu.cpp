/*
 * Builds and draws the farm menu: a panel with up to ten slot buttons, and the choose-all, start
 * and gem controls below them. The controllers hand over name, level and slots through setters
 * that raise dirtyFlag, and the menu's Update then lays the panel out again, giving each button a
 * state, its prices and a slot. A slot button compares its slot's status with the one last drawn
 * and redraws on a difference or when isDirty is set. Touches leave as named messages to the
 * Controller object, apart from ticking and closing, which are handled here. Ticks live in the
 * slots' isSelected, which the menu adds up into a gem price.
 */
#include "ui/hud/farm_menu.h"

#include <cmath>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/navigation.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/windows/framework/icon_road.h"
#include "world/base/tables.h"
#include "world/furniture/farm.h"
#include "world/house/factory.h"

namespace tmb {

namespace {

using engine::SceneObject;

constexpr const char* kAtlas = "UI/Atlas/TMB_Bot2";
constexpr const char* kProductAtlas = "TMB_ProductIcon";
constexpr int32_t kFirstFarmId = 4000001;

// The layer is copied from the parent once, at creation, so a parent must have its final layer
// before children are made under it.
SceneObject* FarmMenuChild(SceneObject* parent, const std::string& name, engine::Vector3 at) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(parent->layer());
  o->transform().set_local_position(at);
  return o;
}

// Looks at direct children and not deeper, and returns the first match. A null parent gives null,
// so lookups can be chained, as Awake does, without a test between them.
SceneObject* FarmMenuFind(SceneObject* o, std::string_view name) {
  if (!o) return nullptr;
  for (SceneObject* c : o->children())
    if (c->name() == name) return c;
  return nullptr;
}

// The graphic is drawn by its own object but also listed in the navigation's graphics, so a sprite
// added without this helper would be missing from that list.
TMBKilnUIHudGraphic* FarmMenuGraphic(TMBKilnUINavigation* nav, SceneObject* parent, const std::string& name,
                                     float x, float y, float w, float h, const std::string& sprite,
                                     int depth) {
  auto* g = TMBKilnUIHudGraphic::AddSprite(parent, name, x, y, w, h, kAtlas, sprite, depth);
  g->object().set_layer(parent->layer());
  nav->graphics.push_back(g);
  return g;
}

TMBKilnUIHudGraphic* FarmMenuText(TMBKilnUINavigation* nav, SceneObject* parent, const std::string& name,
                                  float x, float y, float w, int size, int depth) {
  auto* g = TMBKilnUIHudGraphic::AddText(parent, name, x, y, w, 30, size, "", depth);
  g->object().set_layer(parent->layer());
  nav->graphics.push_back(g);
  return g;
}

// Without a binder or user info the level is 0, so LayoutProductMenu treats any slot with a
// positive required level as not yet reached.
int32_t FarmMenuPlayerLevel() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr;
  return u ? u->MyInfo.Level() : 0;
}

}  // namespace

// ---- slot button ----

SceneObject* TMBUIFarmSlotButton::Build(SceneObject* parent, const std::string& name) {
  SceneObject* o = FarmMenuChild(parent, name, {0, 0, 0});
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  nav->sortingOrder = 14;
  // In the farm tutorial only the slot the pointer stands on answers, and the rest sit in the shade.
  nav->shadeDuringTutorial = true;
  auto* b = o->AddComponent<TMBUIFarmSlotButton>();
  b->navigation = nav;
  SceneObject* slotButton = FarmMenuChild(o, "SlotButton", {0, 0, 0});
  SceneObject* check = FarmMenuChild(o, "CheckButton", {0, 0, 0});
  SceneObject* unlock = FarmMenuChild(o, "UnLockButton", {0, 0, 0});
  SceneObject* need = FarmMenuChild(o, "NeedUpgrade", {0, 0, 0});
  SceneObject* gem = FarmMenuChild(o, "GemOpenButton", {0, 0, 0});
  b->SlotButton = slotButton;
  b->CheckButton = check;
  b->UnLockButton = unlock;
  b->NeedUpgrade = need;
  b->GemOpenButton = gem;
  FarmMenuGraphic(nav, slotButton, "Background", 0, 0, 84, 84, "Bot_Farm01_normal", 40);
  b->iconSprite = FarmMenuGraphic(nav, slotButton, "Icon", 0, 4, 64, 64, "", 41);
  b->cancelSprite = FarmMenuGraphic(nav, slotButton, "Cancel", 28, 28, 24, 24, "Icon_FarmCancel", 42);
  b->stateSprite = FarmMenuGraphic(nav, slotButton, "State", 0, 0, 40, 40, "", 42);
  FarmMenuGraphic(nav, check, "Background", 0, 0, 84, 84, "Bot_Farm01_normal", 40);
  b->iconSpriteCheck = FarmMenuGraphic(nav, check, "Icon", 0, 4, 64, 64, "", 41);
  // The time label hangs on the button's root, not on CheckButton, so swapping the two buttons
  // does not hide it; ShowOnly and UpdateSlot switch it separately.
  b->coolTimeLabel = FarmMenuText(nav, o, "CoolTime", 0, -30, 84, 18, 43);
  FarmMenuGraphic(nav, unlock, "Lock", 0, 0, 84, 84, "Bot_Farm_Unlock", 40);
  FarmMenuGraphic(nav, need, "Lock", 0, 0, 84, 84, "Bot_Farm_Lock", 40);
  b->needUpgradeLabel = FarmMenuText(nav, need, "Label", 0, -20, 84, 18, 41);
  FarmMenuGraphic(nav, gem, "Lock", 0, 0, 84, 84, "Bot_Farm_GemOpen", 40);
  b->requiredLevelLabel = FarmMenuText(nav, gem, "LevelLabel", 0, 20, 84, 18, 41);
  b->requiredGemLabel = FarmMenuText(nav, gem, "GemLabel", 0, -20, 84, 18, 41);
  // NeedUpgrade is left out, so a slot in that state registers no touch area. The actions are null
  // here and are filled in by BindActions.
  for (SceneObject* c : {slotButton, check, unlock, gem}) nav->AddHitControl(c, 84, 84, nullptr);
  // Must match useCheckButton_, which starts false: SetUseCheckButton(false) returns at once when
  // nothing changes and would never hide a tick button left on here.
  check->SetActive(false);
  // The product icons, the farm's marks among them, come from the product icon atlas: on the bundle
  // road once its bundle is in.
  engine::ObjectRef<TMBUIFarmSlotButton> self(b);
  TMBIconRoad::AskSource(b, kProductAtlas, [self](TMBIconRoad::Source source) {
    // The source may arrive after the button is gone, so the button is reached through a reference
    // and tested first.
    TMBUIFarmSlotButton* button = self.get();
    if (!button || !source) return;
    for (TMBKilnUIHudGraphic* g : {button->iconSprite.get(), button->iconSpriteCheck.get(),
                                   button->stateSprite.get(), button->cancelSprite.get()})
      if (g) g->BindIconSource(source);
  });
  return o;
}

// Ticking stays inside the button, while the slot, unlock and gem parts all send the same message
// to the receiver. The touched part travels along as the argument, so the receiver has to work out
// the slot and its state from it. Both ends are held as references and looked up at the click.
void TMBUIFarmSlotButton::BindActions(SceneObject* receiver) {
  TMBKilnUINavigation* nav = navigation.get();
  if (!nav) return;
  engine::ObjectRef<TMBUIFarmSlotButton> self(this);
  engine::ObjectRef<SceneObject> to(receiver);
  if (SceneObject* check = CheckButton.get())
    nav->BindAction(
        check,
        [self] {
          if (TMBUIFarmSlotButton* b = self.get()) b->ToggleCheck();
        },
        false);
  for (SceneObject* c : {SlotButton.get(), UnLockButton.get(), GemOpenButton.get()}) {
    if (!c) continue;
    engine::ObjectRef<SceneObject> control(c);
    nav->BindAction(
        c,
        [to, control] {
          if (SceneObject* r = to.get()) r->SendMessage("OnClickFarmSlot", control.get());
        },
        false);
  }
}

void TMBUIFarmSlotButton::ToggleCheck() {
  checkSelected = !checkSelected;
  onCheckToggleChanged(checkSelected);
  // A ticked slot is what the finish-now step of the tutorial waits for, under the button's name.
  TMBFurnitureFarmSlot* s = slot.get();
  // The slot is read back after the toggle has been written to it, so unticking fires nothing, and
  // neither does a button without a slot.
  if (s && s->isSelected)
    if (TMBGlobalEventRouter* r = GlobalRouter())
      r->evt_TutorialUIButtonClicked.Fire(&object(), object().name());
}

void TMBUIFarmSlotButton::onCheckToggleChanged(bool selected) {
  if (TMBFurnitureFarmSlot* s = slot.get()) s->isSelected = selected;
}

// Flower pots, and any value outside the enum, take the default. Callers append the suffix, so
// Fishing gives "Bot_Farm02_normal".
const char* TMBUIFarmSlotButton::SpriteBase(FarmType type) {
  switch (type) {
    case FarmType::Fishing:
      return "Bot_Farm02";
    case FarmType::FirePot:
      return "Bot_Farm03";
    case FarmType::MagicPot:
      return "Bot_Farm04";
    default:
      return "Bot_Farm01";
  }
}

engine::Color TMBUIFarmSlotButton::BackgroundTint(FarmType type) {
  // Turns 0–255 channels into the engine's 0–1 range: 204 becomes 0.8.
  auto c = [](int r, int g, int b) { return engine::Color(r / 255.0f, g / 255.0f, b / 255.0f, 1); };
  switch (type) {
    case FarmType::Fishing:
      return c(204, 245, 255);
    case FarmType::FirePot:
      return c(255, 250, 193);
    case FarmType::MagicPot:
      return c(255, 220, 204);
    default:
      return c(240, 255, 159);
  }
}

void TMBUIFarmSlotButton::SetButtonAppearance(FarmType type) {
  const std::string base = SpriteBase(type);
  if (SceneObject* b = SlotButton.get())
    if (SceneObject* bg = FarmMenuFind(b, "Background"))
      if (auto* g = bg->GetComponent<TMBKilnUIHudGraphic>()) g->SetSpriteName(base + "_normal");
  SceneObject* bgObject = CheckButton ? FarmMenuFind(CheckButton.get(), "Background") : nullptr;
  if (auto* g = bgObject ? bgObject->GetComponent<TMBKilnUIHudGraphic>() : nullptr) {
    // The tick button's background is remembered instead of just being set, because the guided
    // look may cover it for a while; ApplyCooldownBackground needs the farm's own sprite and tint
    // to go back to.
    activeBackground = g;
    activeBackgroundSprite = base + "_normal";
    activeBackgroundTint = BackgroundTint(type);
    ApplyCooldownBackground();
  }
}

void TMBUIFarmSlotButton::ApplyCooldownBackground() {
  TMBKilnUIHudGraphic* g = activeBackground.get();
  if (!g) return;
  if (showsGuidedBackground) {
    g->SetSpriteName("Bot_Farm_Selected");
    g->SetTint(engine::Color::white());
  } else {
    g->SetSpriteName(activeBackgroundSprite);
    g->SetTint(activeBackgroundTint);
  }
}

// Marks the button for a redraw without drawing. Changing requiredLevel or requiredGem marks
// nothing, so those rely on the SetSlot call that follows them in the layout.
void TMBUIFarmSlotButton::set_state(State s) {
  if (s == state_) return;
  state_ = s;
  isDirty = true;
}

// Shows one button of the pair and hides the other, but touches neither when the mode is
// unchanged. It also raises isDirty, even when called from within UpdateSlot.
void TMBUIFarmSlotButton::SetUseCheckButton(bool use) {
  if (use == useCheckButton_) return;
  useCheckButton_ = use;
  SetActive(SlotButton.get(), !use);
  SetActive(CheckButton.get(), use);
  isDirty = true;
}

// Draws at once from the current state and required values, so the caller has to set these first.
void TMBUIFarmSlotButton::SetSlot(TMBFurnitureFarmSlot* s) {
  slot = s;
  UpdateSlot();
  // Cleared after UpdateSlot, not before, because UpdateSlot can raise the flag itself through
  // SetUseCheckButton; the other order would cause one more redraw on the next frame.
  isDirty = false;
  // Every layout starts with nothing ticked.
  checkSelected = false;
  if (s) s->isSelected = false;
}

// Negative times count as 0. The format depends on the total seconds, not on the wrapped hour:
// 3599 gives "59:59", 3600 gives "01:00:00", and 90061 (25 h 1 min 1 s) gives "01:01:01" because
// whole days are dropped.
std::string TMBUIFarmSlotButton::MakeTimeStringSimple(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t h = (seconds / 3600) % 24, m = (seconds / 60) % 60, sec = seconds % 60;
  if (seconds >= 3600) return TMBFormat("{0:00}:{1:00}:{2:00}", h, m, sec);
  return TMBFormat("{0:00}:{1:00}", m, sec);
}

// Compares the object's own switch, not its visibility through its parents, and calls the engine
// just on a change, which keeps the repeated calls from Update cheap.
void TMBUIFarmSlotButton::SetActive(SceneObject* o, bool on) {
  if (o && o->active_self() != on) o->SetActive(on);
}

void TMBUIFarmSlotButton::SetActive(TMBKilnUIHudGraphic* g, bool on) {
  if (g) SetActive(g->object_ptr(), on);
}

TMBKilnUIHudGraphic* TMBUIFarmSlotButton::IconGraphic() const {
  return (useCheckButton_ ? iconSpriteCheck : iconSprite).get();
}

// Does not cover CheckButton, so callers run SetUseCheckButton(false) first. That order matters:
// the call can turn SlotButton on, and ShowOnly then hides it again if another part should show.
// The loose graphics are switched off too, so a caller wanting one of them turns it on afterwards.
void TMBUIFarmSlotButton::ShowOnly(SceneObject* shown) {
  for (SceneObject* o : {SlotButton.get(), UnLockButton.get(), NeedUpgrade.get(), GemOpenButton.get()})
    SetActive(o, o == shown);
  SetActive(coolTimeLabel.get(), false);
  SetActive(stateSprite.get(), false);
  SetActive(iconSprite.get(), false);
  SetActive(cancelSprite.get(), false);
}

void TMBUIFarmSlotButton::UpdateSlot() {
  if (!SlotButton) return;
  TMBFurnitureFarmSlot* s = slot.get();
  // Recorded before any early return, so that every path counts as having drawn this status;
  // otherwise Update would see a difference and redraw on each frame. An empty optional stands for
  // no slot.
  displayedStatus = s ? std::optional<FarmRewardStatus>(s->rewardStatus) : std::nullopt;
  if (!s) {
    switch (state_) {
      case State::Unlock:
        SetUseCheckButton(false);
        ShowOnly(UnLockButton.get());
        break;
      case State::GemOpen:
        SetUseCheckButton(false);
        ShowOnly(GemOpenButton.get());
        if (requiredLevelLabel) requiredLevelLabel->SetText(TMBFormat("Lv.{0}", requiredLevel));
        if (requiredGemLabel) requiredGemLabel->SetText(std::to_string(requiredGem));
        break;
      case State::NeedUpgrade:
        SetUseCheckButton(false);
        ShowOnly(NeedUpgrade.get());
        if (needUpgradeLabel) needUpgradeLabel->SetText(TMBFormat("Lv.{0}", requiredLevel));
        break;
      default:
        break;
    }
    return;
  }
  // The plus sign needs both an owned slot without a product and the Plus state. Once a product is
  // set, the slot falls through to the normal drawing even if the state is still Plus.
  if (!s->product && state_ == State::Plus) {
    SetUseCheckButton(false);
    SetActive(CheckButton.get(), false);
    ShowOnly(SlotButton.get());
    SetActive(stateSprite.get(), true);
    if (stateSprite) stateSprite->SetSpriteName("Icon_FarmPlus");
    return;
  }
  // A cooling slot uses the tick button so that it can be marked for finishing now. This has to
  // come before IconGraphic, which picks the icon belonging to the button in use.
  SetUseCheckButton(s->rewardStatus == FarmRewardStatus::InCoolTime);
  TMBKilnUIHudGraphic* icon = IconGraphic();
  SetActive(UnLockButton.get(), false);
  SetActive(NeedUpgrade.get(), false);
  SetActive(GemOpenButton.get(), false);
  // Undoes the lock that the Done case sets, so a slot that returns to idle can be touched again.
  if (TMBKilnUINavigation* nav = navigation.get()) nav->SetInteractable(SlotButton.get(), true);
  const TMBProductMetaData* product = s->product;
  switch (s->rewardStatus) {
    case FarmRewardStatus::Done:
      if (icon && product) icon->SetSpriteName(product->icon);
      if (TMBKilnUINavigation* nav = navigation.get()) nav->SetInteractable(SlotButton.get(), false);
      SetActive(cancelSprite.get(), false);
      break;
    case FarmRewardStatus::InCoolTime:
      if (!product) return;
      if (icon) icon->SetSpriteName(product->icon);
      SetActive(cancelSprite.get(), false);
      break;
    case FarmRewardStatus::Idle:
      // A product with item id 0 is drawn as an empty slot. The cancel mark appears just for a
      // chosen product whose production has not started.
      if (product && product->itemId != 0) {
        if (icon) icon->SetSpriteName(product->icon);
        SetActive(cancelSprite.get(), true);
      } else {
        if (icon) icon->SetSpriteName("Icon_FarmEmpty");
        SetActive(cancelSprite.get(), false);
      }
      break;
  }
  if (icon) {
    // Runs after the sprite name is set, so the size is that of the new sprite. The scale is then
    // applied on top: at 0.8, a sprite 80 wide shows 64 wide.
    icon->UseNativeSize();
    SetActive(icon, true);
    icon->transform().set_local_scale({iconScale, iconScale, iconScale});
  }
  if (TMBKilnUIHudGraphic* t = coolTimeLabel.get()) {
    t->SetText(MakeTimeStringSimple(s->remainTimeInSecond()));
    SetActive(t, s->rewardStatus == FarmRewardStatus::InCoolTime);
  }
  SetActive(stateSprite.get(), false);
}

void TMBUIFarmSlotButton::Update() {
  TMBFurnitureFarmSlot* s = slot.get();
  const std::optional<FarmRewardStatus> now =
      s ? std::optional<FarmRewardStatus>(s->rewardStatus) : std::nullopt;
  // Status changes are found by comparing, so nobody has to announce them. Putting a product into
  // an idle slot leaves the status as it was, and so needs isDirty, for example through
  // ManualUpdate.
  if (isDirty || now != displayedStatus) {
    UpdateSlot();
    isDirty = false;
  }
  if (!s) return;
  // Repeated on each frame while the slot is done, so the finished look and the locked touch hold
  // even if something else changed them since the last redraw.
  if (s->rewardStatus == FarmRewardStatus::Done) {
    SetUseCheckButton(false);
    if (s->product)
      if (TMBKilnUIHudGraphic* icon = IconGraphic()) icon->SetSpriteName(s->product->icon);
    if (TMBKilnUINavigation* nav = navigation.get()) nav->SetInteractable(SlotButton.get(), false);
    SetActive(cancelSprite.get(), false);
    SetActive(coolTimeLabel.get(), false);
  } else if (s->rewardStatus == FarmRewardStatus::InCoolTime) {
    RefreshCooldownBackground();
    if (TMBKilnUIHudGraphic* t = coolTimeLabel.get())
      t->SetText(MakeTimeStringSimple(s->remainTimeInSecond()));
  }
}

void TMBUIFarmSlotButton::RefreshCooldownBackground() {
  // The tutorial's farm is the one whose cooling slot it lights when its pointer stands on it.
  constexpr int32_t kTutorialFarmId = 4000002;
  TMBFurnitureFarmSlot* s = slot.get();
  const TMBFurnitureFarm* farm = s ? s->ownerFarm : nullptr;
  // Both conditions are needed: the slot belongs to the farm with this id, which GetFarmType maps
  // to Fishing (4000002 - 4000001 = 1), and the highlight stands on this button's root object.
  const bool guided = farm && farm->property && farm->property->id == kTutorialFarmId &&
                      TMBKilnUINavigation::isHighlightedFarmControl(object_ptr());
  // Called on each frame of a cooldown, so the sprite and tint are written just when the guided
  // look begins or ends.
  if (guided == showsGuidedBackground) return;
  showsGuidedBackground = guided;
  ApplyCooldownBackground();
}

// ---- farm menu ----

TMBKilnUINavigation* TMBUIFarmMenu::Build(SceneObject* parent, SceneObject* controllers) {
  SceneObject* o = FarmMenuChild(parent, "FarmMenu", {0, 0, 0});
  // Stays inactive while it is built. Awake reads navigation and UseGemPanel, which are assigned
  // near the end of this method, so they have to be in place before it runs.
  o->SetActive(false);
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  nav->shadeDuringTutorial = true;
  o->AddComponent<TargetFollowingUI>();
  SceneObject* panel = FarmMenuChild(o, "ProductionMenu", {0, 0, 0});
  FarmMenuGraphic(nav, panel, "Background", 0, -120, productPanelSize.x, productPanelSize.y, "Bot_Farm_Panel",
                  10);
  FarmMenuText(nav, panel, "Label", -60, 40, 300, 26, 11);
  SceneObject* start = FarmMenuChild(panel, "StartButton", {140, -300, 0});
  FarmMenuGraphic(nav, start, "Background", 0, 0, 160, 60, "Bot_Farm_Start", 11);
  SceneObject* all = FarmMenuChild(panel, "ChoiceAllBtn", {-140, -300, 0});
  FarmMenuGraphic(nav, all, "Background", 0, 0, 160, 60, "Bot_Farm_ChoiceAll", 11);
  SceneObject* upgrade = FarmMenuChild(panel, "UpgradeButton", {200, 40, 0});
  FarmMenuGraphic(nav, upgrade, "Icon", 0, 0, 50, 50, "Bot_Upgrade_Icon", 11);
  SceneObject* move = FarmMenuChild(panel, "MoveButton", {140, 40, 0});
  FarmMenuGraphic(nav, move, "Icon", 0, 0, 50, 50, "Bot_EditMode_Icon", 11);
  SceneObject* close = FarmMenuChild(panel, "CloseButton", {230, 60, 0});
  FarmMenuGraphic(nav, close, "Icon", 0, 0, 40, 40, "Bot_Close", 11);
  SceneObject* useGem = FarmMenuChild(panel, "UseGemPanel", {0, -300, 0});
  SceneObject* instant = FarmMenuChild(useGem, "InstantButton", {0, 0, 0});
  FarmMenuGraphic(nav, instant, "Background", 0, 0, 100, 60, "Bot_Farm_Instant", 11);
  auto* gemLabel = FarmMenuText(nav, useGem, "GemLabel", 20, 0, 60, 22, 12);
  // Sits at the same place as UseGemPanel; Update shows exactly one of the two, depending on the
  // gem total.
  SceneObject* noGem = FarmMenuChild(panel, "NoGemPanel", {0, -300, 0});
  FarmMenuGraphic(nav, noGem, "Background", 0, 0, 100, 60, "Bot_Farm_NoGem", 11);
  nav->AddHitControl(start, 160, 60, nullptr);
  nav->AddHitControl(all, 160, 60, nullptr);
  nav->AddHitControl(upgrade, 50, 50, nullptr);
  nav->AddHitControl(move, 50, 50, nullptr);
  nav->AddHitControl(close, 40, 40, nullptr);
  nav->AddHitControl(instant, 100, 60, nullptr);
  // The template's own controls send the controller's operations by name.
  auto send = [nav, controllers](SceneObject* source, const std::string& message) {
    if (TMBKilnUINavigation::Control* c = nav->FindControl(source)) {
      c->receiver = controllers;
      c->message = message;
    }
  };
  send(start, "OnClickProductionStart");
  send(all, "OnClickChoiceAll");
  send(upgrade, "OnClickUpgradeFarm");
  send(move, "OnClickDeploymentStartFarm");
  auto* menu = o->AddComponent<TMBUIFarmMenu>();
  menu->Controller = controllers;
  menu->navigation = nav;
  menu->UseGemPanel = useGem;
  menu->NoGemPanel = noGem;
  menu->GemLabel = gemLabel;
  menu->ChoiceAllBtn = all;
  engine::ObjectRef<TMBUIFarmMenu> self(menu);
  nav->BindAction(
      close,
      [self] {
        if (TMBUIFarmMenu* m = self.get()) m->OnClickCloseMenu();
      },
      false);
  return nav;
}

void TMBUIFarmMenu::Awake() {
  TMBUIBaseMenu::Awake();
  // The later lookups depend on the earlier ones: without the panel there is no start button, and
  // Update then skips it.
  productPanel = FarmMenuFind(object_ptr(), "ProductionMenu");
  startButton = FarmMenuFind(productPanel.get(), "StartButton");
  immediateDoneButton = FarmMenuFind(UseGemPanel.get(), "InstantButton");
  TMBKilnUINavigation* nav = navigation.get();
  if (!nav || !immediateDoneButton) return;
  engine::ObjectRef<TMBUIFarmMenu> self(this);
  engine::ObjectRef<SceneObject> button(immediateDoneButton.get());
  nav->BindAction(
      button.get(),
      [self, button] {
        TMBUIFarmMenu* m = self.get();
        // Controller is read at the click and not captured, so a controller assigned or replaced
        // after Awake is the one that gets the message.
        if (SceneObject* to = m ? m->Controller.get() : nullptr)
          to->SendMessage("OnClickImmediateDone", button.get());
      },
      false);
}

void TMBUIFarmMenu::set_name(const std::string& v) {
  if (v != name_) dirtyFlag = true;
  name_ = v;
}

void TMBUIFarmMenu::set_level(int32_t v) {
  if (v != level_) dirtyFlag = true;
  level_ = v;
}

// Copies the list but not the slots, so the pointers must stay valid for as long as the menu holds
// them. Null means no slots were handed over and is kept apart from an empty list by hasSlots_.
// The flag is raised even for an equal list, since the slots behind the pointers may have changed.
void TMBUIFarmMenu::set_slots(const std::vector<TMBFurnitureFarmSlot*>* v) {
  hasSlots_ = v != nullptr;
  slots_ = v ? *v : std::vector<TMBFurnitureFarmSlot*>{};
  dirtyFlag = true;
}

void TMBUIFarmMenu::set_buffs(std::vector<TMBSpecialItemBuffInfo> v) {
  buffs_ = std::move(v);
  dirtyFlag = true;
}

// The button list handed in is emptied, because this menu's controls are made in Build.
bool TMBUIFarmMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  out.clear();
  return true;
}

void TMBUIFarmMenu::StartMenu() {
  TMBUIBaseMenu::StartMenu();
  // ShowProductMenu lays the panel out right away; the flag makes Update do it once more and also
  // create the info panel.
  dirtyFlag = true;
  ShowProductMenu();
}

void TMBUIFarmMenu::ShowProductMenu() {
  SceneObject* panel = productPanel.get();
  if (!panel) return;
  // Has to come before the layout, which returns early for a panel that is not active in the
  // hierarchy.
  panel->SetActive(true);
  LayoutProductMenu();
  // The heading is written here, not in LayoutProductMenu, so a relayout by itself does not
  // refresh it.
  if (SceneObject* label = FarmMenuFind(panel, "Label"))
    if (auto* g = label->GetComponent<TMBKilnUIHudGraphic>())
      g->SetText(TMBFormat("{0} Lv.{1}", name_, level_));
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
  TMBGlobalCatSkillContainer* skills = ctx ? ctx->catSkillContainer() : nullptr;
  // Either a farm skill of the player or a buff on the farm is enough. The indicator is created
  // the first time one applies, then reused, and hidden when neither does.
  if ((skills && skills->IsContainPassiveSkill(passiveTypes)) || !buffs_.empty()) {
    if (!skillIndicator.get())
      if (TMBUICatPassiveSkillIndicator* made = TMBGlobalFactory::CreatePassiveSkillIndicator()) {
        TMBGlobalUtil::AttachToParent(&made->object(), &panel->transform(), true);
        TMBGlobalUtil::SetLayerRecursively(&made->object(), panel->layer());
        skillIndicator = made;
      }
    if (TMBUICatPassiveSkillIndicator* indicator = skillIndicator.get()) {
      indicator->transform().set_local_position(skillIndicatorPosition);
      indicator->Set(&buffs_, &passiveTypes, nullptr);
      indicator->object().SetActive(true);
    }
  } else if (TMBUICatPassiveSkillIndicator* indicator = skillIndicator.get()) {
    indicator->object().SetActive(false);
  }
}

void TMBUIFarmMenu::HideProductMenu() {
  if (SceneObject* panel = productPanel.get()) panel->SetActive(false);
}

// Asks for the camera to zoom out and does not hide the panel itself.
void TMBUIFarmMenu::OnClickCloseMenu() {
  TMBGlobalUtil::ZoomOut();
}

// The kind comes from the distance to the first farm id: 4000003 gives 2, FirePot. A missing farm
// or property counts as id 0, which lands below the range and fails. On failure `out` is left
// untouched. Success also proves that the first slot, its farm and the farm's property exist,
// which LayoutProductMenu relies on.
bool TMBUIFarmMenu::GetFarmType(FarmType& out) const {
  if (!hasSlots_ || slots_.empty() || !slots_.front()) {
    engine::Log::Error("slots");
    return false;
  }
  const TMBFurnitureFarm* farm = slots_.front()->ownerFarm;
  const int32_t id = farm && farm->property ? farm->property->id : 0;
  const int32_t type = id - kFirstFarmId;
  if (type < 0 || type > 3) {
    engine::Log::Error("slot.ownerFarm.property.id");
    return false;
  }
  out = static_cast<FarmType>(type);
  return true;
}

void TMBUIFarmMenu::LayoutProductMenu() {
  SceneObject* panel = productPanel.get();
  if (!panel || !panel->active_in_hierarchy()) return;
  // Hidden before the farm type is checked, so a failed check leaves no buttons of an earlier farm
  // on show.
  for (const auto& b : slotButtons)
    if (SceneObject* o = b.get()) o->SetActive(false);
  FarmType type;
  if (!GetFarmType(type)) return;
  const TMBFurnitureFarm* farm = slots_.front()->ownerFarm;
  const TMBFarmMetaData* row = world::Items().GetFarmData(farm->property->id);
  const int32_t playerLevel = FarmMenuPlayerLevel();
  bool firstUnowned = true;
  for (size_t i = 0; i < ProductItemCoords.size(); ++i) {
    if (i >= slotButtons.size()) {
      // Buttons are made the first time they are needed and reused by later layouts. Build steps
      // in when the prefab cannot be created.
      SceneObject* o = TMBAssetSources::CreatePrefab(slotButtonTemplatePath);
      if (!o) o = TMBUIFarmSlotButton::Build(panel, "SlotBtn" + std::to_string(i));
      // Gives a prefab the same name that Build would; ToggleCheck passes this name on to the
      // tutorial event.
      o->set_name("SlotBtn" + std::to_string(i));
      o->transform().SetParent(&panel->transform(), true);
      o->transform().set_local_scale({1, 1, 1});
      slotButtons.push_back(o);
      // Bound once, at creation, so the receiver is the Controller of that moment and later
      // layouts do not add the actions again.
      if (auto* b = o->GetComponent<TMBUIFarmSlotButton>()) b->BindActions(Controller.get());
    }
    SceneObject* o = slotButtons[i].get();
    auto* b = o ? o->GetComponent<TMBUIFarmSlotButton>() : nullptr;
    if (!b) continue;
    o->transform().set_local_position({ProductItemCoords[i].x, ProductItemCoords[i].y, buttonDepth});
    b->SetButtonAppearance(type);
    TMBFurnitureFarmSlot* slot = nullptr;
    if (i < slots_.size()) {
      // Owned slots go back to Selectable on each layout, so a Plus state set in between does not
      // survive one.
      b->set_state(TMBUIFarmSlotButton::State::Selectable);
      slot = slots_[i];
    } else {
      // The first slot has no upgrade entry, so slot i reads entry i - 1. For i = 0 the unsigned
      // value wraps round, but the i > 0 test keeps it from being used.
      const size_t step = i - 1;
      if (row && i > 0 && step < row->upgradeLevels.size() && playerLevel < row->upgradeLevels[step]) {
        // With required levels {2, 4, 6, 8} and two slots owned, a level 3 player sees slot 2 as
        // GemOpen (Lv.4) and slots 3 and 4 as NeedUpgrade. At level 5, slot 2 becomes Unlock,
        // while 3 and 4 still need an upgrade because the first unowned place is already taken.
        // Slots past the list, or a farm without a row, show Unlock.
        b->set_state(firstUnowned ? TMBUIFarmSlotButton::State::GemOpen
                                  : TMBUIFarmSlotButton::State::NeedUpgrade);
        b->requiredLevel = row->upgradeLevels[step];
        b->requiredGem = row->upgradeCashes[step];
      } else {
        b->set_state(TMBUIFarmSlotButton::State::Unlock);
      }
      firstUnowned = false;
    }
    // Comes after the state and the required values because it draws with them immediately.
    // Unowned places pass null, which makes UpdateSlot draw by state.
    b->SetSlot(slot);
    o->SetActive(true);
  }
  if (!slotButtons.empty() && slotButtons.front())
    if (TMBGlobalEventRouter* r = GlobalRouter())
      r->evt_TutorialFarmPanelReady.Fire(slotButtons.front().get());
}

int32_t TMBUIFarmMenu::TickedGemTotal() const {
  // A price of the server's time left and the table's price may pass 32 bits, and so may their sum:
  // both are held to them.
  int32_t total = 0;
  // Rounding happens per slot, before adding: prices of 2.1 and 0.5 cost 3 + 1 = 4, not 3.
  for (const TMBFurnitureFarmSlot* s : slots_)
    if (s && s->isSelected) total = TMBBalanceSum(total, TMBWhole32(std::ceil(s->GetRequiredCash())));
  return total;
}

void TMBUIFarmMenu::Update() {
  if (dirtyFlag) {
    TMBUIBaseMenu::CreateInfoPanel();
    LayoutProductMenu();
    dirtyFlag = false;
  }
  TMBKilnUINavigation* nav = navigation.get();
  // Without slots there is nothing to choose for or to price, so the update ends after switching
  // choose-all off.
  if (!hasSlots_) {
    if (nav && ChoiceAllBtn) nav->SetInteractable(ChoiceAllBtn.get(), false);
    return;
  }
  bool waiting = false, empty = false;
  for (const TMBFurnitureFarmSlot* s : slots_) {
    if (!s) continue;
    // A slot counts as waiting when it is idle with a real product, and as empty when it has no
    // product pointer at all. One waiting slot is enough for the start button, and one empty slot
    // for choose-all.
    waiting = waiting || (s->rewardStatus == FarmRewardStatus::Idle && s->product && s->product->itemId != 0);
    empty = empty || !s->product;
  }
  // A pending production keeps the button off even while products wait.
  if (nav && startButton) nav->SetInteractable(startButton.get(), !IsProductionPending && waiting);
  const int32_t total = TickedGemTotal();
  if (UseGemPanel) UseGemPanel->SetActive(total >= 1);
  if (NoGemPanel) NoGemPanel->SetActive(total < 1);
  if (total >= 1 && GemLabel) GemLabel->SetText(std::to_string(total));
  // Fires on every frame while at least one gem is due, not just when the total first reaches 1,
  // so listeners must accept repeats.
  if (total >= 1 && immediateDoneButton)
    if (TMBGlobalEventRouter* r = GlobalRouter())
      r->evt_TutorialFarmImmediateDoneReady.Fire(immediateDoneButton.get());
  if (nav && ChoiceAllBtn) nav->SetInteractable(ChoiceAllBtn.get(), empty);
}

void TMBUIFarmMenu::LateUpdate() {
  if (SceneObject* panel = productPanel.get()) AdjustPosition(panel, productPanelSize.x);
}

// Dropping the list also means a hidden menu keeps no raw slot pointers, and GetFarmType fails
// until new slots are set.
void TMBUIFarmMenu::OnDisable() {
  // The target stays; only the slots go until the controller hands them again.
  set_slots(nullptr);
  dirtyFlag = true;
}

}  // namespace tmb
