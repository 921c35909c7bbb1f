// The own visitor book in the running client against the loopback game server, through the interface
// kit's buttons: the menu's Guest button opens the book, whose three new comments each go to the
// server as read and count as read on its answers; a comment written in the writing window lands in
// the server's book and on screen, is pinned as the notice and unpinned; a guest's comment is deleted
// after the question, then every comment. A friend's comment pushed while at home shows at once,
// and goes when its writer takes it out. The names and texts show as typed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "engine/scene_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/mail/visitor_book_window.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/global_menu.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing {
namespace visitor_book_run {

// Null until the context binder exists. The later steps and BookRepliesHanded use the result
// unchecked, so they rely on an earlier step having waited for the book.
TMBGlobalVisitorBookContainer* Book() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->visitorBookContainer() : nullptr;
}

// Null unless the active full screen window carries the visitor book component, so it also serves
// as the test for whether the book is open or closed.
TMBUIFSWindowVisitorBook* BookWindow() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* w = windows ? windows->ActiveWindow() : nullptr;
  return w ? w->GetComponent<TMBUIFSWindowVisitorBook>() : nullptr;
}

// Finds the modal on top only if it is of kind W and active in the hierarchy. Null therefore means
// "not up yet" or "another window is on top", and the steps try again on a later frame.
template <class W>
W* BookModal() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  engine::SceneObject* w = windows ? windows->ActiveWindow() : nullptr;
  return w && w->active_in_hierarchy() ? w->GetComponent<W>() : nullptr;
}

// The row on screen of the comment, by its place in the book.
engine::SceneObject* RowOf(int64_t guid) {
  // Rows are found by position, so a comment's row name changes when comments ahead of it come or
  // go. Look the row up again for each use instead of keeping the pointer.
  TMBUIFSWindowVisitorBook* w = BookWindow();
  TMBGlobalVisitorBookContainer* book = Book();
  if (!w || !book || !w->Rows()) return nullptr;
  int index = 0;
  for (const auto& c : book->Comments()) {
    // The third comment of the book has index 2 and is looked for as "Comment2".
    if (c.guid == guid) return w->Rows()->object().FindChild("Comment" + std::to_string(index));
    ++index;
  }
  return nullptr;
}

// False when the comment has no row or the row has no such button; otherwise the outcome of the
// press.
bool TapRowButton(int64_t guid, const char* name) {
  engine::SceneObject* row = RowOf(guid);
  engine::SceneObject* b = row ? row->FindChild(name) : nullptr;
  return b && PressShown(b->GetComponent<engine::ui::Button>());
}

bool TapFooter(const char* name) {
  TMBUIFSWindowVisitorBook* w = BookWindow();
  TMBFullScreenFrame* frame = w ? w->Frame() : nullptr;
  engine::SceneObject* b = frame && frame->footer ? frame->footer->object().FindChild(name) : nullptr;
  return b && PressShown(b->GetComponent<engine::ui::Button>());
}

// OK on the question on screen.
bool AnswerOk() {
  // False while no question is up, which the delete steps read as "the delete button still has to
  // be pressed".
  TMBUIWindowOKCancel* q = BookModal<TMBUIWindowOKCancel>();
  return q && PressShown(q->ConfirmControl());
}

// Gathers the guids marked as read, in the order of the requests. The same message also carries
// pins, unpins and deletions, so requests with a zero ReadVguid are left out.
std::vector<int64_t> ReadMarks(LocalPeers& peers) {
  std::vector<int64_t> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqUpdateVisitorBook)) {
    auto req = M_ReqUpdateVisitorBook::ParseFrom(std::span<const uint8_t>(body));
    if (req->ReadVguid() != 0) out.push_back(req->ReadVguid());
  }
  return out;
}

}  // namespace visitor_book_run

using namespace visitor_book_run;

// The book's replies and pushes as they are handed on, after the front kept the book: what they find
// there when they come.
struct BookRepliesHanded : TMBSubscriber {
  // The counters add up over the run, while each flag holds only what the latest message of its
  // kind found.
  int written = 0, updated = 0, received = 0, deleted = 0;
  bool writtenHeld = false, receivedHeld = false, deletedGone = false;
  void Written(const M_RpyWriteVisitorBook* m) {
    ++written;
    // The presence check comes first, so a reply without a comment gives false and the book is not
    // asked.
    writtenHeld = m->HasVisitorbook() && Book()->Get(m->Visitorbook().Vguid());
  }
  void Updated(const M_RpyUpdateVisitorBook*) { ++updated; }
  void Received(const M_NtfRecvVisitorBook* m) {
    ++received;
    receivedHeld = Book()->Get(m->Visitorbook().Vguid()) != nullptr;
  }
  void Deleted(const M_NtfDeleteVisitorBook* m) {
    ++deleted;
    // The reverse of the other two checks: the comment must already be out of the book when the
    // push is handed on.
    deletedGone = Book()->Get(m->DeleteVguid()) == nullptr;
  }
};

TEST_F(RunningClient, TheOwnVisitorBookIsReadWrittenPinnedAndEmptied) {
  RunningDriver run;
  std::vector<int64_t> marks;
  std::string shownAuthor, noticeShown, noticeAfterUnpin;
  // Starts at a value the expectation refuses, as serverLeft does with 99, so a step that never
  // ran cannot pass as a result of zero.
  int32_t unreadAfter = -1;
  int64_t mine = 0, pushed = 0;
  bool pushedGone = false;
  bool typed = false;
  // Kept outside the step because typing may take several frames: Into is called again each frame
  // until it reports true.
  FieldTypist typist;
  size_t writes = 0, serverLeft = 99;

  run.Add("the global menu opens", [&](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return ui && PressButton(ui->myBottomExpandButton.get());
  });
  run.Add("its Guest button is pressed", [&](int) {
    TMBUIGlobalMenuButton* guest = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Guest);
    return guest && PressButton(&guest->object());
  });
  run.Add("the three new comments are read on the server", [&](int) {
    TMBGlobalVisitorBookContainer* book = Book();
    // The book holds four comments but only three are new. Waiting until none is New means the
    // answers have been taken in before the marks and the unread count are read.
    if (!BookWindow() || !book || book->Comments().size() != 4) return false;
    for (const auto& c : book->Comments())
      if (c.state == CommentState::New) return false;
    marks = ReadMarks(*peers_);
    unreadAfter = book->UnReadNewCommentCount();
    // The author is read from the text on screen, not from the book, so a colour tag swallowed in
    // drawing would show up as a difference.
    if (engine::SceneObject* row = RowOf(1703))
      if (engine::SceneObject* a = row->FindChild("Author"))
        if (auto* t = a->GetComponent<engine::ui::Text>()) shownAuthor = t->text();
    return true;
  });
  run.Add("the writing window takes a comment", [&](int) {
    if (!typed) {
      TMBUIWindowVisitorBookWrite* w = BookModal<TMBUIWindowVisitorBookWrite>();
      // The "&& false" presses the button yet keeps the step going, since the window is looked for
      // again on the next frame. The pin, unpin and close steps use the same form.
      if (!w) return TapFooter("OnClickWriteVisitorBook") && false;
      typed = typist.Into(w->input.get(), "내 방명록 첫 글");
      // Returns false even when the typing has just ended, so the confirm button is pressed on a
      // later frame.
      return false;
    }
    TMBUIWindowVisitorBookWrite* w = BookModal<TMBUIWindowVisitorBookWrite>();
    return w && PressShown(w->ConfirmControl());
  });
  run.Add("it is in the book", [&](int) {
    const std::string me = TMBGlobalBinder::instance()->UserInfo()->MyInfo.KakaoId();
    // The test does not know the new comment's guid beforehand, so it finds the comment by the
    // player's own id and the text typed.
    for (const auto& c : Book()->Comments())
      if (c.kakaoid == me && c.message == "내 방명록 첫 글") mine = c.guid;
    writes = peers_->GameRequests(msgid::M_ReqWriteVisitorBook).size();
    return mine != 0 && RowOf(mine);
  });
  run.Add("it is pinned", [&](int) {
    // Two waits in one step: first until the book has a notice, pressing Pin meanwhile, then until
    // the window shows its text.
    if (Book()->GetAnnounce().message.empty()) return TapRowButton(mine, "Pin") && false;
    TMBUIFSWindowVisitorBook* w = BookWindow();
    if (!w || !w->NoticeMessage() || w->NoticeMessage()->text().empty()) return false;
    noticeShown = w->NoticeMessage()->text();
    return true;
  });
  run.Add("it is unpinned", [&](int) {
    if (!Book()->GetAnnounce().message.empty()) return PressShown(BookWindow()->UnpinButton()) && false;
    noticeAfterUnpin = BookWindow()->NoticeMessage()->text();
    return true;
  });
  run.Add("a friend's comment pushed while at home adds a row", [&](int) {
    // Pushes again only while no guid has come back. Once it has one, the step just waits for the
    // row, which keeps the received count at one.
    if (pushed == 0) pushed = peers_->PushGameComment("friend-chorong", "[00FF00]지나가다 들렀어");
    return pushed != 0 && RowOf(pushed) != nullptr;
  });
  run.Add("its writer takes it out again", [&](int) {
    if (!pushedGone) pushedGone = peers_->PushGameCommentDeleted(pushed);
    return pushedGone && !Book()->Get(pushed);
  });
  run.Add("a guest's comment is deleted after the question", [&](int) {
    // The order matters: an open question is answered first, and Delete is pressed only when there
    // is none. The step ends once 1704 has left the book.
    if (!Book()->Get(1704)) return true;
    if (AnswerOk()) return false;
    TapRowButton(1704, "Delete");
    return false;
  });
  run.Add("every comment is deleted after the question", [&](int) {
    if (Book()->Comments().empty()) {
      const std::string me = TMBGlobalBinder::instance()->UserInfo()->MyInfo.KakaoId();
      // Asks the server's copy once the client's book is empty. A missing "book" entry counts as
      // an empty array, so it gives 0.
      serverLeft = nlohmann::json::parse(peers_->GameBook(me)).value("book", nlohmann::json::array()).size();
      return true;
    }
    if (AnswerOk()) return false;
    TapFooter("OnClickDeleteAll");
    return false;
  });
  BookRepliesHanded handed;
  const RoadReport report = Run([&](int frame) {
    // The router is reached through the running client, so the handlers are registered on the
    // first frame, before any step acts.
    if (frame == 0) {
      TMBGlobalEventRouter* r = TMBGlobalBinder::instance()->router();
      r->evt_NetworkRpyWriteVisitorBook.Register({&handed, &BookRepliesHanded::Written});
      r->evt_NetworkRpyUpdateVisitorBook.Register({&handed, &BookRepliesHanded::Updated});
      r->evt_NetworkNtfRecvVisitorBook.Register({&handed, &BookRepliesHanded::Received});
      r->evt_NetworkNtfDeleteVisitorBook.Register({&handed, &BookRepliesHanded::Deleted});
    }
    return run.Frame(frame);
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(run.at, run.steps.size());

  // Every reply and push went on whole once, with the book already as it says.
  EXPECT_EQ(handed.written, 1);
  EXPECT_TRUE(handed.writtenHeld);
  // One answer for each request sent, whatever it asked for.
  EXPECT_EQ(static_cast<size_t>(handed.updated), peers_->GameRequests(msgid::M_ReqUpdateVisitorBook).size());
  EXPECT_GE(handed.updated, 4) << "read marks, pin, unpin and deletions";
  EXPECT_EQ(handed.received, 1);
  EXPECT_TRUE(handed.receivedHeld);
  // Only the writer's removal may arrive as this push; the player's own deletions must not add to
  // the count.
  EXPECT_EQ(handed.deleted, 1);
  EXPECT_TRUE(handed.deletedGone);

  // The order of the marks does not matter, but their number does: after sorting, a mark sent
  // twice would still fail the comparison.
  std::sort(marks.begin(), marks.end());
  EXPECT_EQ(marks, (std::vector<int64_t>{1701, 1703, 1704})) << "every read mark reached the server";
  EXPECT_EQ(unreadAfter, 0);
  EXPECT_EQ(shownAuthor, "[FF0000]두부") << "shown as typed";
  EXPECT_EQ(writes, 1u);
  EXPECT_EQ(noticeShown, "내 방명록 첫 글");
  EXPECT_EQ(noticeAfterUnpin, "");
  EXPECT_EQ(serverLeft, 0u);
}

// The Guest button's new badge tells of comments the player has not seen: it goes once the own book
// has shown them, also when the server keeps its read marks (a server that refuses every mark).
TEST_F(RunningClient, TheGuestBadgeGoesOnceTheOwnBookHasShownItsNewComments) {
  // Set before Run, so the first read mark is already answered with this result.
  peers_->SetGameReplyFault(M_RpyUpdateVisitorBook::MsgFieldNumber, M_RpyUpdateVisitorBook::ResultFieldNumber,
                            9);
  RunningDriver run;
  // Returns the badge object whether lit or not, so callers must ask for its active state
  // themselves.
  auto badge = []() -> engine::SceneObject* {
    TMBUIGlobalMenuButton* guest = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Guest);
    return guest ? guest->object().FindChild(TMBControllerUINewBadge::NewBadge) : nullptr;
  };
  // Both start at the value that fails, so each has to be set by its step.
  bool litBefore = false, litAfter = true;
  size_t marks = 0;
  BookRepliesHanded handed;
  run.Add("the global menu opens", [&](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return ui && PressButton(ui->myBottomExpandButton.get());
  });
  run.Add("its Guest button shows the new badge and is pressed", [&](int) {
    TMBUIGlobalMenuButton* guest = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Guest);
    engine::SceneObject* b = badge();
    // Needs the badge visible on screen, which also waits for the menu around it to be open.
    if (!guest || !b || !b->active_in_hierarchy()) return false;
    litBefore = true;
    return PressButton(&guest->object());
  });
  run.Add("the book shows and every read mark is answered", [&](int) {
    if (!BookWindow() || Book()->Comments().size() != 4) return false;
    marks = ReadMarks(*peers_).size();
    // Waits for the three answers as well as the three requests, so the badge is judged after the
    // client has handled the refusals.
    return marks == 3 && handed.updated >= 3;
  });
  run.Add("the book is closed", [&](int) {
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    if (BookWindow()) return windows->Close(TMBControllerFullScreenWindow::Types::VisitorBook) && false;
    // The badge as the menu shows it whenever it opens again.
    engine::SceneObject* b = badge();
    // Reads the badge's own switch, because the menu above it may be hidden by now and
    // active_in_hierarchy would then be false even for a lit badge.
    litAfter = b && b->active_self();
    return true;
  });
  const RoadReport report = Run([&](int frame) {
    if (frame == 0)
      TMBGlobalBinder::instance()->router()->evt_NetworkRpyUpdateVisitorBook.Register(
          {&handed, &BookRepliesHanded::Updated});
    return run.Frame(frame);
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(litBefore) << "three new comments at log-in";
  EXPECT_EQ(marks, 3u);
  EXPECT_FALSE(litAfter) << "the comments were shown";
}

}  // namespace tmb::app::testing
