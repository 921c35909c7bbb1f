#include "features/quests/achievement_badges.h"

#include <string>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/user_info.h"
#include "engine/scene_object.h"
#include "features/quests/achievement_window.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "ui/windows/full_screen_window.h"
#include "ui/windows/window_base.h"

namespace tmb {

namespace achievement_badges_detail {

TMBQuestContext* Context() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->QuestContext() : nullptr;
}

double CoolTime(double t) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->Network() ? b->Network()->GetCoolTime(t) : 0.0;
}

bool Seen(int64_t key) {
  return TMBGlobalUtil::SharedStringSet::Contains(TMBUIFSWindowQuestAchievement::SeenKey,
                                                  std::to_string(key));
}

// What the quests in progress of one kind hold: any not yet seen, any ready to claim, how many.
struct Scan {
  bool unseen = false, claimable = false;
  int32_t inProgress = 0;
};

// `category` < 0 takes every category.
Scan ScanNowDoing(TMBQuestCollection::Types type, int32_t category) {
  Scan s;
  TMBQuestContext* c = Context();
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  if (!c) return s;
  for (const auto& [id, q] : c->NowDoingDictionary()) {
    if (TMBQuestCollection::Type(id) != type) continue;
    const TMBQuestItem* def = collection ? collection->Get(id) : nullptr;
    if (type == TMBQuestCollection::Types::WeeklyAchievement) ++s.inProgress;
    if (!def || (category >= 0 && static_cast<int32_t>(def->Category()) != category)) continue;
    const int64_t qguid = c->FindQGuid(id);
    const int64_t key = type == TMBQuestCollection::Types::WeeklyAchievement ? qguid : id / 10 * 10;
    if (!Seen(key)) s.unseen = true;
    if (c->IsAllComponentsCompleted(qguid)) s.claimable = true;
  }
  return s;
}

// Whether the week's reward waits: nothing of the week in progress, some done, not yet received.
bool WeeklyRewardWaits(int32_t inProgress) {
  TMBQuestContext* c = Context();
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  if (!c || !u || inProgress != 0) return false;
  int32_t done = 0;
  for (const auto& [id, q] : c->CompletedDictionary())
    if (TMBQuestCollection::Type(id) == TMBQuestCollection::Types::WeeklyAchievement) ++done;
  return done > 0 && CoolTime(u->MyInfo.WeeklyQuestRewardExpireTime()) <= 0;
}

template <class C>
void SubscribeBadge(TMBGlobalEventRouter* router, C* self, bool on) {
  if (!router) return;
  TMBGlobalEventRouter& r = *router;
  auto reg = [on](auto& event, auto delegator) {
    if (on)
      event.Register(delegator);
    else
      event.UnRegister(delegator);
  };
  reg(r.evt_QuestStarted,
      typename std::remove_reference_t<decltype(r.evt_QuestStarted)>::Delegator(self, &C::OnStarted));
  reg(r.evt_QuestUpdateComponent,
      typename std::remove_reference_t<decltype(r.evt_QuestUpdateComponent)>::Delegator(self,
                                                                                        &C::OnComponent));
  reg(r.evt_QuestComplete,
      typename std::remove_reference_t<decltype(r.evt_QuestComplete)>::Delegator(self, &C::OnComplete));
  reg(r.evt_QuestTriggerRechecked,
      typename std::remove_reference_t<decltype(r.evt_QuestTriggerRechecked)>::Delegator(self,
                                                                                         &C::_updateBadge));
}

}  // namespace achievement_badges_detail

namespace abd = achievement_badges_detail;

void TMBShowBadgeObjects(const std::vector<engine::ObjectRef<engine::SceneObject>>& objects, bool on) {
  for (const auto& o : objects)
    if (o) o->SetActive(on);
}

// ---- the notification strip's icon ----

void TMBUINotifyIconItemAchievement::Awake() {
  router_ = GlobalRouter();
  Subscribe(true);
}

void TMBUINotifyIconItemAchievement::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) Subscribe(false);
  router_ = nullptr;
}

void TMBUINotifyIconItemAchievement::Subscribe(bool on) {
  abd::SubscribeBadge(router_, this, on);
  if (!router_) return;
  auto d = decltype(router_->evt_GlobalDialogDeactivated)::Delegator(
      this, &TMBUINotifyIconItemAchievement::OnDialogDeactivated);
  if (on)
    router_->evt_GlobalDialogDeactivated.Register(d);
  else
    router_->evt_GlobalDialogDeactivated.UnRegister(d);
}

void TMBUINotifyIconItemAchievement::OnDialogDeactivated(engine::SceneObject* window) {
  const auto* w = window ? window->GetComponent<TMBUIWindowBase>() : nullptr;
  if (w && w->Identifier() == "Achievement") _updateBadge();
}

void TMBUINotifyIconItemAchievement::_updateBadge() {
  const abd::Scan general = abd::ScanNowDoing(TMBQuestCollection::Types::Achievement, -1);
  const abd::Scan weekly = abd::ScanNowDoing(TMBQuestCollection::Types::WeeklyAchievement, -1);
  if (general.claimable || weekly.claimable || abd::WeeklyRewardWaits(weekly.inProgress)) {
    badgeRegion = "Quest_Complete";
    badgePulse = true;
  } else {
    badgeRegion = weekly.unseen ? "Quest_NewWeek" : general.unseen ? "Quest_New" : "";
    badgePulse = false;
  }
  if (engine::SceneObject* b = badge.get()) {
    b->SetActive(!badgeRegion.empty());
    if (!badgeRegion.empty()) b->set_name(badgeRegion);
  }
}

void TMBUINotifyIconItemAchievement::OnButtonClick() {
  if (TMBControllerFullScreenWindow* windows = TMBControllerFullScreenWindow::instance())
    windows->Open(TMBControllerFullScreenWindow::Types::Achievement);
}

// ---- the tabs' badges ----

void TMBUIAchievementTabBadge::Awake() {
  router_ = GlobalRouter();
  abd::SubscribeBadge(router_, this, true);
}

void TMBUIAchievementTabBadge::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) abd::SubscribeBadge(router_, this, false);
  router_ = nullptr;
}

void TMBUIAchievementTabBadge::_updateBadge() {
  const abd::Scan s = abd::ScanNowDoing(TMBQuestCollection::Types::Achievement, category);
  TMBShowBadgeObjects(news, !s.claimable && s.unseen);
  TMBShowBadgeObjects(completed, s.claimable);
}

void TMBUIWeeklyAchievementTabBadge::Awake() {
  router_ = GlobalRouter();
  abd::SubscribeBadge(router_, this, true);
}

void TMBUIWeeklyAchievementTabBadge::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) abd::SubscribeBadge(router_, this, false);
  router_ = nullptr;
}

void TMBUIWeeklyAchievementTabBadge::_updateBadge() {
  const abd::Scan s = abd::ScanNowDoing(TMBQuestCollection::Types::WeeklyAchievement, -1);
  const bool done = s.claimable || abd::WeeklyRewardWaits(s.inProgress);
  TMBShowBadgeObjects(news, !done && s.unseen);
  TMBShowBadgeObjects(completed, done);
}

}  // namespace tmb
