#pragma once
// The window a running test waits for: the component of the active full-screen or modal window while
// it shows.

#include "engine/scene_object.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"

namespace tmb::app::testing {

template <class W>
W* ActiveFull() {
  TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* o = windows ? windows->ActiveWindow() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<W>() : nullptr;
}

template <class W>
W* ActiveModal() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  engine::SceneObject* o = windows ? windows->ActiveWindow() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<W>() : nullptr;
}

}  // namespace tmb::app::testing
