/*
 * Builds interface pieces in code (canvases, rects, images, buttons, labels) and keeps track of
 * which modal windows are open. The builders stack: Rect makes the object, Image or Text adds a
 * graphic to it, and Button makes that graphic clickable. BeginModal and EndModal share a set of
 * owner ids, a sort-order counter and the frame of the last close, from which BlocksZuroveInput
 * answers. The text helpers rewrite strings into rich-text tags.
 */
#include "ui/windows/kiln_ui.h"

#include <regex>

#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace tmb {

using engine::SceneObject;
using engine::Vector2;
namespace ui = engine::ui;

// -1 means no modal has closed yet; CurrentFrame() falls back to 0, so the two do not match by
// accident.
int TMBKilnUI::lastModalCloseFrame = -1;
int TMBKilnUI::nextModalSortOrder = 100;

// Holds instance ids, not pointers, so an entry is never dereferenced. Each BeginModal needs an
// EndModal for the same owner, or input stays blocked.
std::set<int64_t>& TMBKilnUI::blockingModals() {
  static std::set<int64_t> owners;
  return owners;
}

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

// Only builds the canvas, laid out against a 640 by 960 reference. The sort order and the input
// block come later, from BeginModal.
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

void TMBKilnUI::BeginModal(SceneObject* owner, ui::Canvas* canvas) {
  if (!owner) return;
  auto& owners = blockingModals();
  // Numbering restarts only when no modal is open. With A at 100 and B at 101, closing A and
  // opening C gives C 102, still above B; after all have closed, the next one gets 100 again.
  if (owners.empty()) nextModalSortOrder = 100;
  // Calling again for an owner already in the set keeps its sort order and uses up no number.
  bool added = owners.insert(owner->instance_id()).second;
  if (added && canvas) {
    canvas->set_sorting_order(nextModalSortOrder);
    ++nextModalSortOrder;
  }
  EnsureEventSystem();
}

void TMBKilnUI::EndModal(SceneObject* owner) {
  if (!owner) return;
  // The frame is recorded only if the owner was really in the set, so a second EndModal does not
  // extend the block.
  if (blockingModals().erase(owner->instance_id()) > 0) lastModalCloseFrame = CurrentFrame();
}

bool TMBKilnUI::BlocksZuroveInput() {
  // Input stays blocked for the rest of the frame in which a modal closed, so the click that
  // closed it does not also act on what lies behind.
  return !blockingModals().empty() || lastModalCloseFrame == CurrentFrame();
}

void TMBKilnUI::EnsureEventSystem() {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return;
  if (ui::EventSystem::Current(*rt)) return;
  // The search catches an event system that exists without being the current one, so that no
  // second one is created.
  if (rt->FindObjectOfType<ui::EventSystem>(true)) return;
  SceneObject* object = SceneObject::Create("KilnUIEventSystem");
  object->AddComponent<ui::EventSystem>();
  object->AddComponent<ui::PointerInputModule>();
}

ui::RectTransform* TMBKilnUI::Rect(SceneObject* parent, const std::string& name, Vector2 position,
                                   Vector2 size) {
  ui::RectTransform* rect = ui::RectTransform::Create(name, parent);
  // Both anchors sit at the parent's centre, so position is an offset from there and size is the
  // rect's actual size.
  rect->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect->set_anchored_position(position);
  rect->set_size_delta(size);
  return rect;
}

void TMBKilnUI::Stretch(ui::RectTransform* rect) {
  if (!rect) return;
  // Anchors on the parent's corners with zero offsets make the rect fill the parent and follow its
  // size.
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
    // Any border wider than a rounding error, on any side, makes the image sliced. This must be
    // read before the sprite is moved into the image below.
    engine::Vector4 b = sprite->border();
    sliced = (b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w) >= 1e-10f;
  }
  image->set_sprite(std::move(sprite));
  image->set_color(color);
  image->set_raycast_target(raycast);
  image->set_type(sliced ? ui::ImageType::kSliced : ui::ImageType::kSimple);
  return image;
}

std::shared_ptr<engine::Sprite> TMBKilnUI::Slice(const std::shared_ptr<engine::Texture>& texture, int x,
                                                 int y, int width, int height, engine::Vector4 border) {
  if (!texture) return nullptr;
  // A region that leaves the texture gives null rather than a clipped sprite.
  if (x < 0 || y < 0 || width < 0 || height < 0) return nullptr;
  if (x + width > texture->width() || y + height > texture->height()) return nullptr;
  // y counts from the top of the texture, while the sprite's rect counts from the bottom. In a
  // texture 100 high, y 10 with height 20 gives bottom 70.
  float bottom = static_cast<float>(texture->height() - y - height);
  return engine::Sprite::Create(
      texture,
      engine::Rect{static_cast<float>(x), bottom, static_cast<float>(width), static_cast<float>(height)},
      {0.5f, 0.5f}, 100.0f, border);
}

namespace {
void SetSpriteStates(ui::Button* button, std::shared_ptr<engine::Sprite> pressed,
                     std::shared_ptr<engine::Sprite> disabled) {
  // The pressed sprite decides whether the button swaps at all: without it the transition is none,
  // even if a disabled sprite was given. Highlighted shows the pressed sprite too.
  button->set_transition(pressed ? ui::Transition::kSpriteSwap : ui::Transition::kNone);
  ui::SpriteState state;
  state.highlighted_sprite = pressed;
  state.pressed_sprite = pressed;
  state.disabled_sprite = std::move(disabled);
  button->set_sprite_state(state);
}
}  // namespace

ui::Button* TMBKilnUI::Button(ui::Graphic* graphic, std::function<void()> onClick,
                              std::shared_ptr<engine::Sprite> pressed,
                              std::shared_ptr<engine::Sprite> disabled) {
  if (!graphic) return nullptr;
  auto* button = graphic->object().AddComponent<ui::Button>();
  // Turns raycasts on even if the graphic was made with them off, as CreateHeaderClose does;
  // otherwise the button would get no clicks.
  graphic->set_raycast_target(true);
  button->set_target_graphic(graphic);
  button->set_navigation(ui::NavigationMode::kNone);
  SetSpriteStates(button, std::move(pressed), std::move(disabled));
  if (onClick) button->on_click().AddListener(std::move(onClick));
  return button;
}

void TMBKilnUI::ApplyButtonSprites(ui::Button* button, std::shared_ptr<engine::Sprite> normal,
                                   std::shared_ptr<engine::Sprite> pressed,
                                   std::shared_ptr<engine::Sprite> disabled) {
  if (!button) return;
  // The normal sprite is set even when it is null, which clears the old picture.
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
  // Must come after Button(), which was given no pressed sprite and so set the transition to none;
  // this call turns sprite swapping back on.
  StyleHeaderClose(button, highlightOnHover);
  return button;
}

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
  // Without highlightOnHover the normal sprite fills the highlighted state, so hovering changes
  // nothing.
  state.highlighted_sprite = highlightOnHover ? touched : normal;
  state.pressed_sprite = touched;
  state.disabled_sprite = normal;
  button->set_sprite_state(state);
  // Labels under the button are disabled, not destroyed, so that only the sprite shows.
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
  label->set_raycast_target(false);
  return label;
}

void TMBKilnUI::ApplyFont(ui::Text* label, const std::shared_ptr<ui::Font>& font) {
  if (!label) return;
  // A null font leaves the label with the font it already has.
  if (auto resolved = ResolveFont(font)) label->set_font(std::move(resolved));
}

// The kit's fonts serve labels directly, so the "generated label font" is the font itself.
std::shared_ptr<ui::Font> TMBKilnUI::ResolveFont(const std::shared_ptr<ui::Font>& font) {
  return font;
}

std::string TMBKilnUI::PreprocessText(std::string_view text) {
  if (text.empty()) return std::string(text);
  // Wraps each run of non-space characters, so a line can break only between words: "New cat"
  // becomes "<nobr>New</nobr> <nobr>cat</nobr>". The spaces between are kept as they are.
  static const std::regex run(R"(\S+)");
  return std::regex_replace(std::string(text), run, "<nobr>$&</nobr>");
}

void TMBKilnUI::WrapLocalizedWords(ui::Text* label, float lineHeight) {
  if (!label) return;
  label->set_preprocessor([](std::string_view t) { return PreprocessText(t); });
  const auto& font = label->font();
  if (lineHeight > 0 && font && label->font_size() > 0) {
    const ui::FaceInfo& face = font->face_info();
    // Converts a wanted line height into the label's spacing, in hundredths of the font size, on
    // top of the font's own line height. For height 30 at size 20 and a face with line height 120,
    // scale 1 and point size 100: (1.5 - 1.2) * 100 = 30. The label's font and size must be set
    // before this call.
    float spacing =
        (lineHeight / label->font_size() - face.line_height * face.scale / face.point_size) * 100.0f;
    label->set_line_spacing(spacing);
  }
}

std::string TMBKilnUI::ConvertColorMarkup(std::string_view message) {
  if (message.empty()) return {};
  static const std::regex markup(R"(\[([0-9a-fA-F]{6})\]|\[-\])");
  // The match iterator points into this string, so the copy has to outlive the loop.
  std::string in(message), out;
  // Counts the color tags still open. "[ff0000]Hi[-] x" becomes "<color=#ff0000>Hi</color> x"; a
  // "[-]" with nothing open is dropped.
  int open = 0;
  auto begin = std::sregex_iterator(in.begin(), in.end(), markup);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    out.append(in, last, static_cast<size_t>(m.position()) - last);
    if (m[1].matched) {
      out += "<color=#" + m[1].str() + ">";
      ++open;
    } else if (open > 0) {
      out += "</color>";
      --open;
    }
    last = static_cast<size_t>(m.position() + m.length());
  }
  out.append(in, last, std::string::npos);
  // Closes what the message left open, so "[ff0000]A[00ff00]B" ends with two closing tags.
  for (; open > 0; --open) out += "</color>";
  return out;
}

}  // namespace tmb
