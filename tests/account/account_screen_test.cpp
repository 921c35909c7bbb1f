/*
 * Drives the account panel through its buttons, fields and keys against a loopback service, and
 * checks the page, the texts and the state of the client and the service after each step. The
 * first tests need no panel: they check the tables and rules for error texts, recovery codes and
 * documents. The rest use the ScreenTest fixture, where a themed test calls Theme before Bind and
 * a plain one calls Bind alone. The bridge's subject decides which provider account the next
 * sign-in stands for, so it is set before the provider's button is pressed. Where a test must look
 * at an operation half done, it holds the service's reply, waits until the request is there, and
 * releases it afterwards.
 */
#include <gtest/gtest.h>

#include <set>

#include "account/client/secret.h"
#include "account/screen/account_clipboard.h"
#include "tests/account/screen_fixture.h"

namespace tmb::test {
namespace {

using Page = vyx::AccountLoginPanel::Page;
using Sample = loopback::AccountService::Sample;

// The host's side of the terms: three documents, two of them required; an action's terms are shown
// until its answers were recorded.
class FakeAgreements : public vyx::IAccountAgreements {
 public:
  // The position in this list is the number in the buttons' names: Agree0 and Read0 belong to the
  // first document, Agree1 and Read1 to the second. The last flag tells a required document from
  // an optional one, so ticks on 0 and 1 are enough to consent.
  std::vector<vyx::AccountDocument> documents{{"service", "2", "이용약관", "첫 줄\n\n셋째 줄", true},
                                              {"privacy", "2", "개인정보", "본문", true},
                                              {"events", "2", "혜택 소식", "본문", false}};
  // Makes the terms unknown, which is not the same as having none: the answer is then nullopt,
  // while an empty list means there is nothing left to ask.
  bool unavailable = false;
  std::vector<std::string> asked;
  struct Record {
    std::string action, receipt;
    std::vector<bool> choices;
  };
  std::vector<Record> records;

  // Answers at once with a finished task. The order of the checks matters: an unavailable host
  // gives nullopt even for an action already recorded, a recorded action gives an empty list, and
  // only an action not yet recorded gets the documents.
  engine::Task<std::optional<std::vector<vyx::AccountDocument>>> RequiredAsync(
      const std::string& action, vyx::ProfilePtr, engine::CancellationToken) override {
    using Result = std::optional<std::vector<vyx::AccountDocument>>;
    asked.push_back(action);
    if (unavailable) return engine::Task<Result>::FromResult(std::nullopt);
    // Matched by the action alone, whatever the profile. A record for "signup" therefore does not
    // settle the terms of another action, which the test of the returning sign-in relies on.
    for (const auto& r : records)
      if (r.action == action) return engine::Task<Result>::FromResult(std::vector<vyx::AccountDocument>{});
    return engine::Task<Result>::FromResult(documents);
  }
  engine::Task<void> RecordAsync(const std::string& action, const std::string& receipt,
                                 std::vector<vyx::AccountDocument>, std::vector<bool> choices,
                                 engine::CancellationToken) override {
    // Kept in the order they come, so records.back() is the latest consent. The documents passed
    // in are not kept; a test compares the choices by position instead.
    records.push_back({action, receipt, std::move(choices)});
    return engine::Task<void>::FromResult();
  }
};

// A receipt is exactly 32 lowercase hex digits. The length check is needed beside the search,
// which finds no wrong character in an empty string either.
bool IsReceipt(const std::string& r) {
  return r.size() == 32 && r.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// ---- the model's tables ----

TEST(AccountScreenModel, ErrorWordsShowTheirTexts) {
  // The last two rows pin the fallback: words are matched with case, so "Invalid_Recovery" gets
  // the general text although "invalid_recovery" has one of its own, and the empty word gets the
  // general text as well.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no_record", "이 계정에 저장된 게임 기록이 없습니다. 현재 기록은 그대로예요."},
      {"entry_denied", "게임 입장을 확인하지 못했어요. 현재 기록을 유지합니다."},
      {"expired_or_used", "입장 요청이 만료되었거나 처리되었습니다. 다시 로그인하세요."},
      {"account_conflict", "다른 계정의 로그인 수단입니다. 현재 기록을 유지하려면 다른 수단을 선택하세요."},
      {"deletion_pending", "탈퇴 기록을 정리 중입니다. 정리가 끝나면 다시 가입할 수 있어요."},
      {"invalid_recovery", "저장한 43자리 복구 코드를 입력하세요."},
      {"last_login_method", "다른 게임에서 사용할 로그인 수단이 필요합니다."},
      {"service_unavailable", "서버 연결이 끊겼습니다. 잠시 후 다시 시도하세요."},
      {"storage_unavailable", "기기 저장소를 확인하세요. 로그인 정보를 저장할 수 없습니다."},
      {"provider_unavailable", "이 기기에서 이 로그인 수단을 사용할 수 없습니다."},
      {"authentication_required", "인증 상태와 로그인 수단을 확인하세요."},
      {"reauthentication_required", "이미 연결한 수단으로 본인 확인을 진행하세요."},
      {"Invalid_Recovery", "요청을 완료하지 못했습니다. 잠시 후 다시 시도하세요."},
      {"", "요청을 완료하지 못했습니다. 잠시 후 다시 시도하세요."},
  };
  for (const auto& [word, text] : cases) EXPECT_EQ(vyx::AccountLoginPanel::ErrorText(word), text) << word;
}

TEST(AccountScreenModel, ValidCodeIsExactlyFortyThreeCodeCharacters) {
  // Rows with 42 and 44 characters test the length from both sides. The rows ending in "+" or "="
  // and the one with a leading space still have 43 characters, so only the character can be the
  // reason for refusing them. The space also shows that ValidCode does not trim: trimming is left
  // to the paste.
  const std::string good = vyx::secret::NewProof();
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {good, true},
      {std::string(43, 'A'), true},
      {std::string(21, '-') + std::string(22, '_'), true},
      {std::string(42, 'a'), false},
      {std::string(44, 'a'), false},
      {good.substr(0, 42) + "+", false},
      {good.substr(0, 42) + "=", false},
      {" " + good.substr(1), false},
      {std::string(), false},
      {std::nullopt, false},
  };
  for (const auto& [value, valid] : cases)
    EXPECT_EQ(vyx::AccountLoginPanel::ValidCode(value), valid) << *value;
}

TEST(AccountScreenModel, DocumentsNeedEveryText) {
  EXPECT_NO_THROW(vyx::AccountDocument("a", "1", "t", "b", false));
  for (int blank = 0; blank < 4; ++blank) {
    std::vector<std::string> f = {"a", "1", "t", "b"};
    // Each pass blanks one field and leaves the other three filled, so the throw can come from
    // that field only. Passes 0 and 2 use white space with a line break, 1 and 3 an empty string;
    // both must count as no text.
    f[blank] = blank % 2 ? "" : " \n";
    EXPECT_THROW(vyx::AccountDocument(f[0], f[1], f[2], f[3], true), vyx::ArgumentError) << blank;
  }
}

// ---- binding and the frame ----

TEST_F(ScreenTest, ReportsAFailureNotFromTheServiceAsAConnectionProblem) {
  // The failure is used up by one request for the options: the bind meets it, and the request
  // behind Retry gets a normal answer. It has to be set before Bind, which is what asks for the
  // options.
  service_.FailNext("account:options", 503, "{\"error\":\"service_unavailable\"}");
  Theme();
  Bind();
  EXPECT_EQ(panel_->Message(), "서버 연결이 끊겼습니다. 잠시 후 다시 시도하세요.");
  EXPECT_FALSE(panel_->options());
  // The overlay offers to connect again, under the same bind.
  Press("Retry");
  EXPECT_TRUE(panel_->options());
  EXPECT_EQ(panel_->Message(), "");
  // An exception that carries no word of the service gets the connection text, which differs from
  // the text for "service_unavailable" above.
  panel_->Report(std::make_exception_ptr(std::runtime_error("socket closed")));
  EXPECT_EQ(panel_->Message(), "연결 상태를 확인하고 다시 시도하세요.");
}

TEST_F(ScreenTest, CanChangeGameOnlyOnAnIdleHomeWithoutADecision) {
  EXPECT_TRUE(panel_->CanChangeGame()) << "no client bound";
  Theme();
  Bind();
  EXPECT_TRUE(panel_->CanChangeGame());
  panel_->Navigate(Page::Login);
  EXPECT_FALSE(panel_->CanChangeGame()) << "another page";
  // Back to Home before each further condition, so that the condition under test is the only thing
  // left that can forbid the change.
  panel_->Navigate(Page::Home);
  (void)panel_->Ask("질문", "확인", [] { return engine::Task<void>::FromResult(); });
  EXPECT_FALSE(panel_->CanChangeGame()) << "a question pending";
  panel_->Navigate(Page::Login);
  // Held before the sign-in starts, so the request cannot be answered before the test looks.
  // WaitHeld then makes sure it has reached the service, and the panel stays busy until Release.
  service_.Hold("account:attempts");
  panel_->Run([this] { return panel_->SignIn("google"); });
  service_.WaitHeld();
  panel_->Navigate(Page::Home);
  EXPECT_FALSE(panel_->CanChangeGame()) << "busy";
  service_.Release();
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(client_shared_->Decision());
  // Settling ends the busy state but leaves the decision open. With the page set to Home again,
  // the decision alone must keep the game from being changed.
  panel_->Navigate(Page::Home);
  EXPECT_FALSE(panel_->CanChangeGame()) << "a decision pending";
}

TEST_F(ScreenTest, ABindRetiresTheOlderConnection) {
  Theme();
  // The hold keeps the first bind unfinished while the second one starts, which is the overlap
  // this test needs. After Release both tasks must end, but success is asked of the second only.
  service_.Hold("account:options");
  auto first = panel_->BindAsync(client_shared_, Font());
  service_.WaitHeld();
  // Another client (one without a stored slot): the first is still busy with the held request.
  auto other = std::shared_ptr<vyx::AccountClient>(std::make_unique<vyx::AccountClient>(
      server_->Origin() + "/", "tamblet-zurove", "dev", "Tamblet Android", bridge_, nullptr, Options()));
  auto second = panel_->BindAsync(other, Font());
  service_.Release();
  ASSERT_TRUE(Until([&] { return first.IsDone() && second.IsDone(); }));
  EXPECT_TRUE(second.IsSucceeded());
  // The count rises with each bind. Two binds make it 2, and the options and the cleared busy
  // state checked next belong to the second.
  EXPECT_EQ(panel_->generation(), 2);
  EXPECT_FALSE(panel_->Processing()) << "the second bind cleared busy";
  EXPECT_TRUE(panel_->options());
  // The theme can be set only before a bind, hence the order Theme, Bind in the tests. A bind
  // without a client reports its error through the returned task and does not throw at the call.
  EXPECT_THROW(panel_->UseTheme(PlainSkin(), nullptr), vyx::InvalidOperationError);
  auto missing = panel_->BindAsync(nullptr, Font());
  EXPECT_TRUE(missing.IsFaulted());
}

TEST_F(ScreenTest, EscapeBacksOutOrEndsTheEditingOrStopsTheProviderSignIn) {
  Theme();
  Bind();
  Press("Login");
  ASSERT_EQ(panel_->page(), Page::Login);
  // The key is held down across a frame, so that the panel's update sees the press, and let go
  // before the next step. Without the release a later KeyDown would not be a new press.
  engine::Input::KeyDown(engine::kBackKey);
  Frame();
  engine::Input::KeyUp(engine::kBackKey);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(panel_->page(), Page::Home);

  Press("Login");
  Press("Recovery");
  ASSERT_EQ(panel_->page(), Page::Recover);
  panel_->code_field()->ActivateInputField();
  // Gives the field a frame to take the focus before the key comes. The press must then be used up
  // by the editing: the focus goes, and the same press does not also leave the page.
  Frame();
  engine::Input::KeyDown(engine::kBackKey);
  Frame();
  engine::Input::KeyUp(engine::kBackKey);
  Frame();
  EXPECT_FALSE(panel_->code_field()->is_focused());
  EXPECT_EQ(panel_->page(), Page::Recover) << "only the editing ended";
}

TEST_F(ScreenTest, TheKeyboardShrinksTheCodePageButNeverBelowItsFloor) {
  Theme();
  Bind();
  Press("Login");
  Press("Recovery");
  ASSERT_EQ(panel_->page(), Page::Recover);
  // Reads the height afresh at each call, since a redraw may replace the objects. A missing
  // viewport gives -1, which none of the heights expected below can equal.
  auto viewport = [&] {
    float h = -1;
    for (auto* r : panel_->object().GetComponentsInChildren<engine::ui::RectTransform>(false))
      if (r->object().name() == "Viewport") h = r->size_delta().y;
    return h;
  };
  const float open = viewport();
  engine::Screen::SetKeyboard(engine::Rect(0, 0, 1080, 2000));
  Frame();
  // The full height is 2340 - 220 = 2120. A keyboard of 2000 would leave 120, which is under the
  // floor, so 200 is used. With a keyboard of 900 the rest is 1220, above the floor, and is taken
  // as it is.
  EXPECT_EQ(viewport(), 200) << "a keyboard taller than the page leaves the floor";
  engine::Screen::SetKeyboard(engine::Rect(0, 0, 1080, 900));
  Frame();
  EXPECT_EQ(viewport(), 2340 - 220 - 900);
  engine::Screen::SetKeyboard(std::nullopt);
  Frame();
  EXPECT_EQ(viewport(), 2340 - 220);
  EXPECT_NE(open, viewport()) << "the page's own viewport is the full page's until the keyboard shows";

  // A cut-out at the top moves the page down: the screen is drawn again.
  const int draws = panel_->draw_count();
  // The safe area loses 100 at the top, from 2340 to 2240. The change must cost one redraw, and a
  // further frame with the same area none, or the panel would draw itself again in each frame.
  engine::Screen::SetSafeArea(engine::Rect(0, 0, 1080, 2240));
  Frame();
  EXPECT_EQ(panel_->draw_count(), draws + 1);
  Frame();
  EXPECT_EQ(panel_->draw_count(), draws + 1) << "and only once";
}

// A provider screen that stays open until the sign-in is stopped.
class WaitingBridge : public StandInBridge {
 public:
  using StandInBridge::StandInBridge;
  // Atomic because it is written by the thread that runs the sign-in and read by the test's
  // thread, which polls it while GetIdToken is still blocked.
  std::atomic<bool> opened{false};
  std::optional<std::string> GetIdToken(const std::string&, const std::string&,
                                        const vyx::CancelToken& token) override {
    // Set before the wait begins, so a test that sees it knows that the provider's screen is open
    // and that a stop will meet a running sign-in. The only way out of the loop is the cancelled
    // token, and it ends in an exception, not in an empty result.
    opened = true;
    while (!token.IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    throw vyx::CancelledError();
  }
};

TEST_F(ScreenTest, StopEndsAProviderSignInThatRuns) {
  auto bridge = std::make_shared<WaitingBridge>(service_);
  // Dropped first on purpose of order: in a single assignment the new client would be built while
  // this pointer still held the old one. The swap comes before Bind, so the panel is connected to
  // the client with the waiting bridge.
  client_shared_.reset();
  client_shared_ = std::shared_ptr<vyx::AccountClient>(NewClient(bridge));
  Theme();
  Bind();
  Press("Login");
  Tap("google");
  // Both conditions are needed: the bridge opens on its own thread, and the text shows only once
  // the panel has drawn, so either may come first.
  ASSERT_TRUE(Until([&] { return bridge->opened.load() && Shows("로그인 확인 중"); }));
  EXPECT_TRUE(panel_->Processing());
  Tap("Stop");
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(client_shared_->Decision());
  // A stopped sign-in leaves no decision behind and is reported with the same text as a failure
  // that did not come from the service.
  EXPECT_EQ(panel_->Message(), "연결 상태를 확인하고 다시 시도하세요.");
}

// ---- the themed flows ----

TEST_F(ScreenTest, AGuestIsMadeOnceEveryRequiredTermIsTicked) {
  auto terms = std::make_shared<FakeAgreements>();
  panel_->Agreements = terms;
  Theme();
  Bind();
  Press("Guest");
  ASSERT_EQ(panel_->page(), Page::Terms);
  EXPECT_TRUE(Shows("시작하기 전에\n약관을 확인해 주세요"));
  EXPECT_TRUE(Shows("[필수] 이용약관"));
  EXPECT_TRUE(Shows("[선택] 혜택 소식"));
  // Nothing is ticked yet, so consent is closed, and no profile exists: the terms are asked before
  // the guest is made, not after.
  EXPECT_FALSE(Find("Consent")->IsInteractable());
  EXPECT_FALSE(Profile());

  Press("Agree0");
  EXPECT_FALSE(Find("Consent")->IsInteractable()) << "one required document is still open";
  Press("Read1");
  ASSERT_EQ(panel_->page(), Page::Document);
  EXPECT_TRUE(Shows("개인정보"));
  Press("DocumentBack");
  ASSERT_EQ(panel_->page(), Page::Terms);
  EXPECT_EQ(panel_->choices(), (std::vector<bool>{true, false, false})) << "the page kept its ticks";
  // From one tick out of three, All ticks the rest; with all three ticked it clears them. It
  // therefore goes by whether something is still open and does not flip each tick.
  Press("All");
  EXPECT_EQ(panel_->choices(), (std::vector<bool>{true, true, true}));
  Press("All");
  EXPECT_EQ(panel_->choices(), (std::vector<bool>{false, false, false}));
  Press("Agree0");
  Press("Agree1");
  // Read before Consent, while the terms are still on the page, to compare it with the one the
  // host is given.
  const std::string receipt = panel_->receipt();
  Press("Consent");
  ASSERT_TRUE(Profile());
  EXPECT_TRUE(Profile()->Guest());
  ASSERT_EQ(terms->records.size(), 1u);
  EXPECT_EQ(terms->records[0].action, "guest");
  EXPECT_EQ(terms->records[0].receipt, receipt);
  EXPECT_TRUE(IsReceipt(receipt));
  // The optional third document is recorded as declined, not left out: the choices keep one entry
  // for each document, in the order shown.
  EXPECT_EQ(terms->records[0].choices, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(panel_->page(), Page::Home);
  EXPECT_TRUE(Shows("게스트로 이용 중"));
}

TEST_F(ScreenTest, SignUpAsksItsOwnTermsAndAReturningSignInReviewsRenewedOnes) {
  auto terms = std::make_shared<FakeAgreements>();
  panel_->Agreements = terms;
  Theme();
  Bind();
  // A subject the service does not know yet, so the sign-in ends in "choice", and an account is
  // made only after Confirm and the terms.
  bridge_->subject = "g-new";
  Press("Login");
  Press("google");
  ASSERT_EQ(client_shared_->Decision(), "choice");
  EXPECT_TRUE(Shows("새로 시작할까요?"));
  Press("Confirm");
  ASSERT_EQ(panel_->page(), Page::Terms) << "the new account's terms come first";
  EXPECT_FALSE(Profile());
  // Kept to compare with the second presentation. Cancel records nothing at the host, so the same
  // terms come up again with a new receipt.
  const std::string first = panel_->receipt();
  Press("Cancel");
  EXPECT_EQ(panel_->page(), Page::Home);
  EXPECT_FALSE(client_shared_->Decision()) << "declining sign-up terms cancels the attempt";

  Press("Login");
  Press("google");
  Press("Confirm");
  ASSERT_EQ(panel_->page(), Page::Terms);
  EXPECT_NE(panel_->receipt(), first) << "each presentation has a receipt of its own";
  Press("Agree0");
  Press("Agree1");
  Press("Consent");
  ASSERT_TRUE(Profile());
  EXPECT_FALSE(Profile()->Guest());
  EXPECT_EQ(terms->records.back().action, "signup");

  // Signing in again finds the account: its renewed terms are asked, and declining them signs out.
  Press("Switch");
  Press("Confirm");
  ASSERT_EQ(panel_->page(), Page::Login);
  Press("google");
  ASSERT_EQ(client_shared_->Decision(), "return");
  Press("Confirm");
  // The fake holds a record for "signup" by now and would give an empty list for it. That the
  // terms show again means that a returning sign-in asks under another action.
  ASSERT_EQ(panel_->page(), Page::Terms);
  EXPECT_TRUE(Shows("변경된 약관을\n확인해 주세요"));
  // Here the terms come after the sign-in, unlike at sign-up, so a profile already exists.
  // Declining must therefore sign out, where at sign-up it had only an attempt to cancel.
  ASSERT_TRUE(Profile());
  Press("Cancel");
  EXPECT_FALSE(Profile());
}

TEST_F(ScreenTest, TermsThatCannotBeAnsweredLeaveTheGuestUnmade) {
  auto terms = std::make_shared<FakeAgreements>();
  // The host's nullopt must stop the guest from being made. Taken for an empty list, it would let
  // the guest in without the terms having been shown.
  terms->unavailable = true;
  panel_->Agreements = terms;
  Theme();
  Bind();
  Press("Guest");
  EXPECT_FALSE(Profile());
  EXPECT_EQ(panel_->Message(), "요청을 완료하지 못했습니다. 잠시 후 다시 시도하세요.");
  terms->unavailable = false;
  terms->documents.clear();
  Press("Dismiss");
  Press("Guest");
  EXPECT_TRUE(Profile()) << "no document to show: the guest is made at once";
}

TEST_F(ScreenTest, ARecoveryCodeIsShownOnceAndAPauseHidesIt) {
  Theme();
  Bind();
  SignUp("g-keeper");
  Press("Recovery");
  ASSERT_EQ(panel_->page(), Page::Advanced);
  Press("Issue");
  EXPECT_TRUE(Shows("다른 사람에게 복구 코드를 공유하지 마세요."));
  Press("Confirm");
  ASSERT_EQ(panel_->page(), Page::Code);
  const std::string code = panel_->code_field()->text();
  EXPECT_TRUE(vyx::secret::Secret(code));
  EXPECT_EQ(panel_->code_field()->display_text(), code) << "shown as written on this page";
  // The code may stand in its field alone. The message and the game's notice are searched for it,
  // as both can outlive the page.
  EXPECT_EQ(panel_->Message().find(code), std::string::npos);
  EXPECT_EQ(panel_->game_notice().find(code), std::string::npos);

  // One frame passes while paused, and the checks follow the resume without another. The page and
  // the field must have been cleared by the pause itself, not by a later redraw.
  engine::Application::SetPaused(true);
  Frame();
  engine::Application::SetPaused(false);
  EXPECT_EQ(panel_->page(), Page::Home);
  EXPECT_EQ(panel_->code_field()->text(), "");
  EXPECT_FALSE(Shows(code));

  // A code that comes back while the app was paused is never shown.
  Press("Recovery");
  // The hold leaves the issued code on its way while the app is paused. Tap and WaitHeld are used
  // here, and Settle waits for the end only after Release.
  service_.Hold("account:recovery/issue");
  Tap("Issue");
  Tap("Confirm");
  service_.WaitHeld();
  engine::Application::SetPaused(true);
  Frame();
  engine::Application::SetPaused(false);
  // The reply is let through after the app has resumed, so looking at the paused state on arrival
  // would not be enough: the panel must know that a pause came in between. It then shows Manage
  // instead of the code.
  service_.Release();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(panel_->page(), Page::Manage);
  EXPECT_EQ(panel_->code_field()->text(), "");
  EXPECT_TRUE(client_shared_->ReloadAsync().get()->Recovery()) << "issued all the same";
}

TEST_F(ScreenTest, RecoveringTakesTheSavedCodeThenAProvider) {
  service_.AddSample();
  Theme();
  Bind();
  Press("Login");
  Press("Recovery");
  ASSERT_EQ(panel_->page(), Page::Recover);
  // Type adds to what the field holds: 42 characters and then one more make 43, and only the full
  // length opens Continue.
  Type(std::string(42, 'x'));
  EXPECT_TRUE(Shows("42 / 43"));
  EXPECT_FALSE(Find("Continue")->IsInteractable());
  Type("x");
  EXPECT_TRUE(Shows("43 / 43"));
  EXPECT_TRUE(Find("Continue")->IsInteractable());
  EXPECT_NE(panel_->code_field()->display_text().find("***"), std::string::npos) << "hidden while typed";

  // Pasted: trimmed, and refused unless it is a code.
  vyx::AccountClipboard::Set(std::string(42, 'a') + "!");
  // The pasted text has 43 characters, 42 letters and a "!", so it is refused for its character
  // and not its length. The refusal must leave the typed text alone.
  Press("Paste");
  EXPECT_EQ(panel_->Message(), "저장한 43자리 복구 코드를 입력하세요.");
  EXPECT_EQ(panel_->code_field()->text(), std::string(43, 'x')) << "the field keeps its text";
  EXPECT_EQ(panel_->page(), Page::Recover);

  // A code of the right form that no account holds is refused by the service.
  vyx::AccountClipboard::Set("  " + std::string(43, 'w') + "\n");
  Press("Paste");
  // Two spaces and a line break surrounded the code on the clipboard, and the paste took them off.
  // It replaces the field's text, where Type adds to it.
  EXPECT_EQ(panel_->code_field()->text(), std::string(43, 'w'));
  Press("Continue");
  ASSERT_EQ(panel_->page(), Page::Pick);
  // Continue moves the code out of the field into the panel, which keeps it until the provider's
  // sign-in can be sent with it. Its form is right, so it is the service that refuses it, with the
  // same text as for a malformed one.
  EXPECT_TRUE(panel_->holds_recovery_code());
  EXPECT_EQ(panel_->code_field()->text(), "");
  bridge_->subject = "g-rescued";
  Press("google");
  EXPECT_EQ(panel_->Message(), "저장한 43자리 복구 코드를 입력하세요.");
  EXPECT_FALSE(Profile());

  Press("Back");
  ASSERT_EQ(panel_->page(), Page::Recover) << "back from Pick shows the entry again";
  // Going back drops the held code, so a later sign-in cannot be sent with a code the player has
  // left behind.
  EXPECT_FALSE(panel_->holds_recovery_code());
  vyx::AccountClipboard::Set(Sample::kRecoveryCode);
  Press("Paste");
  Press("Continue");
  Press("google");
  ASSERT_EQ(client_shared_->Decision(), "recover");
  EXPECT_TRUE(Shows("이 계정으로 복구할까요?"));
  Press("Confirm");
  ASSERT_TRUE(Profile());
  EXPECT_EQ(Profile()->UserId(), Sample::kRecovery);
  // Recovering also links the provider used for it: the new Google subject now belongs to the
  // recovered account.
  EXPECT_EQ(service_.AccountOfSubject("google", "g-rescued"), Sample::kRecovery);
}

TEST_F(ScreenTest, ASignedOutDeviceIsRefusedItsNextRefresh) {
  service_.AddSample();
  Theme();
  Bind();
  SignInAgain(Sample::kTwoGoogle);
  Press("Devices");
  ASSERT_EQ(panel_->page(), Page::Devices);
  EXPECT_TRUE(Shows("이 게임에 접속한 기기 4대"));
  auto devices = Profile()->Devices();
  int current = 0;
  // Adds up the flags, so a list with two current devices fails as well as one with none.
  for (const auto& d : devices) current += d.current;
  EXPECT_EQ(current, 1) << "the service marks this device";
  std::string other;
  for (const auto& d : devices)
    if (d.device == "Pixel 8") other = d.device_code;
  // The code becomes part of the button's name. With an empty one the press would look for a
  // button named just "Revoke".
  ASSERT_FALSE(other.empty());
  Press("Revoke" + other);
  EXPECT_TRUE(Shows("Pixel 8  ·  " + other + "\n이 기기에서 로그아웃할까요?"));
  Press("Confirm");
  ASSERT_EQ(panel_->page(), Page::Devices) << "back on the list, reloaded";
  EXPECT_TRUE(Shows("이 게임에 접속한 기기 3대"));

  // Another phone of the same account, then signed out from here: its next refresh is refused.
  auto phone = std::make_unique<vyx::AccountClient>(server_->Origin() + "/", "tamblet-zurove", "dev",
                                                    "Galaxy S24", bridge_, nullptr, Options());
  // The same account reached through its other provider, hence "return" and not "choice". The
  // phone is a client of its own and signs in without the panel.
  bridge_->subject = Sample::kTwoKakao;
  ASSERT_EQ(phone->BeginAsync("kakao", "login").get(), "return");
  phone->ConfirmAsync().get();
  // The page is left and opened again because the phone signed in behind the panel's back, and the
  // list from before does not have it.
  Press("Back");
  Press("Devices");
  std::string s24;
  for (const auto& d : Profile()->Devices())
    if (d.device == "Galaxy S24") s24 = d.device_code;
  Press("Revoke" + s24);
  Press("Confirm");
  // The phone learns of its removal only when it next refreshes. The refused refresh must also
  // clear its own profile, while the session here goes on.
  EXPECT_EQ(FailureWord(phone->RefreshAsync()), "authentication_required");
  EXPECT_FALSE(phone->Profile());
  EXPECT_TRUE(Profile()) << "this device stays signed in";
}

TEST_F(ScreenTest, MethodsAreLinkedChangedAndUnlinkedButNotTheOneAnotherGameNeeds) {
  service_.AddSample();
  Theme();
  Bind();
  SignUp("g-methods");
  // Change Google for Kakao: re-authenticate with Google, then link Kakao in its place.
  Press("Methods");
  ASSERT_EQ(panel_->page(), Page::Methods);
  Press("google");
  ASSERT_EQ(panel_->page(), Page::Unlink);
  EXPECT_TRUE(Shows("기록을 보호하려면 다른 로그인 수단을 먼저 연결하세요.")) << "only one method";
  Press("Change");
  ASSERT_EQ(panel_->page(), Page::Change);
  EXPECT_FALSE(Find("google")) << "a linked method is no new one";
  // One press on the new provider runs two sign-ins, Google to prove who the player is and Kakao
  // to link, so each provider needs its own subject.
  bridge_->subjects = {{"google", "g-methods"}, {"kakao", "k-methods"}};
  Press("kakao");
  ASSERT_EQ(client_shared_->Decision(), "link");
  EXPECT_TRUE(Shows("로그인 계정을 변경할까요?"));
  EXPECT_TRUE(Shows("Google → 카카오\n다른 기기에서 로그아웃합니다."));
  Press("Confirm");
  EXPECT_EQ(service_.ProvidersOf(Profile()->UserId()), std::vector<std::string>{"kakao"});

  // Link Google again, then unlink it: unlinking ends this session.
  Press("Methods");
  bridge_->subject = "g-methods";
  Press("google");
  ASSERT_EQ(client_shared_->Decision(), "link");
  Press("Confirm");
  EXPECT_EQ(service_.ProvidersOf(Profile()->UserId()), (std::vector<std::string>{"google", "kakao"}));
  // Kept because unlinking signs out: after Confirm there is no profile to take the id from.
  const std::string user = Profile()->UserId();
  Press("Methods");
  Press("google");
  Press("Unlink");
  EXPECT_TRUE(Shows("연결을 해제하면 로그아웃됩니다. 다른 수단으로 다시 접속하세요."));
  Press("Confirm");
  EXPECT_FALSE(Profile());
  EXPECT_EQ(service_.ProvidersOf(user), std::vector<std::string>{"kakao"});

  // The sample account's Kakao is the only way into its other game.
  SignInAgain(Sample::kTwoGoogle);
  Press("Methods");
  Press("kakao");
  Press("Unlink");
  Press("Confirm");
  // The service refuses this unlink, and the themed layout answers with a page of its own. The
  // session must survive, unlike after the successful unlink above.
  EXPECT_EQ(panel_->page(), Page::Protection);
  EXPECT_TRUE(Shows("연결을 해제할 수 없어요"));
  EXPECT_TRUE(Profile()) << "the connection and the sign-in stay";
  EXPECT_EQ(service_.ProvidersOf(Sample::kTwoProviders), (std::vector<std::string>{"google", "kakao"}));
  Press("Methods");
  EXPECT_EQ(panel_->page(), Page::Methods);
}

TEST_F(ScreenTest, WithdrawingEverythingWaitsForTheTickAndASignUpWaitsForTheClearing) {
  service_.AddSample();
  Theme();
  Bind();
  SignUp("g-leaving");
  const std::string user = Profile()->UserId();
  Press("Info");
  Press("Withdraw");
  ASSERT_EQ(panel_->page(), Page::Withdraw);
  Press("LeaveAll");
  EXPECT_FALSE(Find("Confirm")->IsInteractable());
  Press("Acknowledge");
  EXPECT_TRUE(Find("Confirm")->IsInteractable());
  Press("Cancel");
  EXPECT_EQ(panel_->page(), Page::Withdraw);
  Press("LeaveAll");
  // The question is left by Cancel with its tick set and opened again without it, so an old tick
  // can never confirm a new question.
  EXPECT_FALSE(Find("Confirm")->IsInteractable()) << "the tick went with the question";
  Press("Cancel");
  Press("LeaveGame");
  Press("Confirm");
  // LeaveGame asks its question without a tick, so Confirm works at once. The application ends the
  // session, and the service marks the account as withdrawn.
  EXPECT_EQ(panel_->Message(), "탈퇴 신청을 접수했습니다.");
  EXPECT_FALSE(Profile());
  EXPECT_TRUE(service_.Withdrawn(user));
  EXPECT_EQ(panel_->page(), Page::Home) << Texts();

  // A new start is a new guest; signing up again with the same Google waits for the clearing.
  Press("Dismiss");
  Press("Guest");
  ASSERT_TRUE(Profile());
  // The withdrawn account's id must not come back for the guest made on the same device.
  EXPECT_NE(Profile()->UserId(), user);
  Press("Logout");
  Press("Confirm");
  bridge_->subject = "g-leaving";
  Press("Login");
  Press("google");
  EXPECT_EQ(panel_->Message(), "탈퇴 기록을 정리 중입니다. 정리가 끝나면 다시 가입할 수 있어요.");
  // The sample's withdrawn Google account was not withdrawn through this panel, and gets the same
  // answer. The refusal leaves the player on the login page, so another method can be tried.
  bridge_->subject = Sample::kWithdrawnGoogle;
  ASSERT_EQ(panel_->page(), Page::Login);
  Press("google");
  EXPECT_EQ(panel_->Message(), "탈퇴 기록을 정리 중입니다. 정리가 끝나면 다시 가입할 수 있어요.");
}

TEST_F(ScreenTest, AGuestSignInToAnotherRecordIsGuarded) {
  // A member with a record of its own, and a guest on this device.
  auto member = std::make_unique<vyx::AccountClient>(server_->Origin() + "/", "tamblet-zurove", "dev",
                                                     "Other phone", bridge_, nullptr, Options());
  bridge_->subject = "g-record";
  // The first sign-in with this subject makes the account, and the logout leaves the account
  // itself in place. The subject stays set on the bridge, so the guest's sign-in below runs into
  // this very account.
  ASSERT_EQ(member->BeginAsync("google", "login").get(), "choice");
  member->ConfirmAsync().get();
  member->LogoutAsync(false).get();
  member.reset();
  Theme();
  Bind();
  Press("Guest");
  ASSERT_TRUE(Profile()->Guest());
  Press("GuestLogin");
  Press("google");
  // Going on would leave the guest's record behind for the member's, so the panel asks first.
  // Cancel drops the decision and keeps the guest; Abandon carries on into the member's account.
  ASSERT_EQ(panel_->page(), Page::Guard);
  EXPECT_TRUE(Shows("현재 게임 기록을 보관할까요?"));
  Press("Cancel");
  EXPECT_EQ(panel_->page(), Page::Home);
  EXPECT_FALSE(client_shared_->Decision());
  Press("GuestLogin");
  Press("google");
  Press("Abandon");
  ASSERT_TRUE(Profile());
  EXPECT_FALSE(Profile()->Guest());
  EXPECT_EQ(panel_->page(), Page::Home);
}

TEST_F(ScreenTest, EveryPageDrawsInBothLayouts) {
  service_.AddSample();
  for (bool themed : {true, false}) {
    SCOPED_TRACE(themed ? "themed" : "plain");
    if (!themed) {
      panel_->object().Destroy();
      // Lets a frame pass after Destroy, so that the themed panel is gone before the plain one is
      // created under the same host.
      Frame();
      auto* rect = engine::ui::RectTransform::Create("Plain", rt_->Find("Screen Host"));
      rect->set_anchors({0, 0}, {1, 1});
      panel_ = rect->object().AddComponent<vyx::AccountLoginPanel>();
      client_shared_.reset();
      Frame();
      client_shared_ = std::shared_ptr<vyx::AccountClient>(NewClient());
    } else {
      Theme();
    }
    Bind();
    // The plain panel's client finds the session the themed one kept.
    if (themed) SignInAgain(Sample::kTwoGoogle);
    ASSERT_TRUE(Profile());
    // Counts through the pages by their number, so Success must stay the last one: a page added
    // after it would not be drawn here.
    for (int page = 0; page <= static_cast<int>(Page::Success); ++page) {
      panel_->Navigate(static_cast<Page>(page));
      // Read after Navigate, which may draw by itself, so that the difference of one belongs to
      // Render alone.
      const int draws = panel_->draw_count();
      panel_->Render();
      EXPECT_EQ(panel_->draw_count(), draws + 1) << page;
      Frame();
      EXPECT_FALSE(Texts().empty()) << page;
    }
    panel_->Navigate(Page::Home);
    panel_->Render();
  }
}

// ---- the plain layout ----

TEST_F(ScreenTest, PlainLayoutSignsInManagesAndLeaves) {
  service_.AddSample();
  // Bind without Theme is what gives the plain layout. Its home page offers the providers
  // themselves, so no Login press comes before "google".
  Bind();
  EXPECT_TRUE(Shows("게임 시작"));
  EXPECT_TRUE(Shows("Google로 로그인"));
  EXPECT_TRUE(Shows("복구 코드로 계정 찾기"));
  // A guest links a new provider, never switches.
  Press("Guest");
  ASSERT_TRUE(Profile()->Guest());
  Press("Methods");
  bridge_->subject = "g-plain";
  Press("google");
  // A guest pressing an unused provider under Methods gets "link" and not "choice": the guest's
  // account stays and becomes a member's.
  EXPECT_EQ(client_shared_->Decision(), "link");
  Press("Confirm");
  EXPECT_FALSE(Profile()->Guest());

  // Change with one linked method goes straight to its replacement.
  Press("Manage");
  Press("Change");
  ASSERT_EQ(panel_->page(), Page::Change);
  EXPECT_TRUE(Shows("Google 대신 사용할 로그인 수단을 고르세요."));
  Press("Back");
  EXPECT_EQ(panel_->page(), Page::Manage);

  // The sample member: devices step round, the unlink only asks first, and the protected method
  // shows its text.
  Press("Switch");
  Press("Confirm");
  bridge_->subject = Sample::kTwoGoogle;
  Press("google");
  Press("Confirm");
  Press("Manage");
  Press("Advanced");
  Press("Devices");
  ASSERT_EQ(panel_->page(), Page::Devices);
  EXPECT_TRUE(Shows("1 / 4"));
  // Four steps through four devices go 2, 3, 4 and back to 1.
  for (int i = 0; i < 4; ++i) Press("NextDevice");
  EXPECT_TRUE(Shows("1 / 4")) << "the last device wraps to the first";
  Press("Back");
  Press("Advanced");
  Press("Methods");
  ASSERT_TRUE(Find("Unlink"));
  // The order is the reverse of the themed layout's: Unlink is pressed first and the provider
  // chosen after it.
  Press("Unlink");
  Press("kakao");
  EXPECT_TRUE(Shows("카카오 연결을 해제하면 로그아웃됩니다.\n다른 로그인 수단으로 다시 접속하세요."));
  EXPECT_EQ(service_.Count("account:identities/unlink"), 0) << "nothing sent before Confirm";
  Press("Confirm");
  EXPECT_EQ(panel_->Message(), "다른 게임에서 사용할 로그인 수단이 필요합니다.");
  // The refusal is the one the themed layout shows as its Protection page; here the text appears
  // and the page stays on Unlink.
  EXPECT_EQ(panel_->page(), Page::Unlink);
  Press("Cancel");
  Press("Back");
  EXPECT_EQ(panel_->page(), Page::Methods);
  Press("Back");
  EXPECT_EQ(panel_->page(), Page::Manage) << "a member goes back to the settings";

  Press("Withdraw");
  Press("LeaveGame");
  EXPECT_TRUE(Shows("이 게임의 모든 기기에서 로그아웃하고\n게임 기록 정리를 신청할까요?"));
  Press("Confirm");
  EXPECT_EQ(panel_->Message(), "다른 게임에서 사용할 로그인 수단이 필요합니다.")
      << "the other game keeps its way in";
}

TEST_F(ScreenTest, PlainRecoveryChecksTheCodeBeforeSending) {
  service_.AddSample();
  Bind();
  Press("Recovery");
  ASSERT_EQ(panel_->page(), Page::Recover);
  Type(std::string(40, 'a'));
  Press("google");
  EXPECT_EQ(panel_->Message(), "저장한 43자리 복구 코드를 입력하세요.");
  // The themed entry closes Continue for a short code, but here the provider buttons stay open, so
  // the check falls on the press. 40 characters are too few, and no attempt may reach the service.
  EXPECT_EQ(service_.Count("account:attempts"), 0);
  Press("Cancel");
  EXPECT_EQ(panel_->page(), Page::Home) << "cancel on the entry goes home";
  Press("Recovery");
  // Type adds to the field, so this works only if the entry opens empty again: with the 40 letters
  // from before still there, the code would be too long.
  Type(Sample::kRecoveryCode);
  bridge_->subject = "g-plain-rescue";
  Press("google");
  ASSERT_EQ(client_shared_->Decision(), "recover");
  Press("Confirm");
  ASSERT_TRUE(Profile());
  EXPECT_EQ(Profile()->UserId(), Sample::kRecovery);
}

}  // namespace
}  // namespace tmb::test
