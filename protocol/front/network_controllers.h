#pragma once

// The game scene's controllers that the network front's replies go to, handed over by the game's
// entry point. Apart from the front's own header, so that code beside the tables can reach them.

#include "engine/component.h"
#include "engine/handle.h"

namespace tmb {

class TMBNetwork;

struct TMBNetworkControllers {
  // A kind the scene does not carry stays none.
  engine::ObjectRef<engine::Component> controllerTreeLoad, controllerCat, controllerFurniture, controllerSeed,
      controllerBistro, controllerVisitFriend;
};

// The front's references; none without a front.
TMBNetworkControllers* NetworkControllers(TMBNetwork* network);

}  // namespace tmb
