// The friend list's refresh of the player's own tab with 100 friends, in steady state: the window's
// pooled rows are bound again and none is made after the first refresh. Beside it, in turns, the same
// hundred rows made from the row template with their three main texts, then destroyed, which is the
// least a list that rebuilds its rows pays each time (the recommendations do, for at most 20).
// Counters: `peer_over_ours` (the rebuild's time over the pooled refresh's), `rows` (the pool's rows
// after every refresh: 100), `made` (objects the refreshes made: 0), `refresh_us` (one pooled refresh).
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
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/object_template.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "features/friends/friend_list_window.h"
#include "features/friends/friends_controller.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/window_components.h"

namespace {

using namespace tmb;
namespace ui = engine::ui;

constexpr int kFriends = 100;

struct FriendListWorld : bench_windows::WindowWorld {
  TMBUIFSWindowFriendList* window = nullptr;

  FriendListWorld() {
    TMBGlobalUserInfo* info = User();
    for (int i = 0; i < kFriends; ++i) {
      TMBFriendRecord r;
      r.kakaoid = "friend-" + std::to_string(i);
      r.nickname = "친구" + std::to_string(i);
      r.lev = 1 + i % 30;
      r.both = i % 3 == 0;
      r.bistro_point = i % 5;
      r.catcnt = i % 7;
      r.birth = 19900101 + i;
      r.last_login_time = 1.7e9;
      info->MyInfo.AddFriend(r);
    }
    MakeControllers(
        [](engine::SceneObject* controllers) { controllers->AddComponent<TMBControllerFriend>(); });
    TMBUIFSWindowFriendList::lastHomeTab() = 0;
    window = Open<TMBUIFSWindowFriendList>(TMBControllerFullScreenWindow::Types::FriendList);
    Step();
  }
};

void BM_FriendListRefresh(benchmark::State& state) {
  FriendListWorld world;
  if (!bench_client::Check(state)) return;
  TMBUIFSWindowFriendList* w = world.window;
  if (!w || w->ShownFriendRows() != kFriends) {
    state.SkipWithError("the friend list did not open with its friends");
    return;
  }
  const std::vector<TMBFriendPtr> friends = TMBUIFSWindowFriendList::FriendRowsOf(TMBFriendType::MyFriend);
  ui::RectTransform* content = w->ShownList()->content();
  long made = 0;
  bench_turns::Clock::duration refreshed{};
  bench_turns::InTurns(
      state,
      [&] {
        const size_t before = world.rt->object_count();
        const auto t = bench_turns::Timed(1, [&] { w->Refresh(); });
        made += static_cast<long>(world.rt->object_count()) - static_cast<long>(before);
        refreshed += t;
        return t;
      },
      [&] {
        return bench_turns::Timed(1, [&] {
          std::vector<engine::SceneObject*> rows;
          rows.reserve(friends.size());
          for (const TMBFriendPtr& f : friends) {
            engine::SceneObject* row = engine::ObjectTemplate::Instantiate(
                "Prefabs/UI/KilnUI/FriendListListRow", &content->object(), false);
            frame_parts::LabelOf(row, "Name")->set_text(f->kakaoNickName);
            frame_parts::LabelOf(row, "Details")->set_text(std::to_string(f->catCount));
            frame_parts::LabelOf(row, "LevelStar/Level")->set_text(std::to_string(f->level));
            rows.push_back(row);
          }
          for (engine::SceneObject* row : rows) row->DestroyImmediate();
        });
      });
  state.counters["rows"] = static_cast<double>(w->FriendRows().size());
  state.counters["made"] = static_cast<double>(made);
  state.counters["refresh_us"] = std::chrono::duration<double, std::micro>(refreshed).count() /
                                 std::max<double>(1, static_cast<double>(state.iterations()));
  if (w->FriendRows().size() != static_cast<size_t>(kFriends) || made != 0)
    state.SkipWithError("a steady refresh made rows");
}
BENCHMARK(BM_FriendListRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
