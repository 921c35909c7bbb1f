/*
 * Puts controls that live in the scene onto a screen canvas and routes pointer input back to them.
 * Graphics, icons, fields and hit controls are first listed against scene objects. Build, run once
 * from Start, then makes their rectangles on a canvas. LateUpdate decides whether that canvas
 * shows, sets lighting and input permissions, and projects the listed sources through a camera
 * onto it. A click on a hit area goes to Activate and a press to Press, and both ask AllowsControl
 * again before acting. Enabled navigations share one static list, which TryGetPointerTarget
 * searches for the object under a screen point.
 */
#include "ui/hud/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/click_pairing.h"
#include "core/ui_binder.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/media/particles.h"
#include "engine/media/rendering.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/hud/appliance_menu.h"
#include "ui/hud/global_menu.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/bitmap_digits.h"
#include "ui/windows/framework/icon_road.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "world/base/utility_objects.h"

namespace tmb {

namespace {

using engine::Vector2;
using engine::Vector3;
using engine::ui::RectTransform;

// Null until a binder exists, so callers must allow for having no camera.
engine::Camera* UICamera() {
  TMBUIBinder* b = TMBUIBinder::Existing();
  return b ? b->camera() : nullptr;
}

// A bitwise test: any changed bit counts as a difference, so 0 and -0 differ. That costs one extra
// placement and never leaves a stale one.
bool SameMatrix(const engine::Matrix4x4& a, const engine::Matrix4x4& b) {
  return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

// Only the sign matters: -3 and -1 both give middle left, 0 gives centre.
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
  return AddSprite(parent, name, x, y, w, h, atlas, region, depth, 0);
}

// Creates the scene object and records what to draw. Nothing appears until Bind makes the visual
// on a canvas, so fields may still be changed freely before that.
TMBKilnUIHudGraphic* TMBKilnUIHudGraphic::AddSprite(engine::SceneObject* parent, const std::string& name,
                                                    float x, float y, float w, float h,
                                                    const std::string& atlas, const std::string& region,
                                                    int depth, int imageType) {
  engine::SceneObject* o = engine::SceneObject::Create(name);
  // With false the local values are kept, so x and y set next are offsets from the parent. Without
  // a parent the object sits at the scene's root.
  o->transform().SetParent(parent ? &parent->transform() : nullptr, false);
  o->transform().set_local_position({x, y, 0});
  auto* g = o->AddComponent<TMBKilnUIHudGraphic>();
  g->graphicType = GraphicType::Sprite;
  g->size = {w, h};
  g->depth = depth;
  g->atlas = atlas;
  g->spriteName = region;
  g->spriteType = imageType;
  return g;
}

TMBKilnUIHudGraphic* TMBKilnUIHudGraphic::AddText(engine::SceneObject* parent, const std::string& name,
                                                  float x, float y, float w, float h, int fontSize,
                                                  const std::string& value, int depth) {
  return AddText(parent, name, x, y, w, h, nullptr, fontSize, value, depth);
}

// Borrows the sprite route for the object, size and depth, then switches the type. This works
// because the type is first read in CreateVisual, long after this returns.
TMBKilnUIHudGraphic* TMBKilnUIHudGraphic::AddText(engine::SceneObject* parent, const std::string& name,
                                                  float x, float y, float w, float h,
                                                  std::shared_ptr<engine::ui::Font> font, int fontSize,
                                                  const std::string& value, int depth) {
  TMBKilnUIHudGraphic* g = AddSprite(parent, name, x, y, w, h, "", "", depth);
  g->graphicType = GraphicType::Text;
  g->font = std::move(font);
  g->fontSize = fontSize;
  g->text = value;
  return g;
}

// A bound icon source takes precedence over the atlas. An empty region gives null, and Shown then
// hides the bound graphic.
std::shared_ptr<engine::Sprite> TMBKilnUIHudGraphic::CreateSprite(const std::string& region) const {
  if (region.empty()) return nullptr;
  if (iconSource_) return iconSource_(region);
  return TMBNativeAtlas::CreateSprite(atlas, region, spriteType == 1 || spriteType == 2);
}

// Works once: with a visual already made, later calls return at once. Setters called earlier have
// stored their values in fields, which CreateVisual reads here.
void TMBKilnUIHudGraphic::Bind(RectTransform* canvas) {
  if (!canvas || visual_) return;
  if (engine::SceneObject* anchor = clipAnchor.get()) {
    (void)anchor;
    // The visual becomes a child of this masked rectangle, so Place has to convert its position
    // from canvas space into clip space.
    RectTransform* clip = TMBKilnUI::Rect(&canvas->object(), object().name() + "Clip", {0, 0}, clipSize);
    clip->object().AddComponent<engine::ui::RectMask2D>()->set_softness(clipSoftness);
    clipRect_ = clip;
  }
  placement_ = {};
  CreateVisual(clipRect_ ? clipRect_.get() : canvas);
  // A native size asked for before the image existed could not be measured then, so it is applied
  // now.
  if (image_ && useNativeSize_) UseNativeSize();
  // The group sits above the source object, not above the visual on the canvas, so its alpha does
  // not reach the visual by itself. ApplyColor multiplies it in.
  sourceFade_ = object().GetComponentInParent<engine::ui::CanvasGroup>(true);
  ApplyColor();
  // The picture must not catch the pointer. Separate hit areas, made in Build, take the input.
  if (auto* g = visual_ ? visual_->object().GetComponent<engine::ui::Graphic>() : nullptr)
    g->set_raycast_target(false);
}

// Sets exactly one of raw_, label_, digits_ and image_ and leaves the others null. The setters
// rely on this when they test which one to update.
RectTransform* TMBKilnUIHudGraphic::CreateVisual(RectTransform* canvas) {
  RectTransform* rect = TMBKilnUI::Rect(&canvas->object(), object().name(), {0, 0}, size);
  visual_ = rect;
  switch (graphicType) {
    case GraphicType::Texture: {
      auto* raw = rect->object().AddComponent<engine::ui::RawImage>();
      raw->set_texture(texture);
      raw_ = raw;
      break;
    }
    case GraphicType::Text: {
      // The squared length, compared with the square of 0.00001. A distance of (1, -1) gives 2 and
      // draws an offset outline, while (0, 0) falls through to the branches below.
      const float d2 =
          textEffectDistance.x * textEffectDistance.x + textEffectDistance.y * textEffectDistance.y;
      if (textEffect == 2 && d2 >= 1e-10f) {
        // An offset outline: a plain label with the outline effect.
        engine::ui::Text* t =
            TMBKilnUI::Text(rect, font, text, static_cast<float>(fontSize), color, Anchor(alignment));
        t->set_overflow(engine::ui::TextOverflow::kOverflow);
        auto* outline = rect->object().AddComponent<engine::ui::Outline>();
        outline->set_effect_color(textEffectColor);
        outline->set_effect_distance(textEffectDistance);
        label_ = t;
      } else if (bitmapTexture && bitmapGlyphs) {
        auto* d = rect->object().AddComponent<TMBKilnUIBitmapDigits>();
        d->Bind(bitmapTexture, bitmapGlyphs, fontSize);
        d->SetText(text);
        digits_ = d;
      } else {
        engine::ui::Text* t =
            TMBKilnUI::Text(rect, font, text, static_cast<float>(fontSize), color, Anchor(alignment));
        t->set_wrapping(!singleLine);
        t->set_best_fit(shrinkText);
        const float max = static_cast<float>(fontSize);
        // The smallest size the text may shrink to. With no minimum set, size 26 may shrink to
        // 14.3 and size 8 only to 5, since 4.4 is below the floor. A minimum of 30 with size 26 is
        // cut to 26.
        const float min = minimumFontSize > 0 ? std::min(minimumFontSize, max) : std::max(5.0f, max * 0.55f);
        t->set_best_fit_sizes(min, max);
        // Effect 2 reaches this branch only when its distance is practically zero. It then gets
        // the wider 0.18 outline in place of an offset one.
        if (textEffect != 0) TMBKilnUI::ApplyTextOutline(t, textEffectColor, textEffect == 2 ? 0.18f : 0.12f);
        label_ = t;
      }
      break;
    }
    case GraphicType::Sprite: {
      // A sprite given directly by SetSprite wins over the name, including one given before the
      // visual existed.
      auto sprite = spriteOverride_ ? spriteOverride_ : CreateSprite(spriteName);
      image_ = TMBKilnUI::Image(rect, sprite, color, false);
      // The clamp keeps the cast within 0 to 3: a type of 7 becomes 3 and -1 becomes 0.
      image_->set_type(static_cast<engine::ui::ImageType>(std::clamp(spriteType, 0, 3)));
      if (spriteType == 3) image_->set_fill_method(engine::ui::FillMethod::kHorizontal);
      image_->set_fill_amount(fill);
      break;
    }
  }
  return rect;
}

void TMBKilnUIHudGraphic::ApplyColor() {
  float alpha = color.a * lighting_.a;
  if (engine::ui::CanvasGroup* fade = sourceFade_.get()) alpha *= fade->alpha();
  const engine::Color c{color.r * lighting_.r, color.g * lighting_.g, color.b * lighting_.b, alpha};
  // Re-applied every frame under a group fade: an unchanged colour must not rebuild the mesh.
  auto apply = [&c](engine::ui::Graphic* g) {
    if (g && !(g->color() == c)) g->set_color(c);
  };
  apply(label_.get());
  apply(image_.get());
  apply(raw_.get());
  apply(digits_.get());
}

// The field is kept as well, so text set before Bind is the text the visual starts with.
void TMBKilnUIHudGraphic::SetText(const std::string& value) {
  text = value;
  if (label_) label_->set_text(value);
  if (digits_) digits_->SetText(value);
}

// Reads the visual, not the text field, so the result is empty until Bind has made a label or
// digits.
std::string TMBKilnUIHudGraphic::DrawnText() const {
  if (const engine::ui::Text* l = label_.get()) return l->text();
  if (const TMBKilnUIBitmapDigits* d = digits_.get()) return d->Text();
  return {};
}

// The same name again returns early, which spares making a new sprite when a caller sets it
// repeatedly.
void TMBKilnUIHudGraphic::SetSpriteName(const std::string& name) {
  if (name == spriteName) return;
  spriteName = name;
  if (image_) image_->set_sprite(CreateSprite(name));
}

// Null takes the override away and leaves the image without a sprite. Shown then turns false and
// the next Place hides the visual.
void TMBKilnUIHudGraphic::SetSprite(std::shared_ptr<engine::Sprite> sprite) {
  spriteOverride_ = std::move(sprite);
  if (image_) image_->set_sprite(spriteOverride_);
}

void TMBKilnUIHudGraphic::SetTexture(std::shared_ptr<engine::Texture> value) {
  texture = std::move(value);
  if (raw_) raw_->set_texture(texture);
}

// Before Bind the source is only stored, and CreateVisual uses it later. Afterwards the current
// name is looked up again at once, and the size follows the new sprite if native size was asked
// for.
void TMBKilnUIHudGraphic::BindIconSource(IconSource source) {
  iconSource_ = std::move(source);
  if (!image_) return;
  image_->set_sprite(CreateSprite(spriteName));
  if (useNativeSize_) ApplyNativeSize();
}

void TMBKilnUIHudGraphic::ShowIcon(const std::string& atlasName, const std::string& name, bool nativeSize) {
  // The old picture goes first, so a wrong icon is not shown while the new one is being fetched.
  SetSprite(nullptr);
  // The answer may come after the graphic is gone. The reference then reads null and the answer is
  // dropped, where a plain this would dangle.
  engine::ObjectRef<TMBKilnUIHudGraphic> self(this);
  TMBIconRoad::Ask(this, atlasName, name, [self, nativeSize](const TMBIconRoad::SpritePtr& sprite) {
    TMBKilnUIHudGraphic* g = self.get();
    if (!g) return;
    g->SetSprite(sprite);
    if (sprite && nativeSize) g->UseNativeSize();
  });
}

void TMBKilnUIHudGraphic::BindIconAtlas(const std::string& atlasName) {
  engine::ObjectRef<TMBKilnUIHudGraphic> self(this);
  TMBIconRoad::AskSource(this, atlasName, [self](TMBIconRoad::Source source) {
    if (TMBKilnUIHudGraphic* g = self.get(); g && source) g->BindIconSource(std::move(source));
  });
}

// Changes the graphic's own colour and leaves lighting_ alone. The two are kept apart so that
// shading can come and go without losing the tint.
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

// The flag outlasts the call, so Bind and BindIconSource repeat the sizing once a sprite is there
// to measure.
void TMBKilnUIHudGraphic::UseNativeSize() {
  useNativeSize_ = true;
  ApplyNativeSize();
}

void TMBKilnUIHudGraphic::ApplyNativeSize() {
  if (!image_ || !image_->sprite()) return;
  const engine::Rect r = image_->sprite()->rect();
  const Vector2 old = size;
  size = {r.width, r.height};
  // The offset is scaled with the size, so it stays the same share of it. Going from 40 by 20 with
  // offset (10, 5) to a sprite of 80 by 60 gives offset (20, 15). An axis that was zero has no
  // ratio, so its offset becomes 0.
  offset = {old.x > 0 ? offset.x * size.x / old.x : 0, old.y > 0 ? offset.y * size.y / old.y : 0};
}

// Keeps the offset in proportion: a width going from 100 to 50 turns an x offset of 10 into 5.
// From a width of zero there is no ratio, and the offset stays.
void TMBKilnUIHudGraphic::SetWidth(float w) {
  if (size.x > 0) offset.x *= w / size.x;
  size.x = w;
}

void TMBKilnUIHudGraphic::SetHeight(float h) {
  if (size.y > 0) offset.y *= h / size.y;
  size.y = h;
}

// Measures from size, offset and transforms alone, so it works before Bind too. It starts as a
// point at the centre and takes in all four corners, because under rotation any of them may be the
// outermost.
engine::Bounds TMBKilnUIHudGraphic::GetLocalBounds(const engine::Transform& relativeTo) const {
  const engine::Matrix4x4 toLocal = relativeTo.world_to_local_matrix() * transform().local_to_world_matrix();
  const Vector2 h = size * 0.5f;
  engine::Bounds b(toLocal.MultiplyPoint3x4({offset.x, offset.y, 0}), {0, 0, 0});
  for (Vector2 corner : {Vector2{-h.x, -h.y}, Vector2{-h.x, h.y}, Vector2{h.x, h.y}, Vector2{h.x, -h.y}})
    b.Encapsulate(toLocal.MultiplyPoint3x4({offset.x + corner.x, offset.y + corner.y, 0}));
  return b;
}

void TMBKilnUIHudGraphic::PlayCount() {
  // Counted whether or not the object has an animation to play.
  ++countAnimations;
  if (auto* anim = GetComponent<engine::Animation>()) anim->Play("Count");
}

// An image without a sprite or a raw image without a texture counts as hidden, since it would
// otherwise be drawn as a plain block. Text passes both tests because its pointers are null.
bool TMBKilnUIHudGraphic::Shown() const {
  return object().active_in_hierarchy() && enabled() && (!image_ || image_->sprite()) &&
         (!raw_ || raw_->texture());
}

// Projects the source onto the canvas. The cached route through Refresh serves the plain case; a
// clip, a render camera or revision 0 leads to a full placement, since the cache does not record a
// clip's position or a render camera.
void TMBKilnUIHudGraphic::Place(RectTransform* canvas, engine::Camera* camera, int revision,
                                engine::Camera* renderCamera) {
  RectTransform* v = visual_.get();
  if (!v) return;
  const bool shown = Shown();
  if (v->object().active_self() != shown) v->object().SetActive(shown);
  if (!shown) return;
  // The group's alpha can change without telling this graphic, so it is read again at each
  // placement.
  if (sourceFade_) ApplyColor();
  RectTransform* clip = clipRect_.get();
  if (revision != 0 && !clip && !renderCamera) {
    TMBKilnUINavigation::Refresh(placement_, revision, canvas, v, transform(), offset, size, camera);
    return;
  }
  if (clip) {
    if (engine::SceneObject* anchor = clipAnchor.get())
      TMBKilnUINavigation::Place(canvas, clip, anchor->transform(), clipOffset, clipSize, camera,
                                 renderCamera);
    // The visual sits inside the clip: projected onto the canvas, then taken into the clip's space.
    TMBKilnUINavigation::Place(canvas, v, transform(), offset, size, camera, renderCamera);
    // Both rectangles were projected in canvas coordinates. With the clip at (100, 50) and the
    // visual at (130, 40), the visual's place inside the clip is (30, -10).
    const Vector2 c = clip->anchored_position();
    v->set_anchored_position(v->anchored_position() - c);
    return;
  }
  TMBKilnUINavigation::Place(canvas, v, transform(), offset, size, camera, renderCamera);
}

// Films the effect with a temporary camera into a texture and shows that as a picture on this
// graphic's canvas. It needs a bound visual on an overlay canvas and an interface camera with a
// non-empty view. Otherwise it returns and leaves the effect untouched.
void TMBKilnUIHudGraphic::ProjectHudEffect(engine::SceneObject* effect, float lifetime) {
  RectTransform* v = visual_.get();
  auto* canvas = v ? v->object().GetComponentInParent<engine::ui::Canvas>(true) : nullptr;
  engine::Camera* ui = UICamera();
  if (!effect || !canvas || !canvas->is_overlay() || !ui) return;
  const engine::Rect px = ui->pixel_rect();
  auto shader = engine::Resources::Load<engine::Shader>(HudEffectShader);
  if (px.width <= 0 || px.height <= 0 || !shader) return;
  auto buffer =
      std::make_shared<engine::RenderTexture>(static_cast<int>(px.width), static_cast<int>(px.height), 0);
  buffer->Create();
  engine::SceneObject* cameraObject = runtime().CreateObject("HUD Effect Camera");
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  // The copy comes first: target, clear mode, background and culling mask set below have to
  // override what was copied from the interface camera.
  camera->CopyFrom(*ui);
  camera->set_target_texture(buffer);
  camera->set_clear_flags(engine::CameraClearFlags::kSolidColor);
  // Zero alpha, so the canvas under the picture shows through wherever the effect draws nothing.
  camera->set_background_color({0, 0, 0, 0});
  camera->set_culling_mask(engine::LayerMask::Bit(effect->layer()));
  // Every capture films its own empty stretch of space above the interface camera.
  const int k = hudEffectCaptureIndex++;
  // Steps are one unit taller than the view. With an orthographic size of 1 the view is 2 high, so
  // index 0 gives 3 + 512 = 515 and index 1 gives 518, and neighbouring captures do not see each
  // other.
  const float d = (2 * ui->orthographic_size() + 1) * static_cast<float>(k + 1) + 512;
  const Vector3 up = ui->transform().up() * d;
  cameraObject->transform().set_position(ui->transform().position() + up);
  cameraObject->transform().set_rotation(ui->transform().rotation());
  // Being under the camera, the effect is destroyed together with it. The world position is kept
  // here, then moved by the same vector as the camera, so the effect stands in the new view
  // exactly where it stood in the old one.
  effect->SetParent(cameraObject, true);
  effect->transform().set_position(effect->transform().position() + up);
  for (auto* particles : effect->GetComponentsInChildren<engine::ParticleSystem>(true))
    for (auto* renderer : particles->object().GetComponents<engine::Renderer>()) {
      // Each renderer gets a material of its own with the effect shader. The main texture is
      // carried over because the old materials are replaced as a whole.
      auto m = std::make_shared<engine::Material>(shader);
      if (auto old = renderer->shared_material()) m->SetTexture("_MainTex", old->main_texture());
      renderer->set_shared_materials({m});
    }
  RectTransform* shown = TMBKilnUI::Rect(&canvas->object(), "HUD Effect", {0, 0}, {0, 0});
  // The buffer has the interface camera's pixel size, so it is stretched over the whole canvas.
  TMBKilnUI::Stretch(shown);
  auto* raw = shown->object().AddComponent<engine::ui::RawImage>();
  raw->set_texture(buffer);
  auto blend = std::make_shared<engine::Material>(shader);
  blend->SetFloat("_SrcBlend", 1);
  raw->set_material(blend);
  // Covering the canvas, the picture would otherwise take the pointer from the controls beneath
  // it.
  raw->set_raycast_target(false);
  // The picture, the camera and the effect under it go after the lifetime; the buffer and the
  // materials with the last of their holders.
  runtime().Destroy(&shown->object(), lifetime);
  runtime().Destroy(cameraObject, lifetime);
}

// ---- HUD tab ----

void TMBKilnUIHudTab::Apply(bool value) {
  // Sets state and indicator without raising Changed, which lets SetSelected switch the
  // alternatives off quietly.
  selected = value;
  if (engine::SceneObject* i = indicator.get()) i->SetActive(value);
}

// Selecting a tab clears its alternatives, and only the tab that was set reports the change.
// Setting the current value again does nothing, so listeners are not called twice.
void TMBKilnUIHudTab::SetSelected(bool value) {
  if (value == selected) return;
  Apply(value);
  if (value)
    for (const auto& other : alternatives)
      if (TMBKilnUIHudTab* t = other.get(); t && t != this) t->Apply(false);
  // Comes last, so a listener finds the whole group already settled.
  if (Changed) Changed();
}

// Without allowToggleOff, clicking the selected tab is ignored. One tab of a group therefore stays
// on, as with radio buttons.
void TMBKilnUIHudTab::Toggle() {
  if (selected && !allowToggleOff) return;
  SetSelected(!selected);
}

// ---- projected input ----

void TMBKilnUIProjectedInput::Bind(RectTransform* canvas) {
  // As with the graphics, a second call does nothing, so typed text is not lost to a new field.
  if (!canvas || rect_) return;
  RectTransform* r = TMBKilnUI::Rect(&canvas->object(), object().name() + "Field", {0, 0}, size);
  rect_ = r;
  // Invisible, but it takes raycasts: this is the area the user clicks to start typing.
  engine::ui::Image* image = TMBKilnUI::Image(r, nullptr, {0, 0, 0, 0}, true);
  RectTransform* viewport = RectTransform::Create("Viewport", &r->object());
  viewport->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-10, -4});
  // Cuts off text longer than the field.
  viewport->object().AddComponent<engine::ui::RectMask2D>();
  RectTransform* textRect = RectTransform::Create("Text", &viewport->object());
  TMBKilnUI::Stretch(textRect);
  engine::ui::Text* label =
      TMBKilnUI::Text(textRect, font, "", fontSize, textColor,
                      centered ? engine::ui::TextAnchor::kMiddleCenter : engine::ui::TextAnchor::kMiddleLeft);
  // Typed markup must appear as the characters it is, not be read as formatting.
  label->set_rich_text(false);
  label_ = label;
  auto* field = r->object().AddComponent<engine::ui::InputField>();
  field->set_target_graphic(image);
  field->set_text_component(label);
  field_ = field;
}

void TMBKilnUIProjectedInput::Place(RectTransform* canvas, engine::Camera* camera) {
  RectTransform* r = rect_.get();
  if (!r) return;
  const bool active = is_active_and_enabled();
  if (r->object().active_self() != active) r->object().SetActive(active);
  if (!active) return;
  TMBKilnUINavigation::Place(canvas, r, transform(), offset, size, camera);
  // The font follows the projected height: size 24 in a field 40 high that lands 60 high on the
  // canvas is drawn at 36. A zero height is skipped because it would divide by zero.
  if (engine::ui::Text* l = label_.get(); l && size.y > 0)
    l->set_font_size(fontSize * r->size_delta().y / size.y);
}

// Empty before Bind, as well as when nothing has been typed.
std::string TMBKilnUIProjectedInput::Text() const {
  engine::ui::InputField* f = field_.get();
  return f ? f->text() : std::string();
}

// ---- navigation ----

bool TMBKilnUINavigation::OnTutorialLayer(const engine::SceneObject* o) {
  // A negative index means that no layer has this name, and then no object is on it.
  const int layer = engine::LayerMask::NameToLayer("UITutorial");
  return o && layer >= 0 && o->layer() == layer;
}

namespace {

bool TutorialHighlighted(const engine::SceneObject* o) {
  return o && TMBKilnUINavigation::isTutorialHudHighlight(o);
}

bool TutorialInputControl(const engine::SceneObject* o) {
  return TMBKilnUINavigation::isTutorialInputControl(o);
}

// The walk starts at the object itself, so an object counts as under itself. A null root matches
// nothing.
bool IsUnder(const engine::SceneObject* o, const engine::SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// The pointer going down on a hit area: the control's press action.
class TMBKilnUINavigationPress : public engine::ComponentOf<TMBKilnUINavigationPress>,
                                 public engine::ui::IPointerDownHandler {
 public:
  // Acts when the pointer goes down, ahead of the button's click. Other buttons than the left are
  // ignored.
  void OnPointerDown(engine::ui::PointerEventData& e) override {
    if (e.button != engine::ui::InputButton::kLeft || !onPress) return;
    onPress();
  }
  std::function<void()> onPress;
};

}  // namespace

// Goes by the exact type names of the window's components, so a new catalogue window has to be
// added to this list before it keeps such a navigation in view.
bool TMBKilnUINavigation::IsCatalogueWindow(const engine::SceneObject* window) {
  if (!window) return false;
  static const char* const kinds[] = {
      "TMBUIFSWindowProductList",    "TMBUIFSWindowInteriorShop",    "TMBUIFSWindowInventory",
      "TMBUIFSWindowExchangeCenter", "TMBUIFSWindowU2UGift",         "TMBUIFSWindowBeautyShop",
      "TMBUIFSWindowCatCollection",  "TMBUIFSWindowLuckyBox",        "TMBUIFSWindowQuestAchievement",
      "TMBUIFSWindowCatHobby",       "TMBUIFSWindowFriendSelection", "TMBUIFSWindowMailBox",
      "TMBUIFSWindowFriendList",     "TMBUIFSWindowVisitorBook",     "TMBKilnUIBistroFullScreenWindow"};
  for (const auto& c : window->components())
    for (const char* k : kinds)
      if (c && c->TypeName() == k) return true;
  return false;
}

std::vector<engine::ObjectRef<TMBKilnUINavigation>>& TMBKilnUINavigation::visibleMenus() {
  // Local to the function, so the list is built on first use, whichever navigation is enabled
  // first.
  static std::vector<engine::ObjectRef<TMBKilnUINavigation>> menus;
  return menus;
}

void TMBKilnUINavigation::OnEnable() {
  visibleMenus().push_back(this);
}

void TMBKilnUINavigation::OnDisable() {
  // Clears out entries whose navigation is gone along with this one.
  std::erase_if(visibleMenus(), [this](const auto& m) { return !m || m.get() == this; });
  // The canvas is an object of its own and would stay on screen if only this component were
  // disabled.
  if (canvas_) canvas_->object().SetActive(false);
  visible_ = false;
}

void TMBKilnUINavigation::OnDestroy() {
  if (canvas_) runtime().Destroy(&canvas_->object());
}

void TMBKilnUINavigation::Start() {
  Build();
}

// Makes one graphic both drawn and clickable. A null graphic adds no hit area either.
void TMBKilnUINavigation::AddGraphicControl(TMBKilnUIHudGraphic* graphic, float sizeX, float sizeY,
                                            std::function<void()> click) {
  if (!graphic) return;
  graphics.push_back(graphic);
  AddHitControl(graphic->object_ptr(), sizeX, sizeY, std::move(click));
}

// The size is in the source's local units, as it goes through the same projection as the graphics.
// List controls before Start, because Build makes the hit areas once.
void TMBKilnUINavigation::AddHitControl(engine::SceneObject* source, float sizeX, float sizeY,
                                        std::function<void()> click) {
  Control c;
  c.source = source;
  c.size = {sizeX, sizeY};
  c.click = std::move(click);
  controls.push_back(std::move(c));
}

// Builds a background, icon and caption under one object that also serves as the click source, and
// returns the caption so the caller can change its text. A click sends the message to the
// receiver.
TMBKilnUIHudGraphic* TMBKilnUINavigation::AddMenuButton(
    const std::string& name, float x, float y, std::shared_ptr<engine::ui::Font> font,
    const std::string& label, const std::string& iconAtlas, const std::string& iconRegion,
    engine::SceneObject* receiver, const std::string& message) {
  engine::SceneObject* o = engine::SceneObject::Create(name);
  o->transform().SetParent(&transform(), false);
  o->transform().set_local_position({x, y, 0});
  o->set_layer(object().layer());
  auto* bg = TMBKilnUIHudGraphic::AddSprite(o, "Background", 0, 0, 280, 60, "UI/Atlas/TMB_Bot2",
                                            "Bot_MiniMenu_normal", 30, 1);
  auto* icon = TMBKilnUIHudGraphic::AddSprite(o, "Icon", -113, 3, 24, 34, iconAtlas, iconRegion, 31);
  auto* caption = TMBKilnUIHudGraphic::AddText(o, "Caption", 10, 0, 190, 30, std::move(font), 26, label, 32);
  for (TMBKilnUIHudGraphic* g : {bg, icon, caption}) {
    g->object().set_layer(object().layer());
    graphics.push_back(g);
  }
  Control c;
  c.source = o;
  c.receiver = receiver;
  c.message = message;
  // The background is the graphic that reacts. ApplyControlLook swaps its sprites on hover and
  // press.
  c.tint = bg->object_ptr();
  c.hoverSprite = "Bot_MiniMenu_normal";
  c.pressedSprite = "Bot_MiniMenu_touch";
  c.sound = 1;
  c.size = {280, 60};
  controls.push_back(std::move(c));
  return caption;
}

// Call this before Build, which reads the overlay once to choose the canvas's parent. The owner is
// read again at each visibility check.
void TMBKilnUINavigation::SetWindowOwner(engine::SceneObject* owner, engine::ui::Canvas* overlay) {
  windowOwner = owner;
  windowOverlay_ = overlay;
}

// Returns the first control listed for the source. The pointer goes into a vector, so do not keep
// it across a call that adds a control.
TMBKilnUINavigation::Control* TMBKilnUINavigation::FindControl(const engine::SceneObject* source) {
  if (!source) return nullptr;
  for (Control& c : controls)
    if (c.source.get() == source) return &c;
  return nullptr;
}

// An unknown source is ignored. The click and the press actions are separate and may both be set.
void TMBKilnUINavigation::BindAction(engine::SceneObject* source, std::function<void()> action,
                                     bool onPress) {
  Control* c = FindControl(source);
  if (!c) return;
  if (onPress) {
    c->press = std::move(action);
    // Attaches at once if the hit area exists. Before Build it does nothing, and Build attaches
    // the handler itself.
    AttachPressHandler(*c);
  } else {
    c->click = std::move(action);
  }
}

// Before Build only the flag is stored, and Build applies it. Afterwards the flag also counts in
// AllowsControl, so LateUpdate does not turn the raycast back on.
void TMBKilnUINavigation::SetInteractable(engine::SceneObject* source, bool enabled) {
  Control* c = FindControl(source);
  if (!c || c->disabled == !enabled) return;
  c->disabled = !enabled;
  if (c->button) c->button->set_interactable(enabled);
  if (c->hitImage) c->hitImage->set_raycast_target(enabled);
}

// An empty hover name falls back to the normal one, and an absent disabled name keeps the current
// one. The normal sprite is held by the tint graphic, not by the control, which is why it is set
// separately.
void TMBKilnUINavigation::SetButtonSprites(engine::SceneObject* source, const std::string& normal,
                                           const std::string& pressedName, const std::string& hover,
                                           const std::optional<std::string>& disabled) {
  Control* c = FindControl(source);
  if (!c) return;
  TMBKilnUIHudGraphic* tint = c->tint ? c->tint->GetComponent<TMBKilnUIHudGraphic>() : nullptr;
  if (tint) tint->SetSpriteName(normal);
  const std::string h = hover.empty() ? normal : hover;
  const std::string d = disabled.value_or(c->disabledSprite);
  // Applying the look creates three sprites, so unchanged names stop here.
  if (h == c->hoverSprite && pressedName == c->pressedSprite && d == c->disabledSprite) return;
  c->hoverSprite = h;
  c->pressedSprite = pressedName;
  c->disabledSprite = d;
  if (c->button) ApplyControlLook(*c);
}

// Moves no rectangle itself. Refresh compares offset and size, so the next visible LateUpdate
// places the hit area anew.
void TMBKilnUINavigation::SetHitBounds(engine::SceneObject* source, Vector2 center, Vector2 size) {
  if (Control* c = FindControl(source)) {
    c->offset = center;
    c->size = size;
  }
}

// The bounds must be in the source's local space, as GetLocalBounds gives when measured relative
// to it. Depth is dropped.
void TMBKilnUINavigation::SetHitBounds(engine::SceneObject* source, const engine::Bounds& b) {
  SetHitBounds(source, {b.center.x, b.center.y}, {b.size().x, b.size().y});
}

engine::SceneObject* TMBKilnUINavigation::ControlSource(const std::string& message) const {
  for (const Control& c : controls)
    if (c.message == message) return c.source.get();
  return nullptr;
}

void TMBKilnUINavigation::RestrictTutorialInput(bool restricted, engine::SceneObject* allowed) {
  // When the restriction ends, lighting is put back to white here, because LateUpdate leaves it
  // alone once no shading rule applies.
  if (guideRestricted_ && !restricted)
    for (auto& g : graphics)
      if (g) g->SetLighting(engine::Color::white());
  guidedControl_ = allowed;
  guideRestricted_ = restricted;
}

// The match is exact: a child of the allowed control is refused here, although LateUpdate does
// light graphics beneath it.
bool TMBKilnUINavigation::GuideAllows(const engine::SceneObject* control) const {
  return !guideRestricted_ || control == guidedControl_.get();
}

// A navigation with a camera of its own ignores the general input block.
bool TMBKilnUINavigation::BlocksProjectedInput() const {
  return !standaloneCamera && TMBKilnUI::BlocksZuroveInput();
}

// The one place that decides whether a control may act. LateUpdate uses it for raycasts and
// Activate and Press use it again, so they agree. The rules add up: a control must pass the guide,
// the tutorial's HUD rule and the farm rule where each applies.
bool TMBKilnUINavigation::AllowsControl(const Control& c, bool tutorial, bool restrictHud) const {
  const engine::SceneObject* source = c.source.get();
  if (BlocksProjectedInput() || c.disabled || !GuideAllows(source)) return false;
  if (restrictHud && !TutorialInputControl(source)) return false;
  if (shadeDuringTutorial && tutorial) return TMBKilnUINavigation::allowsFarmControl(source);
  return true;
}

void TMBKilnUINavigation::SetOpacity(float value) {
  // Stored even without a canvas, and Build applies it later if it is below 1. The canvas group is
  // added on first need.
  opacity_ = std::clamp(value, 0.0f, 1.0f);
  RectTransform* canvas = canvas_.get();
  if (!canvas) return;
  if (!fade_) fade_ = canvas->object().AddComponent<engine::ui::CanvasGroup>();
  fade_->set_alpha(opacity_);
}

// An empty pressed sprite means the control reacts by colour, otherwise by swapping sprites. It
// needs both the button and the tint graphic's image, so Build has to bind the graphics before it
// makes the controls.
void TMBKilnUINavigation::ApplyControlLook(Control& c) {
  engine::ui::Button* button = c.button.get();
  TMBKilnUIHudGraphic* tint = c.tint ? c.tint->GetComponent<TMBKilnUIHudGraphic>() : nullptr;
  engine::ui::Image* image = tint ? tint->Image() : nullptr;
  if (!button || !image) return;
  // The reaction must show on the visible picture, as the hit area's own image is fully
  // transparent.
  button->set_target_graphic(image);
  if (c.pressedSprite.empty()) {
    button->set_transition(engine::ui::Transition::kColorTint);
    engine::ui::ColorBlock colors = button->colors();
    colors.highlighted_color = c.hover;
    colors.pressed_color = c.pressed;
    colors.fade_duration = c.tintDuration;
    button->set_colors(colors);
    return;
  }
  button->set_transition(engine::ui::Transition::kSpriteSwap);
  engine::ui::SpriteState state;
  state.highlighted_sprite = tint->CreateSprite(c.hoverSprite);
  state.pressed_sprite = tint->CreateSprite(c.pressedSprite);
  state.disabled_sprite = tint->CreateSprite(c.disabledSprite);
  button->set_sprite_state(state);
}

void TMBKilnUINavigation::AttachPressHandler(Control& c) {
  RectTransform* hit = c.hitArea.get();
  // Both BindAction and Build may call this, in either order. It waits for an action and a hit
  // area, and the flag keeps it to one handler.
  if (!c.press || !hit || c.pressHandlerAttached) return;
  c.pressHandlerAttached = true;
  auto* trigger = hit->object().AddComponent<TMBKilnUINavigationPress>();
  engine::ObjectRef<TMBKilnUINavigation> self(this);
  engine::ObjectRef<engine::SceneObject> source = c.source;
  // Looks the control up at the moment of the press. A pointer kept from now would dangle once the
  // vector grows, and the lookup also finds an action that was rebound since.
  trigger->onPress = [self, source] {
    TMBKilnUINavigation* nav = self.get();
    Control* control = nav ? nav->FindControl(source.get()) : nullptr;
    if (control) nav->Press(*control);
  };
}

void TMBKilnUINavigation::Press(Control& c) {
  if (!c.press || !c.button || !c.button->interactable()) return;
  const bool restrictHud = UsesTutorialHudRules() && TMBKilnUINavigation::shouldRestrictHud();
  if (!AllowsControl(c, TMBKilnUINavigation::tutorialExists(), restrictHud)) return;
  // Copied, because the action may rebind this control and so destroy the function while it runs.
  auto press = c.press;
  press();
}

void TMBKilnUINavigation::Build() {
  if (built_) return;
  built_ = true;
  // With nothing listed no canvas is made, and as built_ is already set, a later call will not
  // make one either.
  if (icons.empty() && graphics.empty() && controls.empty() && inputs.empty()) return;
  RectTransform* canvas = TMBKilnUI::CreateModal(object().name() + "Canvas");
  if (graphics.empty()) canvas->object().set_name("GlobalNavigationCanvas");
  if (engine::ui::Canvas* overlay = windowOverlay_.get()) {
    // Beneath a window's canvas this one fills it.
    canvas->object().SetParent(&overlay->object(), false);
    TMBKilnUI::Stretch(canvas);
  }
  canvas_ = canvas;
  if (auto* c = canvas->object().GetComponent<engine::ui::Canvas>()) c->set_sorting_order(sortingOrder);
  raycaster_ = canvas->object().GetComponent<engine::ui::GraphicRaycaster>();
  // Hidden until LateUpdate has found it visible, so nothing is seen before it has been placed.
  canvas->object().SetActive(false);
  if (opacity_ < 1) SetOpacity(opacity_);
  TMBKilnUI::EnsureEventSystem();
  // Icons lowest, then the graphics by depth (a higher depth on top), the fields, and the hit areas.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<engine::Sprite>> sprites;
  for (Icon& icon : icons) {
    engine::SceneObject* source = icon.source.get();
    if (!source) continue;
    auto key = std::make_pair(icon.atlas, icon.spriteName);
    // Icons with the same atlas and name share one sprite.
    auto it = sprites.find(key);
    if (it == sprites.end())
      it = sprites.emplace(key, TMBNativeAtlas::CreateSprite(icon.atlas, icon.spriteName, false)).first;
    RectTransform* r = TMBKilnUI::Rect(&canvas->object(), source->name(), {0, 0}, icon.size);
    // Mirroring is done by negative scale. Placement writes position, size and rotation but not
    // scale, so the flip lasts.
    r->transform().set_local_scale({icon.flipX ? -1.0f : 1.0f, icon.flipY ? -1.0f : 1.0f, 1});
    icon.image = TMBKilnUI::Image(r, it->second, icon.color, false);
    icon.fade = source->GetComponentInParent<engine::ui::CanvasGroup>(true);
  }
  // Canvas children are drawn in the order they are made. The stable sort keeps equal depths in
  // the order they were listed: 30, 5, 30 becomes 5, then the first 30, then the second. Missing
  // graphics count as depth 0.
  std::stable_sort(graphics.begin(), graphics.end(),
                   [](const auto& a, const auto& b) { return (a ? a->depth : 0) < (b ? b->depth : 0); });
  for (auto& g : graphics)
    if (g) g->Bind(canvas);
  for (auto& input : inputs)
    if (input) input->Bind(canvas);
  for (size_t i = 0; i < controls.size(); ++i) {
    Control& c = controls[i];
    engine::SceneObject* source = c.source.get();
    if (!source) continue;
    RectTransform* hit = TMBKilnUI::Rect(&canvas->object(), source->name() + "HitArea", {0, 0}, c.size);
    c.hitArea = hit;
    c.hitImage = TMBKilnUI::Image(hit, nullptr, engine::Color(0, 0, 0, 0), true);
    engine::ObjectRef<TMBKilnUINavigation> self(this);
    // The click captures an index, not a reference, since the vector may move its elements after
    // this. The bound check covers a list that has become shorter.
    c.button = TMBKilnUI::Button(
        c.hitImage.get(),
        [self, i] {
          if (TMBKilnUINavigation* nav = self.get(); nav && i < nav->controls.size())
            nav->Activate(nav->controls[i]);
        },
        nullptr, nullptr);
    // The appliance menu's backdrop gets a raycast filter, so that it does not take clicks meant
    // for the info panel's buttons.
    if (engine::SceneObject* receiver = c.receiver.get(); receiver && c.message == "BackgourndTouch")
      if (auto* menu = receiver->GetComponent<TMBUIApplianceMenu>())
        hit->object().AddComponent<TMBUIApplianceBackdropRaycast>()->menu = menu;
    c.fade = source->GetComponentInParent<engine::ui::CanvasGroup>(true);
    if (!c.caption.empty()) {
      RectTransform* cap = RectTransform::Create("Caption", &hit->object());
      TMBKilnUI::Stretch(cap);
      TMBKilnUI::Text(cap, captionFont, c.caption, 24, engine::Color::white(),
                      engine::ui::TextAnchor::kMiddleCenter);
    }
    // Takes up a SetInteractable made before the button existed.
    c.button->set_interactable(!c.disabled);
    c.hitImage->set_raycast_target(!c.disabled);
    // Lets TryGetPointerTarget turn the rectangle that was hit back into its scene object.
    hitOwners_[&hit->object()] = source;
    AttachPressHandler(c);
    if (c.tint) ApplyControlLook(c);
  }
}

// The order is permission, sound, the click by name, the tab or menu button, then the control's
// own action. Permission is asked again because it may have changed since LateUpdate last set the
// raycast flag.
void TMBKilnUINavigation::Activate(Control& c) {
  const bool restrictHud = UsesTutorialHudRules() && TMBKilnUINavigation::shouldRestrictHud();
  if (!AllowsControl(c, TMBKilnUINavigation::tutorialExists(), restrictHud)) return;
  if (c.sound >= 0)
    if (TMBControllerSound* s = TMBControllerSound::instance())
      s->Play(static_cast<TMBControllerSound::ClipTypes>(c.sound));
  // Copied: the control's object answering its click, and the action, may rebind or destroy it.
  const std::function<void()> click = c.click;
  const std::string message = c.message;
  const bool sceneController = c.sceneController;
  const engine::ObjectRef<engine::SceneObject> source(c.source.get()), receiver(c.receiver.get());
  // The control's own object hears its click (and a double click) by name first: the tutorial's relay
  // listens there.
  TMBClickPairing::SendClick(source.get());
  // Read again from the reference, since a listener called just above may have destroyed the
  // object.
  if (engine::SceneObject* s = source.get()) {
    if (auto* tab = s->GetComponent<TMBKilnUIHudTab>()) tab->Toggle();
    if (auto* button = s->GetComponent<TMBUIGlobalMenuButton>()) button->Click();
  }
  // An action takes the place of the message: a control with both runs only the action.
  if (click) {
    click();
    return;
  }
  if (message.empty()) return;
  engine::SceneObject* to = sceneController ? runtime().Find("Controller") : receiver.get();
  if (to) to->SendMessage(message, source.get());
}

// Gives a number that stays the same while the camera's view, projection and viewport and the
// canvas's matrix and rectangle do, and goes up by one when any changes. The first result is 1,
// which leaves 0 to mean no caching. The camera must not be null; LateUpdate calls this only after
// ComputeVisible has returned true.
int TMBKilnUINavigation::ProjectionRevision(engine::Camera* camera) {
  const engine::Matrix4x4 view = camera->world_to_camera_matrix();
  const engine::Matrix4x4 projection = camera->projection_matrix();
  const engine::Rect viewport = camera->pixel_rect();
  RectTransform* canvas = canvas_.get();
  const engine::Matrix4x4 canvasMatrix =
      canvas ? canvas->transform().world_to_local_matrix() : engine::Matrix4x4();
  const engine::Rect canvasRect = canvas ? canvas->rect() : engine::Rect();
  if (projectionRevision_ != 0 && SameMatrix(view, lastView_) && SameMatrix(projection, lastProjection_) &&
      viewport == lastViewport_ && SameMatrix(canvasMatrix, lastCanvas_) && canvasRect == lastCanvasRect_)
    return projectionRevision_;
  lastView_ = view;
  lastProjection_ = projection;
  lastViewport_ = viewport;
  lastCanvas_ = canvasMatrix;
  lastCanvasRect_ = canvasRect;
  return ++projectionRevision_;
}

bool TMBKilnUINavigation::ComputeVisible(engine::Camera** cameraOut, bool* blocked) {
  *blocked = false;
  *cameraOut = nullptr;
  if (TMBKilnUINavigation::isShowingSceneTransition() || TMBKilnUINavigation::isStillCutShowing())
    return false;
  if (isBottomMenu && (TMBKilnUINavigation::hideBottomMenus() || TMBKilnUINavigation::currentPopupIsGetCat()))
    return false;
  if (tutorialIndicatorCanvas_ && TMBKilnUINavigation::messageWindowOwnsTutorialPointer()) return false;
  // With its own camera a navigation shows whenever that camera is on. Open windows and the input
  // block do not matter to it.
  if (engine::Camera* standalone = standaloneCamera.get()) {
    *cameraOut = standalone;
    return standalone->enabled() && standalone->object().active_in_hierarchy();
  }
  engine::Camera* camera = UICamera();
  *cameraOut = camera;
  *blocked = BlocksProjectedInput();
  engine::SceneObject* fullScreen = TMBKilnUINavigation::activeFullScreenWindow();
  engine::SceneObject* modal = TMBKilnUINavigation::activeModalWindow();
  const bool ownedByModal = modal && modal == windowOwner.get();
  const bool catalogue = keepVisibleInProductionCatalog && fullScreen && IsCatalogueWindow(fullScreen);
  bool cameraUsable = camera && camera->enabled() && camera->object().active_in_hierarchy();
  if (cameraUsable && respectCameraCullingMask)
    cameraUsable = engine::LayerMask::Contains(camera->culling_mask(), object().layer());
  // An open full-screen window hides the navigation unless it owns that window or the open modal,
  // or the window is an allowed catalogue. A foreign modal hides it too, except while input is
  // blocked: then it stays drawn, and LateUpdate turns its raycaster off.
  return cameraUsable && (!fullScreen || fullScreen == windowOwner.get() || ownedByModal || catalogue) &&
         (ownedByModal || !modal || *blocked);
}

void TMBKilnUINavigation::LateUpdate() {
  // A navigation with a camera of its own keeps its size across screens of different heights.
  if (engine::Camera* standalone = standaloneCamera.get(); standalone && maximumViewportHeight > 0) {
    float h = standalone->pixel_rect().height;
    if (h < static_cast<float>(minimumViewportHeight))
      h = static_cast<float>(minimumViewportHeight);
    else if (h > static_cast<float>(maximumViewportHeight))
      h = static_cast<float>(maximumViewportHeight);
    // The height is first held between the limits. With limits of 600 and 1000, a height of 1200
    // gives a scale of 2 / 1000 = 0.002. A zero height is skipped, as it would divide by zero.
    if (h > 0) transform().set_local_scale({2 / h, 2 / h, 2 / h});
  }
  RectTransform* canvas = canvas_.get();
  if (!canvas) return;
  engine::Camera* camera = nullptr;
  bool blocked = false;
  const bool visible = ComputeVisible(&camera, &blocked);
  visible_ = visible;
  auto* drawn = canvas->object().GetComponent<engine::ui::Canvas>();
  if (canvas->object().active_self() != visible) canvas->object().SetActive(visible);
  if (drawn && drawn->enabled() != visible) drawn->set_enabled(visible);
  if (!visible) return;
  // Placed on the screen before anything is projected onto it (the engine does so when it draws).
  if (drawn) drawn->UpdateCanvas();
  // Taken once after the canvas update, then shared by the placements below, so unchanged ones can
  // be skipped.
  const int revision = ProjectionRevision(camera);
  const bool tutorial = TMBKilnUINavigation::tutorialExists();
  const bool restrictHud = UsesTutorialHudRules() && TMBKilnUINavigation::shouldRestrictHud();
  // A blocked navigation stays in view but takes no pointer.
  if (raycaster_) raycaster_->set_enabled(!blocked && (!controls.empty() || !inputs.empty()));
  for (Icon& icon : icons) {
    engine::SceneObject* source = icon.source.get();
    engine::ui::Image* image = icon.image.get();
    if (!image) continue;
    const bool shown = source && source->active_in_hierarchy() && image->sprite();
    if (image->object().active_self() != shown) image->object().SetActive(shown);
    if (!shown) continue;
    // Starts from the icon's own colour each time, so dimming does not build up from frame to
    // frame.
    engine::Color c = icon.color;
    if (restrictHud && !TutorialHighlighted(source))
      c = {c.r * tutorialHudDim.r, c.g * tutorialHudDim.g, c.b * tutorialHudDim.b, c.a};
    if (engine::ui::CanvasGroup* fade = icon.fade.get()) c.a *= fade->alpha();
    image->set_color(c);
    Refresh(icon.placement, revision, canvas, RectTransform::Of(image->object()), source->transform(),
            icon.offset, icon.size, camera);
  }
  TMBDarkPlane* dark = TMBDarkPlane::Instance();
  for (auto& ref : graphics) {
    TMBKilnUIHudGraphic* g = ref.get();
    if (!g) continue;
    // Three cases in order: the tutorial's HUD rule dims what it does not highlight; the frame
    // after that rule ends restores white; otherwise the guide or the farm shading takes light
    // from the dark plane. Swapping the first two would leave graphics dim when the rule ends.
    if (restrictHud) {
      g->SetLighting(TutorialHighlighted(g->object_ptr()) ? engine::Color::white() : tutorialHudDim);
    } else if (tutorialHudWasRestricted_) {
      g->SetLighting(engine::Color::white());
    } else if ((shadeDuringTutorial || guideRestricted_) && dark) {
      const bool lit =
          (guideRestricted_ && IsUnder(g->object_ptr(), guidedControl_.get())) ||
          (shadeDuringTutorial && tutorial && TMBKilnUINavigation::isHighlightedFarmControl(g->object_ptr()));
      g->SetLighting(lit ? engine::Color::white() : dark->LightingFor(g->object_ptr()));
    }
    g->Place(canvas, camera, revision);
  }
  // Updated after the loop, so that every graphic sees the same previous state.
  tutorialHudWasRestricted_ = restrictHud;
  for (auto& input : inputs)
    if (input) input->Place(canvas, camera);
  for (Control& c : controls) {
    engine::SceneObject* source = c.source.get();
    RectTransform* hit = c.hitArea.get();
    if (!hit) continue;
    const engine::ui::CanvasGroup* fade = c.fade.get();
    // A control whose group has faded to zero loses its hit area, so nothing invisible can be
    // clicked.
    const bool active = source && source->active_in_hierarchy() && (!fade || fade->alpha() > 0);
    if (hit->object().active_self() != active) hit->object().SetActive(active);
    if (!active) continue;
    // Refreshed while the control is active, since tutorial, guide and window states can change
    // between frames.
    if (c.hitImage) c.hitImage->set_raycast_target(AllowsControl(c, tutorial, restrictHud));
    if (UsesTutorialHudRules() && c.button)
      c.button->set_enabled(!(restrictHud && !TutorialInputControl(source)));
    Refresh(c.placement, revision, canvas, hit, source->transform(), c.offset, c.size, camera);
  }
}

// Skips the projection when nothing it depends on has changed. The target's present position, size
// and rotation are compared as well, so a rectangle moved by other code is put back. Revision 0
// always places.
void TMBKilnUINavigation::Refresh(TMBKilnUIPlacement& p, int revision, RectTransform* canvas,
                                  RectTransform* target, const engine::Transform& source, Vector2 offset,
                                  Vector2 size, engine::Camera* camera) {
  const engine::Matrix4x4 toWorld = source.local_to_world_matrix();
  if (revision != 0 && p.revision == revision && SameMatrix(toWorld, p.sourceToWorld) &&
      p.sourceOffset == offset && p.sourceSize == size && target->anchored_position() == p.position &&
      target->size_delta() == p.dimensions && target->transform().local_rotation() == p.rotation)
    return;
  Place(canvas, target, source, offset, size, camera);
  p.revision = revision;
  p.sourceToWorld = toWorld;
  p.sourceOffset = offset;
  p.sourceSize = size;
  // Read back from the target, so that the next comparison is against exactly what it reports.
  p.position = target->anchored_position();
  p.dimensions = target->size_delta();
  p.rotation = target->transform().local_rotation();
}

// Projects three points: the centre, one full width to its right and one full height above it.
// Their distances on the canvas give the size, so the camera's zoom and the source's scale are
// included.
void TMBKilnUINavigation::Place(RectTransform* canvas, RectTransform* rect, const engine::Transform& source,
                                Vector2 offset, Vector2 size, engine::Camera* camera,
                                engine::Camera* renderCamera) {
  if (!canvas || !rect || !camera) return;
  const Vector3 c = camera->WorldToScreenPoint(source.TransformPoint({offset.x, offset.y, 0}));
  const Vector3 r = camera->WorldToScreenPoint(source.TransformPoint({offset.x + size.x, offset.y, 0}));
  const Vector3 t = camera->WorldToScreenPoint(source.TransformPoint({offset.x, offset.y + size.y, 0}));
  PlaceProjected(canvas, rect, c, r, t, renderCamera);
}

void TMBKilnUINavigation::PlaceProjected(RectTransform* canvas, RectTransform* rect, Vector3 centre,
                                         Vector3 right, Vector3 top, engine::Camera* renderCamera) {
  Vector2 lc, lr, lt;
  using U = engine::ui::RectTransformUtility;
  // If any point cannot be converted, the rectangle keeps its former placement and is not half
  // updated.
  if (!U::ScreenPointToLocalPointInRectangle(*canvas, {centre.x, centre.y}, renderCamera, &lc) ||
      !U::ScreenPointToLocalPointInRectangle(*canvas, {right.x, right.y}, renderCamera, &lr) ||
      !U::ScreenPointToLocalPointInRectangle(*canvas, {top.x, top.y}, renderCamera, &lt))
    return;
  // Children are anchored at the canvas's centre.
  const engine::Rect area = canvas->rect();
  // Takes out the canvas's pivot: a rectangle from x = 0 with width 800 has its middle at 400, one
  // from -400 at 0.
  const Vector2 middle{area.x + area.width / 2, area.y + area.height / 2};
  rect->set_anchored_position(lc - middle);
  rect->set_size_delta({(lr - lc).Magnitude(), (lt - lc).Magnitude()});
  // The tilt of the source's right-hand side on screen, turned from radians into degrees. Straight
  // up gives 90. Lengths carry no sign, so a source mirrored in x comes out turned by 180.
  const float degrees = std::atan2(right.y - centre.y, right.x - centre.x) * 57.29577951308232f;
  rect->transform().set_local_rotation(engine::Quaternion::Euler(0, 0, degrees));
}

// Asks the visible, unblocked navigations what lies under a screen point and returns the control's
// scene object from the one with the highest sorting order. The target is null when the result is
// false.
bool TMBKilnUINavigation::TryGetPointerTarget(Vector3 screen, engine::SceneObject** target) {
  *target = nullptr;
  engine::ui::EventSystem* es = engine::ui::EventSystem::Current();
  if (!es) return false;
  int best = std::numeric_limits<int>::min();
  // Kept between calls to reuse its storage, and cleared before each raycast.
  static std::vector<engine::ui::RaycastResult> hits;
  for (const auto& ref : visibleMenus()) {
    TMBKilnUINavigation* nav = ref.get();
    if (!nav || !nav->visible_ || nav->BlocksProjectedInput()) continue;
    engine::ui::GraphicRaycaster* ray = nav->raycaster_.get();
    // Only a lower order is skipped, so with equal orders the navigation enabled later wins.
    if (!ray || !ray->enabled() || !ray->object().active_in_hierarchy() || nav->sortingOrder < best) continue;
    hits.clear();
    engine::ui::PointerEventData data(es);
    data.position = {screen.x, screen.y};
    ray->Raycast(data, hits);
    if (hits.empty()) continue;
    // Only the topmost hit counts. If it is not a control's hit area, an input field for example,
    // this navigation offers no target.
    auto it = nav->hitOwners_.find(hits.front().object);
    if (it == nav->hitOwners_.end() || !it->second) continue;
    *target = it->second.get();
    best = nav->sortingOrder;
  }
  return *target != nullptr;
}

// ---- the appliance menu's backdrop ----

bool TMBUIApplianceBackdropRaycast::IsRaycastLocationValid(Vector2 point, const engine::Camera*) const {
  // Returning false makes a hole in the backdrop, through which the pointer reaches the button
  // beneath. Without an active info panel the backdrop accepts every point.
  const TMBUIApplianceMenu* m = menu.get();
  TMBUIApplianceInfoPanel* panel = m ? m->applianceInfoPanel.get() : nullptr;
  if (!panel || !panel->is_active_and_enabled()) return true;
  TMBKilnUINavigation* nav = panel->navigation.get();
  if (!nav) return true;
  // The panel's buttons are seen through its own canvas's camera (none for an overlay).
  engine::ui::Canvas* drawn =
      nav->CanvasRect() ? nav->CanvasRect()->object().GetComponent<engine::ui::Canvas>() : nullptr;
  const engine::Camera* camera = drawn ? drawn->world_camera() : nullptr;
  for (engine::SceneObject* source : {panel->close.get(), panel->shortcut.get()}) {
    const TMBKilnUINavigation::Control* c = source ? nav->FindControl(source) : nullptr;
    // A hole is made only where the close or the shortcut button can be used.
    if (c && Contains(c->button.get(), point, camera)) return false;
  }
  return true;
}

// A hidden or disabled button makes no hole, so the backdrop takes the touch there. The area
// tested is the button's target graphic, which is the visible picture once ApplyControlLook has
// set it.
bool TMBUIApplianceBackdropRaycast::Contains(const engine::ui::Button* button, Vector2 point,
                                             const engine::Camera* camera) {
  if (!button || !button->is_active_and_enabled() || !button->interactable()) return false;
  const engine::ui::Graphic* graphic = button->target_graphic();
  return graphic && engine::ui::RectTransformUtility::RectangleContainsScreenPoint(graphic->rect_transform(),
                                                                                   point, camera);
}

}  // namespace tmb
