/*
 * Keeps the player's quests, time quests and quest steps as the server reports them, and sends the
 * requests that move them on. Incoming records are stored first, then announced through the
 * router; new or changed steps are then tested against their conditions, which may send a step
 * update or the completion of a whole quest. Sets of request marks stop the same request from
 * going out again while one is pending. Step updates also stand in a queue, because their replies
 * are matched by order of sending: OnPacketArriving takes the oldest entry before the reply is
 * applied, and OnPacketReceived drops its mark if nothing was applied.
 */
#include "features/quests/quest_context.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_variables.h"
#include "features/rewards/reward_controller.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/quest.tmb.h"

namespace tmb {

namespace {

constexpr const char* kQuestDone = "Y";

// The id ranges are half open: 3999999 is a tutorial and 4000000 is not. The -1 that FindQuestId
// gives for an unheld quest falls in none of them.
bool QuestIsTutorialId(int32_t id) {
  return id >= 3000000 && id < 4000000;
}
bool QuestIsAchievementId(int32_t id) {
  return id >= 5000000 && id < 6000000;
}
bool QuestIsWeeklyId(int32_t id) {
  return id >= 6000000 && id < 7000000;
}

// Null both before the collection is in use and for an id it lacks, so callers test the result.
const TMBQuestItem* QuestDefinition(int32_t id) {
  const TMBQuestCollection* c = TMBQuestCollection::instance();
  return c ? c->Get(id) : nullptr;
}

TMBGlobalCatContainer* QuestContextCats() {
  TMBGameContextBinder* b = TMBGameContextBinder::Existing();
  return b ? b->catContainer() : nullptr;
}

// Returns a copy, which stays usable while the records change.
template <class Map>
std::vector<int32_t> QuestKeys(const Map& m) {
  std::vector<int32_t> keys;
  keys.reserve(m.size());
  for (const auto& [id, record] : m) keys.push_back(id);
  return keys;
}

}  // namespace

// Router and filter may each be null. Without a router no events are fired and no packets are
// followed, so refused requests are not noticed.
TMBQuestContext::TMBQuestContext(TMBGlobalEventRouter* router, TMBGlobalPacketFilter* filter, Links links)
    : router_(router), filter_(filter), links_(std::move(links)) {
  if (filter_)
    for (int32_t id : kConcurrentRequests) filter_->AddExceptList(id);
  if (router_) {
    subscriptions_.On(router_->evt_NetworkPacketArriving, this, &TMBQuestContext::OnPacketArriving);
    subscriptions_.On(router_->evt_NetworkPacketReceived, this, &TMBQuestContext::OnPacketReceived);
    subscriptions_.On(router_->evt_ReconnectStarted, this, &TMBQuestContext::OnReconnectStarted);
    subscriptions_.On(router_->evt_SessionRestored, this, &TMBQuestContext::OnSessionRestored);
    subscriptions_.On(router_->evt_QuestListLoadingEnded, this, &TMBQuestContext::OnQuestListLoadingEnded);
  }
}

TMBQuestContext::~TMBQuestContext() {
  // The filter and the router are the binder's; once the binder is going, so are they.
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  // The pointers are compared because a binder may exist and yet hold another router; only the one
  // subscribed to is touched. The filter below is treated the same way.
  if (b && router_ && b->router() == router_) {
    subscriptions_.Clear();
  }
  if (!b || !filter_ || b->PacketFilter() != filter_) return;
  for (int32_t id : kConcurrentRequests) filter_->RemoveExceptList(id);
}

// A link given at construction takes precedence over the binder. The result may be null and is
// looked up on each call, so nothing here holds a network across a change.
TMBNetwork* TMBQuestContext::Network() const {
  if (links_.network) return links_.network();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

TMBQuestVariables* TMBQuestContext::Variables() const {
  if (links_.variables) return links_.variables();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestVariables() : nullptr;
}

double TMBQuestContext::CoolTime(double serverTime) const {
  TMBNetwork* n = Network();
  return n ? n->GetCoolTime(serverTime) : 0;
}

// ---- the server's records ----

void TMBQuestContext::_addCompleted(const MsgPtr<Quest>& q) {
  _completed[q->Questid()] = q;
}
void TMBQuestContext::_addNowDoing(const MsgPtr<Quest>& q) {
  _nowDoing[q->Questid()] = q;
}
void TMBQuestContext::_addCompleted(const MsgPtr<TimeQuest>& q) {
  _completedT[q->Questid()] = q;
}
void TMBQuestContext::_addNowDoing(const MsgPtr<TimeQuest>& q) {
  _nowDoingT[q->Questid()] = q;
}

// The quest must be stored before its steps: the checks in _onComponents find the quest by its
// guid, and an unknown guid ends them without a request. evt_QuestStarted therefore fires after
// the steps' own event and checks.
void TMBQuestContext::_onStart(const MsgPtr<Quest>& q, const Components& components) {
  _addNowDoing(q);
  _onComponents(components);
  if (router_) {
    // These pointers are borrowed from `components`, which keeps the messages alive during the
    // event.
    std::vector<const QuestComponent*> raw;
    for (const auto& c : components) raw.push_back(c.get());
    router_->evt_QuestStarted.Fire(q.get(), raw);
  }
}

// Listeners hear of the start before the cat is assigned to it.
void TMBQuestContext::_onStart(const MsgPtr<TimeQuest>& q) {
  _addNowDoing(q);
  if (router_) router_->evt_TimeQuestStarted.Fire(q.get());
  if (TMBGlobalCatContainer* cats = QuestContextCats())
    for (const TMBCatPropertyPtr& cat : cats->CatProperties())
      if (cat && cat->catId == q->Catid()) {
        cat->AssignTimeQuest(q->Tqguid());
        break;
      }
}

// Frees the cat again. CheckQuestExpired calls this too, when a running time quest runs out.
void TMBQuestContext::_onTimeQuestStartRefused(int32_t catId) {
  if (TMBGlobalCatContainer* cats = QuestContextCats())
    for (const TMBCatPropertyPtr& cat : cats->CatProperties())
      if (cat && cat->catId == catId) {
        cat->ReleaseFromTimeQuest();
        break;
      }
}

// The whole list is stored before anything is checked, because IsAllComponentsCompleted judges
// only the steps held and could take half a list for a finished quest.
void TMBQuestContext::_onComponents(const Components& components) {
  for (const auto& c : components) _cachedComponents[c->Qcguid()] = c;
  if (router_) {
    std::vector<const QuestComponent*> raw;
    for (const auto& c : components) raw.push_back(c.get());
    router_->evt_QuestComponents.Fire(raw);
  }
  for (const auto& c : components) CheckAndRequestComponentComplete(c->Qcguid());
  CheckCompletes();
}

// The marks go before the check, which skips a marked step; a step whose state still disagrees
// with its condition can thus be asked about again at once. replyApplied_ tells OnPacketReceived
// that this reply was no refusal.
void TMBQuestContext::_onComponent(const MsgPtr<QuestComponent>& c) {
  replyApplied_ = true;
  _cachedComponents[c->Qcguid()] = c;
  _requestedCompleteComponents.erase(c->Qcguid());
  _requestedFinishNowComponents.erase(c->Qcguid());
  if (router_) router_->evt_QuestUpdateComponent.Fire(c.get());
  CheckAndRequestComponentComplete(c->Qcguid());
  CheckCompletes();
}

void TMBQuestContext::_onUpdate(const MsgPtr<Quest>& q) {
  const int32_t id = FindQuestId(q->Qguid());
  if (id == -1) {
    // Nothing held has that guid: kept, it would stand under no quest's id.
    engine::Log::Warning("An update for quest guid " + std::to_string(q->Qguid()) +
                         " that is not held; dropped");
    return;
  }
  // Stored under the id already held for this guid, not under the id in the message.
  _nowDoing[id] = q;
  if (router_) router_->evt_QuestUpdate.Fire(q.get());
}

// The quest changes maps before the variables are updated and the event fires, so both find it
// completed.
void TMBQuestContext::_onComplete(const MsgPtr<Quest>& q, const M_RpyCompleteQuest* reply) {
  replyApplied_ = true;
  _nowDoing.erase(q->Questid());
  _completed[q->Questid()] = q;
  if (TMBQuestVariables* v = Variables()) v->UpdateGlobalVars();
  // The rewards fly to their counters; the server's totals land with them.
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  // A counter flies only for a total that is present and above the amount held: with 1200 money
  // held, a total of 1500 flies and one of 1200 does not.
  if (TMBControllerReward* rewards = TMBControllerReward::instance(); rewards && reply && info) {
    const auto& me = info->MyInfo;
    const TMBBalanceRecord t = TMBReplyTotals(*reply);
    if (t.money && *t.money > me.Money())
      rewards->CreateMoney(nullptr, TMBBalanceChange(*t.money, me.Money()), t.money);
    if (t.exp && *t.exp > me.Exp()) rewards->CreateExp(nullptr, TMBBalanceChange(*t.exp, me.Exp()), t.exp);
    if (t.cash && *t.cash > me.Cash())
      rewards->CreateGem(nullptr, TMBBalanceChange(*t.cash, me.Cash()), t.cash);
    if (t.bell && *t.bell > me.Bell())
      rewards->CreateBell(nullptr, TMBBalanceChange(*t.bell, me.Bell()), t.bell);
  }
  if (router_) router_->evt_QuestComplete.Fire(q.get());
}

// replyApplied_ is left alone, since time quest requests set no mark that a reply would have to
// release. Unlike for a quest, the event fires before the reward is created.
void TMBQuestContext::_onComplete(const MsgPtr<TimeQuest>& q, const M_RpyCompleteTimeQuest* reply) {
  _nowDoingT.erase(q->Questid());
  _completedT[q->Questid()] = q;
  if (TMBQuestVariables* v = Variables()) v->UpdateGlobalVars();
  if (router_) router_->evt_TimeQuestComplete.Fire(q.get());
  // The fed cat's bells fly to their counter, quietly: the reward window that follows plays its own
  // sound. Its total lands with it; an increase of none flies nothing.
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (TMBControllerReward* rewards = TMBControllerReward::instance(); rewards && reply && info)
    if (const std::optional<int32_t> bell = TMBReplyTotals(*reply).bell)
      rewards->CreateBell(nullptr, TMBBalanceChange(*bell, info->MyInfo.Bell()), bell).NoSound();
}

// ---- requests ----

void TMBQuestContext::ReqStartQuest(int32_t questId) {
  // The request carries the number of steps from the definition, so a quest that is not defined
  // cannot be started.
  const TMBQuestItem* def = QuestDefinition(questId);
  if (!def) return;
  RunSender(reqStartQuest(questId, static_cast<int32_t>(def->Components().size()), def->RelatedQuestId()));
}

TMBQuestContext::Sender TMBQuestContext::reqStartQuest(int32_t questId, int32_t numComponents,
                                                       int32_t relatedId) {
  // The network is looked up when the sender runs, not when it is made, because RunSender may hold
  // it back.
  return [this, questId, numComponents, relatedId] {
    if (TMBNetwork* n = Network()) n->ReqStartQuest(questId, numComponents, relatedId);
  };
}

TMBQuestContext::Sender TMBQuestContext::reqStartTimeQuest(int32_t questId, int32_t catId,
                                                           std::vector<std::pair<int32_t, int32_t>> items) {
  return [this, questId, catId, items = std::move(items)] {
    if (TMBNetwork* n = Network()) n->ReqStartTimeQuest(questId, catId, items);
  };
}

// Spaces out quest packets. Suppose guaranteeTime were 1 and the last packet went at 10.0. A
// sender at 10.4 moves the reserved time to 11.4 and waits 2.0, so it runs at 12.4. Another at
// 10.5 moves it to 12.4 and waits 2.9, so it runs at 13.4, one interval later.
void TMBQuestContext::RunSender(Sender sender) {
  auto clock = [this] {
    if (links_.clock) return links_.clock();
    engine::Runtime* rt = engine::Runtime::Current();
    return rt ? rt->time().time() : 0.0f;
  };
  const float now = clock();
  // While senders are queued the stored time can lie ahead of now; the difference is then negative
  // and a new sender queues behind them. Without a `later` link everything is sent at once.
  if (now - lastQuestPacketSentTime >= guaranteeTime || !links_.later) {
    sender();
    lastQuestPacketSentTime = now;
    return;
  }
  lastQuestPacketSentTime = std::max(now, lastQuestPacketSentTime) + guaranteeTime;
  const float wait = lastQuestPacketSentTime - now + guaranteeTime;
  // The queued call uses this context, which must still exist when it runs. The real sending time
  // then replaces the reserved one.
  links_.later(wait, [this, sender = std::move(sender), clock] {
    sender();
    lastQuestPacketSentTime = clock();
  });
}

// Refreshes the global variables first, so that the condition reads current values.
bool TMBQuestContext::CheckAndRequestComponentComplete(int64_t qcguid) {
  if (TMBQuestVariables* v = Variables()) v->UpdateGlobalVars();
  auto it = _cachedComponents.find(qcguid);
  if (it == _cachedComponents.end()) return false;
  // Holding the record keeps it alive even if its place in the map is replaced during the check.
  const MsgPtr<QuestComponent> keep = it->second;
  return _checkAndRequestComponentComplete(*keep);
}

// Works on a copy of the list, so changes to the map during the checks cannot disturb the loop.
// The global variables are not refreshed here, unlike in the check of a single step.
void TMBQuestContext::CheckAndRequestAllComponentsComplete() {
  std::vector<MsgPtr<QuestComponent>> all;
  for (const auto& [guid, c] : _cachedComponents) all.push_back(c);
  for (const auto& c : all) _checkAndRequestComponentComplete(*c);
}

// Compares a step's done flag with its condition and sends an update when they disagree. Returns
// true only when the step was reported as done; reopening one also sends an update but returns
// false.
bool TMBQuestContext::_checkAndRequestComponentComplete(const QuestComponent& c) {
  TMBQuestVariables* vars = Variables();
  if (!vars || !vars->Available()) return false;
  const int32_t q = FindQuestId(c.Qguid());
  // Steps of quests that are not held, already completed or tutorials are never reported from
  // here.
  if (q < 0 || IsCompleted(q) || QuestIsTutorialId(q)) return false;
  const TMBQuestItem* def = QuestDefinition(q);
  // Step numbers count from one: step 1 is Components()[0], and a number past the definition is
  // refused before it is used as an index.
  if (!def || c.No() < 1 || c.No() > static_cast<int32_t>(def->Components().size())) return false;
  const TMBQuestCondition* condition = def->Components()[static_cast<size_t>(c.No() - 1)]->Condition();
  if (!condition || _requestedCompleteComponents.count(c.Qcguid())) return false;
  const bool done = c.Complete() == kQuestDone;
  const bool holds = condition->Result(c.Qcguid());
  // Two cases go on: open and holding sends "Y", done and no longer holding sends "N". Where flag
  // and condition agree there is nothing to tell.
  if (!done && !holds) return false;
  // A done step is reopened only when a condition on global values stops holding.
  if (done && (condition->HasOnlyLocalVariables() || holds)) return false;
  int32_t a1 = c.Arg1(), a2 = c.Arg2(), a3 = c.Arg3();
  // Locally counted values replace the server's arguments; a weekly quest takes only the first and
  // keeps the server's other two.
  if (auto locals = vars->GetLocals(c.Qcguid())) {
    a1 = (*locals)[0];
    if (!QuestIsWeeklyId(q)) {
      a2 = (*locals)[1];
      a3 = (*locals)[2];
    }
  }
  TMBNetwork* n = Network();
  if (!n) return false;
  const bool wentOut = n->ReqUpdateQuestComponent(c.Questid(), c.Qcguid(), c.Qguid(), c.No(),
                                                  done ? "N" : "Y", TMBBalanceSum(c.Cnt(), 1), a1, a2, a3, 0);
  // The mark is set even if the update did not go out. No queue entry can release it then, but
  // OnSessionRestored sees it and asks for the quest list.
  _requestedCompleteComponents.insert(c.Qcguid());
  _sentUpdate(wentOut, c.Qcguid(), UpdateMark::Complete);
  return !done;
}

// Tries to complete the step first and sends a plain argument update only if no completion is
// pending. The result is true for any held step still open to change, even when there is no
// network.
bool TMBQuestContext::UpdateComponentArgument(int64_t qcguid, int32_t argNo, int32_t value) {
  auto it = _cachedComponents.find(qcguid);
  if (it == _cachedComponents.end()) return false;
  const MsgPtr<QuestComponent> c = it->second;
  const int32_t q = FindQuestId(c->Qguid());
  // A done step takes no more changes, except in an achievement that is not completed yet, where
  // counting goes on.
  if (c->Complete() == kQuestDone && !(QuestIsAchievementId(q) && !IsCompleted(q))) return false;
  int32_t args[3] = {c->Arg1(), c->Arg2(), c->Arg3()};
  // Any other number changes nothing, and the arguments go out as held.
  if (argNo >= 1 && argNo <= 3) args[argNo - 1] = value;
  if (CheckAndRequestComponentComplete(qcguid)) return true;
  // A plain update sent now would follow the pending one with the old done flag.
  if (_requestedCompleteComponents.count(qcguid)) return true;
  // Queued without a mark to release, because its reply still takes a place in the order.
  if (TMBNetwork* n = Network())
    _sentUpdate(n->ReqUpdateQuestComponent(c->Questid(), qcguid, c->Qguid(), c->No(), c->Complete(), c->Cnt(),
                                           args[0], args[1], args[2], 0),
                qcguid, UpdateMark::None);
  return true;
}

// Gathers the guids first, so that _nowDoing is not being walked while requests go out.
void TMBQuestContext::CheckCompletes() {
  std::vector<int64_t> ready;
  for (const auto& [id, record] : _nowDoing) {
    const TMBQuestItem* def = QuestDefinition(id);
    if (record && def && def->AutoComplete() && IsAllComponentsCompleted(record->Qguid()))
      ready.push_back(record->Qguid());
  }
  for (int64_t qguid : ready) ReqCompleteQuest(qguid);
}

// Marks by quest id, and only once a network was found; without one the next check can try again.
void TMBQuestContext::ReqCompleteQuest(int64_t qguid) {
  const int32_t q = FindQuestId(qguid);
  if (_requestedCompleteQuests.count(q)) return;
  TMBNetwork* n = Network();
  if (!n) return;
  n->ReqCompleteQuest(qguid);
  _requestedCompleteQuests.insert(q);
}

int32_t TMBQuestContext::GetFinishNowComponentCash(int64_t qcguid) const {
  MsgPtr<QuestComponent> c = FindComponent(qcguid);
  if (!c) return 0;
  const TMBQuestItem* def = QuestDefinition(FindQuestId(c->Qguid()));
  if (!def || c->No() < 1 || c->No() > static_cast<int32_t>(def->Components().size())) return 0;
  return def->Components()[static_cast<size_t>(c->No() - 1)]->FinishNowCash();
}

// Finishes a step for its cash price. The mark ignores repeated calls until the reply, so the
// price is not sent twice. It is separate from the completion mark, so a pending condition update
// does not block this request.
void TMBQuestContext::ReqFinishNowComponent(int64_t qcguid) {
  if (_requestedFinishNowComponents.count(qcguid)) return;
  MsgPtr<QuestComponent> c = FindComponent(qcguid);
  TMBNetwork* n = Network();
  if (!c || !n) return;
  const bool wentOut = n->ReqUpdateQuestComponent(c->Questid(), qcguid, c->Qguid(), c->No(), kQuestDone,
                                                  TMBBalanceSum(c->Cnt(), 1), c->Arg1(), c->Arg2(), c->Arg3(),
                                                  GetFinishNowComponentCash(qcguid));
  _requestedFinishNowComponents.insert(qcguid);
  _sentUpdate(wentOut, qcguid, UpdateMark::FinishNow);
}

int32_t TMBQuestContext::GetFinishNowCash(int64_t qguid) const {
  const int32_t q = FindQuestId(qguid);
  if (q < 0) return 0;
  const TMBQuestItem* def = QuestDefinition(q);
  return def ? def->FinishNowCash() : 0;
}

// Sets no mark, so each call sends a request when there is a network.
void TMBQuestContext::ReqCompleteTimeQuest(int64_t tqguid) {
  if (TMBNetwork* n = Network()) n->ReqCompleteTimeQuest(tqguid);
}

// The first call for a guid sends the request; later ones do nothing until the marks are cleared.
void TMBQuestContext::UpdateQuestComponents(int64_t qguid) {
  if (!_requestedQuestComponentsByQGuid.insert(qguid).second) return;
  if (TMBNetwork* n = Network()) n->ReqGetQuestComponent(qguid);
}

// Drops at most one record from each of the four maps per call, since erasing invalidates the
// iterator and the loop must end there. To clear everything that has run out, call it until it
// returns false.
bool TMBQuestContext::CheckQuestExpired() {
  bool dropped = false;
  for (auto it = _nowDoing.begin(); it != _nowDoing.end(); ++it) {
    // An expiry time of 0 means that a quest never runs out. Time quests have no such exception.
    if (it->second && it->second->ExpireTime() != 0 && CoolTime(it->second->ExpireTime()) <= 0) {
      _nowDoing.erase(it);
      dropped = true;
      break;
    }
  }
  for (auto it = _nowDoingT.begin(); it != _nowDoingT.end(); ++it) {
    if (it->second && CoolTime(it->second->ExpireTime()) <= 0) {
      // The cat must be freed before the erase, as its id comes from the record about to go.
      _onTimeQuestStartRefused(it->second->Catid());
      _nowDoingT.erase(it);
      dropped = true;
      break;
    }
  }
  for (auto it = _completed.begin(); it != _completed.end(); ++it) {
    if (it->second && it->second->ExpireTime() != 0 && CoolTime(it->second->ExpireTime()) <= 0) {
      _completed.erase(it);
      dropped = true;
      break;
    }
  }
  for (auto it = _completedT.begin(); it != _completedT.end(); ++it) {
    if (it->second && CoolTime(it->second->ExpireTime()) <= 0) {
      _completedT.erase(it);
      dropped = true;
      break;
    }
  }
  return dropped;
}

void TMBQuestContext::_sentUpdate(bool wentOut, int64_t qcguid, UpdateMark mark) {
  // One that never went out gets no reply to wait for.
  if (wentOut) _unansweredUpdates.push_back({qcguid, mark});
}

// With updates A and B waiting, the first reply is A's whatever it says, so a refusal releases A's
// mark and leaves B's.
void TMBQuestContext::OnPacketArriving(int32_t replyId) {
  if (replyId != msgid::M_RpyUpdateQuestComponent) return;
  // Cleared first, so a reply that arrives with nothing waiting is not paired with an earlier
  // update.
  _answeredUpdate.reset();
  if (_unansweredUpdates.empty()) return;
  _answeredUpdate = _unansweredUpdates.front();
  _unansweredUpdates.pop_front();
}

void TMBQuestContext::OnPacketReceived(int32_t replyId) {
  // Read and reset on every packet; otherwise one applied reply would hide the refusal in the
  // next.
  const bool applied = replyApplied_;
  replyApplied_ = false;
  std::optional<SentUpdate> answered;
  if (replyId == msgid::M_RpyUpdateQuestComponent) answered = std::exchange(_answeredUpdate, std::nullopt);
  if (applied) return;
  if (replyId == msgid::M_RpyUpdateQuestComponent) {
    // The refused update is the oldest one sent: only its mark goes (the others still await their
    // replies), and the next check asks again for what still holds.
    if (answered && answered->mark == UpdateMark::Complete)
      _requestedCompleteComponents.erase(answered->qcguid);
    if (answered && answered->mark == UpdateMark::FinishNow)
      _requestedFinishNowComponents.erase(answered->qcguid);
  } else if (replyId == msgid::M_RpyCompleteQuest) {
    // A refusal does not say which quest it answers: every mark of its kind goes.
    _requestedCompleteQuests.clear();
  }
}

void TMBQuestContext::OnReconnectStarted() {
  // The marks stay until the server's list tells what was done; the replies will not come.
  _unansweredUpdates.clear();
  _answeredUpdate.reset();
}

void TMBQuestContext::OnSessionRestored() {
  // The restore keeps the quests as held. A request unanswered across the cut may have been done on the
  // server or never seen: only the server's list tells, and asking it clears the marks.
  const bool unanswered = !_requestedQuestComponentsByQGuid.empty() || !_requestedTriggerQuests.empty() ||
                          !_requestedCompleteQuests.empty() || !_requestedFinishNowComponents.empty() ||
                          !_requestedCompleteComponents.empty();
  if (unanswered)
    if (TMBNetwork* n = Network()) n->ReqGetQuestList();
}

void TMBQuestContext::OnQuestListLoadingEnded() {
  _listAwaited = false;
}

// Emptying the queue instead would shift the pairing: with A still on its way and C sent
// afterwards, A's reply would be taken for C's.
void TMBQuestContext::ClearRequestMarks() {
  _requestedQuestComponentsByQGuid.clear();
  _requestedTriggerQuests.clear();
  _requestedCompleteQuests.clear();
  _requestedFinishNowComponents.clear();
  _requestedCompleteComponents.clear();
  // Updates still on their way keep their places in the order of replies, but own no mark now.
  for (SentUpdate& u : _unansweredUpdates) u.mark = UpdateMark::None;
  // The reply being handled has already left the queue, so its entry needs the same treatment.
  if (_answeredUpdate) _answeredUpdate->mark = UpdateMark::None;
}

// Quests that the definitions flag as completed get an entry with a null record: IsCompleted
// answers true for them, while searches by guid must skip them.
void TMBQuestContext::ClearAllQuestContext() {
  _completed.clear();
  _nowDoing.clear();
  _completedT.clear();
  _nowDoingT.clear();
  if (const TMBQuestCollection* c = TMBQuestCollection::instance())
    for (const auto& [id, quest] : c->Quests())
      if (quest->Completed()) _completed[id] = nullptr;
  ClearRequestMarks();
  if (TMBQuestVariables* v = Variables()) {
    // The store's availability follows the scene, not the quest state.
    const bool available = v->Available();
    v->Init();
    v->SetAvailable(available);
  }
}

// ---- lookups ----

bool TMBQuestContext::IsCompleted(int32_t questId) const {
  return _completed.count(questId) || _completedT.count(questId);
}

bool TMBQuestContext::IsNowDoing(int32_t questId) const {
  return _nowDoing.count(questId) || _nowDoingT.count(questId);
}

bool TMBQuestContext::IsTutorial() const {
  for (const auto& [id, record] : _nowDoing)
    if (QuestIsTutorialId(id)) return true;
  return false;
}

// Searches completed quests first and leaves out time quests, whose guids are separate. -1 means
// that no held record has the guid.
int32_t TMBQuestContext::FindQuestId(int64_t qguid) const {
  for (const auto& [id, record] : _completed)
    if (record && record->Qguid() == qguid) return id;
  for (const auto& [id, record] : _nowDoing)
    if (record && record->Qguid() == qguid) return id;
  return -1;
}

// A completed entry without a record falls through to the running quests.
int64_t TMBQuestContext::FindQGuid(int32_t questId) const {
  if (auto it = _completed.find(questId); it != _completed.end() && it->second) return it->second->Qguid();
  if (auto it = _nowDoing.find(questId); it != _nowDoing.end() && it->second) return it->second->Qguid();
  return -1;
}

// Prefers the running record. Null does not prove that the quest is not completed, because entries
// made from the definitions have no record.
MsgPtr<Quest> TMBQuestContext::FindQuestByQuestId(int32_t questId) const {
  if (auto it = _nowDoing.find(questId); it != _nowDoing.end()) return it->second;
  if (auto it = _completed.find(questId); it != _completed.end()) return it->second;
  return nullptr;
}

MsgPtr<Quest> TMBQuestContext::FindQuestByQguid(int64_t qguid) const {
  for (const auto& [id, record] : _nowDoing)
    if (record && record->Qguid() == qguid) return record;
  for (const auto& [id, record] : _completed)
    if (record && record->Qguid() == qguid) return record;
  return nullptr;
}

MsgPtr<TimeQuest> TMBQuestContext::FindTimeQuestByQuestId(int32_t questId) const {
  if (auto it = _nowDoingT.find(questId); it != _nowDoingT.end()) return it->second;
  if (auto it = _completedT.find(questId); it != _completedT.end()) return it->second;
  return nullptr;
}

MsgPtr<TimeQuest> TMBQuestContext::FindTimeQuestByTqguid(int64_t tqguid) const {
  for (const auto& [id, record] : _nowDoingT)
    if (record && record->Tqguid() == tqguid) return record;
  for (const auto& [id, record] : _completedT)
    if (record && record->Tqguid() == tqguid) return record;
  return nullptr;
}

// Returns a shared pointer, so the caller's record outlives its replacement in the cache.
MsgPtr<QuestComponent> TMBQuestContext::FindComponent(int64_t qcguid) const {
  auto it = _cachedComponents.find(qcguid);
  return it == _cachedComponents.end() ? nullptr : it->second;
}

MsgPtr<QuestComponent> TMBQuestContext::FindComponent(int64_t qguid, int32_t no) const {
  for (const auto& [guid, c] : _cachedComponents)
    if (c->Qguid() == qguid && c->No() == no) return c;
  return nullptr;
}

int64_t TMBQuestContext::FindQCGuid(int64_t qguid, int32_t no) const {
  MsgPtr<QuestComponent> c = FindComponent(qguid, no);
  return c ? c->Qcguid() : -1;
}

// A quest with no steps held is not finished: its steps may not have arrived yet.
bool TMBQuestContext::IsAllComponentsCompleted(int64_t qguid) const {
  bool any = false;
  for (const auto& [guid, c] : _cachedComponents) {
    if (c->Qguid() != qguid) continue;
    any = true;
    if (c->Complete() != kQuestDone) return false;
  }
  return any;
}

int32_t TMBQuestContext::NumCompletedComponents(int64_t qguid) const {
  int32_t n = 0;
  for (const auto& [guid, c] : _cachedComponents)
    if (c->Qguid() == qguid && c->Complete() == kQuestDone) ++n;
  return n;
}

// Tells whether the inventory covers what the time quest asks for, not whether the quest is in the
// completed map. One entry must cover a wanted count alone: for 5 wanted, two entries of 3 do not
// do. An empty list is met even without an inventory.
bool TMBQuestContext::IsTimeQuestCompleted(int32_t questId) const {
  MsgPtr<TimeQuest> q = FindTimeQuestByQuestId(questId);
  if (!q) return false;
  TMBGameContextBinder* b = TMBGameContextBinder::Existing();
  TMBGlobalInventory* inventory = b ? b->inventory() : nullptr;
  for (const auto& wanted : q->ItemList()) {
    bool held = false;
    if (inventory)
      for (const auto& item : inventory->Items())
        if (item && item->id == wanted->Itemid() && item->cnt >= wanted->Cnt()) held = true;
    if (!held) return false;
  }
  return true;
}

// Includes the ids marked completed by the definitions, which have no server record behind them.
std::vector<int32_t> TMBQuestContext::Completed() const {
  return QuestKeys(_completed);
}
std::vector<int32_t> TMBQuestContext::NowDoing() const {
  return QuestKeys(_nowDoing);
}
std::vector<int32_t> TMBQuestContext::CompletedT() const {
  return QuestKeys(_completedT);
}
std::vector<int32_t> TMBQuestContext::NowDoingT() const {
  return QuestKeys(_nowDoingT);
}

}  // namespace tmb
