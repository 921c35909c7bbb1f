#pragma once

namespace tmb {

// The shops: the store purchase bridge in the global binder's set-up and the interior shop's window.
void InstallShops();

}  // namespace tmb
