#pragma once

// Small components the tree house scene, the tutorial, cats, buildings and screens put on objects:
// the dark plane with its highlights, the object pool, the fixed-building registry, the sky, the
// drifting clouds, the floating event decoration, a temporary layer change and a one-of-many selector.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBDarkPlaneHighlight;

class TMBDarkPlane : public engine::ComponentOf<TMBDarkPlane> {
 public:
  engine::ObjectRef<engine::SceneObject> target;

  static TMBDarkPlane* Instance() { return _instance.get(); }

  void Awake() override { _instance = this; }
  void OnDestroy() override;

  bool IsEnabled() const;
  void Enable();
  void Disable();
  void SetTransparent(bool transparent);
  void Highlight(engine::SceneObject* object, bool on);
  void BackgroundAll();
  engine::Color LightingFor(const engine::SceneObject* subject) const;
  size_t HighlightCount() const;
  // Whether the plane stands in front of the object, so that a touch on it meets the plane: the plane
  // is up and neither the object nor one it lies in is lit.
  bool Occludes(const engine::SceneObject* object) const;

 private:
  static inline engine::ObjectRef<TMBDarkPlane> _instance;
  std::vector<engine::ObjectRef<TMBDarkPlaneHighlight>> _highlighted;
};

// Lifts its object in front of the dark plane while it lives.
class TMBDarkPlaneHighlight : public engine::ComponentOf<TMBDarkPlaneHighlight> {
 public:
  engine::Vector3 relativePosition{0, 0, 34};
  bool maskX = false, maskY = false, maskZ = true;
  engine::Vector3 originPosition, initPosition;

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  bool Destroyed() const { return _destroyed; }
  void Destroy();

 private:
  void ApplyMasked(engine::Vector3 to);
  bool _destroyed = false;
};

class TMBObjectPool : public engine::ComponentOf<TMBObjectPool> {
 public:
  static TMBObjectPool* instance() { return _instance.get(); }

  TMBObjectPool();
  void Awake() override { _instance = this; }
  void OnDestroy() override {
    if (_instance.get() == this) _instance = nullptr;
  }

  void Pool(engine::SceneObject* object);
  void Free(engine::SceneObject* object) { Pool(object); }
  template <class C>
  C* Get() {
    engine::SceneObject* o = Take([](engine::SceneObject& s) { return s.GetComponent<C>() != nullptr; });
    return o ? o->GetComponent<C>() : nullptr;
  }
  void OnObjectCreateCompleted();
  size_t PooledCount() const { return _pooledObjects.size(); }
  size_t SourceCount() const { return _srcObjects.size(); }

 private:
  engine::SceneObject* Take(const std::function<bool(engine::SceneObject&)>& has);
  static inline engine::ObjectRef<TMBObjectPool> _instance;
  std::vector<engine::ObjectRef<engine::SceneObject>> _srcObjects;
  std::vector<engine::ObjectRef<engine::SceneObject>> _pooledObjects;
};

class TMBStaticObject : public engine::ComponentOf<TMBStaticObject> {
 public:
  enum class Types { Inventory = 0, InteriorShop = 1, Bistro = 2, BeautyShop = 3 };
  Types type = Types::Inventory;

  void Awake() override;
  // The live instance of the type (a destroyed one reads as none).
  static TMBStaticObject* Get(Types type);
  static void ResetForTesting() { _instances = {}; }

 private:
  static inline std::array<engine::ObjectRef<TMBStaticObject>, 4> _instances;
};

class TMBSky : public engine::ComponentOf<TMBSky> {
 public:
  TMBSky();
  void Start() override;
  void TouchSky();

 private:
  TMBGlobalEventRouter* _router = nullptr;
};

class TMBBackgroundCloud : public engine::ComponentOf<TMBBackgroundCloud> {
 public:
  static constexpr float startPosition_X = -20;
  static constexpr float endPosition_X = 20;
  std::array<float, 5> velocities{0.7f, 0.85f, 0.5f, 0.85f, 0.7f};
  std::vector<engine::ObjectRef<engine::SceneObject>> clouds;

  // Without clouds set, the object's own children drift (as a template gives them).
  void Start() override;
  void Update() override;
};

class TMBEventBgEffect : public engine::ComponentOf<TMBEventBgEffect> {
 public:
  enum class Direction { Left = 0, Right = 1 };
  float velocity_X = 0.7f;
  float velocity_Y = 0.7f;
  Direction direction = Direction::Left;
  float _amplitude = 0.4f;

  void Start() override;
  void Update() override;
  bool IsUp() const { return _isUp; }

 private:
  engine::Vector3 _startPostion;
  float _timer = 0;
  bool _isUp = true;
};

class TMBTemporaryLayerSetter : public engine::ComponentOf<TMBTemporaryLayerSetter> {
 public:
  int layer = 0;
  bool includeChild = true;

  void Apply();
  void OnDestroy() override;

 private:
  void SetLayer(int l);
  int _originLayer = 0;
  bool _applied = false;
};

class TMBGameObjectSelector : public engine::ComponentOf<TMBGameObjectSelector> {
 public:
  std::vector<engine::ObjectRef<engine::SceneObject>> objects;

  void Set(int index);
};

// How the attachers fetch their assets. The factory installs its cat-resource loader (asset bundles);
// until then assets come from the resources at once and the bundle name is not used.
struct TMBAttachedAssetLoader {
  using Done = std::function<void(std::shared_ptr<engine::Asset>)>;
  using Loader =
      std::function<void(const std::string& bundle, const std::string& path, engine::AssetType, Done)>;
  static Loader& loader();
  static void Load(const std::string& bundle, const std::string& path, engine::AssetType type, Done done);
};

class TMBAssetBundleAnimationAttacher : public engine::ComponentOf<TMBAssetBundleAnimationAttacher> {
 public:
  std::string bundleName;
  std::vector<std::string> animations;
  bool inactiveUntilLoaded = true;
  engine::ObjectRef<engine::SceneObject> eventReceiver;

  void Awake() override;
  // Every clip has arrived (a missing one counts as arrived so the object is not hidden for good).
  bool Loaded() const { return _currentNumLoads == static_cast<int>(animations.size()); }

 private:
  void OnClip(const std::shared_ptr<engine::Asset>& asset, const std::string& asked);
  int _currentNumLoads = 0;
};

class TMBAssetBundleMaterialTextureAttacher
    : public engine::ComponentOf<TMBAssetBundleMaterialTextureAttacher> {
 public:
  std::string bundleName;
  std::string texturePath;

  void Awake() override;
};

}  // namespace tmb
