/*
 * Turns update screens into dialog content and button presses back into update actions. Show
 * derives the id, meter, amount, time left and wording from a screen, passes them to the dialog
 * and remembers the screen in current_. Read answers for that same screen object, while ReadPrompt
 * answers when no screen is current, as after Prompt. One mutex covers the public instance calls,
 * dialog calls included, so a dialog must not call back into its view from them. After Dispose,
 * Show and Prompt throw, while the reading calls report no press.
 */
#include "update/boot/forest_view.h"

#include <cmath>

#include "update/support/errors.h"

namespace tmb::upd {

namespace {

// Expects a value of zero or more: 123 gives "12.3", but a negative one would put a minus sign
// after the point, so Size negates first.
std::string Tenths(int64_t tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Several steps share an id, so the id alone does not identify the step. Steps not listed throw,
// and Show calls this before it changes any state.
const char* ContentId(UpdateStep step) {
  switch (step) {
    case UpdateStep::Checking:
      return "P01";
    case UpdateStep::Offer:
      return "P03";
    case UpdateStep::MobileData:
      return "P04";
    case UpdateStep::WaitingForWifi:
      return "P05";
    case UpdateStep::Preparing:
      return "P01";
    case UpdateStep::Downloading:
      return "P02";
    case UpdateStep::Paused:
      return "P06";
    case UpdateStep::Offline:
      return "P07";
    case UpdateStep::LowSpace:
      return "P08";
    case UpdateStep::Verifying:
      return "P09";
    case UpdateStep::RetryFile:
      return "P10";
    case UpdateStep::Applied:
      return "P11";
    case UpdateStep::Deferred:
      return "P12";
    case UpdateStep::Failed:
      return "P10";
    case UpdateStep::SpaceUnknown:
      return "P08";
    case UpdateStep::WifiOnly:
      return "P05";
    default:
      throw ArgumentError("This step does not occur for content.", "Step");
  }
}

// Unlike ContentId this accepts every step, with "U12" for those not listed.
std::string ApkId(const UpdateScreen& s) {
  switch (s.Step) {
    case UpdateStep::Checking:
    case UpdateStep::Preparing:
      return "U06";
    case UpdateStep::Offer:
      return s.Offer->Required ? "U02" : "U01";
    case UpdateStep::Downloading:
    case UpdateStep::Paused:
      return "U07";
    case UpdateStep::Verifying:
      return "U08";
    case UpdateStep::CheckFailed:
      return "U03";
    case UpdateStep::Permission:
      return "U04";
    case UpdateStep::PermissionReturn:
      return "U05";
    case UpdateStep::InstallPending:
      return "U08";
    case UpdateStep::Aborted:
      return "U09";
    case UpdateStep::Blocked:
      return "U10";
    case UpdateStep::Failed:
      return "U11";
    default:
      return "U12";
  }
}

// Offline counts as a transfer, so the amount already received stays on display while the
// connection is down.
bool IsTransferStep(UpdateStep step) {
  return step == UpdateStep::Downloading || step == UpdateStep::Paused || step == UpdateStep::Offline;
}

}  // namespace

std::string ForestView::Size(std::optional<int64_t> bytes) {
  if (!bytes) return "";
  double mib = static_cast<double>(*bytes) / 1048576.0;
  // Rounds to the nearest tenth: 1,572,864 bytes are 1.5 MiB, so t is 15 and the text "1.5 MiB".
  int64_t t = static_cast<int64_t>(std::llround(mib * 10.0));
  if (t < 0) return "-" + Tenths(-t) + " MiB";
  return Tenths(t) + " MiB";
}

std::string ForestView::Id(const UpdateScreen& s) {
  if (s.Offer->Target == UpdateTarget::Content) return ContentId(s.Step);
  return ApkId(s);
}

std::string ForestView::TambletText::Title(const UpdateScreen& s) const {
  const auto& o = *s.Offer;
  if (o.Target == UpdateTarget::Apk) {
    // A failed check gets its own wording when the update is optional; for a required one the base
    // class text is used.
    if (s.Step == UpdateStep::CheckFailed && !o.Required) return "설치 파일 확인";
    return UpdateText::Title(s);
  }
  switch (s.Step) {
    case UpdateStep::Checking:
    case UpdateStep::Preparing:
      return "필요한 파일을 찾고 있어요";
    case UpdateStep::Offer:
      return "고양이 배경이 도착했어요";
    case UpdateStep::MobileData:
      return "모바일 데이터로 받을까요?";
    case UpdateStep::WaitingForWifi:
    case UpdateStep::WifiOnly:
      return "Wi-Fi를 기다리고 있어요";
    case UpdateStep::Downloading:
      return o.Required ? "게임을 준비하고 있어요" : "배경을 받고 있어요";
    case UpdateStep::Paused:
      return "잠시 멈췄어요";
    case UpdateStep::Offline:
      return "인터넷 연결이 끊겼어요";
    case UpdateStep::LowSpace:
      return "공간이 조금 더 필요해요";
    case UpdateStep::Verifying:
      return "파일을 확인하고 있어요";
    case UpdateStep::RetryFile:
      return "파일 하나를 다시 받아요";
    case UpdateStep::Applied:
      return "다 준비됐어요!";
    case UpdateStep::Failed:
      return "콘텐츠를 확인해 주세요";
    default:
      return UpdateText::Title(s);
  }
}

std::string ForestView::TambletText::Message(const UpdateScreen& s) const {
  const auto& o = *s.Offer;
  if (o.Target == UpdateTarget::Apk) {
    switch (s.Step) {
      case UpdateStep::Offer:
        return o.Required ? "업데이트 후 게임을 시작할 수 있습니다." : "새 버전을 설치할 수 있습니다.";
      case UpdateStep::Downloading:
        return "다운로드 중";
      case UpdateStep::CheckFailed:
        // Breaking out of the switch here leads to the base class message below it.
        if (!o.Required) return "설치 파일 용량을 확인하지 못했습니다. 잠시 후 다시 시도해 주세요.";
        break;
      case UpdateStep::Permission:
        return "기기 설정에서 탐블렛의 앱 설치를 허용한 뒤 돌아와 주세요.";
      case UpdateStep::PermissionReturn:
        return "설치를 허용하면 자동으로 이어집니다.";
      default:
        break;
    }
    return UpdateText::Message(s);
  }
  switch (s.Step) {
    case UpdateStep::Checking:
    case UpdateStep::Preparing:
      return "필요한 게임 음악만 준비할게요.";
    case UpdateStep::Offer:
      return "고양이 상세 화면에서 특별한 배경을 볼 수 있어요.";
    case UpdateStep::MobileData:
      return Size(s.Remaining()) + "를 받으면 가입한 요금제에 따라 비용이 생길 수 있어요.";
    case UpdateStep::WaitingForWifi:
    case UpdateStep::WifiOnly:
      return "요금이 없는 Wi-Fi에 연결되면 자동으로 받아요.";
    case UpdateStep::Downloading:
      return o.Name + "을 불러오고 있어요.";
    case UpdateStep::Paused:
      return "받은 파일은 그대로 보관할게요.";
    case UpdateStep::Offline:
      return "다시 연결되면 이어서 받을게요.";
    case UpdateStep::LowSpace:
      if (s.ExtraBytes && *s.ExtraBytes >= 1) {
        // tenths of a MiB, rounded up, so that freeing what is shown is always enough
        unsigned __int128 x = static_cast<unsigned __int128>(*s.ExtraBytes) * 10;
        // Adding 1,048,575 before dividing rounds up. For 1,100,000 bytes, x is 11,000,000 and t
        // is 11, shown as 1.1 MiB; rounding to nearest would show 1.0 MiB, which is less than
        // needed. The 128-bit type keeps the multiplication by 10 from overflowing.
        int64_t t = static_cast<int64_t>((x + 1048575) / 1048576);
        return "기기에서 " + Tenths(t) + " MiB만 더 비워 주세요.\n받은 파일은 유지돼요.";
      }
      break;
    case UpdateStep::Verifying:
      return "잠시만 기다려 주세요.";
    case UpdateStep::RetryFile:
      return "문제가 생긴 파일 " + Size(s.Remaining()) + "만 다시 받아요.";
    case UpdateStep::Applied:
      return o.Required ? "곧 게임이 시작돼요." : "고양이 배경을 적용했어요.";
    case UpdateStep::Failed:
      if (s.Failure.Code == "POLICY-01") return "콘텐츠 목록을 확인할 수 없어요. 다시 확인해 주세요.";
      break;
    default:
      break;
  }
  return UpdateText::Message(s);
}

ForestView::ForestView() : ForestView(ForestDialog::Create()) {}

ForestView::ForestView(std::shared_ptr<ForestDialog> dialog) : dialog_(std::move(dialog)) {
  // The other methods use dialog_ without a null test and rely on this one.
  if (!dialog_) throw ArgumentMissingError("dialog");
}

ForestView::~ForestView() {
  // An exception leaving a destructor would end the program, so errors from the dialog are dropped
  // here.
  try {
    Dispose();
  } catch (...) {
  }
}

void ForestView::Show(const ScreenPtr& screen) {
  if (!screen) throw ArgumentMissingError("screen");
  std::lock_guard lock(mutex_);
  if (disposed_) throw ObjectDisposedError("ForestView");
  const UpdateScreen& s = *screen;
  const auto& o = *s.Offer;
  const bool content = o.Target == UpdateTarget::Content;
  const std::string id = Id(s);
  // A deferred content step has no screen of its own: the dialog is hidden, and Read then gives
  // None for it.
  if (id == "P12") {
    current_.reset();
    dialog_->Hide();
    return;
  }
  // The meter stays at -2 for steps without progress. It is -1 when work is running but no share
  // can be given, 0 to 99 during a transfer and 100 while content is verified.
  int32_t meter = -2;
  std::string amount;
  // Also keeps a size of zero out of the division below.
  const bool sized = o.Bytes && *o.Bytes > 0;
  auto transfer_amount = [&] {
    if (sized) {
      double pct = 100.0 * static_cast<double>(s.Received) / static_cast<double>(*o.Bytes);
      // Capped at 99 so that a transfer does not look finished before verification: 995 of 1000
      // bytes is 99.5 percent, which would round to 100.
      meter = static_cast<int32_t>(std::min<int64_t>(99, std::llround(pct)));
      amount = Size(s.Received) + " / " + Size(o.Bytes);
    } else {
      meter = -1;
    }
  };
  if (IsTransferStep(s.Step)) {
    transfer_amount();
  } else if (s.Step == UpdateStep::Checking || s.Step == UpdateStep::Preparing) {
    meter = -1;
  } else if (s.Step == UpdateStep::Verifying) {
    if (content) {
      meter = 100;
      if (sized) amount = Size(s.Received) + " / " + Size(o.Bytes);
    } else {
      meter = -1;
    }
  }
  std::string eta;
  if (s.Step == UpdateStep::Downloading) {
    auto seconds = s.EstimatedSeconds();
    // Rounded up, in seconds below one minute and in minutes from there on: 42.3 seconds show as
    // 43 seconds, 90 seconds as 2 minutes. An unknown or zero estimate leaves the text empty.
    if (seconds && *seconds > 0) {
      if (*seconds < 60)
        eta = "약 " + std::to_string(static_cast<int64_t>(std::ceil(*seconds))) + "초 남음";
      else
        eta = "약 " + std::to_string(static_cast<int64_t>(std::ceil(*seconds / 60))) + "분 남음";
    }
    // While the same offer object keeps downloading, just the changing values are sent. A full
    // Show would discard a waiting press in the headless dialog. Title, message and button labels
    // stay as first shown, and current_ must still move on, since Read compares screen pointers.
    if (current_ && current_->Step == UpdateStep::Downloading && current_->Offer.get() == s.Offer.get()) {
      dialog_->Progress(amount, meter, eta);
      current_ = screen;
      return;
    }
  }
  std::string notice, info;
  if (content) {
    notice = o.Required ? "필수 콘텐츠" : "선택 콘텐츠";
    if (s.Step == UpdateStep::Offer) info = "추가 용량 " + Size(s.Remaining());
  } else if (s.Step == UpdateStep::Offer) {
    info = "탐블렛 " + o.Name;
    if (o.Bytes) info += "  ·  " + Size(o.Bytes);
    // For a partly received APK the remaining size is added, or a note that it is already
    // downloaded when nothing remains.
    if (s.Received >= 1) {
      auto left = s.Remaining();
      if (left && *left == 0)
        info += "  ·  다운로드됨";
      else
        info += "\n남은 용량 " + Size(left);
    }
  }
  if (s.Step == UpdateStep::RetryFile) info = o.Name;
  ForestDialogContent c;
  c.id = id;
  c.notice = notice;
  c.title = text_.Title(s);
  c.info = info;
  c.message = text_.Message(s);
  c.amount = amount;
  c.meter = meter;
  c.eta = eta;
  c.primary = text_.Button(s, s.Primary);
  c.secondary = text_.Button(s, s.Secondary);
  // The step decides before the button does, so a paused or running download keeps its own icon
  // whatever its primary action is.
  if (s.Step == UpdateStep::Paused)
    c.icon = "resume";
  else if (s.Step == UpdateStep::Downloading)
    c.icon = "pause";
  else if (s.Primary == UpdateAction::Accept)
    c.icon = "get";
  dialog_->Show(c);
  // Set after the dialog has accepted the content, so if Show throws, the previous screen stays
  // current.
  current_ = screen;
}

// Callers must hold mutex_. The error thrown for a closed activity is a kind of
// OperationCanceledError, so handlers of cancellation catch it too.
int32_t ForestView::ReadButton() {
  int32_t r = dialog_->Read();
  if (r == -1) throw ActivityClosedError();
  return r;
}

UpdateAction ForestView::Read(const ScreenPtr& screen) {
  std::lock_guard lock(mutex_);
  // Compares the object, not its contents. After screens A and B were shown, reading A gives None
  // and leaves the press in the dialog for a read of B.
  if (disposed_ || !current_ || screen.get() != current_.get()) return UpdateAction::None;
  int32_t b = ReadButton();
  if (b == 1) return screen->Primary;
  if (b == 2) return screen->Secondary;
  return UpdateAction::None;
}

void ForestView::Prompt(const std::string& id, const std::string& title, const std::string& body,
                        const std::string& primary, const std::string& secondary) {
  std::lock_guard lock(mutex_);
  if (disposed_) throw ObjectDisposedError("ForestView");
  // With no current screen, Read gives None for any screen and ReadPrompt starts to answer.
  current_.reset();
  ForestDialogContent c;
  c.id = id;
  c.title = title;
  c.message = body;
  c.meter = -2;
  c.primary = primary;
  c.secondary = secondary;
  dialog_->Show(c);
}

int32_t ForestView::ReadPrompt() {
  std::lock_guard lock(mutex_);
  // While an update screen is up, its press is left for Read.
  if (disposed_ || current_) return 0;
  return ReadButton();
}

bool ForestView::CanRequestInstall() {
  std::lock_guard lock(mutex_);
  return !disposed_ && dialog_->CanRequestInstall();
}

void ForestView::Hide() {
  std::lock_guard lock(mutex_);
  current_.reset();
  if (!disposed_) dialog_->Hide();
}

void ForestView::Dispose() {
  std::lock_guard lock(mutex_);
  if (disposed_) return;
  current_.reset();
  // Hidden before it is released. If Hide throws, disposed_ is still false and a later Dispose
  // tries again; once it is set, Release is not called a second time.
  dialog_->Hide();
  disposed_ = true;
  dialog_->Release();
}

bool ForestView::Disposed() const {
  std::lock_guard lock(mutex_);
  return disposed_;
}

}  // namespace tmb::upd
