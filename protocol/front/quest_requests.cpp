// The quest requests and their replies: starting a quest, a component's progress, completing, time
// quests, the weekly achievement set and its reward. The quest context above decides what is sent
// and keeps what comes back.

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/log.h"
#include "platform/analytics.h"
#include "protocol/friends.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"

namespace tmb {

namespace {

// A sub-record of a reply, shared with the reply that holds it.
template <class R, class M>
MsgPtr<R> QuestShared(const MsgPtr<M>& owner, const R& record) {
  // The pointer aims at the record inside the reply but shares ownership of the whole reply, which
  // therefore lives as long as the context keeps the record. The record must be part of that
  // owner, directly or within one of its lists, or nothing would keep it alive.
  return MsgPtr<R>(owner, &record);
}

// Null has several meanings here: the game is shutting down, there is no context or no cat
// container yet, or the container gave no cat for the id.
TMBCatPropertyPtr QuestHeldCat(int64_t cguid) {
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
  return cats ? cats->GetCatProperty(cguid) : nullptr;
}

// The grants of a completion, in the order appliances, decorations, items, cats. A record the
// client cannot place (an item the tables do not know) is logged and skipped; the rest still apply.
template <class Reply>
void QuestApplyGrants(TMBNetwork& front, const Reply& msg) {
  // Appliances and decorations go one by one through the front's own handlers for such records. A
  // guid of 0 names no object, so that entry is passed over.
  for (const auto& a : msg.ApplianceList()) {
    if (a->Apguid() == 0) continue;
    front.OnNTF_APPLIANCE(*a);
  }
  for (const auto& d : msg.DecorationList()) {
    if (d->Dguid() == 0) continue;
    front.OnNTF_DECORATION(*d);
  }
  // The items are gathered first, so that the state gets them in one update, and no update at all
  // when none is left.
  std::vector<TMBItemRecord> items;
  for (const auto& i : msg.ItemList()) {
    if (!front.state->KnowsItem(i->Itemid())) {
      engine::Log::Warning("quest grant: item " + std::to_string(i->Itemid()) +
                           " is not in the tables; skipped");
      continue;
    }
    items.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), i->Cnt()});
  }
  if (!items.empty()) front.state->UpdateItems(items, static_cast<int32_t>(ItemEvent::CompleteQuest));
  for (const auto& c : msg.CatList()) {
    // Must be read before AddCat, since afterwards the cat would be found either way. For a cat
    // not held before, known is false, the second lookup finds it and the event fires; for one
    // already held, known is true and only its record is passed to AddCat. If the second lookup
    // still finds nothing, no event fires.
    const bool known = QuestHeldCat(c->Cguid()) != nullptr;
    front.state->AddCat(TMBNetworkCatRecord(*c));
    // A cat the quest brings is the player's new cat: its arrival and the candidate's leaving follow.
    if (TMBCatPropertyPtr won = known ? nullptr : QuestHeldCat(c->Cguid()); won)
      if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_GetCatSucceeded.Fire(won.get());
  }
}

// A record a reply hands on must name what it is: without its ids it would be held under id 0 (a quest
// or step of none) while the one asked about stays as it was, its request marked as answered.
bool QuestNamed(bool present, const Quest& q) {
  // The presence of the ids is what is tested, not their values. For a quest both its own guid and
  // the id of its quest kind are required.
  return present && q.HasQguid() && q.HasQuestid();
}
bool QuestNamed(bool present, const TimeQuest& q) {
  return present && q.HasTqguid() && q.HasQuestid();
}
// A step needs its own guid and that of the quest it belongs to; its quest id is not asked for.
bool QuestNamed(bool present, const QuestComponent& c) {
  return present && c.HasQcguid() && c.HasQguid();
}

}  // namespace

// ---- senders ----

void TMBNetwork::ReqStartQuest(int32_t questid, int32_t numComponents, int32_t relativeQuestId) {
  Send(msgid::M_ReqStartQuest, *M_ReqStartQuest::CreateBuilder()
                                    .SetQuestid(questid)
                                    .SetComponentCnt(numComponents)
                                    .SetRelatedQuestid(relativeQuestId)
                                    .Build());
}

// The one sender among these that reports back. LastSendWentOut is asked only after Send has
// returned true, so a true result needs both; on false the caller cannot count the step as
// reported.
bool TMBNetwork::ReqUpdateQuestComponent(int32_t questId, int64_t qcguid, int64_t qguid, int32_t no,
                                         const std::string& complete, int32_t cnt, int32_t arg1, int32_t arg2,
                                         int32_t arg3, int32_t cash) {
  return Send(msgid::M_ReqUpdateQuestComponent, *M_ReqUpdateQuestComponent::CreateBuilder()
                                                     .SetComponent(QuestComponent::CreateBuilder()
                                                                       .SetQuestid(questId)
                                                                       .SetQcguid(qcguid)
                                                                       .SetQguid(qguid)
                                                                       .SetNo(no)
                                                                       .SetComplete(complete)
                                                                       .SetCnt(cnt)
                                                                       .SetArg1(arg1)
                                                                       .SetArg2(arg2)
                                                                       .SetArg3(arg3)
                                                                       .Build())
                                                     .SetCash(cash)
                                                     .Build()) &&
         LastSendWentOut();
}

void TMBNetwork::ReqUpdateQuest(int64_t qguid, int32_t cash) {
  Send(msgid::M_ReqUpdateQuest, *M_ReqUpdateQuest::CreateBuilder().SetQguid(qguid).SetCash(cash).Build());
}

void TMBNetwork::ReqCompleteQuest(int64_t qguid) {
  Send(msgid::M_ReqCompleteQuest, *M_ReqCompleteQuest::CreateBuilder().SetQguid(qguid).Build());
}

// Each pair in items is an item id and its count. catid is the kind of cat, not the guid of a held
// one; the reply to a refused start hands it back to the context to free that cat.
void TMBNetwork::ReqStartTimeQuest(int32_t questid, int32_t catid,
                                   const std::vector<std::pair<int32_t, int32_t>>& items) {
  auto b = M_ReqStartTimeQuest::CreateBuilder();
  b.SetQuestid(questid).SetCatid(catid);
  for (const auto& [itemId, count] : items)
    b.AddItem(TimeQuestItem::CreateBuilder().SetItemid(itemId).SetCnt(count).Build());
  Send(msgid::M_ReqStartTimeQuest, *b.Build());
}

void TMBNetwork::ReqCompleteTimeQuest(int64_t tqguid) {
  Send(msgid::M_ReqCompleteTimeQuest, *M_ReqCompleteTimeQuest::CreateBuilder().SetTqguid(tqguid).Build());
}

// Each proposal becomes a start request of its own inside the set, with a single component
// numbered 1. An info of {12, 3, 0, 10} goes out as quest 12 with arg1 3, arg2 0 and arg3 10: it
// starts at 3, counts no particular id and asks for 10.
void TMBNetwork::ReqStartQuestSet(const std::vector<TMBWeeklyQuestComponentInfo>& infos) {
  auto b = M_ReqStartQuestSet::CreateBuilder();
  for (const TMBWeeklyQuestComponentInfo& info : infos)
    b.AddQuestSet(M_ReqStartQuest::CreateBuilder()
                      .SetQuestid(info.QuestId)
                      .AddComponent(QuestComponent::CreateBuilder()
                                        .SetNo(1)
                                        .SetArg1(info.InitValue)
                                        .SetArg2(info.Lhs)
                                        .SetArg3(info.Rhs)
                                        .Build())
                      .Build());
  Send(msgid::M_ReqStartQuestSet, *b.Build());
}

void TMBNetwork::ReqRewardWeeklyAchievement(const std::vector<int32_t>& questIds) {
  auto b = M_ReqRewardWeeklyAchievement::CreateBuilder();
  // The ids are widened because the message carries them as 64-bit numbers.
  for (int32_t id : questIds) b.AddQuestid(static_cast<int64_t>(id));
  Send(msgid::M_ReqRewardWeeklyAchievement, *b.Build());
}

// ---- replies ----

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyStartQuest>& msg) {
  // A refusal is both shown to the player and sent out as an event with the result code.
  if (msg->Result() != M_RpyStartQuest::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyStartQuest, static_cast<int32_t>(msg->Result()));
    if (TMBGlobalEventRouter* r = GlobalRouter())
      r->evt_QuestStartRefused.Fire(static_cast<int32_t>(msg->Result()));
    return;
  }
  if (!QuestNamed(msg->HasQuest(), msg->Quest())) {
    engine::Log::Warning("A quest start's reply carries no quest; nothing is started");
    return;
  }
  // quests does not keep the context alive. When the context is gone the lock gives null and the
  // started quest is passed to no one.
  if (auto context = quests.lock())
    context->_onStart(QuestShared(msg, msg->Quest()),
                      TMBQuestPort::Components(msg->ComponentList().begin(), msg->ComponentList().end()));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyStartandCompleteQuest>& msg) {
  if (msg->Result() != M_RpyStartandCompleteQuest::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyStartandCompleteQuest, static_cast<int32_t>(msg->Result()));
    return;
  }
  // The grants are applied before the context hears of the completion, the reverse of the order
  // for M_RpyCompleteQuest. The context gets a null reply here, because its parameter takes only
  // that other message type, so it cannot read totals from this one.
  QuestApplyGrants(*this, *msg);
  if (auto context = quests.lock(); context && QuestNamed(msg->HasQuest(), msg->Quest()))
    context->_onComplete(QuestShared(msg, msg->Quest()), nullptr);
  // Of this reply the client takes the money, the decoration points and the hearts.
  using B = TMBBalanceRecord;
  state->ApplyBalances(TMBOnlyTotals(TMBReplyTotals(*msg), &B::money, &B::ecoPoint, &B::heart, &B::maxHeart,
                                     &B::heartTime, &B::heartCoolTime));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateQuestComponent>& msg) {
  // A refusal is neither shown nor passed on, and the balances stay as they are.
  if (msg->Result() != M_RpyUpdateQuestComponent::Types::Result::RESULT_SUCCESS) return;
  // Without its step the reply reaches the context as one unanswered: the step is reported again.
  if (auto context = quests.lock(); context && QuestNamed(msg->HasComponent(), msg->Component()))
    context->_onComponent(QuestShared(msg, msg->Component()));
  // A balance below the one held means gems were spent on finishing the step now.
  const TMBBalanceRecord totals = TMBReplyTotals(*msg);
  // Must be compared before the totals are written. With 50 gems held, a reply of 45 is reported
  // to analytics; a reply of 50, or one without a gem total, is not.
  if (totals.cash && *totals.cash < state->Cash())
    if (platform::Analytics* analytics = platform::Analytics::Instance())
      analytics->Retention("questComponentFinishNow");
  state->ApplyBalances(totals);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateQuest>& msg) {
  if (msg->Result() != M_RpyUpdateQuest::Types::Result::RESULT_SUCCESS) return;
  if (auto context = quests.lock()) context->_onUpdate(QuestShared(msg, msg->Quest()));
  state->ApplyBalances(TMBReplyTotals(*msg));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyCompleteQuest>& msg) {
  using Result = M_RpyCompleteQuest::Types::Result;
  // Checked ahead of the general failure only to show a text of its own; nothing is granted or
  // written in either case.
  if (msg->Result() == Result::RESULT_FAIL_ALREADY_COMPLETED) {
    showErrorMessage(TMBLocalization::Get("@QuestFailAlreadyComplete"), msgid::M_RpyCompleteQuest,
                     static_cast<int32_t>(msg->Result()));
    return;
  }
  if (msg->Result() != Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyCompleteQuest, static_cast<int32_t>(msg->Result()));
    return;
  }
  // This decides only whether the popup and the context are told and whether the list is asked for
  // again. Totals, flags and grants below do not depend on it.
  const bool named = QuestNamed(msg->HasQuest(), msg->Quest());
  if (router && named) router->evt_QuestRewardPopUpShow.Fire(msg->Quest().Questid());
  // The context sees the totals before they are written: the rewards it shows are the differences.
  if (auto context = quests.lock(); context && named)
    context->_onComplete(QuestShared(msg, msg->Quest()), msg.get());
  // Totals the reply leaves out keep the client's values.
  state->ApplyBalances(TMBReplyTotals(*msg));
  // Most flags work is skipped when the reply grants none; otherwise the whole string goes to the
  // state, one character for each flag.
  if (!msg->Flags().empty()) state->AddFlags(msg->Flags());
  QuestApplyGrants(*this, *msg);
  // Which quest was done only the server's list can tell; what the reply pays lands all the same.
  if (!named) ReqGetQuestList();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyStartTimeQuest>& msg) {
  if (msg->Result() != M_RpyStartTimeQuest::Types::Result::RESULT_SUCCESS) {
    // The context is told before the error is shown, so the cat is already free when the message
    // appears.
    if (auto context = quests.lock()) context->_onTimeQuestStartRefused(msg->TimeQuest().Catid());
    showErrorMessage(msgid::M_RpyStartTimeQuest, static_cast<int32_t>(msg->Result()));
    return;
  }
  if (!QuestNamed(msg->HasTimeQuest(), msg->TimeQuest())) {
    engine::Log::Warning("A time quest start's reply carries no time quest; nothing is started");
    return;
  }
  if (auto context = quests.lock()) context->_onStart(QuestShared(msg, msg->TimeQuest()));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyCompleteTimeQuest>& msg) {
  using Result = M_RpyCompleteTimeQuest::Types::Result;
  // These two failures get a plain popup instead of the error message used for the others, and the
  // function ends without touching any total.
  if (msg->Result() == Result::RESULT_FAIL_ALREADY_COMPLETED ||
      msg->Result() == Result::RESULT_FAIL_EXPIRED) {
    const char* key =
        msg->Result() == Result::RESULT_FAIL_EXPIRED ? "@QuestTimeExpired" : "@QuestFailAlreadyComplete";
    if (router)
      router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), TMBLocalization::Get(key),
                                       nullptr, false);
    return;
  }
  if (msg->Result() != Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyCompleteTimeQuest, static_cast<int32_t>(msg->Result()));
    return;
  }
  // The values held before the reply, kept for the reward popup at the end. With 100 money held
  // and a total of 130 in the reply, the popup is given the change from 100 to 130. Taken after
  // ApplyBalances they would show no change.
  const int32_t money = state->Money();
  const int32_t exp = state->Exp(), bell = state->Bell();
  const bool named = QuestNamed(msg->HasTimeQuest(), msg->TimeQuest());
  // Told before the totals are written, as with a completed quest, so the context can still
  // compare the reply with what is held.
  if (auto context = quests.lock(); context && named)
    context->_onComplete(QuestShared(msg, msg->TimeQuest()), msg.get());
  state->ApplyBalances(TMBReplyTotals(*msg));
  // Items the tables lack are left out here without a log entry, unlike in QuestApplyGrants.
  std::vector<TMBItemRecord> items;
  for (const auto& i : msg->ItemList())
    if (state->KnowsItem(i->Itemid())) items.push_back(TMBItemRecord{i->Iguid(), i->Itemid(), i->Cnt()});
  if (!items.empty()) state->UpdateItems(items, static_cast<int32_t>(ItemEvent::CompleteQuest));
  // Which time quest was fed only the server's list can tell; what the reply pays and takes still lands.
  if (!named) {
    // The popup needs the quest's id, so an unnamed time quest ends here, with its totals and
    // items already applied.
    ReqGetQuestList();
    return;
  }
  if (router)
    router->evt_TimeQuestRewardPopUpShow.Fire(
        msg->TimeQuest().Questid(), TMBBalanceChange(state->Money(), money),
        TMBBalanceChange(state->Exp(), exp), TMBBalanceChange(state->Bell(), bell));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyStartQuestSet>& msg) {
  const auto context = quests.lock();
  // Comes before the result check because the context must hear that the set was answered even
  // when it was refused.
  if (context) context->_onWeeklyAchievementsStart();
  // The set's reply is compared with the result values of the single quest start.
  if (msg->Result() != M_RpyStartQuest::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyStartQuestSet, static_cast<int32_t>(msg->Result()));
    return;
  }
  if (!context) return;
  // An entry that names no quest is passed over silently and the others still start. Each quest
  // shares ownership of the whole set's reply, so one quest kept by the context keeps the entire
  // reply in memory.
  for (const auto& element : msg->QuestSetList())
    if (QuestNamed(element->HasQuest(), element->Quest()))
      context->_onStart(
          QuestShared(msg, element->Quest()),
          TMBQuestPort::Components(element->ComponentList().begin(), element->ComponentList().end()));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyRewardWeeklyAchievement>& msg) {
  if (msg->Result() != M_RpyRewardWeeklyAchievement::Types::Result::RESULT_SUCCESS) {
    // Fired before the error is shown, so listeners learn of the refusal as well as the player.
    if (router) router->evt_WeeklyAchievementRewardRejected.Fire();
    showErrorMessage(msgid::M_RpyRewardWeeklyAchievement, static_cast<int32_t>(msg->Result()));
    return;
  }
  using B = TMBBalanceRecord;
  // Only bells, money and gems are taken from this reply.
  state->ApplyBalances(TMBOnlyTotals(TMBReplyTotals(*msg), &B::bell, &B::money, &B::cash));
  if (msg->HasWeeklyQuestRewardExpireTime())
    state->SetWeeklyQuestRewardExpireTime(msg->WeeklyQuestRewardExpireTime());
  // The amounts shown are the gains the reply itself states, not differences between held totals
  // as for a time quest, so this event does not depend on reading balances before they are
  // written.
  if (router)
    router->evt_WeeklyAchievementRewardPopUpShow.Fire(msg->DeltaBell(), msg->DeltaCash(), msg->DeltaMoney());
}

}  // namespace tmb
