#pragma once

// The pool of reusable frame objects a screen template carries: its children, prepared once and
// lent out by the component they carry.

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBUIObjectPool : public engine::ComponentOf<TMBUIObjectPool> {
 public:
  static TMBUIObjectPool* instance() { return _instance.get(); }
  void Awake() override { _instance = this; }
  void Start() override;
  void OnDestroy() override;

  void Pool(engine::SceneObject* object);
  void Free(engine::SceneObject* object) { Pool(object); }
  // The first pooled object carrying a T: taken out, activated; none when no object qualifies.
  template <typename T>
  T* Get() {
    for (auto it = _pooledObjects.begin(); it != _pooledObjects.end(); ++it) {
      engine::SceneObject* o = it->get();
      if (!o) continue;
      if (T* c = o->GetComponent<T>()) {
        _pooledObjects.erase(it);
        o->SetActive(true);
        return c;
      }
    }
    return nullptr;
  }
  size_t Count() const { return _pooledObjects.size(); }

 private:
  std::vector<engine::ObjectRef<engine::SceneObject>> _pooledObjects;
  static inline engine::ObjectRef<TMBUIObjectPool> _instance;
};

}  // namespace tmb
