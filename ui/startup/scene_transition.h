#pragma once

// The scene component that carries the loading controller, and how a change of house looks while its
// steps run: the loading cinematic (five animated layers hung in front of the main camera, covered by
// the loading screen while the game scene loads) and the house switch (a freeze-frame of the old house
// over the new one being built).
//
// One component lives in the intro scene and one on the game scene's controllers object. The intro's
// opens the cinematic and loads the game scene; the game scene's, made by that load, runs the steps
// from the scene-loaded callback and closes the cinematic. What must outlive the scene change (the
// cinematic, the loading screen, the camera animation added for them) is static.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/scene_manager.h"

namespace engine {
class Animation;
class Camera;
class Material;
class RenderTexture;
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBNetwork;
class TMBControllerLoading;

class TMBControllerLoadingScene : public engine::ComponentOf<TMBControllerLoadingScene> {
 public:
  // Services of other layers; each unfilled one is skipped.
  // touch control of the world camera
  static inline TMBSeam<void(bool on)> setCameraControl{"TMBControllerLoadingScene.setCameraControl"};
  // camera controller: Play at once, re-initialise
  static inline TMBSeam<void()> cameraToPlay{"TMBControllerLoadingScene.cameraToPlay"};
  // tree-load: the friend's or the own rooms
  static inline TMBSeam<void(bool visiting)> prepareRoomTemplates{
      "TMBControllerLoadingScene.prepareRoomTemplates"};
  // tree-load: the old house goes
  static inline TMBSeam<void()> releaseRetiredHouse{"TMBControllerLoadingScene.releaseRetiredHouse"};
  // The world's loading steps (a friend's house, the way home) and its answers to the loading
  // controller, bound on each new controller.
  static inline TMBSeam<void(TMBControllerLoading&)> bindHouseSteps{
      "TMBControllerLoadingScene.bindHouseSteps"};
  // A copy of the network overlay's spinner under `parent`; unset, a plain "SpriteCircle".
  static inline TMBSeam<engine::SceneObject*(engine::SceneObject* parent)> copyVisitCircle{
      "TMBControllerLoadingScene.copyVisitCircle"};
  // its frame animation
  static inline TMBSeam<void(engine::SceneObject* screen)> startLoadingScreen{
      "TMBControllerLoadingScene.startLoadingScreen"};
  static inline TMBSeam<void(engine::SceneObject* screen)> stopLoadingScreen{
      "TMBControllerLoadingScene.stopLoadingScreen"};
  // first page of the cat-collection window
  static inline TMBSeam<void()> startCatCollectionPrep{"TMBControllerLoadingScene.startCatCollectionPrep"};
  static inline TMBSeam<void()> stopCatCollectionPrep{"TMBControllerLoadingScene.stopCatCollectionPrep"};

  static constexpr const char* LayerName[5] = {"TMB_BG_LoadingScene_001", "TMB_BG_LoadingScene_002",
                                               "TMB_BG_LoadingScene_003", "TMB_BG_LoadingScene_004",
                                               "TMB_BG_LoadingScene_005"};
  static constexpr const char* StrengthProperty = "_Strength";
  static constexpr const char* CoverName = "HouseTransition";
  static constexpr const char* PreviousHouseName = "PreviousHouse";
  static constexpr double SpinnerDelaySeconds = 0.5;

  TMBControllerLoadingScene() = default;
  // A copy gets its own controller when it wakes.
  TMBControllerLoadingScene(const TMBControllerLoadingScene& other);
  ~TMBControllerLoadingScene() override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  TMBControllerLoading* loading() const { return loading_.get(); }
  // The live component that carries `loading`; none when no component does.
  static TMBControllerLoadingScene* Carrying(const TMBControllerLoading& loading);

  // The engine's scene-loaded callback (registered while enabled).
  void OnSceneLoaded(const engine::Scene& scene, engine::LoadSceneMode mode);

  void ShowLoadingUI();
  void HideLoadingUI();
  void SwitchHouse(bool visiting);
  void ReleaseHouseCover();
  // Plays the clip stretched to `seconds`, stopping all others; nothing when the clip is missing.
  static void PlayTransitionClip(engine::Animation* animation, const std::string& clip, float seconds);
  // Before a camera culls: gives the camera carrying the cinematic back its mask after a scene load
  // left it at 0.
  static void RestoreTransitionLayers(engine::Camera* camera);
  static void PrepareIntroTransition();

  // Read-outs.
  static engine::SceneObject* loadingCinematic();
  static engine::SceneObject* loadingSpriteCamera();
  static uint32_t transitionCullingMask();
  engine::SceneObject* houseCover() const { return houseCover_.get(); }
  engine::SceneObject* spinner() const { return spinner_.get(); }
  bool houseSwitchRunning() const { return houseSwitch_.IsRunning(); }
  const std::shared_ptr<engine::SceneLoadOperation>& pendingMain() const { return pendingMain_; }
  bool cullingRestorerInstalled() const { return restorerHook_ != 0; }

 private:
  engine::Routine OpenCinematic();
  engine::Routine BeginCoveredScene();
  engine::Routine CloseCinematic();
  engine::Routine HouseSwitch(bool visiting);
  // The cinematic's pieces come through the object factory, at once from the resources, or once their
  // bundles are loaded.
  void OnCameraClipsLoaded();
  void OnCinematicMade(engine::SceneObject* fx);
  void DestroyCoverObjects();
  void OnHouseCoverReleased(const TMBControllerLoading* loading);
  void OnHouseRevealed(const TMBControllerLoading* loading);
  void AddRestorer();
  void RemoveRestorer();
  void AllowPendingMain();

  std::unique_ptr<TMBControllerLoading> loading_;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBNetwork* network_ = nullptr;
  int sceneLoadedListener_ = 0;
  int restorerHook_ = 0;
  bool openingCinematic_ = false;  // its clips or its template are still on their way
  std::shared_ptr<engine::SceneLoadOperation> pendingMain_;
  engine::RoutineHandle houseSwitch_;
  engine::ObjectRef<engine::SceneObject> houseCover_;
  engine::ObjectRef<engine::SceneObject> spinner_;
  std::shared_ptr<engine::RenderTexture> previousFrame_;
  TMBSubscriptions subscriptions_;
};

// Answers the loading controller's questions with the scene and the component that carries it.
void InstallLoadingPresentation();

}  // namespace tmb
