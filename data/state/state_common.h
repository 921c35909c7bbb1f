#pragma once

// Small helpers the player-state containers share: the server clock, the router and the master tables.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/date_time.h"
#include "data/state/records.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBMetaDataBinder;

namespace state {

// Seconds left until a moment on the server's clock; 0 once it has passed.
inline double CoolTime(double serverTime) {
  const double left = TMBClock::GetLocalTime(serverTime) - TMBClock::GetSystemTime();
  return left > 0 ? left : 0;
}

// Seconds as a countdown shows them, whole: none below 0, and a time further off than 32 bits of
// seconds hold (the server's to set) counts from the most they do.
inline int32_t CountdownSeconds(double seconds) {
  return seconds > 0 ? TMBWhole32(seconds) : 0;
}

// CoolTime in a countdown's whole seconds.
inline int32_t CoolSeconds(double serverTime) {
  return CountdownSeconds(CoolTime(serverTime));
}

// A limit the game counts by (a table's constant with the cats' skill bonus) as a whole number from none
// to what 32 bits carry. The bonus comes of a table's values and the server's cat levels: one that is no
// number adds nothing, and a sum past those bounds is held to them, as converting it would be undefined
// and the counts left, subtracted from it, could overflow.
inline int32_t LimitOf(float base, float bonus) {
  const float sum = std::isnan(bonus) ? base : base + bonus;
  return sum > 0 ? TMBWhole32(sum) : 0;
}

// The master tables (created on first use).
TMBMetaDataBinder& Tables();

// The game clock in seconds since start; 0 without a running world.
float GameClock();

// Whether the house shown is the player's own; also before the log-in names one.
bool OwnSceneShown();

}  // namespace state
}  // namespace tmb
