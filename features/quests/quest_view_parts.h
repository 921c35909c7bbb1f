#pragma once

// What the quest views share: the binder's parts they read and the small pieces their cards are built
// from. Only the quest views' own sources include this.

#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/ui/forward.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBQuestContext;

namespace quest_view_parts {

TMBQuestContext* Context();
TMBGlobalEventRouter* Router();
// The seconds left until the server time `t`; none without a network.
double CoolTime(double t);

engine::ui::RectTransform* Rect(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                                engine::Vector2 size);
// An empty label, centred, in the default colour.
engine::ui::Text* Label(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                        engine::Vector2 size, const std::shared_ptr<engine::ui::Font>& font, float fontSize);
// A white picture without a sprite that lets touches through.
engine::ui::Image* Picture(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                           engine::Vector2 size);

}  // namespace quest_view_parts

}  // namespace tmb
