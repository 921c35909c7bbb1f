/*
 * Builds the UI pieces of the kiln windows in code: modal canvases, rects, images, buttons, labels
 * and scroll lists, and turns game text into markup that labels can show. Builders stack on one
 * another: a rect comes first, an image or label is added to its object, and a button is then
 * added over the graphic. Modal state is shared statically: BeginModal and EndModal keep a set of
 * owners that BlocksZuroveInput reads. Styled text materials are shared through two caches, so
 * labels with equal styling use one material. Most helpers accept a null target and do nothing or
 * return null, which lets calls be chained without checks.
 */
#include "ui/windows/framework/kiln_ui.h"

#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "engine/base/pattern.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

// Starts at -1, which matches no frame, so input is not blocked before a modal has closed.
int TMBKilnUI::lastModalCloseFrame = -1;
// Sorting order for the next modal canvas. It climbs while any modal is open, so a later one sorts
// above those already up.
int TMBKilnUI::nextModalSortOrder = 100;

// Holds instance ids rather than pointers, so the set neither keeps an owner alive nor
// dereferences one. An owner leaves it only through EndModal or a reset, so a window has to end
// its modal before it goes away.
std::set<int64_t>& TMBKilnUI::blockingModals() {
  static std::set<int64_t> owners;
  return owners;
}

// With no runtime the current frame is a constant 0, so a close recorded by one test would still
// look like this frame's close in the next one if it were not cleared here.
void TMBKilnUI::ResetForTesting() {
  blockingModals().clear();
  lastModalCloseFrame = -1;
  nextModalSortOrder = 100;
}

namespace {
int CurrentFrame() {
  return engine::Runtime::Current() ? engine::Time::Current().frame_count() : 0;
}
}  // namespace

// Makes only the canvas. It neither blocks input nor gets a sorting order until BeginModal is
// called with its owner and canvas.
ui::RectTransform* TMBKilnUI::CreateModal(const std::string& name) {
  SceneObject* object = SceneObject::Create(name);
  auto* rect = ui::RectTransform::Of(*object);
  auto* canvas = object->AddComponent<ui::Canvas>();
  canvas->set_render_mode(ui::RenderMode::kScreenSpaceOverlay);
  auto* scaler = object->AddComponent<ui::CanvasScaler>();
  scaler->set_ui_scale_mode(ui::ScaleMode::kScaleWithScreenSize);
  scaler->set_reference_resolution({640, 960});
  scaler->set_screen_match_mode(ui::ScreenMatchMode::kExpand);
  scaler->set_reference_pixels_per_unit(100);
  object->AddComponent<ui::GraphicRaycaster>();
  return rect;
}

// Calling this again for an owner already in the set changes neither its order nor the counter, so
// a window may call it each time it is shown.
void TMBKilnUI::BeginModal(SceneObject* owner, ui::Canvas* canvas) {
  if (!owner) return;
  auto& owners = blockingModals();
  // Restarts the count only when no modal is open. With two open at 100 and 101, closing the first
  // and opening another gives 102, still above the remaining one; restarting at that point would
  // put it underneath.
  if (owners.empty()) nextModalSortOrder = 100;
  bool added = owners.insert(owner->instance_id()).second;
  if (added && canvas) {
    canvas->set_sorting_order(nextModalSortOrder);
    ++nextModalSortOrder;
  }
  EnsureEventSystem();
}

void TMBKilnUI::EndModal(SceneObject* owner) {
  if (!owner) return;
  // Only a real removal records the frame, so ending a modal that was never begun, or ending it
  // twice, does not block input.
  if (blockingModals().erase(owner->instance_id()) > 0) lastModalCloseFrame = CurrentFrame();
}

// Stays true through the frame in which a modal closed, so the press that closed it is not also
// taken by what lies beneath, whichever of the two updates first.
bool TMBKilnUI::BlocksZuroveInput() {
  return !blockingModals().empty() || lastModalCloseFrame == CurrentFrame();
}

void TMBKilnUI::EnsureEventSystem() {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return;
  if (ui::EventSystem::Current(*rt)) return;
  // The search includes inactive objects, so an event system that is merely switched off is not
  // joined by a second one.
  if (rt->FindObjectOfType<ui::EventSystem>(true)) return;
  SceneObject* object = SceneObject::Create("KilnUIEventSystem");
  object->AddComponent<ui::EventSystem>();
  object->AddComponent<ui::PointerInputModule>();
}

// Anchors sit at the parent's centre, so the position is an offset from that centre and the size
// does not follow the parent's.
ui::RectTransform* TMBKilnUI::Rect(SceneObject* parent, const std::string& name, Vector2 position,
                                   Vector2 size) {
  ui::RectTransform* rect = ui::RectTransform::Create(name, parent);
  rect->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect->set_anchored_position(position);
  rect->set_size_delta(size);
  return rect;
}

void TMBKilnUI::Stretch(ui::RectTransform* rect) {
  if (!rect) return;
  // Anchors go first because the offsets are measured from them; zero offsets then put the edges
  // exactly on the parent's.
  rect->set_anchors({0, 0}, {1, 1});
  rect->set_offset_min({0, 0});
  rect->set_offset_max({0, 0});
}

ui::Image* TMBKilnUI::Image(ui::RectTransform* rect, std::shared_ptr<engine::Sprite> sprite,
                            engine::Color color, bool raycast) {
  if (!rect) return nullptr;
  auto* image = rect->object().AddComponent<ui::Image>();
  bool sliced = false;
  if (sprite) {
    engine::Vector4 b = sprite->border();
    // A border counts when its squared length reaches 1e-10, a length of 0.00001, so rounding
    // noise does not turn a plain sprite into a sliced one. This is read before the sprite is
    // moved away below.
    sliced = (b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w) >= 1e-10f;
  }
  image->set_sprite(std::move(sprite));
  image->set_color(color);
  image->set_raycast_target(raycast);
  image->set_type(sliced ? ui::ImageType::kSliced : ui::ImageType::kSimple);
  return image;
}

// Takes a region measured from the texture's top left and returns null if any of it falls outside
// the texture.
std::shared_ptr<engine::Sprite> TMBKilnUI::Slice(const std::shared_ptr<engine::Texture>& texture, int x,
                                                 int y, int width, int height, engine::Vector4 border) {
  if (!texture) return nullptr;
  if (x < 0 || y < 0 || width < 0 || height < 0) return nullptr;
  // Summed past 32 bits: a catalogue's region far off the texture is refused, not wrapped back onto it.
  if (int64_t{x} + width > texture->width() || int64_t{y} + height > texture->height()) return nullptr;
  // Sprite rects count from the bottom. In a texture 256 high, a region at y 10 with height 40
  // starts at 256 - 10 - 40 = 206.
  float bottom = static_cast<float>(texture->height() - y - height);
  return engine::Sprite::Create(
      texture,
      engine::Rect{static_cast<float>(x), bottom, static_cast<float>(width), static_cast<float>(height)},
      {0.5f, 0.5f}, 100.0f, border);
}

namespace {
void SetSpriteStates(ui::Button* button, std::shared_ptr<engine::Sprite> pressed,
                     std::shared_ptr<engine::Sprite> disabled) {
  // The pressed sprite decides whether sprites swap at all: a disabled sprite given without a
  // pressed one is stored, but the transition stays off.
  button->set_transition(pressed ? ui::Transition::kSpriteSwap : ui::Transition::kNone);
  ui::SpriteState state;
  state.highlighted_sprite = pressed;
  state.pressed_sprite = pressed;
  state.disabled_sprite = std::move(disabled);
  button->set_sprite_state(state);
}
}  // namespace

// The graphic should already be on its object, since the button is added beside it and uses it as
// its target.
ui::Button* TMBKilnUI::Button(ui::Graphic* graphic, std::function<void()> onClick,
                              std::shared_ptr<engine::Sprite> pressed,
                              std::shared_ptr<engine::Sprite> disabled) {
  if (!graphic) return nullptr;
  auto* button = graphic->object().AddComponent<ui::Button>();
  // Overrides whatever the graphic was made with; CreateHeaderClose, for one, makes its image with
  // raycasts off and relies on this to be clickable.
  graphic->set_raycast_target(true);
  button->set_target_graphic(graphic);
  button->set_navigation(ui::NavigationMode::kNone);
  SetSpriteStates(button, std::move(pressed), std::move(disabled));
  if (onClick) button->on_click().AddListener(std::move(onClick));
  return button;
}

// Reskins an existing button and leaves its click listeners alone. A null pressed sprite also
// turns the swap off.
void TMBKilnUI::ApplyButtonSprites(ui::Button* button, std::shared_ptr<engine::Sprite> normal,
                                   std::shared_ptr<engine::Sprite> pressed,
                                   std::shared_ptr<engine::Sprite> disabled) {
  if (!button) return;
  if (ui::Image* image = button->image()) image->set_sprite(std::move(normal));
  SetSpriteStates(button, std::move(pressed), std::move(disabled));
}

std::shared_ptr<engine::Sprite> TMBKilnUI::HeaderCloseSprite(bool pressed) {
  return engine::Resources::Load<engine::Sprite>(pressed ? "UI/Atlas/TMB_WindowClose_touch"
                                                         : "UI/Atlas/TMB_WindowClose_normal");
}

ui::Button* TMBKilnUI::CreateHeaderClose(SceneObject* parent, Vector2 position, Vector2 size,
                                         std::function<void()> onClick, bool highlightOnHover) {
  ui::RectTransform* rect = Rect(parent, "Close", position, size);
  ui::Image* image = Image(rect, nullptr, engine::Color::white(), false);
  ui::Button* button = Button(image, std::move(onClick), nullptr, nullptr);
  StyleHeaderClose(button, highlightOnHover);
  return button;
}

// Also works on a button made elsewhere, not only on one from CreateHeaderClose, so it resets the
// image's colour, type and aspect as well as its sprites.
void TMBKilnUI::StyleHeaderClose(ui::Button* button, bool highlightOnHover) {
  if (!button) return;
  auto normal = HeaderCloseSprite(false);
  auto touched = HeaderCloseSprite(true);
  if (ui::Image* image = button->image()) {
    image->set_sprite(normal);
    image->set_color(engine::Color::white());
    image->set_type(ui::ImageType::kSimple);
    image->set_preserve_aspect(false);
  }
  button->set_transition(ui::Transition::kSpriteSwap);
  ui::SpriteState state;
  // Set here rather than through SetSpriteStates, which would use the pressed sprite for hovering
  // too. Using the normal sprite keeps the button unchanged under the pointer.
  state.highlighted_sprite = highlightOnHover ? touched : normal;
  state.pressed_sprite = touched;
  state.disabled_sprite = normal;
  button->set_sprite_state(state);
  // Labels are switched off rather than removed, inactive ones included, so a caption on the
  // button does not show over the close sprite.
  for (ui::Text* label : button->object().GetComponentsInChildren<ui::Text>(true)) label->set_enabled(false);
}

ui::Text* TMBKilnUI::Text(ui::RectTransform* rect, std::shared_ptr<ui::Font> font, const std::string& value,
                          float size, engine::Color color, ui::TextAnchor alignment) {
  if (!rect) return nullptr;
  auto* label = rect->object().AddComponent<ui::Text>();
  ApplyFont(label, font);
  label->set_text(value);
  label->set_font_size(size);
  label->set_alignment(alignment);
  label->set_color(color);
  // Keeps a label laid over a button from taking the press meant for the button.
  label->set_raycast_target(false);
  return label;
}

void TMBKilnUI::ApplyFont(ui::Text* label, const std::shared_ptr<ui::Font>& font) {
  if (!label) return;
  // A null font leaves the label with the font it had.
  if (auto resolved = ResolveFont(font)) label->set_font(std::move(resolved));
}

// The kit's fonts serve labels directly, so the "generated label font" is the font itself.
std::shared_ptr<ui::Font> TMBKilnUI::ResolveFont(const std::shared_ptr<ui::Font>& font) {
  return font;
}

namespace {

// A made style: the base it was made from (held weakly, so a gone base never matches a new one at the
// same address) and the material itself.
struct KilnStyledMaterial {
  std::weak_ptr<engine::Material> base;
  std::shared_ptr<engine::Material> material;
};
using KilnStyleKey = std::tuple<const engine::Material*, float, float, float, float, float, float>;

std::map<KilnStyleKey, KilnStyledMaterial>& KilnTextOutlines() {
  static std::map<KilnStyleKey, KilnStyledMaterial> m;
  return m;
}
// Kept apart from the outlines because their keys can be equal: an outline of width 0.2 and an
// underlay offset by (0.2, 0) in the same colour, on the same base, give the same key.
std::map<KilnStyleKey, KilnStyledMaterial>& KilnTextUnderlays() {
  static std::map<KilnStyleKey, KilnStyledMaterial> m;
  return m;
}

// Returns the cached material for the key if its base still lives; otherwise styles a fresh copy
// and stores it over any old entry. Working on a copy leaves the base, which other labels may use,
// unstyled. The result is shared, so changing it directly would change each label that uses it.
std::shared_ptr<engine::Material> KilnStyled(std::map<KilnStyleKey, KilnStyledMaterial>& cache,
                                             const std::shared_ptr<engine::Material>& base, KilnStyleKey key,
                                             const std::function<void(engine::Material&)>& style) {
  auto it = cache.find(key);
  if (it != cache.end() && !it->second.base.expired() && it->second.material) return it->second.material;
  auto made = std::make_shared<engine::Material>(*base);
  style(*made);
  cache[key] = {base, made};
  return made;
}

}  // namespace

// Starts from the font's material, not the label's own, so a second outline replaces the first
// instead of building on it. For the same reason an outline applied after an underlay drops the
// underlay: apply the outline first. Fonts whose material has no outline width are left alone.
void TMBKilnUI::ApplyTextOutline(ui::Text* label, engine::Color color, float width) {
  const std::shared_ptr<ui::Font>& font = label ? label->font() : nullptr;
  const std::shared_ptr<engine::Material>& base = font ? font->material() : nullptr;
  if (!base || !base->HasProperty(ui::Font::kOutlineWidth)) return;
  KilnStyleKey key{base.get(), color.r, color.g, color.b, color.a, width, 0};
  label->set_material(KilnStyled(KilnTextOutlines(), base, key, [&](engine::Material& m) {
    m.SetColor(ui::Font::kOutlineColor, color);
    m.SetFloat(ui::Font::kOutlineWidth, width);
    m.SetFloat(ui::Font::kFaceDilate, width);
    m.EnableKeyword(ui::Font::kOutlineOn);
  }));
}

void TMBKilnUI::ApplyTextUnderlay(ui::Text* label, engine::Color color, Vector2 offset) {
  // A fully transparent colour means no change; it does not take away an underlay applied earlier.
  if (!label || color.a == 0) return;
  // The label's current material, so an underlay after an outline keeps the outline.
  std::shared_ptr<engine::Material> base = label->material();
  // A label without a material of its own falls back to its font's.
  if (!base && label->font()) base = label->font()->material();
  if (!base || !base->HasProperty(ui::Font::kUnderlayColor)) return;
  KilnStyleKey key{base.get(), color.r, color.g, color.b, color.a, offset.x, offset.y};
  label->set_material(KilnStyled(KilnTextUnderlays(), base, key, [&](engine::Material& m) {
    m.SetColor(ui::Font::kUnderlayColor, color);
    m.SetFloat(ui::Font::kUnderlayOffsetX, offset.x);
    m.SetFloat(ui::Font::kUnderlayOffsetY, offset.y);
    m.EnableKeyword(ui::Font::kUnderlayOn);
  }));
}

// Counts cached styles, not labels: two labels with the same base, colour and width add one entry.
size_t TMBKilnUI::StyledMaterialCount() {
  return KilnTextOutlines().size() + KilnTextUnderlays().size();
}

// Wraps each word in nobr tags so a line can break only at white space; "a bc" becomes two wrapped
// words with the space untouched between them. Only ASCII white space separates words, so the
// bytes of a multi-byte UTF-8 character stay together.
std::string TMBKilnUI::PreprocessText(std::string_view text) {
  // Each run of characters other than white space, found by hand: the standard regular expression
  // recurses once a character of a run, and a long word (a table's text) ran out of stack.
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size();) {
    if (space(text[i])) {
      out += text[i++];
      continue;
    }
    const size_t from = i;
    while (i < text.size() && !space(text[i])) ++i;
    out += "<nobr>";
    out.append(text.substr(from, i - from));
    out += "</nobr>";
  }
  return out;
}

// The spacing is worked out once from the label's present font and size, so set both first and
// call this again if either changes. A line height of 0 or less sets only the word wrapping.
void TMBKilnUI::WrapLocalizedWords(ui::Text* label, float lineHeight) {
  if (!label) return;
  label->set_preprocessor([](std::string_view t) { return PreprocessText(t); });
  const auto& font = label->font();
  if (lineHeight > 0 && font && label->font_size() > 0) {
    const ui::FaceInfo& face = font->face_info();
    // Spacing is in hundredths of the font size: the wanted line height less the font's natural
    // one, both per unit of size. For a line height of 30 at size 20, with a face line height of
    // 60, scale 1 and point size 50, it is (1.5 - 1.2) * 100 = 30.
    float spacing =
        (lineHeight / label->font_size() - face.line_height * face.scale / face.point_size) * 100.0f;
    label->set_line_spacing(spacing);
  }
}

// Turns bracketed six-digit hex colours into color tags and [-] into the closing tag, copying the
// text between them as it is. Brackets holding anything else do not match and stay in the text.
std::string TMBKilnUI::ConvertColorMarkup(std::string_view message) {
  if (message.empty()) return {};
  static const base::Pattern markup(R"(\[([0-9a-fA-F]{6})\]|\[-\])");
  std::string out;
  int open = 0;
  size_t last = 0;
  for (const base::Pattern::Match& m : markup.FindAll(message)) {
    out.append(message.substr(last, m.position - last));
    // Group 1 is taken only by a colour; a match without it is [-]. With nothing open, [-] is
    // dropped, so no stray closing tag is written.
    if (m.taken[1]) {
      out += "<color=#" + m.groups[1] + ">";
      ++open;
    } else if (open > 0) {
      out += "</color>";
      --open;
    }
    last = m.position + m.length;
  }
  out.append(message.substr(last));
  // Closes what the message left open: "[ff0000]a[00ff00]b" ends with two closing tags.
  for (; open > 0; --open) out += "</color>";
  return out;
}

// ---- lists ----

ui::ScrollRect* TMBKilnUI::HorizontalList(ui::RectTransform* canvas, float width, float height) {
  if (!canvas) return nullptr;
  ui::RectTransform* viewport = Rect(&canvas->object(), "Viewport", {0, 0}, {width, height});
  viewport->object().AddComponent<ui::RectMask2D>();
  ui::RectTransform* content = Rect(&viewport->object(), "Content", {0, 0}, {width, height});
  // Anchors and pivot are at the top left, so widening the content extends it to the right. It
  // starts as wide as the viewport, so the caller has to widen it before there is anything to
  // scroll.
  content->Set({0, 1}, {0, 1}, {0, 1}, {0, 0}, {width, height});
  auto* list = viewport->object().AddComponent<ui::ScrollRect>();
  list->set_viewport(viewport);
  list->set_content(content);
  list->set_scroll_sensitivity(0);
  list->set_horizontal(true);
  list->set_vertical(false);
  list->set_movement_type(ui::MovementType::kElastic);
  return list;
}

// Can be called again on the same viewport: a scroll rect already there is returned untouched, and
// an existing mask or "Content" child is reused rather than doubled.
ui::ScrollRect* TMBKilnUI::VerticalList(ui::RectTransform* viewport) {
  if (!viewport) return nullptr;
  SceneObject& o = viewport->object();
  if (auto* held = o.GetComponent<ui::ScrollRect>()) return held;
  if (!o.GetComponent<ui::RectMask2D>()) o.AddComponent<ui::RectMask2D>();
  ui::RectTransform* content = nullptr;
  if (SceneObject* c = o.FindChild("Content")) content = ui::RectTransform::Of(*c);
  if (!content) content = Rect(&o, "Content", {0, 0}, {0, 0});
  // Stretches the content to the viewport's width and hangs it from the top edge, so added height
  // grows downwards. The height it had is kept; content made just above starts at 0.
  content->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, content->size_delta().y});
  auto* list = o.AddComponent<ui::ScrollRect>();
  list->set_viewport(viewport);
  list->set_content(content);
  list->set_horizontal(false);
  list->set_vertical(true);
  list->set_movement_type(ui::MovementType::kClamped);
  return list;
}

// Returns the refresh step so that code which moves or refills the list can run it, or an empty
// function when the viewport has no "ListScrollFades" child; test it before calling. Each call
// adds another listener, so bind a list once.
std::function<void()> TMBKilnUI::BindListFades(ui::ScrollRect* list) {
  ui::RectTransform* viewport = list ? list->viewport() : nullptr;
  SceneObject* fades = viewport ? viewport->object().FindChild("ListScrollFades") : nullptr;
  if (!fades) return nullptr;
  // The step outlives this call, so it holds object references and looks them up on each run; a
  // missing fade is skipped, and a list that is gone ends the step early.
  engine::ObjectRef<ui::ScrollRect> listRef(list);
  engine::ObjectRef<SceneObject> top(fades->FindChild("Top")), bottom(fades->FindChild("Bottom")),
      left(fades->FindChild("Left")), right(fades->FindChild("Right"));
  auto step = [listRef, top, bottom, left, right] {
    ui::ScrollRect* l = listRef.get();
    ui::RectTransform* vp = l ? l->viewport() : nullptr;
    ui::RectTransform* content = l ? l->content() : nullptr;
    if (!vp || !content) return;
    const engine::Rect v = vp->rect();
    const engine::Rect c = content->rect();
    // Brings the content's corners into the viewport's space, so its scroll position and scale are
    // both counted.
    const engine::Matrix4x4 toViewport =
        vp->transform().world_to_local_matrix() * content->transform().local_to_world_matrix();
    const engine::Vector3 lo = toViewport.MultiplyPoint3x4({c.xMin(), c.yMin(), 0});
    const engine::Vector3 hi = toViewport.MultiplyPoint3x4({c.xMax(), c.yMax(), 0});
    constexpr float kThreshold = 5;
    auto show = [](const engine::ObjectRef<SceneObject>& o, bool on) {
      if (SceneObject* f = o.get(); f && f->active_self() != on) f->SetActive(on);
    };
    // A fade shows when content reaches more than 5 units past that edge. With a viewport 300 high
    // and content 500 high resting at the top, the top overhang is 0 and its fade hides, while the
    // bottom overhang is 200 and its fade shows.
    show(top, hi.y - (v.y + v.height) > kThreshold);
    show(bottom, v.y - lo.y > kThreshold);
    // The side fades also need horizontal scrolling, so content that is merely wider than a
    // vertical list does not hint at movement the player cannot make.
    show(left, v.x - lo.x > kThreshold && l->horizontal());
    show(right, hi.x - (v.x + v.width) > kThreshold && l->horizontal());
  };
  list->on_value_changed().AddListener([step](Vector2) { step(); });
  // Sets the fades at once, since the listener runs only when the scroll value changes.
  step();
  return step;
}

}  // namespace tmb
