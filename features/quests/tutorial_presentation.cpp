// The tutorial controller's side of what the player sees: it makes the talk box, the intro and the
// pointer under its root when a quest or a step first needs them, tells them what to show, and
// removes them when the quest's presentation ends.

#include <optional>

#include "engine/camera.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/quests/quest_collection.h"
#include "features/quests/tutorial_controller.h"
#include "features/quests/tutorial_view.h"
#include "protocol/quest.tmb.h"
#include "ui/windows/framework/message_window.h"
#include "world/base/utility_objects.h"
#include "world/house/camera_controller.h"
#include "world/house/furniture_base.h"

namespace tmb {

using engine::SceneObject;

namespace {

template <typename T>
T* TutorialWindow(const engine::ObjectRef<SceneObject>& ref) {
  SceneObject* o = ref.get();
  return o ? o->GetComponent<T>() : nullptr;
}

// A window from its template under the tutorial's root; none (and nothing left behind) when the
// template is missing or does not make one.
template <typename T>
T* MakeTutorialWindow(const std::string& path, SceneObject* parent) {
  SceneObject* o = engine::ObjectTemplate::Instantiate(path, parent);
  if (!o) return nullptr;
  if (T* window = o->GetComponent<T>()) return window;
  o->Destroy();
  return nullptr;
}

TMBControllerCamera* PresentationCamera() {
  engine::Runtime* rt = engine::Runtime::Current();
  engine::Camera* main = rt ? engine::Camera::Main(*rt) : nullptr;
  return main ? main->object().GetComponent<TMBControllerCamera>() : nullptr;
}

// A step key (an "@" local variable of its completion condition), not a text.
const std::string kPresentationTouch = std::string("@") + "TutoTouch";

}  // namespace

TMBUITutorialViewLoader* TMBControllerTutorial::View() const {
  return TutorialWindow<TMBUITutorialViewLoader>(_viewInstance);
}

TMBUITutorialIndicator* TMBControllerTutorial::Indicator() const {
  return TutorialWindow<TMBUITutorialIndicator>(_indicatorInstance);
}

TMBUITutorialViewLoader* TMBControllerTutorial::_ensureView() {
  if (TMBUITutorialViewLoader* view = View()) return view;
  TMBUITutorialViewLoader* view =
      MakeTutorialWindow<TMBUITutorialViewLoader>(tutorialViewPrefabPath, tutorialTarget.get());
  _viewInstance = view ? &view->object() : nullptr;
  return view;
}

TMBUITutorialIndicator* TMBControllerTutorial::_ensureIndicator() {
  if (TMBUITutorialIndicator* pointer = Indicator()) return pointer;
  TMBUITutorialIndicator* pointer =
      MakeTutorialWindow<TMBUITutorialIndicator>(tutorialIndicatorPrefabPath, tutorialTarget.get());
  _indicatorInstance = pointer ? &pointer->object() : nullptr;
  return pointer;
}

bool TMBControllerTutorial::_presentQuestStart(const Quest& quest) {
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  const TMBQuestItem* def = collection ? collection->Get(quest.Questid()) : nullptr;
  if (!def) return false;
  if (!def->IntroViews().empty()) {
    // The intro begins the steps itself when it is gone.
    if (auto* intro =
            MakeTutorialWindow<TMBUITutorialViewIntroLoader>(tutorialIntroPrefabPath, tutorialTarget.get())) {
      intro->Set(quest.Questid());
      return true;
    }
  }
  if (def->Views().empty()) return false;
  TMBUITutorialViewLoader* view = _ensureView();
  if (!view) return false;
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) dark->Enable();
  view->Set(def->Views());
  if (quest.Questid() == CAT_ORDER_FINISHNOW_TUTORIAL_ID) view->SetCatalogOverlay(true);
  return true;
}

void TMBControllerTutorial::_presentStepText(int32_t no) {
  const TMBQuestItem* quest = _current.QuestItem;
  if (!quest || no < 0 || static_cast<size_t>(no) >= quest->Components().size()) return;
  const auto& steps = quest->Components();
  const auto& own = steps[static_cast<size_t>(no)]->Description();
  if (no != 0 && !(own && !own->empty()) && !(IsProductionSelectionStep() && !View())) return;
  int32_t portrait = TMBNpcProperty::Popoki00;
  std::string text;
  if (!quest->Views().empty()) {
    portrait = static_cast<int32_t>(quest->Views().front().Portrait());
    text = quest->Views().front().Description().value_or(std::string());
  }
  // The latest text so far stays on screen through the steps that have none.
  for (int32_t i = 0; i <= no; ++i)
    if (const auto& d = steps[static_cast<size_t>(i)]->Description(); d && !d->empty()) text = *d;
  if (text.empty()) return;
  if (TMBUITutorialViewLoader* view = _ensureView()) view->Set(portrait, text);
}

void TMBControllerTutorial::_preparePointer(int32_t no) {
  const TMBQuestItem* quest = _current.QuestItem;
  if (quest && no >= 0 && static_cast<size_t>(no) < quest->Components().size() &&
      quest->Components()[static_cast<size_t>(no)]->IsFocus())
    _ensureIndicator();
}

void TMBControllerTutorial::_pointerFollows() {
  if (TMBUITutorialIndicator* pointer = Indicator(); pointer && _arrowTarget)
    pointer->set_target(_arrowTarget.get());
}

void TMBControllerTutorial::_presentStep(int32_t no) {
  _pointerFollows();
  if (TMBUITutorialViewLoader* view = View()) {
    std::optional<bool> overlay;
    if ((Current(REQUIRE_CAT_TUTORIAL_ID) && _current.ComponentNo > 6) || IsInteriorShopIntroDialogue())
      overlay = true;
    else if (_current.QuestId == CAT_ORDER_FINISHNOW_TUTORIAL_ID && (no == 0 || no == 1))
      overlay = no == 0 || IsHobbySelectionStep();
    else if (Current(REQUIRE_CAT_TUTORIAL_ID) && _current.ComponentNo <= 3)
      overlay = GetRecruitmentInput() == TutorialInput::Continue;
    else if (IsPurchaseConfirmStep() || IsFurniturePlacementGuided())
      overlay = IsPurchaseConfirmStep() || _current.Pending(kPresentationTouch);
    if (overlay) view->SetCatalogOverlay(*overlay);
  }
  const TMBQuestItem* quest = _current.QuestItem;
  const auto* step = quest && no >= 0 && static_cast<size_t>(no) < quest->Components().size()
                         ? quest->Components()[static_cast<size_t>(no)].get()
                         : nullptr;
  if (TMBUITutorialIndicator* pointer = Indicator(); pointer && step && step->IsFocus()) {
    const auto focus = step->Focus();
    pointer->SetLocalPosition(focus[0], focus[1], focus[2]);
    pointer->object().SetActive(!IsCatFurnitureSaveStep() && GetRecruitmentInput() != TutorialInput::Confirm);
  }
  // A piece of furniture is already in the camera's focus by the step's own action, which frames it
  // without the close zoom that would leave a farm below the screen's edge.
  if (SceneObject* target = _arrowTarget.get(); target && target->layer() != _layerUITutorial &&
                                                target->layer() != _layerUITutorialDisplayOnly &&
                                                !target->GetComponent<TMBFurnitureBase>())
    if (TMBControllerCamera* camera = PresentationCamera()) camera->Focus(&target->transform(), true);
}

void TMBControllerTutorial::_hidePointer() {
  if (SceneObject* pointer = _indicatorInstance.get()) pointer->SetActive(false);
}

void TMBControllerTutorial::_destroyPresentation() {
  for (engine::ObjectRef<SceneObject>* window : {&_indicatorInstance, &_viewInstance}) {
    if (SceneObject* o = window->get()) o->Destroy();
    *window = nullptr;
  }
}

bool TMBControllerTutorial::_pageByTouch() {
  TMBUITutorialViewLoader* view = View();
  if (!view || !view->ShowingDescriptions() || view->LastView()) return false;
  if (!view->Next()) StartNowDoingTutorial();
  return true;
}

void TMBControllerTutorial::OnFocusedCatTalkFinished(TMBCatAI* cat) {
  if (TMBUITutorialViewLoader* view = View(); view && !view->OnFocusedCatTalkFinished(cat))
    StartNowDoingTutorial();
}

}  // namespace tmb
