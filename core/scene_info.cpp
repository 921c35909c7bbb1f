/*
 * Keeps a current and a previous scene that change only when a loading-finished event arrives, so
 * during a load Current still gives the scene being left. Names and types convert through one
 * table, with Intro as the fallback both ways.
 */
#include "core/scene_info.h"

#include "core/event_router.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"

namespace tmb {

// Indexed by the number of Type, so the order here must match the enum.
const std::array<const char*, 2> TMBGlobalSceneInfo::_sceneNames = {"intro", "main"};

namespace {

std::string ActiveSceneName() {
  // With no runtime the name is empty, which type() turns into Intro.
  if (engine::Runtime::Current() == nullptr) return {};
  return engine::SceneManager::Current().active_scene_name();
}

}  // namespace

TMBGlobalSceneInfo::TMBGlobalSceneInfo(TMBGlobalEventRouter* router)
    : TMBGlobalSceneInfo(router, ActiveSceneName()) {}

TMBGlobalSceneInfo::TMBGlobalSceneInfo(TMBGlobalEventRouter* router, std::string_view activeSceneName)
    : router_(router) {
  // Both start equal: until the first load finishes, Prev is the starting scene itself.
  _prev = _current = type(activeSceneName);
  if (router_)
    subscriptions_.On(router_->evt_LevelLoadingFinished, this, &TMBGlobalSceneInfo::OnLevelLoadingFinished);
}

void TMBGlobalSceneInfo::Destroy() {
  subscriptions_.Clear();
  router_ = nullptr;
}

std::string TMBGlobalSceneInfo::name(Type tp) {
  // A negative value becomes a huge index here and so also falls back to the first name.
  const auto i = static_cast<size_t>(tp);
  return i < _sceneNames.size() ? _sceneNames[i] : _sceneNames[0];
}

TMBGlobalSceneInfo::Type TMBGlobalSceneInfo::type(std::string_view sceneName) {
  for (size_t i = 0; i < _sceneNames.size(); ++i)
    if (sceneName == _sceneNames[i]) return static_cast<Type>(i);
  return Type::Intro;
}

bool TMBGlobalSceneInfo::IsScene(const engine::Scene& scene, Type expected) {
  return scene.name == name(expected);
}

void TMBGlobalSceneInfo::OnLevelLoadingFinished(Type scene) {
  _prev = _current;
  _current = scene;
}

}  // namespace tmb
