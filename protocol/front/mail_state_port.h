#pragma once

// What the mail, gift and visitor-book replies write into the mail box, the gift box and the
// player's own visitor book.

#include <cstdint>
#include <string>
#include <vector>

#include "data/state/records.h"

namespace tmb {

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

  // Letters and notices. A page of 9 or fewer ends its paging (a push never does); a record whose
  // id is held is not filed again. An update changes the held ones' states and non-empty senders.
  virtual void AddMailPage(const std::vector<TMBMailRecord>&) {}
  virtual void AddMail(const TMBMailRecord&) {}
  virtual void UpdateMails(const std::vector<TMBMailRecord>&) {}
  virtual void AddNoticePage(const std::vector<TMBMailRecord>&, bool /*pushed*/) {}
  virtual void UpdateNotices(const std::vector<TMBMailRecord>&) {}

  // One page of the gift box.
  virtual void AddGiftPage(const std::vector<TMBGiftRecord>&) {}

  // A notice for the mail box; one held under the same mail guid is not added twice.
  virtual void AddMailNotice(const TMBMailRecord&) {}

  virtual ~TMBMailStatePort() = default;
};

}  // namespace tmb
