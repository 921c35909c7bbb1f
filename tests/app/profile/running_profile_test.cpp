// The player's profile in the running client against the loopback game server, as the player meets it:
// a new player's first profile on the intro, a later edit from the own house's profile button, the
// pictures (an upload from a free slot in pieces of 8192 bytes, then the viewer's main, delete and
// replace), another player's profile card with its pictures and visit, and the nickname search of the
// friend list. What the server received and holds is read back from it.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/road/local_peers.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "engine/base/pattern.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/friends/friend_list_window.h"
#include "features/profile/friend_search.h"
#include "features/profile/picture_controller.h"
#include "features/profile/picture_screens.h"
#include "features/profile/profile_windows.h"
#include "platform/picture_plugin.h"
#include "protocol/friends.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/profile.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_friend_list.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace profile_run {

// A modal window on show: the queued ones are the controller's active window, the profile cards and
// notices open directly beside it.
template <class W>
W* ProfileModal() {
  // The controller's active window is asked first, so a queued window wins over another of the
  // same type elsewhere in the scene. When the active one is of a different type, or there is no
  // controller, the search of the whole scene decides, which is how a notice lying beside a
  // profile card is still found. The result is null when there is neither a window nor a current
  // runtime.
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* active = m ? m->ActiveWindow() : nullptr;
  if (W* w = active && active->active_self() ? active->GetComponent<W>() : nullptr) return w;
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<W>() : nullptr;
}

// The checksum starts from 0, zlib's value for no bytes, and takes the whole picture in one call.
// The upload test compares it with the crc32 value the server reports for its stored file, which
// the server received in pieces.
uint32_t Crc(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// ---- the profile's edit window ----

// The notification on show, none while it closes.
TMBUIWindowNotify* Notice() {
  // A closing notice counts as gone, so a step cannot read or press the same notice a second time
  // while it leaves the screen.
  auto* w = ProfileModal<TMBUIWindowNotify>();
  return w && !w->Closing() ? w : nullptr;
}

// The text of the notification on show, its line breaks left out; "" while none shows.
std::string NoticeShown() {
  // A window without a body reads the same as no window, so callers can test the text alone. A
  // non-empty result also means that Notice() is not null on that frame, and the callers that
  // press its control right afterwards rely on this.
  TMBUIWindowNotify* w = Notice();
  if (!w || !w->Body()) return "";
  // The notice's own markup sets its line height around the text.
  std::string text = w->Body()->text();
  // The pattern takes out opening and closing line-height tags whatever their value and leaves
  // other markup in place. It is static, so it is built on the first call and reused on the later
  // frames that poll for a notice.
  static const base::Pattern markup("</?line-height[^>]*>");
  text = markup.Replace(text, "");
  std::erase(text, '\n');
  return text;
}

// The table's text loses its line breaks just as NoticeShown drops them from the window, so the
// two can be compared for equality. Without this, a text that the table breaks over two lines
// would never match the notice that shows it.
std::string Localized(const char* key) {
  std::string text = TMBLocalization::Get(key);
  std::erase(text, '\n');
  return text;
}

// The notification's OK, as the player reads and closes it; its text is noted in `seen`.
bool CloseNotice(std::vector<std::string>* seen) {
  // The text is read before the press, because the notice may start closing at once and would then
  // read as empty. It is noted only after the press has been taken: a press refused on one frame
  // is tried again on the next, and the notice still appears once in the list.
  const std::string shown = NoticeShown();
  if (shown.empty() || !PressShown(Notice()->ConfirmControl())) return false;
  seen->push_back(shown);
  return true;
}

// Typing into a field as the player does: a tap gives it focus, the old text is erased key by key,
// then the new text comes from the keyboard.
struct Keyboard {
  // The tap keeps its state between frames, so one Keyboard must serve a whole test. Into does one
  // stage a call and a step calls it again until it returns true: first the tap that brings focus,
  // then the end of that tap, then erasing and typing together in a single call.
  InterfaceTap tap;
  bool Into(engine::ui::InputField* field, const std::string& text) {
    // While the tap is down the frame goes to it, with no object named, and nothing is typed.
    // Typing therefore starts on a later call, when the tap is over and the field has the focus.
    if (tap.down) {
      tap.On(nullptr);
      return false;
    }
    if (!field || !field->object().active_in_hierarchy()) return false;
    // A field that has kept its focus from an earlier name needs no new tap and goes straight on
    // to erasing.
    if (!field->is_focused()) {
      tap.On(&field->object());
      return false;
    }
    while (!field->text().empty()) field->Backspace();
    // Success means that the field holds exactly the text asked for. If it took less or something
    // else, the next call erases it and types again, and the step stays unfinished, so a shortened
    // name can't pass for the one the test meant to submit.
    field->TypeText(text);
    return field->text() == text;
  }
};

// The same window type serves a new player's first profile and a later edit, and the flag must
// match the mode the test expects. A window in the other mode, or one that is closing, gives null,
// and the steps take that as not there yet.
TMBUIWindowUserProfileEdit* EditWindow(bool initial) {
  auto* w = ProfileModal<TMBUIWindowUserProfileEdit>();
  return w && !w->Closing() && w->isInitialProfileEdit == initial ? w : nullptr;
}

// The requests are parsed from the bytes the server received, so the tests check what was really
// sent and not what the client meant to send. The list covers the whole run so far, which lets its
// size show that something was sent once or not at all.
std::vector<MsgPtr<M_ReqUpdateProfile>> Updates(LocalPeers& peers) {
  std::vector<MsgPtr<M_ReqUpdateProfile>> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqUpdateProfile))
    out.push_back(M_ReqUpdateProfile::ParseFrom(std::span<const uint8_t>(body)));
  return out;
}

// The own status panel's profile button.
engine::SceneObject* ProfileHudButton() {
  // This needs a current runtime, which the steps have because they run inside the client's
  // frames. A missing hub, panel or navigation gives null rather than a failure, since the panel
  // may not be up on the first frames that ask.
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  TMBUINewGlobalPanel* panel = hub ? hub->MyPanel.get() : nullptr;
  TMBKilnUINavigation* status = panel ? panel->normalPanel.get() : nullptr;
  return status ? status->object().FindChild("ProfileButton") : nullptr;
}

TMBUIFriendSearchBar* SearchBarShown() {
  TMBUIFSWindowFriendList* list = FriendList();
  // The bar must be active in the hierarchy and not merely exist, so a bar lying under a hidden
  // tab isn't returned and the tests type into one the player could see.
  engine::SceneObject* bar = list ? list->SearchBar() : nullptr;
  return bar && bar->active_in_hierarchy() ? bar->GetComponent<TMBUIFriendSearchBar>() : nullptr;
}

// The search window on top, once its card shows a profile.
TMBUIWindowUserProfileSearch* SearchCard() {
  auto* w = ProfileModal<TMBUIWindowUserProfileSearch>();
  return w && !w->Closing() && w->HasProfile() ? w : nullptr;
}

// This counts the requests of one message type that the server has received so far. Tests that
// care about a single action take the count before and after it, because earlier steps may already
// have sent the same message.
size_t SentCount(LocalPeers& peers, int32_t id) {
  return peers.GameRequests(id).size();
}

}  // namespace profile_run

namespace {

using namespace profile_run;

TEST_F(RunningClient, AnUploadFromAFreeSlotReachesTheServerInPiecesAndTheSlotShowsIt) {
  RunningDriver run(60 * kFramesASecond);
  // The second argument is the size in bytes, which the check below confirms for the large
  // picture, and the first is the width, which the last step reads back from the texture. The two
  // pictures differ in both, so a mix-up between the passes would show.
  const std::string large = platform::PicturePlugin::MakePicture(512, 20000, 90);
  const std::string thumb = platform::PicturePlugin::MakePicture(128, 3000, 90);
  ASSERT_EQ(large.size(), 20000u);
  // The first steps fill these locals and the later ones read them through references. Adding a
  // step does not run it, so they must stay alive until Run returns.
  TMBUIProfilePictures* strip = nullptr;
  size_t freeSlot = 0;
  run.Add("the own house stands with its pictures", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    strip = c ? c->uiTop.get() : nullptr;
    // The start is fixed at exactly two pictures, which gives the count of three in the last step
    // its meaning. The house tree must stand as well before anything is pressed.
    return strip && house::CurrentTree() != nullptr && strip->Pictures().size() == 2;
  });
  run.Add("a free slot's button opens the take-or-pick window", [&](int) {
    // The window is looked for before the press, and a press ends the frame with false. The step
    // is thus repeated until the window is really there, and a press that came too early does no
    // harm. The files are handed to the plugin before the button is pressed, so they are ready
    // when the picture is taken.
    if (ProfileModal<TMBUIWindowGetUserPicture>()) return true;
    freeSlot = static_cast<size_t>(strip->FindEmptyPictureSlotIdx());
    platform::PicturePlugin::Instance()->SetPictures(large, thumb);
    PressButton(strip->Slots()[freeSlot].GetPictureButton.get());
    return false;
  });
  run.Add("take a picture", [&](int) {
    auto* w = ProfileModal<TMBUIWindowGetUserPicture>();
    if (!w || !w->TakePictureButton()) return false;
    w->TakePictureButton()->Press();
    return true;
  });
  run.Add("both passes are answered", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    // One picture takes two passes, the large file and then the thumbnail, and each closes with
    // its own end message. Two end messages show only that the server has received them, so the
    // client must also have left its uploading state, which it does after the last answer.
    return peers_->GameRequests(msgid::M_ReqUploadProfileEnd).size() == 2 && c && !c->Uploading();
  });
  run.Add("the slot shows the new picture", [&](int) {
    // The slot checked is the one whose button was pressed. The texture's width of 512 is the
    // large picture's, where the thumbnail would give 128, so the slot can't pass with the small
    // file.
    const auto& slot = strip->Slots()[freeSlot];
    TMBKilnUIHudGraphic* picture = slot.Picture.get();
    return strip->Pictures().size() == 3 && slot.DisplayPicture->active_self() && picture &&
           picture->texture && picture->texture->width() == 512;
  });
  // The frame function answers true while steps remain, which keeps the client running, and false
  // at the end.
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  // The house check stops the test because without a house none of the steps can have had their
  // conditions. A step that ran out of time is named by run.failed, and the expectations below it
  // still run and show how far things got.
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);

  std::vector<size_t> pieces;
  std::vector<std::string> names;
  for (const auto& body : peers_->GameRequests(msgid::M_ReqUploadProfile)) {
    auto m = M_ReqUploadProfile::ParseFrom(std::span<const uint8_t>(body));
    pieces.push_back(m->Data().size());
    names.push_back(m->Filename());
  }
  // The large file's 20000 bytes go as 8192 + 8192 + 3616, and the thumbnail's 3000 fit in a
  // single piece after them. The order of the list also shows that the passes don't mix.
  EXPECT_EQ(pieces, (std::vector<size_t>{8192, 8192, 3616, 3000}));
  std::vector<std::pair<std::string, int32_t>> ends;
  for (const auto& body : peers_->GameRequests(msgid::M_ReqUploadProfileEnd)) {
    auto m = M_ReqUploadProfileEnd::ParseFrom(std::span<const uint8_t>(body));
    ends.emplace_back(m->Filename(), m->Thumbnail());
    EXPECT_FALSE(m->HasLarge());
  }
  ASSERT_EQ(ends.size(), 2u);
  // The second value of each pair is the thumbnail flag, so the large pass must end first with 0
  // and the thumbnail pass second with 1.
  EXPECT_EQ(ends[0], (std::pair<std::string, int32_t>{"picture_1", 0}));
  EXPECT_EQ(ends[1].second, 1);
  EXPECT_EQ(names.back(), ends[1].first) << "the thumbnail goes under the derived name";

  // The server keeps both files as the camera made them.
  const nlohmann::json largeHeld = nlohmann::json::parse(peers_->GamePicture(ends[1].first + "_large.png"));
  // Both files are stored under the second pass's name: the large one with _large.png added, the
  // thumbnail with .png alone. That name is read from the request and not written here as a
  // constant.
  const nlohmann::json thumbHeld = nlohmann::json::parse(peers_->GamePicture(ends[1].first + ".png"));
  // A missing key reads as 0 and fails the comparison. Size and checksum together show that the
  // pieces were joined in the right order with none lost or doubled, which the size alone could
  // not.
  EXPECT_EQ(largeHeld.value("size", 0u), 20000u);
  EXPECT_EQ(largeHeld.value("crc32", 0u), Crc(large));
  EXPECT_EQ(thumbHeld.value("size", 0u), 3000u);
  EXPECT_EQ(thumbHeld.value("crc32", 0u), Crc(thumb));
  // The stand-in's files are gone from the picture folder.
  std::error_code ec;
  // If the folder does not exist, is_empty sets the error code and returns false, and the second
  // operand then lets the check pass. A folder that is gone counts like an empty one, and so does
  // one that can't be read.
  EXPECT_TRUE(std::filesystem::is_empty(platform::PicturePlugin::PictureFolder(), ec) || ec);
}

// The steps of a picture added as the player adds one: a free slot's button (the plugin given the
// picture's files), then "take a picture" in the take-or-pick window. `ready` tells when the player
// can reach the slot.
void AddPictureFromFreeSlot(RunningDriver& run, const char* why, TMBUIProfilePictures*& strip,
                            const std::string& large, const std::string& thumb,
                            std::function<bool()> ready = {}) {
  // The strip is taken as a reference to the caller's pointer because it is still null when the
  // steps are added and is filled by an earlier step. It and the two pictures must outlive the
  // run, while the ready function is copied and may be a temporary.
  run.Add(why, [&strip, &large, &thumb, ready](int) {
    if (ProfileModal<TMBUIWindowGetUserPicture>()) return true;
    // An empty function sets no condition. A given one is called on each frame until the window is
    // up, so it may also do something on the way, as the lost-connection test does by answering
    // the question to reconnect.
    if (ready && !ready()) return false;
    // An error left in the plugin by an earlier step, such as the cancelled pick in the next test,
    // is cleared here, so that this picture isn't met with the old answer.
    platform::PicturePlugin::Instance()->SetError(std::nullopt);
    platform::PicturePlugin::Instance()->SetPictures(large, thumb);
    PressButton(strip->Slots()[static_cast<size_t>(strip->FindEmptyPictureSlotIdx())].GetPictureButton.get());
    return false;
  });
  run.Add("take a picture", [](int) {
    auto* w = ProfileModal<TMBUIWindowGetUserPicture>();
    return w && PressShown(w->TakePictureButton());
  });
}

std::vector<std::string> BeginsDeleteUrls(LocalPeers& peers) {
  std::vector<std::string> out;
  // An upload begins twice, once for the large file and once for the thumbnail. Keeping the begins
  // with thumbnail flag 0 gives one entry for each upload, in the order received: the address of
  // the picture it is to replace.
  for (const auto& body : peers.GameRequests(msgid::M_ReqUploadProfileBegin)) {
    auto m = M_ReqUploadProfileBegin::ParseFrom(std::span<const uint8_t>(body));
    if (m->Thumbnail() == 0) out.push_back(m->DeleteUrl());
  }
  return out;
}

// A change of picture given up, by closing the take-or-pick window or by cancelling the pick, names
// nothing to replace: the picture added next from a free slot is a new one, and the pictures held stay.
TEST_F(RunningClient, AChangeOfPictureGivenUpLeavesTheNextAddedPictureANewOne) {
  RunningDriver run(60 * kFramesASecond);
  TMBUIProfilePictures* strip = nullptr;
  TMBUIProfilePictureViewer* viewer = nullptr;
  std::vector<std::string> held;
  std::vector<std::string> noticesSeen;
  const std::string large = platform::PicturePlugin::MakePicture(256, 9000, 70);
  const std::string thumb = platform::PicturePlugin::MakePicture(64, 1500, 70);
  // The viewer's pointer stays set after the viewer is hidden, so being active in the hierarchy is
  // what tells whether the player sees it.
  auto shownViewer = [&] { return viewer && viewer->object().active_in_hierarchy() ? viewer : nullptr; };
  // The viewer on the second picture, then its Change: the take-or-pick window.
  auto change = [&](RunningDriver& r, const char* why) {
    // The step reads backwards, with the latest state first. With the take-or-pick window up it
    // waits for the viewer to go. With no viewer it taps slot 1, whose picture is page 2 because
    // pages count from 1. With the viewer on page 2 it presses Change. Each frame does at most one
    // of these, so a press that had no effect is repeated.
    r.Add(why, [&](int) {
      if (ProfileModal<TMBUIWindowGetUserPicture>()) return !shownViewer();
      if (!shownViewer()) {
        PressButton(strip->Slots()[1].DisplayPicture.get());
        return false;
      }
      if (viewer->currentPage() == 2) PressShown(viewer->ChangeButton());
      return false;
    });
  };
  // A free slot's button, a picture taken, both passes answered.
  auto add = [&](RunningDriver& r, size_t pictures) {
    AddPictureFromFreeSlot(r, "a free slot's button opens the take-or-pick window", strip, large, thumb);
    // The expected count is copied into the step, because the parameter is gone when add returns,
    // long before the step runs. The other names are the test's own locals and can be referred to.
    r.Add("the new picture joins the others", [&, pictures](int) {
      TMBControllerPicture* c = TMBControllerPicture::instance();
      return c && !c->Uploading() && strip->Pictures().size() == pictures;
    });
  };
  run.Add("the strip shows the two pictures", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    strip = c ? c->uiTop.get() : nullptr;
    viewer = c ? c->uiViewer.get() : nullptr;
    if (!strip || strip->Pictures().size() != 2 || !house::CurrentTree()) return false;
    // The addresses are noted on the one frame on which the step succeeds. Noting them before the
    // return above would add them again on every frame of waiting.
    for (const auto& p : strip->Pictures()) held.push_back(p.imageUrl);
    return true;
  });
  change(run, "change on the second picture");
  run.Add("the take-or-pick window closed without a choice", [&](int) {
    auto* w = ProfileModal<TMBUIWindowGetUserPicture>();
    // The press's result is thrown away on purpose by the false after it: the step ends only on a
    // later frame that finds no window at all, so the next step can't take the closing window for
    // a newly opened one.
    if (w && !w->Closing()) return PressShown(w->ConfirmControl()) && false;
    return !w;
  });
  // The strip goes from two pictures to three here and to four after the second abandoned change.
  // Had the abandoned change still been in force, the new picture would have taken the second
  // one's place and the count would have stayed at two, leaving this step waiting.
  add(run, 3);
  change(run, "change on the second picture again");
  run.Add("pick one, and the pick is cancelled", [&](int) {
    auto* w = ProfileModal<TMBUIWindowGetUserPicture>();
    // The error is set before the press, since the pick may be answered at once. It stays in the
    // plugin until the next addition clears it.
    platform::PicturePlugin::Instance()->SetError(std::string("Picking was cancelled by the user"));
    return w && PressShown(w->PickPictureButton());
  });
  // Silence can't be waited for as an event, so the step watches for just over 30 frames and notes
  // a notice on any of them. One notice may be noted several times, which doesn't matter, as the
  // test asks only whether there was one.
  run.Add("the cancel is answered without a word", [&](int frame) {
    if (!NoticeShown().empty()) noticesSeen.push_back(NoticeShown());
    return run.Since(frame) > 30;
  });
  add(run, 4);
  std::vector<std::string> atEnd;
  run.Add("the strip as it ends", [&](int) {
    for (const auto& p : strip->Pictures()) atEnd.push_back(p.imageUrl);
    return true;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);
  EXPECT_EQ(BeginsDeleteUrls(*peers_), (std::vector<std::string>{"", ""})) << "both are additions";
  // The text after the check is built only when the check fails, and then the list has a first
  // entry to show.
  EXPECT_TRUE(noticesSeen.empty()) << noticesSeen.front();
  ASSERT_EQ(atEnd.size(), 4u);
  // Both original addresses must still be in the strip, wherever they now stand. The test leaves
  // the order open and asks only that neither was dropped.
  for (const std::string& url : held)
    EXPECT_NE(std::find(atEnd.begin(), atEnd.end(), url), atEnd.end()) << url << " was not to be replaced";
}

// A replacement whose last answer leaves out the new picture's address changes nothing held: the
// replaced picture keeps the address it had rather than an empty one.
TEST_F(RunningClient, AReplacementAnsweredWithoutItsNewAddressKeepsTheHeldOne) {
  RunningDriver run(60 * kFramesASecond);
  TMBUIProfilePictures* strip = nullptr;
  TMBUIProfilePictureViewer* viewer = nullptr;
  std::vector<std::string> held;
  bool faultSet = false;
  const std::string large = platform::PicturePlugin::MakePicture(256, 9000, 60);
  const std::string thumb = platform::PicturePlugin::MakePicture(64, 1500, 60);
  auto shownViewer = [&] { return viewer && viewer->object().active_in_hierarchy() ? viewer : nullptr; };
  run.Add("the strip shows the two pictures", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    strip = c ? c->uiTop.get() : nullptr;
    viewer = c ? c->uiViewer.get() : nullptr;
    if (!strip || strip->Pictures().size() != 2 || !house::CurrentTree()) return false;
    for (const auto& p : strip->Pictures()) held.push_back(p.imageUrl);
    return true;
  });
  run.Add("change on the second picture", [&](int) {
    if (ProfileModal<TMBUIWindowGetUserPicture>()) return !shownViewer();
    if (!shownViewer()) {
      PressButton(strip->Slots()[1].DisplayPicture.get());
      return false;
    }
    // The plugin gets its files just before Change is pressed, and both happen again on a later
    // frame if the window hasn't come. The page is checked because the viewer must be on the
    // second picture for that one to be replaced.
    if (viewer->currentPage() == 2) {
      platform::PicturePlugin::Instance()->SetPictures(large, thumb);
      PressShown(viewer->ChangeButton());
    }
    return false;
  });
  run.Add("take a picture", [](int) {
    auto* w = ProfileModal<TMBUIWindowGetUserPicture>();
    return w && PressShown(w->TakePictureButton());
  });
  run.Add("the thumbnail pass's answer leaves out the new address", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    // The fault may be set only now. The large pass has its own end answer of the same type, so a
    // fault set at the start would strike that one too. Once the thumbnail flag is up and the
    // client waits for the answer to its second begin, the one end answer still to come is the
    // thumbnail's.
    if (!c || !c->UploadThumbnailFlag() || c->awaiting() != msgid::M_RpyUploadProfileBegin) return false;
    peers_->SetGameReplyFault(M_RpyUploadProfileEnd::MsgFieldNumber,
                              M_RpyUploadProfileEnd::UploadUrlFieldNumber, std::nullopt);
    faultSet = true;
    return true;
  });
  run.Add("the replacement ends", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    // Two end requests and no upload in progress mean that the faulty answer has been dealt with,
    // so the strip read in the next step is the final one.
    return SentCount(*peers_, msgid::M_ReqUploadProfileEnd) == 2 && c && !c->Uploading();
  });
  std::vector<std::string> atEnd;
  run.Add("the strip as it ends", [&](int) {
    // The fault is lifted before the strip is read, so nothing the client asks for from here on is
    // answered with the field left out.
    peers_->ClearGameReplyFaults();
    for (const auto& p : strip->Pictures()) atEnd.push_back(p.imageUrl);
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);
  // This proves that the fault was in place. Without it, a strip that merely failed to change
  // could be taken for the behaviour under test.
  EXPECT_TRUE(faultSet);
  EXPECT_EQ(BeginsDeleteUrls(*peers_), (std::vector<std::string>{held.at(1)})) << "a replacement";
  // The whole list is compared, order included: the replaced picture keeps its old address, and
  // the main picture is untouched.
  EXPECT_EQ(atEnd, held);
}

// A picture added from a free slot whose last answer leaves out the main picture's address keeps the
// main picture as it was, rather than an empty one.
TEST_F(RunningClient, AnAdditionAnsweredWithoutTheMainAddressKeepsTheMainPicture) {
  RunningDriver run(60 * kFramesASecond);
  TMBUIProfilePictures* strip = nullptr;
  std::vector<std::string> held;
  const std::string large = platform::PicturePlugin::MakePicture(256, 9000, 50);
  const std::string thumb = platform::PicturePlugin::MakePicture(64, 1500, 50);
  run.Add("the strip shows the two pictures", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    strip = c ? c->uiTop.get() : nullptr;
    if (!strip || strip->Pictures().size() != 2 || !house::CurrentTree()) return false;
    for (const auto& p : strip->Pictures()) held.push_back(p.imageUrl);
    // Here the fault is set before the upload starts, so the end answers of both passes lack the
    // main address. It is lifted only when both end requests are in and the upload is over.
    peers_->SetGameReplyFault(M_RpyUploadProfileEnd::MsgFieldNumber, M_RpyUploadProfileEnd::UrlFieldNumber,
                              std::nullopt);
    return true;
  });
  AddPictureFromFreeSlot(run, "a free slot's button opens the take-or-pick window", strip, large, thumb);
  std::vector<std::string> atEnd;
  run.Add("the new picture joins the others", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    if (SentCount(*peers_, msgid::M_ReqUploadProfileEnd) != 2 || !c || c->Uploading()) return false;
    peers_->ClearGameReplyFaults();
    for (const auto& p : strip->Pictures()) atEnd.push_back(p.imageUrl);
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);
  // The addition itself still counts, which makes three pictures. The first entry is the main
  // picture, whose address the answers left out, and the second is the other one held from the
  // start. The new picture's own address is not checked.
  ASSERT_EQ(atEnd.size(), 3u);
  EXPECT_EQ(atEnd[0], held.at(0));
  EXPECT_EQ(atEnd[1], held.at(1));
}

// An upload cut by a lost connection (the server down while it goes out) ends as the client reconnects,
// with a word to the player, and the next picture goes through.
TEST_F(RunningClient, AnUploadCutByALostConnectionEndsWithAWordAndTheNextGoesThrough) {
  RunningDriver run(60 * kFramesASecond);
  TMBUIProfilePictures* strip = nullptr;
  std::string failure;
  bool dropped = false;
  // At 8192 bytes a piece, 30000 bytes make four pieces, three full ones and one of 5424. The
  // large pass thus takes several messages, and the server can go down in the middle of it.
  const std::string large = platform::PicturePlugin::MakePicture(256, 30000, 50);
  const std::string thumb = platform::PicturePlugin::MakePicture(64, 1500, 50);
  // This text describes the client's state if a step runs out of time, since a lost connection can
  // stall in several places. An awaiting value of -1 stands for no picture controller, and a free
  // slot of -9 for a strip that was never found.
  run.onTimeout = [&] {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    return "uploading " + std::to_string(c && c->Uploading()) + ", awaiting " +
           std::to_string(c ? c->awaiting() : -1) + ", notice \"" + NoticeShown() + "\", begins " +
           std::to_string(SentCount(*peers_, msgid::M_ReqUploadProfileBegin)) + ", ends " +
           std::to_string(SentCount(*peers_, msgid::M_ReqUploadProfileEnd)) + ", switching " +
           std::to_string(HouseSwitching()) + ", modal " +
           (TMBControllerModalWindow::instance() && TMBControllerModalWindow::instance()->ActiveWindow()
                ? TMBControllerModalWindow::instance()->ActiveWindow()->name()
                : std::string("none")) +
           ", free slot " + std::to_string(strip ? strip->FindEmptyPictureSlotIdx() : -9);
  };
  // The client's own question to connect again, answered as the player does.
  auto reconnectAsked = [] {
    auto* w = engine::Runtime::Current()->FindObjectOfType<TMBUIWindowReconnect>();
    return w && w->object().active_in_hierarchy() && !w->Closing() ? w : nullptr;
  };
  auto addFromFreeSlot = [&](RunningDriver& r, const char* why) {
    AddPictureFromFreeSlot(r, why, strip, large, thumb, [reconnectAsked] {
      // The question to reconnect is answered on any frame it shows, and the slot isn't pressed
      // while the house is still switching. On the first use, before the server goes down, there
      // is normally no question and the press goes ahead.
      if (TMBUIWindowReconnect* w = reconnectAsked()) w->Confirm();
      return !HouseSwitching();
    });
  };
  run.Add("the strip shows the two pictures", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    strip = c ? c->uiTop.get() : nullptr;
    return strip && strip->Pictures().size() == 2 && house::CurrentTree();
  });
  addFromFreeSlot(run, "a free slot's button opens the take-or-pick window");
  std::chrono::steady_clock::time_point downAt;
  run.Add("the server goes down while the picture goes out", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    // A non-zero value means that the client has asked the server something and waits for the
    // answer. Killing the server at that moment cuts the upload itself and not the quiet time
    // before it.
    if (!c || c->awaiting() == 0) return false;
    peers_->KillGame();
    downAt = std::chrono::steady_clock::now();
    dropped = true;
    return true;
  });
  // A server process restarted, as the drills do: its own time, not the game's.
  run.Add("and comes back", [&](int) {
    if (std::chrono::steady_clock::now() - downAt < std::chrono::milliseconds(1500)) return false;
    peers_->StartGameAgain();
    return true;
  });
  run.Add("the player is told the upload failed", [&](int) {
    // Reconnecting comes first on each frame, because the failure is told to the player only as
    // the client connects again. Without the confirmation the step would wait for a notice that
    // doesn't come.
    if (TMBUIWindowReconnect* w = reconnectAsked()) w->Confirm();
    const std::string shown = NoticeShown();
    if (shown.empty()) return false;
    // The upload's own notice is recognised by either of two numbers in its text. A notice with
    // neither is pressed away and the step goes on waiting.
    if (shown.find("586") == std::string::npos && shown.find("582") == std::string::npos) {
      // Another word (the connection's own) is read and closed first.
      PressShown(Notice()->ConfirmControl());
      return false;
    }
    // The text is kept before the press, so it survives even if the step needs several frames
    // until the upload has ended and the notice takes the press.
    failure = shown;
    TMBControllerPicture* c = TMBControllerPicture::instance();
    return !c->Uploading() && PressShown(Notice()->ConfirmControl());
  });
  addFromFreeSlot(run, "again, once the client is back");
  run.Add("the next picture goes through", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    // Notices that come up late from the reconnection are closed so that they don't block the
    // client. Three pictures are the first two and this one, so the cut upload must have left none
    // behind.
    if (!NoticeShown().empty()) PressShown(Notice()->ConfirmControl());
    return c && !c->Uploading() && strip->Pictures().size() == 3;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);
  EXPECT_TRUE(dropped);
  EXPECT_NE(failure.find("사진을 올리지 못했어요"), std::string::npos) << failure;
  EXPECT_EQ(BeginsDeleteUrls(*peers_).size(), 1u) << "the server started again has the next picture's";
}

// A new device's guest is a new player: the intro meets the edit window in its first-time mode, and the
// house loads only once the player has a nickname. Names the rules refuse are refused before anything
// is sent, a taken one is named by the server's check and emptied, and a free one is stored.
TEST_F(RunningClient, ANewPlayerChoosesANicknameOnTheIntroAndThenTheHouseLoads) {
  // The server must forget the player before the client starts, because the profile it sends at
  // login decides whether the intro asks for a nickname.
  peers_->MakeGamePlayerNew();
  RunningDriver intro(60 * kFramesASecond);
  intro.waitForInput = false;
  InterfaceTap tap;
  Keyboard typist;
  std::vector<std::string> notices;
  // Both values start as ones the expectations at the end refuse, so the test can't pass if the
  // step that sets them never ran.
  bool houseAskedBeforeName = true;
  std::string nicknameAtStart = "?";
  intro.Add("the intro shows the first-time edit window", [&](int) {
    TMBUIWindowUserProfileEdit* w = EditWindow(true);
    if (!w || !w->NicknameInput()->object().active_in_hierarchy()) return false;
    // The request for the tree list is taken as the sign that the house is loading. It is looked
    // at while the window is up, when no nickname has been given yet.
    houseAskedBeforeName = !peers_->GameRequests(msgid::M_ReqGetTreelist).empty();
    const TMBGlobalUserInfo* info = GlobalUserInfo();
    nicknameAtStart = info ? info->MyInfo.NickName() : "?";
    // In first-time mode the read-only name is hidden, the input field shows, and start can't be
    // confirmed while there is no name.
    return !w->ReadOnlyName()->object().active_in_hierarchy() && !w->CanConfirm();
  });
  intro.Add("a tap chooses a gender", [&](int) {
    TMBUIWindowUserProfileEdit* w = EditWindow(true);
    // The tap runs over several frames, so the step is done when the tap reports its end and the
    // toggle is on. Toggle 2 is the one stored as W, as the update further down shows, and toggle
    // 1 in the next test goes out as M.
    return w && tap.On(&w->GenderToggle(2)->object()) && w->GenderToggle(2)->is_on();
  });
  // One letter, eleven, a blank, a forbidden word, and one split by a full-width digit (a digit like
  // any other, taken out before the words are looked for): each refused here.
  for (const char* name : {"가", "가나다라마바사아자차카", "새 이름", "관리자1", "관\uFF11리자"}) {
    // Each name adds three steps: typing, pressing start and closing the refusal. The name is
    // copied into the step because the loop's variable has moved on when the step runs. The
    // pointer stays good, since the names are string literals.
    intro.Add("a name the rules refuse is typed", [&, name](int) {
      TMBUIWindowUserProfileEdit* w = EditWindow(true);
      return w && typist.Into(w->NicknameInput(), name);
    });
    intro.Add("its start is pressed", [&](int) {
      TMBUIWindowUserProfileEdit* w = EditWindow(true);
      return w && PressShown(w->ConfirmControl());
    });
    intro.Add("the refusal is read and closed", [&](int) { return CloseNotice(&notices); });
  }
  intro.Add("a taken name is typed and submitted", [&](int) {
    TMBUIWindowUserProfileEdit* w = EditWindow(true);
    if (!w || !typist.Into(w->NicknameInput(), "초롱")) return false;
    // This name is submitted with the keyboard's return and not with the start button.
    w->NicknameInput()->Return();
    return true;
  });
  intro.Add("the server's check names its owner", [&](int) {
    // The request is looked for before the notice, so no notice is closed before the server has
    // been asked. A refusal by the client's own rules would send no check and leave this step
    // waiting.
    return peers_->GameRequests(msgid::M_ReqCheckNickname).size() == 1 && CloseNotice(&notices);
  });
  intro.Add("the field is emptied", [&](int) {
    TMBUIWindowUserProfileEdit* w = EditWindow(true);
    return w && w->NicknameInput()->text().empty() && !w->CanConfirm();
  });
  intro.Add("a free name is typed", [&](int) {
    TMBUIWindowUserProfileEdit* w = EditWindow(true);
    return w && typist.Into(w->NicknameInput(), "새고양이");
  });
  intro.Add("its start is pressed", [&](int) {
    TMBUIWindowUserProfileEdit* w = EditWindow(true);
    return w && PressShown(w->ConfirmControl());
  });
  intro.Add("the server stores the profile", [&](int) { return Updates(*peers_).size() == 1; });
  int frame = 0;
  std::string me;
  RoadOptions o = Options();
  o.playerReadsEarlyPopups = true;
  // The hook is called without a frame number, so the test counts its own. Once the steps are
  // done, Frame is no longer called and true is returned, which leaves the road to carry on to the
  // house.
  o.eachFrame = [&] { return intro.Done() || intro.Frame(frame++); };
  // The player's id is read after the house stands, while the client's user data is still there.
  // Returning false ends the run at once.
  o.afterHouse = [&](int) {
    me = GlobalUserInfo()->MyInfo.KakaoId();
    return false;
  };
  const RoadReport report = RunRoad(o, peers_.get());
  ASSERT_TRUE(report.houseBuilt) << report.error << ", waiting at: " << intro.failed << "\n" << Steps(report);
  EXPECT_EQ(intro.failed, "") << "stopped waiting at this step\n" << Steps(report);
  EXPECT_EQ(nicknameAtStart, "") << "a genuinely new player";
  EXPECT_FALSE(houseAskedBeforeName) << "the house waits for the nickname";
  // The notices follow the order of the names: one letter is too short, eleven are too long, the
  // blank and the two forms of the forbidden word share the general refusal, and the taken name
  // brings the server's answer.
  EXPECT_EQ(notices, (std::vector<std::string>{
                         Localized("@InvalidNickNameMinSize"), Localized("@InvalidNickNameMaxSize"),
                         Localized("@InvalidNickNameDefault"), Localized("@InvalidNickNameDefault"),
                         Localized("@InvalidNickNameDefault"), Localized("@ProfileNickNameDuplicated")}));
  const auto checks = peers_->GameRequests(msgid::M_ReqCheckNickname);
  // The one check is for the name submitted with return. The free name, started with the button,
  // reaches the server as the profile update itself.
  ASSERT_EQ(checks.size(), 1u) << "the refused names sent nothing";
  EXPECT_EQ(M_ReqCheckNickname::ParseFrom(std::span<const uint8_t>(checks[0]))->Nickname(), "초롱");
  const auto updates = Updates(*peers_);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->Nickname(), "새고양이");
  EXPECT_EQ(updates[0]->Gender(), "W");
  // The wheels were not touched, so this is the date the window starts with, as year, month and
  // day in one number: 1 January 1990. The greeting is likewise the default text.
  EXPECT_EQ(updates[0]->Birth(), 19900101);
  EXPECT_EQ(updates[0]->Message(), TMBLocalization::Get("@ProfileDefaultMemo"));
  EXPECT_EQ(updates[0]->Url(), "");
  EXPECT_EQ(report.house.nickname, "새고양이");
  // The server's stored profile is read as well as the request, so the test covers both the
  // sending and the keeping.
  const nlohmann::json held = nlohmann::json::parse(peers_->GameProfile(me));
  EXPECT_EQ(held.value("nickname", ""), "새고양이") << held.dump();
  EXPECT_EQ(held.value("gender", ""), "W") << held.dump();
}

// A later edit, from the own house's profile button: the stored values show, unchanged values send
// nothing, and a changed gender goes to the server with the stored nickname.
TEST_F(RunningClient, TheProfileButtonEditsTheProfileAndUnchangedValuesSendNothing) {
  RunningDriver run(60 * kFramesASecond);
  InterfaceTap tap;
  bool pressed = false, shownAsStored = false;
  // Both openings share this step. The button is pressed until one press is taken and then left
  // alone while the window comes up. The mark is cleared when the window is seen, or the second
  // opening would wait for a window that nobody asked for.
  auto open = [&](int) {
    if (EditWindow(false)) {
      pressed = false;
      return true;
    }
    if (!pressed) pressed = PressButton(ProfileHudButton());
    return false;
  };
  run.Add("the profile button opens the edit window", open);
  run.Add("the window shows the stored profile", [&](int) {
    TMBUIWindowUserProfileEdit* w = EditWindow(false);
    // The result is noted and the step goes on either way, so a wrong value is reported by the
    // expectation at the end and the rest of the test still runs. The window is used without a
    // null check because the step before it has just seen it.
    shownAsStored = w->ReadOnlyName()->text() == "샘플" &&
                    !w->NicknameInput()->object().active_in_hierarchy() && w->GenderToggle(2)->is_on() &&
                    w->WheelValue(TMBUIWindowUserProfileEdit::Year) == 1995 &&
                    w->WheelValue(TMBUIWindowUserProfileEdit::Month) == 3 &&
                    w->WheelValue(TMBUIWindowUserProfileEdit::Day) == 1 &&
                    w->MemoInput()->text() == "고양이와 사는 나무집";
    return true;
  });
  run.Add("confirming it unchanged closes it", [&](int) {
    if (TMBUIWindowUserProfileEdit* w = EditWindow(false)) PressShown(w->ConfirmControl());
    // The search is for the window in any state, so a closing one still counts as there. The next
    // opening can therefore not mistake the old window for the new one.
    return ProfileModal<TMBUIWindowUserProfileEdit>() == nullptr;
  });
  run.Add("the profile button opens it again", open);
  run.Add("a tap chooses another gender", [&](int) {
    TMBUIWindowUserProfileEdit* w = EditWindow(false);
    return w && tap.On(&w->GenderToggle(1)->object()) && w->GenderToggle(1)->is_on();
  });
  run.Add("confirming it sends the change", [&](int) {
    TMBUIWindowUserProfileEdit* w = EditWindow(false);
    return w && PressShown(w->ConfirmControl());
  });
  run.Add("the server's answer closes the window", [&](int) {
    // Exactly one update is expected although the window was confirmed twice, so a message from
    // the unchanged confirmation would be counted here and stop the step.
    return Updates(*peers_).size() == 1 && ProfileModal<TMBUIWindowUserProfileEdit>() == nullptr;
  });
  std::string me;
  TMBGenderType stored = TMBGenderType::None;
  const RoadReport report = Run([&](int frame) {
    // When the steps are over, one more frame reads the client's own copy of the profile, since it
    // is needed after the run has ended.
    if (run.Frame(frame)) return true;
    me = GlobalUserInfo()->MyInfo.KakaoId();
    stored = GlobalUserInfo()->MyInfo.Gender();
    return false;
  });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);
  EXPECT_TRUE(shownAsStored);
  const auto updates = Updates(*peers_);
  ASSERT_EQ(updates.size(), 1u) << "the unchanged profile sent nothing";
  EXPECT_EQ(updates[0]->Nickname(), "샘플") << "the stored nickname goes with the change";
  EXPECT_EQ(updates[0]->Gender(), "M");
  // The date is put together as year times 10000 plus month times 100 plus day: 1995, 3 and 1 give
  // 19950301. The birthday and the greeting go out with the change even though only the gender was
  // edited.
  EXPECT_EQ(updates[0]->Birth(), 19950301);
  EXPECT_EQ(updates[0]->Message(), "고양이와 사는 나무집");
  // The client's copy must have taken the new value too, and not just the server's.
  EXPECT_EQ(stored, TMBGenderType::Male);
  const nlohmann::json held = nlohmann::json::parse(peers_->GameProfile(me));
  EXPECT_EQ(held.value("gender", ""), "M") << held.dump();
  EXPECT_EQ(held.value("nickname", ""), "샘플") << held.dump();
}

// The nickname search on the friend list's recommendation tab: a name the client holds opens the search
// window at once, a name only the server knows is asked for and then shown, and a name nobody has is
// reported; blank input asks nothing.
TEST_F(RunningClient, TheNicknameSearchFindsHeldPlayersAsksTheServerForOthersAndReportsNobody) {
  RunningDriver run(60 * kFramesASecond);
  Keyboard typist;
  std::vector<std::string> notices;
  // One entry is made for each search, whether or not a card comes up. The text and slot fields
  // stay at their defaults for the searches that find nobody or are refused.
  struct Card {
    std::string nickname, greeting;
    int slots = 0;
    size_t searchesBefore = 0, searchesAfter = 0, lookups = 0;
  };
  std::vector<Card> cards;
  AddOpenFriendList(run);
  run.Add("the recommendations' tab shows the search bar", [&](int) {
    TMBUIFSWindowFriendList* w = FriendList();
    // The tab is pressed until it is the selected one, and the step ends when the bar inside it
    // can be seen.
    if (w && w->Selected() != 2 && w->TabButton(2)) PressShown(w->TabButton(2));
    return SearchBarShown() != nullptr;
  });
  auto search = [&](const char* name) {
    run.Add("a nickname is typed", [&, name](int) {
      TMBUIFriendSearchBar* bar = SearchBarShown();
      return bar && typist.Into(bar->Input(), name);
    });
    run.Add("the search button is pressed", [&](int) {
      TMBUIFriendSearchBar* bar = SearchBarShown();
      if (!bar) return false;
      // The count is taken before the press, which may send the request at once. An entry is added
      // on each call that finds the bar, so the count of five at the end also shows that each
      // press was taken the first time.
      cards.emplace_back().searchesBefore = SentCount(*peers_, msgid::M_ReqSearchNickname);
      return PressShown(bar->SearchButton());
    });
  };
  auto readCard = [&] {
    run.Add("the search window shows the profile", [&](int) {
      TMBUIWindowUserProfileSearch* w = SearchCard();
      if (!w) return false;
      Card& c = cards.back();
      c.nickname = w->NicknameLabel()->text();
      c.greeting = w->GreetingLabel()->text();
      // An active photo button stands for one picture on the card, so the sum is the number of
      // pictures shown.
      for (int i = 0; i < TMBKilnUIUserProfileWindow::Slots; ++i)
        c.slots += w->PhotoButton(i)->object().active_self() ? 1 : 0;
      c.searchesAfter = SentCount(*peers_, msgid::M_ReqSearchNickname);
      // This is a total since the start of the run. It is 0 on both cards, so neither had to ask
      // for the full profile.
      c.lookups = SentCount(*peers_, msgid::M_ReqGetProfile);
      return true;
    });
    run.Add("the search window is closed", [&](int) {
      if (TMBUIWindowUserProfileSearch* w = SearchCard()) PressShown(w->ConfirmControl());
      return ProfileModal<TMBUIWindowUserProfileSearch>() == nullptr;
    });
  };
  search("초롱");  // a friend's
  readCard();
  search("마루");  // known to the server alone
  readCard();
  search("아무도없음");
  run.Add("nobody has it", [&](int) {
    // One more search than before the press means that this name went to the server. The notice is
    // closed only after that, so it can't be the client's own refusal of blank input.
    return SentCount(*peers_, msgid::M_ReqSearchNickname) == cards.back().searchesBefore + 1 &&
           CloseNotice(&notices);
  });
  search("   ");
  run.Add("blank input is refused here", [&](int) { return CloseNotice(&notices); });
  search("\u3000 ");  // the ideographic space of a Korean keyboard is white space too
  run.Add("so is input of the wide space", [&](int) { return CloseNotice(&notices); });
  std::vector<bool> maruPictures;
  // The found player must have been put among the client's held profiles. The flags of the
  // pictures are copied out here, as the client's data is not read after the run.
  run.Add("the client holds the profile the server found", [&](int) {
    const TMBGlobalUserInfo* info = GlobalUserInfo();
    auto maru = info->MyInfo.userProfiles.find("player-maru");
    if (maru == info->MyInfo.userProfiles.end()) return false;
    for (const auto& p : maru->second.pictures) maruPictures.push_back(p.isMain);
    return true;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);
  // The number must be checked before the entries are used by index: two names that bring up a
  // card, one that nobody has, and two blank ones.
  ASSERT_EQ(cards.size(), 5u);
  // The friend's row stands in for her profile: nothing is asked, the card shows the thin copy.
  EXPECT_EQ(cards[0].nickname, "초롱");
  EXPECT_EQ(cards[0].greeting, TMBLocalization::Get("@ProfileMemoEmpty"));
  EXPECT_EQ(cards[0].slots, 1);
  // The counts before and after are the same, so the friend was found among the players the client
  // already holds.
  EXPECT_EQ(cards[0].searchesAfter, cards[0].searchesBefore);
  EXPECT_EQ(cards[0].lookups, 0u);
  // The server's answer is the profile: its greeting and both pictures, with no lookup after it.
  EXPECT_EQ(cards[1].nickname, "마루");
  EXPECT_EQ(cards[1].greeting, "마루네 놀러 와요");
  EXPECT_EQ(cards[1].slots, 2);
  EXPECT_EQ(cards[1].searchesAfter, cards[1].searchesBefore + 1);
  EXPECT_EQ(cards[1].lookups, 0u);
  EXPECT_EQ(notices,
            (std::vector<std::string>{Localized("@UserProfileNotFound"), Localized("@FriendAddEmptyNickName"),
                                      Localized("@FriendAddEmptyNickName")}));
  // Of five searches, two reach the server, and the names parsed below show which: the one known
  // to the server alone and the one nobody has.
  EXPECT_EQ(SentCount(*peers_, msgid::M_ReqSearchNickname), 2u) << "the blank searches sent nothing";
  std::vector<std::string> asked;
  for (const auto& body : peers_->GameRequests(msgid::M_ReqSearchNickname))
    asked.push_back(M_ReqSearchNickname::ParseFrom(std::span<const uint8_t>(body))->Nickname());
  EXPECT_EQ(asked, (std::vector<std::string>{"마루", "아무도없음"}));
  EXPECT_EQ(maruPictures, (std::vector<bool>{false})) << "the search reply's pictures are none of them main";
}

// The own pictures in the viewer: a tap on the strip's second picture opens it there, a swipe turns
// its pages, and marking as main, deleting after its question and replacing each reach the server
// and refresh the strip.
TEST_F(RunningClient, TheViewerMarksDeletesAndReplacesTheOwnPicturesAndTheStripFollows) {
  RunningDriver run(60 * kFramesASecond);
  TMBUIProfilePictures* strip = nullptr;
  TMBUIProfilePictureViewer* viewer = nullptr;
  std::string me, mainUrl, secondUrl, deleted;
  std::vector<int32_t> pagesSeen;
  bool ownerButtonsOnPageTwo = false, ownerButtonsOffPageOne = false;
  Drag swipe;
  bool swiping = false;
  const std::string large = platform::PicturePlugin::MakePicture(256, 12000, 40);
  const std::string thumb = platform::PicturePlugin::MakePicture(64, 2000, 40);
  auto shownViewer = [&] { return viewer && viewer->object().active_in_hierarchy() ? viewer : nullptr; };
  run.Add("the strip shows the two pictures", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    strip = c ? c->uiTop.get() : nullptr;
    viewer = c ? c->uiViewer.get() : nullptr;
    if (!strip || strip->Pictures().size() != 2) return false;
    me = GlobalUserInfo()->MyInfo.KakaoId();
    mainUrl = strip->Pictures()[0].imageUrl;
    secondUrl = strip->Pictures()[1].imageUrl;
    return true;
  });
  run.Add("a tap on the second picture opens the viewer on its page", [&](int) {
    // Slot 1 holds the second picture and pages count from 1, so the viewer must open on page 2.
    // The buttons are read on the same frame. Delete, mark as main and change are all offered
    // there, because this is an own picture and not the main one.
    if (shownViewer() && viewer->currentPage() == 2) {
      ownerButtonsOnPageTwo = viewer->DeleteButton()->object().active_self() &&
                              viewer->MarkAsMainButton()->object().active_self() &&
                              viewer->ChangeButton()->object().active_self();
      pagesSeen.push_back(viewer->currentPage());
      return true;
    }
    if (!shownViewer()) PressButton(strip->Slots()[1].DisplayPicture.get());
    return false;
  });
  run.Add("a swipe to the right turns back to the first page", [&](int frame) {
    // The swipe starts on the step's first counted frame and may start again every 90 frames while
    // the page hasn't turned, so one that was not taken doesn't end the test. A new one can't
    // begin while the finger is still down.
    if (!swiping && viewer->currentPage() != 1 && run.Since(frame) % 90 == 1) {
      // A finger drawn to the right across half the screen, which is past a quarter of a page.
      const engine::Vector2 at = ScreenCentre(viewer->Strip()->object());
      swipe.Begin(1, {at.x - 270, at.y});
      swipe.To({at.x + 270, at.y}, 15);
      swiping = true;
      return false;
    }
    // The finger moves a little on each frame and is lifted when Step reports that the way is
    // done. The page is not judged before that, since it settles on the release.
    if (swiping && swipe.Step()) {
      swipe.Release();
      swiping = false;
    }
    if (swiping || viewer->currentPage() != 1) return false;
    // On the main picture's page, delete and mark as main are hidden and change alone stays, so
    // the main picture can be replaced but not removed from here.
    ownerButtonsOffPageOne = !viewer->DeleteButton()->object().active_self() &&
                             !viewer->MarkAsMainButton()->object().active_self() &&
                             viewer->ChangeButton()->object().active_self();
    pagesSeen.push_back(viewer->currentPage());
    return true;
  });
  run.Add("next turns to the second page", [&](int) {
    if (viewer->currentPage() == 2) return true;
    PressShown(viewer->NextButton());
    return false;
  });
  run.Add("mark as main makes it the main picture", [&](int) {
    // The button is pressed until the server has received one update and then left alone, which
    // keeps the total at the single update expected below. The step then waits for the strip to
    // show the former second picture first.
    if (Updates(*peers_).empty()) {
      PressShown(viewer->MarkAsMainButton());
      return false;
    }
    return strip->Pictures().size() == 2 && strip->Pictures()[0].imageUrl == secondUrl;
  });
  run.Add("the viewer starts again from the new main picture", [&](int) {
    // The viewer has its own list of pictures, so it is waited for separately from the strip.
    // Pressing next before it has changed over would leave the wrong picture on page 2 for the
    // deletion.
    if (viewer->currentPage() != 1 || viewer->Pictures().empty() ||
        viewer->Pictures()[0].imageUrl != secondUrl)
      return false;
    return PressShown(viewer->NextButton());
  });
  run.Add("delete asks first", [&](int) {
    // The question is looked for before the delete button, so delete is not pressed again once the
    // question stands. The address is noted before the confirmation, while the viewer still shows
    // the picture.
    auto* question = ProfileModal<TMBUIWindowOKCancel>();
    if (question && !question->Closing()) {
      deleted = viewer->CurrentUrl();
      return PressShown(question->ConfirmControl());
    }
    if (viewer->currentPage() == 2) PressShown(viewer->DeleteButton());
    return false;
  });
  run.Add("the deletion's answer leaves one picture", [&](int) {
    return SentCount(*peers_, msgid::M_ReqDeleteProfile) == 1 && strip->Pictures().size() == 1;
  });
  run.Add("change closes the viewer for the take-or-pick window", [&](int) {
    if (ProfileModal<TMBUIWindowGetUserPicture>()) return !shownViewer();
    if (shownViewer()) {
      platform::PicturePlugin::Instance()->SetPictures(large, thumb);
      PressShown(viewer->ChangeButton());
    }
    return false;
  });
  run.Add("take a picture", [&](int) {
    auto* w = ProfileModal<TMBUIWindowGetUserPicture>();
    return w && PressShown(w->TakePictureButton());
  });
  run.Add("the replacement takes the main picture's place", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    // One picture is left, so the viewer opened on the main one and change replaces that. The
    // count stays at one and only the address changes, which is why the address must be compared.
    return SentCount(*peers_, msgid::M_ReqUploadProfileEnd) == 2 && c && !c->Uploading() &&
           strip->Pictures().size() == 1 && strip->Pictures()[0].imageUrl != secondUrl;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);
  EXPECT_EQ(pagesSeen, (std::vector<int32_t>{2, 1}));
  EXPECT_TRUE(ownerButtonsOnPageTwo);
  EXPECT_TRUE(ownerButtonsOffPageOne);
  const auto updates = Updates(*peers_);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->Url(), secondUrl);
  EXPECT_EQ(updates[0]->Nickname(), "샘플");
  // After marking, the order is the former second picture and then the former main one, so page 2
  // held the old main picture when delete was pressed.
  EXPECT_EQ(deleted, mainUrl) << "the old main picture, now second, is the one deleted";
  const auto deletion = peers_->GameRequests(msgid::M_ReqDeleteProfile);
  ASSERT_EQ(deletion.size(), 1u);
  EXPECT_EQ(M_ReqDeleteProfile::ParseFrom(std::span<const uint8_t>(deletion[0]))->DeleteUrl(), mainUrl);
  const auto begins = peers_->GameRequests(msgid::M_ReqUploadProfileBegin);
  // The two begins are the large and the thumbnail pass of the one replacement. The first names
  // the picture marked as main earlier, which is the one being replaced.
  ASSERT_EQ(begins.size(), 2u);
  EXPECT_EQ(M_ReqUploadProfileBegin::ParseFrom(std::span<const uint8_t>(begins[0]))->DeleteUrl(), secondUrl)
      << "the replacement names the picture it replaces";
  const nlohmann::json held = nlohmann::json::parse(peers_->GameProfile(me));
  // The server holds the main picture apart from the others. After one deletion and one
  // replacement it has a new main address, that of the large file, and its list of further
  // pictures is empty.
  EXPECT_NE(held.value("url", ""), secondUrl) << held.dump();
  EXPECT_TRUE(held.value("url", "").ends_with("_large.png")) << held.dump();
  EXPECT_TRUE(held["pictures"].empty()) << held.dump();
}

// The profile card of a friend not looked up yet: her row's picture opens the view window, which asks
// the server and shows what it answers (the greeting as written, markup and all); a picture opens the
// viewer over the card, whose pages swipe; Visit goes to her house, where the visit panel's picture
// shows the card again from what the visit brought, without a visit button.
TEST_F(RunningClient, TheProfileCardAsksForAFriendsProfileShowsItAndVisitsHer) {
  RunningDriver run(60 * kFramesASecond);
  Drag swipe;
  bool swiping = false;
  // The same reading is made twice, on the friend's card and on the card opened from the visit.
  // The rich text flag starts as true, so a card that was never read fails the check that it is
  // off.
  struct Shown {
    std::string nickname, age, greeting;
    bool genderShown = false, visitable = false, richText = true;
    std::vector<float> slotsAt;
  } card, again;
  int32_t viewerPageAtOpen = 0, viewerPageAfterSwipe = 0;
  bool suspendedUnderViewer = false, ownerButtonsHidden = false, restored = false, pressedPhoto = false;
  size_t lookupsAtVisit = 0;
  std::string expectedAge;
  auto read = [](TMBUIWindowUserProfileView* w, Shown* s) {
    s->nickname = w->NicknameLabel()->text();
    s->age = w->AgeLabel()->text();
    s->greeting = w->GreetingLabel()->text();
    // Either label interpreting markup is enough to set the flag. Both must take a player's text
    // literally, or a name or greeting could change how the card looks.
    s->richText = w->GreetingLabel()->rich_text() || w->NicknameLabel()->rich_text();
    s->genderShown = w->GenderImage()->object().active_self();
    s->visitable = w->VisitButton()->interactable();
    for (int i = 0; i < TMBKilnUIUserProfileWindow::Slots; ++i)
      if (w->PhotoButton(i)->object().active_self())
        s->slotsAt.push_back(
            engine::ui::RectTransform::Of(w->PhotoButton(i)->object())->anchored_position().x);
  };
  auto viewCard = [] {
    auto* w = ProfileModal<TMBUIWindowUserProfileView>();
    // A card that is up but has no profile yet is treated as not there, so the steps wait for the
    // data and don't read empty labels.
    return w && !w->Closing() && w->HasProfile() ? w : nullptr;
  };
  TMBUIProfilePictureViewer* viewer = nullptr;
  AddOpenFriendList(run);
  run.Add("a tap on 초롱's picture in her row", [&](int) {
    TMBUIFSWindowFriendList* w = FriendList();
    if (!w) return false;
    // Rows beyond the shown count are passed over, as is a row without an entry. If her row isn't
    // there yet, the step tries again on the next frame.
    for (int i = 0; i < w->ShownFriendRows(); ++i) {
      const auto& row = w->FriendRows()[static_cast<size_t>(i)];
      if (row.entry && row.entry->kakaoid == "friend-chorong") return PressShown(row.Profile.get());
    }
    return false;
  });
  run.Add("the card shows what the server answered", [&](int) {
    TMBUIWindowUserProfileView* w = viewCard();
    if (!w) return false;
    read(w, &card);
    const TMBGlobalUserInfo* info = GlobalUserInfo();
    auto held = info->MyInfo.userProfiles.find("friend-chorong");
    // The age depends on the day the test runs, so the expected text is worked out from the held
    // birth date at the moment the card is read. If the profile isn't held, the text stays empty
    // and can't equal the card's age, which must not be empty.
    if (held != info->MyInfo.userProfiles.end())
      expectedAge = TMBGlobalUtil::GetProfileAgeText(held->second.birth);
    return true;
  });
  run.Add("a tap on her third picture opens the viewer over the card", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    viewer = c ? c->uiViewer.get() : nullptr;
    auto* w = ProfileModal<TMBUIWindowUserProfileView>();
    if (viewer && viewer->object().active_in_hierarchy()) {
      viewerPageAtOpen = viewer->currentPage();
      suspendedUnderViewer = w && w->Suspended();
      ownerButtonsHidden = !viewer->DeleteButton()->object().active_self() &&
                           !viewer->MarkAsMainButton()->object().active_self() &&
                           !viewer->ChangeButton()->object().active_self();
      return true;
    }
    // The button at index 2 is the third picture, which the viewer shows as page 3. It is pressed
    // until one press is taken and not again, since the viewer opens over the card and the card
    // itself stays.
    if (w && !pressedPhoto) pressedPhoto = PressShown(w->PhotoButton(2));
    return false;
  });
  run.Add("a swipe turns back a page", [&](int frame) {
    // The viewer opened on page 3, so one swipe to the right must stop at page 2. The retry every
    // 90 frames works as in the test of the own pictures.
    if (!swiping && viewer->currentPage() != 2 && run.Since(frame) % 90 == 1) {
      // A finger drawn to the right across half the screen, which is past a quarter of a page.
      const engine::Vector2 at = ScreenCentre(viewer->Strip()->object());
      swipe.Begin(1, {at.x - 270, at.y});
      swipe.To({at.x + 270, at.y}, 15);
      swiping = true;
      return false;
    }
    if (swiping && swipe.Step()) {
      swipe.Release();
      swiping = false;
    }
    if (swiping || viewer->currentPage() != 2) return false;
    viewerPageAfterSwipe = viewer->currentPage();
    return true;
  });
  run.Add("the viewer's back button brings the card back", [&](int) {
    auto* w = ProfileModal<TMBUIWindowUserProfileView>();
    if (viewer->object().active_in_hierarchy()) {
      PressShown(viewer->CloseButton()->object().GetComponent<engine::ui::Button>());
      return false;
    }
    // The card must be back in use and not merely present, as it was there, suspended, all the
    // time the viewer lay over it.
    restored = w && !w->Suspended();
    return restored;
  });
  run.Add("Visit goes to her house", [&](int) {
    if (auto* w = viewCard()) {
      // The lookups are counted on each frame the card is still up, just before the press, so the
      // last value kept is the one at the visit.
      lookupsAtVisit = SentCount(*peers_, msgid::M_ReqGetProfile);
      PressShown(w->VisitButton());
      return false;
    }
    const TMBGlobalUserInfo* info = GlobalUserInfo();
    // The card's going is not enough, as the old house is still on show for a while. The scene
    // must belong to her, the switch must be over and her tree must stand.
    return !ProfileModal<TMBUIWindowUserProfileView>() && !HouseSwitching() &&
           info->SceneInfo.KakaoId() == "friend-chorong" && house::CurrentTree();
  });
  run.Add("the visit panel's picture shows her card again", [&](int frame) {
    if (TMBUIWindowUserProfileView* w = viewCard()) {
      read(w, &again);
      return true;
    }
    auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
    TMBUINewGlobalPanel* panel = hub ? hub->FriendPanel.get() : nullptr;
    TMBKilnUINavigation* status = panel ? panel->normalPanel.get() : nullptr;
    // The picture is pressed once every 30 frames, starting on the second, until the card comes
    // up. Pressing on each frame could disturb a window that is just opening.
    if (status && run.Since(frame) % 30 == 2) PressButton(status->object().FindChild("ProfilePicture"));
    return false;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);
  const auto lookups = peers_->GameRequests(msgid::M_ReqGetProfile);
  // The count covers the whole run, so the second card was filled without another lookup.
  ASSERT_EQ(lookups.size(), 1u) << "the visit's own profile shows the second card";
  EXPECT_EQ(M_ReqGetProfile::ParseFrom(std::span<const uint8_t>(lookups[0]))->Kakaoid(), "friend-chorong");
  EXPECT_EQ(lookupsAtVisit, 1u);
  EXPECT_EQ(card.nickname, "초롱");
  EXPECT_EQ(card.greeting, "안녕! <b>초롱</b>이야") << "a player's text shows as written";
  EXPECT_FALSE(card.richText);
  EXPECT_FALSE(card.age.empty());
  EXPECT_EQ(card.age, expectedAge);
  EXPECT_TRUE(card.genderShown);
  EXPECT_TRUE(card.visitable);
  // Three active buttons stand 90 apart and centred on 0.
  EXPECT_EQ(card.slotsAt, (std::vector<float>{-90, 0, 90})) << "the main picture and her two more";
  EXPECT_EQ(viewerPageAtOpen, 3);
  EXPECT_TRUE(suspendedUnderViewer);
  EXPECT_TRUE(ownerButtonsHidden) << "another player's pictures have no owner's buttons";
  // One swipe from page 3 turns a single page, even though it is longer than a turn needs.
  EXPECT_EQ(viewerPageAfterSwipe, 2);
  EXPECT_TRUE(restored);
  const auto visits = peers_->GameRequests(msgid::M_ReqVisitFriend);
  EXPECT_EQ(visits.size(), 1u);
  EXPECT_EQ(again.nickname, "초롱");
  EXPECT_FALSE(again.visitable) << "no visit to the house one is in";
}

// A greeting of white space alone shows as none, whichever spaces it holds: 두부's is the wide spaces
// of a Korean keyboard.
TEST_F(RunningClient, AGreetingOfWideSpacesAloneShowsAsNoGreeting) {
  RunningDriver run(60 * kFramesASecond);
  std::string greeting = "?";
  AddOpenFriendList(run);
  run.Add("a tap on 두부's picture in his row", [&](int) {
    TMBUIFSWindowFriendList* w = FriendList();
    if (!w) return false;
    for (int i = 0; i < w->ShownFriendRows(); ++i) {
      const auto& row = w->FriendRows()[static_cast<size_t>(i)];
      if (row.entry && row.entry->kakaoid == "friend-dubu") return PressShown(row.Profile.get());
    }
    return false;
  });
  run.Add("the card shows the profile the server answered", [&](int) {
    auto* w = ProfileModal<TMBUIWindowUserProfileView>();
    // The step waits for the profile, because the label could hold something else before the data
    // is in.
    if (!w || w->Closing() || !w->HasProfile()) return false;
    greeting = w->GreetingLabel()->text();
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);
  const nlohmann::json held = nlohmann::json::parse(peers_->GameProfile("friend-dubu"));
  // The server's stored greeting is checked first: it is two ideographic spaces and not empty.
  // This shows that the card's text came from treating them as white space and not from a greeting
  // that was missing anyway.
  EXPECT_EQ(held.value("message", ""), "\u3000\u3000") << held.dump();
  // The lookup must have happened, because a card filled from the friend's row alone shows the
  // same text for no greeting and would pass the last check without testing anything.
  EXPECT_EQ(SentCount(*peers_, msgid::M_ReqGetProfile), 1u);
  EXPECT_EQ(greeting, TMBLocalization::Get("@ProfileMemoEmpty"));
}

}  // namespace
}  // namespace tmb::app::testing
