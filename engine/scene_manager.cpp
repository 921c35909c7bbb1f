/*
 * Keeps the list of scenes in a world and moves it from one scene to another by running builders
 * registered by name. Loads asked for inside a frame step, and async loads, wait in a queue until
 * ProcessPendingLoads; other loads go straight to DoLoad. DoLoad unloads the old scenes through
 * DoUnload in single mode, then runs the builder while `building_` steers new objects into the new
 * scene. The template and persistent scenes sit in the same list, but their handles are not above
 * kPersistentScene, which is how counting, lookup by name and unloading pass them over.
 */
#include "engine/scene_manager.h"

#include <algorithm>
#include <exception>

#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {

SceneManager::SceneManager(Runtime* runtime) : runtime_(runtime) {
  scenes_.push_back(std::make_unique<SceneData>(SceneData{kTemplateScene, "", false, {}}));
  scenes_.push_back(
      std::make_unique<SceneData>(SceneData{kPersistentScene, std::string(kPersistentSceneName), true, {}}));
  // The world starts with one empty scene so that objects have somewhere to go before any load.
  scenes_.push_back(std::make_unique<SceneData>(SceneData{next_handle_, "Untitled", true, {}}));
  // The increment comes after the push so that the "Untitled" scene and `active_` share one
  // handle.
  active_ = next_handle_++;
}

SceneManager::~SceneManager() = default;

// Returns a reference, so it has no way to report a missing runtime and ends the process instead.
SceneManager& SceneManager::Current() {
  Runtime* rt = Runtime::Current();
  if (!rt) {
    Log::Error("SceneManager::Current without a current runtime");
    std::terminate();
  }
  return rt->scenes();
}

// A name registered twice keeps its place and takes the newer builder; scenes already built from
// the old one are untouched.
void SceneManager::RegisterScene(std::string name, SceneBuilder builder) {
  for (auto& [n, b] : builders_)
    if (n == name) {
      b = std::move(builder);
      return;
    }
  builders_.emplace_back(std::move(name), std::move(builder));
}

SceneBuilder SceneManager::BuilderFor(std::string_view name) const {
  for (auto& [n, b] : builders_)
    if (n == name) return b;
  return {};
}

// A name registered with an empty builder counts as unknown here.
bool SceneManager::HasScene(std::string_view name) const {
  return static_cast<bool>(BuilderFor(name));
}

SceneManager::SceneData* SceneManager::Find(int handle) {
  for (auto& s : scenes_)
    if (s->handle == handle) return s.get();
  return nullptr;
}

const SceneManager::SceneData* SceneManager::Find(int handle) const {
  for (auto& s : scenes_)
    if (s->handle == handle) return s.get();
  return nullptr;
}

Scene SceneManager::ToScene(const SceneData& d) const {
  return Scene{d.handle, d.name, d.loaded};
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  if (!HasScene(name)) {
    Log::Error("Scene \"" + std::string(name) + "\" is unknown");
    return false;
  }
  if (runtime_->in_step()) {
    // Destroying the world under a running Update is not safe: finish at the end of the frame.
    pending_.push_back({std::make_shared<SceneLoadOperation>(std::string(name), mode)});
    // True here means only that the load was queued; a builder that fails later is not reported to
    // this caller.
    return true;
  }
  return DoLoad(std::string(name), mode);
}

// Queues even outside a step, so the returned operation is not done until ProcessPendingLoads
// reaches it. Null means the name is unknown.
std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  if (!HasScene(name)) {
    Log::Error("Scene \"" + std::string(name) + "\" is unknown");
    return nullptr;
  }
  auto op = std::make_shared<SceneLoadOperation>(std::string(name), mode);
  pending_.push_back({op});
  return op;
}

// Loads finish strictly in request order: with A held back by allow_activation_ and B behind it, B
// waits too, and A shows 0.9 progress. Loads queued by a builder or a listener are picked up by
// this same loop.
void SceneManager::ProcessPendingLoads() {
  while (!pending_.empty()) {
    std::shared_ptr<SceneLoadOperation> op = pending_.front().op;
    if (!op->allow_activation_) {
      op->progress_ = 0.9f;
      return;
    }
    // Removed before the load runs, because the builder may add to `pending_`; the local
    // shared_ptr keeps the operation alive.
    pending_.erase(pending_.begin());
    op->succeeded_ = DoLoad(op->name_, op->mode_);
    op->progress_ = 1.0f;
    op->done_ = true;
  }
}

bool SceneManager::DoLoad(const std::string& name, LoadSceneMode mode) {
  SceneBuilder builder = BuilderFor(name);
  if (!builder) {
    Log::Error("Scene \"" + name + "\" is unknown");
    return false;
  }
  Runtime::CallbackScope scope(*runtime_);
  if (mode == LoadSceneMode::kSingle) {
    // Handles are gathered first, since DoUnload erases from `scenes_` and would break a loop over
    // it.
    std::vector<int> loaded;
    for (auto& s : scenes_)
      if (s->handle > kPersistentScene) loaded.push_back(s->handle);
    for (int h : loaded) DoUnload(h);
  }
  int handle = next_handle_++;
  scenes_.push_back(std::make_unique<SceneData>(SceneData{handle, name, true, {}}));
  // An additive load leaves the active scene alone unless there is none: with scene 3 active,
  // adding 4 keeps 3.
  if (mode == LoadSceneMode::kSingle || !IsLoadedHandle(active_)) active_ = handle;
  // Saved rather than reset to none, so a load made from inside another build returns to the outer
  // scene afterwards.
  int previous_building = building_;
  building_ = handle;
  runtime_->PushDeferredActivation();
  bool ok = false;
  try {
    ok = builder(*runtime_);
  } catch (const std::exception& e) {
    Log::Error("Building scene \"" + name + "\" failed: " + e.what());
  }
  // Popped on failure as well, to balance the push, and while `building_` still names the new
  // scene.
  runtime_->PopDeferredActivation();
  building_ = previous_building;
  if (!ok) {
    Log::Error("Scene \"" + name + "\" did not load");
    // Keep the scene, empty, so the world still has an active scene after a failed single load.
    SceneData* d = Find(handle);
    // The list is moved out before destroying, so the loop does not walk a vector that destruction
    // callbacks can add to. Loaded listeners are not told of a failed load.
    std::vector<SceneObject*> roots = std::move(d->roots);
    d->roots.clear();
    for (SceneObject* r : roots) runtime_->DestroyObjectNow(r, false);
    return false;
  }
  Scene scene = ToScene(*Find(handle));
  // Iterates a copy so that a listener may add or remove listeners; one removed during this round
  // is still called.
  auto listeners = loaded_listeners_;
  for (auto& [id, fn] : listeners) fn(scene, mode);
  return true;
}

void SceneManager::DoUnload(int handle) {
  SceneData* d = Find(handle);
  if (!d || handle <= kPersistentScene) return;
  // Taken before the scene data is erased, because the unloaded listeners run after that.
  Scene scene = ToScene(*d);
  // OnDestroy may make objects in the scene it is leaving; take them too (a few rounds).
  for (int pass = 0; pass < 4 && !d->roots.empty(); ++pass) {
    std::vector<SceneObject*> roots = std::move(d->roots);
    d->roots.clear();
    for (SceneObject* r : roots) runtime_->DestroyObjectNow(r, false);
    d = Find(handle);
  }
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s->handle == handle; });
  // Objects still made at this point go to the active scene rather than vanish with the scene data.
  std::vector<SceneObject*> leftovers = std::move((*it)->roots);
  scenes_.erase(it);
  if (active_ == handle) {
    active_ = -1;
    // The earliest loaded of the remaining scenes takes over: with 2, 3 and 4 loaded and 3 active,
    // unloading 3 activates 2. With none left, `active_` stays -1 and target_scene falls back to
    // the persistent scene.
    for (auto& s : scenes_)
      if (s->handle > kPersistentScene) {
        active_ = s->handle;
        break;
      }
  }
  for (SceneObject* r : leftovers) runtime_->DestroyObjectNow(r, false);
  scene.is_loaded = false;
  auto listeners = unloaded_listeners_;
  for (auto& [id, fn] : listeners) fn(scene);
}

bool SceneManager::UnloadScene(std::string_view name) {
  Scene s = GetSceneByName(name);
  if (!s.valid()) {
    Log::Error("UnloadScene: \"" + std::string(name) + "\" is not loaded");
    return false;
  }
  // Refusing the last scene keeps at least one loaded; only a single load replaces it. The
  // persistent scene does not count.
  if (scene_count() <= 1) {
    Log::Error("UnloadScene: \"" + std::string(name) + "\" is the only loaded scene");
    return false;
  }
  DoUnload(s.handle);
  return true;
}

Scene SceneManager::active_scene() const {
  const SceneData* d = Find(active_);
  return d ? ToScene(*d) : Scene{};
}

bool SceneManager::SetActiveScene(std::string_view name) {
  Scene s = GetSceneByName(name);
  if (!s.valid()) return false;
  active_ = s.handle;
  return true;
}

int SceneManager::scene_count() const {
  int n = 0;
  for (auto& s : scenes_)
    if (s->handle > kPersistentScene) ++n;
  return n;
}

Scene SceneManager::GetSceneAt(int index) const {
  int n = 0;
  // `n` advances only for ordinary scenes, because the handle test comes first. With A and B
  // loaded, index 1 skips A at 0 and returns B; a negative or too large index gives a default
  // Scene.
  for (auto& s : scenes_)
    if (s->handle > kPersistentScene && n++ == index) return ToScene(*s);
  return {};
}

// The same name can be loaded more than once additively; the earliest loaded match wins.
Scene SceneManager::GetSceneByName(std::string_view name) const {
  for (auto& s : scenes_)
    if (s->handle > kPersistentScene && s->name == name) return ToScene(*s);
  return {};
}

Scene SceneManager::GetSceneByHandle(int handle) const {
  const SceneData* d = Find(handle);
  return d ? ToScene(*d) : Scene{};
}

std::vector<SceneObject*> SceneManager::GetRootObjects(int scene_handle) const {
  const SceneData* d = Find(scene_handle);
  return d ? d->roots : std::vector<SceneObject*>{};
}

int SceneManager::AddSceneLoadedListener(std::function<void(const Scene&, LoadSceneMode)> listener) {
  // Both listener lists draw from one counter, so an id belongs to just one of them and removing
  // it from the other does nothing.
  int id = next_listener_++;
  loaded_listeners_.emplace_back(id, std::move(listener));
  return id;
}

void SceneManager::RemoveSceneLoadedListener(int id) {
  std::erase_if(loaded_listeners_, [id](auto& p) { return p.first == id; });
}

int SceneManager::AddSceneUnloadedListener(std::function<void(const Scene&)> listener) {
  int id = next_listener_++;
  unloaded_listeners_.emplace_back(id, std::move(listener));
  return id;
}

void SceneManager::RemoveSceneUnloadedListener(int id) {
  std::erase_if(unloaded_listeners_, [id](auto& p) { return p.first == id; });
}

// A scene under construction comes before the active one, so a builder's objects land in its own
// scene even when an additive load leaves another active.
int SceneManager::target_scene() const {
  if (building_ >= 0) return building_;
  if (IsLoadedHandle(active_)) return active_;
  return kPersistentScene;
}

// An unknown handle yields the target scene's list instead of failing. The reference is good only
// while that scene stays in `scenes_`.
std::vector<SceneObject*>& SceneManager::roots(int scene_handle) {
  SceneData* d = Find(scene_handle);
  if (!d) d = Find(target_scene());
  return d->roots;
}

// False for the persistent scene, although its `loaded` flag is set.
bool SceneManager::IsLoadedHandle(int scene_handle) const {
  const SceneData* d = Find(scene_handle);
  return d && d->loaded && scene_handle > kPersistentScene;
}

// Ordinary scenes in load order, then the persistent scene, then templates.
std::vector<int> SceneManager::AllHandles() const {
  std::vector<int> out;
  for (auto& s : scenes_)
    if (s->handle > kPersistentScene) out.push_back(s->handle);
  out.push_back(kPersistentScene);
  out.push_back(kTemplateScene);
  return out;
}

}  // namespace engine
