#pragma once

// What the cat replies write into the cats' records and do to the cats of the house on screen.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/forward.h"
#include "data/state/records.h"

namespace tmb {

class TMBCatStatePort {
 public:
  // A cat of the house lists as the front hands it over.
  struct Buff {
    int32_t itemId = 0, buffType = 0;
    double expireTime = 0;
  };
  struct Cat {
    int64_t cguid = 0;
    std::string name;
    int32_t catId = 0, level = 0, exp = 0, dayCount = 0;
    bool stored = false;  // "inven" is "Y"
    int32_t head = 0, face = 0, front = 0, back = 0, orderId = 0, orderBuffItemId = 0;
    double coolTime = 0, giftExpireTime = 0, concertExpireTime = 0;
    std::vector<Buff> buffs;
  };

  // Cats.
  virtual void AddCat(const Cat&) {}
  virtual bool RestoreCat(const Cat&) { return false; }
  // Cats of the house on screen, as the cat replies need them (the world's binding answers; none
  // without a world).
  virtual TMBCatAI* PlacedCat(int64_t) const { return nullptr; }
  virtual std::shared_ptr<TMBCatProperty> CatRecord(int64_t) const { return nullptr; }
  // The cat takes the order and walks to the appliance; cancelling clears it and the cat plays on.
  virtual void StartCatOrder(TMBCatAI*, TMBFurnitureBase*, int32_t /*orderId*/, int32_t /*buffItemId*/,
                             double /*endTime*/) {}
  virtual void CancelCatOrder(TMBCatAI*) {}
  // The cat's waiting bar, if it shows one, runs out without its finish action and is forgotten.
  virtual void DropCatProgress(TMBCatAI*) {}

  // Cats kept, renamed, dressed and given their daily gift. A placed cat lives in the house on
  // screen; a record exists for placed and stored cats alike. The world's binding answers.
  struct CatGift {
    std::optional<int32_t> cash;  // absent: the reply left it out
    int32_t deltaCash = 0;
    std::optional<int32_t> bell;
    int32_t deltaBell = 0;
    std::vector<TMBItemRecord> items;
  };
  enum class CatRemoval { NotPlaced, Removed, RemovedWithOrder };
  // False when no record has that id.
  virtual bool RenameCat(int64_t /*cguid*/, const std::string& /*name*/) { return false; }
  virtual bool MarkCatStored(int64_t /*cguid*/, bool /*stored*/) { return false; }
  virtual bool IsCatPlaced(int64_t) const { return false; }
  // The cat's record wears the four parts (head, face, front, back; a part not given keeps what it
  // wears) and a placed cat's figure is dressed anew; false when no record has that id.
  virtual bool DressPlacedCat(int64_t, const std::array<std::optional<int32_t>, 4>&) { return false; }
  // The cat's order ends at once (server time), on the placed cat or, without one, on its record;
  // false when no record has that id.
  virtual bool FinishCatOrder(int64_t, double /*coolTime*/) { return false; }
  // The cat's record takes the gift's expiry (none: kept); a placed cat's bubble goes and the gift is
  // shown as its reward, one no longer placed has the gift's totals and items written at once; false
  // when no record has that id.
  virtual bool GiveCatDailyGift(int64_t, std::optional<double> /*giftExpireTime*/, const CatGift&) {
    return false;
  }
  // Hearts fly from the placed cat to the counter, carrying the totals they write on landing (a
  // total not given is not written); without a placed cat the totals are written at once.
  virtual void FlyCatHearts(int64_t, int32_t /*delta*/, std::optional<int32_t> /*heart*/,
                            std::optional<double> /*heartCoolTime*/) {}
  // The placed cat says its line of that kind from the cat lines table, when it has one.
  virtual void ShowCatLine(int64_t, const std::string& /*kind*/, float /*seconds*/) {}
  // The placed cat leaves the house (a running order is cancelled first).
  virtual CatRemoval RemoveCatFromHouse(int64_t) { return CatRemoval::NotPlaced; }
  // A figure is made for the record and put on a free way point of the current tree's first room;
  // evt_CatDeployed follows once it stands there.
  virtual void DeployCatToHouse(int64_t) {}

  // Quests themselves go to the quest context (TMBQuestPort); the player's state keeps what the cats
  // and the player record hold of them. Every cat leaves the quest it was assigned to.
  virtual void ReleaseCatsFromQuests() {}
  virtual void SetWeeklyQuestRewardExpireTime(double) {}

  virtual ~TMBCatStatePort() = default;
};

}  // namespace tmb
