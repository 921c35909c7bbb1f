#pragma once

// The cats' wishes in the player's own house: when one comes up, which kind it is (hunting, hiding,
// hunger, thirst, the toilet), which cat has it and what furniture and feed it involves; the cat is
// followed through the wish, timed out when it waits too long, and a served wish is reported to the
// server. Also the fur tufts shed while the player was away, and every interaction reply: the
// player's level and hearts, the reward shown, the feed eaten.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "enums/common.tmb.h"

namespace engine {
class ParticleSystem;
}

namespace tmb {

class TMBCatAI;
class TMBCatFur;
class TMBFurnitureBase;
class TMBGlobalEventRouter;
class M_RpyInteractCat;

// One interaction slot.
class TMBCatInteractionInfo {
 public:
  TMBCatInteractionInfo(int32_t index, float periodMin, float periodMax)
      : index(index), periodMin(periodMin), periodMax(periodMax) {}
  // Seconds to wait before the slot starts a wish: uniform between the two bounds, both included.
  float GetPeroid() const;

  int32_t index = 0;
  float periodMin = 0, periodMax = 0;
  int64_t cuid = 0;
  bool isActive = false;
  engine::ObjectRef<TMBCatAI> targetCat;
  bool isCheckLimitTime = false;
  double readyStartTime = 0;  // device clock
};

// A place where tufts fall: centred on a room's floor or roof space, `range` wide and up to its
// height below.
struct FurOccurRegion {
  enum class Type : int32_t { Room = 0, Roof = 1, Type_Max = 2 };
  Type type = Type::Room;
  engine::Vector2 range;
  float prob = 0;
};

class TMBControllerCatInteraction : public engine::ComponentOf<TMBControllerCatInteraction> {
 public:
  static constexpr float interactionLimitTime = 30;
  static constexpr float hugryRatio = 0.1f;
  static inline const engine::Vector3 dragInteractionEffectOffset{0, 1.2f, 5};
  static constexpr std::array<int32_t, 4> feedCandidates{2000001, 2000002, 2010003, 2020001};
  // How long a ready cat waits for the player, and a running interaction for its end.
  static constexpr double readyLimitSeconds = 30, runningLimitSeconds = 90;
  // Timers exist for this many slots.
  static constexpr int32_t maxSlots = 6;

  std::vector<FurOccurRegion> furOccurRegions{{FurOccurRegion::Type::Room, {6, 0.1f}, 0.6f},
                                              {FurOccurRegion::Type::Roof, {6, 0.1f}, 0.4f}};

  TMBControllerCatInteraction();
  TMBControllerCatInteraction(const TMBControllerCatInteraction& o);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void ResetInteraction(int32_t index);
  void StartInteraction(TMBCatInteractionInfo& slot);
  // Gives the slot's wish of that kind to the cat, with the kind's furniture and feed (the last step
  // of a start); the slot's timer stops until the wish ends.
  void AssignInteraction(TMBCatInteractionInfo& slot, TMBCatAI* cat, CatInteractType kind);
  TMBCatInteractionInfo* GetInteractionInfo(int32_t index);
  bool IsSatisfyInteractionNecessaryCondition(CatInteractType type) const;
  std::vector<TMBFurnitureBase*> GetDecorationByPartType(RoomPartType part) const;
  TMBFurnitureBase* SelectTargetFurniture(CatInteractType type) const;
  TMBCatAI* SelectTargetCat() const;
  int32_t SelectFeed() const;
  TMBCatInteractionInfo* GetInteractionInfoUsingCat(int64_t cuid);
  TMBCatInteractionInfo* GetInteractionInfoUsingFurniture(const TMBFurnitureBase* furniture);
  void PlayDragInteractionEffect(engine::Vector3 position);
  void StopDragInteractionEffect();

  // Fur tufts and interaction replies.
  void CheckFurCondition();
  const FurOccurRegion& SelectFurOccurRegion() const;
  void OnNetworkRpyInteractCat(const M_RpyInteractCat* msg);

  const std::vector<TMBCatInteractionInfo>& Slots() const { return _catInteractions; }
  CatInteractType PrevInteractionType() const { return _prevInteractionType; }

 private:
  engine::Routine SlotTimer(int32_t index, float seconds);
  static std::string TimerName(int32_t index);
  void Subscribe(bool on);
  // The cat's slot when it has a target cat.
  TMBCatInteractionInfo* TargetSlotOf(TMBCatAI* cat);

  void Evt_SceneLoadingEnded();
  void Evt_EchoMsgReceived();
  void Evt_CatTouched(TMBCatAI* cat);
  void Evt_FurnitureTouched(TMBFurnitureBase* furniture);
  void Evt_CatDragEnded(TMBCatAI* cat);
  void Evt_CatSelected(TMBCatAI* cat);
  void Evt_CatInteractionReachedTarget(TMBCatAI* cat);
  void Evt_CatInteractionReady(TMBCatAI* cat);
  void Evt_CatInteractionSucceeded(TMBCatAI* cat);
  void Evt_CatInteractionFailed(TMBCatAI* cat);
  void Evt_CatInteractionCancel(TMBCatAI* cat);
  void Evt_CatInteractionCompleted(TMBCatAI* cat, int32_t type);
  void Evt_DeploymentDone();
  void Evt_InventoryStoreFurnitureCompleted(TMBFurnitureBase* furniture);
  void Evt_TutorialStarted(int32_t questId, int32_t step);
  void Evt_ReconnectDone(bool succeeded);
  void Evt_CatStored(int64_t cuid);
  void Evt_CatFurTouched(TMBCatFur* fur);
  void Evt_NetworkRpyInteractCat(const M_RpyInteractCat* msg) { OnNetworkRpyInteractCat(msg); }

  CatInteractType _prevInteractionType = CAT_INTERACT_MAX;
  engine::ObjectRef<engine::ParticleSystem> _dragInteractionEffect;
  std::vector<TMBCatInteractionInfo> _catInteractions{{0, 15, 15}};
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions hooks_;
};

}  // namespace tmb
