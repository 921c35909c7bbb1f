// The quest list and the quest component list after log-in; the quest context above keeps them.

#include "enums/common.tmb.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"

namespace tmb {

namespace {

constexpr const char* kComplete = "Y";

}  // namespace

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetQuestlist>& msg) {
  // A restore keeps what the quest context holds, the cats' assignments included.
  if (Restoring()) {
    if (router) router->evt_QuestListRestored.Fire();
    return;
  }
  const std::shared_ptr<TMBQuestPort> context = quests.lock();
  for (const auto& q : msg->QuestList()) {
    if (!context) break;
    if (q->Complete() == kComplete)
      context->_addCompleted(q);
    else
      context->_addNowDoing(q);
  }
  state->ReleaseCatsFromQuests();
  for (const auto& q : msg->TimeQuestList()) {
    if (!context) break;
    if (q->Complete() == kComplete)
      context->_addCompleted(q);
    else
      context->_addNowDoing(q);
  }
  if (msg->HasWeeklyQuestRewardExpireTime())
    state->SetWeeklyQuestRewardExpireTime(msg->WeeklyQuestRewardExpireTime());
  if (msg->Last() > 0 && router) router->evt_QuestListLoadingEnded.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetQuestComponentlist>& msg) {
  if (msg->Result() == GlobalResult::RESULT_GET_START) {
    if (const std::shared_ptr<TMBQuestPort> context = quests.lock()) {
      TMBQuestPort::Components components(msg->ComponentList().begin(), msg->ComponentList().end());
      context->_onComponents(components);
    }
  }
  if (!router) return;
  if (Restoring()) router->evt_QuestComponentRestored.Fire();
  if (msg->Last() > 0) router->evt_QuestListLoadingEnded.Fire();
}

}  // namespace tmb
