// The player's profile in the running client against the loopback game server, as the player meets it:
// a new player's first profile on the intro, a later edit from the own house's profile button, the
// pictures (an upload from a free slot in pieces of 8192 bytes, then the viewer's main, delete and
// replace), another player's profile card with its pictures and visit, and the nickname search of the
// friend list. What the server received and holds is read back from it.

#include <zlib.h>

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/road/local_peers.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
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
#include "tests/app/running_client.h"
#include "tests/app/running_driver.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/full_screen_window.h"
#include "ui/windows/kiln_ui.h"
#include "ui/windows/message_window.h"
#include "ui/windows/modal_window_controller.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace profile_run {

template <class W>
W* ProfileModal() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* active = m ? m->ActiveWindow() : nullptr;
  return active && active->active_self() ? active->GetComponent<W>() : nullptr;
}

uint32_t Crc(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// ---- the profile's edit window ----

// The button's press through the interface kit, while it takes presses.
bool PressUi(engine::ui::Button* b) {
  if (!b || !b->object().active_in_hierarchy() || !b->interactable()) return false;
  b->Press();
  return true;
}

// The modal window on top while it shows and is not closing.
TMBKilnUIMessageWindow* TopWindow() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* active = m ? m->ActiveWindow() : nullptr;
  auto* w = active && active->active_self() ? active->GetComponent<TMBKilnUIMessageWindow>() : nullptr;
  return w && !w->Closing() ? w : nullptr;
}

// The text of the notification on top, its line breaks left out; "" while none shows.
std::string NoticeShown() {
  TMBKilnUIMessageWindow* w = TopWindow();
  if (!w || w->WindowType() != TMBControllerModalWindow::Types::Notify || !w->Body()) return "";
  std::string text = w->Body()->text();
  std::erase(text, '\n');
  return text;
}

std::string Localized(const char* key) {
  std::string text = TMBLocalization::Get(key);
  std::erase(text, '\n');
  return text;
}

// The notification's OK, as the player reads and closes it; its text is noted in `seen`.
bool CloseNotice(std::vector<std::string>* seen) {
  const std::string shown = NoticeShown();
  if (shown.empty() || !PressUi(TopWindow()->ConfirmControl())) return false;
  seen->push_back(shown);
  return true;
}

// A tap through the engine's input on an interface element: down one frame, up the next.
struct FingerTap {
  bool down = false;
  // True on the frame the finger lifts.
  bool On(engine::SceneObject* o) {
    if (down) {
      TouchUp(0);
      down = false;
      return true;
    }
    if (!o || !o->active_in_hierarchy()) return false;
    TouchDown(0, ScreenCentre(*o));
    down = true;
    return false;
  }
};

// Typing into a field as the player does: a tap gives it focus, the old text is erased key by key,
// then the new text comes from the keyboard.
struct Keyboard {
  FingerTap tap;
  bool Into(engine::ui::InputField* field, const std::string& text) {
    if (tap.down) {
      tap.On(nullptr);
      return false;
    }
    if (!field || !field->object().active_in_hierarchy()) return false;
    if (!field->is_focused()) {
      tap.On(&field->object());
      return false;
    }
    while (!field->text().empty()) field->Backspace();
    field->TypeText(text);
    return field->text() == text;
  }
};

TMBUIWindowUserProfileEdit* EditWindow(bool initial) {
  auto* w = ProfileModal<TMBUIWindowUserProfileEdit>();
  return w && !w->Closing() && w->isInitialProfileEdit == initial ? w : nullptr;
}

std::vector<MsgPtr<M_ReqUpdateProfile>> Updates(LocalPeers& peers) {
  std::vector<MsgPtr<M_ReqUpdateProfile>> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqUpdateProfile))
    out.push_back(M_ReqUpdateProfile::ParseFrom(std::span<const uint8_t>(body)));
  return out;
}

// The own status panel's profile button.
engine::SceneObject* ProfileHudButton() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  TMBUINewGlobalPanel* panel = hub ? hub->MyPanel.get() : nullptr;
  TMBKilnUINavigation* status = panel ? panel->normalPanel.get() : nullptr;
  return status ? status->object().FindChild("ProfileButton") : nullptr;
}

// The friend list, unfolded from the own house's bottom menu.
TMBUIFSWindowFriendList* FriendListShown() {
  TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* active = w ? w->ActiveWindow() : nullptr;
  return active ? active->GetComponent<TMBUIFSWindowFriendList>() : nullptr;
}

void AddFriendListFromMenu(RunningDriver& run) {
  run.Add("the bottom menu unfolds", [](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return ui && PressButton(ui->myBottomExpandButton.get());
  });
  run.Add("the menu's Friend button opens the friend list", [](int) {
    if (FriendListShown()) return true;
    auto* menu = engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
    if (!menu || !menu->expanded() || menu->animating()) return false;
    TMBUIGlobalMenuButton* friendButton = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Friend);
    PressButton(friendButton ? friendButton->object_ptr() : nullptr);
    return FriendListShown() != nullptr;
  });
}

TMBUIFriendSearchBar* SearchBarShown() {
  TMBUIFSWindowFriendList* list = FriendListShown();
  engine::SceneObject* bar = list ? list->SearchBar() : nullptr;
  return bar && bar->active_in_hierarchy() ? bar->GetComponent<TMBUIFriendSearchBar>() : nullptr;
}

// The search window on top, once its card shows a profile.
TMBUIWindowUserProfileSearch* SearchCard() {
  auto* w = ProfileModal<TMBUIWindowUserProfileSearch>();
  return w && !w->Closing() && w->HasProfile() ? w : nullptr;
}

size_t SentCount(LocalPeers& peers, int32_t id) {
  return peers.GameRequests(id).size();
}

bool HouseSwitchingNow() {
  TMBControllerLoading* l = TMBControllerLoading::instance();
  return !l || l->houseCover() || TMBKilnUI::BlocksZuroveInput();
}

}  // namespace profile_run

namespace {

using namespace profile_run;

TEST_F(RunningClient, AnUploadFromAFreeSlotReachesTheServerInPiecesAndTheSlotShowsIt) {
  RunningDriver run(std::chrono::seconds(60));
  const std::string large = platform::PicturePlugin::MakePicture(512, 20000, 90);
  const std::string thumb = platform::PicturePlugin::MakePicture(128, 3000, 90);
  ASSERT_EQ(large.size(), 20000u);
  TMBUIProfilePictures* strip = nullptr;
  size_t freeSlot = 0;
  run.Add("the own house stands with its pictures", [&](int) {
    TMBControllerPicture* c = TMBControllerPicture::instance();
    strip = c ? c->uiTop.get() : nullptr;
    return strip && house::CurrentTree() != nullptr && strip->Pictures().size() == 2;
  });
  run.Add("a free slot's button opens the take-or-pick window", [&](int) {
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
    return peers_->GameRequests(msgid::M_ReqUploadProfileEnd).size() == 2 && c && !c->Uploading();
  });
  run.Add("the slot shows the new picture", [&](int) {
    const auto& slot = strip->Slots()[freeSlot];
    TMBKilnUIHudGraphic* picture = slot.Picture.get();
    return strip->Pictures().size() == 3 && slot.DisplayPicture->active_self() && picture &&
           picture->texture && picture->texture->width() == 512;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step\n" << Steps(report);

  std::vector<size_t> pieces;
  std::vector<std::string> names;
  for (const auto& body : peers_->GameRequests(msgid::M_ReqUploadProfile)) {
    auto m = M_ReqUploadProfile::ParseFrom(std::span<const uint8_t>(body));
    pieces.push_back(m->Data().size());
    names.push_back(m->Filename());
  }
  EXPECT_EQ(pieces, (std::vector<size_t>{8192, 8192, 3616, 3000}));
  std::vector<std::pair<std::string, int32_t>> ends;
  for (const auto& body : peers_->GameRequests(msgid::M_ReqUploadProfileEnd)) {
    auto m = M_ReqUploadProfileEnd::ParseFrom(std::span<const uint8_t>(body));
    ends.emplace_back(m->Filename(), m->Thumbnail());
    EXPECT_FALSE(m->HasLarge());
  }
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], (std::pair<std::string, int32_t>{"picture_1", 0}));
  EXPECT_EQ(ends[1].second, 1);
  EXPECT_EQ(names.back(), ends[1].first) << "the thumbnail goes under the derived name";

  // The server keeps both files as the camera made them.
  const nlohmann::json largeHeld = nlohmann::json::parse(peers_->GamePicture(ends[1].first + "_large.png"));
  const nlohmann::json thumbHeld = nlohmann::json::parse(peers_->GamePicture(ends[1].first + ".png"));
  EXPECT_EQ(largeHeld.value("size", 0u), 20000u);
  EXPECT_EQ(largeHeld.value("crc32", 0u), Crc(large));
  EXPECT_EQ(thumbHeld.value("size", 0u), 3000u);
  EXPECT_EQ(thumbHeld.value("crc32", 0u), Crc(thumb));
  // The stand-in's files are gone from the picture folder.
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(platform::PicturePlugin::PictureFolder(), ec) || ec);
}

// A later edit, from the own house's profile button: the stored values show, unchanged values send
// nothing, and a changed gender goes to the server with the stored nickname.
TEST_F(RunningClient, TheProfileButtonEditsTheProfileAndUnchangedValuesSendNothing) {
  RunningDriver run(std::chrono::seconds(60));
  FingerTap tap;
  bool pressed = false, shownAsStored = false;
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
    shownAsStored = w->ReadOnlyName()->text() == "샘플" &&
                    !w->NicknameInput()->object().active_in_hierarchy() && w->GenderToggle(2)->is_on() &&
                    w->WheelValue(TMBUIWindowUserProfileEdit::Year) == 1995 &&
                    w->WheelValue(TMBUIWindowUserProfileEdit::Month) == 3 &&
                    w->WheelValue(TMBUIWindowUserProfileEdit::Day) == 1 &&
                    w->MemoInput()->text() == "고양이와 사는 나무집";
    return true;
  });
  run.Add("confirming it unchanged closes it", [&](int) {
    if (TMBUIWindowUserProfileEdit* w = EditWindow(false)) PressUi(w->ConfirmControl());
    return ProfileModal<TMBUIWindowUserProfileEdit>() == nullptr;
  });
  run.Add("the profile button opens it again", open);
  run.Add("a tap chooses another gender", [&](int) {
    TMBUIWindowUserProfileEdit* w = EditWindow(false);
    return w && tap.On(&w->GenderToggle(1)->object()) && w->GenderToggle(1)->is_on();
  });
  run.Add("confirming it sends the change", [&](int) {
    TMBUIWindowUserProfileEdit* w = EditWindow(false);
    return w && PressUi(w->ConfirmControl());
  });
  run.Add("the server's answer closes the window", [&](int) {
    return Updates(*peers_).size() == 1 && ProfileModal<TMBUIWindowUserProfileEdit>() == nullptr;
  });
  std::string me;
  TMBGenderType stored = TMBGenderType::None;
  const RoadReport report = Run([&](int frame) {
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
  EXPECT_EQ(updates[0]->Birth(), 19950301);
  EXPECT_EQ(updates[0]->Message(), "고양이와 사는 나무집");
  EXPECT_EQ(stored, TMBGenderType::Male);
  const nlohmann::json held = nlohmann::json::parse(peers_->GameProfile(me));
  EXPECT_EQ(held.value("gender", ""), "M") << held.dump();
  EXPECT_EQ(held.value("nickname", ""), "샘플") << held.dump();
}

}  // namespace
}  // namespace tmb::app::testing
