/*
 * Answers the loopback server's questions about level, attendance, daily money and notices from
 * two tables read at construction plus a few switches set by callers. Experience lives in the cat
 * rules and level and purse in the farm rules, so a gain is read from one, written back, and then
 * raised into the other. Each present or reward has a paid flag that its setter clears and its
 * payer sets under `mutex_`, which makes payment happen once per setting. Either rules pointer may
 * be null, and the methods then fall back to fixed answers.
 */
#include "tools/game_server/screen_rules.h"

#include <algorithm>
#include <utility>

#include <pugixml.hpp>

#include "data/state/records.h"
#include "net/dataupdate.tmb.h"
#include "net/server.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/profile.tmb.h"

namespace tmb::loopback {

// A table that does not load leaves its map empty: without levels `LevelFor` answers 1, without
// events `PresentMe` refuses each day. A repeated level or event id keeps its last row.
ScreenRules::ScreenRules(const std::filesystem::path& dataFolder, std::shared_ptr<FarmRules> farms,
                         std::shared_ptr<CatRules> cats)
    : farms_(std::move(farms)), cats_(std::move(cats)) {
  pugi::xml_document levels;
  if (levels.load_file((dataFolder / "LevelTable.xml").c_str()))
    for (const pugi::xml_node& e : levels.document_element().children("Element"))
      levelExp_[e.attribute("level").as_int(0)] = e.attribute("exp").as_int(0);
  pugi::xml_document events;
  if (events.load_file((dataFolder / "EventTable.xml").c_str()))
    for (const pugi::xml_node& e : events.document_element().children("Element"))
      days_[e.attribute("event_id").as_int(0)] =
          Reward{e.attribute("money").as_int(0), e.attribute("cash").as_int(0)};
}

// Walks the levels in ascending order and keeps the last one whose start is reached, so the starts
// must rise with the level. With starts 0, 100 and 300 for levels 1 to 3, 150 experience gives 2.
// It takes no lock, since the map is filled only in the constructor.
int32_t ScreenRules::LevelFor(int32_t exp) const {
  int32_t level = 1;
  for (const auto& [lev, from] : levelExp_)
    if (exp >= from) level = lev;
  return level;
}

// The lock spans reading and writing back the total, so two gains made here cannot overwrite each
// other. The `max` lets a level already above the table's stand.
void ScreenRules::GainExperience(int32_t points) {
  if (points <= 0 || !cats_ || !farms_) return;
  std::lock_guard lock(mutex_);
  CatRules::Player player = cats_->PlayerNow();
  // Held at what 32 bits carry: the client takes the total as its own.
  player.exp = TMBBalanceSum(player.exp, points);
  cats_->SetPlayer(player);
  // The level follows the experience; what the farms allow follows the level.
  farms_->SetPlayer(std::max(farms_->Level(), LevelFor(player.exp)), farms_->Money(), farms_->Cash());
}

int32_t ScreenRules::Level() const {
  return farms_ ? farms_->Level() : 1;
}

int32_t ScreenRules::Experience() const {
  return cats_ ? cats_->PlayerNow().exp : 0;
}

void ScreenRules::SetAttendanceDay(int32_t day) {
  std::lock_guard lock(mutex_);
  attendanceDay_ = day >= 1 && day <= 7 ? day : 0;
  paid_ = false;
}

int64_t ScreenRules::ServerEventBits() const {
  std::lock_guard lock(mutex_);
  // Day 3 gives 1 << 2 = 4; once the present is paid the answer is 0.
  return attendanceDay_ > 0 && !paid_ ? int64_t{1} << (attendanceDay_ - 1) : 0;
}

MsgPtr<M_RpyPresentMe> ScreenRules::PresentMe(const M_ReqPresentMe& req) {
  using Result = M_RpyPresentMe::Types::Result;
  auto reply = M_RpyPresentMe::CreateBuilder();
  reply.SetEventid(req.Eventid());
  Reward reward;
  {
    // The day is marked paid before the lock is released, so of two requests at once only one
    // reaches the grant below.
    std::lock_guard lock(mutex_);
    auto row = days_.find(req.Eventid());
    if (attendanceDay_ == 0 || req.Eventid() != attendanceDay_ || row == days_.end())
      return reply.SetResult(Result::RESULT_FAIL_INVALID_EVENTID).Build();
    if (paid_) return reply.SetResult(Result::RESULT_FAIL_ALREADY_PRESENTED).Build();
    paid_ = true;
    reward = row->second;
  }
  if (farms_) farms_->Grant(reward.money, reward.cash, 0, 0);
  // The totals are read after the grant and so include it; without farms the present itself stands
  // in for them.
  return reply.SetResult(Result::RESULT_SUCCESS)
      .SetMoney(farms_ ? farms_->Money() : reward.money)
      .SetCash(farms_ ? farms_->Cash() : reward.cash)
      .SetDeltaMoney(reward.money)
      .SetDeltaCash(reward.cash)
      .Build();
}

void ScreenRules::SetDayReward(int32_t money) {
  std::lock_guard lock(mutex_);
  dayReward_ = std::max(0, money);
  dayRewardPaid_ = false;
}

int32_t ScreenRules::CheckMoney() {
  std::lock_guard lock(mutex_);
  // A second call skips the grant and only reports the balance, until `SetDayReward` clears the
  // flag again.
  if (!dayRewardPaid_ && farms_) farms_->Grant(dayReward_, 0, 0, 0);
  dayRewardPaid_ = true;
  return farms_ ? farms_->Money() : 0;
}

MsgPtr<M_NtfServerMsg> ScreenRules::Notice(const std::string& text) {
  return M_NtfServerMsg::CreateBuilder()
      .SetType(M_NtfServerMsg::Types::Type::TYPE_NOTIFY)
      .SetMessage(text)
      .Build();
}

void ScreenRules::RefuseNextLogIn(int32_t result) {
  std::lock_guard lock(mutex_);
  logInRefusal_ = std::max(result, 0);
}

int32_t ScreenRules::TakeLogInRefusal() {
  std::lock_guard lock(mutex_);
  // Reading and clearing are one step under the lock, so a refusal meets a single log-in.
  return std::exchange(logInRefusal_, 0);
}

void ScreenRules::SetStartUpNotices(std::vector<StartUpNotice> notices) {
  std::lock_guard lock(mutex_);
  startUpNotices_ = std::move(notices);
}

MsgPtr<M_NtfServerMsg> ScreenRules::StartUpNotices() const {
  std::lock_guard lock(mutex_);
  if (startUpNotices_.empty()) return nullptr;
  auto notice = M_NtfServerMsg::CreateBuilder();
  notice.SetType(M_NtfServerMsg::Types::Type::TYPE_SERVER_PROPERTY);
  for (const StartUpNotice& n : startUpNotices_)
    notice.AddProperty(ServerProperty::CreateBuilder()
                           .SetSeqid(n.seqid)
                           .SetKey(n.key)
                           .SetValue(n.value)
                           .SetFromDate(n.fromDate)
                           .SetToDate(n.toDate)
                           .SetFromTime(n.fromTime)
                           .SetToTime(n.toTime)
                           .SetWeekTime(n.weekTime)
                           .Build());
  return notice.Build();
}

}  // namespace tmb::loopback
