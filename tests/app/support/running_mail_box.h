#pragma once
// What the running tests of the mail box, its gifts and the prizes that may reach the cat storage
// share: the box's lists and window, the way in through the global menu, the notice on screen, a tap
// on a window's button, and the cats the game server was asked to store.

#include <cstdint>
#include <string>
#include <vector>

#include "features/mail/mail_box_window.h"

namespace tmb {
class TMBGlobalMailContainer;
class TMBUIWindowNotify;
}  // namespace tmb

namespace tmb::app {
class LocalPeers;
}  // namespace tmb::app

namespace tmb::app::testing {

class RunningDriver;

// The player's letters, notices and gifts as the client holds them.
TMBGlobalMailContainer* MailBoxLists();
// The mail box while it is the open full-screen window.
TMBUIFSWindowMailBox* OpenMailBoxWindow();
// The row of a letter, notice or gift in the open box; none while it does not show.
TMBUIFSWindowMailBox::MessageRow* MailBoxRowOf(TMBUIFSWindowMailBox::Tab tab, int64_t id);
// The two steps that open the global menu and press its Mail button.
void AddMailButtonSteps(RunningDriver& run);
// The notice on screen, which opens over whatever else shows, until it begins to close.
TMBUIWindowNotify* NoticeOnScreen();
// A message as the player reads it, whatever lines and line spacing the notice gave it.
std::string ReadAsPlayer(const std::string& text);
// The cats the game server was asked to take into storage, in order.
std::vector<int64_t> CatsSentToStorage(LocalPeers& peers);

}  // namespace tmb::app::testing
