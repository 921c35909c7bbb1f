/*
 * Loads whole scenes, unloads unused assets and reports both ends of a load on the router.
 * _loadScene starts a routine that fires evt_LevelLoadingStarted before the load begins, and the
 * scene manager's listener fires evt_LevelLoadingFinished. Showing the game goes through the
 * startGameLoading seam instead, which has to be installed before LoadGameScene is called.
 */
#include "world/scene/scene_controller.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/scene_info.h"
#include "engine/resources.h"
#include "engine/runtime.h"

namespace tmb {

TMBControllerScene::TMBControllerScene() {
  AnswerMessage("LoadIntroScene", &TMBControllerScene::LoadIntroScene);
  AnswerMessage("LoadGameScene", &TMBControllerScene::LoadGameScene);
  AnswerMessage("OnClickHome", &TMBControllerScene::OnClickHome);
}

void TMBControllerScene::Awake() {
  _instance = this;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  if (_router)
    subscriptions_.On(_router->evt_RequireUnloadUnusedAssets, this,
                      &TMBControllerScene::OnRequireUnloadUnusedAssets);
}

void TMBControllerScene::OnEnable() {
  // A non-zero id means the listener is registered; without this test a second enable would add
  // another and report each load twice.
  if (_sceneLoadedListener) return;
  _sceneLoadedListener = runtime().scenes().AddSceneLoadedListener(
      [this](const engine::Scene& scene, engine::LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
}

void TMBControllerScene::OnDisable() {
  if (!_sceneLoadedListener) return;
  runtime().scenes().RemoveSceneLoadedListener(_sceneLoadedListener);
  _sceneLoadedListener = 0;
}

void TMBControllerScene::OnDestroy() {
  // Another instance may have taken the pointer in its Awake, so it is cleared only by the one it
  // names.
  if (_instance == this) _instance = nullptr;
  if (_router && !TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
}

void TMBControllerScene::LoadIntroScene() {
  _loadScene(Type::Intro);
}

void TMBControllerScene::_loadScene(Type type) {
  StartRoutine(_loadLevelAsync(type));
}

void TMBControllerScene::LoadGameScene() {
  startGameLoading();
}

void TMBControllerScene::OnClickHome() {
  if (_router) _router->evt_GoBackHomeStarted.Fire();
  LoadGameScene();
}

void TMBControllerScene::OnRequireUnloadUnusedAssets() {
  StartRoutine(UnlaodUnusedAssets());
}

void TMBControllerScene::OnSceneLoaded(const engine::Scene& scene, engine::LoadSceneMode) {
  if (_router) _router->evt_LevelLoadingFinished.Fire(TMBGlobalSceneInfo::type(scene.name));
}

engine::Routine TMBControllerScene::_loadLevelAsync(Type type) {
  const std::string name = TMBGlobalSceneInfo::name(type);
  if (_router) _router->evt_LevelLoadingStarted.Fire(type);
  auto op = runtime().scenes().LoadSceneAsync(name, engine::LoadSceneMode::kSingle);
  co_await engine::WaitFor(op);
}

engine::Routine TMBControllerScene::UnlaodUnusedAssets() {
  // Started minus finished gives the sequences under way: two requests in one frame stand at 2 and
  // 0 until that frame ends.
  ++_unloadsStarted;
  co_await engine::WaitEndOfFrame{};
  engine::Resources::UnloadUnusedAssets();
  ++_unloadsFinished;
}

}  // namespace tmb
