#pragma once
// The loopback game server's cats as records of their own, changed as a real server would: a new
// name must pass the cat-name rule and the name filter; a decoration part takes only an item the
// cat wears, the player holds in more copies than the other cats wear, or buys in the same request
// through a shop entry on sale that sells it for a purse that pays (a money price less the cats' skill for
// cheaper decorations, as the client shows it); finish-now asks for an order still running
// and the server's own price; a daily gift comes only from a kind whose passive skill gives one and only
// once its time has run out; a cat moves to the storage and back only from where it is, the last cat of
// the house stays, and one comes back only while the house has room.
// The player's purse, piles and clock are those of the farm rules.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/message.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"

namespace tmb {
class M_ReqEquipCatDecoItem;
class M_RpyEquipCatDecoItem;
class M_ReqUpdateCatName;
class M_RpyUpdateCatName;
class M_ReqUpdateCat;
class M_RpyUpdateCat;
class M_ReqInvenCat;
class M_RpyInvenCat;
class M_ReqDeployCat;
class M_RpyDeployCat;
class Cat;
class TMBGlobalCatSkillContainer;
}  // namespace tmb

namespace tmb::loopback {

class CatKeepingRules {
 public:
  using CatState = CatRules::CatState;
  // Seconds between two daily gifts of one cat.
  static constexpr double kGiftInterval = 86400;
  static constexpr int32_t kMaxLevel = 10;

  // Cat kinds, decoration items, shop entries, the name filter and the house's cat limit come from
  // the sample data folder; the cats are those of the cat rules, the purse and clock the farms'.
  CatKeepingRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> player,
                  std::shared_ptr<CatRules> cats);
  // The hearts' clock, as the cat rules take it; read under the cats' lock, so it must not take it.
  // Without one a reply leaves the next heart's time out.
  void SetHeartClock(std::function<CatRules::HeartTimes()> clock) { heartClock_ = std::move(clock); }

  // What a part bought with money costs the keeper of `cats` (all of them, as they stood before the
  // request); asked under the cats' lock, so it must not take it. Without one a part costs its row's price.
  using MoneyPriceRule =
      std::function<int32_t(int32_t itemId, int32_t price, const std::vector<CatState>& cats)>;
  void SetMoneyPrice(MoneyPriceRule rule) { moneyPrice_ = std::move(rule); }
  // The skills of `cats` as the client holds the player's, for the house's cat limit; asked without the
  // cats' lock held. Without one the house takes the table's base alone.
  using HeldSkillsRule =
      std::function<void(const std::vector<CatState>& cats, TMBGlobalCatSkillContainer& skills)>;
  void SetHeldSkills(HeldSkillsRule rule) { heldSkills_ = std::move(rule); }

  MsgPtr<M_RpyEquipCatDecoItem> Equip(const M_ReqEquipCatDecoItem& req);
  MsgPtr<M_RpyUpdateCatName> Rename(const M_ReqUpdateCatName& req);
  MsgPtr<M_RpyUpdateCat> Update(const M_ReqUpdateCat& req);
  MsgPtr<M_RpyInvenCat> Store(const M_ReqInvenCat& req);
  MsgPtr<M_RpyDeployCat> Deploy(const M_ReqDeployCat& req);

  // Whether the house holds as many cats as it takes: the table's base and the cats' skill for a
  // larger house, as the client counts them. Takes the cats' lock.
  bool HouseFull() const;

  // Gems to finish the cat's order at `now`: its seconds left times 0.00167, rounded up.
  static int32_t FinishPrice(const CatState& cat, double now);

 private:
  struct Kind {
    std::string passiveType, passiveTypeMaxLevel;  // the table's names; empty for none
    int32_t passiveValue = 0, passiveValueMaxLevel = 0;
    int32_t present = 0;  // the product a random-product gift gives
  };
  struct ShopEntry {
    int32_t itemId = 0, buyType = 0, buyLevel = 0, buyPrice = 0, pileMax = 0;
    double start = 0, end = 0;  // the sale's bounds in server time; 0 is none
  };
  size_t PlacedCount() const;
  size_t MostPlaced(const std::vector<CatState>& all) const;
  // `all`: every cat as it stood before the request, for the copies the other cats wear.
  MsgPtr<M_RpyEquipCatDecoItem> EquipCat(const M_ReqEquipCatDecoItem& req, CatState& cat,
                                         const std::vector<CatState>& all);
  MsgPtr<M_RpyUpdateCat> UpdateCat(const M_ReqUpdateCat& req, CatState& cat);

  std::shared_ptr<FarmRules> player_;
  std::shared_ptr<CatRules> cats_;
  std::map<int32_t, Kind> kinds_;
  std::map<int32_t, int32_t> decoParts_;  // decoration item id -> part
  std::map<int32_t, ShopEntry> shop_;     // by shop id
  std::vector<std::string> nicks_;
  float houseBase_ = 5;  // the table's base of the house's cat limit
  std::function<CatRules::HeartTimes()> heartClock_;
  MoneyPriceRule moneyPrice_;
  HeldSkillsRule heldSkills_;
};

}  // namespace tmb::loopback
