// The log-in request and the roads of its reply: first log-in, restore after a reconnect, redirect,
// and the failures.

#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/push.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "core/version.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "enums/common.tmb.h"
#include "net/login.tmb.h"
#include "platform/advertising_sdk.h"
#include "platform/analytics.h"
#include "platform/crash_report.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"

namespace tmb {

namespace {

using LoginResult = M_RpyLogin::Types::Result;

// Full-screen windows the restore closes.
constexpr int32_t kMailBoxWindow = 10;
constexpr int32_t kVisitorBookWindow = 12;

// Null while there is no global binder; callers read that as not logged in and not loading.
TMBGlobalStateMachine* StateFlags() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b ? b->State() : nullptr;
}

}  // namespace

// Both log-in roads build their record here, FirstLogin to fill the state and
// RestoreAfterReconnect to restore it, so a new reply field needs copying only once.
TMBLoginRecord ToLoginRecord(const M_RpyLogin& m) {
  TMBLoginRecord r;
  r.aguid = m.Aguid();
  r.kakaoid = m.Kakaoid();
  r.nickname = m.Nickname();
  r.message = m.Message();
  r.gender = m.Gender();
  r.flags = m.Flags();
  r.url = m.Url();
  r.recommender = m.Recommender();
  r.profile_url.assign(m.ProfileUrlList().begin(), m.ProfileUrlList().end());
  r.birth = m.Birth();
  r.totals = TMBReplyTotals(m);
  r.last_logintime = m.LastLogintime();
  r.last_logouttime = m.LastLogouttime();
  // The counters under a Has test keep the record's own default when the reply leaves them out, so
  // a missing count isn't taken for a count the server sent.
  if (m.HasDailyLoginCount()) r.daily_login_count = m.DailyLoginCount();
  if (m.HasConsDailyLoginCount()) r.cons_daily_login_count = m.ConsDailyLoginCount();
  if (m.HasFriendCnt()) r.friend_cnt = m.FriendCnt();
  if (m.HasBothFriendCnt()) r.both_friend_cnt = m.BothFriendCnt();
  r.delete_cnt = m.DeleteCnt();
  if (m.HasInviteCnt()) r.invites.invite = m.InviteCnt();
  if (m.HasDailyInviteCnt()) r.invites.daily = m.DailyInviteCnt();
  if (m.HasMonthlyInviteCnt()) r.invites.monthly = m.MonthlyInviteCnt();
  if (m.HasResetInviteDay()) r.invites.resetDay = m.ResetInviteDay();
  return r;
}

// Returns false without sending when the session is already logged in; otherwise the result is
// that of Send.
bool TMBNetwork::ReqLogin() {
  if (contentState == ContentState::STATE_LOGGED_IN) return false;
  std::string kakaoid;
  // KAKAOID wins when it is set. Next comes USERID, which an accepted reply fills in below, and
  // the saved id is the last resort.
  if (KAKAOID)
    kakaoid = *KAKAOID;
  else if (!USERID.empty())
    kakaoid = USERID;
  else
    kakaoid = SavedUserId();
  std::string deviceId;
  // Without a push object the request still goes out, with an empty device id.
  if (TMBServerPush* push = TMBServerPush::instance()) deviceId = push->GetRegisterID();
  // The token comes from the sign-in's own storage; it is never logged (Send redacts it).
  const std::string token = accessToken();
  auto msg = M_ReqLogin::CreateBuilder()
                 .SetKakaoid(kakaoid)
                 .SetVersion(VERSION)
                 .SetDeviceInfo(DEVICE_INFO)
                 .SetLoctime(GetSystemTime())
                 .SetDeviceId(deviceId)
                 .SetAccessToken(token)
                 .SetKakaoSdkVer(KAKAO_SDK_VERSION)
                 .SetCltVer(TMBVersion::APP_VERSION())
                 .Build();
  return Send(msgid::M_ReqLogin, *msg);
}

void TMBNetwork::CallLogin(int32_t result, int64_t aguid, const std::string& userid) {
  LoginCallback.Call(this, result, aguid, userid);
}

// The accepted results and a followed redirect return from inside the switch. The failures break
// out of it, after their popup, to the CallLogin at the end, so LoginCallback hears of a failure
// from that one place.
void TMBNetwork::OnDispatch(const MsgPtr<M_RpyLogin>& msg) {
  const LoginResult result = msg->Result();
  const int32_t code = static_cast<int32_t>(result);
  switch (result) {
    case LoginResult::RESULT_SUCCESS:
    case LoginResult::RESULT_CACHED:
    case LoginResult::RESULT_CREATED: {
      // Compared before USERID is overwritten below, so the saved id is written only when the
      // account differs from the one in use.
      if (USERID != msg->Kakaoid()) SetSavedUserId(msg->Kakaoid());
      AGUID = msg->Aguid();
      USERID = msg->Kakaoid();
      AfterTimeReply(msg->HasSvrtime() ? std::optional(msg->Svrtime()) : std::nullopt,
                     msg->HasLoctime() ? std::optional(msg->Loctime()) : std::nullopt);
      // FirstLogin sets IsLoggedIn, so the first accepted reply fills the state from nothing and
      // later ones restore it. Without a state machine the reply is handled as a first log-in.
      TMBGlobalStateMachine* flags = StateFlags();
      if (flags && flags->IsLoggedIn) {
        RestoreAfterReconnect(msg);
      } else {
        FirstLogin(msg);
      }
      return;
    }
    case LoginResult::RESULT_REDIRECT: {
      // A redirect carries the host in Kakaoid and the port in Aguid. The casts keep the low 32
      // bits, so 4294975376 (2^32 + 8080) gives port 8080, and a value that turns negative is
      // caught by the range test below.
      const int32_t port = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(msg->Aguid())));
      // One that names no server to go to is a failed log-in: followed, it would cut a good connection
      // and leave a blank address for every reconnect after it.
      if (msg->Kakaoid().empty() || port <= 0 || port > 65535) {
        ShowQuitPopup("@GlobalPopupTitle",
                      TMBLocalization::Get("@NetworkError_LoginFailed") + std::to_string(code));
        break;
      }
      // The new address is stored, and the state and flag are set, before Disconnect, so that
      // whatever the disconnect sets off already finds the new server and knows that the break is
      // wanted.
      engine::Settings::Game().SetString("SERVER_ADDR", msg->Kakaoid());
      engine::Settings::Game().SetInt("SERVER_PORT", port);
      engine::Settings::Game().Save();
      connectingIP = msg->Kakaoid();
      connectingPort = port;
      contentState = ContentState::STATE_TRYING_REDIRECT;
      leavingForRedirect_ = true;
      Disconnect();
      // No CallLogin here: the log-in isn't decided until the next server answers.
      return;
    }
    case LoginResult::RESULT_FAIL_INVALID_VERSION:
      ShowQuitPopup("@GlobalPopupTitle", TMBLocalization::Get("@NetworkError_InvalidVersion"));
      break;
    case LoginResult::RESULT_FAIL_MAINTENANCE: {
      std::string text = maintenanceText();
      // The generic text stands in when no maintenance text is at hand.
      if (text.empty()) text = TMBLocalization::Get("@NetworkError_Maintenence");
      ShowQuitPopup("@Service_MaintenenceTitle", text);
      break;
    }
    case LoginResult::RESULT_FAIL_AUTH: {
      NetworkService* s = Service();
      // Without a service the plain failure text is used; the Kakao text needs a service that
      // doesn't use the non-Kakao road.
      const bool plain = s == nullptr || s->UsesNonKakaoHttps();
      ShowQuitPopup("@GlobalPopupTitle", TMBLocalization::Get(plain ? "@NetworkError_LoginFailed"
                                                                    : "@NetworkError_KakaoAuthFailed"));
      break;
    }
    case LoginResult::RESULT_FAIL_UPDATE:
      ShowQuitPopup("@GlobalPopupTitle", TMBLocalization::Get("@NetworkError_UpdateFailed"));
      break;
    case LoginResult::RESULT_FAIL_BANNED:
      ShowQuitPopup("@GlobalPopupTitle",
                    TMBLocalization::Get("@NetworkError_Blocked") + std::to_string(code));
      break;
    default:
      ShowQuitPopup("@GlobalPopupTitle",
                    TMBLocalization::Get("@NetworkError_LoginFailed") + std::to_string(code));
      break;
  }
  // Reached by the failures only, including a redirect that names no usable server; the callback
  // gets the raw result code.
  CallLogin(code, msg->Aguid(), msg->Kakaoid());
}

// Fills the state from the reply, asks for the next screen, marks the session as logged in, tells
// the analytics, advertising and crash services who the player is, and calls LoginCallback last,
// when all of that is done.
void TMBNetwork::FirstLogin(const MsgPtr<M_RpyLogin>& msg) {
  const M_RpyLogin& m = *msg;
  state->FillLogin(ToLoginRecord(m));
  SetOwnPigCatState(m.PigcatState(), m.PigcatExpireTime(), m.PigcatBell());
  state->SetUnreadMailCount(m.NewMailCnt());
  state->SetUnreadVisitorBookCount(m.NewVisitorbookCnt());
  // The highest of bits 0 to 6 wins and the id is its position plus one: a ServerEvent of 5 has
  // bits 0 and 2 set and gives id 3. With none of the seven set, the id is left untouched.
  for (int bit = 6; bit >= 0; --bit) {
    if (m.ServerEvent() & (int64_t{1} << bit)) {
      state->SetAttendanceEventId(bit + 1);
      break;
    }
  }
  // An empty nickname means that the profile is still to be filled in, so the profile editor is
  // asked for instead of the game scene. The stored preferences are deleted even when there is no
  // router.
  if (m.Nickname().empty()) {
    if (router) router->evt_EditInitialUserProfile.Fire();
    TMBGlobalUtil::DeletePlayerPreferences();
  } else if (router) {
    router->evt_GameSceneRequested.Fire();
  }
  // From here on an accepted log-in reply takes the road of RestoreAfterReconnect.
  if (TMBGlobalStateMachine* flags = StateFlags()) flags->IsLoggedIn = true;
  if (platform::Analytics* analytics = platform::Analytics::Instance()) analytics->SetUserId(m.Kakaoid());
  platform::AdvertisingSdk::Class().SetUserId(m.Kakaoid());
  if (platform::Analytics* analytics = platform::Analytics::Instance()) {
    // A birth of 0 and a gender other than "M" or "W" count as not given and are not reported.
    // SetGender gets true for "M" and false for "W".
    if (m.Birth() != 0) analytics->SetAge(TMBGlobalUtil::GetAgeFromBirth(m.Birth()));
    if (m.Gender() == "M" || m.Gender() == "W") analytics->SetGender(m.Gender() == "M");
  }
  platform::CrashReport::Class().SetUserId(m.Kakaoid());
  CallLogin(static_cast<int32_t>(m.Result()), m.Aguid(), m.Kakaoid());
}

// Brings a running game back in line with the server: a changed catalogue ends it with a notice,
// otherwise the visitor book and the mail are cleared where needed, the player's record is
// restored and sessionRestore takes over the reloading.
void TMBNetwork::RestoreAfterReconnect(const MsgPtr<M_RpyLogin>& msg) {
  const M_RpyLogin& m = *msg;
  // RESULT_CACHED and RESULT_CREATED skip the catalogue and the visitor book and go straight on to
  // the mail.
  if (m.Result() == LoginResult::RESULT_SUCCESS) {
    // When this returns true the game can't go on: the popup's OK quits, and the return leaves the
    // state unrestored and LoginCallback uncalled.
    if (reloadCatalogue()) {
      NetworkService* s = Service();
      AwaitingPatchConfirmation = s != nullptr && s->UsesPortedHttps();
      if (router) {
        router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                         TMBLocalization::Get("@Patch_NeedToUpdate"), MakeOK([this] {
                                           AwaitingPatchConfirmation = false;
                                           engine::Application::Quit();
                                         }),
                                         false);
        router->evt_GlobalLoadingHide.Fire();
      }
      return;
    }
    NetworkService* s = Service();
    // MyAguid must be read before RestoreLogin below writes the reply's record; read after it,
    // another account could pass for the same one.
    const bool recent = s != nullptr && s->RecentDisconnect() && m.Aguid() == state->MyAguid();
    TMBGlobalStateMachine* flags = StateFlags();
    const bool loading = flags && flags->IsSceneLoading;
    // Three cases. In the own house after a short break the book is emptied but its window isn't
    // asked to close; in a friend's house, with no scene loading, nothing is touched; in all
    // others the window is asked to close and the book is emptied.
    if (recent && state->IsMyScene()) {
      state->ClearVisitorBook();
    } else if (recent && !loading && !state->SceneKakaoId().empty()) {
      // A friend's house stays as it is, with its visitor book.
    } else {
      if (router) router->evt_FullScreenWindowCloseRequested.Fire(kVisitorBookWindow);
      state->ClearVisitorBook();
    }
  }
  // The window is asked to close before its mail is cleared, so it isn't left open over an emptied
  // list.
  if (router) router->evt_FullScreenWindowCloseRequested.Fire(kMailBoxWindow);
  state->ClearMail();
  state->RestoreLogin(ToLoginRecord(m));
  // The pig cat may have arrived, left or been completed while the connection was down.
  TakeOwnPigCatState(m);
  // True means that the reload has been taken over, and the callback is then not called from here.
  if (!sessionRestore(msg)) {
    // Nobody reloads the lists: the restore is over at once.
    engine::Log::Warning("No session restore is installed; the log-in ends the reconnect");
    CallLogin(static_cast<int32_t>(m.Result()), m.Aguid(), m.Kakaoid());
  }
}

}  // namespace tmb
