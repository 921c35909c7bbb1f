#pragma once

// The nickname search of the friend list's recommendation tab: a nickname is looked for among the
// lists and profiles the client holds, and only when none knows it is the server asked; a hit opens
// the search profile window. The search bar's component takes the typed text to the search and
// sends a search again that the packet filter held back behind an earlier one, once that is answered.
// Two small components of the friend screens belong here too: one hides chosen objects while an NPC's
// house is shown, one has no contents.

#include <string>
#include <vector>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "data/state/user_info.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/forward.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {

class TMBUIFriendPages_Recommend {
 public:
  static void SearchNickname(const std::string& nickname);
  static TMBFriendPtr Find(const std::string& nickname, const TMBFriendList& list);
  static const TMBUserProfile* FindInProfiles(const std::string& nickname);
};

class TMBUIFriendSearchBar : public engine::ComponentOf<TMBUIFriendSearchBar> {
 public:
  static constexpr const char* Placeholder = "닉네임을 검색해보세요.";
  void Awake() override;
  void OnDestroy() override { subscriptions_.Clear(); }
  void Search();

  // Builds the bar's input and button on the friend list's "FriendSearch" object.
  static void Mount(engine::SceneObject* bar);
  engine::ui::InputField* Input() const { return input_.get(); }
  engine::ui::Button* SearchButton() const { return button_.get(); }

 private:
  void OnPacketReceived(int32_t id);
  engine::ObjectRef<engine::ui::InputField> input_;
  engine::ObjectRef<engine::ui::Button> button_;
  std::string held_;
  TMBSubscriptions subscriptions_;
};

// On the friend list's tabs: the objects to hide in an NPC's house. The screen's asset names them by
// their paths under this object; the screen asks again by the message "ApplyNpcExclusions" after it
// has shown its tabs for the house.
class TMBUIFriendsTabController : public engine::ComponentOf<TMBUIFriendsTabController> {
 public:
  void Awake() override;
  void OnEnable() override { ApplyNpcExclusions(); }
  void ApplyNpcExclusions();
  std::vector<engine::ObjectRef<engine::SceneObject>> excludeObjectsForNpc;
  // The asset's paths, found under this object when it wakes.
  std::vector<std::string> excludePaths;
};

class TMBUIFriend : public engine::ComponentOf<TMBUIFriend> {
 public:
};

}  // namespace tmb
