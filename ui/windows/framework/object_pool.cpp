#include "ui/windows/framework/object_pool.h"

#include "ui/windows/framework/window_frame.h"

namespace tmb {

using engine::SceneObject;

void TMBUIObjectPool::Start() {
  for (SceneObject* child : object().children()) {
    _pooledObjects.push_back(child);
    // Frames build their surface once, here, rather than on the first borrower's frame.
    if (auto* frame = child->GetComponent<TMBUIWindowFrame>()) frame->Prepare();
    if (child->active_self()) child->SetActive(false);
  }
}

void TMBUIObjectPool::OnDestroy() {
  if (_instance.get() == this) _instance.reset();
}

void TMBUIObjectPool::Pool(SceneObject* o) {
  if (!o) return;
  if (o->parent() != &object()) o->SetParent(&object(), false);
  o->SetActive(false);
  _pooledObjects.push_back(o);
}

}  // namespace tmb
