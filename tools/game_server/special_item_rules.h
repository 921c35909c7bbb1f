#pragma once
// The loopback game server's special items, with a real server's rules: a boost is used only from a
// pile the player holds, of a kind that has a target (a cat's experience boost on a cat in the house,
// a farm's cool-time boost on a farm of the player's), one at a time. A boost of the kind the target
// already carries replaces it, or adds its period when it is the same boost or one of the same value.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "net/message.h"

namespace tmb {
class M_ReqUseItem;
class M_RpyUseItem;
}  // namespace tmb

namespace tmb::loopback {

class CatRules;
class FarmRules;
class GameServer;

class SpecialItemRules {
 public:
  struct Buff {
    int32_t itemId = 0, type = 0;
    double expireTime = 0;  // server time
  };

  SpecialItemRules(const std::filesystem::path& dataFolder, std::shared_ptr<CatRules> cats,
                   std::shared_ptr<FarmRules> farms);

  MsgPtr<M_RpyUseItem> Use(const M_ReqUseItem& req);
  // The boosts working on a cat now, as the cat list carries them.
  std::vector<Buff> CatBuffs(int64_t cguid) const;
  // The experience boost working on a cat now: its item (0: none) and per cent.
  std::pair<int32_t, float> CatExpBoost(int64_t cguid) const;

 private:
  struct Row {
    int32_t type = 0, period = 0;
    float value = 0;
  };
  // The running boost of the kind among `buffs` lengthened or replaced by `itemId`.
  Buff Next(const std::vector<Buff>& buffs, int32_t itemId, const Row& row, double now) const;

  mutable std::mutex mutex_;
  std::shared_ptr<CatRules> cats_;
  std::shared_ptr<FarmRules> farms_;
  std::map<int32_t, Row> rows_;
  std::map<int64_t, std::vector<Buff>> catBuffs_;
};

void InstallSpecialItemRules(GameServer& server, const std::shared_ptr<SpecialItemRules>& rules);

}  // namespace tmb::loopback
