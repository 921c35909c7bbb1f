#pragma once

// The furniture object of the scene: the component that ties a placed piece to its record, finds
// the named parts of its model, plays its effects, lights and sound, and carries the busy flags
// that cats and screens set. The five kinds derive from it (furniture_kinds.h, farm.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/state/house_records.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace engine {
class Animation;
class BoxCollider;
class Renderer;
class Shader;
}  // namespace engine

namespace tmb {

class TMBTreeRoom;
class TMBFurnitureBase;
class TMBFurnitureInputHandler;

// Where and how a piece sits in a room, and its red shadow copy while it is dragged.
class TMBFurnitureDeployment {
 public:
  int32_t sIndex = -1;
  bool isMovable = false;
  engine::Vector2 size{1, 0};  // x: the width in tiles
  RoomPartType deployType = ROOM_PARTTYPE_FLOOR;
  engine::ObjectRef<TMBTreeRoom> attachedRoom;
  engine::ObjectRef<engine::SceneObject> shadow;
  TMBFurniturePropertyPtr property;
  engine::ObjectRef<engine::Component> inputHandlerRef;
  engine::ObjectRef<engine::Component> colliderRef;
  bool done = false;
  engine::SceneObject* owner = nullptr;

  // Puts the object's bottom centre on the bounds.
  void FitToBound(const engine::Bounds& bounds);
  void FitShadowToBound(const engine::Bounds& bounds);
  void FitToShadow();
  // The box the placement matches against the room's tiles.
  engine::Bounds deployBounds() const;
  void CreateShadow();
  void ActivateShadow(bool active);
  void DestroyShadow();
  // Finishes a placement: the record's location follows the room and first tile (the inventory
  // without a room); the shadow goes.
  void DeploymentDone();
  bool IsInvalidSize() const { return size.x <= 0; }
};

// Furniture that a cat uses.
class ITMBCatUseAppliance {
 public:
  virtual ~ITMBCatUseAppliance() = default;
  virtual bool isAvailable() = 0;
  virtual bool Use(int64_t cguid) = 0;
  virtual void EnableProps() = 0;
  virtual void DisableProps() = 0;
  virtual std::string GetMotionName() = 0;
};

// Furniture that shows an icon (and a progress bar) above it.
class ITMBIconProvider {
 public:
  virtual ~ITMBIconProvider() = default;
  virtual engine::SceneObject* GetTargetGameObject() = 0;
  engine::ObjectRef<engine::SceneObject> icon;
  engine::ObjectRef<engine::SceneObject> progress;
  virtual std::string GetIconSpriteName() = 0;
};

class ITMBIdleAnimation {
 public:
  virtual ~ITMBIdleAnimation() = default;
  virtual int32_t PlayCount() = 0;
};

// The furniture component of the scene: the type the router's furniture events carry.
class TMBFurnitureBase : public engine::ComponentOf<TMBFurnitureBase> {
 public:
  TMBFurniturePropertyPtr property;
  TMBFurnitureDeployment deployment;
  engine::ObjectRef<engine::SceneObject> boundObject;
  bool isWorking = false;
  bool isDonTouchMe = false;
  std::string AudioClip;

  TMBFurnitureBase();
  TMBFurnitureBase(const TMBFurnitureBase& o);
  ~TMBFurnitureBase() override;
  void Awake() override { deployment.owner = object_ptr(); }
  void OnDestroy() override;

  // Whether `f` is furniture that exists now (events may carry a pointer to one already gone).
  static bool IsLive(const TMBFurnitureBase* f);
  // Whether `f` may still be read (it exists, though it may be on its way out).
  static bool InMemory(const TMBFurnitureBase* f);

  // The piece as cats use it: appliances and desire furniture; none for other kinds.
  ITMBCatUseAppliance* UseAppliance() { return dynamic_cast<ITMBCatUseAppliance*>(this); }
  ITMBIconProvider* IconProvider() { return dynamic_cast<ITMBIconProvider*>(this); }

  virtual bool DonTouchMe() { return false; }
  virtual bool DonStopEffect() { return false; }

  // Prepares a newly created piece: parts, deployment links, sound, effects switched off.
  void Initialize();

  // ---- parts, found once on first use ----
  engine::SceneObject* meshObject();
  engine::SceneObject* EffectRoot();
  engine::BoxCollider* deployCollider();
  TMBFurnitureInputHandler* inputHandler();
  const std::vector<engine::Renderer*>& RendererRef();
  std::shared_ptr<engine::Shader> originalShader();
  engine::Animation* AnimationRef();
  const std::vector<engine::ObjectRef<engine::SceneObject>>& EffectsRef();
  engine::Renderer* EffectOn();
  engine::Renderer* EffectOff();
  const std::vector<engine::ObjectRef<engine::SceneObject>>& MeshProps();
  bool OnOffForceQuit() const { return onOffForceQuit_; }
  void SetOnOffForceQuit(bool v) { onOffForceQuit_ = v; }

  // ---- sound, effects and lights ----
  void PlaySound();
  void PlaySoundLooping();
  void StopSound();
  void PlayEffect();
  void PlayEffectLooping();
  void StopEffect();
  void StopEffect(float duration);
  void PlayOnOffEffect();
  void PlayOnOffEffectLooping();
  void StopOnOffEffect();
  // Shows or hides every prop of the model.
  void SetPropsActive(bool active);

 private:
  engine::Routine StopEffectLater(float duration);
  engine::Routine Blink(float duration, bool looping);
  engine::Routine Light(float duration, bool looping);
  void StartOnOff(bool looping, float duration);

  engine::ObjectRef<engine::SceneObject> meshObject_, effectRoot_;
  bool meshTried_ = false, effectRootTried_ = false;
  std::vector<engine::Renderer*> renderers_;
  bool renderersTried_ = false;
  std::shared_ptr<engine::Shader> originalShader_;
  engine::Animation* animation_ = nullptr;
  bool animationGetterTry_ = false;
  std::vector<engine::ObjectRef<engine::SceneObject>> effects_;
  bool effectsGetterTry_ = false;
  engine::Renderer* effectOn_ = nullptr;
  engine::Renderer* effectOff_ = nullptr;
  bool effectOnGetterTry_ = false, effectOffGetterTry_ = false;
  std::vector<engine::ObjectRef<engine::SceneObject>> meshProps_;
  bool meshPropsGetterTry_ = false;
  bool onOffForceQuit_ = false;
};

}  // namespace tmb
