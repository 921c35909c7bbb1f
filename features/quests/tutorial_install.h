#pragma once
// The tutorial's answers to the seams of the HUD, the windows, the world input, the candidate cats,
// the popup queue, the shop and hobby screens and the state machine.

namespace tmb {

void InstallTutorial();

}  // namespace tmb
