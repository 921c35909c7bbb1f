#include "features/cat_activities/cat_activities_install.h"

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/scene_parts.h"
#include "core/subscriptions.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/cat_activities/concert_shows.h"
#include "features/cat_activities/concert_windows.h"
#include "features/cat_activities/hobby_window.h"
#include "features/cat_activities/mini_games.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/window_services.h"
#include "ui/windows/window_components.h"
#include "world/house/cats.h"

namespace tmb {

// The activities' own controller: the hobby window the cat controller asked for shows the selected
// cat (the full-screen window controller, which hears the request first, has opened it).
class TMBControllerCatActivities : public engine::ComponentOf<TMBControllerCatActivities> {
 public:
  void Awake() override {
    if (TMBGlobalEventRouter* r = GlobalRouter())
      subscriptions_.On(r->evt_CatHobbyWindowRequested, this, &TMBControllerCatActivities::OnHobbyRequested);
  }
  void OnDestroy() override { subscriptions_.Clear(); }

 private:
  void OnHobbyRequested(int64_t cuid) {
    TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
    const auto* info = windows ? windows->ActiveWindowInfo() : nullptr;
    if (!info || info->type != TMBControllerFullScreenWindow::Types::CatHobby || !info->windowObject) return;
    auto* hobby = info->windowObject->GetComponent<TMBUIFSWindowCatHobby>();
    if (!hobby) return;
    hobby->SetCatCuid(cuid);
    TMBUIFSWindowCatHobby::TutorialSeams::onUIButtonClick(&hobby->object(), "*OpenHobbyUIOnClick");
  }
  TMBSubscriptions subscriptions_;
};

namespace {

void RegisterCatActivityComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  if (registry.Has<TMBUIWindowCatConcertReward>()) return;
  registry.Register<TMBUIWindowCatConcertReward>(SetMessageWindowField);
  registry.Register<TMBUIWindowCatGroupConcertReward>(SetMessageWindowField);
  registry.Register<TMBUIWindowConcertGroupAlert>(SetMessageWindowField);
  registry.Register<TMBUIWindowCatHobbyReward>(SetMessageWindowField);
  registry.Register<TMBUIFSWindowCatHobby>(SetKilnFullScreenWindowField);
  registry.Register<TMBControllerCatActivities>();
  registry.Register<TMBUIWindowMiniGameHelp>(SetMessageWindowField);
  registry.Register<TMBControllerMiniGame>();
  registry.Register<TMBUIMiniGame>();
  registry.Register<TMBUIMiniGameDirectionTiming>();
  registry.Register<TMBUIMiniGameJumpTiming>();
}

// The points the concert rewards fly between, over the interface: fifteen sources in an arc above the
// stage and the target below them, where the main reward pops up.
void AddConcertRewardPoints(TMBSceneBuild& b) {
  TMBUIBinder* binder = nullptr;
  for (TMBUIBinder* found : b.rt.FindObjectsOfType<TMBUIBinder>(true)) binder = found;
  if (!binder || binder->ConcertRewardPoints) return;
  engine::SceneObject* points = engine::SceneObject::Create("ConcertRewardPoints", binder->object_ptr());
  points->set_layer(binder->object().layer());
  for (int i = 1; i <= TMBConcertShow::SourcePointCount; ++i) {
    engine::SceneObject* p =
        engine::SceneObject::Create(TMBFormat(TMBConcertShow::sourcePointFormat, i), points);
    const float x = -0.7f + 1.4f * static_cast<float>(i - 1) / (TMBConcertShow::SourcePointCount - 1);
    p->transform().set_local_position({x, 0.35f, 0});
  }
  engine::SceneObject* target = engine::SceneObject::Create(TMBConcertShow::targetPointName, points);
  target->transform().set_local_position({0, -0.1f, 0});
  binder->ConcertRewardPoints = points;
}

}  // namespace

void InstallCatActivities() {
  RegisterCatActivityComponents();
  // Among the world's controllers: the shows hear their replies from the network front, which comes
  // in the session stage and fires router events the controllers have registered for by then.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::World, "concerts", [](TMBSceneBuild& b) {
    b.controllers->AddComponent<TMBControllerConcert>();
    b.controllers->AddComponent<TMBControllerConcertGroup>();
  });
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "cat activities",
                     [](TMBSceneBuild& b) {
                       b.controllers->AddComponent<TMBControllerCatActivities>();
                       // On the game's controllers object, where the cat menu sends its mini-game button.
                       b.controllers->AddComponent<TMBControllerMiniGame>();
                     });
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Panels, "concert reward points",
                     AddConcertRewardPoints);
  // A levelling cat hands over the present its hobby brought, once.
  TMBWindowServices::takeCatRewardItem.Fill([](int64_t cuid) {
    TMBGameContextBinder* c = TMBGameContextBinder::Existing();
    TMBCatAI* cat = c && c->catContainer() ? c->catContainer()->GetCat(cuid) : nullptr;
    if (!TMBCatAI::IsLive(cat)) return 0;
    const int32_t item = cat->rewardItemId;
    cat->rewardItemId = 0;
    return item;
  });
}

}  // namespace tmb
