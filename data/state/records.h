#pragma once

// The server's records as the player state takes them. The network front turns each message record
// into one of these; the containers never see a message class. A balance or total that a reply may
// leave out is optional: absent means "keep what is held".

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tmb {

// Why a set of item piles arrives; the containers and the network front pass it along.
enum class ItemEvent : int32_t {
  BuyItem = 0,
  SellItem = 1,
  FeedCat = 2,
  WorkFarm = 3,
  RewardFarm = 4,
  CompleteQuest = 5,
  OrderBistroMenu = 6,
  FinishBistroOrder = 7,
  ReceiveBistroOrder = 8,
  GetItemList = 9,
  LuckyBox = 10,
  FeedPigCat = 11,
  RewardHobby = 12,
  UnlockRoom = 13,
  Concert = 14,
  Gift = 15,
  InviteFriend = 16,
  SpecialItem = 17,
  DailyGift = 18,
  HelpFriend = 19,
  U2UGift = 20,
};

// An item pile (`Item`).
struct TMBItemRecord {
  int64_t iguid = 0;
  int32_t itemid = 0;
  int32_t cnt = 0;
};

// A friend-list entry (`Friend`). Beside the id every field may be left out: a held entry keeps its
// value of it, a new one starts from none.
struct TMBFriendRecord {
  std::optional<int64_t> aguid;
  std::string kakaoid;
  std::optional<std::string> url, nickname, gender, attr;
  std::optional<int32_t> lev;
  std::optional<int32_t> pigcat;
  std::optional<int32_t> deco_point;
  std::optional<int32_t> both;
  std::optional<std::string> bistro_menu;  // "E" closed, or "101,102(102)"
  std::optional<int32_t> bistro_point;
  std::optional<int32_t> catcnt;
  std::optional<int32_t> birth;
  std::optional<double> last_login_time;
};

// An invitation the player sent (`InviteFriend`).
struct TMBInviteFriendRecord {
  std::string kakaoid;
  double reg_time = 0;
};

// The invitation counters an invitation reply carries; absent ones keep what is held.
struct TMBInviteCounters {
  std::optional<int32_t> invite, daily, monthly, resetDay;
};

// One open menu of a friend's bistro (`Menu`).
struct TMBBistroMenuRecord {
  int32_t menuid = 0;
  double expire_time = 0;
};

// An order placed in a bistro (`BistroOrder`). Beside the id every field may be left out: a held order
// keeps its value of it, a new one starts from none.
struct TMBBistroOrderRecord {
  int64_t boguid = 0;
  std::optional<int32_t> menuid;
  std::optional<std::string> order_kakaoid, order_nickname, order_url, message, state;
};

// An order the player placed in a friend's bistro today (`MyBistroOrder`).
struct TMBBistroMyOrderRecord {
  std::string kakaoid;
  int32_t menuid = 0;
};

// The visited friend as the visit reply describes them (`FriendData`).
struct TMBFriendDataRecord {
  int64_t aguid = 0;
  std::string kakaoid, nickname, url, message, gender, flags;
  int32_t lev = 0;
  int32_t deco_point = 0;
  int32_t birth = 0;
  std::vector<std::string> profile_url;
  std::string pigcat_state;
  double pigcat_expire_time = 0;
  double bistro_expire_time = 0;
  std::vector<TMBBistroMenuRecord> bistro_menu;
  std::vector<TMBBistroOrderRecord> bistro_order;
};

// Totals a reply carries (user-info check, rewards, purchases); absent fields are left alone.
struct TMBBalanceRecord {
  std::optional<int32_t> level, exp, money, cash, bell, ecoPoint, heart, maxHeart, heartTime;
  std::optional<double> heartCoolTime;
};

// The totals no player can hold dropped, each logged as the server's error: a level below 1, an
// amount below 0, a refill moment that is no time. What stays is safe to write and to subtract.
TMBBalanceRecord TMBBoundedTotals(TMBBalanceRecord totals);

// Only the totals named, the others absent: for a reply of which the client takes some totals now
// (or at all) and others later.
template <class... Fields>
TMBBalanceRecord TMBOnlyTotals(const TMBBalanceRecord& t, Fields... fields) {
  TMBBalanceRecord kept;
  ((kept.*fields = t.*fields), ...);
  return kept;
}

// Only the hearts of a set of totals, with their limit and refill.
inline TMBBalanceRecord TMBHeartTotals(const TMBBalanceRecord& t) {
  return TMBOnlyTotals(t, &TMBBalanceRecord::heart, &TMBBalanceRecord::maxHeart, &TMBBalanceRecord::heartTime,
                       &TMBBalanceRecord::heartCoolTime);
}

// The player's own values from a log-in reply (`M_RpyLogin`).
struct TMBLoginRecord {
  int64_t aguid = 0;
  std::string kakaoid, nickname, message, gender, flags, url, recommender;
  std::vector<std::string> profile_url;
  int32_t birth = 0;
  TMBBalanceRecord totals;  // bounded, as every reply's
  double last_logintime = 0, last_logouttime = 0;
  // Counts a re-login leaves out keep the held ones; a first log-in starts them from none.
  std::optional<int32_t> daily_login_count, cons_daily_login_count;
  std::optional<int32_t> friend_cnt, both_friend_cnt;
  int32_t delete_cnt = 0;
  TMBInviteCounters invites;
};

// The change from one 32-bit total to another (a reply's against the one held), worked out in 64 bits
// and held to what 32 bits carry, so that no pair of totals overflows.
inline int32_t TMBBalanceChange(int64_t after, int64_t before) {
  return static_cast<int32_t>(std::clamp<int64_t>(after - before, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A 32-bit total or count with a change added (gains summed, a count moved on), held the same way.
inline int32_t TMBBalanceSum(int64_t total, int64_t change) {
  return TMBBalanceChange(total, -change);
}

// A figure worked out in floating point (a table's rate over a server's count), whole toward zero and
// held the same way; not a number is none.
inline int32_t TMBWhole32(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(
      std::clamp<double>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The profile update reply (`M_RpyUpdateProfile`); a field it leaves out keeps the held value.
struct TMBProfileUpdateRecord {
  std::optional<std::string> gender, message, nickname, recommender;
  std::optional<int32_t> birth;
};

// A mail or notice (`Mail`).
struct TMBMailRecord {
  int64_t mguid = 0;
  std::string state, message, from_kakaoid, from_nickname, from_url;
  double reg_time = 0;
  int32_t itemid = 0;
  int32_t cashshopid = 0;
};

// A gift (`Gift`). Beside the id every field may be left out: a held gift keeps its value of it, a new
// one starts from none.
struct TMBGiftRecord {
  int64_t gguid = 0;
  std::optional<std::string> state;
  std::optional<int32_t> money, cash, bell, heart;
  std::optional<int32_t> itemid, cnt, cashshopid;
  std::optional<std::string> message, from_kakaoid, from_nickname, from_url;
  std::optional<double> expire_time;
  std::optional<double> reg_time;
};

// A gem fruit on the tree (`Fruit`).
struct TMBFruitRecord {
  int64_t frtguid = 0;
  int32_t cashshopid = 0;
  double cool_time = 0;
  double expire_time = 0;
  int32_t pick_count = 0;
  int32_t remain_count = 0;
};

// A help a friend gave in the player's tree (`Help`).
struct TMBHelpRecord {
  std::string from_kakaoid, from_nickname, from_url;
  int64_t hguid = 0;
  int32_t itemid = 0;
};

// The helps the player gave in one friend's tree (`MyHelp`).
struct TMBMyHelpRecord {
  std::string kakaoid;
  std::vector<int32_t> itemid;
};

// A visitor-book comment (`VisitorBook`).
struct TMBVisitorBookRecord {
  int64_t vguid = 0;
  std::string state, from_url, from_kakaoid, from_nickname, message;
  double reg_time = 0;
};

// One dish a pig cat asks for (`PigCatComponent`).
struct TMBPigCatComponentRecord {
  int64_t pcguid = 0;
  int32_t itemid = 0;
  int32_t cnt = 0;
  std::string complete, help, from_kakaoid, from_nickname, from_url;
};

}  // namespace tmb
