/*
 * Builds the small panels shown over world objects and fills in the hooks they override from the
 * base menu. Each static Build makes a hidden object carrying the navigation, the target following
 * and the menu itself. For decorations and desire pieces, a controller receives the touched piece
 * through SetParam and copies its data into the menu; a changed value raises a dirty flag, and the
 * menu's next Update rebuilds the information panel. Button presses travel the other way as
 * message names sent to the controllers object, so the strings on both sides must match.
 */
#include "ui/hud/object_menus.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/bistro_container.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/navigation.h"
#include "world/base/tables.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_kinds.h"
#include "world/house/house_checks.h"

namespace tmb {

namespace {

using engine::SceneObject;

// Null when no global binder exists. The controllers keep the result from Awake, so they test it
// before firing an event.
TMBGlobalEventRouter* ObjectMenuRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

// A menu panel under the global panel, hidden until the panel shows it over its target.
template <class Menu>
TMBKilnUINavigation* BuildObjectMenu(SceneObject* parent, const std::string& name, SceneObject* controllers) {
  // The object is made inactive before any component is added. TMBUISeedMenu::Awake reads
  // Controller, which is assigned only after AddComponent returns, so Awake must not run before
  // that point. The navigation is added ahead of the menu because the menus look it up on their
  // own object.
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(parent->layer());
  o->SetActive(false);
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  o->AddComponent<TargetFollowingUI>();
  o->AddComponent<Menu>()->Controller = controllers;
  return nav;
}

// The generated buttons take their look from the icon type; they need nothing once made.
TMBUIBaseMenu::ButtonInfo ObjectMenuButton(const char* label, TMBUIBaseMenu::IconType icon,
                                           const char* action) {
  return {TMBLocalization::Get(label), icon, action, [](SceneObject*) {},
          TMBUIBaseMenu::ButtonTrigger::OnClick};
}

}  // namespace

// ---- bistro ----

TMBKilnUINavigation* TMBUIBistroMenu::Build(SceneObject* parent, SceneObject* controllers) {
  TMBKilnUINavigation* nav = BuildObjectMenu<TMBUIBistroMenu>(parent, "BistroMenu", controllers);
  // The template's upgrade button, answered by the global UI controller; the menu lets it be pressed
  // only when an upgrade is on offer.
  SceneObject* upgrade = SceneObject::Create("UpgradeButton");
  upgrade->transform().SetParent(&nav->transform(), false);
  // The layer is copied by hand at each level, here and for the icon below; a part added to this
  // button needs the same.
  upgrade->set_layer(nav->object().layer());
  upgrade->transform().set_local_position({90, -60, 0});
  auto* icon = TMBKilnUIHudGraphic::AddSprite(upgrade, "Icon", 0, 0, 50, 50, "UI/Atlas/TMB_Bot2",
                                              "Bot_Upgrade_Icon", 31);
  icon->object().set_layer(upgrade->layer());
  nav->graphics.push_back(icon);
  // Registered without a callback: the receiver and message set just below carry the press
  // instead. FindControl can find the entry only after this call.
  nav->AddHitControl(upgrade, 50, 50, nullptr);
  if (TMBKilnUINavigation::Control* c = nav->FindControl(upgrade)) {
    c->receiver = controllers;
    c->message = "OnClickUpgradeBistro";
  }
  nav->GetComponent<TMBUIBistroMenu>()->upgradeButton = upgrade;
  return nav;
}

// Asks about the owner of the current scene. Missing user info or a missing bistro container
// counts as closed.
bool TMBUIBistroMenu::isFriendBistroEnabled() {
  if (hud::IsMyScene()) return false;
  TMBGlobalUserInfo* u = hud::UserInfo();
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalBistroContainer* bistro = ctx ? ctx->bistroContainer() : nullptr;
  return u && bistro && bistro->isFriendBistroEnabled(u->SceneInfo.KakaoId());
}

// Only the player's own scene gets the menu list button. On a visit the list stays empty, yet the
// result is still true.
bool TMBUIBistroMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  out.clear();
  if (!hud::IsMyScene()) return true;
  out.push_back(ObjectMenuButton("@BistroMenuList", IconType::BistroMenuList, "ShowBistroMenu"));
  return true;
}

// On a visit to a closed bistro this returns false and leaves the outputs untouched. At home the
// friend check is not evaluated.
bool TMBUIBistroMenu::GetInformation(std::string& title, std::string& detail, bool& small) {
  if (!hud::IsMyScene() && !isFriendBistroEnabled()) return false;
  title = TMBLocalization::Get("@Bistro");
  detail.clear();
  small = true;
  return true;
}

// The angle is 3π/2 radians, about 4.712, and the four distances grow by 65 from 120 to 315.
void TMBUIBistroMenu::CalculateControlDistribution() {
  distribution.clear();
  // Straight down under the bistro.
  for (double d : {120.0, 185.0, 250.0, 315.0}) distribution.push_back({4.71238898038469, d, {0, 0}});
}

// Copies the flag to the button on each update, so code that changes isUpgradeAvailable needs no
// further call.
void TMBUIBistroMenu::Update() {
  SceneObject* b = upgradeButton.get();
  if (!b) return;
  if (auto* nav = GetComponent<TMBKilnUINavigation>()) nav->SetInteractable(b, isUpgradeAvailable);
}

// Looks at direct children only and switches every one with that name; if there is none, nothing
// happens.
void TMBUIBistroMenu::SetBubbleActive(bool active) {
  for (SceneObject* c : object().children())
    if (c->name() == "Bubble") c->SetActive(active);
}

// ---- decoration ----

TMBKilnUINavigation* TMBUIDecorationMenu::Build(SceneObject* parent, SceneObject* controllers) {
  return BuildObjectMenu<TMBUIDecorationMenu>(parent, "DecorationMenu", controllers);
}

// The comparison must come before the assignment. Setting the same name again costs no rebuild,
// and a new name and new points set before the same Update share a single one.
void TMBUIDecorationMenu::set_name(const std::string& v) {
  if (v != name_) dirtyFlag = true;
  name_ = v;
}

void TMBUIDecorationMenu::set_decorationPoint(int32_t v) {
  if (v != decorationPoint_) dirtyFlag = true;
  decorationPoint_ = v;
}

bool TMBUIDecorationMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  out = {ObjectMenuButton("@DeployMenuLabel", IconType::Move, "OnClickDeploymentStartDecoration")};
  return true;
}

bool TMBUIDecorationMenu::GetInformation(std::string& title, std::string& detail, bool& small) {
  title = name_;
  detail = TMBFormat(TMBLocalization::Get("@DecorationPointLabelFormat"), decorationPoint_);
  small = false;
  return true;
}

engine::Vector3 TMBUIDecorationMenu::GetCameraOffset() {
  // A ceiling piece hangs above its tiles: the menu comes below it.
  return partType == ROOM_PARTTYPE_CEILING ? engine::Vector3{0, -0.7f, 0} : engine::Vector3{};
}

// The flag starts true, so the first Update builds the panel even if no setter has run. It is
// cleared after the rebuild, which means a change made during CreateInfoPanel does not trigger
// another.
void TMBUIDecorationMenu::Update() {
  if (!dirtyFlag) return;
  CreateInfoPanel();
  dirtyFlag = false;
}

// ---- desire ----

TMBKilnUINavigation* TMBUIDesireMenu::Build(SceneObject* parent, SceneObject* controllers) {
  return BuildObjectMenu<TMBUIDesireMenu>(parent, "DesireMenu", controllers);
}

void TMBUIDesireMenu::set_farmName(const std::string& v) {
  if (v != farmName_) dirtyFlag = true;
  farmName_ = v;
}

// There are no generated buttons here. Raising the flag makes the next Update rebuild the panel
// even when farmName has not changed.
bool TMBUIDesireMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  out.clear();
  dirtyFlag = true;
  return true;
}

// With the default titleFormat "{0}", a farmName of "Well" gives the title "Well".
bool TMBUIDesireMenu::GetInformation(std::string& title, std::string& detail, bool& small) {
  title = TMBFormat(titleFormat, farmName_);
  detail.clear();
  small = true;
  return true;
}

void TMBUIDesireMenu::Update() {
  if (!dirtyFlag) return;
  CreateInfoPanel();
  dirtyFlag = false;
}

void TMBUIDesireMenu::OnClickClose() {
  TMBGlobalUtil::ZoomOut();
}

// ---- lucky cat ----

TMBKilnUINavigation* TMBUIManekiMenu::Build(SceneObject* parent, SceneObject* controllers) {
  return BuildObjectMenu<TMBUIManekiMenu>(parent, "ManekiMenu", controllers);
}

bool TMBUIManekiMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  out = {ObjectMenuButton("@ManekiShowLuckyBox", IconType::ManekiLuckyBox, "OnClickShowLuckyBox")};
  return true;
}

// Records the count it prints, so that LateUpdate can tell when the text is out of date. Without
// user info it shows 0.
bool TMBUIManekiMenu::GetInformation(std::string& title, std::string& detail, bool& small) {
  TMBGlobalUserInfo* u = hud::UserInfo();
  bellCount = u ? u->MyInfo.Bell() : 0;
  title = TMBLocalization::Get("@ManekiTitle");
  detail = TMBFormat(TMBLocalization::Get("@ManekiDescription"), TMBGlobalUtil::MakeDividedCount(bellCount));
  small = false;
  return true;
}

// Overriding hides the base step, so it is called first. If the panel shows 1500 bells and the
// balance becomes 1700, the mismatch rebuilds it; GetInformation then has to store 1700, or the
// rebuild would repeat on every frame.
void TMBUIManekiMenu::LateUpdate() {
  TMBUIBaseMenu::LateUpdate();
  TMBGlobalUserInfo* u = hud::UserInfo();
  if (u && u->MyInfo.Bell() != bellCount) CreateInfoPanel();
}

// ---- seed ----

TMBKilnUINavigation* TMBUISeedMenu::Build(SceneObject* parent, SceneObject* controllers) {
  return BuildObjectMenu<TMBUISeedMenu>(parent, "SeedMenu", controllers);
}

// Controller and buttonFont must be set before this runs, since both are handed to the water
// button here. The caption starts empty and is filled by StartMenu.
void TMBUISeedMenu::Awake() {
  TMBUIBaseMenu::Awake();
  navigation = GetComponent<TMBKilnUINavigation>();
  if (TMBKilnUINavigation* nav = navigation.get())
    waterCaption = nav->AddMenuButton(WaterButtonName, 0, -310, buttonFont, "", "UI/Atlas/TMB_GlobalTop2",
                                      "Quest_Fruit_Water", Controller.get(), "WaterSeed");
}

// Unlike the other menus this one returns false: its single button is made in Awake and not
// generated from the list.
bool TMBUISeedMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  out.clear();
  return false;
}

void TMBUISeedMenu::StartMenu() {
  if (TMBKilnUIHudGraphic* g = waterCaption.get())
    g->SetText(TMBLocalization::Get("@GlobalMenuButtonWaterLabel"));
}

// Finds the button by the name Awake gave it, among direct children; null when there is no such
// child.
SceneObject* TMBUISeedMenu::waterButton() const {
  for (SceneObject* c : object().children())
    if (c->name() == WaterButtonName) return c;
  return nullptr;
}

// ---- controllers ----

TMBControllerUIDecorationMenu::TMBControllerUIDecorationMenu() {
  Answer();
}

TMBControllerUIDecorationMenu::TMBControllerUIDecorationMenu(const TMBControllerUIDecorationMenu& o)
    : engine::ComponentOf<TMBControllerUIDecorationMenu>(o) {
  // The copy registers handlers of its own. Only the base is named in the initializer list, so a
  // field whose value copies must share has to be added there.
  Answer();
}

// These strings are the contract with the senders: the second one is the action
// TMBUIDecorationMenu gives its button, and renaming either side alone breaks the press.
void TMBControllerUIDecorationMenu::Answer() {
  AnswerMessage("SetParam", &TMBControllerUIDecorationMenu::SetParam);
  AnswerMessage("OnClickDeploymentStartDecoration",
                &TMBControllerUIDecorationMenu::OnClickDeploymentStartDecoration);
}

void TMBControllerUIDecorationMenu::Awake() {
  router = ObjectMenuRouter();
}

// A dead piece or one of another kind is ignored, and the earlier binding stays in place.
void TMBControllerUIDecorationMenu::SetParam(TMBFurnitureBase* f) {
  if (!TMBFurnitureBase::IsLive(f) || !house::IsDecoration(f)) return;
  decoration = f;
  SetDataToUIPlaceHolder();
}

// Name and points go through setters that can mark the panel dirty. partType is a plain field,
// because only the camera offset reads it, at the time of the call.
void TMBControllerUIDecorationMenu::SetDataToUIPlaceHolder() {
  TMBFurnitureBase* f = decoration.get();
  TMBUIDecorationMenu* menu = uiPlaceHolder.get();
  if (!f || !menu || !f->property) return;
  menu->set_name(f->property->furnitureName);
  menu->set_decorationPoint(f->property->EcoPoint());
  menu->partType = f->property->deployType;
}

// Liveness is checked again because the piece may have gone since SetParam. An existing piece is
// sent through the spawn event, with the Edit state telling listeners that it is being moved.
void TMBControllerUIDecorationMenu::OnClickDeploymentStartDecoration() {
  if (TMBFurnitureBase* f = decoration.get(); TMBFurnitureBase::IsLive(f) && router)
    router->evt_FurnitureSpawned.Fire(f, TMBDeployment_State::Edit);
}

TMBControllerUIDesireMenu::TMBControllerUIDesireMenu() {
  Answer();
}

TMBControllerUIDesireMenu::TMBControllerUIDesireMenu(const TMBControllerUIDesireMenu& o)
    : engine::ComponentOf<TMBControllerUIDesireMenu>(o) {
  Answer();
}

void TMBControllerUIDesireMenu::Answer() {
  AnswerMessage("SetParam", &TMBControllerUIDesireMenu::SetParam);
  AnswerMessage("OnClickRefillDesire", &TMBControllerUIDesireMenu::OnClickRefillDesire);
  AnswerMessage("OnClickUpgradeDesire", &TMBControllerUIDesireMenu::OnClickUpgradeDesire);
  AnswerMessage("OnClickDeploymentStartDesire", &TMBControllerUIDesireMenu::OnClickDeploymentStartDesire);
}

void TMBControllerUIDesireMenu::Awake() {
  router = ObjectMenuRouter();
}

// Accepts live desire pieces only; anything else leaves the current piece and title as they were.
void TMBControllerUIDesireMenu::SetParam(TMBFurnitureBase* f) {
  if (!TMBFurnitureBase::IsLive(f) || !house::IsDesire(f)) return;
  desire = f;
  SetDataToUIPlaceHolder();
}

void TMBControllerUIDesireMenu::SetDataToUIPlaceHolder() {
  TMBFurnitureBase* f = desire.get();
  TMBUIDesireMenu* menu = uiPlaceHolder.get();
  // A piece the tables hold no desire row for keeps the title it had.
  if (!f || !menu || !f->property || !world::Items().GetDesireData(f->property->id)) return;
  menu->set_farmName(f->property->furnitureName);
}

// The cast yields null both for an empty handle and for a piece that is not a TMBFurnitureDesire,
// so either case does nothing.
void TMBControllerUIDesireMenu::OnClickRefillDesire() {
  if (auto* d = dynamic_cast<TMBFurnitureDesire*>(desire.get())) d->Refill();
}

void TMBControllerUIDesireMenu::OnClickUpgradeDesire() {
  // Every desire piece is at its highest level already.
  if (TMBFurnitureBase* f = desire.get(); f && !house::IsMaxLevel(f) && router)
    router->evt_UpgradeRequested.Fire(f);
}

// Same path as the decoration's move action: the live piece is announced with the Edit state.
void TMBControllerUIDesireMenu::OnClickDeploymentStartDesire() {
  if (TMBFurnitureBase* f = desire.get(); TMBFurnitureBase::IsLive(f) && router)
    router->evt_FurnitureSpawned.Fire(f, TMBDeployment_State::Edit);
}

}  // namespace tmb
