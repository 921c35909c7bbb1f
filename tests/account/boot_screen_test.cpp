#include <gtest/gtest.h>

#include "account/client/errors.h"
#include "account/screen/account_login_panel.h"
#include "engine/application.h"
#include "engine/main_thread.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"

namespace tmb::vyx {
namespace {

TEST(AccountScreenTexts, ReferencesProvidersAndConnections) {
  struct RefCase {
    std::string id, shown;
  };
  for (const auto& c :
       std::vector<RefCase>{{"", "—"}, {"p1", "p1"}, {"abcdef", "abcdef"}, {"p1234567", "234567"}})
    EXPECT_EQ(AccountLoginPanel::Ref(c.id), c.shown) << c.id;
  EXPECT_EQ(AccountLoginPanel::ProviderName("kakao"), "카카오");
  EXPECT_EQ(AccountLoginPanel::ProviderName("apple"), "apple");
  EXPECT_EQ(AccountLoginPanel::Badge("google"), "Badge_Google");
  EXPECT_EQ(AccountLoginPanel::Badge("other"), "Badge_Naver");

  auto profile = [](bool guest, std::vector<std::string> providers) {
    AccountReply r;
    r.guest = guest;
    r.providers = std::move(providers);
    return AccountProfile(r);
  };
  EXPECT_EQ(AccountLoginPanel::Connection(profile(true, {})), "게스트");
  EXPECT_EQ(AccountLoginPanel::Connection(profile(false, {})), "회원");
  EXPECT_EQ(AccountLoginPanel::Connection(profile(false, {"naver"})), "네이버 연결됨");
  EXPECT_EQ(AccountLoginPanel::Connection(profile(false, {"google", "kakao", "naver"})),
            "로그인 수단 3개 연결됨");
}

class GameOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    engine::Application::SetScreenSize(1080, 2340);
    engine::MainThread::Bind();
    rt_ = std::make_unique<engine::Runtime>();
  }
  void TearDown() override {
    AccountLoginPanel::SetThemeLoader({});
    rt_.reset();
    engine::Application::Reset();
  }
  std::unique_ptr<engine::Runtime> rt_;
};

TEST_F(GameOverlayTest, ACancelledTokenFailsAtOnceAndBuildsNothing) {
  engine::CancellationTokenSource cancel;
  cancel.Cancel();
  auto shown = AccountLoginPanel::ShowTambletAsync(nullptr, CbtPage::Notice, nullptr, cancel.Token(), "t",
                                                   "m", "y", "");
  EXPECT_TRUE(shown.IsCanceled());
  EXPECT_EQ(rt_->Find("Tamblet Account UI"), nullptr);
}

TEST_F(GameOverlayTest, AMissingSkinOrAccountFailsAndRemovesTheOverlay) {
  AccountLoginPanel::SetThemeLoader(
      [](const std::string&) { return std::optional<AccountTheme>(AccountTheme{}); });
  auto no_backdrop =
      AccountLoginPanel::ShowTambletAsync(nullptr, CbtPage::Notice, nullptr, {}, "t", "m", "y", "");
  ASSERT_TRUE(no_backdrop.IsFaulted());
  try {
    no_backdrop.Result();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "Missing account skin.");
  }
  AccountLoginPanel::SetThemeLoader([](const std::string&) {
    AccountTheme theme;
    theme.sprites.push_back({"Backdrop", engine::Sprite::Create(std::make_shared<engine::Texture>(4, 4),
                                                                engine::Rect(0, 0, 4, 4))});
    return std::optional<AccountTheme>(theme);
  });
  auto no_account =
      AccountLoginPanel::ShowTambletAsync(nullptr, CbtPage::Notice, nullptr, {}, "t", "m", "y", "");
  ASSERT_TRUE(no_account.IsFaulted());
  EXPECT_THROW(no_account.Result(), ArgumentMissingError);
  EXPECT_EQ(rt_->Find("Tamblet Account UI"), nullptr);
}

}  // namespace
}  // namespace tmb::vyx
