#pragma once

// The cats of the cat screens at start-up: where the detail window's cat reads a rare kind's portrait.

namespace tmb::app {

void InstallCatShowcaseSeams();

}  // namespace tmb::app
