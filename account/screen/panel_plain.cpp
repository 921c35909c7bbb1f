// The plain layout: one vertical list of labels, the code field and fixed buttons, built once and
// brought up to date by each redraw, and what its buttons do.

#include <algorithm>
#include <cctype>

#include "account/client/errors.h"
#include "account/screen/account_login_panel.h"
#include "account/screen/panel_internal.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tmb::vyx {

using engine::Color;
using engine::ObjectRef;
using engine::ui::Button;
using engine::ui::RectTransform;
using panel::Current;
using panel::Rgb;
using panel::Trim;
using panel::Utf16Length;
using Page = AccountLoginPanel::Page;

// Makes one button of the vertical list: a coloured image, a fixed preferred height and a label
// filling it. The action is not called directly on a click but handed to Run.
Button* AccountLoginPanel::ActionButton(const std::string& id, const std::string& title, Color colour,
                                        Action action) {
  RectTransform* node = RectTransform::Create(id, &object());
  auto* image = node->object().AddComponent<engine::ui::Image>();
  image->set_color(colour);
  auto* button = node->object().AddComponent<Button>();
  button->set_target_graphic(image);
  node->object().AddComponent<engine::ui::LayoutElement>()->set_preferred_height(48);
  engine::ui::Text* text = Label("Text", 17, 46);
  // The label is moved under the button and its anchors stretched, so it covers the whole button
  // instead of taking a row of its own in the list.
  text->object().SetParent(&node->object(), false);
  auto* rect = text->GetComponent<RectTransform>();
  rect->set_anchors({0, 0}, {1, 1});
  rect->set_offset_min({0, 0});
  rect->set_offset_max({0, 0});
  text->set_bold(true);
  // Weighted brightness picks a readable text colour. Rgb(65, 86, 100) comes to about 0.32 and
  // gets white text, while white comes to 1.0 and gets Ink.
  const float luminance = 0.299f * colour.r + 0.587f * colour.g + 0.114f * colour.b;
  text->set_color(luminance < 0.6f ? Color::white() : Ink);
  text->set_text(title);
  // Callers' actions capture the bare panel pointer. Going through this reference means a click
  // that arrives after the panel is gone does nothing.
  ObjectRef<AccountLoginPanel> self(this);
  button->on_click().AddListener([self, action] {
    if (AccountLoginPanel* p = self.get()) p->Run(action);
  });
  return button;
}

Button* AccountLoginPanel::Link(const std::string& id, const std::string& title, Page destination,
                                Color colour) {
  return ActionButton(id, title, colour, [this, destination] { return Go(destination); });
}

// The id doubles as a temporary title; RenderPlain sets the real wording, which depends on the
// page.
Button* AccountLoginPanel::ProviderButton(const std::string& id) {
  return ActionButton(id, id, panel::ProviderColour(id), [this, id] { return PlainProvider(id); });
}

// A hidden button keeps its old text, and so does a visible one given no label. Passing true to
// the child search also finds a label that is inactive.
void AccountLoginPanel::Show(Button* button, bool visible, const std::optional<std::string>& label) {
  if (!button) return;
  button->object().SetActive(visible);
  if (!visible || !label) return;
  if (auto* text = button->GetComponentInChildren<engine::ui::Text>(true)) text->set_text(*label);
}

// Creates every control once, including those that don't apply yet; RenderPlain then switches them
// on and off. The vertical group stacks children in the order they are made, so moving a line here
// moves the control on screen.
void AccountLoginPanel::Build() {
  root_ = object().GetComponent<RectTransform>();
  if (!root_) root_ = object().AddComponent<RectTransform>();
  auto* list = object().AddComponent<engine::ui::VerticalLayoutGroup>();
  list->set_padding({28, 28, 24, 24});
  list->set_spacing(7);
  list->set_child_control_width(true);
  list->set_child_control_height(true);
  list->set_child_force_expand_width(false);
  list->set_child_force_expand_height(false);
  list->set_child_alignment(engine::ui::TextAnchor::kMiddleCenter);
  object().AddComponent<engine::ui::Image>()->set_color(Color::white());

  caption_ = Label("Scope", 15, 25);
  caption_->set_bold(true);
  caption_->set_color(Teal);
  heading_ = Label("Title", 27, 42);
  heading_->set_bold(true);
  description_ = Label("Player", 16, 64);
  description_->set_color(Rgb(65, 86, 100));
  code_ = RecoveryField();
  plain_ = std::make_unique<Plain>();
  Plain& b = *plain_;
  // client_ and generation_ are read when the button is pressed, not when it is built, so a retry
  // uses the current binding.
  b.retry = ActionButton("Retry", "다시 연결", Teal, [this] { return Connect(client_, generation_); });
  b.guest = ActionButton("Guest", "게스트로 시작", Teal, [this] { return PlainGuest(); });
  // Whether progress_ is set decides both this argument and the label in RenderPlain: without it
  // the button offers to load the record again, with it the game's own play label appears.
  b.play = ActionButton("Play", "", Teal, [this] { return LoadProgress(progress_.has_value()); });
  b.manage = Link("Manage", "설정", Page::Manage, Soft);
  b.change = ActionButton("Change", "로그인 계정 변경", Teal, [this] { return PlainChange(); });
  b.advanced = Link("Advanced", "고급 설정", Page::Advanced, Soft);
  b.methods = Link("Methods", "로그인 수단", Page::Methods, Teal);
  b.google = ProviderButton("google");
  b.kakao = ProviderButton("kakao");
  b.naver = ProviderButton("naver");
  b.unlink = Link("Unlink", "로그인 수단 연결 해제", Page::Unlink, Soft);
  b.devices = ActionButton("Devices", "로그인 기기", Soft, [this] { return PlainDevices(); });
  b.nextDevice = ActionButton("NextDevice", "다음 기기", Soft, [this] {
    auto p = Profile();
    const size_t count = p ? p->Devices().size() : 0;
    // Wraps round: with three devices, index 2 becomes (2 + 1) % 3 = 0. The count check avoids a
    // modulo by zero.
    if (count > 0) deviceIndex_ = static_cast<int>((static_cast<size_t>(deviceIndex_) + 1) % count);
    return engine::Task<void>::FromResult();
  });
  b.revoke = ActionButton("Revoke", "이 기기 로그아웃", Ink, [this] { return PlainRevoke(); });
  // Pressing this only puts the question; the logout itself is passed along as the action to run
  // on acceptance. Switch, LeaveGame and LeaveAll follow the same pattern.
  b.logoutAll = ActionButton("LogoutAll", "모든 기기 로그아웃", Ink, [this] {
    return Ask("모든 게임과 기기에서 로그아웃할까요?", "모두 로그아웃", [this] { return PlainLogoutAll(); });
  });
  b.recovery = ActionButton("Recovery", "계정 복구", Soft, [this] { return PlainRecovery(); });
  b.logout = ActionButton("Switch", "계정 전환 · 로그아웃", Ink, [this] {
    const std::string question =
        Guest() ? "게스트는 로그아웃 후 돌아올 수 없어요.\n기록을 유지하려면 먼저 계정을 연결하세요."
                : "이 기기에서 로그아웃하고 저장한 로그인을 지울까요?";
    return Ask(question, "로그아웃", [this] { return PlainSwitch(); });
  });
  b.withdraw = Link("Withdraw", "탈퇴 신청", Page::Withdraw, Soft);
  b.leaveGame = ActionButton("LeaveGame", "이 게임만 탈퇴", Warning, [this] {
    return Ask("이 게임의 모든 기기에서 로그아웃하고\n게임 기록 정리를 신청할까요?", "이 게임 탈퇴 신청",
               [this] { return PlainLeave(false); });
  });
  b.leaveAll = ActionButton("LeaveAll", "모든 게임 탈퇴", Warning, [this] {
    return Ask("모든 게임에서 로그아웃하고\n각 게임의 기록 정리를 신청할까요?", "모든 게임 탈퇴 신청",
               [this] { return PlainLeave(true); });
  });
  b.confirm = ActionButton("Confirm", "확인", Teal, [this] { return Confirm(); });
  b.cancel = ActionButton("Cancel", "취소", Soft, [this] { return PlainCancel(); });
  b.back = ActionButton("Back", "돌아가기", Ink, [this] { return PlainBack(); });
  feedback_ = Label("Status", 15, 48);
  feedback_->set_color(Warning);
}

// Derives the whole view from the page, the profile and the client's state, touching every
// control, so it can be repeated after any change. It does nothing until both Build has run and a
// client is bound.
void AccountLoginPanel::RenderPlain() {
  if (!plain_ || !client_) return;
  Plain& b = *plain_;
  auto p = Profile();
  // Without a profile both member and guest are false, so !guest does not mean a member.
  const bool member = p && !p->Guest();
  const bool guest = p && p->Guest();
  const std::optional<std::string> decision = client_->Decision();
  const bool waiting = !options_ || client_->HasPendingRestore();
  const bool onCode = page_ == Page::Code;
  // A pending decision, an open question or a freshly issued code takes over the view whatever
  // page_ says.
  const bool idle = !decision && !confirmation_ && !onCode;
  const bool inner = waiting || !idle || page_ != Page::Home;
  // Page flags hold only while nothing has taken over. If a question opens on Manage, manage turns
  // false and its buttons hide, yet page_ still says Manage, so cancelling can return there.
  const bool flags = idle && !waiting;
  const bool manage = flags && page_ == Page::Manage && p;
  const bool advanced = flags && page_ == Page::Advanced;
  const bool source = flags && page_ == Page::Source;
  const bool change = flags && page_ == Page::Change;
  const bool methods = flags && page_ == Page::Methods;
  const bool unlink = flags && page_ == Page::Unlink;
  const bool devices = flags && page_ == Page::Devices;
  const bool withdraw = flags && page_ == Page::Withdraw;
  const bool recover = flags && page_ == Page::Recover;
  const bool allowLink = options_ && options_->allow_link;
  const bool allowSignup = options_ && options_->allow_signup;
  IAccountGamePreview* preview = client_->Preview();

  if (page_ == Page::Home && idle && !waiting && p)
    caption_->set_text(Connection(*p));
  else
    caption_->set_text(client_->Persistent() ? "VYX    /    이 기기에서 이어하기"
                                             : "VYX    /    현재 실행 중에만 유지");

  // Tested in the same order as the description below, from waiting down to the page itself, so
  // heading and text describe the same state.
  std::string heading;
  if (waiting)
    heading = busy_ ? "계정 확인 중" : "연결 대기";
  else if (onCode)
    heading = "복구 코드 보관";
  else if (!idle)
    heading = "계정 확인";
  else if (page_ == Page::Manage)
    heading = "설정";
  else if (page_ == Page::Advanced)
    heading = "고급 설정";
  else if (page_ == Page::Source)
    heading = "바꿀 로그인 선택";
  else if (page_ == Page::Change)
    heading = "로그인 계정 변경";
  else if (page_ == Page::Methods)
    heading = guest ? "계정 연결" : "로그인 수단";
  else if (page_ == Page::Unlink)
    heading = "연결 해제";
  else if (page_ == Page::Devices)
    heading = "로그인 기기";
  else if (page_ == Page::Withdraw)
    heading = "탈퇴 신청";
  else if (page_ == Page::Recover)
    heading = "계정 복구";
  else if (preview && !preview->GameTitle().empty())
    heading = preview->GameTitle();
  else
    heading = p ? "내 게임 계정" : "게임 시작";
  heading_->set_text(heading);

  const std::vector<AccountDevice> list = p ? p->Devices() : std::vector<AccountDevice>{};
  // The list may have shrunk since the index was set, so it is brought back into range before
  // being used. shown then points into the local list, which lives to the end of this method.
  if (deviceIndex_ >= static_cast<int>(list.size()) || deviceIndex_ < 0) deviceIndex_ = 0;
  const AccountDevice* shown = devices && !list.empty() ? &list[deviceIndex_] : nullptr;

  auto name = [](const std::optional<std::string>& id) { return ProviderName(id.value_or("")); };
  std::string text;
  if (waiting) {
    text = "저장된 계정을 확인한 뒤 시작합니다.";
  } else if (onCode) {
    text = "한 번만 표시됩니다. 안전한 곳에 보관하세요.";
  } else if (confirmation_) {
    text = question_.value_or("");
  } else if (decision == "choice") {
    text = "저장된 기록이 없습니다. 새로 시작할까요?";
  } else if (decision == "return") {
    text = "기존 기록으로 이어서 플레이할까요?";
  } else if (decision == "link" && client_->ReplacingProvider()) {
    text = name(client_->ReplacingProvider()) + " → " + name(client_->PendingProvider()) +
           " 변경할까요?\n게임 기록은 유지되고 다른 기기는 로그아웃됩니다.";
  } else if (decision == "link") {
    text = "현재 게임 기록에 " + name(client_->PendingProvider()) + " 로그인 수단을 연결할까요?";
  } else if (decision == "recover") {
    text = "선택한 로그인 수단을 교체하고 이전 기기에서 로그아웃합니다. 계속할까요?";
  } else if (decision) {
    text = "계정 인증을 계속할까요?";
  } else if (recover) {
    text = "일회용 복구 코드를 입력한 뒤 새로 연결할 계정을 선택하세요.";
  } else if (!p) {
    text = "로그인하면 다른 기기에서도 이어서 플레이할 수 있어요.";
  } else if (source) {
    text = "변경할 기존 로그인 수단을 선택하세요.";
  } else if (change) {
    text = ProviderName(previous_.value_or("")) + " 대신 사용할 로그인 수단을 고르세요.";
  } else if (advanced) {
    text = "기기와 연결된 로그인 수단을 관리합니다.";
  } else if (manage) {
    const std::string& ref = p->PlayerRef();
    // Only the last six characters are shown: "AB12345678" becomes "345678". A shorter reference
    // appears whole.
    text = "ID  " + p->UserId() + "\n문의 번호  " + (ref.size() > 6 ? ref.substr(ref.size() - 6) : ref);
  } else if (methods && guest) {
    text = "지금 기록을 저장할 로그인 수단을 선택하세요.";
  } else if (methods) {
    std::string joined;
    // p is set here because the !p case was taken earlier. Two providers come out as "A · B", with
    // no separator before the first.
    for (const auto& id : p->Providers()) joined += (joined.empty() ? "" : " · ") + ProviderName(id);
    text = joined + " 연결됨";
  } else if (unlink) {
    text = "해제할 로그인 수단을 선택하세요.";
  } else if (devices) {
    text = shown ? std::to_string(deviceIndex_ + 1) + " / " + std::to_string(list.size()) + "\n" +
                       DeviceName(*shown)
                 : "다시 열어 기기를 확인하세요.";
  } else if (withdraw) {
    text = "탈퇴할 게임의 범위를 선택하세요.";
  } else {
    if (preview) {
      // A loaded record comes first, then the busy notice, and the request to check is what
      // remains when there is neither.
      text = progress_ ? *progress_ : busy_ ? "게임 기록 확인 중" : "게임 기록을 확인해 주세요.";
      if (guest) text += "\n";
    }
    if (guest)
      text += "로그아웃 전에 계정을 연결하세요.";
    else if (!preview)
      text += "설정에서 로그인 수단을 확인하세요.";
  }
  description_->set_text(text);

  // One field serves two uses: showing a newly issued code and typing one in for recovery.
  // ShapeCodeField is told which applies.
  if (code_) code_->object().SetActive(!waiting && (onCode || recover));
  ShapeCodeField(onCode);

  const bool linkedEnabled = std::any_of(providers_.begin(), providers_.end(),
                                         [this](const auto& id) { return Linked(id) && Enabled(id); });
  const size_t linkedCount = p ? p->Providers().size() : 0;
  // The Methods button has two places: on Home it lets a guest link an account, and on Advanced it
  // leads a member to the login methods. This flag picks the label.
  const bool methodsFromHome = !inner && guest && allowLink && AnyEnabled();
  Show(b.retry.get(), waiting && !busy_);
  Show(b.guest.get(), !inner && !p && allowSignup);
  Show(b.play.get(), !inner && p && preview,
       preview ? std::optional(progress_ ? preview->PlayLabel() : std::string("기록 다시 불러오기"))
               : std::nullopt);
  Show(b.manage.get(), !inner && p);
  // Changing needs a linked provider that is enabled and another enabled one not yet linked. With
  // google as the sole enabled provider and already linked, there is nothing to change to and the
  // button stays hidden.
  Show(b.change.get(), manage && member && allowLink && linkedEnabled && AnyEnabledUnlinked());
  Show(b.advanced.get(), manage && member);
  Show(b.methods.get(), advanced || methodsFromHome,
       methodsFromHome && !advanced ? "계정 연결" : "로그인 수단 및 본인 확인");
  // Offered from two linked providers upwards, so the last way to log in can't be unlinked from
  // here.
  Show(b.unlink.get(), methods && linkedCount > 1);
  Show(b.devices.get(), advanced);
  Show(b.nextDevice.get(), devices && list.size() > 1);
  Show(b.revoke.get(), shown && !shown->current);
  Show(b.logoutAll.get(), devices);
  // With a profile the button issues a code; without one it starts recovery with a code.
  // PlainRecovery makes the same split, so label and action must change together.
  if (p)
    Show(b.recovery.get(), advanced, p->Recovery() ? "복구 코드 재발급" : "복구 코드 발급");
  else
    Show(b.recovery.get(), advanced || (!inner && allowLink && AnyEnabled()), "복구 코드로 계정 찾기");
  Show(b.logout.get(), manage);
  Show(b.withdraw.get(), manage);
  Show(b.leaveGame.get(), withdraw);
  Show(b.leaveAll.get(), withdraw && member);
  // Home has nowhere to go back to, and Recover is left through Cancel instead.
  Show(b.back.get(), change || source || manage || methods || unlink || advanced || devices || withdraw);
  std::string accept = "확인";
  if (acceptLabel_)
    accept = *acceptLabel_;
  else if (onCode)
    accept = "보관 완료";
  else if (client_->Confirming())
    accept = "처리 결과 다시 확인";
  else if (decision == "choice")
    accept = "새로 시작";
  else if (decision == "return")
    accept = "이어서 플레이";
  else if (decision == "recover")
    accept = "복구";
  Show(b.confirm.get(), !waiting && !idle, accept);
  // While the client is confirming, the only way on is to check the result again, so Cancel is
  // withheld. The same goes for an issued code, which must be acknowledged.
  Show(b.cancel.get(), !waiting && !onCode && !client_->Confirming() && (!idle || recover));

  for (const std::string& id : providers_) {
    const bool linked = Linked(id), enabled = Enabled(id);
    const std::string n = ProviderName(id);
    bool visible = false;
    std::string label;
    if (source) {
      visible = enabled && linked, label = n;
    } else if (change) {
      // On Change the already linked providers are left out. With google linked and kakao enabled
      // but not linked, kakao alone is offered.
      visible = enabled && !linked, label = n + "로 변경";
    } else if (unlink) {
      // Unlike the other pages this doesn't ask whether the provider is enabled, so one that has
      // been switched off can still be unlinked.
      visible = linked, label = n + " 연결 해제";
    } else if (recover) {
      visible = enabled, label = n + "로 복구";
    } else if (methods) {
      visible = enabled && (linked || allowLink);
      // These three labels match the purposes PlainProvider sends: reauth for a linked provider,
      // link with a profile, login without one.
      label = linked ? n + "로 본인 확인" : p ? n + " 연결" : n + "로 로그인";
    } else if (!inner && !p) {
      visible = enabled, label = n + "로 로그인";
    }
    Show(b.Provider(id)->get(), visible, label);
  }

  feedback_->object().SetActive(!feedback_->text().empty());
  // Inactive buttons are included, so one shown by a later redraw doesn't carry an outdated state.
  for (Button* each : object().GetComponentsInChildren<Button>(true)) each->set_interactable(!busy_);
  ++draws_;
}

// ---- the plain layout's actions ----

engine::Task<void> AccountLoginPanel::PlainGuest() {
  // The panel may be destroyed or bound again while the client works. The reference, generation
  // and client are therefore taken before the wait, and Current is checked before any member is
  // used afterwards.
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  auto client = client_;
  co_await client->GuestAsync(Life());
  if (Current(self, expected)) co_await LoadProgress(false);
}

engine::Task<void> AccountLoginPanel::PlainChange() {
  auto p = Profile();
  // With exactly one linked provider there is nothing to pick, so the Source page is skipped.
  // Otherwise previous_ is cleared and filled in by the choice made there.
  if (p && p->Providers().size() == 1) {
    previous_ = p->Providers()[0];
    Navigate(Page::Change);
  } else {
    previous_.reset();
    Navigate(Page::Source);
  }
  co_return;
}

// One handler serves the provider buttons on every page; page_ at the time of the press decides
// whether it unlinks, recovers, picks the provider to replace or starts authentication.
engine::Task<void> AccountLoginPanel::PlainProvider(std::string provider) {
  if (page_ == Page::Unlink) {
    Ask(ProviderName(provider) + " 연결을 해제하면 로그아웃됩니다.\n다른 로그인 수단으로 다시 접속하세요.",
        "연결 해제", [this, provider] { return PlainUnlink(provider); });
    co_return;
  }
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  std::optional<std::string> code;
  std::string purpose;
  if (page_ == Page::Recover) {
    code = Trim(code_ ? code_->text() : std::string());
    // The length is checked after trimming, so 43 characters with a space at each end pass. A
    // wrong length is wiped and rejected before the client is called, and the field keeps its text
    // for correction.
    if (Utf16Length(*code) != 43) {
      Wipe(*code);
      throw AccountException("invalid_recovery");
    }
    purpose = "recover";
  } else {
    purpose = !Profile() ? "login" : Linked(provider) ? "reauth" : "link";
  }
  // By now the code is held in the local variable, so it is cleared from the field before the wait
  // begins.
  if (code_) code_->SetTextWithoutNotify("");
  // Nothing is sent yet: the provider to be replaced is remembered, and the next press, on Change,
  // passes it to BeginChangeAsync with the new one.
  if (page_ == Page::Source) {
    previous_ = provider;
    Navigate(Page::Change);
    co_return;
  }
  auto client = client_;
  std::string word;
  if (page_ == Page::Change)
    word = co_await client->BeginChangeAsync(previous_.value_or(""), provider, Life());
  else
    word = co_await client->BeginAsync(provider, purpose, std::move(code), Life());
  if (!Current(self, expected)) co_return;
  if (word == "cancelled")
    SetFeedback("인증을 취소했습니다.");
  else if (word == "return" && ResumeOnLogin)
    co_await Confirm();
}

// Runs once the question put by PlainProvider is accepted. No member is used after the wait, so no
// Current check is needed; the logout and withdrawal actions below are alike in this.
engine::Task<void> AccountLoginPanel::PlainUnlink(std::string provider) {
  auto client = client_;
  co_await client->UnlinkAsync(provider, Life());
}

engine::Task<void> AccountLoginPanel::PlainDevices() {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  auto client = client_;
  // The list is fetched again before the page opens, and the index starts over because positions
  // from the old list may not match. If the reload throws, the page doesn't change.
  co_await client->ReloadAsync(Life());
  if (!Current(self, expected)) co_return;
  deviceIndex_ = 0;
  Navigate(Page::Devices);
}

engine::Task<void> AccountLoginPanel::PlainRevoke() {
  auto p = Profile();
  if (!p || deviceIndex_ < 0 || deviceIndex_ >= static_cast<int>(p->Devices().size())) co_return;
  // The device is copied, so the accepted action logs out the one named in the question even if
  // the list or the index changes meanwhile.
  const AccountDevice device = p->Devices()[deviceIndex_];
  Ask(DeviceName(device) + "\n이 기기에서 로그아웃할까요?", "로그아웃",
      [this, device] { return PlainRevokeAccepted(device); });
}

engine::Task<void> AccountLoginPanel::PlainRevokeAccepted(AccountDevice device) {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  auto client = client_;
  co_await client->RevokeAsync(device.session_id, Life());
  if (!Current(self, expected) || !Profile()) co_return;
  // Leaves the Devices page before reloading, so the list that still holds the revoked device
  // isn't on show during the wait. Without a profile there is nothing left to reload.
  Navigate(Page::Manage);
  co_await client->ReloadAsync(Life());
}

engine::Task<void> AccountLoginPanel::PlainLogoutAll() {
  auto client = client_;
  co_await client->LogoutAsync(true, Life());
}

engine::Task<void> AccountLoginPanel::PlainSwitch() {
  auto client = client_;
  co_await client->LogoutAsync(false, Life());
}

engine::Task<void> AccountLoginPanel::PlainLeave(bool all) {
  auto client = client_;
  co_await client->WithdrawAsync(all, Life());
}

engine::Task<void> AccountLoginPanel::PlainRecovery() {
  if (Profile()) {
    Ask("새 코드를 받으면 이전 코드는 사용할 수 없습니다.", "복구 코드 발급", [this] { return IssueCode(); });
    co_return;
  }
  Navigate(Page::Recover);
  ShapeCodeField(false);
}

engine::Task<void> AccountLoginPanel::PlainCancel() {
  ObjectRef<AccountLoginPanel> self(this);
  const int expected = generation_;
  // A decision is held by the client and has to be cancelled there. A question asked by the panel
  // alone needs no call and goes straight to the navigation.
  if (client_->Decision()) {
    auto client = client_;
    co_await client->CancelAsync(Life());
  }
  if (!Current(self, expected)) co_return;
  // Cancelling recovery returns Home, while elsewhere the player stays put: refusing an unlink
  // question leads back to Unlink.
  Navigate(page_ == Page::Recover ? Page::Home : page_);
}

// Steps back by a fixed rule, not by history: Change returns to Manage even when reached through
// Source. Methods depends on the profile, since a guest opens it from Home.
engine::Task<void> AccountLoginPanel::PlainBack() {
  if (page_ == Page::Manage || (page_ == Page::Methods && Guest()))
    Navigate(Page::Home);
  else if (page_ == Page::Unlink)
    Navigate(Page::Methods);
  else
    Navigate(Page::Manage);
  co_return;
}

}  // namespace tmb::vyx
