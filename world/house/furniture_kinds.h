/*
 * Declares the kinds as thin layers over TMBFurnitureBase, each adding the interfaces its
 * behaviour needs: icons, idle animation or use by cats. Much of the difference between kinds is a
 * fixed answer given inline, so callers can ask through the interface without knowing the kind.
 * TMBApplianceWork stands apart from the pieces: an appliance holds it by shared pointer, and its
 * rates and caps are computed from the stored base values on each call.
 */
#pragma once

// Four of the five furniture kinds: decorations (eco points, an idle rhythm), utilities (the bistro
// and the lucky cat), desire furniture (the drinking fountain and the toilet) and appliances, where
// cats work. Farms are in farm.h.

#include <cstdint>
#include <memory>
#include <string>

#include "world/base/timed_work.h"
#include "world/house/furniture_base.h"

namespace tmb {

// An idle animation that plays once per round. It offers itself as the icon's target but names no
// sprite, so the empty name must be expected by whoever reads it.
class TMBFurnitureDecoration : public engine::ComponentOf<TMBFurnitureDecoration, TMBFurnitureBase>,
                               public ITMBIconProvider,
                               public ITMBIdleAnimation {
 public:
  bool DonTouchMe() override { return isDonTouchMe; }
  engine::SceneObject* GetTargetGameObject() override { return object_ptr(); }
  std::string GetIconSpriteName() override { return {}; }
  int32_t PlayCount() override { return 1; }
  void Start() override;
  void OnDestroy() override;
};

class TMBFurnitureUtility : public engine::ComponentOf<TMBFurnitureUtility, TMBFurnitureBase>,
                            public ITMBIdleAnimation {
 public:
  static constexpr int32_t kLuckyCat = 10000002;
  bool DonTouchMe() override { return false; }
  // The lucky cat plays its idle motion three times in a row; other utilities, and a piece with no
  // property yet, play it once.
  int32_t PlayCount() override { return property && property->id == kLuckyCat ? 3 : 1; }
  void Start() override;
};

// Implements the cat-use interface for its motion name and props only: it is never available, Use
// always refuses, and the use counters stay at zero, so Refill has nothing to do.
class TMBFurnitureDesire : public engine::ComponentOf<TMBFurnitureDesire, TMBFurnitureBase>,
                           public ITMBCatUseAppliance {
 public:
  static constexpr int32_t kDrinkingFountain = 8000001;
  engine::ObjectRef<engine::SceneObject> icon;

  TMBFurnitureDesire();
  TMBFurnitureDesire(const TMBFurnitureDesire& o);
  bool DonTouchMe() override { return false; }
  // The fountain's water loops from Start, so it asks for its effect not to be stopped.
  bool DonStopEffect() override { return IsDrinkingFountain(); }
  bool IsDrinkingFountain() const { return property && property->id == kDrinkingFountain; }
  engine::SceneObject* GetTargetGameObject() { return object_ptr(); }
  // Anything that is not the fountain gets the toilet sprite, including a piece whose property is
  // not set. A new desire item would need its own case here.
  std::string GetIconSpriteName() const { return IsDrinkingFountain() ? "Desire_Water" : "Desire_Toilet"; }

  std::string GetMotionName() override;
  bool isAvailable() override { return false; }
  bool Use(int64_t) override { return false; }
  void EnableProps() override { SetPropsActive(true); }
  void DisableProps() override { SetPropsActive(false); }
  bool IsMax() const { return false; }
  int32_t useCount() const { return 0; }
  int32_t useCountMax() const { return 0; }
  void Refill() {}
  // The message a reward icon above the piece sends by name.
  void OnReward();
  // Answered by name through the bindings made in both constructors, so a rename must be carried
  // into the strings there.
  void ConvertDisable();
  void ConvertEnable();

  void Start() override;
  void OnDestroy() override;
};

// An appliance's accumulating work: experience and money per second of device time up to caps.
class TMBApplianceWork : public ITMBWork {
 public:
  // Set by Done only when the work was not forced to quit, and cleared when DoWork starts.
  bool isWorkDone = false;
  // A reading of the same clock as now(); elapsed and Initialize subtract one from the other.
  double start = 0;
  // Unweighted caps; maxExpPoint and maxMoney apply the weights.
  double defaultMaxExpPoint = 0, defaultMaxMoney = 0;
  double expPoint = 0, moneyPoint = 0;
  double applianceLevelIncrease = 0;
  // Raw sum that may exceed the cap. Read it through totalExpPoint, which clamps it.
  double accumulatedExpPoint = 0;
  double levelWeight = 0, ecoWeight = 0;
  double accumulatedMoneyPoint = 0;

  TMBApplianceWork() = default;
  TMBApplianceWork(const TMBApplianceWork& o);

  // The bonuses add up and do not compound: 10 with weights 0.5 and 0.2 gives 17, not 18. Rates
  // and caps share this factor, so a bonus raises the yield but leaves the time to fill unchanged.
  double Weighted(double x) const { return x + x * levelWeight + x * ecoWeight; }
  double totalExpPoint() const;
  double totalMoneyPoint() const;
  double tickExpPoint() const { return Weighted(expPoint); }
  double tickMoneyPoint() const { return Weighted(moneyPoint); }
  double maxExpPoint() const { return Weighted(defaultMaxExpPoint); }
  double maxMoney() const { return Weighted(defaultMaxMoney); }
  static double now();
  double elapsed() const { return now() - start; }

  void Initialize();
  engine::Routine DoWork() override;
  void Done() override;
};

class TMBFurnitureAppliance : public engine::ComponentOf<TMBFurnitureAppliance, TMBFurnitureBase>,
                              public ITMBCatUseAppliance,
                              public ITMBIconProvider {
 public:
  // Shared because the running routine keeps its own reference to the work; letting go of this one
  // does not end the loop.
  std::shared_ptr<TMBApplianceWork> worker;
  std::string iconSprite = "Furniture_Harvest";

  engine::SceneObject* GetTargetGameObject() override { return object_ptr(); }
  std::string GetIconSpriteName() override { return iconSprite; }
  std::string GetMotionName() override;
  bool isAvailable() override { return true; }
  bool Use(int64_t cguid) override;
  void EnableProps() override { SetPropsActive(true); }
  void DisableProps() override { SetPropsActive(false); }
  bool DonTouchMe() override { return isDonTouchMe; }
  void OnDestroy() override;
};

// Tells the factory how the appliance, decoration, desire and utility kinds are made.
void RegisterFurnitureKindsWithFactory();

}  // namespace tmb
