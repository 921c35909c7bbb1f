#pragma once

// The game scene's scene service: whole-scene loads announced on the router, the request to show the
// game (own or friend's house), the return home, and unloading assets nothing refers to.

#include <functional>

#include "core/event.h"
#include "core/forward.h"
#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "engine/scene_manager.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBControllerScene : public engine::ComponentOf<TMBControllerScene> {
 public:
  using Type = TMBGlobalSceneInfo_Type;
  // The loading controller lives above the world; it installs its StartGameLoading here.
  static inline TMBSeam<void()> startGameLoading{"TMBControllerScene.startGameLoading"};

  static TMBControllerScene* instance() { return _instance; }

  TMBControllerScene();
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void LoadIntroScene();
  void _loadScene(Type type);
  void LoadGameScene();
  void OnClickHome();
  void OnRequireUnloadUnusedAssets();
  void OnSceneLoaded(const engine::Scene& scene, engine::LoadSceneMode mode);

  // Unload sequences started and finished so far.
  int UnloadsStarted() const { return _unloadsStarted; }
  int UnloadsFinished() const { return _unloadsFinished; }

 private:
  engine::Routine _loadLevelAsync(Type type);
  engine::Routine UnlaodUnusedAssets();

  static inline TMBControllerScene* _instance = nullptr;
  TMBGlobalEventRouter* _router = nullptr;
  int _sceneLoadedListener = 0;
  int _unloadsStarted = 0;
  int _unloadsFinished = 0;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
