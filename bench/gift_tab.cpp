// The mail box's gift tab paged up to 300 gifts, ten a page as the server sends them: each page joins
// the box (kept in its order: openable first, newest first) and the tab lists it, binding again the
// rows it showed and making rows only for the page's new gifts. Beside it, in turns, the same thirty
// pages into the same box with the tab's rows made anew from the row template after each page, with
// their sender, text and time, which a list that rebuilds its rows pays. Counters: `peer_over_ours`
// (the rebuilds over the tab's own listing), `rows` (rows listed after the last page: 300),
// `made_objects` (objects the tab made over the thirty pages, one row's worth for each gift), `page_us`
// (one page: the box's sort and the listing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/in_turns.h"
#include "bench/window_world.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/user_names.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/text.h"
#include "features/mail/mail_box_window.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"

namespace {

using namespace tmb;

constexpr int kPages = 30;
constexpr int kPerPage = 10;

struct GiftTabWorld : bench_windows::WindowWorld {
  TMBUIFSWindowMailBox* window = nullptr;
  TMBGlobalMailContainer* box = nullptr;
  TMBGlobalEventRouter* router = nullptr;
  engine::SceneObject* rebuilt = nullptr;
  std::vector<std::vector<TMBGiftRecord>> pages;

  GiftTabWorld() {
    router = TMBGlobalBinder::instance()->router();
    box = TMBGameContextBinder::instance()->mailContainer();
    MakeControllers();
    TMBUIFSWindowMailBox::autoSelectedUnread = true;
    window = Open<TMBUIFSWindowMailBox>(TMBControllerFullScreenWindow::Types::MailBox);
    if (window) window->SelectTab(TMBUIFSWindowMailBox::Gifts);
    Step();
    rebuilt = rt->CreateObject("Rebuilt");
    // Newest first, as the server pages them: friends' gifts of money, items and gems, a few opened.
    const double now = 1.8e9;
    for (int p = 0; p < kPages; ++p) {
      std::vector<TMBGiftRecord> page;
      for (int i = 0; i < kPerPage; ++i) {
        const int n = p * kPerPage + i;
        TMBGiftRecord g;
        g.gguid = 100000 - n;
        g.state = n % 7 == 3 ? "O" : "N";
        g.money = n % 3 == 0 ? 100 + n : 0;
        g.itemid = n % 3 == 1 ? 2000003 : 0;
        g.cnt = n % 3 == 1 ? 2 : 0;
        g.cash = n % 3 == 2 ? 5 : 0;
        g.message = "선물 " + std::to_string(n) + "번째, 잘 지내?";
        g.from_kakaoid = "friend-" + std::to_string(n % 40);
        g.from_nickname = "친구" + std::to_string(n % 40);
        g.expire_time = n % 5 == 0 ? 0 : now + 86400.0 * (1 + n % 9);
        g.reg_time = now - 60.0 * n;
        page.push_back(g);
      }
      pages.push_back(std::move(page));
    }
  }
  // The box emptied and the tab's rows gone, outside the timed part.
  void Empty() {
    box->Clear();
    router->evt_GiftListChanged.Fire();
    const std::vector<engine::SceneObject*> left = rebuilt->children();
    for (engine::SceneObject* row : left) row->DestroyImmediate();
    Step();
  }
};

void BM_GiftTabPaging(benchmark::State& state) {
  GiftTabWorld world;
  if (!bench_client::Check(state)) return;
  TMBUIFSWindowMailBox* w = world.window;
  if (!w || w->selected() != TMBUIFSWindowMailBox::Gifts) {
    state.SkipWithError("the mail box did not open on its gift tab");
    return;
  }
  long made = 0, turns = 0;
  size_t rows = 0;
  bench_turns::Clock::duration paged{};
  bench_turns::InTurns(
      state,
      [&] {
        world.Empty();
        const size_t before = world.rt->object_count();
        const auto t = bench_turns::Timed(1, [&] {
          for (const auto& page : world.pages) {
            world.box->AddGifts(page);
            world.router->evt_GiftListChanged.Fire();
          }
        });
        made += static_cast<long>(world.rt->object_count()) - static_cast<long>(before);
        rows = w->displayed().size();
        ++turns;
        paged += t;
        return t;
      },
      [&] {
        world.Empty();
        return bench_turns::Timed(1, [&] {
          std::vector<engine::SceneObject*> rows;
          for (const auto& page : world.pages) {
            world.box->AddGifts(page);
            for (engine::SceneObject* row : rows) row->DestroyImmediate();
            rows.clear();
            for (const TMBGiftProperty& g : world.box->Gifts()) {
              engine::SceneObject* row = engine::ObjectTemplate::Instantiate(
                  "Prefabs/UI/KilnUI/MailGiftListRow", world.rebuilt, false);
              frame_parts::LabelOf(row, "Sender")
                  ->set_text(GetDisplayNickName(g.from_kakaoid, g.from_nickname));
              frame_parts::LabelOf(row, "Preview")->set_text(TMBUIFSWindowMailBox::Preview(g.message));
              frame_parts::LabelOf(row, "Time")->set_text(TMBGlobalUtil::GetExpiredTimeString(g.expire_time));
              rows.push_back(row);
            }
          }
        });
      });
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["made_objects"] = static_cast<double>(made) / std::max<long>(1, turns);
  state.counters["page_us"] = std::chrono::duration<double, std::micro>(paged).count() /
                              std::max<double>(1, static_cast<double>(turns * kPages));
  if (rows != static_cast<size_t>(kPages * kPerPage))
    state.SkipWithError(("the tab listed " + std::to_string(rows) + " of the gifts").c_str());
}
BENCHMARK(BM_GiftTabPaging)->Unit(benchmark::kMillisecond);

}  // namespace
