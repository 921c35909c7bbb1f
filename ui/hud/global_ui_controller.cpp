#include "ui/hud/global_ui_controller.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/scene_info.h"
#include "core/seam_registry.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/house_records.h"
#include "data/state/user_info.h"
#include "data/tables/item_rows.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "protocol/front/network.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/navigation.h"
#include "ui/windows/full_screen_window.h"
#include "ui/windows/standard_dialogs.h"
#include "world/camera_controller.h"
#include "world/cats.h"
#include "world/farm.h"
#include "world/furniture_base.h"

namespace tmb {

namespace {

using C = TMBControllerUIGlobalUI;

using hud::DeploymentMode;
using hud::IsMyScene;
using hud::UserInfo;

engine::Component* FindByType(engine::SceneObject& o, std::string_view type) {
  for (const auto& c : o.components())
    if (c && c->TypeName() == type) return c.get();
  return nullptr;
}

void SetParam(engine::Component* controller, engine::MessageArg arg) {
  if (controller) controller->ReceiveMessage("SetParam", &arg);
}

bool AskTutorial(const std::function<bool()>& f) {
  return f && f();
}

bool RestrictsHud() {
  return AskTutorial(C::seams().shouldRestrictHud);
}

const TMBSeamRegistration kGlobalUISeams[] = {
    {"TMBControllerUIGlobalUI.tutorialExists", TMBSeamIsSet(&C::seams, &C::Seams::tutorialExists),
     "the tutorial comes with the quest issue"},
    {"TMBControllerUIGlobalUI.shouldRestrictHud", TMBSeamIsSet(&C::seams, &C::Seams::shouldRestrictHud),
     "the tutorial comes with the quest issue"},
    {"TMBControllerUIGlobalUI.isInteriorShopIntroDialogue",
     TMBSeamIsSet(&C::seams, &C::Seams::isInteriorShopIntroDialogue),
     "the tutorial comes with the quest issue"},
    {"TMBControllerUIGlobalUI.isCatFurnitureDialogueStep",
     TMBSeamIsSet(&C::seams, &C::Seams::isCatFurnitureDialogueStep),
     "the tutorial comes with the quest issue"},
    {"TMBControllerUIGlobalUI.isRecruitmentPostSaveDialogue",
     TMBSeamIsSet(&C::seams, &C::Seams::isRecruitmentPostSaveDialogue),
     "the tutorial comes with the quest issue"},
};

}  // namespace

C::Seams& C::seams() {
  static Seams s;
  return s;
}

C::TMBControllerUIGlobalUI() {
  AnswerMessage("ToggleExpPanel", &C::ToggleExpPanel);
}

template <class F>
void C::EachHandler(F&& f) {
  TMBGlobalEventRouter& r = *_router;
  f(r.evt_GameInfoLevelChanged, &C::Evt_LevelChanged);
  f(r.evt_GameInfoCashChanged, &C::Evt_CashChanged);
  f(r.evt_GameInfoMoneyChanged, &C::Evt_MoneyChanged);
  f(r.evt_GameInfoBirthdayChanged, &C::Evt_BirthdayChanged);
  f(r.evt_GameInfoMemoChanged, &C::Evt_MemoChanged);
  f(r.evt_GameInfoGenderTypeChanged, &C::Evt_GenderChanged);
  f(r.evt_GameInfoExpChanged, &C::Evt_ExpChanged);
  f(r.evt_EcoPointChanged, &C::Evt_EcoPointChanged);
  f(r.evt_CatTouched, &C::Evt_CatTouched);
  f(r.evt_FurnitureTouched, &C::Evt_FurnitureTouched);
  f(r.evt_SkyTouched, &C::Evt_SkyTouched);
  f(r.evt_SeedTouched, &C::Evt_SeedTouched);
  f(r.evt_DeploymentStart, &C::Evt_DeploymentStart);
  f(r.evt_DeploymentTargetChanged, &C::Evt_DeploymentTargetChanged);
  f(r.evt_DeploymentCancel, &C::Evt_DeploymentCancel);
  f(r.evt_DeploymentDone, &C::Evt_DeploymentDone);
  f(r.evt_FurnitureDragged, &C::Evt_FurnitureDragged);
  f(r.evt_FurnitureMoved, &C::Evt_FurnitureMoved);
  f(r.evt_SeedOpened, &C::Evt_SeedOpened);
  f(r.evt_InventoryStoreFurnitureCompleted, &C::Evt_InventoryStoreFurnitureCompleted);
  f(r.evt_PurchaseDeploymentStarted, &C::Evt_PurchaseDeploymentStarted);
  f(r.evt_PurchaseDeploymentEnded, &C::Evt_PurchaseDeploymentEnded);
  f(r.evt_ThemeEditStarted, &C::Evt_ThemeEditStarted);
  f(r.evt_ThemeEditEnded, &C::Evt_ThemeEditEnded);
  f(r.evt_ThemeSelected, &C::Evt_ThemeSelected);
  f(r.evt_WantToHideCurrentUI, &C::Evt_CloseMenu);
  f(r.evt_GlobalMenuButtonClick, &C::Evt_GlobalMenuButtonClick);
  f(r.evt_CatOrderStarted, &C::Evt_CatOrderStarted);
  f(r.evt_GlobalDialogActivated, &C::Evt_GlobalDialogActivated);
  f(r.evt_GlobalDialogDeactivated, &C::Evt_GlobalDialogDeactivated);
  f(r.evt_ProductShortCutTouched, &C::Evt_ProductShortCutTouched);
  f(r.evt_FarmRewarded, &C::Evt_FarmRewarded);
  f(r.evt_SceneLoadingAnimationFinished, &C::Evt_SceneLoadingAnimationFinished);
  f(r.evt_MyProfileUpdated, &C::Evt_MyProfileUpdated);
  f(r.evt_TutorialStarted, &C::Evt_TutorialStarted);
  f(r.evt_HeartCntChanged, &C::Evt_HeartCntChanged);
  f(r.evt_MaxHeartCntChanged, &C::Evt_MaxHeartCntChanged);
  f(r.evt_HeartRemainTimeChanged, &C::Evt_HeartRemainTimeChanged);
  f(r.evt_HelpVisitCountChanged, &C::Evt_HelpVisitCountChanged);
  f(r.evt_HelpCountChanged, &C::Evt_HelpCountChanged);
  f(r.evt_AllWindowsClose, &C::Evt_AllWindowsClose);
}

void C::Awake() {
  engine::SceneObject& o = object();
  applianceController = FindByType(o, "TMBControllerUIApplianceMenu");
  deploymentController = FindByType(o, "TMBControllerUIDeploymentMenu");
  deploymentPurchaseController = FindByType(o, "TMBControllerUIDeploymentPurchaseMenu");
  desireController = FindByType(o, "TMBControllerUIDesireMenu");
  farmController = FindByType(o, "TMBControllerUIFarmMenu");
  farmSlotController = FindByType(o, "TMBControllerUIFarmSlotMenu");
  catController = FindByType(o, "TMBControllerUICatMenu");
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  if (!_router) return;
  EachHandler([this](auto& event, auto handler) {
    event.Register(typename std::remove_reference_t<decltype(event)>::Delegator(this, handler));
  });
}

void C::OnDestroy() {
  if (!_router || !TMBGlobalBinder::Existing()) return;
  EachHandler([this](auto& event, auto handler) {
    event.UnRegister(typename std::remove_reference_t<decltype(event)>::Delegator(this, handler));
  });
  _router = nullptr;
}

void C::Start() {
  Switch();
}

// ---- panels ----

void C::Switch() {
  const bool mine = IsMyScene();
  TMBUINewGlobalPanel* on = (mine ? MyPanel : FriendPanel).get();
  TMBUINewGlobalPanel* off = (mine ? FriendPanel : MyPanel).get();
  if (off) off->object().SetActive(false);
  if (on) on->object().SetActive(true);
  globalPanel_ = on;
  HideCurrentUIPanel();
  if (TMBGlobalUserInfo* u = UserInfo()) SetHelp(u->MyInfo.HelpVisitCount(), u->SceneInfo.HelpCount());
}

void C::HideCurrentUIPanel() {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->ShowMenu(nullptr, nullptr, nullptr);
}

void C::SetHelp(int32_t helpVisitCount, int32_t helpCount) {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->SetHelp(helpVisitCount, helpCount);
}

void C::ShowExpPanel() {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || RestrictsHud() || DeploymentMode() || !IsMyScene()) return;
  _ExpPanelShown = true;
  p->ShowExpPanel(true);
}

void C::HideExpPanel() {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || DeploymentMode() || !IsMyScene()) return;
  _ExpPanelShown = false;
  p->ShowExpPanel(false);
}

void C::ToggleExpPanel() {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || RestrictsHud() || DeploymentMode()) return;
  _ExpPanelShown = !_ExpPanelShown;
  p->ShowExpPanel(_ExpPanelShown);
}

void C::ShowMyInfoOnDeployment() {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->ShowInformationUI();
}

void C::HideMyInfoOnDeployment() {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->HideInformationUI();
}

void C::SendToControllers(const char* message) {
  if (engine::SceneObject* controllers = runtime().Find("Controller")) controllers->SendMessage(message);
}

void C::ShowBistroMenu() {
  SendToControllers("ShowBistroMenu");
}
void C::ShowBistroOrder() {
  SendToControllers("ShowBistroOrder");
}
void C::ShowGemShop() {
  SendToControllers("ShowGemShop");
}
void C::ShowMoneyShop() {
  SendToControllers("ShowMoneyShop");
}
void C::ShowHeartShop() {
  SendToControllers("ShowHeartShop");
}

void C::OnClickShowLuckyBox() {
  UnSelectFurniture();
  HideCurrentUIPanel();
  if (TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance())
    w->Open(TMBControllerFullScreenWindow::Types::LuckyBox);
}

void C::OnClickDeploymentStartBistro() {
  if (TMBFurnitureBase* f = _bistroFurniture.get(); f && _router)
    _router->evt_FurnitureSpawned.Fire(f, TMBDeployment_State::Edit);
}

void C::OnClickDeploymentStartManeki() {
  if (TMBFurnitureBase* f = _manekiFurniture.get(); f && _router)
    _router->evt_FurnitureSpawned.Fire(f, TMBDeployment_State::Edit);
}

void C::EditUserProfile() {
  if (RestrictsHud()) return;
  HideExpPanel();
  if (_router) _router->evt_EditUserProfile.Fire();
}

// ---- selection and touches ----

void C::SelectFurniture(TMBFurnitureBase* f) {
  if (!f || !f->property) return;
  if (f->property->type == FURNITURE_TYPE_DECORATION && !DeploymentMode()) return;
  if (_selectedFurniture.get() == f) return;
  if (TMBFurnitureBase* prev = _selectedFurniture.get(); prev && _router)
    _router->evt_FurnitureUnSelected.Fire(prev);
  if (_router) _router->evt_FurnitureSelected.Fire(f);
  _selectedFurniture = f;
}

void C::UnSelectFurniture() {
  if (TMBFurnitureBase* prev = _selectedFurniture.get(); prev && _router)
    _router->evt_FurnitureUnSelected.Fire(prev);
  _selectedFurniture = nullptr;
}

void C::OpenMenu(TMBKilnUINavigation* menu, engine::Component* controller, TMBFurnitureBase* f,
                 bool animate) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || !menu) return;
  engine::ObjectRef<engine::Component> c(controller);
  engine::ObjectRef<TMBFurnitureBase> target(f);
  p->ShowMenu(
      menu, [c, target] { SetParam(c.get(), target.get()); }, f ? f->object_ptr() : nullptr, animate);
}

void C::Evt_CatTouched(TMBCatAI* cat) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || !cat) return;
  if (p->ActivePanel()) {
    UnSelectFurniture();
    HideCurrentUIPanel();
    return;
  }
  if (DeploymentMode() || !cat->isAnimationLoaded) return;
  if (cat->property && cat->property->orderId != 0 && cat->workingPhase == TMBCatAI::WorkingPhase::Move)
    return;
  UnSelectFurniture();
  if (TMBKilnUINavigation* menu = p->catPanel.get()) {
    engine::ObjectRef<engine::Component> c(catController);
    engine::ObjectRef<TMBCatAI> target(cat);
    p->ShowMenu(
        menu, [c, target] { SetParam(c.get(), target.get()); }, cat->object_ptr());
  }
}

void C::Evt_FurnitureTouched(TMBFurnitureBase* f) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || !f || !f->property || DeploymentMode()) return;
  if (p->ActivePanel()) {
    UnSelectFurniture();
    HideCurrentUIPanel();
    return;
  }
  const FurnitureType type = f->property->type;
  const int32_t id = f->property->id;
  if (!IsMyScene()) {
    if (type == FURNITURE_TYPE_UTILITY && id == kBistroId) {
      ShowBistroMenu();
      HideCurrentUIPanel();
    } else if (type == FURNITURE_TYPE_DECORATION) {
      SelectFurniture(f);
    }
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
      HideCurrentUIPanel();
      break;
    case FURNITURE_TYPE_DESIRE:
      OpenMenu(p->desirePanel.get(), desireController.get(), f);
      break;
    case FURNITURE_TYPE_UTILITY:
      if (id == kBistroId) {
        _bistroFurniture = f;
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

void C::Evt_SeedTouched(TMBSeed*) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p) return;
  UnSelectFurniture();
  // The first touch only closes an open menu; the seed panel itself comes with the seeds, which
  // send their own object to the panel's "ShowSeedPanel".
  if (p->ActivePanel()) HideCurrentUIPanel();
}

void C::Evt_SkyTouched() {
  if (!globalPanel_ || _isPurchaseDeployMode || _isThemeEditMode) return;
  UnSelectFurniture();
  HideCurrentUIPanel();
  HideExpPanel();
}

// ---- edit mode ----

void C::Evt_DeploymentStart() {
  UnSelectFurniture();
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->EnterDeployMode();
}

void C::OpenPlacementMenu(TMBFurnitureBase* current) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p) return;
  if (_isPurchaseDeployMode)
    OpenMenu(p->deployPurchasePanel.get(), deploymentPurchaseController.get(), current);
  else
    OpenMenu(p->deployPanel.get(), deploymentController.get(), current);
}

void C::Evt_DeploymentTargetChanged(TMBFurnitureBase* prev, TMBFurnitureBase* current, bool showUI) {
  if (!globalPanel_) return;
  if (!current) {
    HideCurrentUIPanel();
    UnSelectFurniture();
    return;
  }
  if (!showUI) {
    _selectedFurniture = current;
    return;
  }
  if (prev && _router) _router->evt_FurnitureUnSelected.Fire(prev);
  _selectedFurniture = current;
  isDragging = false;
  OpenPlacementMenu(current);
}

void C::Evt_DeploymentCancel() {
  UnSelectFurniture();
  HideCurrentUIPanel();
}

void C::Evt_DeploymentDone() {
  _isPurchaseDeployMode = _isThemeEditMode = false;
  UnSelectFurniture();
  HideCurrentUIPanel();
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->LeaveDeployMode();
}

void C::Evt_FurnitureDragged(TMBFurnitureBase*) {
  if (isDragging) return;
  HideCurrentUIPanel();
  isDragging = true;
}

void C::Evt_FurnitureMoved(TMBFurnitureBase* f) {
  isDragging = false;
  if (f) OpenPlacementMenu(f);
}

void C::Evt_InventoryStoreFurnitureCompleted(TMBFurnitureBase*) {
  UnSelectFurniture();
  HideCurrentUIPanel();
}

void C::Evt_PurchaseDeploymentStarted(TMBFurnitureBase*) {
  _isPurchaseDeployMode = true;
}

void C::Evt_PurchaseDeploymentEnded() {
  _isPurchaseDeployMode = false;
  UnSelectFurniture();
  HideCurrentUIPanel();
}

void C::Evt_ThemeEditStarted(TMBDeployment_State) {
  _isThemeEditMode = true;
  UnSelectFurniture();
}

void C::Evt_ThemeEditEnded() {
  if (!globalPanel_) return;
  UnSelectFurniture();
  HideCurrentUIPanel();
  _isThemeEditMode = false;
}

void C::Evt_ThemeSelected(engine::SceneObject* target) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || !p->themeDeploymentPanel) return;
  static const TMBUINewGlobalPanel::Callback kNothing = [] {};
  p->ShowMenu(p->themeDeploymentPanel.get(), kNothing, target);
}

void C::Evt_SeedOpened(int64_t, TMBCatProperty*, TMBSeedProperty*) {
  HideCurrentUIPanel();
}

void C::Evt_CloseMenu() {
  HideCurrentUIPanel();
}

void C::Evt_GlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type) {
  if (type == TMBUIGlobalMenuButton_Types::LuckyCat) OnClickShowLuckyBox();
}

void C::Evt_CatOrderStarted(TMBCatAI*) {
  HideCurrentUIPanel();
}

void C::Evt_GlobalDialogActivated(engine::SceneObject*) {
  if (DeploymentMode()) ShowMyInfoOnDeployment();
  HideExpPanel();
}

void C::Evt_GlobalDialogDeactivated(engine::SceneObject*) {
  TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
  if (DeploymentMode() && !(w && w->ActiveWindow())) HideMyInfoOnDeployment();
}

void C::Evt_AllWindowsClose() {
  UnSelectFurniture();
  HideCurrentUIPanel();
  HideExpPanel();
}

// ---- the ingredient harvest detour ----

void C::DropIngredientReturn() {
  ingredientHarvestReturn = nullptr;
  ingredientHarvestFarm.reset();
  ingredientHarvestItem = 0;
}

void C::OpenFarmMenu(TMBFurnitureBase* farm, bool animate, std::function<void()> after) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  TMBKilnUINavigation* menu = p ? p->farmPanel.get() : nullptr;
  if (!menu || !farm) return;
  engine::ObjectRef<engine::Component> slot(farmSlotController), farmMenu(farmController);
  engine::ObjectRef<TMBFurnitureBase> target(farm);
  p->ShowMenu(
      menu,
      [slot, farmMenu, target, after] {
        if (after) {
          after();
          return;
        }
        SetParam(slot.get(), target.get());
        SetParam(farmMenu.get(), target.get());
      },
      farm->object_ptr(), animate);
}

void C::Evt_ProductShortCutTouched(TMBFurnitureBase* furniture, TMBProductMetaData* ingredient,
                                   TMBFurnitureFarm* recipeFarm, bool choiceAll) {
  DropIngredientReturn();
  auto* farm = dynamic_cast<TMBFurnitureFarm*>(furniture);
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!farm || !p || !ingredient) {
    return;
  }
  const int32_t item = ingredient->itemId;
  if (!farm->HasProductInSlot(item, FarmRewardStatus::Done)) {
    OpenFarmMenu(farm, true);
    SelectFurniture(farm);
    return;
  }
  UnSelectFurniture();
  p->ShowMenu(nullptr, nullptr, nullptr, false);
  if (auto* camera = runtime().FindObjectOfType<TMBControllerCamera>()) camera->Focus(&farm->transform());
  if (recipeFarm) {
    ingredientHarvestFarm = farm;
    ingredientHarvestItem = item;
    engine::ObjectRef<TMBFurnitureFarm> recipe(recipeFarm);
    engine::ObjectRef<C> self(this);
    // One callback per detour: it binds the recipe farm and reopens its product choice.
    auto reopen = [self, recipe, choiceAll] {
      C* c = self.get();
      TMBFurnitureFarm* r = recipe.get();
      if (!c || !r) return;
      SetParam(c->farmController.get(), static_cast<TMBFurnitureBase*>(r));
      engine::MessageArg arg = ProductResume{r, choiceAll};
      if (engine::Component* slot = c->farmSlotController.get())
        slot->ReceiveMessage("ResumeProductSelection", &arg);
    };
    ingredientHarvestReturn = [self, recipe, reopen] {
      C* c = self.get();
      TMBFurnitureFarm* r = recipe.get();
      TMBUINewGlobalPanel* panel = c ? c->globalPanel_.get() : nullptr;
      if (!r || !panel || !panel->farmPanel || !IsMyScene()) return;
      c->SelectFurniture(r);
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

void C::Evt_FarmRewarded(TMBFurnitureFarm* farm) {
  if (!ingredientHarvestReturn || !farm || farm != ingredientHarvestFarm.get() ||
      !farm->HasProductInSlot(ingredientHarvestItem, FarmRewardStatus::Done))
    return;
  auto back = std::make_shared<TMBUIOKProcedure>(std::move(ingredientHarvestReturn));
  DropIngredientReturn();
  if (_router)
    _router->evt_OKCancelPopupShow.Fire("@IngredientReturnTitle", "@IngredientReturnPrompt", back,
                                        TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
}

// ---- the tutorial ----

void C::Evt_TutorialStarted(int32_t, int32_t) {
  const Seams& s = seams();
  if (_ExpPanelShown && RestrictsHud()) HideExpPanel();
  TMBUINewGlobalPanel* p = globalPanel_.get();
  if (!p || !AskTutorial(s.tutorialExists)) return;
  if (AskTutorial(s.isInteriorShopIntroDialogue)) HideCurrentUIPanel();
  if (DeploymentMode()) {
    if (AskTutorial(s.isCatFurnitureDialogueStep)) p->EnterDeployMode();
  } else if (AskTutorial(s.isRecruitmentPostSaveDialogue)) {
    p->ShowInformationUI();
  }
}

// ---- status values ----

int32_t C::HeartSeconds() const {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* u = UserInfo();
  if (!b || !u || !b->Network()) return 0;
  return static_cast<int32_t>(b->Network()->GetCoolTime(u->MyInfo.HeartCoolTime()));
}

void C::Evt_SceneLoadingAnimationFinished() {
  DropIngredientReturn();
  Switch();
  TMBUINewGlobalPanel* p = globalPanel_.get();
  TMBGlobalUserInfo* u = UserInfo();
  if (!p || !u) return;
  p->SetUserID("");
  const auto& my = u->MyInfo;
  const auto& scene = u->SceneInfo;
  if (IsMyScene()) {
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
  Evt_CashChanged(my.Cash());
  Evt_MoneyChanged(my.Money());
  Evt_ExpChanged(my.Exp());
  Evt_HeartCntChanged(my.Heart());
}

void C::Evt_MyProfileUpdated() {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->SetUserID("");
}

#define TMB_PANEL_VALUE(handler, call)                           \
  void C::handler(int32_t v) {                                   \
    if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->call(v); \
  }
TMB_PANEL_VALUE(Evt_LevelChanged, SetLevel)
TMB_PANEL_VALUE(Evt_CashChanged, SetGem)
TMB_PANEL_VALUE(Evt_MoneyChanged, SetMoney)
TMB_PANEL_VALUE(Evt_BirthdayChanged, SetBirthday)
TMB_PANEL_VALUE(Evt_ExpChanged, SetExp)
TMB_PANEL_VALUE(Evt_EcoPointChanged, SetEcoPoint)
#undef TMB_PANEL_VALUE

void C::Evt_MemoChanged(const std::string& v) {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->SetMemo(v);
}

void C::Evt_GenderChanged(TMBGenderType v) {
  if (TMBUINewGlobalPanel* p = globalPanel_.get()) p->SetGender(v);
}

void C::Evt_HeartCntChanged(int32_t n) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  TMBGlobalUserInfo* u = UserInfo();
  if (p && u) p->SetHeart(n, u->MyInfo.MaxHeart(), HeartSeconds());
}

void C::Evt_MaxHeartCntChanged(int32_t m) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  TMBGlobalUserInfo* u = UserInfo();
  if (p && u) p->SetHeart(u->MyInfo.Heart(), m, HeartSeconds());
}

void C::Evt_HeartRemainTimeChanged(int32_t s) {
  TMBUINewGlobalPanel* p = globalPanel_.get();
  TMBGlobalUserInfo* u = UserInfo();
  if (p && u) p->SetHeart(u->MyInfo.Heart(), u->MyInfo.MaxHeart(), s);
}

void C::Evt_HelpVisitCountChanged(int32_t v) {
  if (TMBGlobalUserInfo* u = UserInfo()) SetHelp(v, u->SceneInfo.HelpCount());
}

void C::Evt_HelpCountChanged(int32_t c) {
  if (TMBGlobalUserInfo* u = UserInfo()) SetHelp(u->MyInfo.HelpVisitCount(), c);
}

}  // namespace tmb
