/*
 * Builds the button menus that follow a piece of furniture, a piece on trial or a tree theme, and
 * runs shop purchases up to the server's reply. Views own the graphics and hit areas, while
 * controllers keep the current furniture and turn presses into router events. In the deployment
 * menu a press reaches the controller as a message name; in the purchase and theme menus it runs a
 * bound callback. A shop choice for furniture first places a trial piece under a client-only guid,
 * and the buy request goes out only when the purchase menu confirms it. The reply then updates the
 * balances and lets the interior shop open again.
 */
#include "ui/hud/deployment_menus.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/house_containers.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/shop_tables.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/shop.tmb.h"
#include "ui/hud/navigation.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/full_screen_window.h"
#include "world/base/tables.h"
#include "world/base/world_services.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

using engine::SceneObject;

// The position is set after parenting, so it counts as an offset from the parent. The UI layer
// goes on this object alone; graphics added below it need their own.
SceneObject* MenuChild(SceneObject* parent, const std::string& name, engine::Vector3 at) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(engine::LayerMask::kUI);
  o->transform().set_local_position(at);
  return o;
}

// Uses Existing(), so a missing binder gives null and callers must check the result.
TMBGlobalUserInfo* ShopUserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->UserInfo() : nullptr;
}

}  // namespace

// ---- placement menu ----

namespace {

// Degrees to radians: 270 * kDeg is about 4.712.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Makes a button with an icon, an empty label and a hit area that has no action yet. It isn't
// parented here: CreateButton attaches it to the menu, fills "ButtonLabel" by name and binds the
// press.
SceneObject* PlacementButton(SceneObject* menu, const std::string& name, const char* region) {
  SceneObject* o = SceneObject::Create(name);
  o->set_layer(menu->layer());
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  nav->graphics.push_back(
      TMBKilnUIHudGraphic::AddSprite(o, "Icon", 0, 0, 80, 80, "UI/Atlas/TMB_Bot2", region, 31));
  nav->graphics.push_back(TMBKilnUIHudGraphic::AddText(o, "ButtonLabel", 0, -52, 140, 30, 22, "", 32));
  nav->AddHitControl(o, 80, 80, nullptr);
  // Runs after the graphics exist, so the icon and label take the menu's layer too. A child added
  // later would miss it.
  for (SceneObject* c : o->children()) c->set_layer(o->layer());
  return o;
}

}  // namespace

// CreateButton uses only the part after the last slash, as the object's name. An icon not listed
// gives an empty path, which CreateButton replaces with a general name.
const char* TMBUIDeploymentMenu::ButtonTemplate(IconType icon) {
  switch (icon) {
    case IconType::Move:
      return "Prefabs/UI/Deployment/TMBUIDeployMenuButtonMove";
    case IconType::ToInventory:
      return "Prefabs/UI/Deployment/TMBUIDeployMenuButtonToInventory";
    case IconType::Insert:
      return "Prefabs/UI/Deployment/TMBUIDeployMenuButtonAdd";
    default:
      return "";
  }
}

// The menu comes back inactive and without buttons or info panel; the component's Update builds
// those while dirtyFlag is set.
TMBKilnUINavigation* TMBUIDeploymentMenu::Build(SceneObject* parent, SceneObject* controllers) {
  SceneObject* o = MenuChild(parent, "DeployMenu", {0, 0, 0});
  o->SetActive(false);
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  o->AddComponent<TargetFollowingUI>();
  o->AddComponent<TMBUIDeploymentMenu>()->Controller = controllers;
  return nav;
}

// Throws away the old buttons and lists the new ones. Move must stay first: Update treats index 0
// as the Move button in the tutorial's save step. Disabled entries leave no gap, so with the
// inventory off and deploy-more on, Insert takes index 1 instead of 2.
bool TMBUIDeploymentMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  // The objects are destroyed before the list is cleared, because the list is how they are
  // reached. Entries whose object is already gone are skipped.
  for (auto& b : buttons)
    if (SceneObject* o = b.get()) o->DestroyImmediate();
  buttons.clear();
  out.clear();
  out.push_back({TMBLocalization::Get("@DeployMenuMove"), IconType::Move, "OnPressMove", nullptr,
                 ButtonTrigger::OnPress});
  if (inventoryEnabled_)
    out.push_back({TMBLocalization::Get("@DeployMenuToInventory"), IconType::ToInventory,
                   "OnClickToInventory", nullptr, ButtonTrigger::OnClick});
  if (deployMoreEnabled_)
    out.push_back({TMBLocalization::Get("@DeployMenuMore"), IconType::Insert, "OnClickDeployMore", nullptr,
                   ButtonTrigger::OnClick});
  return true;
}

// The detail text stays empty for this menu; a decoration's points are written by CreateDetailInfo
// instead.
bool TMBUIDeploymentMenu::GetInformation(std::string& title, std::string& detail, bool& small) {
  title = targetName_;
  detail.clear();
  small = false;
  return true;
}

// Fills three slots of angle and radius for the current side. The side's numeric value picks the
// row, so the rows must keep the enum's order. The first slot is {270, 100} in all three rows, so
// the button at index 0 stays put when the side changes, and only the others swing round.
void TMBUIDeploymentMenu::CalculateControlDistribution() {
  distribution.clear();
  static const double kSlots[3][3][2] = {{{270, 100}, {325, 120}, {355, 100}},
                                         {{270, 100}, {215, 130}, {325, 130}},
                                         {{270, 100}, {215, 120}, {185, 100}}};
  for (const auto& slot : kSlots[static_cast<int>(side)])
    distribution.push_back({slot[0] * kDeg, slot[1], {0, 0}});
}

// Ceiling pieces shift the camera by -0.5 and all others by +0.5. A missing target, or one without
// a furniture component, also gets +0.5.
engine::Vector3 TMBUIDeploymentMenu::GetCameraOffset() {
  TMBFurnitureBase* f = TargetObject ? TargetObject->GetComponent<TMBFurnitureBase>() : nullptr;
  return f && f->deployment.deployType == ROOM_PARTTYPE_CEILING ? engine::Vector3(0, -0.5f, 0)
                                                                : engine::Vector3(0, 0.5f, 0);
}

// Reuses the button at this index if it is still alive and otherwise makes one. An index past the
// end is appended, so indices should arrive in ascending order: index 5 with two buttons present
// would land at 2.
SceneObject* TMBUIDeploymentMenu::CreateButton(int index, const std::string& label, IconType icon,
                                               const std::string& functionName, ButtonTrigger trigger) {
  SceneObject* button = index < static_cast<int>(buttons.size()) ? buttons[index].get() : nullptr;
  if (!button) {
    const std::string path = ButtonTemplate(icon);
    const char* region = icon == IconType::Move          ? "Bot_EditMode_Icon"
                         : icon == IconType::ToInventory ? "Bot_Inven_Icon"
                                                         : "Bot_Add_Icon";
    button = PlacementButton(
        &object(), path.empty() ? "TMBUIDeployMenuButton" : path.substr(path.rfind('/') + 1), region);
    if (index < static_cast<int>(buttons.size()))
      buttons[index] = button;
    else
      buttons.push_back(button);
  }
  // The label is set outside the creation branch, so a reused button gets its new text as well.
  if (SceneObject* l = button->FindChild("ButtonLabel"))
    if (auto* g = l->GetComponent<TMBKilnUIHudGraphic>()) g->SetText(label);
  if (!functionName.empty())
    if (auto* nav = button->GetComponent<TMBKilnUINavigation>()) {
      // The callback can outlive the menu or the button, so it holds references that are checked
      // when the press comes. Controller is also read at that moment, not when binding. The
      // function name has to match one registered with AnswerMessage in the controller.
      engine::ObjectRef<TMBUIDeploymentMenu> self(this);
      engine::ObjectRef<SceneObject> source(button);
      nav->BindAction(
          button,
          [self, source, functionName] {
            TMBUIDeploymentMenu* menu = self.get();
            SceneObject* to = menu ? menu->Controller.get() : nullptr;
            if (to) to->SendMessage(functionName, source.get());
          },
          trigger == ButtonTrigger::OnPress);
    }
  // Scale is set after parenting, so the button ends at scale 1 under the menu whatever it had
  // before.
  button->transform().SetParent(&transform(), true);
  button->transform().set_local_scale({1, 1, 1});
  // LayoutControls uses this reference to lock the inventory button while the piece is working.
  if (icon == IconType::ToInventory) inventoryBtnRef = button;
  return button;
}

// Makes one of the two info panels, hidden until CreateInfoPanel shows it. The child names are a
// contract: "TitleLabel", "EcoPointLabel" and "Arrow" are looked up by name elsewhere in the
// class, and only the decoration panel has the points label.
SceneObject* TMBUIDeploymentMenu::MakeInfoPanel(const char* path, bool decoration) {
  SceneObject* o =
      SceneObject::Create(decoration ? "TMBUIGlobalUIMenuInfoDecoration" : "TMBUIGlobalUIMenuInfoDefault");
  o->set_layer(object().layer());
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  nav->graphics.push_back(TMBKilnUIHudGraphic::AddText(o, "TitleLabel", 0, 10, 260, 40, 28, "", 31));
  if (decoration)
    nav->graphics.push_back(TMBKilnUIHudGraphic::AddText(o, "EcoPointLabel", 0, -24, 200, 30, 22, "", 31));
  MenuChild(o, "Arrow", {0, -40, 0});
  for (SceneObject* c : o->children()) c->set_layer(o->layer());
  (void)path;
  o->transform().SetParent(&transform(), true);
  o->SetActive(false);
  return o;
}

// Picks the panel for the furniture type and hides the other, so a menu reused for another type
// doesn't show both. The result can be null if that panel is gone.
SceneObject* TMBUIDeploymentMenu::GetInfoPanel() {
  const bool decoration = furnitureType == FURNITURE_TYPE_DECORATION;
  if (SceneObject* other = (decoration ? defaultInfoPanel : decorationInfoPanel).get())
    other->SetActive(false);
  return (decoration ? decorationInfoPanel : defaultInfoPanel).get();
}

// Makes each panel once and reuses it after that, so a rebuild only refreshes its parent, position
// and text. It can be called repeatedly, and a rebuild in Update does call it twice.
void TMBUIDeploymentMenu::CreateInfoPanel() {
  // The panel is about to be put back at x = 0, so the side starts from centre and AdjustSide
  // works out the real one again.
  side = sideInfo::center;
  std::string title, detail;
  bool small = false;
  GetInformation(title, detail, small);
  if (!defaultInfoPanel) defaultInfoPanel = MakeInfoPanel(InfoDefaultTemplatePath, false);
  if (!decorationInfoPanel) decorationInfoPanel = MakeInfoPanel(InfoDecorationTemplatePath, true);
  SceneObject* panel = GetInfoPanel();
  infoPanel = panel;
  if (!panel) return;
  panel->transform().SetParent(&transform(), false);
  panel->transform().set_local_scale({1, 1, 1});
  panel->transform().set_local_position({0, GetInfoOffset(), 0});
  panel->SetActive(true);
  if (SceneObject* t = panel->FindChild("TitleLabel"))
    if (auto* g = t->GetComponent<TMBKilnUIHudGraphic>()) g->SetText(title);
  CreateDetailInfo();
}

// Adds the points line for decorations only; 12 points read "+12". It relies on infoPanel, which
// CreateInfoPanel sets before calling here.
void TMBUIDeploymentMenu::CreateDetailInfo() {
  if (furnitureType != FURNITURE_TYPE_DECORATION) return;
  SceneObject* panel = infoPanel.get();
  if (SceneObject* e = panel ? panel->FindChild("EcoPointLabel") : nullptr)
    if (auto* g = e->GetComponent<TMBKilnUIHudGraphic>()) g->SetText(TMBFormat("+{0}", ecoPoint_));
}

// The slots have to be worked out before the buttons are made. The lock on the inventory button
// comes last because CreateButton sets both inventoryBtnRef and the normal label, and would
// overwrite the working text.
void TMBUIDeploymentMenu::LayoutControls() {
  CalculateControlDistribution();
  CreateInfoPanel();
  CreateButtons();
  if (isWorking_)
    if (SceneObject* b = inventoryBtnRef.get()) {
      if (auto* nav = b->GetComponent<TMBKilnUINavigation>()) nav->SetInteractable(b, false);
      if (SceneObject* l = b->FindChild("ButtonLabel"))
        if (auto* g = l->GetComponent<TMBKilnUIHudGraphic>())
          g->SetText(TMBLocalization::Get("@GlobalMenuButtonInWorking"));
    }
}

// Keeps the info panel within 313 units either side of the centre. With x = 200 and width 280 the
// right edge is 340, so shift is 27: the panel moves to -27 and its arrow to +27, which leaves the
// arrow over the target. At x = -200 the shift is -27 and both go the other way. At x = 100 the
// edges are 240 and -40, so nothing moves.
void TMBUIDeploymentMenu::AdjustSide(SceneObject* panel, float width) {
  if (!panel) return;
  const float x = transform().local_position().x;
  const float h = width / 2;
  sideInfo now = sideInfo::center;
  float shift = 0;
  if (x + h > 313) {
    now = sideInfo::right;
    shift = x + h - 313;
  } else if (x - h < -313) {
    now = sideInfo::left;
    shift = x - h + 313;
  }
  engine::Vector3 p = panel->transform().local_position();
  p.x = -shift;
  panel->transform().set_local_position(p);
  if (SceneObject* arrow = panel->FindChild("Arrow")) {
    engine::Vector3 a = arrow->transform().local_position();
    a.x = shift;
    arrow->transform().set_local_position(a);
  }
  // Panel and arrow are adjusted on each call, but the buttons are laid out again only when the
  // side changes.
  if (now == side) return;
  side = now;
  CalculateControlDistribution();
  // There are three slots, and the menu may have fewer buttons, so the loop stops at the shorter
  // list.
  for (size_t i = 0; i < buttons.size() && i < distribution.size(); ++i)
    if (SceneObject* b = buttons[i].get()) b->transform().set_local_position(distribution[i].Position());
}

void TMBUIDeploymentMenu::LateUpdate() {
  // The shift depends on where the menu is now, so it is worked out again each frame. Before the
  // first build there is no panel and the call does nothing.
  AdjustSide(infoPanel.get(), 280);
}

// Rebuilds the menu when it is marked dirty, then applies the tutorial's input limits. The limits
// are outside the dirty branch because the tutorial step can change without a rebuild.
void TMBUIDeploymentMenu::Update() {
  if (dirtyFlag) {
    // Cleared first because the rebuilt menu may have no inventory button, and then nothing would
    // set this again.
    inventoryBtnRef = nullptr;
    // LayoutControls works out the slots before it resets the side, so this earlier call matters.
    // Without it, a menu last laid out on the left would get left slots with side set to centre,
    // and AdjustSide would see no change if the menu now sits in the middle.
    CreateInfoPanel();
    hasButtonInfos = InitializeControls(buttonInfos);
    LayoutControls();
    dirtyFlag = false;
  }
  using T = TMBDeploymentMenuTutorial;
  const bool guided = T::isFurniturePlacementGuided();
  const bool saveStep = guided && T::isDeploymentSaveStep();
  for (size_t i = 0; i < buttons.size(); ++i) {
    SceneObject* b = buttons[i].get();
    auto* nav = b ? b->GetComponent<TMBKilnUINavigation>() : nullptr;
    // While guided, the second argument names a button only for index 0 in the save step; the
    // other buttons get null.
    if (nav) nav->RestrictTutorialInput(guided, i == 0 && saveStep ? b : nullptr);
  }
}

// These strings are the other end of the function names listed in InitializeControls. A name
// changed in one place must be changed in the other.
TMBControllerUIDeploymentMenu::TMBControllerUIDeploymentMenu() {
  AnswerMessage("SetParam", &TMBControllerUIDeploymentMenu::SetParam);
  AnswerMessage("OnPressMove", &TMBControllerUIDeploymentMenu::OnPressMove);
  AnswerMessage("OnClickDeployMore", &TMBControllerUIDeploymentMenu::OnClickDeployMore);
  AnswerMessage("OnClickToInventory", &TMBControllerUIDeploymentMenu::OnClickToInventory);
}

void TMBControllerUIDeploymentMenu::Start() {
  router = GlobalRouter();
}

// A piece that is no longer live is ignored, and the controller keeps the one it had. The view is
// refreshed only after the new piece is stored, since SetDataToUIPlaceHolder reads it from there.
void TMBControllerUIDeploymentMenu::SetParam(TMBFurnitureBase* f) {
  if (!TMBFurnitureBase::IsLive(f)) return;
  furniture = f;
  SetDataToUIPlaceHolder();
}

// Passes the piece's state to the view once view, piece and property all exist. This is a
// snapshot: a piece that starts working later shows as such only after this runs again.
void TMBControllerUIDeploymentMenu::SetDataToUIPlaceHolder() {
  TMBUIDeploymentMenu* menu = uiPlaceHolder.get();
  TMBFurnitureBase* f = furniture.get();
  if (!menu || !f || !f->property) return;
  menu->furnitureType = f->property->type;
  menu->set_inventoryEnabled(IsInventoryButtonActive(f));
  menu->set_deployMoreEnabled(IsDeployMoreButtonActive(f));
  menu->set_isWorking(f->isWorking);
  menu->set_targetName(f->object().name());
  menu->set_ecoPoint(f->property->EcoPoint());
}

// Only decorations and appliances can go back to the inventory. A piece on trial is excluded by
// its guid, because it hasn't been bought yet.
bool TMBControllerUIDeploymentMenu::IsInventoryButtonActive(TMBFurnitureBase* f) {
  if (!f || !f->property) return false;
  const FurnitureType t = f->property->type;
  return (t == FURNITURE_TYPE_DECORATION || t == FURNITURE_TYPE_APPLIANCE) &&
         f->property->fguid != TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid;
}

bool TMBControllerUIDeploymentMenu::IsDeployMoreButtonActive(TMBFurnitureBase* f) {
  return f && f->property && f->property->type == FURNITURE_TYPE_DECORATION && IsBuyable(f);
}

// One matching shop row with a nonzero buy_type is enough, even if other rows for the same item
// have 0. Empty rows are skipped.
bool TMBControllerUIDeploymentMenu::IsBuyable(TMBFurnitureBase* f) {
  if (!f || !f->property) return false;
  for (const auto& row : world::Shops().Datas())
    if (row && row->buy_type != 0 && row->itemid == f->property->id) return true;
  return false;
}

// Guided placement still lets Move through for the piece the tutorial accepts, while the other two
// handlers refuse outright.
void TMBControllerUIDeploymentMenu::OnPressMove(SceneObject*) {
  TMBFurnitureBase* f = furniture.get();
  using T = TMBDeploymentMenuTutorial;
  if (T::isFurniturePlacementGuided() && !T::canMoveGuidedFurniture(f)) return;
  if (f && router) router->evt_MoveButtonPressed.Fire(f);
}

// The furniture reference is kept after the event, so the button can be used again for the same
// piece.
void TMBControllerUIDeploymentMenu::OnClickDeployMore(SceneObject*) {
  if (TMBDeploymentMenuTutorial::isFurniturePlacementGuided()) return;
  if (TMBFurnitureBase* f = furniture.get(); f && router) router->evt_DeployMore.Fire(f);
}

void TMBControllerUIDeploymentMenu::OnClickToInventory(SceneObject*) {
  if (TMBDeploymentMenuTutorial::isFurniturePlacementGuided()) return;
  if (TMBFurnitureBase* f = furniture.get(); f && router) router->evt_UIInventoryStoreFurniture.Fire(f);
}

// ---- purchase menu ----

TMBKilnUINavigation* TMBUIDeploymentPurchaseMenu::Build(SceneObject* parent, SceneObject* controllers) {
  // Move hangs on the menu itself, while confirm and cancel share the "Buttons" group at y = -120.
  // Confirm therefore ends up at (-60, -120) and cancel at (60, -120), and moving the group moves
  // both.
  SceneObject* o = MenuChild(parent, "DeployPurchaseMenu", {0, 0, 0});
  o->SetActive(false);
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  o->AddComponent<TargetFollowingUI>();
  auto* menu = o->AddComponent<TMBUIDeploymentPurchaseMenu>();
  menu->Controller = controllers;
  menu->navigation = nav;
  SceneObject* buttons = MenuChild(o, "Buttons", {0, -120, 0});
  // Registers the icon and hit area with the menu's navigation but gives no action; BindActions
  // adds that later.
  auto button = [nav](SceneObject* at, const char* name, engine::Vector3 pos, const char* region) {
    SceneObject* b = MenuChild(at, name, pos);
    auto* g = TMBKilnUIHudGraphic::AddSprite(b, "Icon", 0, 0, 80, 80, "UI/Atlas/TMB_Bot2", region, 11);
    g->object().set_layer(engine::LayerMask::kUI);
    nav->graphics.push_back(g);
    nav->AddHitControl(b, 80, 80, nullptr);
    return b;
  };
  menu->moveButton = button(o, "moveButton", {0, 100, 0}, "Bot_EditMode_Icon");
  menu->ConfirmButton = button(buttons, "confirmButton", {-60, 0, 0}, "Bot_Confirm");
  menu->cancelButton = button(buttons, "cancelButton", {60, 0, 0}, "Bot_Close");
  menu->buttonParent = buttons;
  return nav;
}

engine::Vector3 TMBUIDeploymentPurchaseMenu::GetCameraOffset() {
  TMBFurnitureBase* f = TargetObject ? TargetObject->GetComponent<TMBFurnitureBase>() : nullptr;
  return f && f->deployment.deployType == ROOM_PARTTYPE_CEILING ? engine::Vector3(0, -0.5f, 0)
                                                                : engine::Vector3(0, 0.5f, 0);
}

// Move fires on press and the other two on click, the same split the deployment menu makes with
// ButtonTrigger.
void TMBUIDeploymentPurchaseMenu::BindActions(std::function<void()> move, std::function<void()> confirm,
                                              std::function<void()> cancel) {
  TMBKilnUINavigation* nav = navigation.get();
  if (!nav) return;
  nav->BindAction(moveButton.get(), std::move(move), true);
  nav->BindAction(ConfirmButton.get(), std::move(confirm), false);
  nav->BindAction(cancelButton.get(), std::move(cancel), false);
}

// The tutorial state is read each frame, so cancel and move become usable again as soon as the
// confirm step ends.
void TMBUIDeploymentPurchaseMenu::LateUpdate() {
  TMBUIBaseMenu::LateUpdate();
  TMBKilnUINavigation* nav = navigation.get();
  if (!nav) return;
  const bool confirmStep = TMBDeploymentMenuTutorial::isPurchaseConfirmStep();
  nav->SetInteractable(cancelButton.get(), !confirmStep);
  nav->SetInteractable(moveButton.get(), !confirmStep);
  // This fires on every frame of the step, not just once, so listeners must cope with repeats.
  if (confirmStep)
    if (TMBGlobalEventRouter* r = GlobalRouter())
      r->evt_TutorialPurchaseConfirmShown.Fire(ConfirmButton.get());
}

TMBControllerUIDeploymentPurchaseMenu::TMBControllerUIDeploymentPurchaseMenu() {
  AnswerMessage("SetParam", &TMBControllerUIDeploymentPurchaseMenu::SetParam);
}

// The view must be assigned before Start runs, because the buttons are bound only here. The
// callbacks hold a checked reference instead of this, since the navigation that keeps them may
// outlive the controller.
void TMBControllerUIDeploymentPurchaseMenu::Start() {
  router = GlobalRouter();
  TMBUIDeploymentPurchaseMenu* menu = uiPlaceHolder.get();
  if (!menu) return;
  engine::ObjectRef<TMBControllerUIDeploymentPurchaseMenu> self(this);
  menu->BindActions(
      [self] {
        if (auto* c = self.get()) c->OnPressMove_PurchaseMode();
      },
      [self] {
        if (auto* c = self.get()) c->OnClickPurchaseConfirm();
      },
      [self] {
        if (auto* c = self.get()) c->OnClickPurchaseCancel();
      });
}

// A piece that isn't live leaves the previous one in place.
void TMBControllerUIDeploymentPurchaseMenu::SetParam(TMBFurnitureBase* f) {
  if (TMBFurnitureBase::IsLive(f)) furniture = f;
}

namespace {
// Backs up the disabled buttons in LateUpdate: move and cancel ask again when pressed, so a press
// that still gets through during the step has no effect. Confirm doesn't ask, as it is the action
// the step waits for.
bool AtPurchaseConfirmStep() {
  return TMBDeploymentMenuTutorial::isPurchaseConfirmStep();
}
}  // namespace

void TMBControllerUIDeploymentPurchaseMenu::OnPressMove_PurchaseMode() {
  if (AtPurchaseConfirmStep()) return;
  if (TMBFurnitureBase* f = furniture.get(); f && router) router->evt_MoveButtonPressed.Fire(f);
}

// Only announces the cancel; this method doesn't remove the piece itself.
void TMBControllerUIDeploymentPurchaseMenu::OnClickPurchaseCancel() {
  if (AtPurchaseConfirmStep()) return;
  if (TMBFurnitureBase* f = furniture.get(); f && router) router->evt_PurchaseDeploymentCanceled.Fire(f);
}

// Sends the buy request for the piece on trial. The shop row is found by item id, but the request
// carries the shop id. The tutorial hears of the click before the request is tried, so it is told
// even when the request can't go out.
void TMBControllerUIDeploymentPurchaseMenu::OnClickPurchaseConfirm() {
  TMBFurnitureBase* f = furniture.get();
  if (!f || !f->property) return;
  if (router) router->evt_TutorialUIButtonClicked.Fire(nullptr, "*OnClickPurchaseConfirm");
  const TMBShopData* row = world::Shops().GetUsingItemId(f->property->id);
  TMBNetwork* n = house::Network();
  // A purchase that cannot go out (no connection, or one still awaiting its answer) buys nothing: the
  // piece on trial goes as on a cancel, not left locked in the house with its unconfirmed record.
  if (!row || !n || !n->ReqBuyItem(row->shop_id)) {
    if (router) router->evt_PurchaseDeploymentCanceled.Fire(f);
    furniture = nullptr;
    return;
  }
  // The request is out but unanswered, so the piece is marked before placement ends. Ending the
  // placement here doesn't mean the purchase succeeded; that is known only when the reply arrives.
  f->isDonTouchMe = true;
  if (router) router->evt_PurchaseDeploymentEnded.Fire();
  TMBGlobalUtil::ZoomOut();
  // With the reference cleared, a second confirm returns at the top and can't send another request
  // for the same piece.
  furniture = nullptr;
}

// ---- theme menu ----

TMBKilnUINavigation* TMBUIThemeDeploymentMenu::Build(SceneObject* parent, SceneObject* controllers) {
  // Builds two button panels at the same spot, of which one is shown at a time. Each has its own
  // move button, so moving works both before and during a purchase.
  SceneObject* o = MenuChild(parent, "ThemeDeploymentMenu", {0, 0, 0});
  o->SetActive(false);
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  o->AddComponent<TargetFollowingUI>();
  auto* menu = o->AddComponent<TMBUIThemeDeploymentMenu>();
  menu->Controller = controllers;
  menu->navigation = nav;
  auto label = [nav](SceneObject* at, const char* name, float y, int size) {
    TMBKilnUIHudGraphic* g = TMBKilnUIHudGraphic::AddText(at, name, 0, y, 260, 36, size, "", 12);
    g->object().set_layer(engine::LayerMask::kUI);
    nav->graphics.push_back(g);
    return g;
  };
  SceneObject* info = MenuChild(o, "Info", {0, 150, 0});
  menu->nameLabel = label(info, "NameLabel", 18, 24);
  menu->ecoPointLabel = label(info, "EcoPointLabel", -18, 22);
  auto button = [nav](SceneObject* at, const char* name, engine::Vector3 pos, const char* region) {
    SceneObject* b = MenuChild(at, name, pos);
    auto* g = TMBKilnUIHudGraphic::AddSprite(b, "Icon", 0, 0, 80, 80, "UI/Atlas/TMB_Bot2", region, 11);
    g->object().set_layer(engine::LayerMask::kUI);
    nav->graphics.push_back(g);
    nav->AddHitControl(b, 80, 80, nullptr);
    return b;
  };
  SceneObject* defaults = MenuChild(o, "DefaultPanel", {0, -110, 0});
  menu->repurchaseButton = button(defaults, "repurchaseButton", {-100, 0, 0}, "Bot_Add_Icon");
  menu->moveDefaultButton = button(defaults, "moveDefaultButton", {0, 0, 0}, "Bot_EditMode_Icon");
  menu->inventoryButton = button(defaults, "inventoryButton", {100, 0, 0}, "Bot_Inven_Icon");
  SceneObject* confirms = MenuChild(o, "ConfirmPanel", {0, -110, 0});
  menu->confirmButton = button(confirms, "confirmButton", {-100, 0, 0}, "Bot_Confirm");
  menu->moveConfirmButton = button(confirms, "moveConfirmButton", {0, 0, 0}, "Bot_EditMode_Icon");
  menu->cancelButton = button(confirms, "cancelButton", {100, 0, 0}, "Bot_Close");
  menu->DefaultPanel = defaults;
  menu->ConfirmPanel = confirms;
  // Has to follow the two panel assignments, because it reaches the panels through those members.
  menu->ShowDefaultPanel();
  return nav;
}

void TMBUIThemeDeploymentMenu::SetName(const std::string& name) {
  if (TMBKilnUIHudGraphic* g = nameLabel.get()) g->SetText(name);
}

void TMBUIThemeDeploymentMenu::SetEcoPoint(int32_t points) {
  if (TMBKilnUIHudGraphic* g = ecoPointLabel.get()) g->SetText(TMBFormat("+{0}", points));
}

// Hides the button instead of greying it out. The remaining buttons keep their places, so a gap is
// left.
void TMBUIThemeDeploymentMenu::SetInventoryEnabled(bool enabled) {
  if (SceneObject* b = inventoryButton.get()) b->SetActive(enabled);
}

void TMBUIThemeDeploymentMenu::SetRepurchaseEnabled(bool enabled) {
  if (SceneObject* b = repurchaseButton.get()) b->SetActive(enabled);
}

// Must run after Build has set navigation; without it nothing is bound.
void TMBUIThemeDeploymentMenu::BindActions(std::function<void()> repurchase, std::function<void()> inventory,
                                           std::function<void()> move, std::function<void()> confirm,
                                           std::function<void()> cancel) {
  TMBKilnUINavigation* nav = navigation.get();
  if (!nav) return;
  nav->BindAction(repurchaseButton.get(), std::move(repurchase), false);
  nav->BindAction(inventoryButton.get(), std::move(inventory), false);
  // Both move buttons share this callback, so it is copied here and moved only on the second use.
  // Moving it here would leave the second button with an emptied function.
  nav->BindAction(moveDefaultButton.get(), move, true);
  nav->BindAction(moveConfirmButton.get(), std::move(move), true);
  nav->BindAction(confirmButton.get(), std::move(confirm), false);
  nav->BindAction(cancelButton.get(), std::move(cancel), false);
}

// The other panel is switched off first, so the overlapping buttons are never active together.
void TMBUIThemeDeploymentMenu::ShowDefaultPanel() {
  if (SceneObject* p = ConfirmPanel.get()) p->SetActive(false);
  if (SceneObject* p = DefaultPanel.get()) p->SetActive(true);
}

void TMBUIThemeDeploymentMenu::ShowConfirmPanel() {
  if (SceneObject* p = DefaultPanel.get()) p->SetActive(false);
  if (SceneObject* p = ConfirmPanel.get()) p->SetActive(true);
}

// ---- shop purchases ----

TMBControllerUIShop::TMBControllerUIShop() {
  AnswerMessage("OpenInteriorShopUIOnClick", &TMBControllerUIShop::OpenInteriorShopUIOnClick);
  AnswerMessage("CloseInteriorShopUIOnClick", &TMBControllerUIShop::CloseInteriorShopUIOnClick);
  AnswerMessage("OpenBeautyShopUIOnClick", &TMBControllerUIShop::OpenBeautyShopUIOnClick);
  AnswerMessage("CloseBeautyShopUIOnClick", &TMBControllerUIShop::CloseBeautyShopUIOnClick);
}

// Without a router nothing is subscribed, and this controller then answers only the open and close
// messages.
void TMBControllerUIShop::Awake() {
  _router = GlobalRouter();
  if (!_router) return;
  using S = TMBControllerUIShop;
  subscriptions_.On(_router->evt_UIStoreTryingToBuy, this, &S::Evt_UIStoreTryingToBuy);
  subscriptions_.On(_router->evt_RepurchaseConfirm, this, &S::Evt_RepurchaseConfirm);
  subscriptions_.On(_router->evt_StoreBuyingTransactionEnded, this, &S::Evt_StoreBuyingTransactionEnded);
  subscriptions_.On(_router->evt_DeploymentDone, this, &S::Evt_DeploymentDone);
  subscriptions_.On(_router->evt_PurchaseDeploymentStarted, this, &S::Evt_PurchaseDeploymentStarted);
  subscriptions_.On(_router->evt_PurchaseDeploymentEnded, this, &S::Evt_PurchaseDeploymentEnded);
  subscriptions_.On(_router->evt_TreeThemePurchaseCancel, this, &S::Evt_TreeThemePurchaseCancel);
}

// The handlers point at this object, so they are dropped before it goes. If Awake found no router
// there is nothing to drop, and during shutdown the list is left alone.
void TMBControllerUIShop::OnDestroy() {
  if (!_router || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
}

// Refused while the deployment panel is guided, during a trial purchase, in overview and in
// someone else's house. Plain deployment mode is allowed, which is why the tree case in
// Evt_UIStoreTryingToBuy handles being in it already. The sound plays only if the window really
// opened.
void TMBControllerUIShop::OpenInteriorShopUIOnClick() {
  if (isDeploymentPanelGuided() || _isPurchaseDeployMode) return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (b && b->State() && b->State()->IsOverview()) return;
  if (!house::IsMyScene()) return;
  TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
  if (!w || !w->Open(TMBControllerFullScreenWindow::Types::InteriorShop)) return;
  if (TMBControllerSound* s = TMBControllerSound::instance())
    s->Play(TMBControllerSound::ClipTypes::ShopEnter);
}

void TMBControllerUIShop::CloseInteriorShopUIOnClick() {
  if (TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance())
    w->Close(TMBControllerFullScreenWindow::Types::InteriorShop);
}

// Unlike the interior shop, this one is also refused in deployment mode.
void TMBControllerUIShop::OpenBeautyShopUIOnClick() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (b && b->State() && (b->State()->IsDeploymentMode || b->State()->IsOverview())) return;
  if (!house::IsMyScene()) return;
  TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
  if (!w || !w->Open(TMBControllerFullScreenWindow::Types::BeautyShop)) return;
  if (TMBControllerSound* s = TMBControllerSound::instance())
    s->Play(TMBControllerSound::ClipTypes::ShopEnter);
}

// The message goes out only if the beauty shop is the active window, so another open window is
// left untouched.
void TMBControllerUIShop::CloseBeautyShopUIOnClick() {
  TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
  const TMBControllerFullScreenWindow::RuntimeInfo* info = w ? w->ActiveWindowInfo() : nullptr;
  // The beauty shop closes itself, as its own close button does.
  if (info && info->type == TMBControllerFullScreenWindow::Types::BeautyShop && info->windowObject)
    info->windowObject->SendMessage("OnClickClose");
}

void TMBControllerUIShop::CloseForPurchase() {
  // The shop closes for the placement even while a guide holds it open.
  TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
  // Only an active interior shop gets the special message; in other cases the ordinary close is
  // used.
  const TMBControllerFullScreenWindow::RuntimeInfo* info = w ? w->ActiveWindowInfo() : nullptr;
  if (info && info->type == TMBControllerFullScreenWindow::Types::InteriorShop && info->windowObject)
    info->windowObject->SendMessage("CloseForPurchase");
  else
    CloseInteriorShopUIOnClick();
}

// The flag keeps the interior shop shut until the trial ends, and is set even when no furniture is
// passed. The tutorial click is reported only if the piece is the tutorial's item and its shop
// step is current.
void TMBControllerUIShop::Evt_PurchaseDeploymentStarted(TMBFurnitureBase* furniture) {
  _isPurchaseDeployMode = true;
  if (furniture && furniture->property && furniture->property->id == kTutorialShopItem && isShopItemStep())
    onTutorialButtonClick(furniture->object_ptr(), std::to_string(kTutorialShopItem));
}

// Starts a purchase according to item type. Buying again is only passed on as an event here, and
// Evt_RepurchaseConfirm later sends the request.
void TMBControllerUIShop::Evt_UIStoreTryingToBuy(TMBShopData* row, bool isRePurchase) {
  if (!row || !_router) return;
  if (isRePurchase) {
    _router->evt_UIStoreTryingToRePurchase.Fire(row);
    return;
  }
  // Checked before any window closes or a trial record is made, so an item the player can't buy
  // changes nothing here.
  if (house::GotoExchangeBoothWhenCantBuyIt(*row)) return;
  const ItemType type = TMBGlobalItemMetaData::GetItemType(row->itemid);
  switch (type) {
    case ITEM_TYPE_APPLIANCE:
    case ITEM_TYPE_DECORATION: {
      CloseForPurchase();
      // Placed on trial under the client-only guid; the request goes out when the player confirms.
      const TMBMap inventory(0);
      TMBFurniturePropertyPtr record = TMBGlobalFactory::CreateFurnitureProperty(
          TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid, row->itemid, &inventory);
      TMBGlobalFurnitureContainer* fc = house::Furnitures();
      if (!record || !fc) return;
      // The record is stored before its object is created, so the failure callback has to take it
      // out again. That callback looks the container up afresh instead of using fc, because the
      // house may have changed in the meantime.
      fc->AddFurnitureProperty(record);
      // Copied to a local so the callback captures the router and not this controller.
      TMBGlobalEventRouter* router = _router;
      // A trial piece come after its house went ends the trial: nothing of it stays.
      TMBGlobalFactory::CreateFurnitureForHouse(
          record,
          [router](TMBFurnitureBase* f) {
            if (f && router) router->evt_FurnitureSpawned.Fire(f, TMBDeployment_State::PurchaseFromStore);
          },
          [](const TMBFurniturePropertyPtr& r) {
            if (TMBGlobalFurnitureContainer* c = house::Furnitures()) c->RemoveFurnitureProperty(r.get());
          });
      break;
    }
    case ITEM_TYPE_TREE: {
      CloseInteriorShopUIOnClick();
      TMBGlobalBinder* b = TMBGlobalBinder::Existing();
      // In deployment mode the tree edit starts at once; otherwise a popup event is queued to lead
      // there. The casts in its arguments matter: std::any gives back only the exact type stored,
      // and a bare nullptr would be kept as std::nullptr_t, not as a furniture pointer.
      if (b && b->State() && b->State()->IsDeploymentMode)
        _router->evt_TreeEditStarted.Fire(TMBDeployment_State::PurchaseFromStore);
      else
        TMBWorldPopups::AddEvent(TMBPopupEvent_Type::FurnitureDeployment, 0,
                                 {std::any(int32_t{2}), std::any(static_cast<TMBFurnitureBase*>(nullptr)),
                                  std::any(static_cast<int32_t>(TMBDeployment_State::PurchaseFromStore))});
      // Sent after the edit was started or queued, in both branches. The flag is set directly
      // because a theme has no trial furniture to announce.
      _router->evt_TreeThemeTryPurchase.Fire(row);
      _isPurchaseDeployMode = true;
      break;
    }
    case ITEM_TYPE_ROOM:
      CloseInteriorShopUIOnClick();
      _router->evt_ThemeBuyConfirmed.Fire(row);
      break;
    // The shop window is left open for special items.
    case ITEM_TYPE_SPECIAL:
      _router->evt_SpecialItemPurchaseConfirm.Fire(row);
      break;
    default:
      break;
  }
}

// Sends the request straight away, with no trial placement. Furniture must first fit in the house,
// rooms go through unchecked, and cat decorations belong to the beauty shop, so that window closes
// instead. Other types are dropped.
void TMBControllerUIShop::Evt_RepurchaseConfirm(TMBShopData* row) {
  if (!row || house::GotoExchangeBoothWhenCantBuyIt(*row)) return;
  TMBNetwork* n = house::Network();
  const ItemType type = TMBGlobalItemMetaData::GetItemType(row->itemid);
  if (type == ITEM_TYPE_CAT_DECO) {
    if (n) n->ReqBuyItem(row->shop_id);
    CloseBeautyShopUIOnClick();
    return;
  }
  if (type == ITEM_TYPE_APPLIANCE || type == ITEM_TYPE_DECORATION) {
    const auto* data = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(row->itemid));
    const TMBDecorationMetaData* deco = world::Items().GetDecorationData(row->itemid);
    // An item without decoration data, such as an appliance, is measured against the floor.
    const RoomPartType part = deco ? deco->roomPart : ROOM_PARTTYPE_FLOOR;
    // The null check must come first, as the comparison reads data. A largest space of 4 turns
    // away an item of size 6, while a space of 6 takes it. On refusal a window explains why, and
    // no request is sent.
    if (!data || house::GetMaxRoomSpace(part) < data->size) {
      if (_router) _router->evt_DeployConstraintWindowShow.Fire(row->itemid);
      return;
    }
  } else if (type != ITEM_TYPE_ROOM) {
    return;
  }
  if (n) n->ReqBuyItem(row->shop_id);
  CloseInteriorShopUIOnClick();
}

// Handles the server's answer to a purchase. The flag is cleared before anything else, so a failed
// or empty answer can't keep the interior shop locked.
void TMBControllerUIShop::Evt_StoreBuyingTransactionEnded(const M_RpyBuyItem* reply) {
  _isPurchaseDeployMode = false;
  if (!reply) return;
  using Result = M_RpyBuyItem::Types::Result;
  // Failure ends here with a message, before balances are touched. Only lack of money has its own
  // text; other results share the general one.
  if (reply->Result() != Result::RESULT_SUCCESS) {
    if (TMBNetwork* n = house::Network())
      n->showErrorMessage(
          TMBLocalization::Get(reply->Result() == Result::RESULT_FAIL_NOT_ENOUGH_MONEY ? "@NotEnoughMoney"
                                                                                       : "@BuyingFailed"),
          msgid::M_RpyBuyItem, static_cast<int32_t>(reply->Result()));
    return;
  }
  // The server's money and gems, and only those it sent (the front writes a bought cat's hearts).
  if (TMBGlobalUserInfo* info = ShopUserInfo()) {
    // Applied before the events below, so their listeners read the new balances.
    info->MyInfo.ApplyBalances(
        TMBOnlyTotals(TMBReplyTotals(*reply), &TMBBalanceRecord::money, &TMBBalanceRecord::cash));
  }
  const ItemType type = TMBGlobalItemMetaData::GetItemType(reply->Itemid());
  // Special items and cat decorations are announced from here; a successful reply for another type
  // only updates the balances. The const_cast is needed because the event takes a non-const row.
  if (type == ITEM_TYPE_SPECIAL) {
    if (const TMBShopData* row = world::Shops().GetUsingItemId(reply->Itemid()); row && _router)
      _router->evt_ItemBuySucceeded.Fire(const_cast<TMBShopData*>(row));
  } else if (type == ITEM_TYPE_CAT_DECO && _router) {
    _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                      TMBLocalization::Get("@BuyingSucceeded"), nullptr, true);
  }
}

}  // namespace tmb
