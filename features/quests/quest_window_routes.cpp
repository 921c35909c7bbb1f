// Which window presents a quest: the description card of a normal quest, the card of a daily quest,
// and the intro of a quest that has one, in the popup queue's turn.

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/quests/daily_quest_view.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_view_parts.h"
#include "features/quests/quest_view_windows.h"
#include "features/rewards/popup_event.h"
#include "protocol/quest.tmb.h"
#include "ui/windows/framework/window_base.h"

namespace tmb {

namespace quest_routes_detail {

using namespace quest_view_parts;

// An intro that is not shown must still give the popup queue back.
void ReleaseIntroTurn() {
  // With no router there is nobody to tell, so the call does nothing.
  if (TMBGlobalEventRouter* r = Router()) r->evt_PopupEventClose.Fire(TMBPopupEvent_Type::QuestIntro);
}

// Returns the intro switched off and without a quest: the caller switches it on and then calls
// Set. A null parent leaves the new object unparented.
TMBUIQuestViewIntroLoader* CreateIntro(engine::SceneObject* parent) {
  engine::SceneObject* o = engine::SceneObject::Create("QuestViewIntro");
  o->SetActive(false);
  if (parent) o->transform().SetParent(&parent->transform(), false);
  return o->AddComponent<TMBUIQuestViewIntroLoader>();
}

}  // namespace quest_routes_detail

namespace qrd = quest_routes_detail;

// Only daily and normal quests open a window here; the other types are ignored. The daily card is
// built anew on each call, while the normal card is the one object in viewDesc, refilled with the
// new quest.
void TMBControllerQuest::OnQuestSelect(int32_t questId) {
  using Types = TMBQuestCollection::Types;
  TMBGlobalEventRouter* r = qrd::Router();
  switch (TMBQuestCollection::Type(questId)) {
    case Types::Daily: {
      TMBQuestContext* c = qrd::Context();
      MsgPtr<TimeQuest> quest = c ? c->FindTimeQuestByQuestId(questId) : nullptr;
      if (!quest) return;
      engine::SceneObject* o = engine::SceneObject::Create("DailyQuestView");
      // The card stays off until its shade and quest are in place, so it first becomes active with
      // both set.
      o->SetActive(false);
      o->transform().SetParent(&object().transform(), false);
      auto* view = o->AddComponent<TMBUIDailyQuestView>();
      view->worldShade = dailyWorldShade;
      view->Set(quest);
      o->SetActive(true);
      if (r) r->evt_ModalWindowOpened.Fire(o);
      return;
    }
    case Types::Normal: {
      TMBUIQuestViewDescLoader* view = viewDesc.get();
      if (!view) return;
      // The quest goes in before the opening starts, and the opened event fires last.
      view->Set(questId);
      TMBUIOpenCloseAnimation::Open(&view->object());
      if (r) r->evt_ModalWindowOpened.Fire(&view->object());
      return;
    }
    default:
      return;
  }
}

void TMBControllerQuest::OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& datas) {
  if (type != TMBPopupEvent_Type::QuestIntro) return;
  // The pointer form of any_cast gives null when the first entry holds another type, so a wrong or
  // empty payload ends in the refusal below instead of an exception.
  const MsgPtr<Quest>* held = datas.empty() ? nullptr : std::any_cast<MsgPtr<Quest>>(&datas.front());
  const Quest* quest = held ? held->get() : nullptr;
  const TMBQuestCollection* quests = TMBQuestCollection::instance();
  const TMBQuestItem* def = quest && quests ? quests->Get(quest->Questid()) : nullptr;
  if (!def || TMBQuestCollection::Type(def->Id()) != TMBQuestCollection::Types::Normal ||
      def->IsCatAssigned() || def->IntroViews().empty()) {
    qrd::ReleaseIntroTurn();
    return;
  }
  TMBUIQuestViewIntroLoader* intro = qrd::CreateIntro(&object());
  intro->object().SetActive(true);
  intro->Set(def->Id());
}

// Pages count from 0: with three intro views, 0 to 2 pass and 3 is refused. The range is tested
// before the page is indexed. A refusal here just returns and, unlike the popup route, fires no
// close event.
void TMBControllerQuest::OnQuestIntroContinue(int32_t questId, int32_t page) {
  const TMBQuestCollection* quests = TMBQuestCollection::instance();
  const TMBQuestItem* def = quests ? quests->Get(questId) : nullptr;
  if (!def || TMBQuestCollection::Type(questId) != TMBQuestCollection::Types::Normal || page < 0 ||
      page >= static_cast<int32_t>(def->IntroViews().size()) ||
      def->IntroViews()[static_cast<size_t>(page)].IsCatAssigned())
    return;
  TMBUIQuestViewIntroLoader* intro = qrd::CreateIntro(&object());
  intro->object().SetActive(true);
  intro->Set(questId, page);
}

}  // namespace tmb
