// A cat's mini games (start, a won game's reward, the end of the visit) and concerts, alone or in a
// group, with their replies.
//
// A concert's totals are written as its reply comes; its show only presents them.
//
// A won game's totals wait in the mini-game context's result reward until the player leaves the
// mini game; only the hearts are written at once. A won game whose visit is over is written whole. A success
// reply that leaves out a heart field keeps the client's value: an absent field reads as 0, and writing it
// would wipe the hearts.

#include <memory>

#include "core/event_router.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/mini_game_context.h"
#include "protocol/cat.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/front/state_port.h"

namespace tmb {

namespace {

TMBGlobalMiniGameContext* PlayMiniGameContext() {
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  return ctx ? ctx->miniGameContext() : nullptr;
}

}  // namespace

void TMBNetwork::ReqStartGameCat(int64_t cguid, int32_t gameid) {
  startGameCat_ = cguid;
  startGameId_ = gameid;
  Send(msgid::M_ReqStartGameCat,
       *M_ReqStartGameCat::CreateBuilder().SetCguid(cguid).SetGameid(gameid).Build());
}

void TMBNetwork::ReqRewardGameCat(int64_t cguid, int32_t gameid) {
  Send(msgid::M_ReqRewardGameCat,
       *M_ReqRewardGameCat::CreateBuilder().SetCguid(cguid).SetGameid(gameid).Build());
}

void TMBNetwork::ReqEndGameCat(int64_t cguid) {
  Send(msgid::M_ReqEndGameCat, *M_ReqEndGameCat::CreateBuilder().SetCguid(cguid).Build());
}

void TMBNetwork::ReqConcertCat(int64_t cguid) {
  Send(msgid::M_ReqConcertCat, *M_ReqConcertCat::CreateBuilder().SetCguid(cguid).Build());
}

void TMBNetwork::ReqConcertCatAll(const std::vector<std::shared_ptr<TMBCatProperty>>& guids) {
  auto b = M_ReqConcertCatAll::CreateBuilder();
  for (const auto& cat : guids)
    if (cat) b.AddCatsCguid(cat->cuid);
  Send(msgid::M_ReqConcertCatAll, *b.Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyStartGameCat>& msg) {
  const int64_t cguid = msg->HasCguid() ? msg->Cguid() : startGameCat_;
  const int32_t gameid = msg->HasGameid() ? msg->Gameid() : startGameId_;
  if (msg->Result() != M_RpyStartGameCat::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyStartGameCat, static_cast<int32_t>(msg->Result()));
    if (router) router->evt_MiniGameStartRefused.Fire(cguid, gameid);
    return;
  }
  if (router) router->evt_MiniGameStarted.Fire(cguid, gameid);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyRewardGameCat>& msg) {
  using Result = M_RpyRewardGameCat::Types::Result;
  if (msg->Result() == Result::RESULT_FAIL_FULL_COUNT) {
    if (router)
      router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                       TMBLocalization::Get("@CatMiniGameNoticeFullCount"), nullptr, false);
    return;
  }
  if (msg->Result() != Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyRewardGameCat, static_cast<int32_t>(msg->Result()));
    return;
  }
  const TMBBalanceRecord totals = TMBReplyTotals(*msg);
  TMBGlobalMiniGameContext* game = PlayMiniGameContext();
  if (game && game->cuid != 0 && game->cuid == msg->Cguid() && state->PlacedCat(msg->Cguid())) {
    // A total the reply leaves out keeps the one gathered so far; the gains add up over the games.
    const TMBCatRewardInfo& held = game->ResultReward();
    game->AddGameReward(totals, msg->HasCatlev() ? msg->Catlev() : held.catLevel,
                        msg->HasCatexp() ? msg->Catexp() : held.catExp,
                        msg->HasCatGameCnt() ? msg->CatGameCnt() : held.catGameCount, msg->DeltaExp(),
                        msg->DeltaCatexp(), msg->DeltaMoney());
    // The hearts are the player's at once; the rest waits for the visit's end, which shows it.
    state->ApplyBalances(TMBHeartTotals(totals));
  } else {
    // No visit of this cat is under way (it was left before the reply came): no end will show the
    // totals, so they are the player's now rather than lost.
    state->ApplyBalances(totals);
  }
  if (router) router->evt_MiniGameSucceed.Fire(msg->Cguid(), msg->Gameid());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyEndGameCat>& msg) {
  if (msg->Result() != M_RpyEndGameCat::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpyEndGameCat, static_cast<int32_t>(msg->Result()));
    return;
  }
  if (router) router->evt_MiniGameExit.Fire(msg->Cguid());
}

namespace {

// A concert's totals, written when the reply comes: a show plays seconds later, and writing them then
// would put them over newer ones. A field the reply leaves out keeps the client's value.
template <class Reply>
void ApplyConcertTotals(TMBNetworkState& state, const Reply& msg) {
  state.ApplyBalances(TMBReplyTotals(msg));
  state.UpdateItems(KnownItemRecords(state, msg.ItemList(), Reply::MsgFieldNumber),
                    static_cast<int32_t>(ItemEvent::Concert));
}

}  // namespace

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyConcertCat>& msg) {
  // The concert shows judge every result; the totals of a success are the player's at once.
  if (msg->Result() == M_RpyConcertCat::Types::Result::RESULT_SUCCESS) ApplyConcertTotals(*state, *msg);
  if (router) router->evt_NetworkRpyConcertCat.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyConcertCatAll>& msg) {
  if (msg->Result() == M_RpyConcertCatAll::Types::Result::RESULT_SUCCESS) ApplyConcertTotals(*state, *msg);
  if (router) router->evt_NetworkRpyConcertCatAll.Fire(msg.get());
}

}  // namespace tmb
