#include "features/shops/shops_install.h"

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "engine/component_registry.h"
#include "features/shops/billing.h"
#include "features/shops/interior_shop_window.h"
#include "features/shops/shop_floor.h"
#include "ui/windows/window_components.h"

namespace tmb {

namespace {

void RegisterShopComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  if (registry.Has("TMBUIFSWindowInteriorShop")) return;
  registry.Register<TMBUIFSWindowInteriorShop>(
      "TMBUIFSWindowInteriorShop",
      [](TMBUIFSWindowInteriorShop& w, std::string_view f, const nlohmann::json& v) {
        return SetKilnFullScreenWindowField(w, f, v);
      });
  registry.Register<TMBKilnUIShopFloor>("TMBKilnUIShopFloor");
}

}  // namespace

void InstallShops() {
  TMBGlobalBinder::billing.Fill([](TMBGlobalBinder& binder) { TMBBilling::SetUpFromBinder(binder); });
  RegisterShopComponents();
}

}  // namespace tmb
