/*
 * Keeps one screen-space canvas of sprite icons lined up with anchors in the world. Attach builds
 * the canvas on first use and records one icon per anchor. LateUpdate then projects each recorded
 * anchor every frame, places its graphic and switches the anchor's collider to match. Sprites come
 * from an atlas source that may arrive late, so an icon can wait without a sprite until the
 * source's callback fills it in.
 */
#include "ui/hud/farm_reward_icons.h"

#include <cmath>

#include "core/global_binder.h"
#include "core/scene_components.h"
#include "core/state_machine.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"
#include "ui/windows/framework/icon_road.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/base/utility_objects.h"

namespace tmb {

namespace {

using engine::Vector3;

bool DrawsLayer(const engine::Camera* c, int layer) {
  return c && c->enabled() && c->object().active_in_hierarchy() &&
         engine::LayerMask::Contains(c->culling_mask(), layer);
}

bool PurchaseDeployMode() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->State() && b->State()->IsPurchaseDeployMode;
}

// The overlays that keep icons from being touched; the world panels ask the same questions.
bool IconsBlocked(const engine::Camera* render) {
  // A missing main camera blocks every icon, even one whose billboard has its own camera, because
  // placing goes through the main camera.
  return !render || (TMBKilnUIWorldPanel::isShowingSceneTransition()) ||
         (TMBKilnUIWorldPanel::isStillCutShowing()) || PurchaseDeployMode() ||
         TMBKilnUI::BlocksZuroveInput() || (TMBKilnUIWorldPanel::windowInFront());
}

}  // namespace

// Icons are matched by the anchor's scene object, so a second call for the same anchor adds no
// second graphic. The collider is looked up only when the icon is made.
void TMBKilnUIFarmRewardIcons::Attach(engine::Transform* anchor, TMBBillboard* billboard,
                                      const std::string& spriteName) {
  if (!anchor) return;
  TMBKilnUIFarmRewardIcons* self = _instance.get();
  if (!self) {
    engine::ui::RectTransform* rect = TMBKilnUI::CreateModal("FarmRewardCanvas");
    // The canvas takes the layer of the first anchor ever attached, and later icons copy it from
    // the canvas, whatever layer their own anchors are in.
    rect->object().SetLayerRecursively(anchor->object().layer());
    auto* c = rect->object().GetComponent<engine::ui::Canvas>();
    c->set_render_mode(engine::ui::RenderMode::kScreenSpaceCamera);
    c->set_sorting_order(-3);  // behind the other overlay canvases
    // Icons are touched through their world colliders, not through the canvas.
    if (auto* ray = rect->object().GetComponent<engine::ui::GraphicRaycaster>()) ray->set_enabled(false);
    self = rect->object().AddComponent<TMBKilnUIFarmRewardIcons>();
    self->canvas = rect;
    self->renderCanvas = c;
    _instance = self;
  }
  Icon* icon = nullptr;
  for (Icon& i : self->icons)
    if (i.anchor.get() == &anchor->object()) icon = &i;
  if (!icon) {
    engine::ui::RectTransform* rect =
        TMBKilnUI::Rect(&self->canvas->object(), "FurnitureIcon", {0, 0}, {0, 0});
    rect->object().set_layer(self->object().layer());
    engine::ui::Image* image = TMBKilnUI::Image(rect, nullptr, engine::Color::white(), false);
    rect->object().SetActive(false);
    Icon made;
    made.graphic = rect;
    made.image = image;
    made.anchor = &anchor->object();
    made.hitTarget = anchor->object().GetComponent<engine::Collider>();
    self->icons.push_back(std::move(made));
    // Taken after the push, since growing the vector can move the icons and leave an earlier
    // pointer dangling.
    icon = &self->icons.back();
  }
  icon->billboard = billboard;
  // Stored before the sprite is asked for: if the source is not there yet, its callback finds the
  // sprite by this name.
  icon->spriteName = spriteName;
  if (engine::ui::Image* image = icon->image.get()) image->set_sprite(self->GetSprite(spriteName));
}

std::shared_ptr<engine::Sprite> TMBKilnUIFarmRewardIcons::GetSprite(const std::string& name) {
  if (name.empty()) return nullptr;
  auto it = sprites.find(name);
  if (it != sprites.end()) return it->second;
  if (!source) AskIconSource();
  // On the bundle road the atlas comes later; its arrival gives every icon its sprite.
  if (!source) return nullptr;
  auto sprite = source(name);
  // A null result is cached too, so a name the source cannot serve is not asked for again.
  sprites.emplace(name, sprite);
  return sprite;
}

// Only one request is open at a time. Any answer clears the flag, even an empty one, so a later
// GetSprite for an uncached name can ask again.
void TMBKilnUIFarmRewardIcons::AskIconSource() {
  if (askingSource) return;
  askingSource = true;
  // The answer may come after this component is destroyed, so the callback holds a reference it
  // can test.
  engine::ObjectRef<TMBKilnUIFarmRewardIcons> self(this);
  TMBIconRoad::AskSource(this, IconAtlas, [self](TMBIconRoad::Source given) {
    TMBKilnUIFarmRewardIcons* icons = self.get();
    if (!icons) return;
    icons->askingSource = false;
    if (!given) return;
    icons->source = std::move(given);
    for (Icon& icon : icons->icons)
      if (engine::ui::Image* image = icon.image.get()) image->set_sprite(icons->GetSprite(icon.spriteName));
  });
}

bool TMBKilnUIFarmRewardIcons::TouchesViewport(engine::Rect viewport, Vector3 centre, Vector3 right,
                                               Vector3 top) {
  // The margin is the mean of the two projected distances plus 2. With right 30 and top 50 pixels
  // from the centre it is 42, so for a viewport starting at x = 0 a centre at -40 still counts and
  // one at -43 does not.
  const float m = (engine::Vector2(right.x - centre.x, right.y - centre.y).Magnitude() +
                   engine::Vector2(top.x - centre.x, top.y - centre.y).Magnitude()) /
                      2 +
                  2;
  return centre.x >= viewport.x - m && centre.x <= viewport.x + viewport.width + m &&
         centre.y >= viewport.y - m && centre.y <= viewport.y + viewport.height + m;
}

// Two results steer each icon. onScreen means the anchor is active and in front of a usable
// camera; it decides touch and, with a sprite, the graphic's active state. placed means the
// graphic was also positioned this frame; it decides tint and drawing. An icon outside the
// viewport margin thus stays active but undrawn.
void TMBKilnUIFarmRewardIcons::LateUpdate() {
  engine::ui::Canvas* c = renderCanvas.get();
  engine::Camera* render = engine::Camera::Main(runtime());
  if (c && render && c->world_camera() != render) {
    c->set_world_camera(render);
    c->set_plane_distance(render->near_clip_plane() + 0.01f);
  }
  const bool blocked = IconsBlocked(render);
  const bool interiorGuide = isInteriorShopGuide();
  const bool viewportTest = render && render->orthographic();
  const engine::Rect viewport = render ? render->pixel_rect() : engine::Rect{};
  TMBDarkPlane* dark = TMBDarkPlane::Instance();
  // Runs backwards, so erasing an entry shifts only icons already handled.
  for (size_t n = icons.size(); n-- > 0;) {
    Icon& icon = icons[n];
    engine::SceneObject* anchorObject = icon.anchor.get();
    engine::Transform* anchor = anchorObject ? &anchorObject->transform() : nullptr;
    engine::ui::RectTransform* graphic = icon.graphic.get();
    engine::ui::Image* image = icon.image.get();
    if (!anchor || !graphic || !image) {
      // Erasing the record alone would leave its graphic on the canvas with nothing to move or
      // hide it.
      if (graphic) runtime().Destroy(&graphic->object());
      icons.erase(icons.begin() + static_cast<std::ptrdiff_t>(n));
      continue;
    }
    TMBBillboard* billboard = icon.billboard.get();
    engine::Camera* camera = billboard ? billboard->camera.get() : nullptr;
    // A billboard without a camera uses the main one. With no billboard the camera stays null,
    // DrawsLayer refuses it, and the icon hides with its collider off.
    if (billboard && !camera) camera = render;
    const bool usable = !blocked && DrawsLayer(camera, anchor->object().layer());
    bool onScreen = false, placed = false;
    if (usable) {
      const Vector3 centre = camera->WorldToScreenPoint(anchor->position());
      // Points behind the camera project to screen coordinates too, so depth must be positive.
      onScreen = anchor->object().active_in_hierarchy() && centre.z > 0;
      if (onScreen && image->sprite()) {
        const Vector3 right = camera->WorldToScreenPoint(anchor->TransformPoint({2, 0, 0}));
        const Vector3 top = camera->WorldToScreenPoint(anchor->TransformPoint({0, 2, 0}));
        if (!viewportTest || camera != render || TouchesViewport(viewport, centre, right, top)) {
          // Screen points onto a canvas that the render camera draws: through that camera.
          TMBKilnUINavigation::PlaceProjected(canvas.get(), graphic, centre, right, top, render);
          placed = true;
        }
      }
    }
    const bool touchable = usable && onScreen && !interiorGuide;
    if (engine::Collider* hit = icon.hitTarget.get(); hit && hit->enabled() != touchable)
      hit->set_enabled(touchable);
    if (placed) {
      engine::SceneObject* subject =
          billboard && billboard->target ? billboard->target.get() : &anchor->object();
      image->set_color(dark ? dark->LightingFor(subject) : engine::Color::white());
    }
    const bool show = onScreen && image->sprite() != nullptr;
    if (graphic->object().active_self() != show) graphic->object().SetActive(show);
    // Acts only when the drawn state flips: an active icon leaving the margin has its image
    // disabled once, and later frames outside change nothing.
    if (show && icon.culled != !placed) {
      // Culled: not drawn and not moved, while the icon stays where it was.
      icon.culled = !placed;
      image->set_enabled(placed);
      image->SetVerticesDirty();
    }
  }
}

void TMBKilnUIFarmRewardIcons::OnDestroy() {
  sprites.clear();
  // Only the registered component clears the reference, so a late destroy cannot unregister a
  // newer one.
  if (_instance.get() == this) _instance.reset();
}

}  // namespace tmb
