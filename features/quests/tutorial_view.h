#pragma once

// What the player sees of the tutorial: the talk box (the step's text, the quest's talk pages, a skip
// button, and a move onto a screen overlay above full-screen windows), the intro of a tutorial quest
// (paged talk whose button turns the page; its end begins the quest's steps), the pointer that
// follows the step's target, and the relay that reports a wired control's clicks. The tutorial
// controller creates them under its root and drives them; they page only when it tells them to.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/tables/small_tables.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/forward.h"

namespace engine {
class Camera;
class Sprite;
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBCatAI;
class TMBControllerTutorial;
class TMBQuestView;
class TMBUIQuestViewDescLoader;

// The talk layout both tutorial windows share: a portrait, the speaker's name, the text, one action
// button and decoration images. The template names its parts ("Character", "Speaker", "Description",
// "Action" with its "Caption"), found under the component's object.
class TMBTutorialPresentation : public engine::ComponentOf<TMBTutorialPresentation> {
 public:
  static constexpr const char* SkipLabel = "@TutorialSkipLabel";
  static constexpr const char* AtlasFolder = "UI/Atlas/";

  struct Art {
    engine::ObjectRef<engine::ui::Image> image;
    std::string atlas, sprite;
  };

  // The template's own settings: "art" ([{"image": child path, "atlas", "sprite"}]).
  static bool SetField(TMBTutorialPresentation& p, std::string_view field, const nlohmann::json& value);

  void Awake() override;
  void Start() override;

  // Once: cuts the decoration sprites, applies the fonts, captions the action.
  void Prepare();
  void BindInput(engine::Camera* camera);
  void SetPage(const TMBNpcProperty* npc, const std::string& text, bool flipPostman);

  engine::ObjectRef<engine::ui::Canvas> canvas;
  engine::ObjectRef<engine::ui::Image> character;
  engine::ObjectRef<engine::ui::Text> speaker;
  engine::ObjectRef<engine::ui::Text> description;
  std::shared_ptr<engine::ui::Font> speakerFont, descriptionFont, actionFont;
  engine::ObjectRef<engine::ui::Text> actionCaption;
  engine::ObjectRef<engine::ui::Button> action;
  std::vector<Art> art;
  std::vector<std::shared_ptr<engine::Sprite>> ownedSprites;
  std::shared_ptr<engine::Sprite> portrait;
  bool prepared = false;
  engine::Vector2 portraitOrigin;

 private:
  void FindParts();
  bool partsFound_ = false;
  std::vector<std::string> artPaths_;
};

// The talk box.
class TMBUITutorialViewLoader : public engine::ComponentOf<TMBUITutorialViewLoader> {
 public:
  static constexpr const char* OverlayName = "TutorialGuide";
  static constexpr int OverlaySortingOrder = 10001;
  static constexpr const char* ClickSound = "Sounds/sfx/SFX_BtnClick_P3";

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  // The quest's talk pages, from the first.
  void Set(const std::vector<TMBQuestView>& views);
  // One step's text, never paged.
  void Set(int32_t portraitType, const std::string& text);
  // The next page; false when none is left (or nothing is paged).
  bool Next();
  // A cat's talk is over: the next page that is not the cat's; false when none is left.
  bool OnFocusedCatTalkFinished(TMBCatAI* cat);
  // Moves the box onto a screen overlay above every full-screen window, or back where it was.
  void SetCatalogOverlay(bool visible);
  void Show();
  void Hide();
  void OnClickSkip();

  bool ShowingDescriptions() const { return _showingDescriptions; }
  void SetShowingDescriptions(bool shown);
  bool LastView() const { return _lastView; }
  int CurrentPage() const { return _currentPage; }
  // The text as the player reads it (without markup); "" without a text part.
  std::string Text() const;

  engine::ObjectRef<TMBTutorialPresentation> presentation;
  engine::ObjectRef<engine::SceneObject> rootGO;
  engine::ObjectRef<engine::ui::RectTransform> catalogOverlay;
  engine::ObjectRef<engine::SceneObject> worldParent;
  engine::Vector3 worldPosition, worldScale = engine::Vector3::one();
  engine::Vector2 worldAnchorMin, worldAnchorMax;

 private:
  bool _setPage(int page);
  engine::ui::RectTransform* Box() const;

  std::optional<std::vector<TMBQuestView>> _views;
  int _currentPage = 0;
  bool _showingDescriptions = false;
  bool _lastView = false;
};

// The intro of a tutorial quest: paged talk over the house, modal.
class TMBUITutorialViewIntroLoader : public engine::ComponentOf<TMBUITutorialViewIntroLoader> {
 public:
  // The intro that is open; none while none is.
  static TMBUITutorialViewIntroLoader* activeIntro() { return activeIntro_.get(); }
  // An intro of the first tutorial quest is open (the HUD's world panels stay hidden under it).
  static bool IsOpeningTutorialDialogue();

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationQuit() override { applicationQuitting = true; }

  void Set(int32_t questId);
  void OnClickNext();
  void OnClickClose();
  int CurrentPage() const { return _currentPage; }

  bool applicationQuitting = false;
  engine::ObjectRef<TMBTutorialPresentation> presentation;
  engine::ObjectRef<TMBUIQuestViewDescLoader> viewDesc;
  std::string notifyClipName;
  int32_t questId = 0;

 private:
  bool _setPage(int page);

  int _currentPage = 0;
  bool started_ = false;
  static inline engine::ObjectRef<TMBUITutorialViewIntroLoader> activeIntro_;
};

// The pointer: follows its target on the screen every frame.
class TMBUITutorialIndicator : public engine::ComponentOf<TMBUITutorialIndicator> {
 public:
  static constexpr const char* PointerName = "Pointer";

  void Awake() override;
  void LateUpdate() override;

  engine::SceneObject* target() const { return currentTarget.get(); }
  void set_target(engine::SceneObject* value);
  // Ties the pointer's layer to the window in front (a modal one first), or to none.
  void SetWindowOwner();
  void SetLocalPosition(float x, float y, float z);

  engine::ObjectRef<engine::SceneObject> localPosition;
  engine::ObjectRef<engine::Camera> uiCamera;
  engine::ObjectRef<engine::SceneObject> currentTarget;
  bool targetUsesUiCamera = false;
};

// Reports a wired control's clicks, under its click name, to the tutorial.
class TMBUITutorialButtonEventSender : public engine::ComponentOf<TMBUITutorialButtonEventSender> {
 public:
  TMBUITutorialButtonEventSender();
  void OnClick();
  void OnDoubleClick();

  engine::ObjectRef<TMBControllerTutorial> controller;
  std::string message;
};

// The tutorial windows' component names, for their templates.
void RegisterTutorialViewComponents();

}  // namespace tmb
