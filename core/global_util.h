#pragma once

// The game's static utilities: null checks, object, scene and platform helpers, profile pictures,
// time and duration texts, number and text formatting, input filters and the stored string sets.
// What needs the player's state or the house lives with those (house checks, user profiles).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/date_time.h"
#include "core/seam.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/random.h"
#include "engine/routine.h"

namespace engine {
class Camera;
class CertificateHandler;
class Collider;
class Renderer;
class SceneObject;
class Texture;
class Transform;
}  // namespace engine

namespace tmb {

enum class ValidNickResult : int32_t {
  valid = 0,
  invalidminsize = 1,
  invalidmaxsize = 2,
  invalidcharacter = 3,
  invalidnick = 4,
};

// The text filter table's forbidden words as the input filters look for them.
struct TMBForbiddenWords {
  std::vector<std::string> nicks;
  std::vector<std::string> chats;
  // Each word without the white space around it: one of white space alone would be found in every
  // message with a space, and an empty one in every text, so such a word is left out, and told.
  static TMBForbiddenWords Of(std::vector<std::string> nicks, std::vector<std::string> chats);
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

  // ---- null checks: a destroyed engine object counts as absent ----
  template <typename T>
  static bool IsNull(const std::shared_ptr<T>& p) {
    if constexpr (std::is_base_of_v<engine::Object, T>)
      return !p || !p->alive();
    else
      return !p;
  }
  template <typename T>
  static bool IsNull(const T* p) {
    if constexpr (std::is_base_of_v<engine::Object, T>)
      return engine::IsNull(static_cast<const engine::Object*>(p));
    else
      return p == nullptr;
  }
  template <typename T>
  static bool IsNull(const engine::ObjectRef<T>& r) {
    return engine::IsNull(r);
  }
  template <typename T>
  static bool IsNotNull(const T& p) {
    return !IsNull(p);
  }

  // ---- scene objects ----
  static void SetLayerRecursively(engine::SceneObject* go, int layer);
  // Keeps the child's placement relative to its parent (the scale only when asked), not its world place.
  static void AttachToParent(engine::SceneObject* child, engine::Transform* parent, bool isAdjustScale);
  // Own renderer first, then each child's list, pre-order.
  static std::vector<engine::Renderer*> GetRenderersInChildren(engine::Transform* t);
  static std::string GetObjectPath(const engine::SceneObject* go);
  // With includeChild: whether obj carries an active collider of me's tree.
  static bool CheckIsMe(const engine::SceneObject* me, const engine::SceneObject* obj, bool includeChild);
  static bool DoesInputPointHitCollider(const engine::Camera* camera, engine::Vector3 screenPosition,
                                        const engine::Collider* collider, bool includeChild);
  // Activates the object and restarts every particle system of its tree, inactive ones too.
  static void PlayEffectGroup(engine::SceneObject* go, bool isClear);
  // Plays the "Count" clip (loaded from "UI/anims/Count" the first time) once, unless it is playing.
  static void PlayCountAnimation(engine::SceneObject* go);
  // A short plus or minus effect beside the object, under its parent, gone after 2 seconds.
  static void PlayPlusEffect(engine::SceneObject* go, engine::Vector3 offset);
  static void PlayMinusEffect(engine::SceneObject* go, engine::Vector3 offset);
  // How the minus effect is shown over the object's HUD graphic on the screen overlay for `lifetime`
  // seconds (the HUD's); unfilled, it stays where it was made.
  static inline TMBSeam<void(engine::SceneObject* go, engine::SceneObject* effect, float lifetime)>
      projectHudEffect{"TMBGlobalUtil.projectHudEffect"};
  static constexpr const char* kCountClipPath = "UI/anims/Count";
  static constexpr const char* kPlusEffectPath = "Prefabs/FX/Pf_FX_Plus";
  static constexpr const char* kMinusEffectPath = "Prefabs/FX/Pf_FX_Minus";
  // Eases the local position from start to end on unscaled time; ends quietly when the target goes.
  static engine::Routine MoveLocalPosition(engine::ObjectRef<engine::SceneObject> target,
                                           engine::Vector3 start, engine::Vector3 end, float delay,
                                           float duration);

  // ---- cat stat bands and money amounts ----
  // 0 for a negative value; then 1, 2, 3 by the upper bounds 1500 and 3000 (hunger), 5000 and 10000.
  static int GetHungerStat(int32_t hunger);
  static int GetClosenessStat(int32_t closeness);
  // (level x 0.1 + 1) x amount in single precision, ties to even.
  static int32_t CalculateMoneyAmount(int32_t amount, int32_t level);

  // ---- the world camera ----
  // The camera controller of the main camera lives in the world, whose install fills these. Each does
  // nothing when the main camera carries no controller.
  static inline TMBSeam<void(bool enable)> setCameraControl{"TMBGlobalUtil.setCameraControl"};
  static inline TMBSeam<void(engine::SceneObject* target, int focusType, bool zoom)> manualFocus{
      "TMBGlobalUtil.manualFocus"};
  // Where the camera stands to look at a position, clamped to the scene's range at the current zoom;
  // empty, where it stands now.
  static engine::Vector3 MainCameraPosition();
  static inline TMBSeam<engine::Vector3(engine::Vector3)> adjustCameraRange{
      "TMBGlobalUtil.adjustCameraRange", [](engine::Vector3) { return MainCameraPosition(); }};
  static void SetCameraControl(bool enable);
  static void EnableCameraControl() { SetCameraControl(true); }
  static void DisableCameraControl() { SetCameraControl(false); }
  static void ManualFocus(engine::SceneObject* target, int type, bool zoom);
  // A touch on empty sky: world menus and the deployment controller close.
  static void ZoomOut();
  static engine::Vector3 GetObjectViewPortPoint(const engine::SceneObject* go);
  static engine::Vector3 GetFocusedObjectViewPortPoint(const engine::SceneObject* go);

  // ---- platform, paths ----
  static bool IsMobilePlatform();
  static bool IsWiFiConnection();
  static std::filesystem::path LocalDataPath();
  static std::string GetBundleNameFromPath(std::string_view path);
  // The screen in the interface's reference units: the 640 x 960 reference always fits and the
  // longer side extends it. The object is not used.
  static constexpr float UIReferenceWidth = 640, UIReferenceHeight = 960;
  static engine::Vector2 UIScreenSize(const engine::SceneObject* go = nullptr);

  // ---- random numbers ----
  static std::mt19937& Random();
  // Fisher-Yates on the engine's random source.
  template <typename T>
  static void Shuffle(std::vector<T>& array) {
    for (size_t n = array.size(); n > 1; --n) {
      const auto k = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(n)));
      std::swap(array[k], array[n - 1]);
    }
  }

  // ---- profile pictures ----
  static inline const std::string defaultProfileUrl = "UI/sprites/Common/User01";
  static inline const std::string popokiProfileUrl = "UI/sprites/Common/Popoki";
  static inline const std::string mailManProfileUrl = "UI/sprites/Common/Deliver";
  static constexpr const char* pandaProfileUrl = "UI/sprites/Common/PandaProfile";
  // The picture address the panda NPC's records carry.
  static inline const std::string pandaPlaceholderUrl = "https://tamblet.invalid/npc/panda_profile.png";
  // Pictures come from other players' records: bounded in size and time, http(s) only.
  static constexpr size_t MaxProfileImageBytes = 2u << 20;
  static constexpr double ProfileImageTimeoutSeconds = 15;
  using ProfileSink = std::function<void(std::shared_ptr<engine::Texture>)>;
  using OnVerifyURL = std::function<bool(const std::string&)>;
  // Run it on one of the caller's components; the generic portrait is shown at once.
  static engine::Routine LoadProfileImage(std::string url, ProfileSink sink,
                                          std::function<void(bool)> finished = {}, OnVerifyURL verify = {},
                                          bool usePandaPortrait = false);
  static void RemoveCachedProfileImage(const std::string& url);
  static void ClearCachedProfileImage();
  static size_t CachedProfileImageCount();
  // What the decoded pictures held take, as the cache counts it (4 bytes a pixel).
  static size_t CachedProfileImageBytes();
  // The cache keeps at most this many pictures and bytes, dropping the least recently shown first.
  static constexpr size_t MaxCachedProfileImages = 200;
  static constexpr size_t MaxCachedProfileImageBytes = 48u << 20;
  // Who may be asked for a picture. Addresses come from other players, so by default only https
  // with the platform's certificate check, and never a loopback, link-local or private-network host.
  // A loopback test run trusts its own server's certificate and lets its local hosts through.
  struct ProfileImageFetchPolicy {
    std::shared_ptr<engine::CertificateHandler> trust;  // none: the platform's chain check
    bool allowLocalHosts = false;
  };
  static ProfileImageFetchPolicy& profileImageFetchPolicy();
  // Whether a picture address may be fetched under the policy now in force.
  static bool IsFetchableProfileImageUrl(std::string_view url);
  static std::string GetKakaoDisplayNickName(std::string_view name);
  // A name cut to maxLength 16-bit units followed by "..".
  static std::string ShortenName(std::string_view name, int maxLength);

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
  // Seconds that have passed since a server time (negative for the future); a time outside the
  // calendar's years 1 to 9999 counts from its nearer end, one that is no number as none.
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
  // True for a text that is empty or holds nothing but white space, any of Unicode's (the ideographic
  // space of a Korean keyboard among them).
  static bool IsBlank(std::string_view text);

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
  // The same rule against a list of forbidden words of the caller's (a server keeps its own).
  static ValidNickResult IsValidNick(std::string_view name, const std::vector<std::string>& nicks,
                                     std::string* forbiddenWord = nullptr);
  static ValidNickResult IsValidCatName(std::string_view name, std::string* forbiddenWord = nullptr);
  // The same rule against a list of forbidden words of the caller's (a server keeps its own).
  static ValidNickResult IsValidCatName(std::string_view name, const std::vector<std::string>& nicks,
                                        std::string* forbiddenWord = nullptr);
  static bool IsValidChat(std::string_view message, std::string* forbiddenWord = nullptr);
  // The forbidden words of the text filter table; none (nothing forbidden) before it has loaded.
  static inline TMBSeam<std::shared_ptr<const TMBForbiddenWords>()> forbiddenWords{
      "TMBGlobalUtil.forbiddenWords"};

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

// Generic sequence helpers.
class UtilityExtension {
 public:
  UtilityExtension() = delete;
  template <typename T>
  static std::vector<T> Concat(const std::vector<T>* x, const std::vector<T>* y) {
    if (!x) throw std::invalid_argument("x");
    if (!y) throw std::invalid_argument("y");
    std::vector<T> out(*x);
    out.insert(out.end(), y->begin(), y->end());
    return out;
  }
  template <typename Seq>
  static std::string ToDelimitedString(const Seq* source, const std::string* delimiter,
                                       const std::string* begin, const std::string* end) {
    if (!source) throw std::invalid_argument("source");
    if (!delimiter) throw std::invalid_argument("delimiter");
    if (!begin) throw std::invalid_argument("begin");
    if (!end) throw std::invalid_argument("end");
    std::ostringstream out;
    out << *begin;
    bool first = true;
    for (const auto& e : *source) {
      if (!first) out << *delimiter;
      first = false;
      out << e;
    }
    out << *end;
    return out.str();
  }
  template <typename Seq>
  static std::string ToDelimitedString(const Seq& source, const std::string& delimiter,
                                       const std::string& begin, const std::string& end) {
    return ToDelimitedString(&source, &delimiter, &begin, &end);
  }
};

}  // namespace tmb
