/*
 * Turns a friend record into the texts, icon indexes and yes/no answers that the friends' windows
 * draw, and counts what is left of the day's actions. Nothing is kept between calls: player and
 * container state is read afresh, and the availability answers and counts fall back to false or
 * zero while it is absent.
 */
#include "features/friends/friend_rows.h"

#include <algorithm>

#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/bistro_container.h"
#include "data/state/game_context_binder.h"
#include "data/state/social_containers.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "enums/common.tmb.h"

namespace tmb::friend_rows {

namespace {

TMBGlobalSocialActivityContainer* Social() {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  return c ? c->socialActivityContainer() : nullptr;
}

constexpr double kDay = 86400;
constexpr double kWeek = 604800;

}  // namespace

std::string AgeText(int32_t birth) {
  // 219900101 keeps its low eight digits, 19900101, while 119900101 falls in the withheld range
  // and shows the stars.
  if (birth == 0 || (birth >= 100000000 && birth <= 199999999)) return TMBLocalizedFormat("@AgeFormat", "**");
  return TMBGlobalUtil::GetProfileAgeText(birth % 100000000);
}

std::string LastLoginText(double serverTime) {
  const double elapsed = TMBGlobalUtil::Elapsed(serverTime);
  // Both bounds are inclusive: exactly 86400 seconds still reads as within a day, and exactly
  // 604800 still gives a day count.
  if (elapsed <= kDay) return TMBLocalization::Get("@FriendLastLoginTime_InADay");
  if (elapsed > kWeek) return TMBLocalization::Get("@FriendLastLoginTime_OverAWeek");
  return TMBGlobalUtil::GetLastDay(serverTime);
}

int GenderIndex(const std::string& gender) {
  return gender == "M" ? 0 : gender == "W" ? 1 : 2;
}

bool CanHelp(const TMBFriendProperty& f) {
  TMBGlobalSocialActivityContainer* social = Social();
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!social || !info) return false;
  const int32_t left = social->RemainHelpCountTo(f.kakaoid);
  // If the maximum per friend is 3, a friend with 2 left was helped already and stays open once
  // the visits run out; one with 3 left does not.
  if (left < 1) return false;
  // With the day's visits used up, only friends already helped today can be helped more.
  if (info->MyInfo.HelpVisitCount() >= social->MaxVisitCount()) return left < social->MaxHelpCount();
  return true;
}

int HelpIconIndex(const TMBFriendProperty& f) {
  return 2 * (f.isDoubleHeart ? 1 : 0) + (CanHelp(f) ? 0 : 1);
}

bool CanOrder(const TMBFriendProperty& f) {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  return info && info->MyInfo.FlagsAsSet().count(FLAG_CODE_OPEN_BISTRO) && f.isBistroEnabled();
}

int BistroIconIndex(const TMBFriendProperty& f) {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  // An unopened own bistro answers before the friend's menu is read, so a gem menu stays unmarked.
  if (!info || !info->MyInfo.FlagsAsSet().count(FLAG_CODE_OPEN_BISTRO)) return 1;
  return 2 * (f.HasCashBistroMenu() ? 1 : 0) + (f.isBistroEnabled() ? 0 : 1);
}

void SortForList(std::vector<TMBFriendPtr>& entries) {
  // Each key is compared only when the ones before it tie, which keeps the ordering strict, as the
  // sort demands. Null entries must be filtered out beforehand, since both sides are dereferenced.
  std::stable_sort(entries.begin(), entries.end(), [](const TMBFriendPtr& a, const TMBFriendPtr& b) {
    const bool npcA = a->isNpc || TMBFriendProperty::IsNPC(a->kakaoid);
    const bool npcB = b->isNpc || TMBFriendProperty::IsNPC(b->kakaoid);
    if (npcA != npcB) return npcA;
    if (a->bistroPoint != b->bistroPoint) return a->bistroPoint > b->bistroPoint;
    if (a->isBoth != b->isBoth) return a->isBoth;
    return a->level > b->level;
  });
}

int32_t VisitsLeft() {
  TMBGlobalSocialActivityContainer* social = Social();
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!social || !info) return 0;
  // A count above the maximum gives 0, not a negative number.
  return std::max(social->MaxVisitCount() - info->MyInfo.HelpVisitCount(), 0);
}

int32_t BistroOrdersLeft() {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  TMBGlobalBistroContainer* bistro = c ? c->bistroContainer() : nullptr;
  return bistro ? std::max(bistro->RemainOrderCnt(), 0) : 0;
}

bool IsAppFriend(const std::string& userId) {
  for (const TMBKakaoFriend& f : TMBGlobalUserInfo::sdkAppFriends())
    if (f.userId == userId) return true;
  return false;
}

const TMBItemMetaDataBase* ItemData(int32_t itemId) {
  return TMBMetaDataBinder::instance().itemMetaData().GetData(itemId);
}

}  // namespace tmb::friend_rows
