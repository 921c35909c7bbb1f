#pragma once
// The loopback game server's rules for what the general windows show: the level the player's
// experience makes by the level table (the experience is the one the cat rules keep, the level the
// farms' own; it reaches the client in the check-user-info reply), the day's attendance present (the
// day the log-in reports, paid once, from the event table, into the farms' purse), the notices the
// operators push, the start-up notices (server properties) each log-in is followed by, and a log-in the
// server refuses.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/message.h"
#include "tools/game_server/cat_rules.h"
#include "tools/game_server/farm_rules.h"

namespace tmb {
class M_ReqPresentMe;
class M_RpyPresentMe;
class M_NtfServerMsg;
}  // namespace tmb

namespace tmb::loopback {

class ScreenRules {
 public:
  struct Reward {
    int32_t money = 0, cash = 0;
  };

  // Level and event rows come from the sample data folder; `farms` holds the player's level and
  // balances, `cats` the player's experience.
  ScreenRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
              std::shared_ptr<CatRules> cats);

  // Experience earned on the server; the level follows the table (never past its last row).
  void GainExperience(int32_t points);
  int32_t Level() const;
  int32_t Experience() const;
  // The level a total of experience reaches.
  int32_t LevelFor(int32_t exp) const;

  // The attendance day (1 to 7) the next log-in reports, not yet paid; 0: none.
  void SetAttendanceDay(int32_t day);
  // The log-in's bits of pending server events: bit day-1 for the unpaid attendance day.
  int64_t ServerEventBits() const;
  // Pays the day asked when it is the day reported and not paid yet.
  MsgPtr<M_RpyPresentMe> PresentMe(const M_ReqPresentMe& req);

  // The day's log-in reward: paid into the purse once, as the closing check of the first session
  // answers, so that the log-in before it reports the purse without it.
  void SetDayReward(int32_t money);
  // Pays the day's reward when it is not paid yet; answers the purse's money.
  int32_t CheckMoney();

  // An operators' notice as the server pushes it.
  static MsgPtr<M_NtfServerMsg> Notice(const std::string& text);

  // One of the operators' server properties: "NOTICE" (lines of "lowest level;highest level;text", or
  // one text) and "INOTICE" (lines of a picture address, alone or after the two levels) are the
  // start-up notices, shown from `fromDate` (inclusive) to `toDate` (exclusive), server seconds, in the
  // hours and on the weekdays given (empty: all).
  struct StartUpNotice {
    int32_t seqid = 0;
    std::string key, value;
    double fromDate = 0, toDate = 0;
    std::string fromTime, toTime, weekTime;
  };
  // The next log-in is refused with that result of the log-in reply (a banned account's 11, the
  // maintenance's 8, ...), once; 0: it is taken.
  void RefuseNextLogIn(int32_t result);
  // The refusal waiting for the next log-in, taken by it; 0: none.
  int32_t TakeLogInRefusal();

  // The properties every log-in from now on is followed by, in order; none: no notice follows.
  void SetStartUpNotices(std::vector<StartUpNotice> notices);
  // The server-property notice a log-in reply is followed by; none while no property is set.
  MsgPtr<M_NtfServerMsg> StartUpNotices() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<FarmRules> farms_;
  std::shared_ptr<CatRules> cats_;
  std::map<int32_t, int32_t> levelExp_;  // level -> experience it starts at
  std::map<int32_t, Reward> days_;       // attendance day -> its present
  int32_t attendanceDay_ = 0;
  bool paid_ = false;
  int32_t dayReward_ = 0;
  bool dayRewardPaid_ = false;
  std::vector<StartUpNotice> startUpNotices_;
  int32_t logInRefusal_ = 0;
};

}  // namespace tmb::loopback
