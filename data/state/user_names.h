#pragma once

// Other players as the screens show them: display names from the known profiles, profiles learnt from
// friend records, two-way friendship, and the Kakao friend entries.

#include <optional>
#include <string>
#include <string_view>

#include "core/global_util.h"
#include "data/state/friend_property.h"

namespace tmb {

// The known profile's nickname replaces `name`; cut to maxLength with "..".
std::string GetDisplayNickName(std::string_view kakaoId, std::string_view name,
                               int maxLength = TMBGlobalUtil::KAKAONAME_MAX_LENGTH);
// Stores (or replaces) the friend's profile under its account id.
void AddToUserProfile(const TMBFriendProperty& friendProperty);
bool IsBothFriend(std::string_view kakaoId);
// From the SDK's list of the player's friends, else from its list of friends who use the game.
std::optional<TMBKakaoFriend> GetKakaoFriend(std::string_view kakaoId);

}  // namespace tmb
