// The bistro's own order window rebuilt with 20 orders of one menu, in steady state: the rows of the
// last build are bound again and none is made after the first. Beside it, in turns, the same twenty
// rows made from the row template with their name and message, then destroyed, which is the least a
// window that makes its rows anew pays each time (it binds less than a rebuild: no sprites, buttons or
// pictures). Counters: `peer_over_ours` (the rows made anew over the rebuild), `rows` (rows shown after
// every rebuild: 20), `made` (objects the rebuilds left besides those they found: 0), `rebuild_us`
// (one rebuild).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/in_turns.h"
#include "bench/window_world.h"
#include "core/global_binder.h"
#include "data/state/bistro_container.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/text.h"
#include "features/bistro/bistro_order_windows.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/window_components.h"

namespace {

using namespace tmb;

constexpr int kOrders = 20;

struct OrderWindowWorld : bench_windows::WindowWorld {
  TMBUIFSWindowBistroOrder* window = nullptr;

  OrderWindowWorld() : WindowWorld(10) {
    TMBGlobalBistroContainer* bistro = TMBGameContextBinder::instance()->bistroContainer();
    bistro->MenuEntries();
    bistro->GetMenuEntry(1)->SetOpened(true);
    std::vector<TMBBistroOrderRecord> orders;
    for (int i = 0; i < kOrders; ++i)
      orders.push_back({3000 + i, 1, "friend-" + std::to_string(i), "손님" + std::to_string(i), "",
                        i % 3 ? "맛있게 해 주세요" : "", i < 5 ? "A" : "O"});
    bistro->InitOrderEntries(orders);
    MakeControllers();
    window = Open<TMBUIFSWindowBistroOrder>(TMBControllerFullScreenWindow::Types::BistroOrder);
    if (window) window->SetMenuId(1);
    Step();
    // A rebuild's details, made anew each time, go two frames after it: a few rebuilds first, so that
    // the details the benchmark finds are as many as it leaves.
    for (int i = 0; i < 3 && window; ++i) {
      window->Refresh();
      Step();
    }
  }
};

void BM_BistroOrderWindowRebuild(benchmark::State& state) {
  OrderWindowWorld world;
  if (!bench_client::Check(state)) return;
  TMBUIFSWindowBistroOrder* w = world.window;
  if (!w || w->ShownRows().size() != static_cast<size_t>(kOrders)) {
    state.SkipWithError("the order window did not open with its orders");
    return;
  }
  std::vector<TMBBistroOrderPtr> orders;
  for (const auto* r : w->ShownRows()) orders.push_back(r->Order);
  engine::SceneObject* content = w->ShownRows().front()->Root->parent();
  // The peer's row template, as the window keeps its own: hidden beside the list.
  engine::SceneObject* templates =
      engine::ObjectTemplate::Instantiate("Prefabs/UI/KilnUI/BistroOrderListRow", content, false);
  engine::SceneObject* rowTemplate = templates ? templates->FindChild("OwnOrder") : nullptr;
  if (!rowTemplate) {
    state.SkipWithError("no order row template");
    return;
  }
  templates->SetActive(false);
  long made = 0;
  bench_turns::Clock::duration rebuilt{};
  bench_turns::InTurns(
      state,
      [&] {
        // The menu's details are made again on every rebuild and the last build's go with the frame
        // after it, so a steady rebuild leaves as many objects as it found.
        const size_t before = world.rt->object_count();
        const auto t = bench_turns::Timed(1, [&] { w->Refresh(); });
        world.Step();
        made += static_cast<long>(world.rt->object_count()) - static_cast<long>(before);
        rebuilt += t;
        return t;
      },
      [&] {
        return bench_turns::Timed(1, [&] {
          std::vector<engine::SceneObject*> rows;
          rows.reserve(orders.size());
          for (const TMBBistroOrderPtr& o : orders) {
            engine::SceneObject* row = world.rt->Instantiate(*rowTemplate, content);
            row->SetActive(true);
            frame_parts::LabelOf(row, "Name")->set_text(o->order_nickname);
            frame_parts::LabelOf(row, "Message")->set_text(o->order_message);
            rows.push_back(row);
          }
          for (engine::SceneObject* row : rows) row->DestroyImmediate();
        });
      });
  state.counters["rows"] = static_cast<double>(w->ShownRows().size());
  state.counters["made"] = static_cast<double>(made);
  state.counters["rebuild_us"] = std::chrono::duration<double, std::micro>(rebuilt).count() /
                                 std::max<double>(1, static_cast<double>(state.iterations()));
  if (w->ShownRows().size() != static_cast<size_t>(kOrders) || made != 0)
    state.SkipWithError("a steady rebuild made rows");
}
BENCHMARK(BM_BistroOrderWindowRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
