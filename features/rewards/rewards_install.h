#pragma once
// The rewards' install: the popup event queue and the reward controller on the game scene's
// controllers object, and the queue's answers to the layers below (queued popup events, and which
// event is on show).

namespace tmb {

void InstallRewards();

}  // namespace tmb
