// Kept apart from the binding itself: the front's header brings the protocol's enumerations, which
// the world's records cannot sit beside.

#include "protocol/front/network.h"
#include "world/cats.h"
#include "world/state_house.h"

namespace tmb {

void InstallWorldStateBinding() {
  InstallStateWorldLinks();
  InstallCatWorldLinks();
  TMBNetwork::DefaultState() = MakeHouseState();
  TMBNetwork::DefaultHooks().creatingTree = BuildHouseFromRoomList;
  TMBNetwork::DefaultHooks().createCats = CreateCatsOfScene;
}

}  // namespace tmb
