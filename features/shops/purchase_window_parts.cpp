/*
 * Small helpers with which the purchase windows build their card content and switch parts on and
 * off.
 */
#include "features/shops/purchase_window_parts.h"

#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/message_window.h"

namespace tmb::purchase_parts {

// Returns null without a card, so callers stop building there. Each call makes a new stretched
// object, so call it once per window.
engine::SceneObject* CardContent(TMBKilnUIMessageWindow& w, const char* name) {
  engine::ui::RectTransform* card = w.Card();
  if (!card) return nullptr;
  auto* content = engine::ui::RectTransform::Create(name, &card->object());
  TMBKilnUI::Stretch(content);
  return &content->object();
}

engine::ui::Image* Picture(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                           engine::Vector2 size) {
  return TMBKilnUI::Image(TMBKilnUI::Rect(parent, name, at, size), nullptr, engine::Color::white(), false);
}

// Accepts null and skips SetActive when the state already matches.
void Show(engine::SceneObject* o, bool shown) {
  if (o && o->active_self() != shown) o->SetActive(shown);
}

}  // namespace tmb::purchase_parts
