/*
 * Checks the account panel at two levels: its static text helpers are called directly, and the
 * overlay it builds is driven through an engine runtime. The overlay tests install a theme loader,
 * call ShowTambletAsync, and read success, failure or cancellation from the task it returns. The
 * loader is set through a static call, so the fixture clears it after each test and gives the next
 * one a fresh runtime. Overlay removal is checked by looking its object up by name, which must
 * find nothing.
 */
#include <gtest/gtest.h>

#include "account/client/account_client.h"
#include "account/client/errors.h"
#include "account/screen/account_clipboard.h"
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
  // Ids of up to six characters are shown whole and longer ones keep their last six: "p1234567"
  // has eight, so it loses "p1" and shows "234567". An empty id becomes a dash.
  for (const auto& c :
       std::vector<RefCase>{{"", "—"}, {"p1", "p1"}, {"abcdef", "abcdef"}, {"p1234567", "234567"}})
    EXPECT_EQ(AccountLoginPanel::Ref(c.id), c.shown) << c.id;
  EXPECT_EQ(AccountLoginPanel::ProviderName("kakao"), "카카오");
  // An id without a display name comes back unchanged, while an unknown badge falls back to the
  // Naver one.
  EXPECT_EQ(AccountLoginPanel::ProviderName("apple"), "apple");
  EXPECT_EQ(AccountLoginPanel::Badge("google"), "Badge_Google");
  EXPECT_EQ(AccountLoginPanel::Badge("other"), "Badge_Naver");

  auto profile = [](bool guest, std::vector<std::string> providers) {
    AccountReply r;
    r.guest = guest;
    r.providers = std::move(providers);
    return AccountProfile(r);
  };
  // The label follows the guest flag first and then the number of providers: none gives the plain
  // member word, one is named, and three are only counted.
  EXPECT_EQ(AccountLoginPanel::Connection(profile(true, {})), "게스트");
  EXPECT_EQ(AccountLoginPanel::Connection(profile(false, {})), "회원");
  EXPECT_EQ(AccountLoginPanel::Connection(profile(false, {"naver"})), "네이버 연결됨");
  EXPECT_EQ(AccountLoginPanel::Connection(profile(false, {"google", "kakao", "naver"})),
            "로그인 수단 3개 연결됨");
}

// The overlay never asks the service anything.
class NoBridge : public IAccountBridge {
 public:
  // AccountClient refuses a null bridge, so the overlay test must supply one even though nothing
  // calls it.
  std::optional<std::string> GetIdToken(const std::string&, const std::string&, const CancelToken&) override {
    return std::nullopt;
  }
  std::string GameRequest(const std::string&, const std::string&, const CancelToken&) override { return {}; }
};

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
    // The runtime is destroyed before the application state is reset, the reverse of the order in
    // SetUp.
    rt_.reset();
    engine::Application::Reset();
  }
  std::unique_ptr<engine::Runtime> rt_;
};

// The client is null and no loader is installed, yet the task ends cancelled and not faulted, so
// the token is looked at before either of them. No Step is needed for that.
TEST_F(GameOverlayTest, ACancelledTokenFailsAtOnceAndBuildsNothing) {
  engine::CancellationTokenSource cancel;
  cancel.Cancel();
  auto shown = AccountLoginPanel::ShowTambletAsync(nullptr, CbtPage::Notice, nullptr, cancel.Token(), "t",
                                                   "m", "y", "");
  EXPECT_TRUE(shown.IsCanceled());
  EXPECT_EQ(rt_->Find("Tamblet Account UI"), nullptr);
}

TEST_F(GameOverlayTest, AMissingSkinOrAccountFailsAndRemovesTheOverlay) {
  // The loader does return a theme, but one without sprites, so it is the absent Backdrop that
  // fails.
  AccountLoginPanel::SetThemeLoader(
      [](const std::string&) { return std::optional<AccountTheme>(AccountTheme{}); });
  auto no_backdrop =
      AccountLoginPanel::ShowTambletAsync(nullptr, CbtPage::Notice, nullptr, {}, "t", "m", "y", "");
  // This must be an ASSERT: if Result() threw nothing, the try block below would pass unnoticed.
  ASSERT_TRUE(no_backdrop.IsFaulted());
  try {
    no_backdrop.Result();
  } catch (const ArgumentError& e) {
    EXPECT_STREQ(e.what(), "Missing account skin.");
  }
  // A lone Backdrop satisfies the skin check, so the next failure can only come from the null
  // client.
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

namespace tmb::vyx {
namespace {

// The game's page keeps its own rules with the full screen's drawing beneath it: each button only
// records its choice (the first press wins), copy copies the whole reference, the rest is hidden.
TEST_F(GameOverlayTest, TheGamesPageOnlyRecordsTheChoiceItsButtonsMake) {
  AccountLoginPanel::SetThemeLoader([](const std::string&) {
    AccountTheme theme;
    theme.sprites.push_back({"Backdrop", engine::Sprite::Create(std::make_shared<engine::Texture>(4, 4),
                                                                engine::Rect(0, 0, 4, 4))});
    return std::optional<AccountTheme>(theme);
  });
  auto client = std::make_shared<AccountClient>("https://vyx.example/", "tamblet-zurove", "dev",
                                                "Tamblet Android", std::make_shared<NoBridge>());
  // Shows one page, presses the given buttons in order, and returns the recorded choice with the
  // buttons that were visible before any press.
  auto press = [&](const std::shared_ptr<const AccountProfile>& member, CbtPage mode,
                   std::vector<std::string> ids) -> std::pair<CbtAction, std::vector<std::string>> {
    auto shown = AccountLoginPanel::ShowTambletAsync(client, mode, member, {}, "제목", "내용", "확인", "");
    rt_->Step();
    auto* panel = rt_->Find("Tamblet Account UI/Panel")->GetComponent<AccountLoginPanel>();
    std::vector<std::string> visible;
    for (const auto& id : panel->button_ids())
      if (panel->button(id)->object().active_self()) visible.push_back(id);
    // No Step runs between presses, so a second press reaches a panel that has its choice but is
    // still open.
    for (const auto& id : ids) panel->button(id)->Press();
    // The limit of five steps turns a page that never closes into a failed expectation instead of
    // an endless loop.
    for (int i = 0; i < 5 && !shown.IsDone(); ++i) rt_->Step();
    EXPECT_TRUE(shown.IsDone());
    EXPECT_EQ(rt_->Find("Tamblet Account UI"), nullptr) << "the overlay goes";
    return {shown.Result(), visible};
  };
  // Methods stands for Google and GuestLogin for Restore. Both are pressed here, and the later
  // Restore must not replace Google.
  auto [guest_choice, guest_buttons] = press(nullptr, CbtPage::Manage, {"Methods", "GuestLogin"});
  EXPECT_EQ(guest_choice, CbtAction::Google) << "the first press wins";
  EXPECT_EQ(guest_buttons, (std::vector<std::string>{"Close", "GuestLogin", "Logout", "Methods", "Play"}));
  EXPECT_EQ(press(nullptr, CbtPage::Manage, {"GuestLogin"}).first, CbtAction::Restore);

  AccountReply reply;
  reply.user_id = "u1";
  reply.player_ref = "p-0123456789";
  reply.providers = std::vector<std::string>{"google"};
  auto member = std::make_shared<const AccountProfile>(reply);
  // CopyRef fills the clipboard without recording a choice, so the Logout pressed after it still
  // counts.
  auto [member_choice, member_buttons] = press(member, CbtPage::Manage, {"CopyRef", "Logout"});
  EXPECT_EQ(member_choice, CbtAction::Logout);
  EXPECT_EQ(member_buttons, (std::vector<std::string>{"Close", "CopyRef", "Logout", "Play"}));
  EXPECT_EQ(AccountClipboard::Get(), "p-0123456789") << "the whole reference, not the six shown";
  auto [notice, notice_buttons] = press(member, CbtPage::Notice, {"Confirm"});
  EXPECT_EQ(notice, CbtAction::Confirm);
  EXPECT_EQ(notice_buttons, std::vector<std::string>{"Confirm"}) << "no second answer without its label";
}

}  // namespace
}  // namespace tmb::vyx
