#pragma once
// The loopback game server's garden on the tree top, run on the server's clock: gem fruits picked
// only while valid, ripe and with picks left, for gems the server adds itself; seeds that grow a
// level for each cool time that has passed when the garden is tended (each time the server's clock
// moves on) and, once full grown, open and make room for a new seed in their slot, a seed whose time
// has come waiting until then; hearts that come back one per heart time up to the maximum.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/message.h"

namespace tmb {
class M_ReqPickFruit;
class M_RpyPickFruit;
class M_RpyGetFruitlist;
class M_RpyCheckHeart;
class M_NtfSeed;
}  // namespace tmb

namespace tmb::loopback {

class GardenRules {
 public:
  static constexpr int32_t GemsPerPick = 3;
  static constexpr double PickCoolSeconds = 3600;
  static constexpr double SeedGrowSeconds = 600;
  static constexpr int32_t MaxSeedLevel = 5;
  // How many of the seeds that opened are told, the newest.
  static constexpr size_t OpenedKept = 1024;

  struct FruitState {
    int64_t frtguid = 0;
    int32_t cashShopId = 0;
    double coolTime = 0, expireTime = 0;
    int32_t pickCount = 0, remainCount = 0;
  };
  struct SeedState {
    int64_t sguid = 0;
    int32_t treeNo = 0, catId = 0, lev = 0, genPoint = 0, hobby = 0;
    double coolTime = 0;
  };
  struct Hearts {
    int32_t heart = 0, maxHeart = 0, heartTime = 0;
    double coolTime = 0;  // 0: no heart is coming
  };

  // The player's purse as the server's other rules keep it.
  struct Purse {
    std::function<int32_t(int32_t)> addCash;  // adds gems, gives the new total
    std::function<int32_t()> heart, maxHeart;
    std::function<void(int32_t)> addHeart;
  };
  // `now` reads the server's clock. Without a purse's hearts the garden keeps its own count.
  GardenRules(std::function<double()> now, std::function<int32_t(int32_t)> addCash);
  GardenRules(std::function<double()> now, Purse purse);
  // Sets the hearts the player holds (the purse's when it has them); one below the maximum starts
  // the next heart's time.
  void SetHeartCount(int32_t heart);

  void AddFruit(FruitState fruit);
  void AddSeed(SeedState seed);
  // The cats that opened seeds give way to, in turn.
  void SetNextSeedCats(std::vector<int32_t> catIds);
  void SetHearts(Hearts hearts);

  MsgPtr<M_RpyPickFruit> Pick(const M_ReqPickFruit& req);
  MsgPtr<M_RpyGetFruitlist> FruitList() const;
  MsgPtr<M_RpyCheckHeart> CheckHeart();
  // The tree's seeds as they stand, every one of them.
  MsgPtr<M_NtfSeed> SeedPush();
  // Tends the garden: grows the seeds to the clock; true when any changed (the server then pushes them).
  bool Grow();

  // For the tests and the log-in: the state as it stands now on the clock.
  Hearts HeartsNow();
  std::vector<FruitState> Fruits() const;
  std::vector<SeedState> Seeds();
  // The seeds that opened, oldest first: the newest OpenedKept of them.
  std::vector<int64_t> OpenedSeeds() const;

 private:
  bool GrowLocked(double now);
  void RefillLocked(double now);

  mutable std::mutex mutex_;
  std::function<double()> now_;
  Purse purse_;
  std::vector<FruitState> fruits_;
  std::vector<SeedState> seeds_;
  std::vector<int32_t> nextCats_;
  std::vector<int64_t> opened_;
  size_t nextCat_ = 0;
  int64_t nextSguid_ = 2901, nextMguid_ = 2801;
  Hearts hearts_;
};

}  // namespace tmb::loopback
