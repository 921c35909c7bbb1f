#pragma once
// The start-up and loading road's install: the sound controller, the loading screens and the scene
// transition with the house's loading steps, the analytics controller and the network-wait overlay
// of the game scene, and their answers to the layers below. The asset bundles have their own
// install (bundles_install.h).

namespace tmb {

void InstallLoading();

// The loading controller's steps of a change of house and its questions to the world
// (house_steps.cpp).
void InstallHouseSteps();

}  // namespace tmb
