#include "ui/hud/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/seam_registry.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/hud/global_menu.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/bitmap_digits.h"
#include "ui/windows/kiln_ui.h"
#include "ui/windows/native_atlas.h"

namespace tmb {

namespace {

using engine::Vector2;
using engine::Vector3;
using engine::ui::RectTransform;

const TMBSeamRegistration kNavigationSeams[] = {
    {"TMBKilnUINavigation.isShowingSceneTransition",
     TMBSeamIsSet(&TMBKilnUINavigation::seams, &TMBKilnUINavigation::Seams::isShowingSceneTransition)},
    {"TMBKilnUINavigation.activeFullScreenWindow",
     TMBSeamIsSet(&TMBKilnUINavigation::seams, &TMBKilnUINavigation::Seams::activeFullScreenWindow)},
    {"TMBKilnUINavigation.activeModalWindow",
     TMBSeamIsSet(&TMBKilnUINavigation::seams, &TMBKilnUINavigation::Seams::activeModalWindow)},
};

engine::Camera* UICamera() {
  TMBUIBinder* b = TMBUIBinder::Existing();
  return b ? b->camera() : nullptr;
}

bool SameMatrix(const engine::Matrix4x4& a, const engine::Matrix4x4& b) {
  return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

engine::ui::TextAnchor Anchor(int alignment) {
  if (alignment < 0) return engine::ui::TextAnchor::kMiddleLeft;
  if (alignment > 0) return engine::ui::TextAnchor::kMiddleRight;
  return engine::ui::TextAnchor::kMiddleCenter;
}

}  // namespace

// ---- HUD graphic ----

TMBKilnUIHudGraphic* TMBKilnUIHudGraphic::AddSprite(engine::SceneObject* parent, const std::string& name,
                                                    float x, float y, float w, float h,
                                                    const std::string& atlas, const std::string& region,
                                                    int depth) {
  engine::SceneObject* o = engine::SceneObject::Create(name);
  o->transform().SetParent(parent ? &parent->transform() : nullptr, false);
  o->transform().set_local_position({x, y, 0});
  auto* g = o->AddComponent<TMBKilnUIHudGraphic>();
  g->graphicType = GraphicType::Sprite;
  g->size = {w, h};
  g->depth = depth;
  g->atlas = atlas;
  g->spriteName = region;
  return g;
}

TMBKilnUIHudGraphic* TMBKilnUIHudGraphic::AddText(engine::SceneObject* parent, const std::string& name,
                                                  float x, float y, float w, float h, int fontSize,
                                                  const std::string& value, int depth) {
  TMBKilnUIHudGraphic* g = AddSprite(parent, name, x, y, w, h, "", "", depth);
  g->graphicType = GraphicType::Text;
  g->fontSize = fontSize;
  g->text = value;
  return g;
}

void TMBKilnUIHudGraphic::Bind(RectTransform* canvas) {
  if (!canvas || visual_) return;
  placement_ = {};
  RectTransform* rect = TMBKilnUI::Rect(&canvas->object(), object().name(), {0, 0}, size);
  visual_ = rect;
  if (graphicType == GraphicType::Text && bitmapTexture && bitmapGlyphs) {
    auto* d = rect->object().AddComponent<TMBKilnUIBitmapDigits>();
    d->Bind(bitmapTexture, bitmapGlyphs, fontSize);
    d->SetText(text);
    d->set_raycast_target(false);
    digits_ = d;
  } else if (graphicType == GraphicType::Text) {
    label_ = TMBKilnUI::Text(rect, nullptr, text, static_cast<float>(fontSize), color, Anchor(alignment));
  } else {
    auto sprite = spriteName.empty() ? nullptr : TMBNativeAtlas::CreateSprite(atlas, spriteName, false);
    image_ = TMBKilnUI::Image(rect, sprite, color, false);
    image_->set_fill_amount(fill);
    if (useNativeSize_) UseNativeSize();
  }
  ApplyColor();
}

void TMBKilnUIHudGraphic::ApplyColor() {
  const engine::Color c{color.r * lighting_.r, color.g * lighting_.g, color.b * lighting_.b,
                        color.a * lighting_.a};
  if (label_) label_->set_color(c);
  if (image_) image_->set_color(c);
  if (digits_) digits_->set_color(c);
}

void TMBKilnUIHudGraphic::SetText(const std::string& value) {
  text = value;
  if (label_) label_->set_text(value);
  if (digits_) digits_->SetText(value);
}

void TMBKilnUIHudGraphic::SetSpriteName(const std::string& name) {
  if (name == spriteName) return;
  spriteName = name;
  if (image_) image_->set_sprite(name.empty() ? nullptr : TMBNativeAtlas::CreateSprite(atlas, name, false));
}

void TMBKilnUIHudGraphic::SetTint(engine::Color c) {
  color = c;
  ApplyColor();
}

void TMBKilnUIHudGraphic::SetFill(float f) {
  fill = f;
  if (image_) image_->set_fill_amount(f);
}

void TMBKilnUIHudGraphic::SetLighting(engine::Color c) {
  lighting_ = c;
  ApplyColor();
}

void TMBKilnUIHudGraphic::UseNativeSize() {
  useNativeSize_ = true;
  if (!image_ || !image_->sprite()) return;
  const engine::Rect r = image_->sprite()->rect();
  const Vector2 old = size;
  size = {r.width, r.height};
  offset = {old.x > 0 ? offset.x * size.x / old.x : 0, old.y > 0 ? offset.y * size.y / old.y : 0};
}

void TMBKilnUIHudGraphic::SetWidth(float w) {
  if (size.x > 0) offset.x *= w / size.x;
  size.x = w;
}

void TMBKilnUIHudGraphic::SetHeight(float h) {
  if (size.y > 0) offset.y *= h / size.y;
  size.y = h;
}

void TMBKilnUIHudGraphic::PlayCount() {
  ++countAnimations;
  if (auto* anim = GetComponent<engine::Animation>()) anim->Play("Count");
}

bool TMBKilnUIHudGraphic::Shown() const {
  return object().active_in_hierarchy() && enabled() && (!image_ || image_->sprite());
}

void TMBKilnUIHudGraphic::Place(RectTransform* canvas, engine::Camera* camera, int revision) {
  RectTransform* v = visual_.get();
  if (!v) return;
  const bool shown = Shown();
  if (v->object().active_self() != shown) v->object().SetActive(shown);
  if (!shown) return;
  TMBKilnUINavigation::Refresh(placement_, revision, canvas, v, transform(), offset, size, camera);
}

// ---- navigation ----

TMBKilnUINavigation::Seams& TMBKilnUINavigation::seams() {
  static Seams s;
  return s;
}

std::vector<engine::ObjectRef<TMBKilnUINavigation>>& TMBKilnUINavigation::visibleMenus() {
  static std::vector<engine::ObjectRef<TMBKilnUINavigation>> menus;
  return menus;
}

void TMBKilnUINavigation::OnEnable() {
  visibleMenus().push_back(this);
}

void TMBKilnUINavigation::OnDisable() {
  std::erase_if(visibleMenus(), [this](const auto& m) { return !m || m.get() == this; });
  if (canvas_) canvas_->object().SetActive(false);
  visible_ = false;
}

void TMBKilnUINavigation::OnDestroy() {
  if (canvas_) runtime().Destroy(&canvas_->object());
}

void TMBKilnUINavigation::Start() {
  Build();
}

void TMBKilnUINavigation::AddGraphicControl(TMBKilnUIHudGraphic* graphic, float sizeX, float sizeY,
                                            std::function<void()> click) {
  if (!graphic) return;
  graphics.push_back(graphic);
  AddHitControl(graphic->object_ptr(), sizeX, sizeY, std::move(click));
}

void TMBKilnUINavigation::AddHitControl(engine::SceneObject* source, float sizeX, float sizeY,
                                        std::function<void()> click) {
  Control c;
  c.source = source;
  c.size = {sizeX, sizeY};
  c.click = std::move(click);
  controls.push_back(std::move(c));
}

TMBKilnUINavigation::Control* TMBKilnUINavigation::FindControl(const engine::SceneObject* source) {
  if (!source) return nullptr;
  for (Control& c : controls)
    if (c.source.get() == source) return &c;
  return nullptr;
}

void TMBKilnUINavigation::BindAction(engine::SceneObject* source, std::function<void()> action,
                                     bool onPress) {
  Control* c = FindControl(source);
  if (!c) return;
  (onPress ? c->press : c->click) = std::move(action);
}

void TMBKilnUINavigation::SetInteractable(engine::SceneObject* source, bool enabled) {
  Control* c = FindControl(source);
  if (!c || c->disabled == !enabled) return;
  c->disabled = !enabled;
  if (c->button) c->button->set_interactable(enabled);
  if (c->hitImage) c->hitImage->set_raycast_target(enabled);
}

void TMBKilnUINavigation::SetHitBounds(engine::SceneObject* source, Vector2 center, Vector2 size) {
  if (Control* c = FindControl(source)) {
    c->offset = center;
    c->size = size;
  }
}

engine::SceneObject* TMBKilnUINavigation::ControlSource(const std::string& message) const {
  for (const Control& c : controls)
    if (c.message == message) return c.source.get();
  return nullptr;
}

void TMBKilnUINavigation::Build() {
  if (built_) return;
  built_ = true;
  if (graphics.empty() && controls.empty()) return;
  RectTransform* canvas = TMBKilnUI::CreateModal(object().name() + (graphics.empty() ? "" : "Canvas"));
  if (graphics.empty()) canvas->object().set_name("GlobalNavigationCanvas");
  canvas_ = canvas;
  if (auto* c = canvas->object().GetComponent<engine::ui::Canvas>()) c->set_sorting_order(sortingOrder);
  raycaster_ = canvas->object().GetComponent<engine::ui::GraphicRaycaster>();
  canvas->object().SetActive(false);
  TMBKilnUI::EnsureEventSystem();
  // A higher depth draws later, on top; hit areas lie above every graphic.
  std::stable_sort(graphics.begin(), graphics.end(),
                   [](const auto& a, const auto& b) { return (a ? a->depth : 0) < (b ? b->depth : 0); });
  for (auto& g : graphics)
    if (g) g->Bind(canvas);
  for (size_t i = 0; i < controls.size(); ++i) {
    Control& c = controls[i];
    engine::SceneObject* source = c.source.get();
    if (!source) continue;
    RectTransform* hit = TMBKilnUI::Rect(&canvas->object(), source->name() + "HitArea", {0, 0}, c.size);
    c.hitArea = hit;
    c.hitImage = TMBKilnUI::Image(hit, nullptr, engine::Color(0, 0, 0, 0), true);
    engine::ObjectRef<TMBKilnUINavigation> self(this);
    c.button = TMBKilnUI::Button(
        c.hitImage.get(),
        [self, i] {
          if (TMBKilnUINavigation* nav = self.get(); nav && i < nav->controls.size())
            nav->Activate(nav->controls[i]);
        },
        nullptr, nullptr);
    c.button->set_interactable(!c.disabled);
    c.hitImage->set_raycast_target(!c.disabled);
    hitOwners_[&hit->object()] = source;
  }
}

void TMBKilnUINavigation::Activate(Control& c) {
  if (c.disabled || TMBKilnUI::BlocksZuroveInput()) return;
  if (c.sound >= 0)
    if (TMBControllerSound* s = TMBControllerSound::instance())
      s->Play(static_cast<TMBControllerSound::ClipTypes>(c.sound));
  if (engine::SceneObject* source = c.source.get())
    if (auto* button = source->GetComponent<TMBUIGlobalMenuButton>()) button->Click();
  if (c.click) {
    // Copied: the action may rebind or destroy this control.
    auto click = c.click;
    click();
    return;
  }
  if (c.message.empty()) return;
  engine::SceneObject* to = c.sceneController ? runtime().Find("Controller") : c.receiver.get();
  if (to) to->SendMessage(c.message, c.source.get());
}

int TMBKilnUINavigation::ProjectionRevision(engine::Camera* camera) {
  const engine::Matrix4x4 view = camera->world_to_camera_matrix();
  const engine::Matrix4x4 projection = camera->projection_matrix();
  const engine::Rect viewport = camera->pixel_rect();
  if (projectionRevision_ != 0 && SameMatrix(view, lastView_) && SameMatrix(projection, lastProjection_) &&
      viewport == lastViewport_)
    return projectionRevision_;
  lastView_ = view;
  lastProjection_ = projection;
  lastViewport_ = viewport;
  return ++projectionRevision_;
}

void TMBKilnUINavigation::LateUpdate() {
  RectTransform* canvas = canvas_.get();
  if (!canvas) return;
  const Seams& s = seams();
  engine::Camera* camera = UICamera();
  engine::SceneObject* fullScreen = s.activeFullScreenWindow ? s.activeFullScreenWindow() : nullptr;
  engine::SceneObject* modal = s.activeModalWindow ? s.activeModalWindow() : nullptr;
  const bool blocked = TMBKilnUI::BlocksZuroveInput();
  const bool ownedByModal = modal && modal == windowOwner.get();
  const bool cameraUsable = camera && camera->enabled() && camera->object().active_in_hierarchy();
  bool visible = cameraUsable && (!fullScreen || fullScreen == windowOwner.get() || ownedByModal) &&
                 (ownedByModal || !modal || blocked);
  if (s.isShowingSceneTransition && s.isShowingSceneTransition()) visible = false;
  visible_ = visible;
  if (canvas->object().active_self() != visible) canvas->object().SetActive(visible);
  if (!visible) return;
  // Placed on the screen before anything is projected onto it (the engine does so when it draws).
  if (auto* c = canvas->object().GetComponent<engine::ui::Canvas>()) c->UpdateCanvas();
  const int revision = ProjectionRevision(camera);
  if (raycaster_) raycaster_->set_enabled(!blocked && !controls.empty());
  for (auto& g : graphics)
    if (g) g->Place(canvas, camera, revision);
  for (Control& c : controls) {
    engine::SceneObject* source = c.source.get();
    RectTransform* hit = c.hitArea.get();
    if (!hit) continue;
    const bool active =
        source && source->active_in_hierarchy() && engine::ui::CanvasGroup::GroupAlpha(*source) > 0;
    if (hit->object().active_self() != active) hit->object().SetActive(active);
    if (!active) continue;
    if (c.hitImage) c.hitImage->set_raycast_target(!c.disabled && !blocked);
    Refresh(c.placement, revision, canvas, hit, source->transform(), c.offset, c.size, camera);
  }
}

void TMBKilnUINavigation::Refresh(TMBKilnUIPlacement& p, int revision, RectTransform* canvas,
                                  RectTransform* target, const engine::Transform& source, Vector2 offset,
                                  Vector2 size, engine::Camera* camera) {
  const engine::Matrix4x4 toWorld = source.local_to_world_matrix();
  if (revision != 0 && p.revision == revision && SameMatrix(toWorld, p.sourceToWorld) &&
      p.sourceOffset == offset && p.sourceSize == size && target->anchored_position() == p.position &&
      target->size_delta() == p.dimensions)
    return;
  Place(canvas, target, source, offset, size, camera);
  p.revision = revision;
  p.sourceToWorld = toWorld;
  p.sourceOffset = offset;
  p.sourceSize = size;
  p.position = target->anchored_position();
  p.dimensions = target->size_delta();
}

void TMBKilnUINavigation::Place(RectTransform* canvas, RectTransform* rect, const engine::Transform& source,
                                Vector2 offset, Vector2 size, engine::Camera* camera) {
  if (!canvas || !rect || !camera) return;
  const Vector3 c = camera->WorldToScreenPoint(source.TransformPoint({offset.x, offset.y, 0}));
  const Vector3 r = camera->WorldToScreenPoint(source.TransformPoint({offset.x + size.x, offset.y, 0}));
  const Vector3 t = camera->WorldToScreenPoint(source.TransformPoint({offset.x, offset.y + size.y, 0}));
  PlaceProjected(canvas, rect, c, r, t);
}

void TMBKilnUINavigation::PlaceProjected(RectTransform* canvas, RectTransform* rect, Vector3 centre,
                                         Vector3 right, Vector3 top) {
  Vector2 lc, lr, lt;
  using U = engine::ui::RectTransformUtility;
  if (!U::ScreenPointToLocalPointInRectangle(*canvas, {centre.x, centre.y}, nullptr, &lc) ||
      !U::ScreenPointToLocalPointInRectangle(*canvas, {right.x, right.y}, nullptr, &lr) ||
      !U::ScreenPointToLocalPointInRectangle(*canvas, {top.x, top.y}, nullptr, &lt))
    return;
  // Children are anchored at the canvas's centre.
  const engine::Rect area = canvas->rect();
  const Vector2 middle{area.x + area.width / 2, area.y + area.height / 2};
  rect->set_anchored_position(lc - middle);
  rect->set_size_delta({(lr - lc).Magnitude(), (lt - lc).Magnitude()});
  const float degrees = std::atan2(right.y - centre.y, right.x - centre.x) * 57.29577951308232f;
  rect->transform().set_local_rotation(engine::Quaternion::Euler(0, 0, degrees));
}

bool TMBKilnUINavigation::TryGetPointerTarget(Vector3 screen, engine::SceneObject** target) {
  *target = nullptr;
  engine::ui::EventSystem* es = engine::ui::EventSystem::Current();
  if (!es) return false;
  int best = std::numeric_limits<int>::min();
  static std::vector<engine::ui::RaycastResult> hits;
  for (const auto& ref : visibleMenus()) {
    TMBKilnUINavigation* nav = ref.get();
    if (!nav || !nav->visible_ || TMBKilnUI::BlocksZuroveInput()) continue;
    engine::ui::GraphicRaycaster* ray = nav->raycaster_.get();
    if (!ray || !ray->enabled() || !ray->object().active_in_hierarchy() || nav->sortingOrder < best) continue;
    hits.clear();
    engine::ui::PointerEventData data(es);
    data.position = {screen.x, screen.y};
    ray->Raycast(data, hits);
    if (hits.empty()) continue;
    auto it = nav->hitOwners_.find(hits.front().object);
    if (it == nav->hitOwners_.end() || !it->second) continue;
    *target = it->second.get();
    best = nav->sortingOrder;
  }
  return *target != nullptr;
}

}  // namespace tmb
