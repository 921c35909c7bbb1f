/*
 * Keeps the list of enabled windows and carries a window from opening to closing. A close can span
 * several frames: OnClickClose starts the close clip, the animation's Update waits for it to stop,
 * then sends OnClose and destroys or disables the object as configured. The OnDisable that follows
 * takes the window off the list, and a modal window also tells its caller. The popup base stands
 * apart and shows or hides its object at once.
 */
#include "ui/windows/framework/window_base.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/application.h"
#include "engine/media/animation.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "world/house/camera_controller.h"

namespace tmb {

namespace {

// A modal popup holds the world camera's touches while it shows.
void SetCameraControl(bool on) {
  engine::Runtime* rt = engine::Runtime::Current();
  if (TMBControllerCamera* camera = rt ? rt->FindObjectOfType<TMBControllerCamera>() : nullptr)
    camera->SetIsProcessInput(on);
}

}  // namespace

// ---- TMBUIWindowBase ----

TMBUIWindowBase::TMBUIWindowBase() = default;
// A copy starts inactive and takes only the identifier from this class's fields; it enters the
// list through its own OnEnable.
TMBUIWindowBase::TMBUIWindowBase(const TMBUIWindowBase& o)
    : engine::Component(o), _active(false), _identifier(o._identifier) {}

std::vector<TMBUIWindowBase*>& TMBUIWindowBase::_list() {
  static std::vector<TMBUIWindowBase*> windows;
  return windows;
}

void TMBUIWindowBase::OnEnable() {
  _active = true;
  _list().push_back(this);
  // Fired after the push, so a listener that reads list() finds this window in it.
  if (TMBGlobalEventRouter* router = GlobalRouter()) router->evt_WindowOpened.Fire(_identifier);
}

void TMBUIWindowBase::RemoveFromList() {
  auto& l = _list();
  // Takes out one entry only, so one disable undoes one enable.
  auto it = std::find(l.begin(), l.end(), this);
  if (it != l.end()) l.erase(it);
}

void TMBUIWindowBase::OnDisable() {
  RemoveFromList();
  _active = false;
}

void TMBUIWindowBase::OnDestroy() {
  // A window enabled twice sits twice in the list; none of its entries may outlive it.
  auto& l = _list();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void TMBUIWindowBase::OnClickClose() {
  // The window counts as inactive from the click on, yet it stays in the list until it is disabled
  // or destroyed.
  _active = false;
  TMBUIOpenCloseAnimation::Close(&object());
}

// ---- TMBUIModalWindowBase ----

void TMBUIModalWindowBase::Awake() {
  _router = GlobalRouter();
  if (_router) {
    subscriptions_.On(_router->evt_AllWindowsClose, this, &TMBUIModalWindowBase::Evt_AllWindowsClose_Handler);
  }
}

void TMBUIModalWindowBase::Set(const TMBWindowData&, engine::SceneObject* caller) {
  _caller = caller;
}

void TMBUIModalWindowBase::OnDisable() {
  // The base goes first, so the list entry is already removed when the caller handles
  // OnWindowClose.
  TMBUIWindowBase::OnDisable();
  if (engine::SceneObject* c = _caller.get()) c->SendMessage("OnWindowClose", &object());
}

void TMBUIModalWindowBase::OnDestroy() {
  TMBUIWindowBase::OnDestroy();
  subscriptions_.Clear();
}

void TMBUIModalWindowBase::Evt_AllWindowsClose_Handler() {
  OnClickClose();
}

// ---- TMBUIOpenCloseAnimation ----

void TMBUIOpenCloseAnimation::Open(engine::SceneObject* target) {
  if (!target) return;
  target->SetActive(true);
  target->SendMessage("OnOpen");
}

void TMBUIOpenCloseAnimation::Close(engine::SceneObject* target) {
  if (!target) return;
  // Closing depends on this component: on an object without one, the call does nothing.
  for (TMBUIOpenCloseAnimation* c : target->GetComponents<TMBUIOpenCloseAnimation>()) c->CloseStep();
}

void TMBUIOpenCloseAnimation::Awake() {
  // A target assigned beforehand is kept.
  if (!target) target = object().GetComponentInChildren<engine::Animation>(true);
}

void TMBUIOpenCloseAnimation::OnEnable() {
  engine::Animation* anim = target.get();
  if (!openClipName.empty() && anim && anim->HasClip(openClipName)) anim->Play(openClipName);
  _closed = false;
}

void TMBUIOpenCloseAnimation::CloseStep() {
  engine::Animation* anim = target.get();
  // The flag keeps a second close request from restarting a clip that is already running.
  if (!closeClipName.empty() && anim && anim->HasClip(closeClipName) && !_closed) anim->Play(closeClipName);
  _closed = true;
}

void TMBUIOpenCloseAnimation::Update() {
  if (!_closed) return;
  engine::Animation* anim = target.get();
  // A clip that is unnamed or missing counts as finished, so the close then completes at the next
  // Update.
  if (!closeClipName.empty() && anim && anim->IsPlaying(closeClipName)) return;
  // Cleared before the message goes out, so one close request gives one OnClose, and an object
  // that is merely disabled can be closed again later.
  _closed = false;
  object().SendMessage("OnClose", &object());
  switch (closeEvent) {
    case CloseEvent::DestroyAfterClose:
      object().Destroy();
      if (TMBGlobalEventRouter* router = GlobalRouter()) router->evt_RequireUnloadUnusedAssets.Fire();
      break;
    case CloseEvent::DisableAfterClose:
      object().SetActive(false);
      break;
    case CloseEvent::None:
      break;
  }
}

// ---- TMBUIPopupBase ----

void TMBUIPopupBase::MakeVisible() {
  transform().set_local_position(visiblePosition());
  object().SetActive(true);
  MakeModal();
  if (closure)
    if (TMBGlobalEventRouter* router = GlobalRouter()) router->evt_PopupActivated.Fire(&object(), closure);
}

void TMBUIPopupBase::MakeInVisible() {
  // Tested before the object is switched off below, so hiding a popup that is already hidden
  // announces nothing.
  if (object().active_self() && closure)
    if (TMBGlobalEventRouter* router = GlobalRouter()) router->evt_PopupDeactivated.Fire(&object());
  MakeModeless();
  object().SetActive(false);
}

void TMBUIPopupBase::MakeModal() {
  auto* box = GetComponent<engine::BoxCollider>();
  if (!box) box = object().AddComponent<engine::BoxCollider>();
  // Twice the screen each way: a 1920 by 1080 screen gives a box of 3840 by 2160 by 1.
  if (box)
    box->set_size(
        {2.0f * engine::Application::ScreenWidth(), 2.0f * engine::Application::ScreenHeight(), 1.0f});
  SetCameraControl(false);
}

void TMBUIPopupBase::MakeModeless() {
  if (auto* box = GetComponent<engine::BoxCollider>()) runtime().DestroyImmediate(box);
  SetCameraControl(true);
}

}  // namespace tmb
