// A cat's focused talk: the camera closes in on the cat, the rest of the house darkens and a big
// balloon shows its lines page by page, a touch turning each page. A cat bound to a quest talks when
// touched, and after its last page the quest's introduction goes on or the quest is chosen.

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/tables/cat_tables.h"
#include "data/tables/meta_data_binder.h"
#include "engine/camera.h"
#include "world/camera_controller.h"
#include "world/cat_input.h"
#include "world/cats.h"
#include "world/utility_objects.h"

namespace tmb {

namespace {

void SetCatTouchable(TMBCatAI* cat, bool on) {
  if (auto* input = cat ? cat->GetComponent<TMBCatInputHandler>() : nullptr) input->SetTouchable(on);
}

}  // namespace

void TMBControllerCat::RegisterTalk(bool on) {
  if (!_router) return;
  talk_.Clear();
  if (!on) return;
  talk_.On(_router->evt_CatTouchedForQuest, this, &TMBControllerCat::Evt_CatTouchedForQuest)
      .On(_router->evt_FocusedCatTalk, this, &TMBControllerCat::Evt_FocusedCatTalk)
      .On(_router->evt_GameObjectTouched, this, &TMBControllerCat::Evt_GameObjectTouched);
}

void TMBControllerCat::Evt_CatTouchedForQuest(TMBCatAI* cat) {
  if (_focusedForQuest || !TMBCatAI::IsLive(cat) || !cat->property || !_router) return;
  if (cat->interactionPhase == TMBCatAI::InteractionPhase::Ready ||
      cat->interactionPhase == TMBCatAI::InteractionPhase::Interaction)
    _router->evt_CatInteractionCancel.Fire(cat);
  const TMBCatProperty& record = *cat->property;
  bool talked = false;
  if (record.AssignedTQuestUid() != 0) {
    const TMBCatLinesMetaData* lines =
        TMBMetaDataBinder::instance().catLinesMetaData().GetLinesData(record.catId);
    if (lines) {
      _router->evt_FocusedCatTalk.Fire(cat, {lines->GetLines("quest_short")});
      talked = true;
    }
  } else if (record.AssignedQuestUid() != 0) {
    // A quest whose introduction this kind does not speak (or no quests at all) gives no talk.
    const std::vector<std::string> pages = QuestTalk::introPages(record.AssignedQuestUid(), record.catId);
    if (!pages.empty()) {
      _router->evt_FocusedCatTalk.Fire(cat, pages);
      talked = true;
    }
  }
  _router->evt_CatEmotionHide.Fire(cat);
  if (talked) _focusedForQuest = true;
}

void TMBControllerCat::Evt_FocusedCatTalk(TMBCatAI* cat, const std::vector<std::string>& pages) {
  // Without a balloon there is no talk to hold the cat for.
  if (!TMBCatAI::IsLive(cat) || !TalkBalloon::show(cat, pages)) return;
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
    dark->Enable();
    dark->Highlight(cat->object_ptr(), true);
  }
  if (_router) _router->evt_CatEmotionHide.Fire(cat);
  cat->Suspend(true, TMBCatAI::SuspendType::Quest);
  if (engine::Camera* main = engine::Camera::Main())
    if (auto* camera = main->GetComponent<TMBControllerCamera>())
      camera->Focus(&cat->transform(), TMBControllerCamera::FocusTypes::CatBorn, true, true);
  _focusedCat = cat;
  SetCatTouchable(cat, false);
}

void TMBControllerCat::Evt_GameObjectTouched(engine::SceneObject*, engine::TouchPhase phase) {
  TMBCatAI* cat = _focusedCat.get();
  if (phase != engine::TouchPhase::kBegan || _bornCuid != 0 || !cat || !TalkBalloon::exists()) return;
  if (TalkBalloon::next()) return;
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
    dark->BackgroundAll();
    dark->Disable();
  }
  const int32_t page = TalkBalloon::page();
  TalkBalloon::close();
  cat->Suspend(false);
  if (_router) _router->evt_FocusedCatTalkFinished.Fire(cat);
  if (_focusedForQuest && cat->property) {
    TMBCatProperty& record = *cat->property;
    int32_t questId = 0;
    if (record.AssignedQuestUid() != 0)
      questId = QuestTalk::questIdOfQuest(record.AssignedQuestUid());
    else if (record.AssignedTQuestUid() != 0)
      questId = QuestTalk::questIdOfTimeQuest(record.AssignedTQuestUid());
    record.ReleaseFromQuest();
    _focusedForQuest = false;
    if (questId != 0 && _router) {
      // The talk ends on page p; the introduction goes on at view p + 1 while there is one, and once
      // the cat's last page was its last view the quest itself opens.
      const int32_t views = QuestTalk::introViewCount(questId);
      if (page + 1 < views)
        _router->evt_QuestIntroContinue.Fire(questId, page + 1);
      else
        _router->evt_QuestSelect.Fire(questId);
    }
  }
  SetCatTouchable(cat, true);
  _focusedCat = nullptr;
}

}  // namespace tmb
