#pragma once

// The requests the cat screens send about one cat: the detail window's new name, the dress-up
// screen's apply, and the cat collection's store and return buttons. Each checks what the screen
// checks before it sends, and answers whether the request went to the server.

#include <array>
#include <cstdint>
#include <string>

#include "core/global_util.h"

namespace tmb {

struct TMBCatKeepingRequests {
  // The name rule first (1 to 5 letters or digits, no word of the name filter); a valid name that
  // is the cat's own already is not sent. `sent` tells whether a request went out.
  static ValidNickResult Rename(int64_t cuid, const std::string& name, bool* sent = nullptr);
  // The dressed preview's four parts (head, face, front, back), none bought; nothing is sent when
  // the cat wears them already.
  static bool Dress(int64_t cuid, const std::array<int32_t, 4>& parts);
  // The same, each part bought through its shop entry (0: a part that is not bought).
  static bool Dress(int64_t cuid, const std::array<int32_t, 4>& parts, const std::array<int32_t, 4>& shopIds);
  static bool Store(int64_t cuid);
  static bool Deploy(int64_t cuid);
};

}  // namespace tmb
