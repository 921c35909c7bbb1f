#pragma once

// The player's mail box as far as it has been loaded (mails, notices, gifts) and the scratch record of
// the user-to-user gift being sent.

#include <cstdint>
#include <string>
#include <vector>

#include "data/state/records.h"
#include "engine/component.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBMailProperty {
 public:
  static inline const std::string StateNew = "N", StateRead = "R", StateDelete = "D";
  int64_t mguid = 0;
  // `message` is the body as shown (formed from the tables, player text escaped); `text` the
  // record's own, kept to form the body again.
  std::string state, message, text, fromKakaoId, fromNickName, fromURL;
  double regTime = 0;
  int32_t itemId = 0;
  int32_t cashShopId = 0;
  bool isNotice = false;
  void SetReadState() { state = StateRead; }
  bool IsNew() const { return state == StateNew; }
  bool IsRead() const { return state == StateRead; }
  bool IsDeleted() const { return state == StateDelete; }
  // Written by a player, not by one of the game's own senders.
  bool FromPlayer() const;
};

// Whether a sender id names a player rather than one of the game's own senders ("ADMIN", "U2U_GIFT"
// and the like, or none).
bool IsPlayerSender(const std::string& kakaoId);

class TMBGiftProperty {
 public:
  static inline const std::string StateNew = "N", StateOpen = "O", StateDelete = "D", StateStarterPack = "S";
  explicit TMBGiftProperty(const TMBGiftRecord& r) : gguid(r.gguid) { Fill(r); }
  // The record's fields over the held ones: a field it leaves out keeps its value.
  void Fill(const TMBGiftRecord& r);
  bool IsNew() const { return state == StateNew; }
  bool IsOpened() const { return state == StateOpen; }
  bool IsDeleted() const { return state == StateDelete; }
  bool IsExpired() const;
  // A deleted gift the list still names is gone: nothing of it can be opened.
  bool IsOpenGiftAvailable() const { return !IsExpired() && !IsOpened() && !IsDeleted(); }
  void SetOpened() { state = StateOpen; }

  int64_t gguid = 0;
  std::string state;
  int32_t money = 0, cash = 0, bell = 0, heart = 0;
  int32_t itemid = 0, cnt = 0, cashshopid = 0;
  std::string message, from_kakaoid, from_nickname, from_url;
  double expire_time = 0;
  double reg_time = 0;
};

class TMBGlobalMailContainer : public engine::ComponentOf<TMBGlobalMailContainer> {
 public:
  void Awake() override;

  const std::vector<TMBMailProperty>& Mails() const { return _mails; }
  const std::vector<TMBMailProperty>& Notices() const { return _notices; }
  const std::vector<TMBGiftProperty>& Gifts() const { return _gifts; }

  void AddMails(const std::vector<TMBMailRecord>& page);
  void AddNotices(const std::vector<TMBMailRecord>& page, bool isNtf);
  void AddMail(const TMBMailRecord& mail);
  void AddNotice(const TMBMailRecord& mail);
  // The held entries of the records' ids take what the records carry; an empty state or sender
  // keeps the held one.
  void UpdateMail(const std::vector<TMBMailRecord>& mails);
  void UpdateNotice(const std::vector<TMBMailRecord>& notices);
  void SetUnreadMailCount(int32_t count) { SetUnreadMail(count); }
  int32_t UnreadMailCount() const { return _unreadMailCount; }
  int32_t UnreadNoticeCount() const { return _unreadNoticeCount; }
  void SetUnreadMail(int32_t count);
  void SetUnreadNotice(int32_t count);
  int64_t GetLowestMailGuid() const;
  int64_t GetLowestNoticeGuid() const;
  std::string CreateMessageBody(const TMBMailRecord* mail) const;
  void UpdateContents();
  void Clear();

  // A gift of the page held already takes what its record carries.
  void AddGifts(const std::vector<TMBGiftRecord>& page);
  void AddGift(const TMBGiftRecord& gift);
  void DeleteGift(int64_t gguid);
  void OpenGift(int64_t gguid);
  void SortGift();
  int32_t UnOpenedGiftCount() const;
  int64_t GetLowestGiftGuid() const;

  bool NoMoreMail = false, NoMoreNotice = false, NoMoreGift = false;

 private:
  bool Store(std::vector<TMBMailProperty>& list, const TMBMailRecord& r, bool notice);
  void Apply(std::vector<TMBMailProperty>& list, const std::vector<TMBMailRecord>& records);
  void Recount(const std::vector<TMBMailProperty>& list);

  std::vector<TMBMailProperty> _mails, _notices;
  std::vector<TMBGiftProperty> _gifts;
  int32_t _unreadMailCount = 0;
  int32_t _unreadNoticeCount = 0;
  TMBGlobalEventRouter* router = nullptr;
};

class TMBGlobalU2UGiftContainer : public engine::ComponentOf<TMBGlobalU2UGiftContainer> {
 public:
  std::string RecipientKakaoId;
  int32_t CashShopId = 0;
  std::string ProductId;
  std::string Message;
  std::string RecipientNickname() const;
  void Clear() {
    RecipientKakaoId.clear();
    CashShopId = 0;
    ProductId.clear();
    Message.clear();
  }
};

}  // namespace tmb
