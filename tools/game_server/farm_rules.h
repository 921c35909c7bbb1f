#pragma once
// The loopback game server's farms, run on the server's own clock as a real server would: production
// starts only in idle slots of a placed farm, for a product of that farm the player's level allows
// and money pays; a harvest takes only finished slots; finish-now is priced from the time left and
// the server's own sum, not the client's; an upgrade asks level and money (or gems) and adds slots.
// The clock moves with real time and can be moved on by hand (tests and the run command's drill).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "net/message.h"

namespace tmb {
class M_RpyWorkFarm;
class M_RpyRewardFarm;
class M_RpyUpdateFarm;
class M_RpyUpgradeFurniture;
class M_RpyUpdateFurniture;
class M_ReqWorkFarm;
class M_ReqRewardFarm;
class M_ReqUpdateFarm;
class M_ReqUpgradeFurniture;
class M_ReqUpdateFurniture;
class Farm;
}  // namespace tmb

namespace tmb::loopback {

class FarmRules {
 public:
  struct Product {
    int32_t itemId = 0, farm = 0, limitLevel = 0, coolTime = 0, cost = 0, sellPrice = 0;
    int32_t ingredient1 = 0, ingredient2 = 0;
  };
  struct FarmRow {
    int32_t upgradeIncrease = 0;
    std::vector<int32_t> levels, prices, cashes;  // index 0: the upgrade to level 2
  };
  struct Slot {
    int32_t item = 0;     // 0: idle
    double coolTime = 0;  // server time at which the product is ready
  };
  // A special item's timed effect on a farm; a magic gear shortens the productions started under it.
  struct Buff {
    int32_t itemId = 0, type = 0;
    double expireTime = 0;  // server time
  };
  static constexpr int32_t FarmCoolTimeBuff = 11;
  struct FarmState {
    int64_t fguid = 0;
    int32_t furnitureId = 0, lev = 1, map = 0;
    std::vector<Slot> slots;
  };
  // One pile of the player's inventory. Every rule of the server, the item list and the log-in road
  // read and change these same piles, so that what a sale takes or a prize gives is still so after a
  // reconnect. A pile that reaches 0 is gone.
  struct Pile {
    int64_t iguid = 0;
    int32_t cnt = 0;
    int32_t itemId = 0;
  };

  // `serverTime`: the clock's reading now. Product and farm rows come from the sample data folder.
  FarmRules(const std::filesystem::path& dataFolder, double serverTime);

  // The server's clock now.
  double Now() const;
  // Moves the clock on (negative values are refused).
  void Advance(double seconds);
  // Holds the real-time part of the clock where it stands now, so only Advance moves it: for a test
  // that sets a time near a boundary and must not see it crossed by a stalled machine.
  void HoldRealTime();

  void SetPlayer(int32_t level, int32_t money, int32_t cash);
  // Gems the player gains elsewhere on the server (the garden), saturating; returns the new total.
  int32_t AddCash(int32_t delta);
  void AddFarm(FarmState farm);
  // A special item working on a farm until its expiry.
  void AddBuff(int64_t fguid, Buff buff);
  // A special item put on a farm: it takes the place of the effects of its kind.
  void ReplaceBuffs(int64_t fguid, Buff buff);
  // Holds a pile as given (in place of one with the same guid), after the others.
  void AddPile(int32_t itemId, Pile pile);

  MsgPtr<M_RpyWorkFarm> Work(const M_ReqWorkFarm& req);
  MsgPtr<M_RpyRewardFarm> Reward(const M_ReqRewardFarm& req);
  MsgPtr<M_RpyUpdateFarm> FinishNow(const M_ReqUpdateFarm& req);
  MsgPtr<M_RpyUpgradeFurniture> Upgrade(const M_ReqUpgradeFurniture& req);
  // What an upgrade's money price comes to after the cats' skills; the full price without it.
  void SetUpgradeMoney(std::function<int32_t(int32_t fullPrice)> afterSkills);
  MsgPtr<M_RpyUpdateFurniture> Place(const M_ReqUpdateFurniture& req);

  // The farms as the furniture list carries them, in the order they were added.
  std::vector<MsgPtr<Farm>> FarmRecords() const;
  // Gems to finish one slot at `now`, rounded up (0 for a slot not producing).
  int32_t FinishPrice(const Slot& slot, double now) const;

  // The player's level, purse and piles as the server's other rules (the cats') use them.
  int32_t Level() const;
  // Whether the player has a farm of the kind, placed or stored.
  bool HoldsFarm(int32_t furnitureId) const;
  void SetBellAndHearts(int32_t bell, int32_t heart, int32_t maxHeart);
  int32_t Bell() const;
  int32_t Heart() const;
  int32_t MaxHeart() const;
  // Takes the sums when the player has them all, in one step, so that no other spending comes
  // between the check and the charge; false, taking nothing, otherwise.
  bool Charge(int32_t money, int32_t cash, int32_t bell = 0, int32_t heart = 0);
  // Adds to the balances, each saturating between 0 and the largest count.
  void Grant(int32_t money, int32_t cash, int32_t bell, int32_t heart);
  // The first pile of an item id; none when the player holds none.
  std::optional<Pile> PileOf(int32_t itemId) const;
  std::optional<Pile> PileByGuid(int64_t iguid) const;
  // Every pile, in the order they came.
  std::vector<Pile> Piles() const;
  // Adds to the first pile of an item id (a new pile when there is none), saturating, never below 0,
  // and answers the pile.
  Pile AddToPile(int32_t itemId, int32_t count);
  // A pile of its own, beside any other of the item: a room wears a theme pile by its guid.
  Pile NewPile(int32_t itemId, int32_t count);
  // Takes `count` from the pile `iguid`, which must be the player's pile of `itemId` holding that
  // many; `left` is the pile as it then stands.
  enum class Take { Taken, NotHeld, OtherItem, TooFew };
  Take TakeFromPile(int64_t iguid, int32_t itemId, int32_t count, Pile* left);
  // Whether an item is a product of the tables (the quests' rules ask it of what a cat may want).
  bool IsProduct(int32_t itemId) const;
  // A product's row; none for an item that is no product.
  std::optional<Product> ProductOf(int32_t itemId) const;

  // For the tests: the state as it stands.
  std::optional<FarmState> FarmNow(int64_t fguid) const;
  std::vector<Buff> BuffsOf(int64_t fguid) const;
  int32_t Money() const;
  int32_t Cash() const;

 private:
  const Product* ProductRow(int32_t itemId) const;
  // A product's time on a farm at `now`, shortened by the farm's running magic gears.
  double CoolTimeOn(const FarmState& farm, const Product& product, double now) const;
  FarmState* Find(int64_t fguid);
  Pile AddToPileLocked(int32_t itemId, int64_t count);
  // Seconds of real time the clock has run, or its held reading.
  double RealLocked() const;

  mutable std::mutex mutex_;
  std::function<int32_t(int32_t)> upgradeMoney_;
  std::map<int32_t, Product> products_;
  std::map<int32_t, FarmRow> farmRows_;
  std::map<int32_t, float> specialValues_;  // a special item's percentage, by item id
  std::vector<FarmState> farms_;
  std::map<int64_t, std::vector<Buff>> buffs_;  // by farm guid, ended ones kept
  std::vector<Pile> piles_;                     // in the order they came
  int64_t nextIguid_ = 9001;
  int32_t level_ = 1, money_ = 0, cash_ = 0, bell_ = 0, heart_ = 0, maxHeart_ = 0;
  double origin_ = 0, advanced_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::optional<double> heldReal_;  // the real part while held
};

}  // namespace tmb::loopback
