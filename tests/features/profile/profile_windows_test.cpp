// The profile windows on their own, against the front's packet filter: the card of an id the server
// does not know shows the failure text, and a reply for someone else changes nothing; the card places
// its picture slots by how many there are; the edit window reads the stored birth onto its wheels,
// keeps the day within the month, snaps a wheel to the nearest row, sends nothing for an unchanged
// profile and repeats the stored nickname, never its shortened display form, and closes on its own
// save's answer only; a picture is sent only from the plugin's own folder; a deletion's answer
// without the main picture's address keeps the main picture held; the picture strip redrawn stops
// the downloads of the pictures its slots held.

#include "features/profile/profile_windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/global_util.h"
#include "engine/application.h"
#include "engine/media/image.h"
#include "engine/resources.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/web_request.h"
#include "features/profile/picture_controller.h"
#include "features/profile/picture_screens.h"
#include "features/profile/profile_install.h"
#include "platform/picture_plugin.h"
#include "protocol/friends.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/profile.tmb.h"
#include "tests/features/friends/friends_fixture.h"
#include "tests/support/same_certificate.h"
#include "tests/support/wait.h"
#include "tools/loopback_https/https_server.h"
#include "ui/hud/navigation.h"

namespace tmb::testing {
namespace {

class ProfileWindowsTest : public FriendsWorld {
 protected:
  void SetUp() override {
    FriendsWorld::SetUp();
    InstallProfile();
  }
  template <class W>
  W* Shown() {
    return runtime_->FindObjectOfType<W>();
  }
  TMBUIWindowUserProfileEdit* OpenEdit() {
    router->evt_EditUserProfile.Fire();
    Frames(3);
    return Shown<TMBUIWindowUserProfileEdit>();
  }
  std::vector<MsgPtr<M_ReqUpdateProfile>> Updates() const {
    std::vector<MsgPtr<M_ReqUpdateProfile>> out;
    for (const auto& [id, body] : front->sent)
      if (id == msgid::M_ReqUpdateProfile)
        out.push_back(M_ReqUpdateProfile::ParseFrom(std::span<const uint8_t>(body)));
    return out;
  }
};

TEST_F(ProfileWindowsTest, AnUnknownIdShowsTheFailureTextAndAnotherPlayersReplyChangesNothing) {
  router->evt_ShowUserProfile.Fire(std::string("nobody"));
  Frames(3);
  TMBUIWindowUserProfileView* card = Shown<TMBUIWindowUserProfileView>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GreetingLabel()->text(), TMBKilnUIUserProfileWindow::LoadingText);
  // While it waits, the friend button draws the art of its label.
  engine::SceneObject* icon = card->FriendActionButton()->object().FindChild("Icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(icon->GetComponent<engine::ui::Image>()->active_sprite(), nullptr);
  EXPECT_EQ(front->SentIdsOf(msgid::M_ReqGetProfile), (std::vector<std::string>{"nobody"}));
  // Someone else's profile arrives first: the card keeps waiting for its own.
  TMBUserProfile other;
  other.kakaoId = "someone-else";
  other.nickname = "남";
  router->evt_ReceiveUserProfile.Fire(&other);
  EXPECT_FALSE(card->HasProfile());
  EXPECT_EQ(card->GreetingLabel()->text(), TMBKilnUIUserProfileWindow::LoadingText);
  front->Settle(msgid::M_RpyGetProfile);
  const std::vector<uint8_t> refusal =
      M_RpyGetProfile::CreateBuilder()
          .SetResult(M_RpyGetProfile::Types::Result::RESULT_FAIL_CANT_FIND_KAKAOID)
          .Build()
          ->ToByteArray();
  front->OnDispatch(M_RpyGetProfile::ParseFrom(std::span<const uint8_t>(refusal)));
  EXPECT_EQ(card->GreetingLabel()->text(), TMBKilnUIUserProfileWindow::FailureText);
  EXPECT_EQ(card->NicknameLabel()->text(), "");
  for (engine::ui::Button* b : {card->FriendActionButton(), card->MailButton(), card->VisitButton()})
    EXPECT_FALSE(b->interactable());
  ASSERT_EQ(popups.lines.size(), 1u) << "the front tells of the failure too";
}

TEST_F(ProfileWindowsTest, TheCardCentresItsSlotsNinetyApartAndShowsAtMostSix) {
  struct Case {
    int pictures;
    std::string url;
    std::vector<float> at;
    bool firstTakesTaps;
  } cases[] = {
      {0, "", {0}, false},
      {1, "https://pictures.example/m.png", {-45, 45}, true},
      {2, "https://pictures.example/m.png", {-90, 0, 90}, true},
      {7, "https://pictures.example/m.png", {-225, -135, -45, 45, 135, 225}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pictures);
    const std::string id = "player-" + std::to_string(++n);
    TMBUserProfile p;
    p.kakaoId = id;
    p.nickname = "사진" + std::to_string(n);
    p.url = c.url;
    for (int i = 0; i < c.pictures; ++i)
      p.pictures.push_back({"https://pictures.example/" + id + "_" + std::to_string(i) + ".png", false});
    info->MyInfo.userProfiles[id] = p;
    router->evt_ShowUserProfile.Fire(id);
    Frames(3);
    TMBUIWindowUserProfileView* card = Shown<TMBUIWindowUserProfileView>();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->HasProfile());
    std::vector<float> at;
    for (int i = 0; i < TMBKilnUIUserProfileWindow::Slots; ++i)
      if (card->PhotoButton(i)->object().active_self())
        at.push_back(engine::ui::RectTransform::Of(card->PhotoButton(i)->object())->anchored_position().x);
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(card->PhotoButton(0)->interactable(), c.firstTakesTaps);
    EXPECT_TRUE(front->SentIdsOf(msgid::M_ReqGetProfile).empty()) << "a held profile asks nothing";
    card->OnClickClose();
    Frames(2);
  }
}

TEST_F(ProfileWindowsTest, TheWheelsShowTheStoredBirthAndKeepTheDayWithinItsMonth) {
  info->MyInfo.SetNickName("가나다");
  info->MyInfo.SetGender(TMBGenderType::Female);
  info->MyInfo.SetBirth(0);
  TMBUIWindowUserProfileEdit* w = OpenEdit();
  ASSERT_NE(w, nullptr);
  using W = TMBUIWindowUserProfileEdit;
  EXPECT_EQ((std::vector<int32_t>{w->WheelValue(W::Year), w->WheelValue(W::Month), w->WheelValue(W::Day)}),
            (std::vector<int32_t>{2000, 1, 1}))
      << "no stored birth shows the first of January 2000";
  // January 31st 1992, then the month wheel moved a row down to February: 29 days, the day on the 29th.
  w->SetWheel(W::Year, 1992);
  w->SetWheel(W::Month, 1);
  w->SetDayRange(W::DaysIn(1992, 1), 31);
  w->Wheel(W::Month)->content()->set_anchored_position({0, W::DateStep});
  w->SnapWheel(W::Month);
  EXPECT_EQ(w->WheelValue(W::Month), 2);
  EXPECT_EQ(w->DayCount(), 29);
  EXPECT_EQ(w->WheelValue(W::Day), 29);
  w->SetWheel(W::Year, 1993);
  w->SetDayRange(W::DaysIn(1993, 2), 29);
  EXPECT_EQ(w->DayCount(), 28);
  EXPECT_EQ(w->WheelValue(W::Day), 28);
  // Halves go to the even row: 1.5 rows and 2.5 rows both snap to row 2.
  for (float rows : {1.5f, 2.5f}) {
    w->Wheel(W::Day)->content()->set_anchored_position({0, rows * W::DateStep});
    w->SnapWheel(W::Day);
    EXPECT_EQ(w->WheelValue(W::Day), 3) << rows;
  }
}

TEST_F(ProfileWindowsTest, AHiddenAgeLocksTheWheelsAndALaterEditSendsTheStoredNickname) {
  const std::string stored = "가나다라마바사아자차카타";  // longer than a name may now be chosen
  info->MyInfo.SetNickName(stored);
  info->MyInfo.SetGender(TMBGenderType::Female);
  info->MyInfo.SetBirth(100000000 + 19850315);
  info->MyInfo.SetMemo("안녕");
  TMBUIWindowUserProfileEdit* w = OpenEdit();
  ASSERT_NE(w, nullptr);
  using W = TMBUIWindowUserProfileEdit;
  EXPECT_EQ((std::vector<int32_t>{w->WheelValue(W::Year), w->WheelValue(W::Month), w->WheelValue(W::Day)}),
            (std::vector<int32_t>{1985, 3, 15}));
  EXPECT_TRUE(w->HideAgeToggle()->is_on());
  EXPECT_FALSE(w->Wheel(W::Year)->enabled()) << "the wheels are locked while the age is hidden";
  EXPECT_EQ(w->ReadOnlyName()->text(), "가나다라마바사아자차..");
  w->Confirm();
  Frames(2);
  EXPECT_TRUE(Updates().empty()) << "an unchanged profile sends nothing";
  EXPECT_EQ(Shown<TMBUIWindowUserProfileEdit>(), nullptr);
  w = OpenEdit();
  ASSERT_NE(w, nullptr);
  w->GenderToggle(1)->set_is_on(true);
  w->Confirm();
  const auto updates = Updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->Nickname(), stored) << "the stored nickname, not its display form";
  EXPECT_EQ(updates[0]->Gender(), "M");
  EXPECT_EQ(updates[0]->Birth(), 100000000 + 19850315);
  EXPECT_EQ(updates[0]->Message(), "안녕");
  EXPECT_NE(Shown<TMBUIWindowUserProfileEdit>(), nullptr) << "the window waits for the server's answer";
}

// The profile is updated by more than this form (a picture's upload ending, a new main picture): only
// the answer to the form's own save closes it, and a save held back or refused leaves it open.
TEST_F(ProfileWindowsTest, OnlyTheAnswerToItsOwnSaveClosesTheEditWindow) {
  using R = M_RpyUpdateProfile::Types::Result;
  struct Case {
    const char* what;
    bool heldBack;
    R answer;
    bool closes;
  } cases[] = {
      {"sent and saved", false, R::RESULT_SUCCESS, true},
      {"held back behind another update", true, R::RESULT_SUCCESS, false},
      {"refused", false, R::RESULT_FAIL_UPDATE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    info->MyInfo.SetNickName("가나다");
    info->MyInfo.SetGender(TMBGenderType::Female);
    info->MyInfo.SetBirth(19900101);
    info->MyInfo.SetMemo("");
    front->sent.clear();
    front->pending.clear();
    if (c.heldBack) front->pending.insert(msgid::M_ReqUpdateProfile);
    TMBUIWindowUserProfileEdit* w = OpenEdit();
    ASSERT_NE(w, nullptr);
    w->GenderToggle(1)->set_is_on(true);
    w->Confirm();
    EXPECT_EQ(Updates().size(), c.heldBack ? 0u : 1u);
    router->evt_MyProfileUpdated.Fire();
    Frames(2);
    EXPECT_NE(Shown<TMBUIWindowUserProfileEdit>(), nullptr) << "another update is not this form's answer";
    auto reply = M_RpyUpdateProfile::CreateBuilder();
    reply.SetResult(c.answer);
    if (c.answer == R::RESULT_SUCCESS)
      reply.SetGender("M").SetBirth(19900101).SetMessage("").SetNickname("가나다");
    router->evt_NetworkPacketArriving.Fire(msgid::M_RpyUpdateProfile);
    front->OnDispatch(reply.Build());
    front->Settle(msgid::M_RpyUpdateProfile);
    Frames(2);
    EXPECT_EQ(Shown<TMBUIWindowUserProfileEdit>() == nullptr, c.closes);
    if (c.closes) continue;
    router->evt_MyProfileUpdated.Fire();
    Frames(2);
    ASSERT_NE(Shown<TMBUIWindowUserProfileEdit>(), nullptr) << "nothing of the form's is on its way";
    Shown<TMBUIWindowUserProfileEdit>()->OnClickClose();
    Frames(2);
  }
}

// The picture plugin names the files it wrote: only files of its own folder are sent, since a picture
// goes to the server and is served to other players; the files of the folder that came are removed.
TEST_F(ProfileWindowsTest, APictureUploadsOnlyFromThePluginsOwnFolder) {
  auto* pictures = controllers->AddComponent<TMBControllerPicture>();
  namespace fs = std::filesystem;
  // A cache of this test's own, so that no other run's pictures are touched.
  const fs::path before = engine::Application::TemporaryCachePath();
  const fs::path cache = fs::temp_directory_path() / ("profile_windows_test_" + std::to_string(::getpid()));
  engine::Application::SetTemporaryCachePath(cache);
  struct Restore {
    fs::path before, cache;
    ~Restore() {
      engine::Application::SetTemporaryCachePath(before);
      std::error_code ec;
      fs::remove_all(cache, ec);
    }
  } restore{before, cache};
  const fs::path folder = platform::PicturePlugin::PictureFolder();
  const fs::path outside = engine::Application::TemporaryCachePath() / "profile_windows_test_outside.png";
  fs::create_directories(folder);
  const fs::path own1 = folder / "profile_windows_test_thumb.png", own2 = folder / "profile_windows_test.png";
  struct Case {
    fs::path thumbnail, large;
    bool uploads;
  } cases[] = {
      {own1, outside, false},
      {outside, own2, false},
      {own1, folder / ".." / "profile_windows_test_outside.png", false},
      {own1, own2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thumbnail.string() + " + " + c.large.string());
    for (const fs::path& f : {own1, own2, outside}) std::ofstream(f, std::ios::binary) << "png";
    popups.lines.clear();
    router->evt_GetUserPictureSucceeded.Fire(c.thumbnail.string() + "\n" + c.large.string());
    EXPECT_EQ(pictures->Uploading(), c.uploads);
    EXPECT_EQ(popups.lines.size(), c.uploads ? 0u : 1u) << "the player is told the picture was not read";
    EXPECT_TRUE(fs::exists(outside)) << "a file outside the folder is left alone";
    if (!c.uploads) {
      EXPECT_FALSE(fs::exists(c.thumbnail == outside ? own2 : own1)) << "the own file that came is removed";
      continue;
    }
    // The upload given up, as a reconnect does: its files go with it.
    router->evt_ReconnectStarted.Fire();
    EXPECT_FALSE(pictures->Uploading());
    EXPECT_FALSE(fs::exists(own1) || fs::exists(own2));
  }
}

// A deletion's answer replaces the pictures with those it names; the main picture only when the answer
// carries its address, so one that leaves it out keeps the main picture held.
TEST_F(ProfileWindowsTest, ADeletionAnsweredWithoutTheMainAddressKeepsTheMainPicture) {
  controllers->AddComponent<TMBControllerPicture>();
  struct Case {
    std::optional<std::string> main;
    std::string shownMain;
  };
  const Case cases[] = {{std::nullopt, "https://pictures.example/main"},
                        {"https://pictures.example/b", "https://pictures.example/b"},
                        {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main.value_or("(none)"));
    TMBUserProfile mine;
    mine.kakaoId = "me";
    mine.url = "https://pictures.example/main";
    mine.pictures = {{"https://pictures.example/a", false}, {"https://pictures.example/b", false}};
    info->MyInfo.userProfiles["me"] = mine;
    auto b = M_RpyDeleteProfile::CreateBuilder();
    b.SetResult(M_RpyDeleteProfile::Types::Result::RESULT_SUCCESS)
        .SetDeleteUrl("https://pictures.example/a")
        .AddProfileUrl("https://pictures.example/b");
    if (c.main) b.SetUrl(*c.main);
    front->OnDispatch(b.Build());
    const TMBUserProfile& held = info->MyInfo.userProfiles["me"];
    EXPECT_EQ(held.url, c.shownMain);
    ASSERT_EQ(held.pictures.size(), 1u);
    EXPECT_EQ(held.pictures[0].imageUrl, "https://pictures.example/b");
  }
}

// The strip redrawn while a picture it no longer holds is still downloading: the slot shows the picture
// now in it, and the old download, answered late, puts nothing back.
TEST_F(ProfileWindowsTest, AStripRedrawnStopsTheDownloadsOfItsEarlierPictures) {
  // A picture's width tells which one a slot shows; the server holds "/a" until the test lets it go.
  auto png = [](int width) {
    engine::Image image;
    image.width = width;
    image.height = 2;
    image.rgba.assign(static_cast<size_t>(width) * 2 * 4, 200);
    return engine::EncodePng(image);
  };
  std::mutex mutex;
  std::condition_variable released;
  bool letGo = false;
  std::atomic<int> heldAsked{0};
  loopback::HttpsServer server([&](const loopback::HttpsRequest& req) {
    loopback::HttpsResponse r;
    r.content_type = "image/png";
    const std::string path = req.Path();
    if (path == "/a") {
      ++heldAsked;
      std::unique_lock lock(mutex);
      released.wait(lock, [&] { return letGo; });
      r.body = png(3);
    } else if (path == "/main") {
      r.body = png(2);
    } else if (path == "/b") {
      r.body = png(4);
    } else {
      r.status = 404;
    }
    return r;
  });
  auto letItGo = [&] {
    std::lock_guard lock(mutex);
    letGo = true;
    released.notify_all();
  };
  struct Reset {
    ~Reset() {
      TMBGlobalUtil::ClearCachedProfileImage();
      TMBGlobalUtil::profileImageFetchPolicy() = {};
    }
  } reset;
  TMBGlobalUtil::ClearCachedProfileImage();
  TMBGlobalUtil::profileImageFetchPolicy().trust =
      std::make_shared<SameCertificate>(server.Certificate().der);
  TMBGlobalUtil::profileImageFetchPolicy().allowLocalHosts = true;

  engine::SceneObject* root = runtime_->CreateObject("ProfilePictures");
  root->SetActive(false);
  auto* strip = root->AddComponent<TMBUIProfilePictures>();
  for (int i = 0; i < 3; ++i) {
    engine::SceneObject* slot = engine::SceneObject::Create("PictureSlot" + std::to_string(i + 1));
    slot->transform().SetParent(&root->transform(), false);
    engine::SceneObject* get = engine::SceneObject::Create("GetPictureButton");
    get->transform().SetParent(&slot->transform(), false);
    engine::SceneObject* display = engine::SceneObject::Create("DisplayPicture");
    display->transform().SetParent(&slot->transform(), false);
    TMBKilnUIHudGraphic::AddSprite(display, "Picture", 0, 0, 54, 54, "", "", 20);
    TMBKilnUIHudGraphic::AddSprite(display, "Frame", 0, 0, 60, 60, "", "", 21);
    engine::SceneObject* loading = engine::SceneObject::Create("Loading");
    loading->transform().SetParent(&slot->transform(), false);
    TMBKilnUIHudGraphic::AddSprite(loading, "Sprite", 0, 0, 30, 30, "", "", 22);
    strip->profilePicture.push_back(slot);
  }
  root->SetActive(true);
  auto shownWidth = [&](size_t slot) {
    TMBKilnUIHudGraphic* g = strip->Slots()[slot].Picture.get();
    return g && g->texture ? g->texture->width() : 0;
  };
  auto step = [&] { runtime_->Step(); };

  TMBUserProfile mine;
  mine.kakaoId = "me";
  mine.url = server.Origin() + "/main";
  mine.pictures = {{server.Origin() + "/a", false}, {server.Origin() + "/b", false}};
  info->MyInfo.userProfiles["me"] = mine;
  strip->UpdateProfiles();
  ASSERT_TRUE(
      deadline::WaitUntil([&] { return shownWidth(0) == 2 && shownWidth(2) == 4 && heldAsked > 0; }, step));

  // "/a" deleted while its download is held: the strip holds the main picture and "/b".
  mine.pictures = {{server.Origin() + "/b", false}};
  info->MyInfo.userProfiles["me"] = mine;
  strip->UpdateProfiles();
  EXPECT_EQ(strip->Pictures().size(), 2u);
  EXPECT_EQ(shownWidth(1), 4);

  // The old download answered: a load of the same address asked afterwards has reported by the time
  // the old one could have landed.
  letItGo();
  int probeReports = 0;
  strip->StartRoutine(
      TMBGlobalUtil::LoadProfileImage(server.Origin() + "/a", nullptr, [&](bool) { ++probeReports; }));
  ASSERT_TRUE(deadline::WaitUntil([&] { return probeReports > 0; }, step));
  Frames(3);
  EXPECT_EQ(shownWidth(1), 4) << "the deleted picture came back into its old slot";
  EXPECT_EQ(shownWidth(0), 2);
  server.Stop();
}

}  // namespace
}  // namespace tmb::testing
