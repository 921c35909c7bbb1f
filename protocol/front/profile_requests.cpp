// The player's own profile: picture upload and delete, nickname check and search, profile update,
// the attendance reward and server-side flags.

#include "core/global_util.h"
#include "core/text.h"
#include "engine/log.h"
#include "enums/common.tmb.h"
#include "platform/analytics.h"
#include "protocol/friends.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/profile.tmb.h"

namespace tmb {

namespace {

// A gender letter from the server as the state keeps it: an unknown letter is logged and read as not
// given, before anything is written.
std::string LenientGender(const std::string& g, const char* what) {
  // The match is exact, so a lower-case letter or an empty string also falls through to the
  // warning and comes back as "N".
  if (g == "M" || g == "W" || g == "N") return g;
  engine::Log::Warning(std::string(what) + " with an unknown gender letter; read as not given");
  return "N";
}

// The number in which the state keeps a gender, so that a reply's letter can be compared with
// state->Gender(): "M" gives 2, "W" gives 1, and whatever else comes in gives 3.
int32_t GenderTypeOf(const std::string& g) {
  return g == "M" ? 2 : g == "W" ? 1 : 3;
}

// A template because the nickname search and the lookup by id answer with different message types
// that offer the same accessors. The caller checks the result and the Kakao id first; nothing is
// checked here but the gender letter.
template <class M>
TMBNetworkState::Profile ProfileOf(const M& m) {
  TMBNetworkState::Profile p;
  p.aguid = m.Aguid();
  p.kakaoId = m.Kakaoid();
  p.level = m.Lev();
  p.nickname = m.Nickname();
  p.url = m.Url();
  p.gender = LenientGender(m.Gender(), "Profile lookup");
  p.birth = m.Birth();
  p.message = m.Message();
  // The pictures keep the server's order, and none of them is marked as the main one, which is
  // held in url.
  for (const std::string& u : m.ProfileUrlList()) p.pictures.push_back(u);
  return p;
}

}  // namespace

// An upload is spread over three messages: this one, ReqUploadProfile with the bytes, and
// ReqUploadProfileEnd. The file name is the one field all three carry, so it must be the same in
// each. The url to delete and the thumbnail mark travel only in the first and the last.
void TMBNetwork::ReqUploadProfileBegin(const std::string& filename, const std::string& delete_url,
                                       int32_t isThumbNail) {
  Send(msgid::M_ReqUploadProfileBegin, *M_ReqUploadProfileBegin::CreateBuilder()
                                            .SetFilename(filename)
                                            .SetDeleteUrl(delete_url)
                                            .SetThumbnail(isThumbNail)
                                            .Build());
}

// The bytes are copied by range into a string, the type the data field takes, so zero bytes inside
// the picture do not cut it short.
void TMBNetwork::ReqUploadProfile(const std::string& filename, const std::vector<uint8_t>& buffer) {
  Send(msgid::M_ReqUploadProfile, *M_ReqUploadProfile::CreateBuilder()
                                       .SetFilename(filename)
                                       .SetData(std::string(buffer.begin(), buffer.end()))
                                       .Build());
}

void TMBNetwork::ReqUploadProfileEnd(const std::string& filename, const std::string& delete_url,
                                     int32_t isThumbNail) {
  Send(msgid::M_ReqUploadProfileEnd, *M_ReqUploadProfileEnd::CreateBuilder()
                                          .SetFilename(filename)
                                          .SetDeleteUrl(delete_url)
                                          .SetThumbnail(isThumbNail)
                                          .Build());
}

void TMBNetwork::ReqDeleteProfile(const std::string& url) {
  Send(msgid::M_ReqDeleteProfile, *M_ReqDeleteProfile::CreateBuilder().SetDeleteUrl(url).Build());
}

void TMBNetwork::ReqCheckNickname(const std::string& nickname) {
  Send(msgid::M_ReqCheckNickname, *M_ReqCheckNickname::CreateBuilder().SetNickname(nickname).Build());
}

void TMBNetwork::ReqSearchNickname(const std::string& nickname) {
  Send(msgid::M_ReqSearchNickname, *M_ReqSearchNickname::CreateBuilder().SetNickname(nickname).Build());
}

// All five fields are set on each call. An empty text or a birth of 0 therefore goes out as a
// value and not as a field left out, so a caller who changes one field must pass the current
// values of the others.
void TMBNetwork::ReqUpdateProfile(const std::string& gender, int32_t birth, const std::string& message,
                                  const std::string& url, const std::string& nickname) {
  Send(msgid::M_ReqUpdateProfile, *M_ReqUpdateProfile::CreateBuilder()
                                       .SetGender(gender)
                                       .SetBirth(birth)
                                       .SetMessage(message)
                                       .SetUrl(url)
                                       .SetNickname(nickname)
                                       .Build());
}

void TMBNetwork::ReqPresentMe(int32_t eventid) {
  Send(msgid::M_ReqPresentMe, *M_ReqPresentMe::CreateBuilder().SetEventid(eventid).Build());
}

void TMBNetwork::ReqSetFlag(int32_t code) {
  Send(msgid::M_ReqSetFlag, *M_ReqSetFlag::CreateBuilder().SetCode(static_cast<FlagCode>(code)).Build());
}

// This handler and the three after it leave the result unread: listeners get refusals as well as
// successes and must look at the result themselves. The raw pointer they receive carries no
// ownership of the message.
void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUploadProfileBegin>& msg) {
  if (router) router->evt_NetworkRpyUploadProfileBegin.Fire(msg.get());
}
void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUploadProfileEnd>& msg) {
  if (router) router->evt_NetworkRpyUploadProfileEnd.Fire(msg.get());
}
void TMBNetwork::OnDispatch(const MsgPtr<M_RpyDeleteProfile>& msg) {
  if (router) router->evt_NetworkRpyDeleteProfile.Fire(msg.get());
}
void TMBNetwork::OnDispatch(const MsgPtr<M_RpyCheckNickname>& msg) {
  if (router) router->evt_NetworkRpyCheckNickname.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpySearchNickname>& msg) {
  // Until the player's own Kakao id is known the reply is dropped whole, without even the
  // not-found popup.
  if (state->MyKakaoId().empty()) return;
  const M_RpySearchNickname& m = *msg;
  // A success without a Kakao id counts as not found, because the id is all the event below hands
  // on.
  if (m.Result() == M_RpySearchNickname::Types::Result::RESULT_SUCCESS && !m.Kakaoid().empty()) {
    const TMBNetworkState::Profile p = ProfileOf(m);
    // Stored before the event fires: listeners get only the id and need the profile to be held by
    // then.
    state->StoreSearchedProfile(p);
    if (router) router->evt_ShowUserProfileSearch.Fire(m.Kakaoid());
    return;
  }
  if (router) {
    router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                     TMBLocalization::Get("@UserProfileNotFound"), nullptr, true);
  }
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateProfile>& msg) {
  using R = M_RpyUpdateProfile::Types::Result;
  const M_RpyUpdateProfile& m = *msg;
  // A refused update writes nothing and fires no profile event. Only a nickname already taken has
  // its own text; the other failures share one.
  if (m.Result() != R::RESULT_SUCCESS) {
    const char* key =
        m.Result() == R::RESULT_FAIL_ALREADY_NICKNAME ? "@ProfileNickNameDuplicated" : "@ProfileCreateFailed";
    showErrorMessage(TMBLocalization::Get(key), msgid::M_RpyUpdateProfile, static_cast<int32_t>(m.Result()));
    return;
  }
  // Only the fields sent: a reply that leaves one out keeps the held value.
  const std::string letter = m.HasGender() ? LenientGender(m.Gender(), "Profile reply") : std::string();
  // The three comparisons must come before ApplyProfileUpdate, which overwrites the values they
  // compare with. With a held gender of 2, a reply of "M" maps to 2 and is no change, while "W"
  // maps to 1 and is one; an unknown letter has become "N" by now and compares as 3.
  const bool birthChanged = m.HasBirth() && state->Birth() != m.Birth();
  const bool memoChanged = m.HasMessage() && state->Memo() != m.Message();
  const bool genderChanged = m.HasGender() && state->Gender() != GenderTypeOf(letter);
  TMBProfileUpdateRecord u;
  if (m.HasGender()) u.gender = letter;
  if (m.HasBirth()) u.birth = m.Birth();
  if (m.HasMessage()) u.message = m.Message();
  if (m.HasNickname()) u.nickname = m.Nickname();
  if (m.HasRecommender()) u.recommender = m.Recommender();
  // Unlike the optional fields, the list has no mark for being left out: a reply without pictures
  // passes an empty one.
  std::vector<std::string> pictures(m.ProfileUrlList().begin(), m.ProfileUrlList().end());
  state->ApplyProfileUpdate(u, m.HasUrl() ? std::optional<std::string>(m.Url()) : std::nullopt, pictures);
  if (!router) return;
  // Fires on each successful reply, even when no value differs; the narrower events below fire
  // only for what changed.
  router->evt_MyProfileUpdated.Fire();
  platform::Analytics* analytics = platform::Analytics::Instance();
  if (birthChanged) {
    // A birth of 0 gives no age to report, but the change itself is still announced.
    if (m.Birth() != 0 && analytics) analytics->SetAge(TMBGlobalUtil::GetAgeFromBirth(m.Birth()));
    router->evt_MyProfileBirthUpdated.Fire();
  }
  if (memoChanged) router->evt_MyProfileMemoUpdated.Fire();
  if (genderChanged) {
    // Analytics takes a yes or no for male, so "N" has no value to send and is skipped.
    if (letter != "N" && analytics) analytics->SetGender(letter == "M");
    router->evt_MyProfileGenderUpdated.Fire();
  }
}

void TMBNetwork::ReqGetProfile(const std::string& kakaoid) {
  Send(msgid::M_ReqGetProfile, *M_ReqGetProfile::CreateBuilder().SetKakaoid(kakaoid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetProfile>& msg) {
  const M_RpyGetProfile& m = *msg;
  if (m.Result() != M_RpyGetProfile::Types::Result::RESULT_SUCCESS || m.Kakaoid().empty()) {
    // Listeners hear of the failure too, as a null profile, so that whoever asked is not left
    // waiting.
    if (router) router->evt_ReceiveUserProfile.Fire(nullptr);
    showErrorMessage(TMBLocalization::Get("@UserProfile_Fail"), msgid::M_RpyGetProfile,
                     static_cast<int32_t>(m.Result()));
    return;
  }
  // The pointer is to the profile the state holds, not to a copy, and it can be null when there is
  // no state; listeners must allow for null here as well.
  TMBUserProfile* held = state->StoreLookedUpProfile(ProfileOf(m));
  if (router) router->evt_ReceiveUserProfile.Fire(held);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyPresentMe>& msg) {
  const M_RpyPresentMe& m = *msg;
  if (m.Result() != M_RpyPresentMe::Types::Result::RESULT_SUCCESS) {
    // -1 stands for a refusal in the place of the event id.
    if (router) router->evt_AttendancePresentRewarded.Fire(-1);
    return;
  }
  // The totals are written before the event, so listeners already read the new balances.
  state->ApplyBalances(TMBReplyTotals(m));
  if (router) router->evt_AttendancePresentRewarded.Fire(m.Eventid());
}

}  // namespace tmb
