/*
 * Computes the figures the pig cat's windows display and draws the products of the current quest.
 * The sums return an empty result or a capped value where an int32 would not hold the number. The
 * panel reads the quest's entries and hands each slot's item to a product icon, which takes its
 * sprite from the native atlas or, failing that, waits for the atlas container. The panel redraws
 * on Start and whenever the component list changes.
 */
#include "features/pigcat/pigcat_windows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/reckonings.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "enums/common.tmb.h"
#include "features/pigcat/pigcat_window_parts.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/native_atlas.h"
#include "world/house/house_checks.h"

namespace tmb {

using namespace pigcat_win::names;

// ---- the sums ----

namespace pigcat_ui {

// For a count of 3, owning 2 takes the short format and owning 3 the enough format. Once fed, the
// owned number no longer matters and is left out.
std::string CountText(bool fed, int32_t have, int32_t count) {
  if (fed) return TMBFormat(kFedCount, count);
  return TMBFormat(have < count ? kShortCount : kEnoughCount, have, count);
}

std::optional<int32_t> PredictedMoney(int32_t itemId, int32_t count) {
  const TMBProductMetaData* product = pw::Product(itemId);
  if (!product) return std::nullopt;
  const int32_t price = house::ProductSalePrice(product->sellPrice, pw::Skills());
  const double rate =
      TMBMetaDataBinder::instance().constTableMetaData().GetConstantFloat("PIGCAT_REWARD_MONEY_PER");
  // Each piece is rounded up before multiplying. A price of 5 at a rate of 0.5 gives 3 a piece, so
  // three bring 9, not the 8 that rounding the sum would give.
  const double each = std::ceil(static_cast<double>(price) * rate);
  const double total = each * count;
  // Written as a negated test so that NaN is refused along with negative sums. Too large a sum
  // gives no prediction instead of an overflowing cast.
  if (!(total >= 0) || total > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(total);
}

std::optional<int32_t> PredictedBell(int32_t itemId, int32_t count) {
  const TMBPigCatGenMetaData* row = pw::PigCatRow(itemId);
  if (!row) return std::nullopt;
  const double total = reckon::PigCatFeedBells(row->bell, count, pw::Skills());
  if (!(total >= 0) || total > std::numeric_limits<int32_t>::max()) return std::nullopt;
  // The cast drops any fraction, in contrast to the money, which is rounded up for each piece.
  return static_cast<int32_t>(total);
}

// A gem pays for minutesPerGem minutes, and a begun portion costs a full gem: 3660 seconds are 61
// minutes, which at 10 minutes a gem makes 6.1 and so 7. Time already run out costs 0, as does a
// rate that is zero, negative or NaN.
int32_t StartPrice(double remainingSeconds, float minutesPerGem) {
  if (!(minutesPerGem > 0)) return 0;
  const float minutes = static_cast<float>(std::max(0.0, remainingSeconds)) / 60.0f;
  const float price = std::ceil(minutes / minutesPerGem);
  if (!(price >= 0)) return 0;
  // As a float the int32 maximum rounds up to 2147483648, so the test must be >=; a price equal to
  // it would no longer fit the cast.
  return price >= static_cast<float>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(price);
}

}  // namespace pigcat_ui

// ---- TMBUIProductIcon ----

void TMBUIProductIcon::Awake() {
  if (!nativeImage) {
    nativeImage = object().GetComponent<ui::Image>();
    if (!nativeImage)
      nativeImage = TMBKilnUI::Image(ui::RectTransform::Of(object()), nullptr, engine::Color::white(), false);
  }
  // An image without a sprite would show as a plain white box, so it stays off until there is one.
  if (ui::Image* i = nativeImage.get()) i->set_enabled(nativeSprite != nullptr);
}

void TMBUIProductIcon::OnDestroy() {
  if (ui::Image* i = nativeImage.get()) i->set_sprite(nullptr);
  nativeSprite.reset();
}

void TMBUIProductIcon::SetItemId(int32_t itemId) {
  _ItemId = itemId;
  UpdateNativeIcon();
}

void TMBUIProductIcon::UpdateNativeIcon() {
  // The number goes up even when the item turns out to be 0 or unknown, so clearing the icon also
  // invalidates an answer still on its way.
  const int32_t request = ++iconRequest;
  // The old picture goes first; otherwise it would stand for the new item while the atlas loads,
  // or for good if no icon is found.
  AssignNativeSprite(nullptr);
  const TMBProductMetaData* product = _ItemId == 0 ? nullptr : pw::Product(_ItemId);
  if (!product) return;
  const std::string atlas = TMBGlobalAtlasContainer::GetItemAtlasName(_ItemId);
  const std::string icon = product->icon;
  if (auto sprite = TMBNativeAtlas::CreateIcon(atlas, icon)) {
    AssignNativeSprite(std::move(sprite));
    return;
  }
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalAtlasContainer* atlases = ctx ? ctx->atlasContainer() : nullptr;
  if (!atlases || atlas.empty()) return;
  engine::ObjectRef<TMBUIProductIcon> self(this);
  atlases->GetNativeIconSource(atlas,
                               [self, request, icon](const TMBGlobalAtlasContainer::IconSource& source) {
                                 TMBUIProductIcon* me = self.get();
                                 // A late answer for an item shown before a newer one is dropped.
                                 if (!me || me->iconRequest != request || !source) return;
                                 me->AssignNativeSprite(source(icon));
                               });
}

// The member holds a share of the sprite for as long as it is shown. A null sprite switches the
// image off.
void TMBUIProductIcon::AssignNativeSprite(std::shared_ptr<engine::Sprite> sprite) {
  nativeSprite = std::move(sprite);
  if (ui::Image* i = nativeImage.get()) {
    i->set_sprite(nativeSprite);
    i->set_enabled(nativeSprite != nullptr);
  }
}

// ---- TMBUIProductIconPanel ----

void TMBUIProductIconPanel::Awake() {
  // Slots set beforehand are kept. Otherwise they are found or made in a row 90 units apart: slot
  // 0 at -225, slot 1 at -135, slot 2 at -45.
  if (items.empty()) {
    SceneObject* root = &object();
    for (int i = 0; i < kDefaultItems; ++i) {
      const std::string name = "Item" + std::to_string(i);
      ui::RectTransform* slot = pw::Part(root, name, {-225.0f + 90.0f * static_cast<float>(i), 0}, {80, 80});
      ui::RectTransform* iconRect = pw::Part(&slot->object(), "Icon", {0, 0}, {72, 72});
      auto* icon = iconRect->object().GetComponent<TMBUIProductIcon>();
      if (!icon) icon = iconRect->object().AddComponent<TMBUIProductIcon>();
      items.push_back({icon, pw::Picture(&slot->object(), "Desc", {26, -26}, {32, 32})});
    }
  }
  // The order has to match the index that ShowProductIcons works out from the mark.
  const char* names[] = {"Pig_IconLittle", "Pig_IconNormal", "Pig_IconMany"};
  for (size_t i = 0; i < descriptions.size(); ++i)
    if (!descriptions[i]) descriptions[i] = TMBNativeAtlas::CreateSprite(pigcat_ui::kAtlas, names[i], false);
  if (TMBGlobalEventRouter* r = GlobalRouter())
    subscriptions_.On(r->evt_PigCatComponentListChanged, this, &TMBUIProductIconPanel::ShowProductIcons);
}

void TMBUIProductIconPanel::Start() {
  ShowProductIcons();
}

void TMBUIProductIconPanel::OnDestroy() {
  subscriptions_.Clear();
  for (Item& item : items)
    if (ui::Image* d = item.desc.get()) d->set_sprite(nullptr);
  for (auto& s : descriptions) s.reset();
}

// Both limits are inclusive: with ranges of 5 and 10, a count of 5 is still little, 10 is normal
// and 11 is many. This relies on ranges[0] not exceeding ranges[1].
std::string TMBUIProductIconPanel::MarkOf(int32_t count) const {
  if (count <= ranges[0]) return "Pig_IconLittle";
  return count <= ranges[1] ? "Pig_IconNormal" : "Pig_IconMany";
}

void TMBUIProductIconPanel::ShowProductIcons() {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  const std::vector<TMBPigCatComponentEntry>* entries = pig ? &pig->CurrentQuest.ComponentEntries : nullptr;
  // Entries beyond the last slot are not shown, and without a container n is 0, which empties
  // every slot.
  const size_t n = std::min(items.size(), entries ? entries->size() : 0);
  for (size_t i = 0; i < items.size(); ++i) {
    TMBUIProductIcon* icon = items[i].icon.get();
    if (!icon) continue;
    if (i >= n) {
      pw::Show(&icon->object(), false);
      // The mark is a sibling of the icon in the default slots, so hiding the icon does not hide
      // it; it is switched off on its own.
      if (ui::Image* d = items[i].desc.get()) d->set_enabled(false);
      continue;
    }
    const TMBPigCatComponentEntry& e = (*entries)[i];
    icon->SetItemId(e.itemid);
    const std::string mark = MarkOf(e.count);
    const size_t which = mark == "Pig_IconLittle" ? 0 : (mark == "Pig_IconNormal" ? 1 : 2);
    if (ui::Image* d = items[i].desc.get()) {
      d->set_sprite(descriptions[which]);
      d->set_enabled(true);
    }
    pw::Show(&icon->object(), true);
  }
}

}  // namespace tmb
