#pragma once

// The player's profile in the game's start-up, once for the process before the first scene: the
// profile windows' and picture screens' components, the picture controller beside the other
// features' controllers, the own house's profile button, picture slots and picture viewer on its
// status panel, and the nickname search in the friend list's recommendation tab.

namespace tmb {

void InstallProfile();
// The components alone, for fixtures that build their own scenes.
void RegisterProfileComponents();

}  // namespace tmb
