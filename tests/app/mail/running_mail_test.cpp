// The player's letters in the running client against the loopback game server, through the interface
// kit's buttons: the Mail button of the global menu asks for the first pages of letters and notices
// and opens the box on the server's newest ten, the names written in markup shown as typed; the list
// pulled past its end asks for the next page below the lowest id held; two new letters opened at once
// both reach the server as read and the unread count drops on the replies; three rows ticked and
// deleted go as one request. A letter and a notice the server pushes join the open box at once.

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
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/friends/friend_selection_window.h"
#include "features/mail/mail_box_object.h"
#include "features/mail/mail_box_window.h"
#include "features/mail/mail_delivery.h"
#include "features/mail/mail_windows.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_mail_box.h"
#include "ui/hud/global_menu.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb::app::testing {
namespace mail_run {

// Gives the client's own copy of a letter, found by id, or null when there is no container yet or
// the id is not held. The pointer goes into the container's list, so the steps look it up again on
// each frame instead of keeping it. The const_cast is there because Mails() hands out the letters
// as const.
TMBMailProperty* Held(int64_t mguid) {
  TMBGlobalMailContainer* box = MailBoxLists();
  if (!box) return nullptr;
  for (const auto& m : box->Mails())
    if (m.mguid == mguid) return const_cast<TMBMailProperty*>(&m);
  return nullptr;
}

// Every (mguid, state) the server received in letter state changes, request by request.
std::vector<std::vector<std::pair<int64_t, std::string>>> Changes(LocalPeers& peers) {
  // One inner list per request keeps the batching visible: two letters read separately give two
  // lists of one pair, three deleted together give one list of three.
  std::vector<std::vector<std::pair<int64_t, std::string>>> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqUpdateMail)) {
    auto req = M_ReqUpdateMail::ParseFrom(std::span<const uint8_t>(body));
    std::vector<std::pair<int64_t, std::string>> one;
    for (const auto& m : req->MailList()) one.emplace_back(m->Mguid(), m->State());
    out.push_back(std::move(one));
  }
  return out;
}

// Looks on the letters tab alone; rows of the notice tab are reached through MailBoxRowOf with
// Notices. Null means the list has no row for that id at the moment.
TMBUIFSWindowMailBox::MessageRow* Row(int64_t mguid) {
  return MailBoxRowOf(TMBUIFSWindowMailBox::Letters, mguid);
}

// Returns the component only when the active modal window carries it, so a null result also says
// that another window, or none, is in front. Steps use it both to reach a window and to wait for
// it.
template <class W>
W* Modal() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  engine::SceneObject* w = windows ? windows->ActiveWindow() : nullptr;
  return w ? w->GetComponent<W>() : nullptr;
}

// The popups' texts as the player sees them.
struct Popups : TMBSubscriber {
  // Texts are kept in order of arrival: the first one can be told from later ones, and the size
  // shows whether a new popup has come since an earlier look.
  std::vector<std::string> texts;
  void On(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    texts.push_back(text);
  }
};

}  // namespace mail_run

using namespace mail_run;

// The steps copy what they see into these locals and the expectations read them after the run has
// ended. A step that returns false is tried again on a later frame, so whatever must happen once
// inside a step is guarded by a flag declared here.
TEST_F(RunningClient, TheMailButtonOpensTheBoxAndItsChangesReachTheServer) {
  RunningDriver run;
  TMBGlobalEventRouter* router = nullptr;
  std::vector<int64_t> firstPage, pagesAfter;
  std::string markupName, markupText, shownName;
  std::vector<std::string> systemSenders;
  int32_t unreadBefore = 0, unreadAfter = 0;
  size_t listRequests = 0, noticeRequests = 0;
  std::vector<std::vector<std::pair<int64_t, std::string>>> reads, deletes;
  bool pulled = false, opened = false, deleted = false;

  AddMailButtonSteps(run);
  run.Add("the box shows the newest ten letters", [&](int) {
    TMBGlobalMailContainer* box = MailBoxLists();
    // Letters, notices, window and rows come at different moments, so the step waits for all of
    // them before recording. Row(1519) is among the conditions because its label is read next.
    if (!box || box->Mails().size() < 10 || !box->NoMoreNotice || !OpenMailBoxWindow() || !Row(1519))
      return false;
    // The label holds markup source, in which a typed bracket is escaped. ToPlain turns it back
    // into what the player reads, which is what the expectation compares.
    shownName = TMBMarkup::ToPlain(Row(1519)->sender->text());
    systemSenders = {Row(1517)->sender->text(), Row(1515)->sender->text()};
    // Kept for the next step, which fires the list request on it.
    router = TMBGlobalBinder::instance()->router();
    // Ids are stored in container order, so the later comparison checks newest first as well as
    // which ten arrived.
    for (const auto& m : box->Mails()) firstPage.push_back(m.mguid);
    if (TMBMailProperty* red = Held(1519)) {
      markupName = red->fromNickName;
      markupText = red->message;
    }
    // Counted now, before the next step asks for another page; a count taken at the end would
    // include that request and no longer be 1.
    listRequests = peers_->GameRequests(msgid::M_ReqGetMaillist).size();
    noticeRequests = peers_->GameRequests(msgid::M_ReqGetNoticelist).size();
    // Taken before any letter is opened, as the starting point for the drop from 6 to 4.
    unreadBefore = box->UnreadMailCount();
    return true;
  });
  // The exchange returns the old value of the flag, so the event fires on the step's first frame
  // and later frames only wait for the answer.
  run.Add("the list pulled past its end brings the next page", [&](int) {
    // What the frame fires when the list is pulled past its end.
    if (!std::exchange(pulled, true)) router->evt_MailListRequest.Fire();
    // The first page ends at 1514 and the next ten run from 1513 down to 1504, so 20 letters held
    // and a row for 1504 mean the whole page has arrived and the list shows it.
    return MailBoxLists()->Mails().size() == 20 && Row(1504);
  });
  run.Add("two new letters opened at once are both read on the server", [&](int) {
    if (!std::exchange(opened, true)) {
      // Both presses fall in the same frame, so the second letter is opened without waiting for
      // the first one's reply. Neither request may swallow or replace the other.
      Row(1523)->open->Press();
      Row(1522)->open->Press();
    }
    // Waits for both letters to turn read in the client's container; the unread count taken in the
    // next step depends on that.
    return Held(1523)->IsRead() && Held(1522)->IsRead();
  });
  run.Add("three rows deleted together", [&](int) {
    if (!std::exchange(deleted, true)) {
      // Read on the first frame of this step, after both letters turned read and before the rows
      // are deleted, so the deletion cannot affect the number.
      unreadAfter = MailBoxLists()->UnreadMailCount();
      // Ticked from the highest id to the lowest, the same order in which the delete request is
      // expected to list them.
      for (int64_t id : {1510, 1509, 1508}) Row(id)->select->set_is_on(true);
      engine::SceneObject* remove =
          OpenMailBoxWindow()->Frame()->footer->object().FindChild("DeleteSelectedMessages");
      remove->GetComponent<engine::ui::Button>()->Press();
    }
    // A deleted letter is expected to stay in the container with its state changed; Held would
    // return null for one that had been removed.
    return Held(1510)->IsDeleted() && Held(1509)->IsDeleted() && Held(1508)->IsDeleted();
  });
  run.Add("the server holds them deleted", [&](int) {
    const auto changes = Changes(*peers_);
    // Two read requests and one delete request make three. The server's list is polled because the
    // client's state alone does not show what was received.
    if (changes.size() < 3) return false;
    // The first two requests are the reads, because the delete step starts after both letters are
    // read. Everything after them goes to deletes, so rows sent one by one would show up as extra
    // entries there.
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
  EXPECT_EQ(systemSenders, (std::vector<std::string>{"치즈", "우체부"}))
      << "a cat's letter is signed by the player's cat of its kind, a gift's notice by the mail man";
  // The container holds the two differently: the name raw, as checked above, and the message
  // already escaped. That is why the expected text goes through Escape here and the name does not.
  EXPECT_EQ(markupText, TMBMarkup::Escape("[FF0000]급해[-] 답장 줘"));
  EXPECT_EQ(unreadBefore, 6);
  EXPECT_EQ(unreadAfter, 4) << "both marks dropped the count on their replies";
  using Change = std::vector<std::pair<int64_t, std::string>>;
  // The outer list is requests and the inner one is letters: two requests with one letter each
  // here, one request with three letters below.
  EXPECT_EQ(reads, (std::vector<Change>{{{1523, "R"}}, {{1522, "R"}}}));
  EXPECT_EQ(deletes, (std::vector<Change>{{{1510, "D"}, {1509, "D"}, {1508, "D"}}}));
}

// A reply written through the interface: the letter's Reply opens the writing window to its sender,
// the friend picker changes the recipient, a filtered word is refused with the text kept, and the
// letter the player then sends reaches the server addressed to the friend chosen, with the delivery
// scene on screen until dismissed. A letter of a one-way friend offers no way to write back.
TEST_F(RunningClient, AReplyGoesToTheFriendChosenInThePickerAndShowsTheDelivery) {
  RunningDriver run;
  // Adds the state of the writing window to a timeout, since most steps here wait on that window:
  // the recipient id if it is the active modal, or a note that it is not.
  run.onTimeout = [] {
    TMBUIWindowMailWrite* write = Modal<TMBUIWindowMailWrite>();
    return std::string("writing window ") +
           (write ? "to " + write->kakaoId : std::string("not the active one"));
  };

  Popups popups;
  // Typing may take several frames, with Into returning false until the text is in, so the typist
  // lives outside the steps that use it.
  FieldTypist typist;
  std::string recipientBefore, recipientAfter, draftAfterRefusal, shownRecipient;
  std::vector<std::pair<std::string, std::string>> sent;
  bool replied = false, picked = false, refused = false, confirmed = false;
  bool writingAfterOneWay = false, deliveryShown = false, deliveryGone = false;
  bool canvasCamera = false, smokeAtItsPlace = false;
  // The two starting values differ by more than the tolerance used below, so the depth check fails
  // if the camera step has not recorded anything.
  float depthAhead = -1, halfFarClip = -2;
  size_t popupsAfterRefusal = 0;
  TMBGlobalEventRouter* router = nullptr;

  run.Add("the global menu opens", [&](int) {
    router = TMBGlobalBinder::instance()->router();
    router->evt_NotifyPopupShow.Register({&popups, &Popups::On});
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return ui && PressButton(ui->myBottomExpandButton.get());
  });
  run.Add("its Mail button is pressed", [&](int) {
    TMBUIGlobalMenuButton* mail = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Mail);
    return mail && PressButton(&mail->object());
  });
  run.Add("the letter of a one-way friend is opened", [&](int) {
    // Below the rows on screen: pressed through the kit as the list's own tap would.
    TMBUIFSWindowMailBox::MessageRow* row = Row(1518);
    if (!row || !row->open) return false;
    row->open->Press();
    return true;
  });
  run.Add("its Reply is refused: only mutual friends take letters", [&](int) {
    TMBUIWindowMailRead* read = Modal<TMBUIWindowMailRead>();
    // The id is checked so that Reply is pressed on this letter and not on another one that
    // happens to be open.
    if (!read || read->mail().mguid != 1518) return false;
    return PressShown(read->ConfirmControl());
  });
  run.Add("the notice shows instead of the writing window", [&](int) {
    TMBUIWindowNotify* notice = NoticeOnScreen();
    if (!notice) return false;
    // Recorded while the notice is on screen, the moment at which a writing window opened by
    // mistake would be noticed.
    writingAfterOneWay = Modal<TMBUIWindowMailWrite>() != nullptr;
    return PressShown(notice->ConfirmControl());
  });
  run.Add("the letter of a mutual friend is opened", [&](int) {
    // Waits for the notice and the first letter's window to go, so that the next step cannot take
    // the old reading window for the new one.
    if (NoticeOnScreen() || Modal<TMBUIWindowMailRead>()) return false;
    TMBUIFSWindowMailBox::MessageRow* row = Row(1519);
    return row && PressShown(row->open.get());
  });
  run.Add("its Reply opens the writing window", [&](int) {
    // The flag is set at once and put back to false while the right letter is not yet open or
    // cannot be answered, so the attempt is repeated until Reply can be pressed.
    if (!std::exchange(replied, true)) {
      TMBUIWindowMailRead* read = Modal<TMBUIWindowMailRead>();
      if (!read || read->mail().mguid != 1519 || !read->canReply()) {
        replied = false;
        return false;
      }
      // Presses, then yields false whatever the result, so the writing window is looked for on a
      // later frame.
      return PressShown(read->ConfirmControl()) && false;
    }
    TMBUIWindowMailWrite* write = Modal<TMBUIWindowMailWrite>();
    if (!write) return false;
    recipientBefore = write->kakaoId;
    return true;
  });
  run.Add("the friend picker opens", [&](int) {
    TMBUIWindowMailWrite* write = Modal<TMBUIWindowMailWrite>();
    return write && write->ChooseButton() && PressShown(write->ChooseButton());
  });
  run.Add("a friend is picked", [&](int) {
    // The picker is a full-screen window with a controller of its own, so Modal cannot find it.
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    engine::SceneObject* w = windows ? windows->ActiveWindow() : nullptr;
    auto* picker = w ? w->GetComponent<TMBUIFSWindowFriendSelection>() : nullptr;
    if (!picker) return false;
    // Rows are matched by the friend's id and not by the shown name; the assignment inside the
    // return keeps the result of the press for the expectation.
    for (const auto& [f, row] : picker->rows())
      if (f && f->kakaoid == "friend-chorong" && row && row->select)
        return picked = PressShown(row->select.get());
    return false;
  });
  run.Add("the writing window shows again with the friend", [&](int) {
    TMBUIWindowMailWrite* write = Modal<TMBUIWindowMailWrite>();
    // The writing window is out of sight while the picker is open, so both signs are awaited: the
    // picker released and the window's canvas active again.
    if (!write || write->FriendPicker() || !write->CanvasRect() ||
        !write->CanvasRect()->object().active_self())
      return false;
    // The id decides where the letter goes and the label is what the player sees. Both are
    // recorded, since one could change without the other.
    recipientAfter = write->kakaoId;
    shownRecipient = write->RecipientLabel() ? write->RecipientLabel()->text() : "";
    return true;
  });
  run.Add("a filtered word is typed and refused", [&](int) {
    TMBUIWindowMailWrite* write = Modal<TMBUIWindowMailWrite>();
    if (!write) return false;
    if (!refused) {
      if (!typist.Into(write->input.get(), "바-보야")) return false;
      refused = true;
      // The count is taken before the press, because the refusal may show its popup during the
      // press itself; counted afterwards, that popup would be missed and the step would wait in
      // vain.
      popupsAfterRefusal = popups.texts.size();
      return PressShown(write->ConfirmControl()) && false;
    }
    if (popups.texts.size() <= popupsAfterRefusal) return false;
    // Read once the refusal has been announced, to show that the field still holds the refused
    // text.
    draftAfterRefusal = write->Draft();
    return true;
  });
  run.Add("the notice is closed and the text written anew", [&](int) {
    // Closing may take more than a frame, so the step presses and returns until no notice is on
    // screen, and only then touches the field.
    if (TMBUIWindowNotify* notice = NoticeOnScreen()) {
      PressShown(notice->ConfirmControl());
      return false;
    }
    TMBUIWindowMailWrite* write = Modal<TMBUIWindowMailWrite>();
    write->input->set_text("");
    return typist.Into(write->input.get(), "잘 지내?");
  });
  run.Add("Confirm sends the letter", [&](int) {
    TMBUIWindowMailWrite* write = Modal<TMBUIWindowMailWrite>();
    if (!confirmed) {
      if (!write || !write->CanConfirm()) return false;
      // The flag takes the result of the press, so a press that did not go through is tried again
      // on the next frame.
      confirmed = PressShown(write->ConfirmControl());
      return false;
    }
    // Collects all send requests received so far, and the step ends with the first non-empty
    // result, so nothing is added twice. Because the list is compared whole, a refused text that
    // had reached the server would appear in it and fail the test.
    for (const auto& body : peers_->GameRequests(msgid::M_ReqSendMail)) {
      auto req = M_ReqSendMail::ParseFrom(std::span<const uint8_t>(body));
      sent.emplace_back(req->Kakaoid(), req->Message());
    }
    return !sent.empty();
  });
  run.Add("the delivery scene stands before the interface camera", [&](int) {
    auto* loader = engine::Runtime::Current()->FindObjectOfType<TMBUIMailDeliveryIntroLoader>();
    auto* canvas = loader ? loader->object().GetComponent<engine::ui::Canvas>() : nullptr;
    engine::Camera* camera = TMBUIBinder::Existing() ? TMBUIBinder::Existing()->camera() : nullptr;
    // The canvas gets its camera at some point after the loader exists, so the step waits for it
    // before comparing.
    if (!canvas || !camera || !canvas->world_camera()) return false;
    canvasCamera = canvas->world_camera() == camera;
    const engine::Transform& c = camera->transform();
    // The dot product with the forward direction gives the depth along the view and ignores any
    // sideways offset. With a camera at the origin looking along z and a far plane of 100, a scene
    // at (3, 2, 50) has depth 50, which is half the far plane.
    depthAhead = engine::Vector3::Dot(c.forward(), loader->object().transform().position() - c.position());
    halfFarClip = camera->far_clip_plane() * 0.5f;
    return true;
  });
  run.Add("its smoke plays where its place is", [&](int) {
    auto* loader = engine::Runtime::Current()->FindObjectOfType<TMBUIMailDeliveryIntroLoader>();
    engine::SceneObject* smoke = loader ? loader->object().FindChild("SmokeEffect") : nullptr;
    if (!smoke || !loader->fxPosition) return false;
    smokeAtItsPlace = smoke->transform().local_position() == loader->fxPosition->transform().local_position();
    return true;
  });
  run.Add("the delivery scene shows and is dismissed", [&](int) {
    auto* loader = engine::Runtime::Current()->FindObjectOfType<TMBUIMailDeliveryIntroLoader>();
    if (!loader || !loader->dismiss) return false;
    deliveryShown = true;
    return PressShown(loader->dismiss.get());
  });
  run.Add("the delivery scene goes", [&](int) {
    deliveryGone =
        engine::Runtime::Current()->FindObjectOfType<TMBUIMailDeliveryIntroLoader>(true) == nullptr;
    return deliveryGone;
  });
  // The options are filled in here instead of going through Run, because the steps of this test
  // read and close the notices themselves.
  RoadOptions options = Options();
  options.afterHouse = [&](int frame) { return run.Frame(frame); };
  options.playerReadsPopups = true;
  // The road's router is gone by now; it held the subscriber weakly.
  const RoadReport report = RunRoad(options, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  // When all steps are done, run.at equals the number of steps and is no valid index, so the name
  // is looked up only below that. The assertion stops the test here, as the values checked next
  // would be incomplete.
  ASSERT_EQ(run.at, run.steps.size()) << (run.at < run.steps.size() ? run.steps[run.at].name : "") << " "
                                      << report.error << " quit " << report.quit;

  EXPECT_FALSE(writingAfterOneWay) << "a one-way friend's letter opens no writing window";
  // Has to stop the test when empty, since front() on an empty vector is undefined. The first text
  // belongs to the one-way friend's letter; the refused word's popup comes after it.
  ASSERT_FALSE(popups.texts.empty());
  EXPECT_EQ(popups.texts.front(), TMBLocalization::Get("@MailWritingIsAvailableOnlyBothFriend"));
  EXPECT_EQ(recipientBefore, "friend-dubu");
  EXPECT_TRUE(picked);
  EXPECT_EQ(recipientAfter, "friend-chorong");
  EXPECT_EQ(shownRecipient, "초롱");
  EXPECT_EQ(draftAfterRefusal, "바-보야") << "the refused text stays for editing";
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{{"friend-chorong", "잘 지내?"}}));
  EXPECT_TRUE(deliveryShown);
  EXPECT_TRUE(deliveryGone);
  EXPECT_TRUE(canvasCamera) << "the interface camera is the scene's canvas camera";
  EXPECT_NEAR(depthAhead, halfFarClip, 0.01f) << "half the far clip plane in front of the camera";
  EXPECT_TRUE(smokeAtItsPlace);
}

// A friend's letter pushed while the box is open shows on top of the letters, its name as typed, and
// counts as unread; a pushed notice shows on the notice tab.
TEST_F(RunningClient, PushedLettersAndNoticesJoinTheOpenBox) {
  RunningDriver run;
  int64_t letter = 0, notice = 0;
  int32_t unreadBefore = 0, unreadAfter = 0;
  std::string shownName;
  int letterIndex = -1;
  bool noticeTab = false, noticeShown = false;
  AddMailButtonSteps(run);
  run.Add("a friend's letter is pushed while the box shows", [&](int) {
    // The push waits until the letters tab is chosen and its newest row, 1523, is built, so the
    // letter joins a list already on show and is not simply part of the first page.
    if (!OpenMailBoxWindow() || !Row(1523) ||
        OpenMailBoxWindow()->selected() != TMBUIFSWindowMailBox::Letters)
      return false;
    // Taken right before the push, so the difference measured later comes from this letter.
    unreadBefore = MailBoxLists()->UnreadMailCount();
    // The server's id for the new letter, by which its row is found later; 0 means it was not
    // pushed and the step tries again.
    letter = peers_->PushGameLetter("friend-dubu", "[FF0000]두부", "[FF0000]방금[-] 보냈어");
    return letter != 0;
  });
  run.Add("it shows on top", [&](int) {
    TMBUIFSWindowMailBox::MessageRow* row = MailBoxRowOf(TMBUIFSWindowMailBox::Letters, letter);
    if (!row) return false;
    shownName = TMBMarkup::ToPlain(row->sender->text());
    letterIndex = row->index;
    unreadAfter = MailBoxLists()->UnreadMailCount();
    return true;
  });
  run.Add("the notice tab is chosen and a notice pushed", [&](int) {
    if (!std::exchange(noticeTab, true))
      OpenMailBoxWindow()->TabButton(TMBUIFSWindowMailBox::Notices)->Press();
    // The tab must be selected and already show its existing notice 1803 before the push, so the
    // new notice has to join a list that is open.
    if (OpenMailBoxWindow()->selected() != TMBUIFSWindowMailBox::Notices ||
        !MailBoxRowOf(TMBUIFSWindowMailBox::Notices, 1803))
      return false;
    notice = peers_->PushGameMailNotice("오늘 밤 점검이 있어요");
    return notice != 0;
  });
  // The assignment both ends the step and keeps the result for the expectation.
  run.Add("the notice shows",
          [&](int) { return noticeShown = MailBoxRowOf(TMBUIFSWindowMailBox::Notices, notice) != nullptr; });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(shownName, "[FF0000]두부") << "shown as typed";
  EXPECT_EQ(letterIndex, 0) << "the newest letter comes first";
  EXPECT_EQ(unreadAfter, unreadBefore + 1);
  EXPECT_TRUE(noticeShown);
}

// An opened letter lies on the mail paper: the sender's part on its top sheet, the letter on its
// bottom sheet, each drawn nine-sliced from the mail atlas; a letter that takes two lines has them 32
// units apart, whatever the font's own line height.
TEST_F(RunningClient, AnOpenedLetterLiesOnItsPaperWithItsLines32Apart) {
  RunningDriver run;
  int64_t letter = 0;
  // Pairs a child object of the card with the atlas region it should draw. The flags start false,
  // so a sheet that is missing or has no image fails its expectations.
  struct Sheet {
    std::string name, region;
    bool drawn = false, sliced = false, under = false;
  };
  std::vector<Sheet> sheets{{"SenderBackground", "Mail_PopupTop"}, {"LetterBackground", "Mail_PopupBot"}};
  int lines = 0;
  float pitch = 0;
  AddMailButtonSteps(run);
  run.Add("a friend's long letter arrives and shows", [&](int) {
    if (!OpenMailBoxWindow()) return false;
    // The id doubles as the flag for having pushed: while it is 0 the push is tried, afterwards
    // the step only waits for the row.
    if (letter == 0)
      letter = peers_->PushGameLetter(
          "friend-dubu", "두부", "오늘은 날씨가 참 좋아서 고양이들과 정원에서 오래 놀았어. 너도 놀러 와!");
    TMBUIFSWindowMailBox::MessageRow* row = letter ? Row(letter) : nullptr;
    // The comma expression presses the row and yields true, so the step ends with the press.
    return row && row->open && (row->open->Press(), true);
  });
  run.Add("it opens on its paper", [&](int) {
    TMBUIWindowMailRead* read = Modal<TMBUIWindowMailRead>();
    if (!read || read->mail().mguid != letter || !read->Card() || !read->LetterLabel()) return false;
    engine::SceneObject* card = &read->Card()->object();
    engine::SceneObject* letterObject = &read->LetterLabel()->object();
    for (Sheet& sheet : sheets) {
      engine::SceneObject* o = card->FindChild(sheet.name);
      auto* image = o ? o->GetComponent<engine::ui::Image>() : nullptr;
      const auto wanted = TMBNativeAtlas::CreateSprite("UI/Atlas/TMB_Mail", sheet.region, true);
      // A missing image or sprite does not hold up the step; the flags stay false and the
      // expectations name the sheet at fault.
      if (!image || !image->sprite() || !wanted) continue;
      // The wanted sprite is created anew, so the two are compared by content: the same texture
      // and the same corner in it mean the same atlas region. The texture is tested for null
      // first, because two missing textures would otherwise count as equal.
      sheet.drawn = o->active_in_hierarchy() && image->enabled() && image->sprite()->texture() &&
                    image->sprite()->texture() == wanted->texture() &&
                    image->sprite()->rect().x == wanted->rect().x &&
                    image->sprite()->rect().y == wanted->rect().y;
      sheet.sliced = image->type() == engine::ui::ImageType::kSliced;
      // Drawn before the letter, so beneath it.
      sheet.under = o->transform().sibling_index() < letterObject->transform().sibling_index();
    }
    const engine::ui::TextLayout& laid = read->LetterLabel()->layout();
    lines = static_cast<int>(laid.lines.size());
    // The pitch is the distance between the first two baselines, for example 52 - 20 = 32. With a
    // single line it stays 0 and the check for 32 fails.
    if (lines >= 2) pitch = laid.lines[1].baseline - laid.lines[0].baseline;
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  for (const Sheet& sheet : sheets) {
    EXPECT_TRUE(sheet.drawn) << sheet.name << " draws " << sheet.region;
    EXPECT_TRUE(sheet.sliced) << sheet.name;
    EXPECT_TRUE(sheet.under) << sheet.name;
  }
  EXPECT_GE(lines, 2) << "the letter wraps";
  EXPECT_NEAR(pitch, 32.0f, 0.01f);
}

// The mailbox on the tree top lights while letters are unread, and a tap on it opens the box.
TEST_F(RunningClient, TheLitMailboxInTheTreeOpensTheBox) {
  RunningDriver run;
  // Handed to TapFollowing on each frame and kept out here so that the progress of the tap
  // survives between frames; -1 is the value before any tap.
  int tapDownAt = -1;
  bool lit = false;
  size_t asked = 0;
  engine::SceneObject* box = nullptr;
  run.Add("the mailbox lights", [&](int) {
    TMBTree* tree = house::CurrentTree();
    box = tree && tree->top ? tree->top->FindChild("MailBox") : nullptr;
    TMBMailBox* mailbox = box ? box->GetComponent<TMBMailBox>() : nullptr;
    // True only when the mailbox object, its component and its light all exist, so once this step
    // has passed, the box pointer can be dereferenced by the next one.
    lit = mailbox && mailbox->light && mailbox->light->active_self();
    return lit;
  });
  run.Add("a tap on it opens the box", [&](int frame) {
    // Once the window is open no further tap is sent, which could otherwise land on the window
    // itself. The step then waits until the server has received at least one letter list request.
    if (OpenMailBoxWindow()) return (asked = peers_->GameRequests(msgid::M_ReqGetMaillist).size()) >= 1;
    TapFollowing(0, *box, run.Since(frame), tapDownAt);
    return false;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(lit);
  EXPECT_GE(asked, 1u) << "the box asked for its letters";
}

}  // namespace tmb::app::testing
