#pragma once

// A friend-list entry, the profile records of users and the platform's friend record.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/buffs.h"
#include "data/state/records.h"

namespace tmb {

enum class TMBGenderType : int32_t { None = 0, Female = 1, Male = 2, Unspecified = 3 };

// "W" Female, "M" Male, "N" Unspecified. Any other letter is logged and read as Unspecified, so one
// bad field does not cut a log-in or a visit short halfway.
TMBGenderType TranslateGender(std::string_view letter);
// The record's letter of a gender; None (or an unknown value) has none and throws std::out_of_range.
std::string TranslateGender(TMBGenderType gender);

class TMBFriendProperty {
 public:
  static inline const std::string NPC_KAKAOID = "tamblet_npc";
  static constexpr float DATA_EXPIRE_TIME = 60.0f;

  explicit TMBFriendProperty(const TMBFriendRecord& record);
  explicit TMBFriendProperty(const TMBInviteFriendRecord& record);

  // The record's fields over the held ones: a field it leaves out keeps its value.
  void Fill(const TMBFriendRecord& record);
  // "E" closes the bistro; otherwise extra open menus with an optional "(...)" of menus that cannot be
  // ordered, e.g. "101,102(102)". Tokens that are not numbers are skipped.
  void SetBistroInfo(std::string_view bistroInfo);
  void SetBoth(bool both) { isBoth = both; }
  void SetPigCatEnabled(bool enabled) { isPigCatEnabled = enabled; }
  bool isBistroEnabled() const;
  // Whether an open menu costs gems.
  bool HasCashBistroMenu() const;
  bool IsUpdateRequired() const;
  void MarkAsUpdatedRequested();
  static bool IsNPC(std::string_view kakaoid);

  int64_t aguid = 0;
  std::string kakaoid;
  std::string kakaoProfilePictureUrl;
  std::string kakaoNickName;
  int32_t level = 0;
  std::string gender;
  bool isPigCatEnabled = false;
  int32_t ecoPoint = 0;
  bool isBoth = false;
  bool isNpc = false;
  bool isBistroOpen = true;
  std::vector<int32_t> openedMenuIds;
  std::vector<int32_t> orderableMenuIds;
  int32_t bistroPoint = 0;
  int32_t catCount = 0;
  bool isDoubleHeart = false;
  int32_t birth = 0;
  double lastLoginTime = 0;

 private:
  float _lastUpdatedTime = 0;
};

class TMBUserProfile {
 public:
  int64_t AGuid = 0;
  std::string kakaoId;
  int32_t level = 0;
  std::string nickname;
  std::string url;
  TMBGenderType gender = TMBGenderType::Unspecified;
  int32_t birth = 0;
  std::string message;
  std::string recommender;
  std::vector<TMBProfilePictureProperty> pictures;
};

// The platform SDK's friend record.
struct TMBKakaoFriend {
  std::string nickname;
  std::string userId;
  std::string profileImageUrl;
  bool messageBlocked = false;
  bool supportedDevice = true;
};

}  // namespace tmb
