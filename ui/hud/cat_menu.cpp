#include "ui/hud/cat_menu.h"

#include <cmath>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/user_info.h"
#include "data/tables/item_rows.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "enums/common.tmb.h"
#include "ui/hud/navigation.h"
#include "world/house/cats.h"

namespace tmb {

namespace {

using engine::SceneObject;

constexpr double kSlotsStraightDown = 4.71238898038469;
constexpr float kButtonGap = 80;
constexpr int32_t kBeautyShopOpenFlag = 66;

SceneObject* CatMenuPart(SceneObject* parent, const std::string& name, engine::Vector3 at) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(parent->layer());
  o->transform().set_local_position(at);
  return o;
}

TMBGlobalEventRouter* CatMenuRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

TMBCatProperty* RecordOf(TMBCatAI* cat) {
  return TMBCatAI::IsLive(cat) ? cat->property.get() : nullptr;
}

bool BeautyShopOpen() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr;
  return u && u->MyInfo.FlagsAsSet().count(kBeautyShopOpenFlag) != 0;
}

// Whether the house holds an appliance that the kind's hobby uses.
bool HobbyApplianceInHouse(const TMBCatProperty& record) {
  const TMBCatMetaData* kind = record.CatData();
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalFurnitureContainer* furniture = ctx ? ctx->furnitureContainer() : nullptr;
  if (!kind || !furniture) return false;
  for (const TMBFurniturePropertyPtr& f : furniture->GetFurnitureProperties(FURNITURE_TYPE_APPLIANCE))
    if (f && f->id == kind->hobbyAppliance) return true;
  return false;
}

}  // namespace

// ---- information panel ----

TMBUICatInfoPanel* TMBUICatInfoPanel::Build(SceneObject* parent) {
  SceneObject* o = CatMenuPart(parent, "TMBUICatInfoPanel", {0, 0, 0});
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  nav->sortingOrder = 14;
  auto* p = o->AddComponent<TMBUICatInfoPanel>();
  p->navigation = nav;
  auto add = [&](TMBKilnUIHudGraphic* g) {
    g->object().set_layer(o->layer());
    nav->graphics.push_back(g);
    return g;
  };
  add(TMBKilnUIHudGraphic::AddSprite(o, "Background", 0, 0, 395, smallBgHeight, "UI/Atlas/TMB_Bot2",
                                     "Bot_InfoPanel", 30));
  p->nameLabel = add(TMBKilnUIHudGraphic::AddText(o, "NameLabel", 0, 60, 300, 40, 28, "", 31));
  p->levelLabel = add(TMBKilnUIHudGraphic::AddText(o, "LevelLabel", -120, 20, 120, 30, 22, "", 31));
  p->hobbyLabel = add(TMBKilnUIHudGraphic::AddText(o, "HobbyLabel", 60, 20, 220, 30, 22, "", 31));
  SceneObject* complete = CatMenuPart(o, "ImmediateComplete", {0, -40, 0});
  add(TMBKilnUIHudGraphic::AddSprite(complete, "Icon", 0, 0, 160, 50, "UI/Atlas/TMB_Bot2", "Bot_GetNow_Icon",
                                     31));
  nav->AddHitControl(complete, 160, 50, nullptr);
  complete->SetActive(false);
  p->immediateComplete = complete;
  return p;
}

void TMBUICatInfoPanel::SetCat(TMBCatAI* cat) {
  cat_ = cat;
  shownCoolTime_ = -1;
  Refresh();
}

std::string TMBUICatInfoPanel::ShownName() const {
  return nameLabel ? nameLabel->Text() : std::string();
}

std::string TMBUICatInfoPanel::ShownLevel() const {
  return levelLabel ? levelLabel->Text() : std::string();
}

void TMBUICatInfoPanel::Refresh() {
  TMBCatProperty* record = RecordOf(cat_.get());
  if (!record) return;
  // Names come from the server as well as from the player: shown as text, never as markup.
  if (nameLabel) nameLabel->SetText(TMBGlobalUtil::EscapeMarkup(record->Name()));
  if (levelLabel) levelLabel->SetText(TMBFormat("Lv.{0}", record->Level()));
  const bool working = record->IsWorking();
  if (hobbyLabel) hobbyLabel->SetText(working ? TMBLocalization::Get("@GlobalMenuButtonInWorking") : "");
  if (SceneObject* c = immediateComplete.get()) c->SetActive(working);
  shownCoolTime_ = record->CoolTimeEnd();
}

void TMBUICatInfoPanel::Update() {
  TMBCatProperty* record = RecordOf(cat_.get());
  if (!record) return;
  // The name, level and hobby follow the record while the panel shows it.
  if (ShownName() != TMBGlobalUtil::EscapeMarkup(record->Name()) || record->CoolTimeEnd() != shownCoolTime_ ||
      ShownLevel() != TMBFormat("Lv.{0}", record->Level()) ||
      (immediateComplete && immediateComplete->active_self() != record->IsWorking()))
    Refresh();
}

void TMBUICatInfoPanel::RestrictTutorialInput(bool restricted, bool allowImmediateCompletion) {
  if (TMBKilnUINavigation* nav = navigation.get())
    nav->RestrictTutorialInput(restricted, allowImmediateCompletion ? immediateComplete.get() : nullptr);
}

// ---- menu ----

TMBKilnUINavigation* TMBUICatMenu::Build(SceneObject* parent, SceneObject* controllers) {
  SceneObject* o = CatMenuPart(parent, "CatMenu", {0, 0, 0});
  o->SetActive(false);
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  o->AddComponent<TargetFollowingUI>();
  o->AddComponent<TMBUICatMenu>()->Controller = controllers;
  return nav;
}

void TMBUICatMenu::Awake() {
  TMBUIBaseMenu::Awake();
  buttonTemplatePath = CatButtonTemplatePath;
  router = CatMenuRouter();
  if (!router) return;
  subscriptions_.On(router->evt_CatLevelChanged, this, &TMBUICatMenu::OnCatChanged);
  subscriptions_.On(router->evt_CatCoolTimeChanged, this, &TMBUICatMenu::OnCatChanged);
}

void TMBUICatMenu::OnDestroy() {
  if (router && TMBGlobalBinder::Existing()) {
    subscriptions_.Clear();
  }
  router = nullptr;
}

void TMBUICatMenu::OnCatChanged(TMBCatProperty* property) {
  TMBCatProperty* shown = RecordOf(cat.get());
  if (property && shown && property->cuid == shown->cuid) dirtyFlag = true;
}

void TMBUICatMenu::OnEnable() {
  if (router && TMBCatAI::IsLive(cat.get())) router->evt_CatSelected.Fire(cat.get());
}

void TMBUICatMenu::OnDisable() {
  TMBUIBaseMenu::OnDisable();
  if (router && TMBGlobalBinder::Existing()) router->evt_CatSelected.Fire(nullptr);
}

void TMBUICatMenu::SetCat(TMBCatAI* c) {
  const bool changed = c != cat.get();
  cat = c;
  TMBCatProperty* record = RecordOf(c);
  isExistAppliance = record && HobbyApplianceInHouse(*record);
  dirtyFlag = true;
  // The menu is shown before it is given its cat: the cats hear of the selection here.
  if (changed && router && record && object().active_in_hierarchy()) router->evt_CatSelected.Fire(c);
}

bool TMBUICatMenu::Workable() const {
  TMBCatProperty* record = RecordOf(cat.get());
  return record && record->IsWorkable();
}

engine::SceneObject* TMBUICatMenu::ImmediateCompleteControl() const {
  TMBUICatInfoPanel* panel = catInfoPanel.get();
  return panel ? panel->ImmediateCompleteControl() : nullptr;
}

bool TMBUICatMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  out.clear();
  HobbyControl = nullptr;
  const ButtonCreatedCB nothing = [](SceneObject*) {};
  const bool makeup = BeautyShopOpen();
  if (Workable()) {
    out.push_back({"", IconType::MiniGame, "OpenMiniGameUIOnClick", nothing, ButtonTrigger::OnClick});
    if (makeup) out.push_back({"", IconType::Makeup, "OpenMakeupUIOnClick", nothing, ButtonTrigger::OnClick});
    if (isExistAppliance)
      out.push_back({"", IconType::Hobby, "OpenHobbyUIOnClick", nothing, ButtonTrigger::OnClick});
  } else if (makeup) {
    out.push_back({"", IconType::Makeup, "OpenMakeupUIOnClick", nothing, ButtonTrigger::OnClick});
  }
  return true;
}

void TMBUICatMenu::CalculateControlDistribution() {
  // Without buttons the previous slots stay (and nothing shows on them).
  if (buttonInfos.empty()) return;
  const float d =
      (Workable() && isExistAppliance ? TMBUICatInfoPanel::smallBgHeight : TMBUICatInfoPanel::bigBgHeight) +
      kButtonGap;
  distribution.clear();
  if (buttonInfos.size() == 2) {
    for (float x : {-75.0f, 75.0f}) distribution.push_back({kSlotsStraightDown, d, {x, 0}});
  } else {
    for (float x : {0.0f, -150.0f, 150.0f}) distribution.push_back({kSlotsStraightDown, d, {x, 0}});
  }
}

SceneObject* TMBUICatMenu::CreateButton(int index, const std::string& label, IconType icon,
                                        const std::string& functionName, ButtonTrigger trigger) {
  SceneObject* button = TMBUIBaseMenu::CreateButton(index, label, icon, functionName, trigger);
  if (!button) return nullptr;
  if (icon == IconType::Hobby) HobbyControl = button;
  // The buttons hang under the information panel, their slots measured from it.
  SceneObject* parent = catInfoPanel ? catInfoPanel->object_ptr() : object_ptr();
  button->transform().SetParent(&parent->transform(), true);
  button->transform().set_local_scale({1, 1, 1});
  return button;
}

void TMBUICatMenu::CreateInfoPanel() {
  if (!catInfoPanel) {
    SceneObject* made = TMBAssetSources::CreatePrefab(catInfoTemplatePath);
    TMBUICatInfoPanel* panel = made ? made->GetComponent<TMBUICatInfoPanel>() : nullptr;
    if (!panel) panel = TMBUICatInfoPanel::Build(object_ptr());
    panel->transform().SetParent(&transform(), true);
    panel->transform().set_local_scale({1, 1, 1});
    panel->transform().set_local_position(catInfoPanelPosOffset);
    catInfoPanel = panel;
  }
  if (TMBCatAI::IsLive(cat.get())) {
    catInfoPanel->object().SetActive(true);
    catInfoPanel->SetCat(cat.get());
  }
}

void TMBUICatMenu::Update() {
  if (dirtyFlag) {
    CreateInfoPanel();
    dirtyFlag = false;
  }
  // No tutorial runs in this client yet: every button and the immediate completion stay usable.
  for (const auto& b : buttons)
    if (SceneObject* o = b.get())
      if (auto* nav = o->GetComponent<TMBKilnUINavigation>()) nav->RestrictTutorialInput(false, nullptr);
  if (TMBUICatInfoPanel* panel = catInfoPanel.get()) panel->RestrictTutorialInput(false, false);
}

void TMBUICatMenu::LateUpdate() {
  if (TMBUICatInfoPanel* panel = catInfoPanel.get()) AdjustPosition(panel->object_ptr(), catInfoPanelSize.x);
}

// ---- controller ----

TMBControllerUICatMenu::TMBControllerUICatMenu() {
  Answer();
}

TMBControllerUICatMenu::TMBControllerUICatMenu(const TMBControllerUICatMenu& o)
    : engine::ComponentOf<TMBControllerUICatMenu>(o) {
  Answer();
}

void TMBControllerUICatMenu::Answer() {
  AnswerMessage("SetParam", &TMBControllerUICatMenu::SetParam);
  AnswerMessage("OpenMiniGameUIOnClick", &TMBControllerUICatMenu::OpenMiniGameUIOnClick);
  AnswerMessage("OpenMakeupUIOnClick", &TMBControllerUICatMenu::OpenMakeupUIOnClick);
  AnswerMessage("OpenHobbyUIOnClick", &TMBControllerUICatMenu::OpenHobbyUIOnClick);
}

void TMBControllerUICatMenu::Awake() {
  router = CatMenuRouter();
  if (router)
    subscriptions_.On(router->evt_CatFriendlyChanged, this, &TMBControllerUICatMenu::OnFriendlyChanged);
}

void TMBControllerUICatMenu::OnDestroy() {
  if (router && TMBGlobalBinder::Existing()) subscriptions_.Clear();
  router = nullptr;
}

TMBUICatMenu* TMBControllerUICatMenu::ShownMenu() const {
  TMBUICatMenu* visit = visitPlaceHolder.get();
  return visit && visit->object().active_in_hierarchy() ? visit : uiPlaceHolder.get();
}

void TMBControllerUICatMenu::OnFriendlyChanged(TMBCatProperty* property, int32_t) {
  TMBUICatMenu* menu = ShownMenu();
  TMBCatProperty* shown = menu ? RecordOf(menu->cat.get()) : nullptr;
  if (menu && menu->object().active_in_hierarchy() && property && shown && property->cuid == shown->cuid)
    menu->Refresh();
}

void TMBControllerUICatMenu::SetParam(TMBCatAI* cat) {
  TMBUICatMenu* menu = ShownMenu();
  if (!menu || !TMBCatAI::IsLive(cat)) return;
  menu->SetCat(cat);
  menu->Refresh();
}

void TMBControllerUICatMenu::ToGlobalControllers(const char* operation) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  SceneObject* controllers = b ? b->Controller() : nullptr;
  if (controllers) controllers->SendMessage(operation, engine::MessageOptions::kRequireReceiver);
}

void TMBControllerUICatMenu::OpenMiniGameUIOnClick() {
  ToGlobalControllers("OpenMiniGameUIOnClick");
}

void TMBControllerUICatMenu::OpenMakeupUIOnClick() {
  ToGlobalControllers("OpenMakeupUIOnClick");
}

void TMBControllerUICatMenu::OpenHobbyUIOnClick() {
  ToGlobalControllers("OpenHobbyUIOnClick");
}

}  // namespace tmb
