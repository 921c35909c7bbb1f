#pragma once

// What the mail, gift and visitor-book replies write into the mail box, the gift box and the
// player's own visitor book.

#include <cstdint>
#include <string>
#include <vector>

#include "data/state/records.h"

namespace tmb {

// What a visitor-book update reply changed in the book on screen.
struct TMBVisitorBookUpdate {
  int64_t pinnedVguid = 0;   // the comment pinned as the announcement
  int64_t readVguid = 0;     // a comment of the own book marked read
  bool unpinned = false;     // the announcement taken down
  int64_t deletedVguid = 0;  // a comment taken out
  bool deletedAll = false;
  std::string book;  // whose book the reply names; none read as the own book, the only one cleared
  double time = 0;   // when the pin was made (the device's time)
};

class TMBMailStatePort {
 public:
  // Unread counts the log-in brings, and the boxes emptied.
  virtual void SetUnreadMailCount(int32_t) {}
  virtual void ClearMail() {}
  virtual void SetUnreadVisitorBookCount(int32_t) {}
  virtual void ClearVisitorBook() {}

  // A gift into the gift box; one whose id is held is not added twice.
  virtual void AddGift(const TMBGiftRecord&) {}

  // One page of the player's own visitor book; the page that starts the book carries the
  // announcement (text and time).
  virtual void AddMyVisitorBookPage(const std::vector<TMBVisitorBookRecord>&, bool /*startsBook*/,
                                    const std::string& /*announcement*/, double /*announcementTime*/) {}

  // One page of the visited friend's visitor book, without the deleted comments; `ends` when it ends
  // the paging.
  virtual void AddFriendVisitorBookPage(const std::vector<TMBVisitorBookRecord>&, bool /*startsBook*/,
                                        const std::string& /*announcement*/, double /*announcementTime*/,
                                        bool /*ends*/) {}
  // The comment the player wrote, into the book of the house on screen.
  virtual void AddWrittenVisitorBookComment(const TMBVisitorBookRecord&) {}
  // A comment pushed into the player's own book, counted unread; false when the book held it already.
  virtual bool AddReceivedVisitorBookComment(const TMBVisitorBookRecord&) { return false; }
  virtual void RemoveMyVisitorBookComment(int64_t /*vguid*/) {}
  // False when the pinned comment is not in the book (its text comes with the book's first page).
  virtual bool ApplyVisitorBookUpdate(const TMBVisitorBookUpdate&) { return true; }

  // Letters and notices. A page of 9 or fewer ends its paging (a push never does); a record whose
  // id is held is not filed again. An update changes the held ones' states and non-empty senders.
  virtual void AddMailPage(const std::vector<TMBMailRecord>&) {}
  virtual void AddMail(const TMBMailRecord&) {}
  virtual void UpdateMails(const std::vector<TMBMailRecord>&) {}
  virtual void AddNoticePage(const std::vector<TMBMailRecord>&, bool /*pushed*/) {}
  virtual void UpdateNotices(const std::vector<TMBMailRecord>&) {}

  // One page of the gift box.
  virtual void AddGiftPage(const std::vector<TMBGiftRecord>&) {}
  // Gifts the player deleted leave the gift box.
  virtual void DeleteGifts(const std::vector<int64_t>& /*gguids*/) {}

  // A notice for the mail box; one held under the same mail guid is not added twice.
  virtual void AddMailNotice(const TMBMailRecord&) {}

  virtual ~TMBMailStatePort() = default;
};

}  // namespace tmb
