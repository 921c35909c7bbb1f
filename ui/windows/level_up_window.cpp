/*
 * Shows the level reached, its rewards and what the level newly offers. Awake builds the fixed
 * parts once, and each Set refills them: it looks up the rewards in the level table, lays them
 * out, then replaces the arrival cards with one per entry from GetArrivals. OnEnable asks for the
 * sound through the event router. Set can run on a window whose Awake stopped early, so it tests
 * the parts it uses.
 */
#include "ui/windows/level_up_window.h"

#include <any>

#include "core/atlas_container.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/window_services.h"

namespace tmb {

namespace {

namespace ui = engine::ui;
using ArrivalKind = TMBUILevelUpNewArrivalLoader::Types;

// Products that no farm grows (the bistro's own dishes) are not news of a level.
constexpr int32_t kBistroFarm = 10000001;
// The card width sets both the spacing of the cards and the width of the scrolled content, so the
// two stay in step.
constexpr float kCardWidth = 120, kCardHeight = 150;

ui::Text* LevelUpLabel(engine::SceneObject* parent, const char* name, engine::Vector2 at,
                       engine::Vector2 size, float fontSize, const std::shared_ptr<ui::Font>& font) {
  ui::RectTransform* rect = TMBKilnUI::Rect(parent, name, at, size);
  return TMBKilnUI::Text(rect, font, "", fontSize, {0.306f, 0.047f, 0.047f, 1},
                         ui::TextAnchor::kMiddleCenter);
}

// Gives null when the data is empty or its first entry is not an int32_t. The pointer leads into
// the caller's data and is valid only as long as that is.
const int32_t* LevelOf(const TMBWindowData& data) {
  return data.empty() ? nullptr : std::any_cast<int32_t>(&data[0]);
}

}  // namespace

// The order of the list is the order of the cards: rooms, products, bistro menus, then shop items.
// Only an exact level match counts, and nothing removes duplicates, so an item on two matching
// shop rows appears twice.
std::vector<TMBLevelUpArrival> TMBUILevelUpPopupNewArrivalListLoader::GetArrivals(int32_t level) {
  std::vector<TMBLevelUpArrival> out;
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  const TMBGlobalRoomTableMetaData& rooms = tables.roomTableMetaData();
  for (int32_t i = 1; i <= rooms.GetMaxRoomFloor(); ++i) {
    const TMBRoomTable* room = rooms.GetRoomTable(i);
    // The first floor without a row ends the scan, so floors after a gap are not looked at.
    if (!room) break;
    if (room->limit_level == level) out.emplace_back(ArrivalKind::Room, i);
  }
  const TMBGlobalItemMetaData& items = tables.itemMetaData();
  for (const TMBItemMetaDataBase* row : items.GetCollection(ITEM_TYPE_PRODUCT)) {
    const auto* product = dynamic_cast<const TMBProductMetaData*>(row);
    if (product && product->farm != kBistroFarm && product->limitLevel == level)
      out.emplace_back(ArrivalKind::Item, product->itemId);
  }
  // Menus outside their sale time, or with a cash value of 1 or more, are left out.
  for (const auto& menu : tables.bistroMenuMetaData().GetBistroMenuDataList())
    if (menu->IsInSaleTime() && menu->limitLevel == level && menu->cash < 1)
      out.emplace_back(ArrivalKind::Item, menu->productId);
  const auto& shop = tables.shopItemContainer().Datas();
  // Looping over the kinds outside and the shop inside groups the cards by kind, decorations
  // first, and keeps the shop's own order within each group.
  for (ItemType kind : {ITEM_TYPE_DECORATION, ITEM_TYPE_ROOM, ITEM_TYPE_CAT_DECO})
    for (const auto& row : shop)
      if (TMBGlobalItemMetaData::GetItemType(row->itemid) == kind && row->buy_level == level)
        out.emplace_back(ArrivalKind::Item, row->itemid);
  return out;
}

float TMBUIWindowLevelUp::ArrivalScale(ArrivalKind kind, int32_t item) {
  if (kind != ArrivalKind::Item) return 1;
  const TMBItemMetaDataBase* row = TMBMetaDataBinder::instance().itemMetaData().GetData(item);
  if (!row) return 1;
  // The casts are tried in turn and the first match wins, so a new class that derives from one of
  // these must be tested before its base. A room or an unknown item keeps scale 1.
  if (dynamic_cast<const TMBCatDecoMetaData*>(row)) return 0.45f;
  if (dynamic_cast<const TMBFurnitureMetaDataBase*>(row)) return 0.6f;
  if (dynamic_cast<const TMBProductMetaData*>(row)) return 0.8f;
  if (dynamic_cast<const TMBRoomThemeMetaData*>(row)) return 0.8f;
  return 1;
}

void TMBUIWindowLevelUp::Awake() {
  TMBKilnUIMessageWindow::Awake();
  ui::RectTransform* cardRect = Card();
  // Without a card nothing below is built, and the members stay empty.
  if (!cardRect) return;
  engine::SceneObject* card = &cardRect->object();
  const auto font = MessageFont();

  // The level and its rewards.
  ui::RectTransform* content = TMBKilnUI::Rect(card, "LevelUpContent", {0, 0}, dimension);
  engine::SceneObject* c = &content->object();
  levelText = LevelUpLabel(c, "Level", {0, dimension.y * 0.5f - 100}, {200, 60}, 44, font);
  engine::SceneObject* rewardRow = TMBKilnUI::Rect(c, "Rewards", {0, 40}, {360, 70})->object_ptr();
  // Set reaches these by index (0 heart, 1 money, 2 gem), so the order here must not change.
  for (const char* name : {"Heart", "Money", "Gem"}) {
    ui::RectTransform* element = TMBKilnUI::Rect(rewardRow, name, {0, 0}, {110, 70});
    TMBKilnUI::Image(element, nullptr, engine::Color::white(), false);
    rewards.emplace_back(element);
  }
  moneyText = LevelUpLabel(rewards[1]->object_ptr(), "Label", {0, -24}, {110, 30}, 22, font);
  gemText = LevelUpLabel(rewards[2]->object_ptr(), "Label", {0, -24}, {110, 30}, 22, font);

  // The new arrivals.
  ui::RectTransform* block = TMBKilnUI::Rect(card, "LevelUpArrivals", {0, -70}, {dimension.x - 60, 190});
  ui::Text* heading = LevelUpLabel(&block->object(), "Title", {0, 80}, {dimension.x - 60, 30}, 22, font);
  heading->set_text(TMBLocalization::Get("@LevelUpNewArrivals"));
  TMBKilnUI::ApplyFont(heading, font);
  arrivalsScroll = TMBKilnUI::HorizontalList(block, dimension.x - 60, kCardHeight);
  arrivals = arrivalsScroll->content();
  // Spacers for lists of exactly one or two cards. The first letter of the name picks both the
  // width (150 or 90) and the member that holds it, so renaming one can break the choice. They
  // start hidden, and Set shows the one that fits.
  for (const char* name : {"OneItemInset", "TwoItemInset"}) {
    ui::RectTransform* spacer =
        TMBKilnUI::Rect(arrivals->object_ptr(), name, {0, 0}, {name[0] == 'O' ? 150.f : 90.f, 10});
    spacer->object().SetActive(false);
    (name[0] == 'O' ? oneItemInset : twoItemInset) = spacer->object_ptr();
  }
}

void TMBUIWindowLevelUp::OnEnable() {
  TMBKilnUIMessageWindow::OnEnable();
  // The sound is skipped when no router exists.
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_SoundPlayRequested.Fire(LevelUpSound);
}

engine::SceneObject* TMBUIWindowLevelUp::MakeArrivalCard(int index) {
  ui::RectTransform* card = TMBKilnUI::Rect(
      arrivals->object_ptr(), "Arrival" + std::to_string(index),
      {kCardWidth * (static_cast<float>(index) + 0.5f), -kCardHeight / 2}, {kCardWidth, kCardHeight});
  engine::SceneObject* o = &card->object();
  ui::RectTransform* floor = TMBKilnUI::Rect(o, "Floor", {0, 15}, {100, 100});
  TMBKilnUI::Image(floor, nullptr, engine::Color::white(), false);
  // Floor and Icon share the same place and both start hidden; Set turns on the one that suits the
  // arrival's kind.
  floor->object().SetActive(false);
  ui::RectTransform* icon = TMBKilnUI::Rect(o, "Icon", {0, 15}, {100, 100});
  TMBKilnUI::Image(icon, nullptr, engine::Color::white(), false);
  icon->object().SetActive(false);
  LevelUpLabel(o, "Name", {0, -55}, {kCardWidth, 40}, 18, MessageFont());
  TMBKilnUI::Rect(o, "Upgrade", {40, 55}, {30, 30});
  return o;
}

void TMBUIWindowLevelUp::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  const int32_t* given = LevelOf(datas);
  const int32_t level = given ? *given : 0;
  if (levelText) levelText->set_text(std::to_string(level));

  // A level without a row counts as no money and no gems, so only the heart is shown.
  const TMBLevelData* row = TMBMetaDataBinder::instance().levelTableMetaData().GetLevelTable(level);
  const int32_t money = row ? row->rewardGameMoney : 0;
  const int32_t gems = row ? row->rewardCash : 0;
  if (rewards.size() == 3) {
    // Spreads the visible rewards evenly around the centre: all three at -120, 0 and 120; the
    // heart and one other at -86 and 86; the heart alone at 0. When only one of money and gems is
    // given, both get the same place, but the other is hidden.
    float heart = 0, others = 0;
    if (money > 0 && gems > 0) {
      heart = -120;
    } else if (money > 0 || gems > 0) {
      heart = -86;
      others = 86;
    }
    rewards[0]->set_anchored_position({heart, 0});
    rewards[1]->set_anchored_position({money > 0 && gems > 0 ? 0.f : others, 0});
    rewards[2]->set_anchored_position({money > 0 && gems > 0 ? 120.f : others, 0});
    rewards[0]->object().SetActive(true);
    rewards[1]->object().SetActive(money > 0);
    rewards[2]->object().SetActive(gems > 0);
  }
  if (moneyText) moneyText->set_text(std::to_string(money) + TMBLocalization::Get("@CurrencyCode"));
  if (gemText) gemText->set_text(std::to_string(gems) + TMBLocalization::Get("@CashCurrencyCode"));

  if (!arrivals) return;
  // Clears the cards of an earlier Set. The two spacers live under the same parent and must
  // survive, since only Awake creates them. Each card is hidden before it is destroyed, so it
  // cannot show beside the new ones.
  for (engine::SceneObject* child : arrivals->object().children()) {
    if (child == oneItemInset.get() || child == twoItemInset.get()) continue;
    child->SetActive(false);
    child->Destroy();
  }
  const std::vector<TMBLevelUpArrival> list = GetArrivals(level);
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  int i = 0;
  for (const auto& [kind, value] : list) {
    engine::SceneObject* card = MakeArrivalCard(i++);
    // The child names used here and below must match those given in MakeArrivalCard, as the
    // results are used without a null test.
    auto* name = card->FindChild("Name")->GetComponent<ui::Text>();
    if (kind == ArrivalKind::Room) {
      card->FindChild("Floor")->SetActive(true);
      name->set_text(TMBLocalizedFormat("@NewRoomFormat", value));
    } else {
      const TMBItemMetaDataBase* item = items.GetData(value);
      engine::SceneObject* icon = card->FindChild("Icon");
      icon->SetActive(true);
      const float s = ArrivalScale(kind, value);
      icon->transform().set_local_scale({s, s, 1});
      // An id without an item row gets no atlas lookup and an empty name, but still takes up a
      // card.
      if (item)
        SetAtlasIcon(icon->GetComponent<ui::Image>(), TMBGlobalAtlasContainer::GetItemAtlasName(value),
                     item->icon, true);
      name->set_text(item ? item->name : std::string());
    }
    card->FindChild("Upgrade")->SetActive(false);
    TMBKilnUI::ApplyFont(name, MessageFont());
    // Comes after the font is applied, because the line spacing is worked out from the label's
    // font and its size of 18.
    TMBKilnUI::WrapLocalizedWords(name, 20);
  }
  const size_t cards = list.size();
  if (oneItemInset) oneItemInset->SetActive(cards == 1);
  if (twoItemInset) twoItemInset->SetActive(cards == 2);
  // The content is never narrower than the viewport: with a viewport 300 wide, two cards (240)
  // give 300 and five cards give 600.
  arrivals->set_size_delta(
      {std::max(kCardWidth * static_cast<float>(cards), arrivalsScroll->viewport()->rect().width),
       arrivals->size_delta().y});
  // Brings the layout up to date first, so that the scroll position is set against the new content
  // width; 0 is the left end, where the first card is.
  ui::Canvas::ForceUpdateCanvases();
  arrivalsScroll->set_horizontal_normalized_position(0);
}

}  // namespace tmb
