// The shops' card catalogue scrolled through 1,000 inventory rows: each step moves the list by a
// third of a row and lays it out, its small pool of cards placed again and, when the first row in view
// changes, bound to the rows then in view. Beside it, in turns, the same scroll over a list that holds a card
// for every row, made once from the same template and placed again at each step, which is what a list without
// recycling pays. Counters: `peer_over_ours` (the full list's step over ours), `cards` (cards the catalogue
// made: a screenful and two rows), `binds_per_step`, `step_us` (one of our steps).
#include "features/shops/shop_floor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/in_turns.h"
#include "bench/support/client_set_up.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/tables/meta_data_binder.h"
#include "engine/application.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "ui/windows/framework/kiln_ui.h"

namespace {

using namespace tmb;
namespace ui = engine::ui;

constexpr int kRows = 1000;

struct CatalogWorld {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<engine::Runtime> rt;
  TMBKilnUIShopFloor* floor = nullptr;
  ui::RectTransform* page = nullptr;

  CatalogWorld() {
    engine::Application::Reset();
    engine::Application::SetScreenSize(1080, 2340);
    bench_client::SetUp();
    engine::Resources::SetRoot(bench_client::ResourcesRoot());
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    rt = std::make_unique<engine::Runtime>(engine::RuntimeOptions{clock});
    ui::RectTransform* canvas = TMBKilnUI::CreateModal("CatalogBenchCanvas");
    page = TMBKilnUI::Rect(&canvas->object(), "Page", {0, 0}, {600, 680});
    floor = canvas->object().AddComponent<TMBKilnUIShopFloor>();
    std::vector<TMBInventoryViewData> rows;
    for (int i = 0; i < kRows; ++i) {
      TMBInventoryViewData r(2000001 + i % 8);
      r.guids.push_back(0x100000000LL + i);
      r.cnt = 1 + i % 30;
      rows.push_back(std::move(r));
    }
    floor->ShowInventory(page, ui::Font::Default(), std::move(rows), 0, true);
    Step();
  }
  ~CatalogWorld() {
    rt.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  void Step() {
    clock->Advance(1.0 / 30);
    rt->Step();
  }
};

void BM_CatalogScrollThousandRows(benchmark::State& state) {
  CatalogWorld world;
  if (!bench_client::Check(state)) return;
  TMBKilnUIShopFloor* floor = world.floor;
  ui::ScrollRect* list = floor ? floor->List() : nullptr;
  ui::RectTransform* content = list ? list->content() : nullptr;
  if (!content || floor->ItemCount() != kRows || floor->RowHeight() < 1 || floor->Cards().empty()) {
    state.SkipWithError("the catalogue did not show its rows");
    return;
  }
  const float rowHeight = floor->RowHeight();
  const float end = rowHeight * static_cast<float>(kRows - 8);
  // The peer: every row's card made once under a content of its own, hidden, placed at each step.
  ui::RectTransform* peerContent =
      TMBKilnUI::Rect(content->object().parent(), "PeerContent", {0, 0}, content->size_delta());
  engine::SceneObject* prototype = engine::ObjectTemplate::Instantiate(
      TMBKilnUIShopFloor::InventoryProductTemplate, &peerContent->object(), false);
  if (!prototype) {
    state.SkipWithError("no card template");
    return;
  }
  std::vector<ui::RectTransform*> peerCards;
  for (int i = 0; i < kRows; ++i)
    peerCards.push_back(ui::RectTransform::Of(*world.rt->Instantiate(*prototype, &peerContent->object())));
  prototype->SetActive(false);
  peerContent->object().SetActive(false);
  float at = 0, peerAt = 0;
  const int64_t bindsBefore = floor->Binds();
  int64_t steps = 0;
  bench_turns::Clock::duration ours{};
  bench_turns::InTurns(
      state,
      [&] {
        at = at + rowHeight / 3 > end ? 0 : at + rowHeight / 3;
        const auto t = bench_turns::Timed(1, [&] {
          content->set_anchored_position({0, at});
          floor->Layout();
        });
        ++steps;
        ours += t;
        return t;
      },
      [&] {
        peerAt = peerAt + rowHeight / 3 > end ? 0 : peerAt + rowHeight / 3;
        return bench_turns::Timed(1, [&] {
          peerContent->set_anchored_position({0, peerAt});
          const float viewTop = peerAt, viewBottom = peerAt + 680;
          for (int i = 0; i < kRows; ++i) {
            ui::RectTransform* r = peerCards[static_cast<size_t>(i)];
            const float y = -rowHeight * static_cast<float>(i) - rowHeight / 2;
            r->set_anchored_position({0, y});
            const bool visible = -y + rowHeight / 2 >= viewTop && -y - rowHeight / 2 <= viewBottom;
            if (r->object().active_self() != visible) r->object().SetActive(visible);
          }
        });
      });
  state.counters["cards"] = static_cast<double>(floor->Cards().size());
  state.counters["binds_per_step"] =
      static_cast<double>(floor->Binds() - bindsBefore) / std::max<double>(1, static_cast<double>(steps));
  state.counters["step_us"] = std::chrono::duration<double, std::micro>(ours).count() /
                              std::max<double>(1, static_cast<double>(steps));
  if (floor->Cards().size() > 16) state.SkipWithError("the catalogue made a card for rows out of view");
}
BENCHMARK(BM_CatalogScrollThousandRows)->Unit(benchmark::kMicrosecond);

}  // namespace
