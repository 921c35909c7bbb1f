#pragma once

namespace tmb {

// The shops: the store purchase bridge in the global binder's set-up.
void InstallShops();

}  // namespace tmb
