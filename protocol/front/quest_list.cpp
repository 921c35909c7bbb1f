// The quest list and the quest component list after log-in; the quest context above keeps them.

#include "enums/common.tmb.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"

namespace tmb {

namespace {

constexpr const char* kComplete = "Y";

TMBQuestRecord ToQuestRecord(const Quest& q) {
  return TMBQuestRecord{q.Qguid(), q.Questid(), q.Complete(), q.ExpireTime(), q.RegTime()};
}

TMBTimeQuestRecord ToTimeQuestRecord(const TimeQuest& q) {
  TMBTimeQuestRecord r;
  r.tqguid = q.Tqguid();
  r.questid = q.Questid();
  r.complete = q.Complete();
  r.catid = q.Catid();
  r.expire_time = q.ExpireTime();
  r.reg_time = q.RegTime();
  for (const auto& i : q.ItemList()) r.item.push_back(TMBTimeQuestItemRecord{i->Itemid(), i->Cnt()});
  return r;
}

}  // namespace

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetQuestlist>& msg) {
  // A restore keeps what the quest context holds, the cats' assignments included.
  if (Restoring()) {
    if (router) router->evt_QuestListRestored.Fire();
    return;
  }
  for (const auto& q : msg->QuestList()) state->AddQuest(ToQuestRecord(*q), q->Complete() == kComplete);
  state->ReleaseCatsFromQuests();
  for (const auto& q : msg->TimeQuestList())
    state->AddTimeQuest(ToTimeQuestRecord(*q), q->Complete() == kComplete);
  if (msg->HasWeeklyQuestRewardExpireTime())
    state->SetWeeklyQuestRewardExpireTime(msg->WeeklyQuestRewardExpireTime());
  if (msg->Last() > 0 && router) router->evt_QuestListLoadingEnded.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetQuestComponentlist>& msg) {
  if (msg->Result() == GlobalResult::RESULT_GET_START) {
    std::vector<TMBQuestComponentRecord> components;
    components.reserve(static_cast<size_t>(msg->ComponentCount()));
    for (const auto& c : msg->ComponentList())
      components.push_back(TMBQuestComponentRecord{c->Qcguid(), c->Questid(), c->No(), c->Complete(),
                                                   c->Cnt(), c->Arg1(), c->Arg2(), c->Arg3(), c->Qguid(),
                                                   c->UpdateTime()});
    state->SetQuestComponents(components);
  }
  if (!router) return;
  if (Restoring()) router->evt_QuestComponentRestored.Fire();
  if (msg->Last() > 0) router->evt_QuestListLoadingEnded.Fire();
}

}  // namespace tmb
