#include "core/sound_container.h"

#include <algorithm>

#include "core/asset_sources.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/handle.h"
#include "engine/resources.h"

namespace tmb {

std::string TMBGlobalSoundContainer::GetBundleNameFromPath(const std::string& path) {
  std::string name = path;
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

void TMBGlobalSoundContainer::GetSound(const std::string& path, OnLoaded onLoaded) {
  Get(path, "Sounds_sfx", std::move(onLoaded));
}

void TMBGlobalSoundContainer::GetBGM(const std::string& path, OnLoaded onLoaded) {
  Get(path, GetBundleNameFromPath(path), std::move(onLoaded));
}

void TMBGlobalSoundContainer::Get(const std::string& path, const std::string& bundleName, OnLoaded onLoaded) {
  if (auto it = _soundDictionary.find(path); it != _soundDictionary.end()) {
    if (onLoaded) onLoaded(it->second);
    return;
  }
  // Every miss starts its own load, also while one of the same path runs.
  _callBacks.push_back({path, std::move(onLoaded)});
  LoadClip(path, bundleName);
}

void TMBGlobalSoundContainer::Remove(const std::string& path) {
  _soundDictionary.erase(path);
}

void TMBGlobalSoundContainer::RemoveAll() {
  _soundDictionary.clear();
}

void TMBGlobalSoundContainer::LoadClip(const std::string& path, const std::string& bundleName) {
  if (Clip clip = contentPack(path)) {
    CompleteClipLoad(path, clip);
    return;
  }
  if (TMBAssetSources::isUseAssetBundleForEditor) {
    engine::ObjectRef<TMBGlobalSoundContainer> self(this);
    TMBAssetSources::loadBundle(bundleName, [self, path, bundleName] {
      if (self) self->_onSoundBundleLoaded(TMBAssetSources::LoadedBundle(bundleName), path);
    });
    return;
  }
  CompleteClipLoad(path, engine::Resources::Load<engine::SoundClip>(path));
}

void TMBGlobalSoundContainer::_onSoundBundleLoaded(const std::shared_ptr<engine::AssetBundle>& bundle,
                                                   const std::string& path) {
  // A bundle that did not load found no clip: its request goes, or every failed load would leave one
  // behind for good.
  if (!bundle) return CompleteClipLoad(path, nullptr);
  const std::string name = "Assets/Resources/" + path;
  Clip clip = bundle->LoadAsset<engine::SoundClip>(name + ".mp3");
  if (!clip) clip = bundle->LoadAsset<engine::SoundClip>(name + ".ogg");
  // Named as the same clip of the resources is, so that what plays is told apart on either road.
  if (clip && clip->path().empty()) clip->set_path(path);
  CompleteClipLoad(path, clip);
}

void TMBGlobalSoundContainer::CompleteClipLoad(const std::string& path, const Clip& clip) {
  OnLoaded callback;
  bool found = false;
  if (auto it =
          std::find_if(_callBacks.begin(), _callBacks.end(), [&](const auto& c) { return c.path == path; });
      it != _callBacks.end()) {
    callback = std::move(it->callback);
    found = true;
    _callBacks.erase(it);
  }
  if (!clip) return;
  _soundDictionary[path] = clip;
  if (found && callback) callback(clip);
}

}  // namespace tmb
