// The player's own visitor book, one page per request.

#include "enums/common.tmb.h"
#include "protocol/front/network.h"
#include "protocol/mail.tmb.h"

namespace tmb {

void TMBNetwork::ReqGetVisitorBookList(int64_t vguid) {
  Send(msgid::M_ReqGetVisitorBooklist, *M_ReqGetVisitorBooklist::CreateBuilder().SetVguid(vguid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetVisitorBooklist>& msg) {
  if (Restoring() && router) router->evt_VisitorBookListRestored.Fire();
  const GlobalResult result = msg->Result();
  if (result == GlobalResult::RESULT_SUCCESS || result == GlobalResult::RESULT_GET_START ||
      result == GlobalResult::RESULT_FAIL_NO_DATA) {
    std::vector<TMBVisitorBookRecord> page;
    page.reserve(static_cast<size_t>(msg->VisitorbookCount()));
    for (const auto& v : msg->VisitorbookList())
      page.push_back(TMBVisitorBookRecord{v->Vguid(), v->State(), v->FromUrl(), v->FromKakaoid(),
                                          v->FromNickname(), v->Message(), v->RegTime()});
    // The page asked for with no id held starts the book and brings its announcement.
    state->AddMyVisitorBookPage(page, msg->Vguid() == 0, msg->Announcement(), msg->AnnouncementTime());
  }
  if (router) router->evt_NetworkRpyGetVisitorBookList.Fire(msg.get());
}

}  // namespace tmb
