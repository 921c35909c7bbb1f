#pragma once

// The overlay layer. Menus and panels are authored as scene objects of the 3D interface layer; a
// navigation gives such a group one screen-space canvas and, once a frame, projects onto it the HUD
// graphics (sprites and texts) and the invisible hit areas (controls) of its source objects. It also
// tells the world input which source object lies under a touch.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"

namespace engine {
class Camera;
class SceneObject;
class Transform;
namespace ui {
class Button;
class Canvas;
class GraphicRaycaster;
class Image;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine

namespace tmb {

class TMBKilnUINavigation;
class TMBKilnUIBitmapDigits;

// The projection cache of one element: re-placed only when something that moves it changed.
struct TMBKilnUIPlacement {
  int revision = 0;
  engine::Matrix4x4 sourceToWorld;
  engine::Vector2 sourceOffset, sourceSize, position, dimensions;
};

// One visual of the overlay: a sprite or a text covering its object's rectangle (offset ± size / 2 in
// the object's local plane).
class TMBKilnUIHudGraphic : public engine::ComponentOf<TMBKilnUIHudGraphic> {
 public:
  enum class GraphicType : int32_t { Sprite = 0, Text = 1, Texture = 2 };

  GraphicType graphicType = GraphicType::Sprite;
  int depth = 0;
  engine::Vector2 size, offset;
  engine::Color color = engine::Color::white();
  std::string atlas, spriteName;
  float fill = 1;
  std::string text;
  int fontSize = 0;
  int alignment = 0;                               // below 0 left, 0 centre, above 0 right
  std::shared_ptr<engine::Texture> bitmapTexture;  // with the glyphs: bitmap-font digits, not a label
  std::shared_ptr<engine::TextAsset> bitmapGlyphs;
  int countAnimations = 0;  // times the count animation ("UI/anims/Count") was started

  std::string TypeName() const override { return "TMBKilnUIHudGraphic"; }

  static TMBKilnUIHudGraphic* AddSprite(engine::SceneObject* parent, const std::string& name, float x,
                                        float y, float w, float h, const std::string& atlas,
                                        const std::string& region, int depth);
  static TMBKilnUIHudGraphic* AddText(engine::SceneObject* parent, const std::string& name, float x, float y,
                                      float w, float h, int fontSize, const std::string& text, int depth);

  void Bind(engine::ui::RectTransform* canvas);
  void Place(engine::ui::RectTransform* canvas, engine::Camera* camera, int revision);

  void SetText(const std::string& value);
  const std::string& Text() const { return text; }
  void SetSpriteName(const std::string& name);
  void SetTint(engine::Color c);
  void SetFill(float f);
  void SetLighting(engine::Color c);
  void UseNativeSize();
  void SetWidth(float w);
  void SetHeight(float h);
  bool Shown() const;
  // The pulse a changed figure gives; an object without the clip only counts it.
  void PlayCount();
  engine::ui::RectTransform* Visual() const { return visual_.get(); }
  engine::ui::Text* Label() const { return label_.get(); }
  engine::ui::Image* Image() const { return image_.get(); }
  TMBKilnUIBitmapDigits* Digits() const { return digits_.get(); }

 private:
  void ApplyColor();
  engine::ObjectRef<engine::ui::RectTransform> visual_;
  engine::ObjectRef<engine::ui::Text> label_;
  engine::ObjectRef<engine::ui::Image> image_;
  engine::ObjectRef<TMBKilnUIBitmapDigits> digits_;
  engine::Color lighting_ = engine::Color::white();
  bool useNativeSize_ = false;
  TMBKilnUIPlacement placement_;
};

class TMBKilnUINavigation : public engine::ComponentOf<TMBKilnUINavigation> {
 public:
  // A hit area laid over a source object; a click runs its action, or sends `message` with the source
  // as the argument to `receiver` (or to the scene's "Controller" object).
  struct Control {
    engine::ObjectRef<engine::SceneObject> source, receiver;
    std::string message;
    bool sceneController = false;
    engine::Vector2 size, offset;
    int sound = -1;
    bool disabled = false;
    std::function<void()> click, press;
    engine::ObjectRef<engine::ui::RectTransform> hitArea;
    engine::ObjectRef<engine::ui::Image> hitImage;
    engine::ObjectRef<engine::ui::Button> button;
    TMBKilnUIPlacement placement;
  };

  // What the navigation asks of the screens above it; unset parts answer "no".
  struct Seams {
    std::function<bool()> isShowingSceneTransition;
    std::function<engine::SceneObject*()> activeFullScreenWindow;
    std::function<engine::SceneObject*()> activeModalWindow;
  };
  static Seams& seams();

  int sortingOrder = 12;
  std::vector<engine::ObjectRef<TMBKilnUIHudGraphic>> graphics;
  std::vector<Control> controls;
  engine::ObjectRef<engine::SceneObject> windowOwner;

  std::string TypeName() const override { return "TMBKilnUINavigation"; }
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

  void AddGraphicControl(TMBKilnUIHudGraphic* graphic, float sizeX, float sizeY, std::function<void()> click);
  void AddHitControl(engine::SceneObject* source, float sizeX, float sizeY, std::function<void()> click);
  void BindAction(engine::SceneObject* source, std::function<void()> action, bool onPress);
  void SetInteractable(engine::SceneObject* source, bool enabled);
  void SetHitBounds(engine::SceneObject* source, engine::Vector2 center, engine::Vector2 size);
  engine::SceneObject* ControlSource(const std::string& message) const;
  Control* FindControl(const engine::SceneObject* source);
  // A click on the control of `source`, as the engine's pointer delivers it.
  void Activate(Control& control);

  engine::ui::RectTransform* CanvasRect() const { return canvas_.get(); }
  bool Visible() const { return visible_; }

  // The source object under a screen point among the shown navigations; the highest sorting order
  // wins, and at equal orders the one enabled later.
  static bool TryGetPointerTarget(engine::Vector3 screen, engine::SceneObject** target);
  // Covers the projected rectangle of a source (offset ± size / 2 in its local plane).
  static void Place(engine::ui::RectTransform* canvas, engine::ui::RectTransform* rect,
                    const engine::Transform& source, engine::Vector2 offset, engine::Vector2 size,
                    engine::Camera* camera);
  static void PlaceProjected(engine::ui::RectTransform* canvas, engine::ui::RectTransform* rect,
                             engine::Vector3 centre, engine::Vector3 right, engine::Vector3 top);
  static void Refresh(TMBKilnUIPlacement& placement, int revision, engine::ui::RectTransform* canvas,
                      engine::ui::RectTransform* target, const engine::Transform& source,
                      engine::Vector2 offset, engine::Vector2 size, engine::Camera* camera);
  int ProjectionRevision(engine::Camera* camera);

 private:
  void Build();
  bool built_ = false;
  bool visible_ = false;
  engine::ObjectRef<engine::ui::RectTransform> canvas_;
  engine::ObjectRef<engine::ui::GraphicRaycaster> raycaster_;
  std::map<const engine::SceneObject*, engine::ObjectRef<engine::SceneObject>> hitOwners_;
  engine::Matrix4x4 lastView_, lastProjection_;
  engine::Rect lastViewport_;
  int projectionRevision_ = 0;
  static std::vector<engine::ObjectRef<TMBKilnUINavigation>>& visibleMenus();
};

}  // namespace tmb
