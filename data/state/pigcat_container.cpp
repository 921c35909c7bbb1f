/*
 * Keeps the player's own pig cat next to those of visited friends and picks between them by whose
 * scene is shown. During a visit, state, expiry and progress are read from that friend's entry in
 * FriendPigCatInfos, otherwise from the own fields. SetPigCatState and SetLocalState write the own
 * fields even during a visit, and only SetLocalState fires the state event.
 */
#include "data/state/pigcat_container.h"

#include <cmath>
#include <limits>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/state/world_links.h"
#include "data/tables/meta_data_binder.h"
#include "engine/log.h"

namespace tmb {

std::optional<int32_t> TMBPigCatComponentEntry::gemRequired() const {
  for (const auto& row : state::Tables().pigCatMetaData().Data())
    if (row.item_id == itemid) {
      // The whole count is priced before rounding up: 3 pieces at 0.5 make 1.5, so 2 gems.
      const double price = std::ceil(row.cash * static_cast<double>(count));
      // Checked before the cast, since converting a double outside int32 is undefined; the negated
      // comparison also turns away NaN.
      if (!(price >= 0) || price > std::numeric_limits<int32_t>::max()) return std::nullopt;
      return static_cast<int32_t>(price);
    }
  engine::Log::Warning("pigcat itemid not found.: " + std::to_string(itemid));
  return std::nullopt;
}

void TMBGlobalPigCatContainer::Awake() {
  router = GlobalRouter();
}

bool TMBGlobalPigCatContainer::isVisiting() const {
  TMBGlobalUserInfo* info = GlobalUserInfo();
  return info && !info->IsMyScene();
}

TMBFriendPigCatInfo* TMBGlobalPigCatContainer::CurrentVisitInfo() const {
  // Null both at home and for a friend with no entry, so callers test the result. Past this line
  // the user info is known to be non-null.
  if (!isVisiting()) return nullptr;
  auto it = FriendPigCatInfos.find(GlobalUserInfo()->SceneInfo.KakaoId());
  return it == FriendPigCatInfos.end() ? nullptr : it->second.get();
}

TMBPigCatState TMBGlobalPigCatContainer::State() const {
  if (isVisiting()) {
    TMBFriendPigCatInfo* v = CurrentVisitInfo();
    return v ? v->State : TMBPigCatState::Unavailable;
  }
  return _state;
}

void TMBGlobalPigCatContainer::SetState(TMBPigCatState s) {
  if (isVisiting()) {
    // Without an entry for the friend the new state is dropped; with one it changes and no event
    // fires.
    if (TMBFriendPigCatInfo* v = CurrentVisitInfo()) v->State = s;
    return;
  }
  SetLocalState(s);
}

void TMBGlobalPigCatContainer::SetLocalState(TMBPigCatState s) {
  _state = s;
  if (s != LastState) {
    LastState = s;
    if (router) router->evt_PigCatStateChanged.Fire(s);
  }
}

double TMBGlobalPigCatContainer::ExpireTime() const {
  if (isVisiting()) {
    TMBFriendPigCatInfo* v = CurrentVisitInfo();
    return v ? v->expireTime : 0;
  }
  return _expireTime;
}

double TMBGlobalPigCatContainer::RemainingTime() const {
  // Not held at zero: it goes negative once the expiry has passed.
  return TMBClock::GetLocalTime(ExpireTime()) - TMBClock::GetSystemTime();
}

float TMBGlobalPigCatContainer::CompletePercentage() const {
  const std::vector<TMBPigCatComponentEntry>* list = nullptr;
  if (isVisiting()) {
    TMBFriendPigCatInfo* v = CurrentVisitInfo();
    if (v && v->ComponentEntries) list = &*v->ComponentEntries;
  } else {
    list = &CurrentQuest.ComponentEntries;
  }
  // Also keeps the division below from a zero size. With 1 of 4 components complete the result is
  // 0.25.
  if (!list || list->empty()) return 0.0f;
  size_t done = 0;
  for (const auto& c : *list) done += c.complete == "Y" ? 1 : 0;
  return static_cast<float>(done) / static_cast<float>(list->size());
}

void TMBGlobalPigCatContainer::SetPigCatState(const std::string& s, double expireTime, int32_t bell) {
  // Stored before the state, so a listener of the state event already reads the new expiry and
  // bells. They are taken even when the letter is none of the three below, which leaves the state
  // as it was.
  _expireTime = expireTime;
  RewardBellMax = bell;
  if (s == "W") {
    // The rooms are counted only when the expiry is 0; any other expiry means waiting, however
    // many rooms there are.
    SetLocalState(expireTime == 0 && !PigCatStartCondition() ? TMBPigCatState::Unavailable
                                                             : TMBPigCatState::Waiting);
  } else if (s == "S") {
    SetLocalState(TMBPigCatState::Started);
  } else if (s == "C") {
    SetLocalState(TMBPigCatState::Finished);
  }
}

namespace {
// The own tree's unlocked rooms as last counted on it: a friend's house on screen has the friend's tree.
int32_t ownUnlockedRooms = -1;
}  // namespace

bool TMBGlobalPigCatContainer::PigCatStartCondition() {
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  if (!context || !context->treeContainer()) return false;
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  // During a visit the last count made at home stands; until there is one it is -1 and the
  // condition fails. At least 5 rooms are needed.
  if (!info || info->IsMyScene()) ownUnlockedRooms = TMBStateWorldLinks::unlockedRoomCount();
  return ownUnlockedRooms > ENTRANCE_ROOM_COUNT - 1;
}

// Writes _state directly, so no event fires. Pointers got from CurrentVisitInfo must not be used
// after this.
void TMBGlobalPigCatContainer::Clear() {
  CurrentQuest.Clear();
  _state = TMBPigCatState::Unavailable;
  _expireTime = 0;
  RewardBellMax = 0;
  FriendPigCatInfos.clear();
}

}  // namespace tmb
