#pragma once

// Mail in the game's start-up, once for the process before the first scene: the mail windows'
// components, and the mail controller on the game scene's controllers object, beside the other
// features' controllers.

namespace tmb {

void InstallMail();

}  // namespace tmb
