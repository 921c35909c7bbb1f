#pragma once
// The loopback game server's letters and notices: the player's box read page by page (ten a page,
// newest first, below the lowest id the client holds); a state change only for letters or notices of
// the player's, to read or deleted; a letter only to a mutual friend, with a text of 1 to 120
// characters, filed in that friend's box. The operators' steps push a new letter or notice.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "net/message.h"
#include "tools/game_server/game_server.h"

namespace tmb {
class M_ReqGetMaillist;
class M_RpyGetMaillist;
class M_ReqUpdateMail;
class M_RpyUpdateMail;
class M_ReqSendMail;
class M_RpySendMail;
class M_ReqGetNoticelist;
class M_RpyGetNoticelist;
class M_ReqUpdateNotice;
class M_RpyUpdateNotice;
}  // namespace tmb

namespace tmb::loopback {

class MailRules {
 public:
  struct Letter {
    int64_t mguid = 0;
    std::string state;  // "N" new, "R" read, "D" deleted
    std::string message, fromKakaoid, fromNickname, fromUrl;
    int32_t itemId = 0, cashShopId = 0;
    double regTime = 0;
  };
  static constexpr size_t Page = 10;
  static constexpr size_t MaxLetterLength = 120;  // characters

  // `mutualFriends`: the ids the player may write to; the player signs letters with the nickname.
  MailRules(std::string playerNickname, std::set<std::string> mutualFriends);
  void SetPlayer(std::string kakaoid);
  // Who the player and a friend follow each other now, in place of the ids given at the start.
  void SetMutualCheck(std::function<bool(const std::string&)> isMutual);
  void SetLetters(std::vector<Letter> letters);
  void SetNotices(std::vector<Letter> notices);

  MsgPtr<M_RpyGetMaillist> LetterPage(const M_ReqGetMaillist& req) const;
  MsgPtr<M_RpyUpdateMail> UpdateLetters(const M_ReqUpdateMail& req);
  MsgPtr<M_RpySendMail> Send(const M_ReqSendMail& req, double now);
  MsgPtr<M_RpyGetNoticelist> NoticePage(const M_ReqGetNoticelist& req) const;
  MsgPtr<M_RpyUpdateNotice> UpdateNotices(const M_ReqUpdateNotice& req);

  // A new letter or notice into the player's box, and its push (907 or 894).
  GameFrame Deliver(Letter letter);
  GameFrame DeliverNotice(Letter notice);

  // The player's letters or notices as held, highest id first (deleted ones included).
  std::vector<Letter> Letters() const;
  std::vector<Letter> Notices() const;
  // The letters filed in a friend's box, in the order they came.
  std::vector<Letter> Box(const std::string& kakaoid) const;

 private:
  mutable std::mutex mutex_;
  std::string player_, playerNickname_;
  std::set<std::string> mutual_;
  std::function<bool(const std::string&)> isMutual_;
  std::map<int64_t, Letter> letters_, notices_;
  std::map<std::string, std::vector<Letter>> boxes_;
  int64_t nextMguid_ = 9001;
};

// Answers 901, 903, 905, 890 and 892 on `server` by these rules.
void InstallMailRules(GameServer& server, const std::shared_ptr<MailRules>& mail,
                      std::function<double()> now);

}  // namespace tmb::loopback
