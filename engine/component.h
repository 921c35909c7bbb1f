#pragma once

// Components: behaviour attached to a scene object.
//
// Life cycle, exactly as the runtime drives it (see runtime.h for the whole frame):
//   Awake        once, when the component first sits on an object that is active in the hierarchy: at
//                AddComponent, or when the object (or a parent) is activated later. For a new
//                object tree (instantiate, scene load) every Awake/OnEnable of the tree runs after the
//                whole tree is built, object by object, parent first, components in order.
//   OnEnable     right after Awake, and each time the component becomes active-and-enabled again.
//   Start        once, before the component's first Update, in the Start phase of a frame. Components
//                enabled before or during the Start phase (including ones added by another Start) start
//                in that frame; ones enabled later (in Update, LateUpdate, ...) start next frame and get
//                no Update/LateUpdate before that. A component disabled before its Start starts when
//                it is enabled again.
//   FixedUpdate  0..n times a frame, before Start/Update, once per fixed step due (started ones only).
//   Update       once a frame, for active-and-enabled started components, in the order they started.
//   LateUpdate   once a frame, after all Updates, routines and delayed calls.
//   OnDisable    when it stops being active-and-enabled (disabled, object deactivated, or destroyed).
//                A component disabled during Update gets no more Update in that frame.
//   OnDestroy    once, when destroyed, after OnDisable; only if Awake ran.
// Notices: OnApplicationPause(bool), OnApplicationFocus(bool), OnApplicationQuit(), OnLowMemory() go to
// every awoken component of an active object (in the order of the scene tree).
//
// A component must be copyable for instantiate: derive from ComponentOf<Derived> (which implements
// Clone with the copy constructor) or override Clone yourself. References a component holds to other
// objects are copied as they are.

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/handle.h"
#include "engine/routine.h"

namespace engine {

class SceneObject;
class Transform;
class Runtime;

// By-name messages carry zero or one argument.
using MessageArg = std::any;

enum class MessageOptions { kDontRequireReceiver, kRequireReceiver };

namespace message_detail {
// Reads an argument as A, converting between arithmetic types and between text types.
template <typename A>
std::optional<A> ConvertArg(const std::any& a) {
  if (const A* p = std::any_cast<A>(&a)) return *p;
  if constexpr (std::is_arithmetic_v<A>) {
    if (auto p = std::any_cast<int>(&a)) return static_cast<A>(*p);
    if (auto p = std::any_cast<float>(&a)) return static_cast<A>(*p);
    if (auto p = std::any_cast<double>(&a)) return static_cast<A>(*p);
    if (auto p = std::any_cast<long>(&a)) return static_cast<A>(*p);
    if (auto p = std::any_cast<long long>(&a)) return static_cast<A>(*p);
    if (auto p = std::any_cast<unsigned>(&a)) return static_cast<A>(*p);
    if (auto p = std::any_cast<unsigned long>(&a)) return static_cast<A>(*p);
    if (auto p = std::any_cast<bool>(&a)) return static_cast<A>(*p);
  } else if constexpr (std::is_same_v<A, std::string>) {
    if (auto p = std::any_cast<const char*>(&a)) return std::string(*p);
    if (auto p = std::any_cast<std::string_view>(&a)) return std::string(*p);
  } else if constexpr (std::is_same_v<A, std::any>) {
    return a;
  }
  return std::nullopt;
}
}  // namespace message_detail

class Component : public Object {
 public:
  Component() = default;
  // Copies the settings (enabled flag, answered messages) but none of the life-cycle state.
  Component(const Component& o);
  Component& operator=(const Component&) = delete;
  ~Component() override;

  virtual std::unique_ptr<Component> Clone() const = 0;
  // Short type name for logs, the scene dump and the component registry, which data files name a
  // type by: the C++ class name without namespaces (engine/type_name.h). Override only for another.
  virtual std::string TypeName() const;

  // ---- where it sits ----
  SceneObject& object() const { return *object_; }
  SceneObject* object_ptr() const { return object_; }
  Transform& transform() const;
  Runtime& runtime() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool is_active_and_enabled() const;
  bool started() const { return started_; }

  // ---- sibling components (forward to the object) ----
  template <typename T>
  T* GetComponent() const;
  template <typename T>
  T* GetComponentInChildren(bool include_inactive = false) const;
  template <typename T>
  T* GetComponentInParent(bool include_inactive = false) const;
  template <typename T>
  T* AddComponent();

  // ---- by-name messages answered by this component ----
  // Registers `method` as the answer to `name` (usually in the constructor). Methods take nothing or
  // one argument; a later registration of the same name replaces the earlier one.
  template <typename D>
  void AnswerMessage(std::string name, void (D::*method)());
  template <typename D, typename A>
  void AnswerMessage(std::string name, void (D::*method)(A));
  bool AnswersMessage(std::string_view name) const;
  // Grows with each name any component comes to answer; answers are only added or replaced, so while
  // it stays the same what every component answers does too.
  static uint64_t AnswersAdded() { return answers_added_.load(std::memory_order_relaxed); }
  // Calls the method for `name`. Returns false when this component does not answer it, or when the
  // argument does not fit the method (that is logged as an error).
  bool ReceiveMessage(std::string_view name, const MessageArg* arg);

  // Messages to the own object, its children, its parents (see SceneObject).
  bool SendMessage(std::string_view name, MessageOptions options = MessageOptions::kDontRequireReceiver);
  template <typename T>
  bool SendMessage(std::string_view name, T&& arg,
                   MessageOptions options = MessageOptions::kDontRequireReceiver);

  // ---- routines ----
  // Starts a routine owned by this component and runs it to its first wait. Fails (empty handle,
  // warning logged) when the object is inactive or the component is being destroyed.
  RoutineHandle StartRoutine(Routine routine);
  RoutineHandle StartRoutine(std::string name, Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  // Stops every routine of this component started under `name`.
  void StopRoutine(std::string_view name);
  void StopAllRoutines();

  // ---- delayed calls by message name (game time; continue while disabled; cancelled on destroy) ----
  void Invoke(std::string name, float delay_seconds);
  // First call after `delay`, then every `rate` seconds (a rate <= 0 calls once a frame).
  void InvokeRepeating(std::string name, float delay_seconds, float rate_seconds);
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking() const;
  void CancelInvoke(std::string_view name);
  void CancelInvoke();

  // ---- life cycle (override what you need) ----
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnLowMemory() {}

 private:
  friend class SceneObject;
  friend class Runtime;

  struct MessageEntry {
    std::string name;
    std::function<bool(Component&, const MessageArg*)> call;
  };
  void AddAnswer(std::string name, std::function<bool(Component&, const MessageArg*)> call);
  static void ReportArgMismatch(const Component& c, std::string_view name, bool had_arg);

  static inline std::atomic<uint64_t> answers_added_{0};

  SceneObject* object_ = nullptr;
  std::vector<MessageEntry> messages_;
  bool enabled_ = true;
  // Life-cycle state, owned by the runtime.
  bool awoken_ = false;
  bool enable_sent_ = false;  // OnEnable delivered and not yet undone by OnDisable
  bool started_ = false;
  bool destroy_queued_ = false;
  bool destroying_ = false;
  int update_index_ = -1;  // slot in the runtime's update list
  int start_index_ = -1;   // slot in the runtime's pending-start list
  int routine_count_ = 0;  // live routines owned (so teardown skips the scan when 0)
  int invoke_count_ = 0;
};

// Implements Clone with the derived copy constructor.
template <typename Derived, typename Base = Component>
class ComponentOf : public Base {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

// ---- message registration templates ----
template <typename D>
void Component::AnswerMessage(std::string name, void (D::*method)()) {
  static_assert(std::is_base_of_v<Component, D>);
  AddAnswer(std::move(name), [method](Component& c, const MessageArg*) {
    (static_cast<D&>(c).*method)();
    return true;
  });
}

template <typename D, typename A>
void Component::AnswerMessage(std::string name, void (D::*method)(A)) {
  static_assert(std::is_base_of_v<Component, D>);
  using Arg = std::remove_cvref_t<A>;
  std::string key = name;
  AddAnswer(std::move(name), [method, key](Component& c, const MessageArg* arg) {
    if (!arg) {
      ReportArgMismatch(c, key, false);
      return false;
    }
    std::optional<Arg> v = message_detail::ConvertArg<Arg>(*arg);
    if (!v) {
      ReportArgMismatch(c, key, true);
      return false;
    }
    (static_cast<D&>(c).*method)(*v);
    return true;
  });
}

}  // namespace engine
