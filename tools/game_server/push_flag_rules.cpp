/*
 * Keeps one flag under a mutex and answers the client's update request from it, so a reader on
 * another thread sees a whole value.
 */
#include "tools/game_server/push_flag_rules.h"

#include "enums/common.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/profile.tmb.h"

namespace tmb::loopback {

MsgPtr<M_RpyUpdatePushFlag> PushFlagRules::Update(const M_ReqUpdatePushFlag& req) {
  using R = M_RpyUpdatePushFlag::Types::Result;
  std::lock_guard lock(mutex_);
  auto b = M_RpyUpdatePushFlag::CreateBuilder();
  if (req.Flag() != PUSH_FLAG_DISABLED && req.Flag() != PUSH_FLAG_ENABLED)
    return b.SetResult(R::RESULT_FAIL_INVALID_FLAG).SetFlag(flag_).Build();
  flag_ = req.Flag();
  return b.SetResult(R::RESULT_SUCCESS).SetFlag(flag_).Build();
}

int32_t PushFlagRules::Flag() const {
  std::lock_guard lock(mutex_);
  return flag_;
}

void InstallPushFlagRules(GameServer& server, const std::shared_ptr<PushFlagRules>& flags) {
  // The handler holds its own share of the rules, so they outlive the caller's pointer for as long
  // as the handler exists.
  server.On(msgid::M_ReqUpdatePushFlag, [flags](const GameRequest& r) {
    return GameAnswer{{GameFrame::Of(*flags->Update(*r.As<M_ReqUpdatePushFlag>()))}};
  });
}

}  // namespace tmb::loopback
