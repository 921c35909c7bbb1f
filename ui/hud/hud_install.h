#pragma once
// The HUD's install: the game scene's interface root with its camera and reward counters, both
// global panels with their menus and the menus' controllers, the components the interface's
// templates name, and the interface's answers to the layers below (the world's pointer targets and
// idle panel, the gem fruit dialog, the reward factory's effects, the cats' balloons and widgets).

namespace tmb {

void InstallHud();

}  // namespace tmb
