#pragma once

// Base of the native-plugin bridges: one component on its own scene object that survives scene loads.
// The first component of the type to wake becomes the instance; a later one destroys its own object.

#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/type_name.h"

namespace platform {

template <class T>
class PluginSingleton : public engine::Component {
 public:
  // The bridge, found in the loaded scenes or made on first use; none when it cannot be made.
  static T* Instance() {
    if (T* current = m_Instance.get()) return current;
    engine::Runtime* runtime = engine::Runtime::Current();
    T* found = runtime ? runtime->FindObjectOfType<T>() : nullptr;
    if (found) {
      m_Instance = found;
    } else if (runtime) {
      engine::SceneObject* object = engine::SceneObject::Create(engine::ShortTypeName<T>());
      object->AddComponent<T>();  // wakes at once and takes the instance
    }
    T* instance = m_Instance.get();
    if (!instance) {
      engine::Log::Error("Problem during the creation of " + engine::ShortTypeName<T>());
      return nullptr;
    }
    static_cast<PluginSingleton<T>*>(instance)->Init();
    return instance;
  }

  // The bridge when one exists; never makes one.
  static T* Existing() { return m_Instance.get(); }

  // Clone refuses: a bridge is never copied into another object.
  std::unique_ptr<engine::Component> Clone() const override {
    engine::Log::Error("A " + engine::ShortTypeName<T>() + " bridge cannot be copied");
    return nullptr;
  }

  // A derived class that overrides Awake calls this one first.
  void Awake() override {
    T* current = m_Instance.get();
    if (!current) {
      m_Instance = static_cast<T*>(this);
      object().DontDestroyOnLoad();
    } else if (current != static_cast<T*>(this)) {
      engine::Destroy(&object());
    }
  }

  void OnApplicationQuit() override { m_Instance.reset(); }

  // For tests that start a new world in the same process.
  static void ForgetInstanceForTesting() { m_Instance.reset(); }

 protected:
  virtual void Init() {}

 private:
  static inline engine::ObjectRef<T> m_Instance;
};

}  // namespace platform
