#pragma once
// The friend list in the running client as the player reaches it: the bottom menu's Friend button
// opens it, and a row's buttons are pressed by the name the row shows.

#include <string>

namespace engine {
class SceneObject;
}

namespace tmb {
class TMBUIFSWindowFriendList;
}

namespace tmb::app::testing {

class RunningDriver;

// The friend list when it is the full-screen window on show.
TMBUIFSWindowFriendList* FriendList();
// The text of the label at `path` under `root`, "" without one.
std::string Caption(engine::SceneObject* root, const std::string& path);
// The row showing `name` (a friend's or a recommendation's), none when no row shows it.
engine::SceneObject* RowOf(TMBUIFSWindowFriendList* w, const std::string& name);
// A press of the row's button named `button`, when it shows and takes presses.
bool PressRow(TMBUIFSWindowFriendList* w, const std::string& name, const std::string& button);
// The own house's bottom menu unfolded, then its Friend button: two steps of the run.
void AddOpenFriendList(RunningDriver& run);

}  // namespace tmb::app::testing
