#include "app/road/scenes.h"

#include <memory>

#include "account/game/account_road.h"
#include "app/road/anim_edit_scene.h"
#include "app/road/configure.h"
#include "app/road/quest_test_scene.h"
#include "app/road/startup_driver.h"
#include "core/global_binder.h"
#include "core/intro_title.h"
#include "core/scene_info.h"
#include "core/scene_parts.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/media/animation.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "platform/analytics.h"
#include "protocol/front/meta_data_sync.h"
#include "protocol/front/network.h"
#include "protocol/front/reconnect.h"
#include "ui/startup/intro.h"
#include "ui/startup/scene_transition.h"
#include "ui/startup/sound_controller.h"
#include "update/boot/boot_driver.h"
#include "world/base/cat_view.h"

namespace tmb::app {

namespace {

constexpr const char* kIntroTitlePath = "Prefabs/UI/Intro/IntroTitle";
constexpr const char* kCatShowSoundPath = "Sounds/sfx/SFX_Intro_CatShow";

// The game scene's half of the data-file sync: by then the tables are loaded, so a reconnect made
// in the game scene goes straight to the log-in.
class GameSceneSync : public engine::ComponentOf<GameSceneSync> {
 public:
  GameSceneSync() = default;
  GameSceneSync(const GameSceneSync& o) : ComponentOf(o), dataFolder(o.dataFolder) {}
  std::filesystem::path dataFolder;
  void Awake() override {
    TMBGlobalBinder* b = TMBGlobalBinder::instance();
    if (b && b->Network())
      sync_ = std::make_unique<TMBControllerMetaData>(b->Network(), b->router(), dataFolder);
  }
  void OnDestroy() override { sync_.reset(); }

 private:
  std::unique_ptr<TMBControllerMetaData> sync_;
};

// The game scene's entry object beside the controllers, as the scene holds it: its reference is set
// before it wakes, so the controllers are handed over before any reply can reach them. The analytics
// session follows it: started on resume, ended on pause and quit.
void AddEntryPoint(engine::Runtime& rt, engine::SceneObject* controllers) {
  engine::SceneObject* entry = rt.CreateObject("GameEntryPoint");
  entry->SetActive(false);
  auto* point = entry->AddComponent<TMBGameEntryPoint>();
  point->controllers = controllers;
  point->startSession = [] {
    if (platform::Analytics* sdk = platform::Analytics::Instance()) sdk->StartSession();
  };
  point->endSession = [] {
    if (platform::Analytics* sdk = platform::Analytics::Instance()) sdk->EndSession();
  };
  entry->SetActive(true);
}

// The intro's title with what its template holds: the cats (every child that plays clips), dressed by
// their own views, the logo and the sound of the cats' show, played through the sound service. Without
// the template the title still times the intro.
engine::SceneObject* MakeIntroTitle(engine::Runtime& rt) {
  engine::SceneObject* title = engine::ObjectTemplate::Instantiate(kIntroTitlePath, nullptr, false);
  if (!title) title = rt.CreateObject("Title");
  auto* t = title->AddComponent<TMBIntroTitle>();
  t->logoObject = title->FindChild("Logo");
  for (engine::SceneObject* child : title->children())
    if (child->GetComponent<engine::Animation>()) t->animObjects.emplace_back(child);
  t->updateAppearance = [](engine::SceneObject* cat) {
    if (auto* view = cat->GetComponentInChildren<TMBCatView>(true)) view->UpdateAppearance();
  };
  t->catShowSound = engine::Resources::Load<engine::SoundClip>(kCatShowSoundPath);
  t->playClip = [](const std::shared_ptr<engine::SoundClip>& clip) {
    if (TMBControllerSound* sound = TMBControllerSound::instance()) sound->PlayClip(clip);
  };
  return title;
}

// Both scenes load the house's next state, and win back a connection lost once the house stands;
// during the loading steps the loading controller recovers on its own.
void AddLoadingAndReconnect(engine::SceneObject* controllers) {
  controllers->AddComponent<TMBControllerLoadingScene>();
  controllers->AddComponent<TMBControllerReconnect>();
}

}  // namespace

void InstallRoadParts(const std::filesystem::path& dataFolder) {
  TMBSceneParts::Add(TMBSceneParts::kIntro, TMBSceneStage::Session, "road",
                     [](TMBSceneBuild& b) { AddLoadingAndReconnect(b.controllers); });
  // The start-up driver shows the intro's title over the background, with the main camera (kept into
  // the game scene, the cinematic hangs on it) behind; it opens windows, so it comes after them.
  TMBSceneParts::Add(TMBSceneParts::kIntro, TMBSceneStage::Interface, "start-up",
                     [dataFolder](TMBSceneBuild& b) {
                       engine::SceneObject* title = MakeIntroTitle(b.rt);
                       auto* driver = b.controllers->AddComponent<StartupDriver>();
                       driver->title = title;
                       driver->background = b.rt.CreateObject("Background");
                       driver->backgroundCamera = engine::Camera::Main(b.rt);
                       driver->dataFolder = dataFolder;
                     });
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Session, "road", [dataFolder](TMBSceneBuild& b) {
    AddEntryPoint(b.rt, b.controllers);
    AddLoadingAndReconnect(b.controllers);
    b.controllers->AddComponent<GameSceneSync>()->dataFolder = dataFolder;
  });
}

void RegisterScenes(engine::Runtime& rt, RoadLog* log) {
  rt.scenes().RegisterScene("Boot", [log](engine::Runtime& r) {
    engine::SceneObject* gate = r.CreateObject("Boot");
    gate->AddComponent<upd::CbtBootDriver>()->Configure(NotedStages(log));
    return true;
  });
  for (const char* scene : {TMBSceneParts::kIntro, TMBSceneParts::kMain})
    rt.scenes().RegisterScene(scene, [scene](engine::Runtime& r) {
      TMBSceneParts::Build(scene, r);
      return true;
    });
  RegisterAnimEditScene(rt);
  RegisterQuestTestScene(rt);
  AccountRoad::RegisterScene(rt);
}

}  // namespace tmb::app
