// The visitor books: the player's own and the visited friend's, one page per request, and the
// writing, pinning and deleting of comments, each kept in the books as its reply or push comes. Each
// reply and push then goes on whole through its router event, whatever its result: its readers judge
// it and leave the books as they are.

#include "enums/common.tmb.h"
#include "protocol/front/network.h"
#include "protocol/mail.tmb.h"

namespace tmb {

namespace {

template <class V>
TMBVisitorBookRecord BookRecordOf(const V& v) {
  return TMBVisitorBookRecord{v.Vguid(),        v.State(),   v.FromUrl(), v.FromKakaoid(),
                              v.FromNickname(), v.Message(), v.RegTime()};
}

// A comment marked deleted is kept by the server but shown nowhere.
bool Deleted(const VisitorBook& v) {
  return v.State() == "D";
}

}  // namespace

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
    for (const auto& v : msg->VisitorbookList()) page.push_back(BookRecordOf(*v));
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
  [&] {
    if (state->IsMyScene()) return;
    if (msg->Result() != GlobalResult::RESULT_GET_START) {
      if (router) router->evt_FriendVisitorBookPageEmpty.Fire();
      return;
    }
    // A late page of a friend left behind has no book to go into.
    if (!msg->Kakaoid().empty() && msg->Kakaoid() != state->SceneKakaoId()) return;
    std::vector<TMBVisitorBookRecord> page;
    for (const auto& v : msg->VisitorbookList())
      if (!Deleted(*v)) page.push_back(BookRecordOf(*v));
    state->AddFriendVisitorBookPage(page, msg->Vguid() == 0, msg->Announcement(), msg->AnnouncementTime(),
                                    msg->VisitorbookCount() <= 9);
    if (router) router->evt_VisitorBookDataUpdated.Fire();
  }();
  if (router) router->evt_NetworkRpyGetFriendVisitorBookList.Fire(msg.get());
}

void TMBNetwork::ReqUpdateVisitorBook(const M_ReqUpdateVisitorBook& m) {
  Send(msgid::M_ReqUpdateVisitorBook, m);
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateVisitorBook>& msg) {
  [&] {
    const M_RpyUpdateVisitorBook& m = *msg;
    if (m.Result() != M_RpyUpdateVisitorBook::Types::Result::RESULT_SUCCESS) return;
    TMBVisitorBookUpdate u;
    u.pinnedVguid = m.AnnouncementVguid();
    u.readVguid = m.ReadVguid();
    u.unpinned = m.CancelAnnouncement() != 0;
    u.deletedVguid = m.DeleteVguid();
    u.deletedAll = m.Deleteall() != 0;
    u.book = m.Kakaoid();
    u.time = GetSystemTime();
    // A pinned comment the book does not hold has no text here: the first page brings the notice.
    if (!state->ApplyVisitorBookUpdate(u)) {
      if (state->IsMyScene()) {
        ReqGetVisitorBookList(0);
      } else {
        ReqGetFriendVisitorBookList(state->SceneKakaoId(), 0);
      }
    }
    if (router) router->evt_VisitorBookDataUpdated.Fire();
  }();
  if (router) router->evt_NetworkRpyUpdateVisitorBook.Fire(msg.get());
}

void TMBNetwork::ReqWriteVisitorBook(const std::string& kakaoid, const std::string& message) {
  Send(msgid::M_ReqWriteVisitorBook,
       *M_ReqWriteVisitorBook::CreateBuilder().SetKakaoid(kakaoid).SetMessage(message).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyWriteVisitorBook>& msg) {
  if (msg->Result() == M_RpyWriteVisitorBook::Types::Result::RESULT_SUCCESS) {
    // Without the comment there is nothing to file (it would stand as an empty comment of id 0); the
    // book's next page brings it.
    // Only into the book it was written in: once another house shows (the player went on before the
    // reply came), the book held is that house's, and the written one's next page brings the comment.
    const std::string& book = msg->Kakaoid();
    const bool shown =
        book.empty() || book == (state->IsMyScene() ? state->MyKakaoId() : state->SceneKakaoId());
    if (msg->HasVisitorbook() && shown) state->AddWrittenVisitorBookComment(BookRecordOf(msg->Visitorbook()));
    if (router) {
      router->evt_VisitorBookCommentWritten.Fire();
      router->evt_VisitorBookDataUpdated.Fire();
    }
  }
  if (router) router->evt_NetworkRpyWriteVisitorBook.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfRecvVisitorBook>& msg) {
  const VisitorBook& v = msg->Visitorbook();
  // A push without its comment is no new comment.
  const bool added =
      msg->HasVisitorbook() && !Deleted(v) && state->AddReceivedVisitorBookComment(BookRecordOf(v));
  if (!router) return;
  if (added && state->IsMyScene()) router->evt_VisitorBookDataUpdated.Fire();
  router->evt_NetworkNtfRecvVisitorBook.Fire(msg.get());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfDeleteVisitorBook>& msg) {
  state->RemoveMyVisitorBookComment(msg->DeleteVguid());
  if (!router) return;
  if (state->IsMyScene()) router->evt_VisitorBookDataUpdated.Fire();
  router->evt_NetworkNtfDeleteVisitorBook.Fire(msg.get());
}

}  // namespace tmb
