/*
 * Holds the player's own values in MyInfo and those of the house on screen in SceneInfo, and tells
 * listeners of changes through the router. A first log-in enters by Fill, which resets MyInfo
 * before writing; a re-login enters by Restore, which writes over what is held. Totals pass
 * TMBBoundedTotals first, and ApplyBalancesTakenAt also keeps older totals from overwriting newer
 * ones. The friend, recommendation and follower lists share the static list routines, which match
 * entries by kakaoid and refill a held one in place. The profile methods work on the entry of
 * `userProfiles` stored under the player's own id.
 */
#include "data/state/user_info.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "core/date_time.h"
#include "core/event_router.h"
#include "engine/log.h"

namespace tmb {

namespace {

// A count from the server: a negative one reads as none sent.
int32_t Count(int32_t v) {
  return std::max(v, 0);
}

// The counts a log-in carries; absent ones stay.
void ApplyLoginCounts(TMBGlobalUserInfo::MyInfoProperty& me, const TMBLoginRecord& r) {
  if (r.daily_login_count) me.SetDailyLoginCount(Count(*r.daily_login_count));
  if (r.cons_daily_login_count) me.SetConsDailyLoginCount(Count(*r.cons_daily_login_count));
  if (r.friend_cnt) me.SetFriendCount(Count(*r.friend_cnt));
  if (r.both_friend_cnt) me.SetBothFriendCount(Count(*r.both_friend_cnt));
  me.ApplyInviteCounters(r.invites);
}

// Serves both the player's log-in and a visited friend. The main picture stays in `url`, apart
// from the list, and the listed pictures start with their flag false.
TMBUserProfile ProfileFrom(int64_t aguid, const std::string& kakaoId, int32_t level,
                           const std::string& nickname, const std::string& url, const std::string& gender,
                           int32_t birth, const std::string& message, const std::string& recommender,
                           const std::vector<std::string>& pictures) {
  TMBUserProfile p;
  p.AGuid = aguid;
  p.kakaoId = kakaoId;
  p.level = level;
  p.nickname = nickname;
  p.url = url;
  p.gender = TranslateGender(gender);
  p.birth = birth;
  p.message = message;
  p.recommender = recommender;
  for (const std::string& u : pictures) p.pictures.emplace_back(u, false);
  return p;
}

// 0 stands for "no such moment" and must stay 0; converted, it would turn into an ordinary time.
double ToLocal(double serverTime) {
  return serverTime == 0 ? 0 : TMBClock::GetLocalTime(serverTime);
}

}  // namespace

TMBGlobalUserInfo::TMBGlobalUserInfo(TMBGlobalEventRouter* router)
    : MyInfo(router, this), SceneInfo(router) {}

// ---------------------------------------------------------------------------------------------
// MyInfo setters

void TMBGlobalUserInfo::MyInfoProperty::SetLevel(int32_t v) {
  // Only `_level` moves here. `_displayLevel` stays behind, and that gap is what SetExp later
  // turns into a level-up.
  if (_level == v) return;
  _level = v;
  if (router) router->evt_GameInfoLevelChanged.Fire(v);
}

void TMBGlobalUserInfo::MyInfoProperty::SetExp(int32_t v) {
  _exp = v;
  // The level must be written before the experience. Going from level 4 to 5, SetLevel(5) leaves 4
  // displayed; the next SetExp fires the level-up with 5, then displays 5, then reports the
  // experience. An unchanged experience value is not skipped, since it may still have a level-up
  // to settle.
  if (_displayLevel != _level) {
    // Reaching level 1 is a start and not a gain, so the displayed level follows without a
    // level-up.
    if (_level == 1) {
      _displayLevel = 1;
    } else {
      // Listeners of the level-up still read the old level.
      if (router) router->evt_LevelUp.Fire(_level);
      _displayLevel = _level;
    }
  }
  if (router) router->evt_GameInfoExpChanged.Fire(v);
}

void TMBGlobalUserInfo::MyInfoProperty::SetMoney(int32_t v) {
  _money = v;
  if (router) router->evt_GameInfoMoneyChanged.Fire(v);
}

void TMBGlobalUserInfo::MyInfoProperty::SetCash(int32_t v) {
  _cash = v;
  if (router) router->evt_GameInfoCashChanged.Fire(v);
}

void TMBGlobalUserInfo::MyInfoProperty::SetBell(int32_t v) {
  _bell = v;
  if (router) router->evt_GameInfoBellChanged.Fire(v);
}

void TMBGlobalUserInfo::MyInfoProperty::SetEcoPoint(int32_t v) {
  _ecoPoint = v;
  // In the own house the scene's copy is written before the event below, so a listener that reads
  // SceneInfo finds the new figure. During a visit SceneInfo belongs to the friend and is left
  // alone.
  if (owner_ && owner_->IsMyScene()) owner_->SceneInfo.SetEcoPoint(v);
  if (router) router->evt_EcoPointChanged.Fire(v);
}

void TMBGlobalUserInfo::MyInfoProperty::SetBirth(int32_t v) {
  _birth = v;
  if (router) router->evt_GameInfoBirthdayChanged.Fire(v);
}

void TMBGlobalUserInfo::MyInfoProperty::SetGender(TMBGenderType v) {
  _genderType = v;
  if (router) router->evt_GameInfoGenderTypeChanged.Fire(v);
}

void TMBGlobalUserInfo::MyInfoProperty::SetMemo(std::string v) {
  _memo = std::move(v);
  if (router) router->evt_GameInfoMemoChanged.Fire(_memo);
}

void TMBGlobalUserInfo::MyInfoProperty::SetLastLoginTime(double t) {
  _lastLoginTime = ToLocal(t);
}
void TMBGlobalUserInfo::MyInfoProperty::SetLastLogoutTime(double t) {
  _lastLogoutTime = ToLocal(t);
}

void TMBGlobalUserInfo::MyInfoProperty::SetHeart(int32_t v) {
  // An unchanged heart count fires nothing, unlike money, cash and bell, whose setters report each
  // write.
  if (_heart == v) return;
  _heart = v;
  if (router) router->evt_HeartCntChanged.Fire(v);
}

void TMBGlobalUserInfo::MyInfoProperty::SetMaxHeart(int32_t v) {
  if (_maxHeart == v) return;
  _maxHeart = v;
  if (router) router->evt_MaxHeartCntChanged.Fire(v);
}

void TMBGlobalUserInfo::MyInfoProperty::SetHeartCoolTime(double v) {
  if (_heartCoolTime == v) return;
  _heartCoolTime = v;
  if (router) router->evt_HeartCoolTimeChanged.Fire(v);
}

void TMBGlobalUserInfo::MyInfoProperty::SetHelpVisitCount(int32_t v) {
  if (_helpVisitCount == v) return;
  _helpVisitCount = v;
  if (router) router->evt_HelpVisitCountChanged.Fire(v);
}

// Flags are only added here; one missing from the text stays held until Reset. Holding "AB" and
// given "BC", only C is new: it is appended to the order and fires once with its code 67.
void TMBGlobalUserInfo::MyInfoProperty::SetFlags(std::string_view flags) {
  for (char c : flags) {
    // Taken through unsigned char so that a byte above 127 does not become a negative code.
    const int32_t code = static_cast<unsigned char>(c);
    if (!_flags.insert(code).second) continue;
    flagOrder_.push_back(c);
    if (router) router->evt_FlagSet.Fire(code);
  }
}

TMBBalanceRecord TMBBoundedTotals(TMBBalanceRecord t) {
  auto atLeast = [](const char* name, std::optional<int32_t>& v, int32_t least) {
    // An absent total has nothing to check, and the least value itself is allowed: level 1 and
    // money 0 both pass.
    if (!v || *v >= least) return;
    engine::Log::Error(std::string("The server's ") + name + " total " + std::to_string(*v) +
                       " is out of range; the one held stays");
    v.reset();
  };
  atLeast("level", t.level, 1);
  // No level lies past the level table's last; before the table has loaded nothing tells where it ends.
  if (const int32_t last = TMBGlobalUserInfo::lastLevel(); t.level && last > 0 && *t.level > last) {
    engine::Log::Error("The server's level total " + std::to_string(*t.level) +
                       " is out of range; the one held stays");
    t.level.reset();
  }
  atLeast("experience", t.exp, 0);
  atLeast("money", t.money, 0);
  atLeast("gem", t.cash, 0);
  atLeast("bell", t.bell, 0);
  atLeast("decoration point", t.ecoPoint, 0);
  atLeast("heart", t.heart, 0);
  atLeast("heart limit", t.maxHeart, 0);
  atLeast("heart refill time", t.heartTime, 0);
  // Written as a negated test so that not-a-number, infinity and negative moments are all dropped,
  // while 0 passes.
  if (t.heartCoolTime && !(std::isfinite(*t.heartCoolTime) && *t.heartCoolTime >= 0)) {
    engine::Log::Error("The server's heart refill moment is out of range; the one held stays");
    t.heartCoolTime.reset();
  }
  return t;
}

// For totals that bring no stamp of their own: one is taken at the moment of the call.
void TMBGlobalUserInfo::MyInfoProperty::ApplyBalances(const TMBBalanceRecord& r) {
  ApplyBalancesTakenAt(r, TakeBalanceStamp());
}

// Each total remembers the stamp it was last written with. Say money was written at 7 and cash at
// 4: totals stamped 5 leave money alone but replace cash, whose slot then holds 5. An equal stamp
// may write again.
void TMBGlobalUserInfo::MyInfoProperty::ApplyBalancesTakenAt(const TMBBalanceRecord& r, uint64_t stamp) {
  // Bounded before the slots are looked at, so a total dropped as out of range does not claim its
  // slot and block a good one.
  const TMBBalanceRecord t = TMBBoundedTotals(r);
  // Whether the total in `slot` may be written from totals taken at `stamp`; when so, it is theirs now.
  auto takes = [this, stamp](size_t slot, bool present) {
    if (!present || _balanceWrittenAt[slot] > stamp) return false;
    _balanceWrittenAt[slot] = stamp;
    return true;
  };
  // Level goes before experience because SetExp compares the two levels. Each slot number belongs
  // to one total and indexes `_balanceWrittenAt`, so a new total needs a number of its own and
  // room in that array.
  if (takes(0, t.level.has_value())) SetLevel(*t.level);
  if (takes(1, t.exp.has_value())) SetExp(*t.exp);
  if (takes(2, t.money.has_value())) SetMoney(*t.money);
  if (takes(3, t.cash.has_value())) SetCash(*t.cash);
  if (takes(4, t.bell.has_value())) SetBell(*t.bell);
  if (takes(5, t.ecoPoint.has_value())) SetEcoPoint(*t.ecoPoint);
  if (takes(6, t.heart.has_value())) SetHeart(*t.heart);
  if (takes(7, t.maxHeart.has_value())) SetMaxHeart(*t.maxHeart);
  if (takes(8, t.heartTime.has_value())) SetHeartTime(*t.heartTime);
  if (takes(9, t.heartCoolTime.has_value())) SetHeartCoolTime(*t.heartCoolTime);
}

// Written straight into the fields with no event. The three counts are raised to at least 0; the
// reset day is taken as sent.
void TMBGlobalUserInfo::MyInfoProperty::ApplyInviteCounters(const TMBInviteCounters& c) {
  if (c.invite) InviteCount = Count(*c.invite);
  if (c.daily) DailyInviteCount = Count(*c.daily);
  if (c.monthly) MonthlyInviteCount = Count(*c.monthly);
  if (c.resetDay) ResetInviteDay = *c.resetDay;
}

// Clears the fields directly, so listeners get the one reset event and not a change for each
// value. Hearts, their limit and refill are not touched, which Fill relies on when a log-in leaves
// them out.
void TMBGlobalUserInfo::MyInfoProperty::Reset() {
  _aguid = 0;
  _kakaoId.clear();
  _nickName.clear();
  _memo.clear();
  _displayLevel = _level = _exp = _money = _cash = _ecoPoint = _birth = _bell = 0;
  _genderType = TMBGenderType::Unspecified;
  _loginTime = _lastLoginTime = _lastLogoutTime = 0;
  _friends.clear();
  _recommendFriends.clear();
  _followers.clear();
  _invites.clear();
  // The values and lists are empty when this fires, but the flags and profiles are cleared only
  // afterwards, so a listener still finds those.
  if (router) router->evt_MyInfoReset.Fire();
  _flags.clear();
  flagOrder_.clear();
  userProfiles.clear();
}

// ---------------------------------------------------------------------------------------------
// Fill and restore

void TMBGlobalUserInfo::Fill(const TMBLoginRecord& r) {
  MyInfoProperty& me = MyInfo;
  const TMBBalanceRecord t = TMBBoundedTotals(r.totals);
  // Balances the reply leaves out keep their value across the reset.
  const int32_t oldExp = me._exp, oldMoney = me._money, oldCash = me._cash, oldBell = me._bell,
                oldEco = me._ecoPoint, oldLevel = me._level;
  // Must follow the copies above, since it sets those balances to 0.
  me.Reset();
  me._aguid = r.aguid;
  me._kakaoId = r.kakaoid;
  me._nickName = r.nickname;
  // A total the reply lacks goes back into its field without its setter, so no change event is
  // fired for it. The same holds for the other balances below.
  if (t.level)
    me.SetLevel(*t.level);
  else
    me._level = oldLevel;
  // Must come before SetExp. Reset has put the displayed level at 0, so a player logging in at
  // level 12 would otherwise be shown a level-up to 12.
  me.SyncDisplayLevel();
  if (t.exp)
    me.SetExp(*t.exp);
  else
    me._exp = oldExp;
  if (t.money)
    me.SetMoney(*t.money);
  else
    me._money = oldMoney;
  if (t.ecoPoint)
    me.SetEcoPoint(*t.ecoPoint);
  else
    me._ecoPoint = oldEco;
  // Taken from the clock directly, while the two moments of the reply are server times that their
  // setters convert.
  me.SetLoginTime(TMBClock::GetSystemTime());
  me.SetLastLoginTime(r.last_logintime);
  me.SetLastLogoutTime(r.last_logouttime);
  if (t.bell)
    me.SetBell(*t.bell);
  else
    me._bell = oldBell;
  if (t.cash)
    me.SetCash(*t.cash);
  else
    me._cash = oldCash;
  me.SetMemo(r.message);
  me.SetBirth(r.birth);
  me.SetGender(TranslateGender(r.gender));
  me.SetFlags(r.flags);
  // Only the hearts go this way, as the other totals are written above. Absent ones keep the held
  // value, which Reset has left in place.
  me.ApplyBalances(TMBHeartTotals(t));
  me.SetDeleteAccountCount(r.delete_cnt);
  // A first log-in starts the counts from none; those it carries follow.
  me.SetDailyLoginCount(0);
  me.SetConsDailyLoginCount(0);
  me.SetFriendCount(0);
  me.SetBothFriendCount(0);
  // Four zeros that are present: an empty set of counters would mean "keep what is held" and reset
  // nothing.
  me.ApplyInviteCounters({0, 0, 0, 0});
  ApplyLoginCounts(me, r);
  // Stored under the id just given to `_kakaoId`, which is how MyProfile finds it. It has to come
  // after Reset, which empties the profiles.
  me.userProfiles[r.kakaoid] = ProfileFrom(r.aguid, r.kakaoid, t.level.value_or(me._level), r.nickname, r.url,
                                           r.gender, r.birth, r.message, r.recommender, r.profile_url);
}

// A re-login while the player's data is held: lists, flags, profiles and names stay, and only
// totals, log-in moments and the counts sent are written.
void TMBGlobalUserInfo::Restore(const TMBLoginRecord& r) {
  MyInfoProperty& me = MyInfo;
  // The same bounded totals as every reply's: a re-login's out-of-range total leaves the one held.
  TMBBalanceRecord t = TMBBoundedTotals(r.totals);
  if (t.level) me.SetLevel(*t.level);
  // A re-login shows no level-up: the level the server gives is the one shown at once.
  me.SyncDisplayLevel();
  // The level is done, so only the remaining totals go through the stamped write. By then the
  // displayed and held levels agree, and SetExp raises no level-up.
  t.level.reset();
  me.ApplyBalances(t);
  me.SetLoginTime(TMBClock::GetSystemTime());
  me.SetLastLoginTime(r.last_logintime);
  me.SetLastLogoutTime(r.last_logouttime);
  ApplyLoginCounts(me, r);
}

// Makes the visited friend the scene's owner. The one nickname fills both name fields.
void TMBGlobalUserInfo::Fill(const TMBFriendDataRecord& f) {
  SceneInfoProperty& s = SceneInfo;
  s.SetAGuid(f.aguid);
  s.SetKakaoId(f.kakaoid);
  s.SetKakaoName(f.nickname);
  s.SetNickName(f.nickname);
  s.SetKakaoProfileImageURL(f.url);
  s.SetLevel(f.lev);
  s.SetEcoPoint(f.deco_point);
  s.SetGreetings(f.message);
  s.SetGender(TranslateGender(f.gender));
  s.SetBirth(f.birth);
  s.SetFlags(f.flags);
  // The friend's profile lies in the same map as the player's own, under the friend's id. A later
  // visit replaces it, and the recommender stays empty because the visit reply has none.
  MyInfo.userProfiles[f.kakaoid] = ProfileFrom(f.aguid, f.kakaoid, f.lev, f.nickname, f.url, f.gender,
                                               f.birth, f.message, "", f.profile_url);
}

// Makes the player the scene's owner by copying the values held at this moment, so MyInfo must be
// filled first. Of the setters above, only SetEcoPoint passes a later change on to SceneInfo.
void TMBGlobalUserInfo::FillMyDataToSceneInfo() {
  SceneInfo.SetAGuid(MyInfo.AGuid());
  SceneInfo.SetKakaoId(MyInfo.KakaoId());
  SceneInfo.SetNickName(MyInfo.NickName());
  SceneInfo.SetLevel(MyInfo.Level());
  SceneInfo.SetEcoPoint(MyInfo.EcoPoint());
  SceneInfo.SetGreetings(MyInfo.Memo());
  SceneInfo.SetGender(MyInfo.Gender());
  SceneInfo.SetBirth(MyInfo.Birth());
  SceneInfo.SetFlags(MyInfo.Flags());
}

// ---------------------------------------------------------------------------------------------
// SceneInfo

void TMBGlobalUserInfo::SceneInfoProperty::SetEcoPoint(int32_t v) {
  _ecoPoint = v;
  if (router) router->evt_EcoPointChanged.Fire(v);
}

void TMBGlobalUserInfo::SceneInfoProperty::SetHelpCount(int32_t v) {
  if (_helpCount == v) return;
  _helpCount = v;
  if (router) router->evt_HelpCountChanged.Fire(v);
}

// An id of 0 or an absent kakaoId keeps the one held, but the scene's friends are emptied in
// either case.
void TMBGlobalUserInfo::SceneInfoProperty::Initialize(int64_t aguid,
                                                      const std::optional<std::string>& kakaoId) {
  if (aguid != 0) _aguid = aguid;
  if (kakaoId) _kakaoId = *kakaoId;
  _friends.clear();
}

void TMBGlobalUserInfo::SceneInfoProperty::SetFriends(const std::vector<TMBFriendRecord>& r) {
  _setFriends(_friends, r);
}
void TMBGlobalUserInfo::SceneInfoProperty::AddNpc(const TMBFriendRecord& r) {
  _addNpc(_friends, r);
}
void TMBGlobalUserInfo::SceneInfoProperty::AddFriend(const TMBFriendRecord& r) {
  _addFriend(_friends, r);
}
void TMBGlobalUserInfo::SceneInfoProperty::RemoveFriend(std::string_view id) {
  _removeFriend(_friends, id);
}
TMBFriendPtr TMBGlobalUserInfo::SceneInfoProperty::FindFriend(std::string_view id) const {
  return _findFriend(_friends, id);
}

// ---------------------------------------------------------------------------------------------
// List routines

void TMBGlobalUserInfo::_setFriends(TMBFriendList& list, const std::vector<TMBFriendRecord>& records) {
  // Builds new entries: a pointer handed out earlier still keeps its old entry alive, but that
  // entry is no longer in the list and gets no further updates.
  list.clear();
  // A whole list (followers may run to thousands) is matched by id once, not searched for each record.
  std::unordered_map<std::string_view, TMBFriendProperty*> held;
  held.reserve(records.size());
  for (const auto& r : records) {
    // A repeated id fills the entry made earlier. Records for A, B and A give two entries, with A
    // holding the fields of its second record over those of the first.
    if (auto it = held.find(r.kakaoid); it != held.end()) {
      it->second->Fill(r);
      continue;
    }
    list.push_back(std::make_shared<TMBFriendProperty>(r));
    held.emplace(r.kakaoid, list.back().get());
  }
}

// A player the list holds already is filled again, not listed twice: a second entry of one id would
// outlive an unfollow, which takes out the first.
void TMBGlobalUserInfo::_addNpc(TMBFriendList& list, const TMBFriendRecord& r) {
  TMBFriendPtr entry = _updateFriend(list, r);
  if (!entry) {
    entry = std::make_shared<TMBFriendProperty>(r);
    list.push_back(entry);
  }
  // Set on a held entry as well as on a new one, so a player already in the list gets the mark
  // too.
  entry->isNpc = true;
}

void TMBGlobalUserInfo::_addFriend(TMBFriendList& list, const TMBFriendRecord& r) {
  if (!_updateFriend(list, r)) list.push_back(std::make_shared<TMBFriendProperty>(r));
}

// Puts in the very entry and not a copy: one object can stand in two lists, and a change made
// through either shows in both. A null entry is skipped.
void TMBGlobalUserInfo::_addFriend(TMBFriendList& list, const TMBFriendPtr& entry) {
  if (entry) list.push_back(entry);
}

void TMBGlobalUserInfo::_removeFriend(TMBFriendList& list, std::string_view id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const TMBFriendPtr& f) { return f->kakaoid == id; });
  if (it != list.end()) list.erase(it);
}

// Null means the id is not held; the adding routines use that to decide whether to append a new
// entry.
TMBFriendPtr TMBGlobalUserInfo::_updateFriend(TMBFriendList& list, const TMBFriendRecord& r) {
  TMBFriendPtr found = _findFriend(list, r.kakaoid);
  if (found) found->Fill(r);
  return found;
}

TMBFriendPtr TMBGlobalUserInfo::_findFriend(const TMBFriendList& list, std::string_view id) {
  for (const TMBFriendPtr& f : list)
    if (f->kakaoid == id) return f;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// MyInfo lists

void TMBGlobalUserInfo::MyInfoProperty::RecountFriends() {
  _friendCount = static_cast<int32_t>(_friends.size());
  _bothFriendCount = static_cast<int32_t>(
      std::count_if(_friends.begin(), _friends.end(), [](const TMBFriendPtr& f) { return f->isBoth; }));
}

void TMBGlobalUserInfo::MyInfoProperty::SetFriends(const std::vector<TMBFriendRecord>& r) {
  _setFriends(_friends, r);
  RecountFriends();
}
void TMBGlobalUserInfo::MyInfoProperty::AddNpc(const TMBFriendRecord& r) {
  _addNpc(_friends, r);
  RecountFriends();
}
void TMBGlobalUserInfo::MyInfoProperty::AddFriend(const TMBFriendRecord& r) {
  _addFriend(_friends, r);
  RecountFriends();
}
void TMBGlobalUserInfo::MyInfoProperty::RemoveFriend(std::string_view id) {
  _removeFriend(_friends, id);
  RecountFriends();
}
// Adds nothing: an unknown id returns null. The counts are taken again although the length is the
// same, since a record can carry `both`.
TMBFriendPtr TMBGlobalUserInfo::MyInfoProperty::UpdateFriend(const TMBFriendRecord& r) {
  TMBFriendPtr found = _updateFriend(_friends, r);
  RecountFriends();
  return found;
}
// Returns the entry in either case, refilled or new, so unlike UpdateFriend the result is not
// null.
TMBFriendPtr TMBGlobalUserInfo::MyInfoProperty::AddOrUpdateFriend(const TMBFriendRecord& r) {
  TMBFriendPtr entry = _updateFriend(_friends, r);
  if (!entry) {
    entry = std::make_shared<TMBFriendProperty>(r);
    _friends.push_back(entry);
  }
  RecountFriends();
  return entry;
}
TMBFriendPtr TMBGlobalUserInfo::MyInfoProperty::FindFriend(std::string_view id) const {
  return _findFriend(_friends, id);
}
TMBFriendPtr TMBGlobalUserInfo::MyInfoProperty::MarkMutual(std::string_view id, bool both) {
  TMBFriendPtr entry = _findFriend(_friends, id);
  // An unknown id changes neither the list nor the counts.
  if (!entry) return nullptr;
  entry->SetBoth(both);
  RecountFriends();
  return entry;
}
// Recommendations need no recount, as the friend counts come from `_friends` alone.
void TMBGlobalUserInfo::MyInfoProperty::SetRecommendFriends(const std::vector<TMBFriendRecord>& r) {
  _setFriends(_recommendFriends, r);
}
void TMBGlobalUserInfo::MyInfoProperty::AddRecommendFriend(const TMBFriendRecord& r) {
  _addFriend(_recommendFriends, r);
}
void TMBGlobalUserInfo::MyInfoProperty::RemoveRecommendFriend(std::string_view id) {
  _removeFriend(_recommendFriends, id);
}
TMBFriendPtr TMBGlobalUserInfo::MyInfoProperty::FindRecommendFriend(std::string_view id) const {
  return _findFriend(_recommendFriends, id);
}
void TMBGlobalUserInfo::MyInfoProperty::SetFollowers(const std::vector<TMBFriendRecord>& r) {
  _setFriends(_followers, r);
  RecountFriends();
}
void TMBGlobalUserInfo::MyInfoProperty::AddFollwer(const TMBFriendRecord& r) {
  _addFriend(_followers, r);
  RecountFriends();
}
void TMBGlobalUserInfo::MyInfoProperty::AddFollower(const TMBFriendPtr& e) {
  _addFriend(_followers, e);
  RecountFriends();
}
TMBFriendPtr TMBGlobalUserInfo::MyInfoProperty::AddOrUpdateFollower(const TMBFriendRecord& r) {
  TMBFriendPtr entry = _updateFriend(_followers, r);
  if (!entry) {
    entry = std::make_shared<TMBFriendProperty>(r);
    _followers.push_back(entry);
  }
  RecountFriends();
  return entry;
}
void TMBGlobalUserInfo::MyInfoProperty::RemoveFollwer(std::string_view id) {
  _removeFriend(_followers, id);
  RecountFriends();
}
TMBFriendPtr TMBGlobalUserInfo::MyInfoProperty::FindFollwer(std::string_view id) const {
  return _findFriend(_followers, id);
}
void TMBGlobalUserInfo::MyInfoProperty::AddInviteFriend(const TMBInviteFriendRecord& r) {
  _invites.push_back(std::make_shared<TMBFriendProperty>(r));
}
void TMBGlobalUserInfo::MyInfoProperty::SetInviteFriends(const std::vector<TMBInviteFriendRecord>& rs) {
  // Emptied first because AddInviteFriend only appends.
  _invites.clear();
  for (const auto& r : rs) AddInviteFriend(r);
}
TMBFriendPtr TMBGlobalUserInfo::MyInfoProperty::FindInviteFriend(std::string_view id) const {
  return _findFriend(_invites, id);
}
void TMBGlobalUserInfo::MyInfoProperty::RemoveKakaoFriend(std::string_view id) {
  auto it = std::find_if(_kakaoFriends.begin(), _kakaoFriends.end(),
                         [&](const TMBKakaoFriend& f) { return f.userId == id; });
  if (it != _kakaoFriends.end()) _kakaoFriends.erase(it);
}
// The app's friends are searched before the others, so an id found in both gives the first. The
// result is a copy and does not depend on the source lists afterwards.
std::optional<TMBKakaoFriend> TMBGlobalUserInfo::MyInfoProperty::FindKakaoFriend(std::string_view id) const {
  for (const auto* source : {&sdkAppFriends, &sdkOtherFriends})
    for (const TMBKakaoFriend& f : (*source)())
      if (f.userId == id) return f;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Own profile

TMBUserProfile* TMBGlobalUserInfo::MyInfoProperty::MyProfile() {
  auto it = userProfiles.find(_kakaoId);
  return it == userProfiles.end() ? nullptr : &it->second;
}
const TMBUserProfile* TMBGlobalUserInfo::MyInfoProperty::MyProfile() const {
  auto it = userProfiles.find(_kakaoId);
  return it == userProfiles.end() ? nullptr : &it->second;
}

void TMBGlobalUserInfo::MyInfoProperty::SetMyMainProfileImage(const std::string& url) {
  if (TMBUserProfile* p = MyProfile()) p->url = url;
}
std::string TMBGlobalUserInfo::MyInfoProperty::GetMyMainProfileImage() const {
  const TMBUserProfile* p = MyProfile();
  return p ? p->url : std::string();
}
void TMBGlobalUserInfo::MyInfoProperty::UpdateProfilePicture(
    const std::optional<std::vector<std::string>>& urls) {
  TMBUserProfile* p = MyProfile();
  // An absent list keeps the pictures held, whereas a present but empty one removes them all.
  if (!p || !urls) return;
  p->pictures.clear();
  for (const std::string& u : *urls) p->pictures.emplace_back(u, false);
}
void TMBGlobalUserInfo::MyInfoProperty::ChangeProfilePicture(const std::string& oldUrl,
                                                             const std::string& newUrl) {
  TMBUserProfile* p = MyProfile();
  if (!p) return;
  // The main picture is tried first and one place at most is changed: when the old address is both
  // the main picture and in the list, the list keeps it.
  if (p->url == oldUrl) {
    p->url = newUrl;
    return;
  }
  for (auto& pic : p->pictures) {
    if (pic.imageUrl == oldUrl) {
      pic.imageUrl = newUrl;
      return;
    }
  }
}
void TMBGlobalUserInfo::MyInfoProperty::AddProfilePicture(const std::string& url) {
  TMBUserProfile* p = MyProfile();
  if (!p) return;
  // Compared with the listed pictures only, so the main picture's address can be added to the list
  // as well.
  for (const auto& pic : p->pictures)
    if (pic.imageUrl == url) return;
  p->pictures.emplace_back(url, false);
}
// Takes out a listed picture; the main one in `url` stays even if its address is the same.
void TMBGlobalUserInfo::MyInfoProperty::DeleteProfilePicture(const std::string& url) {
  TMBUserProfile* p = MyProfile();
  if (!p) return;
  auto it = std::find_if(p->pictures.begin(), p->pictures.end(),
                         [&](const TMBProfilePictureProperty& pic) { return pic.imageUrl == url; });
  if (it != p->pictures.end()) p->pictures.erase(it);
}
// Changes the stored profile only; MyInfo's own birth, memo and gender have setters that fire
// their events. A field sent as empty text is written as empty, while an absent one is kept.
void TMBGlobalUserInfo::MyInfoProperty::UpdateMyProfile(const TMBProfileUpdateRecord& r) {
  TMBUserProfile* p = MyProfile();
  if (!p) return;
  if (r.birth) p->birth = *r.birth;
  if (r.message) p->message = *r.message;
  if (r.nickname) p->nickname = *r.nickname;
  if (r.recommender) p->recommender = *r.recommender;
  if (r.gender) p->gender = TranslateGender(*r.gender);
}

}  // namespace tmb
