/*
 * Puts a named sprite on an image, taking it from the window's map, then from the native atlases,
 * and last from the atlas container. The first two answer within the call; for the third the image
 * is first given no sprite and a callback fills it in. That callback holds the map and the image
 * weakly, so it can tell when either is gone.
 */
#include "features/shops/shop_icons.h"

#include "core/atlas_container.h"
#include "data/state/game_context_binder.h"
#include "engine/handle.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "ui/windows/framework/native_atlas.h"

namespace tmb {

void TMBShopIconCache::Show(engine::ui::Image* image, const std::string& atlas, const std::string& name,
                            const Apply& apply, bool interfaceAtlasFirst) {
  if (!image) return;
  const Key key{atlas, name};
  if (auto it = sprites_->find(key); it != sprites_->end()) {
    apply(image, it->second);
    return;
  }
  std::shared_ptr<engine::Sprite> sprite;
  if (interfaceAtlasFirst) sprite = TMBNativeAtlas::CreateSprite("UI/Atlas/" + atlas, name, false);
  if (!sprite) sprite = TMBNativeAtlas::CreateIcon(atlas, name);
  // Only sprites that were found are stored, so a miss is looked up afresh next time.
  if (sprite) {
    (*sprites_)[key] = sprite;
    apply(image, sprite);
    return;
  }
  apply(image, nullptr);
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalAtlasContainer* container = ctx ? ctx->atlasContainer() : nullptr;
  if (!container || atlas.empty()) return;
  std::weak_ptr<Sprites> cache = sprites_;
  engine::ObjectRef<engine::ui::Image> target(image);
  container->GetNativeIconSource(
      atlas, [cache, target, key, apply](const TMBGlobalAtlasContainer::IconSource& source) {
        std::shared_ptr<Sprites> sprites = cache.lock();
        engine::ui::Image* i = target.get();
        if (!sprites || !i || !source || !i->object().active_in_hierarchy()) return;
        // Another request for the same key may have stored its sprite meanwhile; that one is
        // reused.
        auto it = sprites->find(key);
        std::shared_ptr<engine::Sprite> s = it != sprites->end() ? it->second : source(key.second);
        if (s) (*sprites)[key] = s;
        apply(i, s);
      });
}

}  // namespace tmb
