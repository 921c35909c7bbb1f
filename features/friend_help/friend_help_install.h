#pragma once

namespace tmb {

// Friend help: the social activity controller and the friend cats' name tags on the game scene's
// controllers, and the HUD's question whether the player may help in the house shown.
void InstallFriendHelp();

}  // namespace tmb
