#pragma once

// The full-screen window in which the player picks one friend (the recipient of a letter): the
// player's mutual friends, higher levels first, each with portrait, nickname, level, age, cat count,
// last log-in and whether the player can help, order or feed the pig cat there. Choosing a row
// announces the friend on the router and closes the window.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/subscriptions.h"
#include "data/state/user_info.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"
#include "ui/windows/framework/kiln_full_screen_window.h"

namespace engine {
class Sprite;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;

// Higher levels first.
struct FriendPropertyLevelComparer {
  bool operator()(const TMBFriendPtr& a, const TMBFriendPtr& b) const { return a->level > b->level; }
};

// One row: its parts are the template's children of these names.
class TMBFriendSelectionRow : public engine::ComponentOf<TMBFriendSelectionRow> {
 public:
  void Awake() override;
  // Each picture shows its normal look when the flag is set, else its disabled one.
  void ShowAvailability(bool canHelp, bool canOrder, bool pigCat);

  engine::ObjectRef<engine::ui::RawImage> portrait;
  engine::ObjectRef<engine::ui::Text> nickname, level, age, catCount, lastLogin, choose;
  engine::ObjectRef<engine::ui::Button> select;
  engine::ObjectRef<engine::ui::Image> gender, help, bistro, pigCat;
  std::shared_ptr<engine::Sprite> male, female, helpDisabled, bistroDisabled, pigCatDisabled;
  // What the pictures show now.
  bool helpShown = false, bistroShown = false, pigCatShown = false;
};

// The window's layout: the list, the text shown when nobody qualifies, the row template.
class TMBFriendSelectionLayout : public engine::ComponentOf<TMBFriendSelectionLayout> {
 public:
  void Awake() override;

  engine::ObjectRef<engine::ui::ScrollRect> list;
  engine::ObjectRef<engine::ui::Text> empty;
  engine::ObjectRef<TMBFriendSelectionRow> rowTemplate;
  float rowSpacing = 10;
};

class TMBUIFSWindowFriendSelection
    : public engine::ComponentOf<TMBUIFSWindowFriendSelection, TMBKilnUIFullScreenWindow> {
 public:
  static constexpr const char* LayoutTemplate = "Prefabs/UI/KilnUI/FriendSelectionLayout";

  TMBUIFSWindowFriendSelection();
  TMBUIFSWindowFriendSelection(const TMBUIFSWindowFriendSelection& o);
  std::string TitleAtlas() const override { return "TMB_Friend"; }
  std::string FullScreenFrameResource() const override { return "Prefabs/UI/KilnUI/ClassicListFrame"; }

  void Awake() override;
  void OnDestroy() override;

  void OnOpen();
  void Refresh();
  void RefreshDetails();

  // The friends listed, in row order: mutual, no NPC, higher levels first.
  static std::vector<TMBFriendPtr> Candidates();

  TMBFriendSelectionLayout* layout() const { return layout_.get(); }
  const std::vector<std::pair<TMBFriendPtr, engine::ObjectRef<TMBFriendSelectionRow>>>& rows() const {
    return rows_;
  }

 private:
  void Select(const TMBFriendPtr& f);
  void Subscribe();
  void OnListChanged() {
    if (is_active_and_enabled()) Refresh();
  }
  void OnFriendListUpdated(const std::string&) { OnListChanged(); }
  void OnFriendUpdated(TMBFriendProperty*) { OnListChanged(); }
  void OnHelpVisitCountChanged(int32_t) { RefreshDetails(); }
  void OnBistroOrderSucceed(const std::string&, int32_t) { RefreshDetails(); }

  engine::ObjectRef<TMBFriendSelectionLayout> layout_;
  std::vector<std::pair<TMBFriendPtr, engine::ObjectRef<TMBFriendSelectionRow>>> rows_;
  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
