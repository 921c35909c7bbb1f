#pragma once

// The runtime owns the world: every scene object and component, the clock and time, scenes, routines
// and delayed calls, and steps the frame. Tests make a fresh one each (it starts on a ManualClock);
// the executable hands it a SystemClock. Several may exist; static helpers (SceneObject::Create,
// Time::Current, SceneManager::Current) use Runtime::Current(): a runtime becomes current when made
// and restores the previous one when it goes, and Runtime::Scope switches explicitly.
//
// One frame step, in order:
//   1. begin frame        time advances from the clock; hooks kBeginFrame
//   2. pre-update         hooks kPreUpdate (input)
//   3. main-thread queue  hooks kMainThreadQueue (continuations of background work)
//   4. fixed steps        0..n by accumulated game time; each: FixedUpdate of started components,
//                         hooks kFixedStep (physics, triggers), then WaitFixedStep routines
//   5. Start              of components pending start (also those added by a Start)
//   6. Update             started, active-and-enabled components, in start order
//   7. routines           frame, time, predicate and async waits that are due
//   8. delayed calls      Invoke / InvokeRepeating that are due (game time)
//   9. LateUpdate         then hooks kLateUpdate
//  10. end of frame       hooks kEndOfFrame, then WaitEndOfFrame routines
//  11. deferred destroys  Destroy() calls of this frame and timed destroys that are due
//  12. scene loads        pending scene loads complete; hooks kEndFrame
// Objects created during a frame get Awake/OnEnable at once and Start in the next Start phase (this
// frame's if made before it). Objects destroyed with Destroy() stay usable until step 11.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace engine {

enum class FramePhase {
  kBeginFrame,
  kPreUpdate,
  kMainThreadQueue,
  kFixedStep,
  kLateUpdate,
  kEndOfFrame,
  kEndFrame,
};

struct RuntimeOptions {
  // nullptr: a new ManualClock.
  std::shared_ptr<Clock> clock;
  // Connects the process-wide platform services: the application's pause, focus and quit notices reach
  // the components, and the main-thread queue is drained each frame on this runtime's real time.
  bool connect_platform = true;
  // The clock network and process deadlines are measured on (a reply's time limit, a reconnect attempt's);
  // nullptr: `clock`. The game runs both on the system's. A test that steps the game's clock with the
  // frames keeps deadlines on the real one, so that a reply a loaded machine is slow to bring is not
  // taken for a lost one.
  std::shared_ptr<Clock> deadline_clock = nullptr;
};

class Runtime {
 public:
  Runtime();
  explicit Runtime(RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The current runtime, or nullptr.
  static Runtime* Current();
  // The current runtime; when there is none, logs "<who>: no current runtime" and returns nullptr.
  static Runtime* CurrentOrLog(std::string_view who);
  // Makes `runtime` current for a scope.
  class Scope {
   public:
    explicit Scope(Runtime* runtime);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Runtime* previous_;
  };

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Clock& clock() const { return *clock_; }
  // The clock when it is a ManualClock, else nullptr.
  ManualClock* manual_clock() const;
  SceneManager& scenes() { return *scenes_; }

  // ---- frames ----
  void Step();
  // Advances the manual clock by `seconds`, then steps (only with a ManualClock).
  void StepFor(double seconds);
  void RunFrames(int frames, double seconds_per_frame);
  bool in_step() const { return in_step_; }

  // ---- objects ----
  // A new active object at the root of the target scene, or under `parent` (local placement zero).
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  // A new object in template storage: never active, never found, never stepped; instantiate copies it.
  SceneObject* CreateTemplateObject(std::string name);
  // Copies `original` with its whole tree and components. The copy's root is named "<name>(Clone)";
  // under `parent` it keeps the original's local placement (world placement when
  // world_position_stays), at the root the original's world placement.
  SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr,
                           bool world_position_stays = false);
  SceneObject* Instantiate(const SceneObject& original, Vector3 position, Quaternion rotation,
                           SceneObject* parent = nullptr);

  void Destroy(SceneObject* object, float delay_seconds = 0.0f);
  void Destroy(Component* component, float delay_seconds = 0.0f);
  void DestroyImmediate(SceneObject* object);
  void DestroyImmediate(Component* component);
  void DontDestroyOnLoad(SceneObject* object);

  // By name, or by a '/'-separated path from a root ("UIRoot/Popup"), in loaded scenes (the persistent
  // one included). Only active objects unless include_inactive.
  SceneObject* Find(std::string_view name_or_path, bool include_inactive = false) const;
  SceneObject* FindWithTag(std::string_view tag, bool include_inactive = false) const;
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag, bool include_inactive = false) const;
  template <typename T>
  T* FindObjectOfType(bool include_inactive = false) const {
    T* found = nullptr;
    VisitObjects(include_inactive, [&](SceneObject& o) {
      if (!found) found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <typename T>
  std::vector<T*> FindObjectsOfType(bool include_inactive = false) const {
    std::vector<T*> out;
    VisitObjects(include_inactive, [&](SceneObject& o) {
      for (auto& c : o.components())
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
      return true;
    });
    return out;
  }
  // Depth first over loaded scenes in load order, persistent scene last; `visit` returns false to stop.
  void VisitObjects(bool include_inactive, const std::function<bool(SceneObject&)>& visit) const;
  // Root objects of the loaded scenes (persistent scene last).
  std::vector<SceneObject*> RootObjects() const;
  size_t object_count() const { return objects_.size(); }
  size_t updating_count() const { return update_list_.size() - update_holes_; }

  // ---- application notices to components ----
  void NotifyApplicationPause(bool paused);
  void NotifyApplicationFocus(bool focused);
  void NotifyApplicationQuit();
  void NotifyLowMemory();

  // ---- hooks for the platform services ----
  // Returns an id for RemoveHook. Hooks of a phase run in the order added.
  int AddHook(FramePhase phase, std::function<void()> hook);
  void RemoveHook(int id);

  // ---- routines (components use their own StartRoutine) ----
  // `owner` may be null: such a routine lives until it ends or is stopped.
  RoutineHandle StartRoutine(Routine routine, Component* owner, std::string name = {});
  void StopRoutine(const RoutineHandle& handle);
  void StopRoutines(Component* owner, std::string_view name);  // empty name: all of them
  size_t routine_count() const;

  // ---- delayed calls (components use their own Invoke) ----
  void ScheduleInvoke(Component* owner, std::string name, double delay, double rate, bool repeating);
  bool IsInvoking(const Component* owner, std::string_view name) const;  // empty name: any
  void CancelInvoke(Component* owner, std::string_view name);            // empty name: all

  // ---- used by scene objects and components ----
  void OnComponentEnabledChanged(Component* c);
  void OnActiveChanged(SceneObject* object);
  void Reparent(SceneObject* object, SceneObject* parent, bool world_position_stays);
  uint64_t phase_tick() const { return phase_tick_; }
  // Changes whenever an object or a component comes or goes, an object changes parent, or an object's
  // activity in the hierarchy changes: what a list of a tree's components depends on, so such a list
  // may be kept while it stays the same.
  // Epochs are unique across the runtimes of the process, so a list kept by its epoch alone belongs to
  // one runtime.
  uint64_t structure_epoch() const { return structure_epoch_; }
  // Runs the Awake/OnEnable a tree still owes (after a build or an instantiate).
  void ActivateTree(SceneObject* root);
  // While > 0, new objects and components wait for ActivateTree (scene builds).
  void PushDeferredActivation() {
    if (defer_activation_++ == 0) deferred_bases_.push_back(deferred_.size());
  }
  void PopDeferredActivation();
  // Attaches a component to an object (SceneObject::AttachComponent).
  Component* Attach(SceneObject* object, std::unique_ptr<Component> component);
  // Keeps objects in memory while user code runs (a destroyed object is reclaimed at depth 0).
  class CallbackScope {
   public:
    explicit CallbackScope(Runtime& rt) : rt_(rt) { ++rt_.callback_depth_; }
    ~CallbackScope() {
      if (--rt_.callback_depth_ == 0) rt_.FlushGraveyard();
    }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

   private:
    Runtime& rt_;
  };

 private:
  friend class SceneManager;
  struct Hook {
    int id;
    FramePhase phase;
    std::function<void()> fn;
    bool removed = false;
  };
  struct InvokeEntry {
    ObjectRef<Component> owner;
    Component* raw;
    std::string name;
    double due;
    double rate;
    bool repeating;
    bool cancelled = false;
  };
  struct TimedDestroy {
    ObjectRef<Object> target;
    double due;
  };

  void Init(RuntimeOptions options);
  void RunHooks(FramePhase phase);
  void RunFixedSteps();
  void RunStarts();
  void RunUpdates();
  void RunLateUpdates();
  void ResumeRoutines(bool (*eligible)(const RoutineState&, const Runtime&));
  void ResumeRoutine(const std::shared_ptr<RoutineState>& s);
  void FinishRoutine(RoutineState* s);
  void RunInvokes();
  void RunDeferredDestroys();
  void Compact();

  SceneObject* NewObject(std::string name, SceneObject* parent, int scene);
  SceneObject* CopyTree(const SceneObject& src, SceneObject* parent, int scene);
  void AwakeAndEnable(SceneObject* object);
  // Settles active_in_hierarchy of the subtree and sends the enable/disable calls that follow.
  void RefreshActive(SceneObject* object);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void DestroyObjectNow(SceneObject* object, bool detach);
  void DestroyComponentNow(Component* c, bool detach);
  void Release(SceneObject* object);
  void FlushGraveyard();
  void AddToUpdate(Component* c);
  void RemoveFromUpdate(Component* c);
  void AddToStart(Component* c);
  void RemoveFromStart(Component* c);
  void StopRoutinesOfObject(SceneObject* object);
  void Notify(const std::function<void(Component&)>& fn);
  SceneObject* FindPath(std::string_view path, bool include_inactive) const;

  Runtime* previous_current_ = nullptr;
  std::shared_ptr<Clock> clock_;
  Time time_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<std::unique_ptr<Object>> graveyard_;
  std::vector<ObjectRef<SceneObject>> deferred_;
  // Where each build's own waiting objects begin in `deferred_`: one per build started while none was
  // (a build begun from inside another's activation stacks on it).
  std::vector<size_t> deferred_bases_;
  std::vector<Component*> update_list_;
  size_t update_holes_ = 0;
  std::vector<Component*> start_list_;
  std::vector<std::shared_ptr<Hook>> hooks_;
  int next_hook_id_ = 1;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  uint64_t next_routine_id_ = 1;
  std::vector<InvokeEntry> invokes_;
  std::vector<ObjectRef<Object>> destroy_queue_;
  std::vector<TimedDestroy> timed_destroys_;
  uint64_t phase_tick_ = 1;
  static uint64_t NextStructureEpoch();
  uint64_t structure_epoch_ = NextStructureEpoch();
  int defer_activation_ = 0;
  int callback_depth_ = 0;
  bool in_step_ = false;
  bool tearing_down_ = false;
  std::vector<int> platform_handlers_;  // pause, focus, quit ids in the application
  bool connected_ = false;
};

// Static-style helpers on the current runtime.
inline void Destroy(SceneObject* object, float delay_seconds = 0.0f) {
  if (object) object->runtime().Destroy(object, delay_seconds);
}
inline void Destroy(Component* component, float delay_seconds = 0.0f) {
  if (component) component->runtime().Destroy(component, delay_seconds);
}
inline void DestroyImmediate(SceneObject* object) {
  if (object) object->runtime().DestroyImmediate(object);
}
inline void DestroyImmediate(Component* component) {
  if (component) component->runtime().DestroyImmediate(component);
}

}  // namespace engine
