#pragma once

// Seeds on the tree top: each holds a cat and grows through levels 0 to 5 in one of five slots. The
// seed component shows the stage of its level; the seed controller places seeds from the server's
// seed lists, which the network front hands it, grows them, opens them, and waters the touched one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "data/state/house_records.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "protocol/front/seed_port.h"
#include "world/house/camera_controller.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBTouch;
class TMBCatProperty;

class TMBSeed : public engine::ComponentOf<TMBSeed>, public ITMBCameraFocusKind {
 public:
  static constexpr int32_t MAX_SEED_LEVEL = 5;
  static constexpr int32_t SlotCount = 5;

  TMBSeed();
  void Awake() override;
  void Start() override;
  TMBControllerCamera::FocusTypes CameraFocusType() const override {
    return TMBControllerCamera::FocusTypes::Seed;
  }

  engine::ObjectRef<TMBTouch> touch;
  double lastAutoWaterTime = 0;
  std::string AudioWaterDrop = "Sounds/sfx/SFX_CatFruit_WaterDrop";
  std::string AudioSeedGrowing = "Sounds/sfx/SFX_CatFruit_Rising";
  // One stage per level, index = level; the template's children named "Level0" ... "Level5".
  std::vector<engine::ObjectRef<engine::SceneObject>> children;
  std::string transitionEffectPath[5] = {
      "Prefabs/FX/Pf_Fx_Tree_Fruit_01to02", "Prefabs/FX/Pf_Fx_Tree_Fruit_02to03",
      "Prefabs/FX/Pf_Fx_Tree_Fruit_03to04", "Prefabs/FX/Pf_Fx_Tree_Fruit_04to05",
      "Prefabs/FX/Pf_Fx_Tree_Fruit_05to06"};

  const TMBSeedPropertyPtr& property() const { return _property; }
  void set_property(const TMBSeedPropertyPtr& p);

  void Initiailize();
  void TouchHandler();
  void SetLevel(int32_t level);
  void LevelChange();
  int32_t TransitionEffectCount() const { return 5; }
  float PlayTransitionEffect(int32_t level);
  bool isMaxLevel() const { return _property && _property->level == MAX_SEED_LEVEL; }
  void WaterSeed();
  double GetCoolTime() const;
  void PlayWaterDropSound();
  void PlaySeedGrowingSound();
  void InstantUnlockSeed(int32_t /*requiredCash*/) {}
  // The stage shown now (the active child), -1 when none is.
  int32_t ShownLevel() const;
  // Level-up transitions run so far.
  int transitions() const { return transitions_; }

 private:
  engine::Routine LevelUpTransition();
  TMBSeedPropertyPtr _property;
  TMBGlobalEventRouter* router = nullptr;
  int transitions_ = 0;
};

class TMBControllerSeed : public engine::ComponentOf<TMBControllerSeed>, public TMBSeedKeeper {
 public:
  using SeedPredicate = std::function<bool(TMBSeed*)>;
  static constexpr const char* SeedPrefabPath = "Prefabs/Tree/TMB_BG_Seed";

  TMBControllerSeed();
  void Awake() override;
  void OnDestroy() override;

  std::string seedPositionFormat = "Position_Seed%02d";

  void Evt_SeedTouched_Handler(TMBSeed* seed);
  void LoadSeed(const TMBSeedPropertyPtr& record, bool isNewSeed);
  void UpdateSeed(int64_t sguid, int32_t level, double coolTimeEnd);
  void OnOpenSeed(int64_t sGuid, TMBCatProperty* cat, const TMBSeedPropertyPtr& seed);
  void DestroySeeds(const SeedPredicate& predicate);
  void WaterSeed();
  void OnClickRareSeedEffect();
  void TryUnlockSeed(TMBSeed*) {}
  void CameraUpdateForRareSeedSequence();

  // The server's seeds of the own tree, as the last push or list told them: each names every seed
  // of its tree, so a held seed it leaves out has been opened.
  void OnSeedsReceived(const std::vector<TMBSeedPropertyPtr>& seeds) override;

  TMBSeed* currentSeed() const { return _currentSeed.get(); }
  TMBSeed* newRareSeed() const { return _newRareSeed.get(); }
  const std::vector<TMBSeedPropertyPtr>& ownSeeds() const { return ownSeeds_; }
  // The seeds of the current tree in slot order (empty slots left out).
  static std::vector<TMBSeed*> TreeSeeds();
  static TMBSeed* FindSeed(int64_t sguid);

 private:
  engine::Routine OpenSequence(int64_t sGuid, engine::ObjectRef<TMBSeed> seed,
                               std::shared_ptr<TMBCatProperty> cat, TMBSeedPropertyPtr next);
  void Evt_DeploymentDone_Handler() {}
  void OnTreeLoadingEnded();

  engine::ObjectRef<TMBSeed> _currentSeed, _newRareSeed;
  engine::ObjectRef<engine::SceneObject> _furnitureToFruitEffect;
  TMBGlobalEventRouter* _router = nullptr;
  std::vector<TMBSeedPropertyPtr> ownSeeds_;
  TMBSubscriptions subscriptions_;
};

// Tells the factory how a seed object is made.
void RegisterSeedWithFactory();

}  // namespace tmb
