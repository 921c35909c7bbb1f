#include "world/house_install.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/global_util.h"
#include "core/object_creator.h"
#include "core/scene_components.h"
#include "core/scene_parts.h"
#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/world_links.h"
#include "engine/camera.h"
#include "engine/component_cast.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "protocol/front/network.h"
#include "world/base/cat_anim_loader.h"
#include "world/base/cat_asset_caches.h"
#include "world/base/cat_combine_meshes.h"
#include "world/cats/cat_controller.h"
#include "world/cats/cat_emotion.h"
#include "world/cats/cat_skill.h"
#include "world/component_types.h"
#include "world/edit/deployment_controller.h"
#include "world/furniture/seeds.h"
#include "world/house/camera_controller.h"
#include "world/house/cat_actions.h"
#include "world/house/cat_fur.h"
#include "world/house/cats.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_kinds.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/scene/furniture_controller.h"
#include "world/scene/gem_fruit.h"
#include "world/scene/hearts.h"
#include "world/scene/input_controller.h"
#include "world/scene/scene_controller.h"
#include "world/scene/tree_load.h"
#include "world/scene/visit_friend.h"
#include "world/scene/visitor_book.h"
#include "world/state_house.h"

namespace tmb {

engine::SceneObject* AddMainCamera(engine::Runtime& rt) {
  engine::SceneObject* cam = rt.CreateObject("Main Camera");
  cam->set_tag("MainCamera");
  // The camera stands in front of the house (at positive z) and looks back at it.
  cam->transform().set_rotation(engine::Quaternion::LookRotation({0, 0, -1}, {0, 1, 0}));
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->set_orthographic(true);
  camera->set_orthographic_size(7.7f);
  cam->AddComponent<TMBControllerCamera>();
  return cam;
}

namespace {

// The game scene's world: the house builder, the cats, the scenes, input and idle, the furniture and
// its deployment, the farms, gem fruit, hearts and the visits.
void AddHouseControllers(TMBSceneBuild& b) {
  engine::SceneObject* c = b.controllers;
  c->AddComponent<TMBControllerTreeLoad>();
  c->AddComponent<TMBControllerCat>();
  c->AddComponent<TMBControllerCatSkill>();
  c->AddComponent<TMBControllerEmotion>();
  c->AddComponent<TMBControllerScene>();
  c->AddComponent<TMBControllerInput>();
  c->AddComponent<TMBControllerDeviceInput>();
  c->AddComponent<TMBControllerIdle>();
  c->AddComponent<TMBControllerFurniture>();
  c->AddComponent<TMBControllerFurnitureEffect>();
  c->AddComponent<TMBControllerDeployment>();
  c->AddComponent<TMBDeploymentSnapshot>();
  c->AddComponent<TMBControllerSeed>();
  c->AddComponent<TMBControllerGemFruit>();
  c->AddComponent<TMBControllerHeart>();
  c->AddComponent<TMBControllerVisitFriend>();
  c->AddComponent<TMBControllerVisitorBook>();
  // The screens' preview cat stands far below the house, out of the world camera's sight; the cat
  // controller stands it there once the cat list has come.
  engine::SceneObject* holder = b.rt.CreateObject("RenderTextureCatHolder");
  holder->transform().set_position({0, -3000, 0});
  if (auto* cats = c->GetComponent<TMBControllerCat>()) cats->renderTextureCatHolder = holder;
  // The cats' mesh merger outlives the scene; the first game scene makes it.
  TMBCatDataArchive::instance();
}

TMBControllerCamera* MainCameraController() {
  engine::Camera* main = engine::Camera::Main();
  return main ? main->GetComponent<TMBControllerCamera>() : nullptr;
}

// The camera helpers of the core and the state flags' questions about the camera and the cats.
void InstallCameraSeams() {
  TMBGlobalUtil::setCameraControl.Fill([](bool enable) {
    TMBControllerCamera* camera = MainCameraController();
    if (!camera) return;
    camera->SetIsProcessInput(enable);
    if (enable) camera->ManualEnable();
  });
  TMBGlobalUtil::manualFocus.Fill([](engine::SceneObject* target, int type, bool zoom) {
    TMBControllerCamera* camera = MainCameraController();
    if (camera && type >= 0 && type < static_cast<int>(TMBControllerCamera::FocusTypes::Max))
      camera->Focus(&target->transform(), static_cast<TMBControllerCamera::FocusTypes>(type), zoom);
  });
  TMBControllerCamera::seedObject.Fill(
      [](TMBSeed* seed) -> engine::SceneObject* { return seed ? seed->object_ptr() : nullptr; });
  TMBGlobalUtil::adjustCameraRange.Fill([](engine::Vector3 p) {
    if (TMBControllerCamera* camera = MainCameraController())
      camera->AdjustCameraRange(p, camera->CurrentZoomValue());
    return p;
  });
  TMBGlobalStateMachine::enableCameraControl.Fill([] { TMBGlobalUtil::EnableCameraControl(); });
  TMBGlobalStateMachine::findCameraController.Fill(
      []() -> engine::Component* { return MainCameraController(); });
  TMBGlobalStateMachine::isOverviewMode.Fill([](engine::Component& c) {
    auto* camera = engine::ComponentCast<TMBControllerCamera>(&c);
    return camera && camera->Mode() == TMBControllerCamera::Modes::OverView;
  });
  // A selection can name a cat whose object went between the touch and the event: only a cat the
  // scene still holds counts.
  TMBGlobalStateMachine::isLiveCat.Fill([](const TMBCatAI* cat) {
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt || !cat) return false;
    const std::vector<TMBCatAI*> cats = rt->FindObjectsOfType<TMBCatAI>(true);
    return std::find(cats.begin(), cats.end(), cat) != cats.end() && cat->alive();
  });
}

// The cats' services below the world: the game context's action strategies, the caches of their
// clips, effects and furniture props, and the clips of the object creator's cat copies.
void InstallCatServices() {
  TMBGameContextBinder::Seams::catActionStrategyProvider.Fill(
      [](engine::SceneObject& o) -> engine::Component* {
        return o.AddComponent<TMBGlobalCatActionStrategyProvider>();
      });
  InstallCatAssetCaches();
  // The object creator's cat copies walk and idle as soon as they stand: their clips come through the
  // cats' clip loader, which the core layer cannot see.
  TMBObjectCreator::loadCatAnimations.Fill([](engine::SceneObject* cat, std::function<void()> loaded) {
    TMBCatAI* ai = cat->GetComponent<TMBCatAI>();
    if (!ai || ai->isAnimationLoaded) {
      loaded();
      return;
    }
    std::vector<std::string> names;
    TMBCatAnimLoader::AddIdleAnimNames(names);
    names.insert(names.end(), {"C_Appear", "C_Appear_Loop", "C_Move", "C_MoveLeft", "C_MoveRight"});
    engine::ObjectRef<TMBCatAI> held = ai;
    TMBCatAnimLoader::Start(cat->GetComponent<engine::Animation>(), names,
                            [held, loaded = std::move(loaded)] {
                              if (TMBCatAI* a = held.get()) a->isAnimationLoaded = true;
                              loaded();
                            });
  });
}

}  // namespace

// The player state's links to the house's objects: the furniture, the cats and their furs, the tree.
void InstallStateWorldLinks() {
  using L = TMBStateWorldLinks;
  L::furnitureRecord.Fill([](TMBFurnitureBase* f) -> TMBFurnitureProperty* {
    return TMBFurnitureBase::InMemory(f) ? f->property.get() : nullptr;
  });
  L::furnitureAlive.Fill([](TMBFurnitureBase* f) { return TMBFurnitureBase::IsLive(f); });
  L::asUtility.Fill([](TMBFurnitureBase* f) -> TMBFurnitureUtility* {
    return TMBFurnitureBase::IsLive(f) ? dynamic_cast<TMBFurnitureUtility*>(f) : nullptr;
  });
  L::destroyFurniture.Fill([](TMBFurnitureBase* f) {
    if (TMBFurnitureBase::IsLive(f)) f->object().Destroy();
  });
  L::attachedFloor.Fill([](TMBFurnitureBase* f) -> int32_t {
    const TMBTreeRoom* room = TMBFurnitureBase::IsLive(f) ? f->deployment.attachedRoom.get() : nullptr;
    return room && room->property ? room->property->floorNum : -1;
  });
  L::catBehaviour.Fill([](engine::SceneObject* o) -> TMBCatAI* {
    TMBCatAI* c = o ? o->GetComponent<TMBCatAI>() : nullptr;
    return TMBCatAI::IsLive(c) ? c : nullptr;
  });
  L::catRecord.Fill(
      [](TMBCatAI* c) -> TMBCatProperty* { return TMBCatAI::IsLive(c) ? c->property.get() : nullptr; });
  L::destroyCat.Fill([](TMBCatAI* c) {
    if (TMBCatAI::IsLive(c) && !c->object().destroy_pending()) c->object().Destroy();
  });
  L::furUid.Fill([](TMBCatFur* f) -> int64_t { return TMBCatFur::IsLive(f) ? f->uid : -1; });
  L::destroyFur.Fill([](TMBCatFur* f) {
    if (TMBCatFur::IsLive(f) && !f->object().destroy_pending()) f->object().Destroy();
  });
  L::destroyObject.Fill([](engine::SceneObject* o) {
    if (o) o->Destroy();
  });
  L::destroyTree.Fill([](TMBTree* t) {
    if (t) t->object().Destroy();
  });
  L::loadTreePart.Fill([](const std::string& path, std::function<void(engine::SceneObject*)> done) {
    TMBGlobalFactory::CreateTreePrefab2(path, done);
  });
  L::unlockedRoomCount.Fill([] {
    TMBGlobalTreeContainer* trees = house::Trees();
    if (!trees || !trees->tree()) return -1;
    return static_cast<int32_t>(
        std::count_if(trees->RoomProperties().begin(), trees->RoomProperties().end(),
                      [](const TMBTreeRoomPropertyPtr& r) { return r && !r->isLock; }));
  });
  L::isThemeEquipped.Fill([](int64_t themeGuid, int32_t part) {
    TMBGlobalTreeContainer* trees = house::Trees();
    if (!trees) return false;
    for (const TMBTreeRoomPropertyPtr& r : trees->RoomProperties())
      if (r && !r->isLock && r->GetId(static_cast<RoomThemePartType>(part)) == themeGuid) return true;
    return false;
  });
}

void InstallWorldStateBinding() {
  InstallStateWorldLinks();
  TMBNetwork::DefaultState() = MakeHouseState();
  TMBNetwork::creatingTree.Fill(BuildHouseFromRoomList);
  TMBNetwork::createCats.Fill(CreateCatsOfScene);
  TMBNetwork::controllerVisitFriend.Fill(
      []() -> TMBFriendHouseStore* { return house::SceneController<TMBControllerVisitFriend>(); });
  TMBNetwork::controllerSeed.Fill(
      []() -> TMBSeedKeeper* { return house::SceneController<TMBControllerSeed>(); });
}

void InstallHouse() {
  InstallWorldStateBinding();
  InstallCameraSeams();
  InstallCatServices();
  // The components the scenes' templates name.
  RegisterSceneComponents();
  RegisterWorldSceneComponents();
  for (const char* scene : {TMBSceneParts::kIntro, TMBSceneParts::kMain})
    TMBSceneParts::Add(scene, TMBSceneStage::Camera, "main camera",
                       [](TMBSceneBuild& b) { AddMainCamera(b.rt); });
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::World, "house", AddHouseControllers);
  // The intro asks for unused assets to go too (the terms window's, the patch's), and the scene
  // service is what unloads them.
  TMBSceneParts::Add(TMBSceneParts::kIntro, TMBSceneStage::World, "scene",
                     [](TMBSceneBuild& b) { b.controllers->AddComponent<TMBControllerScene>(); });
}

}  // namespace tmb
