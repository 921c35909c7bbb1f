#pragma once

// What unlocking a room gives: a cat seed, or a piece of furniture.

#include <cstdint>

namespace tmb {

class TMBUIUnlockRoomReward {
 public:
  enum class rtype : int32_t { catSeed = 0, furniture = 1 };
  TMBUIUnlockRoomReward() = default;
  explicit TMBUIUnlockRoomReward(int32_t itemId) : _type(rtype::furniture), _itemId(itemId) {}
  rtype type() const { return _type; }
  int32_t itemId() const { return _itemId; }

 private:
  rtype _type = rtype::catSeed;
  int32_t _itemId = 0;
};

}  // namespace tmb
