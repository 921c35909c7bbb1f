#pragma once
// The loopback game server's mini games and concerts, with the cats of the cat rules and the purse of
// the farm rules. A game starts only for a cat the player owns, in the house and without a running
// order, and only as game 1 or 2; a won game is paid once per start while its cat is in the house, up
// to a number of paid games a day; the end of the visit forgets the started game. A concert is given only by
// a cat in the house at the top level whose concert time has passed; a group concert takes the cats of the
// list that can give one. Its rewards are drawn from the concert reward table, its money raised by the
// player's skills as the client shows it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "net/message.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"
#include "tools/game_server/game_server.h"

namespace tmb {
class M_ReqStartGameCat;
class M_RpyStartGameCat;
class M_ReqRewardGameCat;
class M_RpyRewardGameCat;
class M_ReqEndGameCat;
class M_RpyEndGameCat;
class M_ReqConcertCat;
class M_RpyConcertCat;
class M_ReqConcertCatAll;
class M_RpyConcertCatAll;
}  // namespace tmb

namespace tmb::loopback {

class CatPlayRules {
 public:
  static constexpr int32_t kGameExp = 10, kGameMoney = 30, kGameCatExp = 5;
  // Won games paid per day; the next is refused as a full count.
  static constexpr int32_t kPaidGamesPerDay = 5;
  static constexpr int32_t kConcertLevel = 10;
  // Seconds between two concerts of one cat.
  static constexpr double kConcertCoolTime = 6 * 3600;
  // Rewards of one concert: the last is drawn by the table's last-reward chances.
  static constexpr int32_t kConcertRewards = 3;

  // The concert reward table comes from the sample data folder.
  CatPlayRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> purse,
               std::shared_ptr<CatRules> cats, uint32_t seed = 7);

  MsgPtr<M_RpyStartGameCat> Start(const M_ReqStartGameCat& req);
  MsgPtr<M_RpyRewardGameCat> Reward(const M_ReqRewardGameCat& req);
  MsgPtr<M_RpyEndGameCat> End(const M_ReqEndGameCat& req);
  MsgPtr<M_RpyConcertCat> Concert(const M_ReqConcertCat& req);
  MsgPtr<M_RpyConcertCatAll> GroupConcert(const M_ReqConcertCatAll& req);

  // What a money reward pays each cat after the player's skills, from the table's count; unset, the count.
  void SetConcertMoney(std::function<int32_t(int32_t count)> afterSkills);

  // Won games paid on the server's current day.
  int32_t PaidGamesToday() const;
  // As if that many won games had been paid earlier today (bounded by the day's most).
  void SetPaidGamesToday(int32_t games);

 private:
  struct RewardRow {
    int32_t id = 0, type = 0, itemId = 0, cnt = 0, prob = 0, lastProb = 0;
  };
  struct Granted {
    std::vector<int32_t> rewardIds;
    std::map<int32_t, FarmRules::Pile> piles;  // item id -> pile after
  };
  // Draws one concert's rewards and grants each for every one of `cats` cats; the lock is held.
  void GrantConcertLocked(Granted& out, int32_t cats);
  int32_t DrawLocked(bool last);
  int64_t Day() const;

  mutable std::mutex mutex_;
  std::shared_ptr<FarmRules> purse_;
  std::shared_ptr<CatRules> cats_;
  std::vector<RewardRow> rewards_;
  std::function<int32_t(int32_t)> concertMoney_;
  std::map<int64_t, int32_t> started_;  // cat -> the game started and not yet paid
  int64_t paidDay_ = -1;
  int32_t paidGames_ = 0;
  std::mt19937 random_;
};

// Answers the mini-game and concert requests on `server` by these rules.
void InstallCatPlayRules(GameServer& server, const std::shared_ptr<CatPlayRules>& play);

}  // namespace tmb::loopback
