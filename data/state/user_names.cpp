/*
 * Looks up other players in the global user info and the SDK's friend lists, and keeps no state
 * here. Profiles stored by AddToUserProfile are the ones GetDisplayNickName later reads.
 */
#include "data/state/user_names.h"

#include "core/global_binder.h"
#include "data/state/user_info.h"

namespace tmb {

namespace {

// Returns a copy, since the lists passed in are temporaries that end with the caller's statement.
std::optional<TMBKakaoFriend> FirstOf(const std::vector<TMBKakaoFriend>& list, std::string_view id) {
  for (const TMBKakaoFriend& f : list)
    if (f.userId == id) return f;
  return std::nullopt;
}

}  // namespace

std::string GetDisplayNickName(std::string_view kakaoId, std::string_view name, int maxLength) {
  std::string shown(name);
  if (!kakaoId.empty())
    if (TMBGlobalUserInfo* info = GlobalUserInfo()) {
      auto it = info->MyInfo.userProfiles.find(kakaoId);
      // A known profile wins even when its nickname is empty; the result is then empty, not
      // `name`.
      if (it != info->MyInfo.userProfiles.end()) shown = it->second.nickname;
    }
  if (shown.empty()) return {};
  return TMBGlobalUtil::ShortenName(shown, maxLength);
}

void AddToUserProfile(const TMBFriendProperty& f) {
  TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!info) return;
  TMBUserProfile p;
  p.AGuid = f.aguid;
  p.kakaoId = f.kakaoid;
  p.level = f.level;
  p.nickname = f.kakaoNickName;
  p.url = f.kakaoProfilePictureUrl;
  p.gender = TranslateGender(f.gender);
  p.birth = f.birth;
  // Replaces the whole record, so nothing from an earlier profile under this id survives.
  info->MyInfo.userProfiles.insert_or_assign(f.kakaoid, std::move(p));
}

bool IsBothFriend(std::string_view kakaoId) {
  TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!info) return false;
  // Null entries are skipped, and the first entry with the id decides.
  for (const TMBFriendPtr& f : info->MyInfo.Friends())
    if (f && f->kakaoid == kakaoId) return f->isBoth;
  return false;
}

std::optional<TMBKakaoFriend> GetKakaoFriend(std::string_view kakaoId) {
  if (auto f = FirstOf(TMBGlobalUserInfo::sdkOtherFriends(), kakaoId)) return f;
  return FirstOf(TMBGlobalUserInfo::sdkAppFriends(), kakaoId);
}

}  // namespace tmb
