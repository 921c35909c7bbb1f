/*
 * Connects the shops to the rest of the game. InstallShops fills hooks through which the shop
 * windows, the tutorial, the billing and the cat info panel reach one another without calling each
 * other directly, registers the shops' component types, and adds two steps to the building of the
 * main scene. The hooks look up the tutorial and the shortcut at the moment they are called, so
 * neither has to exist when InstallShops runs. Where the tutorial or shortcut is absent, the hook
 * answers false or does nothing.
 */
#include "features/shops/shops_install.h"

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/scene_parts.h"
#include "engine/component_registry.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "features/quests/shortcut.h"
#include "features/quests/tutorial_controller.h"
#include "features/shops/beauty_shop.h"
#include "features/shops/billing.h"
#include "features/shops/exchange_center.h"
#include "features/shops/exchange_confirm.h"
#include "features/shops/interior_shop_window.h"
#include "features/shops/inventory_window.h"
#include "features/shops/need_ingredient_window.h"
#include "features/shops/product_list_window.h"
#include "features/shops/purchase_confirm_windows.h"
#include "features/shops/sell_item_window.h"
#include "features/shops/shop_floor.h"
#include "features/shops/shop_floor_companions.h"
#include "features/shops/special_item_controllers.h"
#include "features/shops/special_item_windows.h"
#include "features/shops/starter_pack_windows.h"
#include "ui/hud/cat_menu.h"
#include "ui/windows/window_components.h"

namespace tmb {

namespace {

// Makes the shops' windows and controllers known to the default registry. Most windows hand over
// the field setter of their base kind, full-screen or message window, while the preview components
// bring their own.
void RegisterShopComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  // The first type stands for the whole list: once it is registered, a repeated call leaves at
  // once. A new type therefore belongs below this line, and the interior shop window must not be
  // registered elsewhere beforehand, or the rest would be skipped.
  if (registry.Has<TMBUIFSWindowInteriorShop>()) return;
  registry.Register<TMBUIFSWindowInteriorShop>(SetKilnFullScreenWindowField);
  registry.Register<TMBKilnUIShopFloor>();
  registry.Register<TMBKilnUIShopQuantityPreview>(&TMBKilnUIShopQuantityPreview::SetField);
  registry.Register<TMBKilnUIPreviewArt>(&TMBKilnUIPreviewArt::SetField);
  registry.Register<TMBKilnUIPreviewTabs>(&TMBKilnUIPreviewTabs::SetField);
  registry.Register<TMBUIFSWindowBeautyShop>(SetKilnFullScreenWindowField);
  registry.Register<TMBUIFSWindowProductList>(SetKilnFullScreenWindowField);
  registry.Register<TMBUIWindowSpecialItemPurchaseConfirm>(SetMessageWindowField);
  registry.Register<TMBUIWindowSpecialItemTargetSelect>(SetMessageWindowField);
  registry.Register<TMBUIWindowNeedIngredient>(SetMessageWindowField);
  registry.Register<TMBUIWindowBuySucceeded>(SetMessageWindowField);
  registry.Register<TMBUIWindowDeployConstraint>(SetMessageWindowField);
  registry.Register<TMBUIWindowGemFruitAlert>(SetMessageWindowField);
  registry.Register<TMBUIWindowRePurchase>(SetMessageWindowField);
  registry.Register<TMBUIWindowStarterPack>(SetMessageWindowField);
  registry.Register<TMBUIWindowStarterPackAskPurchase>(SetMessageWindowField);
  registry.Register<TMBControllerSpecialItem>();
  registry.Register<TMBControllerReview>();
  registry.Register<TMBControllerTnk>();
  registry.Register<TMBUIFSWindowInventory>(SetKilnFullScreenWindowField);
  registry.Register<TMBUIWindowConfirmPurchase>(SetMessageWindowField);
  registry.Register<TMBControllerExchangeBooth>();
  registry.Register<TMBUIExchangeCenterCoupon>();
  registry.Register<TMBUIFSWindowExchangeCenter>(SetKilnFullScreenWindowField);
  registry.Register<TMBUIWindowSellItem>(SetMessageWindowField);
}

}  // namespace

void InstallShops() {
  // The billing set-up needs the binder, so it is left as a hook that receives the binder when it
  // runs.
  TMBGlobalBinder::billing.Fill([](TMBGlobalBinder& binder) { TMBBilling::SetUpFromBinder(binder); });
  // The production list's tutorial step: its first card is the step's target.
  using Tutorial = TMBControllerTutorial;
  // The window learns through this whether there is a tutorial at all, apart from the question
  // below of which step it is at.
  TMBUIFSWindowProductList::tutorialExists.Fill([] { return Tutorial::instance() != nullptr; });
  // Without a tutorial the answer is false, so the window takes the step as not running.
  TMBUIFSWindowProductList::isProductionSelectionStep.Fill(
      [] { return Tutorial::instance() && Tutorial::instance()->IsProductionSelectionStep(); });
  // The click is passed on with its window and button name; with no tutorial it is dropped.
  TMBUIFSWindowProductList::onUIButtonClick.Fill([](engine::SceneObject* window, const std::string& name) {
    if (Tutorial* t = Tutorial::instance()) t->OnUIButtonClick(window, name);
  });
  // A null card is handed on as a null object instead of being dereferenced, so the tutorial is
  // still called when the window has no card to point at.
  TMBUIFSWindowProductList::presentProductionTutorial.Fill([](engine::ui::RectTransform* card) {
    if (Tutorial* t = Tutorial::instance()) t->PresentProductionTutorial(card ? &card->object() : nullptr);
  });
  // The interior shop has its own pair of hooks, built like those of the production list: one asks
  // whether the guide is running, the other hands over the card.
  TMBUIFSWindowInteriorShop::isInteriorShopGuide.Fill(
      [] { return Tutorial::instance() && Tutorial::instance()->IsInteriorShopGuide(); });
  TMBUIFSWindowInteriorShop::presentShopTutorial.Fill([](engine::ui::RectTransform* card) {
    if (Tutorial* t = Tutorial::instance()) t->PresentShopTutorial(card ? &card->object() : nullptr);
  });
  // This hook runs the other way: the tutorial asks and the shop answers. The window arrives as a
  // plain scene object, and one without the interior shop's component is left alone.
  Tutorial::selectGuidedShopTab.Fill([](engine::SceneObject& window) {
    if (auto* shop = window.GetComponent<TMBUIFSWindowInteriorShop>()) shop->SelectTab(1, 2);
  });
  RegisterShopComponents();
  // The function runs when the main scene is built, not here, and gets its parent object from the
  // build.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "special items", [](TMBSceneBuild& b) {
    // Beside the buff indicators, which show the boosts this one puts on cats and farms.
    b.controllers->AddComponent<TMBControllerSpecialItem>();
    b.controllers->AddComponent<TMBControllerReview>();
    // Beside the shop's controller: every screen's way to the exchange center.
    b.controllers->AddComponent<TMBControllerExchangeBooth>();
    // The advertising SDK answers to an object of this name.
    engine::SceneObject* handler =
        engine::SceneObject::Create(TMBControllerTnk::HandlerObjectName, b.controllers);
    // The object's name is the same constant that the controller hands to the SDK when it prepares
    // an advert, so the two can't drift apart.
    handler->AddComponent<TMBControllerTnk>();
  });
  // The cat info panel's shortcut to a cat's appliance in storage: the inventory's own shortcut, which
  // opens it on the appliance's tab and marks its card.
  TMBUICatInfoPanel::Seams::openInventoryAt.Fill([](int32_t applianceId) {
    // The shortcut takes its argument as text, so the id goes over in decimal: 1234 becomes
    // "1234".
    if (TMBUIShortCut* shortcut = TMBUIShortCut::instance())
      shortcut->Execute(TMBUIShortCut::Types::Inventory, std::to_string(applianceId));
  });
  // The inventory's controller sits on the same object as those above but is added in the World
  // stage, not the Controllers stage, which is why it has a step of its own.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::World, "inventory",
                     [](TMBSceneBuild& b) { b.controllers->AddComponent<TMBControllerInventory>(); });
}

}  // namespace tmb
