// Kept apart from the binding itself: the front's header brings the protocol's enumerations, which
// the world's records cannot sit beside.

#include "protocol/front/network.h"
#include "world/state_house.h"

namespace tmb {

void InstallWorldStateBinding() {
  InstallStateWorldLinks();
  TMBNetwork::DefaultState() = MakeHouseState();
  TMBNetwork::DefaultHooks().creatingTree = BuildHouseFromRoomList;
}

}  // namespace tmb
