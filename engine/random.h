#pragma once

#include <cmath>
#include <cstdint>

#include "engine/math.h"

namespace engine {

// The engine's own random source (xorshift128+ seeded by splitmix64), apart from any generator the
// game keeps itself. The seed is fixed until the executable or a test sets one, so runs repeat.
class Random {
 public:
  static constexpr uint64_t kDefaultSeed = 0x7a3b1c5d9e2f4a61ull;

  // The shared engine instance.
  static Random& Engine() {
    static Random instance(kDefaultSeed);
    return instance;
  }
  static void InitState(uint64_t seed) { Engine().Seed(seed); }
  // Integer in [min, max); min when max <= min.
  static int Range(int min, int max) { return Engine().NextInt(min, max); }
  // Float in [min, max], both ends included.
  static float Range(float min, float max) { return Engine().NextFloat(min, max); }
  // Float in [0, 1], both ends included.
  static float Value() { return Engine().NextValue(); }
  static Vector2 InsideUnitCircle() { return Engine().NextInsideUnitCircle(); }

  explicit Random(uint64_t seed = kDefaultSeed) { Seed(seed); }

  void Seed(uint64_t seed) {
    uint64_t z = seed;
    s0_ = SplitMix(z);
    s1_ = SplitMix(z);
    if (s0_ == 0 && s1_ == 0) s1_ = 1;
  }

  uint64_t NextU64() {
    uint64_t x = s0_;
    const uint64_t y = s1_;
    s0_ = y;
    x ^= x << 23;
    s1_ = x ^ y ^ (x >> 17) ^ (y >> 26);
    return s1_ + y;
  }

  // Unbiased: rejection on the top of the 64-bit range.
  int NextInt(int min, int max) {
    if (max <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t r;
    do {
      r = NextU64();
    } while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
  }

  float NextValue() {
    // 2^24 + 1 evenly spaced values from 0 to 1, so both ends can occur.
    const uint32_t step = static_cast<uint32_t>(NextU64() % ((1ull << 24) + 1));
    return static_cast<float>(step) / static_cast<float>(1u << 24);
  }

  float NextFloat(float min, float max) { return min + (max - min) * NextValue(); }

  Vector2 NextInsideUnitCircle() {
    for (;;) {
      Vector2 p(NextFloat(-1.0f, 1.0f), NextFloat(-1.0f, 1.0f));
      if (p.SqrMagnitude() <= 1.0f) return p;
    }
  }

 private:
  static uint64_t SplitMix(uint64_t& z) {
    uint64_t r = (z += 0x9e3779b97f4a7c15ull);
    r = (r ^ (r >> 30)) * 0xbf58476d1ce4e5b9ull;
    r = (r ^ (r >> 27)) * 0x94d049bb133111ebull;
    return r ^ (r >> 31);
  }

  uint64_t s0_ = 0;
  uint64_t s1_ = 0;
};

}  // namespace engine
