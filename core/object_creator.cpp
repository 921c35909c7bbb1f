/*
 * Holds tree and text helpers, and a component that turns a template path into one object below
 * itself. Create picks a loader by kind and hands it a function leading to _onTargetLoaded, which
 * parents the result, runs the stored callback and then sends the completion message. The answer
 * may come later, so the creator and the cat are held through ObjectRef and looked up again at
 * that moment.
 */
#include "core/object_creator.h"

#include "core/asset_sources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {

using engine::SceneObject;

SceneObject* TMBUtility::SetParent(SceneObject* target, engine::Transform* parent) {
  if (!target) return nullptr;
  engine::Transform& t = target->transform();
  // Read before the parent changes and written back after it: a local position of (1, 2, 0) stays
  // (1, 2, 0) under the new parent, even if the object thereby moves in the world.
  const engine::Vector3 p = t.local_position();
  const engine::Quaternion r = t.local_rotation();
  const engine::Vector3 s = t.local_scale();
  t.SetParent(parent);
  t.set_local_position(p);
  t.set_local_rotation(r);
  t.set_local_scale(s);
  return target;
}

SceneObject* TMBUtility::Instantiate(const SceneObject* src, engine::Transform* parent) {
  if (!src) return nullptr;
  return SetParent(src->runtime().Instantiate(*src), parent);
}

SceneObject* TMBUtility::FindGameObject(const SceneObject* go, std::string_view name) {
  if (!go) return nullptr;
  for (SceneObject* child : go->children()) {
    if (child->name() == name) return child;
    // A match deep under the first child is returned before a second direct child of that name is
    // looked at.
    if (SceneObject* found = FindGameObject(child, name)) return found;
  }
  return nullptr;
}

engine::Transform* TMBUtility::FindTransform(engine::Transform* t, std::string_view name) {
  if (!t) return nullptr;
  SceneObject* found = FindGameObject(&t->object(), name);
  // Null comes back only for a null t, so a caller must compare the result with t to learn that
  // nothing was found.
  return found ? &found->transform() : t;
}

void TMBUtility::Find(std::vector<SceneObject*>& list, const SceneObject* go, std::string_view name) {
  if (!go) return;
  for (SceneObject* child : go->children()) {
    // The search goes on below a match too, and the list is added to without being emptied first.
    if (child->name() == name) list.push_back(child);
    Find(list, child, name);
  }
}

std::vector<SceneObject*> TMBUtility::FindGameObjects(const SceneObject* go, std::string_view name) {
  std::vector<SceneObject*> list;
  Find(list, go, name);
  return list;
}

std::string TMBUtility::SubString(std::string_view text, int maxLength) {
  // Texts are UTF-8: a lead byte and its continuation bytes are one character, never cut apart.
  size_t i = 0;
  const size_t limit = maxLength > 0 ? static_cast<size_t>(maxLength) : 0;
  while (i < text.size() && i < limit) {
    // With "aé" and a limit of 2, the é starts at byte 1 and takes 2 bytes, so 3 bytes come back.
    size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    i += n;
  }
  return std::string(text.substr(0, i));
}

TMBObjectCreator::TMBObjectCreator() {
  instance = this;
}

// The creator constructed last, copies included, is the one Instance returns. A pending callback
// is not copied.
TMBObjectCreator::TMBObjectCreator(const TMBObjectCreator& o)
    : engine::ComponentOf<TMBObjectCreator>(o), type(o.type), bundlePath(o.bundlePath) {
  instance = this;
}

void TMBObjectCreator::Create(Types kind, std::function<void()> callback) {
  _completeCallback = std::move(callback);
  type = kind;
  engine::ObjectRef<TMBObjectCreator> self = this;
  auto done = [self](SceneObject* o) {
    if (TMBObjectCreator* c = self.get()) c->_onTargetLoaded(o);
  };
  switch (kind) {
    case Types::CatPrefab: {
      SceneObject* cat = TMBAssetSources::CreatePrefab(bundlePath);
      if (cat) {
        engine::ObjectRef<SceneObject> catRef = cat;
        // If the cat is gone by the time its clips are loaded, catRef gives null; the completion
        // still runs, with nothing to parent.
        loadCatAnimations(cat, [done, catRef] { done(catRef.get()); });
      } else {
        done(cat);
      }
      break;
    }
    case Types::FxCatPrefab:
      TMBAssetSources::CreateFXCatPrefab2(bundlePath, done);
      break;
    case Types::FxPrefab:
      TMBAssetSources::CreateFXPrefab2(bundlePath, done);
      break;
    case Types::FurniturePrefab:
      TMBAssetSources::CreateFurniturePrefab2(bundlePath, done);
      break;
    case Types::TreePrefab:
      TMBAssetSources::CreateTreePrefab2(bundlePath, done);
      break;
    case Types::EtcPrefab:
      TMBAssetSources::CreateEtcPrefab2(bundlePath, done);
      break;
  }
}

void TMBObjectCreator::_onTargetLoaded(SceneObject* target) {
  if (target) TMBUtility::SetParent(target, &transform());
  // Called through a copy, since the callback may call Create again and so replace
  // _completeCallback while it runs.
  if (auto cb = _completeCallback) cb();
  SendMessage(kCompletedMessage);
}

}  // namespace tmb
