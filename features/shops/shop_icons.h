#pragma once
// The icons a shop window shows, each sprite made once per window: from the interface atlas or the
// native icon atlas at once, else from the atlas container once its source arrives.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/ui/forward.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class TMBShopIconCache {
 public:
  // Puts the sprite (or none) on the image; the window decides how it sizes and places it.
  using Apply = std::function<void(engine::ui::Image*, const std::shared_ptr<engine::Sprite>&)>;
  // `interfaceAtlasFirst`: look in "UI/Atlas/<atlas>" before the native icons. An image gone or hidden
  // by the time a late source arrives is left alone.
  void Show(engine::ui::Image* image, const std::string& atlas, const std::string& name, const Apply& apply,
            bool interfaceAtlasFirst);
  void Clear() { sprites_->clear(); }

 private:
  using Key = std::pair<std::string, std::string>;
  using Sprites = std::map<Key, std::shared_ptr<engine::Sprite>>;
  // Shared with the late sources' callbacks, which must not outlive the window that holds it.
  std::shared_ptr<Sprites> sprites_ = std::make_shared<Sprites>();
};

}  // namespace tmb
