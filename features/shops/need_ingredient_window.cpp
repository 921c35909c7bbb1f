/*
 * Shows the ingredients the player needs, one per cell, with a button that leads to where each can
 * be had. Awake builds the cells once, Set fills them from the untyped window data, and
 * ShortCutProc closes the window and fires the event that takes the player on. Money leads to the
 * exchange booth and a product to a farm that makes it; if no such farm stands, a popup names the
 * farm and its floor. Cells, entries and buttons share one index, so their order must stay the
 * same.
 */
#include "features/shops/need_ingredient_window.h"

#include <any>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/shop_tables.h"
#include "data/tables/small_tables.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/price_rows.h"
#include "world/base/tables.h"
#include "world/furniture/farm.h"

namespace tmb {

namespace ui = engine::ui;

namespace {

constexpr const char* kNeedIconAtlas = "TMB_ProductIcon";
// Distance between the centres of neighbouring cells; at a width of 130 they stand 10 apart.
constexpr float kNeedCellGap = 140;

}  // namespace

// Without a card no cell is made, and the handles stay empty; Set skips such cells.
void TMBUIWindowNeedIngredient::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* cardRect = Card();
  if (!cardRect) return;
  auto* content = ui::RectTransform::Create("NeedIngredientContent", &cardRect->object());
  TMBKilnUI::Stretch(content);
  engine::SceneObject* c = &content->object();
  description = TMBUIPriceRows::Label(c, "Description", {0, 80}, {dimension.x - 80, 40}, MessageFont());
  description->set_text(TMBLocalization::Get("@NeedIngredient_Description"));
  // The buttons hold a handle, so a click after the window is gone is ignored.
  engine::ObjectRef<TMBUIWindowNeedIngredient> self(this);
  for (size_t i = 0; i < kCells; ++i) {
    // Index 1 is the centre: cell 0 lies at -140 and index 1 at 0.
    const float x = (static_cast<float>(i) - 1) * kNeedCellGap;
    ui::RectTransform* cell = TMBKilnUI::Rect(c, "Cell" + std::to_string(i), {x, -10}, {130, 150});
    cells[i] = cell;
    // Set moves cell 0 when there is a single entry, so the home position is kept to put it back
    // on the next call.
    cellPositions[i] = cell->anchored_position();
    icons[i] = TMBKilnUI::Image(TMBKilnUI::Rect(&cell->object(), "Icon", {0, 35}, {72, 72}), nullptr,
                                engine::Color::white(), false);
    icons[i]->set_sprite(nullptr);
    names[i] = TMBUIPriceRows::Label(&cell->object(), "Name", {0, -15}, {130, 30}, MessageFont());
    // A product's name is the table's, shown as written.
    names[i]->set_rich_text(false);
    const int index = static_cast<int>(i);
    shortcuts[i] =
        CreateMessageButton(&cell->object(), "ShortCut", 0, -55, "@NeedIngredient_ShortCut", [self, index] {
          if (TMBUIWindowNeedIngredient* w = self.get()) w->ShortCutProc(index);
        });
  }
}

// Expects the entry list at 0, the recipe's farm at 1 and the "all" flag at 2. The pointer form of
// any_cast gives null when the stored type is not exactly the one asked for, so a missing or
// differently typed value becomes an empty list, a null farm or false instead of an exception.
void TMBUIWindowNeedIngredient::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  using List = std::vector<std::shared_ptr<TMBNeedIngredient>>;
  const List* list = datas.empty() ? nullptr : std::any_cast<List>(&datas[0]);
  needIngredients = list ? *list : List{};
  // Null entries go before the cells are filled, so the loop may dereference freely and the button
  // index still matches. From {A, null, B}, B lands in cell 1 and button 1 leads to B.
  std::erase(needIngredients, nullptr);
  TMBFurnitureFarm* const* farm = datas.size() > 1 ? std::any_cast<TMBFurnitureFarm*>(&datas[1]) : nullptr;
  recipeFarm = farm ? *farm : nullptr;
  const bool* all = datas.size() > 2 ? std::any_cast<bool>(&datas[2]) : nullptr;
  choiceAll = all && *all;
  for (size_t i = 0; i < kCells; ++i) {
    ui::RectTransform* cell = cells[i].get();
    if (!cell) continue;
    // Undoes the shift a former single entry may have left.
    cell->set_anchored_position(cellPositions[i]);
    const bool shown = i < needIngredients.size();
    cell->object().SetActive(shown);
    if (!shown) continue;
    const TMBNeedIngredient& entry = *needIngredients[i];
    const TMBProductMetaData* product = entry.product();
    if (entry.getType() == TMBNeedIngredient::Type::Money) {
      SetAtlasIcon(icons[i].get(), kNeedIconAtlas, "Money", true);
      if (names[i])
        names[i]->set_text(TMBGlobalUtil::MakeDividedCount(entry.Money()) +
                           TMBLocalization::Get("@CurrencyCode"));
    } else if (product) {
      SetAtlasIcon(icons[i].get(), kNeedIconAtlas, product->icon, true);
      if (names[i]) names[i]->set_text(product->name);
    }
  }
  // A lone entry would otherwise sit in the left cell, so it is moved sideways from its home
  // position.
  if (needIngredients.size() == 1 && cells[0])
    cells[0]->set_anchored_position(cellPositions[0] + engine::Vector2{kSingleShift, 0});
}

// Searches upwards from floor 1 to the highest floor inclusive and returns the first whose row
// names the farm in one of its three furniture slots, or -1. Floors without a row are skipped.
int32_t TMBUIWindowNeedIngredient::FindFloor(int32_t farmId) {
  const TMBGlobalRoomTableMetaData& rooms = world::RoomTables();
  for (int32_t floor = 1; floor <= rooms.GetMaxRoomFloor(); ++floor) {
    const TMBRoomTable* row = rooms.GetRoomTable(floor);
    if (row && (row->furnitureId == farmId || row->furnitureId2 == farmId || row->furnitureId3 == farmId))
      return floor;
  }
  return -1;
}

// Picks among the standing farms of the product's kind: first one with the product done, then one
// where it is in cool time, then one with an idle slot, and failing these the first found. Null
// means that no such farm stands.
TMBFurnitureFarm* TMBUIWindowNeedIngredient::ChooseFarm(const TMBProductMetaData& product) {
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::Existing();
  TMBGlobalFurnitureContainer* furniture = ctx ? ctx->furnitureContainer() : nullptr;
  if (!furniture) return nullptr;
  std::vector<TMBFurnitureFarm*> farms;
  for (TMBFurnitureBase* f : furniture->GetFurnitures(FURNITURE_TYPE_FARM)) {
    auto* farm = dynamic_cast<TMBFurnitureFarm*>(f);
    if (TMBFurnitureBase::IsLive(farm) && farm->property && farm->property->id == product.farm)
      farms.push_back(farm);
  }
  if (farms.empty()) return nullptr;
  // The status is the outer loop, so a finished product in any farm wins over a cooling one in an
  // earlier farm: with A in cool time and B done, B is returned.
  for (FarmRewardStatus status : {FarmRewardStatus::Done, FarmRewardStatus::InCoolTime})
    for (TMBFurnitureFarm* farm : farms)
      if (farm->HasProductInSlot(product.itemId, status)) return farm;
  for (TMBFurnitureFarm* farm : farms)
    if (farm->DoesExistInIdleSlot()) return farm;
  return farms.front();
}

void TMBUIWindowNeedIngredient::ShortCutProc(int index) {
  if (index < 0 || static_cast<size_t>(index) >= needIngredients.size()) return;
  // The entry, farm and flag are copied before OnClickClose, so nothing below depends on the
  // window's fields once it has closed. The shared_ptr copy also keeps the entry alive.
  const std::shared_ptr<TMBNeedIngredient> entry = needIngredients[static_cast<size_t>(index)];
  TMBFurnitureFarm* recipe = recipeFarm.get();
  const bool all = choiceAll;
  OnClickClose();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalEventRouter* router = b ? b->router() : nullptr;
  if (!router) return;
  if (entry->getType() == TMBNeedIngredient::Type::Money) {
    router->evt_GotoExchangeBoothConfirmed.Fire(
        static_cast<TMBCashShopData_MoneyType>(TMBCashShopData::MoneyType::gameMoney));
    return;
  }
  const TMBProductMetaData* product = entry->product();
  if (!product) return;
  // The product list is closed before the event fires, so it no longer covers the farm the player
  // is led to.
  if (TMBFurnitureFarm* farm = ChooseFarm(*product)) {
    if (TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance())
      windows->Close(TMBControllerFullScreenWindow::Types::ProductList);
    router->evt_ProductShortCutTouched.Fire(farm, const_cast<TMBProductMetaData*>(product), recipe, all);
    return;
  }
  // Reached when no farm of this kind stands. The name comes from the farm table and stays empty
  // if the kind has no row.
  const TMBFarmMetaData* kind = world::Items().GetFarmData(product->farm);
  const std::string farmName = kind ? kind->name : std::string();
  const int32_t floor = FindFloor(product->farm);
  // A farm kind no floor holds names no floor.
  const std::string text = floor < 0 ? TMBLocalizedFormat("@FarmNotOpenedNoFloor", floor, farmName)
                                     : TMBLocalizedFormat("@FarmNotOpened", floor, farmName);
  router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"), text, nullptr, false);
}

}  // namespace tmb
