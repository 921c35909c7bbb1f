// The loopback game server's push flag: on until switched, switched by an update of 0 or 1, and a
// flag of any other value refused without a change.

#include "tools/game_server/push_flag_rules.h"

#include <gtest/gtest.h>

#include "enums/common.tmb.h"
#include "protocol/profile.tmb.h"

namespace tmb::loopback {
namespace {

TEST(PushFlagRules, AnUpdateOfOnOrOffIsKeptAndAnyOtherFlagIsRefused) {
  using R = M_RpyUpdatePushFlag::Types::Result;
  struct Case {
    int32_t asked;
    R result;
    int32_t held;  // the flag the reply names and the server then holds
  };
  const Case cases[] = {
      {PUSH_FLAG_DISABLED, R::RESULT_SUCCESS, 0}, {7, R::RESULT_FAIL_INVALID_FLAG, 0},
      {PUSH_FLAG_ENABLED, R::RESULT_SUCCESS, 1},  {-1, R::RESULT_FAIL_INVALID_FLAG, 1},
      {PUSH_FLAG_ENABLED, R::RESULT_SUCCESS, 1},
  };
  PushFlagRules rules;
  EXPECT_EQ(rules.Flag(), PUSH_FLAG_ENABLED) << "on until the player switches it";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    const auto reply = rules.Update(*M_ReqUpdatePushFlag::CreateBuilder().SetFlag(c.asked).Build());
    EXPECT_EQ(reply->Result(), c.result);
    EXPECT_EQ(reply->Flag(), c.held);
    EXPECT_EQ(rules.Flag(), c.held);
  }
}

}  // namespace
}  // namespace tmb::loopback
