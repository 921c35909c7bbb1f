// The cats the screens show outside the house: the render-texture cat of the greeting and celebration
// windows, made once the cat list has arrived, and the warming of the templates they come from.

#include <string>
#include <vector>

#include "core/asset_sources.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/object_creator.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/resources.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/front/network_controllers.h"
#include "world/cat_anim_loader.h"
#include "world/cats.h"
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

void PrepareCatTemplatesOfScene() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBNetworkControllers* refs = NetworkControllers(b ? b->Network() : nullptr);
  auto* cats = refs ? dynamic_cast<TMBControllerCat*>(refs->controllerCat.get()) : nullptr;
  engine::SceneObject* controllers = !cats && b ? b->Controller() : nullptr;
  if (controllers) cats = controllers->GetComponent<TMBControllerCat>();
  if (cats) cats->PrepareTemplates();
}

}  // namespace tmb
