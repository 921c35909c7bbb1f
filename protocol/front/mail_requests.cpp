// Letters and notices: one page per request, state changes (read, deleted), a letter to a friend,
// and the server's pushes of new ones. The mail controller decides when to ask.

#include "protocol/front/network.h"
#include "protocol/mail.tmb.h"

namespace tmb {

namespace {

TMBMailRecord RecordOf(const Mail& m) {
  TMBMailRecord r;
  r.mguid = m.Mguid();
  r.state = m.State();
  r.message = m.Message();
  r.from_kakaoid = m.FromKakaoid();
  r.from_nickname = m.FromNickname();
  r.from_url = m.FromUrl();
  r.reg_time = m.RegTime();
  r.itemid = m.Itemid();
  r.cashshopid = m.Cashshopid();
  return r;
}

template <class List>
std::vector<TMBMailRecord> RecordsOf(const List& list) {
  std::vector<TMBMailRecord> out;
  out.reserve(list.size());
  for (const auto& m : list) out.push_back(RecordOf(*m));
  return out;
}

// Only the id and the new state go: the server keeps the rest.
template <class Builder, class Add>
bool AddChanges(Builder& b, const std::vector<TMBNetwork::MailUpdateInfo>& changes, Add add) {
  for (const auto& c : changes) add(b, Mail::CreateBuilder().SetMguid(c.mguid).SetState(c.state).Build());
  return !changes.empty();
}

}  // namespace

void TMBNetwork::ReqMailList(int64_t mguid) {
  Send(msgid::M_ReqGetMaillist, *M_ReqGetMaillist::CreateBuilder().SetMguid(mguid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetMaillist>& msg) {
  // Applied whatever the result: a failed page carries no letters and ends the paging.
  state->AddMailPage(RecordsOf(msg->MailList()));
}

void TMBNetwork::ReqUpdateMail(const std::vector<MailUpdateInfo>& changes) {
  auto b = M_ReqUpdateMail::CreateBuilder();
  if (!AddChanges(b, changes, [](auto& m, const MsgPtr<Mail>& r) { m.AddMail(r); })) return;
  Send(msgid::M_ReqUpdateMail, *b.Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateMail>& msg) {
  // A letter's state changes on the client only once the server has stored it.
  if (msg->Result() != M_RpyUpdateMail::Types::Result::RESULT_SUCCESS) return;
  state->UpdateMails(RecordsOf(msg->MailList()));
}

void TMBNetwork::ReqSendMail(const std::string& kakaoid, const std::string& message,
                             const std::string& mailtype) {
  Send(msgid::M_ReqSendMail,
       *M_ReqSendMail::CreateBuilder().SetKakaoid(kakaoid).SetMessage(message).SetMailtype(mailtype).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpySendMail>& msg) {
  // The write window closed when the letter went out: a refusal must be told, or the letter seems
  // delivered.
  if (msg->Result() != M_RpySendMail::Types::Result::RESULT_SUCCESS) {
    showErrorMessage(msgid::M_RpySendMail, static_cast<int32_t>(msg->Result()));
    return;
  }
  if (router) router->evt_MailSentSuccess.Fire(msg->Mailtype());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfRecvMail>& msg) {
  // A push without its letter files nothing (it would be held as id 0 and page wrongly after).
  if (!msg->HasMail()) return;
  state->AddMail(RecordOf(msg->Mail()));
}

void TMBNetwork::ReqNoticeList(int64_t mguid) {
  Send(msgid::M_ReqGetNoticelist, *M_ReqGetNoticelist::CreateBuilder().SetMguid(mguid).Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyGetNoticelist>& msg) {
  state->AddNoticePage(RecordsOf(msg->NoticeList()), false);
}

void TMBNetwork::ReqUpdateNotice(const std::vector<MailUpdateInfo>& changes) {
  auto b = M_ReqUpdateNotice::CreateBuilder();
  if (!AddChanges(b, changes, [](auto& m, const MsgPtr<Mail>& r) { m.AddNotice(r); })) return;
  Send(msgid::M_ReqUpdateNotice, *b.Build());
}

void TMBNetwork::OnDispatch(const MsgPtr<M_RpyUpdateNotice>& msg) {
  if (msg->Result() != M_RpyUpdateNotice::Types::Result::RESULT_SUCCESS) return;
  state->UpdateNotices(RecordsOf(msg->NoticeList()));
}

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfRecvNotice>& msg) {
  // A push never ends the paging.
  state->AddNoticePage(RecordsOf(msg->NoticeList()), true);
}

}  // namespace tmb
