/*
 * Implements the nodes of the scene tree and the layer name table. Path lookup, name search,
 * sibling order and message rounds work directly on parent_, children_ and components_, while
 * creation, activation effects, re-parenting, attaching and destruction are handed to the Runtime.
 * A root has no parent to list it, so its siblings are the roots that SceneManager keeps for the
 * scene in scene_. Only a root's scene_ counts, which is why scene_handle climbs to the top before
 * reading it.
 */
#include "engine/scene_object.h"

#include <algorithm>
#include <array>

#include "engine/hierarchy_watch.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {
namespace {

// The position in the array is the layer number, so moving an entry changes what stored layers and
// masks mean. An empty string marks an unnamed layer.
constexpr std::array<std::string_view, LayerMask::kCount> kLayerNames = {
    "Default",  // 0
    "TransparentFX",
    "Ignore Raycast",
    "",
    "Water",  // 4
    "UI",     // 5
    "",
    "",
    "Background",  // 8
    "Cat",
    "Effect",
    "InGameUI",
    "UIEffect",
    "UIEvent",
    "UIPopup",
    "Tutorial",
    "Concert",  // 16
    "UITutorial",
    "UITutorialDisplayOnly",
    "DeploymentInventoryListCanvas",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Without this an empty name would match the first unnamed slot and return 3.
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i)
    if (kLayerNames[i] == name) return i;
  return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
  return layer >= 0 && layer < kCount ? kLayerNames[layer] : std::string_view();
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  // Bit turns the -1 of an unknown name into 0. {"Water", "UI"} gives 0x10 | 0x20 = 0x30.
  for (auto n : names) mask |= Bit(NameToLayer(n));
  return mask;
}

SceneObject::SceneObject(Runtime* runtime, std::string name)
    : runtime_(runtime), name_(std::move(name)), transform_(this) {}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
  Runtime* rt = parent ? &parent->runtime() : Runtime::Current();
  if (!rt) {
    Log::Error("SceneObject::Create without a current runtime");
    return nullptr;
  }
  return rt->CreateObject(std::move(name), parent);
}

void SceneObject::set_layer(int layer) {
  if (layer < 0 || layer >= LayerMask::kCount) {
    Log::Error("Layer " + std::to_string(layer) + " is out of range 0..31 (object \"" + name_ + "\")");
    return;
  }
  layer_ = layer;
}

// An out-of-range layer is refused and logged once per object in the subtree, and each keeps its
// old layer.
void SceneObject::SetLayerRecursively(int layer) {
  set_layer(layer);
  for (SceneObject* c : children_) c->SetLayerRecursively(layer);
}

void SceneObject::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  // The flag is stored even on an object being destroyed, but the runtime hears of changes only
  // while the object is live.
  if (alive() && !destroying_) runtime_->OnActiveChanged(this);
}

SceneObject* SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

SceneObject* SceneObject::GetChild(int index) const {
  return index >= 0 && index < child_count() ? children_[index] : nullptr;
}

int SceneObject::sibling_index() const {
  const std::vector<SceneObject*>* list = parent_ ? &parent_->children_ : &runtime_->scenes().roots(scene_);
  auto it = std::find(list->begin(), list->end(), this);
  // An object missing from its list also reports 0.
  return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

void SceneObject::SetSiblingIndex(int index) {
  std::vector<SceneObject*>& list = parent_ ? parent_->children_ : runtime_->scenes().roots(scene_);
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // The index counts positions after the object has been taken out. In [A, B, C, D], moving A to 2
  // leaves [B, C, D] and gives [B, C, A, D]; an index of 99 clamps to 3, the end.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
  NoteHierarchyChanged(*this, HierarchyChange::kMoved);
}

void SceneObject::SetParent(SceneObject* parent, bool world_position_stays) {
  runtime_->Reparent(this, parent, world_position_stays);
}

SceneObject* SceneObject::FindChild(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Empty segments are skipped, so "/A//B/" finds the same child as "A/B".
    if (seg.empty()) continue;
    const SceneObject* next = nullptr;
    // The first child with the name wins and there is no backtracking: with two siblings "A",
    // "A/B" looks only under the first.
    for (SceneObject* c : cur->children_)
      if (c->name_ == seg) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  // A path that is empty or only slashes never leaves this object and yields nullptr.
  return cur == this ? nullptr : const_cast<SceneObject*>(cur);
}

SceneObject* SceneObject::FindDescendant(std::string_view name, bool include_inactive) const {
  for (SceneObject* c : children_) {
    // Skipping an inactive child skips its whole subtree. In template storage nothing is active,
    // so runtime_live() keeps the search going there.
    if (!include_inactive && !c->active_in_hierarchy_ && c->runtime_live()) continue;
    if (c->name_ == name) return c;
    if (SceneObject* d = c->FindDescendant(name, include_inactive)) return d;
  }
  return nullptr;
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

int SceneObject::scene_handle() const {
  const SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

void SceneObject::DontDestroyOnLoad() {
  runtime_->DontDestroyOnLoad(this);
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> component) {
  return runtime_->Attach(this, std::move(component));
}

bool SceneObject::Deliver(std::string_view name, const MessageArg* arg, MessageOptions options, Route route) {
  Runtime::CallbackScope scope(*runtime_);
  // Receivers are fixed before the first call: what a method adds or destroys does not change the round.
  std::vector<SceneObject*> targets;
  if (route == kSelf) {
    targets.push_back(this);
  } else if (route == kUp) {
    for (SceneObject* o = this; o; o = o->parent_) targets.push_back(o);
  } else {
    std::vector<SceneObject*> stack{this};
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      // The starting object gets its message even when inactive; only inactive descendants are
      // dropped, along with everything below them.
      if (o != this && !o->active_in_hierarchy_ && o->runtime_live()) continue;
      targets.push_back(o);
      // Children are pushed last to first so that the first child is popped first, and its subtree
      // is finished before the next sibling.
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
  }
  std::vector<Component*> receivers;
  for (SceneObject* o : targets)
    for (auto& c : o->components_)
      if (c->AnswersMessage(name)) receivers.push_back(c.get());
  bool received = false;
  // An earlier receiver may have destroyed a later one, so each is checked right before its call.
  // The round goes on after an answer.
  for (Component* c : receivers)
    if (c->alive() && c->ReceiveMessage(name, arg)) received = true;
  if (!received && options == MessageOptions::kRequireReceiver)
    Log::Error("Message \"" + std::string(name) + "\" to \"" + name_ + "\" has no receiver");
  return received;
}

void SceneObject::Destroy(float delay_seconds) {
  runtime_->Destroy(this, delay_seconds);
}
void SceneObject::DestroyImmediate() {
  runtime_->DestroyImmediate(this);
}

}  // namespace engine
