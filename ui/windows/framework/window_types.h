#pragma once

// The window types the client asks for, and the check after the start-up that each has a window:
// a type the running window controllers register (a table entry whose template exists), or one marked
// open because its window comes with screens not built yet. The open marks are in window_types.cpp,
// one table: a feature that brings a window registers it in the controllers' tables and drops its mark.

#include <string>
#include <vector>

#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"

namespace tmb {

// "Notify", "FriendList": the type's own name.
const char* TMBWindowTypeName(TMBControllerModalWindow::Types type);
const char* TMBWindowTypeName(TMBControllerFullScreenWindow::Types type);

struct TMBWindowTypeRecord {
  std::string name;         // "TMBControllerModalWindow.Notify"
  bool registered = false;  // in the running controller's table, with a template that exists
  std::string openReason;   // not empty: its window is not built yet, for this reason
  bool open() const { return !openReason.empty(); }
};

class TMBWindowTypeCheck {
 public:
  // Every type asked for, modal then full-screen, as the running controllers hold them (a type is
  // not registered while its controller does not exist).
  static std::vector<TMBWindowTypeRecord> All();
  // Types neither registered nor marked open.
  static std::vector<std::string> Unregistered();
  // Types marked open that are registered: the mark is out of date.
  static std::vector<std::string> RegisteredButMarkedOpen();
};

}  // namespace tmb
