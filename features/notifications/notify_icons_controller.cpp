#include "features/notifications/notify_icons_controller.h"

#include <algorithm>
#include <string>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/house_records.h"
#include "data/state/pigcat_container.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "data/tables/small_tables.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "features/notifications/notify_icon_kinds.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_variables.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "ui/hud/notify_icons.h"
#include "world/furniture/seeds.h"

namespace tmb {

namespace {

using Types = TMBQuestCollection::Types;
using SharedSet = TMBGlobalUtil::SharedStringSet;

TMBQuestContext* StripQuests() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestContext() : nullptr;
}

const TMBQuestItem* StripEntry(int32_t questId) {
  const TMBQuestCollection* c = TMBQuestCollection::instance();
  return c ? c->Get(questId) : nullptr;
}

TMBGlobalCatContainer* StripCats() {
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  return ctx ? ctx->catContainer() : nullptr;
}

double StripCoolTime(double t) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->Network() ? b->Network()->GetCoolTime(t) : 0.0;
}

int32_t StripLevel() {
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  return u ? u->MyInfo.Level() : 0;
}

}  // namespace

void TMBControllerNotifyIconsList::Awake() {
  instance_ = this;
  TMBGlobalEventRouter* r = GlobalRouter();
  if (!r) return;
  using C = TMBControllerNotifyIconsList;
  subscriptions_.On(r->evt_SeedLoaded, this, &C::OnSeedLoaded)
      .On(r->evt_QuestListLoadingEnded, this, &C::OnQuestListLoadingEnded)
      .On(r->evt_QuestStarted, this, &C::OnQuestStarted)
      .On(r->evt_SeedOpened, this, &C::OnSeedOpened)
      .On(r->evt_PigCatStateChanged, this, &C::OnPigCatStateChanged)
      .On(r->evt_RegisterNotificationForDailyQuest, this, &C::OnRegisterDailyQuest)
      .On(r->evt_RegisterNotificationForCatQuest, this, &C::OnRegisterCatQuest)
      .On(r->evt_SceneLoadingAnimationFinished, this, &C::OnSceneLoadingAnimationFinished)
      .On(r->evt_FlagSet, this, &C::OnFlagSet)
      .On(r->evt_GameInfoLevelChanged, this, &C::OnLevelChanged);
}

void TMBControllerNotifyIconsList::OnDestroy() {
  subscriptions_.Clear();
  for (const auto& candidate : _seedItems) candidate->Destroy();
  _seedItems.clear();
}

void TMBControllerNotifyIconsList::Refresh() {
  if (TMBUINotifyIconsListLoader* list = listLoader.get()) list->Refresh();
}

void TMBControllerNotifyIconsList::Clear() {
  if (TMBUINotifyIconsListLoader* list = listLoader.get()) list->Clear();
}

void TMBControllerNotifyIconsList::Update() {
  const double now = runtime().time().time_double();
  if (now <= lastPoll_ + updateInterval) return;
  Poll();
  lastPoll_ = now;
}

void TMBControllerNotifyIconsList::Poll() {
  if (TMBQuestContext* c = StripQuests(); c && c->CheckQuestExpired()) RefreshQuests();
  if (TMBGlobalCatContainer* cats = StripCats()) {
    const auto& all = cats->CatProperties();
    if (std::any_of(all.begin(), all.end(),
                    [](const TMBCatPropertyPtr& p) { return p && p->IsMaxLevel(); })) {
      RefreshGroupConcert();
      Refresh();
    }
  }
  if (StripLevel() > 1) {
    RefreshGemFruit();
    Refresh();
  }
}

// ---- quests ----

void TMBControllerNotifyIconsList::RefreshQuests() {
  TMBUINotifyIconsListLoader* list = listLoader.get();
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBQuestVariables* variables = b ? b->QuestVariables() : nullptr;
  TMBQuestContext* c = StripQuests();
  if (!list || !c || !variables || !variables->UpdateGlobalVars()) return;
  list->RemoveAllType(TMBUINotifyIconItemQuest::Type);
  for (const auto& [id, record] : c->NowDoingDictionary()) {
    const TMBQuestItem* entry = StripEntry(id);
    if (!entry) continue;
    const bool show =
        entry->IsCatAssigned()
            ? SharedSet::Contains(TMBControllerQuest::CAT_QUEST_NEW_TAG_REMOVED, std::to_string(id))
            : entry->NotificationIcon() != TMBQuestItem::NotificationIconTypes::None;
    if (show) list->Add(std::make_shared<TMBUINotifyIconItemQuest>(id));
  }
  for (const auto& [id, record] : c->NowDoingTDictionary()) {
    MsgPtr<TimeQuest> daily = c->FindTimeQuestByQuestId(id);
    if (!daily || !StripEntry(daily->Questid())) continue;
    if (SharedSet::Contains(TMBControllerQuest::DAILY_QUEST_NEW_TAG_REMOVED,
                            std::to_string(daily->Questid())))
      list->Add(std::make_shared<TMBUINotifyIconItemDailyQuest>(daily->Questid()));
  }
  Refresh();
}

void TMBControllerNotifyIconsList::OnQuestStarted(const Quest* quest,
                                                  const std::vector<const QuestComponent*>&) {
  TMBUINotifyIconsListLoader* list = listLoader.get();
  const TMBQuestItem* entry = quest ? StripEntry(quest->Questid()) : nullptr;
  if (!list || !entry) return;
  const int32_t id = quest->Questid();
  if (entry->IsCatAssigned() &&
      !SharedSet::Contains(TMBControllerQuest::CAT_QUEST_NEW_TAG_REMOVED, std::to_string(id)))
    return;
  const Types type = TMBQuestCollection::Type(id);
  if (type != Types::Achievement && entry->NotificationIcon() != TMBQuestItem::NotificationIconTypes::None)
    list->Add(std::make_shared<TMBUINotifyIconItemQuest>(id));
  if (type == Types::Achievement && !list->ContainsType(TMBUINotifyIconItemAchievement::Type))
    list->Add(std::make_shared<TMBUINotifyIconItemAchievement>());
  Refresh();
}

void TMBControllerNotifyIconsList::OnRegisterDailyQuest(int64_t tqguid) {
  TMBUINotifyIconsListLoader* list = listLoader.get();
  TMBQuestContext* c = StripQuests();
  MsgPtr<TimeQuest> daily = c ? c->FindTimeQuestByTqguid(tqguid) : nullptr;
  if (!daily) {
    engine::Log::Warning("The notification strip knows no daily quest " + std::to_string(tqguid) +
                         " to register");
    return;
  }
  const int32_t id = daily->Questid();
  SharedSet::Add(TMBControllerQuest::DAILY_QUEST_NEW_TAG_REMOVED, std::to_string(id));
  if (!StripEntry(id)) {
    engine::Log::Warning("The daily quest " + std::to_string(id) + " has no definition; no icon for it");
    return;
  }
  if (list) list->Add(std::make_shared<TMBUINotifyIconItemDailyQuest>(id));
  Refresh();
}

void TMBControllerNotifyIconsList::OnRegisterCatQuest(int64_t qguid) {
  TMBUINotifyIconsListLoader* list = listLoader.get();
  TMBQuestContext* c = StripQuests();
  MsgPtr<Quest> quest = c ? c->FindQuestByQguid(qguid) : nullptr;
  if (!quest) {
    engine::Log::Warning("The notification strip knows no quest " + std::to_string(qguid) + " to register");
    return;
  }
  const int32_t id = quest->Questid();
  SharedSet::Add(TMBControllerQuest::CAT_QUEST_NEW_TAG_REMOVED, std::to_string(id));
  if (!StripEntry(id)) {
    engine::Log::Warning("The quest " + std::to_string(id) + " has no definition; no icon for it");
    return;
  }
  if (list) list->Add(std::make_shared<TMBUINotifyIconItemQuest>(id));
  Refresh();
}

void TMBControllerNotifyIconsList::RefreshAchievements() {
  TMBUINotifyIconsListLoader* list = listLoader.get();
  if (!list) return;
  list->RemoveAllType(TMBUINotifyIconItemAchievement::Type);
  TMBQuestContext* c = StripQuests();
  if (!c) return;
  for (const auto& [id, record] : c->NowDoingDictionary()) {
    const Types type = TMBQuestCollection::Type(id);
    if (type == Types::Achievement || type == Types::WeeklyAchievement) {
      list->Add(std::make_shared<TMBUINotifyIconItemAchievement>());
      return;
    }
  }
}

void TMBControllerNotifyIconsList::OnQuestListLoadingEnded() {
  RefreshAchievements();
  RefreshQuests();
  Refresh();
}

// ---- the other kinds ----

void TMBControllerNotifyIconsList::RefreshGroupConcert() {
  TMBUINotifyIconsListLoader* list = listLoader.get();
  if (!list) return;
  list->RemoveAllType(TMBUINotifyIconItemGroupConcert::Type);
  TMBGlobalCatContainer* cats = StripCats();
  if (cats && cats->GetMaxLevelCatCount() >= MinMaxLevelCatCount && cats->GetConcertAvailableCatCount() > 0)
    list->Add(std::make_shared<TMBUINotifyIconItemGroupConcert>());
}

void TMBControllerNotifyIconsList::RefreshGemFruit() {
  TMBUINotifyIconsListLoader* list = listLoader.get();
  if (!list) return;
  list->RemoveAllType(TMBUINotifyIconItemGemFruit::Type);
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalGemFruitContainer* fruits = b ? b->GemFruit() : nullptr;
  if (!fruits) return;
  if (const TMBGemFruitProperty* fruit = fruits->GetValidGemFruit()) {
    // A fruit still growing has no icon; a ripe one waits to be picked.
    if (StripCoolTime(fruit->coolTime) == 0) list->Add(std::make_shared<TMBUINotifyIconItemGemFruit>(true));
    return;
  }
  if (!fruits->DonShowCheckOption()) list->Add(std::make_shared<TMBUINotifyIconItemGemFruit>(false));
}

void TMBControllerNotifyIconsList::RefreshPigCat() {
  TMBUINotifyIconsListLoader* list = listLoader.get();
  if (!list) return;
  list->RemoveAllType(TMBUINotifyIconItemPigCat::Type);
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalPigCatContainer* pig = ctx ? ctx->pigcatContainer() : nullptr;
  if (!pig) return;
  const TMBPigCatState s = pig->State();
  if (s != TMBPigCatState::Unavailable && s != TMBPigCatState::Waiting)
    list->Add(std::make_shared<TMBUINotifyIconItemPigCat>());
}

void TMBControllerNotifyIconsList::RefreshStarterPack(int32_t level) {
  TMBUINotifyIconsListLoader* list = listLoader.get();
  if (!list) return;
  list->RemoveAllType(TMBUINotifyIconItemStarterPack::Type);
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  if (!u || u->MyInfo.FlagsAsSet().contains(StarterPackFlag)) return;
  const TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
  const TMBGlobalConstTableMetaData& constants = tables.constTableMetaData();
  int32_t min = constants.GetConstantInt("STARTER_PACK_BUY_MIN_LEVEL");
  int32_t max = constants.GetConstantInt("STARTER_PACK_BUY_MAX_LEVEL");
  if (min == TMBGlobalConstTableMetaData::NullInt) min = DefaultStarterPackMinLevel;
  if (max == TMBGlobalConstTableMetaData::NullInt) max = DefaultStarterPackMaxLevel;
  if (level < min || level > max) return;
  const engine::Platform platform = engine::Application::platform();
  TMBGlobalCatContainer* cats = StripCats();
  using BuyType = TMBCashShopData::BuyType;
  for (const auto& row : tables.cashShopMetaData().Data()) {
    if (!row || row->cat_id == 0) continue;
    const bool sold = (row->buy_type == BuyType::android && platform == engine::Platform::kAndroid) ||
                      (row->buy_type == BuyType::ios && platform == engine::Platform::kIPhone);
    if (!sold) continue;
    const int32_t catId = row->cat_id;
    if (cats && cats->GetCatProperty([catId](const TMBCatProperty& p) { return p.catId == catId; })) continue;
    // One icon whatever the number of rows: they share the identifier.
    list->Add(std::make_shared<TMBUINotifyIconItemStarterPack>());
  }
}

void TMBControllerNotifyIconsList::RefreshSeeds() {
  for (const auto& candidate : _seedItems) candidate->Destroy();
  _seedItems.clear();
  if (seedsKnown_) {
    for (TMBSeed* seed : TMBControllerSeed::TreeSeeds()) {
      const TMBSeedPropertyPtr& p = seed->property();
      if (!p || p->level < 1 || StripCoolTime(p->coolTimeEnd) != 0) continue;
      _seedItems.push_back(std::make_shared<TMBUINotifyIconItemSeed>(p));
    }
    // Unseen seeds first, and full-grown ones before the others.
    std::stable_sort(_seedItems.begin(), _seedItems.end(), [](const auto& a, const auto& b) {
      const bool aFull = a->SeedProperty()->level == TMBSeed::MAX_SEED_LEVEL;
      const bool bFull = b->SeedProperty()->level == TMBSeed::MAX_SEED_LEVEL;
      return std::make_pair(!a->IsNew(), !aFull) < std::make_pair(!b->IsNew(), !bFull);
    });
  }
  TMBUINotifyIconsListLoader* list = listLoader.get();
  if (!list) return;
  list->RemoveAllType(TMBUINotifyIconItemSeed::Type);
  if (!_seedItems.empty()) list->Add(_seedItems.front());
}

// ---- events ----

void TMBControllerNotifyIconsList::OnSeedLoaded(TMBSeed*) {
  seedsKnown_ = true;
  RefreshSeeds();
  Refresh();
}

void TMBControllerNotifyIconsList::OnSeedOpened(int64_t, TMBCatProperty*, TMBSeedProperty*) {
  RefreshSeeds();
  Refresh();
}

void TMBControllerNotifyIconsList::OnPigCatStateChanged(TMBPigCatState) {
  RefreshPigCat();
  Refresh();
}

void TMBControllerNotifyIconsList::OnSceneLoadingAnimationFinished() {
  RefreshSeeds();
  RefreshAchievements();
  RefreshQuests();
  RefreshPigCat();
  RefreshStarterPack(StripLevel());
  Refresh();
}

void TMBControllerNotifyIconsList::OnFlagSet(int32_t flag) {
  if (flag != StarterPackFlag) return;
  RefreshStarterPack(StripLevel());
  Refresh();
}

void TMBControllerNotifyIconsList::OnLevelChanged(int32_t level) {
  RefreshStarterPack(level);
  Refresh();
}

}  // namespace tmb
