#pragma once

// Mail in the game's start-up, once for the process before the first scene: the mail windows' and
// the lucky box's components, the mail and lucky box controllers on the game scene's controllers
// object beside the other features' controllers, and the lucky box menu on the global menu's button.

namespace tmb {

void InstallMail();

}  // namespace tmb
