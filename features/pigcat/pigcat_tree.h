#pragma once

// The pig cat beside the tree: a sign board while no pig cat is there, the pig cat itself during a
// visit, its entrance, idle and eating clips that grow with the feeding, its success pose and its
// disappointed departure. It turns the visit state of the pig-cat container into what the player sees
// and a tap on the pig cat into evt_PigCatTouched. The entrance and the failure show run as popup
// events, so that they never overlap other staged moments.

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "data/state/pigcat_container.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "world/house/camera_controller.h"

namespace engine {
class SceneObject;
class Transform;
class Animation;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;

// Its pig cat's model is a child of its object, which is how the camera knows a pig cat it focuses.
class TMBPigCatControl : public engine::ComponentOf<TMBPigCatControl>, public ITMBCameraFocusKind {
 public:
  static constexpr const char* pigCatPrefabPath = "Prefabs/Cat/Cat/PigCat";
  static constexpr const char* talkPrefabPath = "Prefabs/UI/Cat/TMBUICatDialog_Big";
  static constexpr const char* SpawnedEffectSmall = "Prefabs/FX/Pf_FX_Furniture_Put_center";
  static constexpr const char* signPrefab = "Prefabs/Tree/TMB_BG_PigCatSign";
  static constexpr float EntranceWithoutClipSeconds = 2;
  static constexpr float FailureSeconds = 4;

  using OnAnimationLoaded = std::function<void()>;

  TMBPigCatControl();
  TMBPigCatControl(const TMBPigCatControl& o);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  TMBControllerCamera::FocusTypes CameraFocusType() const override {
    return TMBControllerCamera::FocusTypes::PigCat;
  }

  // Where the puff effect plays (set in the scene).
  engine::ObjectRef<engine::SceneObject> Collider;

  engine::SceneObject* PigCat() const { return _pigCat.get(); }
  engine::Transform* Sign() const;
  bool SignVisible() const;
  bool AnimationLoaded() const;
  bool FailAnimReserved() const { return _failAnimReserved; }
  engine::SceneObject* Talk() const { return _talk.get(); }

  // After every scene load, with the state to show.
  void SetInitialState(TMBPigCatState state);
  // Plays the eating clip of the feeding's stage; its length in seconds (0 without a pig cat).
  float EatAnimation();
  void SuccessAnimation();
  void FailAnimation();
  void PigCatEntry();
  void PigCatLeave();
  void PigCatDisable();
  void CreatePigCat();
  void SignEffect();
  void SetSignVisibile(bool bVisible);
  // The feeding's stage: 0 below 40 %, 1 below 70 %, else 2.
  static int32_t PigCatGrowthIndex();
  // A staged clip's name: the prefix and the stage's digit ("Eat01" to "Eat03").
  static std::string StagedClip(const std::string& prefix);
  void TouchMeHandler();
  void OnAnimationLoadFinished();

 private:
  void Subscribe();
  void OnPigCatStateChanged(TMBPigCatState state);
  void OnTreeLoadingEnded();
  void OnSceneLoadStarted() { _sceneLoaded = false; }
  void OnSceneLoadingAnimationFinished();
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  void OnPopupEventEnded(TMBPopupEvent_Type type, const std::vector<std::any>& data);
  void _playAnimation(const std::string& name);
  engine::Animation* Anim() const;
  void Focus(bool on);
  void RunWhenLoaded(OnAnimationLoaded step);

  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
  engine::ObjectRef<engine::SceneObject> _pigCat, _sign, _talk;
  float _nextIdleAnimationTime = 0;
  bool _sceneLoaded = false;
  bool _focusIgnored = false;
  bool _signVisible = true;
  bool _failAnimReserved = false;
  bool _signAsked = false;
  OnAnimationLoaded _onAnimationLoaded;
};

}  // namespace tmb
