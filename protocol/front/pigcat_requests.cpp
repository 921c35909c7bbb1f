// The pig cat: the own visit's components, its plan, start, feeding, help requests and completion,
// the visited friend's pig cat and its feeding, and the notice that a friend fed the own one.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/state/pigcat_container.h"
#include "engine/log.h"
#include "enums/common.tmb.h"
#include "platform/analytics.h"
#include "protocol/friends.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/house.tmb.h"
#include "protocol/pigcat.tmb.h"

namespace tmb {

namespace {

// A visit asks for at most 18 components; a list far longer is no visit's.
constexpr size_t kMaxComponents = 64;
// The most of one product a component may ask for.
constexpr int32_t kMaxComponentCount = 9999;
constexpr const char* kNpcUserId = "tamblet_npc";

TMBPigCatComponentRecord Record(const PigCatComponent& c) {
  return TMBPigCatComponentRecord{c.Pcguid(),       c.Itemid(), std::clamp(c.Cnt(), 0, kMaxComponentCount),
                                  c.Complete(),     c.Help(),   c.FromKakaoid(),
                                  c.FromNickname(), c.FromUrl()};
}

// A dish the table lacks stays in the list, so that a visit is never judged finished without it; it
// only has no price.
void NoteUnknownDish(const TMBNetworkState& state, const PigCatComponent& c, int32_t replyId) {
  if (!state.KnowsPigCatDish(c.Itemid()))
    engine::Log::Warning("Reply " + std::to_string(replyId) + ": pig-cat component " +
                         std::to_string(c.Pcguid()) + " asks for item " + std::to_string(c.Itemid()) +
                         ", which the pig-cat table lacks; it has no price");
}

// A reply's components, bounded and sorted by pcguid.
template <class List>
std::vector<TMBPigCatComponentRecord> Records(const TMBNetworkState& state, const List& list,
                                              int32_t replyId) {
  std::vector<TMBPigCatComponentRecord> out;
  out.reserve(std::min(list.size(), kMaxComponents));
  for (const auto& c : list) {
    if (out.size() == kMaxComponents) {
      engine::Log::Warning("Reply " + std::to_string(replyId) + " lists more than " +
                           std::to_string(kMaxComponents) + " pig-cat components; the rest are dropped");
      break;
    }
    NoteUnknownDish(state, *c, replyId);
    out.push_back(Record(*c));
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.pcguid < b.pcguid; });
  return out;
}

// A server time or length that is no number reads as none.
double Seconds(double v) {
  return std::isfinite(v) ? v : 0;
}

int32_t Bells(int32_t v) {
  return std::max(v, 0);
}

template <class Builder>
void AddPlan(Builder& b, const std::vector<TMBPigCatComponentEntryReq>& components) {
  for (const TMBPigCatComponentEntryReq& c : components)
    b.AddComponent(PigCatComponent::CreateBuilder().SetItemid(c.itemid).SetCnt(c.count));
}

}  // namespace

// ---- senders ----

void TMBNetwork::ReqGetPigCatComponentlist() {
  Send(msgid::M_ReqGetPigCatComponentlist, *M_ReqGetPigCatComponentlist::CreateBuilder().Build());
}

void TMBNetwork::ReqSettingPigCat(double startTime, double expireTime, int32_t bell,
                                  const std::vector<TMBPigCatComponentEntryReq>& reqComponents) {
  // The game's own non-player account keeps no pig cat.
  if (USERID == kNpcUserId) return;
  auto b = M_ReqSettingPigCat::CreateBuilder();
  b.SetStartTime(startTime).SetExpireTime(expireTime).SetBell(bell);
  AddPlan(b, reqComponents);
  Send(msgid::M_ReqSettingPigCat, *b.Build());
}

void TMBNetwork::ReqStartPigCat(int32_t cash) {
  Send(msgid::M_ReqStartPigCat, *M_ReqStartPigCat::CreateBuilder().SetCash(cash).Build());
}

void TMBNetwork::ReqFeedPigCat(int64_t pcguid, int64_t iguid, int32_t cash) {
  Send(msgid::M_ReqFeedPigCat,
       *M_ReqFeedPigCat::CreateBuilder().SetPcguid(pcguid).SetIguid(iguid).SetCash(cash).Build());
}

void TMBNetwork::ReqHelpPigCat(int64_t pcguid, const std::string& help) {
  Send(msgid::M_ReqHelpPigCat, *M_ReqHelpPigCat::CreateBuilder().SetPcguid(pcguid).SetHelp(help).Build());
}

void TMBNetwork::ReqCompletePigCat(double startTime, double expireTime, int32_t bell,
                                   const std::vector<TMBPigCatComponentEntryReq>& reqComponents) {
  auto b = M_ReqCompletePigCat::CreateBuilder();
  b.SetStartTime(startTime).SetExpireTime(expireTime).SetBell(bell);
  AddPlan(b, reqComponents);
  Send(msgid::M_ReqCompletePigCat, *b.Build());
}

void TMBNetwork::ReqGetFriendPigCat(const std::string& kakaoid) {
  Send(msgid::M_ReqGetFriendPigCat, *M_ReqGetFriendPigCat::CreateBuilder().SetKakaoid(kakaoid).Build());
}

void TMBNetwork::ReqFeedFriendPigCat(const std::string& kakaoid, int64_t pcguid, int32_t itemid, int32_t cnt,
                                     int64_t iguid, int32_t cash) {
  Send(msgid::M_ReqFeedFriendPigCat, *M_ReqFeedFriendPigCat::CreateBuilder()
                                          .SetKakaoid(kakaoid)
                                          .SetPcguid(pcguid)
                                          .SetItemid(itemid)
                                          .SetCnt(cnt)
                                          .SetIguid(iguid)
                                          .SetCash(cash)
                                          .Build());
}

// ---- replies and the notice ----

void TMBNetwork::SetOwnPigCatState(const std::string& pigcatState, std::optional<double> expireTime,
                                   std::optional<int32_t> bell) {
  state->SetPigCatState(pigcatState, expireTime ? std::optional(Seconds(*expireTime)) : std::nullopt,
                        bell ? std::optional(Bells(*bell)) : std::nullopt);
}

void TMBNetwork::_SetPigCatComponentList(const std::vector<TMBPigCatComponentRecord>& components) {
  state->SetPigCatComponents(components);
  if (router) router->evt_PigCatComponentListChanged.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetPigCatComponentlist>& msg) {
  if (Restoring() && router) router->evt_PigcatComponentListRestored.Fire();
  // Whatever the result: a reply without components empties the list.
  _SetPigCatComponentList(Records(*state, msg->ComponentList(), M_RpyGetPigCatComponentlist::MsgFieldNumber));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpySettingPigCat>& msg) {
  if (msg->Result() != M_RpySettingPigCat::Types::Result::RESULT_SUCCESS) return;
  TakeOwnPigCatState(*msg);
  _SetPigCatComponentList(Records(*state, msg->ComponentList(), M_RpySettingPigCat::MsgFieldNumber));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyStartPigCat>& msg) {
  constexpr int32_t id = M_RpyStartPigCat::MsgFieldNumber;
  if (msg->Result() != M_RpyStartPigCat::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(id, static_cast<int32_t>(msg->Result()));
    return;
  }
  TakeOwnPigCatState(*msg);
  _SetPigCatComponentList(Records(*state, msg->ComponentList(), id));
  // Without the balance the gems held stay: a missing field is not a balance of 0.
  const TMBBalanceRecord totals = TMBReplyTotals(*msg);
  if (totals.cash && *totals.cash < state->Cash())
    if (platform::Analytics* analytics = platform::Analytics::Instance())
      analytics->Retention("startPigcatFinishNow");
  state->ApplyBalances(totals);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyFeedPigCat>& msg) {
  constexpr int32_t id = M_RpyFeedPigCat::MsgFieldNumber;
  if (msg->Result() != M_RpyFeedPigCat::Types::Result::RESULT_SUCCESS) return;
  const int32_t cashBefore = state->Cash();
  // The money lands with the feeding show's icon; the gems and bells are the player's at once.
  TMBBalanceRecord purse = TMBReplyTotals(*msg);
  const std::optional<int32_t> money = purse.money;
  purse.money.reset();
  state->ApplyBalances(purse);
  if (msg->HasItem())
    state->UpdateItems(KnownItemRecords(*state, std::vector<const Item*>{&msg->Item()}, id),
                       static_cast<int32_t>(ItemEvent::FeedPigCat));
  const TMBPigCatComponentRecord fed = Record(msg->Component());
  if (msg->HasComponent()) state->RefreshPigCatComponent(fed);
  if (!router) return;
  const int32_t cash = state->Cash();
  router->evt_PigCatFeedSucceeded.Fire(fed.pcguid, money, msg->DeltaMoney(), state->Bell(), msg->DeltaBell(),
                                       cash, TMBBalanceChange(cash, cashBefore));
  router->evt_PigCatComponentListChanged.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyHelpPigCat>& msg) {
  if (msg->Result() != M_RpyHelpPigCat::Types::Result::RESULT_SUCCESS) return;
  if (msg->HasComponent()) state->RefreshPigCatComponent(Record(msg->Component()));
  if (router) router->evt_PigCatComponentListChanged.Fire();
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyCompletePigCat>& msg) {
  constexpr int32_t id = M_RpyCompletePigCat::MsgFieldNumber;
  if (msg->Result() != M_RpyCompletePigCat::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(id, static_cast<int32_t>(msg->Result()));
    return;
  }
  TakeOwnPigCatState(*msg);
  const TMBBalanceRecord totals = TMBReplyTotals(*msg);
  state->ApplyBalances(totals);
  state->FlyPigCatBells(std::clamp(msg->DeltaBell(), 0, kMaxComponentCount * 100), totals.bell);
  if (router) router->evt_PigCatCompleted.Fire();
  _SetPigCatComponentList(Records(*state, msg->ComponentList(), id));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetFriendPigCat>& msg) {
  constexpr int32_t id = M_RpyGetFriendPigCat::MsgFieldNumber;
  if (msg->Result() != M_RpyGetFriendPigCat::Types::Result::RESULT_SUCCESS) return;
  // The state letter, expiry and bells of the reply are not the client's to take: the friend's state
  // comes with the visit.
  if (!state->SetFriendPigCatComponents(msg->Kakaoid(), Records(*state, msg->ComponentList(), id))) {
    engine::Log::Warning("Reply 1314 is for a friend whose pig cat is not held; dropped");
    return;
  }
  if (router) router->evt_PigCatFriendComponentListChanged.Fire(msg->Kakaoid());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyFeedFriendPigCat>& msg) {
  using Result = M_RpyFeedFriendPigCat::Types::Result;
  constexpr int32_t id = M_RpyFeedFriendPigCat::MsgFieldNumber;
  const Result result = msg->Result();
  const std::string& friendId = msg->Kakaoid();
  const TMBPigCatComponentRecord fed = Record(msg->Component());
  // The friend's pig cat may have gone with the house since the request left (another friend's
  // house is shown): the reply's totals and items still stand, only the component has nowhere to go.
  auto refresh = [&] {
    if (msg->HasComponent() && state->RefreshFriendPigCatComponent(friendId, fed)) return true;
    engine::Log::Warning("Reply 1316: no held pig cat of that friend has component " +
                         std::to_string(fed.pcguid) + "; not refreshed");
    return false;
  };
  if (result == Result::RESULT_FAIL_ALREADY_COMPLETED || result == Result::RESULT_FAIL_NOT_HELP) {
    if (refresh() && router) router->evt_PigCatFriendComponentListChanged.Fire(friendId);
    return;
  }
  if (result != Result::RESULT_SUCCESS) return;
  const int32_t cashBefore = state->Cash();
  state->ApplyBalances(TMBReplyTotals(*msg));
  const bool refreshed = refresh();
  const std::vector<TMBItemRecord> items = KnownItemRecords(*state, msg->ItemList(), id);
  if (router) {
    std::vector<const Item*> given;
    given.reserve(msg->ItemList().size());
    for (const auto& i : msg->ItemList())
      if (state->KnowsItem(i->Itemid())) given.push_back(i.get());
    const int32_t cash = state->Cash();
    // Before the items are applied: the feeding show counts what they add against the stacks held.
    router->evt_PigCatFriendFeedSucceeded.Fire(fed.pcguid, state->Money(), msg->DeltaMoney(), state->Bell(),
                                               msg->DeltaBell(), cash, TMBBalanceChange(cash, cashBefore),
                                               given);
  }
  state->UpdateItems(items, static_cast<int32_t>(ItemEvent::FeedPigCat));
  if (refreshed && router) router->evt_PigCatFriendComponentListChanged.Fire(friendId);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfFeedPigCat>& msg) {
  // May come at any time, also while a friend's house is shown; it never changes the totals.
  const TMBPigCatComponentRecord fed = Record(msg->Component());
  if (msg->HasComponent()) state->RefreshPigCatComponent(fed);
  if (!router) return;
  router->evt_PigCatFeedSucceeded.Fire(fed.pcguid, std::nullopt, 0, state->Bell(), 0, state->Cash(), 0);
  router->evt_PigCatComponentListChanged.Fire();
}

}  // namespace tmb
