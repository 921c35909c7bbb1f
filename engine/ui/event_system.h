#pragma once

// Pointer events. One event system per scene keeps the current selection and, once a frame (a hook in
// the runtime's pre-update phase, after input is read), lays out the canvases, ray casts every pointer
// through every ray caster (topmost first) and sends the events:
//   enter / exit         as the topmost hit under a pointer changes (to the handlers up the tree)
//   down                 on press, to the first handler from the hit upward; also selects it
//   potential drag       on press, to the drag handler found from the hit upward
//   up, click            on release; click only when released over the object that took the down
//   begin drag / drag    once the pointer moved beyond the drag threshold (pixels) from the press
//   end drag             on release of a dragging pointer
//   scroll               the wheel, to the handler under the mouse
// Touches have pointer ids of their finger; the mouse has -1 (left), -2 (right), -3 (middle).

#include <functional>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace engine {
class Runtime;
}

namespace engine::ui {

class EventSystem;
class BaseRaycaster;

enum class RaycasterKind { kGraphic, kPhysics };

struct RaycastResult {
  SceneObject* object = nullptr;
  BaseRaycaster* module = nullptr;
  RaycasterKind kind = RaycasterKind::kGraphic;
  float distance = 0;
  int index = 0;  // position in its ray caster's own list
  int depth = 0;  // draw order within the canvas (higher is drawn later, on top)
  int sorting_order = 0;
  Vector3 world_position;
  Vector2 screen_position;
  bool valid() const { return object != nullptr && module != nullptr; }
};

enum class InputButton { kLeft, kRight, kMiddle };

class BaseEventData {
 public:
  explicit BaseEventData(EventSystem* system = nullptr) : event_system_(system) {}
  virtual ~BaseEventData() = default;
  EventSystem* event_system() const { return event_system_; }
  bool used() const { return used_; }
  void Use() { used_ = true; }
  void Reset() { used_ = false; }

 private:
  EventSystem* event_system_;
  bool used_ = false;
};

class PointerEventData : public BaseEventData {
 public:
  using BaseEventData::BaseEventData;
  int pointer_id = -1;
  InputButton button = InputButton::kLeft;
  Vector2 position;
  Vector2 delta;
  Vector2 press_position;
  Vector2 scroll_delta;
  ObjectRef<SceneObject> pointer_enter;
  ObjectRef<SceneObject> pointer_press;      // the handler that took the down
  ObjectRef<SceneObject> raw_pointer_press;  // what was hit at the down
  ObjectRef<SceneObject> pointer_drag;
  ObjectRef<SceneObject> pointer_click;
  RaycastResult pointer_current_raycast;
  RaycastResult pointer_press_raycast;
  std::vector<ObjectRef<SceneObject>> hovered;
  bool eligible_for_click = false;
  bool dragging = false;
  bool use_drag_threshold = true;
  int click_count = 0;
  float click_time = 0;
  Camera* press_event_camera() const;
  bool IsPointerMoving() const { return delta.SqrMagnitude() > 0; }
};

// ---- handlers: components implement these to receive events ----
class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler {
 public:
  virtual ~IDropHandler() = default;
  virtual void OnDrop(PointerEventData& e) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};
class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect(BaseEventData& e) = 0;
};
class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect(BaseEventData& e) = 0;
};
class IUpdateSelectedHandler {
 public:
  virtual ~IUpdateSelectedHandler() = default;
  virtual void OnUpdateSelected(BaseEventData& e) = 0;
};
class ISubmitHandler {
 public:
  virtual ~ISubmitHandler() = default;
  virtual void OnSubmit(BaseEventData& e) = 0;
};
class ICancelHandler {
 public:
  virtual ~ICancelHandler() = default;
  virtual void OnCancel(BaseEventData& e) = 0;
};

struct ExecuteEvents {
  // Calls `fn` on every active-and-enabled component of `target` that implements H. Whether any did.
  template <typename H, typename D>
  static bool Execute(SceneObject* target, D& data, void (H::*fn)(D&)) {
    if (!target || !target->alive()) return false;
    std::vector<ObjectRef<Component>> handlers;
    for (auto& c : target->components())
      if (c->is_active_and_enabled() && ComponentCast<H>(c.get())) handlers.emplace_back(c.get());
    for (auto& ref : handlers) {
      Component* c = ref.get();
      if (!c || !c->is_active_and_enabled()) continue;
      (dynamic_cast<H*>(c)->*fn)(data);
    }
    return !handlers.empty();
  }
  template <typename H>
  static bool CanHandle(const SceneObject* object) {
    if (!object) return false;
    for (auto& c : object->components())
      if (c->is_active_and_enabled() && ComponentCast<H>(c.get())) return true;
    return false;
  }
  // The first object from `from` upward with a handler of H, or null.
  template <typename H>
  static SceneObject* GetEventHandler(SceneObject* from) {
    for (SceneObject* o = from; o; o = o->parent())
      if (CanHandle<H>(o)) return o;
    return nullptr;
  }
  // Sends to the first handler from `root` upward; returns that object or null.
  template <typename H, typename D>
  static SceneObject* ExecuteHierarchy(SceneObject* root, D& data, void (H::*fn)(D&)) {
    SceneObject* h = GetEventHandler<H>(root);
    if (h) Execute<H>(h, data, fn);
    return h;
  }
};

// Answers "what is under this screen point" for one canvas or camera.
class BaseRaycaster : public Component {
 public:
  virtual void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) = 0;
  virtual RaycasterKind kind() const = 0;
  virtual Camera* event_camera() const = 0;
  // Higher first across ray casters: overlay canvases by sorting order, everything else below them.
  virtual int sort_order_priority() const { return std::numeric_limits<int>::min(); }
  virtual uint64_t render_order_priority() const { return 0; }

  void OnEnable() override;
  void OnDisable() override;
  static std::vector<BaseRaycaster*> All(Runtime& runtime);
};

// Hits the graphics of the canvas on its object (those of nested canvases are theirs to hit).
class GraphicRaycaster : public ComponentOf<GraphicRaycaster, BaseRaycaster> {
 public:
  bool ignore_reversed_graphics() const { return ignore_reversed_; }
  void set_ignore_reversed_graphics(bool i) { ignore_reversed_ = i; }
  void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) override;
  RaycasterKind kind() const override { return RaycasterKind::kGraphic; }
  Camera* event_camera() const override;
  int sort_order_priority() const override;
  uint64_t render_order_priority() const override;

 private:
  bool ignore_reversed_ = true;
};

// Hits colliders seen by the camera on its object.
class PhysicsRaycaster : public ComponentOf<PhysicsRaycaster, BaseRaycaster> {
 public:
  uint32_t event_mask() const { return mask_; }
  void set_event_mask(uint32_t m) { mask_ = m; }
  void Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) override;
  RaycasterKind kind() const override { return RaycasterKind::kPhysics; }
  Camera* event_camera() const override;

 private:
  uint32_t mask_ = 0xffffffffu;
};

// Reads touches and the mouse from the engine's input and drives the pointer events.
class PointerInputModule : public ComponentOf<PointerInputModule> {
 public:
  PointerInputModule() = default;
  // A copy starts with no pointers down.
  PointerInputModule(const PointerInputModule& o) : ComponentOf<PointerInputModule>(o) {}
  void Process(EventSystem& system);
  // State of a pointer (after the last Process), or null.
  PointerEventData* GetPointerData(int pointer_id);
  // Clears pointer state (and sends exits) when the module stops.
  void OnDisable() override;

 private:
  PointerEventData& Pointer(EventSystem& system, int id, bool* created);
  void ProcessPress(EventSystem& system, PointerEventData& p, bool pressed, bool released);
  void ProcessMove(PointerEventData& p);
  void ProcessDrag(EventSystem& system, PointerEventData& p);
  void HandleEnterExit(PointerEventData& p, SceneObject* new_enter);
  void ProcessMouseButton(EventSystem& system, int button, bool pressed, bool released, Vector2 pos,
                          Vector2 delta, const RaycastResult& hit);
  std::vector<std::unique_ptr<PointerEventData>> pointers_;
  Vector2 last_mouse_;
  bool mouse_seen_ = false;
};

class EventSystem : public ComponentOf<EventSystem> {
 public:
  // The most recently enabled event system of the runtime, or null.
  static EventSystem* Current(Runtime& runtime);
  static EventSystem* Current();

  SceneObject* current_selected_object() const { return selected_.get(); }
  // Sends deselect to the old and select to the new; ignored while a selection change is running.
  void SetSelectedGameObject(SceneObject* object);
  void SetSelectedGameObject(SceneObject* object, BaseEventData& data);
  bool already_selecting() const { return selecting_; }
  SceneObject* first_selected_object() const { return first_selected_.get(); }
  void set_first_selected_object(SceneObject* o) { first_selected_ = o; }

  int pixel_drag_threshold() const { return drag_threshold_; }
  void set_pixel_drag_threshold(int px) { drag_threshold_ = px; }
  bool send_navigation_events() const { return navigation_; }
  void set_send_navigation_events(bool n) { navigation_ = n; }

  // Every ray caster of the runtime, results sorted topmost first.
  void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results);
  std::vector<RaycastResult> RaycastAll(Vector2 screen_point);

  // The frame's work: layout, input, events. The hook calls it; tests may call it directly.
  void Process();

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  ObjectRef<SceneObject> selected_;
  ObjectRef<SceneObject> first_selected_;
  bool selecting_ = false;
  int drag_threshold_ = 10;
  bool navigation_ = true;
  int hook_ = 0;
};

// Ensures a system exists: when the runtime has no current one, makes "name" with a system and the
// touch-and-mouse module. Returns the current one.
EventSystem* EnsureEventSystem(Runtime& runtime, const std::string& name = "EventSystem");

// Per-object callbacks for chosen events, set up by code.
enum class EventTriggerType {
  kPointerEnter,
  kPointerExit,
  kPointerDown,
  kPointerUp,
  kPointerClick,
  kInitializePotentialDrag,
  kBeginDrag,
  kDrag,
  kEndDrag,
  kDrop,
  kScroll,
  kSelect,
  kDeselect,
  kSubmit,
  kCancel,
};

class EventTrigger : public ComponentOf<EventTrigger>,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
 public:
  void Add(EventTriggerType type, std::function<void(BaseEventData&)> callback) {
    entries_.push_back({type, std::move(callback)});
  }
  void Clear() { entries_.clear(); }
  void OnPointerEnter(PointerEventData& e) override { Fire(EventTriggerType::kPointerEnter, e); }
  void OnPointerExit(PointerEventData& e) override { Fire(EventTriggerType::kPointerExit, e); }
  void OnPointerDown(PointerEventData& e) override { Fire(EventTriggerType::kPointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { Fire(EventTriggerType::kPointerUp, e); }
  void OnPointerClick(PointerEventData& e) override { Fire(EventTriggerType::kPointerClick, e); }
  void OnInitializePotentialDrag(PointerEventData& e) override {
    Fire(EventTriggerType::kInitializePotentialDrag, e);
  }
  void OnBeginDrag(PointerEventData& e) override { Fire(EventTriggerType::kBeginDrag, e); }
  void OnDrag(PointerEventData& e) override { Fire(EventTriggerType::kDrag, e); }
  void OnEndDrag(PointerEventData& e) override { Fire(EventTriggerType::kEndDrag, e); }
  void OnDrop(PointerEventData& e) override { Fire(EventTriggerType::kDrop, e); }
  void OnScroll(PointerEventData& e) override { Fire(EventTriggerType::kScroll, e); }
  void OnSelect(BaseEventData& e) override { Fire(EventTriggerType::kSelect, e); }
  void OnDeselect(BaseEventData& e) override { Fire(EventTriggerType::kDeselect, e); }
  void OnSubmit(BaseEventData& e) override { Fire(EventTriggerType::kSubmit, e); }
  void OnCancel(BaseEventData& e) override { Fire(EventTriggerType::kCancel, e); }

 private:
  void Fire(EventTriggerType type, BaseEventData& e) {
    auto copy = entries_;
    for (auto& [t, cb] : copy)
      if (t == type && cb) cb(e);
  }
  std::vector<std::pair<EventTriggerType, std::function<void(BaseEventData&)>>> entries_;
};

}  // namespace engine::ui
