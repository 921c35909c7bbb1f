// The trigger check (which quests the client proposes to start, the daily time quests it draws and
// whether the week's achievements are due) and the drawing of the week's achievements.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/pigcat_container.h"
#include "data/state/records.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "engine/random.h"
#include "features/quests/daily_quest_asks.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_variables.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "world/base/tables.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"

namespace tmb {

namespace {

// A draw below n from the game's shared generator (0 for an empty range).
int32_t QuestDrawBelow(int32_t n) {
  // The guard also keeps the modulo from dividing by zero. Callers use the result as an index, so
  // they test that their list is not empty before drawing; a list of 3 gives 0, 1 or 2.
  if (n <= 0) return 0;
  return static_cast<int32_t>(TMBGlobalUtil::Random()() % static_cast<uint32_t>(n));
}

// The engine's uniform range a <= r < b, b held to the 32-bit top (the bounds grow with the server's
// level); a itself for an empty range.
int32_t QuestRange(int32_t a, int64_t b) {
  // The top is excluded, so callers who want it included pass it plus 1, added in 64 bits. A top
  // already at the 32-bit limit is then cut back here instead of wrapping to a negative bound.
  const auto top = static_cast<int32_t>(std::min<int64_t>(b, std::numeric_limits<int32_t>::max()));
  return top > a ? engine::Random::Range(a, top) : a;
}

// A bound worked out in float from the server's level, held to what 32 bits carry.
int32_t QuestWhole(float v) {
  return TMBWhole32(v);
}

// Reads as level 0 while there is no user info. The weekly ranges then collapse to small counts
// rather than fail.
int32_t QuestPlayerLevel() {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  return info ? info->MyInfo.Level() : 0;
}

// The item ids of the player's farm records, placed or stored (a stored farm has no object in the
// scene), client-only pieces left out.
std::vector<int32_t> QuestOwnedFarms() {
  // One entry is kept per farm record, so a farm kind owned twice stands here twice and has twice
  // the chance in the weekly draw.
  std::vector<int32_t> farms;
  TMBGameContextBinder* b = TMBGameContextBinder::Existing();
  TMBGlobalFurnitureContainer* fc = b ? b->furnitureContainer() : nullptr;
  if (!fc) return farms;
  for (const TMBFurniturePropertyPtr& f : fc->GetFurnitureProperties(FURNITURE_TYPE_FARM))
    if (f && !TMBGlobalFurnitureContainer::IsClientOnlyFurniture(f->fguid)) farms.push_back(f->id);
  return farms;
}

// Keeps the farm's products whose level limit the player has reached. Null entries are dropped
// here, which lets callers dereference what they draw.
std::vector<const TMBProductMetaData*> QuestFarmProducts(int32_t farmId, int32_t level) {
  std::vector<const TMBProductMetaData*> all, kept;
  world::Items().GetDataUsingFarmId(all, farmId);
  for (const TMBProductMetaData* p : all)
    if (p && p->limitLevel <= level) kept.push_back(p);
  return kept;
}

// Draws up to `picks` different products and adds them to the list. The candidates come by value,
// so erasing a drawn one leaves the caller's list alone. Fewer candidates than picks ends the draw
// early.
void QuestPickFarmItems(std::vector<std::pair<int32_t, int32_t>>& items,
                        std::vector<const TMBProductMetaData*> c, int32_t picks) {
  // Keeps an item id to one entry in the request. A product drawn again from another farm takes
  // the new count and does not add to the old one.
  auto put = [&items](int32_t id, int32_t count) {
    for (auto& [held, n] : items)
      if (held == id) {
        n = count;
        return;
      }
    items.emplace_back(id, count);
  };
  for (int32_t k = 0; k < picks && !c.empty(); ++k) {
    const int32_t i = QuestDrawBelow(static_cast<int32_t>(c.size()));
    const int32_t roll = QuestDrawBelow(100);
    // Rolls run from 0 to 99: 0 to 69 ask for one piece, 70 to 94 for two and 95 to 99 for three,
    // so 70, 25 and 5 chances in a hundred.
    put(c[static_cast<size_t>(i)]->itemId, roll < 70 ? 1 : roll < 95 ? 2 : 3);
    c.erase(c.begin() + i);
  }
}

}  // namespace

// Walks all quest definitions and sends a start request for each one that is due, then sees to the
// weekly achievements. The id range decides the form of the request. It stops before any of this
// when the variables cannot be refreshed.
void TMBQuestContext::CheckTriggers() {
  if (_listAwaited) return;
  TMBQuestVariables* vars = Variables();
  if (!vars || !vars->UpdateGlobalVars()) return;
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  if (collection) {
    for (const auto& [id, def] : collection->Quests()) {
      if (!def->AutoTrigger()) continue;
      // A quest that is done, running or already asked for is passed over, in both the ordinary
      // and the timed stores. Without the last set, each check before the server's answer would
      // send the request again.
      if (_completed.count(id) || _nowDoing.count(id) || _completedT.count(id) || _nowDoingT.count(id) ||
          _requestedTriggerQuests.count(id))
        continue;
      if (!def->triggerResult()) continue;
      if (id < 1999999) {
        // Cat quests wait for the intro tutorial; unmarked, they come up again.
        if (!IsCompleted(TUTORIAL_INTRO_QUESTID)) continue;
        RunSender(reqStartQuest(id, static_cast<int32_t>(def->Components().size()), def->RelatedQuestId()));
      } else if (id >= 3000000 && id < 4000000) {
        // This range sends no component count and names the related item where the others name the
        // related quest.
        RunSender(reqStartQuest(id, 0, def->RelatedItemId()));
      } else if (id >= 4000000 && id < 5000000) {
        // Time quests are drawn in full before anything is sent: farm products first, then bistro
        // menus, then the cat that asks. Leaving by `continue` sends and marks nothing, so the
        // next check makes a fresh draw.
        const int32_t level = QuestPlayerLevel();
        const std::vector<int32_t> farms = QuestOwnedFarms();
        auto owns = [&farms](int32_t farm) {
          return std::find(farms.begin(), farms.end(), farm) != farms.end();
        };
        const TMBDailyQuestAsks asks = TMBDailyQuestAsks::At(level);
        std::vector<std::pair<int32_t, int32_t>> items;
        // The farm has to be owned, though it may be stored, and the level has to ask for
        // something from it. The farm constants and the amounts both come from TMBDailyQuestAsks.
        if (owns(TMBDailyQuestAsks::FarmA) && asks.farmA > 0)
          QuestPickFarmItems(items, QuestFarmProducts(TMBDailyQuestAsks::FarmA, level), asks.farmA);
        if (owns(TMBDailyQuestAsks::FarmB) && asks.farmB > 0)
          QuestPickFarmItems(items, QuestFarmProducts(TMBDailyQuestAsks::FarmB, level), asks.farmB);
        std::vector<const TMBProductMetaData*> menus;
        for (const auto& menu : TMBMetaDataBinder::instance().bistroMenuMetaData().GetBistroMenuDataList()) {
          // A menu qualifies only if it is meant for daily quests, on sale now, within the
          // player's level and without a cash price. The product behind it has a level limit of
          // its own, tested below.
          if (!menu || !menu->isDailyQuest1 || !menu->IsInSaleTime() || menu->limitLevel > level ||
              menu->cash != 0)
            continue;
          const TMBProductMetaData* p = world::Items().GetProductData(menu->productId);
          if (p && p->limitLevel <= level) menus.push_back(p);
        }
        // Menus are drawn without putting them back, and each asks for one piece. An item already
        // in the list falls to 1: a farm product drawn with 3 becomes 1 if its menu comes up too.
        for (int32_t k = 0; k < asks.menus && !menus.empty(); ++k) {
          const int32_t i = QuestDrawBelow(static_cast<int32_t>(menus.size()));
          const int32_t item = menus[static_cast<size_t>(i)]->itemId;
          bool replaced = false;
          for (auto& [held, n] : items)
            if (held == item) n = 1, replaced = true;
          if (!replaced) items.emplace_back(item, 1);
          menus.erase(menus.begin() + i);
        }
        TMBGameContextBinder* b = TMBGameContextBinder::Existing();
        TMBGlobalCatContainer* cats = b ? b->catContainer() : nullptr;
        // The cats of the house: a stored cat cannot be fed what it asks for.
        if (!cats || cats->Cats().empty()) continue;
        const auto& all = cats->Cats();
        const TMBCatAI* cat = all[static_cast<size_t>(QuestDrawBelow(static_cast<int32_t>(all.size())))];
        // The asking cat is sent by its kind, 0 when it has no property. The list can be moved out
        // because it is built anew for each quest.
        RunSender(reqStartTimeQuest(id, cat && cat->property ? cat->property->catId : 0, std::move(items)));
      } else {
        RunSender(reqStartQuest(id, static_cast<int32_t>(def->Components().size()), def->RelatedQuestId()));
      }
      // Reached only after a request was made. The branches that leave early skip this mark on
      // purpose of being tried again at the next check.
      _requestedTriggerQuests.insert(id);
    }
  }
  // The week's achievements, once the settings' condition holds and none of this week is done.
  const auto& weekly = TMBQuestWeeklyInfo::Instance();
  if (!weekly || !weekly->TriggerCondition() || !weekly->TriggerCondition()->Result(0)) return;
  // An achievement completed with time still left on it holds back a new set until that time runs
  // out. Running ones are not looked at here; UpdateGlobalVars offers their number as
  // NumDoingWeeklyAchievements.
  for (const auto& [id, record] : _completed)
    if (record && id >= 6000000 && id < 7000000 && CoolTime(record->ExpireTime()) > 0) return;
  ReqStartWeeklyAchievements();
}

// Rounds to the nearest multiple of 5, but gives 1 where that would be 0: 12 becomes 10, 13
// becomes 15 and 2 becomes 1. The sum is made in 64 bits so that adding 2 cannot overflow.
int32_t TMBQuestContext::Make5Multiple(int32_t v) {
  const int64_t q = (int64_t{v} + 2) / 5;
  return q < 1 ? 1 : static_cast<int32_t>(5 * q);
}

// Counts running weekly achievements with time left; expired records still in the map do not
// count.
int32_t TMBQuestContext::GetNumNowDoingWeeklyQuests() const {
  int32_t n = 0;
  for (const auto& [id, record] : _nowDoing)
    if (record && id >= 6000000 && id < 7000000 && CoolTime(record->ExpireTime()) > 0) ++n;
  return n;
}

// Gathers the candidates by category, draws as many from each as the settings ask, gives each a
// target through MakeDetailWeekAchievement and sends the set as one request.
void TMBQuestContext::ReqStartWeeklyAchievements() {
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  const auto& weekly = TMBQuestWeeklyInfo::Instance();
  if (!collection || !weekly) return;
  // Each candidate with its weight: the file's weight is a count of chances, drawn from their sum rather
  // than spelt out one entry a chance, which a large weight would make without end.
  std::map<TMBQuestItem::Categories, std::vector<std::pair<int32_t, int64_t>>> candidates;
  for (const auto& [id, def] : collection->Quests()) {
    if (id < 6000000 || id >= 7000000) continue;
    auto& list = candidates[def->Category()];
    // A weight of 0 or less keeps an achievement out of the draw. The walk below relies on this,
    // since each entry then covers at least one chance.
    if (def->PickWeight() > 0) list.emplace_back(id, def->PickWeight());
  }
  _weeklyComponents.clear();
  for (const auto& [category, n] : weekly->PickCounts()) {
    auto it = candidates.find(category);
    if (n <= 0 || it == candidates.end()) continue;
    auto& list = it->second;
    // A candidate that yields no target is dropped, so the draw ends with the list.
    for (int32_t taken = 0; taken < n && !list.empty();) {
      // The sum is taken again for each draw because the list shrinks. With weights 3, 1 and 2 it
      // is 6: draws 0 to 2 pick the first, 3 the second, 4 and 5 the third. A draw of 4 becomes 1,
      // then 0, and stops at the third.
      int64_t chances = 0;
      for (const auto& [id, weight] : list) chances += weight;
      int64_t drawn = QuestRange(0, chances);
      auto pick = list.begin();
      while (drawn >= pick->second && std::next(pick) != list.end()) drawn -= (pick++)->second;
      const int32_t id = pick->first;
      std::optional<TMBWeeklyQuestComponentInfo> d = MakeDetailWeekAchievement(id);
      // Erased after its id is read and before the target is tested, so no achievement is taken
      // twice and a failed one is not tried again.
      list.erase(pick);
      if (!d) continue;
      _weeklyComponents.push_back(*d);
      ++taken;
    }
  }
  if (_requestedWeeklyAchievements) return;
  TMBNetwork* network = Network();
  if (!network) return;
  network->ReqStartQuestSet(_weeklyComponents);
  // Only a set that went out awaits its answer: one that did not must go at the next check.
  _requestedWeeklyAchievements = network->LastSendWentOut();
}

// Works out what an achievement asks for from its code and the player's level. WeeklyCounterKey
// knows the same codes, so a new code needs an entry in both places. An empty result makes the
// caller draw another candidate.
std::optional<TMBWeeklyQuestComponentInfo> TMBQuestContext::MakeDetailWeekAchievement(int32_t questId) const {
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  const TMBQuestItem* def = collection ? collection->Get(questId) : nullptr;
  if (!def) return std::nullopt;
  const int32_t L = QuestPlayerLevel();
  const float x = static_cast<float>(L);
  const std::string& code = def->Code();
  // The first value is the target, such as an item, cat kind or menu, or 0 where there is none.
  // The second is the amount to reach.
  auto info = [questId](int32_t lhs, int32_t rhs) {
    return TMBWeeklyQuestComponentInfo(questId, 0, lhs, rhs);
  };
  auto ceilOf = [](float v) { return QuestWhole(std::ceil(v)); };
  auto truncOf = [](float v) { return QuestWhole(std::trunc(v)); };
  if (code == "WA_Produce" || code == "WA_Sell") {
    const std::vector<int32_t> farms = QuestOwnedFarms();
    if (farms.empty()) return std::nullopt;
    const int32_t farm = farms[static_cast<size_t>(QuestRange(0, static_cast<int32_t>(farms.size())))];
    const auto products = QuestFarmProducts(farm, L);
    if (products.empty()) return std::nullopt;
    const TMBProductMetaData* p =
        products[static_cast<size_t>(QuestRange(0, static_cast<int32_t>(products.size())))];
    // The price is the divisor below, so a product without one cannot be given an amount.
    if (p->sellPrice <= 0) return std::nullopt;
    const float price = static_cast<float>(p->sellPrice);
    // The amount is sized by sale value, 200 to 500 per level. At level 10 and price 30 the bounds
    // are 67 and 167, which round to 65 and 165.
    return info(p->itemId,
                Make5Multiple(QuestRange(ceilOf(x * 200 / price), int64_t{ceilOf(x * 500 / price)} + 1)));
  }
  if (code == "WA_CatOrder" || code == "WA_CatMiniGame0" || code == "WA_CatMiniGame1") {
    std::vector<int32_t> kinds;
    TMBGameContextBinder* b = TMBGameContextBinder::Existing();
    if (TMBGlobalCatContainer* cats = b ? b->catContainer() : nullptr)
      for (const TMBCatPropertyPtr& cat : cats->CatProperties())
        if (cat && !cat->isStored) kinds.push_back(cat->catId);
    if (kinds.empty()) return std::nullopt;
    const int32_t kind = kinds[static_cast<size_t>(QuestRange(0, static_cast<int32_t>(kinds.size())))];
    // One to two times the level, both ends included: level 10 draws 10 to 20 and ends at 10, 15
    // or 20.
    return info(kind, Make5Multiple(QuestRange(L, 2 * int64_t{L} + 1)));
  }
  if (code == "WA_CatInteraction") return info(0, Make5Multiple(QuestRange(L, 2 * int64_t{L} + 1)));
  if (code == "WA_BistroOrder") {
    std::vector<int32_t> menus;
    for (const auto& menu : TMBMetaDataBinder::instance().bistroMenuMetaData().GetBistroMenuDataList())
      if (menu && menu->cash == 0) menus.push_back(menu->menuId);
    if (menus.empty()) return std::nullopt;
    const int32_t menu = menus[static_cast<size_t>(QuestRange(0, static_cast<int32_t>(menus.size())))];
    // From 10 to 20 orders whatever the level, and not rounded to fives.
    return info(menu, QuestRange(10, 21));
  }
  if (code == "WA_FriendCatHelp")
    return info(0, Make5Multiple(QuestRange(truncOf(x * 1.5f), int64_t{truncOf(x * 2.5f)} + 1)));
  // The farm comes from the item table, not from the player's own farms, since the help is given
  // in a friend's house. At level 10 the draw is 7 to 15, which rounds to 5, 10 or 15.
  if (code == "WA_FriendFurnitureHelp") {
    std::vector<int32_t> farms;
    for (const TMBItemMetaDataBase* item : world::Items().GetCollection(ITEM_TYPE_FARM))
      if (item) farms.push_back(item->itemId);
    if (farms.empty()) return std::nullopt;
    const int32_t farm = farms[static_cast<size_t>(QuestRange(0, static_cast<int32_t>(farms.size())))];
    return info(farm, Make5Multiple(QuestRange(truncOf(x * 0.75f), int64_t{truncOf(x * 1.5f)} + 1)));
  }
  // The upper bound is excluded, so this asks for 3, 4 or 5.
  if (code == "WA_ConsLogin") return info(0, QuestRange(3, 6));
  if (code == "WA_PigCatFeed") {
    if (!TMBGlobalPigCatContainer::PigCatStartCondition()) return std::nullopt;
    // One more is possible for every 15 levels begun: level 31 gives 1 to 3.
    return info(0, QuestRange(1, int64_t{ceilOf(x / 15)} + 1));
  }
  // From half the level, rounded up, to the level itself: level 9 draws 5 to 9 and ends at 5 or
  // 10.
  if (code == "WA_FriendPigCatFeed") return info(0, Make5Multiple(QuestRange(ceilOf(x / 2), int64_t{L} + 1)));
  return std::nullopt;
}

}  // namespace tmb
