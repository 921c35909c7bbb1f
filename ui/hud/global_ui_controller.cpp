/*
 * Turns game events into HUD changes: touches on cats, furniture, seeds and the sky open or close
 * menus, and changed player values go to the panel on screen. Switch chooses the own or the friend
 * panel as globalPanel_, which the other methods use, so it runs at the start and again after each
 * scene load. A touch while a menu is open only closes it; otherwise the menu opens through
 * ShowMenu, whose callback hands the target to the menu's controller. Flags for purchase, theme
 * edit and dragging steer the placement menus. A detour leads from a recipe to the farm holding
 * its ingredient and back.
 */
#include "ui/hud/global_ui_controller.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/scene_info.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_records.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/item_rows.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "protocol/front/network.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/standard_dialogs.h"
#include "world/base/cat_view.h"
#include "world/furniture/farm.h"
#include "world/furniture/seeds.h"
#include "world/house/camera_controller.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/house/house_checks.h"

namespace tmb {

namespace {

using GlobalUiC = TMBControllerUIGlobalUI;

using hud::DeploymentMode;

// Returns the first component with that type name, or null when the object has none. The
// controllers are known here only as engine::Component and are reached by messages.
engine::Component* FindByType(engine::SceneObject& o, std::string_view type) {
  for (const auto& c : o.components())
    if (c && c->TypeName() == type) return c.get();
  return nullptr;
}

// A missing controller is skipped, but a null target is still passed on.
void SetParam(engine::Component* controller, engine::MessageArg arg) {
  if (controller) controller->ReceiveMessage("SetParam", &arg);
}

bool RestrictsHud() {
  return GlobalUiC::shouldRestrictHud();
}

}  // namespace

GlobalUiC::TMBControllerUIGlobalUI() {
  AnswerMessage("ToggleExpPanel", &GlobalUiC::ToggleExpPanel);
  // The lucky cat's menu button and the seed controller (once a watered seed is full grown) reach
  // the hub on the controllers object by name. "ShowBistroMenu" is not answered here: the hub sends
  // that very message to this object for the bistro controller, and answering it would loop.
  AnswerMessage("OnClickShowLuckyBox", &GlobalUiC::OnClickShowLuckyBox);
  AnswerMessage("HideCurrentUIPanel", &GlobalUiC::HideCurrentUIPanel);
  // The bistro menu's upgrade button.
  AnswerMessage("OnClickUpgradeBistro", &GlobalUiC::OnClickUpgradeBistro);
}

// The single list of events and their handlers. The visitor is generic because the events differ
// in their arguments. _router must be set before the call, for it is dereferenced without a check.
template <class F>
void GlobalUiC::EachHandler(F&& f) {
  TMBGlobalEventRouter& r = *_router;
  f(r.evt_GameInfoLevelChanged, &GlobalUiC::Evt_LevelChanged);
  f(r.evt_GameInfoCashChanged, &GlobalUiC::Evt_CashChanged);
  f(r.evt_GameInfoMoneyChanged, &GlobalUiC::Evt_MoneyChanged);
  f(r.evt_GameInfoBirthdayChanged, &GlobalUiC::Evt_BirthdayChanged);
  f(r.evt_GameInfoMemoChanged, &GlobalUiC::Evt_MemoChanged);
  f(r.evt_GameInfoGenderTypeChanged, &GlobalUiC::Evt_GenderChanged);
  f(r.evt_GameInfoExpChanged, &GlobalUiC::Evt_ExpChanged);
  f(r.evt_EcoPointChanged, &GlobalUiC::Evt_EcoPointChanged);
  f(r.evt_CatTouched, &GlobalUiC::Evt_CatTouched);
  f(r.evt_FurnitureTouched, &GlobalUiC::Evt_FurnitureTouched);
  f(r.evt_SkyTouched, &GlobalUiC::Evt_SkyTouched);
  f(r.evt_SeedTouched, &GlobalUiC::Evt_SeedTouched);
  f(r.evt_DeploymentStart, &GlobalUiC::Evt_DeploymentStart);
  f(r.evt_DeploymentTargetChanged, &GlobalUiC::Evt_DeploymentTargetChanged);
  f(r.evt_DeploymentCancel, &GlobalUiC::Evt_DeploymentCancel);
  f(r.evt_DeploymentDone, &GlobalUiC::Evt_DeploymentDone);
  f(r.evt_FurnitureDragged, &GlobalUiC::Evt_FurnitureDragged);
  f(r.evt_FurnitureMoved, &GlobalUiC::Evt_FurnitureMoved);
  f(r.evt_SeedOpened, &GlobalUiC::Evt_SeedOpened);
  f(r.evt_InventoryStoreFurnitureCompleted, &GlobalUiC::Evt_InventoryStoreFurnitureCompleted);
  f(r.evt_PurchaseDeploymentStarted, &GlobalUiC::Evt_PurchaseDeploymentStarted);
  f(r.evt_PurchaseDeploymentEnded, &GlobalUiC::Evt_PurchaseDeploymentEnded);
  f(r.evt_ThemeEditStarted, &GlobalUiC::Evt_ThemeEditStarted);
  f(r.evt_ThemeEditEnded, &GlobalUiC::Evt_ThemeEditEnded);
  f(r.evt_ThemeSelected, &GlobalUiC::Evt_ThemeSelected);
  f(r.evt_WantToHideCurrentUI, &GlobalUiC::Evt_CloseMenu);
  f(r.evt_GlobalMenuButtonClick, &GlobalUiC::Evt_GlobalMenuButtonClick);
  f(r.evt_CatOrderStarted, &GlobalUiC::Evt_CatOrderStarted);
  f(r.evt_GlobalDialogActivated, &GlobalUiC::Evt_GlobalDialogActivated);
  f(r.evt_GlobalDialogDeactivated, &GlobalUiC::Evt_GlobalDialogDeactivated);
  f(r.evt_ProductShortCutTouched, &GlobalUiC::Evt_ProductShortCutTouched);
  f(r.evt_FarmRewarded, &GlobalUiC::Evt_FarmRewarded);
  f(r.evt_SceneLoadingAnimationFinished, &GlobalUiC::Evt_SceneLoadingAnimationFinished);
  f(r.evt_MyProfileUpdated, &GlobalUiC::Evt_MyProfileUpdated);
  f(r.evt_TutorialStarted, &GlobalUiC::Evt_TutorialStarted);
  f(r.evt_HeartCntChanged, &GlobalUiC::Evt_HeartCntChanged);
  f(r.evt_MaxHeartCntChanged, &GlobalUiC::Evt_MaxHeartCntChanged);
  f(r.evt_HeartRemainTimeChanged, &GlobalUiC::Evt_HeartRemainTimeChanged);
  f(r.evt_HelpVisitCountChanged, &GlobalUiC::Evt_HelpVisitCountChanged);
  f(r.evt_HelpCountChanged, &GlobalUiC::Evt_HelpCountChanged);
  f(r.evt_AllWindowsClose, &GlobalUiC::Evt_AllWindowsClose);
}

void GlobalUiC::Awake() {
  engine::SceneObject& o = object();
  applianceController = FindByType(o, "TMBControllerUIApplianceMenu");
  deploymentController = FindByType(o, "TMBControllerUIDeploymentMenu");
  deploymentPurchaseController = FindByType(o, "TMBControllerUIDeploymentPurchaseMenu");
  desireController = FindByType(o, "TMBControllerUIDesireMenu");
  farmController = FindByType(o, "TMBControllerUIFarmMenu");
  farmSlotController = FindByType(o, "TMBControllerUIFarmSlotMenu");
  // The cat menu's controller may stand on an object of its own, handed over before this wakes.
  if (!catController) catController = FindByType(o, "TMBControllerUICatMenu");
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  if (!_router) return;
  // Subscribing comes last, so the controllers are already looked up when the first event arrives.
  EachHandler([this](auto& event, auto handler) { subscriptions_.On(event, this, handler); });
}

void GlobalUiC::OnDestroy() {
  subscriptions_.Clear();
  // Code that fires events tests _router first, so it stays quiet after this.
  _router = nullptr;
}

void GlobalUiC::Start() {
  Switch();
}

// ---- panels ----

void GlobalUiC::Switch() {
  const bool mine = hud::IsMyScene();
  TMBUINewGlobalPanel* on = (mine ? MyPanel : FriendPanel).get();
  TMBUINewGlobalPanel* off = (mine ? FriendPanel : MyPanel).get();
  // The other panel goes off before the chosen one comes on, so the two layouts are not switched
  // on together.
  if (off) off->object().SetActive(false);
  if (on) on->object().SetActive(true);
  // Set before the calls below, which act on globalPanel_ and must reach the panel now shown.
  globalPanel_ = on;
  HideCurrentUIPanel();
  if (TMBGlobalUserInfo* u = hud::UserInfo()) SetHelp(u->MyInfo.HelpVisitCount(), u->SceneInfo.HelpCount());
}

void GlobalUiC::HideCurrentUIPanel() {
  // A null panel means "close". With a menu open its end animation plays; with none open the call
  // still folds the global menu.
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->ShowMenu(nullptr, nullptr, nullptr);
}

void GlobalUiC::SetHelp(int32_t helpVisitCount, int32_t helpCount) {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->SetHelp(helpVisitCount, helpCount);
}

void GlobalUiC::ShowExpPanel() {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  // The bar slides in only in the own house, outside edit mode and while the HUD is not
  // restricted. A refused call leaves _ExpPanelShown unchanged.
  if (!p || RestrictsHud() || DeploymentMode() || !hud::IsMyScene()) return;
  _ExpPanelShown = true;
  p->ShowExpPanel(true);
}

void GlobalUiC::HideExpPanel() {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  // Unlike ShowExpPanel, this does not ask whether the HUD is restricted: Evt_TutorialStarted
  // relies on it to put the bar away just when a restriction begins.
  if (!p || DeploymentMode() || !hud::IsMyScene()) return;
  _ExpPanelShown = false;
  p->ShowExpPanel(false);
}

void GlobalUiC::ToggleExpPanel() {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || RestrictsHud() || DeploymentMode()) return;
  // The flag, not the bar's position, decides the direction, so a second toggle during a slide
  // turns it round.
  _ExpPanelShown = !_ExpPanelShown;
  p->ShowExpPanel(_ExpPanelShown);
}

void GlobalUiC::ShowMyInfoOnDeployment() {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->ShowInformationUI();
}

void GlobalUiC::HideMyInfoOnDeployment() {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->HideInformationUI();
}

void GlobalUiC::SendToControllers(const char* message) {
  // Looked up by name on each call. When no such object is found the message is dropped.
  if (engine::SceneObject* controllers = runtime().Find("Controller")) controllers->SendMessage(message);
}

void GlobalUiC::ShowBistroMenu() {
  SendToControllers("ShowBistroMenu");
}
void GlobalUiC::ShowBistroOrder() {
  SendToControllers("ShowBistroOrder");
}
void GlobalUiC::ShowGemShop() {
  SendToControllers("ShowGemShop");
}
void GlobalUiC::ShowMoneyShop() {
  SendToControllers("ShowMoneyShop");
}
void GlobalUiC::ShowHeartShop() {
  SendToControllers("ShowHeartShop");
}

void GlobalUiC::OnClickShowLuckyBox() {
  // The selection and any open menu are cleared before the window opens.
  UnSelectFurniture();
  HideCurrentUIPanel();
  if (TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance())
    w->Open(TMBControllerFullScreenWindow::Types::LuckyBox);
}

void GlobalUiC::OnClickDeploymentStartBistro() {
  // The bistro is the one last touched in the own house, remembered by Evt_FurnitureTouched.
  // Before such a touch, or once that piece is gone, nothing is sent.
  if (TMBFurnitureBase* f = _bistroFurniture.get(); f && _router)
    _router->evt_FurnitureSpawned.Fire(f, TMBDeployment_State::Edit);
}

void GlobalUiC::OnClickDeploymentStartManeki() {
  if (TMBFurnitureBase* f = _manekiFurniture.get(); f && _router)
    _router->evt_FurnitureSpawned.Fire(f, TMBDeployment_State::Edit);
}

void GlobalUiC::OnClickUpgradeBistro() {
  // Utilities stand at their last level: the bistro itself never asks.
  TMBFurnitureBase* f = _bistroFurniture.get();
  if (!f || house::IsMaxLevel(f) || !_router) return;
  _router->evt_UpgradeRequested.Fire(f);
}

TMBControllerCamera* GlobalUiC::MainCameraController() const {
  engine::Camera* main = engine::Camera::Main(runtime());
  return main ? main->GetComponent<TMBControllerCamera>() : nullptr;
}

void GlobalUiC::MoveCameraToTop() {
  if (TMBControllerCamera* camera = MainCameraController()) camera->MoveToTop();
}

void GlobalUiC::MoveCameraToBottom() {
  if (TMBControllerCamera* camera = MainCameraController()) camera->MoveToBottom();
}

void GlobalUiC::EditUserProfile() {
  if (RestrictsHud()) return;
  HideExpPanel();
  if (_router) _router->evt_EditUserProfile.Fire();
}

// ---- selection and touches ----

void GlobalUiC::SelectFurniture(TMBFurnitureBase* f) {
  if (!f || !f->property) return;
  // Decorations can be selected only in edit mode; elsewhere the earlier selection stays.
  if (f->property->type == FURNITURE_TYPE_DECORATION && !DeploymentMode()) return;
  // Selecting the same piece again sends no events.
  if (_selectedFurniture.get() == f) return;
  // Listeners hear that the old piece is released before they hear of the new one, and
  // _selectedFurniture changes only after both events.
  if (TMBFurnitureBase* prev = _selectedFurniture.get(); prev && _router)
    _router->evt_FurnitureUnSelected.Fire(prev);
  if (_router) _router->evt_FurnitureSelected.Fire(f);
  _selectedFurniture = f;
}

void GlobalUiC::UnSelectFurniture() {
  // A piece destroyed in the meantime reads as null here, so no event is sent for it. Repeated
  // calls are harmless, and many handlers call this without checking.
  if (TMBFurnitureBase* prev = _selectedFurniture.get(); prev && _router)
    _router->evt_FurnitureUnSelected.Fire(prev);
  _selectedFurniture = nullptr;
}

void GlobalUiC::OpenMenu(TMBKilnUINavigation* menu, engine::Component* controller, TMBFurnitureBase* f,
                         bool animate) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || !menu) return;
  // ShowMenu may run the callback only after the old menu's end animation, when the controller or
  // the piece may be gone. Handles make that visible: a lost controller is skipped and a lost
  // piece arrives as null.
  engine::ObjectRef<engine::Component> c(controller);
  engine::ObjectRef<TMBFurnitureBase> target(f);
  p->ShowMenu(
      menu, [c, target] { SetParam(c.get(), target.get()); }, f ? f->object_ptr() : nullptr, animate);
}

TMBCatAI* GlobalUiC::WorkingCatOf(const TMBFurnitureBase& f) {
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  if (!cats || !f.property) return nullptr;
  for (TMBCatAI* cat : cats->Cats()) {
    const TMBFurnitureBase* at = cat ? cat->workingFurniture.get() : nullptr;
    // Compared by the piece's own fguid, so with two stoves of one kind the cat at the second is
    // not taken for the one at the first. Null when no cat works at this piece.
    if (at && at->property && at->property->fguid == f.property->fguid) return cat;
  }
  return nullptr;
}

void GlobalUiC::Evt_CatTouched(TMBCatAI* cat) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || !cat) return;
  // With a menu open, the touch only closes it. A second touch is needed to open the cat's own
  // menu.
  if (p->ActivePanel()) {
    UnSelectFurniture();
    HideCurrentUIPanel();
    return;
  }
  // The menu also has to wait for the cat's animations to be loaded.
  if (DeploymentMode() || !cat->isAnimationLoaded) return;
  // A cat whose looks are not all on yet shows no menu.
  const TMBCatView* view = cat->catView.get();
  if (!view || !view->IsTextureLoaded() || !view->IsAccLoaded()) return;
  // A cat still walking to the work it was ordered to do opens no menu. Without an order, moving
  // does not prevent it.
  if (cat->property && cat->property->orderId != 0 && cat->workingPhase == TMBCatAI::WorkingPhase::Move)
    return;
  // A cat bound to a quest, with a reward, a wish or a daily gift waiting, answers the touch itself.
  if (const TMBCatProperty* r = cat->property.get();
      r && (r->IsBusyWithQuest() || r->IsReadyToReward() || r->IsDailyGift()))
    return;
  // A cat on its way to a wish still opens its menu; one that shows its wish, or lives it, does not.
  if (cat->interactionPhase == TMBCatAI::InteractionPhase::Ready ||
      cat->interactionPhase == TMBCatAI::InteractionPhase::Interaction)
    return;
  // The cat menu belongs to no furniture, so a piece selected earlier is released first.
  UnSelectFurniture();
  if (TMBKilnUINavigation* menu = p->catPanel.get()) {
    engine::ObjectRef<engine::Component> c(catController);
    engine::ObjectRef<TMBCatAI> target(cat);
    p->ShowMenu(
        menu, [c, target] { SetParam(c.get(), target.get()); }, cat->object_ptr());
  }
}

void GlobalUiC::Evt_FurnitureTouched(TMBFurnitureBase* f) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || !f || !f->property || DeploymentMode()) return;
  // As with cats, an open menu makes this touch a closing one, whichever piece was touched.
  if (p->ActivePanel()) {
    UnSelectFurniture();
    HideCurrentUIPanel();
    return;
  }
  // A farm with a harvest waiting, or a piece waiting for a reply, answers with no menu.
  if (f->DonTouchMe()) return;
  const FurnitureType type = f->property->type;
  const int32_t id = f->property->id;
  // In a friend's house none of the menus further down open. The bistro is passed to the object
  // named "Controller" by message instead.
  if (!hud::IsMyScene()) {
    if (type == FURNITURE_TYPE_UTILITY && id == kBistroId) {
      ShowBistroMenu();
      HideCurrentUIPanel();
    } else if (type == FURNITURE_TYPE_DECORATION) {
      SelectFurniture(f);
    }
    return;
  }
  // Fired as a cat touch, this runs through all the checks in Evt_CatTouched. A piece marked as
  // working whose cat is not found does nothing. Only when the panel has no cat menu does the
  // piece open its own.
  if (f->isWorking && p->catPanel) {
    // The cat at work answers for its furniture. Matched by the piece, not its kind: two pieces of one
    // kind each have their own cat.
    if (TMBCatAI* cat = WorkingCatOf(*f); cat && _router) _router->evt_CatTouched.Fire(cat);
    return;
  }
  SelectFurniture(f);
  switch (type) {
    case FURNITURE_TYPE_APPLIANCE:
      OpenMenu(p->applicanePanel.get(), applianceController.get(), f);
      break;
    case FURNITURE_TYPE_FARM:
      if (TMBKilnUINavigation* menu = p->farmPanel.get()) {
        engine::ObjectRef<engine::Component> slot(farmSlotController), farm(farmController);
        engine::ObjectRef<TMBFurnitureBase> target(f);
        p->ShowMenu(
            menu,
            [slot, farm, target] {
              SetParam(slot.get(), target.get());
              SetParam(farm.get(), target.get());
            },
            f->object_ptr());
      }
      break;
    case FURNITURE_TYPE_DECORATION:
      // No menu is open at this point, so the call only folds the global menu.
      HideCurrentUIPanel();
      break;
    case FURNITURE_TYPE_DESIRE:
      OpenMenu(p->desirePanel.get(), desireController.get(), f);
      break;
    case FURNITURE_TYPE_UTILITY:
      if (id == kBistroId) {
        // Kept for the bistro menu's upgrade and move buttons, which are pressed later and bring
        // no piece with them.
        _bistroFurniture = f;
        // Without a callback, the menu learns its bistro only as the target set in ChangeOver.
        if (p->bistroPanel) p->ShowMenu(p->bistroPanel.get(), nullptr, f->object_ptr());
      } else if (id == kLuckyCatId) {
        OnClickShowLuckyBox();
        UnSelectFurniture();
      }
      break;
    default:
      break;
  }
}

void GlobalUiC::Evt_SeedTouched(TMBSeed* seed) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p) return;
  // Tested before the seed itself, so even a null seed closes an open menu.
  if (p->ActivePanel()) {
    UnSelectFurniture();
    HideCurrentUIPanel();
    return;
  }
  if (DeploymentMode() || !seed) return;
  UnSelectFurniture();
  // The panel answers this message with its ShowSeedPanel, which opens the seed menu with this
  // object as its target.
  p->object().SendMessage("ShowSeedPanel", seed->object_ptr());
}

void GlobalUiC::Evt_SkyTouched() {
  // While a bought piece is being placed or a theme edited, a touch on the sky must not drop the
  // selection or close the menu in use.
  if (!globalPanel_ || _isPurchaseDeployMode || _isThemeEditMode) return;
  UnSelectFurniture();
  HideCurrentUIPanel();
  HideExpPanel();
}

// ---- edit mode ----

void GlobalUiC::Evt_DeploymentStart() {
  UnSelectFurniture();
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->EnterDeployMode();
}

// Shared by a new target and the end of a drag, so both bring up the same menu: the purchase one
// while a bought piece is being placed, otherwise the ordinary one.
void GlobalUiC::OpenPlacementMenu(TMBFurnitureBase* current) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p) return;
  if (_isPurchaseDeployMode)
    OpenMenu(p->deployPurchasePanel.get(), deploymentPurchaseController.get(), current);
  else
    OpenMenu(p->deployPanel.get(), deploymentController.get(), current);
}

void GlobalUiC::Evt_DeploymentTargetChanged(TMBFurnitureBase* prev, TMBFurnitureBase* current, bool showUI) {
  if (!globalPanel_) return;
  // No target left: the menu closes and the selection is released.
  if (!current) {
    HideCurrentUIPanel();
    UnSelectFurniture();
    return;
  }
  // The piece is remembered but no menu opens and no event is sent, so `prev` is not reported as
  // unselected here.
  if (!showUI) {
    _selectedFurniture = current;
    return;
  }
  if (prev && _router) _router->evt_FurnitureUnSelected.Fire(prev);
  _selectedFurniture = current;
  // A new target ends any drag of the old one. Were the flag left set, the next
  // Evt_FurnitureDragged would return early and leave the menu open over the moving piece.
  isDragging = false;
  OpenPlacementMenu(current);
}

void GlobalUiC::Evt_DeploymentCancel() {
  UnSelectFurniture();
  HideCurrentUIPanel();
}

void GlobalUiC::Evt_DeploymentDone() {
  // Either mode may still be on when editing ends. A flag left set would keep Evt_SkyTouched from
  // answering afterwards.
  _isPurchaseDeployMode = _isThemeEditMode = false;
  UnSelectFurniture();
  HideCurrentUIPanel();
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->LeaveDeployMode();
}

void GlobalUiC::Evt_FurnitureDragged(TMBFurnitureBase*) {
  // Only the first drag event of a move closes the menu; those that follow are ignored until
  // Evt_FurnitureMoved or a new target clears the flag.
  if (isDragging) return;
  HideCurrentUIPanel();
  isDragging = true;
}

void GlobalUiC::Evt_FurnitureMoved(TMBFurnitureBase* f) {
  isDragging = false;
  // Brings back the menu that the drag closed. A null piece only ends the drag.
  if (f) OpenPlacementMenu(f);
}

void GlobalUiC::Evt_InventoryStoreFurnitureCompleted(TMBFurnitureBase*) {
  UnSelectFurniture();
  HideCurrentUIPanel();
}

void GlobalUiC::Evt_PurchaseDeploymentStarted(TMBFurnitureBase*) {
  // Has to be set before the placement menu opens, for OpenPlacementMenu reads it to choose
  // between the two menus.
  _isPurchaseDeployMode = true;
}

void GlobalUiC::Evt_PurchaseDeploymentEnded() {
  _isPurchaseDeployMode = false;
  UnSelectFurniture();
  HideCurrentUIPanel();
}

void GlobalUiC::Evt_ThemeEditStarted(TMBDeployment_State) {
  _isThemeEditMode = true;
  UnSelectFurniture();
}

void GlobalUiC::Evt_ThemeEditEnded() {
  if (!globalPanel_) return;
  UnSelectFurniture();
  HideCurrentUIPanel();
  _isThemeEditMode = false;
}

void GlobalUiC::Evt_ThemeSelected(engine::SceneObject* target) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || !p->themeDeploymentPanel) return;
  // An empty callback: no controller is told of the target, which reaches the menu through
  // SetTarget in ChangeOver.
  static const TMBUINewGlobalPanel::Callback kNothing = [] {};
  p->ShowMenu(p->themeDeploymentPanel.get(), kNothing, target);
}

void GlobalUiC::Evt_SeedOpened(int64_t, TMBCatProperty*, TMBSeedProperty*) {
  HideCurrentUIPanel();
}

void GlobalUiC::Evt_CloseMenu() {
  HideCurrentUIPanel();
}

void GlobalUiC::Evt_GlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type) {
  // The other buttons are ignored here.
  if (type == TMBUIGlobalMenuButton_Types::LuckyCat) OnClickShowLuckyBox();
}

void GlobalUiC::Evt_CatOrderStarted(TMBCatAI*) {
  HideCurrentUIPanel();
}

void GlobalUiC::Evt_GlobalDialogActivated(engine::SceneObject*) {
  // In edit mode the title and experience bars are hidden, so a dialog brings them back.
  // HideExpPanel below returns early in that mode, so it does not undo this.
  if (DeploymentMode()) ShowMyInfoOnDeployment();
  HideExpPanel();
}

void GlobalUiC::Evt_GlobalDialogDeactivated(engine::SceneObject*) {
  TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
  // The bars stay while a full-screen window is still active; with none, they are hidden again.
  if (DeploymentMode() && !(w && w->ActiveWindow())) HideMyInfoOnDeployment();
}

void GlobalUiC::Evt_AllWindowsClose() {
  UnSelectFurniture();
  HideCurrentUIPanel();
  HideExpPanel();
}

// ---- the ingredient harvest detour ----

void GlobalUiC::DropIngredientReturn() {
  // The callback, the farm and the item describe one detour and are cleared together. This happens
  // when a new detour begins, when the way back is offered and after each scene load.
  ingredientHarvestReturn = nullptr;
  ingredientHarvestFarm.reset();
  ingredientHarvestItem = 0;
}

void GlobalUiC::OpenFarmMenu(TMBFurnitureBase* farm, bool animate, std::function<void()> after) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  TMBKilnUINavigation* menu = p ? p->farmPanel.get() : nullptr;
  if (!menu || !farm) return;
  engine::ObjectRef<engine::Component> slot(farmSlotController), farmMenu(farmController);
  engine::ObjectRef<TMBFurnitureBase> target(farm);
  p->ShowMenu(
      menu,
      [slot, farmMenu, target, after] {
        // `after` replaces the usual binding instead of following it: the detour's callback binds
        // the farm itself and reopens the product choice.
        if (after) {
          after();
          return;
        }
        SetParam(slot.get(), target.get());
        SetParam(farmMenu.get(), target.get());
      },
      farm->object_ptr(), animate);
}

void GlobalUiC::Evt_ProductShortCutTouched(TMBFurnitureBase* furniture, TMBProductMetaData* ingredient,
                                           TMBFurnitureFarm* recipeFarm, bool choiceAll) {
  // A new shortcut cancels the earlier detour, even when the checks below then end the call.
  DropIngredientReturn();
  auto* farm = dynamic_cast<TMBFurnitureFarm*>(furniture);
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!farm || !p || !ingredient) {
    return;
  }
  const int32_t item = ingredient->itemId;
  // Nothing is ready to harvest for this item, so the ingredient's farm just opens its menu and no
  // way back is prepared.
  if (!farm->HasProductInSlot(item, FarmRewardStatus::Done)) {
    OpenFarmMenu(farm, true);
    SelectFurniture(farm);
    return;
  }
  UnSelectFurniture();
  // Closed without animation, since the camera move and the question follow at once.
  p->ShowMenu(nullptr, nullptr, nullptr, false);
  if (auto* camera = runtime().FindObjectOfType<TMBControllerCamera>()) camera->Focus(&farm->transform());
  // Without a recipe farm the harvest is still offered, but there is nothing to return to.
  if (recipeFarm) {
    ingredientHarvestFarm = farm;
    ingredientHarvestItem = item;
    engine::ObjectRef<TMBFurnitureFarm> recipe(recipeFarm);
    engine::ObjectRef<GlobalUiC> self(this);
    // One callback per detour: it binds the recipe farm and reopens its product choice.
    auto reopen = [self, recipe, choiceAll] {
      GlobalUiC* c = self.get();
      TMBFurnitureFarm* r = recipe.get();
      if (!c || !r) return;
      // Cast to the base pointer so that the argument has the same type as in the other SetParam
      // calls.
      SetParam(c->farmController.get(), static_cast<TMBFurnitureBase*>(r));
      engine::MessageArg arg = ProductResume{r, choiceAll};
      if (engine::Component* slot = c->farmSlotController.get())
        slot->ReceiveMessage("ResumeProductSelection", &arg);
    };
    // Runs only when the player accepts the second question, so everything is checked again: the
    // recipe farm may be gone, or a friend's house may be on screen by then.
    ingredientHarvestReturn = [self, recipe, reopen] {
      GlobalUiC* c = self.get();
      TMBFurnitureFarm* r = recipe.get();
      TMBUINewGlobalPanel* panel = c ? c->globalPanel_.get() : nullptr;
      if (!r || !panel || !panel->farmPanel || !hud::IsMyScene()) return;
      c->SelectFurniture(r);
      // The farm menu opens without animation, and `reopen` runs in place of the normal binding.
      c->OpenFarmMenu(r, false, reopen);
    };
  }
  if (!_router) return;
  engine::ObjectRef<TMBFurnitureFarm> farmRef(farm);
  TMBGlobalEventRouter* router = _router;
  auto harvest = std::make_shared<TMBUIOKProcedure>([farmRef, item, router] {
    // Harvested only when the finished slot is still there.
    if (TMBFurnitureFarm* f = farmRef.get(); f && f->HasProductInSlot(item, FarmRewardStatus::Done))
      router->evt_RewardIconTouched.Fire(f);
  });
  _router->evt_OKCancelPopupShow.Fire("@IngredientHarvestTitle",
                                      TMBLocalizedFormat("@IngredientHarvestPrompt", ingredient->name),
                                      harvest, TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
}

void GlobalUiC::Evt_FarmRewarded(TMBFurnitureFarm* farm) {
  // The way back is offered only for the farm and item of the detour, and only if the event comes
  // while the slot still holds the finished product. A harvest on another farm leaves the detour
  // waiting.
  if (!ingredientHarvestReturn || !farm || farm != ingredientHarvestFarm.get() ||
      !farm->HasProductInSlot(ingredientHarvestItem, FarmRewardStatus::Done))
    return;
  // The callback is moved out before the reset. A moved-from std::function need not be empty, so
  // the null assignment in DropIngredientReturn is what makes the test above fail next time.
  auto back = std::make_shared<TMBUIOKProcedure>(std::move(ingredientHarvestReturn));
  DropIngredientReturn();
  if (_router)
    _router->evt_OKCancelPopupShow.Fire("@IngredientReturnTitle", "@IngredientReturnPrompt", back,
                                        TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
}

// ---- the tutorial ----

void GlobalUiC::Evt_TutorialStarted(int32_t, int32_t) {
  // Puts the bar away if it was left open when the restriction began; ToggleExpPanel would refuse
  // to do so now.
  if (_ExpPanelShown && RestrictsHud()) HideExpPanel();
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || !GlobalUiC::tutorialExists()) return;
  if (GlobalUiC::isInteriorShopIntroDialogue()) HideCurrentUIPanel();
  if (DeploymentMode()) {
    // Applies the edit mode's layout again for this step. It only sets parts on or off, so
    // repeating it does no harm.
    if (GlobalUiC::isCatFurnitureDialogueStep()) p->EnterDeployMode();
  } else if (GlobalUiC::isRecruitmentPostSaveDialogue()) {
    p->ShowInformationUI();
  }
}

// ---- status values ----

int32_t GlobalUiC::HeartSeconds() const {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* u = hud::UserInfo();
  // Without the binder, the user record or the network the answer is 0, which HeartTimeText turns
  // into an empty label.
  if (!b || !u || !b->Network()) return 0;
  return state::CountdownSeconds(b->Network()->GetCoolTime(u->MyInfo.HeartCoolTime()));
}

void GlobalUiC::Evt_SceneLoadingAnimationFinished() {
  DropIngredientReturn();
  // Comes before the values below, because each of them goes to globalPanel_, which must already
  // be the panel for the house now shown.
  Switch();
  TMBUINewGlobalPanel* p = globalPanel_.get();
  TMBGlobalUserInfo* u = hud::UserInfo();
  if (!p || !u) return;
  p->SetUserID("");
  const auto& my = u->MyInfo;
  const auto& scene = u->SceneInfo;
  // Level, eco point, greeting, gender and birthday describe the owner of the house on screen, so
  // a visit takes them from the scene record.
  if (hud::IsMyScene()) {
    Evt_LevelChanged(my.Level());
    Evt_EcoPointChanged(my.EcoPoint());
    Evt_MemoChanged(my.Memo());
    Evt_GenderChanged(my.Gender());
    Evt_BirthdayChanged(my.Birth());
  } else {
    Evt_LevelChanged(scene.Level());
    Evt_EcoPointChanged(scene.EcoPoint());
    Evt_MemoChanged(scene.Greetings());
    Evt_GenderChanged(scene.Gender());
    Evt_BirthdayChanged(scene.Birth());
  }
  // Gems, money, experience and hearts are the player's own in any house.
  Evt_CashChanged(my.Cash());
  Evt_MoneyChanged(my.Money());
  Evt_ExpChanged(my.Exp());
  // This one call also fills the maximum and the timer, since the handler reads both itself.
  Evt_HeartCntChanged(my.Heart());
}

void GlobalUiC::Evt_MyProfileUpdated() {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->SetUserID("");
}

// Each use defines one handler that passes its number to the panel on screen, and drops it when
// there is none.
#define TMB_PANEL_VALUE(handler, call)                           \
  void GlobalUiC::handler(int32_t v) {                           \
    if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->call(v); \
  }
TMB_PANEL_VALUE(Evt_LevelChanged, SetLevel)
TMB_PANEL_VALUE(Evt_CashChanged, SetGem)
TMB_PANEL_VALUE(Evt_MoneyChanged, SetMoney)
TMB_PANEL_VALUE(Evt_BirthdayChanged, SetBirthday)
TMB_PANEL_VALUE(Evt_ExpChanged, SetExp)
TMB_PANEL_VALUE(Evt_EcoPointChanged, SetEcoPoint)
#undef TMB_PANEL_VALUE

void GlobalUiC::Evt_MemoChanged(const std::string& v) {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->SetMemo(v);
}

void GlobalUiC::Evt_GenderChanged(TMBGenderType v) {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->SetGender(v);
}

// SetHeart wants three figures together, so each heart handler takes the changed one from its
// event and the other two from the user record or the clock. A count of 4 with a maximum of 5 and
// 90 seconds left becomes SetHeart(4, 5, 90), and the timer reads "(01:30)".
void GlobalUiC::Evt_HeartCntChanged(int32_t n) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  TMBGlobalUserInfo* u = hud::UserInfo();
  if (p && u) p->SetHeart(n, u->MyInfo.MaxHeart(), HeartSeconds());
}

void GlobalUiC::Evt_MaxHeartCntChanged(int32_t m) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  TMBGlobalUserInfo* u = hud::UserInfo();
  if (p && u) p->SetHeart(u->MyInfo.Heart(), m, HeartSeconds());
}

void GlobalUiC::Evt_HeartRemainTimeChanged(int32_t s) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  TMBGlobalUserInfo* u = hud::UserInfo();
  // The seconds come straight from the event here, with no call to HeartSeconds.
  if (p && u) p->SetHeart(u->MyInfo.Heart(), u->MyInfo.MaxHeart(), s);
}

void GlobalUiC::Evt_HelpVisitCountChanged(int32_t v) {
  // The two help counts travel as a pair in the same way: the changed one from the event, the
  // other from the record.
  if (TMBGlobalUserInfo* u = hud::UserInfo()) SetHelp(v, u->SceneInfo.HelpCount());
}

void GlobalUiC::Evt_HelpCountChanged(int32_t c) {
  if (TMBGlobalUserInfo* u = hud::UserInfo()) SetHelp(u->MyInfo.HelpVisitCount(), c);
}

}  // namespace tmb
