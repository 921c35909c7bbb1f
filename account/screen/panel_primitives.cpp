// The themed layout's drawing primitives, and the label and code field both layouts share.

#include <algorithm>
#include <cmath>

#include "account/screen/account_login_panel.h"
#include "account/screen/panel_internal.h"
#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tmb::vyx {

using engine::Color;
using engine::SceneObject;
using engine::ui::RectTransform;
using engine::ui::TextAnchor;
using panel::Rgb;

// Anchors and pivot all sit at the parent's top-left corner, so callers measure x rightwards and y
// downwards. The engine's y axis points up, hence the sign flip: x 10, y 20 becomes the anchored
// position (10, -20). With both anchors on one point, the size delta is the node's real size.
void AccountLoginPanel::Place(RectTransform* node, float x, float y, float w, float h) {
  node->set_anchors({0, 1}, {0, 1});
  node->set_pivot({0, 1});
  node->set_anchored_position({x, -y});
  node->set_size_delta({w, h});
}

RectTransform* AccountLoginPanel::Box(SceneObject* parent, const std::string& id, float x, float y, float w,
                                      float h) {
  RectTransform* r = RectTransform::Create(id, parent);
  Place(r, x, y, w, h);
  return r;
}

// Without a key or a theme the sprite stays unset and just the colour applies. A sprite with a
// border is drawn sliced, so its corners keep their shape when the node is stretched.
engine::ui::Image* AccountLoginPanel::Paint(SceneObject* node, const std::optional<std::string>& key,
                                            std::optional<Color> colour) {
  auto* image = node->AddComponent<engine::ui::Image>();
  if (key && theme_) {
    auto sprite = theme_->Find(*key);
    image->set_sprite(sprite);
    if (sprite && sprite->HasBorder()) image->set_type(engine::ui::ImageType::kSliced);
  }
  image->set_color(colour.value_or(Color::white()));
  // Decoration must not take taps from the button it lies on. Tap switches this back on for its
  // own background.
  image->set_raycast_target(false);
  return image;
}

// The node is named after its sprite key, or "Fill" when there is none, and x and y are relative
// to the given parent.
engine::ui::Image* AccountLoginPanel::Art(SceneObject* parent, const std::optional<std::string>& key, float x,
                                          float y, float w, float h, std::optional<Color> colour) {
  RectTransform* r = Box(parent, key.value_or("Fill"), x, y, w, h);
  return Paint(&r->object(), key, colour);
}

engine::ui::Text* AccountLoginPanel::Words(SceneObject* parent, const std::string& text, float x, float y,
                                           float w, float h, float size, Color colour, bool bold,
                                           TextAnchor alignment) {
  RectTransform* r = Box(parent, "Text", x, y, w, h);
  auto* t = r->object().AddComponent<engine::ui::Text>();
  // A theme's bold font already carries the weight, so the bold flag is set only on the fallback
  // path, where the ordinary font is used.
  if (bold && theme_ && theme_->bold) {
    t->set_font(theme_->bold);
  } else {
    if (font_) t->set_font(font_);
    t->set_bold(bold);
  }
  t->set_font_size(size);
  t->set_best_fit(true);
  // Text shrinks to fit its box but not below 33: size 60 may drop to 33, while size 30 gives the
  // range 30 to 30 and stays fixed.
  t->set_best_fit_sizes(std::min(33.f, size), size);
  // A player's text and the service's words are shown as written, never read as markup.
  t->set_rich_text(false);
  t->set_alignment(alignment);
  t->set_color(colour);
  t->set_raycast_target(false);
  t->set_text(text);
  return t;
}

// Needs a loaded theme, since theme_ is dereferenced at once. The style picks sprite, fill and
// text colour together; a style not listed here, such as "Secondary", is used directly as the
// sprite key with accent text.
engine::ui::Button* AccountLoginPanel::Tap(SceneObject* parent, const std::string& id,
                                           const std::string& label, float x, float y, float w, float h,
                                           Action action, const std::string& style,
                                           const std::optional<std::string>& icon, float size) {
  RectTransform* node = Box(parent, id, x, y, w, h);
  const AccountTheme& t = *theme_;
  std::optional<std::string> key;
  Color fill = Color::white(), text = t.accent;
  if (style == "Primary")
    key = "Primary", text = t.txt;
  else if (style == "Danger")
    key = "Fill_R" + std::to_string(t.radius), fill = Rgb(174, 48, 59), text = Color::white();
  else if (style == "Risk")
    key = "Risk", text = t.err;
  else if (style == "Menu")
    key = "Fill_R33", fill = t.card, text = t.ink;
  else if (style == "Soft")
    key = "Fill_R33", fill = t.tint, text = t.ink;
  else if (style == "Text")
    fill = Color(1, 1, 1, 0), text = t.sub;
  else
    key = style;
  auto* image = Paint(&node->object(), key, fill);
  // Paint has just turned raycasts off, so the background must take them again for the button to
  // be tappable, except while the panel is blocked.
  image->set_raycast_target(!blocked_);
  if (style == "Primary") {
    auto* shadow = node->object().AddComponent<engine::ui::Shadow>();
    shadow->set_effect_color(Color(0, 0.2f, 0.5f, 0.12f));
    shadow->set_effect_distance({0, -8});
  }
  float l = 20;
  if (icon) {
    // Badges are larger and keep their own colours, while other icons are tinted with the accent.
    // In a row 144 high a badge starts at (144 - 84) / 2 = 30 and a plain icon at 40.
    const bool badge = icon->rfind("Badge_", 0) == 0;
    const float s = badge ? 84 : 64;
    auto* art = Art(&node->object(), *icon, 26, (h - s) / 2, s, s, badge ? Color::white() : t.accent);
    art->set_preserve_aspect(true);
    // The widest icon ends at 26 + 84 = 110, so the label starts clear of it. The same margin is
    // taken off both sides, which keeps a centred label centred in the whole button.
    l = 118;
  }
  float label_width = w - 2 * l;
  TextAnchor anchor = TextAnchor::kMiddleCenter;
  if (style == "Menu") {
    Art(&node->object(), std::string("Icon_next"), w - 88, (h - 54) / 2, 54, 54, t.sub);
    // A menu label is left-aligned and ends at w - 92, four units before the arrow at w - 88.
    label_width = w - l - 92;
    anchor = TextAnchor::kMiddleLeft;
  }
  if (!label.empty())
    Words(&node->object(), label, l, 0, label_width, h, size, text, style != "Text", anchor);
  auto* button = node->object().AddComponent<engine::ui::Button>();
  button->set_target_graphic(image);
  button->set_interactable(!blocked_ && !busy_);
  // A blocked panel's buttons are drawn but get no listener and no entry in buttons_.
  if (blocked_) return button;
  buttons_[id] = button;
  // The click may arrive after the panel is gone, so the listener holds references and tests the
  // panel before handing the button, id and action to Pressed.
  engine::ObjectRef<AccountLoginPanel> self(this);
  engine::ObjectRef<engine::ui::Button> ref(button);
  button->on_click().AddListener([self, ref, id, action] {
    if (AccountLoginPanel* p = self.get()) p->Pressed(ref, id, action);
  });
  return button;
}

// Stacks a full-width button at the cursor y_ inside the body set by Scroll, then moves the cursor
// past it. Menu rows sit 2 apart, others 25, so a 144 high "Primary" row advances y_ by 169.
engine::ui::Button* AccountLoginPanel::Row(const std::string& id, const std::string& label, Action action,
                                           const std::string& style, float h,
                                           const std::optional<std::string>& icon) {
  auto* b = Tap(body_.get(), id, label, 0, y_, width_, h, std::move(action), style, icon,
                style == "Text" ? 40 : 46);
  y_ += style == "Menu" ? h + 2 : h + 25;
  return b;
}

void AccountLoginPanel::Line(const std::string& text, float size, Color colour, bool bold, float h,
                             bool left) {
  auto* t = Words(body_.get(), text, 0, y_, width_, h, size, colour, bold,
                  left ? TextAnchor::kMiddleLeft : TextAnchor::kMiddleCenter);
  // The given height is a minimum. If the wrapped text needs more, the box grows and the cursor
  // moves by the new height, so later rows don't overlap: h 88 with a preferred 100.4 becomes 101
  // + 18 = 119.
  const float preferred = t->GetPreferredValues(width_).y;
  if (preferred > h) {
    h = std::ceil(preferred) + 18;
    t->GetComponent<RectTransform>()->set_size_delta({width_, h});
  }
  y_ += h;
}

// Starts a new scrolling body and resets the shared cursor. Row, Line and Icon then draw into it
// until the next Scroll, and FinishScroll must follow the last of them.
SceneObject* AccountLoginPanel::Scroll(SceneObject* parent, float x, float y, float w, float h) {
  RectTransform* viewport = Box(parent, "Viewport", x, y, w, h);
  viewport->object().AddComponent<engine::ui::RectMask2D>();
  auto* back = viewport->object().AddComponent<engine::ui::Image>();
  // Invisible, but as a raycast target it lets a drag start in the gaps between rows.
  back->set_color(Color(1, 1, 1, 0));
  back->set_raycast_target(!blocked_);
  RectTransform* content = Box(&viewport->object(), "Content", 0, 0, w, h);
  auto* scroll = viewport->object().AddComponent<engine::ui::ScrollRect>();
  scroll->set_viewport(viewport);
  scroll->set_content(content);
  scroll->set_horizontal(false);
  scroll->set_vertical(true);
  scroll->set_movement_type(engine::ui::MovementType::kClamped);
  viewport_ = viewport;
  body_ = &content->object();
  width_ = w;
  y_ = 0;
  return body_.get();
}

// Sizes the content from the final cursor, but at least as tall as the viewport: y_ 900 in a
// viewport of 1200 gives 1200, y_ 1500 gives 1500 and scrolls.
void AccountLoginPanel::FinishScroll() {
  if (!body_ || !viewport_) return;
  const float h = std::max(viewport_->size_delta().y, y_);
  body_->GetComponent<RectTransform>()->set_size_delta({width_, h});
}

void AccountLoginPanel::Icon(const std::string& name, bool left) {
  const float x = left ? 0 : (width_ - 140) / 2;
  Art(body_.get(), std::string(left ? "Fill_R33" : "Circle"), x, y_, 140, 140, theme_->tint);
  // The glyph is centred in its tile, (140 - 76) / 2 = 32.
  Art(body_.get(), "Icon_" + name, x + 32, y_ + 32, 76, 76, theme_->accent);
  y_ += 167;
}

void AccountLoginPanel::Backdrop(bool account) {
  auto sprite = theme_->Find("Backdrop");
  // Height over width of the sprite; a missing sprite or zero width falls back to 1, which also
  // avoids dividing by zero.
  const float a = sprite && sprite->rect().width > 0 ? sprite->rect().height / sprite->rect().width : 1.f;
  float w, x, y;
  if (account) {
    w = theme_->accountScale * 1080;
    x = (1080 - w) * theme_->accountAlign;
    y = theme_->accountTop;
  } else {
    // Widens the art until its height fills the space above the lower panel. With height_ 2400,
    // bottom_ 0 and a 1.5, w is 2016 / 1.5 = 1344, and an alignment of 0.5 shifts it to x = -132
    // so both sides are cropped equally.
    w = theme_->widthFit ? 1080 : std::max(1080.f, (height_ - 384 - bottom_) / a);
    x = (1080 - w) * theme_->alignment;
    y = 0;
  }
  Art(screen_.get(), std::string("Backdrop"), x, y, w, a * w);
  if (!account && !theme_->widthFit)
    Art(screen_.get(), std::string("Title"), 0, std::max(theme_->titleTop, top_), 1080, 372);
}

// Creates the label directly under the panel's object; a caller that wants it elsewhere moves it
// afterwards, as RecoveryField does.
engine::ui::Text* AccountLoginPanel::Label(const std::string& id, float size, float height) {
  RectTransform* node = RectTransform::Create(id, &object());
  auto* t = node->object().AddComponent<engine::ui::Text>();
  if (font_) t->set_font(font_);
  t->set_alignment(TextAnchor::kMiddleCenter);
  t->set_rich_text(false);
  t->set_color(Ink);
  t->set_font_size(size);
  t->set_raycast_target(false);
  node->object().AddComponent<engine::ui::LayoutElement>()->set_preferred_height(height);
  return t;
}

engine::ui::InputField* AccountLoginPanel::RecoveryField() {
  RectTransform* node = RectTransform::Create("RecoveryCode", &object());
  auto* image = node->object().AddComponent<engine::ui::Image>();
  image->set_color(Rgb(236, 243, 246));
  node->object().AddComponent<engine::ui::LayoutElement>()->set_preferred_height(58);
  auto* field = node->object().AddComponent<engine::ui::InputField>();
  field->set_target_graphic(image);
  engine::ui::Text* value = Label("Value", 15, 52);
  auto* rect = value->GetComponent<RectTransform>();
  value->object().SetParent(&node->object(), false);
  // Stretches the text over the whole field, inset by 10 at the sides and 4 above and below, so it
  // follows when the field is resized.
  rect->set_anchors({0, 0}, {1, 1});
  rect->set_offset_min({10, 4});
  rect->set_offset_max({-10, -4});
  value->set_alignment(TextAnchor::kMiddleLeft);
  field->set_text_component(value);
  // Must match the length of 43 that CodeChanged and the recovery page require before they enable
  // the continue button.
  field->set_character_limit(43);
  field->set_content_type(engine::ui::ContentType::kPassword);
  return field;
}

}  // namespace tmb::vyx
