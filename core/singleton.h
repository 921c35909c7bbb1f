#pragma once

// The three singleton patterns of the game and the small caching component helpers.
//
//   TMBSingleton<T>    a component on its own scene object, found or made on first use; its set-up
//                      (_init) runs once. Once its object is destroyed it is never made again.
//   TMBTSingleton<T>   a plain object made lazily.
//   PluginSingleton<T> the native bridges' base (platform/plugin_singleton.h).

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/event.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/type_name.h"
#include "platform/plugin_singleton.h"

namespace tmb {

using platform::PluginSingleton;

template <class T>
class TMBSingleton : public engine::Component {
 public:
  // The instance, made on first use; none after shut-down (or when no world runs).
  static T* instance() {
    if (_shuttingDown) return nullptr;
    if (!_instance) Create();
    return _instance.get();
  }

  static T* Create() {
    if (_shuttingDown) return nullptr;
    if (T* current = _instance.get()) return current;
    engine::Runtime* runtime = engine::Runtime::Current();
    if (!runtime) {
      engine::Log::Error("No world to make " + engine::ShortTypeName<T>() + " in");
      return nullptr;
    }
    T* found = runtime->FindObjectOfType<T>();
    if (!found) {
      engine::SceneObject* object = engine::SceneObject::Create(engine::ShortTypeName<T>());
      found = object->AddComponent<T>();
    }
    // Published before the set-up runs: code reached from _init that asks for the instance gets the
    // object being set up, not a second one.
    _instance = found;
    static_cast<TMBSingleton<T>*>(found)->_init();
    return _instance.get();
  }

  static bool IsShuttingDown() { return _shuttingDown; }
  // The instance when it was made already; never makes one.
  static T* Existing() { return _shuttingDown ? nullptr : _instance.get(); }

  // For tests that start a new world in the same process.
  static void ResetSingletonForTesting() {
    _instance.reset();
    _shuttingDown = false;
  }

  std::unique_ptr<engine::Component> Clone() const override {
    engine::Log::Error("A " + engine::ShortTypeName<T>() + " singleton cannot be copied");
    return nullptr;
  }

  // A derived class that overrides OnDestroy calls this one first.
  void OnDestroy() override {
    if (_instance.get() != nullptr && _instance.get() != static_cast<T*>(this)) return;
    _shuttingDown = true;
    _deinit();
  }

  void OnApplicationQuit() override {}

 protected:
  virtual void _init() {}
  virtual void _deinit() {}

 private:
  static inline engine::ObjectRef<T> _instance;
  static inline bool _shuttingDown = false;
};

template <class T>
class TMBTSingleton {
 public:
  TMBTSingleton() = delete;
  static T& Instance() {
    static T instance;
    return instance;
  }
};

class ITMBRule {
 public:
  virtual ~ITMBRule() = default;
  virtual bool Right(const void* object) const = 0;
};

class TMBRuleTrueWhenNull : public ITMBRule {
 public:
  bool Right(const void* object) const override { return object == nullptr; }
};

class TMBRuleTrue : public ITMBRule {
 public:
  bool Right(const void*) const override { return true; }
};

// The caching fields of components are liveness-aware references: a destroyed component reads as
// absent, so the rule sees it as such and the next call looks again.
template <class T>
struct TMBAddComponent {
  static T* Add(engine::SceneObject* target, engine::ObjectRef<T>& t, const ITMBRule& addRule) {
    if (addRule.Right(t.get()) && target) {
      T* existing = target->GetComponent<T>();
      t = existing ? existing : target->AddComponent<T>();
    }
    return t.get();
  }
};

template <class T>
struct TMBGetComponent {
  static T* Get(engine::SceneObject* target, engine::ObjectRef<T>& t, const ITMBRule& getRule) {
    if (getRule.Right(t.get())) t = target ? target->GetComponent<T>() : nullptr;
    return t.get();
  }
};

template <class T>
struct TMBGetComponentsInChildren {
  // An unfilled array counts as absent.
  static std::vector<engine::ObjectRef<T>>& Get(engine::SceneObject* target,
                                                std::optional<std::vector<engine::ObjectRef<T>>>& arr,
                                                const ITMBRule& getRule) {
    if (getRule.Right(arr ? &*arr : nullptr)) {
      arr.emplace();
      if (target)
        for (T* c : target->GetComponentsInChildren<T>()) arr->emplace_back(c);
    }
    return *arr;
  }
};

template <class T>
struct TMBCreateClass {
  static std::shared_ptr<T>& Create(std::shared_ptr<T>& t, const ITMBRule& createRule) {
    if (createRule.Right(t.get())) t = std::make_shared<T>();
    return t;
  }
};

template <class T>
class TMBGenericProperty {
 public:
  T& Value() {
    if (!_value) _value = std::make_unique<T>();
    return *_value;
  }
  operator T&() { return Value(); }

 private:
  std::unique_ptr<T> _value;
};

}  // namespace tmb
