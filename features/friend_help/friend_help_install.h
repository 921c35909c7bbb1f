#pragma once

namespace tmb {

// Friend help: the social activity controller, the friend cats' name tags and the gifts between
// players on the game scene's controllers, the HUD's question whether the player may help in the
// house shown, and the visit panel's Gift button.
void InstallFriendHelp();

}  // namespace tmb
