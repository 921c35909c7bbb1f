/*
 * Opens full-screen windows by type, keeps the open ones in a stack and hides the house behind
 * them. Open finds or makes a window, pushes its entry, sets the controller as owner and starts
 * the opening animation. Closing runs through the window: it gets OnClickClose, switches itself
 * off, and its OnDisable reports to the owner, which removes the entry and fires the deactivated
 * event. Close itself never touches the stack, so a window needs its owner set before it can
 * report.
 */
#include "ui/windows/framework/full_screen_window.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "ui/windows/framework/window_types.h"
#include "world/house/camera_controller.h"

namespace tmb {

using engine::SceneObject;

namespace {
// Whether the house is drawn behind a full-screen window.
void SetWorldVisible(bool visible) {
  engine::Runtime* rt = engine::Runtime::Current();
  TMBControllerCamera* camera = rt ? rt->FindObjectOfType<TMBControllerCamera>() : nullptr;
  if (!camera) return;
  if (visible)
    camera->SetCullingMaskDefault();
  else
    camera->SetCullingMaskNothing();
}
}  // namespace

// ---- TMBUIFullScreenWindowBase ----

TMBUIFullScreenWindowBase::TMBUIFullScreenWindowBase() {
  AnswerMessage("OnClickClose", &TMBUIFullScreenWindowBase::OnClickClose);
  AnswerMessage("OnEnable", &TMBUIFullScreenWindowBase::OnEnable);
}

// The owner is left out of the copy: a copied window reports its closing to nobody until SetOwner
// is called on it.
TMBUIFullScreenWindowBase::TMBUIFullScreenWindowBase(const TMBUIFullScreenWindowBase& o)
    : TMBUIWindowBase(o),
      title(o.title),
      titleIconSpriteName(o.titleIconSpriteName),
      backgroundFrameSpriteName(o.backgroundFrameSpriteName),
      showTopCloseButton(o.showTopCloseButton),
      buttons(o.buttons) {}

void TMBUIFullScreenWindowBase::OnEnable() {
  // Re-sent by the controller when the open window is opened again: it refreshes, but stays listed once.
  const auto& l = list();
  if (std::find(l.begin(), l.end(), this) == l.end()) {
    TMBUIWindowBase::OnEnable();
  } else if (TMBGlobalEventRouter* r = GlobalRouter()) {
    r->evt_WindowOpened.Fire(_identifier);
  }
  // Done on both ways, so refreshing a window that is already open hides the house again too.
  SetWorldVisible(false);
}

void TMBUIFullScreenWindowBase::OnDisable() {
  TMBUIWindowBase::OnDisable();
  if (SceneObject* owner = _caller.get()) {
    // The order matters to the controller: the first message takes the window off the stack and
    // the second fires the deactivated event, so a listener asking for the active window then gets
    // the one beneath.
    owner->SendMessage("OnWindowClose", &object());
    owner->SendMessage("OnWindowClosed", &object());
  }
}

// Shows the house again, switches the window off and destroys it unless DestroyOnClose keeps it.
// The report to the owner is left to OnDisable, so it does not depend on the window having been
// closed by this message.
void TMBUIFullScreenWindowBase::OnClickClose() {
  SetWorldVisible(true);
  object().SetActive(false);
  if (DestroyOnClose()) object().Destroy();
}

// ---- TMBControllerFullScreenWindow ----

TMBControllerFullScreenWindow::TMBControllerFullScreenWindow() {
  AnswerMessage("OnWindowClose", &TMBControllerFullScreenWindow::OnWindowClose);
  AnswerMessage("OnWindowClosed", &TMBControllerFullScreenWindow::OnWindowClosed);
}

TMBControllerFullScreenWindow::TMBControllerFullScreenWindow(const TMBControllerFullScreenWindow& o)
    : engine::ComponentOf<TMBControllerFullScreenWindow>(o), windowProps(o.windowProps) {}

std::vector<TMBControllerFullScreenWindow::WindowProperty>
TMBControllerFullScreenWindow::StandardWindowProps() {
  std::vector<WindowProperty> props;
  // One entry for each value from 0 to U2UGift (16), 17 in all, so that a type's number is also
  // its index in the table. Open and IsRegistered rely on this, and a type added after U2UGift
  // needs this bound moved. An entry whose path stays empty has no window.
  for (int i = 0; i <= static_cast<int>(Types::U2UGift); ++i)
    props.push_back({static_cast<Types>(i), InstantiateTypes::Dynamic, ""});
  props[static_cast<size_t>(Types::FriendList)].templatePath = "UI/FullScreen/FriendList";
  props[static_cast<size_t>(Types::InteriorShop)].templatePath = "UI/FullScreen/InteriorShop";
  props[static_cast<size_t>(Types::BeautyShop)].templatePath = "UI/FullScreen/BeautyShop";
  props[static_cast<size_t>(Types::Inventory)].templatePath = "UI/FullScreen/Inventory";
  props[static_cast<size_t>(Types::ExchangeCenter)].templatePath = "UI/FullScreen/ExchangeCenter";
  props[static_cast<size_t>(Types::CatCollection)].templatePath = "UI/FullScreen/CatCollection";
  props[static_cast<size_t>(Types::FriendSelection)].templatePath = "UI/FullScreen/FriendSelection";
  props[static_cast<size_t>(Types::LuckyBox)].templatePath = "UI/FullScreen/LuckyBox";
  props[static_cast<size_t>(Types::MailBox)].templatePath = "UI/FullScreen/MailBox";
  props[static_cast<size_t>(Types::VisitorBook)].templatePath = "UI/FullScreen/VisitorBook";
  props[static_cast<size_t>(Types::U2UGift)].templatePath = "UI/FullScreen/U2UGift";
  props[static_cast<size_t>(Types::Achievement)].templatePath = "UI/FullScreen/Achievement";
  props[static_cast<size_t>(Types::BistroMenu)].templatePath = "UI/FullScreen/BistroMenu";
  props[static_cast<size_t>(Types::BistroOrder)].templatePath = "UI/FullScreen/BistroOrder";
  props[static_cast<size_t>(Types::VisitBistroOrder)].templatePath = "UI/FullScreen/VisitBistroOrder";
  // The product list is made once and kept: each farm slot's touch shows another farm in it.
  props[static_cast<size_t>(Types::ProductList)] = {Types::ProductList, InstantiateTypes::Static,
                                                    "UI/FullScreen/ProductList"};
  // The hobby window is made once and kept: each opening shows another cat in it.
  props[static_cast<size_t>(Types::CatHobby)] = {Types::CatHobby, InstantiateTypes::Static,
                                                 "UI/FullScreen/CatHobby"};
  return props;
}

void TMBControllerFullScreenWindow::Awake() {
  _instance = this;
  if (TMBGlobalEventRouter* r = GlobalRouter()) {
    // The world's requests for the windows it shows (the dress-up screen comes with the cat screens).
    using C = TMBControllerFullScreenWindow;
    subscriptions_.On(r->evt_AllWindowsClose, this, &C::Evt_AllWindowsClose)
        .On(r->evt_CatHobbyWindowRequested, this, &C::Evt_CatHobbyWindowRequested)
        .On(r->evt_CatCollectionWindowRequested, this, &C::Evt_CatCollectionWindowRequested)
        .On(r->evt_VisitorBookWindowRequested, this, &C::Evt_VisitorBookWindowRequested)
        .On(r->evt_FullScreenWindowCloseRequested, this, &C::Evt_FullScreenWindowCloseRequested);
  }
}

void TMBControllerFullScreenWindow::OnDestroy() {
  subscriptions_.Clear();
  // Cleared only while it still names this controller, since another one may have set it in its
  // own Awake.
  if (_instance.get() == this) _instance.reset();
}

// Makes the Static windows ahead of time and leaves them hidden under the controller. A missing
// template is only logged here; Open then finds no made window and tries the same path again.
void TMBControllerFullScreenWindow::Start() {
  for (const WindowProperty& p : windowProps) {
    if (p.instType != InstantiateTypes::Static || p.templatePath.empty()) continue;
    SceneObject* window = engine::ObjectTemplate::Instantiate(p.templatePath);
    if (!window) {
      engine::Log::Warning("Full-screen window template missing: " + p.templatePath);
      continue;
    }
    _instances[p.type] = window;
    window->SetActive(false);
    window->SetParent(&object(), false);
  }
}

// The pointer is into the stack's vector, so it holds only until the next push or erase; null
// means that nothing is open.
const TMBControllerFullScreenWindow::RuntimeInfo* TMBControllerFullScreenWindow::ActiveWindowInfo() const {
  return _activeWindowInfos.empty() ? nullptr : &_activeWindowInfos.back();
}

SceneObject* TMBControllerFullScreenWindow::ActiveWindow() const {
  const RuntimeInfo* info = ActiveWindowInfo();
  return info ? info->windowObject.get() : nullptr;
}

void TMBControllerFullScreenWindow::FireActivated() {
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_GlobalDialogActivated.Fire(ActiveWindow());
}

// The entry and the owner are set before the animation starts, so the window can be found as
// active and can report its closing whatever the opening sets off.
void TMBControllerFullScreenWindow::PushAndOpen(Types type, SceneObject* window) {
  _activeWindowInfos.push_back({type, window});
  if (auto* base = window->GetComponent<TMBUIFullScreenWindowBase>()) base->SetOwner(&object());
  TMBUIOpenCloseAnimation::Open(window);
}

bool TMBControllerFullScreenWindow::IsRegistered(Types type) const {
  auto pre = _instances.find(type);
  if (pre != _instances.end() && pre->second) return true;
  const auto index = static_cast<size_t>(type);
  // A negative type turns into a huge index and fails the range check, as one beyond the table
  // does. Loading the template shows that it exists without making a window.
  return index < windowProps.size() && !windowProps[index].templatePath.empty() &&
         engine::Resources::Load<engine::ObjectTemplate>(windowProps[index].templatePath);
}

bool TMBControllerFullScreenWindow::Open(Types type) {
  auto pre = _instances.find(type);
  // A made window that has since been destroyed no longer counts, and the code below makes a new
  // one from the table's path.
  if (pre != _instances.end() && pre->second) {
    PushAndOpen(type, pre->second.get());
    FireActivated();
    return true;
  }
  auto index = static_cast<size_t>(type);
  if (index >= windowProps.size() || windowProps[index].templatePath.empty()) {
    engine::Log::Error("Full-screen window opening for type " + std::to_string(static_cast<int32_t>(type)) +
                       " (" + TMBWindowTypeName(type) + "), which has no window registered");
    return false;
  }
  const WindowProperty& prop = windowProps[index];

  // An open window is not made twice: its entry moves to the top and the window is told to
  // refresh. With MailBox below Inventory, opening MailBox leaves Inventory, MailBox.
  for (auto it = _activeWindowInfos.begin(); it != _activeWindowInfos.end(); ++it) {
    if (it->type != type) continue;
    RuntimeInfo info = *it;
    _activeWindowInfos.erase(it);
    _activeWindowInfos.push_back(info);
    if (SceneObject* w = ActiveWindow()) w->SendMessage("OnEnable");
    FireActivated();
    return true;
  }

  SceneObject* window = nullptr;
  if (type == Types::CatCollection && collectionWindow) {
    window = collectionWindow.get();
    // The kept window is already a child, so the last place is child_count() - 1: with 4 children,
    // index 3.
    window->SetSiblingIndex(window->parent() ? window->parent()->child_count() - 1 : 0);
  } else {
    window = engine::ObjectTemplate::Instantiate(prop.templatePath);
    if (!window) {
      engine::Log::Error("Full-screen window template missing: " + prop.templatePath);
      return false;
    }
    window->SetActive(true);
    window->SetParent(&object(), false);
    if (auto* anim = window->GetComponent<TMBUIOpenCloseAnimation>())
      anim->closeEvent = TMBUIOpenCloseAnimation::CloseEvent::DestroyAfterClose;
    // Off again until PushAndOpen; no owner is set yet, so this switch-off is not reported as a
    // closing.
    window->SetActive(false);
    if (type == Types::CatCollection) collectionWindow = window;
  }
  PushAndOpen(type, window);
  FireActivated();
  return true;
}

void TMBControllerFullScreenWindow::Close() {
  if (SceneObject* w = ActiveWindow()) w->SendMessage("OnClickClose");
}

bool TMBControllerFullScreenWindow::Close(Types type) {
  const RuntimeInfo* info = ActiveWindowInfo();
  // Only the top window can be closed by type: with Inventory below MailBox,
  // Close(Types::Inventory) returns false and changes nothing.
  if (!info || info->type != type || !info->windowObject) return false;
  // The message can take the entry off the stack, so info must not be read after it.
  info->windowObject->SendMessage("OnClickClose");
  return true;
}

void TMBControllerFullScreenWindow::CloseAll() {
  // A copy is walked because a window's report erases from the stack while the loop runs.
  std::vector<RuntimeInfo> copy = _activeWindowInfos;
  for (const RuntimeInfo& info : copy)
    if (SceneObject* w = info.windowObject.get()) w->SendMessage("OnClickClose");
  // Entries whose window went without reporting (destroyed from outside) must not linger.
  std::erase_if(_activeWindowInfos, [](const RuntimeInfo& i) { return !i.windowObject; });
  // The kept collection window may be off the stack by now, so it is let go separately, and only
  // when it is not still active.
  if (collectionWindow && !collectionWindow->active_self()) {
    collectionWindow->Destroy();
    collectionWindow.reset();
  }
}

void TMBControllerFullScreenWindow::OnWindowClose(SceneObject* window) {
  for (auto it = _activeWindowInfos.begin(); it != _activeWindowInfos.end(); ++it) {
    if (it->windowObject.get() == window) {
      // The erase ends the iterator's validity, hence the return at once; a window not on the
      // stack is ignored.
      _activeWindowInfos.erase(it);
      return;
    }
  }
}

void TMBControllerFullScreenWindow::OnWindowClosed(SceneObject* window) {
  if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_GlobalDialogDeactivated.Fire(window);
}

}  // namespace tmb
