/*
 * Keeps the player's letters and notices, and the letters the player sends, in memory. Letters and
 * notices are two maps by id that share the same paging, checking and record code; sent letters go
 * to a separate box for each recipient. The public methods lock one mutex, and the helpers work on
 * maps whose lock the caller already holds. InstallMailRules ties five requests to these methods,
 * while Deliver and DeliverNotice store an entry and return the frame that announces it.
 */
#include "tools/game_server/mail_rules.h"

#include <algorithm>
#include <set>
#include <utility>

#include "enums/common.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"

namespace tmb::loopback {

namespace {

// Counts UTF-8 characters rather than bytes by skipping continuation bytes, whose top two bits are
// 10. The two bytes C3 A9 of "é" count as 1, so the letter limit is the same for any script.
size_t CodePoints(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

MsgPtr<Mail> RecordOf(const MailRules::Letter& l) {
  return Mail::CreateBuilder()
      .SetMguid(l.mguid)
      .SetState(l.state)
      .SetMessage(l.message)
      .SetItemid(l.itemId)
      .SetCashshopid(l.cashShopId)
      .SetFromKakaoid(l.fromKakaoid)
      .SetFromNickname(l.fromNickname)
      .SetFromUrl(l.fromUrl)
      .SetRegTime(l.regTime)
      .Build();
}

// The page below `mguid` (from the newest for 0), deleted ones left out.
template <class Add>
void PageOf(const std::map<int64_t, MailRules::Letter>& held, int64_t mguid, Add add) {
  size_t n = 0;
  // Ids serve as age: the walk goes from the highest down. With 5, 4 and 3 held, a request naming
  // 4 gets 3, so a client passes the last id it received to get the next page. Deleted entries do
  // not use up room on the page.
  for (auto it = held.rbegin(); it != held.rend() && n < MailRules::Page; ++it) {
    if (mguid != 0 && it->first >= mguid) continue;
    if (it->second.state == "D") continue;
    add(RecordOf(it->second));
    ++n;
  }
}

// The result of a state change: every record names a held id and a state a player may set; a
// deleted one stays deleted, also when an earlier record of the same change deletes it.
template <class Result, class List>
Result Check(const std::map<int64_t, MailRules::Letter>& held, const List& records) {
  // Checks the whole list without changing anything, so that one bad record refuses the change
  // entirely. For a held letter 7, "R" then "D" passes, but "D" then "R", or "D" twice, is an
  // invalid state.
  if (records.empty()) return Result::RESULT_FAIL_INVALID_MAIL;
  std::set<int64_t> deleted;
  for (const auto& r : records) {
    auto it = held.find(r->Mguid());
    if (it == held.end()) return Result::RESULT_FAIL_INVALID_MAIL;
    if (r->State() != "R" && r->State() != "D") return Result::RESULT_FAIL_INVALID_STATE;
    if (it->second.state == "D" || deleted.count(r->Mguid())) return Result::RESULT_FAIL_INVALID_STATE;
    if (r->State() == "D") deleted.insert(r->Mguid());
  }
  return Result::RESULT_SUCCESS;
}

}  // namespace

MailRules::MailRules(std::string playerNickname, std::set<std::string> mutualFriends)
    : playerNickname_(std::move(playerNickname)), mutual_(std::move(mutualFriends)) {}

void MailRules::SetPlayer(std::string kakaoid) {
  std::lock_guard lock(mutex_);
  player_ = std::move(kakaoid);
}

// Once set, the function decides in place of the fixed list of friends; an empty one brings the
// list back. Send calls it with the mutex held, so it must not call into MailRules.
void MailRules::SetMutualCheck(std::function<bool(const std::string&)> isMutual) {
  std::lock_guard lock(mutex_);
  isMutual_ = std::move(isMutual);
}

void MailRules::SetLetters(std::vector<Letter> letters) {
  std::lock_guard lock(mutex_);
  letters_.clear();
  // Where two letters carry the same id, the later one stays.
  for (auto& l : letters) letters_[l.mguid] = std::move(l);
}

void MailRules::SetNotices(std::vector<Letter> notices) {
  std::lock_guard lock(mutex_);
  notices_.clear();
  for (auto& n : notices) notices_[n.mguid] = std::move(n);
}

MsgPtr<M_RpyGetMaillist> MailRules::LetterPage(const M_ReqGetMaillist& req) const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetMaillist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  // An empty page is answered with the same result as a full one.
  PageOf(letters_, req.Mguid(), [&](const MsgPtr<Mail>& m) { b.AddMail(m); });
  return b.Build();
}

MsgPtr<M_RpyGetNoticelist> MailRules::NoticePage(const M_ReqGetNoticelist& req) const {
  std::lock_guard lock(mutex_);
  auto b = M_RpyGetNoticelist::CreateBuilder();
  b.SetResult(GlobalResult::RESULT_GET_START);
  PageOf(notices_, req.Mguid(), [&](const MsgPtr<Mail>& m) { b.AddNotice(m); });
  return b.Build();
}

MsgPtr<M_RpyUpdateMail> MailRules::UpdateLetters(const M_ReqUpdateMail& req) {
  using R = M_RpyUpdateMail::Types::Result;
  std::lock_guard lock(mutex_);
  auto b = M_RpyUpdateMail::CreateBuilder();
  const R result = Check<R>(letters_, req.MailList());
  b.SetResult(result);
  if (result != R::RESULT_SUCCESS) return b.Build();
  for (const auto& r : req.MailList()) {
    // Check has found every id, so the lookup by brackets cannot insert an empty letter. A deleted
    // letter stays in the map with state "D"; that is how a later change to it is recognised and
    // refused.
    Letter& l = letters_[r->Mguid()];
    l.state = r->State();
    b.AddMail(Mail::CreateBuilder().SetMguid(l.mguid).SetState(l.state).Build());
  }
  return b.Build();
}

MsgPtr<M_RpyUpdateNotice> MailRules::UpdateNotices(const M_ReqUpdateNotice& req) {
  using R = M_RpyUpdateNotice::Types::Result;
  std::lock_guard lock(mutex_);
  auto b = M_RpyUpdateNotice::CreateBuilder();
  const R result = Check<R>(notices_, req.NoticeList());
  b.SetResult(result);
  if (result != R::RESULT_SUCCESS) return b.Build();
  for (const auto& r : req.NoticeList()) {
    Letter& n = notices_[r->Mguid()];
    n.state = r->State();
    // The reply repeats only id and state, one record for each in the request, even where an id
    // comes twice.
    b.AddNotice(Mail::CreateBuilder().SetMguid(n.mguid).SetState(n.state).Build());
  }
  return b.Build();
}

MsgPtr<M_RpySendMail> MailRules::Send(const M_ReqSendMail& req, double now) {
  using R = M_RpySendMail::Types::Result;
  std::lock_guard lock(mutex_);
  auto b = M_RpySendMail::CreateBuilder();
  b.SetMailtype(req.Mailtype());
  // A follow dropped since the start ends the writing, and one taken up opens it.
  const bool mutual = isMutual_ ? isMutual_(req.Kakaoid()) : mutual_.count(req.Kakaoid()) > 0;
  // The recipient is checked before the content, so a bad letter to someone who is not a mutual
  // friend reports the recipient.
  if (!mutual) return b.SetResult(R::RESULT_FAIL_INVALID_KAKAOID).Build();
  if (req.Mailtype() != "N" || req.Message().empty() || CodePoints(req.Message()) > MaxLetterLength)
    return b.SetResult(R::RESULT_FAIL_INVALID_ARGUMENT).Build();
  // The letter goes to the recipient's box only and does not appear among the player's own
  // letters.
  boxes_[req.Kakaoid()].push_back(
      Letter{nextMguid_++, "N", req.Message(), player_, playerNickname_, "", 0, 0, now});
  return b.SetResult(R::RESULT_SUCCESS).Build();
}

GameFrame MailRules::Deliver(Letter letter) {
  std::lock_guard lock(mutex_);
  // Id 0 asks for the next number from the counter that sent letters and notices use too. Any
  // other id is kept, and replaces a letter already held under it.
  if (letter.mguid == 0) letter.mguid = nextMguid_++;
  letters_[letter.mguid] = letter;
  return GameFrame::Of(*M_NtfRecvMail::CreateBuilder().SetMail(RecordOf(letter)).Build());
}

GameFrame MailRules::DeliverNotice(Letter notice) {
  std::lock_guard lock(mutex_);
  if (notice.mguid == 0) notice.mguid = nextMguid_++;
  notices_[notice.mguid] = notice;
  // Only builds the announcement; passing it on to the client is left to the caller.
  return GameFrame::Of(*M_NtfRecvNotice::CreateBuilder().AddNotice(RecordOf(notice)).Build());
}

namespace {
// Deleted entries are included, unlike in the pages a client gets.
std::vector<MailRules::Letter> Newest(const std::map<int64_t, MailRules::Letter>& held) {
  std::vector<MailRules::Letter> out;
  for (auto it = held.rbegin(); it != held.rend(); ++it) out.push_back(it->second);
  return out;
}
}  // namespace

std::vector<MailRules::Letter> MailRules::Letters() const {
  std::lock_guard lock(mutex_);
  return Newest(letters_);
}

std::vector<MailRules::Letter> MailRules::Notices() const {
  std::lock_guard lock(mutex_);
  return Newest(notices_);
}

// Oldest first, in the order sent, and empty for someone never written to.
std::vector<MailRules::Letter> MailRules::Box(const std::string& kakaoid) const {
  std::lock_guard lock(mutex_);
  auto it = boxes_.find(kakaoid);
  return it == boxes_.end() ? std::vector<Letter>{} : it->second;
}

void InstallMailRules(GameServer& server, const std::shared_ptr<MailRules>& mail,
                      std::function<double()> now) {
  auto reply = [](const auto& m) { return GameAnswer{{GameFrame::Of(*m)}}; };
  server.On(msgid::M_ReqGetMaillist, [mail, reply](const GameRequest& r) {
    return reply(mail->LetterPage(*r.As<M_ReqGetMaillist>()));
  });
  server.On(msgid::M_ReqUpdateMail, [mail, reply](const GameRequest& r) {
    return reply(mail->UpdateLetters(*r.As<M_ReqUpdateMail>()));
  });
  server.On(msgid::M_ReqSendMail, [mail, reply, now](const GameRequest& r) {
    // Without a clock the letter is stamped 0. The clock is asked before Send takes its lock.
    return reply(mail->Send(*r.As<M_ReqSendMail>(), now ? now() : 0));
  });
  server.On(msgid::M_ReqGetNoticelist, [mail, reply](const GameRequest& r) {
    return reply(mail->NoticePage(*r.As<M_ReqGetNoticelist>()));
  });
  server.On(msgid::M_ReqUpdateNotice, [mail, reply](const GameRequest& r) {
    return reply(mail->UpdateNotices(*r.As<M_ReqUpdateNotice>()));
  });
}

}  // namespace tmb::loopback
