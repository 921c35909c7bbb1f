#pragma once

// A reusable window frame (header with title and icon, close button, a row of up to three action
// buttons with pulsing highlights) that lives in the object pool and is lent to a screen while it
// shows. Clicks go to the borrower as messages by name.

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "engine/ui/font.h"

namespace engine::ui {
class RectTransform;
class Text;
class Button;
class Image;
}  // namespace engine::ui

namespace tmb {

class TMBUIWindowFrame : public engine::ComponentOf<TMBUIWindowFrame> {
 public:
  struct ButtonInfo {
    std::string buttonText;
    std::string functionName;
  };
  static constexpr int kActionCount = 3;
  static constexpr float kTwoActionSpacing = 236;
  static constexpr float kThreeActionSpacing = 189;

  TMBUIWindowFrame() = default;
  // A copy is a new frame: it builds its own surface.
  TMBUIWindowFrame(const TMBUIWindowFrame& o);

  // Builds the frame's surface once.
  void Prepare();
  // Screen placement: the surface goes under the overlay, behind its other children.
  void Attach(engine::SceneObject* owner, engine::ui::RectTransform* overlay);
  void Detach();
  void SetTitle(const std::string& value);
  static std::string FormatLabel(const std::string& label);
  void SetActionEnabled(int index, bool enabled);
  void SetActionHighlighted(int index, bool highlighted);
  void Send(const std::string& message);
  void Update() override;

  engine::ui::Button* Action(int index) const;
  engine::ui::Button* CloseButton() const { return close.get(); }
  engine::ui::Text* Heading() const { return heading.get(); }
  engine::ui::Image* Highlight(int index) const;
  engine::ui::Image* Border() const { return border.get(); }
  engine::ui::RectTransform* Surface() const { return surface.get(); }

  std::string titleIconSpriteName;
  std::string title;
  bool showTopCloseButton = true;
  std::vector<ButtonInfo> buttons;
  std::shared_ptr<engine::ui::Font> font;

 private:
  void Apply();
  std::shared_ptr<engine::Sprite> Sprite(const std::string& atlas, const std::string& region, bool sliced);

  std::vector<std::shared_ptr<engine::Sprite>> sprites;
  engine::ObjectRef<engine::ui::RectTransform> surface;
  engine::ObjectRef<engine::ui::Text> heading;
  engine::ObjectRef<engine::ui::Image> icon, border;
  engine::ObjectRef<engine::ui::Button> close;
  std::vector<engine::ObjectRef<engine::ui::Button>> actions;
  std::vector<engine::ObjectRef<engine::ui::Text>> labels;
  std::vector<engine::ObjectRef<engine::ui::Image>> highlights;
  std::vector<engine::Vector2> highlightStartedAt;  // game time, unscaled time
  std::vector<engine::Vector2> actionPositions;
  engine::ObjectRef<engine::SceneObject> receiver;
  std::string currentIcon;
};

}  // namespace tmb
