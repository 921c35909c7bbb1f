#pragma once

// Scene objects: named nodes of the scene tree with a transform, a tag, a layer, an active flag and
// components. The runtime owns every object; code holds raw pointers for the moment and
// ObjectRef<SceneObject> to keep one across frames (it reads null once the object is destroyed).
//
// Destroy() takes effect at the end of the frame (or after a game-time delay); until then the object
// stays usable. DestroyImmediate() runs OnDisable/OnDestroy and detaches at once (memory is reclaimed
// at a safe point, so a caller up the stack may still look at its flags).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/component_cast.h"
#include "engine/handle.h"
#include "engine/transform.h"

namespace engine {

class Runtime;

// Layers are numbered 0..31; the names are the project's fixed table.
struct LayerMask {
  static constexpr int kCount = 32;
  static constexpr uint32_t kNothing = 0;
  static constexpr uint32_t kEverything = 0xffffffffu;
  static constexpr int kDefault = 0;
  static constexpr int kIgnoreRaycast = 2;
  static constexpr int kUI = 5;

  // -1 when the name is not in the table.
  static int NameToLayer(std::string_view name);
  // Empty for an unnamed or out-of-range layer.
  static std::string_view LayerToName(int layer);
  // Bits of the named layers; unknown names add nothing.
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
  static constexpr uint32_t Bit(int layer) { return layer >= 0 && layer < kCount ? (1u << layer) : 0u; }
  static constexpr bool Contains(uint32_t mask, int layer) { return (mask & Bit(layer)) != 0; }
};

class SceneObject final : public Object {
 public:
  // Use Runtime::CreateObject (or SceneObject::Create with a current runtime).
  SceneObject(Runtime* runtime, std::string name);
  ~SceneObject() override;
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  // A new active object at the root of the current runtime's active scene, or under `parent`
  // (local placement zero).
  static SceneObject* Create(std::string name, SceneObject* parent = nullptr);

  Runtime& runtime() const { return *runtime_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer);
  // The object, then depth first in child order every descendant.
  void SetLayerRecursively(int layer);

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);
  // Waiting for its end-of-frame (or delayed) destroy.
  bool destroy_pending() const { return destroy_queued_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // ---- tree ----
  SceneObject* parent() const { return parent_; }
  SceneObject* root();
  const std::vector<SceneObject*>& children() const { return children_; }
  int child_count() const { return static_cast<int>(children_.size()); }
  SceneObject* GetChild(int index) const;
  int sibling_index() const;
  void SetSiblingIndex(int index);
  // Re-parent (see Transform::SetParent). Refuses (logs) a parent inside its own subtree.
  void SetParent(SceneObject* parent, bool world_position_stays = true);
  // Direct child by name, or a '/'-separated path of names ("FloorRoot/Tile"); inactive ones included.
  SceneObject* FindChild(std::string_view path) const;
  // Depth-first search of all descendants by name.
  SceneObject* FindDescendant(std::string_view name, bool include_inactive = true) const;
  bool IsChildOf(const SceneObject& ancestor) const;  // true for itself too
  // Handle of the scene this object's root belongs to.
  int scene_handle() const;
  // Keep this object's whole tree across single scene loads.
  void DontDestroyOnLoad();

  // ---- components ----
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    return AttachComponent(std::move(c)) ? raw : nullptr;
  }
  // Attaches a made component (Awake/OnEnable as for AddComponent). Returns nullptr when the object is
  // destroyed.
  Component* AttachComponent(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    return out;
  }
  // Itself first, then descendants depth first. Inactive objects are skipped unless asked for.
  template <typename T>
  T* GetComponentInChildren(bool include_inactive = false) const {
    if (!include_inactive && !active_in_hierarchy_ && runtime_live()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (SceneObject* ch : children_)
      if (T* t = ch->GetComponentInChildren<T>(include_inactive)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(include_inactive, &out);
    return out;
  }
  // Itself first, then each parent up to the root.
  template <typename T>
  T* GetComponentInParent(bool include_inactive = false) const {
    for (const SceneObject* o = this; o; o = o->parent_) {
      if (!include_inactive && !o->active_in_hierarchy_ && runtime_live()) continue;
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponentsInParent(bool include_inactive = false) const {
    std::vector<T*> out;
    for (const SceneObject* o = this; o; o = o->parent_) {
      if (!include_inactive && !o->active_in_hierarchy_ && runtime_live()) continue;
      for (auto& c : o->components_)
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    }
    return out;
  }

  // ---- by-name messages ----
  // To every component of this object (disabled ones too), in order. Returns whether any answered.
  // With kRequireReceiver, no receiver is logged as an error.
  bool SendMessage(std::string_view name, MessageOptions options = MessageOptions::kDontRequireReceiver) {
    return Deliver(name, nullptr, options, kSelf);
  }
  template <typename T>
  bool SendMessage(std::string_view name, T&& arg,
                   MessageOptions options = MessageOptions::kDontRequireReceiver) {
    MessageArg a = MakeArg(std::forward<T>(arg));
    return Deliver(name, &a, options, kSelf);
  }
  // To this object and every active descendant, depth first.
  bool BroadcastMessage(std::string_view name,
                        MessageOptions options = MessageOptions::kDontRequireReceiver) {
    return Deliver(name, nullptr, options, kDown);
  }
  template <typename T>
  bool BroadcastMessage(std::string_view name, T&& arg,
                        MessageOptions options = MessageOptions::kDontRequireReceiver) {
    MessageArg a = MakeArg(std::forward<T>(arg));
    return Deliver(name, &a, options, kDown);
  }
  // To this object and each parent up to the root.
  bool SendMessageUpwards(std::string_view name,
                          MessageOptions options = MessageOptions::kDontRequireReceiver) {
    return Deliver(name, nullptr, options, kUp);
  }
  template <typename T>
  bool SendMessageUpwards(std::string_view name, T&& arg,
                          MessageOptions options = MessageOptions::kDontRequireReceiver) {
    MessageArg a = MakeArg(std::forward<T>(arg));
    return Deliver(name, &a, options, kUp);
  }

  // ---- destruction ----
  // At the end of this frame (delay 0) or once `delay_seconds` of game time have passed.
  void Destroy(float delay_seconds = 0.0f);
  void DestroyImmediate();

 private:
  friend class Runtime;
  friend class Transform;
  friend class SceneManager;
  enum Route { kSelf, kDown, kUp };

  template <typename T>
  static MessageArg MakeArg(T&& arg) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*> ||
                  std::is_same_v<D, std::string_view>) {
      return MessageArg(std::string(arg));
    } else {
      return MessageArg(std::forward<T>(arg));
    }
  }
  bool Deliver(std::string_view name, const MessageArg* arg, MessageOptions options, Route route);
  template <typename T>
  void CollectInChildren(bool include_inactive, std::vector<T*>* out) const {
    if (!include_inactive && !active_in_hierarchy_ && runtime_live()) return;
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get())) out->push_back(t);
    for (SceneObject* ch : children_) ch->CollectInChildren<T>(include_inactive, out);
  }
  // Objects in template storage are never active; searches treat them as active so a template can be
  // inspected.
  bool runtime_live() const { return scene_handle() != 0; }

  Runtime* runtime_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool destroy_queued_ = false;
  bool destroying_ = false;
  int scene_ = 0;  // for roots
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
  size_t world_index_ = 0;  // slot in the runtime's object table
};

// ---- Component helpers that need SceneObject ----
template <typename T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool include_inactive) const {
  return object_->GetComponentInChildren<T>(include_inactive);
}
template <typename T>
T* Component::GetComponentInParent(bool include_inactive) const {
  return object_->GetComponentInParent<T>(include_inactive);
}
template <typename T>
T* Component::AddComponent() {
  return object_->AddComponent<T>();
}
template <typename T>
bool Component::SendMessage(std::string_view name, T&& arg, MessageOptions options) {
  return object_->SendMessage(name, std::forward<T>(arg), options);
}

}  // namespace engine
