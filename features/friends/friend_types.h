#pragma once

// The kinds of friend list the screens ask for.

#include <cstdint>

namespace tmb {

enum class TMBFriendType : int32_t {
  MyFriend = 0,     // the players the player follows
  Friend = 1,       // those the owner of the house on screen follows
  KaKaoFriend = 2,  // the platform's friends not yet followed
  Recommended = 3,  // players the server proposes
  Follower = 4,     // players who follow the player, not followed back
};

}  // namespace tmb
