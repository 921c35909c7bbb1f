/*
 * Holds the mails, notices and gifts loaded so far, and the unread counts shown for the first two.
 * Mails and notices enter through Store, which drops doubles and builds the body to show, and
 * Recount then refreshes the unread number of the list that changed. Later records for letters
 * already held go through Apply, matched by mguid. Gifts take a path of their own: each add,
 * delete or open ends in SortGift, so the list is in display order afterwards. UpdateContents
 * rebuilds the bodies from the stored fields.
 */
#include "data/state/mail_container.h"

#include <algorithm>
#include <iterator>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "engine/base/text.h"

namespace tmb {

// A field the record leaves out keeps its present value, so a partial record can be laid over a
// gift already held.
void TMBGiftProperty::Fill(const TMBGiftRecord& r) {
  if (r.state) state = *r.state;
  if (r.money) money = *r.money;
  if (r.cash) cash = *r.cash;
  if (r.bell) bell = *r.bell;
  if (r.heart) heart = *r.heart;
  if (r.itemid) itemid = *r.itemid;
  if (r.cnt) cnt = *r.cnt;
  if (r.cashshopid) cashshopid = *r.cashshopid;
  if (r.message) message = *r.message;
  if (r.from_kakaoid) from_kakaoid = *r.from_kakaoid;
  if (r.from_nickname) from_nickname = *r.from_nickname;
  if (r.from_url) from_url = *r.from_url;
  if (r.expire_time) expire_time = *r.expire_time;
  if (r.reg_time) reg_time = *r.reg_time;
}

bool TMBGiftProperty::IsExpired() const {
  // An expire_time of 0 means no end, so such a gift never counts as expired.
  return expire_time != 0 && state::CoolTime(expire_time) <= 0;
}

// Any non-empty id outside the list counts as a player, and the match is exact, so "admin" would
// be one. A new sender of the game's own must be added here, else CreateMessageBody escapes its
// text and its colours show as raw markup.
bool IsPlayerSender(const std::string& kakaoId) {
  static const char* const kGameSenders[] = {
      "ADMIN",    "COUPON",    "EVENT", "MAINTENANCE", "INVITE_FRIEND", "NOTICE", "LUCKYBOX_OVER_INVEN",
      "U2U_GIFT", "CAT_REWARD"};
  if (kakaoId.empty()) return false;
  return std::none_of(std::begin(kGameSenders), std::end(kGameSenders),
                      [&](const char* s) { return kakaoId == s; });
}

bool TMBMailProperty::FromPlayer() const {
  return IsPlayerSender(fromKakaoId);
}

void TMBGlobalMailContainer::Awake() {
  router = GlobalRouter();
}

bool TMBGlobalMailContainer::Store(std::vector<TMBMailProperty>& list, const TMBMailRecord& r, bool notice) {
  // Without its id no request could name it, and as the lowest id it would page from the newest again.
  if (r.mguid == 0) return false;
  for (const auto& m : list)
    if (m.mguid == r.mguid) return false;
  TMBMailProperty m;
  m.mguid = r.mguid;
  m.state = r.state;
  m.fromKakaoId = r.from_kakaoid;
  m.fromNickName = r.from_nickname;
  m.fromURL = r.from_url;
  m.regTime = r.reg_time;
  m.itemId = r.itemid;
  m.cashShopId = r.cashshopid;
  // The raw text is kept beside the finished body because UpdateContents needs it to build the
  // body again.
  m.text = r.message;
  m.message = CreateMessageBody(&r);
  m.isNotice = notice;
  list.push_back(std::move(m));
  return true;
}

void TMBGlobalMailContainer::Recount(const std::vector<TMBMailProperty>& list) {
  // Only the list that changed: the other's count may still be the log-in's, for pages not loaded.
  const auto unread =
      static_cast<int32_t>(std::count_if(list.begin(), list.end(), [](const auto& m) { return m.IsNew(); }));
  // The list is told by its address, so callers must pass the member itself; a copy of the notices
  // would be counted as mail.
  if (&list == &_notices)
    SetUnreadNotice(unread);
  else
    SetUnreadMail(unread);
}

void TMBGlobalMailContainer::AddMails(const std::vector<TMBMailRecord>& page) {
  // A page of 9 or fewer, an empty one included, is taken as the last; 10 or more leave the flag
  // as it was.
  if (page.size() <= 9) NoMoreMail = true;
  for (const auto& r : page) Store(_mails, r, false);
  Recount(_mails);
  if (router) router->evt_MailListChanged.Fire();
}

void TMBGlobalMailContainer::AddNotices(const std::vector<TMBMailRecord>& page, bool isNtf) {
  // A batch marked isNtf may be short without being the last page, so it says nothing about the
  // end of the list.
  if (page.size() <= 9 && !isNtf) NoMoreNotice = true;
  for (const auto& r : page) Store(_notices, r, true);
  Recount(_notices);
  if (router) router->evt_MailListChanged.Fire();
}

void TMBGlobalMailContainer::AddMail(const TMBMailRecord& r) {
  const bool added = Store(_mails, r, false);
  Recount(_mails);
  // A single letter that was already held changes nothing in the list, so no list event is fired
  // for it.
  if (added && router) router->evt_MailListChanged.Fire();
}

void TMBGlobalMailContainer::AddNotice(const TMBMailRecord& r) {
  const bool added = Store(_notices, r, true);
  Recount(_notices);
  if (added && router) router->evt_MailListChanged.Fire();
}

void TMBGlobalMailContainer::Apply(std::vector<TMBMailProperty>& list,
                                   const std::vector<TMBMailRecord>& records) {
  for (const auto& r : records) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& m) { return m.mguid == r.mguid; });
    // A record for a letter not loaded is skipped, not added; only the Add methods bring letters
    // in.
    if (it == list.end()) continue;
    // An empty string means the record does not speak of that field, so nothing can be blanked
    // through here.
    if (!r.state.empty()) it->state = r.state;
    if (!r.from_kakaoid.empty()) it->fromKakaoId = r.from_kakaoid;
    if (!r.from_nickname.empty()) it->fromNickName = r.from_nickname;
    if (!r.from_url.empty()) it->fromURL = r.from_url;
  }
  Recount(list);
  if (router) router->evt_MailListChanged.Fire();
}

void TMBGlobalMailContainer::UpdateMail(const std::vector<TMBMailRecord>& m) {
  Apply(_mails, m);
}
void TMBGlobalMailContainer::UpdateNotice(const std::vector<TMBMailRecord>& n) {
  Apply(_notices, n);
}

void TMBGlobalMailContainer::SetUnreadMail(int32_t count) {
  // Recount runs after every change to a list, so this test keeps the event for real changes of
  // the number. Mail and notice counts share that one event.
  if (count == _unreadMailCount) return;
  _unreadMailCount = count;
  if (router) router->evt_UnreadMailCountUpdated.Fire();
}

void TMBGlobalMailContainer::SetUnreadNotice(int32_t count) {
  if (count == _unreadNoticeCount) return;
  _unreadNoticeCount = count;
  if (router) router->evt_UnreadMailCountUpdated.Fire();
}

namespace {
// An empty list gives 0, the value that pages from the newest. The whole list is searched because
// it is not in id order: letters stand as they arrived and gifts as SortGift left them.
template <class L, class G>
int64_t Lowest(const L& list, G guid) {
  if (list.empty()) return 0;
  int64_t low = guid(list.front());
  for (const auto& e : list) low = std::min(low, guid(e));
  return low;
}
// The particle depends on how the word before it ends, so it is chosen anew for each name: one
// text after a final consonant, the other without.
std::string EulReul(const std::string& name) {
  return TMBLocalization::Get(TMBGlobalUtil::HasKoreanFinalConsonant(name) ? "@KrSubjectParticle_EUL"
                                                                           : "@KrSubjectParticle_REUL");
}
}  // namespace

int64_t TMBGlobalMailContainer::GetLowestMailGuid() const {
  return Lowest(_mails, [](const TMBMailProperty& m) { return m.mguid; });
}
int64_t TMBGlobalMailContainer::GetLowestNoticeGuid() const {
  return Lowest(_notices, [](const TMBMailProperty& m) { return m.mguid; });
}
int64_t TMBGlobalMailContainer::GetLowestGiftGuid() const {
  return Lowest(_gifts, [](const TMBGiftProperty& g) { return g.gguid; });
}

// The first case that fits decides the body: cat reward, item, plain text, period product, then
// gift between players. A null mail gives an empty body, as do a period message of the wrong shape
// and an unknown cash shop id.
std::string TMBGlobalMailContainer::CreateMessageBody(const TMBMailRecord* mail) const {
  if (!mail) return {};
  const auto& tables = state::Tables();
  // An item the tables lack gives an empty name, so the letter still gets its sentence.
  auto productName = [&](int32_t itemId) {
    const TMBItemMetaDataBase* row = tables.itemMetaData().GetData(itemId);
    return row ? row->name : std::string();
  };
  // This case must come before the item test: a cat reward also carries an item id and would
  // otherwise get the bistro text. Here from_nickname holds the cat's number, not a name.
  if (mail->from_kakaoid == "CAT_REWARD") {
    std::string catName;
    // Only a whole number names a cat kind; anything else goes without a name.
    const int32_t catId = base::ParseWhole<int32_t>(mail->from_nickname).value_or(0);
    TMBGameContextBinder* context = TMBGameContextBinder::instance();
    // Without the containers, or when no such cat is owned, the name stays empty and the letter is
    // still built.
    if (context && context->catContainer()) {
      if (auto cat = context->catContainer()->GetCatProperty(
              [catId](const TMBCatProperty& c) { return c.catId == catId; }))
        catName = cat->Name();
    }
    const std::string product = productName(mail->itemid);
    // The particle follows the name as written; the name itself shows as written.
    const std::string particle = TMBGlobalUtil::AddKoreanIKA(catName).substr(catName.size());
    // The name is escaped only now, after the particle was chosen and cut off by the raw name's
    // length; escaping it earlier could upset both.
    return TMBFormat(TMBLocalization::Get("@CatRewardMailFormat"), TMBMarkup::Escape(catName) + particle,
                     product, EulReul(product));
  }
  if (mail->itemid != 0) {
    const std::string product = productName(mail->itemid);
    return TMBFormat(TMBLocalization::Get("@BistroOrderMailFormat"), product, EulReul(product));
  }
  // A player's own text shows as written; the game's senders may colour theirs.
  if (mail->cashshopid == 0)
    return IsPlayerSender(mail->from_kakaoid) ? TMBMarkup::Escape(mail->message) : mail->message;
  if (tables.cashShopMetaData().IsPeriodCashShopId(mail->cashshopid)) {
    // The message must hold exactly one semicolon, with a value on each side for the format: "A;B"
    // gives A and B, while "A" and "A;B;C" give an empty body.
    const size_t semi = mail->message.find(';');
    if (semi == std::string::npos || mail->message.find(';', semi + 1) != std::string::npos) return {};
    const std::string when =
        TMBGlobalUtil::GetTime(mail->reg_time, TMBLocalization::Get("@GemFruit_NotiMailTimeFormat"));
    return TMBFormat(TMBLocalization::Get("@GemFruit_NotiMailMessage"), when, mail->message.substr(0, semi),
                     mail->message.substr(semi + 1));
  }
  const TMBCashShopData* entry = tables.cashShopMetaData().GetUsingCashShopId(mail->cashshopid);
  if (!entry) return {};
  // The nickname is escaped because it comes from the sender, while the product name comes from
  // the table. An entry without a name is shown with an empty one.
  return TMBFormat(TMBLocalization::Get("@U2UGift_SenderMailFormat"), TMBMarkup::Escape(mail->from_nickname),
                   entry->name.value_or(""), EulReul(entry->name.value_or("")));
}

void TMBGlobalMailContainer::UpdateContents() {
  for (auto* list : {&_mails, &_notices}) {
    for (auto& m : *list) {
      // The fields are filled by position, so their order must follow TMBMailRecord; most are
      // strings, and a swap could compile unnoticed. The raw m.text goes in as the message, never
      // the finished m.message, which would be formatted twice.
      TMBMailRecord r{m.mguid,   m.state,   m.text,   m.fromKakaoId, m.fromNickName,
                      m.fromURL, m.regTime, m.itemId, m.cashShopId};
      m.message = CreateMessageBody(&r);
    }
  }
}

void TMBGlobalMailContainer::Clear() {
  _mails.clear();
  _notices.clear();
  _gifts.clear();
  // A set flag says its list is loaded to the end, which no longer holds once the list is empty.
  NoMoreMail = NoMoreNotice = NoMoreGift = false;
}

void TMBGlobalMailContainer::AddGifts(const std::vector<TMBGiftRecord>& page) {
  if (page.size() <= 9) NoMoreGift = true;
  for (const auto& g : page) {
    // As with letters; opening one of id 0 would also ask for every gift at once.
    if (g.gguid == 0) continue;
    // A gift listed again (the box is listed anew after a reconnect) is as the server has it now.
    auto held = std::find_if(_gifts.begin(), _gifts.end(), [&](const auto& h) { return h.gguid == g.gguid; });
    if (held != _gifts.end())
      held->Fill(g);
    else
      _gifts.emplace_back(g);
  }
  // One sort after the whole page is enough, and it also covers held gifts whose state or time
  // Fill has changed.
  SortGift();
}

void TMBGlobalMailContainer::AddGift(const TMBGiftRecord& g) {
  // Unlike AddGifts, a gift already held is left as it is rather than filled from the new record.
  if (g.gguid != 0 &&
      std::none_of(_gifts.begin(), _gifts.end(), [&](const auto& h) { return h.gguid == g.gguid; }))
    _gifts.emplace_back(g);
  SortGift();
}

void TMBGlobalMailContainer::DeleteGift(int64_t gguid) {
  auto it = std::find_if(_gifts.begin(), _gifts.end(), [&](const auto& g) { return g.gguid == gguid; });
  if (it != _gifts.end()) _gifts.erase(it);
  SortGift();
}

// A gguid of 0 means every gift, so no real gift may have that id; AddGifts and AddGift both turn
// it away.
void TMBGlobalMailContainer::OpenGift(int64_t gguid) {
  // Opening them all leaves a deleted one deleted, else it would show again as opened.
  for (auto& g : _gifts)
    if ((gguid == 0 && !g.IsDeleted()) || g.gguid == gguid) g.SetOpened();
  // Opening can change IsOpenGiftAvailable, the first sort key, so the order has to be made again.
  SortGift();
}

void TMBGlobalMailContainer::SortGift() {
  // Gifts that can be opened come first, and each group runs from newest to oldest. Openable ones
  // with reg_time 100 and 300 and a closed one with 500 end up as 300, 100, 500. Equal times keep
  // their order, so repeated sorts do not shuffle the list.
  std::stable_sort(_gifts.begin(), _gifts.end(), [](const TMBGiftProperty& a, const TMBGiftProperty& b) {
    const bool ao = a.IsOpenGiftAvailable(), bo = b.IsOpenGiftAvailable();
    if (ao != bo) return ao;
    return a.reg_time > b.reg_time;
  });
}

int32_t TMBGlobalMailContainer::UnOpenedGiftCount() const {
  // Uses the test SortGift sorts by, not merely the opened state, so the number matches the group
  // at the head of the list.
  return static_cast<int32_t>(
      std::count_if(_gifts.begin(), _gifts.end(), [](const auto& g) { return g.IsOpenGiftAvailable(); }));
}

std::string TMBGlobalU2UGiftContainer::RecipientNickname() const {
  if (RecipientKakaoId.empty()) return {};
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  TMBGlobalUserInfo* info = binder ? binder->UserInfo() : nullptr;
  if (!info) return {};
  // The game's friends are asked first, so their nickname wins when the Kakao list holds the same
  // id. An id in neither list gives an empty name, which the caller must expect.
  if (auto f = info->MyInfo.FindFriend(RecipientKakaoId)) return f->kakaoNickName;
  for (const auto& k : info->MyInfo.KakaoFriends())
    if (k.userId == RecipientKakaoId) return k.nickname;
  return {};
}

}  // namespace tmb
