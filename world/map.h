#pragma once

// A furniture location: room number * 100 + slot index, 0 meaning the inventory. Held as one int32 on
// the wire and in the records; this class only builds and takes it apart.

#include <cstdint>

namespace tmb {

class TMBMap {
 public:
  static inline const int32_t separator = 100;
  static inline const int32_t invenflag = 0;

  TMBMap() = default;
  explicit TMBMap(int32_t map) : _map(map) { InvalidMap(_map); }
  TMBMap(int32_t roomNum, int32_t idx) { ReGenerate(roomNum, idx); }
  TMBMap(const TMBMap& copy) { ReGenerate(copy.RoomNum(), copy.Index()); }
  TMBMap& operator=(const TMBMap& other) {
    _map = other._map;
    return *this;
  }

  // Plain 32-bit arithmetic: an index of 100 or more carries into the room number. Unsigned math keeps
  // wild server values from being undefined behaviour while giving the same two's-complement result.
  int32_t ReGenerate(int32_t roomNum, int32_t idx) {
    _map = static_cast<int32_t>(static_cast<uint32_t>(roomNum) * static_cast<uint32_t>(separator) +
                                static_cast<uint32_t>(idx));
    InvalidMap(_map);
    return _map;
  }
  void MoveToInven() { _map = invenflag; }
  bool IsInInven() const { return _map == invenflag; }
  int32_t RoomNum() const { return _map / separator; }
  int32_t Index() const { return _map % separator; }
  int32_t Value() const { return _map; }

  // Well-formed values are 0 or at least 100; the answer never changes what is stored.
  static bool InvalidMap(int32_t map) { return map == 0 || map >= 100; }

 private:
  int32_t _map = 0;
};

}  // namespace tmb
