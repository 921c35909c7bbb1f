/*
 * Shows the products a touched farm can make and routes the player's choice. A farm slot event
 * stores the farm and the fill-all flag and has the shop floor draw the cards. A chosen card comes
 * back through SelectProduct, which either fires the product on the event router and closes, or
 * queues the need-ingredient window. While the tutorial guides this step, the per-frame update
 * restricts the cards, turns the close buttons off and passes the target card to the tutorial and
 * the shade.
 */
#include "features/shops/product_list_window.h"

#include <memory>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "data/tables/item_rows.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "features/quests/shortcut.h"
#include "features/shops/need_ingredient_window.h"
#include "features/shops/shop_floor.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "world/base/tables.h"
#include "world/furniture/farm.h"
#include "world/house/house_checks.h"

namespace tmb {

namespace ui = engine::ui;

namespace {

// Without a binder or a user the level is 0, so a product with a limitLevel above 0 stays locked.
int32_t ProductListLevel() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* user = b ? b->UserInfo() : nullptr;
  return user ? user->MyInfo.Level() : 0;
}

// The order matters: the tutorial fills in the second question, so it is asked only once the first
// says that a tutorial exists.
bool ProductionGuided() {
  return TMBUIFSWindowProductList::tutorialExists() && TMBUIFSWindowProductList::isProductionSelectionStep();
}

}  // namespace

// A copy answers what its original answers; its parts are its own, made when it wakes.
TMBUIFSWindowProductList::TMBUIFSWindowProductList(const TMBUIFSWindowProductList& o) : ComponentOf(o) {}

TMBUIFSWindowProductList::TMBUIFSWindowProductList() = default;
TMBUIFSWindowProductList::~TMBUIFSWindowProductList() = default;

void TMBUIFSWindowProductList::Awake() {
  TMBKilnUIFullScreenWindow::Awake();
  _identifier = Identifier;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  router = b ? b->router() : nullptr;
  if (router)
    subscriptions_.On(router->evt_FarmSlotTouched, this,
                      &TMBUIFSWindowProductList::Evt_FarmSlotTouched_Handler);
  Build();
}

// Runs from Awake, OnEnable and the slot handler. A call before the page exists leaves built_
// false so that a later one tries again; once built, further calls do nothing.
void TMBUIFSWindowProductList::Build() {
  // The frame and its page come with the base window's first opening.
  if (built_ || !Page()) return;
  built_ = true;
  ui::RectTransform* host = ui::RectTransform::Create("CatalogHost", &Page()->object());
  TMBKilnUI::Stretch(host);
  catalogHost = host;
  catalog = object().AddComponent<TMBKilnUIShopFloor>();
  if (TMBFullScreenFrame* frame = Frame()) headerClose = frame->headerClose.get();
  footerClose = FooterClose();
  if (Overlay()) shade = std::make_unique<TMBCatalogSpotlight>(ui::RectTransform::Of(Overlay()->object()), 0);
}

void TMBUIFSWindowProductList::OnEnable() {
  TMBKilnUIFullScreenWindow::OnEnable();
  Build();
}

void TMBUIFSWindowProductList::OnDisable() {
  // The tutorial gets a null target here so that it does not keep pointing at a card of a hidden
  // list.
  if (tutorialExists()) presentProductionTutorial(nullptr);
  TMBKilnUIFullScreenWindow::OnDisable();
}

void TMBUIFSWindowProductList::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
  router = nullptr;
  TMBKilnUIFullScreenWindow::OnDestroy();
}

void TMBUIFSWindowProductList::Evt_FarmSlotTouched_Handler(TMBFurnitureFarm* touched, bool all) {
  // The subscription lasts until OnDestroy, so touches can arrive while the window is closed; they
  // are dropped here.
  if (!is_active_and_enabled()) return;
  Build();
  farm = touched;
  choiceAll = all;
  TMBFurnitureFarm* f = farm.get();
  TMBKilnUIShopFloor* floor = catalog.get();
  if (!TMBFurnitureBase::IsLive(f) || !floor) return;
  // The card callback holds a checked reference instead of a bare this, because it could be called
  // after the window is gone.
  engine::ObjectRef<TMBUIFSWindowProductList> self(this);
  floor->ShowProduction(catalogHost.get(), PageFont(), f, ProductListLevel(),
                        [self](const TMBProductMetaData* p) {
                          if (TMBUIFSWindowProductList* w = self.get()) w->SelectProduct(p);
                        });
  UpdateTutorialInput();
}

void TMBUIFSWindowProductList::SelectProduct(const TMBProductMetaData* product) {
  TMBFurnitureFarm* f = farm.get();
  // The level limit is inclusive: with limitLevel 5, level 4 is refused and level 5 passes.
  if (!TMBFurnitureBase::IsLive(f) || !product || ProductListLevel() < product->limitLevel) return;
  if (ProductionGuided()) {
    // In the guided step only the farm's first product counts, and the tutorial hears of the
    // choice before the ingredients are checked.
    if (f->products.empty() || f->products.front() != product) return;
    onUIButtonClick(&object(), TutorialChoiceName);
  }
  if (house::CalculateIngredient(*f, *product)) {
    if (router)
      router->evt_FarmRewardProductSelected.Fire(const_cast<TMBProductMetaData*>(product), choiceAll);
    OnClickClose();
    return;
  }
  // What is missing, money first; the list stays open behind the window.
  std::vector<std::shared_ptr<TMBNeedIngredient>> missing;
  // The entry carries the full cost, not the shortfall: a cost of 500 against 300 held is listed
  // as 500. With two ingredients the list reaches three entries at most, as many as the need
  // window has cells.
  if (!house::HasEnoughMoney(*f, *product))
    missing.push_back(std::make_shared<TMBNeedIngredient>(product->cost));
  for (int32_t ingredient : {product->ingredient1, product->ingredient2})
    if (!house::HasEnoughIngredient(*f, *product, ingredient))
      if (const TMBProductMetaData* row = world::Items().GetProductData(ingredient))
        missing.push_back(std::make_shared<TMBNeedIngredient>(row));
  if (missing.empty()) return;
  if (TMBControllerModalWindow* windows = TMBControllerModalWindow::instance())
    windows->EnqueueWindow(TMBControllerModalWindow::Types::NeedIngredient,
                           std::make_shared<TMBWindowData>(TMBWindowData{missing, f, choiceAll}));
}

void TMBUIFSWindowProductList::UpdateTutorialInput() {
  const bool restrict = ProductionGuided();
  if (TMBKilnUIShopFloor* floor = catalog.get()) floor->SetProductionTutorial(restrict);
  // Set both ways on each call, so the close buttons come back as soon as the guided step ends.
  for (ui::Button* b : {headerClose.get(), footerClose.get()})
    if (b) b->set_interactable(!restrict);
}

void TMBUIFSWindowProductList::LateUpdate() {
  UpdateTutorialInput();
  TMBKilnUIShopFloor* floor = catalog.get();
  if (!tutorialExists()) {
    if (shade) shade->Show(nullptr);
    return;
  }
  ui::RectTransform* target =
      floor && isProductionSelectionStep() ? floor->ProductionTutorialTarget() : nullptr;
  presentProductionTutorial(target);
  if (shade) shade->Show(target);
}

}  // namespace tmb
