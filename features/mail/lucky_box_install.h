#pragma once

namespace tmb {

// The lucky cat's boxes: the controller in the game scene, the shop window, the reveal and the menu.
void InstallLuckyBox();

}  // namespace tmb
