#pragma once

// The big speech balloon of a cat's focused talk, on the interface camera: fills the cat
// controller's balloon hooks when the program starts.

namespace tmb {

void InstallCatTalkBalloon();

}  // namespace tmb
