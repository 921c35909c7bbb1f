// The visitor books: the player's own and the visited friend's, one page per request, and the
// writing, pinning and deleting of comments. The visitor-book controller keeps the books current.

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
  // Only a delivered page carries comments: a refusal or an empty answer changes nothing.
  if (result == GlobalResult::RESULT_GET_START) {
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

void TMBNetwork::ReqGetFriendVisitorBookList(const std::string& kakaoid, int64_t vguid) {
  Send(msgid::M_ReqGetFriendVisitorBooklist,
       *M_ReqGetFriendVisitorBooklist::CreateBuilder().SetKakaoid(kakaoid).SetVguid(vguid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetFriendVisitorBooklist>& msg) {
  if (router) router->evt_NetworkRpyGetFriendVisitorBookList.Fire(msg.get());
}

void TMBNetwork::ReqUpdateVisitorBook(const M_ReqUpdateVisitorBook& m) {
  Send(msgid::M_ReqUpdateVisitorBook, m);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateVisitorBook>& msg) {
  if (router) router->evt_NetworkRpyUpdateVisitorBook.Fire(msg.get());
}

void TMBNetwork::ReqWriteVisitorBook(const std::string& kakaoid, const std::string& message) {
  Send(msgid::M_ReqWriteVisitorBook,
       *M_ReqWriteVisitorBook::CreateBuilder().SetKakaoid(kakaoid).SetMessage(message).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyWriteVisitorBook>& msg) {
  if (router) router->evt_NetworkRpyWriteVisitorBook.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfRecvVisitorBook>& msg) {
  if (router) router->evt_NetworkNtfRecvVisitorBook.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfDeleteVisitorBook>& msg) {
  if (router) router->evt_NetworkNtfDeleteVisitorBook.Fire(msg.get());
}

}  // namespace tmb
