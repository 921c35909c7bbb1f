#include <gtest/gtest.h>

#include "tests/account/screen_fixture.h"

namespace tmb::test {
namespace {

using Page = vyx::AccountLoginPanel::Page;

TEST_F(ScreenTest, GuestFromTheStartScreen) {
  Theme();
  Bind();
  EXPECT_TRUE(Shows("게임 시작"));
  Press("Guest");
  ASSERT_TRUE(client_shared_->Profile());
  EXPECT_TRUE(client_shared_->Profile()->Guest());
  EXPECT_TRUE(Until([&] { return Shows("게스트로 이용 중"); })) << Texts();
}

}  // namespace
}  // namespace tmb::test
