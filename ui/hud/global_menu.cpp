/*
 * Connects the HUD's buttons, folding menu, layouts and badges through the global event router. A
 * button fires its type as an event, and the menu and the option controller subscribe to that
 * event instead of knowing the button. The menu moves its items in a routine, while the auto-hide
 * component steps its own movement in Update; both run on unscaled time. Badge checks read the
 * data containers and find their buttons in a static table indexed by type. Subscriptions are made
 * in Awake, so a component that wakes without a router stays unsubscribed.
 */
#include "ui/hud/global_menu.h"

#include <algorithm>
#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/settings.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"

namespace tmb {

namespace {

bool IsMyScene() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* u = b ? b->UserInfo() : nullptr;
  // Without user info the scene counts as the player's own, which is also the layout the switcher
  // then shows.
  return !u || u->IsMyScene();
}

// Adds a CanvasGroup where the object has none, so only a null object gives null.
engine::ui::CanvasGroup* GroupOf(engine::SceneObject* o) {
  if (!o) return nullptr;
  auto* g = o->GetComponent<engine::ui::CanvasGroup>();
  return g ? g : o->AddComponent<engine::ui::CanvasGroup>();
}

}  // namespace

// ---- buttons ----

std::array<engine::ObjectRef<TMBUIGlobalMenuButton>, TMBUIGlobalMenuButton::kTypeCount>&
TMBUIGlobalMenuButton::_instances() {
  static std::array<engine::ObjectRef<TMBUIGlobalMenuButton>, kTypeCount> all;
  return all;
}

void TMBUIGlobalMenuButton::Awake() {
  const auto i = static_cast<size_t>(type);
  // The type doubles as the table index. A value out of range is not registered, and a second
  // button of the same type replaces the first.
  if (i < kTypeCount) _instances()[i] = this;
}

TMBUIGlobalMenuButton* TMBUIGlobalMenuButton::Get(Types type) {
  const auto i = static_cast<size_t>(type);
  return i < kTypeCount ? _instances()[i].get() : nullptr;
}

void TMBUIGlobalMenuButton::Click() {
  TMBGlobalEventRouter* r = GlobalRouter();
  if (!r) return;
  r->evt_SkyTouched.Fire();
  r->evt_GlobalMenuButtonClick.Fire(type);
}

// ---- the unfolding menu ----

void TMBUIGlobalMenu::Awake() {
  // A null item still adds an empty entry, which keeps fades_[i] paired with items[i].
  for (auto& item : items) fades_.push_back(GroupOf(item.get()));
  router_ = GlobalRouter();
  if (!router_) return;
  subscriptions_.On(router_->evt_CollapseAllGlobalMenu, this, &TMBUIGlobalMenu::Evt_CollapseAll);
  subscriptions_.On(router_->evt_GlobalMenuButtonClick, this, &TMBUIGlobalMenu::Evt_ButtonClick);
  subscriptions_.On(router_->evt_WindowOpened, this, &TMBUIGlobalMenu::Evt_WindowOpened);
}

void TMBUIGlobalMenu::OnDestroy() {
  // The explicit unsubscribe is skipped once the global binder is gone.
  if (!router_ || !TMBGlobalBinder::Existing()) return;
  subscriptions_.Clear();
}

void TMBUIGlobalMenu::Start() {
  ResetMenu();
}

void TMBUIGlobalMenu::OnDisable() {
  // A hidden menu always comes back folded.
  StopAnimation();
  // The routine has to be stopped first, or it could go on writing positions and alphas over the
  // reset ones.
  ResetMenu();
}

// Sets only the flag and the two buttons, of which one shows at a time; moving the items is left
// to ResetMenu or Animate.
void TMBUIGlobalMenu::SetExpandedState(bool value) {
  expanded_ = value;
  if (expandButton) expandButton->SetActive(!value);
  if (collapseButton) collapseButton->SetActive(value);
}

// Jumps straight to the state that folding ends in: every item at the origin, transparent and
// inactive.
void TMBUIGlobalMenu::ResetMenu() {
  SetExpandedState(false);
  for (size_t i = 0; i < items.size(); ++i) {
    engine::SceneObject* item = items[i].get();
    if (!item) continue;
    item->transform().set_local_position({0, 0, 0});
    if (i < fades_.size() && fades_[i]) fades_[i]->set_alpha(0);
    item->SetActive(false);
  }
}

void TMBUIGlobalMenu::Expand() {
  if (expanded_ || !is_active_and_enabled()) return;
  if (router_) {
    router_->evt_SkyTouched.Fire();
    // This menu subscribes to the same event, so it is fired while expanded_ is still false: a
    // Collapse reached that way returns at once. Fired after the state change, it could fold the
    // menu that is just opening.
    router_->evt_CollapseAllGlobalMenu.Fire();
  }
  SetExpandedState(true);
  // Items must be active before the routine starts, or the unfolding would not be seen.
  for (auto& item : items)
    if (item) item->SetActive(Offered(item.get()));
  StartAnimation();
}

// The items stay active while they fold; Animate switches them off after its last step.
void TMBUIGlobalMenu::Collapse() {
  if (!expanded_ || !is_active_and_enabled()) return;
  SetExpandedState(false);
  StartAnimation();
}

void TMBUIGlobalMenu::StopAnimation() {
  if (animation_) StopRoutine(animation_);
  animation_ = {};
}

// Stops the running routine first, so two of them do not write to the same items. The new one
// starts from the current positions and alphas, so reversing halfway causes no jump.
void TMBUIGlobalMenu::StartAnimation() {
  StopAnimation();
  animation_ = StartRoutine(Animate(expanded_));
}

// An item without a button component counts as offered, and so does a null one, which therefore
// takes a place in the column.
bool TMBUIGlobalMenu::Offered(const engine::SceneObject* item) {
  const auto* button = item ? item->GetComponent<TMBUIGlobalMenuButton>() : nullptr;
  return !button || button->offered;
}

engine::Routine TMBUIGlobalMenu::Animate(bool unfolding) {
  std::vector<engine::Vector3> from;
  std::vector<float> alpha;
  // Each offered button's place in the column: the withheld ones leave no gap.
  std::vector<float> place;
  float next = 1;
  for (size_t i = 0; i < items.size(); ++i) {
    from.push_back(items[i] ? items[i]->transform().local_position() : engine::Vector3{});
    alpha.push_back(i < fades_.size() && fades_[i] ? fades_[i]->alpha() : 0);
    // With three items and the second withheld the places are 1, 0 and 2, so the third unfolds to
    // twice relativePosition and the withheld one stays at the origin.
    place.push_back(Offered(items[i].get()) ? next++ : 0);
  }
  // Captures by reference, which holds across the waits because these locals live in the routine's
  // own frame.
  auto target = [&](size_t i) { return unfolding ? relativePosition * place[i] : engine::Vector3{0, 0, 0}; };
  float elapsed = 0;
  while (elapsed < duration) {
    // Unscaled time keeps the menu moving while game time is slowed or stopped.
    elapsed += runtime().time().unscaled_delta_time();
    const float t = std::clamp(duration > 0 ? elapsed / duration : 1.0f, 0.0f, 1.0f);
    // Unfolding starts fast and folding starts slowly: at t = 0.5, f is 1 - 0.25 = 0.75 when
    // unfolding and 0.25 when folding.
    const float f = std::clamp(unfolding ? 1 - (1 - t) * (1 - t) : t * t, 0.0f, 1.0f);
    for (size_t i = 0; i < items.size(); ++i) {
      if (!items[i]) continue;
      items[i]->transform().set_local_position(from[i] + (target(i) - from[i]) * f);
      if (i < fades_.size() && fades_[i])
        fades_[i]->set_alpha(alpha[i] + ((unfolding ? 1.0f : 0.0f) - alpha[i]) * f);
    }
    co_await engine::WaitNextFrame{};
  }
  // Writes the exact end state, and does all the work when duration is zero or less, since the
  // loop above is then never entered.
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    items[i]->transform().set_local_position(target(i));
    if (i < fades_.size() && fades_[i]) fades_[i]->set_alpha(unfolding ? 1 : 0);
    items[i]->SetActive(unfolding && Offered(items[i].get()));
  }
  // The routine is ending, so the handle is cleared and StopAnimation finds nothing to stop.
  animation_ = {};
}

// ---- layout switch ----

void TMBUIGlobalSwitcher::Awake() {
  router_ = GlobalRouter();
  if (router_) subscriptions_.On(router_->evt_SceneLoadingEnded, this, &TMBUIGlobalSwitcher::Switch);
}

void TMBUIGlobalSwitcher::OnDestroy() {
  if (router_ && TMBGlobalBinder::Existing()) subscriptions_.Clear();
}

// Runs again after each scene load, because the answer depends on whose scene was loaded. The two
// layouts get opposite states.
void TMBUIGlobalSwitcher::Switch() {
  const bool mine = IsMyScene();
  if (me) me->SetActive(mine);
  if (friend_) friend_->SetActive(!mine);
}

// ---- auto-hide ----

void TMBUIGlobalUIDisappear::Awake() {
  group_ = GroupOf(object_ptr());
  router_ = GlobalRouter();
  if (!router_) return;
  subscriptions_.On(router_->evt_OverviewEnter, this, &TMBUIGlobalUIDisappear::Disappear);
  subscriptions_.On(router_->evt_IdleEnter, this, &TMBUIGlobalUIDisappear::Disappear);
  subscriptions_.On(router_->evt_OverviewExit, this, &TMBUIGlobalUIDisappear::Appear);
  subscriptions_.On(router_->evt_IdleExit, this, &TMBUIGlobalUIDisappear::Appear);
}

void TMBUIGlobalUIDisappear::OnDestroy() {
  if (!router_ || !TMBGlobalBinder::Existing()) return;
  subscriptions_.Clear();
}

float TMBUIGlobalUIDisappear::Alpha() const {
  return group_ ? group_->alpha() : 1;
}

void TMBUIGlobalUIDisappear::Disappear() {
  Begin(targetPosition, 0, disappearDuration);
}

void TMBUIGlobalUIDisappear::Appear() {
  Begin(sourcePosition, 1, appearDuration);
}

// Starts from the current position and alpha, so an Appear that interrupts a Disappear carries on
// from where the UI is.
void TMBUIGlobalUIDisappear::Begin(engine::Vector3 position, float alpha, float seconds) {
  from_ = transform().local_position();
  fromAlpha_ = Alpha();
  to_ = position;
  toAlpha_ = alpha;
  startedAt_ = runtime().time().unscaled_time();
  duration_ = seconds;
  animating_ = true;
  // Called at once, so a duration of zero reaches the target without waiting for Update.
  // animating_ must be set before this, since Step clears it at the end.
  Step();
}

void TMBUIGlobalUIDisappear::Update() {
  if (animating_) Step();
}

void TMBUIGlobalUIDisappear::Step() {
  const float now = runtime().time().unscaled_time();
  const float t = duration_ > 0 ? std::clamp((now - startedAt_) / duration_, 0.0f, 1.0f) : 1.0f;
  // Position runs ahead of alpha, which follows t evenly: at t = 0.5 the sine is about 0.707, s
  // about 0.293 and f about 0.914, so the move is nine tenths done while the fade is half done.
  const float s = 1 - std::sin(t * 1.5707963f);
  const float f = std::clamp(1 - s * s, 0.0f, 1.0f);
  transform().set_local_position(from_ + (to_ - from_) * f);
  if (group_) group_->set_alpha(fromAlpha_ + (toAlpha_ - fromAlpha_) * t);
  // The step that reaches t = 1 has already written the target, so Update can stop stepping.
  animating_ = t < 1;
}

// ---- option buttons ----

std::string& TMBControllerUIOption::ForumAddress() {
  // Returned by reference, so assigning to it changes what later event clicks open.
  static std::string address = "https://cafe.naver.com/zurove";
  return address;
}

void TMBControllerUIOption::Awake() {
  _router = GlobalRouter();
  if (_router)
    subscriptions_.On(_router->evt_GlobalMenuButtonClick, this,
                      &TMBControllerUIOption::Evt_GlobalMenuButtonClick);
}

void TMBControllerUIOption::OnDestroy() {
  if (_router && TMBGlobalBinder::Existing()) subscriptions_.Clear();
}

// The event carries clicks of every button type; types other than these three have no effect here.
void TMBControllerUIOption::Evt_GlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type) {
  using T = TMBUIGlobalMenuButton_Types;
  if (type == T::Event) OnClickEventAndNotify();
  if (type == T::Camera) OnClickCamera();
  if (type == T::Option) OnClickOption();
}

void TMBControllerUIOption::OnClickEventAndNotify() {
  engine::Application::OpenUrl(ForumAddress());
}

void TMBControllerUIOption::OnClickCamera() {
  if (_router) _router->evt_NotifyPopupShow.Fire("@GlobalPopupTitle", "@NotImplementedYet", nullptr, true);
}

void TMBControllerUIOption::OnClickOption() {
  if (_router) _router->evt_OptionBtnClicked.Fire();
}

// ---- badges ----

void TMBControllerUINewBadge::Awake() {
  _router = GlobalRouter();
  if (!_router) return;
  // All four events lead to the same full check, so the result does not depend on which one fired.
  subscriptions_.On(_router->evt_SceneLoadingEnded, this, &TMBControllerUINewBadge::CheckNewBadges);
  subscriptions_.On(_router->evt_UnreadMailCountUpdated, this, &TMBControllerUINewBadge::CheckNewBadges);
  subscriptions_.On(_router->evt_UnReadCommentCountUpdated, this, &TMBControllerUINewBadge::CheckNewBadges);
  subscriptions_.On(_router->evt_GiftListChanged, this, &TMBControllerUINewBadge::CheckNewBadges);
}

void TMBControllerUINewBadge::OnDestroy() {
  if (!_router || !TMBGlobalBinder::Existing()) return;
  subscriptions_.Clear();
}

void TMBControllerUINewBadge::EnableNewBadge(engine::SceneObject* target, bool bEnable) {
  if (!target) return;
  // Matches direct children by name; a target without such a child is left as it is.
  for (engine::SceneObject* c : target->children())
    if (c->name() == NewBadge) c->SetActive(bEnable);
}

void TMBControllerUINewBadge::CheckNewBadges() {
  // The checks of events and presents have nothing to mark.
  InitBadgeCheck();
  // These three checks can only raise newBadgeExist, and the expand button's check reads it, so
  // that one has to come last.
  NewMailCheck();
  NewCatBornCheck();
  NewVisitorBookCheck();
  NewBadgeExpandButtonCheck();
}

void TMBControllerUINewBadge::NewMailCheck() {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  TMBGlobalMailContainer* mail = c ? c->mailContainer() : nullptr;
  // One count is enough: no unread mail, no unread notice and one unopened gift still mark the
  // button. A missing container counts as no news and turns the badge off.
  const bool news = mail && (mail->UnreadMailCount() >= 1 || mail->UnreadNoticeCount() >= 1 ||
                             mail->UnOpenedGiftCount() >= 1);
  // Raised even when no Mail button is registered, so the expand button can still show the news.
  if (news) newBadgeExist = true;
  if (auto* b = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Mail))
    EnableNewBadge(b->object_ptr(), news);
}

void TMBControllerUINewBadge::NewCatBornCheck() {
  // Marks no button of its own and only raises the shared flag. HasGame is tested before the
  // settings are read.
  if (newCat && engine::Settings::HasGame() && engine::Settings::Game().HasKey("USERID"))
    newBadgeExist = true;
}

void TMBControllerUINewBadge::NewVisitorBookCheck() {
  TMBGameContextBinder* c = TMBGameContextBinder::Existing();
  TMBGlobalVisitorBookContainer* book = c ? c->visitorBookContainer() : nullptr;
  const bool news = book && book->UnReadNewCommentCount() >= 1;
  if (news) newBadgeExist = true;
  if (auto* b = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Guest))
    EnableNewBadge(b->object_ptr(), news);
}

void TMBControllerUINewBadge::NewBadgeExpandButtonCheck() {
  TMBUIBinder* ui = TMBUIBinder::Existing();
  // One badge stands for all the checks, so news on a button inside the folded menu still shows
  // outside it.
  if (ui) EnableNewBadge(ui->myBottomExpandButton.get(), newBadgeExist);
}

}  // namespace tmb
