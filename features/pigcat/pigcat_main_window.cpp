// The pig cat's main window: the wait, the reward gauge, the speech bubble, the products' list and the
// show after a feeding.

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/friend_property.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/records.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/media/animation.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "enums/common.tmb.h"
#include "features/pigcat/pigcat_controller.h"
#include "features/pigcat/pigcat_tree.h"
#include "features/pigcat/pigcat_window_parts.h"
#include "features/pigcat/pigcat_windows.h"
#include "features/rewards/reward_controller.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "ui/hud/reward_effect.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/object_pool.h"
#include "world/house/factory.h"

namespace tmb {

using namespace pigcat_win::names;

// Writes a feeding's new money total into the player's state. An empty optional means there is
// nothing to write, so callers can pass a total that has already been taken without checking it
// first.
void pigcat_ui::LandFeedMoney(std::optional<int32_t> money) {
  if (money) TMBGlobalFactory::ApplyRewardState({{"money", *money}});
}

// ---- TMBUIPigCatUI ----

TMBUIPigCatUI::TMBUIPigCatUI() {
  // Both constructors register the same two message names, so a handler added here has to be added
  // to the copy constructor as well.
  _identifier = "PigCat";
  AnswerMessage("OnClickClose", &TMBUIPigCatUI::OnClickClose);
  AnswerMessage("OnClickComplete", &TMBUIPigCatUI::OnClickComplete);
}

// Takes only the controller reference and the update interval from the source. The widgets and the
// built_ flag are left behind on purpose: a copied flag would make Build return early and leave
// the copy without parts of its own.
TMBUIPigCatUI::TMBUIPigCatUI(const TMBUIPigCatUI& o)
    : engine::ComponentOf<TMBUIPigCatUI, TMBUIWindowBase>(o),
      pigcatCtrl(o.pigcatCtrl),
      updateInterval(o.updateInterval) {
  AnswerMessage("OnClickClose", &TMBUIPigCatUI::OnClickClose);
  AnswerMessage("OnClickComplete", &TMBUIPigCatUI::OnClickComplete);
}

// Gives the gauge one of two widths, never one in between. The full width is used when a fifth of
// the reward, rounded up, differs from the reward itself. A reward of 100 compares 20 with 100 and
// is full; a reward of 1 compares 1 with 1 and a reward of 0 compares 0 with 0, so both stay at
// _rewardGaugeMin.
float TMBUIPigCatUI::GaugeWidth(int32_t reward) {
  const int32_t min = static_cast<int32_t>(std::ceil(static_cast<double>(reward) * 0.2));
  const float f = min != reward ? 1.0f : 0.0f;
  return _rewardGaugeMin + (_rewardGaugeMax - _rewardGaugeMin) * f;
}

// Creates the window's parts in code and keeps references to those that change later. The flag
// makes a second call harmless; without it each button would get its listener twice.
void TMBUIPigCatUI::Build() {
  if (built_) return;
  built_ = true;
  SceneObject* root = &object();
  pw::Frame(root, {640, 900});
  // The remaining time stands in its own block, which shows only while the visit runs.
  SceneObject* block = &pw::Part(root, "RemainTime", {0, 380}, {320, 44})->object();
  TimeLabel = pw::Label(block, "TimeLabel", {0, 0}, {300, 40});
  remainTimeObj = block;
  RewardLabel = pw::Label(root, "RewardLabel", {0, 320}, {400, 40}, 28);
  RewardBellMinLabel = pw::Label(root, "RewardBellMinLabel", {-230, 270}, {120, 30}, 20);
  RewardBellMaxLabel = pw::Label(root, "RewardBellMaxLabel", {230, 270}, {120, 30}, 20);
  rewardBellGauge = pw::Picture(root, "RewardBellGauge", {-214, 240}, {_rewardGaugeMin, 20});
  // With the pivot on the left edge, the width that OnEnable sets later stretches the gauge to the
  // right only, and its left end stays in place.
  ui::RectTransform::Of(rewardBellGauge->object())->set_pivot({0, 0.5f});
  rewardBellGaugeIcon = pw::Picture(&rewardBellGauge->object(), "RewardBellGaugeIcon", {0, 12}, {30, 30});
  ui::RectTransform* bubble = pw::Part(root, "SpeechBubble", {120, 200}, {320, 70});
  SpeeachBubbleGO = pw::Obj(bubble);
  ui::RectTransform* layer = pw::Part(&bubble->object(), "AnimationLayer", {0, 0}, {320, 70});
  pw::Label(&layer->object(), "Text", {0, 0}, {300, 60}, 22)->set_rich_text(true);
  ui::RectTransform* listRect = pw::Part(root, "ComponentList", {0, -100}, {620, 520});
  // A list component already on the object is kept; a new one is added only where none is found,
  // so the object does not end up with two.
  componentList = listRect->object().GetComponent<TMBUIPigCatList>();
  if (!componentList) componentList = listRect->object().AddComponent<TMBUIPigCatList>();
  completeEffectParent = pw::Obj(pw::Part(root, "CompleteEffect", {0, 0}, {640, 900}));
  completeButton = pw::Press(root, "Complete", {0, -400}, {220, 70});
  pw::Label(&completeButton->object(), "Caption", {0, 0}, {200, 60}, 26)
      ->set_text(TMBLocalization::Get("@PigCatUIComplete"));
  closeButton = pw::CloseButton(*this, {290, 420});
  // The listener holds an object reference instead of a bare this and resolves it on each press,
  // so a press that finds the window gone does nothing.
  engine::ObjectRef<TMBUIPigCatUI> self(this);
  completeButton->on_click().AddListener([self] {
    if (TMBUIPigCatUI* me = self.get()) me->OnClickComplete();
  });
  // The friend's view has no reward to collect.
  if (!state::OwnSceneShown()) pw::Show(&completeButton->object(), false);
}

// The order matters: Subscribe gives up without a router, and the parts are built before the first
// event can reach a handler that uses them.
void TMBUIPigCatUI::Awake() {
  _router = GlobalRouter();
  Build();
  Subscribe();
}

// The subscriptions last from Awake to OnDestroy, not just while the window is shown. A disabled
// window therefore still gets these events, which is why Refresh, StartShow and the own feeding
// handler test whether it is active.
void TMBUIPigCatUI::Subscribe() {
  if (!_router) return;
  TMBGlobalEventRouter& r = *_router;
  using W = TMBUIPigCatUI;
  subscriptions_.On(r.evt_AllWindowsClose, this, &W::OnClickClose)
      .On(r.evt_PigCatStateChanged, this, &W::OnPigCatStateChanged)
      .On(r.evt_PigCatComponentListChanged, this, &W::OnPigCatComponentListChanged)
      .On(r.evt_PigCatFriendComponentListChanged, this, &W::OnPigCatFriendComponentListChanged)
      .On(r.evt_PigCatFeedSucceeded, this, &W::OnPigCatFeedSucceeded)
      .On(r.evt_PigCatFriendFeedSucceeded, this, &W::OnPigCatFriendFeedSucceeded)
      .On(r.evt_PigCatCompleted, this, &W::OnPigCatCompleted);
}

void TMBUIPigCatUI::OnEnable() {
  TMBUIWindowBase::OnEnable();
  // Marks that the opening has been announced and still has to be taken back. OnClickClose and
  // OnDisable both look at the flag and clear it, so one opening is closed off once.
  shown_ = true;
  showsStarted_ = 0;
  TMBKilnUI::BeginModal(&object(), object().GetComponent<ui::Canvas>());
  pw::Show(completeEffectParent.get(), false);
  if (_router) _router->evt_ShowGlobalBottomButtons.Fire(false);
  pw::FocusOnTagged("PigCat", TMBControllerCamera::FocusTypes::PigCat);
  // Fills the list and the time block before the texts below are set. The remaining code copes
  // with a missing container by falling back to the default speech and a reward of 0.
  Refresh();
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  if (state::OwnSceneShown())
    SetSpeechText(TMBLocalization::Get(pig && pig->CompletePercentage() >= 1 ? "@PigCatUIFeedComplete"
                                                                             : "@PigCatUIDefault"));
  else
    SetSpeechText(TMBLocalization::Get("@PigCatUIFriendDefault"));
  if (RewardLabel) {
    const int32_t b = pig ? pig->RewardBellMax : 0;
    // The lower reward is a fifth of the full one, rounded up: 101 gives 20.2 and is shown as 21.
    // GaugeWidth repeats this sum, so the two must be changed together.
    const int32_t min = static_cast<int32_t>(std::ceil(static_cast<double>(b) * 0.2));
    RewardLabel->set_text(TMBLocalizedFormat("@PigCatBellCountFormat", b));
    if (RewardBellMinLabel) RewardBellMinLabel->set_text(TMBLocalizedFormat("@RewardBellCountFormat", min));
    if (RewardBellMaxLabel) RewardBellMaxLabel->set_text(TMBLocalizedFormat("@RewardBellCountFormat", b));
    const float width = GaugeWidth(b);
    if (ui::Image* g = rewardBellGauge.get()) {
      ui::RectTransform* r = ui::RectTransform::Of(g->object());
      r->set_size_delta({width, r->size_delta().y});
    }
    if (ui::Image* icon = rewardBellGaugeIcon.get()) icon->transform().set_local_position({width - 8, 12, 0});
  }
  // The button can be pressed only in the player's own scene and only once the visit is finished.
  // A visit that finishes while the window is open is handled by OnPigCatStateChanged.
  if (ui::Button* c = completeButton.get())
    c->set_interactable(state::OwnSceneShown() && pig && pig->LocalState() == TMBPigCatState::Finished);
  if (_router) {
    // Fired last, so that listeners find the window already filled.
    _router->evt_GlobalDialogActivated.Fire(&object());
    _router->evt_PigCatUIOpened.Fire(true);
  }
}

void TMBUIPigCatUI::OnDisable() {
  TMBKilnUI::EndModal(&object());
  TMBUIWindowBase::OnDisable();
  // The show is stopped before its money is landed. A stopped show can no longer pass the total to
  // a coin, so it is written here; if the coin has already taken it, showMoney_ is empty and
  // nothing is written twice.
  if (show_.IsRunning()) StopRoutine(show_);
  if (!TMBGlobalBinder::IsShuttingDown()) LandShowMoney();
  // A closing timer left running could otherwise close the window after it has been opened again.
  StopRoutine("CloseLater");
  // A window closed other than by its close button still hands the bottom buttons back.
  if (shown_ && !TMBGlobalBinder::IsShuttingDown()) pw::Announce(_router, &object(), false);
  shown_ = false;
}

void TMBUIPigCatUI::OnDestroy() {
  subscriptions_.Clear();
  TMBUIWindowBase::OnDestroy();
}

// The announcement goes out before the base class closes the window, and clearing shown_ keeps the
// OnDisable that follows from sending it a second time. A window that is no longer active ignores
// the call, so the close button, evt_AllWindowsClose and the timer may all end up here.
void TMBUIPigCatUI::OnClickClose() {
  if (!_active) return;
  if (shown_ && !TMBGlobalBinder::IsShuttingDown()) pw::Announce(_router, &object(), false);
  shown_ = false;
  TMBUIWindowBase::OnClickClose();
  pw::RollBackCamera();
}

// Redraws the product list and the time block for the scene on screen: the player's own visit, or
// that of the friend being visited. It does nothing while the window is inactive, so events may
// call it at any time.
void TMBUIPigCatUI::Refresh() {
  if (!object().active_in_hierarchy()) return;
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  TMBUIPigCatList* list = componentList.get();
  if (!pig || !list) return;
  TMBPigCatState state = pig->LocalState();
  if (state::OwnSceneShown()) {
    list->UpdateList(pig->CurrentQuest.ComponentEntries.empty() ? nullptr
                                                                : &pig->CurrentQuest.ComponentEntries);
  } else {
    TMBFriendPigCatInfo* info = pig->CurrentVisitInfo();
    // In a friend's scene the friend's state replaces the player's own, and a friend without visit
    // data counts as Unavailable, which hides the time block.
    state = info ? info->State : TMBPigCatState::Unavailable;
    if (info && info->ComponentEntries) {
      list->UpdateList(&*info->ComponentEntries);
    } else {
      list->UpdateList(nullptr);
      // The friend's components are not known yet, so the list is cleared and they are requested.
      // They are drawn by a later Refresh, such as the one evt_PigCatFriendComponentListChanged
      // sets off.
      if (TMBNetwork* net = ExistingNetwork()) net->ReqGetFriendPigCat(pw::VisitedFriend());
    }
  }
  pw::Show(remainTimeObj.get(), state == TMBPigCatState::Started);
}

// Returns the text in the bubble, or an empty string when the bubble is hidden or a part is
// missing. The path has to match the names Build gives the parts.
std::string TMBUIPigCatUI::Speech() const {
  SceneObject* b = SpeeachBubbleGO.get();
  SceneObject* t = b ? b->FindChild("AnimationLayer/Text") : nullptr;
  const ui::Text* text = t ? t->GetComponent<ui::Text>() : nullptr;
  return b && b->active_self() && text ? text->text() : std::string();
}

void TMBUIPigCatUI::SetSpeechText(const std::string& text) {
  SceneObject* b = SpeeachBubbleGO.get();
  if (!b) return;
  pw::Show(b, true);
  if (SceneObject* layer = b->FindChild("AnimationLayer")) {
    if (auto* anim = layer->GetComponent<engine::Animation>()) {
      // Rewinding first makes a bubble that is still in mid-animation start over for the new text.
      anim->Rewind();
      anim->Play();
    }
    pw::SetMarkup(pw::Label(layer, "Text", {}, {}), text);
  }
}

void TMBUIPigCatUI::Update() {
  const double now = engine::Time::Current().time_double();
  // Limits the label to one rewrite per interval. The comparison is strict: with an interval of 1,
  // a gap of exactly 1.0 still waits and 1.01 goes through.
  if (now - lastUpdate_ <= updateInterval) return;
  lastUpdate_ = now;
  UpdateTime();
}

// Writes the time left until the visit expires, as a full phrase for the player's own visit and as
// the bare time for a friend's. Without a quest or visit data the label keeps its last text;
// Refresh decides whether its block is visible at all.
void TMBUIPigCatUI::UpdateTime() {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  ui::Text* label = TimeLabel.get();
  if (!pig || !label) return;
  if (state::OwnSceneShown()) {
    if (pig->CurrentQuest.ComponentEntries.empty()) return;
    const int32_t left = state::CoolSeconds(pig->LocalExpireTime());
    label->set_text(TMBLocalizedFormat("@PigCat_RemainCoolTime", TMBGlobalUtil::MakeTimeString(left)));
  } else if (TMBFriendPigCatInfo* info = pig->CurrentVisitInfo()) {
    const int32_t left = state::CoolSeconds(info->expireTime);
    label->set_text(TMBGlobalUtil::MakeTimeString(left));
  }
}

// Only sends the request. The effect, the sound and the delayed closing wait for
// evt_PigCatCompleted.
void TMBUIPigCatUI::OnClickComplete() {
  if (TMBControllerPigcat* c = TMBControllerPigcat::Instance()) c->ReqComplete();
}

// Climbs from the given object through its parents to the nearest product row and finishes that
// one. A null object, or one outside any row, changes nothing.
void TMBUIPigCatUI::FeedPigCatByGem(SceneObject* inside) {
  for (engine::Transform* t = inside ? &inside->transform() : nullptr; t; t = t->parent())
    if (auto* row = t->object().GetComponent<TMBUIPigCatComponentItem>()) {
      row->finishNow();
      return;
    }
}

void TMBUIPigCatUI::OnPigCatStateChanged(TMBPigCatState state) {
  if (state == TMBPigCatState::Failed) {
    OnClickClose();
    return;
  }
  if (state == TMBPigCatState::Finished)
    if (ui::Button* c = completeButton.get(); c && state::OwnSceneShown()) c->set_interactable(true);
  pw::Show(remainTimeObj.get(), state == TMBPigCatState::Started);
}

void TMBUIPigCatUI::OnPigCatComponentListChanged() {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  // Without a container the state counts as Unavailable and the call goes on to Refresh, which
  // returns by itself in that case.
  const TMBPigCatState s = pig ? pig->State() : TMBPigCatState::Unavailable;
  // The finished list stays on screen until the window closes, though the next visit's has come.
  if (s == TMBPigCatState::Waiting || s == TMBPigCatState::Finished) return;
  Refresh();
}

// Besides redrawing, updates the friend list: a friend whose running visit has at least one
// incomplete component with help set to "Y" is marked as having the pig cat enabled. Nothing here
// clears that mark again. The friend named by the event need not be the one being visited.
void TMBUIPigCatUI::OnPigCatFriendComponentListChanged(const std::string& friendKakaoId) {
  Refresh();
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  if (!pig) return;
  // Looks the friend up with find, because operator[] would add an empty entry for an unknown id.
  auto it = pig->FriendPigCatInfos.find(friendKakaoId);
  const TMBFriendPigCatInfo* info = it == pig->FriendPigCatInfos.end() ? nullptr : it->second.get();
  if (!info || info->State != TMBPigCatState::Started || !info->ComponentEntries) return;
  const bool asks =
      std::any_of(info->ComponentEntries->begin(), info->ComponentEntries->end(),
                  [](const TMBPigCatComponentEntry& e) { return !e.IsComplete() && e.help == "Y"; });
  if (!asks) return;
  if (TMBGlobalUserInfo* u = GlobalUserInfo())
    if (TMBFriendPtr f = u->MyInfo.FindFriend(friendKakaoId)) f->SetPigCatEnabled(true);
}

bool TMBUIPigCatUI::TakesFeeds() const {
  return _active && object().active_in_hierarchy();
}

// Tells whether some open main window will handle a feeding's reply. It uses the same test as
// OnPigCatFeedSucceeded, and the two must agree: the window and the controller each write the
// money only when the other does not.
bool TMBUIPigCatUI::FeedTaken() {
  for (const TMBUIWindowBase* w : TMBUIWindowBase::list())
    if (const auto* main = dynamic_cast<const TMBUIPigCatUI*>(w); main && main->TakesFeeds()) return true;
  return false;
}

void TMBUIPigCatUI::OnPigCatFeedSucceeded(int64_t pcguid, const std::optional<int32_t>& money,
                                          int32_t deltaMoney, int32_t bell, int32_t deltaBell, int32_t,
                                          int32_t) {
  // A closing window leaves the reply to the controller, which writes its money at once.
  if (!TakesFeeds()) return;
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  const TMBPigCatComponentEntry* fed = nullptr;
  // The entry is looked up only in the player's own scene. Elsewhere fed stays null, no show
  // starts and the money is written directly.
  if (pig && state::OwnSceneShown())
    for (const TMBPigCatComponentEntry& e : pig->CurrentQuest.ComponentEntries)
      if (e.pcguid == pcguid) fed = &e;
  TMBUIPigCatList* list = componentList.get();
  TMBUIPigCatComponentItem* row = list ? list->Row(pcguid) : nullptr;
  // A component a friend fed plays no show; without a show the money is the player's at once.
  if (fed && fed->fromKakaoId.empty() && StartShow(row, fed->itemid, money, deltaMoney, bell, deltaBell, {}))
    showMoney_ = money;
  else
    pigcat_ui::LandFeedMoney(money);
}

// Plays the show for a feeding at a friend's. showMoney_ is not filled here, so closing the window
// early writes no total; the amounts only go along to the flying rewards.
void TMBUIPigCatUI::OnPigCatFriendFeedSucceeded(int64_t pcguid, int32_t money, int32_t deltaMoney,
                                                int32_t bell, int32_t deltaBell, int32_t, int32_t,
                                                const std::vector<const Item*>& items) {
  TMBGlobalPigCatContainer* pig = pw::PigCats();
  TMBFriendPigCatInfo* info = pig ? pig->CurrentVisitInfo() : nullptr;
  if (!info || !info->ComponentEntries) return;
  TMBUIPigCatList* list = componentList.get();
  TMBUIPigCatComponentItem* row = list ? list->Row(pcguid) : nullptr;
  for (const TMBPigCatComponentEntry& e : *info->ComponentEntries)
    if (e.pcguid == pcguid) {
      StartShow(row, e.itemid, money, deltaMoney, bell, deltaBell, items);
      return;
    }
}

// Starts the show after a feeding and reports whether it did. False means the window is not active
// in the scene; an earlier show is then left alone and the caller has to see to the money.
bool TMBUIPigCatUI::StartShow(TMBUIPigCatComponentItem* row, int32_t itemId, std::optional<int32_t> money,
                              int32_t deltaMoney, int32_t bell, int32_t deltaBell,
                              const std::vector<const Item*>& items) {
  if (!object().active_in_hierarchy()) return false;
  // What each given item changes against the stack still held under its iguid: the reply's stacks are
  // applied after the event.
  std::vector<std::pair<int32_t, int32_t>> changes;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalInventory* inv = ctx ? ctx->inventory() : nullptr;
  for (const Item* i : items) {
    if (!i) continue;
    const TMBInventoryItem* held = inv ? inv->GetItem(i->Iguid()) : nullptr;
    const int32_t change = TMBBalanceChange(i->Cnt(), held ? held->cnt : 0);
    // Only the first stack of an item id counts; further ones with the same id are skipped, so one
    // item yields one flying reward.
    if (std::none_of(changes.begin(), changes.end(), [&](const auto& c) { return c.first == i->Itemid(); }))
      changes.emplace_back(i->Itemid(), change);
  }
  // The old show is stopped and its money written before the new one starts. The caller stores the
  // new total in showMoney_ only after this returns, so the older total is neither lost nor
  // overwritten.
  if (show_.IsRunning()) StopRoutine(show_);
  LandShowMoney();
  ++showsStarted_;
  // The coroutine reaches for showMoney_ only after its first wait, which gives the caller time to
  // fill it.
  show_ = StartRoutine(Show(row, itemId, money, deltaMoney, bell, deltaBell, std::move(changes)));
  return true;
}

// Empties showMoney_ in the same step as reading it, so repeated calls write a total once.
void TMBUIPigCatUI::LandShowMoney() {
  pigcat_ui::LandFeedMoney(std::exchange(showMoney_, std::nullopt));
}

// Runs in three steps: the product flies to the pig cat, the pig cat eats and speaks, then the
// rewards fly out. The arguments are held by value, and the row by object reference, because the
// coroutine outlives the call that started it and the row may vanish meanwhile.
engine::Routine TMBUIPigCatUI::Show(engine::ObjectRef<TMBUIPigCatComponentItem> row, int32_t itemId,
                                    std::optional<int32_t> money, int32_t deltaMoney, int32_t bell,
                                    int32_t deltaBell, std::vector<std::pair<int32_t, int32_t>> changes) {
  TMBPigCatControl* control = pigcatCtrl.get();
  SceneObject* pig = control ? control->PigCat() : nullptr;
  if (pig && TMBMetaDataBinder::instance().itemMetaData().GetData(itemId))
    if (TMBUIObjectPool* pool = TMBUIObjectPool::instance())
      if (auto* effect = pool->Get<TMBUIRewardEffect>()) {
        effect->SetItemIcon(itemId);
        effect->popPositionOffset = {50, 50};
        effect->SetDepth(1200);
        // The effect comes from a pool and may still carry the path and callback of its last use,
        // so both are cleared.
        effect->reachEffectPath.clear();
        effect->onDestroyed = nullptr;
        effect->SetScore(0, engine::Color::white());
        // Without a row the product starts from the window's own position. The row is read only
        // here, before the first wait.
        const Vector3 from = row ? row->transform().position() : transform().position();
        effect->Initialize(from, true, pig->transform().position() + Vector3{0, 0.6f, 0}, false, false);
      }
  co_await engine::WaitSeconds{kShowFlightSeconds};
  // Resolved again after each wait, since the scene may have lost the controller in the meantime.
  control = pigcatCtrl.get();
  if (control) control->EatAnimation();
  if (TMBGlobalPigCatContainer* pc = pw::PigCats()) {
    // In a friend's scene the share counts as 0, which picks the first feeding line. In the
    // player's own, 0.69 gives the first line, 0.7 the second and 1 the line for a complete meal.
    const float done = state::OwnSceneShown() ? pc->CompletePercentage() : 0;
    SetSpeechText(TMBLocalization::Get(done >= 1 ? "@PigCatUIFeedComplete"
                                                 : (done < 0.7f ? "@PigCatUIFeed1" : "@PigCatUIFeed2")));
  }
  co_await engine::WaitSeconds{kShowEatSeconds};
  control = pigcatCtrl.get();
  pig = control ? control->PigCat() : nullptr;
  // Without the pig cat the rewards have no place to start from, so the total is written directly
  // and the show ends.
  if (!pig) {
    LandShowMoney();
    co_return;
  }
  TMBUIBinder* binder = TMBUIBinder::Existing();
  TMBGlobalCatSkillContainer* skills = pw::Skills();
  if (deltaBell > 0 && skills && skills->IsContainPassiveSkill(PASSIVE_PIGCAT_BELL)) {
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr;
    SceneObject* target = binder ? binder->rewardBellTarget.get() : nullptr;
    // Splits the bells into one part per skill, with the rest left for the plain reward. With 10
    // bells, a bonus of 1.5 at level 3 is 4.5 and shows 4; a second bonus of 10 then shows only
    // the 6 that remain, and the loop ends at 0.
    for (const TMBCatSkillInfo& s : *skills->GetPassiveSkill(PASSIVE_PIGCAT_BELL)) {
      if (deltaBell <= 0) break;
      // The server's bells already hold the bonuses: a bonus the tables put past them shows only what is
      // left, which also keeps the conversion in range.
      const float bonus = s.value * static_cast<float>(s.level);
      // Written as a negated comparison so that it skips NaN as well as zero and negative bonuses.
      if (!(bonus > 0)) continue;
      const auto whole =
          static_cast<int32_t>(std::min(static_cast<double>(bonus), static_cast<double>(deltaBell)));
      TMBCatPropertyPtr cat = cats ? cats->GetCatProperty(s.ownerUid) : nullptr;
      if (cat && target) {
        const TMBCatMetaData* kind = TMBMetaDataBinder::instance().itemMetaData().GetCatData(cat->catId);
        TMBControllerReward::CreateCatPassiveSkillReward(
            pig->transform().position(), target->transform().position(), true,
            kind ? kind->icon : std::string(), TMBPassiveSkillBonusRewardType::Bell, whole);
      }
      // Taken off whether or not the cat's own reward could be shown, so CreateBell below gets
      // only what the bonuses leave.
      deltaBell -= whole;
    }
  }
  TMBControllerReward* reward = TMBControllerReward::instance();
  if (!reward) {
    LandShowMoney();
    co_return;
  }
  // From here the coin carries the money. An own feeding's total waits for it, and a reply that names
  // no change has no coin to fly: its total is written all the same.
  const bool carriesMoney = std::exchange(showMoney_, std::nullopt).has_value();
  // By now showMoney_ is empty, so closing the window or starting another show no longer writes
  // this total; that is left to the coin.
  TMBControllerReward::Option& coin = reward->CreateMoney(pig, deltaMoney, money).TopMost();
  if (carriesMoney) coin.LandsWithoutIcon();
  reward->CreateBell(pig, deltaBell, bell).TopMost();
  // Of the changed items only the scissors get a flying reward; the other changes are not shown.
  for (const auto& [id, change] : changes)
    if (id == pw::kScissors) reward->CreateScissor(pig, change).TopMost();
}

// Shows the effect with its sound and starts the closing timer. The timer starts even when the
// effect's parent is missing, so the window closes in either case.
void TMBUIPigCatUI::OnPigCatCompleted() {
  if (SceneObject* p = completeEffectParent.get()) {
    p->SetActive(true);
    if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(pw::kCompleteSound);
  }
  StartRoutine("CloseLater", CloseLater());
}

// Started under its name so that OnDisable can stop it by that name. Should the window be inactive
// when the wait ends, OnClickClose returns at once.
engine::Routine TMBUIPigCatUI::CloseLater() {
  co_await engine::WaitSeconds{kCloseAfterCompletion};
  OnClickClose();
}

}  // namespace tmb
