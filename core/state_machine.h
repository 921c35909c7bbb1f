#pragma once

// The game's global mode flags and the back-button stack.
//
// The back key runs the newest undo action without removing it; the action makes its window, dialog,
// viewer or mode close, and the event that reports the closing pops the entry. A failing action (its
// window is gone) clears the whole stack and still counts as handled.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/forward.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/handle.h"

namespace engine {
class SceneObject;
class Component;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;

class TMBAndroidBackBtnAction {
 public:
  // A callable with an identity: two actions are equal when they name the same object and the same
  // method (the tag), whatever they captured.
  class action {
   public:
    action() = default;
    action(const void* object, const void* method, std::function<void()> call)
        : object_(object), method_(method), call_(std::move(call)) {}
    explicit operator bool() const { return static_cast<bool>(call_); }
    void operator()() const {
      if (call_) call_();
    }
    friend bool operator==(const action& a, const action& b) {
      return a.object_ == b.object_ && a.method_ == b.method_;
    }

   private:
    const void* object_ = nullptr;
    const void* method_ = nullptr;
    std::function<void()> call_;
  };

  explicit TMBAndroidBackBtnAction(action a) : Action(std::move(a)) {}
  void DoAction() const { Action(); }
  bool IsSameAction(const action& a) const { return Action == a; }

  action Action;
};

class TMBGlobalAndroidBackBtnState {
 public:
  void Push(TMBAndroidBackBtnAction entry) { stateStack.push_back(std::move(entry)); }
  // Runs the top action and leaves it in place; false when there is none.
  bool Pop();
  void Remove() {
    if (!stateStack.empty()) stateStack.pop_back();
  }
  void RemoveIf(const TMBAndroidBackBtnAction::action& a) {
    if (!stateStack.empty() && stateStack.back().IsSameAction(a)) stateStack.pop_back();
  }
  void Clear() { stateStack.clear(); }
  bool Empty() const { return stateStack.empty(); }
  size_t Size() const { return stateStack.size(); }

  std::vector<TMBAndroidBackBtnAction> stateStack;  // the back is the top
};

class TMBGlobalStateMachine : public TMBSubscriber {
 public:
  // What the machine asks of layers above the core. The layers install them when they start; until
  // then the machine answers as if there were no tutorial and no camera.
  // the quest context's IsTutorial
  static inline TMBSeam<bool()> isTutorial{"TMBGlobalStateMachine.isTutorial"};
  // On the main camera; unfilled, found there by its type name.
  static engine::Component* CameraControllerByTypeName();
  static inline TMBSeam<engine::Component*()> findCameraController{
      "TMBGlobalStateMachine.findCameraController", &CameraControllerByTypeName};
  // its mode is OverView
  static inline TMBSeam<bool(engine::Component&)> isOverviewMode{"TMBGlobalStateMachine.isOverviewMode"};
  // turn the camera control back on
  static inline TMBSeam<void()> enableCameraControl{"TMBGlobalStateMachine.enableCameraControl"};
  // Still a live scene component; unfilled, any cat named is.
  static inline TMBSeam<bool(const TMBCatAI*)> isLiveCat{"TMBGlobalStateMachine.isLiveCat", true};

  // `controller` finds the scene object "Controller" of the current scene (the binder's Controller).
  TMBGlobalStateMachine(TMBGlobalEventRouter* router, std::function<engine::SceneObject*()> controller);
  TMBGlobalStateMachine(const TMBGlobalStateMachine&) = delete;
  TMBGlobalStateMachine& operator=(const TMBGlobalStateMachine&) = delete;

  void Destroy();

  bool IsFriendSceneShowIcons = true;
  bool IsMetaDataLoaded = false;
  bool IsLoggedIn = false;
  bool IsDeploymentMode = false;
  bool IsEditThemeMode = false;
  bool IsEditTreeMode = false;
  bool IsThemePurchaseMode = false;
  bool IsPurchaseDeployMode = false;
  bool IsPausedByGame = false;
  bool IsUpdatingMap = false;
  TMBGlobalAndroidBackBtnState androidState;
  bool IsSceneLoading = false;
  TMBDeployment_State DeploymentBeginState = TMBDeployment_State::None;

  bool IsTutorialMode() const;
  bool IsOverview() const;

  bool UnDoAction() { return androidState.Pop(); }
  void AddUndoAction(TMBAndroidBackBtnAction::action a) {
    androidState.Push(TMBAndroidBackBtnAction(std::move(a)));
  }
  // What the device-input controller does when the back key goes down.
  void OnBackKey();

  void RegisterBackButtonEvent();
  void UnRegisterBackButtonEvent();

  void DeployDoneAction();
  void ThemePurchaseCancelAction();
  static void MakeGlobalPopupDeactive(engine::SceneObject* popup);
  static void MakeModalWindowDeactive(engine::SceneObject* window);

  // Always-on handlers.
  void Evt_NetworkPacketReceived_Handler(int32_t id);
  void Evt_DeploymentStart_Handler();
  void Evt_DeploymentDone_Handler();
  void Evt_MetaDataLoadingEnded_Handler();
  void Evt_GlobalMenuButtonClick_Handler(TMBUIGlobalMenuButton_Types button);
  void Evt_AllWindowsClose_Handler();
  // Back-button handlers, from the first log-in reply on.
  void Evt_FurnitureSelected_Handler(TMBFurnitureBase* furniture);
  void Evt_CatSelected_Handler(TMBCatAI* cat);
  void Evt_CatOrderStarted_Handler(TMBCatAI* cat);
  void Evt_GlobalDialogActivated_Handler(engine::SceneObject* dialog);
  void Evt_ModalWindowOpened_Handler(engine::SceneObject* window);
  void Evt_ModalWindowClosed_Handler(TMBControllerModalWindow_Types type);
  void Evt_PurchaseDeploymentStarted_Handler(TMBFurnitureBase* furniture);
  void Evt_PurchaseDeploymentEnded_Handler();
  void Evt_ThemeEditStarted_Handler(TMBDeployment_State state);
  void Evt_ThemeEditEnded_Handler();
  void Evt_TreeEditStarted_Handler(TMBDeployment_State state);
  void Evt_TreeEditEnded_Handler();
  void Evt_ShowPictureViewer_Handler(const std::string& userId, int32_t page, bool flag);
  void Evt_SceneLoadingAnimationStarted_Handler();
  void Evt_SceneLoadingAnimationFinished_Handler();
  void Evt_SceneLoadingEnded_Handler();
  void Evt_SkyTouched_Handler();
  void Evt_FurnitureUnSelected_Handler(TMBFurnitureBase* furniture);
  void Evt_GlobalDialogDeactivated_Handler(engine::SceneObject* dialog);
  void Evt_PurchaseDeploymentCanceled_Handler(TMBFurnitureBase* furniture);
  void Evt_ThemePurchaseModeStarted_Handler();
  void Evt_ThemePurchaseModeEnded_Handler();
  void Evt_MiniGameExit_Handler(int64_t cuid);
  void Evt_ClosedPictureViewer_Handler();

  // The window components whose windows get no back-key entry.
  static bool IsExcludedWindow(const engine::SceneObject& window);

 private:
  void PushFire(const void* tag, std::function<void()> fire);
  void DeselectOrDeployDone();

  TMBGlobalEventRouter* _router;
  std::function<engine::SceneObject*()> controller_;
  mutable engine::ObjectRef<engine::Component> _camera;
  TMBSubscriptions subscriptions_;
  // the back button's events, heard from the first log-in on
  TMBSubscriptions backButton_;
  // until the first log-in reply
  TMBSubscriptions firstLogin_;
};

}  // namespace tmb
