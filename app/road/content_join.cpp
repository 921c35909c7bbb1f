#include <memory>
#include <string>
#include <utility>

#include "app/road/joins.h"
#include "core/sound_container.h"
#include "engine/resources.h"
#include "ui/windows/framework/window_services.h"
#include "update/boot/forest_content.h"
#include "world/cats/cat_showcase.h"

namespace tmb::app {

namespace {

// The pack's tracks carry no length of their own in this build's content form: a track lasts as
// long as its bytes would at 128 kbit/s.
constexpr double kPackBytesPerSecond = 16000.0;

std::shared_ptr<engine::SoundClip> PackClip(const std::string& path) {
  auto asset = upd::ForestContent::Music(path);
  if (!asset) return nullptr;
  auto clip =
      std::make_shared<engine::SoundClip>(static_cast<float>(asset->data.size() / kPackBytesPerSecond));
  clip->set_path(path);
  return clip;
}

// A rare kind's portrait behind the detail window's cat; bytes that are no picture leave the common
// portrait in place.
std::shared_ptr<engine::Texture> ContentPortrait(const std::string& path) {
  const std::shared_ptr<const upd::LoadedAsset> asset = upd::ForestContent::Portrait(path);
  if (!asset || asset->data.empty()) return nullptr;
  auto texture = std::make_shared<engine::Texture>();
  if (!texture->LoadImage(std::string(asset->data.begin(), asset->data.end()))) return nullptr;
  return texture;
}

}  // namespace

void InstallContentPacks() {
  TMBGlobalSoundContainer::contentPack.Fill(PackClip);
  TMBCatDetailInfo::contentPortrait.Fill(ContentPortrait);
  TMBWindowServices::hasPortraits.Fill([] { return upd::ForestContent::HasPortraits(); });
  TMBWindowServices::preparePortraits.Fill([](engine::CancellationToken token) {
    return upd::ForestContent::PreparePortraitsAsync(std::move(token));
  });
}

}  // namespace tmb::app
