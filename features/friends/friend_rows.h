#pragma once

// What the friends' windows show of a friend record: age, last log-in, the availability icons, the
// row order, and the day's counters of the summary.

#include <string>
#include <vector>

#include "data/state/user_info.h"

namespace tmb {

class TMBItemMetaDataBase;

namespace friend_rows {

// "@AgeFormat" with the whole years since the birth date (digits above the eighth dropped), or with
// "**" when the birth is not given or its age is withheld (1YYYYMMDD).
std::string AgeText(int32_t birth);
// "@FriendLastLoginTime_InADay" up to a day back, "@LastDay" with the days up to a week, then
// "@FriendLastLoginTime_OverAWeek"; `serverTime` on the server's clock.
std::string LastLoginText(double serverTime);
// The gender icon: 0 "M", 1 "W", 2 anything else.
int GenderIndex(const std::string& gender);
// Whether the player can still help this friend today.
bool CanHelp(const TMBFriendProperty& f);
// The help icon: 2 for a double-heart friend, plus 1 when no help is left.
int HelpIconIndex(const TMBFriendProperty& f);
// Whether the player can order at the friend's bistro now (the own bistro opened, the friend's takes
// an order).
bool CanOrder(const TMBFriendProperty& f);
// The bistro icon: with the own bistro open, 2 for a gem menu plus 1 when no order can be placed;
// otherwise 1.
int BistroIconIndex(const TMBFriendProperty& f);
// NPCs first, then more bistro points, then mutual follows, then higher levels; ties keep their order.
void SortForList(std::vector<TMBFriendPtr>& entries);
// Visits left today and bistro orders left.
int32_t VisitsLeft();
int32_t BistroOrdersLeft();
// Whether the platform lists the user among its friends who use the game.
bool IsAppFriend(const std::string& userId);
const TMBItemMetaDataBase* ItemData(int32_t itemId);
// The client carries its Korean texts only.
constexpr bool KoreanTexts() {
  return true;
}

}  // namespace friend_rows
}  // namespace tmb
