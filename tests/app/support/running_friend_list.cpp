/*
 * Finds the open friend list, reads captions off its rows, and presses row buttons by the name the
 * player sees. Window and rows are looked up afresh on each call, so nothing is kept between
 * frames. The two run steps depend on their order: the Friend button is pressed only once the menu
 * is unfolded and at rest.
 */
#include "tests/app/support/running_friend_list.h"

#include "core/ui_binder.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/friends/friend_list_window.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/global_menu.h"
#include "ui/windows/framework/full_screen_window.h"

namespace tmb::app::testing {

TMBUIFSWindowFriendList* FriendList() {
  TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* active = w ? w->ActiveWindow() : nullptr;
  return active ? active->GetComponent<TMBUIFSWindowFriendList>() : nullptr;
}

std::string Caption(engine::SceneObject* root, const std::string& path) {
  engine::SceneObject* o = root ? root->FindChild(path) : nullptr;
  auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
  return t ? t->text() : "";
}

engine::SceneObject* RowOf(TMBUIFSWindowFriendList* w, const std::string& name) {
  if (!w) return nullptr;
  // Friend rows come before recommendations, so a name shown in both gives the friend's row. The
  // loop stops at ShownFriendRows(), not at the size of FriendRows().
  for (int i = 0; i < w->ShownFriendRows(); ++i) {
    engine::SceneObject* row = &w->FriendRows()[static_cast<size_t>(i)].Root->object();
    if (Caption(row, "Name") == name) return row;
  }
  for (engine::SceneObject* row : w->RecommendationObjects())
    if (Caption(row, "Name") == name) return row;
  return nullptr;
}

bool PressRow(TMBUIFSWindowFriendList* w, const std::string& name, const std::string& button) {
  engine::SceneObject* row = RowOf(w, name);
  engine::SceneObject* o = row ? row->FindChild(button) : nullptr;
  // A button that is inactive, by itself or through a parent, counts as missing: the press is
  // refused just as for one that is not interactable.
  auto* b = o && o->active_in_hierarchy() ? o->GetComponent<engine::ui::Button>() : nullptr;
  if (!b || !b->interactable()) return false;
  b->Press();
  return true;
}

void AddOpenFriendList(RunningDriver& run) {
  run.Add("the bottom menu unfolds", [](int) {
    TMBUIBinder* ui = TMBUIBinder::Existing();
    return ui && PressButton(ui->myBottomExpandButton.get());
  });
  run.Add("the menu's Friend button opens the friend list", [](int) {
    // A list that is already open ends the step without another press.
    if (FriendList()) return true;
    auto* menu = engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
    if (!menu || !menu->expanded() || menu->animating()) return false;
    TMBUIGlobalMenuButton* friendButton = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Friend);
    PressButton(friendButton ? friendButton->object_ptr() : nullptr);
    // The window showing ends the step, not the press, so a press without effect is repeated on a
    // later frame.
    return FriendList() != nullptr;
  });
}

}  // namespace tmb::app::testing
