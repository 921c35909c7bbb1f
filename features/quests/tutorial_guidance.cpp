// The tutorial controller's side of the player's input and of the HUD it guides: what a touch, a
// click or a dialog completes, which step is showing, and which controls the pointer leads to.

#include <optional>
#include <string>

#include "data/state/cat_containers.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/rect_transform.h"
#include "features/quests/quest_context.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_parts.h"
#include "features/quests/tutorial_view.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/window_base.h"
#include "ui/windows/standard_dialogs.h"
#include "world/base/utility_objects.h"
#include "world/furniture/farm.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"

namespace tmb {

using namespace tutorial_parts;

// ---- touches, clicks and dialogs ----

void TMBControllerTutorial::OnUIButtonClick(engine::SceneObject*, const std::string& name) {
  // The control is ignored and the name alone decides the key, so OnMessageDialogConfirmed can
  // pass a null object here.
  _achive(TutorialClickKey(name), false);
}

void TMBControllerTutorial::OnUIButtonDoubleClick(engine::SceneObject*, const std::string& name) {
  // The name is appended unchanged: a control named "Bed" completes "@TutoDoubleClick#Bed". Single
  // clicks build their key through TutorialClickKey instead.
  _achive("@TutoDoubleClick#" + name, false);
}

void TMBControllerTutorial::OnGameObjectTouched(engine::SceneObject*, engine::TouchPhase phase) {
  // Component 4 of the cat quest waits for a deployment, not a tap, so touches are dropped here.
  // OnDeploymentStarted completes the same kTutoTouch key for it.
  if (IsCatFurnitureDeploymentPending()) return;
  // Component 1 needs a whole press, begun and ended, while the recruitment window is open. The
  // return at the end of this branch keeps such touches from the plain handling below.
  if (IsRecruitmentStep() && _current.ComponentNo == 1) {
    switch (phase) {
      case engine::TouchPhase::kBegan:
        // Arms the press just when the window is already open. A touch that began before the
        // window appeared therefore completes nothing when it is lifted over it.
        recruitmentGuidePressed = GetOpenRecruitmentWindow() != nullptr;
        break;
      case engine::TouchPhase::kEnded:
        if (recruitmentGuidePressed) {
          // Cleared before the touch is passed on, so a second end without a new begin does
          // nothing.
          recruitmentGuidePressed = false;
          OnRecruitmentUITouch();
        }
        break;
      case engine::TouchPhase::kCanceled:
        recruitmentGuidePressed = false;
        break;
      default:
        break;
    }
    return;
  }
  // In the other steps a tap counts at its beginning. Reacting to the end as well would count one
  // tap twice and could complete two steps.
  if (phase != engine::TouchPhase::kBegan) return;
  _achive(kTutoTouch, false);
  _pageByTouch();
}

void TMBControllerTutorial::OnRecruitmentUITouch() {
  // Asks for the window again because it may have closed between press and release, and because
  // this method can also be called without OnGameObjectTouched.
  if (IsRecruitmentStep() && _current.ComponentNo == 1 && GetOpenRecruitmentWindow())
    _achive(kTutoTouch, false);
}

void TMBControllerTutorial::OnModalWindowOpened(engine::SceneObject* window) {
  if (!window) return;
  // Compares objects, not kinds of window: the step restarts when the opened window is the active
  // one that offers the guided cat. With no such window the right side is null, which the check
  // above has already ruled out for the left.
  if (IsRecruitmentStep() &&
      window == (GetOpenRecruitmentWindow() ? &GetOpenRecruitmentWindow()->object() : nullptr))
    _startCurrentTutorial();
  // The reconnect and notice windows stay usable above the tutorial's shade.
  if (!window->GetComponent<TMBKilnUIMessageWindow>())
    if (const auto* base = window->GetComponent<TMBUIWindowBase>();
        base && (base->Identifier() == "Reconnect" || base->Identifier() == "Notify") &&
        _layerUITutorial >= 0) {
      auto* setter = window->AddComponent<TMBTemporaryLayerSetter>();
      setter->layer = _layerUITutorial;
      setter->Apply();
    }
  // A dialog that shows its own pointer has the player's eye.
  if (auto* dialog = window->GetComponent<TMBKilnUIMessageWindow>(); dialog && dialog->ShowsTutorialPointer())
    _hidePointer();
}

// Ends component 4 of the cat quest. The pending delayed _startCurrentTutorial is cancelled before
// the key is completed, so a start scheduled earlier can't fire after the step has moved on.
void TMBControllerTutorial::OnDeploymentStarted() {
  if (!IsCatFurnitureDeploymentPending()) return;
  CancelInvoke("_startCurrentTutorial");
  _achive(kTutoTouch, false);
}

void TMBControllerTutorial::OnMessageDialogConfirmed(const TMBKilnUIMessageWindow& window) {
  // GetMessageDialogInput decides here and in OnMessageDialogTouch, so a dialog is either
  // confirmed by its button or continued by a touch, not both at once.
  if (GetMessageDialogInput(window) != TutorialInput::Confirm) return;
  // The lookup returns a bare button name, which OnUIButtonClick turns into a key. For the cat
  // quest it returns nothing, so a Confirm answer from GetRecruitmentInput completes no step
  // through this path.
  if (std::optional<std::string> name = GetMessageConfirmationAchievement()) OnUIButtonClick(nullptr, *name);
}

void TMBControllerTutorial::OnMessageDialogTouch(const TMBKilnUIMessageWindow& window) {
  if (GetMessageDialogInput(window) == TutorialInput::Continue)
    OnGameObjectTouched(nullptr, engine::TouchPhase::kBegan);
}

// ---- step queries ----

bool TMBControllerTutorial::IsRecruitmentStep() const {
  // Components 0, 1 and 2 count; a negative number is outside the range. The forced skip is tested
  // here but not in most of the queries below, so they may differ while a skip is under way.
  return !_forceSkip && Current(REQUIRE_CAT_TUTORIAL_ID) && _current.ComponentNo >= 0 &&
         _current.ComponentNo <= 2;
}
bool TMBControllerTutorial::IsRecruitmentIntroStep() const {
  return IsRecruitmentStep() && _current.ComponentNo == 0;
}
// Reaches one component further than IsRecruitmentStep: at component 3 that query is false and
// this one is still true. ShouldHideBottomMenus covers more quests and more components.
bool TMBControllerTutorial::HideBottomMenusForRecruitment() const {
  return Current(REQUIRE_CAT_TUTORIAL_ID) && _current.ComponentNo < 4;
}
bool TMBControllerTutorial::IsCatFurnitureDeploymentPending() const {
  return Current(REQUIRE_CAT_TUTORIAL_ID) && _current.ComponentNo == 4;
}
bool TMBControllerTutorial::IsCatFurnitureDialogueStep() const {
  return Current(REQUIRE_CAT_TUTORIAL_ID) && _current.ComponentNo == 5;
}
// Recognised by the key the step waits for rather than by its number, so it ends as soon as the
// save click is no longer pending.
bool TMBControllerTutorial::IsCatFurnitureSaveStep() const {
  return Current(REQUIRE_CAT_TUTORIAL_ID) && _current.Pending(TutorialClickKey(DeploymentSaveAction));
}
bool TMBControllerTutorial::IsCatFurnitureDeploymentGuide() const {
  return IsCatFurnitureDialogueStep() || IsCatFurnitureSaveStep();
}
bool TMBControllerTutorial::IsRecruitmentPostSaveDialogue() const {
  return Current(REQUIRE_CAT_TUTORIAL_ID) && _current.ComponentNo > 6;
}
bool TMBControllerTutorial::IsRecruitmentDetailCloseStep() const {
  return Current(REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID) &&
         _current.Pending(TutorialClickKey("bottomButton1"));
}
bool TMBControllerTutorial::IsPlantDeploymentGuide() const {
  return Current(REQUIRE_BUY_DECO_TUTORIAL_ID) && _current.ComponentNo > 3;
}
bool TMBControllerTutorial::IsPlantSaveStep() const {
  return Current(REQUIRE_BUY_DECO_TUTORIAL_ID) && _current.ComponentNo >= 4 &&
         _current.Pending(TutorialClickKey(DeploymentSaveAction));
}
bool TMBControllerTutorial::IsDeploymentSaveStep() const {
  return IsPlantSaveStep() || IsCatFurnitureSaveStep();
}
// Holds from component 4 of the decoration quest on, whether or not the save click is pending,
// while IsPlantSaveStep also needs that click. For the cat quest it covers the dialogue and the
// save.
bool TMBControllerTutorial::IsFurniturePlacementGuided() const {
  return (Current(REQUIRE_BUY_DECO_TUTORIAL_ID) && _current.ComponentNo >= 4) ||
         IsCatFurnitureDeploymentGuide();
}
bool TMBControllerTutorial::IsPurchaseConfirmStep() const {
  return (Current(INTERIOR_SHOP_TUTORIAL_ID) || Current(REQUIRE_BUY_DECO_TUTORIAL_ID)) &&
         _current.Pending(TutorialClickKey(PurchaseConfirmAction));
}
bool TMBControllerTutorial::IsDeploymentPanelGuided() const {
  return IsPurchaseConfirmStep() || IsFurniturePlacementGuided();
}
bool TMBControllerTutorial::IsShopItemStep() const {
  return (Current(INTERIOR_SHOP_TUTORIAL_ID) || Current(REQUIRE_BUY_DECO_TUTORIAL_ID)) &&
         _current.Pending(TutorialClickKey(std::to_string(GuidedShopItem)));
}
bool TMBControllerTutorial::IsInteriorShopGuide() const {
  return Current(INTERIOR_SHOP_TUTORIAL_ID) || Current(REQUIRE_BUY_DECO_TUTORIAL_ID);
}
bool TMBControllerTutorial::IsInteriorShopIntroDialogue() const {
  return !_forceSkip && Current(INTERIOR_SHOP_TUTORIAL_ID) && _current.Pending(kTutoTouch);
}
// Not tied to a quest: whichever step is playing qualifies if it waits for this key.
// HasFarmControlStep works the same way with its three keys.
bool TMBControllerTutorial::IsProductionSelectionStep() const {
  return Playing() && _current.Pending(TutorialClickKey(ProductionSelectionTarget));
}
bool TMBControllerTutorial::HasFarmControlStep() const {
  return Playing() && (_current.Pending(TutorialClickKey(FarmSlotSelectionTarget)) ||
                       _current.Pending(TutorialClickKey(FarmProductionStartAction)) ||
                       _current.Pending(TutorialClickKey(FarmImmediateDoneAction)));
}
bool TMBControllerTutorial::IsCatHobbyTutorial() const {
  return Current(CAT_ORDER_FINISHNOW_TUTORIAL_ID);
}
bool TMBControllerTutorial::IsOpenCatHobbyStep() const {
  return IsCatHobbyTutorial() && _current.Pending(TutorialClickKey(OpenCatHobbyAction));
}
bool TMBControllerTutorial::IsHobbySelectionStep() const {
  return IsCatHobbyTutorial() && _current.Pending(TutorialClickKey(OrderCatHobbyAction));
}
bool TMBControllerTutorial::IsFinishCatHobbyStep() const {
  return IsCatHobbyTutorial() && _current.Pending(TutorialClickKey(FinishCatHobbyAction));
}
bool TMBControllerTutorial::IsCatHobbyMenuActionStep() const {
  return IsOpenCatHobbyStep() || IsFinishCatHobbyStep();
}

// Confirm is tested before Continue, so a step waiting for both the OK button and a touch must be
// confirmed. While another quest is playing, the guided cat's window is blocked.
TMBControllerTutorial::TutorialInput TMBControllerTutorial::GetRecruitmentInput() const {
  if (!Playing()) return TutorialInput::Normal;
  if (_current.QuestId != REQUIRE_CAT_TUTORIAL_ID) return TutorialInput::Blocked;
  if (_current.Pending(TutorialClickKey("*OnClickOK"))) return TutorialInput::Confirm;
  if (_current.Pending(kTutoTouch)) return TutorialInput::Continue;
  return TutorialInput::Blocked;
}

// Returns null unless the active modal window is a message window for REQUIRE_CAT_ID. A
// recruitment window that is open but not the active one doesn't count.
TMBKilnUIMessageWindow* TMBControllerTutorial::GetOpenRecruitmentWindow() {
  TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
  engine::SceneObject* active = modal ? modal->ActiveWindow() : nullptr;
  auto* window = active ? active->GetComponent<TMBKilnUIMessageWindow>() : nullptr;
  return window && recruitmentCatOf(*window) == REQUIRE_CAT_ID ? window : nullptr;
}

// The order of the tests matters. Notices and times without a playing tutorial get normal input,
// then the guided cat's window follows its own rules, and what remains is confirmed, continued or
// blocked by the keys still pending.
TMBControllerTutorial::TutorialInput TMBControllerTutorial::GetMessageDialogInput(
    const TMBKilnUIMessageWindow& window) const {
  if (dynamic_cast<const TMBUIWindowNotify*>(&window)) return TutorialInput::Normal;
  if (!Playing()) return TutorialInput::Normal;
  if (recruitmentCatOf(window) == REQUIRE_CAT_ID) return GetRecruitmentInput();
  // The hobby steps wait for an order or finish click, so their OK/Cancel dialog must stay usable.
  // Without this exception, it would fall through to Blocked when no confirmation or touch is
  // pending.
  if (dynamic_cast<const TMBUIWindowOKCancel*>(&window) && (IsHobbySelectionStep() || IsFinishCatHobbyStep()))
    return TutorialInput::Normal;
  if (GetMessageConfirmationAchievement()) return TutorialInput::Confirm;
  return _current.Pending(kTutoTouch) ? TutorialInput::Continue : TutorialInput::Blocked;
}

// Names the button whose click the step waits for. If several are pending the first match wins:
// "bottomButton1" comes before "*OnClickOK", and "*OnClickInfo" is considered for the first
// entrance quest alone.
std::optional<std::string> TMBControllerTutorial::GetMessageConfirmationAchievement() const {
  if (_current.QuestId == REQUIRE_CAT_TUTORIAL_ID) return std::nullopt;
  if (_current.QuestId == REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID &&
      _current.Pending(TutorialClickKey("*OnClickInfo")))
    return "*OnClickInfo";
  if (_current.Pending(TutorialClickKey("bottomButton1"))) return "bottomButton1";
  if (_current.Pending(TutorialClickKey("*OnClickOK"))) return "*OnClickOK";
  return std::nullopt;
}

bool TMBControllerTutorial::ShouldHideBottomMenus() {
  const TMBControllerTutorial* t = instance();
  if (!t || t->_forceSkip) return false;
  const Info& c = t->_current;
  // Asked before the quest context is consulted, so these dialogues hide the menus even if the
  // context is gone or already lists the cat quest as completed.
  if ((t->Current(REQUIRE_CAT_TUTORIAL_ID) && c.ComponentNo > 6) || t->IsInteriorShopIntroDialogue())
    return true;
  if (t->Current(CAT_ORDER_FINISHNOW_TUTORIAL_ID)) return true;
  TMBQuestContext* quests = TutorialQuests();
  if (!quests) return t->Current(LAST_TUTORIAL_ID);
  // Must stay ahead of the completion check below. The hobby and last quests can run with the cat
  // quest already completed, and that check would then show the menus.
  if (quests->IsNowDoing(CAT_ORDER_FINISHNOW_TUTORIAL_ID) || quests->IsNowDoing(LAST_TUTORIAL_ID) ||
      t->Current(LAST_TUTORIAL_ID))
    return true;
  if (quests->IsTutorialCompleted() || quests->IsCompleted(REQUIRE_CAT_TUTORIAL_ID)) return false;
  // Reached when the cat quest is loaded but not completed: component 7 still hides the menus and
  // component 8 shows them. With another quest loaded, the final return hides them.
  if (c.QuestId == REQUIRE_CAT_TUTORIAL_ID) return c.ComponentNo < 8;
  return true;
}

bool TMBControllerTutorial::ShouldRestrictHud() {
  const TMBControllerTutorial* t = instance();
  TMBQuestContext* quests = TutorialQuests();
  return t && !t->_forceSkip && quests && quests->IsTutorial();
}

// Besides the running components below 4, this covers the gap before the cat quest shows: first
// entrance completed, no cat owned yet and the cat quest still open. The cat then counts as guided
// although Current may be false.
bool TMBControllerTutorial::IsGuidedRecruitment(int32_t catId) const {
  if (catId != REQUIRE_CAT_ID || _forceSkip) return false;
  if (Current(REQUIRE_CAT_TUTORIAL_ID) && _current.ComponentNo < 4) return true;
  TMBQuestContext* quests = TutorialQuests();
  TMBGlobalCatContainer* cats = TutorialCats();
  return quests && cats && quests->IsCompleted(REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID) &&
         cats->CatProperties().empty() && !quests->IsCompleted(REQUIRE_CAT_TUTORIAL_ID);
}

// Just the piece being placed may move, and just while its save click is pending: REQUIRE_DECO_ID
// in the decoration quest, REQUIRE_FURNITURE_ID in the cat quest.
bool TMBControllerTutorial::CanMoveGuidedFurniture(const TMBFurnitureBase* furniture) const {
  if (!furniture || !furniture->property) return false;
  return (IsPlantSaveStep() && furniture->property->id == REQUIRE_DECO_ID) ||
         (IsCatFurnitureSaveStep() && furniture->property->id == REQUIRE_FURNITURE_ID);
}

// ---- guidance of the HUD ----

bool TMBControllerTutorial::DialogOwnsTutorialPointer() {
  TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
  engine::SceneObject* active = modal ? modal->ActiveWindow() : nullptr;
  auto* window = active ? active->GetComponent<TMBKilnUIMessageWindow>() : nullptr;
  return window && window->ShowsTutorialPointer();
}

// A negative _layerUITutorial means no usable layer, so no control matches. FocusFarmControl puts
// its target on this layer, which makes it pass this test.
bool TMBControllerTutorial::IsTutorialInputControl(const engine::SceneObject* control) const {
  return control && _layerUITutorial >= 0 && control->layer() == _layerUITutorial;
}

// Wider than IsTutorialInputControl: display-only, effect and event layers are lit too. A control
// on the display-only layer can therefore be highlighted without counting as an input control.
bool TMBControllerTutorial::IsTutorialHudHighlight(const engine::SceneObject* control) const {
  if (!control) return false;
  const int layer = control->layer();
  for (int lit : {_layerUITutorial, _layerUITutorialDisplayOnly, _layerUIEffect, _layerUIEvent})
    if (lit >= 0 && layer == lit) return true;
  return false;
}

bool TMBControllerTutorial::IsExpectedFarmControl(const engine::SceneObject* control) const {
  return TutorialInside(control, _arrowTarget.get());
}

bool TMBControllerTutorial::IsHighlightedFarmControl(const engine::SceneObject* control) const {
  if (IsPurchaseConfirmStep()) return IsExpectedFarmControl(control);
  if (!HasFarmControlStep()) return false;
  if (IsExpectedFarmControl(control)) return true;
  // Once the slot has been chosen, the first slot stays lit beside the new target.
  // AllowsFarmControl has no such exception, so the slot is then shown but not enabled.
  return !_current.Pending(TutorialClickKey(FarmSlotSelectionTarget)) && firstFarmSlot &&
         TutorialInside(control, firstFarmSlot.get());
}

// Restricts input to the pointer's target during farm and purchase steps. In other steps
// everything is allowed, so a false answer means the tutorial is refusing the control.
bool TMBControllerTutorial::AllowsFarmControl(const engine::SceneObject* control) const {
  if (HasFarmControlStep() || IsPurchaseConfirmStep()) return IsExpectedFarmControl(control);
  return true;
}

void TMBControllerTutorial::OnFarmPanelReady(engine::SceneObject* firstSlot) {
  // Kept whatever the step is, because IsHighlightedFarmControl needs the slot in later steps,
  // when this method may not be called again.
  firstFarmSlot = firstSlot;
  if (HasFarmControlStep() && _current.Pending(TutorialClickKey(FarmSlotSelectionTarget)))
    FocusFarmControl(firstSlot);
}

void TMBControllerTutorial::OnFarmImmediateDoneReady(engine::SceneObject* button) {
  // A button that exists but is hidden in the hierarchy is refused, since the pointer would lead
  // to something the player can't see.
  if (button && button->active_in_hierarchy() && HasFarmControlStep() &&
      _current.Pending(TutorialClickKey(FarmImmediateDoneAction)))
    FocusFarmControl(button);
}

void TMBControllerTutorial::PresentDeploymentSave(engine::SceneObject* button) {
  engine::SceneObject* pointer = _indicatorInstance.get();
  if (!button || !pointer || !(IsPlantSaveStep() || IsCatFurnitureSaveStep())) return;
  FocusFarmControl(button);
  // The step began with the pointer hidden: it shows once the bar's save button is there to point at.
  if (IsCatFurnitureSaveStep() && !pointer->active_self()) pointer->SetActive(true);
}

void TMBControllerTutorial::PresentPurchaseConfirm(engine::SceneObject* button) {
  if (IsPurchaseConfirmStep()) FocusFarmControl(button);
}

void TMBControllerTutorial::PresentProductionTutorial(engine::SceneObject* card) {
  engine::Transform* target = card ? card->transform().Find("TutorialTarget") : nullptr;
  const bool selection = target && IsProductionSelectionStep();
  // The talk box stands above the list while its card is there to choose, and goes back with it.
  if (TMBUITutorialViewLoader* view = View()) view->SetCatalogOverlay(selection);
  TMBUITutorialIndicator* pointer = Indicator();
  // This return must follow the overlay call above: a null card or a finished step still has to
  // put the talk box back. A repeated card leaves the pointer as it is.
  if (!selection || !pointer || card == _arrowTarget.get()) return;
  // The whole card becomes the expected control, while the pointer aims at its "TutorialTarget"
  // child.
  _arrowTarget = card;
  pointer->set_target(&target->object());
  pointer->object().SetActive(true);
}

void TMBControllerTutorial::PresentShopTutorial(engine::SceneObject* card) {
  TMBUITutorialIndicator* pointer = Indicator();
  if (!card || !IsShopItemStep() || !pointer || card == _arrowTarget.get()) return;
  _arrowTarget = card;
  // The pointer leaves the shop's building, which the window now covers, for the guided card.
  pointer->set_target(card);
  if (const engine::ui::RectTransform* r = engine::ui::RectTransform::Of(*card)) {
    const engine::Rect rect = r->rect();
    // Places the pointer 8 right of the card's middle and 50 above yMin. With xMin -60, width 120
    // and yMin -80, that gives x = -60 + 60 + 8 = 8 and y = -80 + 50 = -30.
    pointer->SetLocalPosition(rect.xMin() + rect.width * 0.5f + 8, rect.yMin() + 50, 0);
  }
  pointer->object().SetActive(true);
}

void TMBControllerTutorial::PresentCatHobbyOrder(engine::SceneObject* control) {
  // A null control is a valid call: it lowers the talk box again, and FocusFarmControl then
  // ignores the null and keeps the old target.
  if (!IsHobbySelectionStep()) return;
  // The talk box stands above the full-screen window while its control is there to press.
  if (TMBUITutorialViewLoader* view = View()) view->SetCatalogOverlay(control != nullptr);
  if (Indicator()) FocusFarmControl(control);
}

void TMBControllerTutorial::FocusFarmControl(engine::SceneObject* target) {
  // The same target returns early, so calling this repeatedly adds no further layer setter and
  // doesn't restart the pointer.
  if (!target || target == _arrowTarget.get()) return;
  if (_layerUITutorial >= 0 && target->layer() != _layerUITutorial) {
    auto* setter = target->AddComponent<TMBTemporaryLayerSetter>();
    setter->layer = _layerUITutorial;
    setter->Apply();
  }
  // This also moves the input permission, because IsExpectedFarmControl compares controls with
  // _arrowTarget.
  _arrowTarget = target;
  _pointerFollows();
}

// Finds the nearest enabled collider of the step's world target. It works just while the dark
// plane is enabled; otherwise it returns false.
bool TMBControllerTutorial::RaycastWorldInputTarget(const engine::Ray& ray, float distance,
                                                    engine::RaycastHit* hit) const {
  engine::RaycastHit best;
  // Emptied before the early return, so a caller that gets false doesn't read a hit from an
  // earlier cast.
  if (hit) *hit = best;
  engine::SceneObject* target = _worldInputTarget.get();
  TMBDarkPlane* dark = TMBDarkPlane::Instance();
  if (!target || !dark || !dark->IsEnabled()) return false;
  auto test = [&](engine::SceneObject* root) {
    for (engine::Collider* c : root->GetComponentsInChildren<engine::Collider>())
      if (c && c->enabled()) {
        engine::RaycastHit h;
        // Each hit shortens the shared distance, so later colliders must be nearer to replace it.
        // With a reach of 100 and a hit at 40, the next search stops at 40; a hit at 25 then wins.
        if (c->Raycast(ray, &h, distance)) {
          best = h;
          distance = h.distance;
        }
      }
  };
  test(target);
  // A farm's icon is tested as a second root, with the distance already shortened by the farm's
  // own colliders, so it wins just when it lies nearer along the ray.
  if (auto* farm = target->GetComponent<TMBFurnitureFarm>(); farm && farm->icon) test(farm->icon.get());
  if (hit) *hit = best;
  return best.collider != nullptr;
}

}  // namespace tmb
