#include <algorithm>
#include <vector>

#include "app/road/candidates.h"
#include "app/road/cat_arrival.h"
#include "app/road/cat_showcase.h"
#include "app/road/house_glue.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "data/tables/item_meta_data.h"
#include "engine/camera.h"
#include "engine/component_cast.h"
#include "engine/runtime.h"
#include "features/buildings/building_views.h"
#include "features/cats/cat_interaction_controller.h"
#include "features/rewards/popup_event.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"
#include "ui/startup/scene_transition.h"
#include "ui/windows/full_screen_window.h"
#include "world/camera_controller.h"
#include "world/cat_actions.h"
#include "world/cat_asset_caches.h"
#include "world/cat_candidate.h"
#include "world/cat_combine_meshes.h"
#include "world/cat_emotion.h"
#include "world/cat_skill.h"
#include "world/cats.h"
#include "world/deployment.h"
#include "world/furniture_controller.h"
#include "world/gem_fruit.h"
#include "world/hearts.h"
#include "world/house_state.h"
#include "world/input_controller.h"
#include "world/scene_controller.h"
#include "world/seeds.h"
#include "world/tables.h"
#include "world/tree_builder.h"
#include "world/tree_load.h"
#include "world/visit_friend.h"
#include "world/visitor_book.h"

namespace tmb::app {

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

// The four buildings at the tree's foot, clear of its rooms: the shops to the left, the bistro and
// the inventory to the right. Each builds its models once the tree has loaded and floats its sign.
void AddBaseBuildings(engine::Runtime& rt) {
  if (!world::Items().GetTreeData(TMBTreeBuilder::TreeId))
    TMBTreeBuilder::TreeId = TMBTreeMetaData::GetDefaultThemeId();
  using Types = TMBViewBaseBuilding::Types;
  struct Spot {
    Types type;
    const char* name;
    float x;
  };
  for (const Spot& at :
       {Spot{Types::InteriorShop, "InteriorShop", -10}, Spot{Types::BeautyShop, "BeautyShop", -14},
        Spot{Types::Bistro, "Bistro", 10}, Spot{Types::Inventory, "Inventory", 14}}) {
    engine::SceneObject* building = rt.CreateObject(at.name);
    // Made asleep so that the views wake with their settings.
    building->SetActive(false);
    building->transform().set_position({at.x, 0, 0});
    engine::SceneObject* sign = rt.CreateObject("SignPanel", building);
    sign->transform().set_local_position({0, 3.4f, 0});
    auto* panel = sign->AddComponent<TMBKilnUIWorldPanel>();
    TMBKilnUIHudGraphic* text = TMBKilnUIHudGraphic::AddText(sign, "SignText", 0, 0, 180, 40, 24, "", 10);
    panel->AddGraphic(text);
    auto* view = building->AddComponent<TMBViewBaseBuilding>();
    view->type = at.type;
    view->owner = TMBViewBaseBuilding::OwnTypes::Mine;
    view->signPanel = panel;
    view->signText = text;
    if (at.type == Types::Bistro) building->AddComponent<TMBViewBistro>();
    building->SetActive(true);
  }
}

}  // namespace

engine::SceneObject* BuildGameWorld(engine::Runtime& rt) {
  AddMainCamera(rt);
  AddBaseBuildings(rt);
  engine::SceneObject* controller = rt.CreateObject("Controller");
  controller->AddComponent<TMBControllerTreeLoad>();
  controller->AddComponent<TMBControllerCat>();
  controller->AddComponent<TMBControllerCatInteraction>();
  controller->AddComponent<TMBControllerCatSkill>();
  controller->AddComponent<TMBControllerEmotion>();
  controller->AddComponent<TMBControllerScene>();
  controller->AddComponent<TMBControllerInput>();
  controller->AddComponent<TMBControllerDeviceInput>();
  controller->AddComponent<TMBControllerIdle>();
  controller->AddComponent<TMBControllerFurniture>();
  controller->AddComponent<TMBControllerFurnitureEffect>();
  controller->AddComponent<TMBControllerDeployment>();
  controller->AddComponent<TMBDeploymentSnapshot>();
  controller->AddComponent<TMBControllerSeed>();
  controller->AddComponent<TMBControllerGemFruit>();
  controller->AddComponent<TMBControllerHeart>();
  controller->AddComponent<TMBControllerVisitFriend>();
  controller->AddComponent<TMBControllerVisitorBook>();
  AddCandidateWorld(rt, controller);
  // The cats' mesh merger outlives the scene; the first game scene makes it.
  TMBCatDataArchive::instance();
  return controller;
}

namespace {

TMBControllerCamera* MainCameraController() {
  engine::Camera* main = engine::Camera::Main();
  return main ? main->GetComponent<TMBControllerCamera>() : nullptr;
}

}  // namespace

void InstallCameraSeams() {
  auto& c = TMBGlobalUtil::cameraSeams();
  c.setCameraControl = [](bool enable) {
    TMBControllerCamera* camera = MainCameraController();
    if (!camera) return;
    camera->SetIsProcessInput(enable);
    if (enable) camera->ManualEnable();
  };
  c.manualFocus = [](engine::SceneObject* target, int type, bool zoom) {
    TMBControllerCamera* camera = MainCameraController();
    if (camera && type >= 0 && type < static_cast<int>(TMBControllerCamera::FocusTypes::Max))
      camera->Focus(&target->transform(), static_cast<TMBControllerCamera::FocusTypes>(type), zoom);
  };
  c.adjustCameraRange = [](engine::Vector3 p) {
    if (TMBControllerCamera* camera = MainCameraController())
      camera->AdjustCameraRange(p, camera->CurrentZoomValue());
    return p;
  };
  TMBGlobalStateMachine::seams().enableCameraControl = [] { TMBGlobalUtil::EnableCameraControl(); };
  TMBGlobalStateMachine::seams().findCameraController = []() -> engine::Component* {
    return MainCameraController();
  };
  TMBGlobalStateMachine::seams().isOverviewMode = [](engine::Component& c) {
    auto* camera = engine::ComponentCast<TMBControllerCamera>(&c);
    return camera && camera->Mode() == TMBControllerCamera::Modes::OverView;
  };
  // A selection can name a cat whose object went between the touch and the event: only a cat the
  // scene still holds counts.
  TMBGlobalStateMachine::seams().isLiveCat = [](const TMBCatAI* cat) {
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt || !cat) return false;
    const std::vector<TMBCatAI*> cats = rt->FindObjectsOfType<TMBCatAI>(true);
    return std::find(cats.begin(), cats.end(), cat) != cats.end() && cat->alive();
  };
  TMBControllerLoadingScene::seams().setCameraControl = [](bool on) { TMBGlobalUtil::SetCameraControl(on); };
  // The cinematic took the world icons' layer out of the camera; play mode gives the camera its whole
  // mask back.
  TMBControllerLoadingScene::seams().cameraToPlay = [] {
    if (TMBControllerCamera* camera = MainCameraController())
      camera->SetModeImmediate(TMBControllerCamera::Modes::Play);
  };
}

void InstallCatSeams() {
  // The game context holds the cats' action strategies.
  TMBGameContextBinder::seams().catActionStrategyProvider = [](engine::SceneObject& o) -> engine::Component* {
    return o.AddComponent<TMBGlobalCatActionStrategyProvider>();
  };
  // ... and the caches of the cats' clips, effects and furniture props.
  InstallCatAssetCaches();
  // The candidates' quests and queues.
  InstallCandidateSeams();
  // A new cat's arrival: its popup event, detail window and balloon.
  InstallCatArrivalSeams();
  // The cats of the cat screens: a rare kind's portrait.
  InstallCatShowcaseSeams();
  // The cat menu's hobby button opens the hobby screen; the screen itself comes with the cat screens.
  TMBControllerCat::openHobbyWindow() = [](int64_t) {
    if (TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance())
      w->Open(TMBControllerFullScreenWindow::Types::CatHobby);
  };
  TMBControllerCat::openCollectionWindow() = [] {
    if (TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance())
      w->Open(TMBControllerFullScreenWindow::Types::CatCollection);
  };
}

int PlacedFurnitureCount(engine::Runtime& rt) {
  // The builder's own list: the locked room's preview pieces stand in the house but are not the player's.
  auto* loader = rt.FindObjectOfType<TMBControllerTreeLoad>();
  return loader ? static_cast<int>(loader->furnituresOnMap.size()) : 0;
}

}  // namespace tmb::app
