/*
 * Turns a path into a scene object or an asset, read from the resources or from a bundle.
 * Templates are looked up first and then instantiated by Copy, which passes a missing template on
 * as nullptr, so failure travels to the caller as an empty result. The callback loaders consult
 * isUseAssetBundleForEditor and may have to load the bundle first; the synchronous ones use a
 * bundle only if it is already loaded. While a ScenePrefabBatch is open, tree and furniture
 * templates requested through the callback loaders are shared through activeBatch, which a
 * ScenePrefetch can fill beforehand.
 */
#include "core/asset_sources.h"

#include "core/scene_components.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/bundles/media_components.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {

using engine::AssetBundle;
using engine::ObjectTemplate;
using engine::SceneObject;
using BundlePtr = std::shared_ptr<AssetBundle>;

namespace {

// Paths are built from table values: anything that would leave the resources root is refused.
std::shared_ptr<engine::Asset> FromResources(std::string_view path, std::optional<engine::AssetType> type) {
  std::string normalized;
  // An empty path and one that NormalizePath refuses both end as nullptr, the same answer as an
  // asset that is not there.
  if (path.empty() || !engine::Resources::NormalizePath(path, &normalized)) return nullptr;
  return type ? engine::Resources::Load(normalized, *type) : engine::Resources::Load(normalized);
}

std::shared_ptr<ObjectTemplate> TemplateFromResources(const std::string& path) {
  auto a = FromResources(path, engine::AssetType::kObjectTemplate);
  // The static cast checks nothing at run time, so the asset's own type is tested first; an asset
  // of another kind counts as not found.
  return a && a->type() == engine::AssetType::kObjectTemplate ? std::static_pointer_cast<ObjectTemplate>(a)
                                                              : nullptr;
}

std::shared_ptr<ObjectTemplate> TemplateFromBundle(const BundlePtr& bundle, const std::string& path) {
  if (!bundle) return nullptr;
  auto a =
      bundle->LoadAsset(TMBAssetSources::BundleAssetName(path, true), engine::AssetType::kObjectTemplate);
  return a && a->type() == engine::AssetType::kObjectTemplate ? std::static_pointer_cast<ObjectTemplate>(a)
                                                              : nullptr;
}

// In bundle mode this list decides which templates may use the batch, because _onLoadedPrefab is
// not given the `cached` flag. It has to agree with the callers that pass `cached` as true,
// CreateTreePrefab2 and CreateFurniturePrefab2.
bool IsTemplateCacheBundle(std::string_view name) {
  return name == "Prefabs_Tree" || name == "Prefabs_Furniture";
}

}  // namespace

// ---- batches ----

ScenePrefabBatch::ScenePrefabBatch() : previous(TMBAssetSources::activeBatch) {
  // The spare map was emptied by Dispose before it was put aside, so a new batch starts with no
  // templates from an earlier one.
  if (spare) {
    templates = std::move(*spare);
    spare.reset();
  }
  TMBAssetSources::activeBatch = this;
}

void ScenePrefabBatch::Dispose() {
  // Dispose may be called by hand and then again by the destructor; the second call does nothing.
  if (!open_) return;
  open_ = false;
  // Only the active batch gives way to the one before it. Nested batches must therefore be closed
  // in reverse order of opening, since each one holds a plain pointer to its predecessor.
  if (TMBAssetSources::activeBatch == this) TMBAssetSources::activeBatch = previous;
  templates.clear();
  if (!spare) spare = std::make_unique<Map>(std::move(templates));
}

void ScenePrefetch::Clear() {
  pending.clear();
  bundle.reset();
}

bool ScenePrefetch::Begin(const std::string& bundleName) {
  Clear();
  // True with an empty `bundle` means the resources are the source. After false `bundle` is empty
  // too, and Request would read the resources, so the caller has to heed the result.
  return TMBAssetSources::TryPrefabProvider(bundleName, &bundle);
}

void ScenePrefetch::Request(const std::string& path) {
  // One load per path, however often it is asked for.
  if (pending.count(path)) return;
  std::shared_ptr<engine::AsyncOperation> request;
  if (!bundle) {
    std::string normalized;
    if (engine::Resources::NormalizePath(path, &normalized))
      request = engine::Resources::LoadAsync(normalized, engine::AssetType::kObjectTemplate);
  } else {
    request = bundle->LoadAssetAsync(TMBAssetSources::BundleAssetName(path, true),
                                     engine::AssetType::kObjectTemplate);
  }
  // A refused path is stored with an empty request. It is then not tried again, counts in
  // PendingCount, and is passed over by IsReady and TransferTo.
  pending.emplace(path, std::move(request));
}

bool ScenePrefetch::IsReady() const {
  // With nothing pending the answer is true. A finished load may still have found nothing, so
  // ready does not mean that every template exists.
  for (const auto& [path, request] : pending)
    if (request && !request->IsDone()) return false;
  return true;
}

void ScenePrefetch::TransferTo(ScenePrefabBatch& batch, bool keepRequests) {
  // The entries use the same key as ScenePrefab, the bundle pointer and the path exactly as
  // requested, so a later lookup must spell the path the same way. A load that failed leaves no
  // entry, and ScenePrefab then tries it again synchronously.
  for (const auto& [path, request] : pending) {
    if (!request || !request->IsDone()) continue;
    std::shared_ptr<engine::Asset> asset;
    // Folder and bundle loads hand out the same request kind.
    if (auto* r = dynamic_cast<engine::ResourceRequest*>(request.get())) asset = r->asset();
    if (asset && asset->type() == engine::AssetType::kObjectTemplate)
      batch.templates[{bundle.get(), path}] = std::static_pointer_cast<ObjectTemplate>(asset);
  }
  // With keepRequests the finished entries stay as well as the unfinished ones, so a second
  // transfer hands them over again, for instance to another batch.
  if (!keepRequests) Clear();
}

// ---- one source ----

BundlePtr TMBAssetSources::LoadedBundle(std::string_view name) {
  return loadedBundle(name);
}

// Every template in this file becomes a scene object here. The result is nullptr without a
// template or without a current runtime, so callers pass on what they looked up without testing
// it.
SceneObject* TMBAssetSources::Copy(const std::shared_ptr<ObjectTemplate>& t) {
  // The templates name the engine's own components.
  static const bool registered = [] {
    // The initialiser of a function-local static runs once, at the first copy, so the component
    // types are registered before any template is instantiated here.
    engine::RegisterBuiltInComponents();
    engine::RegisterMediaComponents();
    RegisterSceneComponents();
    return true;
  }();
  (void)registered;
  engine::Runtime* rt = engine::Runtime::Current();
  return t && rt ? t->Instantiate(*rt, nullptr, true) : nullptr;
}

SceneObject* TMBAssetSources::CreatePrefab(const std::string& path) {
  SceneObject* o = Copy(TemplateFromResources(path));
  if (!o) engine::Log::Warning("No template at \"" + path + "\"");
  return o;
}

SceneObject* TMBAssetSources::CreatePrefabOnAssetBundle(const BundlePtr& bundle, const std::string& path) {
  SceneObject* o = Copy(TemplateFromBundle(bundle, path));
  if (!o) {
    engine::Log::Warning("No template \"" + path + "\" in its bundle");
    return nullptr;
  }
  // Only copies made from a bundle get this component; the same template read from the resources
  // goes without it.
  o->AddComponent<TMBApplyShader>();
  return o;
}

std::shared_ptr<engine::Asset> TMBAssetSources::LoadResource(const std::string& path) {
  return FromResources(path, std::nullopt);
}

std::shared_ptr<engine::Asset> TMBAssetSources::LoadResource(const std::string& path,
                                                             engine::AssetType type) {
  return FromResources(path, type);
}

std::shared_ptr<engine::Asset> TMBAssetSources::LoadResourceOnAssetBundle(const BundlePtr& bundle,
                                                                          const std::string& path,
                                                                          engine::AssetType type) {
  // The path goes into the bundle name as it stands, so it must carry the file extension. The
  // resource loaders that share such paths cut it off first.
  return bundle ? bundle->LoadAsset(BundleAssetName(path, false), type) : nullptr;
}

// Only a dot in the last part of the path counts, and not one that begins it: "v1.2/icon" and
// "a/.cfg" stay whole, while "a/b.c.png" becomes "a/b.c". The slash is put back even when there
// was no folder, so "icon.png" gives "/icon".
std::string TMBAssetSources::GetPathWithoutExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view dir = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (const size_t dot = file.rfind('.'); dot != std::string_view::npos && dot > 0)
    file = file.substr(0, dot);
  return std::string(dir) + "/" + std::string(file);
}

std::string TMBAssetSources::BundleAssetName(std::string_view path, bool isTemplate) {
  return "Assets/Resources/" + std::string(path) + (isTemplate ? ".prefab" : "");
}

// ---- template cache ----

bool TMBAssetSources::TryPrefabProvider(const std::string& bundleName, BundlePtr* bundle) {
  // Cleared first, so the caller never keeps a bundle from an earlier call. An empty bundle
  // together with true stands for the resources, and `bundle` itself may be null when only the
  // answer matters.
  if (bundle) bundle->reset();
  if (!isUseAssetBundleForEditor) return true;
  BundlePtr b = LoadedBundle(bundleName);
  if (bundle) *bundle = b;
  return b != nullptr;
}

std::shared_ptr<ObjectTemplate> TMBAssetSources::ScenePrefab(const std::string& path,
                                                             const BundlePtr& bundle) {
  // The bundle pointer is part of the key, so one path read from the resources (null) and from a
  // bundle gives two entries.
  const ScenePrefabBatch::Key key{bundle.get(), path};
  if (activeBatch) {
    // Only the innermost batch is searched; a template held by an outer one is loaded again.
    auto it = activeBatch->templates.find(key);
    if (it != activeBatch->templates.end() && it->second) return it->second;
  }
  std::shared_ptr<ObjectTemplate> t = bundle ? TemplateFromBundle(bundle, path) : TemplateFromResources(path);
  // Failures are not remembered: a missing template is looked for again at each request. With no
  // batch open nothing is kept at all.
  if (activeBatch && t) activeBatch->templates[key] = t;
  return t;
}

// ---- synchronous, bundle-aware ----

SceneObject* TMBAssetSources::CreateSync(const char* bundleName, const std::string& path) {
  // The source switch is not read here: a loaded bundle is used whatever it says. If that bundle
  // lacks the template the result is nullptr, with no second try in the resources.
  if (BundlePtr b = LoadedBundle(bundleName)) return CreatePrefabOnAssetBundle(b, path);
  return CreatePrefab(path);
}

std::shared_ptr<engine::Asset> TMBAssetSources::LoadSync(const char* bundleName, const std::string& path,
                                                         engine::AssetType type) {
  // For "Cat/walk.anim" the bundle is asked for "Assets/Resources/Cat/walk.anim" and the resources
  // for "Cat/walk". The resources are searched without `type`, so a caller should check the kind
  // of asset before casting it.
  if (BundlePtr b = LoadedBundle(bundleName)) return LoadResourceOnAssetBundle(b, path, type);
  return FromResources(GetPathWithoutExtension(path), std::nullopt);
}

// The synchronous creators do not go through ScenePrefab, so an open batch neither serves them nor
// keeps their templates.
SceneObject* TMBAssetSources::CreateFurniturePrefab(const std::string& path) {
  return CreateSync("Prefabs_Furniture", path);
}
SceneObject* TMBAssetSources::CreateFXCatPrefab(const std::string& path) {
  return CreateSync("Prefabs_FX_Cat", path);
}
SceneObject* TMBAssetSources::CreateCatPrefab(const std::string& path) {
  return CreateSync("Prefabs_Cat", path);
}
std::shared_ptr<engine::Asset> TMBAssetSources::LoadCatResource(const std::string& path,
                                                                engine::AssetType type) {
  return LoadSync("Cat", path, type);
}
std::shared_ptr<engine::Asset> TMBAssetSources::LoadMetaDataResource(const std::string& path,
                                                                     engine::AssetType type) {
  return LoadSync("MetaData", path, type);
}
std::shared_ptr<engine::Asset> TMBAssetSources::LoadUserDataResource(const std::string& path,
                                                                     engine::AssetType type) {
  return LoadSync("UserData", path, type);
}

// ---- with a callback ----

void TMBAssetSources::CreateWithCallback(const std::string& bundleName, const std::string& path, bool cached,
                                         const ObjectCallback& onLoaded) {
  if (isUseAssetBundleForEditor) {
    if (LoadedBundle(bundleName)) {
      _onLoadedPrefab(bundleName, path, onLoaded);
    } else {
      // The completion may run after this function has returned, so the lambda holds its own
      // copies of the strings and the callback.
      loadBundle(bundleName, [bundleName, path, onLoaded] { _onLoadedPrefab(bundleName, path, onLoaded); });
    }
    return;
  }
  // `cached` matters only on this side, where the object is made and the callback runs before the
  // function returns.
  SceneObject* o = cached ? Copy(ScenePrefab(path, nullptr)) : Copy(TemplateFromResources(path));
  if (!o) engine::Log::Warning("No template at \"" + path + "\"");
  if (onLoaded) onLoaded(o);
}

void TMBAssetSources::_onLoadedPrefab(const std::string& bundleName, const std::string& path,
                                      const ObjectCallback& onLoaded) {
  // The bundle is looked up again because the completion also runs after a failed load.
  BundlePtr bundle = LoadedBundle(bundleName);
  std::shared_ptr<ObjectTemplate> t;
  if (bundle)
    t = activeBatch && IsTemplateCacheBundle(bundleName) ? ScenePrefab(path, bundle)
                                                         : TemplateFromBundle(bundle, path);
  SceneObject* o = Copy(t);
  if (o) o->AddComponent<TMBApplyShader>();
  // A bundle that did not load, or a template it lacks: the caller still hears, with nothing.
  if (!o) engine::Log::Warning("No template \"" + path + "\" in bundle " + bundleName);
  if (onLoaded) onLoaded(o);
}

void TMBAssetSources::CreateEtcPrefab2(const std::string& path, const ObjectCallback& onLoaded) {
  CreateWithCallback("Prefabs_Etc", path, false, onLoaded);
}
void TMBAssetSources::CreateTreePrefab2(const std::string& path, const ObjectCallback& onLoaded) {
  CreateWithCallback("Prefabs_Tree", path, true, onLoaded);
}
void TMBAssetSources::CreateFurniturePrefab2(const std::string& path, const ObjectCallback& onLoaded) {
  CreateWithCallback("Prefabs_Furniture", path, true, onLoaded);
}
void TMBAssetSources::CreateFXPrefab2(const std::string& path, const ObjectCallback& onLoaded) {
  CreateWithCallback("Prefabs_FX", path, false, onLoaded);
}
void TMBAssetSources::CreateFXCatPrefab2(const std::string& path, const ObjectCallback& onLoaded) {
  CreateWithCallback("Prefabs_FX_Cat", path, false, onLoaded);
}

void TMBAssetSources::CreateCatBgAccPrefab2(const std::string& path, const ObjectCallback& onLoaded) {
  if (isUseAssetBundleForEditor) {
    // The folder may stand anywhere in the path. "Prefabs/Cat/BG_Acc/" does not contain
    // "Prefabs/Cat/Acc/", so a path in the background folder cannot match the first test by
    // accident.
    const char* bundle = path.find("Prefabs/Cat/Acc/") != std::string::npos      ? "Prefabs_Cat_Acc"
                         : path.find("Prefabs/Cat/BG_Acc/") != std::string::npos ? "Prefabs_Cat_BG_Acc"
                                                                                 : nullptr;
    if (!bundle) {
      // Outside both accessory folders there is no bundle to read: answer with nothing.
      if (onLoaded) onLoaded(nullptr);
      return;
    }
    CreateWithCallback(bundle, path, false, onLoaded);
    return;
  }
  // With the switch off CreateWithCallback does not read the bundle name, so none has to be worked
  // out.
  CreateWithCallback("", path, false, onLoaded);
}

// Reads the resources whatever the switch says, and reports a missing template only through the
// callback, without a warning in the log.
void TMBAssetSources::CreateCatAccPrefab2(const std::string& path, const ObjectCallback& onLoaded) {
  SceneObject* o = Copy(TemplateFromResources(path));
  if (onLoaded) onLoaded(o);
}

void TMBAssetSources::LoadWithCallback(const std::string& bundleName, const std::string& path,
                                       engine::AssetType type, bool bundleCase,
                                       const AssetCallback& onLoaded) {
  // Without bundleCase the asset comes from the resources even when bundles are switched on.
  if (bundleCase && isUseAssetBundleForEditor) {
    if (LoadedBundle(bundleName)) {
      _onLoadedResource(bundleName, path, type, onLoaded);
    } else {
      loadBundle(bundleName,
                 [bundleName, path, type, onLoaded] { _onLoadedResource(bundleName, path, type, onLoaded); });
    }
    return;
  }
  // The resources are asked for the name without its extension, while _onLoadedResource keeps it
  // for the bundle.
  std::shared_ptr<engine::Asset> a = FromResources(GetPathWithoutExtension(path), type);
  if (onLoaded) onLoaded(a);
}

void TMBAssetSources::_onLoadedResource(const std::string& bundleName, const std::string& path,
                                        engine::AssetType type, const AssetCallback& onLoaded) {
  BundlePtr bundle = LoadedBundle(bundleName);
  std::shared_ptr<engine::Asset> a = bundle ? bundle->LoadAsset(BundleAssetName(path, false), type) : nullptr;
  if (onLoaded) onLoaded(a);
}

void TMBAssetSources::LoadCatResource2(const std::string& path, engine::AssetType type,
                                       const AssetCallback& onLoaded) {
  // Each path names a bundle of its own, extension included: "Cat/Walk/a.anim" gives
  // "Cat_Walk_a.anim".
  std::string bundle(path);
  for (char& c : bundle)
    if (c == '/') c = '_';
  LoadCatResource2(bundle, path, type, onLoaded);
}

void TMBAssetSources::LoadCatResource2(const std::string& bundleName, const std::string& path,
                                       engine::AssetType type, const AssetCallback& onLoaded) {
  // Only animation clips come from bundles; textures and the rest stay in the resources.
  LoadWithCallback(bundleName, path, type, type == engine::AssetType::kAnimationClip, onLoaded);
}

// Unlike the cat loader, this one and those below it use their bundle for every asset type once
// the switch is on.
void TMBAssetSources::LoadEtcResource2(const std::string& path, engine::AssetType type,
                                       const AssetCallback& cb) {
  LoadWithCallback("Etc", path, type, true, cb);
}
void TMBAssetSources::LoadFurnitureResource2(const std::string& path, engine::AssetType type,
                                             const AssetCallback& cb) {
  LoadWithCallback("Furniture", path, type, true, cb);
}
void TMBAssetSources::LoadFXResource2(const std::string& path, engine::AssetType type,
                                      const AssetCallback& cb) {
  LoadWithCallback("FX", path, type, true, cb);
}
// LoadMetaDataResource takes a loaded bundle even with the switch off; this one obeys the switch
// and, when it is on, can wait for the bundle to load.
void TMBAssetSources::LoadMetaDataResource2(const std::string& path, engine::AssetType type,
                                            const AssetCallback& cb) {
  LoadWithCallback("MetaData", path, type, true, cb);
}
void TMBAssetSources::LoadTreeResource2(const std::string& path, engine::AssetType type,
                                        const AssetCallback& cb) {
  LoadWithCallback("Tree", path, type, true, cb);
}
// Here `type` also applies to the resources, which LoadUserDataResource searches without it.
void TMBAssetSources::LoadUserDataResource2(const std::string& path, engine::AssetType type,
                                            const AssetCallback& cb) {
  LoadWithCallback("UserData", path, type, true, cb);
}

}  // namespace tmb
