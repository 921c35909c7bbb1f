/*
 * Shows which appliance was touched and which cat likes it, and passes the appliance's upgrade and
 * move requests on to the event router. The controller receives a piece of furniture by message,
 * keeps it by handle and gives its id to the menu. The menu marks itself dirty and, on its next
 * update, makes or reuses the information panel and hands the id down. The panel then looks up the
 * names and the portrait on its own update, so a change of id travels by flags and not by direct
 * redraws.
 */
#include "ui/hud/appliance_menu.h"

#include "core/asset_sources.h"
#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/icon_road.h"
#include "world/base/tables.h"
#include "world/house/furniture_base.h"
#include "world/house/house_checks.h"

namespace tmb {

namespace {

using engine::SceneObject;

// Joins the parent without keeping the world placement, so the position counts from the parent.
// The layer is copied because cameras choose what they draw by layer.
SceneObject* AppliancePart(SceneObject* parent, const std::string& name, engine::Vector3 at) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(parent->layer());
  o->transform().set_local_position(at);
  return o;
}

// Canvas units: several times the reference screen, so that it covers the screen from any place.
constexpr float kBackdropSize = 4000;

TMBGlobalEventRouter* ApplianceRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

// The first cat, in the order of the cat collection, whose hobby uses the appliance.
const TMBCatMetaData* HobbyCatOf(int32_t applianceId) {
  for (const TMBItemMetaDataBase* row : world::Items().GetCollection(ITEM_TYPE_CAT))
    if (const auto* cat = dynamic_cast<const TMBCatMetaData*>(row); cat && cat->hobbyAppliance == applianceId)
      return cat;
  return nullptr;
}

// A missing context or cat container gives null, which the caller treats like a cat the player
// does not own.
TMBCatPropertyPtr OwnedCatOf(int32_t catId) {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  TMBGlobalCatContainer* cats = c ? c->catContainer() : nullptr;
  if (!cats) return nullptr;
  return cats->GetCatProperty([catId](const TMBCatProperty& p) { return p.catId == catId; });
}

}  // namespace

// ---- information panel ----

TMBUIApplianceInfoPanel* TMBUIApplianceInfoPanel::Build(SceneObject* parent) {
  SceneObject* o = AppliancePart(parent, "TMBUIGlobalUIMenuInfoAppliance", {0, 0, 0});
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  nav->sortingOrder = 14;
  auto* p = o->AddComponent<TMBUIApplianceInfoPanel>();
  p->navigation = nav;
  // Gives the graphic the panel's layer and lists it with the navigation, also when it sits on a
  // child such as the close button.
  auto add = [&](TMBKilnUIHudGraphic* g) {
    g->object().set_layer(o->layer());
    nav->graphics.push_back(g);
    return g;
  };
  add(TMBKilnUIHudGraphic::AddSprite(o, "Background", 0, 0, 280, 163, "UI/Atlas/TMB_Bot2", "Bot_InfoPanel",
                                     30));
  p->titleLabel = add(TMBKilnUIHudGraphic::AddText(o, "TitleLabel", 0, 50, 260, 40, 26, "", 31));
  p->catName = add(TMBKilnUIHudGraphic::AddText(o, "CatName", 30, 0, 180, 30, 22, "", 31));
  p->catIcon = add(TMBKilnUIHudGraphic::AddSprite(o, "CatIcon", -90, 0, 64, 64, "", "", 31));
  SceneObject* shortcut = AppliancePart(o, "ShortCut", {60, -50, 0});
  add(TMBKilnUIHudGraphic::AddSprite(shortcut, "Icon", 0, 0, 120, 44, "UI/Atlas/TMB_Bot2", "Bot_ShortCut",
                                     31));
  SceneObject* close = AppliancePart(o, "CloseButton", {120, 60, 0});
  add(TMBKilnUIHudGraphic::AddSprite(close, "Icon", 0, 0, 40, 40, "UI/Atlas/TMB_Bot2", "Bot_Close", 31));
  p->shortcut = shortcut;
  p->close = close;
  // The hit control keeps a handle and not the raw pointer, so a tap that arrives after the panel
  // is gone does nothing.
  engine::ObjectRef<TMBUIApplianceInfoPanel> self(p);
  nav->AddHitControl(shortcut, 120, 44, [self] {
    if (TMBUIApplianceInfoPanel* panel = self.get()) panel->OnShortCut();
  });
  nav->AddHitControl(close, 40, 40, [] { TMBGlobalUtil::ZoomOut(); });
  return p;
}

// Setting the same id again leaves the flag alone, so repeated calls cost no new lookups or
// portrait requests.
void TMBUIApplianceInfoPanel::SetApplianceId(int32_t id) {
  if (id != applianceId_) dirty = true;
  applianceId_ = id;
}

void TMBUIApplianceInfoPanel::BindIcon(const std::string& atlas, const std::string& sprite) {
  TMBKilnUIHudGraphic* g = catIcon.get();
  if (!g) return;
  // Shown only with its portrait, at its native size; a portrait that comes after the panel moved on
  // to another appliance finds a newer request and is dropped.
  g->object().SetActive(false);
  engine::ObjectRef<TMBKilnUIHudGraphic> shown(g);
  TMBIconRoad::Ask(g, atlas, sprite, [shown](const TMBIconRoad::SpritePtr& portrait) {
    TMBKilnUIHudGraphic* icon = shown.get();
    if (!icon) return;
    icon->SetSprite(portrait);
    icon->object().SetActive(portrait != nullptr);
    if (portrait) icon->UseNativeSize();
  });
}

void TMBUIApplianceInfoPanel::Update() {
  // With no id yet the flag stays set, so the first real id is still picked up.
  if (!dirty || applianceId_ == 0) return;
  dirty = false;
  if (const TMBApplianceMetaData* row = world::Items().GetApplianceData(applianceId_); row && titleLabel)
    titleLabel->SetText(row->name);
  catData = HobbyCatOf(applianceId_);
  if (TMBKilnUINavigation* nav = navigation.get()) nav->SetInteractable(shortcut.get(), catData != nullptr);
  // Clears the last appliance's portrait before the early return below. The empty request also
  // replaces one still under way, so a late portrait cannot appear beside the new name.
  BindIcon({}, {});
  if (!catData) {
    if (catName) catName->SetText("");
    return;
  }
  // The player's own cat of that kind by the name it was given (shown as written), else the kind's name.
  const TMBCatPropertyPtr owned = OwnedCatOf(catData->itemId);
  if (catName) catName->SetText(owned ? TMBMarkup::Escape(owned->Name()) : catData->name);
  BindIcon(TMBGlobalAtlasContainer::GetItemAtlasName(catData->itemId), catData->icon);
}

void TMBUIApplianceInfoPanel::OnShortCut() {
  if (applianceId_ == 0 || !catData) return;
  TMBGlobalEventRouter* r = ApplianceRouter();
  if (!r) return;
  // This is the event the backdrop fires to close the menu. It goes out before the shortcut, so
  // the menu is dismissed before the cat or the collection is shown.
  r->evt_SkyTouched.Fire();
  Seams::catOrCatCollection(catData->itemId);
}

// ---- menu ----

TMBKilnUINavigation* TMBUIApplianceMenu::Build(SceneObject* parent, SceneObject* controllers) {
  SceneObject* o = AppliancePart(parent, "ApplianceMenu", {0, 0, 0});
  // The menu is returned inactive, and showing it is left to the caller.
  o->SetActive(false);
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  o->AddComponent<TargetFollowingUI>();
  o->AddComponent<TMBUIApplianceMenu>()->Controller = controllers;
  // The backdrop over the whole screen wherever the menu stands: a touch on it closes the menu, but the
  // information panel's buttons under it still take theirs.
  SceneObject* backdrop = AppliancePart(o, "BackgroundTouch", {0, 0, 0});
  TMBKilnUINavigation::Control control;
  control.source = backdrop;
  control.receiver = o;
  // Must match, letter for letter, the name that the base menu's constructors register, since the
  // touch finds its handler by this text.
  control.message = "BackgourndTouch";
  control.size = {kBackdropSize, kBackdropSize};
  nav->controls.push_back(std::move(control));
  return nav;
}

void TMBUIApplianceMenu::SetApplianceId(int32_t id) {
  if (id != applianceId_) dirtyFlag = true;
  applianceId_ = id;
}

// Returning false tells the base layout that no buttons are described, so it shows none.
bool TMBUIApplianceMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  out.clear();
  return false;
}

// Runs both from the base layout and from the update after a change of id, so the panel is made
// once and then only shown again. When the prefab gives no panel component, the parts are built in
// code instead. The offset of -100 puts the panel below the menu's own position.
void TMBUIApplianceMenu::CreateInfoPanel() {
  if (!applianceInfoPanel) {
    SceneObject* made = TMBAssetSources::CreatePrefab(InfoApplianceTemplatePath);
    TMBUIApplianceInfoPanel* panel = made ? made->GetComponent<TMBUIApplianceInfoPanel>() : nullptr;
    if (!panel) panel = TMBUIApplianceInfoPanel::Build(object_ptr());
    panel->transform().SetParent(&transform(), false);
    panel->transform().set_local_scale({1, 1, 1});
    panel->transform().set_local_position({0, GetInfoOffset(), 0});
    applianceInfoPanel = panel;
  }
  TMBUIApplianceInfoPanel* panel = applianceInfoPanel.get();
  panel->object().SetActive(true);
  // An id of zero is not passed on, so the panel keeps the appliance it had.
  if (applianceId_ != 0) panel->SetApplianceId(applianceId_);
}

void TMBUIApplianceMenu::Update() {
  if (!dirtyFlag) return;
  CreateInfoPanel();
  dirtyFlag = false;
}

void TMBUIApplianceMenu::LateUpdate() {
  // Replaces the base version because this menu keeps its panel in a field of its own. The width
  // 280 is that of the background sprite made in the panel's Build.
  if (TMBUIApplianceInfoPanel* panel = applianceInfoPanel.get()) AdjustPosition(panel->object_ptr(), 280);
}

// ---- controller ----

TMBControllerUIApplianceMenu::TMBControllerUIApplianceMenu() {
  Answer();
}

TMBControllerUIApplianceMenu::TMBControllerUIApplianceMenu(const TMBControllerUIApplianceMenu& o)
    : engine::ComponentOf<TMBControllerUIApplianceMenu>(o) {
  // The copy registers its handlers too, so a cloned controller answers the same messages as one
  // newly made.
  Answer();
}

void TMBControllerUIApplianceMenu::Answer() {
  AnswerMessage("SetParam", &TMBControllerUIApplianceMenu::SetParam);
  AnswerMessage("OnClickUpgradeAppliance", &TMBControllerUIApplianceMenu::OnClickUpgradeAppliance);
  AnswerMessage("OnClickDeploymentStartAppliance",
                &TMBControllerUIApplianceMenu::OnClickDeploymentStartAppliance);
}

void TMBControllerUIApplianceMenu::Awake() {
  router = ApplianceRouter();
  if (router)
    subscriptions_.On(router->evt_FurnitureUpgradeCompleted, this,
                      &TMBControllerUIApplianceMenu::OnUpgradeCompleted);
}

void TMBControllerUIApplianceMenu::OnDestroy() {
  // The router was reached through the binder, so it is touched here only while a binder still
  // exists.
  if (router && TMBGlobalBinder::Existing()) subscriptions_.Clear();
  router = nullptr;
}

void TMBControllerUIApplianceMenu::OnUpgradeCompleted(TMBFurnitureBase* f) {
  // Upgrades of other furniture are ignored. For its own appliance the data is read again, so the
  // menu follows the id the property holds now.
  if (f && f == appliance.get()) SetParam(f);
}

void TMBControllerUIApplianceMenu::SetParam(TMBFurnitureBase* f) {
  // A piece that is no longer live or is no appliance is refused, and the earlier appliance stays
  // selected.
  if (!TMBFurnitureBase::IsLive(f) || !house::IsAppliance(f)) return;
  appliance = f;
  SetDataToUIPlaceHolder();
}

void TMBControllerUIApplianceMenu::SetDataToUIPlaceHolder() {
  TMBFurnitureBase* f = appliance.get();
  TMBUIApplianceMenu* menu = uiPlaceHolder.get();
  if (f && menu && f->property) menu->SetApplianceId(f->property->id);
}

void TMBControllerUIApplianceMenu::OnClickUpgradeAppliance() {
  // Every appliance is at its highest level already.
  if (TMBFurnitureBase* f = appliance.get(); f && !house::IsMaxLevel(f) && router)
    router->evt_UpgradeRequested.Fire(f);
}

void TMBControllerUIApplianceMenu::OnClickDeploymentStartAppliance() {
  // The appliance exists already, but it goes out through the spawn event with the Edit state, so
  // listeners must not take that event to mean a new piece.
  if (TMBFurnitureBase* f = appliance.get(); TMBFurnitureBase::IsLive(f) && router)
    router->evt_FurnitureSpawned.Fire(f, TMBDeployment_State::Edit);
}

}  // namespace tmb
