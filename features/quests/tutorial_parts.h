#pragma once

// What the tutorial controller's sources share: the containers its steps read and the keys its
// input completes. Only the controller's own sources include this.

#include <string>

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBGlobalCatContainer;
class TMBQuestContext;

namespace tutorial_parts {

// The key a touch anywhere completes.
extern const std::string kTutoTouch;

TMBQuestContext* TutorialQuests();
TMBGlobalCatContainer* TutorialCats();

// The key a click of the named control completes.
std::string TutorialClickKey(const std::string& name);

// Whether the control is the root or lies under it.
bool TutorialInside(const engine::SceneObject* control, const engine::SceneObject* root);

}  // namespace tutorial_parts

}  // namespace tmb
