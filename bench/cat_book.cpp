// The cat collection book over the sample tables, as the house scene has it: the row of six collection
// cats the cat controller keeps below the house, the full-screen window controller and the player's
// own cats. Three figures:
// - `BM_BookOpen`: the book opened after its assets were let go (`Resources::UnloadUnusedAssets` with
//   the book closed), until every card of the first page shows its cat, as a cold open does after the
//   first; the window itself is built once a process. Counters: `open_ms`, `frames`.
// - `BM_BookPaging`: the first level tab's two pages in turn, each until its cards show their cats,
//   with the next page and tab loaded ahead as the book does. Counters: `page_ms`, `frames`.
// - `BM_PreviewsMergedOrNot`: one page of six dressed cats drawn for a second of frames (30) as the
//   book draws them, each cat unmerged, beside the same page with each cat's body and accessories
//   merged first (`TMBCatDataArchive::CombineMeshes`, its cost counted) and then drawn, in turns, the
//   page shown afresh before each turn. `peer_over_ours`: the merged turn's time over the unmerged
//   one's (above 1 drawing unmerged is faster); `merge_us` a cat's merge, `merged_cats` the cats merged
//   a turn, `draw_us` and `merged_draw_us` one frame's drawing of the page, `renderers` and
//   `merged_renderers` the renderers the page's cameras see.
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
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/media/rendering.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "features/cat_screens/cat_collection_card.h"
#include "features/cat_screens/cat_collection_window.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/window_components.h"
#include "world/base/cat_combine_meshes.h"
#include "world/base/cat_view.h"
#include "world/cats/cat_controller.h"
#include "world/cats/cat_showcase.h"
#include "world/house/factory.h"

namespace {

using namespace tmb;
using Clock = bench_turns::Clock;

constexpr int kMaxFrames = 900;  // a page that shows no cats within these frames fails the benchmark
constexpr int kDrawFrames = 30;  // a second of the page on screen
constexpr int kLevelTab = 1;     // the first level tab: seven cats over two pages

struct Book : bench_windows::WindowWorld {
  std::string error;
  std::shared_ptr<engine::Mesh> houseBody;

  Book() : WindowWorld(10) {
    engine::SceneObject* main = rt->CreateObject("Main Camera");
    main->set_tag("MainCamera");
    main->AddComponent<engine::Camera>()->set_orthographic(true);
    // Three of the tab's cats are the player's, dressed as the table dresses them.
    TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
    int64_t cuid = 901;
    for (int32_t kind : {1, 2, 3}) {
      auto cat = std::make_shared<TMBCatProperty>();
      cat->cuid = cuid++;
      cat->catId = kind;
      cat->SetName(std::string("고양이") + std::to_string(kind));
      cats->AddCatProperty(cat);
    }
    MakeControllers([](engine::SceneObject* controllers) {
      controllers->AddComponent<TMBControllerCat>()->CreateCollectionCats();
    });
    // The collection row's copies come once its clips are loaded.
    for (int f = 0; f < kMaxFrames && !cats->GetCollectionCat(TMBControllerCat::collectionCatCount - 1); ++f)
      Step();
    if (!cats->GetCollectionCat(TMBControllerCat::collectionCatCount - 1))
      error = "the collection row of cats was not made";
    TMBCatDataArchive::instance();
    if (engine::SceneObject* house = TMBGlobalFactory::CreateCatPrefab("Prefabs/Cat/Cat/Cat")) {
      if (TMBCatView* view = house->GetComponentInChildren<TMBCatView>(true)) houseBody = view->defaultMesh;
      house->DestroyImmediate();
    }
    if (!houseBody) error = "the house cat's template gives no body mesh";
  }
  TMBUIFSWindowCatCollection* Window() const {
    engine::SceneObject* o = windows->ActiveWindow();
    return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIFSWindowCatCollection>() : nullptr;
  }
  // The cards of the page that show a cat, each once its cat stands ready.
  std::vector<TMBUICatCollectionItem*> CatCards() const {
    std::vector<TMBUICatCollectionItem*> out;
    TMBUIFSWindowCatCollection* w = Window();
    for (int s = 0; w && s < TMBUIFSWindowCatCollection::MaxCatCntPerPage; ++s)
      if (TMBUICatCollectionItem* card = w->Card(s); card && card->Cat()) out.push_back(card);
    return out;
  }
  bool PageReady() const {
    const auto cards = CatCards();
    return !cards.empty() && std::all_of(cards.begin(), cards.end(), [](TMBUICatCollectionItem* c) {
      TMBCatCollection* stage = c->Stage();
      TMBCatView* view = stage ? stage->View() : nullptr;
      return view && view->object().active_self();
    });
  }
  // Frames until the page shows its cats; -1 when it never does.
  int StepUntilReady() {
    for (int f = 0; f < kMaxFrames; ++f) {
      Step();
      if (PageReady()) return f + 1;
    }
    return -1;
  }
  void Close() {
    windows->CloseAll();
    for (int f = 0; f < 5; ++f) Step();
  }
  // The level tab's page `page` shown afresh: the other page first, then this one, until it stands.
  bool ShowPage(int page) {
    TMBUIFSWindowCatCollection* w = Window();
    if (!w) {
      windows->Open(TMBControllerFullScreenWindow::Types::CatCollection);
      w = Window();
      if (!w) return false;
    }
    if (w->SelectedTabIndex() != kLevelTab) w->SelectTab(kLevelTab);
    w->SelectPage(1 - page);
    if (StepUntilReady() < 0) return false;
    w->SelectPage(page);
    return StepUntilReady() >= 0;
  }
};

// One book a process, kept to the process's end: the runtime's singletons go with it once only.
Book& SharedBook() {
  static Book* book = new Book;
  return *book;
}

void BM_BookOpen(benchmark::State& state) {
  Book& book = SharedBook();
  if (!bench_client::Check(state)) return;
  if (!book.error.empty()) return state.SkipWithError(book.error.c_str());
  Clock::duration total{};
  long frames = 0, opens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    book.Close();
    engine::Resources::UnloadUnusedAssets();
    state.ResumeTiming();
    const auto start = Clock::now();
    book.windows->Open(TMBControllerFullScreenWindow::Types::CatCollection);
    const int n = book.StepUntilReady();
    total += Clock::now() - start;
    if (n < 0) return state.SkipWithError("the book's first page showed no cats");
    frames += n;
    ++opens;
  }
  state.counters["open_ms"] = std::chrono::duration<double, std::milli>(total).count() / std::max(1L, opens);
  state.counters["frames"] = static_cast<double>(frames) / std::max(1L, opens);
}
BENCHMARK(BM_BookOpen)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BookPaging(benchmark::State& state) {
  Book& book = SharedBook();
  if (!bench_client::Check(state)) return;
  if (!book.error.empty()) return state.SkipWithError(book.error.c_str());
  if (!book.ShowPage(0)) return state.SkipWithError("the level tab did not show");
  Clock::duration total{};
  long frames = 0, pages = 0;
  int page = 0;
  for (auto _ : state) {
    page = 1 - page;
    const auto start = Clock::now();
    book.Window()->SelectPage(page);
    const int n = book.StepUntilReady();
    total += Clock::now() - start;
    if (n < 0) return state.SkipWithError("a page showed no cats");
    frames += n;
    ++pages;
  }
  state.counters["page_ms"] = std::chrono::duration<double, std::milli>(total).count() / std::max(1L, pages);
  state.counters["frames"] = static_cast<double>(frames) / std::max(1L, pages);
}
BENCHMARK(BM_BookPaging)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_PreviewsMergedOrNot(benchmark::State& state) {
  Book& book = SharedBook();
  if (!bench_client::Check(state)) return;
  if (!book.error.empty()) return state.SkipWithError(book.error.c_str());
  TMBCatDataArchive* archive = TMBCatDataArchive::Existing();
  if (!archive) return state.SkipWithError("no mesh merger");
  Clock::duration merging{}, drawing{}, mergedDrawing{};
  long turns = 0, merges = 0;
  size_t renderers = 0, mergedRenderers = 0;
  bool failed = false;
  auto cameras = [&] {
    std::vector<engine::Camera*> out;
    for (TMBUICatCollectionItem* card : book.CatCards())
      if (engine::Camera* c = card->Stage() ? card->Stage()->RenderTextureCamera() : nullptr)
        out.push_back(c);
    return out;
  };
  auto draw = [&](const std::vector<engine::Camera*>& page) {
    return bench_turns::Timed(kDrawFrames, [&] {
      for (engine::Camera* c : page) engine::RenderCamera(*c);
    });
  };
  auto visible = [&](const std::vector<engine::Camera*>& page) {
    size_t n = 0;
    for (engine::Camera* c : page)
      if (auto t = std::dynamic_pointer_cast<engine::RenderTexture>(c->target_texture()))
        n += t->last_visible().size();
    return n;
  };
  bench_turns::InTurns(
      state,
      [&] {
        state.PauseTiming();
        failed = failed || !book.ShowPage(0);
        const auto page = cameras();
        state.ResumeTiming();
        const auto t = draw(page);
        drawing += t;
        renderers = visible(page);
        ++turns;
        return t;
      },
      [&] {
        state.PauseTiming();
        failed = failed || !book.ShowPage(0);
        const auto page = cameras();
        const auto cards = book.CatCards();
        // The collection cat's template gives its body no mesh of its own; the house cat's body
        // stands in, as the template would give it were the previews merged.
        std::vector<TMBCatView*> views;
        for (TMBUICatCollectionItem* card : cards)
          if (TMBCatView* view = card->Stage() ? card->Stage()->View() : nullptr) {
            auto* body = dynamic_cast<engine::SkinnedMeshRenderer*>(view->MainMesh());
            if (!body || !book.houseBody) continue;
            view->defaultMesh = book.houseBody;
            view->defaultBones = body->bones();
            views.push_back(view);
          }
        state.ResumeTiming();
        const auto merge = bench_turns::Timed(1, [&] {
          for (TMBCatView* view : views) archive->CombineMeshes(view);
        });
        merges += static_cast<long>(views.size());
        // The merged accessories go at the frame's end, as the merge destroys them.
        state.PauseTiming();
        book.Step();
        state.ResumeTiming();
        merging += merge;
        const auto t = draw(page);
        mergedDrawing += t;
        mergedRenderers = visible(page);
        return merge + t;
      });
  if (failed) return state.SkipWithError("a page showed no cats");
  const double frames = static_cast<double>(std::max(1L, turns)) * kDrawFrames;
  state.counters["merge_us"] =
      std::chrono::duration<double, std::micro>(merging).count() / static_cast<double>(std::max(1L, merges));
  state.counters["draw_us"] = std::chrono::duration<double, std::micro>(drawing).count() / frames;
  state.counters["merged_draw_us"] =
      std::chrono::duration<double, std::micro>(mergedDrawing).count() / frames;
  state.counters["merged_cats"] = static_cast<double>(merges) / static_cast<double>(std::max(1L, turns));
  state.counters["renderers"] = static_cast<double>(renderers);
  state.counters["merged_renderers"] = static_cast<double>(mergedRenderers);
}
BENCHMARK(BM_PreviewsMergedOrNot)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
