#pragma once

// Quick access to the assets the cat tables name, kept on the game context's object for the whole run:
// the common clips of the built-in resources, a maker of cat effects, and the prop templates that cats
// hold at furniture, from which copies are handed out. The effect and prop stores empty themselves
// when a scene starts loading.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class AnimationClip;
class ParticleSystem;
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;

class TMBGlobalCatAnimationClipContainer : public engine::ComponentOf<TMBGlobalCatAnimationClipContainer> {
 public:
  static inline const std::string resourcePath = "Cat/Mesh/Anim_Common";

  void Awake() override;

  const std::vector<std::shared_ptr<engine::AnimationClip>>& Clips() const { return _clips; }
  // The first clip of exactly that name (letter case counts).
  std::shared_ptr<engine::AnimationClip> GetClip(const std::string& name) const;
  // The game context's container; none before the context has one.
  static TMBGlobalCatAnimationClipContainer* Context();

 private:
  std::vector<std::shared_ptr<engine::AnimationClip>> _clips;
};

class TMBGlobalCatEffectContainer : public engine::ComponentOf<TMBGlobalCatEffectContainer> {
 public:
  static inline const std::string resourcePath = "Prefabs/Fx_Cat/";

  void Awake() override;
  void OnDestroy() override;

  // A new effect object of that name, owned by the caller; none when the template is missing.
  engine::ParticleSystem* GetEffect(const std::string& name);
  void ReloadScene();
  size_t EffectCount() const { return _effectDictionary.size(); }
  static TMBGlobalCatEffectContainer* Context();

 private:
  std::map<std::string, engine::ObjectRef<engine::ParticleSystem>> _effectDictionary;
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBGlobalCatPropsContainer : public engine::ComponentOf<TMBGlobalCatPropsContainer> {
 public:
  // Props under this path are served from the store; the others are read from the resources.
  static inline const std::string resourcePath = "Prefabs/Cat/BG_Acc/";

  void Awake() override;
  void OnDestroy() override;

  bool IsContainsProps(const std::string& propsId) const;
  // Keeps the object as the template of the id (renamed, inactive, owned here) unless one is kept
  // already; then the caller keeps its object.
  void AddProps(const std::string& propsId, engine::SceneObject* object);
  // A new active copy of the template, owned by the caller; none when the id is not kept.
  engine::SceneObject* GetProps(const std::string& propsId) const;
  size_t PropsCount() const { return _propsDictionary.size(); }
  static TMBGlobalCatPropsContainer* Context();

 private:
  void OnSceneLoadingStarted();

  std::map<std::string, engine::ObjectRef<engine::SceneObject>> _propsDictionary;
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
};

// Gives the game context the three caches; the start-up calls it before the context is made.
void InstallCatAssetCaches();

}  // namespace tmb
