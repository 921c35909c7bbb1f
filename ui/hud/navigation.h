#pragma once

// The overlay layer. Menus and panels are authored as scene objects of the 3D interface layer; a
// navigation gives such a group one screen-space canvas and, once a frame, projects onto it the HUD
// graphics (sprites and texts) and the invisible hit areas (controls) of its source objects. It also
// tells the world input which source object lies under a touch.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/seam.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/ui/font.h"
#include "engine/ui/forward.h"
#include "engine/ui/graphic.h"

namespace engine {
class Camera;
class SceneObject;
class Transform;
}  // namespace engine

namespace tmb {

class TMBKilnUINavigation;
class TMBKilnUIBitmapDigits;
class TMBUIApplianceMenu;

// The projection cache of one element: re-placed only when something that moves it changed.
struct TMBKilnUIPlacement {
  int revision = 0;
  engine::Matrix4x4 sourceToWorld;
  engine::Vector2 sourceOffset, sourceSize, position, dimensions;
  engine::Quaternion rotation;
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
  int spriteType = 0;  // simple 0, sliced 1, tiled 2, filled 3
  float fill = 1;
  std::shared_ptr<engine::ui::Font> font;
  std::string text;
  int fontSize = 0;
  int alignment = 0;   // below 0 left, 0 centre, above 0 right
  int textEffect = 0;  // 0 none, 1 outline, 2 heavy outline, or an offset outline with a distance
  engine::Color textEffectColor{0, 0, 0, 0};
  engine::Vector2 textEffectDistance;
  bool shrinkText = false;
  bool singleLine = false;
  float minimumFontSize = 0;
  std::shared_ptr<engine::Texture> bitmapTexture;  // with the glyphs: bitmap-font digits, not a label
  std::shared_ptr<engine::TextAsset> bitmapGlyphs;
  std::shared_ptr<engine::Texture> texture;
  // When set, the visual is clipped to this rectangle of the clip anchor's plane.
  engine::ObjectRef<engine::SceneObject> clipAnchor;
  engine::Vector2 clipSize, clipOffset;
  engine::Vector2Int clipSoftness;
  int countAnimations = 0;  // times the count animation ("UI/anims/Count") was started

  static TMBKilnUIHudGraphic* AddSprite(engine::SceneObject* parent, const std::string& name, float x,
                                        float y, float w, float h, const std::string& atlas,
                                        const std::string& region, int depth);
  static TMBKilnUIHudGraphic* AddSprite(engine::SceneObject* parent, const std::string& name, float x,
                                        float y, float w, float h, const std::string& atlas,
                                        const std::string& region, int depth, int imageType);
  static TMBKilnUIHudGraphic* AddText(engine::SceneObject* parent, const std::string& name, float x, float y,
                                      float w, float h, int fontSize, const std::string& text, int depth);
  static TMBKilnUIHudGraphic* AddText(engine::SceneObject* parent, const std::string& name, float x, float y,
                                      float w, float h, std::shared_ptr<engine::ui::Font> font, int fontSize,
                                      const std::string& text, int depth);

  void Bind(engine::ui::RectTransform* canvas);
  engine::ui::RectTransform* CreateVisual(engine::ui::RectTransform* canvas);
  // Revision 0, a clip or a render camera: projected afresh.
  void Place(engine::ui::RectTransform* canvas, engine::Camera* camera, int revision,
             engine::Camera* renderCamera = nullptr);
  using IconSource = std::function<std::shared_ptr<engine::Sprite>(const std::string&)>;
  void SetSprite(std::shared_ptr<engine::Sprite> sprite);
  void SetTexture(std::shared_ptr<engine::Texture> value);
  void BindIconSource(IconSource source);
  // The icon `name` of an icon atlas (either form of its name) through the icon road, at its native
  // size when asked; none is shown until it comes, and a late answer for an older icon is dropped.
  void ShowIcon(const std::string& atlasName, const std::string& name, bool nativeSize);
  // Binds the icon atlas's source once the icon road has it (every sprite name then comes from it).
  void BindIconAtlas(const std::string& atlasName);
  std::shared_ptr<engine::Sprite> CreateSprite(const std::string& region) const;
  // The box, in the local space of `relativeTo`, holding the centre and corners of the rectangle.
  engine::Bounds GetLocalBounds(const engine::Transform& relativeTo) const;
  engine::Color Lighting() const { return lighting_; }
  // Films a particle effect of the interface layer into a picture shown over this graphic's overlay
  // canvas for `lifetime` seconds; nothing without an overlay canvas, an interface camera or the shader.
  void ProjectHudEffect(engine::SceneObject* effect, float lifetime);
  static constexpr const char* HudEffectShader = "Shaders/TMBUIRecruitmentEffect";
  static int HudEffectCaptureIndex() { return hudEffectCaptureIndex; }

  void SetText(const std::string& value);
  const std::string& Text() const { return text; }
  // What the built visual draws: its label's or its digits' text; "" before it is built.
  std::string DrawnText() const;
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
  engine::ui::RawImage* Raw() const { return raw_.get(); }
  TMBKilnUIBitmapDigits* Digits() const { return digits_.get(); }
  engine::ui::RectTransform* ClipRect() const { return clipRect_.get(); }

 private:
  void ApplyColor();
  void ApplyNativeSize();
  engine::ObjectRef<engine::ui::RectTransform> visual_, clipRect_;
  engine::ObjectRef<engine::ui::Text> label_;
  engine::ObjectRef<engine::ui::Image> image_;
  engine::ObjectRef<engine::ui::RawImage> raw_;
  engine::ObjectRef<TMBKilnUIBitmapDigits> digits_;
  engine::ObjectRef<engine::ui::CanvasGroup> sourceFade_;
  engine::Color lighting_ = engine::Color::white();
  bool useNativeSize_ = false;
  std::shared_ptr<engine::Sprite> spriteOverride_;
  IconSource iconSource_;
  TMBKilnUIPlacement placement_;
  static inline int hudEffectCaptureIndex = 0;
};

// The tab-selection companion the navigation toggles when a control over a tab is clicked.
class TMBKilnUIHudTab : public engine::ComponentOf<TMBKilnUIHudTab> {
 public:
  void Awake() override { Apply(selected); }
  bool Selected() const { return selected; }
  void SetSelected(bool value);
  void Apply(bool value);
  void Toggle();

  engine::ObjectRef<engine::SceneObject> indicator;
  std::vector<engine::ObjectRef<TMBKilnUIHudTab>> alternatives;
  bool selected = false;
  bool allowToggleOff = false;
  std::function<void()> Changed;
};

// A text field laid over its object's projected rectangle.
class TMBKilnUIProjectedInput : public engine::ComponentOf<TMBKilnUIProjectedInput> {
 public:
  void Bind(engine::ui::RectTransform* canvas);
  void Place(engine::ui::RectTransform* canvas, engine::Camera* camera);
  std::string Text() const;
  engine::ui::InputField* Field() const { return field_.get(); }

  std::shared_ptr<engine::ui::Font> font;
  float fontSize = 24;
  engine::Color textColor{0, 0, 0, 1};
  engine::Vector2 size, offset;
  bool centered = false;

 private:
  engine::ObjectRef<engine::ui::RectTransform> rect_;
  engine::ObjectRef<engine::ui::InputField> field_;
  engine::ObjectRef<engine::ui::Text> label_;
};

class TMBKilnUINavigation : public engine::ComponentOf<TMBKilnUINavigation> {
 public:
  // A sprite drawn at a source transform.
  struct Icon {
    engine::ObjectRef<engine::SceneObject> source;
    std::string atlas, spriteName;
    engine::Vector2 size, offset;
    engine::Color color = engine::Color::white();
    bool flipX = false, flipY = false;
    engine::ObjectRef<engine::ui::Image> image;
    engine::ObjectRef<engine::ui::CanvasGroup> fade;
    TMBKilnUIPlacement placement;
  };
  // A hit area laid over a source object; a click runs its action, or sends `message` with the source
  // as the argument to `receiver` (or to the scene's "Controller" object).
  struct Control {
    engine::ObjectRef<engine::SceneObject> source, receiver;
    std::string message;
    std::string caption;
    bool sceneController = false;
    // The graphic that shows the button's states: tinted, or its sprite swapped when it is a HUD
    // graphic with a pressed sprite.
    engine::ObjectRef<engine::SceneObject> tint;
    std::string hoverSprite, pressedSprite, disabledSprite;
    engine::Vector2 size, offset;
    engine::Color hover{0.9f, 0.9f, 0.9f, 1}, pressed{0.78f, 0.78f, 0.78f, 1};
    float tintDuration = 0.1f;
    int sound = -1;
    bool disabled = false;
    std::function<void()> click, press;
    bool pressHandlerAttached = false;
    engine::ObjectRef<engine::ui::RectTransform> hitArea;
    engine::ObjectRef<engine::ui::Image> hitImage;
    engine::ObjectRef<engine::ui::Button> button;
    engine::ObjectRef<engine::ui::CanvasGroup> fade;
    TMBKilnUIPlacement placement;
  };

  // What the navigation asks of the screens and the tutorial above it; unfilled, each answers "no".
  static inline TMBSeam<bool()> isShowingSceneTransition{"TMBKilnUINavigation.isShowingSceneTransition"};
  static inline TMBSeam<engine::SceneObject*()> activeFullScreenWindow{
      "TMBKilnUINavigation.activeFullScreenWindow"};
  static inline TMBSeam<engine::SceneObject*()> activeModalWindow{"TMBKilnUINavigation.activeModalWindow"};
  static inline TMBSeam<bool()> isStillCutShowing{"TMBKilnUINavigation.isStillCutShowing"};
  static inline TMBSeam<bool()> currentPopupIsGetCat{"TMBKilnUINavigation.currentPopupIsGetCat"};
  static inline TMBSeam<bool()> tutorialExists{"TMBKilnUINavigation.tutorialExists"};
  static inline TMBSeam<bool()> shouldRestrictHud{"TMBKilnUINavigation.shouldRestrictHud"};
  static inline TMBSeam<bool()> hideBottomMenus{"TMBKilnUINavigation.hideBottomMenus"};
  static inline TMBSeam<bool()> messageWindowOwnsTutorialPointer{
      "TMBKilnUINavigation.messageWindowOwnsTutorialPointer"};
  // Unfilled, an object on the "UITutorial" layer is the tutorial's control.
  static bool OnTutorialLayer(const engine::SceneObject* o);
  static inline TMBSeam<bool(const engine::SceneObject*)> isTutorialInputControl{
      "TMBKilnUINavigation.isTutorialInputControl", &OnTutorialLayer};
  // A control the tutorial lifts above the dimmed HUD (the tutorial answers).
  static inline TMBSeam<bool(const engine::SceneObject*)> isTutorialHudHighlight{
      "TMBKilnUINavigation.isTutorialHudHighlight"};
  static inline TMBSeam<bool(const engine::SceneObject*)> allowsFarmControl{
      "TMBKilnUINavigation.allowsFarmControl"};
  static inline TMBSeam<bool(const engine::SceneObject*)> isHighlightedFarmControl{
      "TMBKilnUINavigation.isHighlightedFarmControl"};
  static constexpr engine::Color tutorialHudDim{0.6f, 0.6f, 0.6f, 1.0f};
  // Full-screen windows beside which a navigation that asks for it stays visible.
  static bool IsCatalogueWindow(const engine::SceneObject* window);

  int sortingOrder = 12;
  bool shadeDuringTutorial = false;
  bool followsTutorialHudRules = false;
  bool keepVisibleInProductionCatalog = false;
  bool respectCameraCullingMask = false;
  bool isBottomMenu = false;
  engine::ObjectRef<engine::Camera> standaloneCamera;
  int minimumViewportHeight = 0, maximumViewportHeight = 0;
  std::shared_ptr<engine::ui::Font> captionFont;
  std::vector<Icon> icons;
  std::vector<engine::ObjectRef<TMBKilnUIHudGraphic>> graphics;
  std::vector<Control> controls;
  std::vector<engine::ObjectRef<TMBKilnUIProjectedInput>> inputs;
  engine::ObjectRef<engine::SceneObject> windowOwner;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

  void AddGraphicControl(TMBKilnUIHudGraphic* graphic, float sizeX, float sizeY, std::function<void()> click);
  void AddHitControl(engine::SceneObject* source, float sizeX, float sizeY, std::function<void()> click);
  // A menu button of the bottom menu's look: background, icon and caption, and its hit area.
  TMBKilnUIHudGraphic* AddMenuButton(const std::string& name, float x, float y,
                                     std::shared_ptr<engine::ui::Font> font, const std::string& label,
                                     const std::string& iconAtlas, const std::string& iconRegion,
                                     engine::SceneObject* receiver, const std::string& message);
  void SetWindowOwner(engine::SceneObject* owner, engine::ui::Canvas* overlay);
  void RegisterTutorialIndicatorCanvas() { tutorialIndicatorCanvas_ = true; }
  void BindAction(engine::SceneObject* source, std::function<void()> action, bool onPress);
  void SetInteractable(engine::SceneObject* source, bool enabled);
  void SetButtonSprites(engine::SceneObject* source, const std::string& normal, const std::string& pressed,
                        const std::string& hover = "", const std::optional<std::string>& disabled = {});
  void SetHitBounds(engine::SceneObject* source, engine::Vector2 center, engine::Vector2 size);
  void SetHitBounds(engine::SceneObject* source, const engine::Bounds& localBounds);
  engine::SceneObject* ControlSource(const std::string& message) const;
  Control* FindControl(const engine::SceneObject* source);
  void RestrictTutorialInput(bool restricted, engine::SceneObject* allowed);
  bool GuideAllows(const engine::SceneObject* control) const;
  bool AllowsControl(const Control& control, bool tutorial, bool restrictHud) const;
  void SetOpacity(float value);
  float Opacity() const { return opacity_; }
  bool UsesTutorialHudRules() const { return followsTutorialHudRules || isBottomMenu; }
  bool BlocksProjectedInput() const;
  // A click on the control of `source`, as the engine's pointer delivers it.
  void Activate(Control& control);
  // A press on a control's hit area (the pointer going down on it).
  void Press(Control& control);

  engine::ui::RectTransform* CanvasRect() const { return canvas_.get(); }
  bool Visible() const { return visible_; }

  // The source object under a screen point among the shown navigations; the highest sorting order
  // wins, and at equal orders the one enabled later.
  static bool TryGetPointerTarget(engine::Vector3 screen, engine::SceneObject** target);
  // Covers the projected rectangle of a source (offset ± size / 2 in its local plane), through the
  // render camera of a camera-drawn canvas (none for overlay canvases).
  static void Place(engine::ui::RectTransform* canvas, engine::ui::RectTransform* rect,
                    const engine::Transform& source, engine::Vector2 offset, engine::Vector2 size,
                    engine::Camera* camera, engine::Camera* renderCamera = nullptr);
  static void PlaceProjected(engine::ui::RectTransform* canvas, engine::ui::RectTransform* rect,
                             engine::Vector3 centre, engine::Vector3 right, engine::Vector3 top,
                             engine::Camera* renderCamera = nullptr);
  static void Refresh(TMBKilnUIPlacement& placement, int revision, engine::ui::RectTransform* canvas,
                      engine::ui::RectTransform* target, const engine::Transform& source,
                      engine::Vector2 offset, engine::Vector2 size, engine::Camera* camera);
  int ProjectionRevision(engine::Camera* camera);

 private:
  void Build();
  void AttachPressHandler(Control& control);
  void ApplyControlLook(Control& control);
  bool ComputeVisible(engine::Camera** camera, bool* blocked);
  bool built_ = false;
  bool visible_ = false;
  bool guideRestricted_ = false;
  bool tutorialIndicatorCanvas_ = false;
  bool tutorialHudWasRestricted_ = false;
  float opacity_ = 1;
  engine::ObjectRef<engine::SceneObject> guidedControl_;
  engine::ObjectRef<engine::ui::Canvas> windowOverlay_;
  engine::ObjectRef<engine::ui::CanvasGroup> fade_;
  engine::ObjectRef<engine::ui::RectTransform> canvas_;
  engine::ObjectRef<engine::ui::GraphicRaycaster> raycaster_;
  std::map<const engine::SceneObject*, engine::ObjectRef<engine::SceneObject>> hitOwners_;
  engine::Matrix4x4 lastView_, lastProjection_, lastCanvas_;
  engine::Rect lastViewport_, lastCanvasRect_;
  int projectionRevision_ = 0;
  static std::vector<engine::ObjectRef<TMBKilnUINavigation>>& visibleMenus();
};

// The filter on an appliance menu's full-screen backdrop: the backdrop takes every touch except on the
// appliance information panel's close and shortcut buttons, which lie under it and keep working.
class TMBUIApplianceBackdropRaycast : public engine::ComponentOf<TMBUIApplianceBackdropRaycast>,
                                      public engine::ui::IRaycastFilter {
 public:
  engine::ObjectRef<TMBUIApplianceMenu> menu;

  bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const override;
  // Whether `button` is there to be pressed (active, enabled, interactable) and its graphic holds the point.
  static bool Contains(const engine::ui::Button* button, engine::Vector2 point, const engine::Camera* camera);
};

}  // namespace tmb
