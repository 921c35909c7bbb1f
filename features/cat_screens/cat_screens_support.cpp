/*
 * Gives the cat screens null-tolerant access to the game's shared objects and tables, and runs the
 * steps for getting a cat the player lacks. The lookups return null, zero or false when their
 * source does not exist, so callers test the result instead of the game's state. BuyCat() builds
 * on them: it goes through its refusals in order and sends the purchase only from the question's
 * OK.
 */
#include "features/cat_screens/cat_screens_support.h"

#include <any>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/house_records.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/shortcut.h"
#include "protocol/front/network.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/house_checks.h"

namespace tmb::cat_screens {

TMBGlobalEventRouter* Router() {
  return TMBGlobalBinder::Existing() ? GlobalRouter() : nullptr;
}

TMBGlobalCatContainer* Cats() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  return ctx ? ctx->catContainer() : nullptr;
}

TMBQuestContext* Quests() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestContext() : nullptr;
}

TMBNetwork* Network() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->Network() : nullptr;
}

TMBGlobalUserInfo* Info() {
  return TMBGlobalBinder::Existing() ? GlobalUserInfo() : nullptr;
}

const TMBCatMetaData* Kind(int32_t catId) {
  // The table holds items of other kinds too; the cast turns an id that is not a cat's into null.
  return dynamic_cast<const TMBCatMetaData*>(TMBMetaDataBinder::instance().itemMetaData().GetData(catId));
}

const TMBQuestItem* QuestOf(int32_t questId) {
  TMBQuestCollection* quests = TMBQuestCollection::instance();
  return quests && questId > 0 ? quests->Get(questId) : nullptr;
}

int32_t PlayerLevel() {
  const TMBGlobalUserInfo* info = Info();
  return info ? info->MyInfo.Level() : 0;
}

bool QuestReady(int32_t questId) {
  const TMBQuestContext* quests = Quests();
  if (!quests || questId <= 0) return false;
  const int64_t qguid = quests->FindQGuid(questId);
  // An id below 1 means that no instance of the quest was found, so the components are not asked
  // about.
  return qguid >= 1 && quests->IsAllComponentsCompleted(qguid);
}

void Notice(const std::string& title, const std::string& text, bool positive) {
  if (TMBGlobalEventRouter* r = Router()) r->evt_NotifyPopupShow.Fire(title, text, nullptr, positive);
}

void Ask(const std::string& title, const std::string& text, std::function<void()> ok) {
  TMBGlobalEventRouter* r = Router();
  if (!r) return;
  r->evt_OKCancelPopupShow.Fire(title, text, std::make_shared<TMBUIOKProcedure>(std::move(ok)),
                                TMBUIWindowOKCancel_AutoCloseTag::None, std::any(), true);
}

std::string NameWithParticle(const std::string& name, std::string (*particle)(std::string_view)) {
  // The particle function gets the unescaped name and must return it unchanged with the particle
  // appended. Cutting at name.size() leaves the particle alone: for a 3-byte name and a 6-byte
  // result, the last 3 bytes. Escaping first would let the markup's characters influence the
  // choice, and a result shorter than the name would make substr throw.
  const std::string named = particle(name);
  return TMBMarkup::Escape(name) + named.substr(name.size());
}

bool& DetailOpenReserved() {
  // One flag for the whole program, returned by reference so that callers set and clear it by
  // assignment.
  static bool reserved = false;
  return reserved;
}

namespace {
constexpr int32_t kLuckyCatFigure = 10000002;
}  // namespace

const TMBShopData* ShopEntryOf(int32_t catId) {
  return catId > 0 ? TMBMetaDataBinder::instance().shopItemContainer().GetUsingItemId(catId) : nullptr;
}

const TMBLuckyBoxItemTableData* LuckyPrizeOf(int32_t catId) {
  return catId > 0 ? TMBMetaDataBinder::instance().luckyBoxMetaData().GetLuckBoxItemData(catId) : nullptr;
}

bool OwnsLuckyCat() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalFurnitureContainer* furniture = ctx ? ctx->furnitureContainer() : nullptr;
  return furniture &&
         !furniture->GetFurniturePropertiesByFurnitureId(kLuckyCatFigure, FURNITURE_TYPE_UTILITY).empty();
}

void BuyCat(int32_t catId, const std::string& name) {
  const TMBShopData* entry = ShopEntryOf(catId);
  if (!entry) return;
  // A level equal to the entry's passes: with buy_level 10, level 9 is refused and 10 goes on.
  // Before log-in the level is 0, so any entry that needs level 1 or more is refused here.
  if (PlayerLevel() < entry->buy_level) {
    Notice("@GlobalPopupTitle", TMBLocalizedFormat("@Collection_Message_Notice3", entry->buy_level), false);
    return;
  }
  // True ends the purchase here, before the cat limit is looked at.
  if (house::GotoExchangeBoothWhenCantBuyIt(*entry)) return;
  if (TMBGlobalCatContainer* cats = Cats(); cats && cats->IsMaxCatCount()) {
    Notice("@GlobalPopupTitle", TMBLocalizedFormat("@Collection_Message_Notice2", cats->MaxCatCount()), true);
    return;
  }
  // The callback runs whenever the player answers, so it keeps the plain id instead of the table
  // pointer and looks the network up again at that moment.
  const int32_t shopId = entry->shop_id;
  Ask("@CatBuyConfirm",
      TMBLocalizedFormat("@Collection_Message_Buy", NameWithParticle(name, &TMBGlobalUtil::AddKoreanEULREUL)),
      [shopId] {
        if (TMBNetwork* network = Network()) network->ReqBuyItem(shopId);
      });
}

void GoToLuckyBox(int32_t catId) {
  const TMBLuckyBoxItemTableData* prize = LuckyPrizeOf(catId);
  // Both the prize entry and its box must be found, since the shortcut is given the box's id, as
  // text.
  if (!prize || !TMBMetaDataBinder::instance().luckyBoxMetaData().GetLuckBoxData(prize->box_id)) return;
  if (TMBUIShortCut* shortcut = TMBUIShortCut::instance())
    shortcut->Execute(TMBUIShortCut::Types::LuckyCatBoxDetail, std::to_string(prize->box_id));
}

}  // namespace tmb::cat_screens
