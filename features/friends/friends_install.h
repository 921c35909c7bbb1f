#pragma once

// The friends in the game's start-up, once for the process before the first scene: the player state's
// ties to the platform's friends and to the controller, the windows' components, and the game scene's
// parts (the friends controller beside the other features' controllers, and the visit panel's
// add-friend control).

namespace tmb {

void InstallFriends();

}  // namespace tmb
