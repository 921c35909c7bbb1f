// The player's profile pictures in the running client against the loopback game server, as the player
// meets them: a free slot of the own house's picture strip opens the take-or-pick window; the camera
// (the platform's stand-in) hands over a picture of 20,000 bytes and its thumbnail; the client sends
// the large picture in pieces of 8192, 8192 and 3616 bytes and then the thumbnail under the name the
// server's address gave; the server holds both byte for byte and the slot shows the picture.

#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "engine/scene_object.h"
#include "features/profile/picture_controller.h"
#include "features/profile/picture_screens.h"
#include "features/profile/profile_windows.h"
#include "platform/picture_plugin.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/profile.tmb.h"
#include "tests/app/running_client.h"
#include "tests/app/running_driver.h"
#include "ui/hud/navigation.h"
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

}  // namespace
}  // namespace tmb::app::testing
