#pragma once
// The loopback game server's friend helps, on the farms' clock and purse: the player helps a friend's
// cat or farm (only a friend's house, only a cat or farm standing in it, each once, so many a house and
// so many houses a period, as the constant table sets them) and is paid at once; helps friends gave in
// the player's own house wait until the player collects each for its reward. The period ends at the
// list's expiry, which the tests move with the clock.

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
class M_ReqGetFriendHelplist;
class M_ReqHelpFriend;
class M_ReqRewardHelp;
class M_RpyGetHelplist;
class M_RpyGetFriendHelplist;
class M_RpyHelpFriend;
class M_RpyRewardHelp;
}  // namespace tmb

namespace tmb::loopback {

class FarmRules;
class CatRules;
class VisitRules;

class HelpRules {
 public:
  static constexpr int32_t kScissorItem = 11000100;
  // What collecting a friend's help pays.
  static constexpr int32_t kRewardHelpMoney = 20, kRewardHelpExp = 5;

  struct Help {
    int64_t hguid = 0;
    int32_t itemId = 0;
    std::string fromKakaoid, fromNickname, fromUrl;
  };

  // The limits and the farm help's pay come from the sample data folder's ConstTable.xml. The houses
  // helped are the visit rules' friends' houses; the hearts' clock is asked for the collect reply.
  HelpRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
            std::shared_ptr<CatRules> cats, std::shared_ptr<VisitRules> visits,
            std::function<double()> heartCoolTime);

  void SetPlayer(std::string kakaoid, std::string nickname, std::string url);
  // The player as the log-in names them.
  void SetPlayerId(const std::string& kakaoid);
  // Whom the player may help, asked at each request.
  void SetFriendCheck(std::function<bool(const std::string&)> isFriend);
  // What a farm help pays, from the table's pay: the player's cats' help skills add to it. Unset, the
  // table's pay.
  void SetFarmMoney(std::function<int32_t(int32_t base)> money);
  // Server time at which the day's helps end (0: no end known); the list tells it.
  void SetExpireTime(double expireTime);

  // A help waiting in `owner`'s house (the player's own when `owner` is the player).
  void AddReceived(const std::string& owner, Help help);
  // A help the player gave this period in a friend's house (recorded in that house too).
  void AddGiven(const std::string& owner, int32_t itemId);

  MsgPtr<M_RpyGetHelplist> OwnList() const;
  MsgPtr<M_RpyGetFriendHelplist> FriendList(const M_ReqGetFriendHelplist& req) const;
  MsgPtr<M_RpyHelpFriend> HelpFriend(const M_ReqHelpFriend& req);
  MsgPtr<M_RpyRewardHelp> Reward(const M_ReqRewardHelp& req);
  // A friend helps in the player's house: the help is kept and its notice made (1057). The same help
  // told again makes the same notice and keeps one help.
  GameFrame Notify(const Help& help);

  int32_t MaxHelpCount() const { return maxHelp_; }
  int32_t MaxVisitCount() const { return maxVisit_; }
  // For the tests: the helps waiting in a house and the player's given helps, by house.
  std::vector<Help> ReceivedIn(const std::string& owner) const;
  std::map<std::string, std::vector<int32_t>> Given() const;
  // {"money", "bell", "exp", "given": {owner: [itemid]}, "received": [{"hguid", "itemid", "from"}]}: the
  // player's purse and helps as the server holds them.
  std::string StateJson() const;

 private:
  std::string OwnerKey(const std::string& owner) const;

  mutable std::mutex mutex_;
  std::shared_ptr<FarmRules> farms_;
  std::shared_ptr<CatRules> cats_;
  std::shared_ptr<VisitRules> visits_;
  std::function<double()> heartCoolTime_;
  std::function<bool(const std::string&)> isFriend_;
  std::function<int32_t(int32_t)> farmMoneyOf_;
  std::string player_ = "sample-player", nickname_, url_;
  // By house owner; the player's own house under "".
  std::map<std::string, std::vector<Help>> received_;
  // The player's helps this period, by friend, in the order given (the order of the list's entries).
  std::vector<std::pair<std::string, std::vector<int32_t>>> given_;
  int64_t nextHguid_ = 18001;
  double expireTime_ = 0;
  int32_t maxHelp_ = 10, maxVisit_ = 20, farmMoney_ = 30;
};

// Answers 1051, 1053, 1055 and 1058 with these rules.
void InstallHelpRules(GameServer& server, std::shared_ptr<HelpRules> helps);

}  // namespace tmb::loopback
