#pragma once

// The game's cache of icon atlases by atlas name: per atlas an icon source that turns an icon name
// into a sprite. Callers that ask for an atlas while it loads wait on the same load; an atlas that
// gave nothing is not kept, so the next request loads it again.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/component.h"

namespace engine {
class AssetBundle;
class Sprite;
}  // namespace engine

namespace tmb {

class TMBGlobalAtlasContainer : public engine::ComponentOf<TMBGlobalAtlasContainer> {
 public:
  using IconSource = std::function<std::shared_ptr<engine::Sprite>(const std::string& iconName)>;
  using OnLoaded = std::function<void(const IconSource&)>;
  using Pending = std::vector<OnLoaded>;

  // What the container reads that lives in other layers; each is filled by the program at start.
  // The atlas in the catalogue; none when it is not there.
  static inline TMBSeam<IconSource(const std::string& atlasName)> readResourceIcons{
      "TMBGlobalAtlasContainer.readResourceIcons"};
  static inline TMBSeam<IconSource(const std::shared_ptr<engine::AssetBundle>&, const std::string& atlasName)>
      readBundleIcons{"TMBGlobalAtlasContainer.readBundleIcons"};
  // The item row's atlas; empty without a row.
  static inline TMBSeam<std::string(int32_t itemId)> itemAtlasColumn{
      "TMBGlobalAtlasContainer.itemAtlasColumn"};

  static constexpr const char* IconAtlasPath = "UI/Atlas/Icon/";

  void OnDestroy() override { Clear(); }

  void GetNativeIconSource(const std::string& name, OnLoaded onLoaded);
  void Clear();
  static std::string GetItemAtlasName(int32_t itemId);

  bool Has(const std::string& name) const { return nativeIcons.count(name) > 0; }
  bool Loading(const std::string& name) const { return pendingIcons.count(name) > 0; }
  // Atlases still loading, for anyone.
  size_t LoadingCount() const { return pendingIcons.size(); }

 private:
  void Finish(const std::string& name, const std::shared_ptr<Pending>& list, const IconSource& source);

  std::map<std::string, IconSource> nativeIcons;
  std::map<std::string, std::shared_ptr<Pending>> pendingIcons;
};

}  // namespace tmb
