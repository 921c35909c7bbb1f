/*
 * Lets the player sell part or all of one inventory row. The controls are built once, as soon as
 * the window has a card. Opening then resolves the row to an item, a unit price, a unit bonus and
 * the most pieces that can go. That maximum goes to the slider, which is the one source of the
 * chosen amount: dragging it or pressing minus or plus ends in the quantity setter, which redraws
 * the totals and button states. Confirming sends the request built from the row's guids and the
 * amount, and closes the window only if the request went out.
 */
#include "features/shops/sell_item_window.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "core/atlas_container.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/tables/item_meta_data.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "protocol/front/network.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/picture_marks.h"
#include "world/base/tables.h"
#include "world/house/house_checks.h"

namespace tmb {

using engine::SceneObject;
namespace ui = engine::ui;

namespace {

constexpr engine::Color kSellLabelColor{78.0f / 255, 12.0f / 255, 12.0f / 255, 1};

// The label starts empty. Set and SetQuantity write its text later through the stored references.
ui::Text* SellLabel(SceneObject* parent, const std::string& name, engine::Vector2 at, engine::Vector2 size,
                    float fontSize, const std::shared_ptr<ui::Font>& font) {
  return TMBKilnUI::Text(TMBKilnUI::Rect(parent, name, at, size), font, "", fontSize, kSellLabelColor,
                         ui::TextAnchor::kMiddleCenter);
}

// A square button with its caption as a child label. It knows nothing of quantities: the caller's
// click handler decides what a press does.
ui::Button* SellStepButton(SceneObject* parent, const std::string& name, engine::Vector2 at,
                           const char* caption, const std::shared_ptr<ui::Font>& font,
                           std::function<void()> click) {
  ui::RectTransform* r = TMBKilnUI::Rect(parent, name, at, {56, 56});
  ui::Image* face = TMBKilnUI::Image(r, nullptr, engine::Color{0.95f, 0.85f, 0.6f, 1}, true);
  TMBPictureMark::ColorFill(&r->object());
  ui::Button* b = TMBKilnUI::Button(face, std::move(click), nullptr, nullptr);
  TMBKilnUI::Text(TMBKilnUI::Rect(&r->object(), "Label", {0, 0}, {56, 56}), font, caption, 30,
                  kSellLabelColor, ui::TextAnchor::kMiddleCenter);
  return b;
}

}  // namespace

// The list is a function-local static, so it is made on the first call and its address stays valid
// afterwards. Set relies on that when it hands the indicator a pointer to it.
const std::vector<PassiveType>& TMBUIWindowSellItem::PriceSkills() {
  static const std::vector<PassiveType> skills{PASSIVE_SELL_PRODUCT_MONEY, PASSIVE_SELL_PRODUCT_MONEY_PER};
  return skills;
}

void TMBUIWindowSellItem::Awake() {
  TMBKilnUIMessageWindow::Awake();
  Build();
}

// Called from both Awake and Set, because the card may not exist yet at the first call. The flag
// is raised only once a card is found, so an early call does nothing and a later one can still
// build.
void TMBUIWindowSellItem::Build() {
  ui::RectTransform* card = Card();
  if (built_ || !card) return;
  built_ = true;
  // Read before Set changes the dialog's height, so goods other than products can go back to the
  // full height.
  fullHeight = card->size_delta().y;
  const auto font = MessageFont();
  ui::RectTransform* content = TMBKilnUI::Rect(&card->object(), "SaleContent", {0, 30}, {460, 300});
  saleContent = content;
  // Kept as the base for the product offset. Set adds to this value and not to the current
  // position, so repeated calls do not push the content further up.
  contentPosition = content->anchored_position();
  SceneObject* c = &content->object();
  itemImage = TMBKilnUI::Image(TMBKilnUI::Rect(c, "ItemImage", {-150, 80}, {110, 110}), nullptr,
                               engine::Color::white(), false);
  itemName = SellLabel(c, "ItemName", {60, 110}, {300, 40}, 26, font);
  notice = SellLabel(c, "Notice", {60, 60}, {300, 40}, 22, font);
  quantity = SellLabel(c, "Quantity", {0, -10}, {120, 40}, 26, font);
  ui::RectTransform* bar = TMBKilnUI::Rect(c, "Slider", {0, -55}, {260, 30});
  TMBKilnUI::Image(bar, nullptr, engine::Color{0.8f, 0.7f, 0.5f, 1}, true);
  ui::RectTransform* fill = TMBKilnUI::Rect(&bar->object(), "Fill", {0, 0}, {0, 0});
  TMBKilnUI::Image(fill, nullptr, engine::Color{0.9f, 0.5f, 0.2f, 1}, false);
  ui::RectTransform* handle = TMBKilnUI::Rect(&bar->object(), "Handle", {0, 0}, {30, 40});
  TMBKilnUI::Image(handle, nullptr, engine::Color{0.6f, 0.3f, 0.1f, 1}, false);
  // The slider's bar, fill and handle and the bonus's backing are plain colours.
  for (ui::RectTransform* plain : {bar, fill, handle}) TMBPictureMark::ColorFill(&plain->object());
  ui::Slider* s = bar->object().AddComponent<ui::Slider>();
  s->set_min_value(0);
  s->set_whole_numbers(true);
  s->set_fill_rect(fill);
  s->set_handle_rect(handle);
  // The listeners hold this reference in place of a bare pointer and test it before use.
  engine::ObjectRef<TMBUIWindowSellItem> self(this);
  s->on_value_changed().AddListener([self](float v) {
    // Halves go to the even neighbour, as the slider's own rounding does.
    if (self) self->SetQuantity(static_cast<int>(std::nearbyint(v)));
  });
  slider = s;
  // The step buttons move the slider and leave sellCnt alone. The slider's listener then calls
  // SetQuantity, so buttons and dragging share one path and cannot disagree.
  minus = SellStepButton(c, "Minus", {-170, -55}, "-", font, [self] {
    if (ui::Slider* sl = self ? self->slider.get() : nullptr) sl->set_value(sl->value() - 1);
  });
  plus = SellStepButton(c, "Plus", {170, -55}, "+", font, [self] {
    if (ui::Slider* sl = self ? self->slider.get() : nullptr) sl->set_value(sl->value() + 1);
  });
  price = SellLabel(c, "Price", {0, -110}, {220, 40}, 26, font);
  // The base position for the shift that makes room for the bonus, kept for the same reason as
  // contentPosition.
  pricePosition = ui::RectTransform::Of(price->object())->anchored_position();
  ui::RectTransform* bonusBg = TMBKilnUI::Rect(c, "BonusBackground", {110, -110}, {150, 44});
  TMBKilnUI::Image(bonusBg, nullptr, engine::Color{1, 0.95f, 0.8f, 1}, false);
  TMBPictureMark::ColorFill(&bonusBg->object());
  bonusBackground = &bonusBg->object();
  bonusImage = TMBKilnUI::Image(TMBKilnUI::Rect(&bonusBg->object(), "BonusImage", {-45, 0}, {36, 36}),
                                nullptr, engine::Color::white(), false);
  bonus = SellLabel(&bonusBg->object(), "Bonus", {20, 0}, {90, 40}, 24, font);
  SceneObject* slot = TMBKilnUI::Rect(c, "SellSkillIndicator", {190, 110}, {60, 40})->object_ptr();
  skillIndicator = TMBUICatPassiveSkillIndicator::OnCanvas(slot);
}

void TMBUIWindowSellItem::Set(const TMBWindowData& datas, SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  Build();
  // Dropped before the data is read. With no data, or data of another type, the row stays null,
  // the maximum becomes 0 and Confirm refuses to send.
  sale.reset();
  if (!datas.empty())
    if (auto* p = std::any_cast<std::shared_ptr<TMBInventoryViewData>>(&datas[0])) sale = *p;
  const TMBGlobalItemMetaData& table = world::Items();
  const int32_t itemId = sale ? sale->itemId : 0;
  const TMBItemMetaDataBase* item = sale ? table.GetData(itemId) : nullptr;
  if (ui::Text* t = itemName.get()) t->set_text(item ? item->name : "");
  if (ui::Text* t = notice.get()) t->set_text(TMBLocalization::Get("@SellItem"));
  // Zeroed first because the branches below set a price only for a kind with a table row. Anything
  // else shows a total of 0.
  unitPrice = unitBonus = 0;
  const ItemType kind = TMBGlobalItemMetaData::GetItemType(itemId);
  const TMBProductMetaData* product = kind == ITEM_TYPE_PRODUCT ? table.GetProductData(itemId) : nullptr;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalCatSkillContainer* skills = ctx ? ctx->catSkillContainer() : nullptr;
  std::shared_ptr<engine::Sprite> bonusSprite;
  if (product) {
    // The skills pointer is null when there is no game context, and it is passed on as it is.
    unitPrice = house::ProductSalePrice(product->sellPrice, skills);
    // A bonus type outside these three leaves the sprite name null. The unit bonus then stays 0
    // and the whole bonus plate is hidden further down.
    const char* sprite = product->sellBonusType == SELL_BONUS_TYPE_BELL   ? "Bell_small"
                         : product->sellBonusType == SELL_BONUS_TYPE_CASH ? "Gem_small"
                         : product->sellBonusType == SELL_BONUS_TYPE_EXP  ? "Exp_small"
                                                                          : nullptr;
    if (sprite) {
      bonusSprite = NamedSprite("TMB_Inventory", sprite, false);
      unitBonus = product->sellBonus;
    }
  } else if (const TMBDecorationMetaData* d =
                 kind == ITEM_TYPE_DECORATION ? table.GetDecorationData(itemId) : nullptr) {
    unitPrice = d->sellPrice;
  } else if (const TMBRoomThemeMetaData* t =
                 kind == ITEM_TYPE_ROOM ? table.GetRoomThemeData(itemId) : nullptr) {
    unitPrice = t->sell_price;
  } else if (const TMBTreeMetaData* tr = kind == ITEM_TYPE_TREE ? table.GetTreeData(itemId) : nullptr) {
    unitPrice = tr->sell_price;
  }
  if (ui::Image* i = bonusImage.get()) {
    i->set_sprite(bonusSprite);
    i->set_enabled(bonusSprite != nullptr);
  }
  // Layout: products take the lower dialog with the content lifted.
  SetDialogHeight(product ? kProductHeight : fullHeight);
  if (ui::RectTransform* c = saleContent.get())
    c->set_anchored_position(contentPosition + engine::Vector2{0, product ? kProductContentOffset : 0.0f});
  // With a bonus of at least 1 the price moves 74 units left to make room for the bonus plate.
  // Without one it returns to its stored position.
  const bool withBonus = unitBonus >= 1;
  if (ui::Text* p = price.get())
    ui::RectTransform::Of(p->object())
        ->set_anchored_position(pricePosition - engine::Vector2{withBonus ? kPriceShiftWithBonus : 0.0f, 0});
  if (SceneObject* bg = bonusBackground.get()) bg->SetActive(withBonus);
  if (TMBUICatPassiveSkillIndicator* indicator = skillIndicator.get()) {
    // The indicator appears only for a product, and only while the player's cats have one of the
    // price skills.
    const bool shown = product && skills && skills->IsContainPassiveSkill(PriceSkills());
    indicator->object().SetActive(shown);
    if (shown) indicator->Set(&PriceSkills(), nullptr);
  }
  // The most that can go: a stack sells from its one guid, other goods one guid a piece.
  int most = 0;
  if (sale && item) {
    // The size is capped at a million before the cast, so the conversion to int cannot overflow.
    const int guids = static_cast<int>(std::min<size_t>(sale->guids.size(), 1'000'000));
    // Example: furniture with a count of 5 but 3 guids offers 3. A product row with a count of 30
    // offers 30 at this point, and the next step lowers it to 20 if its first stack holds 20.
    most = UsesSingleGuid() ? (guids >= 1 ? sale->cnt : 0) : std::min(sale->cnt, guids);
    // A stack goes from its first guid alone: a row of several stacks counts them all, more than that
    // guid holds, and the server would refuse the whole sale.
    if (UsesSingleGuid() && guids >= 1)
      if (TMBGlobalInventory* inventory = ctx ? ctx->inventory() : nullptr)
        if (const TMBInventoryItem* stack = inventory->GetItem(sale->guids.front()))
          most = std::min(most, stack->cnt);
  }
  // A negative count from the row or the stack is held to 0.
  most = std::max(0, most);
  // The maximum is set before the value so that the value lies in range. The value is set silently
  // and SetQuantity is called directly after, so the labels are refreshed even when the slider
  // already stood at this number.
  if (ui::Slider* s = slider.get()) {
    s->set_max_value(static_cast<float>(most));
    s->set_interactable(most > 0);
    s->SetValueWithoutNotify(static_cast<float>(most));
  }
  SetQuantity(most);
  if (item)
    SetAtlasIcon(itemImage.get(), TMBGlobalAtlasContainer::GetItemAtlasName(itemId), item->icon, true);
}

// True for goods where one guid stands for a whole stack. Set and Confirm must both ask this,
// since the offered maximum and the shape of the request depend on the same answer.
bool TMBUIWindowSellItem::UsesSingleGuid() const {
  const ItemType kind = TMBGlobalItemMetaData::GetItemType(sale ? sale->itemId : 0);
  return kind == ITEM_TYPE_PRODUCT || kind == ITEM_TYPE_ROOM;
}

// Stores the value without clamping it, so callers must pass one between 0 and the slider's
// maximum. Set must have filled in the unit price, the unit bonus and that maximum beforehand.
void TMBUIWindowSellItem::SetQuantity(int value) {
  sellCnt = value;
  const int most = slider ? static_cast<int>(slider->max_value()) : 0;
  if (ui::Text* t = quantity.get()) t->set_text(std::to_string(sellCnt));
  // Multiplied in 64 bits: 50,000 pieces at 50,000 each make 2.5 billion, which a 32-bit int
  // cannot hold.
  if (ui::Text* t = price.get())
    t->set_text(TMBLocalizedFormat("@ExchangeMoneyCountFormat",
                                   static_cast<int64_t>(unitPrice) * static_cast<int64_t>(sellCnt)));
  if (ui::Text* t = bonus.get())
    t->set_text(std::to_string(static_cast<int64_t>(unitBonus) * static_cast<int64_t>(sellCnt)));
  // At 0 minus is off and at the maximum plus is off. When nothing can be sold both are off.
  // RefreshInput comes last because CanConfirm reads the new sellCnt.
  if (ui::Button* b = minus.get()) b->set_interactable(sellCnt > 0);
  if (ui::Button* b = plus.get()) b->set_interactable(sellCnt < most);
  RefreshInput();
}

void TMBUIWindowSellItem::Confirm() {
  if (!sale || sellCnt <= 0) return;
  bool sent = false;
  if (TMBNetwork* network = TMBGlobalBinder::instance()->Network()) {
    if (UsesSingleGuid()) {
      // A stack sends its first guid with the amount as the count: 12 pieces go as one guid and
      // 12.
      if (!sale->guids.empty()) sent = network->ReqSellItem({sale->guids.front()}, sale->itemId, sellCnt);
    } else {
      // Other goods send one guid a piece with a count of 1: 3 pieces go as the first three guids
      // and 1. The minimum keeps the copied range inside the guid list.
      const size_t n = std::min(sale->guids.size(), static_cast<size_t>(sellCnt));
      sent = network->ReqSellItem(
          std::vector<int64_t>(sale->guids.begin(), sale->guids.begin() + static_cast<std::ptrdiff_t>(n)),
          sale->itemId, 1);
    }
  }
  // A sale held back behind one still unanswered, or without a connection, did not go: the window
  // stays for another try rather than closing as if it were sold.
  if (sent) OnClickClose();
}

}  // namespace tmb
