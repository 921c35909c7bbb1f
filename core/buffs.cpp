/*
 * Keeps a list of timed buffs and applies their percentages to a caller's number. GetBuffs prunes
 * by server time, while the two apply methods leave the list alone and share Apply, differing in
 * whether ended buffs still count.
 */
#include "core/buffs.h"

#include <algorithm>
#include <cmath>

#include "core/date_time.h"

namespace tmb {

namespace {

// Expiry times are the server's: the device clock can be far from it, so buffs are judged by the
// server's time as the log-in measured it.
double BuffServerNow() {
  return TMBClock::GetServerTime();
}

}  // namespace

// Entries are not merged: the same record added twice takes effect twice.
void TMBSpecialItemBuffContainer::AddBuff(const TMBBuffRecord& buff) {
  TMBSpecialItemBuffInfo info;
  info.Set(buff);
  _buffs.push_back(info);
}

void TMBSpecialItemBuffContainer::RemoveBuffs(
    const std::function<bool(const TMBSpecialItemBuffInfo&)>& match) {
  // Calling an empty std::function would throw, so no predicate means nothing is removed.
  if (!match) return;
  _buffs.erase(std::remove_if(_buffs.begin(), _buffs.end(), match), _buffs.end());
}

// The reference is to the member itself, so a caller's edits change the container. A buff expiring
// exactly now is already dropped.
std::vector<TMBSpecialItemBuffInfo>& TMBSpecialItemBuffContainer::GetBuffs() {
  const double now = BuffServerNow();
  _buffs.erase(
      std::remove_if(_buffs.begin(), _buffs.end(), [now](const auto& b) { return b.expireTime <= now; }),
      _buffs.end());
  return _buffs;
}

void TMBSpecialItemBuffContainer::ApplyBuffValue(int32_t type, float& value) const {
  Apply(type, value, false);
}

void TMBSpecialItemBuffContainer::ApplyLiveBuffValue(int32_t type, float& value) const {
  Apply(type, value, true);
}

// Buffs compound: two of 10 percent turn 100 into 110 and then 121 for experience, or 90 and then
// 81 for cooltime. Flooring waits until the end, and happens even when no buff matched.
void TMBSpecialItemBuffContainer::Apply(int32_t type, float& value, bool liveOnly) const {
  const double now = liveOnly ? BuffServerNow() : 0;
  for (const auto& buff : _buffs) {
    if (buff.type != type) continue;
    if (liveOnly && buff.expireTime <= now) continue;
    const std::optional<float> percent = specialItemValue(buff.itemId);
    if (!percent) continue;
    if (buff.type == SPECIAL_FARM_COOLTIME_PER)
      value = value + (value * *percent) * -0.01f;
    else if (buff.type == SPECIAL_CAT_EXP_PER)
      value = value + (value * *percent) * 0.01f;
  }
  value = std::floor(value);
}

}  // namespace tmb
