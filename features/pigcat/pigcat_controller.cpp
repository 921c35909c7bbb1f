/*
 * Visits run as a cycle of waiting, visiting and planning anew, held in the pig-cat container that
 * the server's replies and this controller both write. Update reads the local state once a frame
 * and starts a due visit, marks a running one failed or finished, or replaces a failed one.
 * Requests that start or plan a visit put the state at WaitResponse, and a state change or the
 * reply's packet event ends that wait. Router events also bring in scene loads, taps and popup
 * turns, which lead to the window openers near the end. Awake must come first, since it finds the
 * router and subscribes.
 */
#include "features/pigcat/pigcat_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/asset_sources.h"
#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/push.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/friend_property.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/records.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "enums/common.tmb.h"
#include "features/pigcat/pigcat_tree.h"
#include "features/pigcat/pigcat_windows.h"
#include "features/rewards/popup_event.h"
#include "protocol/front/network.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "ui/windows/framework/window_base.h"

namespace tmb {

namespace pigcat_ctl {

// Set in Awake and emptied in OnDestroy, so Instance() gives null outside that span.
engine::ObjectRef<TMBControllerPigcat> instance_;

// Null while the binder shuts down or before it exists. Pause, quit and event handlers can run at
// such moments, so every caller tests the result before use.
TMBGlobalPigCatContainer* PigCats() {
  TMBGameContextBinder* c =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  return c ? c->pigcatContainer() : nullptr;
}

float Constant(const char* key) {
  return TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat(key);
}

// The cool time between visits as the cats' skill shortens it.
float AdjustedCoolTime(float cool) {
  float adj = cool;
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  // Without a skill container the cool time comes back unchanged, which makes the later cool / adj
  // factor 1.
  if (TMBGlobalCatSkillContainer* skills = c ? c->catSkillContainer() : nullptr)
    skills->ApplySkillValue(PASSIVE_PIGCAT_COOLTIME_PER, adj);
  return adj;
}

// Only the item and the count of each part go into the request; whatever else an entry holds, such
// as its feeding progress, stays behind.
std::vector<TMBPigCatComponentEntryReq> Plan(const TMBPigCatQuestInfo& q) {
  std::vector<TMBPigCatComponentEntryReq> out;
  out.reserve(q.ComponentEntries.size());
  for (const TMBPigCatComponentEntry& e : q.ComponentEntries) out.push_back({e.itemid, e.count});
  return out;
}

// The bells a part of a plan earns at the table's rate, reckoned in single precision as the server
// reckons them; the rate is the synced table's, so the bells are held to what 32 bits carry.
int32_t PartBells(double bell, int32_t part) {
  const double raw = bell * part;
  if (std::isnan(raw)) return 0;
  // Narrowing to float before rounding up matters: a double product of 3.0000000000000004 becomes
  // 3 and stays 3, where rounding the double up would give 4. A plain case is a rate of 2.5 with 3
  // parts: 7.5, so 8 bells. NaN has to be sorted out earlier, because clamp does not catch it.
  const float bells = std::ceil(static_cast<float>(std::clamp(raw, -3e9, 3e9)));
  return TMBWhole32(bells);
}

bool AllFed(const std::vector<TMBPigCatComponentEntry>& list) {
  // all_of is true for an empty list, so the emptiness test keeps a visit without entries from
  // counting as fed.
  return !list.empty() && std::all_of(list.begin(), list.end(), [](const auto& e) { return e.IsComplete(); });
}

}  // namespace pigcat_ctl

TMBControllerPigcat* TMBControllerPigcat::Instance() {
  return pigcat_ctl::instance_.get();
}

// A copy takes the two scene references alone. Its subscriptions, wait, retry count and random
// generator start from their defaults, and it subscribes in its own Awake.
TMBControllerPigcat::TMBControllerPigcat(const TMBControllerPigcat& o)
    : engine::ComponentOf<TMBControllerPigcat>(o), pigcatCtrl(o.pigcatCtrl), uiPlaceHolder(o.uiPlaceHolder) {}

void TMBControllerPigcat::Awake() {
  _router = GlobalRouter();
  pigcat_ctl::instance_ = this;
  // Update stays idle from here until evt_SceneLoadingEnded clears the flag.
  _isNowSceneLoading = true;
  Subscribe();
}

void TMBControllerPigcat::Start() {
  _isMyScene = state::OwnSceneShown();
}

void TMBControllerPigcat::Subscribe() {
  if (!_router) return;
  TMBGlobalEventRouter& r = *_router;
  using C = TMBControllerPigcat;
  subscriptions_.On(r.evt_UnlockTreeEffectFinished, this, &C::OnUnlockTreeEffectFinished)
      .On(r.evt_PigCatTouched, this, &C::OnPigCatTouched)
      .On(r.evt_PigCatStateChanged, this, &C::OnPigCatStateChanged)
      .On(r.evt_SceneLoadingStarted, this, &C::OnSceneLoadStarted)
      .On(r.evt_SceneLoadingEnded, this, &C::OnSceneLoadingEnded)
      .On(r.evt_PigCatOpenUI, this, &C::OpenPigCat)
      .On(r.evt_PopupEventStarted, this, &C::OnPopupEventStarted)
      .On(r.evt_PigCatComponentListChanged, this, &C::OnPigCatComponentListChanged)
      .On(r.evt_NetworkPacketReceived, this, &C::OnNetworkPacketReceived)
      .On(r.evt_PigCatFeedSucceeded, this, &C::OnPigCatFeedSucceeded);
}

void TMBControllerPigcat::OnPigCatFeedSucceeded(int64_t, const std::optional<int32_t>& money, int32_t,
                                                int32_t, int32_t, int32_t, int32_t) {
  // The money waits for the feeding show's coin; with the list's window gone no show plays.
  if (!TMBUIPigCatUI::FeedTaken()) pigcat_ui::LandFeedMoney(money);
}

void TMBControllerPigcat::OnDestroy() {
  subscriptions_.Clear();
  _router = nullptr;
  // Another controller may have woken and taken the slot meanwhile; its reference must survive
  // this one's end.
  if (pigcat_ctl::instance_.get() == this) pigcat_ctl::instance_ = nullptr;
}

void TMBControllerPigcat::OnApplicationPause(bool paused) {
  if (paused) {
    RegisterPigCatPushNotification();
    return;
  }
  // Friends may have fed the pig cat meanwhile.
  if (TMBNetwork* n = ExistingNetwork()) n->ReqGetPigCatComponentlist();
}

void TMBControllerPigcat::OnApplicationQuit() {
  RegisterPigCatPushNotification();
}

// ---- plans ----

bool TMBControllerPigcat::IsProductUnderLevel(int32_t itemid, int32_t level) {
  const TMBProductMetaData* p = TMBMetaDataBinder::instance().itemMetaData().GetProductData(itemid);
  // The limit level itself is enough: with limitLevel 10, level 10 passes and level 9 does not. An
  // unknown item never passes.
  return p && level >= p->limitLevel;
}

bool TMBControllerPigcat::IsProductFromFarm(int32_t itemid, int32_t farmid) {
  const TMBProductMetaData* p = TMBMetaDataBinder::instance().itemMetaData().GetProductData(itemid);
  return p && p->farm == farmid;
}

// Picks one farm, draws up to two of its products for each of three grades, splits every product
// into parts and adds up the bells. The container is written at the very end, so an early return
// leaves the previous plan whole.
bool TMBControllerPigcat::GenerateNextPigCatList(bool calculateStartTime) {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalFurnitureContainer* furniture = ctx ? ctx->furnitureContainer() : nullptr;
  const TMBGlobalUserInfo* user = GlobalUserInfo();
  if (!pig || !furniture || !user) return false;
  const std::vector<TMBFurniturePropertyPtr>& farms = furniture->GetFurnitureProperties(FURNITURE_TYPE_FARM);
  if (farms.empty()) return false;
  const float visit = pigcat_ctl::Constant("DEFAULT_PIGCAT_EXPIRE_TIME");
  const float cool = pigcat_ctl::Constant("DEFAULT_PIGCAT_COOL_TIME");
  const float adj = pigcat_ctl::AdjustedCoolTime(cool);
  // The catch-up walks below need both lengths positive to end.
  if (!(visit > 0) || !(adj > 0) || !(cool > 0)) {
    engine::Log::Warning("The pig cat's cool time or visit length is not positive; no plan");
    return false;
  }
  auto next = [this](int32_t a, int32_t b) {
    // The upper bound b is left out, and b must be greater than a. The empty checks on the farms
    // and the candidates keep that rule for the index draws.
    return std::uniform_int_distribution<int32_t>(a, b - 1)(random_);
  };
  const int32_t level = user->MyInfo.Level();
  const int32_t farmId = farms[static_cast<size_t>(next(0, static_cast<int32_t>(farms.size())))]->id;
  // Each grade asks for one or two products, so a plan holds at most six products and eighteen
  // entries.
  const int32_t counts[3] = {next(1, 3), next(1, 3), next(1, 3)};
  const auto& rows = TMBMetaDataBinder::instance().pigCatMetaData().Data();
  std::vector<const TMBPigCatGenMetaData*> chosen;
  for (int32_t grade = 0; grade < 3; ++grade)
    for (int32_t n = 0; n < counts[grade]; ++n) {
      // Built afresh for every draw, since a product already chosen, in whatever grade or row, may
      // not be chosen again.
      std::vector<const TMBPigCatGenMetaData*> candidates;
      for (const TMBPigCatGenMetaData& row : rows) {
        if (static_cast<int32_t>(row.grade) != grade) continue;
        if (!IsProductFromFarm(row.item_id, farmId) || !IsProductUnderLevel(row.item_id, level)) continue;
        if (std::any_of(chosen.begin(), chosen.end(),
                        [&](const auto* c) { return c->item_id == row.item_id; }))
          continue;
        candidates.push_back(&row);
      }
      // A grade with too few products for this farm and level gives fewer than its count instead
      // of failing the plan.
      if (candidates.empty()) continue;
      chosen.push_back(candidates[static_cast<size_t>(next(0, static_cast<int32_t>(candidates.size())))]);
    }
  auto quest = std::make_shared<TMBPigCatQuestInfo>();
  for (const TMBPigCatGenMetaData* row : chosen) {
    // Drawn up to the table's maximum itself: one past it does not fit 32 bits at the top.
    const int32_t total =
        std::uniform_int_distribution<int32_t>(row->cnt_min, std::max(row->cnt_min, row->cnt_max))(random_);
    // The last part takes the remainder: a total of 11 becomes 3, 3 and 5. A total of 2 becomes 0,
    // 0 and 2, and the zero parts are dropped below, leaving one entry.
    for (int32_t part : {total / 3, total / 3, total / 3 + total % 3}) {
      if (part <= 0) continue;
      TMBPigCatComponentEntry e;
      e.itemid = row->item_id;
      e.count = part;
      quest->ComponentEntries.push_back(std::move(e));
      // Bells are rounded up part by part, not over the product's total: three parts of 3 at 2.5
      // earn 8 each, 24 together, while 9 at once would earn 23. Adding up totals instead would
      // change the sum sent to the server.
      quest->Bells = TMBBalanceSum(quest->Bells, pigcat_ctl::PartBells(row->bell, part));
    }
  }
  double start = 0;
  if (calculateStartTime) {
    const double r = pig->RemainingTime();
    // A remaining time at or below zero tells how long ago the visit fell due. When it is still
    // ahead, the walk starts at 0 and yields one full cool time.
    double t = r <= 0 ? r : 0;
    // Whole cool-and-visit cycles that passed unseen are skipped at once.
    const double cycle = static_cast<double>(adj) + visit;
    // Leaves t less than one cycle before zero, or exactly one. With visit 300 and adj 600, t =
    // -2000 gains two cycles of 900 and becomes -200, where walking step by step would also
    // arrive.
    if (t < -cycle) t += std::ceil((-cycle - t) / cycle) * cycle;
    for (;;) {
      t += adj;
      if (t >= 0) {
        // The clock lies in a wait. What is left of the shortened wait is scaled back to the
        // table's length: with cool 1200, adj 600 and visit 300, t = -100 becomes 500 and the
        // start is 1000.
        start = t * static_cast<double>(cool / adj);
        break;
      }
      t += visit;
      if (t >= 0) {
        // The clock lies inside a visit, so the start is zero or negative, telling how long ago it
        // began. With the same lengths t = -700 becomes -100, then 200, and the start is -100 with
        // 200 of the visit left.
        start = t - visit;
        break;
      }
    }
  }
  quest->StartTime = start;
  quest->Duration = visit;
  quest->GenerationTime = static_cast<float>(TMBClock::GetSystemTime());
  pig->NextQuest = quest;
  // CurrentQuest is a copy of its own, not a second pointer to NextQuest. ReqComplete relies on
  // this to put one back without the other, and PigCatStart has to set the start time in both.
  pig->CurrentQuest = *quest;
  return true;
}

bool TMBControllerPigcat::ReqSettingPigCat() {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  TMBNetwork* network = ExistingNetwork();
  if (!pig || !pig->NextQuest || !network) return false;
  // No reward known from the server yet, as before the very first visit: the visit comes at once.
  const double start = pig->RewardBellMax == 0 ? 1 : pig->NextQuest->StartTime;
  network->ReqSettingPigCat(start, pig->NextQuest->Duration, pig->NextQuest->Bells,
                            pigcat_ctl::Plan(*pig->NextQuest));
  // Tells about the latest send, so it must be read before another request is made.
  return network->LastSendWentOut();
}

void TMBControllerPigcat::ReqComplete() {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  TMBNetwork* network = ExistingNetwork();
  // This check also keeps a second call from asking for the reward once the state has moved on.
  if (!pig || !network || pig->State() != TMBPigCatState::Finished) return;
  // The next visit's plan goes with the request only: until the server's reply brings it, the fed
  // visit stays on screen, also when the completion is refused or never goes out.
  const TMBPigCatQuestInfo finished = pig->CurrentQuest;
  const bool planned = GenerateNextPigCatList(true);
  // Put back before the result is tested, so that CurrentQuest is the finished visit's on both
  // paths.
  pig->CurrentQuest = finished;
  if (!planned) return;
  // The bells named are the finished visit's, not the next one's.
  network->ReqCompletePigCat(pig->NextQuest->StartTime, pig->NextQuest->Duration, pig->RewardBellMax,
                             pigcat_ctl::Plan(*pig->NextQuest));
}

void TMBControllerPigcat::firstStartPigCat() {
  if (GenerateNextPigCatList(false)) ReqSettingPigCat();
}

bool TMBControllerPigcat::PigCatStart() {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  TMBNetwork* network = ExistingNetwork();
  if (!pig || !network || pig->State() != TMBPigCatState::Waiting) return false;
  double r = pig->RemainingTime();
  if (r > 0) return false;
  const double visit = pigcat_ctl::Constant("DEFAULT_PIGCAT_EXPIRE_TIME");
  const double cool = pigcat_ctl::Constant("DEFAULT_PIGCAT_COOL_TIME");
  const double adj = pigcat_ctl::AdjustedCoolTime(static_cast<float>(cool));
  // The visit is still running by the clock, so the plan the container already holds is simply
  // started. From here on r counts from the moment the visit fell due.
  if (r > -visit) {
    network->ReqStartPigCat(0);
    return network->LastSendWentOut();
  }
  // Cycles of no length would keep the walk from ending.
  if (!(visit > 0) || !(adj > 0)) return false;
  // The whole visit went by unseen: walk on through the missed cycles to the one the clock is in.
  const double cycle = visit + adj;
  // Skips whole cycles but stays at or before the end of a missed visit, which the loop expects.
  // With visit 300 and adj 600, r = -2500 gains two cycles of 900 and becomes -700.
  if (r <= -visit - cycle) r += (std::floor((-visit - cycle - r) / cycle) + 1) * cycle;
  double start = 0;
  for (;;) {
    r += visit;
    if (r > -adj) {
      // After adding the visit, r tells how long ago it ended. Going on from -700 it is -400, so
      // 200 of the 600 wait are left, and with a cool time of 1200 the start becomes 400.
      start = (r + adj) * static_cast<double>(static_cast<float>(cool) / static_cast<float>(adj));
      break;
    }
    r += adj;
    if (r > -visit) {
      // The next visit has begun already, and the negative start tells how long ago. With the same
      // lengths r = -1000 becomes -700, then -100, which lies within the 300 of a visit.
      start = r;
      break;
    }
  }
  if (!GenerateNextPigCatList(false)) return false;
  // Set after planning, because GenerateNextPigCatList replaces the quest and leaves its start at
  // 0.
  pig->NextQuest->StartTime = start;
  pig->CurrentQuest.StartTime = start;
  return ReqSettingPigCat();
}

// ---- waiting for the server ----

bool TMBControllerPigcat::MayTry() const {
  // Refusals raise the count and also set the delay; a request that did not go out sets the delay
  // alone, so it never uses up the tries.
  return retries_ < MaxRetries && TMBClock::GetSystemTime() >= nextTryAt_;
}

void TMBControllerPigcat::AwaitReply(int32_t replyId, TMBPigCatState from) {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  if (!pig) return;
  // Stored before the state changes, so that whoever hears of the change finds the wait complete.
  // Call this after the request went out, or no reply will end the wait.
  waitingReply_ = replyId;
  waitFrom_ = from;
  pig->SetLocalState(TMBPigCatState::WaitResponse);
}

void TMBControllerPigcat::EndWait(bool refused) {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  const TMBPigCatState from = waitFrom_;
  // Cleared before the state is put back. Otherwise OnPigCatStateChanged could take the return to
  // the old state for one the server brought and reset retries_, and MaxRetries would never be
  // reached.
  waitingReply_ = 0;
  if (refused) {
    ++retries_;
    nextTryAt_ = TMBClock::GetSystemTime() + RetrySeconds;
    if (retries_ >= MaxRetries)
      engine::Log::Warning("The server refused the pig cat's start or plan " + std::to_string(retries_) +
                           " times; tried again at the next scene load");
  } else {
    retries_ = 0;
  }
  // A state that has already moved on is newer than the remembered one and is left alone.
  if (pig && pig->LocalState() == TMBPigCatState::WaitResponse) pig->SetLocalState(from);
}

void TMBControllerPigcat::OnNetworkPacketReceived(int32_t id) {
  // Zero means that no reply is awaited. The test below relies on the reply having been applied to
  // the container before this event arrives.
  if (waitingReply_ == 0 || id != waitingReply_) return;
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  // A reply that brought a state has left WaitResponse already; one still waiting was refused.
  EndWait(pig && pig->LocalState() == TMBPigCatState::WaitResponse);
}

void TMBControllerPigcat::Replan(bool calculateStartTime) {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  if (!pig || !MayTry()) return;
  // Read before anything is sent, as AwaitReply overwrites the local state with WaitResponse.
  const TMBPigCatState from = pig->LocalState();
  if (!GenerateNextPigCatList(calculateStartTime)) return;
  if (ReqSettingPigCat()) {
    AwaitReply(M_RpySettingPigCat::MsgFieldNumber, from);
  } else {
    // Nothing went out: tried again a little later.
    nextTryAt_ = TMBClock::GetSystemTime() + RetrySeconds;
  }
}

// ---- once a frame ----

void TMBControllerPigcat::Update() {
  // On a friend's tree or during a load nothing is judged. While the component list is awaited the
  // held one may lack what friends have fed, and a visit could be judged on old counts.
  if (!_isMyScene || _isNowSceneLoading || _isWaitingComponentList) return;
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  if (!pig) return;
  switch (pig->LocalState()) {
    case TMBPigCatState::Waiting:
      if (pig->RemainingTime() <= 0 && MayTry()) {
        const double r = pig->RemainingTime();
        const double visit = pigcat_ctl::Constant("DEFAULT_PIGCAT_EXPIRE_TIME");
        if (PigCatStart()) {
          // Must follow the same split as PigCatStart, which sends a start request within the
          // visit's length and a new plan after it. With the wrong id the reply would go unnoticed
          // and the wait would not end through it.
          AwaitReply(r > -visit ? M_RpyStartPigCat::MsgFieldNumber : M_RpySettingPigCat::MsgFieldNumber,
                     TMBPigCatState::Waiting);
        } else {
          nextTryAt_ = TMBClock::GetSystemTime() + RetrySeconds;
        }
      }
      break;
    case TMBPigCatState::Started:
      // Running out is tested first, so a visit that is both over and fully fed in the same frame
      // becomes Failed.
      if (state::CoolTime(pig->LocalExpireTime()) <= 0)
        pig->SetLocalState(TMBPigCatState::Failed);
      else if (pigcat_ctl::AllFed(pig->CurrentQuest.ComponentEntries))
        pig->SetLocalState(TMBPigCatState::Finished);
      break;
    case TMBPigCatState::Failed:
      // Also a failure after a plan made earlier in the run is planned anew; WaitResponse holds a
      // second plan back until the reply.
      Replan(true);
      break;
    default:
      break;
  }
}

// ---- scenes and events ----

void TMBControllerPigcat::OnSceneLoadStarted() {
  _isNowSceneLoading = true;
  _isMyScene = state::OwnSceneShown();
}

void TMBControllerPigcat::OnSceneLoadingEnded() {
  _isNowSceneLoading = false;
  _isMyScene = state::OwnSceneShown();
  // Each scene load gives a fresh set of tries, also after MaxRetries refusals.
  retries_ = 0;
  nextTryAt_ = 0;
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  if (!pig) return;
  const TMBPigCatState state = pig->State();
  if ((state == TMBPigCatState::Started && state::CoolTime(pig->LocalExpireTime()) > 0) ||
      state == TMBPigCatState::Finished) {
    if (TMBNetwork* n = ExistingNetwork()) {
      n->ReqGetPigCatComponentlist();
      // Waits only when the request really went out; without a reply to come, nothing would clear
      // the flag and Update would stand still.
      _isWaitingComponentList = n->LastSendWentOut();
    }
  }
  TMBPigCatControl* control = pigcatCtrl.get();
  if (_isMyScene) {
    if (control) control->SetInitialState(pig->LocalState());
    // A failed visit is planned anew by the per-frame step.
  } else {
    const std::string owner = GlobalUserInfo() ? GlobalUserInfo()->SceneInfo.KakaoId() : std::string();
    TMBFriendPigCatInfo* info = GetCurrentFriendPigCatInfo();
    // A friend's pig cat is shown only for a real player's tree with a known visit that has time
    // left. An NPC's tree, a missing entry or an expired visit stays at Unavailable.
    TMBPigCatState shown = TMBPigCatState::Unavailable;
    if (!TMBFriendProperty::IsNPC(owner) && info && state::CoolTime(info->expireTime) > 0)
      shown = info->State;
    if (control) control->SetInitialState(shown);
  }
  // The first plan ever is made here when the start condition already holds; if it comes to hold
  // while the scene is open, OnUnlockTreeEffectFinished does the same. No earlier visit exists to
  // reckon from, hence false.
  if (_isMyScene && pig->LocalState() == TMBPigCatState::Unavailable &&
      TMBGlobalPigCatContainer::PigCatStartCondition())
    Replan(false);
}

void TMBControllerPigcat::OnUnlockTreeEffectFinished() {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  if (!_isMyScene || !pig || pig->LocalState() != TMBPigCatState::Unavailable) return;
  if (TMBGlobalPigCatContainer::PigCatStartCondition()) Replan(false);
}

void TMBControllerPigcat::OnPigCatStateChanged(TMBPigCatState state) {
  // A state the server brought ends the wait for it.
  if (waitingReply_ != 0 && state != TMBPigCatState::WaitResponse) {
    // The packet event of the same reply then finds no wait and returns, so EndWait does not run
    // for it.
    waitingReply_ = 0;
    retries_ = 0;
  }
}

void TMBControllerPigcat::OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>&) {
  // Takes the turn that OpenPigCat queued. If the state changed while it was queued, no window
  // opens that could end the event, so the close is fired here.
  if (type == TMBPopupEvent_Type::PigCatFail && !ShowPigCatWaitingUI() && _router)
    _router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::PigCatFail);
}

TMBFriendPigCatInfo* TMBControllerPigcat::GetCurrentFriendPigCatInfo() const {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  if (!pig || !u) return nullptr;
  auto it = pig->FriendPigCatInfos.find(u->SceneInfo.KakaoId());
  // The container keeps ownership, so use the pointer at once and do not store it. Null means that
  // nothing is known of this friend's pig cat.
  return it == pig->FriendPigCatInfos.end() ? nullptr : it->second.get();
}

void TMBControllerPigcat::OpenPigCat() {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  if (!pig) return;
  // Asks for the scene anew instead of using _isMyScene, which is refreshed only at Start and
  // around scene loads.
  if (state::OwnSceneShown()) {
    switch (pig->LocalState()) {
      case TMBPigCatState::Unavailable:
        if (_router)
          _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                            TMBLocalization::Get("@PigCatServiceUnavailable"), nullptr,
                                            false);
        break;
      case TMBPigCatState::Started:
      case TMBPigCatState::Finished:
        ShowPigCatUI();
        break;
      // Waiting, Failed and WaitResponse come here. The waiting window goes through the popup
      // queue and opens when OnPopupEventStarted gets its turn.
      default:
        if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
          queue->AddEvent(TMBPopupEvent(TMBPopupEvent_Type::PigCatFail));
        break;
    }
    return;
  }
  TMBFriendPigCatInfo* info = GetCurrentFriendPigCatInfo();
  if (!info) return;
  // A started visit needs time left, while a finished one opens whatever its expiry.
  if ((info->State == TMBPigCatState::Started && state::CoolTime(info->expireTime) > 0) ||
      info->State == TMBPigCatState::Finished)
    ShowPigCatFriendUI();
}

// ---- windows ----

engine::SceneObject* TMBControllerPigcat::OpenWindow(const char* path, bool handControl) {
  engine::SceneObject* w = TMBAssetSources::CreateUIPrefab(path);
  if (!w) {
    engine::Log::Warning(std::string("The pig cat's window ") + path + " could not be made");
    return nullptr;
  }
  engine::SceneObject* parent = uiPlaceHolder.get();
  if (!parent)
    if (TMBUIBinder* ui = TMBUIBinder::Existing())
      if (engine::Camera* cam = ui->camera()) parent = &cam->object();
  // With neither a placeholder nor an interface camera the window is still opened, without a
  // parent.
  if (parent) w->transform().SetParent(&parent->transform(), false);
  w->transform().set_local_position(engine::Vector3::zero());
  w->transform().set_local_scale(engine::Vector3::one());
  // Handed over before the opening animation starts, so the window has its pig cat from the first
  // moment. Windows without a TMBUIPigCatUI component are passed over.
  if (handControl)
    if (auto* window = w->GetComponent<TMBUIPigCatUI>()) window->pigcatCtrl = pigcatCtrl;
  TMBUIOpenCloseAnimation::Open(w);
  return w;
}

engine::SceneObject* TMBControllerPigcat::ShowPigCatUI() {
  return OpenWindow(mainUIPrefabPath, true);
}

engine::SceneObject* TMBControllerPigcat::ShowPigCatFriendUI() {
  TMBFriendPigCatInfo* info = GetCurrentFriendPigCatInfo();
  // Checks the state again, as this method is public, but leaves the expiry to OpenPigCat.
  if (!info || (info->State != TMBPigCatState::Started && info->State != TMBPigCatState::Finished))
    return nullptr;
  TMBGlobalUtil::ZoomOut();
  return OpenWindow(friendUIPrefabPath, true);
}

engine::SceneObject* TMBControllerPigcat::ShowPigCatSuccessUI() {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  // The zoom and the success animation play even when the state then keeps the window from opening
  // and null is returned.
  TMBGlobalUtil::ZoomOut();
  if (TMBPigCatControl* control = pigcatCtrl.get()) control->SuccessAnimation();
  if (!pig || pig->State() != TMBPigCatState::Finished) return nullptr;
  return OpenWindow(successUIPrefabPath, false);
}

engine::SceneObject* TMBControllerPigcat::ShowPigCatWaitingUI() {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  if (!pig) return nullptr;
  const TMBPigCatState s = pig->State();
  // Null for every other state, which OnPopupEventStarted takes as the sign to close the event.
  if (s != TMBPigCatState::Failed && s != TMBPigCatState::Waiting && s != TMBPigCatState::WaitResponse)
    return nullptr;
  return OpenWindow(failureUIPrefabPath, false);
}

// ---- reminders ----

void TMBControllerPigcat::RegisterPigCatPushNotification() {
  TMBGlobalPigCatContainer* pig = pigcat_ctl::PigCats();
  TMBClientPush* push = TMBClientPush::instance();
  if (!pig || !push) return;
  // The own pig cat's, whatever tree is shown; the server's expiry may lie past 32 bits of seconds.
  const double left = state::CoolTime(pig->LocalExpireTime());
  // Only a coming visit and a running one have a moment worth a reminder; the other states request
  // none.
  switch (pig->LocalState()) {
    case TMBPigCatState::Waiting:
      push->Request(TMBClientPush::Type::PigCatVisit, 1, state::CountdownSeconds(left),
                    TMBLocalization::Get("@PushNotificationMessage_PigCatVisit"));
      break;
    case TMBPigCatState::Started:
      // Falls 3600 seconds before the visit ends: with 7200 left it is due in 3600. With less than
      // an hour left the value handed to CountdownSeconds is negative.
      push->Request(TMBClientPush::Type::PigCatLeave, 2, state::CountdownSeconds(left - 3600),
                    TMBLocalization::Get("@PushNotificationMessage_PigCatLeave"));
      break;
    default:
      break;
  }
}

}  // namespace tmb
