// The whole HUD over one frame, as the game scene has it: the game scene built from every part the
// client's installs add (the interface root, both global panels with their figures and what the
// features hang on them, every world-object menu slot, the popup queue, the reward hub and the wait
// overlay, the features' controllers), with a menu open over an object and the money figure changing
// each frame; no house is loaded and no server is there, so the frame is the interface's and the
// controllers' own. Goal: at most 0.2 ms a frame on one core.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/client_set_up.h"
#include "core/global_binder.h"
#include "core/scene_parts.h"
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"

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
    bench_client::SetUp();
    engine::Resources::SetRoot(bench_client::ResourcesRoot());
    TMBGlobalBinder::ResetSingletonForTesting();
    rt = std::make_unique<engine::Runtime>(engine::RuntimeOptions{clock});
    TMBGlobalBinder::instance();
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
  if (!bench_client::Check(state)) return;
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
