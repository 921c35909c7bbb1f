/*
 * Gives the mail box tests their reads of the client's mail state, window, rows and notice, the
 * two menu steps that lead to the box, and the storage requests the local game server received.
 * Lookups go through the controllers on each call and answer null when a link of the chain is
 * absent, so a step can poll them while the screen is still building.
 */
#include "tests/app/support/running_mail_box.h"

#include <span>

#include "app/road/local_peers.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "protocol/cat.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/global_menu.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing {

TMBGlobalMailContainer* MailBoxLists() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->mailContainer() : nullptr;
}

TMBUIFSWindowMailBox* OpenMailBoxWindow() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* w = windows ? windows->ActiveWindow() : nullptr;
  return w ? w->GetComponent<TMBUIFSWindowMailBox>() : nullptr;
}

TMBUIFSWindowMailBox::MessageRow* MailBoxRowOf(TMBUIFSWindowMailBox::Tab tab, int64_t id) {
  TMBUIFSWindowMailBox* w = OpenMailBoxWindow();
  if (!w) return nullptr;
  // Rows are keyed by tab and id together, so the same id under two tabs names two different rows.
  auto it = w->displayed().find({tab, id});
  return it == w->displayed().end() ? nullptr : it->second.get();
}

void AddMailButtonSteps(RunningDriver& run) {
  run.Add("the global menu opens", [](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return ui && PressButton(ui->myBottomExpandButton.get());
  });
  run.Add("its Mail button is pressed", [](int) {
    TMBUIGlobalMenuButton* mail = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Mail);
    return mail && PressButton(&mail->object());
  });
}

TMBUIWindowNotify* NoticeOnScreen() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  engine::SceneObject* notify =
      windows ? windows->StaticInstance(TMBControllerModalWindow::Types::Notify) : nullptr;
  auto* w = notify && notify->active_in_hierarchy() ? notify->GetComponent<TMBUIWindowNotify>() : nullptr;
  // A notice that is closing, or has no confirm control, counts as no notice, so a test cannot
  // press one on its way out.
  return w && !w->Closing() && w->ConfirmControl() ? w : nullptr;
}

std::string ReadAsPlayer(const std::string& text) {
  std::string out;
  bool tag = false;
  for (char c : TMBMarkup::ToPlain(text)) {
    // The order of the three tests drops both angle brackets with what they enclose: "<b>Two
    // cats</b>" comes out as "Twocats". Expected texts must therefore be written without spaces
    // too.
    if (c == '<') tag = true;
    if (!tag && c != '\n' && c != ' ') out += c;
    if (c == '>') tag = false;
  }
  return out;
}

std::vector<int64_t> CatsSentToStorage(LocalPeers& peers) {
  std::vector<int64_t> out;
  // Repeated requests for one cat stay in the list, so a test can see a double send.
  for (const auto& body : peers.GameRequests(msgid::M_ReqInvenCat))
    out.push_back(M_ReqInvenCat::ParseFrom(std::span<const uint8_t>(body))->Cguid());
  return out;
}

}  // namespace tmb::app::testing
