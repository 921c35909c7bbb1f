#include "features/quests/tutorial_controller.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/user_info.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_variables.h"
#include "features/quests/still_cut.h"
#include "features/rewards/popup_event.h"
#include "protocol/front/network.h"

namespace tmb {

namespace {

constexpr const char* kTutorialCandidateNewTag = "CandidateNewTag";
constexpr float kTutorialPopupSeconds = 0.1f;

TMBQuestContext* TutorialQuests() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestContext() : nullptr;
}

}  // namespace

TMBControllerTutorial::TMBControllerTutorial() {
  AnswerMessage("OnStillCutFinished", &TMBControllerTutorial::OnStillCutFinished);
}

void TMBControllerTutorial::Awake() {
  _instance = this;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router_ = b ? b->router() : nullptr;
  if (!router_) return;
  subscriptions_.On(router_->evt_SceneLoadingAnimationFinished, this,
                    &TMBControllerTutorial::OnSceneLoadingAnimationFinished);
  subscriptions_.On(router_->evt_QuestRewardPopUpClose, this,
                    &TMBControllerTutorial::OnQuestRewardPopUpClose);
  subscriptions_.On(router_->evt_PopupEventStarted, this, &TMBControllerTutorial::OnPopupEventStarted);
}

void TMBControllerTutorial::OnDestroy() {
  if (router_ && TMBGlobalBinder::Existing()) {
    subscriptions_.Clear();
  }
  if (_instance.get() == this) _instance = nullptr;
}

void TMBControllerTutorial::OnSceneLoadingAnimationFinished() {
  TMBQuestContext* quests = TutorialQuests();
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  // The tutorial plays in the own house only.
  if (!quests || !router_ || (info && !info->IsMyScene())) return;
  if (quests->IsNowDoing(FIRST_TUTORIAL_ID)) {
    router_->evt_IntroStillCutStarted.Fire(false);
    _afterSceneStart();
    return;
  }
  const bool firstStart = !quests->IsCompleted(FIRST_TUTORIAL_ID);
  router_->evt_IntroStillCutStarted.Fire(firstStart);
  if (firstStart) {
    if (TMBControllerStillCut* story =
            TMBControllerStillCut::Create(stillCutPrefabPath, tutorialTarget.get())) {
      story->owner = &object();
      return;
    }
    // Without its pictures the story is passed over rather than holding the tutorial back.
  }
  _afterSceneStart();
}

void TMBControllerTutorial::OnStillCutFinished() {
  _checkTriggers();
}

void TMBControllerTutorial::OnQuestRewardPopUpClose() {
  _checkTriggers();
}

void TMBControllerTutorial::_afterSceneStart() {
  TMBQuestContext* quests = TutorialQuests();
  if (quests && quests->IsCompleted(REQUIRE_CAT_FIRST_ENTRANCE_TUTORIAL_ID))
    TMBGlobalUtil::SharedStringSet::Add(kTutorialCandidateNewTag, std::to_string(REQUIRE_CAT_ID));
  _checkTriggers();
}

bool TMBControllerTutorial::_checkTriggers() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBQuestContext* quests = b ? b->QuestContext() : nullptr;
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  if (!quests || !collection) return false;
  if (TMBQuestVariables* v = b->QuestVariables()) v->UpdateGlobalVars();
  bool asked = false;
  for (const auto& [id, quest] : collection->Quests()) {
    if (TMBQuestCollection::Type(id) != TMBQuestCollection::Types::Tutorial || quest->AutoTrigger()) continue;
    if (quests->IsCompleted(id) || quests->IsNowDoing(id) || !quest->triggerResult()) continue;
    if (id == REQUIRE_WAIT_POPUP_TUTORIAL_ID) {
      if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
        queue->AddEvent(
            TMBPopupEvent(TMBPopupEvent_Type::TutorialTrigger, {std::any(id)}, kTutorialPopupSeconds));
    } else if (TMBNetwork* network = b->Network()) {
      network->ReqStartQuest(id, 1);
    }
    asked = true;
  }
  return asked;
}

void TMBControllerTutorial::OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data) {
  if (type != TMBPopupEvent_Type::TutorialTrigger || data.empty()) return;
  const int32_t* id = std::any_cast<int32_t>(&data.front());
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBNetwork* network = b ? b->Network() : nullptr; id && network) network->ReqStartQuest(*id, 1);
}

}  // namespace tmb
