/*
 * Keeps one friend's data as the server delivers it and answers what the player can do at that
 * friend's bistro. Records are merged field by field, and the compact menu text is expanded into
 * two id lists: menus that are open and menus that can still be ordered. Default menus depend on
 * the friend's level, so the level has to be in place before the menu text is read. A time stamp,
 * renewed by records and by requests, decides when the data is due for a refresh.
 */
#include "data/state/friend_property.h"

#include <algorithm>
#include <stdexcept>

#include "core/global_util.h"
#include "data/state/bistro_container.h"
#include "data/state/game_context_binder.h"
#include "data/state/state_common.h"
#include "data/tables/meta_data_binder.h"
#include "engine/base/text.h"
#include "engine/log.h"

namespace tmb {

// An unknown letter is logged and read as Unspecified, so odd server data does not stop a friend
// from loading.
TMBGenderType TranslateGender(std::string_view letter) {
  if (letter == "M") return TMBGenderType::Male;
  if (letter == "W") return TMBGenderType::Female;
  if (letter == "N") return TMBGenderType::Unspecified;
  engine::Log::Warning("Unknown gender letter \"" + std::string(letter) + "\"");
  return TMBGenderType::Unspecified;
}

// The reverse mapping throws on an unknown value instead of falling back.
std::string TranslateGender(TMBGenderType gender) {
  switch (gender) {
    case TMBGenderType::Female:
      return "W";
    case TMBGenderType::Male:
      return "M";
    case TMBGenderType::Unspecified:
      return "N";
    default:
      throw std::out_of_range("gender");
  }
}

namespace {

// Calls `f` with each decimal token of a comma-separated list; malformed tokens are skipped.
template <class F>
void ForEachId(std::string_view list, F f) {
  size_t start = 0;
  // With <= an empty list still makes one pass with an empty token, which is dropped silently.
  // After the last token start becomes size + 1, which ends the loop.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view token = list.substr(start, comma - start);
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    // For "3, x,7" f gets 3 and 7, while x is logged.
    if (const std::optional<int32_t> value = base::ParseWhole<int32_t>(token)) {
      f(*value);
    } else if (!token.empty()) {
      engine::Log::Warning("Bistro menu id \"" + std::string(token) + "\" skipped");
    }
    start = comma + 1;
  }
}

}  // namespace

TMBFriendProperty::TMBFriendProperty(const TMBFriendRecord& record) {
  Fill(record);
  // Without the server's menus a new entry shows the default ones of its level.
  if (!record.bistro_menu) SetBistroInfo({});
}

// An invitation supplies just the id; the stamp makes the entry count as fresh from now.
TMBFriendProperty::TMBFriendProperty(const TMBInviteFriendRecord& record)
    : kakaoid(record.kakaoid), _lastUpdatedTime(state::GameClock()) {}

// Optional fields missing from the record leave the held values alone, so a partial update is
// fine.
void TMBFriendProperty::Fill(const TMBFriendRecord& r) {
  if (r.aguid) aguid = *r.aguid;
  kakaoid = r.kakaoid;
  if (r.url) kakaoProfilePictureUrl = *r.url;
  if (r.nickname) kakaoNickName = *r.nickname;
  if (r.lev) level = *r.lev;
  if (r.gender) gender = *r.gender;
  if (r.pigcat) isPigCatEnabled = *r.pigcat != 0;
  if (r.deco_point) ecoPoint = *r.deco_point;
  if (r.both) isBoth = *r.both != 0;
  // Must follow the level above, which SetBistroInfo compares with each default menu's limit.
  // Without menu text both id lists stay as they are.
  if (r.bistro_menu) SetBistroInfo(*r.bistro_menu);
  if (r.bistro_point) bistroPoint = *r.bistro_point;
  // A count below none reads as none.
  if (r.catcnt) catCount = std::max(*r.catcnt, 0) % 10000;
  if (r.attr) isDoubleHeart = *r.attr == "D";
  if (r.birth) birth = *r.birth;
  if (r.last_login_time) lastLoginTime = *r.last_login_time;
  _lastUpdatedTime = state::GameClock();
}

// "E" means closed, and an empty text means open with the default menus only. Otherwise the text
// lists further open menus, then in brackets those no longer orderable: "5,6(6)" opens 5 and 6
// besides the defaults and leaves 6 out of the orderable ones.
void TMBFriendProperty::SetBistroInfo(std::string_view info) {
  isBistroOpen = true;
  openedMenuIds.clear();
  orderableMenuIds.clear();
  if (info == "E") {
    isBistroOpen = false;
    return;
  }
  for (const auto& row : state::Tables().bistroMenuMetaData().GetBistroMenuDataList()) {
    // A limitLevel of 0 keeps a row out of the defaults, whatever the friend's level.
    if (row->IsDefaultMenu() && row->IsInSaleTime() && row->limitLevel != 0 && row->limitLevel <= level) {
      openedMenuIds.push_back(row->menuId);
      orderableMenuIds.push_back(row->menuId);
    }
  }
  if (info.empty()) return;
  const size_t p = info.find('(');
  // A menu named again (a default one the server lists too) is held once: a second copy would stay
  // orderable after the list's "(id)" takes out the first.
  ForEachId(info.substr(0, p), [this](int32_t id) {
    if (std::find(openedMenuIds.begin(), openedMenuIds.end(), id) != openedMenuIds.end()) return;
    openedMenuIds.push_back(id);
    orderableMenuIds.push_back(id);
  });
  if (p == std::string_view::npos) return;
  std::string_view tail = info.substr(p);
  while (!tail.empty() && (tail.front() == '(' || tail.front() == ')')) tail.remove_prefix(1);
  while (!tail.empty() && (tail.back() == '(' || tail.back() == ')')) tail.remove_suffix(1);
  // Only the orderable list shrinks; the menu still shows as open. The loop stops after the erase,
  // which invalidates the iterator.
  ForEachId(tail, [this](int32_t id) {
    for (auto it = orderableMenuIds.begin(); it != orderableMenuIds.end(); ++it) {
      if (*it == id) {
        orderableMenuIds.erase(it);
        break;
      }
    }
  });
}

// Besides an orderable menu this needs one of the player's remaining orders and no order already
// placed at this friend's. Without a bistro container the answer is no.
bool TMBFriendProperty::isBistroEnabled() const {
  if (!isBistroOpen) return false;
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  TMBGlobalBistroContainer* bistro = context ? context->bistroContainer() : nullptr;
  if (!bistro) return false;
  return bistro->RemainOrderCnt() > 0 && bistro->GetMyOrder(kakaoid) == nullptr && !orderableMenuIds.empty();
}

bool TMBFriendProperty::IsUpdateRequired() const {
  if (isNpc) return false;
  return state::GameClock() - _lastUpdatedTime > DATA_EXPIRE_TIME;
}

void TMBFriendProperty::MarkAsUpdatedRequested() {
  // Stamped when the request goes out, so IsUpdateRequired does not ask again while the reply is
  // pending; Fill stamps once more on arrival.
  _lastUpdatedTime = state::GameClock();
}

bool TMBFriendProperty::HasCashBistroMenu() const {
  const auto& menus = state::Tables().bistroMenuMetaData();
  // Goes through the open menus, including those no longer orderable; ids without a table row are
  // passed over.
  for (int32_t id : openedMenuIds) {
    const TMBBistroMenuMetaData* row = menus.GetBistroMenuData(id);
    if (row && row->cash >= 1) return true;
  }
  return false;
}

// Judges by the id alone, not by the isNpc field. Any id containing "npc" matches, such as the
// bistro's "npc_01".
bool TMBFriendProperty::IsNPC(std::string_view id) {
  return id.find("npc") != std::string_view::npos || id == NPC_KAKAOID ||
         TMBGlobalUtil::IsMailManKakaoId(id) || TMBGlobalUtil::IsNoticeKakaoId(id);
}

}  // namespace tmb
