// The tutorial's answers to the layers below it: what the HUD, the windows, the world input, the
// candidate cats, the popup queue, the hobby screen and the state machine ask of the current step.
// (The production list sits above the quests and asks from its own install.) Every answer reads the
// live controller and is "no tutorial" once it has gone.

#include "features/quests/tutorial_install.h"

#include "core/global_binder.h"
#include "core/state_machine.h"
#include "features/cat_activities/hobby_window.h"
#include "features/quests/quest_context.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_view.h"
#include "features/rewards/popup_event.h"
#include "ui/hud/cat_menu.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/farm_reward_icons.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"
#include "ui/windows/message_window.h"
#include "ui/windows/window_services.h"
#include "world/cats/cat_candidate.h"
#include "world/scene/input_controller.h"

namespace tmb {

namespace {

using Tutorial = TMBControllerTutorial;

// Tells whether a controller exists, not whether a step is playing; a controller between steps
// still answers true.
bool TutorialLive() {
  return Tutorial::instance() != nullptr;
}

// A step query of the live controller; false without one.
template <bool (Tutorial::*Query)() const>
bool TutorialAsk() {
  // The query is a template argument, so each instance is a plain function without captures. It
  // fits const queries that take no arguments; those that need a control, a cat or a ray use
  // lambdas below.
  const Tutorial* t = Tutorial::instance();
  return t && (t->*Query)();
}

void TutorialClick(engine::SceneObject* control, const std::string& name) {
  // The control is handed on, but OnUIButtonClick completes the step by name alone. Without a
  // controller the click is dropped.
  if (Tutorial* t = Tutorial::instance()) t->OnUIButtonClick(control, name);
}

void InstallTutorialHud() {
  using N = TMBKilnUINavigation;
  N::tutorialExists.Fill(&TutorialLive);
  // Static queries are filled in directly because they look up the instance themselves and answer
  // false without one. Member queries need TutorialAsk or a lambda for that check.
  N::shouldRestrictHud.Fill(&Tutorial::ShouldRestrictHud);
  N::hideBottomMenus.Fill(&Tutorial::ShouldHideBottomMenus);
  N::messageWindowOwnsTutorialPointer.Fill(&Tutorial::DialogOwnsTutorialPointer);
  N::isTutorialInputControl.Fill([](const engine::SceneObject* o) {
    const Tutorial* t = Tutorial::instance();
    return t && t->IsTutorialInputControl(o);
  });
  N::isTutorialHudHighlight.Fill([](const engine::SceneObject* o) {
    const Tutorial* t = Tutorial::instance();
    return t && t->IsTutorialHudHighlight(o);
  });
  N::allowsFarmControl.Fill([](const engine::SceneObject* o) {
    const Tutorial* t = Tutorial::instance();
    // Here a missing controller means yes, unlike the neighbouring queries: this is a permission,
    // and answering false would lock the farm controls once the tutorial is gone.
    return !t || t->AllowsFarmControl(o);
  });
  N::isHighlightedFarmControl.Fill([](const engine::SceneObject* o) {
    const Tutorial* t = Tutorial::instance();
    return t && t->IsHighlightedFarmControl(o);
  });

  using G = TMBControllerUIGlobalUI;
  G::tutorialExists.Fill(&TutorialLive);
  G::shouldRestrictHud.Fill(&Tutorial::ShouldRestrictHud);
  G::isInteriorShopIntroDialogue.Fill(&TutorialAsk<&Tutorial::IsInteriorShopIntroDialogue>);
  G::isCatFurnitureDialogueStep.Fill(&TutorialAsk<&Tutorial::IsCatFurnitureDialogueStep>);
  G::isRecruitmentPostSaveDialogue.Fill(&TutorialAsk<&Tutorial::IsRecruitmentPostSaveDialogue>);

  TMBKilnUIFarmRewardIcons::isInteriorShopGuide.Fill(&TutorialAsk<&Tutorial::IsInteriorShopGuide>);

  using D = TMBDeploymentMenuTutorial;
  D::isFurniturePlacementGuided.Fill(&TutorialAsk<&Tutorial::IsFurniturePlacementGuided>);
  D::canMoveGuidedFurniture.Fill([](TMBFurnitureBase* f) {
    const Tutorial* t = Tutorial::instance();
    // Also a permission, so it is granted without a controller. With one live, it holds for the
    // guided piece alone and just during its save step, so callers need another query to know
    // whether placement is guided at all.
    return !t || t->CanMoveGuidedFurniture(f);
  });
  D::isDeploymentSaveStep.Fill(&TutorialAsk<&Tutorial::IsDeploymentSaveStep>);
  D::isPurchaseConfirmStep.Fill(&TutorialAsk<&Tutorial::IsPurchaseConfirmStep>);
  D::isDeploymentPanelGuided.Fill(&TutorialAsk<&Tutorial::IsDeploymentPanelGuided>);
  D::isCatFurnitureDeploymentGuide.Fill(&TutorialAsk<&Tutorial::IsCatFurnitureDeploymentGuide>);

  TMBControllerUIShop::isDeploymentPanelGuided.Fill(&TutorialAsk<&Tutorial::IsDeploymentPanelGuided>);
  TMBControllerUIShop::isShopItemStep.Fill(&TutorialAsk<&Tutorial::IsShopItemStep>);
  TMBControllerUIShop::onTutorialButtonClick.Fill(&TutorialClick);

  TMBUICatInfoPanel::Seams::isFinishCatHobbyStep.Fill(&TutorialAsk<&Tutorial::IsFinishCatHobbyStep>);
  TMBUICatInfoPanel::Seams::onTutorialClick.Fill(&TutorialClick);
}

void InstallTutorialWindows() {
  TMBWindowServices::messageDialogInput.Fill([](const TMBKilnUIMessageWindow& window) {
    const Tutorial* t = Tutorial::instance();
    // The answer crosses this seam as an int, so the numeric values of TutorialInput are part of
    // the contract. Reordering the enumerators changes what the receiver gets. Without a
    // controller the dialog behaves normally.
    return static_cast<int>(t ? t->GetMessageDialogInput(window) : Tutorial::TutorialInput::Normal);
  });

  TMBUIFSWindowCatHobby::TutorialSeams::isHobbySelectionStep.Fill(
      &TutorialAsk<&Tutorial::IsHobbySelectionStep>);
  TMBUIFSWindowCatHobby::TutorialSeams::onUIButtonClick.Fill(&TutorialClick);
  TMBUIFSWindowCatHobby::TutorialSeams::tutorialExists.Fill(&TutorialLive);
  TMBUIFSWindowCatHobby::TutorialSeams::presentCatHobbyOrder.Fill([](engine::SceneObject* control) {
    // A null control is passed through on purpose, because PresentCatHobbyOrder uses it to lower
    // the talk box.
    if (Tutorial* t = Tutorial::instance()) t->PresentCatHobbyOrder(control);
  });
}

void InstallTutorialWorld() {
  using I = TMBControllerInput;
  I::tutorialExists.Fill(&TutorialLive);
  I::isCatHobbyMenuActionStep.Fill(&TutorialAsk<&Tutorial::IsCatHobbyMenuActionStep>);
  I::isInteriorShopIntroDialogue.Fill(&TutorialAsk<&Tutorial::IsInteriorShopIntroDialogue>);
  I::isCatFurnitureDeploymentGuide.Fill(&TutorialAsk<&Tutorial::IsCatFurnitureDeploymentGuide>);
  I::isCatFurnitureDialogueStep.Fill(&TutorialAsk<&Tutorial::IsCatFurnitureDialogueStep>);
  // A step's "$" control takes its taps through the click relay the step wired to its colliders.
  I::hearsClicks.Fill(
      [](const engine::SceneObject* o) { return o && o->GetComponent<TMBUITutorialButtonEventSender>(); });
  I::tutorialRaycastWorldInputTarget.Fill(
      [](const engine::Ray& ray, float distance, engine::RaycastHit* hit) {
        const Tutorial* t = Tutorial::instance();
        // With a controller the hit is reset even when nothing is struck; without one it stays as
        // the caller left it. Callers should read it just after a true answer.
        return t && t->RaycastWorldInputTarget(ray, distance, hit);
      });

  // Captures nothing and looks the controller up on each call, so one lambda can serve both the
  // candidate cats and the popup queue and keep their answers the same.
  auto guided = [](int32_t catId) {
    const Tutorial* t = Tutorial::instance();
    return t && t->IsGuidedRecruitment(catId);
  };
  TMBCatCandidate::isGuidedRecruitment.Fill(guided);

  // The queue holds its popups while a tutorial runs that has not finished.
  TMBControllerPopupEvent::tutorialExists.Fill(&TutorialLive);
  TMBControllerPopupEvent::isGuidedRecruitment.Fill(guided);
  // Uses the narrow query, which ends at component 4 of the cat quest, not ShouldHideBottomMenus.
  // At component 5 the bottom menus can still be hidden while this answer is already false.
  TMBControllerPopupEvent::hideBottomMenusForRecruitment.Fill(
      &TutorialAsk<&Tutorial::HideBottomMenusForRecruitment>);

  // Asks the quest context rather than the controller, so the state machine can be told a tutorial
  // is on while no controller is live. A missing binder or context counts as no tutorial.
  TMBGlobalStateMachine::isTutorial.Fill([] {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    TMBQuestContext* quests = b ? b->QuestContext() : nullptr;
    return quests && quests->IsTutorial();
  });
}

}  // namespace

// The functions filled in by the three helpers hold no controller and look up what they need when
// asked. A controller that is created or replaced later therefore needs no second install.
void InstallTutorial() {
  RegisterTutorialViewComponents();
  // The house's world panels stay hidden under the first tutorial quest's intro.
  TMBKilnUIWorldPanel::isOpeningTutorialDialogue.Fill(
      &TMBUITutorialViewIntroLoader::IsOpeningTutorialDialogue);
  InstallTutorialHud();
  InstallTutorialWindows();
  InstallTutorialWorld();
}

}  // namespace tmb
