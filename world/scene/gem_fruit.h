#pragma once

// The gem fruit on the top of the own tree: unripe while its cool time runs, ripe once it has passed,
// picked by a tap for gems that fly to the gem counter. A bubble above it tells its state.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/seam.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBGlobalGemFruitContainer;
class TMBNetwork;
class M_RpyGetFruitlist;
class M_RpyPickFruit;
class M_RpyBuyGem;

class TMBGemFruit : public engine::ComponentOf<TMBGemFruit> {
 public:
  void Awake() override;

  engine::ObjectRef<engine::SceneObject> Child_0, Child_1, Child_5;
  std::string Fx_Fruit_05to06 = "Prefabs/FX/Pf_Fx_Tree_Fruit_05to06";
  std::string Fx_Furniture_Put = "Prefabs/FX/Pf_FX_Furniture_Put_center";

  void SetPickable();
  void SetNotPickable();
  void PlayPickable() { PlayIdleAnimation(Child_5.get()); }
  void PlayNotPickable() { PlayIdleAnimation(Child_1.get()); }
  static void PlayIdleAnimation(engine::SceneObject* root);
  void PlayPickEffect(std::function<void()> onEnded);
  bool ripeShown() const;

 private:
  engine::Routine PickEffect(std::function<void()> onEnded);
  void PutEffect(const std::string& path, engine::Vector3 local);
};

class TMBControllerGemFruit : public engine::ComponentOf<TMBControllerGemFruit> {
 public:
  // The interface above the world makes the bubble: it follows `target` and sends `handler` to
  // `listener` when tapped; it answers the messages "ActiveBubble" (text), "ActiveIcon" (pickable)
  // and "Deactive".
  static inline TMBSeam<engine::SceneObject*(const std::string& prefab, engine::SceneObject* target,
                                             engine::SceneObject* listener, const std::string& handler)>
      createIcon{"TMBControllerGemFruit.createIcon"};

  TMBControllerGemFruit();
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  std::string bubbleIconPrefab = "Prefabs/UI/GemFruit/TMBUIGemFruitDialog";
  std::string gemFruitTouchHandler = "GemFruitTouchedHandler";
  float _updateInterval = 1.0f;

  void GemFruitTouchedHandler();
  bool IsGemFruitValid() const;
  bool IsGemFruitPickable() const;
  int64_t GetFruitGuid() const;
  // `takenAt`: the stamp the gem total was taken at from its reply (none: as the icon starts).
  void CreateRewardGem(engine::Vector3 source, bool isSourceUI, std::optional<int32_t> cash, int32_t delta,
                       float delayTime, std::optional<uint64_t> takenAt = std::nullopt);

  engine::SceneObject* gemFruit() const { return gemFruit_.get(); }
  engine::SceneObject* icon() const { return icon_.get(); }
  TMBGemFruit* comp() const { return _comp.get(); }
  bool picking() const { return _gemFruitPicking; }

 private:
  void CreateObjects();
  void DestroyObjects();
  void Poll();
  void OnBadgeClicked();
  void OnCheckShowAlert(bool dontShow);
  void OnSceneLoadingStarted();
  void OnSceneLoadingAnimationFinished();
  void OnRpyGetFruitList(const M_RpyGetFruitlist* msg);
  void OnRpyPickFruit(const M_RpyPickFruit* msg);
  void OnBuyGemCompleted(const M_RpyBuyGem* msg);
  void SendToIcon(const char* message);
  template <class T>
  void SendToIcon(const char* message, T arg);
  engine::Routine DelayDeactiveIcon();
  engine::Routine RewardGem(engine::Vector3 source, bool isSourceUI, std::optional<int32_t> cash,
                            int32_t delta, float delay, std::optional<uint64_t> takenAt);

  TMBGlobalEventRouter* router = nullptr;
  TMBGlobalGemFruitContainer* container = nullptr;
  TMBNetwork* network = nullptr;
  engine::ObjectRef<engine::SceneObject> gemFruit_, icon_;
  engine::ObjectRef<TMBGemFruit> _comp;
  float _lastUpdatedTime = 0;
  bool _gemFruitPicking = false;
  int build_ = 0;  // counts the fruit objects made, so a late template finds itself outdated
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
