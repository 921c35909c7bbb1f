/*
 * Fills, empties and serves the three stores behind the Context() lookups. InstallCatAssetCaches
 * registers a maker for each slot of the game context, and Context() later reads the slot back as
 * the concrete type. The clip store loads once in Awake, while effects are created anew for each
 * request. Prop templates pass from AddProps into the map, are copied by GetProps, and are
 * destroyed when the router reports that a scene starts loading.
 */
#include "world/base/cat_asset_caches.h"

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "engine/media/particles.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {

using engine::SceneObject;

namespace {

// Reads one slot of the game context through a pointer to its getter. The result is null during
// shutdown, without a context, or when the slot is empty or holds a component of another type, so
// callers must check it.
template <class T>
T* CatCacheOfContext(engine::Component* (TMBGameContextBinder::*slot)() const) {
  if (TMBGameContextBinder::IsShuttingDown()) return nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  return ctx ? dynamic_cast<T*>((ctx->*slot)()) : nullptr;
}

}  // namespace

// ---- clips ----

void TMBGlobalCatAnimationClipContainer::Awake() {
  // Null entries are dropped here, which lets GetClip read each clip's name without a check.
  for (auto& clip : engine::Resources::LoadAll<engine::AnimationClip>(resourcePath))
    if (clip) _clips.push_back(std::move(clip));
}

std::shared_ptr<engine::AnimationClip> TMBGlobalCatAnimationClipContainer::GetClip(
    const std::string& name) const {
  for (const auto& clip : _clips)
    if (clip->name() == name) return clip;
  return nullptr;
}

TMBGlobalCatAnimationClipContainer* TMBGlobalCatAnimationClipContainer::Context() {
  return CatCacheOfContext<TMBGlobalCatAnimationClipContainer>(&TMBGameContextBinder::catAnimContainer);
}

// ---- effects ----

void TMBGlobalCatEffectContainer::Awake() {
  _router = GlobalRouter();
  if (_router)
    subscriptions_.On(_router->evt_SceneLoadingStarted, this, &TMBGlobalCatEffectContainer::ReloadScene);
}

void TMBGlobalCatEffectContainer::OnDestroy() {
  // During shutdown the router may already be gone, so the subscriptions are cleared only while
  // the global binder still stands.
  if (_router && !TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
}

engine::ParticleSystem* TMBGlobalCatEffectContainer::GetEffect(const std::string& name) {
  SceneObject* o = TMBAssetSources::CreateFXCatPrefab(resourcePath + name);
  if (!o) return nullptr;
  o->set_name(name);
  return o->GetComponent<engine::ParticleSystem>();
}

void TMBGlobalCatEffectContainer::ReloadScene() {
  _effectDictionary.clear();
}

TMBGlobalCatEffectContainer* TMBGlobalCatEffectContainer::Context() {
  return CatCacheOfContext<TMBGlobalCatEffectContainer>(&TMBGameContextBinder::catEffectContainer);
}

// ---- props ----

void TMBGlobalCatPropsContainer::Awake() {
  _router = GlobalRouter();
  if (_router)
    subscriptions_.On(_router->evt_SceneLoadingStarted, this,
                      &TMBGlobalCatPropsContainer::OnSceneLoadingStarted);
}

void TMBGlobalCatPropsContainer::OnDestroy() {
  if (_router && !TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
}

bool TMBGlobalCatPropsContainer::IsContainsProps(const std::string& propsId) const {
  return _propsDictionary.count(propsId) != 0;
}

void TMBGlobalCatPropsContainer::AddProps(const std::string& propsId, SceneObject* o) {
  // A refused object is left untouched: the check comes before the renaming, hiding and
  // reparenting.
  if (!o || IsContainsProps(propsId)) return;
  o->set_name(propsId);
  o->SetActive(false);
  // Under the context's object the template outlives a scene change until the next load empties us.
  o->SetParent(object_ptr(), false);
  _propsDictionary[propsId] = o;
}

SceneObject* TMBGlobalCatPropsContainer::GetProps(const std::string& propsId) const {
  auto it = _propsDictionary.find(propsId);
  const SceneObject* t = it == _propsDictionary.end() ? nullptr : it->second.get();
  if (!t) return nullptr;
  SceneObject* copy = object().runtime().Instantiate(*t);
  // The template is kept inactive, so its copy must be switched on before it is handed out.
  if (copy) copy->SetActive(true);
  return copy;
}

void TMBGlobalCatPropsContainer::OnSceneLoadingStarted() {
  // Copies handed out stay with their owners; only the templates go.
  for (auto& [id, ref] : _propsDictionary)
    if (SceneObject* o = ref.get()) o->Destroy();
  // Clearing the ids lets AddProps take new templates for them in the next scene.
  _propsDictionary.clear();
}

TMBGlobalCatPropsContainer* TMBGlobalCatPropsContainer::Context() {
  return CatCacheOfContext<TMBGlobalCatPropsContainer>(&TMBGameContextBinder::catPropsContainer);
}

// Each type added must be the one its Context() casts to, or that lookup gives null.
void InstallCatAssetCaches() {
  TMBGameContextBinder::Seams::catEffectContainer.Fill(
      [](SceneObject& o) -> engine::Component* { return o.AddComponent<TMBGlobalCatEffectContainer>(); });
  TMBGameContextBinder::Seams::catPropsContainer.Fill(
      [](SceneObject& o) -> engine::Component* { return o.AddComponent<TMBGlobalCatPropsContainer>(); });
  TMBGameContextBinder::Seams::catAnimContainer.Fill([](SceneObject& o) -> engine::Component* {
    return o.AddComponent<TMBGlobalCatAnimationClipContainer>();
  });
}

}  // namespace tmb
