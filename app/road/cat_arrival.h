#pragma once

// A new cat's arrival at start-up: the popup queue it runs in, the detail window it opens and the
// balloon it shows.

namespace tmb::app {

void InstallCatArrivalSeams();

}  // namespace tmb::app
