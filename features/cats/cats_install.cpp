/*
 * Fills the function slots through which the candidate cats and the cat controller reach the
 * quests, the popup queue and the modal windows, and adds a World-stage part that builds the
 * candidates' objects in the main scene. The slots look up the binder, collection or queue they
 * need when called and capture no pointer, so they can be filled before those exist. Where one is
 * absent the answer is neutral: no view, false, an empty list, or a close callback run at once.
 * The scene part runs later, when the scene is built, and works only on the build it is handed.
 */
#include "features/cats/cats_install.h"

#include <memory>

#include "core/global_binder.h"
#include "core/scene_parts.h"
#include "engine/media/rendering.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/cats/cat_interaction_controller.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_variables.h"
#include "features/rewards/popup_event.h"
#include "ui/hud/cat_arrival_balloon.h"
#include "ui/hud/deployment_help.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/base/touch.h"
#include "world/base/utility_objects.h"
#include "world/cats/cat_candidate.h"
#include "world/cats/cat_controller.h"
#include "world/house/cats.h"
#include "world/house/tree.h"

namespace tmb {

namespace {

// Null while the binder is absent, so callers test the result before they use it.
TMBQuestContext* CandidateQuestContext() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestContext() : nullptr;
}

// Nullopt means the collection has no such quest. A known quest still gives a view without a
// context or a condition, just with fewer fields filled. The component count and completion cover
// the whole quest; progress, elements and helps come from the first component alone.
std::optional<TMBCatCandidate::QuestView> CandidateQuestView(int32_t questId) {
  TMBQuestCollection* quests = TMBQuestCollection::instance();
  const TMBQuestItem* item = quests ? quests->Get(questId) : nullptr;
  if (!item) return std::nullopt;
  TMBCatCandidate::QuestView view;
  view.componentCount = static_cast<int32_t>(item->Components().size());
  TMBQuestContext* context = CandidateQuestContext();
  const int64_t qguid = context ? context->FindQGuid(questId) : -1;
  // The context test comes first, so the -1 that stands in for a guid without a context is not
  // asked about.
  view.allCompleted = context && context->IsAllComponentsCompleted(qguid);
  const TMBQuestCondition* condition = item->Components().empty() || !item->Components().front()
                                           ? nullptr
                                           : item->Components().front()->Condition();
  // No components, a null first one, or one without a condition: progress, element count and helps
  // keep the view's defaults.
  if (!condition) return view;
  const int64_t qcguid = context ? context->FindQCGuid(qguid, 1) : 0;
  view.progress = condition->GetProgress(qcguid);
  const auto elements = condition->GetElements();
  view.elementCount = static_cast<int32_t>(elements.size());
  // Of three elements, one fulfilled, one with an empty help and one unmet with a text, only the
  // last adds a help, while elementCount stays 3.
  for (const TMBQuestConditionElement* e : elements)
    if (e && !e->Result(qcguid) && e->Help() && !e->Help()->empty()) view.unmetHelps.push_back(*e->Help());
  return view;
}

// The candidates read the quests, and queue their arrival's popup events and windows.
void InstallCandidateSeams() {
  TMBCatCandidate::quest.Fill(CandidateQuestView);
  TMBCatCandidate::isNowDoing.Fill([](int32_t questId) {
    TMBQuestContext* c = CandidateQuestContext();
    return c && c->IsNowDoing(questId);
  });
  // The guid is looked up at the moment of the request, so the candidate needs to know only the
  // quest id.
  TMBCatCandidate::requestCompletion.Fill([](int32_t questId) {
    if (TMBQuestContext* c = CandidateQuestContext()) c->ReqCompleteQuest(c->FindQGuid(questId));
  });
  TMBCatCandidate::containsRecruitment.Fill([](int32_t catId) {
    TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    return queue && queue->ContainsRecruitment(catId);
  });
  // False also when there is no popup queue, so the caller can't take it as proof that the arrival
  // was queued.
  TMBCatCandidate::cancelArrival.Fill([](engine::SceneObject* candidate) {
    TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    return queue && queue->CancelCandidateArrival(candidate);
  });
  TMBCatCandidate::enqueueWindow.Fill(
      [](int32_t type, std::vector<std::any> data, std::function<void()> onClose) {
        TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
        if (!windows) {
          // Without a window controller the window counts as closed at once; a caller that goes on
          // in onClose would otherwise wait forever.
          if (onClose) onClose();
          return;
        }
        auto datas = std::make_shared<TMBWindowData>(std::move(data));
        // The number is cast unchecked, so callers must pass a value of the controller's Types.
        const auto t = static_cast<TMBControllerModalWindow::Types>(type);
        if (onClose)
          windows->EnqueueWindow(t, std::move(datas), std::move(onClose));
        else
          windows->EnqueueWindow(t, std::move(datas));
      });
  TMBCatCandidate::newCatEntranceShown.Fill([] {
    TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    return queue && queue->GetCurrentEventType() == TMBPopupEvent_Type::NewCat;
  });

  TMBControllerCat::CandidateQuestSeams::available.Fill([] {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    return b && b->QuestVariables() && b->QuestVariables()->Available();
  });
  TMBControllerCat::CandidateQuestSeams::updateGlobalVars.Fill([] {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    if (b && b->QuestVariables()) b->QuestVariables()->UpdateGlobalVars();
  });
  TMBControllerCat::CandidateQuestSeams::isGetCat.Fill(
      [](int32_t questId) { return TMBQuestCollection::Type(questId) == TMBQuestCollection::Types::GetCat; });
  // Lists the running quests of type GetCat as pairs of reward item and completion; other types
  // are passed over.
  TMBControllerCat::CandidateQuestSeams::runningGetCatQuests.Fill([] {
    std::vector<TMBControllerCat::GetCatQuest> out;
    TMBQuestContext* context = CandidateQuestContext();
    TMBQuestCollection* quests = TMBQuestCollection::instance();
    if (!context || !quests) return out;
    for (int32_t questId : context->NowDoing()) {
      if (TMBQuestCollection::Type(questId) != TMBQuestCollection::Types::GetCat) continue;
      const TMBQuestItem* item = quests->Get(questId);
      const TMBQuestReward* reward = item ? item->Reward() : nullptr;
      // A quest without an item or a reward is still listed, with 0 for the cat. One whose first
      // reward item is 12 and whose components are all done gives {12, true}.
      out.push_back({reward ? reward->GetFirstItemId() : 0,
                     context->IsAllComponentsCompleted(context->FindQGuid(questId))});
    }
    return out;
  });
}

// A new cat's arrival runs as an event of the popup queue and opens the detail window through the
// modal window queue; the balloon is the interface's.
void InstallCatArrivalSeams() {
  TMBControllerCat::ArrivalSeams::openDetailWindow.Fill(
      [](const std::vector<std::any>& data, std::function<void()> onClose) {
        TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
        if (!windows) {
          if (onClose) onClose();
          return;
        }
        windows->EnqueueWindow(TMBControllerModalWindow::Types::CatDetailInfo,
                               std::make_shared<TMBWindowData>(data), std::move(onClose));
      });
  // The edit-mode inventory's help names the kind whose appliance the player places next.
  TMBControllerCat::ArrivalSeams::showApplianceHelp.Fill(
      [](int32_t catId) { TMBUIDeploymentInventoryHelp::catId = catId; });
  InstallCatArrivalBalloon();
}

// The candidates' objects in the house: the object pool with their template, the dark plane of the
// first entrance, the visitor yard they wander in.
void AddCandidateWorld(TMBSceneBuild& b) {
  engine::Runtime& rt = b.rt;
  engine::SceneObject* pool = rt.CreateObject("ObjectPool");
  pool->AddComponent<TMBObjectPool>();
  // The pool component is attached before the object is handed over to receive the candidates'
  // template.
  TMBCatCandidate::PreparePoolSource(pool);
  engine::SceneObject* darkObject = rt.CreateObject("DarkPlane");
  auto* dark = darkObject->AddComponent<TMBDarkPlane>();
  // The overlay the plane shows over the house, hidden until something darkens it.
  engine::SceneObject* overlay = rt.CreateObject("Overlay", darkObject);
  overlay->AddComponent<engine::MeshRenderer>();
  overlay->SetActive(false);
  // The overlay is a child of its own, so hiding it leaves the object that carries the
  // TMBDarkPlane active.
  dark->target = overlay;

  // Two lawns in front of the tree, on the ground, each with its own walk.
  engine::SceneObject* yardObject = rt.CreateObject("VisitorYard");
  auto* yard = yardObject->AddComponent<TMBVisitorYard>();
  const float lawns[2] = {-6.0f, 6.0f};
  for (int i = 0; i < 2; ++i) {
    engine::SceneObject* lawn = rt.CreateObject("Yard0" + std::to_string(i + 1), yardObject);
    // The lawns stand at (-6, 0, 2) and (6, 0, 2), named Yard01 and Yard02. The walk below sits at
    // local zero, so it shares its lawn's place.
    lawn->transform().set_position({lawns[i], 0, 2});
    auto* room = lawn->AddComponent<TMBTreeRoom>();
    engine::SceneObject* walk = rt.CreateObject("WayPoints", lawn);
    walk->transform().set_local_position({0, 0, 0});
    room->wayPoints = walk->AddComponent<TMBWayPoints>();
    yard->rooms.emplace_back(room);
  }
}

}  // namespace

void InstallCats() {
  InstallCandidateSeams();
  InstallCatArrivalSeams();
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::World, "cats", [](TMBSceneBuild& b) {
    b.controllers->AddComponent<TMBControllerCatInteraction>();
    AddCandidateWorld(b);
  });
}

}  // namespace tmb
