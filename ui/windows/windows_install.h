#pragma once
// The windows' install: the modal window queue on the intro and game scenes and the full-screen
// windows on the game scene, the components their templates name, and the windows' answers to the
// layers below (the world's window requests, the network front's notices, input and idle).

namespace tmb {

void InstallWindows();

}  // namespace tmb
