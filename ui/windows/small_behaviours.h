#pragma once

// Small components that screen templates carry: the pool of reusable frame objects, the slide-in /
// slide-out mover, the chain layout of list items, the selected/normal switcher, click and popup
// sounds, the touch blocker of scene transitions, and three plain records.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBUIObjectPool : public engine::ComponentOf<TMBUIObjectPool> {
 public:
  static TMBUIObjectPool* instance() { return _instance.get(); }
  void Awake() override { _instance = this; }
  void Start() override;
  void OnDestroy() override;

  void Pool(engine::SceneObject* object);
  void Free(engine::SceneObject* object) { Pool(object); }
  // The first pooled object carrying a T: taken out, activated; none when no object qualifies.
  template <typename T>
  T* Get() {
    for (auto it = _pooledObjects.begin(); it != _pooledObjects.end(); ++it) {
      engine::SceneObject* o = it->get();
      if (!o) continue;
      if (T* c = o->GetComponent<T>()) {
        _pooledObjects.erase(it);
        o->SetActive(true);
        return c;
      }
    }
    return nullptr;
  }
  size_t Count() const { return _pooledObjects.size(); }

 private:
  std::vector<engine::ObjectRef<engine::SceneObject>> _pooledObjects;
  static inline engine::ObjectRef<TMBUIObjectPool> _instance;
};

class TMBUISlideInOut : public engine::ComponentOf<TMBUISlideInOut> {
 public:
  enum class Anim : int32_t { None = 0, SlideIn = 1, SlideOut = 2 };

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void SlideIn();
  void SlideOut();
  void SlideOut(int index);
  void SlideOutAndDestroy();
  void SlideOutAndDestroy(int index);
  void MovePanel(engine::Vector3 start, engine::Vector3 end, float seconds, std::function<void()> finish);
  engine::Vector3 SlideOutOffset() const;
  bool Moving() const { return static_cast<bool>(moving); }

  engine::ObjectRef<engine::SceneObject> targetObject;
  engine::Vector3 startOffset;
  engine::Vector3 slideIn;
  float slideInDuration = 0;
  std::vector<engine::Vector3> slideOut;
  float slideOutDuration = 0;
  int slideOutTargetIndex = 0;
  Anim animationWhenEnabled = Anim::None;
  bool destroyWhenSlideOutFinished = false;
  std::function<void()> onStartSlideIn, onStartSlideOut, onFinishSlideIn, onFinishSlideOut;

 private:
  void Move(engine::SceneObject* target, engine::Vector3 to, float seconds, std::function<void()> finish);
  engine::SceneObject* Target();

  engine::Vector3 startPosition;
  engine::ObjectRef<engine::SceneObject> moving;
  engine::Vector3 from, to;
  double began = 0;
  float duration = 0;
  std::function<void()> onFinished;
};

class TMBUIListItemLocator : public engine::ComponentOf<TMBUIListItemLocator> {
 public:
  void Locate(engine::Vector3 position);
  virtual engine::Vector3 Bounds() const { return {1, 1, 1}; }

  engine::Vector3 scale{1, 1, 1};
  engine::Vector3 margin{0, 0, 0};
  engine::ObjectRef<TMBUIListItemLocator> first, next;
};

class TMBUISelectedSwitcher : public engine::ComponentOf<TMBUISelectedSwitcher> {
 public:
  void OnSelect(bool isSelected);
  engine::ObjectRef<engine::SceneObject> normal, selected;
};

class TMBUIButtonSound : public engine::ComponentOf<TMBUIButtonSound> {
 public:
  // Clip kinds of the sound manager; 1 is the global click.
  int32_t type = 1;
  // Asks the sound controller for the clip kind.
  void OnClick();
};

class TMBUIEventSound : public engine::ComponentOf<TMBUIEventSound> {
 public:
  void OnEnable() override;
};

class TMBUIDisableCollider : public engine::ComponentOf<TMBUIDisableCollider> {
 public:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Started();
  void Finished();
  bool registered = false;
  TMBSubscriptions subscriptions_;
};

// Adapts a screen to the house of a non-player character: one set of objects shows there, the other
// in every other house.
class TMBUINpcSceneSwitcher : public engine::ComponentOf<TMBUINpcSceneSwitcher> {
 public:
  std::string TypeName() const override { return "TMBUINpcSceneSwitcher"; }
  void OnEnable() override;
  std::vector<engine::ObjectRef<engine::SceneObject>> activesOnTambletNpcScene, inactivesOnTambletNpcScene;
};

class TMBUITabInfo {
 public:
  int32_t index = 0;
  std::string text;
  std::string iconName;
  engine::ObjectRef<engine::SceneObject> linkedPage;
  engine::ObjectRef<engine::SceneObject> eventListner;
};

class TMBUIUnlockRoomReward {
 public:
  enum class rtype : int32_t { catSeed = 0, furniture = 1 };
  TMBUIUnlockRoomReward() = default;
  explicit TMBUIUnlockRoomReward(int32_t itemId) : _type(rtype::furniture), _itemId(itemId) {}
  rtype type() const { return _type; }
  int32_t itemId() const { return _itemId; }

 private:
  rtype _type = rtype::catSeed;
  int32_t _itemId = 0;
};

}  // namespace tmb
