#pragma once
// The cats' install: the cats' interactions and the candidates' objects in the game scene, and what
// the candidate cats and a new cat's arrival ask of the quests, the popup queue and the windows.

namespace tmb {

void InstallCats();

}  // namespace tmb
