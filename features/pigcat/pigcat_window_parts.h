#pragma once

// The small parts the pig cat's windows share: the containers they read, the named parts they find
// or make, and what every window of the pig cat does when it opens and closes. Only the windows'
// own sources include this.

#include <cstdint>
#include <string>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"
#include "engine/ui/forward.h"
#include "engine/ui/selectable.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/house/camera_controller.h"

namespace engine {
class Component;
}  // namespace engine

namespace tmb {

class TMBGlobalCatSkillContainer;
class TMBGlobalEventRouter;
class TMBGlobalPigCatContainer;
struct TMBPigCatGenMetaData;
class TMBProductMetaData;

namespace pigcat_win {

inline constexpr const char* kCompleteSound = "Sounds/sfx/SFX_PigCat_Quest_Complete";
inline constexpr int32_t kScissors = 11000100;
inline const engine::Color kInk{0.31f, 0.05f, 0.05f, 1};

TMBGlobalPigCatContainer* PigCats();
engine::SceneObject* Obj(engine::Component* c);
int32_t Gems();
std::string VisitedFriend();
TMBGlobalCatSkillContainer* Skills();
const TMBProductMetaData* Product(int32_t itemId);
const TMBPigCatGenMetaData* PigCatRow(int32_t itemId);

// The named child of `parent`, made where the window's template lacks it.
engine::ui::RectTransform* Part(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                                engine::Vector2 size);
engine::ui::Text* Label(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                        engine::Vector2 size, float font = 24);
engine::ui::Image* Picture(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                           engine::Vector2 size, bool raycast = false);
engine::ui::Button* Press(engine::SceneObject* parent, const std::string& name, engine::Vector2 at,
                          engine::Vector2 size);

void Show(engine::SceneObject* o, bool on);
void ShowChild(engine::SceneObject* root, const char* name, bool on);
void SetMarkup(engine::ui::Text* t, const std::string& text);

TMBControllerCamera* Camera();
void FocusOnTagged(const char* tag, TMBControllerCamera::FocusTypes type);
void RollBackCamera();

// The shown, dialog and opened announcements every pig-cat window makes.
void Announce(TMBGlobalEventRouter* r, engine::SceneObject* window, bool shown);

// The window's close button in its header, named as the templates name it.
template <class W>
engine::ui::Button* CloseButton(W& window, engine::Vector2 at) {
  engine::ui::Button* b =
      TMBKilnUI::CreateHeaderClose(&window.object(), at, TMBKilnUI::HeaderCloseSize, nullptr, false);
  b->object().set_name("Close");
  engine::ObjectRef<W> self(&window);
  b->on_click().AddListener([self] {
    if (W* me = self.get()) me->OnClickClose();
  });
  return b;
}

// A window of the pig cat: a canvas of its own, its back and its close button.
engine::ui::RectTransform* Frame(engine::SceneObject* root, engine::Vector2 size);

bool SendAvailable(int32_t reqId);

// The names the windows' sources write short.
namespace names {
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;
namespace pw = tmb::pigcat_win;
}  // namespace names

}  // namespace pigcat_win
}  // namespace tmb
