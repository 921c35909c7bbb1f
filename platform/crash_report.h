#pragma once

// The stand-in of the crash-report SDK: the calls the game makes on its plugin class (the player's
// user id, once the player has logged in, so that a report names whose game it was), recorded for the
// game to read back. It reports nothing anywhere.

#include <string>

#include "platform/plugin_calls.h"

namespace platform {

class CrashReport : public PluginCallRecord {
 public:
  static CrashReport& Class();

  void SetUserId(const std::string& userId) { Record("setUserId", {userId}); }

  // Forgets the calls.
  void Reset() { *this = CrashReport(); }
};

}  // namespace platform
