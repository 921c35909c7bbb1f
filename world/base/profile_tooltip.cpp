/*
 * Keeps a friend's identifiers and picture address, and fills two images by separate asynchronous
 * paths. Awake finds or creates the images and asks the atlas container for the frame sprite,
 * while fill and then Refresh start the portrait download as a named routine. The callbacks of
 * both paths reach the component through an object handle, so one that arrives after the component
 * is gone changes nothing.
 */
#include "world/base/profile_tooltip.h"

#include "core/atlas_container.h"
#include "core/global_util.h"
#include "data/state/game_context_binder.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"

namespace tmb {

namespace {
constexpr const char* kProfileRoutine = "profileRequest";
}

void TMBProfileTooltipLoader::Awake() {
  // The layout's parts, drawn as plain images when the layout gives them none.
  if (!picture)
    if (engine::SceneObject* p = object().FindChild("Picture")) {
      auto* img = p->GetComponent<engine::ui::RawImage>();
      picture = img ? img : p->AddComponent<engine::ui::RawImage>();
    }
  if (!frame)
    if (engine::SceneObject* f = object().FindChild("Frame")) {
      auto* img = f->GetComponent<engine::ui::Image>();
      frame = img ? img : f->AddComponent<engine::ui::Image>();
    }
  engine::ui::Image* shown = frame.get();
  if (!shown) return;
  // The frame stays hidden until its sprite arrives, and also when there is no atlas container or
  // the icon is not found.
  shown->set_enabled(false);
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  TMBGlobalAtlasContainer* atlases = ctx ? ctx->atlasContainer() : nullptr;
  if (!atlases) return;
  engine::ObjectRef<TMBProfileTooltipLoader> self(this);
  atlases->GetNativeIconSource(frameAtlas, [self](const TMBGlobalAtlasContainer::IconSource& source) {
    TMBProfileTooltipLoader* me = self.get();
    engine::ui::Image* img = me ? me->frame.get() : nullptr;
    if (!img || !source) return;
    // The member shares ownership of the sprite until OnDestroy takes it off the image and lets it
    // go.
    me->frameSprite = source(frameIcon);
    img->set_sprite(me->frameSprite);
    img->set_enabled(me->frameSprite != nullptr);
  });
}

void TMBProfileTooltipLoader::OnDestroy() {
  if (engine::ui::Image* img = frame.get()) img->set_sprite(nullptr);
  frameSprite.reset();
}

void TMBProfileTooltipLoader::fill(const std::string& kakaoId, int64_t helpId,
                                   const std::string& portraitUrl) {
  // Only stores the values. Refresh must follow, since it is what reads url and starts the load.
  kakaoid = kakaoId;
  cuid = helpId;
  url = portraitUrl;
}

void TMBProfileTooltipLoader::Refresh() {
  // Stopping the earlier routine first keeps one request per bubble, so a slow old picture does
  // not compete with the new one.
  StopRoutine(kProfileRoutine);
  loading_ = true;
  engine::ObjectRef<TMBProfileTooltipLoader> self(this);
  StartRoutine(kProfileRoutine, TMBGlobalUtil::LoadProfileImage(
                                    url,
                                    [self](std::shared_ptr<engine::Texture> texture) {
                                      TMBProfileTooltipLoader* me = self.get();
                                      if (engine::ui::RawImage* img = me ? me->picture.get() : nullptr)
                                        img->set_texture(std::move(texture));
                                    },
                                    [self](bool) {
                                      // The reported result is ignored: a load that ends in
                                      // failure also clears the loading state.
                                      if (TMBProfileTooltipLoader* me = self.get()) me->loading_ = false;
                                    },
                                    {}, true));
}

}  // namespace tmb
