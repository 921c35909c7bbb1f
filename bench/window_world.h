#pragma once
// The world a window benchmark opens its window in: the client's installs and tables, set up once a
// process as the client sets them up (support/client_set_up.h), a fresh player state, a runtime on a
// clock the benchmark steps, the player "me" in the own house, and the controllers object with the two
// window controllers and the feature's own.

#include <cstdint>
#include <functional>
#include <memory>

#include "bench/support/client_set_up.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"

namespace bench_windows {

struct WindowWorld {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<engine::Runtime> rt;
  tmb::TMBControllerFullScreenWindow* windows = nullptr;

  // The player is at `level` (as the new player's record has it when 0). A fault of the set-up fails
  // the benchmark that checks it (bench_client::Check) and the program.
  explicit WindowWorld(int32_t level = 0) {
    using namespace tmb;
    engine::Application::Reset();
    engine::Application::SetScreenSize(1080, 2340);
    bench_client::SetUp();
    engine::Resources::SetRoot(bench_client::ResourcesRoot());
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    rt = std::make_unique<engine::Runtime>(engine::RuntimeOptions{clock});
    TMBGlobalUserInfo* info = User();
    info->MyInfo.SetKakaoId("me");
    if (level > 0) info->MyInfo.SetLevel(level);
    info->FillMyDataToSceneInfo();
  }
  ~WindowWorld() {
    rt.reset();
    tmb::TMBGlobalBinder::ResetSingletonForTesting();
    tmb::TMBGameContextBinder::ResetSingletonForTesting();
  }
  WindowWorld(const WindowWorld&) = delete;
  WindowWorld& operator=(const WindowWorld&) = delete;

  static tmb::TMBGlobalUserInfo* User() { return tmb::TMBGlobalBinder::instance()->UserInfo(); }

  // The controllers object with the window controllers and what `add` puts beside them, woken together.
  void MakeControllers(const std::function<void(engine::SceneObject*)>& add = {}) {
    using namespace tmb;
    engine::SceneObject* controllers = rt->CreateObject("Controller");
    controllers->SetActive(false);
    controllers->AddComponent<TMBControllerModalWindow>()->windowProps =
        TMBControllerModalWindow::StandardWindowProps();
    windows = controllers->AddComponent<TMBControllerFullScreenWindow>();
    windows->windowProps = TMBControllerFullScreenWindow::StandardWindowProps();
    if (add) add(controllers);
    controllers->SetActive(true);
    Step();
  }
  // The full-screen window of `type` opened, as its window component; none when it did not open.
  template <class W>
  W* Open(tmb::TMBControllerFullScreenWindow::Types type) {
    windows->Open(type);
    engine::SceneObject* o = windows->ActiveWindow();
    return o ? o->GetComponent<W>() : nullptr;
  }
  void Step() {
    clock->Advance(1.0 / 30);
    rt->Step();
  }
};

}  // namespace bench_windows
