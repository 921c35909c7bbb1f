#pragma once

// Scenes by name. A scene is made by a builder: a function that creates the scene's objects (through
// the runtime, as usual) while the scene is being loaded. Builders are registered by name, and a
// scene source can supply builders for other names (for example from object template files).
//
// Loading:
//   single      unloads every loaded scene (destroying its objects, OnDisable/OnDestroy) except the
//               objects kept with DontDestroyOnLoad, then builds the new scene and makes it active
//   additive    builds the new scene beside the loaded ones; the active scene stays
// The new scene's objects get Awake/OnEnable after the builder has made them all, then the
// scene-loaded listeners run; Start follows in the next Start phase.
// LoadScene outside a frame step completes at once; during a frame step it completes in the
// scene-load phase at the end of that frame. LoadSceneAsync always completes in a scene-load phase:
// while allow_scene_activation is false the operation holds at progress 0.9 (and holds the loads
// queued behind it).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine.h"

namespace engine {

class Runtime;
class SceneObject;

enum class LoadSceneMode { kSingle, kAdditive };

struct Scene {
  int handle = -1;
  std::string name;
  bool is_loaded = false;
  bool valid() const { return handle > 0; }
  bool operator==(const Scene& o) const { return handle == o.handle; }
};

// Builds the scene's objects. Return false to report a failed load (the half-built scene is unloaded).
using SceneBuilder = std::function<bool(Runtime& runtime)>;

class SceneLoadOperation : public AsyncOperation {
 public:
  SceneLoadOperation(std::string name, LoadSceneMode mode) : name_(std::move(name)), mode_(mode) {}
  bool IsDone() const override { return done_; }
  float progress() const override { return progress_; }
  bool allow_scene_activation() const { return allow_activation_; }
  void set_allow_scene_activation(bool allow) { allow_activation_ = allow; }
  const std::string& scene_name() const { return name_; }
  LoadSceneMode mode() const { return mode_; }
  // After completion: whether the builder succeeded.
  bool succeeded() const { return succeeded_; }

 private:
  friend class SceneManager;
  std::string name_;
  LoadSceneMode mode_;
  bool allow_activation_ = true;
  bool done_ = false;
  bool succeeded_ = false;
  float progress_ = 0.0f;
};

class SceneManager {
 public:
  // Handles of the two built-in scenes.
  static constexpr int kTemplateScene = 0;    // inert storage for templates: never active, never found
  static constexpr int kPersistentScene = 1;  // "DontDestroyOnLoad"
  static constexpr std::string_view kPersistentSceneName = "DontDestroyOnLoad";

  explicit SceneManager(Runtime* runtime);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // The current runtime's scene manager.
  static SceneManager& Current();

  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;

  // False (and an error logged) when no builder is known for the name.
  bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::kSingle);
  // nullptr (and an error logged) when no builder is known for the name.
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name,
                                                     LoadSceneMode mode = LoadSceneMode::kSingle);
  // Destroys the scene's objects at once and sends the unloaded notice. Refuses the last loaded scene.
  bool UnloadScene(std::string_view name);

  Scene active_scene() const;
  std::string active_scene_name() const { return active_scene().name; }
  bool SetActiveScene(std::string_view name);
  // Loaded scenes in load order (the persistent scene is not counted).
  int scene_count() const;
  Scene GetSceneAt(int index) const;
  Scene GetSceneByName(std::string_view name) const;  // invalid when not loaded
  Scene GetSceneByHandle(int handle) const;
  std::vector<SceneObject*> GetRootObjects(int scene_handle) const;

  int AddSceneLoadedListener(std::function<void(const Scene&, LoadSceneMode)> listener);
  void RemoveSceneLoadedListener(int id);
  int AddSceneUnloadedListener(std::function<void(const Scene&)> listener);
  void RemoveSceneUnloadedListener(int id);

  // ---- used by the runtime ----
  // The scene new root objects go to (the one being built, else the active one).
  int target_scene() const;
  std::vector<SceneObject*>& roots(int scene_handle);
  bool IsLoadedHandle(int scene_handle) const;
  // Scene-load phase of the frame step.
  void ProcessPendingLoads();
  // Every scene's roots (persistent and template storage included), for teardown.
  std::vector<int> AllHandles() const;

 private:
  struct SceneData {
    int handle;
    std::string name;
    bool loaded = false;
    std::vector<SceneObject*> roots;
  };
  struct Pending {
    std::shared_ptr<SceneLoadOperation> op;
  };
  SceneData* Find(int handle);
  const SceneData* Find(int handle) const;
  SceneBuilder BuilderFor(std::string_view name) const;
  bool DoLoad(const std::string& name, LoadSceneMode mode);
  void DoUnload(int handle);
  Scene ToScene(const SceneData& d) const;

  Runtime* runtime_;
  std::vector<std::pair<std::string, SceneBuilder>> builders_;
  std::vector<std::unique_ptr<SceneData>> scenes_;  // template, persistent, then loaded scenes
  int next_handle_ = 2;
  int active_ = -1;
  int building_ = -1;
  std::vector<Pending> pending_;
  std::vector<std::pair<int, std::function<void(const Scene&, LoadSceneMode)>>> loaded_listeners_;
  std::vector<std::pair<int, std::function<void(const Scene&)>>> unloaded_listeners_;
  int next_listener_ = 1;
};

}  // namespace engine
