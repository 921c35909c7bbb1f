/*
 * Turns touches and mouse input into pointer events on scene objects. In the pre-update phase the
 * current event system brings the canvases up to date, then its input module casts a ray for each
 * touch, or one for the mouse. Enabled ray casters append their hits, RaycastAll sorts them front
 * to back, and the first hit drives press, hover and drag. A pointer's event data lives on between
 * frames and ties these steps together: the press records the objects that a later drag, release
 * or click is sent to.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <typeinfo>

#include "engine/input.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

namespace {
// Enabled ray casters of all runtimes, which is why All filters by runtime. The pointers are raw
// and stay valid only because OnDisable erases them.
std::vector<BaseRaycaster*>& Raycasters() {
  static std::vector<BaseRaycaster*> all;
  return all;
}
// Kept in the order of enabling. Current reads it from the back, so the system enabled last in a
// runtime is the one in charge.
std::vector<EventSystem*>& Systems() {
  static std::vector<EventSystem*> all;
  return all;
}
}  // namespace

Camera* PointerEventData::press_event_camera() const {
  // Goes by the ray caster hit at the press, so the camera stays the same while a drag passes over
  // other canvases.
  return pointer_press_raycast.module ? pointer_press_raycast.module->event_camera() : nullptr;
}

// ---------------------------------------------------------------- ray casters

void BaseRaycaster::OnEnable() {
  Raycasters().push_back(this);
}
void BaseRaycaster::OnDisable() {
  std::erase(Raycasters(), this);
}

std::vector<BaseRaycaster*> BaseRaycaster::All(Runtime& runtime) {
  std::vector<BaseRaycaster*> out;
  for (BaseRaycaster* r : Raycasters())
    if (&r->runtime() == &runtime) out.push_back(r);
  return out;
}

Camera* GraphicRaycaster::event_camera() const {
  Canvas* c = GetComponent<Canvas>();
  return c ? c->event_camera() : nullptr;
}

int GraphicRaycaster::sort_order_priority() const {
  Canvas* c = GetComponent<Canvas>();
  if (c && c->is_overlay()) return c->sorting_order();
  // The smallest int places all other canvases behind overlays: an overlay with sorting order -5
  // still comes before them.
  return std::numeric_limits<int>::min();
}

uint64_t GraphicRaycaster::render_order_priority() const {
  Canvas* c = GetComponent<Canvas>();
  if (c && c->is_overlay()) return c->root_canvas()->render_order();
  // Numbers given to enabled canvases start at 1, so 0 ranks below every overlay.
  return 0;
}

namespace {
// One pass over a canvas's tree for one screen point. Visit goes depth first, numbers the enabled
// graphics as it meets them and collects those that are hit. Each object's placement is derived
// from its parent's and handed down, so the work per object does not grow with its depth.
struct GraphicWalk {
  const Canvas* canvas = nullptr;
  Vector2 point;
  const Camera* camera = nullptr;
  bool ignore_reversed = true;
  Vector3 view_forward;
  int depth = 0;
  std::vector<std::pair<Graphic*, int>> hits;

  // The world placement of the object being visited, worked out from its parent's as Transform and
  // RectTransform do, so that no graphic walks its ancestors again.
  struct Placement {
    // Points into the stack frame of the parent's Visit call, so it must not outlive that call.
    const Placement* parent = nullptr;
    const Transform* transform = nullptr;
    Quaternion rotation;  // Transform::rotation
    bool has_rect = false;
    Vector2 rect_size;  // RectTransform::rect's
    // The x and y part of the placement, rounded its own way, for refusing points well off a
    // rectangle; only for a placement that keeps x and y apart from z.
    bool flat = false;
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Transform::local_to_world_matrix, worked out when first asked for.
    const Matrix4x4& local_to_world() const {
      // The first request may fill in the matrices of ancestors too; after that each one is reused
      // by all objects below it.
      if (!world_ready_) {
        world_ = parent ? parent->local_to_world() * Matrix4x4::TRS(transform->local_position(),
                                                                    transform->local_rotation(),
                                                                    transform->local_scale())
                        : transform->local_to_world_matrix();
        world_ready_ = true;
      }
      return world_;
    }

   private:
    mutable bool world_ready_ = false;
    mutable Matrix4x4 world_;
  };

  // The walk has no placement above its root, so the world values are taken from Transform, which
  // includes any objects above the canvas.
  static void PlaceRoot(const SceneObject& o, Placement* p) {
    p->transform = &o.transform();
    p->rotation = o.transform().rotation();
    if (const RectTransform* r = o.GetComponent<RectTransform>()) {
      p->has_rect = true;
      p->rect_size = r->rect().size();
    }
    const Matrix4x4& m = p->local_to_world();
    // When neither x nor y mixes with z, the six numbers below are enough to tell where a
    // rectangle lands on the screen.
    p->flat = m(0, 2) == 0 && m(1, 2) == 0 && m(2, 0) == 0 && m(2, 1) == 0;
    p->a = m(0, 0), p->b = m(0, 1), p->c = m(1, 0), p->d = m(1, 1), p->tx = m(0, 3), p->ty = m(1, 3);
  }

  static void PlaceChild(const Placement& parent, const Transform& t, Placement* p) {
    p->parent = &parent;
    p->transform = &t;
    const Quaternion q = t.local_rotation();
    // Set before the early return, because the facing test needs the rotation of placements that
    // are not flat as well.
    p->rotation = parent.rotation * q;
    // A turn about z only, under a flat parent, keeps the placement flat.
    if (!parent.flat || q.x != 0 || q.y != 0) return;
    const Vector3 s = t.local_scale(), at = t.local_position();
    // For a turn by t about z, q.z is sin(t/2) and q.w is cos(t/2), so these are cos t and sin t.
    // At 90 degrees both parts are about 0.707, giving cz = 0 and sz = 1.
    const float cz = 1 - 2 * (q.z * q.z), sz = 2 * (q.w * q.z);
    const float la = cz * s.x, lb = -sz * s.y, lc = sz * s.x, ld = cz * s.y;
    // The parent's 2 x 2 part times the local one. The offset below is the local position taken
    // through the same parent part, plus the parent's own offset.
    p->a = parent.a * la + parent.b * lc, p->b = parent.a * lb + parent.b * ld;
    p->c = parent.c * la + parent.d * lc, p->d = parent.c * lb + parent.d * ld;
    p->tx = parent.a * at.x + parent.b * at.y + parent.tx;
    p->ty = parent.c * at.x + parent.d * at.y + parent.ty;
    p->flat = true;
  }

  // What a component is to the walk, kept per class as ComponentCast keeps one answer: one look-up per
  // component instead of one per question.
  static constexpr std::ptrdiff_t kNone = std::numeric_limits<std::ptrdiff_t>::min();
  struct Kinds {
    const std::type_info* type = nullptr;
    // Byte offsets from the Component to the part of each type. Zero is a real offset, so a
    // missing type needs the separate marker kNone.
    std::ptrdiff_t graphic = kNone, group = kNone, canvas = kNone, rect = kNone;
  };
  // The distance between two parts is the same in all objects of one most-derived class, so a
  // single dynamic_cast answers for every later component of that class.
  template <typename T>
  static std::ptrdiff_t OffsetTo(const Component* c) {
    const T* t = dynamic_cast<const T*>(c);
    return t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : kNone;
  }
  static const Kinds& KindsOf(const Component* c) {
    // A small cache per thread, which therefore needs no lock. Two classes that fall into the same
    // slot push each other out, which costs new look-ups but never gives a wrong answer, since the
    // type is compared first.
    thread_local Kinds slots[32];
    const std::type_info* type = &typeid(*c);
    // Drops the low address bits, which alignment makes nearly useless for spreading, and keeps
    // five of the rest: address 0x1230 gives 0x123 & 31 = 3.
    Kinds& k = slots[(reinterpret_cast<std::uintptr_t>(type) >> 4) & 31];
    if (k.type != type) {
      k.graphic = OffsetTo<Graphic>(c);
      k.group = OffsetTo<CanvasGroup>(c);
      k.canvas = OffsetTo<Canvas>(c);
      k.rect = OffsetTo<RectTransform>(c);
      k.type = type;
    }
    // This is the slot itself, not a copy: finish with it before the next KindsOf call on the
    // thread, which may refill it.
    return k;
  }
  template <typename T>
  static T* At(Component* c, std::ptrdiff_t offset) {
    return offset == kNone ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
  }

  // Gives the size and fills in the rectangle with the pivot at the origin: a width of 180 with
  // pivot 0.5 runs from -90 to 90.
  static Vector2 RectSizeFrom(const Placement& parent, const RectTransform& own, Rect* rect) {
    const Vector2 parent_size = parent.has_rect ? parent.rect_size : Vector2{};
    // The anchors take a share of the parent's size and size_delta is added: a parent 200 wide,
    // anchors from 0 to 1 and a delta of -20 give 180. A parent without a rectangle counts as size
    // zero.
    const Vector2 size = Vector2::Scale(parent_size, own.anchor_max() - own.anchor_min()) + own.size_delta();
    *rect = {-own.pivot().x * size.x, -own.pivot().y * size.y, size.x, size.y};
    return rect->size();
  }

  // `raycasts` says whether the canvas groups of the object's ancestors let rays through; each object's
  // own groups are taken on the way down rather than walking up again for every graphic
  // (CanvasGroup::AllowsRaycasts: no enabled group of its own that lets rays through, and then yes
  // when one ignores the groups above, else the parent's answer).
  void Visit(SceneObject& o, bool is_root, bool raycasts, const Placement* parent) {
    // An inactive object ends the walk for everything below it.
    if (!o.active_in_hierarchy()) return;
    RectTransform* own = nullptr;
    bool canvas_seen = false, group_lets_through = false, ignore_parent = false;
    for (auto& comp : o.components()) {
      Component* c = comp.get();
      const Kinds& k = KindsOf(c);
      // The root is exempt because its canvas is the one being walked.
      if (!is_root && !canvas_seen && k.canvas != kNone) {
        canvas_seen = true;  // the first canvas, as GetComponent finds it
        if (At<Canvas>(c, k.canvas)->is_active_and_enabled()) return;  // its own ray caster
      }
      if (!own) own = At<RectTransform>(c, k.rect);
      if (auto* g = At<CanvasGroup>(c, k.group); g && g->enabled()) {
        // A group that does not block rays lets them pass through its graphics, so here this flag
        // means that the graphics cannot be hit.
        if (!g->blocks_raycasts()) group_lets_through = true;
        if (g->ignore_parent_groups()) ignore_parent = true;
      }
    }
    // The root's own groups are already part of the answer Raycast passes in. Elsewhere a group
    // that blocks rays and ignores its parents turns a refusal from above back into true.
    if (!is_root) raycasts = !group_lets_through && (ignore_parent || raycasts);
    Placement here;
    Rect rect;
    const Transform& t = o.transform();
    if (!parent) {
      PlaceRoot(o, &here);
      if (own) rect = own->rect();
    } else {
      PlaceChild(*parent, t, &here);
      if (own) {
        here.has_rect = true;
        here.rect_size = RectSizeFrom(*parent, *own, &rect);
      }
    }
    for (auto& comp : o.components()) {
      auto* g = At<Graphic>(comp.get(), KindsOf(comp.get()).graphic);
      if (!g || !g->is_active_and_enabled()) continue;
      // Counted before the tests that may skip the graphic, so the number depends on its place in
      // the tree and not on which neighbours accept rays.
      const int d = depth++;
      if (!g->raycast_target()) continue;
      // Refuses graphics that are edge-on or seen from behind: one turned half round about y has a
      // dot product of -1 with the view.
      if (ignore_reversed && Vector3::Dot(view_forward, here.rotation * Vector3::forward()) <= 0) continue;
      if (!raycasts) continue;
      // Every graphic's own test starts with its rectangle's (the object's first RectTransform); one
      // outside it is passed over here.
      if (own) {
        // This test can only refuse. A point it cannot rule out goes on to the exact test below.
        if (!camera && here.flat && OutsideOnScreen(here, rect, g->raycast_padding(), point)) continue;
        // Filled from values already worked out on the way down, which saves the exact test from
        // climbing the ancestors.
        RectPlacement placement;
        placement.position =
            parent ? parent->local_to_world().MultiplyPoint3x4(t.local_position()) : t.position();
        placement.rotation = here.rotation;
        placement.local_to_world = here.local_to_world();
        placement.rect = rect;
        if (!RectTransformUtility::RectangleContainsScreenPoint(placement, point, camera,
                                                                g->raycast_padding()))
          continue;
      }
      // Being inside the rectangle is not enough: the graphic's own test has the last word.
      if (g->Raycast(point, camera)) hits.emplace_back(g, d);
    }
    // A graphic's own test gives its object a rectangle when it had none.
    if (!own && (own = o.GetComponent<RectTransform>())) {
      // The children measure their anchors against this size; without it they would be laid out
      // under a parent of size zero.
      here.has_rect = true;
      here.rect_size = parent ? RectSizeFrom(*parent, *own, &rect) : own->rect().size();
    }
    // Children come after the object's own graphics and later siblings after earlier ones, so
    // their depths are higher.
    for (SceneObject* ch : o.children()) Visit(*ch, false, raycasts, &here);
  }

  // Without a camera the ray runs along z through the point, and a placement that keeps x and y apart
  // from z takes the rectangle to a parallelogram on the screen: a point well outside its bounds
  // (beyond any rounding of the exact test) is outside the rectangle, with no inverse worked out.
  static bool OutsideOnScreen(const Placement& m, const Rect& r, Vector4 padding, Vector2 point) {
    const float a = m.a, b = m.b, c = m.c, d = m.d;
    const float norm = a * a + b * b + c * c + d * d;
    // Compares the determinant with the size of the entries, which tells whether the shape is
    // squashed almost to a line; such a shape is left to the exact test. The identity passes
    // easily, with 1 against 0.0002.
    if (!std::isfinite(norm) || !(std::fabs(a * d - b * c) >= 1e-4f * norm)) return false;
    // Positive padding shrinks the rectangle: x and y come off the low edges, z and w off the high
    // ones.
    const float xs[2] = {r.xMin() + padding.x, r.xMax() - padding.z};
    const float ys[2] = {r.yMin() + padding.y, r.yMax() - padding.w};
    // Extent starts at 1, so the margin below is at least 0.001 even for tiny shapes near the
    // origin.
    float min_x = kInfinity, max_x = -kInfinity, min_y = kInfinity, max_y = -kInfinity, extent = 1;
    for (float x : xs) {
      for (float y : ys) {
        const float sx = a * x + b * y + m.tx, sy = c * x + d * y + m.ty;
        min_x = std::min(min_x, sx), max_x = std::max(max_x, sx);
        min_y = std::min(min_y, sy), max_y = std::max(max_y, sy);
        extent = std::max({extent, std::fabs(sx), std::fabs(sy)});
      }
    }
    if (!std::isfinite(extent)) return false;
    // Rounding grows with the coordinates, and so does the margin: an extent of 1000 and a point
    // at (900, 500) give 0.001 * 2400 = 2.4 pixels.
    const float margin = 1e-3f * (extent + std::fabs(point.x) + std::fabs(point.y));
    return point.x < min_x - margin || point.x > max_x + margin || point.y < min_y - margin ||
           point.y > max_y + margin;
  }
};
}  // namespace

void GraphicRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) {
  Canvas* canvas = GetComponent<Canvas>();
  if (!canvas || !canvas->is_active_and_enabled()) return;
  Camera* cam = canvas->event_camera();
  // A camera that covers part of the screen takes no points outside that part.
  if (cam && !cam->pixel_rect().Contains(data.position)) return;
  GraphicWalk walk;
  walk.canvas = canvas;
  walk.point = data.position;
  walk.camera = cam;
  walk.ignore_reversed = ignore_reversed_;
  walk.view_forward = cam ? cam->transform().forward() : Vector3::forward();
  walk.Visit(object(), true, CanvasGroup::AllowsRaycasts(object()), nullptr);
  // Puts the highest depth first, so the graphic met last in the tree gets index 0.
  std::stable_sort(walk.hits.begin(), walk.hits.end(), [](auto& a, auto& b) { return a.second > b.second; });
  int index = 0;
  for (auto& [g, d] : walk.hits) {
    RaycastResult r;
    r.object = &g->object();
    r.module = this;
    r.kind = RaycasterKind::kGraphic;
    r.depth = d;
    r.sorting_order = canvas->sorting_order();
    r.index = index++;
    r.screen_position = data.position;
    Vector3 world;
    // When this fails the hit is still reported, with the world position and distance it started
    // with.
    if (RectTransformUtility::ScreenPointToWorldPointInRectangle(g->rect_transform(), data.position, cam,
                                                                 &world)) {
      r.world_position = world;
      r.distance = cam ? Vector3::Distance(cam->transform().position(), world) : 0;
    }
    results.push_back(r);
  }
}

Camera* PhysicsRaycaster::event_camera() const {
  return GetComponent<Camera>();
}

void PhysicsRaycaster::Raycast(const PointerEventData& data, std::vector<RaycastResult>& results) {
  Camera* cam = event_camera();
  if (!cam || !cam->is_active_and_enabled() || !cam->pixel_rect().Contains(data.position)) return;
  Ray ray = cam->ScreenPointToRay({data.position.x, data.position.y, 0});
  // Covers the depth between the two planes: near 0.3 and far 1000 allow hits up to 999.7 units
  // along the ray.
  float max_distance = cam->far_clip_plane() - cam->near_clip_plane();
  int index = 0;
  // An object's layer has to be in both masks, so layers the camera leaves out are not hit either.
  for (const RaycastHit& h : Physics::RaycastAll(runtime(), ray, max_distance, mask_ & cam->culling_mask())) {
    RaycastResult r;
    r.object = h.object();
    r.module = this;
    r.kind = RaycasterKind::kPhysics;
    r.distance = h.distance;
    r.world_position = h.point;
    r.screen_position = data.position;
    r.index = index++;
    results.push_back(r);
  }
}

// ---------------------------------------------------------------- event system

EventSystem* EventSystem::Current(Runtime& runtime) {
  auto& all = Systems();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (&(*it)->runtime() == &runtime) return *it;
  return nullptr;
}

EventSystem* EventSystem::Current() {
  Runtime* rt = Runtime::Current();
  return rt ? Current(*rt) : nullptr;
}

void EventSystem::OnEnable() {
  Systems().push_back(this);
  ObjectRef<EventSystem> self(this);
  Runtime* rt = &runtime();
  hook_ = rt->AddHook(FramePhase::kPreUpdate, [self, rt] {
    // Input is read first in this phase; reading it here too keeps the order whatever hooks came first.
    Input::BeginFrame();
    // Each enabled system has a hook of its own, but only the current one acts; otherwise two
    // systems would send the same input twice.
    if (EventSystem* es = self.get(); es && es == Current(*rt)) es->Process();
  });
}

void EventSystem::OnDisable() {
  std::erase(Systems(), this);
  if (hook_) runtime().RemoveHook(hook_);
  hook_ = 0;
}

void EventSystem::Start() {
  // A selection made before Start is left alone.
  if (first_selected_ && !selected_) SetSelectedGameObject(first_selected_.get());
}

void EventSystem::SetSelectedGameObject(SceneObject* object) {
  BaseEventData data(this);
  SetSelectedGameObject(object, data);
}

void EventSystem::SetSelectedGameObject(SceneObject* object, BaseEventData& data) {
  // A handler that tries to change the selection during OnDeselect or OnSelect is ignored, which
  // keeps the two events of one change together.
  if (selecting_) return;
  if (selected_.get() == object) return;
  selecting_ = true;
  ExecuteEvents::Execute<IDeselectHandler>(selected_.get(), data, &IDeselectHandler::OnDeselect);
  // Changed between the two events, so OnDeselect still finds the old object selected and OnSelect
  // finds the new one.
  selected_ = object;
  ExecuteEvents::Execute<ISelectHandler>(object, data, &ISelectHandler::OnSelect);
  selecting_ = false;
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) {
  results.clear();
  for (BaseRaycaster* r : BaseRaycaster::All(runtime()))
    if (r->is_active_and_enabled()) r->Raycast(data, results);
  std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
    if (a.module != b.module) {
      Camera* ca = a.module->event_camera();
      Camera* cb = b.module->event_camera();
      // Camera depth decides only when both hits have a camera. Overlays have none, so they are
      // ranked by the priorities that follow.
      if (ca && cb && ca != cb && ca->depth() != cb->depth()) return ca->depth() > cb->depth();
      if (a.module->sort_order_priority() != b.module->sort_order_priority())
        return a.module->sort_order_priority() > b.module->sort_order_priority();
      if (a.module->render_order_priority() != b.module->render_order_priority())
        return a.module->render_order_priority() > b.module->render_order_priority();
    }
    if (a.sorting_order != b.sorting_order) return a.sorting_order > b.sorting_order;
    // Depth counts from 0 again in each canvas's walk, so it means nothing between different ray
    // casters.
    if (a.module == b.module && a.depth != b.depth) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    // Full ties fall back to the order in which the ray caster reported its hits.
    return a.index < b.index;
  });
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen_point) {
  PointerEventData data(this);
  data.position = screen_point;
  std::vector<RaycastResult> out;
  RaycastAll(data, out);
  return out;
}

void EventSystem::Process() {
  Runtime::CallbackScope scope(runtime());
  // Brings layout up to date first, so that rays meet the rectangles as they are now.
  Canvas::ForceUpdateCanvases(runtime());
  // The selected object is told before the pointers are handled, as a press may clear or move the
  // selection.
  if (SceneObject* sel = selected_.get()) {
    BaseEventData data(this);
    ExecuteEvents::Execute<IUpdateSelectedHandler>(sel, data, &IUpdateSelectedHandler::OnUpdateSelected);
  }
  // The input module is looked for on the event system's own object, which is why
  // EnsureEventSystem adds both to one.
  if (auto* module = GetComponent<PointerInputModule>(); module && module->is_active_and_enabled())
    module->Process(*this);
}

EventSystem* EnsureEventSystem(Runtime& runtime, const std::string& name) {
  if (EventSystem* es = EventSystem::Current(runtime)) return es;
  // A system may exist without being in the list of enabled ones; returning it avoids making a
  // second.
  if (auto* found = runtime.FindObjectOfType<EventSystem>()) return found;
  SceneObject* o = runtime.CreateObject(name);
  auto* es = o->AddComponent<EventSystem>();
  o->AddComponent<PointerInputModule>();
  return es;
}

// ---------------------------------------------------------------- input module

PointerEventData& PointerInputModule::Pointer(EventSystem& system, int id, bool* created) {
  for (auto& p : pointers_)
    if (p->pointer_id == id) {
      *created = false;
      return *p;
    }
  // Each pointer's data has its own allocation, so references to it stay valid when the vector
  // grows.
  auto p = std::make_unique<PointerEventData>(&system);
  p->pointer_id = id;
  pointers_.push_back(std::move(p));
  *created = true;
  return *pointers_.back();
}

PointerEventData* PointerInputModule::GetPointerData(int pointer_id) {
  for (auto& p : pointers_)
    if (p->pointer_id == pointer_id) return p.get();
  return nullptr;
}

// Sends the exit and end-of-drag events still owed to objects before the pointer data is dropped.
void PointerInputModule::OnDisable() {
  for (auto& p : pointers_) {
    HandleEnterExit(*p, nullptr);
    if (p->pointer_drag && p->dragging)
      ExecuteEvents::Execute<IEndDragHandler>(p->pointer_drag.get(), *p, &IEndDragHandler::OnEndDrag);
  }
  pointers_.clear();
}

namespace {
// The nearest shared ancestor, where an object counts as its own. Null when either is null or the
// two have no ancestor in common, and then both branches are walked to the top.
SceneObject* CommonRoot(SceneObject* a, SceneObject* b) {
  for (SceneObject* x = a; x; x = x->parent())
    for (SceneObject* y = b; y; y = y->parent())
      if (x == y) return x;
  return nullptr;
}
}  // namespace

// Moves the hover from one object to another and tells only the ancestors that differ: going from
// Panel/A to Panel/B exits A and enters B, while Panel hears nothing.
void PointerInputModule::HandleEnterExit(PointerEventData& p, SceneObject* new_enter) {
  // Without an old or a new object there is no shared ancestor to stop at, so everything in the
  // hovered list gets its exit.
  if (!new_enter || !p.pointer_enter) {
    for (auto& h : p.hovered)
      ExecuteEvents::Execute<IPointerExitHandler>(h.get(), p, &IPointerExitHandler::OnPointerExit);
    p.hovered.clear();
    if (!new_enter) {
      p.pointer_enter = nullptr;
      return;
    }
  }
  if (p.pointer_enter.get() == new_enter) return;
  SceneObject* root = CommonRoot(p.pointer_enter.get(), new_enter);
  for (SceneObject* t = p.pointer_enter.get(); t && t != root; t = t->parent()) {
    ExecuteEvents::Execute<IPointerExitHandler>(t, p, &IPointerExitHandler::OnPointerExit);
    std::erase_if(p.hovered, [t](const ObjectRef<SceneObject>& h) { return h.get() == t; });
  }
  // Switched after the exits and before the enters, so handlers on each side see the object their
  // event belongs to.
  p.pointer_enter = new_enter;
  // The shared ancestor and everything above it are hovered already, so the climb stops there.
  for (SceneObject* t = new_enter; t && t != root; t = t->parent()) {
    ExecuteEvents::Execute<IPointerEnterHandler>(t, p, &IPointerEnterHandler::OnPointerEnter);
    p.hovered.emplace_back(t);
  }
}

// Both flags can be set in one call when a button goes down and up within a frame. The press part
// then runs first, and the release part finishes what it recorded.
void PointerInputModule::ProcessPress(EventSystem& system, PointerEventData& p, bool pressed, bool released) {
  SceneObject* current = p.pointer_current_raycast.object;
  if (pressed) {
    p.eligible_for_click = true;
    p.delta = {};
    p.dragging = false;
    // Set before the handlers run, so one of them can turn it off and let the drag start with the
    // first movement.
    p.use_drag_threshold = true;
    p.press_position = p.position;
    p.pointer_press_raycast = p.pointer_current_raycast;
    // Pressing elsewhere than the selection clears it.
    SceneObject* select_handler = ExecuteEvents::GetEventHandler<ISelectHandler>(current);
    if (select_handler != system.current_selected_object()) system.SetSelectedGameObject(nullptr, p);
    // Hover belongs to touches and the left mouse pointer only.
    if (p.pointer_id >= -1 && p.pointer_enter.get() != current) HandleEnterExit(p, current);
    SceneObject* new_pressed =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(current, p, &IPointerDownHandler::OnPointerDown);
    // Nobody took the down event, so an object that handles only clicks becomes the pressed one.
    if (!new_pressed) new_pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
    // Unscaled time keeps the double-click interval the same when the game is slowed or paused.
    const float now = system.runtime().time().unscaled_time();
    // pointer_click still holds the handler of the previous press here, as it is replaced further
    // down. Presses on one object at 1.0 and 1.2 seconds count 2; another at 1.6 starts again at
    // 1.
    if (new_pressed && new_pressed == p.pointer_click.get() && now - p.click_time < 0.3f)
      ++p.click_count;
    else
      p.click_count = 1;
    p.click_time = now;
    p.pointer_press = new_pressed;
    p.raw_pointer_press = current;
    p.pointer_click = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
    // Only a candidate so far: the drag begins in ProcessDrag, once the pointer has moved far
    // enough.
    p.pointer_drag = ExecuteEvents::GetEventHandler<IDragHandler>(current);
    if (p.pointer_drag)
      ExecuteEvents::Execute<IInitializePotentialDragHandler>(
          p.pointer_drag.get(), p, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
  }
  if (released) {
    ExecuteEvents::Execute<IPointerUpHandler>(p.pointer_press.get(), p, &IPointerUpHandler::OnPointerUp);
    SceneObject* click_handler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
    // The handler under the pointer must be the one found at the press, so sliding off before
    // letting go gives no click.
    if (p.pointer_click && p.pointer_click.get() == click_handler && p.eligible_for_click) {
      ExecuteEvents::Execute<IPointerClickHandler>(p.pointer_click.get(), p,
                                                   &IPointerClickHandler::OnPointerClick);
    } else if (p.pointer_drag && p.dragging) {
      // Sent before OnEndDrag, while pointer_drag still names the object being dropped.
      ExecuteEvents::ExecuteHierarchy<IDropHandler>(current, p, &IDropHandler::OnDrop);
    }
    // pointer_click is not cleared with the rest, because the next press compares against it to
    // count clicks.
    p.eligible_for_click = false;
    p.pointer_press = nullptr;
    p.raw_pointer_press = nullptr;
    if (p.pointer_drag && p.dragging)
      ExecuteEvents::Execute<IEndDragHandler>(p.pointer_drag.get(), p, &IEndDragHandler::OnEndDrag);
    p.dragging = false;
    p.pointer_drag = nullptr;
  }
}

void PointerInputModule::ProcessMove(PointerEventData& p) {
  HandleEnterExit(p, p.pointer_current_raycast.object);
}

void PointerInputModule::ProcessDrag(EventSystem& system, PointerEventData& p) {
  if (!p.IsPointerMoving() || !p.pointer_drag) return;
  if (!p.dragging) {
    const float t = static_cast<float>(system.pixel_drag_threshold());
    // Compares squares to avoid a root: with a threshold of 10, a move of (6, 8) gives 100 >= 100
    // and starts the drag.
    if (!p.use_drag_threshold || (p.press_position - p.position).SqrMagnitude() >= t * t) {
      ExecuteEvents::Execute<IBeginDragHandler>(p.pointer_drag.get(), p, &IBeginDragHandler::OnBeginDrag);
      p.dragging = true;
    }
  }
  if (p.dragging) {
    // A drag takes the pointer from whatever it pressed: no click follows.
    if (p.pointer_press.get() != p.pointer_drag.get()) {
      // The pressed object gets its up event now; clearing pointer_press below keeps the release
      // from sending it another.
      ExecuteEvents::Execute<IPointerUpHandler>(p.pointer_press.get(), p, &IPointerUpHandler::OnPointerUp);
      p.eligible_for_click = false;
      p.pointer_press = nullptr;
      p.raw_pointer_press = nullptr;
    }
    // Tested again because the handlers above may have destroyed the dragged object.
    if (p.pointer_drag) ExecuteEvents::Execute<IDragHandler>(p.pointer_drag.get(), p, &IDragHandler::OnDrag);
  }
}

void PointerInputModule::Process(EventSystem& system) {
  std::vector<RaycastResult> hits;
  const std::vector<Touch>& touches = Input::Touches();
  // Touches take precedence: while there are any, the mouse is not looked at.
  if (!touches.empty()) {
    for (const Touch& t : touches) {
      bool created = false;
      PointerEventData& p = Pointer(system, t.finger_id, &created);
      p.Reset();
      p.button = InputButton::kLeft;
      // A pointer made just now has no earlier position, and subtracting its initial one would
      // report a jump.
      p.delta = created ? Vector2{} : t.position - p.position;
      p.position = t.position;
      system.RaycastAll(p, hits);
      p.pointer_current_raycast = hits.empty() ? RaycastResult{} : hits.front();
      const bool pressed = t.phase == TouchPhase::kBegan;
      const bool released = t.phase == TouchPhase::kEnded || t.phase == TouchPhase::kCanceled;
      if (pressed) p.delta = {};
      ProcessPress(system, p, pressed, released);
      if (!released) {
        ProcessMove(p);
        ProcessDrag(system, p);
      } else {
        // A lifted finger is over nothing, so the exits go out before its data is erased.
        HandleEnterExit(p, nullptr);
        const int id = t.finger_id;
        // p refers to the data destroyed here and must not be used afterwards.
        std::erase_if(pointers_,
                      [id](const std::unique_ptr<PointerEventData>& q) { return q->pointer_id == id; });
      }
    }
    return;
  }
  if (!Input::MousePresent()) return;
  Vector3 mp = Input::MousePosition();
  Vector2 pos{mp.x, mp.y};
  // The first reading has nothing to compare with, so it counts as no movement.
  Vector2 delta = mouse_seen_ ? pos - last_mouse_ : Vector2{};
  mouse_seen_ = true;
  last_mouse_ = pos;
  // The buttons and the wheel share one position, so a single ray cast serves them all.
  PointerEventData probe(&system);
  probe.position = pos;
  system.RaycastAll(probe, hits);
  RaycastResult hit = hits.empty() ? RaycastResult{} : hits.front();
  for (int b = 0; b < 3; ++b)
    ProcessMouseButton(system, b, Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b), pos, delta, hit);
  Vector2 scroll = Input::MouseScrollDelta();
  if (scroll.SqrMagnitude() > 0) {
    bool created = false;
    // Scrolling borrows the left button's data but goes to what is under the pointer, not to what
    // was pressed.
    PointerEventData& p = Pointer(system, -1, &created);
    p.scroll_delta = scroll;
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(hit.object, p, &IScrollHandler::OnScroll);
    // The data lives on, so the scroll is cleared at once to keep it out of later events.
    p.scroll_delta = {};
  }
}

void PointerInputModule::ProcessMouseButton(EventSystem& system, int button, bool pressed, bool released,
                                            Vector2 pos, Vector2 delta, const RaycastResult& hit) {
  bool created = false;
  // Only the left button keeps state when idle; the others exist while pressed.
  if (button != 0 && !pressed && !released && !GetPointerData(-1 - button)) return;
  // Buttons 0, 1 and 2 become ids -1, -2 and -3, and ProcessPress relies on this when it lets only
  // ids from -1 up change the hover.
  PointerEventData& p = Pointer(system, -1 - button, &created);
  p.Reset();
  p.button = static_cast<InputButton>(button);
  p.position = pos;
  p.delta = delta;
  p.pointer_current_raycast = hit;
  ProcessPress(system, p, pressed, released);
  if (button == 0) {
    ProcessMove(p);
  }
  if (Input::GetMouseButton(button) || p.dragging) ProcessDrag(system, p);
  // The left button's data stays, since it carries the hover and the click count into later
  // frames. The others start afresh, so each of their presses counts as a first click.
  if (released && button != 0) {
    const int id = -1 - button;
    std::erase_if(pointers_,
                  [id](const std::unique_ptr<PointerEventData>& q) { return q->pointer_id == id; });
  }
}

}  // namespace engine::ui
