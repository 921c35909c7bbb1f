#pragma once

// Small value classes shared across the game: the timed effects (buffs) that special items put on a
// cat or a farm, an arrival counter and a profile-picture entry.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/seam.h"

namespace tmb {

// The three fields of a protocol buff record, as the protocol layer hands them over.
struct TMBBuffRecord {
  int32_t itemid = 0;
  int32_t bufftype = 0;
  double expireTime = 0.0;  // seconds since the epoch
};

class TMBSpecialItemBuffInfo {
 public:
  TMBSpecialItemBuffInfo() = default;
  void Set(const TMBBuffRecord& buff) {
    itemId = buff.itemid;
    type = buff.bufftype;
    expireTime = buff.expireTime;
  }

  int32_t itemId = 0;
  int32_t type = 0;  // a special item type
  double expireTime = 0.0;
};

class TMBSpecialItemBuffContainer {
 public:
  // Special item types with arithmetic here.
  static constexpr int32_t SPECIAL_CAT_EXP_PER = 1;
  static constexpr int32_t SPECIAL_FARM_COOLTIME_PER = 11;

  // The percentage of a special item's row in the item table, or none when the table lacks the item.
  static inline TMBSeam<std::optional<float>(int32_t itemId)> specialItemValue{
      "TMBSpecialItemBuffContainer.specialItemValue"};

  void AddBuff(const TMBBuffRecord& buff);
  void RemoveBuffs(const std::function<bool(const TMBSpecialItemBuffInfo&)>& match);
  // Drops the entries that have expired by the device clock, then returns the container's own list.
  std::vector<TMBSpecialItemBuffInfo>& GetBuffs();
  // Applies the buffs of `type` to `value` in list order (expired ones too), then floors it.
  void ApplyBuffValue(int32_t type, float& value) const;
  // The same with only the buffs that still run by the server's clock: for a figure shown as what
  // something will bring, which an ended buff no longer grows.
  void ApplyLiveBuffValue(int32_t type, float& value) const;

  size_t Count() const { return _buffs.size(); }

 private:
  void Apply(int32_t type, float& value, bool liveOnly) const;

  std::vector<TMBSpecialItemBuffInfo> _buffs;
};

class TMBSimpleCounter {
 public:
  explicit TMBSimpleCounter(int32_t max) : _max(max) {}
  int32_t Max() const { return _max; }
  int32_t Current() const { return _current; }
  // Counts one arrival; whether all have arrived.
  bool Count() {
    ++_current;
    return _current >= _max;
  }
  bool IsMax() const { return _current == _max; }

 private:
  int32_t _max;
  int32_t _current = 0;
};

class TMBProfilePictureProperty {
 public:
  TMBProfilePictureProperty(std::string url, bool main) : imageUrl(std::move(url)), isMain(main) {}
  std::string imageUrl;
  bool isMain = false;
};

}  // namespace tmb
