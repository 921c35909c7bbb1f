#pragma once

// The game's cache of audio clips by resource path. A clip is taken from the music content pack
// first, then from an asset bundle (when the object factory's source switch is on) or from the
// built-in resources.
// Every request that misses starts its own load; each finished load, found or not, ends the oldest
// waiting request of its path. A clip that cannot be found is never handed to anyone.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/component.h"

namespace engine {
class AssetBundle;
class SoundClip;
}  // namespace engine

namespace tmb {

class TMBGlobalSoundContainer : public engine::ComponentOf<TMBGlobalSoundContainer> {
 public:
  using Clip = std::shared_ptr<engine::SoundClip>;
  using OnLoaded = std::function<void(const Clip&)>;

  // What the container reads that lives in other layers; each is filled by the program at start.
  // The music pack's clip, or none.
  static inline TMBSeam<Clip(const std::string& path)> contentPack{"TMBGlobalSoundContainer.contentPack"};

  struct TMBSoundCallBack {
    std::string path;
    OnLoaded callback;
  };

  void GetSound(const std::string& path, OnLoaded onLoaded);
  void GetBGM(const std::string& path, OnLoaded onLoaded);
  void Remove(const std::string& path);
  void RemoveAll();
  void LoadClip(const std::string& path, const std::string& bundleName);
  void CompleteClipLoad(const std::string& path, const Clip& clip);
  void _onSoundBundleLoaded(const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& path);

  // "Sounds/bgm/TMB_BGM1" -> "Sounds_bgm_TMB_BGM1".
  static std::string GetBundleNameFromPath(const std::string& path);

  bool Has(const std::string& path) const { return _soundDictionary.count(path) > 0; }
  size_t Waiting() const { return _callBacks.size(); }

 private:
  void Get(const std::string& path, const std::string& bundleName, OnLoaded onLoaded);

  std::map<std::string, Clip> _soundDictionary;
  std::vector<TMBSoundCallBack> _callBacks;
};

}  // namespace tmb
