// The change of house inside the game scene: the loading steps of a friend's house and of the way
// home are the world's controllers' work, and the loading controller asks the world whose house is
// shown, which room templates to load ahead and when the old house may go.

#include <algorithm>

#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/social_containers.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "protocol/front/network.h"
#include "ui/startup/loading_controller.h"
#include "ui/startup/loading_install.h"
#include "ui/startup/scene_transition.h"
#include "world/cats/cat_controller.h"
#include "world/house/cats.h"
#include "world/house/house_state.h"
#include "world/scene/tree_load.h"
#include "world/scene/visit_friend.h"

namespace tmb {

namespace {

// Looks the controller up again at every call, so nothing here keeps a controller pointer between
// steps. A missing binder, controllers object or component gives null and a warning, and each
// caller then skips its work.
template <class C>
C* SceneController() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  engine::SceneObject* c = b ? b->Controller() : nullptr;
  C* found = c ? c->GetComponent<C>() : nullptr;
  if (!found) engine::Log::Warning("No controller on the controllers object for a house step");
  return found;
}

// Leaves out null entries and locked rooms: of five rooms with two locked, three come back.
// Without a tree container the list is empty.
std::vector<TMBTreeRoomPropertyPtr> OwnRooms() {
  std::vector<TMBTreeRoomPropertyPtr> rooms;
  if (TMBGlobalTreeContainer* trees = house::Trees())
    for (const auto& r : trees->RoomProperties())
      if (r && !r->isLock) rooms.push_back(r);
  return rooms;
}

// Passes on the friend's rooms as the container gives them, without the lock test of OwnRooms;
// with no friend container the list is empty.
std::vector<TMBTreeRoomPropertyPtr> FriendRooms() {
  TMBGlobalFriendGamePropertyContainer* f = house::FriendHouse();
  return f ? f->TreeRoomProperties() : std::vector<TMBTreeRoomPropertyPtr>{};
}

// Ties each step's name to its work. The lambdas capture nothing and look up their controller,
// friend id or network when the step runs, so binding needs none of these to exist yet and a later
// run sees the current values.
void BindHouseSteps(TMBControllerLoading& l) {
  l.SetAction("RequestVisitFriend", [] {
    if (auto* v = SceneController<TMBControllerVisitFriend>())
      v->RequestVisitFriend(TMBControllerLoading::friend_kakaoid);
  });
  l.SetAction("CreateFriendFurniture", [] {
    if (auto* v = SceneController<TMBControllerVisitFriend>()) v->CreateFriendFurniture();
  });
  l.SetAction("CreateFriendRooms", [] {
    if (auto* v = SceneController<TMBControllerVisitFriend>()) v->CreateFriendRooms();
  });
  l.SetAction("CreateFriendCats", [] {
    if (auto* v = SceneController<TMBControllerVisitFriend>()) v->CreateFriendCats();
  });
  // The friend list of the house's owner.
  l.SetAction("RequestFriendFriend", [] {
    if (TMBNetwork* n = house::Network()) n->ReqFriendList(house::SceneKakaoId());
  });
  l.SetAction("LoadingRooms", [] {
    if (auto* load = SceneController<TMBControllerTreeLoad>()) {
      // One list supplies both the count and the rooms, so the two arguments agree; locked rooms
      // are in neither.
      const auto rooms = OwnRooms();
      load->CreatingTree(static_cast<int>(rooms.size()), rooms, false);
    }
  });
  l.SetAction("LoadingCats", [] {
    if (auto* cats = SceneController<TMBControllerCat>()) cats->CreateCats();
  });
}

}  // namespace

void InstallHouseSteps() {
  TMBControllerLoadingScene::bindHouseSteps.Fill(BindHouseSteps);
  TMBControllerLoading::isOwnScene.Fill([] { return house::IsMyScene(); });
  // The flag picks whose rooms are prepared. The list is built at the call, so a room unlocked
  // since the install is included.
  TMBControllerLoadingScene::prepareRoomTemplates.Fill([](bool visiting) {
    if (auto* load = SceneController<TMBControllerTreeLoad>())
      load->PrepareRoomTemplates(visiting ? FriendRooms() : OwnRooms());
  });
  TMBControllerLoadingScene::releaseRetiredHouse.Fill([] {
    if (auto* load = SceneController<TMBControllerTreeLoad>()) load->ReleaseRetiredHouse();
  });
}

}  // namespace tmb
