#pragma once
// The loopback game server's record of whether the player takes the event push notices: on until the
// player switches it, switched by the client's push-flag update. A flag that is neither on nor off is
// refused and changes nothing; the reply names the flag as the server then holds it.

#include <cstdint>
#include <memory>
#include <mutex>

#include "net/message.h"
#include "tools/game_server/game_server.h"

namespace tmb {
class M_ReqUpdatePushFlag;
class M_RpyUpdatePushFlag;
}  // namespace tmb

namespace tmb::loopback {

class PushFlagRules {
 public:
  MsgPtr<M_RpyUpdatePushFlag> Update(const M_ReqUpdatePushFlag& req);
  // 1: the player takes the notices; 0: not.
  int32_t Flag() const;

 private:
  mutable std::mutex mutex_;
  int32_t flag_ = 1;
};

// Answers the push-flag update on `server` by these rules.
void InstallPushFlagRules(GameServer& server, const std::shared_ptr<PushFlagRules>& flags);

}  // namespace tmb::loopback
