#pragma once

namespace tmb {

// The bistro: its controller among the game scene's controllers, and the components its windows'
// templates name.
void InstallBistro();

}  // namespace tmb
