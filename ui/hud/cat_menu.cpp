/*
 * Shows the menu of a selected cat: a card with its level, experience, skills and running order,
 * and action buttons that hang from the card. The controller hands the cat to whichever menu is
 * shown; this marks the menu dirty, and its next Update builds or refills the card. From then on
 * the card compares itself with the cat's record every frame and redraws when something differs,
 * or on a timer during a cool time. Button actions travel by name to the controller and on to the
 * global controllers, while finishing or cancelling an order goes through a confirmation popup to
 * the network.
 */
#include "ui/hud/cat_menu.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <memory>

#include "core/asset_sources.h"
#include "core/atlas_container.h"
#include "core/buffs.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/records.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "enums/common.tmb.h"
#include "protocol/front/network.h"
#include "ui/hud/navigation.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/cats.h"

namespace tmb {

namespace {

using engine::SceneObject;

// This is 3π/2 in radians. The slots of this menu all share the angle and one distance, so only
// their x offset tells them apart.
constexpr double kSlotsStraightDown = 4.71238898038469;
constexpr float kButtonGap = 80;
constexpr int32_t kBeautyShopOpenFlag = 66;
constexpr int32_t kCatUpdateFinishNow = 2;

// The parent must not be null. The part takes the parent's layer so that the same camera draws it,
// and its position is set after the parenting because it is relative to the parent.
SceneObject* CatMenuPart(SceneObject* parent, const std::string& name, engine::Vector3 at) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(parent->layer());
  o->transform().set_local_position(at);
  return o;
}

// Null while no global binder exists, so callers test the result before firing or subscribing.
TMBGlobalEventRouter* CatMenuRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

// Liveness is tested before the property is read. A null, dead or recordless cat gives null, which
// callers treat as nothing to show.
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
  // Appliances lying in the inventory count here too, since the map position is not asked.
  // HobbyAppliancePlaced is the stricter test.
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

namespace {

constexpr int32_t kGemMoneyType = 2;

// The text is registered with the panel's one navigation even when its parent is a nested part. It
// starts empty, and SetCat or Redraw fills it later.
TMBKilnUIHudGraphic* PanelText(TMBKilnUINavigation* nav, SceneObject* parent, const char* name, float x,
                               float y, float w, int size) {
  TMBKilnUIHudGraphic* g = TMBKilnUIHudGraphic::AddText(parent, name, x, y, w, 28, size, "", 31);
  g->object().set_layer(parent->layer());
  nav->graphics.push_back(g);
  return g;
}

TMBKilnUIHudGraphic* PanelSprite(TMBKilnUINavigation* nav, SceneObject* parent, const char* name, float x,
                                 float y, float w, float h, const char* region, int type = 0) {
  TMBKilnUIHudGraphic* g =
      TMBKilnUIHudGraphic::AddSprite(parent, name, x, y, w, h, "UI/Atlas/TMB_Bot2", region, 30, type);
  g->object().set_layer(parent->layer());
  nav->graphics.push_back(g);
  return g;
}

// The icon and the hit area are given the same width and the same height of 50, so a button is
// touched where it is drawn.
SceneObject* PanelButton(TMBKilnUINavigation* nav, SceneObject* parent, const char* name, float x, float y,
                         float w, const char* region, std::function<void()> click) {
  SceneObject* b = CatMenuPart(parent, name, {x, y, 0});
  PanelSprite(nav, b, "Icon", 0, 0, w, 50, region);
  nav->AddHitControl(b, w, 50, std::move(click));
  return b;
}

// A label that was never made is passed over, so a panel from a template may lack some of them.
void PanelShow(const engine::ObjectRef<TMBKilnUIHudGraphic>& g, const std::string& text) {
  if (g) g->SetText(text);
}

TMBGlobalEventRouter* PanelRouter() {
  return CatMenuRouter();
}

// Without user information the answer is 0. As a price is at least 1, the finish-now button then
// leads to the exchange question and sends nothing.
int32_t PlayerGems() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr;
  return u ? u->MyInfo.Cash() : 0;
}

TMBNetwork* PanelNetwork() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

// Whether one of the cat's hobby appliances stands in the house.
bool HobbyAppliancePlaced(int32_t applianceId) {
  // Placed and stored are not opposites: with one copy standing and another in the inventory both
  // tests hold, and with no copy at all neither does.
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalFurnitureContainer* furniture = ctx ? ctx->furnitureContainer() : nullptr;
  if (!furniture) return false;
  for (const TMBFurniturePropertyPtr& f : furniture->GetFurnitureProperties(FURNITURE_TYPE_APPLIANCE))
    if (f && f->id == applianceId && !f->map.IsInInven()) return true;
  return false;
}

bool HobbyApplianceStored(int32_t applianceId) {
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalFurnitureContainer* furniture = ctx ? ctx->furnitureContainer() : nullptr;
  if (!furniture) return false;
  for (const TMBFurniturePropertyPtr& f : furniture->GetFurnitureProperties(FURNITURE_TYPE_APPLIANCE))
    if (f && f->id == applianceId && f->map.IsInInven()) return true;
  return false;
}

// The table's passive value, as a number; 0 when it is not one.
float PassiveNumber(const std::optional<std::string>& text) {
  // std::stof reads a leading number and ignores what follows, so "12%" gives 12. Text without a
  // number, or a number out of range, throws and gives 0.
  if (!text) return 0;
  try {
    return std::stof(*text);
  } catch (const std::exception&) {
    return 0;
  }
}

std::string PlainNumber(float v) {
  std::string s = TMBFormat("{0}", v);
  return s;
}

}  // namespace

// Builds the whole card in code. The navigation has to come first, because every text, sprite and
// button below is registered with it.
TMBUICatInfoPanel* TMBUICatInfoPanel::Build(SceneObject* parent) {
  SceneObject* o = CatMenuPart(parent, "TMBUICatInfoPanel", {0, 0, 0});
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  nav->sortingOrder = 14;
  auto* p = o->AddComponent<TMBUICatInfoPanel>();
  p->navigation = nav;
  engine::ObjectRef<TMBUICatInfoPanel> self(p);
  // Wraps a method as a click callback. The callback holds an object reference and tests it on
  // each click instead of trusting a bare pointer to the panel.
  auto on = [self](void (TMBUICatInfoPanel::*f)()) {
    return [self, f] {
      if (self) (self.get()->*f)();
    };
  };
  p->bg = PanelSprite(nav, o, "Background", 0, 0, 395, smallBgHeight, "Bot_InfoPanel");
  p->titleLabel = PanelText(nav, o, "NameLabel", 0, 85, 300, 28);
  p->levelLabel = PanelText(nav, o, "LevelLabel", -130, 50, 110, 22);
  p->hobbyLabel = PanelText(nav, o, "HobbyLabel", 60, 50, 230, 22);
  p->expLabel = PanelText(nav, o, "ExpLabel", 0, 20, 320, 20);
  p->expProgressBar = PanelSprite(nav, o, "ExpBar", 0, 0, 320, 14, "Bot_ExpBar", 3);
  p->skillLabel = PanelText(nav, o, "SkillLabel", 0, -30, 340, 18);
  p->skillMaxLevelLabel = PanelText(nav, o, "SkillMaxLevelLabel", 0, -55, 340, 18);
  PanelButton(nav, o, "Close", 170, 90, 40, "Bot_Close", on(&TMBUICatInfoPanel::OnClickClose));
  CatMenuPart(o, "AnimationNode", {0, 0, 0});

  // This group and the appliance group below occupy the same place under the card. Both start
  // hidden, and Redraw shows at most one of them.
  SceneObject* working = CatMenuPart(o, "CoolTime", {0, -150, 0});
  p->coolTimeObj = working;
  p->progressHobbyNameLabel = PanelText(nav, working, "HobbyName", 0, 60, 320, 22);
  p->rewardMoneyLabel = PanelText(nav, working, "RewardMoney", -110, 30, 100, 20);
  p->rewardExpLabel = PanelText(nav, working, "RewardExp", 0, 30, 100, 20);
  p->rewardCatExpLabel = PanelText(nav, working, "RewardCatExp", 110, 30, 100, 20);
  p->coolTimeLabel = PanelText(nav, working, "CoolTimeLabel", 0, 0, 320, 20);
  p->immediateComplete = PanelButton(nav, working, "OnImmediatelyComplete", -80, -50, 150, "Bot_GetNow_Icon",
                                     on(&TMBUICatInfoPanel::OnImmediatelyComplete));
  // The price hangs under the finish-now button, so it moves and hides with it; the button must
  // therefore be made first.
  p->cashLabel = PanelText(nav, p->immediateComplete.get(), "CashLabel", 20, 0, 80, 22);
  p->cancelOrder = PanelButton(nav, working, "OnCancelOrder", 90, -50, 130, "Bot_Cancel_Icon",
                               on(&TMBUICatInfoPanel::OnCancelOrder));
  working->SetActive(false);

  SceneObject* lacking = CatMenuPart(o, "RequireAppliance", {0, -150, 0});
  p->requireApplianceObj = lacking;
  p->descLabel = PanelText(nav, lacking, "DescLabel", 40, 30, 280, 20);
  // No region is named yet: Redraw picks the icon once it knows which appliance the cat needs.
  p->applianceIcon = PanelSprite(nav, lacking, "ApplianceIcon", -140, 20, 80, 80, "");
  p->shortCut = PanelButton(nav, lacking, "OnShortCut", 0, -50, 150, "Bot_ShortCut_Icon",
                            on(&TMBUICatInfoPanel::OnShortCut));
  lacking->SetActive(false);
  return p;
}

void TMBUICatInfoPanel::Start() {
  // A table without the constant reads -1, which would make every price 0: the default stays then.
  const float factor =
      TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat("CAT_HOBBY_COMPLETE_CASH");
  if (factor > 0) _cashFactor = factor;
}

TMBCatProperty* TMBUICatInfoPanel::Record() const {
  return RecordOf(cat_.get());
}

// Answers only what is really visible: a label hidden by itself or by a parent reads as empty.
// ShownName and ShownLevel do not ask this and answer for a hidden card too.
std::string TMBUICatInfoPanel::Shown(const engine::ObjectRef<TMBKilnUIHudGraphic>& label) {
  return label && label->object().active_in_hierarchy() ? label->Text() : std::string();
}

std::string TMBUICatInfoPanel::ShownName() const {
  return titleLabel ? titleLabel->Text() : std::string();
}

std::string TMBUICatInfoPanel::ShownLevel() const {
  return levelLabel ? levelLabel->Text() : std::string();
}

// Reads the group's own switch, not its parents', so it tells which group Redraw chose even while
// the whole card is hidden.
bool TMBUICatInfoPanel::CoolTimeShown() const {
  return coolTimeObj && coolTimeObj->active_self();
}

bool TMBUICatInfoPanel::ApplianceShown() const {
  return requireApplianceObj && requireApplianceObj->active_self();
}

// Fills the texts that depend on the record and leaves the choice of the lower group to Redraw, by
// way of the dirty flag. Without a live cat it returns early and the earlier texts stay.
void TMBUICatInfoPanel::SetCat(TMBCatAI* cat) {
  cat_ = cat;
  TMBCatProperty* record = Record();
  if (!record) return;
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  const TMBCatMetaData* kind = record->CatData();
  // Names come from the server as well as from the player: shown as text, never as markup.
  PanelShow(titleLabel, TMBGlobalUtil::EscapeMarkup(record->Name()));
  PanelShow(hobbyLabel, kind && kind->hobbyName ? TMBKilnUI::ConvertColorMarkup(*kind->hobbyName) : "");
  PanelShow(levelLabel, TMBLocalization::Get("@LevelPrefix") + std::to_string(record->Level()));
  // A cat whose kind is unknown needs 0 here, which the bar below reads as empty and never divides
  // by.
  const int32_t need = kind ? kind->GetRequirementExp(record->Level()) : 0;
  PanelShow(expLabel, record->Level() >= MaxCatLevel
                          ? std::string()
                          : TMBLocalizedFormat("@CatHobbyRemainExp",
                                               std::max(0, TMBBalanceChange(need, record->Exp()))));
  // With 40 experience of 100 needed the bar stands at 0.4, and with 120 it is held at 1. At the
  // highest level it is empty, as the remaining experience above it is blank.
  if (expProgressBar)
    expProgressBar->SetFill(
        need >= 1 && record->Level() <= MaxCatLevel - 1
            ? std::clamp(static_cast<float>(record->Exp()) / static_cast<float>(need), 0.0f, 1.0f)
            : 0.0f);
  // Both skill lines are cleared first, since the conditions below may skip them and the text of
  // the cat shown before would stay.
  PanelShow(skillLabel, "");
  PanelShow(skillMaxLevelLabel, "");
  const TMBGlobalPassiveSkillMetaData& skills = tables.passiveSkillMetaData();
  // The passive value grows with the level: a table value of "2" at level 5 is described as 10.
  if (kind && kind->passiveType != PASSIVE_INVALID)
    PanelShow(skillLabel, "- " + TMBKilnUI::ConvertColorMarkup(skills.GetSkillDescription(
                                     kind->passiveType, PlainNumber(PassiveNumber(kind->passiveValue) *
                                                                    static_cast<float>(record->Level())))));
  // The second skill appears only from the highest level on. Its value is used as the table writes
  // it, without scaling by level.
  if (kind && record->Level() > MaxCatLevel - 1 && kind->passiveTypeMaxLevel != PASSIVE_INVALID)
    PanelShow(skillMaxLevelLabel,
              "- " + TMBKilnUI::ConvertColorMarkup(skills.GetSkillDescription(
                         kind->passiveTypeMaxLevel, kind->passiveValueMaxLevel.value_or(""))));
  // The running order and what it brings.
  const TMBCatOrderMetaData* order =
      record->orderId != 0 ? tables.catHobbyMetaData().GetOrderData(record->orderId) : nullptr;
  if (order) {
    PanelShow(progressHobbyNameLabel, TMBKilnUI::ConvertColorMarkup(order->name.value_or("")));
    TMBCatOrderValues v = TMBCatOrderValues::Of(*order, *record);
    // An item used on the order may raise the cat's own experience by a percentage, rounded down:
    // 50 with a value of 25 makes 62.5, shown as 62. Money and player experience are left alone,
    // and an item of another type changes nothing.
    if (record->orderBuffItemId != 0)
      if (const auto* special = dynamic_cast<const TMBSpecialItemMetaData*>(
              tables.itemMetaData().GetData(record->orderBuffItemId));
          special && special->type == TMBSpecialItemBuffContainer::SPECIAL_CAT_EXP_PER)
        v.catExp = std::floor(v.catExp + v.catExp * special->value * 0.01f);
    // Grown by table rates, a figure may pass what the server pays and any whole type: held to 32 bits,
    // as converting it would be undefined.
    PanelShow(rewardMoneyLabel, TMBGlobalUtil::MakeDividedCount(TMBWhole32(v.money)));
    PanelShow(rewardExpLabel, TMBGlobalUtil::MakeDividedCount(TMBWhole32(v.exp)));
    PanelShow(rewardCatExpLabel, TMBGlobalUtil::MakeDividedCount(TMBWhole32(v.catExp)));
  } else {
    PanelShow(progressHobbyNameLabel, "");
    PanelShow(rewardMoneyLabel, "");
    PanelShow(rewardExpLabel, "");
    PanelShow(rewardCatExpLabel, "");
  }
  // The cat's item buffs beside its name.
  std::vector<TMBSpecialItemBuffInfo>& buffs = record->buffContainer.GetBuffs();
  if (!buffs.empty()) {
    // The indicator is made when the first buff turns up, then only hidden and shown again. It
    // hangs under the animation node, or under the card itself if there is no such node.
    if (!_skillIndicator) {
      SceneObject* node = object().FindChild("AnimationNode");
      SceneObject* holder = CatMenuPart(node ? node : object_ptr(), "PassiveSkillIndicator", {120, -44, 0});
      _skillIndicator = TMBUICatPassiveSkillIndicator::Build(holder);
    }
    _skillIndicator->object().SetActive(true);
    _skillIndicator->Set(&buffs, nullptr, nullptr);
  } else if (_skillIndicator) {
    _skillIndicator->object().SetActive(false);
  }
  // These copies are what Update compares with the record. A further field that the card shows
  // from the record must be copied here and compared there, or its change goes unnoticed.
  shownName_ = record->Name();
  shownLevel_ = record->Level();
  shownCoolTime_ = record->CoolTimeEnd();
  shownOrder_ = record->orderId;
  _isDirty = true;
}

// Chooses between three looks: appliance placed and cat free gives the small card alone, appliance
// placed and cat busy adds the cool time, and no placed appliance asks for one. The last takes
// precedence over a running cool time, because placement is tested first.
void TMBUICatInfoPanel::Redraw() {
  TMBCatProperty* record = Record();
  const TMBCatMetaData* kind = record ? record->CatData() : nullptr;
  if (!record || !kind) return;
  if (HobbyAppliancePlaced(kind->hobbyAppliance)) {
    if (record->IsWorkable()) {
      if (coolTimeObj) coolTimeObj->SetActive(false);
      if (requireApplianceObj) requireApplianceObj->SetActive(false);
      if (bg) bg->SetHeight(smallBgHeight);
      return;
    }
    if (requireApplianceObj) requireApplianceObj->SetActive(false);
    if (coolTimeObj) coolTimeObj->SetActive(true);
    // The end is the server's to set: a time further off than 32 bits of seconds, and its price, are
    // held to what 32 bits carry, as converting them would be undefined.
    const double left = record->RemainCoolTime();
    // Never a price below one gem, whatever the table says.
    _needCashCount = std::max<int32_t>(1, TMBWhole32(std::ceil(left * _cashFactor)));
    PanelShow(cashLabel, std::to_string(_needCashCount));
    PanelShow(coolTimeLabel, TMBLocalization::Get("@CatHobbyRemainTime") + " " +
                                 TMBGlobalUtil::MakeTimeString(state::CountdownSeconds(left)));
  } else {
    const TMBItemMetaDataBase* appliance =
        TMBMetaDataBinder::instance().itemMetaData().GetData(kind->hobbyAppliance);
    if (appliance) {
      PanelShow(descLabel, TMBLocalizedFormat("@CatHobbyRequireAppliance",
                                              TMBGlobalUtil::AddKoreanIKA(appliance->name)));
      // The icon is loaded only when the appliance differs from the one displayed, so repeated
      // redraws do not set it again.
      if (appliance->itemId != displayedApplianceId) {
        displayedApplianceId = appliance->itemId;
        if (applianceIcon)
          applianceIcon->ShowIcon(TMBGlobalAtlasContainer::GetItemAtlasName(appliance->itemId),
                                  appliance->icon, false);
      }
    }
    if (coolTimeObj) coolTimeObj->SetActive(false);
    if (requireApplianceObj) requireApplianceObj->SetActive(true);
  }
  // Both the busy and the missing-appliance look end here with the tall background; the free look
  // has already returned with the small one.
  if (bg) bg->SetHeight(bigBgHeight);
}

// The comparison comes before the dirty test because SetCat sets the flag, so a changed record is
// refilled and redrawn within the same frame.
void TMBUICatInfoPanel::Update() {
  TMBCatProperty* record = Record();
  if (!record) return;
  // The card follows the record while it shows it.
  if (record->Name() != shownName_ || record->Level() != shownLevel_ ||
      record->CoolTimeEnd() != shownCoolTime_ || record->orderId != shownOrder_)
    SetCat(cat_.get());
  // The timer runs only while the cool time shows. Its redraw counts the time and the price down,
  // and it also removes the group once the cat has become workable without any compared field
  // changing.
  if (CoolTimeShown()) {
    _refreshTimer += runtime().time().delta_time();
    if (_refreshTimer >= _refreshInterval) {
      _refreshTimer = 0;
      _isDirty = true;
    }
  }
  if (_isDirty) {
    Redraw();
    _isDirty = false;
  }
}

// Under restriction the finish-now button can be named as the one control left usable; a null
// control names none.
void TMBUICatInfoPanel::RestrictTutorialInput(bool restricted, bool allowImmediateCompletion) {
  if (TMBKilnUINavigation* nav = navigation.get())
    nav->RestrictTutorialInput(restricted, allowImmediateCompletion ? immediateComplete.get() : nullptr);
}

// Asks before spending. With too few gems the question is about going to the exchange booth
// instead, and no finish request is sent from there.
void TMBUICatInfoPanel::OnImmediatelyComplete() {
  TMBCatProperty* record = Record();
  TMBGlobalEventRouter* r = PanelRouter();
  if (!record || !r) return;
  if (PlayerGems() < _needCashCount) {
    auto ok = std::make_shared<TMBUIOKProcedure>([] {
      if (TMBGlobalEventRouter* rr = PanelRouter())
        rr->evt_GotoExchangeBoothConfirmed.Fire(static_cast<TMBCashShopData_MoneyType>(kGemMoneyType));
    });
    r->evt_OKCancelPopupShow.Fire(TMBLocalization::Get("@GlobalOKCancelTitle"),
                                  TMBLocalization::Get("@AskGoToExchangeBoothGemVersion"), ok,
                                  TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), false);
    return;
  }
  // The price asked is the one sent: the last redraw's.
  const int32_t price = _needCashCount;
  // The callback gets copies of the price and the cat's id, as the answer may come after a later
  // redraw or after the record has gone. The price confirmed is then the price sent, even if the
  // countdown has lowered it meanwhile.
  const int64_t cuid = record->cuid;
  engine::ObjectRef<engine::SceneObject> control(immediateComplete.get());
  auto ok = std::make_shared<TMBUIOKProcedure>([price, cuid, control] {
    // The tutorial's finish-now step is met by the confirmed finish: its question is answered while the
    // step still waits, so the question takes the player's answer.
    if (Seams::isFinishCatHobbyStep()) Seams::onTutorialClick(control.get(), "*OnImmediatelyComplete");
    // Fires the same event as the card's close button, before the request goes out.
    if (TMBGlobalEventRouter* rr = PanelRouter()) rr->evt_SkyTouched.Fire();
    if (TMBNetwork* n = PanelNetwork()) n->ReqUpdateCat(cuid, kCatUpdateFinishNow, "", price, 0);
  });
  r->evt_OKCancelPopupShow.Fire(
      TMBLocalization::Get("@GlobalOKCancelTitle"), TMBLocalizedFormat("@ImmediateDone", price), ok,
      TMBUIWindowOKCancel_AutoCloseTag::CatWorkingCompleted, std::any(cat_.get()), true);
}

// Cancelling is confirmed like finishing, but it costs nothing and so asks for no gems.
void TMBUICatInfoPanel::OnCancelOrder() {
  TMBCatProperty* record = Record();
  TMBGlobalEventRouter* r = PanelRouter();
  if (!record || !r) return;
  const int64_t cuid = record->cuid;
  auto ok = std::make_shared<TMBUIOKProcedure>([cuid] {
    if (TMBGlobalEventRouter* rr = PanelRouter()) rr->evt_SkyTouched.Fire();
    // Order id 0 stands for no order, just as SetCat reads it from the record, so sending it takes
    // the current order away.
    if (TMBNetwork* n = PanelNetwork()) n->ReqOrderCat(cuid, 0);
  });
  r->evt_OKCancelPopupShow.Fire(
      TMBLocalization::Get("@GlobalOKCancelTitle"), TMBLocalization::Get("@CatHobbyConfirm_Cancel"), ok,
      TMBUIWindowOKCancel_AutoCloseTag::CatWorkingCompleted, std::any(cat_.get()), true);
}

void TMBUICatInfoPanel::OnShortCut() {
  TMBCatProperty* record = Record();
  const TMBCatMetaData* kind = record ? record->CatData() : nullptr;
  // The shortcut opens the inventory only for an appliance that is owned but not placed. If a copy
  // already stands in the house, or none is stored, the click does nothing.
  if (!kind || HobbyAppliancePlaced(kind->hobbyAppliance)) return;
  if (HobbyApplianceStored(kind->hobbyAppliance)) Seams::openInventoryAt(kind->hobbyAppliance);
}

void TMBUICatInfoPanel::OnClickClose() {
  if (TMBGlobalEventRouter* r = PanelRouter()) r->evt_SkyTouched.Fire();
}

// ---- menu ----

TMBKilnUINavigation* TMBUICatMenu::Build(SceneObject* parent, SceneObject* controllers) {
  // The menu object is switched off before its components are added, so it starts hidden and its
  // controller is already set when it is first shown.
  SceneObject* o = CatMenuPart(parent, "CatMenu", {0, 0, 0});
  o->SetActive(false);
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  o->AddComponent<TargetFollowingUI>();
  o->AddComponent<TMBUICatMenu>()->Controller = controllers;
  return nav;
}

void TMBUICatMenu::Awake() {
  TMBUIBaseMenu::Awake();
  // Replaces the general button template set by the base class, so it has to happen before any
  // button is created.
  buttonTemplatePath = CatButtonTemplatePath;
  router = CatMenuRouter();
  if (!router) return;
  subscriptions_.On(router->evt_CatLevelChanged, this, &TMBUICatMenu::OnCatChanged);
  subscriptions_.On(router->evt_CatCoolTimeChanged, this, &TMBUICatMenu::OnCatChanged);
}

void TMBUICatMenu::OnDestroy() {
  // The router was reached through the binder, so its events are left alone here once the binder
  // no longer exists.
  if (router && TMBGlobalBinder::Existing()) {
    subscriptions_.Clear();
  }
  router = nullptr;
}

// Records are matched by cuid, not by address. Only the flag is set, so several changes in one
// frame lead to a single refill in Update.
void TMBUICatMenu::OnCatChanged(TMBCatProperty* property) {
  TMBCatProperty* shown = RecordOf(cat.get());
  if (property && shown && property->cuid == shown->cuid) dirtyFlag = true;
}

// Announces the cat again when the menu is reopened with one it already holds. On a first opening
// there may be no cat yet, and SetCat does the announcing.
void TMBUICatMenu::OnEnable() {
  if (router && TMBCatAI::IsLive(cat.get())) router->evt_CatSelected.Fire(cat.get());
}

void TMBUICatMenu::OnDisable() {
  TMBUIBaseMenu::OnDisable();
  // A null cat tells the listeners that nothing is selected any more.
  if (router && TMBGlobalBinder::Existing()) router->evt_CatSelected.Fire(nullptr);
}

// The flag is set even for the same cat, so handing it over again refreshes the card. The
// appliance test is stored here, and both the button list and the slots read it, so this must run
// before they are worked out.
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

// A free cat gets one to three buttons, the mini game first. A busy cat gets makeup at most, and
// that only when the shop flag is set, so the list may be empty.
bool TMBUICatMenu::InitializeControls(std::vector<ButtonInfo>& out) {
  out.clear();
  // The old hobby button is forgotten before the list is made anew. It is set again only if
  // CreateButton makes one with the hobby icon.
  HobbyControl = nullptr;
  const ButtonCreatedCB nothing = [](SceneObject*) {};
  const bool makeup = BeautyShopOpen();
  if (Workable()) {
    // The function name must match a name that TMBControllerUICatMenu::Answer registers, as the
    // button sends it as a message to the controller. The same holds for the names below.
    out.push_back({"", IconType::MiniGame, "OpenMiniGameUIOnClick", nothing, ButtonTrigger::OnClick});
    if (makeup) out.push_back({"", IconType::Makeup, "OpenMakeupUIOnClick", nothing, ButtonTrigger::OnClick});
    if (isExistAppliance)
      out.push_back({"", IconType::Hobby, "OpenHobbyUIOnClick", nothing, ButtonTrigger::OnClick});
  } else if (makeup) {
    out.push_back({"", IconType::Makeup, "OpenMakeupUIOnClick", nothing, ButtonTrigger::OnClick});
  }
  // True even for an empty list, since false is the answer of a menu kind that has no buttons at
  // all.
  return true;
}

void TMBUICatMenu::CalculateControlDistribution() {
  // Without buttons the previous slots stay (and nothing shows on them).
  if (buttonInfos.empty()) return;
  // The distance follows the card's background height plus the gap, so the buttons move further
  // down when the tall card is expected.
  const float d =
      (Workable() && isExistAppliance ? TMBUICatInfoPanel::smallBgHeight : TMBUICatInfoPanel::bigBgHeight) +
      kButtonGap;
  distribution.clear();
  // Two buttons sit evenly at -75 and 75. Otherwise the slots run centre, left, right, so a single
  // button takes the middle; either way neighbours are 150 apart.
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
  // Remembered by its icon, not its index, because the hobby button's place in the list depends on
  // whether makeup is offered.
  if (icon == IconType::Hobby) HobbyControl = button;
  // The buttons hang under the information panel, their slots measured from it.
  SceneObject* parent = catInfoPanel ? catInfoPanel->object_ptr() : object_ptr();
  // Parenting with the world placement kept can change the local scale, so the scale is set back
  // to 1 afterwards.
  button->transform().SetParent(&parent->transform(), true);
  button->transform().set_local_scale({1, 1, 1});
  return button;
}

// Makes the card once and reuses it afterwards, so it can be called for every refresh. The
// template is tried first, and the card built in code stands in when the template does not yield
// the panel component.
void TMBUICatMenu::CreateInfoPanel() {
  if (!catInfoPanel) {
    SceneObject* made = TMBAssetSources::CreatePrefab(catInfoTemplatePath);
    TMBUICatInfoPanel* panel = made ? made->GetComponent<TMBUICatInfoPanel>() : nullptr;
    if (!panel) panel = TMBUICatInfoPanel::Build(object_ptr());
    panel->transform().SetParent(&transform(), true);
    panel->transform().set_local_scale({1, 1, 1});
    // The offset is relative to the menu, so it is set after the parenting, which would otherwise
    // keep the card's old world position.
    panel->transform().set_local_position(catInfoPanelPosOffset);
    catInfoPanel = panel;
  }
  // Without a live cat the card is neither switched on nor refilled, and keeps its last state.
  if (TMBCatAI::IsLive(cat.get())) {
    catInfoPanel->object().SetActive(true);
    catInfoPanel->SetCat(cat.get());
  }
}

void TMBUICatMenu::Update() {
  if (dirtyFlag) {
    // The flag is cleared after the refill. Changes reported between two frames are thus gathered
    // into one pass.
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
  // Keeps the cat's card on screen using the card's own width. The buttons hang under the card and
  // move along with it.
  if (TMBUICatInfoPanel* panel = catInfoPanel.get()) AdjustPosition(panel->object_ptr(), catInfoPanelSize.x);
}

// ---- controller ----

TMBControllerUICatMenu::TMBControllerUICatMenu() {
  Answer();
}

TMBControllerUICatMenu::TMBControllerUICatMenu(const TMBControllerUICatMenu& o)
    : engine::ComponentOf<TMBControllerUICatMenu>(o) {
  // A copy registers its message handlers itself, just as a newly made controller does.
  Answer();
}

// The strings are the contract with the senders: the button names come from
// TMBUICatMenu::InitializeControls, and renaming one side alone breaks the link.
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

// The visit menu wins while it is visible. Otherwise the usual menu is returned, which may be
// hidden or null, so callers still have to check.
TMBUICatMenu* TMBControllerUICatMenu::ShownMenu() const {
  TMBUICatMenu* visit = visitPlaceHolder.get();
  return visit && visit->object().active_in_hierarchy() ? visit : uiPlaceHolder.get();
}

void TMBControllerUICatMenu::OnFriendlyChanged(TMBCatProperty* property, int32_t) {
  TMBUICatMenu* menu = ShownMenu();
  TMBCatProperty* shown = menu ? RecordOf(menu->cat.get()) : nullptr;
  // Visibility is asked again because ShownMenu can return a hidden menu. A change to some other
  // cat is ignored, and the amount passed with the event is not used.
  if (menu && menu->object().active_in_hierarchy() && property && shown && property->cuid == shown->cuid)
    menu->Refresh();
}

void TMBControllerUICatMenu::SetParam(TMBCatAI* cat) {
  TMBUICatMenu* menu = ShownMenu();
  if (!menu || !TMBCatAI::IsLive(cat)) return;
  // The cat is set before the refresh, so that what the refresh reads, such as the stored
  // appliance test, already belongs to the new cat.
  menu->SetCat(cat);
  menu->Refresh();
}

// Passes an action on under the same name. Without a binder or its controller object the click has
// no effect.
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
