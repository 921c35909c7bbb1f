// The whole HUD over one frame, as the game scene has it: the interface root, both global panels with
// their figures, every world-object menu slot, the popup queue, the reward hub and the wait overlay,
// with a menu open over an object and the money figure changing each frame. Goal: at most 0.2 ms a
// frame on one core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/paths.h"
#include "core/global_binder.h"
#include "core/scene_parts.h"
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/hud_install.h"

namespace tmb {
void InstallPlayerStateSeams();
}

namespace {

using namespace tmb;

struct Hud {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<engine::Runtime> rt;
  TMBControllerUIGlobalUI* hub = nullptr;
  engine::SceneObject* target = nullptr;

  Hud() {
    engine::Application::Reset();
    engine::Application::SetScreenSize(1080, 2340);
    engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
    TMBGlobalBinder::ResetSingletonForTesting();
    InstallPlayerStateSeams();
    TMBSceneParts::Clear();
    InstallHud();
    rt = std::make_unique<engine::Runtime>(engine::RuntimeOptions{clock});
    TMBGlobalBinder::instance();
    engine::SceneObject* main = rt->CreateObject("Main Camera");
    main->set_tag("MainCamera");
    main->AddComponent<engine::Camera>()->set_orthographic(true);
    TMBSceneParts::Build(TMBSceneParts::kMain, *rt);
    target = rt->CreateObject("Furniture");
    target->transform().set_position({1, 2, 0});
    Step();
    hub = rt->FindObjectOfType<TMBControllerUIGlobalUI>();
    hub->GlobalPanel()->ShowMenu(hub->GlobalPanel()->applicanePanel.get(), nullptr, target, false);
    for (int i = 0; i < 5; ++i) Step();
  }
  ~Hud() {
    rt.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
  }
  void Step() {
    clock->Advance(1.0 / 30);
    rt->Step();
  }
};

void BM_HudFrame(benchmark::State& state) {
  Hud hud;
  auto& my = TMBGlobalBinder::instance()->UserInfo()->MyInfo;
  int32_t money = 1000;
  for (auto _ : state) {
    my.SetMoney(++money);  // the figure and its pulse change, as a reward landing would
    hud.target->transform().set_position({1.0f + static_cast<float>(money % 7) * 0.01f, 2, 0});
    hud.Step();
  }
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
