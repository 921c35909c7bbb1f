#pragma once

// The client's copy of the player's own account state (MyInfo) and of the owner of the house on screen
// (SceneInfo). Reply handlers write absolute values; setters announce them on the router.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/seam.h"
#include "data/state/friend_property.h"
#include "data/state/records.h"

namespace tmb {

class TMBGlobalEventRouter;

using TMBFriendPtr = std::shared_ptr<TMBFriendProperty>;
using TMBFriendList = std::vector<TMBFriendPtr>;

class TMBGlobalUserInfo {
 public:
  // The platform's friends, which the friends' install answers from the social SDK: those who use the
  // game, and the others.
  static inline TMBSeam<std::vector<TMBKakaoFriend>()> sdkAppFriends{"TMBGlobalUserInfo.sdkAppFriends"};
  static inline TMBSeam<std::vector<TMBKakaoFriend>()> sdkOtherFriends{"TMBGlobalUserInfo.sdkOtherFriends"};
  // The level table's last level, which the player state's install answers from the data tables; 0
  // while none is known (before the table has loaded): a reply's level is then bounded from below only.
  static inline TMBSeam<int32_t()> lastLevel{"TMBGlobalUserInfo.lastLevel", 0};

  class SceneInfoProperty;

  class MyInfoProperty {
   public:
    MyInfoProperty(TMBGlobalEventRouter* router, TMBGlobalUserInfo* owner) : router(router), owner_(owner) {}

    int32_t DailyInviteCount = 0;
    int32_t InviteCount = 0;
    int32_t MonthlyInviteCount = 0;
    int32_t ResetInviteDay = 0;
    int32_t AttendanceEventId = -1;
    std::map<std::string, TMBUserProfile, std::less<>> userProfiles;

    int64_t AGuid() const { return _aguid; }
    void SetAGuid(int64_t v) { _aguid = v; }
    const std::string& KakaoId() const { return _kakaoId; }
    void SetKakaoId(std::string v) { _kakaoId = std::move(v); }
    const std::string& NickName() const { return _nickName; }
    void SetNickName(std::string v) { _nickName = std::move(v); }

    // Reads the shown level; writing changes the reported level, shown from the next Exp write.
    int32_t Level() const { return _displayLevel; }
    int32_t ReportedLevel() const { return _level; }
    void SetLevel(int32_t v);
    void SyncDisplayLevel() { _displayLevel = _level; }
    int32_t Exp() const { return _exp; }
    void SetExp(int32_t v);
    int32_t Money() const { return _money; }
    void SetMoney(int32_t v);
    int32_t Cash() const { return _cash; }
    void SetCash(int32_t v);
    int32_t Bell() const { return _bell; }
    void SetBell(int32_t v);
    int32_t EcoPoint() const { return _ecoPoint; }
    void SetEcoPoint(int32_t v);
    int32_t Birth() const { return _birth; }
    void SetBirth(int32_t v);
    TMBGenderType Gender() const { return _genderType; }
    void SetGender(TMBGenderType v);
    const std::string& Memo() const { return _memo; }
    void SetMemo(std::string v);

    double LoginTime() const { return _loginTime; }
    void SetLoginTime(double v) { _loginTime = v; }
    // Take a server time and keep it on the local clock; 0 means none and stays 0.
    double LastLoginTime() const { return _lastLoginTime; }
    void SetLastLoginTime(double serverTime);
    double LastLogoutTime() const { return _lastLogoutTime; }
    void SetLastLogoutTime(double serverTime);
    int32_t DailyLoginCount() const { return _dailyLoginCount; }
    void SetDailyLoginCount(int32_t v) { _dailyLoginCount = v; }
    int32_t ConsDailyLoginCount() const { return _consDailyLoginCount; }
    void SetConsDailyLoginCount(int32_t v) { _consDailyLoginCount = v; }

    int32_t Heart() const { return _heart; }
    void SetHeart(int32_t v);
    int32_t MaxHeart() const { return _maxHeart; }
    void SetMaxHeart(int32_t v);
    int32_t HeartTime() const { return _heartTime; }
    void SetHeartTime(int32_t v) { _heartTime = v; }
    double HeartCoolTime() const { return _heartCoolTime; }
    void SetHeartCoolTime(double v);
    int32_t HelpVisitCount() const { return _helpVisitCount; }
    void SetHelpVisitCount(int32_t v);

    int32_t FriendCount() const { return _friendCount; }
    void SetFriendCount(int32_t v) { _friendCount = v; }
    int32_t BothFriendCount() const { return _bothFriendCount; }
    void SetBothFriendCount(int32_t v) { _bothFriendCount = v; }
    int32_t DeleteAccountCount() const { return _deleteAccountCount; }
    void SetDeleteAccountCount(int32_t v) { _deleteAccountCount = v; }
    double WeeklyQuestRewardExpireTime() const { return _weeklyQuestRewardExpireTime; }
    void SetWeeklyQuestRewardExpireTime(double v) { _weeklyQuestRewardExpireTime = v; }

    // One character per flag, in the order granted. Writing adds the new ones and announces each.
    std::string Flags() const { return flagOrder_; }
    void SetFlags(std::string_view flags);
    const std::set<int32_t>& FlagsAsSet() const { return _flags; }

    // Applies the totals a reply carries, in the order of the user-info check; absent ones stay. They
    // are the newest taken: a stamp is taken for them.
    void ApplyBalances(const TMBBalanceRecord& r);
    // Replies' totals in the order they were taken from their replies. A reward that writes its reply's
    // totals when its icon lands takes a stamp with the reply, and lands with it: a total written
    // since from totals taken later (a purchase answered during the flight) is newer and stays.
    uint64_t TakeBalanceStamp() { return ++_balanceStamp; }
    void ApplyBalancesTakenAt(const TMBBalanceRecord& r, uint64_t stamp);
    // The invitation counters a reply carries; absent ones stay.
    void ApplyInviteCounters(const TMBInviteCounters& c);

    void Reset();

    // ---- lists ----
    const TMBFriendList& Friends() const { return _friends; }
    const TMBFriendList& RecommendFriends() const { return _recommendFriends; }
    const TMBFriendList& Followers() const { return _followers; }
    const TMBFriendList& Invites() const { return _invites; }
    const std::vector<TMBKakaoFriend>& KakaoFriends() const { return _kakaoFriends; }

    void ClearFriends() { _friends.clear(); }
    void SetFriends(const std::vector<TMBFriendRecord>& records);
    void AddNpc(const TMBFriendRecord& record);
    void AddFriend(const TMBFriendRecord& record);
    void RemoveFriend(std::string_view kakaoId);
    TMBFriendPtr UpdateFriend(const TMBFriendRecord& record);
    // The held entry of the record's id filled again, else a new one appended; the entry either way.
    TMBFriendPtr AddOrUpdateFriend(const TMBFriendRecord& record);
    TMBFriendPtr FindFriend(std::string_view kakaoId) const;
    // The followed player's mutual mark, counted again; none when the player does not follow the id.
    TMBFriendPtr MarkMutual(std::string_view kakaoId, bool both);
    void SetRecommendFriends(const std::vector<TMBFriendRecord>& records);
    void AddRecommendFriend(const TMBFriendRecord& record);
    void RemoveRecommendFriend(std::string_view kakaoId);
    TMBFriendPtr FindRecommendFriend(std::string_view kakaoId) const;
    void SetFollowers(const std::vector<TMBFriendRecord>& records);
    void AddFollwer(const TMBFriendRecord& record);
    void AddFollower(const TMBFriendPtr& entry);
    TMBFriendPtr AddOrUpdateFollower(const TMBFriendRecord& record);
    void RemoveFollwer(std::string_view kakaoId);
    TMBFriendPtr FindFollwer(std::string_view kakaoId) const;
    void AddInviteFriend(const TMBInviteFriendRecord& record);
    void SetInviteFriends(const std::vector<TMBInviteFriendRecord>& records);
    TMBFriendPtr FindInviteFriend(std::string_view kakaoId) const;
    void ClearKakaoFriends() { _kakaoFriends.clear(); }
    void AddKakaoFriend(const TMBKakaoFriend& f) { _kakaoFriends.push_back(f); }
    void RemoveKakaoFriend(std::string_view kakaoId);
    std::optional<TMBKakaoFriend> FindKakaoFriend(std::string_view kakaoId) const;

    // ---- the player's own profile record (nothing happens before it exists) ----
    void SetMyMainProfileImage(const std::string& url);
    std::string GetMyMainProfileImage() const;
    void UpdateProfilePicture(const std::optional<std::vector<std::string>>& urls);
    void ChangeProfilePicture(const std::string& oldUrl, const std::string& newUrl);
    void AddProfilePicture(const std::string& url);
    void DeleteProfilePicture(const std::string& url);
    void UpdateMyProfile(const TMBProfileUpdateRecord& reply);

   private:
    friend class TMBGlobalUserInfo;
    TMBUserProfile* MyProfile();
    const TMBUserProfile* MyProfile() const;
    void RecountFriends();

    TMBGlobalEventRouter* router;
    TMBGlobalUserInfo* owner_;
    int64_t _aguid = 0;
    std::string _kakaoId;
    std::string _nickName;
    int32_t _displayLevel = 0;
    int32_t _level = 0;
    int32_t _exp = 0;
    int32_t _money = 0;
    int32_t _cash = 0;
    int32_t _ecoPoint = 0;
    int32_t _birth = 0;
    TMBGenderType _genderType = TMBGenderType::Unspecified;
    std::string _memo;
    double _loginTime = 0;
    double _lastLoginTime = 0;
    double _lastLogoutTime = 0;
    int32_t _dailyLoginCount = 0;
    int32_t _consDailyLoginCount = 0;
    int32_t _bell = 0;
    int32_t _heart = 0;
    int32_t _maxHeart = 0;
    int32_t _heartTime = 0;
    double _heartCoolTime = 0;
    // The last stamp taken, and the stamp of the totals each balance was last written from, in the
    // order of `TMBBalanceRecord`'s fields.
    uint64_t _balanceStamp = 0;
    std::array<uint64_t, 10> _balanceWrittenAt{};
    int32_t _helpVisitCount = 0;
    int32_t _friendCount = 0;
    int32_t _bothFriendCount = 0;
    int32_t _deleteAccountCount = 0;
    double _weeklyQuestRewardExpireTime = 0;
    TMBFriendList _friends, _recommendFriends, _followers, _invites;
    std::vector<TMBKakaoFriend> _kakaoFriends;
    std::set<int32_t> _flags;
    std::string flagOrder_;
  };

  class SceneInfoProperty {
   public:
    explicit SceneInfoProperty(TMBGlobalEventRouter* router) : router(router) {}

    int64_t AGuid() const { return _aguid; }
    void SetAGuid(int64_t v) { _aguid = v; }
    const std::string& KakaoId() const { return _kakaoId; }
    void SetKakaoId(std::string v) { _kakaoId = std::move(v); }
    const std::string& KakaoName() const { return _kakaoName; }
    void SetKakaoName(std::string v) { _kakaoName = std::move(v); }
    const std::string& NickName() const { return _nickName; }
    void SetNickName(std::string v) { _nickName = std::move(v); }
    const std::string& KakaoProfileImageURL() const { return _kakaoProfileImageUrl; }
    void SetKakaoProfileImageURL(std::string v) { _kakaoProfileImageUrl = std::move(v); }
    int32_t Level() const { return _level; }
    void SetLevel(int32_t v) { _level = v; }
    int32_t EcoPoint() const { return _ecoPoint; }
    void SetEcoPoint(int32_t v);
    const std::string& Greetings() const { return _greetings; }
    void SetGreetings(std::string v) { _greetings = std::move(v); }
    int32_t Birth() const { return _birth; }
    void SetBirth(int32_t v) { _birth = v; }
    const std::string& Flags() const { return _flags; }
    void SetFlags(std::string v) { _flags = std::move(v); }
    TMBGenderType Gender() const { return _genderType; }
    void SetGender(TMBGenderType v) { _genderType = v; }
    int32_t HelpCount() const { return _helpCount; }
    void SetHelpCount(int32_t v);

    // A non-zero account number and a given Kakao id replace the scene's; the friend list empties.
    void Initialize(int64_t aguid, const std::optional<std::string>& kakaoId);

    const TMBFriendList& Friends() const { return _friends; }
    void ClearFriends() { _friends.clear(); }
    void SetFriends(const std::vector<TMBFriendRecord>& records);
    void AddNpc(const TMBFriendRecord& record);
    void AddFriend(const TMBFriendRecord& record);
    void RemoveFriend(std::string_view kakaoId);
    TMBFriendPtr FindFriend(std::string_view kakaoId) const;

   private:
    TMBGlobalEventRouter* router;
    int64_t _aguid = 0;
    std::string _kakaoId, _kakaoName, _nickName, _kakaoProfileImageUrl;
    int32_t _level = 0;
    int32_t _ecoPoint = 0;
    std::string _greetings;
    int32_t _birth = 0;
    std::string _flags;
    TMBGenderType _genderType = TMBGenderType::Unspecified;
    int32_t _helpCount = 0;
    TMBFriendList _friends;
  };

  explicit TMBGlobalUserInfo(TMBGlobalEventRouter* router);

  MyInfoProperty MyInfo;
  SceneInfoProperty SceneInfo;

  bool IsMyScene() const { return MyInfo.KakaoId() == SceneInfo.KakaoId(); }
  void Fill(const TMBLoginRecord& reply);
  void Restore(const TMBLoginRecord& reply);
  void Fill(const TMBFriendDataRecord& friendData);
  void FillMyDataToSceneInfo();

  // ---- list routines ----
  static void _setFriends(TMBFriendList& list, const std::vector<TMBFriendRecord>& records);
  static void _addNpc(TMBFriendList& list, const TMBFriendRecord& record);
  static void _addFriend(TMBFriendList& list, const TMBFriendRecord& record);
  static void _addFriend(TMBFriendList& list, const TMBFriendPtr& entry);
  static void _removeFriend(TMBFriendList& list, std::string_view kakaoId);
  static TMBFriendPtr _updateFriend(TMBFriendList& list, const TMBFriendRecord& record);
  static void _clearFriends(TMBFriendList& list) { list.clear(); }
  static TMBFriendPtr _findFriend(const TMBFriendList& list, std::string_view kakaoId);
};

}  // namespace tmb
