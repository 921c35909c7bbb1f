// Laying out and hit-testing an interface screen of 500 elements: 50 rows in a vertical list, each a
// horizontal row of an icon, a label and seven buttons' images. The layout is timed whole (the list
// marked as changed, everything below it laid out again), with nothing changed, and after one change
// (a label's text, a cell's size), each run in turns with the whole layout in the same process.
#include <benchmark/benchmark.h>

#include <vector>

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
  RectTransform* list = nullptr;
  std::vector<Text*> labels;
  std::vector<LayoutElement*> cells;
  int elements = 0;

  Screen() {
    Application::SetScreenSize(1080, 2340);
    canvas = CreateCanvas(rt, "Screen", RenderMode::kScreenSpaceOverlay, {1080, 2340});
    events = EnsureEventSystem(rt);
    list = RectTransform::Create("List", &canvas.rect->object());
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
          labels.push_back(label);
        } else {
          cell->object().AddComponent<Image>();
          if (c == 5) cells.push_back(cell->object().AddComponent<LayoutElement>());
        }
        ++elements;
      }
    }
    Canvas::ForceUpdateCanvases(rt);
  }
};

// Everything below the list laid out again, as every frame did before layouts were kept.
void BM_LayoutScreen(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    LayoutRebuilder::MarkLayoutForRebuild(*s.list, true);
    Canvas::ForceUpdateCanvases(s.rt);
  }
  state.counters["elements"] = s.elements;
}
BENCHMARK(BM_LayoutScreen)->Unit(benchmark::kMicrosecond);

void BM_LayoutScreenUnchanged(benchmark::State& state) {
  Screen s;
  for (auto _ : state) Canvas::ForceUpdateCanvases(s.rt);
  state.counters["elements"] = s.elements;
}
BENCHMARK(BM_LayoutScreenUnchanged)->Unit(benchmark::kMicrosecond);

// One label of a different width each time: its row shares out its width again; the list's column
// keeps its sizes.
void BM_LayoutOneLabelChanged(benchmark::State& state) {
  Screen s;
  int i = 0;
  for (auto _ : state) {
    s.labels[static_cast<size_t>(i % 50)]->set_text(i % 100 < 50 ? "고양이 방" : "<b>고양이</b> 방 하나 둘");
    ++i;
    Canvas::ForceUpdateCanvases(s.rt);
  }
  state.counters["elements"] = s.elements;
}
BENCHMARK(BM_LayoutOneLabelChanged)->Unit(benchmark::kMicrosecond);

// One cell grows taller and back: its row's height changes, so the list places every row again.
void BM_LayoutOneCellResized(benchmark::State& state) {
  Screen s;
  int i = 0;
  for (auto _ : state) {
    s.cells[static_cast<size_t>(i % 50)]->set_min_height(i % 100 < 50 ? 60.0f : 20.0f);
    ++i;
    Canvas::ForceUpdateCanvases(s.rt);
  }
  state.counters["elements"] = s.elements;
}
BENCHMARK(BM_LayoutOneCellResized)->Unit(benchmark::kMicrosecond);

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
