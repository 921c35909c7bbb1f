#pragma once
// What the house holds once built, as the report's last line tells it.

#include "app/road/road.h"

namespace engine {
class Runtime;
}

namespace tmb::app {

// The house on screen and the player's state as the containers hold them.
HouseReport ReadHouse(engine::Runtime& rt);

}  // namespace tmb::app
