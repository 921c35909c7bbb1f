#pragma once
// The loopback game server's lucky boxes: a box of the table is sold only in its sale period and at
// the table's price (gems at the gem price the request names, else bells, else scissors); the prize
// is drawn by the table's odds from a generator the tests seed, and a prize the player's pile cannot
// take is filed in the gift box as a "LUCKYBOX_OVER_INVEN" gift. Only a house holding the lucky cat
// is sold a box.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "net/message.h"
#include "tools/game_server/game_server.h"

namespace tmb {
class M_ReqGiveLuckyBox;
class M_RpyGiveLuckyBox;
}  // namespace tmb

namespace tmb::loopback {

class CatRules;
class FarmRules;
class GiftRules;
class HouseEditRules;

class LuckyBoxRules {
 public:
  static constexpr int32_t ScissorItemId = 11000100;
  // The utility furniture that sells the boxes.
  static constexpr int32_t LuckyCatId = 10000002;
  struct Box {
    int32_t id = 0, bell = 0, cash = 0, scissors = 0, shopOrder = 0;
    double saleStart = 0, saleEnd = 0;  // server time; 0 unbounded
  };
  struct Prize {
    std::string type;  // "item", "bell" or "cash"
    int32_t itemId = 0, cnt = 0, prob = 0;
  };

  LuckyBoxRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
                std::shared_ptr<CatRules> cats, std::shared_ptr<HouseEditRules> house,
                std::shared_ptr<GiftRules> gifts);
  // The draw's generator, for a test that needs a given prize.
  void Seed(uint32_t seed);
  // The next draws take these prizes (indices into the box's prize rows, in table order) before
  // the generator draws again: a test's way to the prize it names.
  void DrawNext(std::vector<size_t> prizeIndices);

  MsgPtr<M_RpyGiveLuckyBox> Give(const M_ReqGiveLuckyBox& req);

  const std::vector<Prize>* PrizesOf(int32_t boxId) const;

 private:
  size_t Draw(const std::vector<Prize>& prizes);

  mutable std::mutex mutex_;
  std::shared_ptr<FarmRules> farms_;
  std::shared_ptr<CatRules> cats_;
  std::shared_ptr<HouseEditRules> house_;
  std::shared_ptr<GiftRules> gifts_;
  std::map<int32_t, Box> boxes_;
  std::map<int32_t, std::vector<Prize>> prizes_;
  std::map<int32_t, int32_t> pileMax_;       // item id to its pile limit
  std::map<int32_t, int32_t> catAppliance_;  // cat kind to the appliance that comes with it
  std::vector<size_t> forced_;
  std::mt19937 random_{1191};
  int64_t nextGuid_ = 80001;
};

// Answers 1191 on `server`.
void InstallLuckyBoxRules(GameServer& server, const std::shared_ptr<LuckyBoxRules>& boxes);

}  // namespace tmb::loopback
