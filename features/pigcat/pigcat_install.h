#pragma once

namespace tmb {

// The pig cat: its controller among the game scene's controllers, the pig cat beside the tree as the
// controller's, and the components its templates name.
void InstallPigCat();

}  // namespace tmb
