#pragma once

// The big balloon of a new cat's arrival, in the modal arrival dialogue that a tap anywhere continues:
// fills the cat controller's arrival balloon hooks when the program starts.

namespace tmb {

void InstallCatArrivalBalloon();

}  // namespace tmb
