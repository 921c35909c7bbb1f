#pragma once

// Quest shortcuts: a code with a few text arguments that takes the player to where a task is done (a
// cat, a piece of furniture, a locked room, a shop's tab, an item, a window) and, when asked, points at
// the exact control or object with an indicator that follows it until the player touches something.
//
// Each code runs one action of a table. The windows the actions lead into are reached through
// `TMBShortCutWindow`, which a window implements for the parts it has (a tab, an item's card, a cat,
// a detail), so a feature's window joins the shortcuts without any change here; a feature whose own
// controller knows better may also put its action in place of a code's (`SetAction`).

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/ui/forward.h"
#include "features/quests/quest_collection.h"
#include "ui/windows/framework/catalog_spotlight.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/tutorial_arrow.h"

namespace engine {
class Camera;
class SceneObject;
class Transform;
}  // namespace engine

namespace tmb {

class TMBUIShortCutIndicator;

// What a window the shortcuts open offers them. Every part is optional: the defaults say "not here",
// and the shortcut then does less (no tab change, no card, no indicator).
class TMBShortCutWindow {
 public:
  virtual ~TMBShortCutWindow() = default;
  // Selects a tab and sub-tab; false when the window has no such tab.
  virtual bool SelectShortcutTab(int tab, int subTab) {
    (void)tab;
    (void)subTab;
    return false;
  }
  // Selects the cat the window shows its goods on (the beauty shop).
  virtual void SelectShortcutCat(int32_t catId) { (void)catId; }
  // Brings the card or row of an item (or a lucky box) into view and gives it; none when the window
  // has none. With `highlight` the window marks it itself.
  virtual engine::SceneObject* LocateShortcutItem(int32_t id, bool highlight) {
    (void)id;
    (void)highlight;
    return nullptr;
  }
  // Opens the detail of an entry (a lucky box); `onClose` runs when the detail closes. False when the
  // window has no such entry.
  virtual bool OpenShortcutDetail(int32_t id, std::function<void()> onClose) {
    (void)id;
    (void)onClose;
    return false;
  }
  // Keeps an indicator on a located entry while the window's list changes.
  virtual void TrackShortcutIndicator(TMBUIShortCutIndicator* indicator) { (void)indicator; }
};

class TMBUIShortCutIndicator : public engine::ComponentOf<TMBUIShortCutIndicator> {
 public:
  static constexpr const char* PointerName = "Pointer";

  engine::ObjectRef<engine::SceneObject> localPosition;  // the pointer part
  engine::Vector3 TargetOffset;
  engine::ObjectRef<engine::Camera> _uiCamera;
  bool targetsOverlay = false;
  bool _isUIObject = false;

  void Awake() override;
  void OnDestroy() override;
  void LateUpdate() override;

  engine::SceneObject* target() const { return _target.get(); }
  void set_target(engine::SceneObject* value);
  void SetLocalPosition(float x, float y, float z);
  // Closes through the open-close animation, which destroys it.
  void Close();
  bool Closing() const { return closing_; }

 private:
  void OnObjectTouched(engine::SceneObject* object, engine::TouchPhase phase);
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& args);
  void OnCatFloorChangeStart(TMBCatAI* cat);
  void OnCatFloorChangeEnd(TMBCatAI* cat);
  bool TargetsCat(const TMBCatAI* cat) const;

  engine::ObjectRef<engine::SceneObject> _target;
  bool closing_ = false;
  TMBSubscriptions subscriptions_;
};

class TMBUIShortCut : public engine::ComponentOf<TMBUIShortCut> {
 public:
  using Types = TMBShortCut::Types;
  using OptionType = TMBShortCut::OptionType;
  // One shortcut as its action reads it.
  struct Request {
    Types type = Types::None;
    std::vector<std::string> args;
    std::vector<OptionType> options;
    bool indicator = false;  // the options hold Indicator
    // The argument at `index` as a whole 32-bit number; none when it is missing or does not parse.
    std::optional<int32_t> Arg(size_t index) const;
  };
  using Action = std::function<void(TMBUIShortCut& shortcut, const Request& request)>;

  static constexpr const char* IndicatorTemplatePath = "Prefabs/UI/KilnUI/ShortCutIndicator";
  static constexpr int32_t BeautyShopFlag = 66;  // FLAG_CODE_OPEN_BEAUTYSHOP
  static constexpr const char* AchievementIconId = "AchievementDefault";

  // The scene's shortcut; none while no scene has one.
  static TMBUIShortCut* instance() { return _instance.get(); }
  // Puts a feature's action in place of a code's (none restores the built one).
  static void SetAction(Types type, Action action);

  std::string indicatorTemplate = IndicatorTemplatePath;
  std::map<Types, engine::Vector3> _indicatorRelativePositions;

  TMBUIShortCut();
  void Awake() override;
  void OnDestroy() override;

  // Every form ends in the full one; a form without options asks for an indicator.
  void Execute(const TMBShortCut& shortcut);
  void Execute(Types type);
  void Execute(Types type, const std::string& arg);
  void Execute(Types type, const std::string& arg, OptionType option);
  void Execute(Types type, const std::string& arg, const std::vector<OptionType>& options);
  void Execute(Types type, const std::vector<std::string>& args);
  void Execute(Types type, const std::vector<std::string>& args, OptionType option);
  void Execute(Types type, OptionType option);
  void Execute(Types type, const std::vector<OptionType>& options);
  void Execute(Types type, const std::vector<std::string>& args, const std::vector<OptionType>& options);

  // ---- what the actions use ----
  TMBUIShortCutIndicator* _createIndicator(engine::SceneObject* target, Types code, engine::Vector3 offset);
  // The camera's focus on a world object.
  static void Focus(engine::SceneObject* target, bool zoom);
  // Opens a full-screen window and gives its object; none when it did not open.
  static engine::SceneObject* OpenFullScreen(TMBControllerFullScreenWindow::Types type);
  // What the window offers the shortcuts; none for a window without it.
  static TMBShortCutWindow* ShortcutWindow(engine::SceneObject* window);
  // (0, top of the control's rectangle, 0): the rectangle's lower edge plus its height.
  static engine::Vector3 TopOffset(engine::SceneObject* control);
  // A placed cat of the player with that cat id; none otherwise.
  static TMBCatAI* PlacedCat(int32_t catId);
  // Sends a message to the scene's controllers object.
  static void SendToControllers(const std::string& message);

  const std::vector<engine::ObjectRef<TMBUIShortCutIndicator>>& Indicators() const { return indicators_; }

 private:
  engine::Routine LocateAchievementIcon(bool indicator);
  engine::Routine LocateAchievementEntry(int32_t group, engine::ObjectRef<engine::SceneObject> window,
                                         bool indicator);
  // The actions by code, in groups: what stands in the house, the shops, the player's own windows,
  // and the codes that choose between two others.
  void InstallActions();
  void InstallHouseActions();
  void InstallShopActions();
  void InstallWindowActions();
  void InstallChoiceActions();

  std::map<Types, Action> actions_;
  std::vector<engine::ObjectRef<TMBUIShortCutIndicator>> indicators_;
  static inline engine::ObjectRef<TMBUIShortCut> _instance;
  static std::map<Types, Action>& overrides();
};

// The house scene's shortcut, under the interface root, and the quest screens' buttons that use it.
void InstallQuestShortcuts();

}  // namespace tmb
