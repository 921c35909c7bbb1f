/*
 * Turns game events into calls on the quest context, and quest news into marks on cats, popups and
 * timers. Awake takes the router and subscribes the handlers; checks for new starts and
 * completions go through _check, which holds back until the scene's loading animation has
 * finished. When the quest list has loaded or a quest starts, matching cats are assigned their
 * quest and the expiry timers are rebuilt. Those timers end in OnWeeklyAchievementTimeExpired,
 * which clears expired quests and checks again. Weekly reward claims are guarded by one pending
 * flag, raised on request and lowered by the answer or a reconnect.
 */
#include "features/quests/quest_controller.h"

#include <algorithm>
#include <set>
#include <variant>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/friend_property.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/cat_enums.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "enums/common.tmb.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/weekly_reward_window.h"
#include "features/rewards/popup_event.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/house/cats.h"

namespace tmb {

namespace {

// Null when there is no global binder, so callers test the result before use.
TMBQuestContext* QuestControllerContext() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestContext() : nullptr;
}

TMBGlobalCatContainer* QuestControllerCats() {
  TMBGameContextBinder* b = TMBGameContextBinder::Existing();
  return b ? b->catContainer() : nullptr;
}

// Both parameters are taken by value: the coroutine keeps its own copies, so the step outlives the
// caller's frame during the wait. A delay of zero or less skips the wait altogether.
engine::Routine QuestControllerLater(float seconds, std::function<void()> step) {
  if (seconds > 0) co_await engine::WaitSeconds{seconds};
  step();
}

}  // namespace

TMBControllerQuest::TMBControllerQuest() {
  // The timers in MakeCheckSchudule reach the handler by this string, so the name here has to
  // match the one given to Invoke and CancelInvoke.
  AnswerMessage("OnWeeklyAchievementTimeExpired", &TMBControllerQuest::OnWeeklyAchievementTimeExpired);
}

void TMBControllerQuest::Awake() {
  _instance = this;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  // Has to be set before Subscribe, which attaches nothing when the router is null.
  router_ = b ? b->router() : nullptr;
  Subscribe();
}

void TMBControllerQuest::OnDestroy() {
  subscriptions_.Clear();
  // Another controller may already have put itself here in its own Awake; its entry must survive
  // the end of this one.
  if (_instance.get() == this) _instance = nullptr;
}

void TMBControllerQuest::Subscribe() {
  if (!router_) return;
  TMBGlobalEventRouter& r = *router_;
  using C = TMBControllerQuest;
  subscriptions_.On(r.evt_SceneLoadingAnimationFinished, this, &C::OnSceneLoadingAnimationFinished);
  subscriptions_.On(r.evt_ItemCountChanged, this, &C::OnItemCountChanged);
  subscriptions_.On(r.evt_FurnitureUsed, this, &C::OnFurniture);
  subscriptions_.On(r.evt_CatFriendlyChanged, this, &C::OnCatFriendlyChanged);
  subscriptions_.On(r.evt_CatDecoChanged, this, &C::OnCatDecoChanged);
  subscriptions_.On(r.evt_DeploymentStart, this, &C::OnDeploymentStart);
  subscriptions_.On(r.evt_DeploymentDone, this, &C::OnDeploymentDone);
  subscriptions_.On(r.evt_TreeRoomCreated, this, &C::OnTreeRoomCreated);
  subscriptions_.On(r.evt_FurnitureUpgradeCompleted, this, &C::OnFurniture);
  subscriptions_.On(r.evt_QuestListLoadingEnded, this, &C::OnQuestListLoadingEnded);
  subscriptions_.On(r.evt_QuestStarted, this, &C::OnQuestStarted);
  subscriptions_.On(r.evt_TimeQuestStarted, this, &C::OnTimeQuestStarted);
  subscriptions_.On(r.evt_CatTouched, this, &C::OnCatTouched);
  subscriptions_.On(r.evt_ReqTimeQuestComplete, this, &C::OnReqTimeQuestComplete);
  subscriptions_.On(r.evt_CatRewarded, this, &C::OnCatRewarded);
  subscriptions_.On(r.evt_GameInfoLevelChanged, this, &C::OnValue);
  subscriptions_.On(r.evt_GameInfoBellChanged, this, &C::OnValue);
  // Money lands after its reward's reply (when the flying coins arrive), so a quest waiting for money
  // is looked at again then, not only at the next unrelated change.
  subscriptions_.On(r.evt_GameInfoMoneyChanged, this, &C::OnValue);
  subscriptions_.On(r.evt_EcoPointChanged, this, &C::OnValue);
  subscriptions_.On(r.evt_CatBornFinished, this, &C::OnCat);
  subscriptions_.On(r.evt_CatLevelChanged, this, &C::OnCatLevelChanged);
  subscriptions_.On(r.evt_MaxHeartCntChanged, this, &C::OnValue);
  subscriptions_.On(r.evt_ModalWindowClosed, this, &C::OnModalWindowClosed);
  subscriptions_.On(r.evt_QuestComplete, this, &C::OnQuestComplete);
  subscriptions_.On(r.evt_TimeQuestComplete, this, &C::OnTimeQuestComplete);
  subscriptions_.On(r.evt_FriendAdded, this, &C::OnFriend);
  subscriptions_.On(r.evt_FriendListUpdated, this, &C::OnFriend);
  subscriptions_.On(r.evt_FriendUpdated, this, &C::OnFriendUpdated);
  subscriptions_.On(r.evt_WeeklyAchievementTimeExpired, this, &C::OnWeeklyAchievementTimeExpired);
  subscriptions_.On(r.evt_WeeklyAchievementRewardPopUpShow, this, &C::OnWeeklyRewardReceived);
  subscriptions_.On(r.evt_WeeklyAchievementRewardRejected, this, &C::OnWeeklyRewardRejected);
  subscriptions_.On(r.evt_ReconnectDone, this, &C::OnReconnectDone);
  subscriptions_.On(r.evt_QuestSelect, this, &C::OnQuestSelect);
  subscriptions_.On(r.evt_PopupEventStarted, this, &C::OnPopupEventStarted);
  subscriptions_.On(r.evt_QuestIntroContinue, this, &C::OnQuestIntroContinue);
  subscriptions_.On(r.evt_OptionChanged, this, &C::OnOptionChanged);
}

// The single gate for automatic requests. A call that meets a closed gate is dropped, not queued,
// so whatever reopens a gate has to call this again, as OnSceneLoadingAnimationFinished and
// OnDeploymentDone do. evt_QuestTriggerRechecked therefore tells listeners that the context was
// really examined.
void TMBControllerQuest::_check() {
  TMBQuestContext* context = QuestControllerContext();
  if (!context || !_active) return;
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (info && TMBFriendProperty::IsNPC(info->MyInfo.KakaoId())) return;
  if (TMBControllerModalWindow* modal = TMBControllerModalWindow::instance(); modal && modal->ActiveWindow())
    return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (b && b->State() && b->State()->IsDeploymentMode) return;
  context->CheckTriggers();
  context->CheckAndRequestAllComponentsComplete();
  if (router_) router_->evt_QuestTriggerRechecked.Fire();
}

void TMBControllerQuest::OnOptionChanged(TMBGlobalOptions_Types option, const TMBOptionValue& value) {
  if (option != TMBGlobalOptions_Types::UseNotiEvent) return;
  // The option's value is a variant; whichever alternative it holds is reduced to on or off, a
  // number being on when it is not zero.
  const bool on = std::visit([](auto v) { return static_cast<bool>(v); }, value);
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBNetwork* front = b ? b->Network() : nullptr)
    front->ReqUpdatePushFlag(on ? PUSH_FLAG_ENABLED : PUSH_FLAG_DISABLED);
}

void TMBControllerQuest::OnSceneLoadingAnimationFinished() {
  // Until this is set, _check returns at once, whichever event led to it.
  _active = true;
  _check();
}

// New means that the context holds the quest and its tag has not been removed. The lookup goes by
// guid but the stored tag by quest id, so a removed tag also counts for another record with the
// same id. An unknown guid is not new.
bool TMBControllerQuest::IsCatQuestNew(int64_t qguid) {
  TMBQuestContext* context = QuestControllerContext();
  MsgPtr<Quest> q = context ? context->FindQuestByQguid(qguid) : nullptr;
  return q &&
         !TMBGlobalUtil::SharedStringSet::Contains(CAT_QUEST_NEW_TAG_REMOVED, std::to_string(q->Questid()));
}

bool TMBControllerQuest::IsDailyQuestNew(int64_t tqguid) {
  TMBQuestContext* context = QuestControllerContext();
  MsgPtr<TimeQuest> q = context ? context->FindTimeQuestByTqguid(tqguid) : nullptr;
  return q &&
         !TMBGlobalUtil::SharedStringSet::Contains(DAILY_QUEST_NEW_TAG_REMOVED, std::to_string(q->Questid()));
}

// Assigns the quest to each cat whose catId equals the definition's CatHobby(), without stopping
// at the first. With emotion set, the cat is announced through the router; otherwise, or without a
// router, it re-examines its own state.
void TMBControllerQuest::MarkCatsOf(const Quest& quest, bool emotion) {
  const TMBQuestCollection* quests = TMBQuestCollection::instance();
  const TMBQuestItem* def = quests ? quests->Get(quest.Questid()) : nullptr;
  TMBGlobalCatContainer* cats = QuestControllerCats();
  if (!def || !cats) return;
  for (TMBCatAI* cat : cats->Cats()) {
    if (!cat || !cat->property || cat->property->catId != def->CatHobby()) continue;
    cat->property->AssignQuest(quest.Qguid());
    if (emotion && router_)
      router_->evt_CatEmotionShow.Fire(cat, static_cast<TMBCat_EmotionType>(TMBCat::EmotionType::NewQuest));
    else
      cat->CheckState();
  }
}

void TMBControllerQuest::MarkCatOf(const TimeQuest& quest) {
  TMBGlobalCatContainer* cats = QuestControllerCats();
  if (!cats) return;
  for (TMBCatAI* cat : cats->Cats()) {
    if (!cat || !cat->property || cat->property->catId != quest.Catid()) continue;
    cat->property->AssignTimeQuest(quest.Tqguid());
    if (router_)
      router_->evt_CatEmotionShow.Fire(cat, static_cast<TMBCat_EmotionType>(TMBCat::EmotionType::NewQuest));
    // One cat per time quest: the search ends at the first match, unlike MarkCatsOf.
    return;
  }
}

void TMBControllerQuest::OnQuestListLoadingEnded() {
  TMBQuestContext* context = QuestControllerContext();
  const TMBQuestCollection* quests = TMBQuestCollection::instance();
  if (!context || !quests) return;
  std::vector<std::string> catQuests;
  for (const auto& [id, record] : context->NowDoingDictionary())
    if (const TMBQuestItem* def = quests->Get(id); def && def->IsCatAssigned())
      catQuests.push_back(std::to_string(id));
  // Must come before the loop below, because IsCatQuestNew reads this same stored set.
  TMBGlobalUtil::SharedStringSet::Filter(CAT_QUEST_NEW_TAG_REMOVED, catQuests);
  for (const auto& [id, record] : context->NowDoingDictionary()) {
    const TMBQuestItem* def = quests->Get(id);
    // Entries without a record have no guid to assign and are passed over. The cats are marked
    // without the emotion, which is kept for quests that start during play.
    if (record && def && def->IsCatAssigned() && IsCatQuestNew(record->Qguid())) MarkCatsOf(*record, false);
  }
  std::vector<std::string> daily;
  for (const auto& [id, record] : context->NowDoingTDictionary()) daily.push_back(std::to_string(id));
  TMBGlobalUtil::SharedStringSet::Filter(DAILY_QUEST_NEW_TAG_REMOVED, daily);
  for (const auto& [id, record] : context->NowDoingTDictionary())
    if (record && IsDailyQuestNew(record->Tqguid())) MarkCatOf(*record);
  MakeCheckSchudule();
}

void TMBControllerQuest::OnQuestStarted(const Quest* quest, const std::vector<const QuestComponent*>&) {
  if (!quest) return;
  const TMBQuestCollection* quests = TMBQuestCollection::instance();
  const TMBQuestItem* def = quests ? quests->Get(quest->Questid()) : nullptr;
  // Tutorial quests get neither a cat mark nor an intro popup, but still reach the rescheduling at
  // the end.
  if (def && TMBQuestCollection::Type(quest->Questid()) != TMBQuestCollection::Types::Tutorial) {
    if (def->IsCatAssigned()) {
      // IsCatQuestNew looks the guid up in the context, so the record must be stored there before
      // evt_QuestStarted fires; otherwise no cat is marked.
      if (IsCatQuestNew(quest->Qguid())) MarkCatsOf(*quest, true);
    } else if (!def->IntroViews().empty()) {
      if (TMBControllerPopupEvent* popups = TMBControllerPopupEvent::instance) {
        TMBQuestContext* context = QuestControllerContext();
        // The event brings a bare pointer, while the popup event is given the context's own MsgPtr
        // to the record.
        MsgPtr<Quest> held = context ? context->FindQuestByQguid(quest->Qguid()) : nullptr;
        popups->AddEvent(TMBPopupEvent(TMBPopupEvent_Type::QuestIntro, {held}));
      }
    }
  }
  MakeCheckSchudule();
}

// No rescheduling here: MakeCheckSchudule reads the Quest dictionaries and takes no account of
// time quests.
void TMBControllerQuest::OnTimeQuestStarted(const TimeQuest* quest) {
  if (quest && IsDailyQuestNew(quest->Tqguid())) MarkCatOf(*quest);
}

void TMBControllerQuest::MakeCheckSchudule() {
  // Each call rebuilds the timers from nothing, so repeated calls don't pile them up. Standing
  // before the early return, it also clears them when there is no context or network.
  CancelInvoke("OnWeeklyAchievementTimeExpired");
  TMBQuestContext* context = QuestControllerContext();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* network = b ? b->Network() : nullptr;
  if (!context || !network) return;
  // A set, so quests that expire together share one timer: cool times of 60, 60 and 3600 give two
  // calls, after 61 and 3601.
  std::set<float> delays;
  // Completed quests can expire too, so both tables are scanned. An expire time of 0 counts as
  // none.
  for (const auto* table : {&context->NowDoingDictionary(), &context->CompletedDictionary()})
    for (const auto& [id, record] : *table)
      if (record && record->HasExpireTime() && record->ExpireTime() != 0)
        delays.insert(static_cast<float>(network->GetCoolTime(record->ExpireTime())));
  // The extra second puts the check after the expiry rather than right on its edge.
  for (float d : delays) Invoke("OnWeeklyAchievementTimeExpired", d + 1.0f);
}

void TMBControllerQuest::OnWeeklyAchievementTimeExpired() {
  // Repeats until the context reports nothing more expired, since one merged timer may stand for
  // several quests. The check afterwards then works on what is left.
  if (TMBQuestContext* context = QuestControllerContext())
    while (context->CheckQuestExpired()) {
    }
  _check();
}

void TMBControllerQuest::StartChildRoutine(float seconds, std::function<void()> step) {
  // The step is copied into the routine, not moved, so it is still usable here if the routine
  // can't start; it then runs at once, without the delay.
  if (!StartRoutine(QuestControllerLater(seconds, step))) step();
}

void TMBControllerQuest::OnCatTouched(TMBCatAI* cat) {
  if (!cat || !cat->property || !cat->property->IsBusyWithQuest()) return;
  engine::ObjectRef<TMBCatAI> ref(cat);
  // The tiny delay is above zero, so the routine really waits and the registrations below normally
  // fire first. The cat may be gone by then, hence the reference that is resolved again inside the
  // step.
  StartChildRoutine(0.0001f, [this, ref] {
    if (TMBCatAI* c = ref.get(); c && router_) router_->evt_CatTouchedForQuest.Fire(c);
  });
  if (!router_) return;
  if (cat->property->AssignedTQuestUid() != 0)
    router_->evt_RegisterNotificationForDailyQuest.Fire(cat->property->AssignedTQuestUid());
  if (cat->property->AssignedQuestUid() != 0)
    router_->evt_RegisterNotificationForCatQuest.Fire(cat->property->AssignedQuestUid());
}

// The cat passed in plays no part: every time quest in progress that is completed is handled.
void TMBControllerQuest::OnReqTimeQuestComplete(TMBCatAI*) {
  TMBQuestContext* context = QuestControllerContext();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* network = b ? b->Network() : nullptr;
  if (!context || !network) return;
  // Gathered first, so that no request is made while the dictionary is being iterated; a change to
  // it then could invalidate the iterator.
  std::vector<MsgPtr<TimeQuest>> ready;
  for (const auto& [id, record] : context->NowDoingTDictionary())
    if (record && context->IsTimeQuestCompleted(id)) ready.push_back(record);
  for (const auto& q : ready) {
    // A finished quest with no time left, exactly 0 included, is not requested; the player gets
    // the expiry notice instead.
    if (network->GetCoolTime(q->ExpireTime()) > 0) {
      context->ReqCompleteTimeQuest(q->Tqguid());
    } else if (router_) {
      const std::string text = TMBLocalization::Get("@DailyQuestTimeExipred");
      router_->evt_NotifyPopupShow.Fire(text, text, nullptr, true);
    }
  }
}

void TMBControllerQuest::RequestWeeklyReward(const std::vector<int32_t>& questIds) {
  // A second tap while a claim is pending is ignored, and so is a list that doesn't hold exactly
  // WeeklyRewardQuestCount ids.
  if (WeeklyRewardPending || questIds.size() != static_cast<size_t>(WeeklyRewardQuestCount)) return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* network = b ? b->Network() : nullptr;
  if (!network) return;
  // Raised before the send, so that it can't overwrite a lowering that happens during the call.
  WeeklyRewardPending = true;
  network->ReqRewardWeeklyAchievement(questIds);
  // A claim that did not go out gets no answer to unlock the button: it stays open to tap again.
  if (!network->LastSendWentOut()) WeeklyRewardPending = false;
}

void TMBControllerQuest::OnWeeklyRewardReceived(int32_t bell, int32_t cash, int32_t money) {
  WeeklyRewardPending = false;
  // Closing comes first; after Create it would take in the reward window as well.
  if (router_) router_->evt_AllWindowsClose.Fire();
  if (TMBUIWeeklyAchievementReward* window = TMBUIWeeklyAchievementReward::Create())
    window->Set(bell, cash, money);
}

void TMBControllerQuest::OnReconnectDone(bool succeeded) {
  // Lowered even when the reconnect failed: a claim sent on the cut connection will get no answer,
  // and the flag would block further claims.
  WeeklyRewardPending = false;
  if (succeeded) _check();
}

void TMBControllerQuest::OnDeploymentStart() {
  if (engine::SceneObject* icons = notificationIcons.get()) icons->SetActive(false);
}

void TMBControllerQuest::OnDeploymentDone() {
  // _check returns early while IsDeploymentMode is set, so this check has effect only if the mode
  // was left before the event fired.
  _check();
  if (engine::SceneObject* icons = notificationIcons.get()) icons->SetActive(true);
}

}  // namespace tmb
