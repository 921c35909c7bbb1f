#pragma once
// The loopback game server's pig cats, on the farms' clock and purse as a real server keeps them: the
// player's own visitor (a plan the client proposes is checked against the pig-cat table and its split
// rule and priced by the server's own sums; it arrives at its time or for the gems the server asks;
// it is fed from stacks the player holds or with gems at the table's price; friends are asked for
// help; a visit fed whole is collected for the reward the server set) and the friends' visitors the
// player feeds while visiting. Friends' feeds of the own visitor wait on the clock until their time
// and then go out as pushes with the next answer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/message.h"
#include "tools/game_server/game_server.h"

namespace tmb {
class TMBGlobalCatSkillContainer;
class M_ReqSettingPigCat;
class M_ReqStartPigCat;
class M_ReqFeedPigCat;
class M_ReqHelpPigCat;
class M_ReqCompletePigCat;
class M_ReqGetFriendPigCat;
class M_ReqFeedFriendPigCat;
class M_RpyGetPigCatComponentlist;
class M_RpySettingPigCat;
class M_RpyStartPigCat;
class M_RpyFeedPigCat;
class M_RpyHelpPigCat;
class M_RpyCompletePigCat;
class M_RpyGetFriendPigCat;
class M_RpyFeedFriendPigCat;
}  // namespace tmb

namespace tmb::loopback {

class FarmRules;

class PigCatRules {
 public:
  static constexpr int32_t EntranceRoomCount = 5;

  struct Row {
    int32_t itemId = 0, cntMin = 0, cntMax = 0;
    std::string grade;  // "easy", "normal", "hard" or "Bistro"
    double bell = 0, cash = 0;
  };
  struct Component {
    int64_t pcguid = 0;
    int32_t itemId = 0, cnt = 0;
    std::string complete = "N", help = "N";
    std::string fromKakaoid{}, fromNickname{}, fromUrl{};
  };
  // "W" waiting for its arrival at `expireTime`, "S" visiting until `expireTime`, "C" fed whole.
  struct Visit {
    std::string state = "W";
    double expireTime = 0;  // server time; 0 with "W": no visit planned yet
    int32_t bell = 0;       // what collecting the visit pays
    std::vector<Component> components;
    std::vector<std::string> helpers;  // who fed it of the friends (a friend feeds one visit once)
  };
  struct Player {
    std::string kakaoid, nickname, url;
  };

  // Rows from the sample data folder's PigCatTable.xml, the cool time, visit length and gem rate
  // from its ConstTable.xml; `unlockedRooms` counts the player's tree's unlocked rooms now.
  PigCatRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
              std::function<int32_t()> unlockedRooms);

  void SetPlayer(Player player);
  // Where the skills of the player's cats are read, which a fed component's money and bells are
  // reckoned after as the client reckons them; asked under these rules' lock. Without it none count.
  void SetHeldSkills(std::function<void(TMBGlobalCatSkillContainer&)> held);
  // The player as the log-in names them.
  void SetPlayerId(const std::string& kakaoid);
  void SetOwn(Visit visit);
  void SetFriend(const std::string& kakaoid, Visit visit);
  // Whom the player follows now: only a friend's pig cat is shown and fed (every one held without it).
  void SetFriendCheck(std::function<bool(const std::string&)> isFriend);
  // At `at` (server time) the friend feeds the first component of the own visit that asks for help.
  void PushFeedAt(double at, Player friendPlayer);

  // The own visit as the log-in tells it.
  Visit Own() const;
  // A friend's visit as that friend's visit data tells it; none for a friend without a pig cat.
  std::optional<Visit> Friend(const std::string& kakaoid) const;

  double CoolTime() const { return cool_; }
  double VisitLength() const { return visit_; }
  // Gems that let the waiting pig cat arrive `remaining` seconds early.
  int32_t StartPrice(double remaining) const;

  MsgPtr<M_RpyGetPigCatComponentlist> List() const;
  MsgPtr<M_RpySettingPigCat> Plan(const M_ReqSettingPigCat& req);
  MsgPtr<M_RpyStartPigCat> Start(const M_ReqStartPigCat& req);
  MsgPtr<M_RpyFeedPigCat> Feed(const M_ReqFeedPigCat& req);
  MsgPtr<M_RpyHelpPigCat> Help(const M_ReqHelpPigCat& req);
  MsgPtr<M_RpyCompletePigCat> Complete(const M_ReqCompletePigCat& req);
  MsgPtr<M_RpyGetFriendPigCat> FriendList(const M_ReqGetFriendPigCat& req) const;
  MsgPtr<M_RpyFeedFriendPigCat> FeedFriend(const M_ReqFeedFriendPigCat& req);
  // The pushes whose time has come, in order; each goes once.
  std::vector<GameFrame> DuePushes();

  // The state as the run command tells it, JSON: {"state", "expire_time", "bell", "components":
  // [{"pcguid", "itemid", "cnt", "complete", "help", "from"}], "friends": {kakaoid: {"state",
  // "components"}}, "cash", "bell_total", "now"}.
  std::string StateJson() const;

 private:
  struct Pending {
    double at = 0;
    Player by;
  };
  const Row* RowOf(int32_t itemId) const;
  // The plan's components as the table and its split allow them, and their bells; none for a plan
  // the table does not allow.
  std::optional<std::pair<std::vector<Component>, int32_t>> CheckPlan(
      const std::vector<std::pair<int32_t, int32_t>>& items) const;
  // The arrival a plan's start offset makes, held to a cool time ahead and a visit behind.
  double Arrival(double startOffset, double now) const;
  int32_t MoneyReward(int32_t itemId, int32_t cnt) const;
  std::function<void(TMBGlobalCatSkillContainer&)> heldSkills_;
  int32_t BellReward(int32_t itemId, int32_t cnt) const;
  std::optional<int32_t> GemPrice(int32_t itemId, int32_t cnt) const;
  static bool AllFed(const Visit& v);
  static Component* Find(Visit& v, int64_t pcguid);

  mutable std::mutex mutex_;
  std::shared_ptr<FarmRules> farms_;
  std::function<int32_t()> unlockedRooms_;
  std::map<int32_t, Row> rows_;
  double cool_ = 14400, visit_ = 3600, cashRate_ = 10, moneyRate_ = 1.5;
  Player player_;
  Visit own_;
  std::map<std::string, Visit> friends_;
  std::function<bool(const std::string&)> isFriend_;
  std::vector<Pending> pending_;
  int64_t nextPcguid_ = 19001;
};

// Answers the pig cat's requests on `server` by these rules; the due pushes follow each answer.
void InstallPigCatRules(GameServer& server, const std::shared_ptr<PigCatRules>& pigCats);

}  // namespace tmb::loopback
