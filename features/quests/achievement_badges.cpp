/*
 * Scans the player's running quests to light badges on the achievement tabs and to raise a toast
 * when an achievement nears its goal. Quest events reach the badges through the global router, and
 * a badge update repeats the whole scan rather than keeping counts. The toast judges one quest
 * component at a time: it works out progress, fills in its labels, fades in, waits, then fades out
 * from Update. The handlers work only between Awake, which takes the router and subscribes, and
 * OnDestroy, which lets both go.
 */
#include "features/quests/achievement_badges.h"

#include <algorithm>
#include <climits>
#include <string>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "data/state/user_info.h"
#include "engine/base/text.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "features/quests/achievement_window.h"
#include "features/quests/quest_collection.h"
#include "features/quests/quest_context.h"
#include "features/quests/quest_controller.h"
#include "features/quests/quest_variables.h"
#include "features/quests/quest_view_parts.h"
#include "features/quests/shortcut.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/window_base.h"

namespace tmb {

using engine::SceneObject;

namespace achievement_badges_detail {

using namespace quest_view_parts;

bool Seen(int64_t key) {
  return TMBGlobalUtil::SharedStringSet::Contains(TMBUIFSWindowQuestAchievement::SeenKey,
                                                  std::to_string(key));
}

template <class C>
void SubscribeBadge(TMBGlobalEventRouter* router, C* self, TMBSubscriptions& held) {
  // With no router nothing is subscribed, so the badge gets no updates from quest events.
  if (!router) return;
  TMBGlobalEventRouter& r = *router;
  held.On(r.evt_QuestStarted, self, &C::OnStarted)
      .On(r.evt_QuestUpdateComponent, self, &C::OnComponent)
      .On(r.evt_QuestComplete, self, &C::OnComplete)
      .On(r.evt_QuestTriggerRechecked, self, &C::_updateBadge);
}

}  // namespace achievement_badges_detail

namespace abd = achievement_badges_detail;

// A negative category takes in all categories. Without a quest context the result stays empty,
// which reads as nothing unseen and nothing to claim.
TMBAchievementScan TMBScanAchievements(bool weekly, int32_t category) {
  TMBAchievementScan s;
  TMBQuestContext* c = abd::Context();
  const TMBQuestCollection* collection = TMBQuestCollection::instance();
  if (!c) return s;
  const auto type =
      weekly ? TMBQuestCollection::Types::WeeklyAchievement : TMBQuestCollection::Types::Achievement;
  for (const auto& [id, q] : c->NowDoingDictionary()) {
    if (TMBQuestCollection::Type(id) != type) continue;
    const TMBQuestItem* def = collection ? collection->Get(id) : nullptr;
    // Counted before the definition and category checks, so a weekly quest without a definition
    // still counts as running and holds back the weekly reward.
    if (weekly) ++s.inProgress;
    if (!def || (category >= 0 && static_cast<int32_t>(def->Category()) != category)) continue;
    const int64_t qguid = c->FindQGuid(id);
    // Weekly quests are remembered per quest instance, by guid. Others share one key per group of
    // ten ids: 1231 and 1234 both give 1230, so seeing one step of a group marks its other steps
    // as seen.
    const int64_t key = weekly ? qguid : id / 10 * 10;
    if (!abd::Seen(key)) s.unseen = true;
    if (c->IsAllComponentsCompleted(qguid)) s.claimable = true;
  }
  return s;
}

// True when no weekly quest is running, at least one is completed, and the cool time left on the
// weekly reward is zero or less. The caller passes the running count from its own scan, which
// saves a second pass.
bool TMBWeeklyRewardWaits(int32_t inProgress) {
  TMBQuestContext* c = abd::Context();
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  if (!c || !u || inProgress != 0) return false;
  int32_t done = 0;
  for (const auto& [id, q] : c->CompletedDictionary())
    if (TMBQuestCollection::Type(id) == TMBQuestCollection::Types::WeeklyAchievement) ++done;
  return done > 0 && abd::CoolTime(u->MyInfo.WeeklyQuestRewardExpireTime()) <= 0;
}

void TMBShowBadgeObjects(const std::vector<engine::ObjectRef<engine::SceneObject>>& objects, bool on) {
  for (const auto& o : objects)
    if (o) o->SetActive(on);
}

// ---- the tabs' badges ----

void TMBUIAchievementTabBadge::Awake() {
  router_ = GlobalRouter();
  abd::SubscribeBadge(router_, this, subscriptions_);
}

void TMBUIAchievementTabBadge::OnDestroy() {
  subscriptions_.Clear();
  router_ = nullptr;
}

void TMBUIAchievementTabBadge::_updateBadge() {
  const TMBAchievementScan s = TMBScanAchievements(false, category);
  // Something to claim outranks something new, so the two sets of objects are never switched on
  // together.
  TMBShowBadgeObjects(news, !s.claimable && s.unseen);
  TMBShowBadgeObjects(completed, s.claimable);
}

void TMBUIWeeklyAchievementTabBadge::Awake() {
  router_ = GlobalRouter();
  abd::SubscribeBadge(router_, this, subscriptions_);
}

void TMBUIWeeklyAchievementTabBadge::OnDestroy() {
  subscriptions_.Clear();
  router_ = nullptr;
}

void TMBUIWeeklyAchievementTabBadge::_updateBadge() {
  const TMBAchievementScan s = TMBScanAchievements(true, -1);
  // The weekly tab also counts as done when no single quest can be claimed but the reward for the
  // finished set is waiting.
  const bool done = s.claimable || TMBWeeklyRewardWaits(s.inProgress);
  TMBShowBadgeObjects(news, !done && s.unseen);
  TMBShowBadgeObjects(completed, done);
}

// ---- the toast ----

void TMBUIAchievementNotification::Awake() {
  if (SceneObject* t = target.get()) t->SetActive(false);
  router_ = GlobalRouter();
  Subscribe(true);
}

void TMBUIAchievementNotification::OnDestroy() {
  // Must run before the router is dropped, because Subscribe does nothing without one.
  if (!TMBGlobalBinder::IsShuttingDown()) Subscribe(false);
  router_ = nullptr;
}

void TMBUIAchievementNotification::Subscribe(bool on) {
  if (!router_) return;
  TMBGlobalEventRouter& r = *router_;
  // Clearing first keeps a repeated Subscribe(true) from registering the handlers twice.
  subscriptions_.Clear();
  if (!on) return;
  using N = TMBUIAchievementNotification;
  subscriptions_.On(r.evt_QuestComponents, this, &N::OnQuestComponents);
  subscriptions_.On(r.evt_QuestUpdateComponent, this, &N::OnQuestUpdateComponent);
  subscriptions_.On(r.evt_SceneLoadingAnimationFinished, this, &N::OnSceneLoadingAnimationFinished);
}

bool TMBUIAchievementNotification::Showing() const {
  const SceneObject* t = target.get();
  return t && t->active_self();
}

void TMBUIAchievementNotification::OnQuestComponents(const std::vector<const QuestComponent*>& components) {
  for (const QuestComponent* c : components) OnQuestUpdateComponent(c);
}

void TMBUIAchievementNotification::OnQuestUpdateComponent(const QuestComponent* component) {
  // Updates that arrive before the scene has finished loading are dropped, not queued for later.
  if (!_sceneLoadingFinished || !component) return;
  TMBQuestContext* c = abd::Context();
  const TMBQuestCollection* quests = TMBQuestCollection::instance();
  if (!c || !quests) return;
  const int32_t questId = c->FindQuestId(component->Qguid());
  if (!c->IsNowDoing(questId)) return;
  // Defaults for a quest whose progress can't be read: 0 of 1 is too low to raise a toast.
  _currentProgress = 0;
  _progressMax = 1;
  const TMBQuestItem* def = quests->Get(questId);
  if (TMBQuestCollection::Type(questId) != TMBQuestCollection::Types::Achievement || !def ||
      def->Components().empty() || !def->Components().front())
    return;
  const TMBQuestComponent* first = def->Components().front().get();
  const TMBQuestConditionElement* e = first->Condition() ? first->Condition()->GetFirstElement() : nullptr;
  if (!e) return;
  int32_t target = 0;
  if (const std::optional<std::string>& a2 = e->Arg2()) {
    const std::optional<int32_t> parsed = base::ParseWhole<int32_t>(*a2);
    // A goal that isn't a whole number can't be measured, so the update is ignored. A missing goal
    // stays 0 and is turned away further down.
    if (!parsed) return;
    target = *parsed;
  }
  const bool done = component->Complete() == "Y";
  int32_t value = 0;
  // A component with local variables carries its own count in Arg1. Otherwise the count is read
  // from the global variable named by the condition's first argument.
  if (!first->LocalVariables().empty()) {
    value = component->Arg1();
    _currentProgress = done ? target : component->Arg1();
    _progressMax = target;
  } else {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    TMBQuestVariables* vars = b ? b->QuestVariables() : nullptr;
    // INT32_MIN marks a value that couldn't be read. It keeps the ratio far below the threshold,
    // so no toast appears.
    value = vars && e->Arg1() ? vars->GetGlobal(*e->Arg1()) : INT32_MIN;
    if (done || value >= target) {
      _currentProgress = target;
      _progressMax = target;
    } else if (value != INT32_MIN) {
      _currentProgress = value;
      _progressMax = target;
    }
  }
  // A target below one is met before anything is done: there is nothing to come near, so no toast
  // (and no ratio of a zero or negative goal, which would pass for one within reach).
  if (_progressMax < 1) return;
  const float ratio = static_cast<float>(value) / static_cast<float>(_progressMax);
  // With a goal of 10, a value of 8 gives 0.8 and shows the toast, 7 gives 0.7 and doesn't, and 12
  // gives 1.2 and doesn't either.
  if (ratio >= 0.8f && ratio <= 1.0f) {
    // Fill in before opening: if a toast is already up, _open returns at once and the visible one
    // simply takes the new texts, keeping its old hide time.
    _set(*def);
    _open();
  }
}

void TMBUIAchievementNotification::_set(const TMBQuestItem& definition) {
  if (TMBKilnUIHudGraphic* t = title.get()) t->SetText(TMBControllerQuest::ReplaceTitle(definition.Title()));
  if (TMBKilnUIHudGraphic* l = progressLabel.get())
    l->SetText(std::to_string(_currentProgress) + "/" + std::to_string(_progressMax));
  if (TMBKilnUIHudGraphic* g = progressBar.get()) {
    const float ratio =
        _progressMax < 1
            ? 0.0f
            : std::clamp(static_cast<float>(_currentProgress) / static_cast<float>(_progressMax), 0.0f, 1.0f);
    // The gauge runs between its two widths: 8 of 10 adds 80% of the difference to the minimum.
    g->SetWidth(gaugeWidthMin + (gaugeWidthMax - gaugeWidthMin) * ratio);
  }
  // Group id, last digit dropped (1234 becomes 1230), kept for the click on the toast.
  _questGid = definition.Id() / 10 * 10;
}

void TMBUIAchievementNotification::_open() {
  SceneObject* t = target.get();
  if (!t || t->active_self()) return;
  const TMBGlobalUserInfo* u = GlobalUserInfo();
  // Missing user info counts as the player's own scene. In a friend's scene the toast moves to
  // another position and its content can't be pressed.
  const bool mine = !u || u->IsMyScene();
  if (TMBKilnUINavigation* nav = navigation.get())
    if (SceneObject* content = contentButton.get()) nav->SetInteractable(content, mine);
  if (SceneObject* root = rootTransform.get())
    root->transform().set_local_position(mine ? myPosition : friendsPosition);
  // Opacity is zeroed before the object is activated, so the toast doesn't flash at its previous
  // opacity.
  opacity_ = 0;
  ApplyOpacity();
  t->SetActive(true);
  // The notification icons give way while the toast is up; OnCloseAnimationFinished brings them
  // back.
  if (router_) router_->evt_ShowNotificationIcons.Fire(false);
  FadeTo(1, _enterDuration);
  hide_ = true;
  hideAt_ = engine::Time::Current().time() + showDuration;
}

void TMBUIAchievementNotification::FadeTo(float targetOpacity, float seconds) {
  fading_ = true;
  // Starts from the current opacity, so closing halfway through the fade-in doesn't jump.
  fadeFrom_ = opacity_;
  fadeTo_ = targetOpacity;
  fadeT_ = 0;
  fadeSeconds_ = seconds;
}

void TMBUIAchievementNotification::ApplyOpacity() {
  if (TMBKilnUINavigation* nav = navigation.get()) nav->SetOpacity(opacity_);
}

void TMBUIAchievementNotification::Update() {
  engine::Time& time = engine::Time::Current();
  if (hide_ && time.time() >= hideAt_) {
    hide_ = false;
    OnClickClose();
  }
  if (!fading_) return;
  // The end is handled on the Update after the last step, once the final clamped opacity has been
  // applied. Checking here also keeps a zero duration from reaching the division below.
  if (fadeT_ >= fadeSeconds_) {
    fading_ = false;
    // Only a fade to zero is a close; the end of a fade-in leaves the toast up until its hide
    // time.
    if (fadeTo_ == 0) OnCloseAnimationFinished();
    return;
  }
  fadeT_ += time.unscaled_delta_time();
  opacity_ = fadeFrom_ + (fadeTo_ - fadeFrom_) * std::clamp(fadeT_ / fadeSeconds_, 0.0f, 1.0f);
  ApplyOpacity();
}

void TMBUIAchievementNotification::OnClickClose() {
  if (!Showing()) return;
  // Cancels the timed hide, so an early click isn't followed by a second close that restarts the
  // fade.
  hide_ = false;
  FadeTo(0, _exitDuration);
}

void TMBUIAchievementNotification::OnCloseAnimationFinished() {
  if (router_) router_->evt_ShowNotificationIcons.Fire(true);
  if (SceneObject* t = target.get()) t->SetActive(false);
}

void TMBUIAchievementNotification::OnClickContent() {
  // The achievement shortcut opens the window on the group's row and points at it.
  if (TMBUIShortCut* shortcut = TMBUIShortCut::instance())
    shortcut->Execute(TMBShortCut::Types::Achievement, std::to_string(_questGid));
}

}  // namespace tmb
