/*
 * Looks up the binder's services for the quest cards and wraps the kiln UI builders with the
 * defaults the cards share. Each lookup asks the binder anew, so callers must test the result at
 * every use: without a binder the pointers are null.
 */
#include "features/quests/quest_view_parts.h"

#include "core/global_binder.h"
#include "core/global_util.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "protocol/front/network.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb::quest_view_parts {

namespace ui = engine::ui;
using engine::SceneObject;
using engine::Vector2;

TMBQuestContext* Context() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestContext() : nullptr;
}

TMBGlobalEventRouter* Router() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

// Without a binder or network this gives 0, which a caller testing for `<= 0`, as the description
// card's Confirm does, reads as time already run out.
double CoolTime(double t) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->Network() ? b->Network()->GetCoolTime(t) : 0.0;
}

ui::RectTransform* Rect(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size) {
  return TMBKilnUI::Rect(parent, name, at, size);
}

ui::Text* Label(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size,
                const std::shared_ptr<ui::Font>& font, float fontSize) {
  return TMBKilnUI::Text(Rect(parent, name, at, size), font, "", fontSize, TMBGlobalUtil::DefaultLabelColor,
                         ui::TextAnchor::kMiddleCenter);
}

ui::Image* Picture(SceneObject* parent, const std::string& name, Vector2 at, Vector2 size) {
  return TMBKilnUI::Image(Rect(parent, name, at, size), nullptr, engine::Color::white(), false);
}

}  // namespace tmb::quest_view_parts
