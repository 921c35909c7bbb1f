#pragma once
// The quests' install: the quest services in their places of the global binder's set-up, tied to the
// network front; the quest collection, quest controller, start-up events and tutorial on the game
// scene's controllers object, and the quest screens on the own house's panel; and the quests'
// answers to the windows, the popup queue, the cats' talk and the interface; the tutorial's answers
// to the seams of the layers below, each a query of the current step.

namespace tmb {

void InstallQuests();

// What a cat bound to a quest says when touched, and where the quest's introduction goes on after it.
void InstallQuestCatTalk();

}  // namespace tmb
