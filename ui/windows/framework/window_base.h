#pragma once

// The bases every window of the game derives from: the window list and its opening announcement, the
// modal window's hand-over and close report, the open/close clip player, and the simple popup that
// blocks the world with a full-screen collider.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/ok_procedure.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"
#include "ui/windows/framework/window_services.h"

namespace engine {
class Animation;
}

namespace tmb {

class TMBGlobalEventRouter;

class TMBPopupClosure {
 public:
  using Closure = std::function<void()>;
  TMBPopupClosure() = default;
  explicit TMBPopupClosure(Closure c) : closure(std::move(c)) {}
  void Call() const {
    if (closure) closure();
  }
  Closure closure;
};

// The values a window receives in Set: anything the opener hands over.
using TMBWindowData = std::vector<std::any>;

class TMBUIWindowBase : public engine::Component {
 public:
  TMBUIWindowBase();
  TMBUIWindowBase(const TMBUIWindowBase& o);

  bool Active() const { return _active; }
  const std::string& Identifier() const { return _identifier; }
  // The enabled windows in the order they were enabled.
  static const std::vector<TMBUIWindowBase*>& list() { return _list(); }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  virtual void OnClickClose();

 protected:
  bool _active = false;
  std::string _identifier = "Unknown";

 private:
  static std::vector<TMBUIWindowBase*>& _list();
  void RemoveFromList();
};

class TMBUIModalWindowBase : public TMBUIWindowBase {
 public:
  struct ButtonInfo {
    std::string buttonText;
    std::string functionName;
  };

  TMBUIModalWindowBase() = default;
  TMBUIModalWindowBase(const TMBUIModalWindowBase& o) = default;

  void Awake() override;
  virtual void Set(const TMBWindowData& datas, engine::SceneObject* caller);
  virtual void SetContentLoadCallBack(std::function<void()> onLoaded) { _onLoaded = std::move(onLoaded); }
  void OnDisable() override;
  void OnDestroy() override;

  TMBGlobalEventRouter* WindowRouter() const { return _router; }
  engine::SceneObject* caller() const { return _caller.get(); }
  // The content-loaded callback the queue handed over (windows with openAfterContentLoading call it).
  const std::function<void()>& ContentLoaded() const { return _onLoaded; }

  // Authored on the window's template.
  engine::Vector2 dimension{400, 300};
  std::string title;
  bool showTopCloseButton = true;
  std::vector<ButtonInfo> buttons;
  bool showBackgroundPlane = true;
  std::string content;  // resource path of the extra content template
  bool openAfterContentLoading = false;
  std::string templatePath;

 protected:
  void Evt_AllWindowsClose_Handler();

  std::function<void()> _onLoaded;
  engine::ObjectRef<engine::SceneObject> _caller;
  TMBGlobalEventRouter* _router = nullptr;

 private:
  TMBSubscriptions subscriptions_;
};

class TMBUIOpenCloseAnimation : public engine::ComponentOf<TMBUIOpenCloseAnimation> {
 public:
  enum class CloseEvent : int32_t { None = 0, DisableAfterClose = 1, DestroyAfterClose = 2 };

  static void Open(engine::SceneObject* target);
  static void Close(engine::SceneObject* target);

  void Awake() override;
  void Start() override { _closed = false; }
  void OnEnable() override;
  void Update() override;
  void CloseStep();
  bool closed() const { return _closed; }

  engine::ObjectRef<engine::Animation> target;
  std::string openClipName;
  std::string closeClipName;
  CloseEvent closeEvent = CloseEvent::None;

 private:
  bool _closed = false;
};

class TMBUIPopupBase : public engine::ComponentOf<TMBUIPopupBase> {
 public:
  std::shared_ptr<TMBPopupClosure> closure;
  virtual engine::Vector3 visiblePosition() const { return _visiblePosition; }

  void Awake() override { MakeInVisible(); }
  virtual void MakeVisible();
  virtual void MakeInVisible();
  virtual void ShowPopup() {}

  engine::Vector3 _visiblePosition{0, 0, -60};

 private:
  void MakeModal();
  void MakeModeless();
};

}  // namespace tmb
