#pragma once

// The game's static utilities: time and duration texts, number and text formatting, input filters and
// the stored string sets. Object and scene helpers join this class as the scene layer grows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "engine/math.h"

namespace tmb {

enum class ValidNickResult : int32_t {
  valid = 0,
  invalidminsize = 1,
  invalidmaxsize = 2,
  invalidcharacter = 3,
  invalidnick = 4,
};

class TMBGlobalUtil {
 public:
  TMBGlobalUtil() = delete;

  static constexpr int dayInSecond = 86400;
  static constexpr int hourInSecond = 3600;
  static constexpr int minInSecond = 60;
  static constexpr double TimeZoneSeconds = 32400.0;
  static constexpr const char* PLAY_ONCE = "PlayOnce";
  static constexpr const char* NEW_FLAG_SET = "NewFlagSet";
  static constexpr const char* DEFAULT_FONT_COLOR_CODE = "461E00";
  static constexpr int KAKAONAME_MAX_LENGTH = 10;
  static constexpr int KAKAO_NICKNAME_MAX_LENGTH = 3;
  static constexpr engine::Color DefaultLabelColor{78.0f / 255.0f, 12.0f / 255.0f, 12.0f / 255.0f, 1.0f};
  static constexpr engine::Color LimitLabelColor{1.0f, 0.0f, 0.0f, 1.0f};
  static constexpr engine::Color EcoLabelColor{15.0f / 255.0f, 140.0f / 255.0f, 15.0f / 255.0f, 1.0f};

  // ---- time, date and duration ----
  // A remaining duration: the largest non-zero unit and, when not zero, the next smaller one.
  static std::string MakeTimeString(int32_t seconds);
  // The device clock rounded to the nearest second (ties to even).
  static int32_t Now();
  // The local moment of a server time in a custom date format ("HH:mm").
  static std::string GetTime(double serverTime, std::string_view dateFormat);
  static std::string GetDayOfWeek(double serverTime);
  static bool DayCompareWithNow(double serverTime);
  static bool HourCompareWithNow(double serverTime, int32_t hours);
  static bool WeekCompareWithNow(double serverTime);
  static std::string GetLastDay(double serverTime);
  static std::string GetExpiredTimeString(double expireTime);
  static std::string GetEndTimeString(const TMBDateTime& endTime);
  static double ConvertToLocalTime(double time);
  static int64_t ConvertToTimestamp(const TMBDateTime& time);
  static int32_t GetAgeFromBirth(int32_t birth);
  static std::string GetProfileAgeText(int32_t birth);
  // Seconds that have passed since a server time (negative for the future).
  static double Elapsed(double serverTime);
  // The device's local date and time of a server time.
  static TMBDateTime LocalMoment(double serverTime);

  // ---- numbers and text ----
  static std::string MakeDividedCount(int64_t value);
  static bool HasKoreanFinalConsonant(std::string_view text);
  static std::string AddKoreanSubjectParticles(std::string_view text, std::string_view withFinal,
                                               std::string_view withoutFinal);
  static std::string AddKoreanIKA(std::string_view text);
  static std::string AddKoreanEUNNEUN(std::string_view text);
  static std::string AddKoreanEULREUL(std::string_view text);
  static std::string AddKoreanWAKWA(std::string_view text);
  static std::string AddKoreanAYA(std::string_view text);
  static std::string AddKoreanEURORO(std::string_view text);
  static std::string WrapDefaultColorTag(std::string_view text);
  // Player-written text made safe to put into colour markup.
  static std::string EscapeMarkup(std::string_view text);
  // "#RRGGBB"; a malformed code gives the default label colour and is logged.
  static engine::Color GetColor(std::string_view code);
  static engine::Color GetColor(int r, int g, int b);
  static std::string LineBreak(std::string_view text);

  // ---- system senders: mail and gifts from the game itself carry these ids, compared exactly ----
  static constexpr std::string_view adminKakaoId = "ADMIN";
  static constexpr std::string_view couponKakaoId = "COUPON";
  static constexpr std::string_view eventKakaoId = "EVENT";
  static constexpr std::string_view inviteKakaoId = "INVITE_FRIEND";
  static constexpr std::string_view maintenanceKakaoId = "MAINTENANCE";
  static constexpr std::string_view luckyBoxKakaoId = "LUCKYBOX_OVER_INVEN";
  static constexpr std::string_view mailManKakaoId = "U2U_GIFT";
  static constexpr std::string_view noticeKakaoId = "NOTICE";
  static bool IsAdminKakaoId(std::string_view id) { return id == adminKakaoId; }
  static bool IsCouponKakaoId(std::string_view id) { return id == couponKakaoId; }
  static bool IsEventKakaoId(std::string_view id) { return id == eventKakaoId; }
  static bool IsInviteKakaoId(std::string_view id) { return id == inviteKakaoId; }
  static bool IsMaintenanceId(std::string_view id) { return id == maintenanceKakaoId; }
  static bool IsLuckyBoxKakaoId(std::string_view id) { return id == luckyBoxKakaoId; }
  static bool IsMailManKakaoId(std::string_view id) { return id == mailManKakaoId; }
  static bool IsNoticeKakaoId(std::string_view id) { return id == noticeKakaoId; }
  static bool IsCatRewardKakaoId(std::string_view id) { return id == "CAT_REWARD"; }
  // The senders shown with the game's own portrait (not the mail man's, not the cat reward's).
  static bool IsPopokiKakaoId(std::string_view id) {
    return IsAdminKakaoId(id) || IsCouponKakaoId(id) || IsEventKakaoId(id) || IsMaintenanceId(id) ||
           IsInviteKakaoId(id) || IsNoticeKakaoId(id) || IsLuckyBoxKakaoId(id);
  }

  // ---- input filters ----
  static ValidNickResult IsValidNick(std::string_view name, std::string* forbiddenWord = nullptr);
  static ValidNickResult IsValidCatName(std::string_view name, std::string* forbiddenWord = nullptr);
  static bool IsValidChat(std::string_view message, std::string* forbiddenWord = nullptr);
  // The forbidden words of the text filter table, filled when the table loads.
  static void SetForbiddenWords(std::vector<std::string> nicks, std::vector<std::string> chats);

  // ---- stored string sets ----
  // Named sets of strings in the stored settings, members joined by "|".
  class SharedStringSet {
   public:
    static constexpr char kSeparator = '|';
    static bool Contains(std::string_view k, std::string_view v);
    // False without writing when v is there already, or when v holds the separator (it could never be
    // read back as one member).
    static bool Add(std::string_view k, std::string_view v);
    static bool Remove(std::string_view k, std::string_view v);
    static void Clear(std::string_view k);
    static void Filter(std::string_view k, const std::vector<std::string>& vs);
    static std::vector<std::string> Members(std::string_view k);
  };

  static bool PlayOnlyOnce(std::string_view key);
  static void SetNewFlag(std::string_view id, bool on);
  static bool IsNewFlagOn(std::string_view id);
  static void DeletePlayerPreferences();
};

}  // namespace tmb
