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
#include "engine/ui/forward.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace tmb {

class TMBPooledFrameLayout;

class TMBUIWindowFrame : public engine::ComponentOf<TMBUIWindowFrame> {
 public:
  struct ButtonInfo {
    std::string buttonText;
    std::string functionName;
  };
  static constexpr int kActionCount = 3;
  static constexpr float kTwoActionSpacing = 236;
  static constexpr float kThreeActionSpacing = 189;
  static constexpr const char* PooledFrameTemplate = "Prefabs/UI/KilnUI/PooledWindowFrame";
  static constexpr const char* FooterButtonTemplate = "Prefabs/UI/KilnUI/ClassicListFooterButton";

  TMBUIWindowFrame() = default;
  // A copy is a new frame: it builds its own surface.
  TMBUIWindowFrame(const TMBUIWindowFrame& o);

  // Builds the frame's surface once.
  void Prepare();
  // Screen placement: the surface goes under the overlay, behind its other children.
  void Attach(engine::SceneObject* owner, engine::ui::RectTransform* overlay);
  // World placement: the frame follows the anchor, drawn through the camera, over the bounds.
  void Attach(engine::SceneObject* owner, engine::Transform* anchor, engine::Camera* camera,
              engine::Rect bounds);
  void Follow();
  void LateUpdate() override;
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
  TMBPooledFrameLayout* Layout() const { return layout.get(); }
  engine::SceneObject* Receiver() const { return receiver.get(); }
  engine::SceneObject* Target() const { return target.get(); }

  std::string titleIconSpriteName;
  std::string title;
  bool showTopCloseButton = true;
  std::vector<ButtonInfo> buttons;
  std::shared_ptr<engine::ui::Font> font;

 private:
  void Apply();
  std::shared_ptr<engine::Sprite> Sprite(const std::string& atlas, const std::string& region, bool sliced);

  std::vector<std::shared_ptr<engine::Sprite>> sprites;
  engine::ObjectRef<TMBPooledFrameLayout> layout;
  engine::ObjectRef<engine::ui::RectTransform> surface;
  engine::ObjectRef<engine::ui::Canvas> canvas;
  engine::ObjectRef<engine::ui::Text> heading;
  engine::ObjectRef<engine::ui::Image> icon, border;
  engine::ObjectRef<engine::ui::Button> close;
  std::vector<engine::ObjectRef<engine::ui::Button>> actions;
  std::vector<engine::ObjectRef<engine::ui::Text>> labels;
  std::vector<engine::ObjectRef<engine::ui::Image>> highlights;
  std::vector<engine::Vector2> highlightStartedAt;  // game time, unscaled time
  std::vector<engine::Vector2> actionPositions;
  engine::ObjectRef<engine::SceneObject> receiver;
  engine::ObjectRef<engine::SceneObject> target;
  std::string currentIcon;
};

// Borrows a frame from the object pool while its object is enabled and lays it over its anchor in the
// world, seen through the interface camera.
class TMBUIWindowFrameAttacher : public engine::ComponentOf<TMBUIWindowFrameAttacher> {
 public:
  void OnEnable() override;
  void OnDisable() override;
  TMBUIWindowFrame* Frame() const { return frame_.get(); }

  engine::ObjectRef<engine::SceneObject> target;
  std::string titleIconSpriteName;
  std::string title;
  bool showTopCloseButton = true;
  std::vector<TMBUIWindowFrame::ButtonInfo> buttons;

 private:
  engine::ObjectRef<TMBUIWindowFrame> frame_;
};

}  // namespace tmb
