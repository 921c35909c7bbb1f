// The server's notice message: duplicate sessions, administrator log-outs, in-game notices and the
// server properties that carry the start-up notices.

#include <stdexcept>

#include "core/text.h"
#include "engine/application.h"
#include "engine/random.h"
#include "net/server.tmb.h"
#include "protocol/front/network.h"

namespace tmb {

namespace {

// Keeps empty parts, so "1;;x" gives three parts and an empty text gives one empty part; the
// result is never empty. The callers count the parts, so dropping empty ones would change how a
// notice line is read.
std::vector<std::string> SplitKeep(const std::string& text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    if (at == std::string::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A decimal integer, the whole text; anything else ends the notice's handling.
int32_t Decimal(const std::string& text) {
  // stoi throws when there is no number or it doesn't fit an int, but it accepts "12a" as 12;
  // comparing the used length refuses that.
  size_t used = 0;
  int value = std::stoi(text, &used, 10);
  if (used != text.size()) throw std::invalid_argument("not a decimal integer: " + text);
  return value;
}

}  // namespace

void TMBNetwork::OnDispatch(const MsgPtr<M_NtfServerMsg>& msg) {
  using Type = M_NtfServerMsg::Types::Type;
  switch (msg->Type()) {
    case Type::TYPE_SERVER_PROPERTY: {
      processServerProperty(
          std::vector<MsgPtr<ServerProperty>>(msg->PropertyList().begin(), msg->PropertyList().end()));
      break;
    }
    case Type::TYPE_DUPSESSION:
      ShowQuitPopup("@GlobalPopupTitle", TMBLocalization::Get("@NetworkError_DuplicateSession"));
      if (router) router->evt_DuplicatedSessionOccured.Fire();
      break;
    case Type::TYPE_NOTIFY:
      enqueueInGameNotice(TMBLocalization::Get("@GlobalNoticeTitle"), msg->Message());
      break;
    case Type::TYPE_LOGOUT_FROM_ADMIN:
      ShowQuitPopup("@GlobalPopupTitle", TMBLocalization::Get("@NetworkError_LogoutFromAdmin"));
      break;
    default:
      break;
  }
}

void TMBNetwork::processServerProperty(const std::vector<MsgPtr<ServerProperty>>& properties) {
  // Only a notice that reached the start-up popups counts as shown: without them a later list may
  // still show its notices.
  bool shown = false;
  // noticeShown is set only after the loop, so several notices of one list may pass, while a later
  // list shows none once one has been shown.
  for (const MsgPtr<ServerProperty>& item : properties) {
    const ServerProperty& p = *item;
    const double now = GetServerTime();
    const TMBDateTime local = GetServerDateTime();
    // The end date is excluded: a notice with ToDate 100 is still valid at 99.9 and no longer at
    // 100.
    if (!(p.FromDate() <= now && now < p.ToDate())) continue;
    bool hourFits = true;
    if (!p.FromTime().empty()) {
      const int32_t from = Decimal(p.FromTime());
      const int32_t to = Decimal(p.ToTime());
      // Both hours belong to the range: from 9 to 18 still fits at 18:59. An empty FromTime sets
      // no limit.
      hourFits = from <= local.Hour() && local.Hour() <= to;
    }
    if (!p.WeekTime().empty()) {
      // WeekTime is a set of digits: "135" lets days 1, 3 and 5 through, and an empty one lets
      // every day through.
      const char day = static_cast<char>('0' + local.DayOfWeek());
      if (p.WeekTime().find(day) == std::string::npos) continue;
    }
    if (!hourFits || noticeShown) continue;
    if (p.Key() == "NOTICE") {
      const std::vector<std::string> lines = SplitKeep(p.Value(), '\n');
      bool wellFormed = true;
      for (const std::string& line : lines) {
        // A single line without exactly three parts makes the whole value one plain text, shown as
        // it stands.
        if (SplitKeep(line, ';').size() != 3) {
          wellFormed = false;
          break;
        }
      }
      if (wellFormed) {
        // The call stands left of the || so that it runs even when an earlier notice was already
        // shown.
        shown = _addRandomNoticePopup(p.Seqid(), lines, false) || shown;
      } else if (addStringPopup(p.Seqid(), p.Value())) {
        shown = true;
      }
    } else if (p.Key() == "INOTICE") {
      shown = _addRandomNoticePopup(p.Seqid(), SplitKeep(p.Value(), '\n'), true) || shown;
    }
  }
  if (shown) noticeShown = true;
}

// Draws one of the lines that fit the player's level and hands it to the popup queue as an image
// or a text. False means that nothing was added, and the caller then doesn't count the notice as
// shown.
bool TMBNetwork::_addRandomNoticePopup(int32_t seqid, const std::vector<std::string>& values,
                                       bool isImagePopup) {
  const int32_t level = state->DisplayLevel();
  std::vector<std::string> candidates;
  for (const std::string& line : values) {
    const std::vector<std::string> parts = SplitKeep(line, ';');
    if (parts.size() == 1) {
      candidates.push_back(line);
    } else if (parts.size() == 3) {
      // Both levels belong to the range: "1;10;Hello" is a candidate at level 10 and not at 11. A
      // line of one part fits every level, and other part counts are passed over.
      if (Decimal(parts[0]) <= level && level <= Decimal(parts[1])) candidates.push_back(parts[2]);
    }
  }
  if (candidates.empty()) return false;
  // The list isn't empty here, so there is an entry to draw.
  const std::string& pick =
      candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
  return isImagePopup ? addImagePopup(seqid, pick) : addStringPopup(seqid, pick);
}

}  // namespace tmb
