/*
 * Steps a world of scene objects and components frame by frame, running their callbacks, routines,
 * delayed calls and destruction in a fixed order. Step drives everything through lists that
 * callbacks may change while they are walked, so loops go by index, removed entries are nulled or
 * flagged, and Compact closes the gaps at the end of the frame. Destroyed objects first read as
 * dead, then wait in a graveyard until no callback is on the stack. Building a copied tree defers
 * activation, so Awake sees it complete.
 */
#include "engine/runtime.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "engine/application.h"
#include "engine/hierarchy_watch.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace engine {
namespace {

// Runtimes nest: a constructor and a Scope each remember the former value here and put it back
// when they end, so they should be unwound in reverse order.
Runtime* g_current = nullptr;

// Waits resume only in a later resumption pass than the one they began in.
constexpr double kTimeTolerance = 1e-6;

// Logs an exception derived from std::exception and returns normally, so one failing callback does
// not keep the next components from getting theirs.
template <typename F>
void Guarded(Component* c, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception in ") + c->TypeName() + "." + what + ": " + e.what());
  }
}

// Lists a parent before its children, which gives activation and OnDestroy their parent-first
// order. Callers work on this snapshot because callbacks may change the child lists.
void CollectSubtree(SceneObject* root, std::vector<SceneObject*>* out) {
  out->push_back(root);
  for (SceneObject* c : root->children()) CollectSubtree(c, out);
}

}  // namespace

// ---------------------------------------------------------------- construction

Runtime::Runtime() : Runtime(RuntimeOptions{}) {}

// The counter is shared by all runtimes in the process, so two of them do not hand out the same
// epoch. The first value is 1.
uint64_t Runtime::NextStructureEpoch() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// time_ is built from clock_, so clock_ has to be declared before it in the class. With no clock
// given, time moves only when a ManualClock is advanced; with no deadline clock, deadlines use the
// main clock.
Runtime::Runtime(RuntimeOptions options)
    : clock_(options.clock ? options.clock : std::make_shared<ManualClock>()),
      time_(clock_, options.deadline_clock ? options.deadline_clock : clock_) {
  scenes_ = std::make_unique<SceneManager>(this);
  previous_current_ = g_current;
  g_current = this;
  if (options.connect_platform) {
    connected_ = true;
    // The destructor removes these by position: 0 is pause, 1 is focus, 2 is quit. Keep the order
    // the same in both places.
    platform_handlers_.push_back(Application::AddPauseHandler([this](bool p) { NotifyApplicationPause(p); }));
    platform_handlers_.push_back(Application::AddFocusHandler([this](bool f) { NotifyApplicationFocus(f); }));
    platform_handlers_.push_back(Application::AddQuitHandler([this] { NotifyApplicationQuit(); }));
    MainThread::Bind();
    MainThread::SetClock([this] { return time_.RealTimeDouble(); });
    AddHook(FramePhase::kMainThreadQueue, [] { MainThread::RunPending(); });
  }
}

Runtime::~Runtime() {
  tearing_down_ = true;
  {
    CallbackScope scope(*this);
    for (int pass = 0; pass < 4; ++pass) {  // OnDestroy may make objects; give them a few rounds
      bool any = false;
      for (int h : scenes_->AllHandles()) {
        // The list is emptied before anything is destroyed, so roots created by OnDestroy land in
        // a fresh list and are picked up by the next pass. This is also why DestroyObjectNow is
        // told not to detach.
        std::vector<SceneObject*> roots = std::move(scenes_->roots(h));
        scenes_->roots(h).clear();
        for (SceneObject* r : roots) {
          any = true;
          DestroyObjectNow(r, false);
        }
      }
      if (!any) break;
    }
    for (auto& s : routines_) {
      s->stopped = true;
      // A frame that is executing can't be destroyed, so a running routine is only marked as
      // stopped.
      if (!s->running) FinishRoutine(s.get());
    }
  }
  routines_.clear();
  invokes_.clear();
  // This has to come after the scope above has closed, because FlushGraveyard does nothing while a
  // callback scope is open.
  FlushGraveyard();
  objects_.clear();
  if (connected_) {
    Application::RemovePauseHandler(platform_handlers_[0]);
    Application::RemoveFocusHandler(platform_handlers_[1]);
    Application::RemoveQuitHandler(platform_handlers_[2]);
    // Hand the queue's clock back to the runtime that was current before, if it still runs.
    Runtime* prev = previous_current_;
    if (g_current == this && prev && prev->connected_)
      MainThread::SetClock([prev] { return prev->time_.RealTimeDouble(); });
    else
      MainThread::SetClock(nullptr);
  }
  if (g_current == this) g_current = previous_current_;
}

Runtime* Runtime::Current() {
  return g_current;
}

Runtime* Runtime::CurrentOrLog(std::string_view who) {
  if (g_current == nullptr) Log::Error(std::string(who) + ": no current runtime");
  return g_current;
}

Runtime::Scope::Scope(Runtime* runtime) : previous_(g_current) {
  g_current = runtime;
}
Runtime::Scope::~Scope() {
  g_current = previous_;
}

ManualClock* Runtime::manual_clock() const {
  return dynamic_cast<ManualClock*>(clock_.get());
}

// ---------------------------------------------------------------- frame step

void Runtime::Step() {
  // A nested step would walk and compact the same lists that the outer step is still iterating, so
  // it is refused.
  if (in_step_) {
    Log::Error("Runtime::Step called from inside a frame step");
    return;
  }
  in_step_ = true;
  // Keeps the depth above zero for the whole frame, so that whatever is destroyed during it stays
  // in memory until the last line of this method.
  ++callback_depth_;

  time_.BeginFrame();
  RunHooks(FramePhase::kBeginFrame);
  RunHooks(FramePhase::kPreUpdate);
  RunHooks(FramePhase::kMainThreadQueue);
  RunFixedSteps();
  RunStarts();
  RunUpdates();
  // Handles every wait that is checked after Update; the end-of-frame and fixed-step kinds fall to
  // the default and have passes of their own. The tolerance absorbs rounding: a 0.5 second wait
  // begun at 2.0 has until = 2.5, and a frame at 2.4999995 already resumes it.
  ResumeRoutines([](const RoutineState& s, const Runtime& rt) {
    const Time& t = rt.time();
    switch (s.wait) {
      case WaitKind::kNextFrame:
        return s.set_frame < t.frame_count();
      case WaitKind::kGameSeconds:
        return t.time_double() + kTimeTolerance >= s.until;
      case WaitKind::kUnscaledSeconds:
        return t.unscaled_time_double() + kTimeTolerance >= s.until;
      case WaitKind::kRealSeconds:
        return t.RealTimeDouble() + kTimeTolerance >= s.until;
      case WaitKind::kDeadlineSeconds:
        return t.DeadlineSeconds() + kTimeTolerance >= s.until;
      case WaitKind::kPredicate:
        return !s.predicate || s.predicate();
      default:
        return false;
    }
  });
  RunInvokes();
  RunLateUpdates();
  RunHooks(FramePhase::kLateUpdate);
  RunHooks(FramePhase::kEndOfFrame);
  ResumeRoutines([](const RoutineState& s, const Runtime&) { return s.wait == WaitKind::kEndOfFrame; });
  // Destruction comes after the end-of-frame routines, so an object passed to Destroy earlier in
  // the frame still gets its LateUpdate. Pending scene loads are processed only once those objects
  // are gone.
  RunDeferredDestroys();
  scenes_->ProcessPendingLoads();
  RunHooks(FramePhase::kEndFrame);
  Compact();

  --callback_depth_;
  in_step_ = false;
  // If Step was itself called from within a callback scope, the depth is still above zero here and
  // the graveyard is kept for later.
  if (callback_depth_ == 0) FlushGraveyard();
}

void Runtime::StepFor(double seconds) {
  if (ManualClock* c = manual_clock()) {
    c->Advance(seconds);
  } else {
    Log::Warning("Runtime::StepFor needs a ManualClock; stepping on the real clock");
  }
  Step();
}

void Runtime::RunFrames(int frames, double seconds_per_frame) {
  for (int i = 0; i < frames; ++i) StepFor(seconds_per_frame);
}

void Runtime::RunHooks(FramePhase phase) {
  // The count is fixed on entry, so a hook added by a hook first runs the next time its phase
  // comes round. The shared_ptr copy below keeps the running hook alive if hooks_ reallocates
  // meanwhile.
  size_t n = hooks_.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<Hook> h = hooks_[i];
    if (h->phase != phase || h->removed) continue;
    try {
      h->fn();
    } catch (const std::exception& e) {
      Log::Error(std::string("Exception in a frame hook: ") + e.what());
    }
  }
}

void Runtime::RunFixedSteps() {
  // Runs no, one or several fixed steps in a frame, as the clock demands. The list holds only
  // components whose Start has been called, so FixedUpdate does not come before Start.
  while (time_.BeginFixedStep()) {
    size_t n = update_list_.size();
    for (size_t i = 0; i < n; ++i)
      if (Component* c = update_list_[i]) Guarded(c, "FixedUpdate", [c] { c->FixedUpdate(); });
    RunHooks(FramePhase::kFixedStep);
    ResumeRoutines([](const RoutineState& s, const Runtime&) { return s.wait == WaitKind::kFixedStep; });
    time_.EndFixedStep();
  }
}

void Runtime::RunStarts() {
  // Components that become pending during this loop (added by a Start) start in it too.
  for (size_t i = 0; i < start_list_.size(); ++i) {
    Component* c = start_list_[i];
    if (!c) continue;
    // The slot and index are cleared before the call, so disabling or destroying the component
    // inside Start finds nothing to remove.
    start_list_[i] = nullptr;
    c->start_index_ = -1;
    // Set before the call as well: if Start disables and re-enables the component, EnableComponent
    // then puts it in the update list instead of queueing a second Start.
    c->started_ = true;
    Guarded(c, "Start", [c] { c->Start(); });
    // Skipped if Start disabled or destroyed the component. As RunUpdates follows, a component
    // gets its first Update in the same frame as its Start.
    if (c->alive() && c->enable_sent_) AddToUpdate(c);
  }
  start_list_.clear();
}

void Runtime::RunUpdates() {
  // Components appended during the loop wait for the next pass, and removed ones leave a null
  // slot, so the indexes up to n stay valid.
  size_t n = update_list_.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = update_list_[i]) Guarded(c, "Update", [c] { c->Update(); });
}

void Runtime::RunLateUpdates() {
  size_t n = update_list_.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = update_list_[i]) Guarded(c, "LateUpdate", [c] { c->LateUpdate(); });
}

// Runs at the end of Step, when none of these lists is being walked. Closing the holes keeps the
// update order: [A, null, C] becomes [A, C] and the stored index of C goes from 2 to 1. A routine
// can go once its frame has been destroyed, which its empty root shows.
void Runtime::Compact() {
  if (update_holes_ > 0) {
    size_t w = 0;
    for (size_t r = 0; r < update_list_.size(); ++r) {
      Component* c = update_list_[r];
      if (!c) continue;
      c->update_index_ = static_cast<int>(w);
      update_list_[w++] = c;
    }
    update_list_.resize(w);
    update_holes_ = 0;
  }
  std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& s) { return !s->root && !s->running; });
  std::erase_if(invokes_, [](const InvokeEntry& e) { return e.cancelled; });
  std::erase_if(hooks_, [](const std::shared_ptr<Hook>& h) { return h->removed; });
  std::erase_if(destroy_queue_, [](const ObjectRef<Object>& r) { return !r; });
}

// ---------------------------------------------------------------- hooks

int Runtime::AddHook(FramePhase phase, std::function<void()> hook) {
  int id = next_hook_id_++;
  hooks_.push_back(std::make_shared<Hook>(Hook{id, phase, std::move(hook)}));
  return id;
}

void Runtime::RemoveHook(int id) {
  for (auto& h : hooks_)
    if (h->id == id) h->removed = true;
  // During a step the hook is only flagged, because RunHooks may be in the middle of the list;
  // RunHooks skips it and Compact erases it.
  if (!in_step_) std::erase_if(hooks_, [](const std::shared_ptr<Hook>& h) { return h->removed; });
}

// ---------------------------------------------------------------- objects

SceneObject* Runtime::NewObject(std::string name, SceneObject* parent, int scene) {
  // Links the new object into the tree and takes its active state from the parent, or from the
  // scene for a root. Roots of the template scene start inactive, so components attached to them
  // don't get Awake.
  auto obj = std::make_unique<SceneObject>(this, std::move(name));
  SceneObject* o = obj.get();
  // Remembers the position in objects_ so that Release can take the object out without a search.
  // Whoever moves an entry must update this index.
  o->world_index_ = objects_.size();
  objects_.push_back(std::move(obj));
  structure_epoch_ = NextStructureEpoch();
  if (parent) {
    o->parent_ = parent;
    Transform::NotePlacementChanged();
    parent->children_.push_back(o);
    o->active_in_hierarchy_ = parent->active_in_hierarchy_;
  } else {
    o->scene_ = scene;
    scenes_->roots(scene).push_back(o);
    o->active_in_hierarchy_ = scene != SceneManager::kTemplateScene;
  }
  return o;
}

SceneObject* Runtime::CreateObject(std::string name, SceneObject* parent) {
  if (parent && (!parent->alive() || parent->destroying_)) {
    Log::Warning("CreateObject: the parent is destroyed; \"" + name + "\" goes to the scene root");
    parent = nullptr;
  }
  return NewObject(std::move(name), parent, scenes_->target_scene());
}

SceneObject* Runtime::CreateTemplateObject(std::string name) {
  return NewObject(std::move(name), nullptr, SceneManager::kTemplateScene);
}

// Takes ownership of the component and, on an active object, runs Awake and OnEnable before
// returning. On an inactive object both wait until AwakeAndEnable reaches it on activation. A null
// component or a destroyed object yields null, and in the latter case the component is dropped.
Component* Runtime::Attach(SceneObject* object, std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  if (!object->alive() || object->destroying_) {
    Log::Warning("AddComponent on destroyed object \"" + object->name() + "\" ignored");
    return nullptr;
  }
  Component* c = component.get();
  c->object_ = object;
  object->components_.push_back(std::move(component));
  structure_epoch_ = NextStructureEpoch();
  if (!object->active_in_hierarchy_) return c;
  if (defer_activation_ > 0) {
    // The object is queued once for each component attached to it. Repeats do no harm, since
    // awoken_ and enable_sent_ keep each callback from being sent twice.
    deferred_.push_back(object);
    return c;
  }
  CallbackScope scope(*this);
  c->awoken_ = true;
  Guarded(c, "Awake", [c] { c->Awake(); });
  // Awake may have destroyed or disabled the component, deactivated its object, or already enabled
  // it, so everything is tested again.
  if (c->alive() && c->enabled_ && !c->enable_sent_ && object->active_in_hierarchy_) EnableComponent(c);
  return c;
}

void Runtime::PopDeferredActivation() {
  if (--defer_activation_ > 0) return;
  // A build begun from a callback of another's activation (a template instantiated in an Awake)
  // activates only its own objects: the other's still wait until the callback has returned, so that no
  // component is enabled before its own Awake is over.
  const size_t base = deferred_bases_.empty() ? 0 : deferred_bases_.back();
  if (!deferred_bases_.empty()) deferred_bases_.pop_back();
  CallbackScope scope(*this);
  // Entries added while activating are handled in the same loop.
  for (size_t i = base; i < deferred_.size(); ++i) {
    // Reads null if an earlier callback in this loop destroyed and released the object.
    SceneObject* o = deferred_[i].get();
    if (o && o->active_in_hierarchy_) AwakeAndEnable(o);
  }
  deferred_.erase(deferred_.begin() + static_cast<std::ptrdiff_t>(std::min(base, deferred_.size())),
                  deferred_.end());
}

void Runtime::ActivateTree(SceneObject* root) {
  CallbackScope scope(*this);
  std::vector<SceneObject*> all;
  CollectSubtree(root, &all);
  for (SceneObject* o : all)
    if (o->alive() && o->active_in_hierarchy_) AwakeAndEnable(o);
}

// Walks a copy of the component list, because Awake may add components; Attach activates those
// itself. Callers open a CallbackScope first, which keeps the copied pointers readable even after
// a component is destroyed.
void Runtime::AwakeAndEnable(SceneObject* object) {
  std::vector<Component*> comps;
  comps.reserve(object->components_.size());
  for (auto& c : object->components_) comps.push_back(c.get());
  for (Component* c : comps) {
    // A callback may have deactivated the object. The rest of its components then stay as they are
    // until it is activated again.
    if (!object->alive() || !object->active_in_hierarchy_) return;
    if (!c->alive() || c->destroying_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      Guarded(c, "Awake", [c] { c->Awake(); });
    }
    if (c->alive() && c->enabled_ && !c->enable_sent_ && object->active_in_hierarchy_) EnableComponent(c);
  }
}

void Runtime::EnableComponent(Component* c) {
  // Set before OnEnable so that a component switching itself off in there gets a matching
  // OnDisable. The check after the call then keeps it out of both lists.
  c->enable_sent_ = true;
  Guarded(c, "OnEnable", [c] { c->OnEnable(); });
  if (!c->alive() || !c->enable_sent_) return;
  // Only the first activation goes through the start list. A component that is enabled again goes
  // straight back to updating, without a second Start.
  if (c->started_)
    AddToUpdate(c);
  else
    AddToStart(c);
}

void Runtime::DisableComponent(Component* c) {
  // The flag and the lists are settled before OnDisable runs, so a callback that enables the
  // component again starts from a clean state.
  c->enable_sent_ = false;
  RemoveFromUpdate(c);
  RemoveFromStart(c);
  Guarded(c, "OnDisable", [c] { c->OnDisable(); });
}

// An index of -1 means not listed, which makes a repeated call harmless. A component enabled again
// goes to the end of the update order.
void Runtime::AddToUpdate(Component* c) {
  if (c->update_index_ >= 0) return;
  c->update_index_ = static_cast<int>(update_list_.size());
  update_list_.push_back(c);
}

void Runtime::RemoveFromUpdate(Component* c) {
  if (c->update_index_ < 0) return;
  // Nulling the slot instead of erasing it keeps the other stored indexes right and lets a loop
  // over the list carry on. The hole count tells Compact that there is work to do.
  update_list_[c->update_index_] = nullptr;
  c->update_index_ = -1;
  ++update_holes_;
}

void Runtime::AddToStart(Component* c) {
  if (c->start_index_ >= 0) return;
  c->start_index_ = static_cast<int>(start_list_.size());
  start_list_.push_back(c);
}

void Runtime::RemoveFromStart(Component* c) {
  if (c->start_index_ < 0) return;
  // No hole is counted here, since RunStarts skips null slots and clears the whole list
  // afterwards.
  start_list_[c->start_index_] = nullptr;
  c->start_index_ = -1;
}

void Runtime::OnComponentEnabledChanged(Component* c) {
  // Before Awake only the flag changes; Attach or AwakeAndEnable reads it once Awake is over. On
  // an inactive object the change likewise takes effect on activation.
  if (c->destroying_ || !c->object_->active_in_hierarchy_ || !c->awoken_) return;
  CallbackScope scope(*this);
  if (c->enabled_ && !c->enable_sent_)
    EnableComponent(c);
  else if (!c->enabled_ && c->enable_sent_)
    DisableComponent(c);
}

void Runtime::OnActiveChanged(SceneObject* object) {
  RefreshActive(object);
}

void Runtime::RefreshActive(SceneObject* object) {
  CallbackScope scope(*this);
  // First settle every flag of the subtree, then run the callbacks, so they see a consistent tree.
  std::vector<SceneObject*> changed;
  std::vector<std::pair<SceneObject*, bool>> stack;
  // A root has no parent to ask, so its scene decides: everything counts as active except the
  // template scene.
  bool parent_active = object->parent_ ? object->parent_->active_in_hierarchy_
                                       : object->scene_ != SceneManager::kTemplateScene;
  stack.push_back({object, parent_active});
  while (!stack.empty()) {
    auto [o, pa] = stack.back();
    stack.pop_back();
    bool now = o->active_self_ && pa;
    // What lies below depends only on this flag and on each object's own setting, so the walk can
    // stop here. For example, a child that was switched off by itself is not touched when its
    // parent goes inactive.
    if (now == o->active_in_hierarchy_) continue;  // this subtree is unchanged
    o->active_in_hierarchy_ = now;
    changed.push_back(o);
    structure_epoch_ = NextStructureEpoch();
    // Pushed in reverse so that the stack hands the children back in their listed order.
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back({*it, now});
  }
  for (SceneObject* o : changed) {
    if (!o->alive()) continue;
    // The flag is read again here because an earlier callback may have switched the object once
    // more.
    if (o->active_in_hierarchy_) {
      if (defer_activation_ > 0)
        deferred_.push_back(o);
      else
        AwakeAndEnable(o);
    } else {
      // Routines end before OnDisable is sent. Disabling a single component doesn't pass through
      // here, so its routines go on.
      StopRoutinesOfObject(o);
      std::vector<Component*> comps;
      for (auto& c : o->components_) comps.push_back(c.get());
      for (Component* c : comps)
        if (c->alive() && c->enable_sent_) DisableComponent(c);
    }
  }
}

void Runtime::Reparent(SceneObject* object, SceneObject* parent, bool world_position_stays) {
  if (!object->alive() || object->destroying_) return;
  if (parent == object->parent_) return;
  if (parent && (!parent->alive() || parent->destroying_)) {
    Log::Error("SetParent: the new parent of \"" + object->name() + "\" is destroyed");
    return;
  }
  // Hanging an object below its own descendant would close a loop, and the tree walks would not
  // end.
  if (parent && parent->IsChildOf(*object)) {
    Log::Error("SetParent: \"" + parent->name() + "\" is inside \"" + object->name() + "\"");
    return;
  }
  Transform& t = object->transform_;
  // The world placement and the scene are read before any link changes, because afterwards they
  // would follow the new parent.
  Vector3 world_pos = t.position();
  Quaternion world_rot = t.rotation();
  Vector3 world_scale = t.lossy_scale();
  int scene = object->scene_handle();
  if (object->parent_) {
    NoteHierarchyChanged(*object->parent_, HierarchyChange::kLostChild);
    auto& sib = object->parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), object));
  } else {
    auto& roots = scenes_->roots(scene);
    auto it = std::find(roots.begin(), roots.end(), object);
    if (it != roots.end()) roots.erase(it);
  }
  object->parent_ = parent;
  Transform::NotePlacementChanged();
  structure_epoch_ = NextStructureEpoch();
  if (parent) {
    parent->children_.push_back(object);
  } else {
    // An object that becomes a root keeps the scene it was in as a child.
    object->scene_ = scene;
    scenes_->roots(scene).push_back(object);
  }
  if (world_position_stays) {
    t.set_position(world_pos);
    t.set_rotation(world_rot);
    Vector3 ps = parent ? parent->transform_.lossy_scale() : Vector3::one();
    auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
    // Divides the parent's scale out again: a world scale of 6 under a parent scaled by 2 gives a
    // local scale of 3. Where the parent's scale is 0, the world value is kept to avoid dividing
    // by zero.
    t.set_local_scale({div(world_scale.x, ps.x), div(world_scale.y, ps.y), div(world_scale.z, ps.z)});
  }
  NoteHierarchyChanged(*object, HierarchyChange::kMoved);
  // The new parent may be active where the old one was not, or the other way round, so callbacks
  // can run before this returns.
  RefreshActive(object);
}

// Copies the object, its components and then its children recursively. Callers must have pushed
// deferred activation, or Attach would run Awake on a half-built tree.
SceneObject* Runtime::CopyTree(const SceneObject& src, SceneObject* parent, int scene) {
  SceneObject* o = NewObject(src.name_, parent, scene);
  o->tag_ = src.tag_;
  o->layer_ = src.layer_;
  o->active_self_ = src.active_self_;
  // NewObject derived the flag before active_self_ was copied, so it is worked out again here,
  // before the components and children that depend on it.
  o->active_in_hierarchy_ =
      src.active_self_ && (parent ? parent->active_in_hierarchy_ : scene != SceneManager::kTemplateScene);
  o->transform_.local_position_ = src.transform_.local_position_;
  o->transform_.local_rotation_ = src.transform_.local_rotation_;
  o->transform_.local_scale_ = src.transform_.local_scale_;
  Transform::NotePlacementChanged();
  for (auto& c : src.components_) {
    if (!c->alive() || c->destroying_) continue;
    std::unique_ptr<Component> copy = c->Clone();
    if (!copy) {
      Log::Error("Instantiate: " + c->TypeName() + " cannot be copied");
      continue;
    }
    Attach(o, std::move(copy));
  }
  for (SceneObject* ch : src.children_)
    if (ch->alive() && !ch->destroying_) CopyTree(*ch, o, scene);
  return o;
}

SceneObject* Runtime::Instantiate(const SceneObject& original, SceneObject* parent,
                                  bool world_position_stays) {
  if (!original.alive()) {
    Log::Error("Instantiate: the original is destroyed");
    return nullptr;
  }
  if (parent && (!parent->alive() || parent->destroying_)) parent = nullptr;
  Vector3 world_pos = original.transform_.position();
  Quaternion world_rot = original.transform_.rotation();
  Vector3 world_scale = original.transform_.lossy_scale();
  // Holds back Awake until the whole copy has its name and its place, since callbacks may read
  // both.
  PushDeferredActivation();
  SceneObject* copy = CopyTree(original, parent, scenes_->target_scene());
  copy->name_ += "(Clone)";
  // Under a parent, without world_position_stays, the copy keeps the original's local placement
  // and so follows the new parent.
  if (!parent || world_position_stays) {
    copy->transform_.set_position(world_pos);
    copy->transform_.set_rotation(world_rot);
    Vector3 ps = parent ? parent->transform_.lossy_scale() : Vector3::one();
    auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
    copy->transform_.set_local_scale(
        {div(world_scale.x, ps.x), div(world_scale.y, ps.y), div(world_scale.z, ps.z)});
  }
  // A callback run by the activation may destroy the copy. The reference then reads null, and so
  // does the result.
  ObjectRef<SceneObject> ref(copy);
  PopDeferredActivation();
  return ref.get();
}

SceneObject* Runtime::Instantiate(const SceneObject& original, Vector3 position, Quaternion rotation,
                                  SceneObject* parent) {
  if (!original.alive()) {
    Log::Error("Instantiate: the original is destroyed");
    return nullptr;
  }
  if (parent && (!parent->alive() || parent->destroying_)) parent = nullptr;
  PushDeferredActivation();
  SceneObject* copy = CopyTree(original, parent, scenes_->target_scene());
  copy->name_ += "(Clone)";
  // Position and rotation are world values even under a parent, while the local scale stays as
  // copied from the original.
  copy->transform_.set_position(position);
  copy->transform_.set_rotation(rotation);
  ObjectRef<SceneObject> ref(copy);
  PopDeferredActivation();
  return ref.get();
}

// Without a delay the object is queued for the end of the frame and keeps getting its callbacks
// until then. With one it is due on game time: a delay of 2 at time 10 falls due at 12. Repeated
// calls queue it once.
void Runtime::Destroy(SceneObject* object, float delay_seconds) {
  if (!object || !object->alive() || object->destroying_) return;
  if (delay_seconds > 0.0f) {
    timed_destroys_.push_back({ObjectRef<Object>(object), time_.time_double() + delay_seconds});
    return;
  }
  if (object->destroy_queued_) return;
  object->destroy_queued_ = true;
  destroy_queue_.push_back(ObjectRef<Object>(object));
}

void Runtime::Destroy(Component* component, float delay_seconds) {
  if (!component || !component->alive() || component->destroying_) return;
  if (delay_seconds > 0.0f) {
    timed_destroys_.push_back({ObjectRef<Object>(component), time_.time_double() + delay_seconds});
    return;
  }
  if (component->destroy_queued_) return;
  component->destroy_queued_ = true;
  destroy_queue_.push_back(ObjectRef<Object>(component));
}

// Skips the queue: OnDisable and OnDestroy run inside this call and references read null on
// return. The memory still goes through the graveyard.
void Runtime::DestroyImmediate(SceneObject* object) {
  if (!object) return;
  CallbackScope scope(*this);
  DestroyObjectNow(object, true);
}

void Runtime::DestroyImmediate(Component* component) {
  if (!component) return;
  CallbackScope scope(*this);
  DestroyComponentNow(component, true);
}

void Runtime::RunDeferredDestroys() {
  // Destroys queued by OnDestroy run in this same pass.
  for (size_t i = 0; i < destroy_queue_.size(); ++i) {
    // Null when an earlier entry has already taken this one along, as when a parent and its child
    // are both queued.
    Object* o = destroy_queue_[i].get();
    if (!o) continue;
    if (auto* so = dynamic_cast<SceneObject*>(o))
      DestroyObjectNow(so, true);
    else if (auto* c = dynamic_cast<Component*>(o))
      DestroyComponentNow(c, true);
  }
  destroy_queue_.clear();
  if (timed_destroys_.empty()) return;
  double now = time_.time_double() + kTimeTolerance;
  // The due targets are collected before any is destroyed, because OnDestroy may schedule another
  // timed destroy, and adding to the list during erase_if would break it.
  std::vector<Object*> due;
  std::erase_if(timed_destroys_, [&](const TimedDestroy& d) {
    Object* o = d.target.get();
    if (!o) return true;
    if (d.due > now) return false;
    due.push_back(o);
    return true;
  });
  for (Object* o : due) {
    // Destroying one target may have taken a later one with it. Its memory is kept until the step
    // ends, so it can still be asked.
    if (!o->alive()) continue;
    if (auto* so = dynamic_cast<SceneObject*>(o))
      DestroyObjectNow(so, true);
    else if (auto* c = dynamic_cast<Component*>(o))
      DestroyComponentNow(c, true);
  }
}

void Runtime::DestroyObjectNow(SceneObject* object, bool detach) {
  if (!object->alive() || object->destroying_) return;
  CallbackScope scope(*this);
  std::vector<SceneObject*> all;
  CollectSubtree(object, &all);
  // The whole subtree is marked before the first callback, so that callbacks can't attach
  // components to it, queue it again or move parts of it.
  for (SceneObject* o : all) o->destroying_ = true;
  // 1. OnDisable of everything that was enabled, routines stopped.
  for (SceneObject* o : all) {
    StopRoutinesOfObject(o);
    std::vector<Component*> comps;
    for (auto& c : o->components_) comps.push_back(c.get());
    for (Component* c : comps)
      if (c->alive() && c->enable_sent_) DisableComponent(c);
  }
  // 2. OnDestroy, parent first.
  for (SceneObject* o : all) {
    std::vector<Component*> comps;
    for (auto& c : o->components_) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!c->alive() || c->destroying_) continue;
      c->destroying_ = true;
      if (c->routine_count_ > 0) StopRoutines(c, {});
      if (c->invoke_count_ > 0) CancelInvoke(c, {});
      // A component that never got Awake gets no OnDestroy either.
      if (c->awoken_) Guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
    }
  }
  // 3. Out of the tree.
  if (detach) {
    // Teardown passes false for detach because it has already emptied the root list itself.
    if (object->parent_) {
      auto& sib = object->parent_->children_;
      auto it = std::find(sib.begin(), sib.end(), object);
      if (it != sib.end()) sib.erase(it);
    } else {
      auto& roots = scenes_->roots(object->scene_);
      auto it = std::find(roots.begin(), roots.end(), object);
      if (it != roots.end()) roots.erase(it);
    }
  }
  object->parent_ = nullptr;
  Transform::NotePlacementChanged();
  structure_epoch_ = NextStructureEpoch();
  // Anything a callback moved out of the doomed tree must not stay listed where it went.
  for (SceneObject* o : all) {
    if (o == object) continue;
    std::vector<SceneObject*>* list = nullptr;
    if (o->parent_ && !o->parent_->destroying_)
      list = &o->parent_->children_;
    else if (!o->parent_)
      list = &scenes_->roots(o->scene_);
    if (list) {
      auto it = std::find(list->begin(), list->end(), o);
      if (it != list->end()) list->erase(it);
    }
  }
  // 4. References read null; memory goes at the next safe point.
  for (SceneObject* o : all) Release(o);
}

// Hands the object and its components over to the graveyard, so pointers held further up the call
// stack stay readable. The last entry of objects_ fills the gap: with five objects, removing index
// 1 moves the one at index 4 there and sets its world_index_ to 1.
void Runtime::Release(SceneObject* o) {
  for (auto& c : o->components_) {
    RemoveFromUpdate(c.get());
    RemoveFromStart(c.get());
    c->MarkDead();
    graveyard_.push_back(std::move(c));
  }
  o->components_.clear();
  o->children_.clear();
  o->MarkDead();
  size_t idx = o->world_index_;
  if (idx < objects_.size() && objects_[idx].get() == o) {
    std::unique_ptr<SceneObject> owned = std::move(objects_[idx]);
    if (idx + 1 != objects_.size()) {
      objects_[idx] = std::move(objects_.back());
      objects_[idx]->world_index_ = idx;
    }
    objects_.pop_back();
    graveyard_.push_back(std::move(owned));
  }
}

void Runtime::DestroyComponentNow(Component* c, bool detach) {
  if (!c->alive() || c->destroying_) return;
  CallbackScope scope(*this);
  if (c->enable_sent_) DisableComponent(c);
  c->destroying_ = true;
  if (c->routine_count_ > 0) StopRoutines(c, {});
  if (c->invoke_count_ > 0) CancelInvoke(c, {});
  if (c->awoken_) Guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
  // DisableComponent has normally done this already. It is repeated after the callbacks, since a
  // dead component left in a list would be called in a later pass.
  RemoveFromUpdate(c);
  RemoveFromStart(c);
  c->MarkDead();
  structure_epoch_ = NextStructureEpoch();
  if (detach && c->object_) {
    auto& list = c->object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == c) {
        // Ownership moves to the graveyard before the empty slot is erased, so c outlives the
        // callback that may have asked for its destruction.
        graveyard_.push_back(std::move(*it));
        list.erase(it);
        break;
      }
  }
}

void Runtime::FlushGraveyard() {
  if (callback_depth_ > 0 || in_step_) return;
  while (!graveyard_.empty()) {
    // Destructors may put more into the graveyard, so the batch is moved out first and the loop
    // runs until nothing new turns up.
    std::vector<std::unique_ptr<Object>> dead = std::move(graveyard_);
    graveyard_.clear();
    dead.clear();
  }
}

void Runtime::DontDestroyOnLoad(SceneObject* object) {
  if (!object || !object->alive()) return;
  // The move applies to the whole tree: it is the root that changes lists, even when a child was
  // passed in.
  SceneObject* r = object->root();
  if (r->scene_ == SceneManager::kPersistentScene) return;
  if (r->scene_ == SceneManager::kTemplateScene) {
    Log::Warning("DontDestroyOnLoad on a template object ignored");
    return;
  }
  auto& roots = scenes_->roots(r->scene_);
  auto it = std::find(roots.begin(), roots.end(), r);
  if (it != roots.end()) roots.erase(it);
  r->scene_ = SceneManager::kPersistentScene;
  scenes_->roots(SceneManager::kPersistentScene).push_back(r);
}

// ---------------------------------------------------------------- finding

void Runtime::VisitObjects(bool include_inactive, const std::function<bool(SceneObject&)>& visit) const {
  // Visits the scenes in order and the persistent one last, each parent before its children.
  // Children are read after visit returns, so a visitor should not restructure the tree; Notify
  // collects its targets first for that reason.
  std::vector<int> handles;
  for (int i = 0; i < scenes_->scene_count(); ++i) handles.push_back(scenes_->GetSceneAt(i).handle);
  handles.push_back(SceneManager::kPersistentScene);
  std::vector<SceneObject*> stack;
  for (int h : handles) {
    const auto& roots = scenes_->roots(h);
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      // Leaving out an inactive object leaves out all below it, which is inactive too.
      if (!o->alive() || (!include_inactive && !o->active_in_hierarchy_)) continue;
      if (!visit(*o)) return;
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
  }
}

std::vector<SceneObject*> Runtime::RootObjects() const {
  std::vector<SceneObject*> out;
  for (int i = 0; i < scenes_->scene_count(); ++i) {
    const auto& r = scenes_->roots(scenes_->GetSceneAt(i).handle);
    out.insert(out.end(), r.begin(), r.end());
  }
  const auto& p = scenes_->roots(SceneManager::kPersistentScene);
  out.insert(out.end(), p.begin(), p.end());
  return out;
}

SceneObject* Runtime::FindPath(std::string_view path, bool include_inactive) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // "/A/B/C" loses its leading slash and splits into the root name "A" and the rest "B/C", which
  // is looked up below that root.
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (SceneObject* r : RootObjects()) {
    if (r->name() != first) continue;
    SceneObject* o = rest.empty() ? r : r->FindChild(rest);
    // With several roots of the same name, a miss or an inactive match under one moves on to the
    // next.
    if (o && (include_inactive || o->active_in_hierarchy_)) return o;
  }
  return nullptr;
}

SceneObject* Runtime::Find(std::string_view name_or_path, bool include_inactive) const {
  // A slash anywhere makes this a path from a root. A plain name matches at any depth, and the
  // first hit in visiting order wins.
  if (name_or_path.find('/') != std::string_view::npos) return FindPath(name_or_path, include_inactive);
  SceneObject* found = nullptr;
  VisitObjects(include_inactive, [&](SceneObject& o) {
    if (o.name() == name_or_path) found = &o;
    return found == nullptr;
  });
  return found;
}

SceneObject* Runtime::FindWithTag(std::string_view tag, bool include_inactive) const {
  SceneObject* found = nullptr;
  VisitObjects(include_inactive, [&](SceneObject& o) {
    if (o.tag() == tag) found = &o;
    return found == nullptr;
  });
  return found;
}

std::vector<SceneObject*> Runtime::FindAllWithTag(std::string_view tag, bool include_inactive) const {
  std::vector<SceneObject*> out;
  VisitObjects(include_inactive, [&](SceneObject& o) {
    if (o.tag() == tag) out.push_back(&o);
    return true;
  });
  return out;
}

// ---------------------------------------------------------------- notices

void Runtime::Notify(const std::function<void(Component&)>& fn) {
  CallbackScope scope(*this);
  // Targets are gathered before the first call, as a callback may change the tree. Disabled
  // components on active objects are included, provided they have had Awake.
  std::vector<Component*> targets;
  VisitObjects(false, [&](SceneObject& o) {
    for (auto& c : o.components_)
      if (c->awoken_) targets.push_back(c.get());
    return true;
  });
  for (Component* c : targets)
    if (c->alive() && !c->destroying_) Guarded(c, "notice", [&] { fn(*c); });
}

void Runtime::NotifyApplicationPause(bool paused) {
  Notify([paused](Component& c) { c.OnApplicationPause(paused); });
}
void Runtime::NotifyApplicationFocus(bool focused) {
  Notify([focused](Component& c) { c.OnApplicationFocus(focused); });
}
void Runtime::NotifyApplicationQuit() {
  Notify([](Component& c) { c.OnApplicationQuit(); });
}
void Runtime::NotifyLowMemory() {
  Notify([](Component& c) { c.OnLowMemory(); });
}

// ---------------------------------------------------------------- routines

RoutineHandle Runtime::StartRoutine(Routine routine, Component* owner, std::string name) {
  // A refused routine never runs any of its body: it is created suspended, and its frame is
  // destroyed with the parameter.
  if (!routine.valid()) return {};
  if (owner &&
      (!owner->alive() || owner->destroying_ || !owner->object_ || !owner->object_->active_in_hierarchy_)) {
    Log::Warning("Routine \"" + name + "\" not started: " + (owner->object_ ? owner->object_->name() : "?") +
                 " is inactive or destroyed");
    return {};
  }
  auto s = std::make_shared<RoutineState>();
  s->runtime = this;
  s->id = next_routine_id_++;
  s->name = std::move(name);
  if (owner) {
    s->owner = owner;
    s->has_owner = true;
    // This count lets destruction and deactivation skip the search for components without
    // routines. FinishRoutine takes it down again.
    ++owner->routine_count_;
  }
  // From here on the state's root owns the frame, and FinishRoutine destroys it.
  Routine::Handle h = routine.Release();
  h.promise().state = s.get();
  s->root = h;
  s->current = h;
  // Listed before the first resume, so that the body can already stop the owner's routines, itself
  // included. A body without waits has ended by the time the handle is returned.
  routines_.push_back(s);
  ResumeRoutine(s);
  return RoutineHandle(s);
}

void Runtime::ResumeRoutine(const std::shared_ptr<RoutineState>& s) {
  if (s->stopped || s->done || !s->current) return;
  CallbackScope scope(*this);
  s->running = true;
  // Cleared before resuming; the next wait the body reaches sets it again, and ResumeRoutines
  // passes over routines that have none.
  s->wait = WaitKind::kNone;
  s->current.resume();
  s->running = false;
  // A stop requested while the body ran could only set a flag, so the frame is destroyed here,
  // once it has suspended.
  if (s->done || s->stopped || s->failed) FinishRoutine(s.get());
}

void Runtime::FinishRoutine(RoutineState* s) {
  // An empty root means the routine is already finished, so a second call does nothing.
  if (!s->root) return;
  s->done = true;
  std::coroutine_handle<> root = s->root;
  // The state is emptied before the frame is destroyed, because destructors of the routine's
  // locals may call back into the runtime and must find it finished.
  s->root = {};
  s->current = {};
  s->predicate = nullptr;
  if (s->has_owner) {
    if (Component* o = s->owner.get()) --o->routine_count_;
  }
  root.destroy();  // nested frames go with it
}

void Runtime::ResumeRoutines(bool (*eligible)(const RoutineState&, const Runtime&)) {
  // Each pass gets a new number, so a routine can't resume twice in one pass. A wait begun during
  // pass 8 has set_tick 8 and is skipped until pass 9, even if its condition already holds.
  ++phase_tick_;
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<RoutineState> s = routines_[i];
    if (!s->root || s->running || s->stopped || s->wait == WaitKind::kNone) continue;
    if (s->set_tick >= phase_tick_) continue;
    if (!eligible(*s, *this)) continue;
    ResumeRoutine(s);
  }
}

void Runtime::StopRoutine(const RoutineHandle& handle) {
  std::shared_ptr<RoutineState> s = handle.state();
  if (!s || s->runtime != this || !s->root) return;
  // A routine that stops itself is still executing, so it is only flagged and runs on to its next
  // suspension, where ResumeRoutine finishes it.
  s->stopped = true;
  if (!s->running) FinishRoutine(s.get());
}

void Runtime::StopRoutines(Component* owner, std::string_view name) {
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    std::shared_ptr<RoutineState> s = routines_[i];
    if (!s->root || !s->has_owner || s->owner.get() != owner) continue;
    // An empty name stops all routines of the owner.
    if (!name.empty() && s->name != name) continue;
    s->stopped = true;
    if (!s->running) FinishRoutine(s.get());
  }
}

void Runtime::StopRoutinesOfObject(SceneObject* object) {
  for (auto& c : object->components_)
    if (c->routine_count_ > 0) StopRoutines(c.get(), {});
}

size_t Runtime::routine_count() const {
  size_t n = 0;
  for (auto& s : routines_)
    if (s->root && !s->stopped) ++n;
  return n;
}

// ---------------------------------------------------------------- delayed calls

void Runtime::ScheduleInvoke(Component* owner, std::string name, double delay, double rate, bool repeating) {
  if (!owner || !owner->alive() || owner->destroying_) return;
  // The raw pointer serves to match entries to an owner, while the reference tells whether that
  // owner still exists. A negative delay counts as zero.
  invokes_.push_back(InvokeEntry{ObjectRef<Component>(owner), owner, std::move(name),
                                 time_.time_double() + std::max(0.0, delay), rate, repeating});
  ++owner->invoke_count_;
}

bool Runtime::IsInvoking(const Component* owner, std::string_view name) const {
  for (auto& e : invokes_)
    if (!e.cancelled && e.raw == owner && e.owner && (name.empty() || e.name == name)) return true;
  return false;
}

void Runtime::CancelInvoke(Component* owner, std::string_view name) {
  for (auto& e : invokes_) {
    if (e.cancelled || e.raw != owner || (!name.empty() && e.name != name)) continue;
    // Entries are only flagged, because this may be called by a method that RunInvokes is just
    // running; Compact removes them.
    e.cancelled = true;
    --owner->invoke_count_;
  }
}

void Runtime::RunInvokes() {
  // Calls scheduled by a called method lie beyond n and wait for the next frame, even with a delay
  // of zero.
  size_t n = invokes_.size();
  for (size_t i = 0; i < n; ++i) {
    // A repeating call catches up when a frame is longer than its rate (bounded per frame).
    for (int round = 0; round < 100; ++round) {
      // Looked up anew in each round, since the call below may grow invokes_ and move its entries.
      // The name is copied for the same reason.
      InvokeEntry& e = invokes_[i];
      if (e.cancelled) break;
      Component* c = e.owner.get();
      if (!c) {
        e.cancelled = true;
        break;
      }
      double now = time_.time_double();
      if (e.due > now + kTimeTolerance) break;
      std::string name = e.name;
      if (e.repeating) {
        // The next time counts from the due time, not from now, so the rhythm doesn't drift. With
        // a rate of 0.1, due at 1.0 and now 1.35, the calls for 1.0, 1.1, 1.2 and 1.3 run in this
        // frame, and 1.4 is left for a later one.
        e.due = e.rate > 0 ? e.due + e.rate : now + 1e-9;
      } else {
        // A single call is written off before the method runs, so the method can schedule itself
        // again and IsInvoking no longer reports this entry.
        e.cancelled = true;
        --c->invoke_count_;
      }
      bool repeat_once_a_frame = e.repeating && e.rate <= 0;
      if (!c->AnswersMessage(name)) {
        Log::Error("Invoke: " + c->TypeName() + " has no method \"" + name + "\"");
      } else {
        c->ReceiveMessage(name, nullptr);  // may add invokes: `e` is not used after this
      }
      // Without a positive rate the new due time lies within the tolerance, so the loop would
      // repeat up to its limit; leaving here gives one call per frame.
      if (repeat_once_a_frame) break;
    }
  }
}

}  // namespace engine
