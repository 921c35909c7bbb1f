#pragma once

// Farms: the furniture kind with production slots. Each slot makes one product at a time: chosen
// (Idle), producing to a completion time set by the server (InCoolTime), ready to harvest (Done).
// The farm keeps the icon over it current and schedules completion notices when the game pauses.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "world/base/timed_work.h"
#include "world/house/camera_controller.h"
#include "world/house/furniture_base.h"

namespace tmb {

class TMBProductMetaData;
class TMBGlobalEventRouter;
class TMBFurnitureFarmSlot;

enum class FarmRewardStatus : int32_t { Idle = 0, InCoolTime = 1, Done = 2 };

// Products by the level they need, lowest first.
struct ProductComparer {
  bool operator()(const TMBProductMetaData* a, const TMBProductMetaData* b) const;
};

class TMBFurnitureFarm : public engine::ComponentOf<TMBFurnitureFarm, TMBFurnitureBase>,
                         public ITMBIconProvider,
                         public ITMBCameraFocusKind {
 public:
  std::vector<const TMBProductMetaData*> products;
  std::vector<TMBFurnitureFarmSlot*> slots;
  std::shared_ptr<TMBFurnitureFarmProperty> derivedProperty;
  std::string iconSprite = "Furniture_Harvest";

  TMBFurnitureFarm();
  TMBFurnitureFarm(const TMBFurnitureFarm& o);

  engine::SceneObject* GetTargetGameObject() override { return object_ptr(); }
  TMBControllerCamera::FocusTypes CameraFocusType() const override {
    return TMBControllerCamera::FocusTypes::Farm;
  }
  std::string GetIconSpriteName() override { return iconSprite; }
  std::string AudioProductionStarted() const;
  void RegisterCompleteProductNotification();
  TMBFurnitureFarmSlot* GetSlot(int32_t index) const;
  const std::vector<TMBFurnitureFarmSlot*>& GetSlots() const { return slots; }
  bool HasProductInSlot(int32_t itemId, FarmRewardStatus status) const;
  bool DoesExistRewardWorkDoneSlot() const;
  bool DoesExistRewardWorkInCoolTimeSlot() const;
  bool DoesExistInIdleSlot() const;
  void ManualCheckSlotWorkDone();
  // Always none: a cat working at a farm has no remaining working time.
  TMBFurnitureFarmSlot* GetInWorkingSlot() const { return nullptr; }
  TMBFurnitureFarmSlot* CreateSlot(const std::shared_ptr<TMBFurnitureFarmSlotProperty>& record);
  void RestoreSlot();
  void ClearProductInIdleState();
  bool DonTouchMe() override;
  void OnReward();
  void OnTouchFarmAvailable();
  void PlayProductionStartSound();
  void DestroyIcon();

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  void OnFurnitureSelected(TMBFurnitureBase* f);
  void OnFurnitureUnSelected(TMBFurnitureBase* f);
  void OnSessionRestored();
  void FireInAvailable();
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBFurnitureFarmSlot : public engine::ComponentOf<TMBFurnitureFarmSlot>, public ITMBWorkClient {
 public:
  TMBFurnitureFarm* ownerFarm = nullptr;
  const TMBProductMetaData* product = nullptr;
  std::shared_ptr<TMBSpendingTimeWorkUntil> worker;
  std::shared_ptr<TMBFurnitureFarmSlotProperty> property;
  int32_t index = 0;
  bool isSelected = false;
  FarmRewardStatus rewardStatus = FarmRewardStatus::Idle;

  TMBFurnitureFarmSlot() = default;
  TMBFurnitureFarmSlot(const TMBFurnitureFarmSlot& o);

  // Whole seconds to the completion time, none below 0: read from the clock, since the countdown
  // refreshes its own figure only while it runs, once a second.
  int32_t remainTimeInSecond() const;
  void Initialize();
  // Starts the countdown to the record's completion time; a countdown still running is cancelled.
  void DoWork() override;
  void OnWorkDone(ITMBWork& work) override;
  bool IsWaitingWork() const;
  bool IsInCoolTime() const;
  void ImmediateWorkDone();
  void CancelWork();
  void ManualWorkDone();
  // Gems to complete the production now.
  double GetRequiredCash() const;
  // A countdown of a slot whose object was inactive (when it was set up, or since) picks up here.
  void OnEnable() override;
  void OnDestroy() override;

 private:
  // The countdown's routine on the slot's object; routines stop while it is inactive.
  void RunCountdown();
  engine::RoutineHandle countdown_;
};

// Starts production in every slot of the farm that waits for it (index and product, in slot order);
// false, sending nothing, when none waits, an earlier start awaits its reply, or there is no
// connection.
bool ReqWorkFarm(const TMBFurnitureFarm& farm);

// Tells the factory how a farm is made: its component, and its slots once it is initialised.
void RegisterFarmWithFactory();

}  // namespace tmb
