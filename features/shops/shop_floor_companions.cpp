/*
 * Reads the fields of three components from JSON and applies them to scene objects found by path
 * below each component. SetField only stores values, so the fields have to be in place before
 * OnEnable, which does the work on the scene. The quantity component takes its number back from
 * its own label and writes each change there. The art component remembers the sprites it makes, so
 * that OnDisable can tell them from sprites that others put on the same images. The tabs component
 * switches whole groups of objects and recomputes sizes in Update only when the screen size
 * differs from the last one it fitted.
 */
#include "features/shops/shop_floor_companions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/window_base.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace {

// A missing key or a value of another type reads as "", so an incomplete record still loads and
// its users treat the empty name as nothing to find or draw.
std::string TextField(const nlohmann::json& o, const char* name) {
  auto it = o.find(name);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool BoolField(const nlohmann::json& o, const char* name) {
  auto it = o.find(name);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Authored lists of records: an array of objects, each read by `read`; anything else is refused.
template <class T, class Read>
bool ReadRecords(const nlohmann::json& v, std::vector<T>* out, Read read) {
  // This check stands before the clear, so a value that is not an array leaves the earlier list as
  // it was.
  if (!v.is_array()) return false;
  out->clear();
  for (const nlohmann::json& e : v) {
    if (!e.is_object()) return false;
    out->push_back(read(e));
  }
  return true;
}

// An empty path means the component's own object. TMBKilnUIPreviewTabs::Part treats the same input
// as no object at all.
SceneObject* Below(const SceneObject& root, const std::string& path) {
  return path.empty() ? const_cast<SceneObject*>(&root) : root.FindChild(path);
}

// Takes null, so lookups can be passed in directly, and skips objects already in the wanted state.
void Activate(SceneObject* o, bool on) {
  if (o && o->active_self() != on) o->SetActive(on);
}

}  // namespace

// ---- the quantity ----

bool TMBKilnUIShopQuantityPreview::SetField(TMBKilnUIShopQuantityPreview& c, std::string_view field,
                                            const nlohmann::json& v) {
  if (field == "label" && v.is_string()) return (c.label = v.get<std::string>(), true);
  return false;
}

ui::Text* TMBKilnUIShopQuantityPreview::Label() const {
  SceneObject* o = Below(object(), label);
  return o ? o->GetComponent<ui::Text>() : nullptr;
}

void TMBKilnUIShopQuantityPreview::OnEnable() {
  // Starting from 1 covers every text the parse below refuses.
  quantity = 1;
  if (ui::Text* t = Label()) {
    const std::string& text = t->text();
    int read = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    // The whole text has to be a number: "3" gives 3, while "x3", "3 ", "0" and a number too large
    // for int leave 1.
    if (error == std::errc() && end == text.data() + text.size() && read > 1) quantity = read;
  }
  Write();
}

void TMBKilnUIShopQuantityPreview::Adjust(int delta) {
  // The sum is made in 64 bits so that it can't overflow before it is clamped. From 1, a delta of
  // -5 gives -4 and so 1; from INT32_MAX, a delta of 1 stays at INT32_MAX.
  const int64_t next = static_cast<int64_t>(quantity) + delta;
  quantity = next < 2 ? 1 : static_cast<int>(std::min<int64_t>(next, INT32_MAX));
  Write();
}

void TMBKilnUIShopQuantityPreview::Write() {
  if (ui::Text* t = Label()) t->set_text(std::to_string(quantity));
}

// ---- the art ----

bool TMBKilnUIPreviewArt::SetField(TMBKilnUIPreviewArt& c, std::string_view field, const nlohmann::json& v) {
  if (field == "graphics")
    return ReadRecords(v, &c.graphics, [](const nlohmann::json& e) {
      return Graphic{TextField(e, "image"), TextField(e, "atlas"), TextField(e, "region"),
                     BoolField(e, "sliced")};
    });
  if (field == "captions")
    return ReadRecords(v, &c.captions, [](const nlohmann::json& e) { return TextField(e, "text"); });
  if (field == "buttonStates")
    return ReadRecords(v, &c.buttonStates, [](const nlohmann::json& e) {
      return ButtonStates{TextField(e, "button"), TextField(e, "atlas"), TextField(e, "highlighted"),
                          TextField(e, "pressed"), TextField(e, "disabled")};
    });
  return false;
}

std::shared_ptr<engine::Sprite> TMBKilnUIPreviewArt::Make(const std::string& atlas, const std::string& region,
                                                          bool sliced) {
  if (atlas.empty() || region.empty()) return nullptr;
  std::shared_ptr<engine::Sprite> s = TMBNativeAtlas::CreateSprite(atlas, region, sliced);
  // The set keeps the sprite alive and marks it as this component's; null never enters it.
  if (s) owned.insert(s);
  return s;
}

void TMBKilnUIPreviewArt::OnEnable() {
  // On a canvas drawn by a camera, the layout stands halfway into the camera's view and takes touches.
  ui::Canvas* canvas = object().GetComponentInParent<ui::Canvas>(true);
  if (engine::Camera* camera = canvas ? canvas->world_camera() : nullptr) {
    TMBKilnUI::EnsureEventSystem();
    const engine::Transform& eye = camera->transform();
    const engine::Vector3 forward = eye.forward();
    const engine::Vector3 at = transform().position();
    const float ahead = engine::Vector3::Dot(at - eye.position(), forward);
    // Only the depth along the view changes, the sideways offset stays. With a far plane of 100
    // and the object 10 ahead, it moves 40 forward to stand at 50; enabled again there, it moves
    // by 0.
    transform().set_position(at + forward * (camera->far_clip_plane() / 2 - ahead));
  }
  for (const Graphic& g : graphics) {
    // The templates author the place; the image is made on it when missing.
    ui::Image* image = Below(object(), g.image) ? frame_parts::ImageOf(&object(), g.image) : nullptr;
    // An image that already has a sprite is left alone entirely, its raycast setting included.
    if (!image || image->sprite()) continue;
    image->set_raycast_target(false);
    std::shared_ptr<engine::Sprite> s = Make(g.atlas, g.region, g.sliced);
    image->set_sprite(s);
    // Without a sprite the image is turned off, since an enabled image with none draws a plain
    // rectangle.
    image->set_enabled(s != nullptr);
  }
  for (const std::string& path : captions)
    if (SceneObject* o = Below(object(), path))
      if (auto* t = o->GetComponent<ui::Text>()) TMBKilnUI::ApplyFont(t, ui::Font::Default());
  for (const ButtonStates& b : buttonStates) {
    SceneObject* o = Below(object(), b.button);
    auto* button = o ? o->GetComponent<ui::Button>() : nullptr;
    if (!button) continue;
    ui::SpriteState states;
    states.highlighted_sprite = Make(b.atlas, b.highlighted, false);
    states.pressed_sprite = Make(b.atlas, b.pressed, false);
    // A selected button looks like a highlighted one, and both states share one sprite.
    states.selected_sprite = states.highlighted_sprite;
    states.disabled_sprite = Make(b.atlas, b.disabled, false);
    button->set_sprite_state(std::move(states));
  }
}

void TMBKilnUIPreviewArt::OnDisable() {
  for (const Graphic& g : graphics) {
    SceneObject* o = Below(object(), g.image);
    ui::Image* image = o ? o->GetComponent<ui::Image>() : nullptr;
    // Only sprites made here are taken off. The emptied image then passes the sprite check in
    // OnEnable and gets its art again.
    if (image && owned.count(image->sprite())) image->set_sprite(nullptr);
  }
  for (const ButtonStates& b : buttonStates) {
    SceneObject* o = Below(object(), b.button);
    if (auto* button = o ? o->GetComponent<ui::Button>() : nullptr) button->set_sprite_state({});
  }
  // Cleared last, because the loop over the graphics needs the set to recognise its sprites.
  owned.clear();
}

void TMBKilnUIPreviewArt::Close() {
  TMBUIOpenCloseAnimation::Close(&object());
}

// ---- the tabs ----

bool TMBKilnUIPreviewTabs::SetField(TMBKilnUIPreviewTabs& c, std::string_view field,
                                    const nlohmann::json& v) {
  if (field == "defaultTab" && v.is_number_integer()) return (c.defaultTab = v.get<int>(), true);
  if (field == "tabs")
    return ReadRecords(v, &c.tabs, [](const nlohmann::json& e) {
      Tab t{TextField(e, "page"), TextField(e, "normal"), TextField(e, "selected"), {}};
      if (auto x = e.find("extras"); x != e.end() && x->is_array())
        for (const nlohmann::json& p : *x)
          if (p.is_string()) t.extras.push_back(p.get<std::string>());
      return t;
    });
  if (field == "fits")
    return ReadRecords(v, &c.fits, [](const nlohmann::json& e) {
      ViewportFit f{TextField(e, "target"), BoolField(e, "width"), BoolField(e, "height"), {}};
      // The margin is taken only as an array of exactly two numbers; any other shape keeps the
      // default and the rest of the record still counts.
      if (auto m = e.find("margin");
          m != e.end() && m->is_array() && m->size() == 2 && (*m)[0].is_number() && (*m)[1].is_number())
        f.margin = {(*m)[0].get<float>(), (*m)[1].get<float>()};
      return f;
    });
  return false;
}

SceneObject* TMBKilnUIPreviewTabs::Part(const std::string& path) const {
  // A tab may leave parts unnamed. Null for an empty path keeps Select from switching off the
  // component's own object.
  return path.empty() ? nullptr : object().FindChild(path);
}

void TMBKilnUIPreviewTabs::OnEnable() {
  Select(defaultTab);
  // Forgetting the last size makes Fit run once on each enable, even when the screen hasn't
  // changed.
  fittedSize = {-1, -1};
  Fit();
}

// An index that matches no tab, such as -1, hides every page and shows every tab's normal part.
void TMBKilnUIPreviewTabs::Select(int index) {
  selected_ = index;
  for (size_t i = 0; i < tabs.size(); ++i) {
    const bool on = static_cast<int>(i) == index;
    Activate(Part(tabs[i].page), on);
    Activate(Part(tabs[i].selected), on);
    for (const std::string& e : tabs[i].extras) Activate(Part(e), on);
    Activate(Part(tabs[i].normal), !on);
  }
}

void TMBKilnUIPreviewTabs::Fit() {
  const float w = static_cast<float>(engine::Application::ScreenWidth());
  const float h = static_cast<float>(engine::Application::ScreenHeight());
  // Besides skipping unchanged sizes, this keeps a zero height out of the division below.
  if (w < 1 || h < 1 || (w == fittedSize.x && h == fittedSize.y)) return;
  fittedSize = {w, h};
  const float aspect = w / h;
  // The logical area is at least 640 wide and 960 high. A 1920x1080 screen gives about 1706.7 by
  // 960; a 1080x1920 one would give 540, so the width becomes 640 and the height about 1137.8.
  const float logicalWidth = std::max(640.0f, aspect * 960.0f);
  const float logicalHeight = logicalWidth / aspect;
  for (const ViewportFit& f : fits) {
    SceneObject* o = Part(f.target);
    ui::RectTransform* r = o ? ui::RectTransform::Of(*o) : nullptr;
    if (!r) continue;
    // Starting from the present size keeps the axis that the fit doesn't ask for.
    engine::Vector2 size = r->size_delta();
    if (f.width) size.x = std::ceil(logicalWidth - f.margin.x);
    if (f.height) size.y = std::ceil(logicalHeight - f.margin.y);
    r->set_size_delta(size);
  }
}

}  // namespace tmb
