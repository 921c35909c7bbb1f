#pragma once
// The start-up and loading road's install: the sound controller with the music and the asset
// bundles behind the sound and atlas containers, the loading screens and the scene transition with
// the house's loading steps, the analytics controller and the network-wait overlay of the game
// scene, and their answers to the layers below.

namespace tmb {

void InstallLoading();

// The loading controller's steps of a change of house and its questions to the world
// (house_steps.cpp).
void InstallHouseSteps();

}  // namespace tmb
