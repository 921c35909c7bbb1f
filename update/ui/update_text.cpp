/*
 * Turns a screen into the Korean title, message and button labels of the dialog. Each text is
 * chosen by the screen's step first, with the offer's target and required flag settling the cases
 * that steps share. Message falls back to the failure code only for the Failed step. Sizes and the
 * remaining time are formatted by the helpers here, which return an empty string for unknown
 * values so that callers can append the result directly.
 */
#include "update/ui/update_text.h"

#include <cmath>

#include "update/support/errors.h"

namespace tmb::upd {

namespace {

// Tenths of value, rounded half away from zero.
int64_t Tenths(double value) {
  return static_cast<int64_t>(std::llround(value * 10.0));
}

// The sign is taken off first because integer division would lose it: -5 / 10 is 0, yet -5 tenths
// has to read "-0.5".
std::string OneDecimal(int64_t tenths) {
  std::string sign = tenths < 0 ? "-" : "";
  int64_t t = tenths < 0 ? -tenths : tenths;
  return sign + std::to_string(t / 10) + "." + std::to_string(t % 10);
}

std::string Estimate(const UpdateScreen& s) {
  auto seconds = s.EstimatedSeconds();
  // The negated comparison also turns away NaN, which a plain <= 0 would let through.
  if (!seconds || !(*seconds > 0)) return "";
  // Both units round up, so the text never promises less time than estimated: 61 s reads as 2
  // minutes, 59.2 s as 60 seconds.
  if (*seconds >= 60)
    return "  ·  약 " + std::to_string(static_cast<int64_t>(std::ceil(*seconds / 60))) + "분 남음";
  return "  ·  약 " + std::to_string(static_cast<int64_t>(std::ceil(*seconds))) + "초 남음";
}

}  // namespace

std::string UpdateText::Size(std::optional<int64_t> bytes) {
  if (!bytes) return "";
  const int64_t b = *bytes;
  if (b == 0) return "0 B";
  if (b < 1024) return std::to_string(b) + " B";
  if (b < 1048576) {
    // 1536 bytes make 15 tenths and read "1.5 KiB"; 2048 make 20 and read "2 KiB". The unit is
    // chosen before rounding, so 1048575 bytes read "1024 KiB".
    int64_t t = Tenths(static_cast<double>(b) / 1024.0);
    // "0.#": a zero tenth is not written
    return (t % 10 == 0 ? std::to_string(t / 10) : OneDecimal(t)) + " KiB";
  }
  // Unlike KiB, the zero tenth stays: 2097152 bytes read "2.0 MiB".
  return OneDecimal(Tenths(static_cast<double>(b) / 1048576.0)) + " MiB";
}

std::string UpdateText::Title(const UpdateScreen& s) const {
  switch (s.Step) {
    case UpdateStep::MobileData:
      return "모바일 데이터 사용";
    case UpdateStep::WaitingForWifi:
    case UpdateStep::WifiOnly:
      return "Wi-Fi 연결 대기";
    case UpdateStep::Paused:
      return "일시정지";
    case UpdateStep::Offline:
      return "인터넷 연결 확인";
    case UpdateStep::LowSpace:
    case UpdateStep::SpaceUnknown:
      return "저장 공간 확인";
    case UpdateStep::RetryFile:
      return "파일 복구";
    case UpdateStep::CheckFailed:
      return "업데이트 확인";
    case UpdateStep::Permission:
      return "설치 허용 필요";
    case UpdateStep::InstallPending:
      return "설치 결과 확인";
    default:
      break;
  }
  // Steps without a title of their own, such as Downloading or Failed, are named after the offer.
  // Content has one title whether it is required or not.
  if (s.Offer->Target == UpdateTarget::Content) return "추가 콘텐츠";
  return s.Offer->Required ? "필수 업데이트" : "업데이트 안내";
}

std::string UpdateText::Message(const UpdateScreen& s) const {
  const int step = static_cast<int>(s.Step);
  // The switch below has no default, so a value outside the enum would otherwise run on to the
  // failure texts. The upper bound is WifiOnly, the last step.
  if (step < 0 || step > 21) throw ArgumentOutOfRangeError("step");
  const auto& offer = *s.Offer;
  const bool content = offer.Target == UpdateTarget::Content;
  switch (s.Step) {
    case UpdateStep::Checking:
      return "필요한 파일을 확인하고 있습니다.";
    case UpdateStep::Offer: {
      std::string header = offer.Name;
      std::string size = Size(offer.Bytes);
      // The separator is written only between two present parts, so an empty name or an unknown
      // size leaves no stray dot.
      if (!size.empty()) header += (offer.Name.empty() ? "" : "  ·  ") + size;
      // Shown once part of the download is already there. An offer "Pack" of 2097152 bytes with
      // 1048576 received gives "Pack  ·  2.0 MiB  ·  추가 다운로드 1.0 MiB".
      if (s.Received >= 1) header += "  ·  추가 다운로드 " + Size(s.Remaining());
      std::string body =
          content
              ? (offer.Required ? "계속하려면 콘텐츠가 필요합니다." : "원할 때 받을 수 있는 콘텐츠입니다.")
              : (offer.Required ? "업데이트 후 계속할 수 있습니다." : "새 버전을 설치할 수 있습니다.");
      return header.empty() ? body : header + "\n" + body;
    }
    case UpdateStep::MobileData: {
      // With an unknown size the phrase is dropped and the question still reads as a sentence.
      auto r = s.Remaining();
      return (r ? Size(r) + "를 " : std::string()) +
             "현재 연결로 받을까요?\n데이터 요금이 발생할 수 있습니다.";
    }
    case UpdateStep::WaitingForWifi:
    case UpdateStep::WifiOnly:
      return "데이터 요금이 없는 Wi-Fi에 연결되면 다운로드합니다.";
    case UpdateStep::Preparing:
      return "다운로드 준비 중";
    case UpdateStep::Downloading:
      // Build sets a percentage here only for a known size above zero, so the line below can rely
      // on offer.Bytes.
      if (!s.Percent) return "다운로드 중";
      return "다운로드 중  " + std::to_string(*s.Percent) + "%\n" + Size(s.Received) + " / " +
             Size(offer.Bytes) + Estimate(s);
    case UpdateStep::Paused:
      return "다운로드를 일시정지했습니다.";
    case UpdateStep::Offline:
      return "인터넷 연결이 끊겼습니다. 연결을 확인해 주세요.";
    case UpdateStep::LowSpace:
      // The amount arrives only through At; a screen made by Problem carries no ExtraBytes and
      // gets the general text.
      if (s.ExtraBytes && *s.ExtraBytes >= 1)
        return "기기에서 " + Size(s.ExtraBytes) + "의 공간을 더 확보해 주세요.";
      return "기기의 저장 공간을 확인해 주세요.";
    case UpdateStep::Verifying:
      return content ? "받은 파일을 확인하고 있습니다." : "파일 검증 및 설치 확인 중";
    case UpdateStep::RetryFile:
      if (s.ExtraBytes && *s.ExtraBytes >= 1)
        return "문제가 있는 파일을 다시 받아 주세요. (" + Size(s.ExtraBytes) + ")";
      return "파일을 다시 받아 주세요.";
    case UpdateStep::Applied:
      return "업데이트를 적용했습니다.";
    case UpdateStep::Deferred:
      return "다음에 받을 수 있습니다.";
    case UpdateStep::CheckFailed:
      return "버전 정보를 받지 못했습니다. 네트워크를 확인해 주세요.";
    case UpdateStep::Permission:
      return "기기 설정에서 이 앱의 설치 권한을 허용한 뒤 돌아와 주세요.";
    case UpdateStep::PermissionReturn:
      return "설치 허용 후 다시 시도해 주세요.";
    case UpdateStep::InstallPending:
      return "Android의 설치 결과를 기다리고 있습니다.";
    case UpdateStep::Aborted:
      return "설치를 취소했습니다.";
    case UpdateStep::Blocked:
      return "기기에서 설치를 차단했습니다. 관리자에게 문의해 주세요.";
    case UpdateStep::SpaceUnknown:
      return "남은 기기 용량을 확인하지 못했습니다. 공간을 확인한 후 계속해 주세요.";
    case UpdateStep::Failed:
      break;
  }
  // Only Failed gets here. Codes without a line of their own, such as INSTALL-01 or DISK-01, end
  // in the general text for the target.
  const std::string code = s.Failure.Code.value_or("");
  if (code == "POLICY-01") return "앱 정보 또는 버전이 맞지 않습니다.";
  if (code == "CONTENT-01") return "콘텐츠 검증에 실패했습니다. 이전 콘텐츠를 유지합니다.";
  if (code == "APK-01") return "설치 파일을 검증하지 못했습니다.";
  if (code == "NET-01" || code == "NET-02") return "다운로드가 중단됐습니다. 연결을 확인해 주세요.";
  if (code == "PERM-02") return "저장 위치에 접근할 수 없습니다.";
  if (code == "SIGN-01") return "설치된 앱과 서명이 달라 설치를 중단했습니다.";
  return content ? "콘텐츠를 적용하지 못했습니다. 저장 공간과 네트워크를 확인해 주세요."
                 : "설치에 실패했습니다. 저장 공간과 네트워크를 확인해 주세요.";
}

std::string UpdateText::Button(const UpdateScreen& s, UpdateAction action) const {
  switch (action) {
    case UpdateAction::None:
      return "";
    case UpdateAction::Accept:
      // The same Accept action answers two questions: going on despite unknown free space, or
      // taking the offer.
      if (s.Step == UpdateStep::SpaceUnknown) return "계속";
      return s.Offer->Target == UpdateTarget::Apk ? "업데이트" : "받기";
    case UpdateAction::Later:
      return "나중에";
    case UpdateAction::Exit:
      return "종료";
    case UpdateAction::UseData:
      return s.Step == UpdateStep::WaitingForWifi ? "데이터로 받기" : "지금 받기";
    case UpdateAction::WaitForWifi:
      return "Wi-Fi 대기";
    case UpdateAction::Pause:
      return "일시정지";
    case UpdateAction::Resume:
      return "이어받기";
    case UpdateAction::Settings:
      return "설정 열기";
    case UpdateAction::Retry:
      return s.Step == UpdateStep::RetryFile ? "다시 받기" : "다시 시도";
    case UpdateAction::Recheck:
      return s.Step == UpdateStep::InstallPending ? "설치 결과 확인" : "다시 확인";
  }
  // The switch covers each enumerator, so only a value cast from outside the enum arrives here.
  throw ArgumentOutOfRangeError("action");
}

}  // namespace tmb::upd
