#pragma once

// The quest screens in the game's start-up: their components under their names for the window
// templates, what the HUD asks of them, the achievements' toast and the quest description card.

namespace tmb {

class TMBUINewGlobalPanel;

// Registers the screens' components and fills the HUD's questions about them. Idempotent.
void InstallQuestScreens();

// The achievements' toast over the own house and the scene's quest description card.
void AddQuestScreens(TMBUINewGlobalPanel* panel);

}  // namespace tmb
