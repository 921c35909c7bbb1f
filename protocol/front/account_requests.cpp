// Account deletion and the event push notices.

#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/options.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/settings.h"
#include "enums/common.tmb.h"
#include "protocol/front/network.h"
#include "protocol/profile.tmb.h"

namespace tmb {

void TMBNetwork::ReqDeleteMe() {
  std::string kakaoid;
  if (KAKAOID)
    kakaoid = *KAKAOID;
  else if (!USERID.empty())
    kakaoid = USERID;
  else
    kakaoid = SavedUserId();
  Send(msgid::M_ReqDeleteMe, *M_ReqDeleteMe::CreateBuilder().SetKakaoid(kakaoid).Build());
}

void TMBNetwork::ForgetAccount() {
  engine::Settings& s = engine::Settings::Game();
  for (const char* key : {"USERID", "AGUID", "accessTokenKey"}) s.DeleteKey(key);
  s.Save();
  TMBGlobalUtil::DeletePlayerPreferences();
  clearAccountCredentials();
  USERID.clear();
  KAKAOID.reset();
  AGUID = 0;
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyDeleteMe>& msg) {
  if (msg->Result() != M_RpyDeleteMe::Types::Result::RESULT_SUCCESS) return;
  // The account is gone on the server: nothing of it may outlive the popup on this device.
  ForgetAccount();
  if (router) {
    router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                     TMBLocalization::Get("@DeleteAccountDoneMessage"),
                                     MakeOK([] { engine::Application::Quit(); }), true);
  }
}

void TMBNetwork::ReqUpdatePushFlag(int32_t flag) {
  Send(msgid::M_ReqUpdatePushFlag, *M_ReqUpdatePushFlag::CreateBuilder().SetFlag(flag).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdatePushFlag>& msg) {
  // A success without the flag tells nothing of it: read as 0 it would turn the notices off.
  if (msg->Result() != M_RpyUpdatePushFlag::Types::Result::RESULT_SUCCESS || !msg->HasFlag()) return;
  // The option follows the flag the server holds. Its change asks the server again, but that request
  // is held back: this reply's pair is cleared only once its handler has returned.
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (TMBGlobalOptions* options = b ? b->Options() : nullptr)
    options->SetItem(TMBGlobalOptions_Types::UseNotiEvent, msg->Flag() == PUSH_FLAG_ENABLED);
}

}  // namespace tmb
