// The themed layout's screens: the start screen, the account screen and the overlay with its views.

#include <algorithm>

#include "account/client/errors.h"
#include "account/screen/account_login_panel.h"
#include "account/screen/panel_internal.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tmb::vyx {

using engine::Color;
using engine::SceneObject;
using engine::ui::RectTransform;
using engine::ui::TextAnchor;
using Page = AccountLoginPanel::Page;
using panel::Utf16Length;

namespace {

// The separator goes in only once there is text before it, so one id yields just its name and an
// empty list yields an empty string.
std::string Join(const std::vector<std::string>& ids, const std::string& separator) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : separator) + AccountLoginPanel::ProviderName(id);
  return out;
}

}  // namespace

void AccountLoginPanel::BuildDesign() {
  root_ = object().GetComponent<RectTransform>();
  if (!root_) root_ = object().AddComponent<RectTransform>();
  // Has to come before the labels and the code field are made, because Label reads font_ at
  // creation.
  if (theme_->regular) font_ = theme_->regular;
  heading_ = Label("State", 1, 1);
  description_ = Label("Player", 1, 1);
  feedback_ = Label("Status", 1, 1);
  // The themed screens draw their own text with Words and Line, so these three exist but stay
  // hidden.
  for (auto* label : {heading_.get(), description_.get(), feedback_.get()}) label->object().SetActive(false);
  code_ = RecoveryField();
  // The field is made once and hidden until DetailView moves it into the page being drawn.
  code_->object().SetActive(false);
  if (auto* value = code_->text_component()) {
    value->set_font_size(39);
    value->set_color(theme_->ink);
    value->set_best_fit(true);
    value->set_best_fit_sizes(27, 39);
    value->set_wrapping(true);
  }
  engine::ObjectRef<AccountLoginPanel> self(this);
  // Each edit refreshes the counter and the continue button in place, without redrawing the page.
  code_->on_value_changed().AddListener([self](const std::string&) {
    if (AccountLoginPanel* p = self.get()) p->CodeChanged();
  });
}

// The counter and continue button belong to the recovery page, so both are tested before use.
// Length is counted in UTF-16 units, and the button opens at exactly 43 while nothing is busy.
void AccountLoginPanel::CodeChanged() {
  const size_t length = code_ ? Utf16Length(code_->text()) : 0;
  if (counter_) counter_->set_text(std::to_string(length) + " / 43");
  if (continueButton_) continueButton_->set_interactable(!busy_ && length == 43);
}

// ---- the start screen ----

void AccountLoginPanel::StartScreen() {
  const AccountTheme& t = *theme_;
  Backdrop(false);
  // The height of the glass panel that shows on screen. It is drawn 100 taller from height_ - g,
  // so its lower edge falls 100 below the screen.
  const float g = bottom_ + (t.widthFit ? 498 : 492);
  auto* glass =
      &Art(screen_.get(), std::string("Glass"), 0, height_ - g, 1080, g + 100, Color::white())->object();
  // The margin applies on both sides: with inset_ 0, x is 66 and w is 1080 - 132 = 948.
  const float x = inset_ + 66, w = 1080 - 2 * x;
  // Until options are present and allow sign-up, a notice takes the guest button's exact
  // rectangle, so the login button below keeps its place.
  if (!options_ || !options_->allow_signup) {
    Words(glass, "기존 계정으로 로그인해 주세요.", x, 66, w, 168, 43, t.ink, false,
          TextAnchor::kMiddleCenter);
  } else {
    // The label is empty because the button's two texts are drawn on it separately below. The
    // account is created in the continuation passed to RequireTerms, not directly by the tap.
    auto* guest = Tap(
        glass, "Guest", "", x, 66, w, 168,
        [this] { return RequireTerms("guest", [this] { return CreateGuest(); }); }, "Primary", std::nullopt,
        46);
    Words(&guest->object(), "게임 시작", w / 2 - 333, 0, 295, 168, 54, t.txt, true,
          TextAnchor::kMiddleCenter);
    Art(&guest->object(), std::string("Fill_R45"), w / 2 + 4, 39, 350, 90, Color(1, 1, 1, 0.18f));
    Words(&guest->object(), "가입 없이 플레이", w / 2 + 5, 39, 348, 90, 38, t.txt, true,
          TextAnchor::kMiddleCenter);
  }
  auto* login = Tap(
      glass, "Login", "", x, 270, w, 156, [this] { return Go(Page::Login); }, "Secondary", std::nullopt, 46);
  std::vector<std::string> shown;
  for (const auto& id : providers_)
    if (Enabled(id)) shown.push_back(id);
  const float n = static_cast<float>(shown.size());
  // Centres the badges and the text as one group, with 80 per badge and 380 for the text. For w
  // 948 and three badges, x0 is (948 - 240 - 380) / 2 = 164, so badges start at 164, 244 and 324
  // and the text box at 404.
  const float x0 = (w - 80 * n - 380) / 2;
  for (size_t i = 0; i < shown.size(); ++i) {
    auto* badge = Art(&login->object(), Badge(shown[i]), x0 + 80 * i, 40, 76, 76, Color::white());
    badge->set_preserve_aspect(true);
  }
  Words(&login->object(), "로그인 · 회원가입", x0 + 80 * n, 0, 400, 156, 47, t.ink, true,
        TextAnchor::kMiddleCenter);
}

// ---- the account screen ----

void AccountLoginPanel::AccountScreen(const AccountProfile& p) {
  const AccountTheme& t = *theme_;
  const float m = inset_ + 63;
  // Measures usable height without the top and bottom insets: 2340 with insets of 100 and 60
  // leaves 2180 and keeps the roomy sizes.
  const bool compact = height_ - top_ - bottom_ < 2140;
  Backdrop(true);
  // The y where the sheet begins; the avatar, the scroll area and the dark header are all placed
  // from it. In compact form a top_ of 100 gives 302, and a small top_ gives at least 275.
  const float s = compact ? std::max(top_ + 202, 275.f) : 450;
  Art(screen_.get(), std::nullopt, 0, 0, 1080, s, Color(0, 0.08f, 0.2f, t.widthFit ? 0.49f : 0.16f));
  Words(screen_.get(), "내 계정", 0, std::max(top_, 51.f), 1080, 132, 60, Color::white(), true,
        TextAnchor::kMiddleCenter);
  // Controls both the close button here and the play button at the end, so the two appear together
  // or not at all.
  const bool play = returnToGame_ || (client_ && client_->Preview());
  if (play) {
    auto* close = Tap(
        screen_.get(), "Close", "", 885 - inset_, std::max(top_, 66.f), 132, 132,
        [this] { return EnterGame(); }, "Text", std::nullopt, 46);
    Art(&close->object(), std::string("Circle"), 0, 0, 132, 132, Color(1, 1, 1, 0.14f));
    Art(&close->object(), std::string("Icon_x"), 32, 32, 68, 68, Color::white());
  }
  Art(screen_.get(), std::string("Sheet"), 0, s, 1080, height_ - s + 100, Color::white());
  // Covers the sheet from 104 below its top edge with the surface colour, leaving just the
  // sprite's upper strip visible.
  Art(screen_.get(), std::nullopt, 0, s + 104, 1080, height_ - s - 104, t.surface);
  const float b = compact ? 234 : 294;
  // The avatar straddles the sheet's edge with 52% of its size above it. At b 294 it spans s -
  // 152.88 to s + 141.12, and the content starts at s + 152.88, just under it.
  auto* avatar =
      Art(screen_.get(), std::string("Avatar"), (1080 - b) / 2, s - 0.52f * b, b, b, Color::white());
  if (Avatar) {
    // When the callback returns no picture, the theme's "Avatar" sprite stays.
    if (auto sprite = Avatar(p)) avatar->set_sprite(sprite);
  }
  const float top = s + 0.52f * b;
  // The top of the play button. The scroll area stops 12 above this point even when the button
  // isn't drawn, and keeps a minimum height of 150.
  const float py = height_ - bottom_ - (compact ? 198 : 225);
  const float c = 1080 - 2 * m;
  Scroll(screen_.get(), m, top, c, std::max(py - top - 12, 150.f));
  std::string name = DisplayName ? DisplayName(p) : std::string();
  // A name that is empty or just whitespace is replaced by a default that depends on whether the
  // profile is a guest.
  if (name.find_first_not_of(" \t\r\n") == std::string::npos) name = p.Guest() ? "게스트" : "내 게임 계정";
  Line(name, 64, t.ink, true, Utf16Length(name) < 15 ? 104 : 156);
  if (p.Guest())
    Line("게스트로 이용 중", 39, t.warm, true, 76);
  else
    Line("✓  계정 연결 완료    " + Join(p.Providers(), "  ·  "), 39, t.accent, true, 76);
  // The tap can come after the reference p has ended, so the action holds its own copy of the
  // profile.
  auto shown = std::make_shared<AccountProfile>(p);
  auto* copy = Row(
      "CopyRef", "문의 번호   " + Ref(p.PlayerRef()), [this, shown] { return CopyRef(*shown); }, "Text", 132);
  Art(&copy->object(), std::string("Icon_copy"), c / 2 + 180, 42, 48, 48, t.sub);
  // A notice from the game wins over the progress text; with neither, no line is drawn and no
  // space is used.
  const std::string notice = !gameNotice_.empty() ? gameNotice_ : progress_.value_or("");
  if (!notice.empty()) Line(notice, 39, t.accent, true, 84);
  y_ += compact ? 6 : 32;
  if (p.Guest()) {
    // Linking needs loaded options, permission to link and at least one enabled provider.
    // Otherwise the card changes its heading and leaves out the link button.
    const bool restricted = !(options_ && options_->allow_link && AnyEnabled());
    auto* card = Art(body_.get(), std::string("Fill_R60"), 0, y_, c, compact ? 458 : 563, t.card);
    Art(&card->object(), std::string("Icon_shield"), c / 2 - 42, 30, 84, 84, t.accent);
    Words(&card->object(),
          restricted ? "현재 계정 연결이 제한되어 있어요" : "지금까지의 게임 기록을 보관하세요", 34, 118,
          c - 68, 100, 53, t.ink, true, TextAnchor::kMiddleCenter);
    Words(&card->object(), "계정을 연결하면 기기를 바꾸거나\n앱을 다시 설치해도 이어할 수 있어요.", 40, 218,
          c - 80, 132, 41, t.sub, false, TextAnchor::kMiddleCenter);
    if (!restricted)
      Tap(
          &card->object(), "Methods", "계정 연결하기", 48, compact ? 318 : 374, c - 96, compact ? 132 : 148,
          [this] { return Go(Page::Methods); }, "Primary", std::nullopt, 46);
    // The card was drawn with Art, which does not move the cursor, so its height plus a gap of 30
    // is added here: 458 + 30 or 563 + 30.
    y_ += compact ? 488 : 593;
    Row(
        "GuestLogin", "기존 계정으로 로그인", [this] { return Go(Page::Login); }, "Secondary", 144);
  } else {
    const float h = compact ? 150 : 177;
    Row(
        "Methods", "로그인 계정 관리", [this] { return Go(Page::Methods); }, "Menu", h,
        std::string("Icon_link"));
    Row(
        "Devices", "로그인된 기기", [this] { return OpenDevices(); }, "Menu", h, std::string("Icon_phone"));
    Row(
        "Recovery", "복구 코드 관리", [this] { return Go(Page::Advanced); }, "Menu", h,
        std::string("Icon_key"));
    y_ += 22;
    Row(
        "Switch", "다른 계정으로 로그인", [this] { return SignOut(true); }, "Secondary", 144);
  }
  // This button and the next share one line, half the width each. They use Tap because Row would
  // move the cursor between them; y_ advances once after both.
  Tap(
      body_.get(), "Info", "계정 정보", 0, y_, c / 2, 132, [this] { return Go(Page::Info); }, "Text",
      std::nullopt, 40);
  Tap(
      body_.get(), "Logout", "로그아웃", c / 2, y_, c / 2, 132, [this] { return SignOut(false); }, "Text",
      std::nullopt, 40);
  y_ += 140;
  FinishScroll();
  if (play) {
    std::string label = client_ && client_->Preview() ? client_->Preview()->PlayLabel() : "게임으로 돌아가기";
    // Drawn on the screen rather than the body, so it stays put while the content scrolls.
    Tap(
        screen_.get(), "Play", label, m, py, c, compact ? 144 : 156, [this] { return EnterGame(); },
        "Primary", std::nullopt, 54);
  }
}

// ---- the overlay ----

void AccountLoginPanel::DrawOverlay(bool waiting) {
  const AccountTheme& t = *theme_;
  const float m = inset_ + 63;
  // Exactly one of terms, dialog, sheet and full holds, in that order of precedence. The chosen
  // one decides the card, the scroll area and the navigation buttons.
  const bool terms = page_ == Page::Terms || page_ == Page::Document;
  const bool decision = client_ && client_->Decision();
  // Outside the terms pages, work in progress or a pending question turns the page into a dialog,
  // so a busy login sheet is shown as a spinner dialog.
  const bool dialog = !terms && (busy_ || waiting || confirmation_ || decision || page_ == Page::Home ||
                                 page_ == Page::Code || page_ == Page::Protection);
  // The methods page is a sheet for a guest and a full page for a linked account.
  const bool sheet = !terms && !dialog &&
                     (page_ == Page::Login || page_ == Page::Pick || (page_ == Page::Methods && Guest()));
  const bool full = !terms && !dialog && !sheet;

  engine::ui::Image* card = nullptr;
  float e = 0;
  if (terms) {
    // The card is up to 2022 tall above the bottom inset but never rises past top_. With top_ 100
    // and bottom_ 0, a height_ of 2400 gives 378, while 1900 gives 100.
    e = std::max(top_, height_ - 2022 - bottom_);
    card = Art(screen_.get(), std::string("Terms"), 0, e, 1080, height_ - e + 100, Color::white());
    Scroll(&card->object(), m, 96, 1080 - 2 * m, std::max(height_ - e - 96 - bottom_ - 24, 165.f));
  } else if (dialog) {
    // The heights 400 and 280 are provisional; the dialog is resized below, once its content has
    // been laid out and y_ is known.
    card = Art(screen_.get(), std::string("Dialog"), m, top_, 1080 - 2 * m, 400, Color::white());
    Scroll(&card->object(), 57, 60, 1080 - 2 * m - 114, 280);
  } else if (sheet) {
    e = std::max(top_, height_ - bottom_ - (page_ == Page::Login ? 1400 : 1200));
    card = Art(screen_.get(), std::string("Sheet"), 0, e, 1080, height_ - e + 100, Color::white());
    Scroll(&card->object(), m, 96, 1080 - 2 * m, std::max(height_ - e - 96 - bottom_ - 24, 165.f));
  } else {
    card = Art(screen_.get(), std::nullopt, 0, 0, 1080, height_, t.surface);
    Scroll(&card->object(), m, top_ + 170, 1080 - 2 * m,
           std::max(height_ - top_ - 170 - bottom_ - 205, 165.f));
  }
  SceneObject* holder = &card->object();
  if (!dialog) {
    // The sheet's handle, centred on the 1080 wide screen: 474 + 132 / 2 = 540.
    if (sheet) Art(holder, std::string("Fill_R15"), 474, 28, 132, 12, t.sub);
    // The provider choice and a single document are steps within a flow, so they get a back arrow
    // on the left. Other pages get a cross on the right, and both call BackAsync.
    const bool back_glyph = page_ == Page::Pick || page_ == Page::Document;
    const float bx = back_glyph ? m : 1080 - m - 132;
    const float by = full ? top_ + 21 : 57;
    auto* back = Tap(
        holder, "Back", "", bx, by, 132, 132, [this] { return BackAsync(); }, "Text", std::nullopt, 46);
    Art(&back->object(), std::string("Circle"), 0, 0, 132, 132, t.tint);
    Art(&back->object(), std::string(back_glyph ? "Icon_back" : "Icon_x"), 32, 32, 68, 68, t.ink);
    // A full page also has a button in the space left free below its scroll area. On the recovery
    // page it goes straight to Home instead of one step back.
    if (full) {
      const bool recover = page_ == Page::Recover;
      Tap(holder, "Done", recover ? "복구 취소" : "닫기", m, height_ - bottom_ - 183, width_, 144,
          recover ? Action([this] { return Go(Page::Home); }) : Action([this] { return BackAsync(); }),
          "Text", std::nullopt, 46);
    }
  }

  // While busy, the page's own rows are not drawn, so no second action can be started from them.
  if (busy_) {
    Art(body_.get(), std::string("Spinner"), width_ / 2 - 60, y_, 120, 120, t.accent);
    y_ += 156;
    Line(inProvider_ ? "로그인 확인 중" : waiting ? "계정 확인 중" : "처리 중", 57, t.ink, true, 88);
    if (authCancel_) {
      // Works while the action runs: it only ends the provider's sign-in.
      auto* stop = Row("Stop", "인증 취소", nullptr, "Text", 144);
      // Row has wired the click to Pressed with an empty action and, as busy_ is set, disabled the
      // button. Both are undone so that the tap reaches the cancel object directly.
      stop->on_click().RemoveAllListeners();
      engine::ObjectRef<AccountLoginPanel> self(this);
      stop->on_click().AddListener([self] {
        // Both the panel and the cancel object are tested at the time of the click, since the
        // sign-in may have ended since the button was drawn.
        if (AccountLoginPanel* p = self.get(); p && p->authCancel_) p->authCancel_->Cancel();
      });
      stop->set_interactable(true);
    }
  } else {
    if (!Message().empty()) Line(Message(), 42, t.err, true, 146);
    // The order sets which state wins. A required review comes before reconnecting, and both come
    // before the page's own content; a guest switch is handled before the general confirmation, so
    // its warning can't be replaced by the plain question.
    if (requireReview_)
      Row(
          "Review", "약관 다시 확인", [this] { return ReviewRenewal(); }, "Primary", 144);
    else if (waiting)
      Row(
          "Retry", "다시 연결", [this] { return Connect(client_, generation_); }, "Primary", 144);
    else if (terms)
      TermsView();
    else if (client_ && client_->SwitchingGuest())
      GuardView();
    else if (decision || confirmation_)
      ConfirmView();
    else if (page_ != Page::Home)
      DetailView(sheet);
    else
      Row(
          "Dismiss", "닫기", [this] { return Go(Page::Home); }, "Secondary", 144);
  }

  if (dialog) {
    // The card fits its content plus 100, within the space between the insets less 72, and is
    // centred there. With y_ 700 it is 800 high and the viewport 700; longer content scrolls.
    const float h = std::min(height_ - top_ - bottom_ - 72, y_ + 100);
    Place(card->GetComponent<RectTransform>(), m, top_ + (height_ - bottom_ - top_ - h) / 2, 1080 - 2 * m, h);
    viewport_->set_size_delta({width_, std::max(h - 100, 132.f)});
  }
  // Must follow the viewport's resize above, because the content height is derived from it.
  FinishScroll();
}

void AccountLoginPanel::TermsView() {
  const AccountTheme& t = *theme_;
  if (page_ == Page::Document) {
    // An index outside the list draws nothing, leaving the reader with the card's back button.
    if (document_ < 0 || document_ >= static_cast<int>(documents_.size())) return;
    const AccountDocument& d = documents_[document_];
    Line(d.Title, 55, t.ink, true, 148, true);
    Line(d.Version, 39, t.sub, false, 96, true);
    // Cuts the body at line breaks and draws each piece as its own Line, which grows when the text
    // wraps. "a", an empty line and "b" give three pieces, the empty one leaving a space of at
    // least 65; the last piece has no break after it and ends the loop.
    size_t start = 0;
    while (true) {
      const size_t end = d.Body.find('\n', start);
      Line(d.Body.substr(start, end == std::string::npos ? std::string::npos : end - start), 42, t.ink, false,
           65, true);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    Row(
        "DocumentBack", "이전 단계", [this] { return BackAsync(); }, "Secondary", 144);
    return;
  }
  const bool renew = agreementAction_ == "renew";
  Line(renew ? "변경된 약관을\n확인해 주세요" : "시작하기 전에\n약관을 확인해 주세요", 69, t.ink, true, 267,
       true);
  // Also true for an empty list, as std::all_of is.
  const bool all = std::all_of(choices_.begin(), choices_.end(), [](bool c) { return c; });
  Row(
      "All", "전체 동의   (선택 항목 포함)",
      [this, all] {
        // Uses the state seen when the row was drawn: if everything was ticked it clears all,
        // otherwise it ticks all, optional documents included.
        std::fill(choices_.begin(), choices_.end(), !all);
        return engine::Task<void>::FromResult();
      },
      "Soft", 152, std::string(all ? "CheckOn" : "CheckOff"));
  bool ready = true;
  for (size_t j = 0; j < documents_.size(); ++j) {
    const AccountDocument& d = documents_[j];
    // choices_ runs parallel to documents_ by index, and a document without an entry counts as not
    // ticked.
    const bool ticked = j < choices_.size() && choices_[j];
    // Optional documents never hold back consent; one unticked required document is enough to do
    // so.
    if (d.Required && !ticked) ready = false;
    Tap(
        body_.get(), "Agree" + std::to_string(j), (d.Required ? "[필수] " : "[선택] ") + d.Title, 0, y_,
        width_ - 168, 156,
        [this, j] {
          // The list may have changed since the row was drawn, so the index is checked again on
          // the tap.
          if (j < choices_.size()) choices_[j] = !choices_[j];
          return engine::Task<void>::FromResult();
        },
        "Soft", std::string(ticked ? "CheckOn" : "CheckOff"), 41);
    // Shares the line with the tick button, which ends at width_ - 168, leaving a gap of 10. The
    // cursor then moves once for both, 156 plus a gap of 24.
    Tap(
        body_.get(), "Read" + std::to_string(j), "보기", width_ - 158, y_, 158, 156,
        [this, j] {
          document_ = static_cast<int>(j);
          return Go(Page::Document);
        },
        "Text", std::nullopt, 39);
    y_ += 180;
  }
  if (!ready) Line("필수 약관에 동의해 주세요.", 41, t.accent, false, 88);
  auto* consent = Row(
      "Consent", "동의하고 계속하기", [this] { return Agree(); }, ready ? "Primary" : "Soft", 168);
  // Row enables the button by the blocked and busy flags alone, so the unmet consent has to be
  // applied afterwards.
  consent->set_interactable(ready && !busy_);
  Row(
      "Cancel", renew ? "로그아웃" : "취소", [this] { return BackAsync(); }, "Text", 144);
}

// Warns a guest before the current record is given up for another account. DrawOverlay calls this
// only after checking client_, which is read here without a further test; a missing profile just
// yields an empty reference.
void AccountLoginPanel::GuardView() {
  const AccountTheme& t = *theme_;
  auto p = Profile();
  Icon("shield", false);
  Line(switchFailed_ ? "게임에 입장하지 못했어요" : "현재 게임 기록을 보관할까요?", 54, t.ink, true, 112);
  Line("다른 계정으로 로그인하면 현재 게스트 기록으로 돌아올 수 없어요.", 42, t.sub, false, 155);
  Line("현재 기록     " + Ref(p ? p->PlayerRef() : std::string()) + "\n전환할 계정     " +
           ProviderName(client_->PendingProvider().value_or("")) + "\n전환할 기록     " +
           Ref(client_->TargetReference().value_or("")),
       44, t.ink, true, 265);
  // After a failed switch the choice to keep or abandon is gone, leaving a recheck or a cancel.
  if (switchFailed_) {
    Row(
        "Recheck", "입장 다시 확인", [this] { return Recheck(); }, "Primary", 144);
  } else {
    // Keeping the record means linking it, so the button appears only when linking is allowed. It
    // cancels the switch and opens the methods page.
    if (options_ && options_->allow_link)
      Row(
          "Keep", "현재 기록 보관하기", [this] { return CancelTo(Page::Methods); }, "Primary", 144);
    Row(
        "Abandon", "기록을 포기하고 전환", [this] { return SwitchGuest(); }, "Risk", 144);
  }
  Row(
      "Cancel", "취소", [this] { return CancelTo(Page::Home); }, "Text", 144);
}

// Builds one dialog for both the client's pending decision and a question put by the panel. The
// decision supplies heading, detail and accept label, and the panel's own question and label then
// replace the first and last of these.
void AccountLoginPanel::ConfirmView() {
  const AccountTheme& t = *theme_;
  const std::optional<std::string> decision = client_->Decision();
  const std::string name = ProviderName(client_->PendingProvider().value_or(""));
  auto p = Profile();
  std::string target = client_->TargetReference().value_or("");
  // Where the client names no target, the current profile's reference is shown instead.
  if (target.empty() && p) target = p->PlayerRef();
  const bool confirming = client_->Confirming();
  const std::optional<std::string> replacing = client_->ReplacingProvider();
  Icon("shield", false);
  std::string heading, detail, accept;
  // An unresolved earlier request outranks every decision, so its result is checked before a new
  // one is sent.
  if (confirming) {
    heading = "처리 결과를 확인해 주세요";
    detail = "새 요청을 보내기 전에 이전 처리 상태부터 확인합니다.";
    accept = "처리 결과 다시 확인";
  } else if (decision == "choice") {
    heading = "새로 시작할까요?";
    detail = "이 게임에 저장된 기록이 없습니다.";
    accept = "새로 시작";
  } else if (decision == "return") {
    heading = "이어서 플레이할까요?";
    detail = name + "   " + Ref(target);
    accept = "이어서 플레이";
  } else if (decision == "link" && replacing) {
    // A link that replaces a provider must be tested before the plain link below, which would
    // match it too.
    heading = "로그인 계정을 변경할까요?";
    detail = ProviderName(*replacing) + " → " + name + "\n다른 기기에서 로그아웃합니다.";
    accept = "변경하기";
  } else if (decision == "link") {
    heading = name + " 계정을 연결할까요?";
    detail = name + "   " + Ref(target);
    accept = "계정 연결하기";
  } else if (decision == "recover") {
    heading = "이 계정으로 복구할까요?";
    detail = "선택한 로그인 수단을 교체하고 이전 기기에서 로그아웃합니다.";
    accept = "복구하기";
  } else {
    heading = "본인 확인을 완료할까요?";
    detail = name + "   " + Ref(target);
    accept = "확인";
  }
  // A question of the panel's own takes over the heading. The detail line is still tied to the
  // client's decision and is left out without one.
  if (confirmation_) heading = question_.value_or("");
  if (acceptLabel_) accept = *acceptLabel_;
  Line(heading, 55, t.ink, true, 152);
  if (decision) Line(detail, 43, t.sub, false, 180);
  // The label text itself marks withdrawal from all games. It must stay identical to the one
  // DetailView passes to Ask, or the acknowledgement row and the lock on the confirm button both
  // vanish.
  const bool everything = acceptLabel_ == std::string("모든 게임 탈퇴 신청");
  if (page_ == Page::Withdraw && everything)
    Row(
        "Acknowledge", "모든 게임의 기록 삭제를 확인했어요", [this] { return ToggleAll(); }, "Soft", 165,
        std::string(allChecked_ ? "CheckOn" : "CheckOff"));
  Action confirm = [this] { return CompleteLogin(); };
  // Starting fresh creates a new record, so the terms come first and CompleteLogin runs as their
  // continuation. A result check or a panel question skips this.
  if (decision == "choice" && !confirming && !confirmation_)
    confirm = [this] { return RequireTerms("signup", [this] { return CompleteLogin(); }); };
  auto* row = Row("Confirm", accept, confirm, page_ == Page::Withdraw ? "Danger" : "Primary", 144);
  // Stays locked until the acknowledgement above is ticked.
  if (everything) row->set_interactable(allChecked_ && !busy_);
  // With a result still open, no way to cancel is offered here; the one button asks for the result
  // again.
  if (confirming) return;
  const bool recover = decision == "recover";
  // A dialog has no back arrow of its own, so recovery gets a row for one step back beside the
  // cancel row that leaves for Home.
  if (recover)
    Row(
        "Back", "이전 단계", [this] { return BackAsync(); }, "Secondary", 144);
  Row("Cancel", recover ? "복구 취소" : "취소",
      recover ? Action([this] { return CancelTo(Page::Home); }) : Action([this] { return BackAsync(); }),
      "Text", 144);
}

// Draws the content of a page other than Home, the terms and the confirmations. A first switch
// picks icon and title, with the methods page using the defaults; a second one lays out the rows.
void AccountLoginPanel::DetailView(bool sheet) {
  const AccountTheme& t = *theme_;
  auto p = Profile();
  // Full pages align their heading left, while sheets and the two dialog pages centre it.
  const bool left = !sheet && page_ != Page::Code && page_ != Page::Protection;
  std::string icon = "link", title = Guest() || !p ? "계정 연결하기" : "로그인 계정 관리";
  switch (page_) {
    case Page::Advanced:
      icon = "key", title = "복구 코드 관리";
      break;
    case Page::Change:
      icon = "link", title = "새 로그인 수단 선택";
      break;
    case Page::Unlink:
      icon = "link", title = ProviderName(selectedProvider_) + " 계정 관리";
      break;
    case Page::Devices:
      icon = "phone", title = "로그인된 기기";
      break;
    case Page::Withdraw:
      icon = "user", title = "탈퇴 신청";
      break;
    case Page::Recover:
      icon = "key", title = "복구 코드로 계정 찾기";
      break;
    case Page::Code:
      icon = "key", title = "복구 코드 보관";
      break;
    case Page::Login:
      icon = "user", title = "로그인 · 회원가입";
      break;
    case Page::Pick:
      icon = "key", title = "복구할 로그인 수단 선택";
      break;
    case Page::Protection:
      icon = "shield", title = "연결을 해제할 수 없어요";
      break;
    case Page::Info:
      icon = "user", title = "계정 정보";
      break;
    default:
      break;
  }
  Icon(icon, left);
  Line(title, 60, t.ink, true, 118, left);

  switch (page_) {
    case Page::Advanced: {
      Line("코드는 한 번만 사용할 수 있어요. 새로 받으면 이전 코드는 사용할 수 없습니다.", 42, t.sub, false,
           214);
      Row(
          "Issue", p && p->Recovery() ? "복구 코드 재발급" : "복구 코드 발급",
          [this] {
            // Nothing is issued by this tap. Ask receives the question, the accept label and the
            // action to run on confirmation, a pattern the destructive rows below follow as well.
            return Ask("다른 사람에게 복구 코드를 공유하지 마세요.", "발급하기",
                       [this] { return IssueCode(); });
          },
          "Primary", 144);
      Row(
          "Reauth", "로그인 계정에서 본인 확인", [this] { return Go(Page::Methods); }, "Secondary", 144);
      break;
    }
    case Page::Unlink: {
      // A local copy for the actions below, so a later change of selectedProvider_ can't redirect
      // them.
      const std::string selected = selectedProvider_;
      if (Enabled(selected)) {
        Row(
            "Reauth", "본인 확인", [this, selected] { return SignIn(selected); }, "Primary", 144);
        if (options_ && options_->allow_link && AnyEnabledUnlinked())
          Row(
              "Change", "로그인 계정 변경",
              [this, selected] {
                // Records which provider is to be replaced before the page for choosing the new
                // one opens.
                previous_ = selected;
                return Go(Page::Change);
              },
              "Secondary", 144);
      }
      // The last remaining provider can't be unlinked, as the player would have no way back in. A
      // missing profile is treated the same way.
      if (!p || p->Providers().size() < 2) {
        Line("기록을 보호하려면 다른 로그인 수단을 먼저 연결하세요.", 41, t.sub, false, 178);
      } else {
        Row(
            "Unlink", "연결 해제",
            [this, selected] {
              return Ask("연결을 해제하면 로그아웃됩니다. 다른 수단으로 다시 접속하세요.", "연결 해제",
                         [this, selected] { return UnlinkProvider(selected); });
            },
            "Risk", 144);
      }
      break;
    }
    case Page::Devices: {
      const auto devices = p ? p->Devices() : std::vector<AccountDevice>{};
      Line("이 게임에 접속한 기기 " + std::to_string(devices.size()) + "대", 42, t.sub, false, 128, true);
      for (const AccountDevice& d : devices) {
        // The device in use is listed as plain text without a logout row.
        if (d.current) {
          Line(DeviceName(d), 43, t.accent, true, 168, true);
          continue;
        }
        Row(
            "Revoke" + d.device_code, DeviceName(d) + "  로그아웃",
            [this, d] {
              // The device is captured by value, because the list is local and gone by the time
              // the question is answered.
              return Ask(DeviceName(d) + "\n이 기기에서 로그아웃할까요?", "로그아웃",
                         [this, d] { return RevokeDevice(d); });
            },
            "Soft", 144);
      }
      Row(
          "LogoutAll", "모든 기기 로그아웃",
          [this] {
            return Ask("모든 게임과 기기에서 로그아웃할까요?", "로그아웃",
                       [this] { return LogoutEverywhere(); });
          },
          "Risk", 144);
      break;
    }
    case Page::Withdraw: {
      Line("정리할 게임의 범위를 선택하세요.", 43, t.sub, false, 132, true);
      Row(
          "LeaveGame", "이 게임만 탈퇴",
          [this] {
            // True limits the withdrawal to this game; the row for all games passes false and is
            // offered only to a linked account.
            return Ask("다른 게임의 기록은 유지됩니다. 이 게임 기록 정리를 신청할까요?", "이 게임 탈퇴 신청",
                       [this] { return Withdraw(true); });
          },
          "Risk", 144);
      if (p && !p->Guest())
        Row(
            "LeaveAll", "모든 게임 탈퇴",
            [this] {
              return Ask("모든 게임에서 로그아웃하고 전체 게임 기록 정리를 신청할까요?",
                         "모든 게임 탈퇴 신청", [this] { return Withdraw(false); });
            },
            "Risk", 144);
      break;
    }
    case Page::Recover:
    case Page::Code: {
      // Both pages use the one code field: the recovery page for typing a code in, the code page
      // for showing one to be stored.
      const bool code = page_ == Page::Code;
      Line(code ? "한 번만 표시됩니다. 안전한 곳에 보관하세요."
                : "기존 로그인 수단을 사용할 수 없을 때 보관한 코드를 입력하세요.",
           42, t.sub, false, 160, true);
      if (!code) {
        const size_t length = code_ ? Utf16Length(code_->text()) : 0;
        // Kept in counter_ so that CodeChanged can update the text while the player types.
        counter_ = Words(body_.get(), std::to_string(length) + " / 43", width_ - 230, y_, 230, 100, 39, t.sub,
                         false, TextAnchor::kMiddleCenter);
        Words(body_.get(), "복구 코드", 0, y_, width_ - 250, 100, 43, t.ink, true, TextAnchor::kMiddleLeft);
        y_ += 110;
      }
      if (!code_) break;
      // Moves the lasting field from BuildDesign into the freshly drawn body; Place below then
      // gives it a position for this page.
      code_->object().SetParent(body_.get(), false);
      code_->object().SetActive(true);
      code_->set_interactable(!busy_);
      if (auto* image = code_->image()) {
        image->set_sprite(theme_->Find("Fill_R33"));
        if (image->sprite() && image->sprite()->HasBorder()) image->set_type(engine::ui::ImageType::kSliced);
        image->set_color(t.tint);
      }
      ShapeCodeField(code);
      if (code) {
        Place(code_->GetComponent<RectTransform>(), 0, y_, width_, 248);
        y_ += 286;
        Row(
            "Stored", "보관 완료", [this] { return Go(Page::Home); }, "Primary", 144);
      } else {
        // The field ends at width_ - 236 and the paste button starts at width_ - 222, a gap of 14
        // on the same line.
        Place(code_->GetComponent<RectTransform>(), 0, y_, width_ - 236, 156);
        Tap(
            body_.get(), "Paste", "붙여넣기", width_ - 222, y_, 222, 156, [this] { return PasteCode(); },
            "Secondary", std::nullopt, 40);
        y_ += 208;
        continueButton_ = Row(
            "Continue", "계속하기", [this] { return ContinueWithCode(); }, "Primary", 166);
        // CodeChanged runs only on an edit, so the state for text already in the field has to be
        // set here.
        continueButton_->set_interactable(!busy_ && Utf16Length(code_->text()) == 43);
      }
      break;
    }
    case Page::Protection: {
      Line("다른 게임에서 이 로그인 수단이 필요합니다. 현재 연결과 로그인은 그대로 유지됩니다.", 42, t.sub,
           false, 214);
      Row(
          "Methods", "로그인 계정 관리로 돌아가기", [this] { return Go(Page::Methods); }, "Primary", 144);
      Row(
          "Close", "닫기", [this] { return Go(Page::Home); }, "Text", 144);
      break;
    }
    case Page::Info: {
      // Without a profile the page shows just its icon and title.
      if (!p) break;
      std::string name = DisplayName ? DisplayName(*p) : Connection(*p);
      Line(name, 49, t.ink, true, 144, true);
      Line("ID  " + p->UserId() + "\n문의 번호  " + Ref(p->PlayerRef()), 42, t.sub, false, 184, true);
      Row(
          "Withdraw", "탈퇴 신청", [this] { return Go(Page::Withdraw); }, "Risk", 144);
      break;
    }
    case Page::Change:
    case Page::Methods:
    case Page::Login:
    case Page::Pick: {
      std::string lead = "현재 게임 기록을 그대로 유지할 수 있어요.";
      if (page_ == Page::Login)
        lead = p ? "현재 기록을 바꾸기 전에 두 기록을 확인합니다."
                 : "처음 이용하면 인증 후 회원가입으로 이어져요.";
      if (page_ == Page::Pick) lead = "새롭게 연결할 로그인 계정을 선택하세요.";
      Line(lead, 40, t.sub, false, 139);
      for (const std::string& id : providers_) {
        // A linked provider on the methods page gets a menu row that opens its own page, even when
        // it is currently disabled for sign-in.
        const bool linked = Linked(id);
        if (linked && page_ == Page::Methods) {
          Row(
              id, ProviderName(id) + "   ·   연결됨",
              [this, id] {
                selectedProvider_ = id;
                return Go(Page::Unlink);
              },
              "Menu", 168, Badge(id));
          continue;
        }
        // Elsewhere disabled providers are left out, and so are linked ones when changing, since
        // the replacement must be a different account. Login and recovery still list linked
        // providers.
        if (!Enabled(id) || (linked && page_ == Page::Change)) continue;
        // Unlinked providers on the methods page lead to a new link, so they need permission to
        // link.
        if (page_ == Page::Methods && !(options_ && options_->allow_link)) continue;
        const char* suffix = page_ == Page::Login    ? "로 계속하기"
                             : page_ == Page::Pick   ? "로 복구"
                             : page_ == Page::Change ? "로 변경"
                                                     : " 연결";
        Row(
            id, ProviderName(id) + suffix, [this, id] { return SignIn(id); }, "Soft", 144, Badge(id));
      }
      if (!AnyEnabled()) Line("사용할 수 있는 로그인 수단이 없습니다.", 42, t.err, false, 88);
      // Recovery is offered only to someone without a profile, and only when a provider could be
      // linked afterwards.
      if (page_ == Page::Login && !p && options_ && options_->allow_link && AnyEnabled())
        Row(
            "Recovery", "계정을 찾을 수 없나요?", [this] { return Go(Page::Recover); }, "Text", 132,
            std::string("Icon_key"));
      // Full pages already have a closing button from DrawOverlay; a sheet gets its cancel row
      // here, at the end of its content.
      if (sheet)
        Row(
            "Cancel", page_ == Page::Pick ? "복구 취소" : "취소", [this] { return Go(Page::Home); }, "Text",
            144);
      break;
    }
    default:
      break;
  }
}

}  // namespace tmb::vyx
