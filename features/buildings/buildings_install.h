#pragma once
// The buildings' install: the four buildings at the tree's foot in the game scene.

namespace tmb {

void InstallBuildings();

}  // namespace tmb
