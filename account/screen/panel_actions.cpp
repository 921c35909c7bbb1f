// What the account screen's controls start: sign-in and guest actions, account management,
// recovery codes and the terms. Each is a coroutine on the main thread started through Run; after
// every wait it goes on only while the panel exists and no bind came since it began.

#include <algorithm>
#include <cctype>

#include "account/client/errors.h"
#include "account/client/secret.h"
#include "account/screen/account_clipboard.h"
#include "account/screen/account_login_panel.h"
#include "account/screen/panel_internal.h"
#include "engine/ui/input_field.h"

namespace tmb::vyx {

using engine::ObjectRef;
using panel::Current;
using panel::Trim;
using panel::Utf16Length;
using Page = AccountLoginPanel::Page;

// Turns 16 random bytes into 32 lowercase hex digits, high half first, so the byte 0x3f becomes
// "3f". RequireTerms makes one for each set of terms it opens.
std::string AccountLoginPanel::NewReceipt() const {
  std::vector<uint8_t> bytes = secret::RandomBytes(16);
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) out += {kHex[b >> 4], kHex[b & 15]};
  return out;
}

// ---- sign-in and guest actions ----

engine::Task<void> AccountLoginPanel::CreateGuest() {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  // The local copy keeps this client alive through the wait, even if a new bind replaces client_
  // meanwhile.
  auto client = client_;
  co_await client->GuestAsync(Life());
  if (!Current(self, expected)) co_return;
  Navigate(Page::Home);
  co_await LoadProgress(false);
}

engine::Task<void> AccountLoginPanel::EnterGame() {
  if (!returnToGame_) {
    // Without a host callback, entering only reloads the progress. The flag is true only when
    // progress is already held.
    co_await LoadProgress(progress_.has_value());
    co_return;
  }
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  ReturnToGame back = returnToGame_;
  std::string notice = co_await back(EngineLife());
  if (Current(self, expected)) gameNotice_ = std::move(notice);
}

// The page chooses what the sign-in is for. On Login it is "login" and on Pick "recover";
// elsewhere a linked provider gives "reauth" and an unlinked one "link". On Change the purpose is
// not sent, because BeginChangeAsync takes the previous provider instead. A guest who signs in
// from Login takes the guest switch, which SwitchGuest must still confirm.
engine::Task<void> AccountLoginPanel::SignIn(std::string provider) {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  auto client = client_;
  const Page on = page_;
  const std::string purpose = on == Page::Login  ? "login"
                              : on == Page::Pick ? "recover"
                              : Linked(provider) ? "reauth"
                                                 : "link";
  auto profile = Profile();
  const bool switching = purpose == "login" && profile && profile->Guest();
  authCancel_.emplace(std::vector<CancelToken>{Life()});
  const CancelToken token = authCancel_->Token();
  inProvider_ = true;
  Render();
  std::string word;
  // The error is held rather than thrown at once, so that inProvider_ and authCancel_ are reset on
  // failure as well as on success.
  std::exception_ptr error;
  try {
    if (switching)
      word = co_await client->BeginGuestSwitchAsync(provider, token);
    else if (on == Page::Change)
      word = co_await client->BeginChangeAsync(previous_.value_or(""), provider, token);
    else if (purpose == "recover")
      word = co_await client->BeginRecoveryAsync(provider, recoveryValue_, token);
    else
      word = co_await client->BeginAsync(provider, purpose, std::nullopt, token);
  } catch (...) {
    error = std::current_exception();
  }
  // After a new bind, both the result and any error are dropped, and the fields below are left to
  // that bind.
  if (!Current(self, expected)) co_return;
  inProvider_ = false;
  authCancel_.reset();
  if (error) std::rethrow_exception(error);
  if (word == "cancelled") {
    if (purpose == "recover") Navigate(Page::Home);
    SetFeedback("인증을 취소했습니다.");
  } else if (switching) {
    switchFailed_ = false;
    Navigate(Page::Guard);
  } else if (word == "return" && ResumeOnLogin) {
    co_await CompleteLogin();
  }
}

// One button has three meanings, tested in this order: leave the page showing a new code, answer
// the open question, or confirm the client's pending decision.
engine::Task<void> AccountLoginPanel::Confirm() {
  if (page_ == Page::Code) {
    Navigate(Page::Manage);
    co_return;
  }
  if (confirmation_) {
    // The question stays until a navigation drops it: after a failed answer it is still asked.
    Action accepted = confirmation_;
    // Runs from the local copy because the action may navigate, which drops confirmation_ while
    // its coroutine is still using the callable.
    co_await accepted();
    co_return;
  }
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  // Read before the wait, so the branch below follows the decision that was sent for confirmation.
  const bool reauth = client_->Decision() == std::string("reauth");
  auto client = client_;
  co_await client->ConfirmAsync(Life());
  if (!Current(self, expected)) co_return;
  if (reauth) {
    Navigate(theme_ ? Page::Home : Page::Manage);
    co_return;
  }
  Navigate(Page::Home);
  co_await LoadProgress(false);
}

engine::Task<void> AccountLoginPanel::CompleteLogin() {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  // Confirm settles the decision, so whether this is a returning account is noted first. Only then
  // are renewed terms looked up.
  const bool returning = client_->Decision() == std::string("return");
  co_await Confirm();
  if (returning && Current(self, expected) && Profile()) co_await ReviewRenewal();
}

engine::Task<void> AccountLoginPanel::SwitchGuest() {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  auto client = client_;
  bool failed = false;
  try {
    co_await client->ConfirmGuestSwitchAsync(Life());
  } catch (...) {
    failed = true;
  }
  // The handler above only sets a flag, so this check comes before a failure can change the page
  // of a newer bind.
  if (!Current(self, expected)) co_return;
  if (failed) {
    // Not reported: the attempt stays, and the page offers to check the entry again.
    switchFailed_ = true;
    Navigate(Page::Failure);
    co_return;
  }
  Navigate(Page::Home);
  co_await LoadProgress(false);
  if (Current(self, expected)) co_await ReviewRenewal();
}

engine::Task<void> AccountLoginPanel::Recheck() {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  auto client = client_;
  // If this throws, switchFailed_ and the page stay as they were, and the check can be repeated.
  co_await client->CheckGuestEntryAsync(Life());
  if (!Current(self, expected)) co_return;
  switchFailed_ = false;
  Navigate(Page::Guard);
}

engine::Task<void> AccountLoginPanel::CancelTo(Page to) {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  // With no pending decision there is nothing to cancel and the page changes at once. If the
  // cancel fails, the page does not change.
  if (client_->Decision()) {
    auto client = client_;
    co_await client->CancelAsync(Life());
    if (!Current(self, expected)) co_return;
  }
  Navigate(to);
}

// The first matching case wins, so the order matters: unfinished reviews, terms, questions and
// client decisions come before plain page steps. While the client is confirming, Back does
// nothing. From Pick, repeated presses lead to Recover, Login and then Home.
engine::Task<void> AccountLoginPanel::BackAsync() {
  if (requireReview_) {
    co_await ReviewRenewal();
  } else if (page_ == Page::Terms && agreementAction_ == "renew") {
    // Declining renewed terms signs out.
    auto client = client_;
    co_await client->LogoutAsync(false, Life());
  } else if (page_ == Page::Terms) {
    co_await CancelTo(Page::Home);
  } else if (page_ == Page::Document) {
    Navigate(Page::Terms);
  } else if (confirmation_) {
    allChecked_ = false;
    // Navigating to the same page drops the question and leaves the player where it was asked.
    Navigate(page_);
  } else if (client_->SwitchingGuest()) {
    co_await CancelTo(Page::Home);
  } else if (client_->Confirming()) {
  } else if (client_->Decision()) {
    co_await CancelTo(page_);
  } else if (page_ == Page::Home && Profile() && returnToGame_) {
    co_await EnterGame();
  } else if (page_ == Page::Change || page_ == Page::Unlink) {
    Navigate(Page::Methods);
  } else if (page_ == Page::Withdraw) {
    Navigate(Page::Info);
  } else if (page_ == Page::Recover) {
    Navigate(Page::Login);
  } else if (page_ == Page::Pick) {
    Navigate(Page::Recover);
  } else {
    Navigate(Page::Home);
  }
}

// ---- account management ----

engine::Task<void> AccountLoginPanel::OpenDevices() {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  auto client = client_;
  // Reloads before the page opens; if that fails, the current page stays.
  co_await client->ReloadAsync(Life());
  if (!Current(self, expected)) co_return;
  Navigate(Page::Devices);
}

engine::Task<void> AccountLoginPanel::RevokeDevice(AccountDevice device) {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  auto client = client_;
  co_await client->RevokeAsync(device.session_id, Life());
  if (!Current(self, expected)) co_return;
  // Home comes first, so if the reload in OpenDevices fails the player is not left on the list
  // that still has the revoked device.
  Navigate(Page::Home);
  co_await OpenDevices();
}

engine::Task<void> AccountLoginPanel::Withdraw(bool game_only) {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  auto client = client_;
  // The client's flag is the reverse of this one: game_only = true passes false.
  co_await client->WithdrawAsync(!game_only, Life());
  if (Current(self, expected)) SetFeedback("탈퇴 신청을 접수했습니다.");
}

// ---- recovery codes ----

engine::Task<void> AccountLoginPanel::IssueCode() {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  const int view = recoveryViewGeneration_;
  auto client = client_;
  std::string code = co_await client->IssueRecoveryAsync(Life());
  // Placed right after the code arrives, so it also covers the early returns below.
  WipeOnExit wipe(code);
  if (!Current(self, expected)) co_return;
  // A code that came back while the screen was hidden or paused is dropped, never shown.
  if (!is_active_and_enabled() || paused_ || recoveryViewGeneration_ != view) {
    Navigate(Page::Manage);
    co_return;
  }
  Navigate(Page::Code);
  ShapeCodeField(true);
  // Filled in after Navigate, because a page change empties the field.
  if (code_) code_->SetTextWithoutNotify(code);
}

void AccountLoginPanel::ShapeCodeField(bool showing) {
  if (!code_) return;
  code_->set_content_type(showing ? engine::ui::ContentType::kStandard : engine::ui::ContentType::kPassword);
  code_->set_line_type(showing ? engine::ui::LineType::kMultiLineNewline : engine::ui::LineType::kSingleLine);
  code_->set_read_only(showing);
}

engine::Task<void> AccountLoginPanel::PasteCode() {
  std::string text = Trim(AccountClipboard::Get());
  WipeOnExit wipe(text);
  // Checked before the field is touched, so unusable clipboard text leaves what was typed.
  if (!ValidCode(text)) throw AccountException("invalid_recovery");
  if (code_) code_->SetTextWithoutNotify(text);
  // Makes this a coroutine, so the throw above ends the task faulted instead of reaching the
  // caller directly.
  co_return;
}

engine::Task<void> AccountLoginPanel::ContinueWithCode() {
  // Copied out first, because Navigate empties the field.
  std::string text = code_ ? code_->text() : std::string();
  WipeOnExit wipe(text);
  if (!ValidCode(text)) throw AccountException("invalid_recovery");
  Navigate(Page::Pick);
  ReleaseRecovery();
  // Created after the page change and the release of the earlier value, so neither can take the
  // new one away. SignIn hands it to the client from Pick.
  recoveryValue_ = std::make_shared<RecoveryBuffer>(text);
  co_return;
}

// ---- terms ----

engine::Task<void> AccountLoginPanel::RequireTerms(std::string action, Action next) {
  if (!Agreements) {
    co_await next();
    co_return;
  }
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  auto agreements = Agreements;
  auto list = co_await agreements->RequiredAsync(action, Profile(), EngineLife());
  if (!Current(self, expected)) co_return;
  // A null list is a failure, while an empty one means nothing needs accepting and the action runs
  // straight away.
  if (!list) throw AccountException("unavailable");
  if (list->empty()) {
    co_await next();
    co_return;
  }
  // Saved before Navigate changes page_, so Agree can return here.
  origin_ = page_;
  agreementAction_ = action;
  receipt_ = NewReceipt();
  documents_ = std::move(*list);
  // Runs parallel to documents_: choices_[j] answers documents_[j], and each starts unaccepted.
  choices_.assign(documents_.size(), false);
  Navigate(Page::Terms);
  // The task ends with the action only stored; Agree runs it once acceptance is recorded.
  afterConsent_ = std::move(next);
}

engine::Task<void> AccountLoginPanel::ReviewRenewal() {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  // Stays true if RequireTerms throws, since the reset below is then skipped, and BackAsync starts
  // the review again instead of leaving.
  requireReview_ = Agreements != nullptr;
  Action home = [this] { return Go(Page::Home); };
  co_await RequireTerms("renew", home);
  if (Current(self, expected)) requireReview_ = false;
}

engine::Task<void> AccountLoginPanel::Agree() {
  // A required document with no choice counts as refused. With the first required and the second
  // optional, {true, false} passes and {false, true} returns without recording.
  for (size_t j = 0; j < documents_.size(); ++j)
    if (documents_[j].Required && !(j < choices_.size() && choices_[j])) co_return;
  if (!Agreements) co_return;
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  // Copied before the wait and the page change, so it survives changes to the member.
  Action next = afterConsent_;
  auto agreements = Agreements;
  // The receipt was made when the terms opened, so another try after a failure sends the same one.
  co_await agreements->RecordAsync(agreementAction_, receipt_, documents_, choices_, EngineLife());
  if (!Current(self, expected)) co_return;
  // Returns to the starting page before the action runs, which matters to one that reads page_, as
  // SignIn does.
  Navigate(origin_);
  if (next) co_await next();
}

}  // namespace tmb::vyx
