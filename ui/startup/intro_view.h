#pragma once

// The intro's controls: the version label, the log-in status text, the log-in button and the patch
// panel with its progress bar, on their own canvas "IntroControlsCanvas", laid out by the template
// "Prefabs/UI/KilnUI/IntroControls". The log-in screen and the patch controller write into them.

#include <functional>
#include <memory>
#include <string>

#include "engine/handle.h"
#include "engine/scene_object.h"
#include "engine/ui/font.h"
#include "engine/ui/forward.h"

namespace tmb {

struct TMBPatchPanel;

class TMBKilnUIIntroView {
 public:
  static constexpr const char* ControlsPath = "Prefabs/UI/KilnUI/IntroControls";

  TMBKilnUIIntroView(engine::SceneObject* parent, std::shared_ptr<engine::ui::Font> font,
                     std::function<void()> login);
  TMBKilnUIIntroView(const TMBKilnUIIntroView&) = delete;
  TMBKilnUIIntroView& operator=(const TMBKilnUIIntroView&) = delete;

  engine::ui::Text* Version() const { return version_.get(); }
  engine::ui::Text* LoginStatus() const { return loginStatus_.get(); }
  engine::SceneObject* Login() const { return login_.get(); }
  engine::SceneObject* Patch() const { return patch_.get(); }
  engine::ui::Slider* Progress() const { return progress_.get(); }
  engine::ui::Text* Percentage() const { return percentage_.get(); }
  engine::ui::Text* PatchDescription() const { return patchDescription_.get(); }
  engine::SceneObject* Canvas() const { return canvas_.get(); }

  void SetVisible(bool visible);
  void Release();
  // What the log-in screen and the patch controller have to show.
  void Show(const TMBPatchPanel& patch, bool loginVisible, const std::string& loginStatus);

  // The label of the named child (made when it has none), with the font and the text.
  static engine::ui::Text* Title(engine::SceneObject* parent, const std::string& childName,
                                 const std::shared_ptr<engine::ui::Font>& font, const std::string& text);

 private:
  engine::ObjectRef<engine::SceneObject> canvas_, login_, patch_;
  engine::ObjectRef<engine::ui::Text> version_, loginStatus_, percentage_, patchDescription_;
  engine::ObjectRef<engine::ui::Slider> progress_;
};

}  // namespace tmb
