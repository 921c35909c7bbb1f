#pragma once

// The bottom of the HUD: the unfolding global menu and its buttons, the own/friend layout switcher,
// the parts that slide away while the player is idle or looks at the whole tree, the option buttons'
// controller, and the "new" badges on the menu's buttons.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/forward.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBCatAI;
class TMBGlobalEventRouter;

class TMBUIGlobalMenuButton : public engine::ComponentOf<TMBUIGlobalMenuButton> {
 public:
  using Types = TMBUIGlobalMenuButton_Types;
  static constexpr size_t kTypeCount = 12;

  Types type = Types::Friend;
  // Whether the menu offers the button now: one withheld stays folded away and takes no place.
  bool offered = true;

  void Awake() override;
  // The button of the type last created; none when it is gone.
  static TMBUIGlobalMenuButton* Get(Types type);
  void OnClick() { Click(); }
  // Closes any world-object menu, then tells the features which button it was.
  void Click();

 private:
  static std::array<engine::ObjectRef<TMBUIGlobalMenuButton>, kTypeCount>& _instances();
};

class TMBUIGlobalMenu : public engine::ComponentOf<TMBUIGlobalMenu> {
 public:
  engine::ObjectRef<engine::SceneObject> expandButton, collapseButton;
  std::vector<engine::ObjectRef<engine::SceneObject>> items;
  engine::Vector3 relativePosition{0, 100, 0};
  float duration = 0.1f;

  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Expand();
  void Collapse();
  void ResetMenu();
  void SetExpandedState(bool value);
  bool expanded() const { return expanded_; }
  bool animating() const { return static_cast<bool>(animation_); }

  void Evt_CollapseAll() { Collapse(); }
  void Evt_ButtonClick(TMBUIGlobalMenuButton_Types) { Collapse(); }
  void Evt_WindowOpened(const std::string&) { Collapse(); }

 private:
  void StartAnimation();
  void StopAnimation();
  static bool Offered(const engine::SceneObject* item);
  engine::Routine Animate(bool unfolding);
  std::vector<engine::ObjectRef<engine::ui::CanvasGroup>> fades_;
  engine::RoutineHandle animation_;
  bool expanded_ = false;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
};

// Shows the own-house or the friend-house variant of a HUD part.
class TMBUIGlobalSwitcher : public engine::ComponentOf<TMBUIGlobalSwitcher> {
 public:
  engine::ObjectRef<engine::SceneObject> me, friend_;

  void Awake() override;
  void OnEnable() override { Switch(); }
  void OnDestroy() override;
  void Switch();

 private:
  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
};

// Slides a HUD part away (and fades it) while the player is idle or looks at the whole tree.
class TMBUIGlobalUIDisappear : public engine::ComponentOf<TMBUIGlobalUIDisappear> {
 public:
  engine::Vector3 sourcePosition, targetPosition;
  float appearDuration = 0.1f, disappearDuration = 0.1f;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void Appear();
  void Disappear();
  void Begin(engine::Vector3 position, float alpha, float seconds);
  bool animating() const { return animating_; }
  float Alpha() const;

 private:
  void Step();
  TMBGlobalEventRouter* router_ = nullptr;
  engine::ObjectRef<engine::ui::CanvasGroup> group_;
  engine::Vector3 from_, to_;
  float fromAlpha_ = 1, toAlpha_ = 1, startedAt_ = 0, duration_ = 0;
  bool animating_ = false;
  TMBSubscriptions subscriptions_;
};

// The event, camera and option buttons of the global menu.
class TMBControllerUIOption : public engine::ComponentOf<TMBControllerUIOption> {
 public:
  // The forum page the event button opens.
  static std::string& ForumAddress();

  void Awake() override;
  void OnDestroy() override;
  void Evt_GlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type);
  void OnClickEventAndNotify();
  void OnClickCamera();
  void OnClickOption();

 private:
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
};

// The small "new" marks: on the mail button for unread mail, notices or unopened gifts, on the
// visitor-book button for unread comments, and on the button that unfolds the menu when any carries one.
class TMBControllerUINewBadge : public engine::ComponentOf<TMBControllerUINewBadge> {
 public:
  static constexpr const char* NewBadge = "NewBadge";

  engine::ObjectRef<TMBCatAI> newCat;  // a newborn cat to report; none sets it yet
  bool newBadgeExist = false;

  void Awake() override;
  void OnDestroy() override;

  void CheckNewBadges();
  static void EnableNewBadge(engine::SceneObject* target, bool bEnable);

 private:
  void InitBadgeCheck() { newBadgeExist = false; }
  void NewMailCheck();
  void NewCatBornCheck();
  void NewVisitorBookCheck();
  void NewBadgeExpandButtonCheck();
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
