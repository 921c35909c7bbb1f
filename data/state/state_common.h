#pragma once

// Small helpers the player-state containers share: the server clock, the router and the master tables.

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

// The master tables (created on first use).
TMBMetaDataBinder& Tables();

// The game clock in seconds since start; 0 without a running world.
float GameClock();

// Whether the house shown is the player's own; also before the log-in names one.
bool OwnSceneShown();

}  // namespace state
}  // namespace tmb
