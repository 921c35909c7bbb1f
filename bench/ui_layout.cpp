// Laying out and hit-testing an interface screen of 500 elements: 50 rows in a vertical list, each a
// horizontal row of an icon, a label and seven buttons' images.
#include <benchmark/benchmark.h>

#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"

namespace {

using namespace engine;
using namespace engine::ui;

struct Screen {
  Runtime rt;
  CanvasSetup canvas{};
  EventSystem* events = nullptr;
  int elements = 0;

  Screen() {
    Application::SetScreenSize(1080, 2340);
    canvas = CreateCanvas(rt, "Screen", RenderMode::kScreenSpaceOverlay, {1080, 2340});
    events = EnsureEventSystem(rt);
    RectTransform* list = RectTransform::Create("List", &canvas.rect->object());
    list->Stretch();
    auto* column = list->object().AddComponent<VerticalLayoutGroup>();
    column->set_spacing(4);
    column->set_padding({20, 20, 20, 20});
    for (int r = 0; r < 50; ++r) {
      RectTransform* row = RectTransform::Create("Row", &list->object());
      row->object().AddComponent<Image>();
      auto* group = row->object().AddComponent<HorizontalLayoutGroup>();
      group->set_spacing(6);
      ++elements;
      for (int c = 0; c < 9; ++c) {
        RectTransform* cell = RectTransform::Create("Cell", &row->object());
        if (c == 1) {
          auto* label = cell->object().AddComponent<Text>();
          label->set_font_size(28);
          label->set_text("<color=#334455>고양이</color> 방 " + std::to_string(r));
          cell->object().AddComponent<LayoutElement>()->set_flexible_width(3);
        } else {
          cell->object().AddComponent<Image>();
        }
        ++elements;
      }
    }
    Canvas::ForceUpdateCanvases(rt);
  }
};

void BM_LayoutScreen(benchmark::State& state) {
  Screen s;
  for (auto _ : state) Canvas::ForceUpdateCanvases(s.rt);
  state.counters["elements"] = s.elements;
}
BENCHMARK(BM_LayoutScreen)->Unit(benchmark::kMicrosecond);

void BM_HitTestScreen(benchmark::State& state) {
  Screen s;
  int i = 0;
  for (auto _ : state) {
    const float x = static_cast<float>((i * 97) % 1080);
    const float y = static_cast<float>((i * 131) % 2340);
    ++i;
    benchmark::DoNotOptimize(s.events->RaycastAll({x, y}));
  }
  state.counters["elements"] = s.elements;
}
BENCHMARK(BM_HitTestScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
