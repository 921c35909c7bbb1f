/*
 * Connects the farm menu to the farm it stands over. One controller fills the menu's name, level,
 * slots and buffs and passes on upgrade and move requests; the other handles choosing products for
 * slots, starting production and finishing it early for gems. Choices are written straight into
 * the farm's slots and stay provisional until a start request is sent. From then until the reply,
 * a failed send or a reconnect, pendingFarm marks the farm that waits and blocks further starts.
 * The farm is looked up anew in each handler, because it can go away while the menu or a dialog is
 * open.
 */
#include "ui/hud/farm_controllers.h"

#include <cmath>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/house_records.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/standard_dialogs.h"
#include "world/furniture/farm.h"
#include "world/house/house_checks.h"

namespace tmb {

namespace {

using engine::SceneObject;
using SlotState = TMBUIFarmSlotButton::State;

constexpr int32_t kCashMoneyType = 2;  // the gem side of the exchange booth

// Turns a stored reference into a usable pointer, or null once the piece is no longer live, so
// callers need a single test.
TMBFurnitureFarm* LiveFarm(const engine::ObjectRef<TMBFurnitureFarm>& ref) {
  TMBFurnitureFarm* f = ref.get();
  return TMBFurnitureBase::IsLive(f) ? f : nullptr;
}

TMBFurnitureFarm* AsFarm(TMBFurnitureBase* f) {
  return TMBFurnitureBase::IsLive(f) && house::IsFarm(f) ? dynamic_cast<TMBFurnitureFarm*>(f) : nullptr;
}

void OpenWindow(TMBControllerFullScreenWindow::Types type) {
  if (TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance()) w->Open(type);
}

}  // namespace

// ---- farm controller ----

TMBControllerUIFarmMenu::TMBControllerUIFarmMenu() {
  Answer();
}

// The base alone is copied, not this class's own members. The handlers are registered again so
// that messages reach the new object and not the one it was copied from.
TMBControllerUIFarmMenu::TMBControllerUIFarmMenu(const TMBControllerUIFarmMenu& o)
    : engine::ComponentOf<TMBControllerUIFarmMenu>(o) {
  Answer();
}

void TMBControllerUIFarmMenu::Answer() {
  AnswerMessage("SetParam", &TMBControllerUIFarmMenu::SetParam);
  AnswerMessage("OnClickProduction", &TMBControllerUIFarmMenu::OnClickProduction);
  AnswerMessage("OnClickUpgradeFarm", &TMBControllerUIFarmMenu::OnClickUpgradeFarm);
  AnswerMessage("OnClickDeploymentStartFarm", &TMBControllerUIFarmMenu::OnClickDeploymentStartFarm);
}

void TMBControllerUIFarmMenu::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router = b ? b->router() : nullptr;
  if (router)
    subscriptions_.On(router->evt_FurnitureUpgradeCompleted, this,
                      &TMBControllerUIFarmMenu::OnUpgradeCompleted);
}

void TMBControllerUIFarmMenu::OnDestroy() {
  // Existing() is asked so that teardown does not touch the router after the binder it came from
  // has gone.
  if (router && TMBGlobalBinder::Existing()) subscriptions_.Clear();
  router = nullptr;
}

// The event reports upgrades of other furniture too; the menu is refilled just for the farm it
// shows.
void TMBControllerUIFarmMenu::OnUpgradeCompleted(TMBFurnitureBase* f) {
  if (f && f == farm.get()) SetParam(f);
}

// Anything but a live farm is ignored, and the menu keeps the farm it had.
void TMBControllerUIFarmMenu::SetParam(TMBFurnitureBase* f) {
  TMBFurnitureFarm* fm = AsFarm(f);
  if (!fm) return;
  farm = fm;
  SetDataToUIPlaceHolder();
}

void TMBControllerUIFarmMenu::SetDataToUIPlaceHolder() {
  TMBFurnitureFarm* fm = LiveFarm(farm);
  TMBUIFarmMenu* menu = uiPlaceHolder.get();
  if (!fm || !menu || !fm->property) return;
  menu->set_name(fm->property->furnitureName);
  menu->set_level(house::GetLevel(fm));
  menu->set_slots(&fm->slots);
  if (fm->derivedProperty) menu->set_buffs(fm->derivedProperty->buffContainer.GetBuffs());
}

void TMBControllerUIFarmMenu::OnClickProduction() {
  TMBFurnitureFarm* fm = LiveFarm(farm);
  TMBUIFarmMenu* menu = uiPlaceHolder.get();
  if (!fm || !menu) return;
  // Cleared before the slots are handed to the menu, so the product view does not open with
  // leftovers of an abandoned choice.
  fm->ClearProductInIdleState();
  menu->set_slots(&fm->slots);
  menu->ShowProductMenu();
}

void TMBControllerUIFarmMenu::OnClickUpgradeFarm() {
  TMBFurnitureFarm* fm = LiveFarm(farm);
  if (fm && !house::IsMaxLevel(fm) && router) router->evt_UpgradeRequested.Fire(fm);
}

void TMBControllerUIFarmMenu::OnClickDeploymentStartFarm() {
  if (TMBFurnitureFarm* fm = LiveFarm(farm); fm && router)
    router->evt_FurnitureSpawned.Fire(fm, TMBDeployment_State::Edit);
}

// ---- slot controller ----

TMBControllerUIFarmSlotMenu::TMBControllerUIFarmSlotMenu() {
  Answer();
}

TMBControllerUIFarmSlotMenu::TMBControllerUIFarmSlotMenu(const TMBControllerUIFarmSlotMenu& o)
    : engine::ComponentOf<TMBControllerUIFarmSlotMenu>(o) {
  Answer();
}

void TMBControllerUIFarmSlotMenu::Answer() {
  AnswerMessage("SetParam", &TMBControllerUIFarmSlotMenu::SetParam);
  AnswerMessage("OnClickFarmSlot", &TMBControllerUIFarmSlotMenu::OnClickFarmSlot);
  AnswerMessage("OnClickChoiceAll", &TMBControllerUIFarmSlotMenu::OnClickChoiceAll);
  AnswerMessage("OnClickProductionStart", &TMBControllerUIFarmSlotMenu::OnClickProductionStart);
  AnswerMessage("OnClickImmediateDone", &TMBControllerUIFarmSlotMenu::OnClickImmediateDone);
  AnswerMessage("ResumeProductSelection", &TMBControllerUIFarmSlotMenu::OnResumeProductSelection);
}

// Unpacks the message and drops it if the farm has gone since the resume was recorded.
void TMBControllerUIFarmSlotMenu::OnResumeProductSelection(
    const TMBControllerUIGlobalUI::ProductResume& resume) {
  if (TMBFurnitureBase::IsLive(resume.farm)) ResumeProductSelection(resume.farm, resume.choiceAll);
}

void TMBControllerUIFarmSlotMenu::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router = b ? b->router() : nullptr;
  if (!router) return;
  subscriptions_.On(router->evt_FarmRewardProductSelected, this,
                    &TMBControllerUIFarmSlotMenu::OnProductSelected);
  subscriptions_.On(router->evt_FarmWorkReplyProcessed, this,
                    &TMBControllerUIFarmSlotMenu::OnProductionReply);
  // A reconnect gives up on the outstanding reply; otherwise the farm would stay untouchable and
  // every later start would be refused.
  subscriptions_.On(router->evt_ReconnectStarted, this, &TMBControllerUIFarmSlotMenu::ClearPendingProduction);
}

void TMBControllerUIFarmSlotMenu::OnDestroy() {
  if (router && TMBGlobalBinder::Existing()) {
    subscriptions_.Clear();
  }
  router = nullptr;
}

void TMBControllerUIFarmSlotMenu::SetParam(TMBFurnitureBase* f) {
  TMBFurnitureFarm* fm = AsFarm(f);
  if (!fm) return;
  farm = fm;
  // A product picked for the former farm must not be offered in this one's slots.
  selectedProduct = nullptr;
  SetDataToUIPlaceHolder();
}

void TMBControllerUIFarmSlotMenu::SetDataToUIPlaceHolder() {
  TMBFurnitureFarm* fm = LiveFarm(farm);
  TMBUIFarmMenu* menu = uiPlaceHolder.get();
  if (!fm || !menu) return;
  // Choices never started are dropped, unless this farm's start is on its way.
  if (fm != pendingFarm.get()) fm->ClearProductInIdleState();
  menu->set_slots(&fm->slots);
  // True while any live farm awaits its reply, even one other than the farm shown, which matches
  // the refusal in OnClickProductionStart.
  menu->IsProductionPending = static_cast<bool>(LiveFarm(pendingFarm));
}

// The window is opened first, then the event tells which farm is being filled and whether one pick
// should fill all slots.
void TMBControllerUIFarmSlotMenu::OpenProductList(bool chooseAll) {
  OpenWindow(TMBControllerFullScreenWindow::Types::ProductList);
  if (router) router->evt_FarmSlotTouched.Fire(LiveFarm(farm), chooseAll);
}

// A different farm goes through SetParam, which drops its unstarted choices. The same farm is
// merely redrawn, so products already picked survive the detour.
void TMBControllerUIFarmSlotMenu::ResumeProductSelection(TMBFurnitureFarm* destination, bool chooseAll) {
  if (farm.get() != destination) {
    SetParam(destination);
  } else if (TMBUIFarmMenu* menu = uiPlaceHolder.get(); menu && LiveFarm(farm)) {
    menu->set_slots(&farm->slots);
  }
  OpenProductList(chooseAll);
}

// selectedProduct is set first because both MakePlusSlot and ChoiceAllSlot read it. The first
// empty slot is filled without an ingredient check here; the remaining ones are checked one by
// one.
void TMBControllerUIFarmSlotMenu::OnProductSelected(TMBProductMetaData* product, bool chooseAll) {
  selectedProduct = product;
  InsertProduct(product);
  if (chooseAll) ChoiceAllSlot();
}

// Slot numbers start at 1 while the button list starts at 0, so slot 3 is slotButtons[2]. Numbers
// outside 1 to 10, or beyond the list, give null.
TMBUIFarmSlotButton* TMBControllerUIFarmSlotMenu::GetUISlot(int32_t slotIndex) const {
  TMBUIFarmMenu* menu = uiPlaceHolder.get();
  if (!menu || slotIndex < 1 || slotIndex > 10 || static_cast<size_t>(slotIndex) > menu->slotButtons.size())
    return nullptr;
  SceneObject* o = menu->slotButtons[static_cast<size_t>(slotIndex - 1)].get();
  return o ? o->GetComponent<TMBUIFarmSlotButton>() : nullptr;
}

// Fills the first empty slot in list order, which need not be the one tapped, and moves
// selectedSlot to it. With no empty slot nothing changes.
void TMBControllerUIFarmSlotMenu::InsertProduct(const TMBProductMetaData* product) {
  TMBFurnitureFarm* fm = LiveFarm(farm);
  if (!fm || !product) return;
  for (TMBFurnitureFarmSlot* s : fm->slots) {
    if (!s || s->product) continue;
    s->product = product;
    selectedSlot = s->index;
    if (TMBUIFarmSlotButton* b = GetUISlot(selectedSlot)) b->ManualUpdate();
    MakePlusSlot(selectedSlot);
    return;
  }
}

// Offers the next slot as a one-tap repeat of the same product. After slot 3 is filled, position 3
// is the fourth button; after the last slot there is none, and buttons still to be opened keep
// their state.
void TMBControllerUIFarmSlotMenu::MakePlusSlot(int32_t slotIndex) {
  TMBFurnitureFarm* fm = LiveFarm(farm);
  TMBUIFarmMenu* menu = uiPlaceHolder.get();
  // The button after the slot just filled: list position `slotIndex`.
  if (!fm || !menu || !selectedProduct || slotIndex < 0 ||
      static_cast<size_t>(slotIndex) >= menu->slotButtons.size())
    return;
  SceneObject* o = menu->slotButtons[static_cast<size_t>(slotIndex)].get();
  auto* b = o ? o->GetComponent<TMBUIFarmSlotButton>() : nullptr;
  if (!b || b->state() == SlotState::Unlock || b->state() == SlotState::GemOpen) return;
  if (house::CalculateIngredient(*fm, *selectedProduct)) b->set_state(SlotState::Plus);
}

// The ingredient check is repeated for each slot, since every product placed here changes the farm
// it is computed from.
void TMBControllerUIFarmSlotMenu::ChoiceAllSlot() {
  TMBFurnitureFarm* fm = LiveFarm(farm);
  if (!fm || !selectedProduct) return;
  for (TMBFurnitureFarmSlot* s : fm->slots) {
    if (!s || s->product) continue;
    // Each chosen slot counts against what the player can pay.
    if (!house::CalculateIngredient(*fm, *selectedProduct)) continue;
    s->product = selectedProduct;
    selectedSlot = s->index;
    if (TMBUIFarmSlotButton* b = GetUISlot(selectedSlot)) b->ManualUpdate();
  }
}

// Redraws the button of selectedSlot, not of the slot passed in, so the caller must have set
// selectedSlot to that slot first, as OnClickFarmSlot does.
void TMBControllerUIFarmSlotMenu::CancelSlot(TMBFurnitureFarmSlot* slot) {
  if (!slot) return;
  slot->product = nullptr;
  selectedProduct = nullptr;
  if (TMBUIFarmSlotButton* b = GetUISlot(selectedSlot)) b->ManualUpdate();
}

// Plus buttons repeat selectedProduct, so they have to be withdrawn once CancelSlot has cleared
// it.
void TMBControllerUIFarmSlotMenu::ChangePlusSlotToSelectableSlot() {
  TMBUIFarmMenu* menu = uiPlaceHolder.get();
  if (!menu) return;
  for (const auto& ref : menu->slotButtons) {
    SceneObject* o = ref.get();
    auto* b = o ? o->GetComponent<TMBUIFarmSlotButton>() : nullptr;
    if (b && b->state() == SlotState::Plus) b->set_state(SlotState::Selectable);
  }
}

// The control pressed is a child of the slot button, so the parent is looked up in the button list
// and its position plus one becomes the slot number. A press from elsewhere is ignored.
void TMBControllerUIFarmSlotMenu::OnClickFarmSlot(SceneObject* control) {
  TMBUIFarmMenu* menu = uiPlaceHolder.get();
  engine::Transform* parent = control ? control->transform().parent() : nullptr;
  SceneObject* button = parent ? &parent->object() : nullptr;
  if (!menu || !button) return;
  size_t p = 0;
  while (p < menu->slotButtons.size() && menu->slotButtons[p].get() != button) ++p;
  if (p == menu->slotButtons.size()) return;
  selectedSlot = static_cast<int32_t>(p) + 1;
  auto* b = button->GetComponent<TMBUIFarmSlotButton>();
  TMBFurnitureFarm* fm = LiveFarm(farm);
  if (!b || !fm) return;
  // Opening a slot is an upgrade of the farm.
  if (b->state() == SlotState::Unlock || b->state() == SlotState::GemOpen) {
    if (router) router->evt_UpgradeRequested.Fire(fm);
    return;
  }
  TMBFurnitureFarmSlot* s = fm->GetSlot(selectedSlot);
  // A filled slot is emptied, a plus slot repeats the last product, and any other slot opens the
  // product list.
  if (s && s->product) {
    CancelSlot(s);
    ChangePlusSlotToSelectableSlot();
  } else if (s && selectedProduct && b->state() == SlotState::Plus) {
    InsertProduct(selectedProduct);
  } else {
    OpenProductList(false);
    if (router) router->evt_TutorialUIButtonClicked.Fire(button, button->name());
  }
}

void TMBControllerUIFarmSlotMenu::OnClickChoiceAll() {
  OpenProductList(true);
}

void TMBControllerUIFarmSlotMenu::OnClickProductionStart() {
  TMBFurnitureFarm* fm = LiveFarm(farm);
  if (!fm || LiveFarm(pendingFarm)) return;
  // Marked before the request is sent, so the reply has a farm to be matched with; a request that
  // cannot be sent is undone just below.
  pendingFarm = fm;
  if (TMBUIFarmMenu* menu = uiPlaceHolder.get()) menu->IsProductionPending = true;
  if (!ReqWorkFarm(*fm)) {
    ClearPendingProduction();
    return;
  }
  if (router) {
    TMBUIFarmMenu* menu = uiPlaceHolder.get();
    router->evt_TutorialUIButtonClicked.Fire(menu ? menu->ProductionStartButton() : nullptr,
                                             "*OnClickProductionStart");
  }
  TMBGlobalUtil::ZoomOut();
  fm->PlayProductionStartSound();
  // Untouchable until the reply.
  fm->isDonTouchMe = true;
}

// Clears the mark even when the farm itself is gone, so a removed farm cannot block later starts.
void TMBControllerUIFarmSlotMenu::ClearPendingProduction() {
  if (TMBFurnitureFarm* p = LiveFarm(pendingFarm)) p->isDonTouchMe = false;
  pendingFarm = nullptr;
  if (TMBUIFarmMenu* menu = uiPlaceHolder.get()) menu->IsProductionPending = false;
}

// Replies for other farms, or arriving when nothing is pending, are ignored by comparing fguid.
void TMBControllerUIFarmSlotMenu::OnProductionReply(const M_RpyWorkFarm* reply) {
  TMBFurnitureFarm* requested = LiveFarm(pendingFarm);
  if (!reply || !requested || !requested->property || reply->Fguid() != requested->property->fguid) return;
  // Released before the check of the shown farm, so the lock ends even if the player has moved to
  // another one. In that case no failure message appears either.
  ClearPendingProduction();
  if (LiveFarm(farm) != requested) return;
  using Result = M_RpyWorkFarm::Types::Result;
  // Success is believed only if each slot in the reply holds the same item on the farm and is no
  // longer idle. If slots 1 and 2 are listed and slot 2 is still idle, running ends false and, the
  // result being success, the default message is shown.
  bool running = reply->Result() == Result::RESULT_SUCCESS && reply->SlotCount() > 0;
  for (const auto& entry : reply->SlotList()) {
    if (!running) break;
    TMBFurnitureFarmSlot* s = requested->GetSlot(entry->Slot());
    running =
        s && s->property && s->property->itemId == entry->Item() && s->rewardStatus != FarmRewardStatus::Idle;
  }
  if (running) return;
  std::string key;
  switch (reply->Result()) {
    case Result::RESULT_FAIL_NOT_ENOUGH_LEVEL:
      key = "@NotEnoughLevel";
      break;
    case Result::RESULT_FAIL_NOT_ENOUGH_MONEY:
      key = "@NotEnoughMoney";
      break;
    case Result::RESULT_FAIL_NOT_ENOUGH_INGREDIENT:
      key = "@FarmProductionNotEnoughIngredient";
      break;
    default:
      key = "@FarmProductionStartFailed";
      break;
  }
  if (router)
    router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), TMBLocalization::Get(key),
                                     nullptr, true);
}

void TMBControllerUIFarmSlotMenu::OnClickImmediateDone() {
  TMBFurnitureFarm* fm = LiveFarm(farm);
  if (!fm || !fm->property) return;
  int32_t total = 0;
  std::vector<int32_t> indices;
  for (const TMBFurnitureFarmSlot* s : fm->slots) {
    if (!s || !s->isSelected || !s->IsInCoolTime()) continue;
    // Held to 32 bits, price and sum alike: a wrapped total would pass the gem check and be sent.
    const int32_t price = TMBWhole32(std::ceil(s->GetRequiredCash()));
    // A slot that costs nothing is left out of both the total and the request.
    if (price <= 0) continue;
    indices.push_back(s->index);
    total = TMBBalanceSum(total, price);
  }
  if (indices.empty() || !router) return;
  if (house::PlayerCash() < total) {
    TMBGlobalEventRouter* r = router;
    // Captures the router rather than this controller, because the dialog may be answered after
    // the controller is destroyed; the binder is checked before the router is used.
    auto toBooth = std::make_shared<TMBUIOKProcedure>([r] {
      if (TMBGlobalBinder::Existing())
        r->evt_GotoExchangeBoothConfirmed.Fire(static_cast<TMBCashShopData_MoneyType>(kCashMoneyType));
    });
    router->evt_OKCancelPopupShow.Fire("@GlobalOKCancelTitle", "@AskGoToExchangeBoothGemVersion", toBooth,
                                       TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), false);
    return;
  }
  TMBUIFarmMenu* menu = uiPlaceHolder.get();
  router->evt_TutorialUIButtonClicked.Fire(menu ? menu->ImmediateDoneButton() : nullptr,
                                           "*OnClickImmediateDone");
  // The confirmation keeps the farm's id, the slot list and the total by value, so it needs no
  // farm pointer later and sends exactly the price the dialog showed, even if the remaining time
  // has dropped meanwhile.
  const int64_t fguid = fm->property->fguid;
  TMBGlobalEventRouter* r = router;
  auto finish = std::make_shared<TMBUIOKProcedure>([r, fguid, indices, total] {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    if (!b) return;
    r->evt_SkyTouched.Fire();
    if (TMBNetwork* n = b->Network()) n->ReqUpdateFarm(fguid, indices, total);
  });
  // The farm travels with the FarmProductDone tag as a TMBFurnitureBase*; std::any matches the
  // exact type, so whoever reads it must cast to that same pointer type.
  router->evt_OKCancelPopupShow.Fire("@GlobalOKCancelTitle", TMBLocalizedFormat("@ImmediateDone", total),
                                     finish, TMBUIWindowOKCancel_AutoCloseTag::FarmProductDone,
                                     std::any(static_cast<TMBFurnitureBase*>(fm)), true);
}

}  // namespace tmb
