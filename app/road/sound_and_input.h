#pragma once
// The program's answers to the sound and atlas containers' sources, the sound controller's place in
// the global binder's set-up, and the back key's and idle detector's questions to the screens.

namespace tmb::app {

// The music pack, the bundle manager and the built-in atlases as the containers' sources; the
// global binder's set-up makes the sound controller.
void InstallSoundAndAtlasSeams();

// The interface layer may take the pointers for a frame; the account screen keeps the back key while
// it shows; idle waits for the window controllers and for a running popup event.
void InstallInputSeams();

}  // namespace tmb::app
