/*
 * Gives each kind of notification icon its place in the row, its picture, its badge and the action
 * behind a press. A constructor fixes the type, identifier and sort key, and the kinds that react
 * to game events finish by calling Listen. Showing an icon draws the picture and then the badge;
 * later events rerun the badge step from current game state or set DeleteMe. Handlers may run
 * while no row is attached, so the drawing code checks Row() first. Presses leave through router
 * events, except for achievements, which open a window, and the starter pack, which queues a
 * popup.
 */
#include "features/notifications/notify_icon_kinds.h"

#include <algorithm>
#include <utility>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_records.h"
#include "data/state/pigcat_container.h"
#include "engine/scene_object.h"
#include "features/quests/achievement_badges.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_view_windows.h"
#include "features/rewards/popup_event.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/window_base.h"
#include "world/furniture/seeds.h"

namespace tmb {

namespace {

using Badge = TMBUINotifyIconItemLoader::QuestBadge;

TMBQuestContext* NotifyQuests() {
  // Null when there is no binder, so callers must check the result before use.
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestContext() : nullptr;
}

TMBGlobalEventRouter* NotifyRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

// Seconds until server time t; 0 once it has passed.
double NotifyCoolTime(double t) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  // Without a binder or network the answer is 0, the same as for a time already passed; callers
  // can't tell the two apart.
  return b && b->Network() ? b->Network()->GetCoolTime(t) : 0.0;
}

const TMBQuestItem* NotifyEntry(int32_t questId) {
  const TMBQuestCollection* c = TMBQuestCollection::instance();
  return c ? c->Get(questId) : nullptr;
}

// The quest icon's picture for each `NotificationIconTypes` value; `None` keeps the row's own.
struct QuestPicture {
  const char* atlas;
  const char* region;
};
// The entry's position is the numeric value of the enum, so entries must keep the enum's order.
// There are nine, for values 0 to 8; _applyIcon leaves the picture alone for anything beyond.
constexpr QuestPicture kQuestPictures[] = {
    {"TMB_GlobalTop2", "Icon_Cat_N0001_normal"}, {"TMB_GlobalTop2", "Quest_Btn01_normal"},
    {"TMB_GlobalTop2", "Quest_Btn03_normal"},    {"TMB_GlobalTop2", "Quest_Btn04_normal"},
    {"TMB_GlobalTop2", "Quest_Btn02_normal"},    {"TMB_GlobalTop2", "Quest_Btn05_normal"},
    {"TMB_GlobalTop2", "Quest_Btn06_normal"},    {"TMB_GlobalTop3", "Quest_Pumpkin_normal"},
    {"TMB_GlobalTop3", "Quest_Blue_normal"},
};

}  // namespace

// ---- the shared shape ----

TMBUINotifyIconItemKind::~TMBUINotifyIconItemKind() = default;

// Subscribe is virtual and reaches a kind's override only once that kind's own constructor is
// running; called from the base constructor it would land on the empty version. The guard keeps a
// second call from registering the handlers twice. Without a router nothing is registered, and a
// later call can still do it.
void TMBUINotifyIconItemKind::Listen() {
  if (!subscriptions_.empty()) return;
  if (TMBGlobalEventRouter* r = NotifyRouter()) Subscribe(*r, subscriptions_);
}

// The handlers are bound to this object, so they must be gone before it is.
void TMBUINotifyIconItemKind::Destroy() {
  subscriptions_.Clear();
}

void TMBUINotifyIconItemKind::OnShow(TMBUINotifyIconItemLoader* row) {
  TMBUINotifyIconItemBase::OnShow(row);
  // Checked only after the base call, since the steps below need the row given to this item.
  if (!Row()) return;
  _applyIcon();
  _updateBadge();
}

// Position of the quest among those in progress, sorted by server id. With quest 7 under id 30,
// quest 9 under 10 and quest 4 under 20, the order is 9, 4, 7, so quest 7 gets rank 2. A quest
// that isn't found gets 0, the same as the first one.
int32_t TMBNotifyQuestRank(int32_t questId) {
  TMBQuestContext* c = NotifyQuests();
  if (!c) return 0;
  std::vector<std::pair<int64_t, int32_t>> doing;
  for (const auto& [id, record] : c->NowDoingDictionary())
    if (MsgPtr<Quest> q = c->FindQuestByQuestId(id)) doing.emplace_back(q->Qguid(), id);
  // Pairs compare by their first member, so the server id decides and the quest id only breaks
  // ties.
  std::sort(doing.begin(), doing.end());
  for (size_t i = 0; i < doing.size(); ++i)
    if (doing[i].second == questId) return static_cast<int32_t>(i);
  return 0;
}

// ---- achievement ----

TMBUINotifyIconItemAchievement::TMBUINotifyIconItemAchievement() {
  TypeId = Type;
  Identifier = DefaultIdentifier;
  SortKey = 0;
  Listen();
}

void TMBUINotifyIconItemAchievement::Subscribe(TMBGlobalEventRouter& r, TMBSubscriptions& to) {
  using C = TMBUINotifyIconItemAchievement;
  to.On(r.evt_QuestStarted, this, &C::OnStarted);
  to.On(r.evt_QuestUpdateComponent, this, &C::OnComponent);
  to.On(r.evt_QuestComplete, this, &C::OnComplete);
  to.On(r.evt_QuestTriggerRechecked, this, &C::OnRechecked);
  to.On(r.evt_GlobalDialogDeactivated, this, &C::OnDialogDeactivated);
}

void TMBUINotifyIconItemAchievement::_applyIcon() {
  if (TMBUINotifyIconItemLoader* row = Row()) row->SetIcon("TMB_GlobalTop2", "Quest_Btn_Achieve_normal");
}

void TMBUINotifyIconItemAchievement::OnDialogDeactivated(engine::SceneObject* window) {
  const auto* w = window ? window->GetComponent<TMBUIWindowBase>() : nullptr;
  // The event reports whichever dialog went away; only the achievement window leads to a new scan
  // here.
  if (w && w->Identifier() == "Achievement") _updateBadge();
}

// One badge stands for both lists, by priority: something to claim in either list or a waiting
// weekly reward, then an unseen weekly entry, then an unseen general one, else no badge. Only the
// first case starts the pulse.
void TMBUINotifyIconItemAchievement::_updateBadge() {
  TMBUINotifyIconItemLoader* row = Row();
  if (!row) return;
  const TMBAchievementScan general = TMBScanAchievements(false, -1);
  const TMBAchievementScan weekly = TMBScanAchievements(true, -1);
  engine::SceneObject* badge = row->badgeObject();
  const char* region = nullptr;
  if (general.claimable || weekly.claimable || TMBWeeklyRewardWaits(weekly.inProgress)) {
    if (badge) badge->SetActive(true);
    row->SetBadge("Quest_Complete");
    row->BadgeEffectOn(0);
    return;
  }
  region = weekly.unseen ? "Quest_NewWeek" : general.unseen ? "Quest_New" : nullptr;
  if (badge) badge->SetActive(region != nullptr);
  // A pulse once started runs on under the new badge.
  if (region) row->SetBadge(region);
}

void TMBUINotifyIconItemAchievement::OnButtonClick() {
  if (TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance())
    windows->Open(TMBControllerFullScreenWindow::Types::Achievement);
}

// ---- seed ----

TMBUINotifyIconItemSeed::TMBUINotifyIconItemSeed(std::shared_ptr<TMBSeedProperty> seed)
    : seed_(std::move(seed)) {
  TypeId = Type;
  // The seed's server id tells several seed icons apart; a null seed falls back to "0".
  Identifier = std::to_string(seed_ ? seed_->sguid : 0);
  SortKey = 0;
  Listen();
}

void TMBUINotifyIconItemSeed::Subscribe(TMBGlobalEventRouter& r, TMBSubscriptions& to) {
  to.On(r.evt_SeedTouched, this, &TMBUINotifyIconItemSeed::OnSeedTouched);
}

void TMBUINotifyIconItemSeed::_applyIcon() {
  if (TMBUINotifyIconItemLoader* row = Row()) row->SetIcon("TMB_GlobalTop3", "Quest_Fruit_normal");
}

void TMBUINotifyIconItemSeed::_updateBadge() {
  TMBUINotifyIconItemLoader* row = Row();
  if (!row) return;
  if (engine::SceneObject* badge = row->badgeObject()) badge->SetActive(true);
  // Picks between the two lasting badges, harvest at the top level and water below it. The new
  // mark hides both until the seed is touched.
  const bool harvest = seed_ && seed_->level == TMBSeed::MAX_SEED_LEVEL;
  row->SetBadge(_isNew() ? "Quest_New" : harvest ? "Quest_Fruit_Harvest" : "Quest_Fruit_Water");
}

// Doesn't clear the new mark itself: the event fired here comes back to OnSeedTouched, which does.
// If no seed on the tree has this id, the press does nothing.
void TMBUINotifyIconItemSeed::OnButtonClick() {
  TMBGlobalEventRouter* r = NotifyRouter();
  if (!r || !seed_) return;
  // As if the player had touched it on the tree.
  for (TMBSeed* s : TMBControllerSeed::TreeSeeds())
    if (s->property() && s->property()->sguid == seed_->sguid) r->evt_SeedTouched.Fire(s);
}

void TMBUINotifyIconItemSeed::OnSeedTouched(TMBSeed* seed) {
  // The event comes for every touched seed, so others are filtered out by id. Once the new mark is
  // gone, further touches change nothing here.
  if (!seed || !seed->property() || !seed_ || seed->property()->sguid != seed_->sguid || !_isNew()) return;
  _deleteNew();
  _updateBadge();
}

// ---- starter pack ----

TMBUINotifyIconItemStarterPack::TMBUINotifyIconItemStarterPack() {
  TypeId = Type;
  Identifier = "StarterPack";
  // Sort keys from here on are spaced 100000000 apart by kind, which leaves room for an offset
  // inside a kind. This kind has no handlers, so it doesn't call Listen.
  SortKey = 200000000;
}

void TMBUINotifyIconItemStarterPack::_applyIcon() {
  if (TMBUINotifyIconItemLoader* row = Row()) row->SetIcon("TMB_GlobalTop2", "Quest_Starter_normal");
}

void TMBUINotifyIconItemStarterPack::OnButtonClick() {
  if (TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance)
    queue->AddEvent(TMBPopupEvent(TMBPopupEvent_Type::StarterPackWindow, {}));
}

// ---- daily quest ----

TMBUINotifyIconItemDailyQuest::TMBUINotifyIconItemDailyQuest(int32_t questId) : questId_(questId) {
  // The same type string as the ordinary quest icon; the identifier, the quest id, is what
  // separates the two kinds' icons.
  TypeId = Type;
  Identifier = std::to_string(questId);
  SortKey = 300000000;
  Listen();
}

void TMBUINotifyIconItemDailyQuest::Subscribe(TMBGlobalEventRouter& r, TMBSubscriptions& to) {
  using C = TMBUINotifyIconItemDailyQuest;
  to.On(r.evt_TimeQuestComplete, this, &C::OnTimeQuestComplete);
  to.On(r.evt_InventoryUpdated, this, &C::OnInventoryUpdated);
}

void TMBUINotifyIconItemDailyQuest::_applyIcon() {
  if (TMBUINotifyIconItemLoader* row = Row()) row->SetIcon("TMB_GlobalTop2", "Icon_Cat_N0001_normal");
}

void TMBUINotifyIconItemDailyQuest::_updateBadge() {
  TMBUINotifyIconItemLoader* row = Row();
  if (!row) return;
  TMBQuestContext* c = NotifyQuests();
  row->SetQuestBadge(c && c->IsTimeQuestCompleted(questId_) ? Badge::Complete : Badge::None);
}

void TMBUINotifyIconItemDailyQuest::OnButtonClick() {
  if (_isNew()) {
    _deleteNew();
    _updateBadge();
  }
  if (TMBGlobalEventRouter* r = NotifyRouter()) r->evt_QuestSelect.Fire(questId_);
}

void TMBUINotifyIconItemDailyQuest::OnTimeQuestComplete(const TimeQuest* quest) {
  // Only flags the icon; it is not destroyed inside its own handler.
  if (quest && quest->Questid() == questId_) DeleteMe = true;
}

// ---- quest ----

TMBUINotifyIconItemQuest::TMBUINotifyIconItemQuest(int32_t questId) : questId_(questId) {
  TypeId = Type;
  Identifier = std::to_string(questId);
  TMBQuestContext* c = NotifyQuests();
  // Worked out once, so the place doesn't follow later changes in the quest list. Rank 2 gives
  // 400000002, after the daily quests and before the pig cat at 500000000. A quest not in progress
  // gets 400000000, level with rank 0.
  SortKey = 400000000 + (c && c->IsNowDoing(questId) ? TMBNotifyQuestRank(questId) : 0);
  Listen();
}

std::string TMBUINotifyIconItemQuest::ProgressKey(int32_t questId, int32_t completed) {
  return std::to_string(questId) + "-" + std::to_string(completed);
}

void TMBUINotifyIconItemQuest::Subscribe(TMBGlobalEventRouter& r, TMBSubscriptions& to) {
  using C = TMBUINotifyIconItemQuest;
  to.On(r.evt_QuestComponents, this, &C::OnComponents);
  to.On(r.evt_QuestUpdateComponent, this, &C::OnUpdateComponent);
  to.On(r.evt_QuestComplete, this, &C::OnComplete);
  to.On(r.evt_QuestUpdate, this, &C::OnUpdate);
  to.On(r.evt_QuestBadgeUpdate, this, &C::OnBadgeUpdate);
}

void TMBUINotifyIconItemQuest::_applyIcon() {
  TMBUINotifyIconItemLoader* row = Row();
  const TMBQuestItem* entry = NotifyEntry(questId_);
  if (!row || !entry) return;
  const auto picture = static_cast<size_t>(entry->NotificationIcon());
  // The cast to an unsigned type turns a negative value into a huge one, so this single check
  // covers both ends of the table.
  if (picture < std::size(kQuestPictures))
    row->SetIcon(kQuestPictures[picture].atlas, kQuestPictures[picture].region);
}

void TMBUINotifyIconItemQuest::_updateBadge() {
  if (!Row()) return;
  // Only the ordinary quests carry a badge; the others keep the reset row's, none.
  if (TMBQuestCollection::Type(questId_) == TMBQuestCollection::Types::Normal) _updateBadgeNormal();
}

// Badge by priority: complete, then progress not yet seen, then new, then none. Each of the first
// two returns, so a lower one can't overwrite it.
void TMBUINotifyIconItemQuest::_updateBadgeNormal() {
  TMBUINotifyIconItemLoader* row = Row();
  TMBQuestContext* c = NotifyQuests();
  if (!row || !c) return;
  const int64_t qguid = c->FindQGuid(questId_);
  const int32_t n = c->NumCompletedComponents(qguid);
  if (c->IsAllComponentsCompleted(qguid)) {
    row->SetQuestBadge(Badge::Complete);
    return;
  }
  // The count is part of the key, so having seen "12-2" doesn't hide the badge for "12-3": each
  // further completed step shows once more.
  const std::string key = ProgressKey(questId_, n);
  if (n >= 1 && !TMBGlobalUtil::SharedStringSet::Contains(ProgressRemovedKey, key)) {
    // The player is looking at that progress already.
    if (TMBUIQuestViewDescLoader* desc = TMBUIQuestViewDescLoader::instance();
        desc && desc->object().active_in_hierarchy()) {
      // Records the progress as seen and leaves the badge as it is. The next update with the same
      // count finds the key and goes on to the new-or-none choice below.
      TMBGlobalUtil::SharedStringSet::Add(ProgressRemovedKey, key);
    } else {
      row->SetQuestBadge(Badge::Progress);
    }
    return;
  }
  const TMBQuestItem* entry = NotifyEntry(questId_);
  // A quest with a cat assigned doesn't get the new badge, even while its new mark is still set.
  const bool catAssigned = entry && entry->IsCatAssigned();
  row->SetQuestBadge(!catAssigned && _isNew() ? Badge::New : Badge::None);
}

void TMBUINotifyIconItemQuest::OnButtonClick() {
  if (TMBUINotifyIconItemLoader* row = Row()) row->BadgeEffectOff();
  if (_isNew()) {
    _deleteNew();
    _updateBadge();
  }
  TMBQuestContext* c = NotifyQuests();
  const int32_t n = c ? c->NumCompletedComponents(c->FindQGuid(questId_)) : 0;
  if (n > 0) {
    // The key must be stored before the badge update, which would otherwise find this progress
    // unseen and show the badge again.
    TMBGlobalUtil::SharedStringSet::Add(ProgressRemovedKey, ProgressKey(questId_, n));
    _updateBadge();
  }
  if (TMBGlobalEventRouter* r = NotifyRouter()) r->evt_QuestSelect.Fire(questId_);
}

void TMBUINotifyIconItemQuest::OnUpdateComponent(const QuestComponent* component) {
  // Runs before the filter below, so a component of another quest also refreshes this badge; only
  // the pulse is kept to the icon's own quest.
  _updateBadge();
  TMBQuestContext* c = NotifyQuests();
  TMBUINotifyIconItemLoader* row = Row();
  if (!component || !c || !row) return;
  const int64_t qguid = c->FindQGuid(questId_);
  if (component->Qguid() != qguid) return;
  MsgPtr<Quest> quest = c->FindQuestByQguid(qguid);
  // Zero when the expiry time has passed, and also when the quest isn't found.
  const double wait = quest ? NotifyCoolTime(quest->ExpireTime()) : 0;
  const int32_t n = c->NumCompletedComponents(qguid);
  // All steps done and no time left gives effect 0. Two of three steps done, or all done with 40
  // seconds left, gives effect 3. With no step done and no wait, the current effect stays as it
  // is.
  if (c->IsAllComponentsCompleted(qguid) && wait == 0)
    row->BadgeEffectOn(0);
  else if (n > 0 || wait > 0)
    row->BadgeEffectOn(3);
}

void TMBUINotifyIconItemQuest::OnComplete(const Quest* quest) {
  if (quest && quest->Questid() == questId_) DeleteMe = true;
}

// ---- pig cat ----

TMBUINotifyIconItemPigCat::TMBUINotifyIconItemPigCat() {
  TypeId = Type;
  // This kind carries no identifier at all, unlike the others, which set a string.
  Identifier.reset();
  SortKey = 500000000;
}

void TMBUINotifyIconItemPigCat::_applyIcon() {
  if (TMBUINotifyIconItemLoader* row = Row()) row->SetIcon("TMB_GlobalTop2", "Pig_normal");
}

void TMBUINotifyIconItemPigCat::_updateBadge() {
  TMBUINotifyIconItemLoader* row = Row();
  if (!row) return;
  TMBGameContextBinder* ctx = TMBGameContextBinder::Existing();
  TMBGlobalPigCatContainer* pig = ctx ? ctx->pigcatContainer() : nullptr;
  // A missing context or container counts as not finished, which hides the badge.
  const bool finished = pig && pig->State() == TMBPigCatState::Finished;
  if (engine::SceneObject* badge = row->badgeObject()) badge->SetActive(finished);
  if (finished) row->SetBadge("Quest_Complete");
}

void TMBUINotifyIconItemPigCat::OnButtonClick() {
  if (TMBGlobalEventRouter* r = NotifyRouter()) r->evt_PigCatOpenUI.Fire();
}

// ---- group concert ----

TMBUINotifyIconItemGroupConcert::TMBUINotifyIconItemGroupConcert() {
  TypeId = Type;
  Identifier = "GroupConcert";
  SortKey = 600000000;
}

void TMBUINotifyIconItemGroupConcert::_applyIcon() {
  if (TMBUINotifyIconItemLoader* row = Row()) row->SetIcon("TMB_GlobalTop3", "Quest_Concert_normal");
}

void TMBUINotifyIconItemGroupConcert::OnButtonClick() {
  if (TMBGlobalEventRouter* r = NotifyRouter()) r->evt_ConcertGroupIconClicked.Fire();
}

// ---- gem fruit ----

TMBUINotifyIconItemGemFruit::TMBUINotifyIconItemGemFruit(bool withBadge) : withBadge_(withBadge) {
  TypeId = Type;
  Identifier = "GemFruit";
  SortKey = 700000000;
}

void TMBUINotifyIconItemGemFruit::_applyIcon() {
  if (TMBUINotifyIconItemLoader* row = Row()) row->SetIcon("TMB_GlobalTop3", "Quest_Fruit2_normal");
}

void TMBUINotifyIconItemGemFruit::_updateBadge() {
  TMBUINotifyIconItemLoader* row = Row();
  if (!row) return;
  // The flag comes from the constructor and nothing in this class changes it, so a different badge
  // state takes a new item.
  if (engine::SceneObject* badge = row->badgeObject()) badge->SetActive(withBadge_);
  if (withBadge_) row->SetBadge("Quest_Complete");
}

void TMBUINotifyIconItemGemFruit::OnButtonClick() {
  if (TMBGlobalEventRouter* r = NotifyRouter()) r->evt_GemFruitBadgeClicked.Fire();
}

}  // namespace tmb
