// The player's letters in the running client against the loopback game server, through the interface
// kit's buttons: the Mail button of the global menu asks for the first pages of letters and notices
// and opens the box on the server's newest ten, the names written in markup shown as typed; the list
// pulled past its end asks for the next page below the lowest id held; two new letters opened at once
// both reach the server as read and the unread count drops on the replies; three rows ticked and
// deleted go as one request.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/mail/mail_box_window.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/running_client.h"
#include "tests/app/running_driver.h"
#include "ui/hud/global_menu.h"
#include "ui/windows/full_screen_window.h"

namespace tmb::app::testing {
namespace mail_run {

TMBGlobalMailContainer* Box() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->mailContainer() : nullptr;
}

TMBMailProperty* Held(int64_t mguid) {
  TMBGlobalMailContainer* box = Box();
  if (!box) return nullptr;
  for (const auto& m : box->Mails())
    if (m.mguid == mguid) return const_cast<TMBMailProperty*>(&m);
  return nullptr;
}

// Every (mguid, state) the server received in letter state changes, request by request.
std::vector<std::vector<std::pair<int64_t, std::string>>> Changes(LocalPeers& peers) {
  std::vector<std::vector<std::pair<int64_t, std::string>>> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqUpdateMail)) {
    auto req = M_ReqUpdateMail::ParseFrom(std::span<const uint8_t>(body));
    std::vector<std::pair<int64_t, std::string>> one;
    for (const auto& m : req->MailList()) one.emplace_back(m->Mguid(), m->State());
    out.push_back(std::move(one));
  }
  return out;
}

TMBUIFSWindowMailBox* Window() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* w = windows ? windows->ActiveWindow() : nullptr;
  return w ? w->GetComponent<TMBUIFSWindowMailBox>() : nullptr;
}

TMBUIFSWindowMailBox::MessageRow* Row(int64_t mguid) {
  TMBUIFSWindowMailBox* w = Window();
  if (!w) return nullptr;
  auto it = w->displayed().find({TMBUIFSWindowMailBox::Letters, mguid});
  return it == w->displayed().end() ? nullptr : it->second.get();
}

}  // namespace mail_run

using namespace mail_run;

TEST_F(RunningClient, TheMailButtonOpensTheBoxAndItsChangesReachTheServer) {
  RunningDriver run;
  TMBGlobalEventRouter* router = nullptr;
  std::vector<int64_t> firstPage, pagesAfter;
  std::string markupName, markupText, shownName;
  int32_t unreadBefore = 0, unreadAfter = 0;
  size_t listRequests = 0, noticeRequests = 0;
  std::vector<std::vector<std::pair<int64_t, std::string>>> reads, deletes;
  bool pulled = false, opened = false, deleted = false;

  run.Add("the global menu opens", [&](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return ui && PressButton(ui->myBottomExpandButton.get());
  });
  run.Add("its Mail button is pressed", [&](int) {
    TMBUIGlobalMenuButton* mail = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Mail);
    return mail && PressButton(&mail->object());
  });
  run.Add("the box shows the newest ten letters", [&](int) {
    TMBGlobalMailContainer* box = Box();
    if (!box || box->Mails().size() < 10 || !box->NoMoreNotice || !Window() || !Row(1519)) return false;
    shownName = TMBMarkup::ToPlain(Row(1519)->sender->text());
    router = TMBGlobalBinder::instance()->router();
    for (const auto& m : box->Mails()) firstPage.push_back(m.mguid);
    if (TMBMailProperty* red = Held(1519)) {
      markupName = red->fromNickName;
      markupText = red->message;
    }
    listRequests = peers_->GameRequests(msgid::M_ReqGetMaillist).size();
    noticeRequests = peers_->GameRequests(msgid::M_ReqGetNoticelist).size();
    unreadBefore = box->UnreadMailCount();
    return true;
  });
  run.Add("the list pulled past its end brings the next page", [&](int) {
    // What the frame fires when the list is pulled past its end.
    if (!std::exchange(pulled, true)) router->evt_MailListRequest.Fire();
    return Box()->Mails().size() == 20 && Row(1504);
  });
  run.Add("two new letters opened at once are both read on the server", [&](int) {
    if (!std::exchange(opened, true)) {
      Row(1523)->open->Press();
      Row(1522)->open->Press();
    }
    return Held(1523)->IsRead() && Held(1522)->IsRead();
  });
  run.Add("three rows deleted together", [&](int) {
    if (!std::exchange(deleted, true)) {
      unreadAfter = Box()->UnreadMailCount();
      for (int64_t id : {1510, 1509, 1508}) Row(id)->select->set_is_on(true);
      engine::SceneObject* remove = Window()->Frame()->footer->object().FindChild("DeleteSelectedMessages");
      remove->GetComponent<engine::ui::Button>()->Press();
    }
    return Held(1510)->IsDeleted() && Held(1509)->IsDeleted() && Held(1508)->IsDeleted();
  });
  run.Add("the server holds them deleted", [&](int) {
    const auto changes = Changes(*peers_);
    if (changes.size() < 3) return false;
    reads.assign(changes.begin(), changes.begin() + 2);
    deletes.assign(changes.begin() + 2, changes.end());
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";

  EXPECT_EQ(listRequests, 1u);
  EXPECT_EQ(noticeRequests, 1u);
  EXPECT_EQ(firstPage, (std::vector<int64_t>{1523, 1522, 1521, 1520, 1519, 1518, 1517, 1516, 1515, 1514}));
  EXPECT_EQ(markupName, "[FF0000]두부") << "kept as the server sent it; the rows escape it";
  EXPECT_EQ(shownName, "[FF0000]두부") << "shown as typed";
  EXPECT_EQ(markupText, TMBMarkup::Escape("[FF0000]급해[-] 답장 줘"));
  EXPECT_EQ(unreadBefore, 6);
  EXPECT_EQ(unreadAfter, 4) << "both marks dropped the count on their replies";
  using Change = std::vector<std::pair<int64_t, std::string>>;
  EXPECT_EQ(reads, (std::vector<Change>{{{1523, "R"}}, {{1522, "R"}}}));
  EXPECT_EQ(deletes, (std::vector<Change>{{{1510, "D"}, {1509, "D"}, {1508, "D"}}}));
}

}  // namespace tmb::app::testing
