#pragma once

// What the log-in, session and profile replies write into the player's own record and the scene
// on screen, and read of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/forward.h"
#include "data/state/records.h"

namespace tmb {

class TMBPlayerStatePort {
 public:
  // A user found by nickname or looked up by id.
  struct Profile {
    int64_t aguid = 0;
    std::string kakaoId, nickname, url, gender, message;
    int32_t level = 0, birth = 0;
    std::vector<std::string> pictures;
  };

  // Player info and scene info.
  virtual void FillLogin(const TMBLoginRecord&) {}     // Fill, then FillMyDataToSceneInfo
  virtual void RestoreLogin(const TMBLoginRecord&) {}  // Restore after a reconnect
  virtual void SetAttendanceEventId(int32_t) {}
  virtual int32_t DisplayLevel() const { return 0; }
  virtual std::string MyKakaoId() const { return {}; }
  virtual int64_t MyAguid() const { return 0; }
  virtual bool IsMyScene() const { return true; }
  virtual int64_t SceneAguid() const { return 0; }
  virtual std::string SceneKakaoId() const { return {}; }
  // SceneInfo.Initialize(aguid, no Kakao id): a non-zero aguid replaces the scene's, friends emptied.
  virtual void InitializeScene(int64_t) {}
  // A visit's player: their profile goes into the scene's info and the profile cache.
  virtual void FillVisitedPlayer(const TMBFriendDataRecord&) {}
  virtual void ApplyBalances(const TMBBalanceRecord&) {}
  virtual int32_t Birth() const { return 0; }
  virtual std::string Memo() const { return {}; }
  virtual int32_t Gender() const { return 0; }  // TMBGenderType
  // Birth, memo, nickname, gender, then the main picture and the picture list; a value left out
  // (the main picture among them) keeps the held one.
  virtual void ApplyProfileUpdate(const TMBProfileUpdateRecord&, const std::optional<std::string>& /*url*/,
                                  const std::vector<std::string>& /*pictures*/) {}
  // Both replace the profile held for the id; a lookup gives back the profile held (none without a
  // state). Neither marks a picture as the main one: the main picture travels apart.
  virtual void StoreSearchedProfile(const Profile&) {}
  virtual TMBUserProfile* StoreLookedUpProfile(const Profile&) { return nullptr; }

  // The player's money, gems, experience and bells now.
  virtual int32_t Money() const { return 0; }
  virtual int32_t Cash() const { return 0; }
  virtual int32_t Exp() const { return 0; }
  virtual int32_t Bell() const { return 0; }

  // Flags a reply grants, one character each; those already held stay as they are.
  virtual void AddFlags(const std::string&) {}

  virtual ~TMBPlayerStatePort() = default;
};

}  // namespace tmb
