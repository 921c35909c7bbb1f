#pragma once

namespace tmb {

// Makes the scene controllers and utility components of the house nameable in object templates
// ("TMBSky", "TMBBackgroundCloud", "TMBControllerInput", ...). Idempotent.
void RegisterWorldSceneComponents();

}  // namespace tmb
