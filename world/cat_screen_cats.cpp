// The cats the screens show outside the house: the render-texture cat of the greeting and celebration
// windows and the collection window's row, made once the cat list has arrived, and the warming of the
// templates they come from.

#include <string>
#include <vector>

#include "core/asset_sources.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/object_creator.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/front/network_controllers.h"
#include "world/cat_anim_loader.h"
#include "world/cat_showcase.h"
#include "world/cats.h"
#include "world/factory.h"
#include "world/render_texture_cat.h"

namespace tmb {

void TMBControllerCat::PrepareTemplates() {
  if (TMBAssetSources::isUseAssetBundleForEditor) return;
  // Nothing keeps the answers: the later loads of the same paths find them in the resource cache.
  if (renderTextureCatHolder.get())
    engine::Resources::LoadAsync(renderTextureCatPath, engine::AssetType::kObjectTemplate);
  engine::Resources::LoadAsync(collectionCatPath, engine::AssetType::kObjectTemplate);
  if (TMBObjectCreator* creator = TMBObjectCreator::Instance(); creator && !creator->bundlePath.empty())
    engine::Resources::LoadAsync(creator->bundlePath, engine::AssetType::kObjectTemplate);
}

void TMBControllerCat::CreateRenderTextureCat() {
  engine::SceneObject* holder = renderTextureCatHolder.get();
  if (!holder) return;
  // A second cat list in the same scene finds its cat already standing.
  if (holder->GetComponentInChildren<TMBUIRenderTextureCat>(true)) return;
  engine::SceneObject* cat = TMBAssetSources::CreatePrefab(renderTextureCatPath);
  if (!cat) return;
  TMBGlobalUtil::AttachToParent(cat, &holder->transform(), true);
  if (auto* preview = cat->GetComponent<TMBUIRenderTextureCat>())
    preview->camera = holder->GetComponentInChildren<engine::Camera>(true);
  std::vector<std::string> names;
  TMBCatAnimLoader::AddIdleAnimNames(names);
  names.insert(names.end(), {"C_Hi", "C_Complete", "C_Complete_Loop", "C_LevelUp", "C_LevelUp_Loop"});
  TMBCatAnimLoader::Start(cat->GetComponentInChildren<engine::Animation>(true), names, nullptr);
}

namespace {

TMBGlobalCatContainer* CollectionCatsContainer() {
  TMBGameContextBinder* context = TMBGameContextBinder::instance();
  return context ? context->catContainer() : nullptr;
}

// The copies of the first collection cat, once its clips are loaded; nothing when the scene that
// asked for them is gone or has made a row of its own since.
void CopyCollectionCats(const engine::ObjectRef<TMBCatCollection>& first,
                        const engine::ObjectRef<engine::SceneObject>& holder) {
  TMBGlobalCatContainer* container = CollectionCatsContainer();
  TMBCatCollection* zero = container ? container->GetCollectionCat(0) : nullptr;
  engine::Runtime* rt = engine::Runtime::Current();
  if (!zero || zero != first.get() || !holder || !rt || container->GetCollectionCat(1)) return;
  for (int32_t i = 1; i < TMBControllerCat::collectionCatCount; ++i) {
    engine::SceneObject* copy = rt->Instantiate(zero->object(), holder.get());
    copy->transform().set_local_scale(engine::Vector3::one());
    copy->transform().set_local_position(zero->transform().local_position() +
                                         engine::Vector3(10.0f * static_cast<float>(i), 0, 0));
    copy->set_name("CollectionCat" + std::to_string(i));
    copy->SetActive(false);
    container->AddCollectionCat(copy->GetComponent<TMBCatCollection>());
  }
}

}  // namespace

void TMBControllerCat::CreateCollectionCats() {
  TMBGlobalCatContainer* container = CollectionCatsContainer();
  engine::Runtime* rt = engine::Runtime::Current();
  if (!container || !rt) return;
  // A second cat list in the same scene finds the row standing; one of a scene gone is dropped.
  if (container->GetCollectionCat(0)) return;
  container->ClearCollectionCats();
  engine::SceneObject* first = TMBGlobalFactory::CreateCatPrefab(collectionCatPath);
  TMBCatCollection* card = first ? first->GetComponent<TMBCatCollection>() : nullptr;
  if (!card) {
    engine::Log::Error("The collection cat's template has no collection cat: " + collectionCatPath);
    if (first) first->Destroy();
    return;
  }
  engine::SceneObject* holder = rt->CreateObject("CollectionCatsHolder");
  first->transform().SetParent(&holder->transform(), false);
  first->transform().set_local_scale(engine::Vector3::one());
  first->transform().set_local_position(engine::Vector3(0, -1000, 0));
  first->set_name("CollectionCat0");
  first->SetActive(false);
  container->AddCollectionCat(card);
  std::vector<std::string> names;
  TMBCatAnimLoader::AddIdleAnimNames(names);
  TMBCatAnimLoader::Start(first->GetComponentInChildren<engine::Animation>(true), names,
                          [firstRef = engine::ObjectRef<TMBCatCollection>(card),
                           holderRef = engine::ObjectRef<engine::SceneObject>(holder)] {
                            CopyCollectionCats(firstRef, holderRef);
                          });
}

void PrepareCatTemplatesOfScene() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBNetworkControllers* refs = NetworkControllers(b ? b->Network() : nullptr);
  auto* cats = refs ? dynamic_cast<TMBControllerCat*>(refs->controllerCat.get()) : nullptr;
  engine::SceneObject* controllers = !cats && b ? b->Controller() : nullptr;
  if (controllers) cats = controllers->GetComponent<TMBControllerCat>();
  if (cats) cats->PrepareTemplates();
}

}  // namespace tmb
