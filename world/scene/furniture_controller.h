#pragma once

// The two furniture components of the controllers object: the furniture controller (brings the
// next copy out of the inventory, removes pieces from the house, builds the placed pieces of a kind)
// and the effect controller, which gives furniture its looks and sounds in answer to what happens to
// it. Neither holds game state of its own.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/forward.h"
#include "core/popup_event_type.h"
#include "core/subscriptions.h"
#include "data/state/house_records.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class Shader;
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class M_RpyRewardFarm;
class M_RpyUpgradeFurniture;

class TMBControllerFurniture : public engine::ComponentOf<TMBControllerFurniture> {
 public:
  void Start() override;
  void OnDestroy() override;

  // Builds every placed piece of a kind from its records.
  void CreateFurnitures(FurnitureType type);
  // The piece leaves the furniture container and the scene; its record stays.
  void RemoveFurniture(TMBFurnitureBase* furniture);
  // The controller of the scene when there is one, the container's own removal otherwise.
  static void Remove(TMBFurnitureBase* furniture);

 private:
  void OnInventoryReturnFurniture(int32_t itemId);
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBControllerFurnitureEffect : public engine::ComponentOf<TMBControllerFurnitureEffect> {
 public:
  enum class AnimType : int32_t {
    Select = 0,
    Idle = 1,
    In = 2,
    Loop = 3,
    Out = 4,
    Off = 5,
    Rotate = 6,
    Max = 7
  };

  static constexpr const char* AudioFurnitureSelected = "Sounds/sfx/SFX_Furniture_Select";
  static constexpr const char* AudioFurnitureMoveToInventory = "Sounds/sfx/SFX_Furniture_In";
  static constexpr const char* AudioFurnitureMoved = "Sounds/sfx/SFX_Furniture_Stop";
  static constexpr const char* AudioFurnitureSpawned = "Sounds/sfx/SFX_Furniture_Place";
  static constexpr const char* AudioFurnitureUpgrade = "Sounds/sfx/SFX_Upgrade";
  static constexpr const char* AudioFurnitureBeginLongTouch = "Sounds/sfx/SFX_Furniture_change";
  static constexpr const char* UpgradeEffect0203 = "Prefabs/FX/Pf_Fx_Upgrade_Furniture0203";
  static constexpr const char* UpgradeEffect04 = "Prefabs/FX/Pf_Fx_Upgrade_Furniture04";
  static constexpr const char* SelectedEffectName = "SelectedEffect";
  static constexpr const char* DragEndedEffectShort = "Prefabs/FX/Pf_FX_Furniture_put_short";
  static constexpr const char* DragEndedEffectLong = "Prefabs/FX/Pf_FX_Furniture_put_Long";
  static constexpr const char* DragEndedEffectTop = "Prefabs/FX/Pf_FX_Furniture_put_top";
  static constexpr const char* SpawnedEffectBig = "Prefabs/FX/Pf_FX_Furniture_Put_center_big";
  static constexpr const char* SpawnedEffectSmall = "Prefabs/FX/Pf_FX_Furniture_Put_center";
  static constexpr const char* LongTouchEffectPath = "Prefabs/FX/Pf_FX_Leaf01";
  static constexpr const char* furnitureMovedEffectName = "DragEndedEffect";
  static constexpr const char* furnitureSelectAnim = "TMB_BG_Furniture_Select";
  static constexpr const char* decoFloorSelectAnim = "TMB_BG_Deco_Bot_Select";
  static constexpr const char* decoCeilingSelectAnim = "TMB_BG_Deco_Mid_Select";
  static constexpr const char* decoRoofSelectAnim = "TMB_BG_Deco_Top_Select";
  static constexpr const char* decoRotateAnim = "TMB_BG_Deco_Rotate_Idle";

  engine::ObjectRef<engine::SceneObject> BeautyShopMesh, InteriorShopMesh, WorkShopMesh;
  engine::ObjectRef<engine::SceneObject> LongTouchEffect;
  // The furniture of a ready interaction, lit while its cat is carried.
  engine::ObjectRef<TMBFurnitureBase> interactionFurniture;

  TMBControllerFurnitureEffect();
  void Awake() override;
  void OnDestroy() override;

  // ---- selection ----
  void ApplySelectedEffect(TMBFurnitureBase* f);
  void RemoveSelectedEffect(TMBFurnitureBase* f);
  void OnFurnitureSelected(TMBFurnitureBase* f);
  void OnDecorationSelected(TMBFurnitureBase* f);
  void PlaySelectAnimation(TMBFurnitureBase* f);
  void PlaySound(TMBFurnitureBase* f);

  // ---- animations ----
  bool PlayIdleAnimation(TMBFurnitureBase* f);
  bool PlayInAnimation(TMBFurnitureBase* f, bool queued);
  bool PlayLoopAnimation(TMBFurnitureBase* f, bool queued);
  bool PlayOutAnimation(TMBFurnitureBase* f, bool queued);
  bool PlayOffAnimation(TMBFurnitureBase* f, bool queued);
  void StopAnimation(TMBFurnitureBase* f, bool forceQuit);
  static std::string GetAnimName(TMBFurnitureBase* f, AnimType kind);
  static std::string GetSelectAnimName(TMBFurnitureBase* f);

  // ---- effects ----
  void PlayAllEffect(TMBFurnitureBase* f);
  void PlayAllEffectLooping(TMBFurnitureBase* f, bool playAnimation);
  void StopAllEffect(TMBFurnitureBase* f);
  void PlaySpawnedEffect(TMBFurnitureBase* f);
  static std::string SpawnedEffectPath(RoomPartType part, int width);
  static std::string DragEndedEffectPath(RoomPartType part, int width);
  void EnableEffectParticle(TMBFurnitureBase* f);
  void DisableEffectParticle(TMBFurnitureBase* f);
  void EnableApplianceProps(TMBFurnitureBase* f);
  void DisableApplianceProps(TMBFurnitureBase* f);

  // ---- upgrade ----
  void OnUpgradeFinished(int64_t guid, int32_t furnitureType);
  // The show's routines take the piece and look it up again after every wait.
  engine::Routine PlayUpgradeEffect(TMBFurnitureBase* furniture);
  engine::Routine PlayUpgradeEffectStep01(TMBFurnitureBase* furniture);
  void PlayUpgradeEffectStep02(TMBFurnitureBase* f);
  engine::Routine PlayUpgradeEffectStep03(TMBFurnitureBase* furniture);

  // ---- static shops ----
  // A shop's touch relays call these by name; a shop object not set here is the one the tree builder
  // made for the house on screen.
  void TouchBeautyShopForEffect();
  void TouchInteriorShopForEffect();
  void TouchWorkShopForEffect();
  void PlayTouchAnimationOfStaticFurniture(engine::SceneObject* o);

 private:
  bool PlayClip(TMBFurnitureBase* f, AnimType kind, bool loop, bool queued);
  void LoadEffect(const std::string& path, std::function<void(engine::SceneObject*)> placed, float lifetime);

  void OnDeploymentStart();
  void OnDeploymentTargetChanged(TMBFurnitureBase* previous, TMBFurnitureBase* current, bool showUI);
  void OnDeploymentDone();
  void OnFurnitureTouched(TMBFurnitureBase* f);
  void OnSelected(TMBFurnitureBase* f);
  void OnUnSelected(TMBFurnitureBase* f);
  void OnFurnitureUsed(TMBFurnitureBase* f);
  void OnCatWorkingCompleted(TMBCatAI* cat, TMBFurnitureBase* f);
  void OnCatDragged(TMBCatAI* cat);
  void OnCatDragEnded(TMBCatAI* cat);
  void OnFurnitureOnIdle(TMBFurnitureBase* f);
  void OnFurnitureMoved(TMBFurnitureBase* f);
  void OnFurnitureShadowCreated(TMBFurnitureBase* f);
  void OnFurnitureDragged(TMBFurnitureBase* f);
  void OnFurnitureSpawnedCompleted(TMBFurnitureBase* f, TMBDeployment_State state);
  void OnInventoryStoreFurniture(TMBFurnitureBase* f);
  void OnFarmWorkStarted(TMBFurnitureFarm* farm);
  void OnRewardWorkDone(TMBFurnitureBase* f);
  void OnRewardFarmReply(const M_RpyRewardFarm* reply);
  void OnUpgradeReply(const M_RpyUpgradeFurniture* reply);
  void OnBeginLongTouched(TMBFurnitureBase* f);
  void OnCancelLongTouched(TMBFurnitureBase* f);
  void OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& data);

  std::shared_ptr<engine::Shader> whiteShader, selectedShader, selectedRedShader;
  TMBGlobalEventRouter* router = nullptr;
  TMBControllerFurniture* controllerFurniture = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
