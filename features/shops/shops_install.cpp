#include "features/shops/shops_install.h"

#include "core/global_binder.h"
#include "features/shops/billing.h"

namespace tmb {

void InstallShops() {
  TMBGlobalBinder::billing.Fill([](TMBGlobalBinder& binder) { TMBBilling::SetUpFromBinder(binder); });
}

}  // namespace tmb
