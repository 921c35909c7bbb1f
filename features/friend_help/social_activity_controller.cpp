/*
 * Runs the help between friends: in a friend's house it sets help icons over farms and cats and
 * sends a help when one is touched; at home it shows the helpers' portraits, which collect a
 * reward. Both take the same path: touch, request, a bar over the target, then a reply that hands
 * its rewards to the bar's finish call. The social container holds the helps, icons_ pairs icons
 * with targets, and the target's progress field links request and reply. A routine beside this
 * asks for a new help list when the period ends.
 */
#include "features/friend_help/social_activity_controller.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/packet_filter.h"
#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/social_containers.h"
#include "data/state/user_info.h"
#include "engine/base/text.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "features/rewards/reward_controller.h"
#include "protocol/friends_help.tmb.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/house.tmb.h"
#include "world/base/profile_tooltip.h"
#include "world/furniture/farm.h"
#include "world/house/cats.h"
#include "world/house/delay_progress.h"
#include "world/house/factory.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

constexpr int32_t kItemTypeCat = 0, kItemTypeFarm = 4;
constexpr const char* kUpdateRoutine = "ProceedSocialActivityUpdate";
constexpr const char* kNewRewardRoutine = "DelayCheckNewReward";
constexpr const char* kFriendListRoutine = "DelayRequestFriendHelpList";

// Integer division takes the type off the front of the id: 4000012 gives 4, a farm, and 37 gives
// 0, a cat.
int32_t HelpItemType(int32_t itemId) {
  return itemId / 1000000;
}

TMBGlobalSocialActivityContainer* SocialHelps() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->socialActivityContainer() : nullptr;
}

TMBGlobalUserInfo* HelpUserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b ? b->UserInfo() : nullptr;
}

TMBGlobalStateMachine* HelpState() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b ? b->State() : nullptr;
}

bool HelpIconsShown() {
  TMBGlobalStateMachine* s = HelpState();
  // Without a state machine the icons count as shown.
  return !s || s->IsFriendSceneShowIcons;
}

std::vector<TMBFurnitureFarm*> HouseFarms() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectsOfType<TMBFurnitureFarm>() : std::vector<TMBFurnitureFarm*>{};
}

// Cats without a property are left out here, so callers read cat->property unchecked. HouseFarms
// makes no such promise, and its callers test the farm's property themselves.
std::vector<TMBCatAI*> HouseCats() {
  engine::Runtime* rt = engine::Runtime::Current();
  std::vector<TMBCatAI*> cats;
  if (!rt) return cats;
  for (TMBCatAI* c : rt->FindObjectsOfType<TMBCatAI>())
    if (TMBCatAI::IsLive(c) && c->property) cats.push_back(c);
  return cats;
}

TMBFurnitureFarm* FarmOf(engine::SceneObject* o) {
  return o ? o->GetComponent<TMBFurnitureFarm>() : nullptr;
}

TMBCatAI* CatOf(engine::SceneObject* o) {
  return o ? o->GetComponent<TMBCatAI>() : nullptr;
}

}  // namespace

// ---- the icons ----

void TMBControllerSocialActivity::IconManager::Add(engine::SceneObject* icon, engine::SceneObject* target) {
  // A factory call that made no icon ends here, so an entry starts out with a real icon.
  if (!icon) return;
  icons_.push_back({icon, target});
  Rearrange();
}

// An index past the end gives null. That lets callers write Get(FindByTarget(x)) without testing
// first whether the target was found.
engine::SceneObject* TMBControllerSocialActivity::IconManager::Get(size_t index) const {
  return index < icons_.size() ? icons_[index].icon.get() : nullptr;
}

engine::SceneObject* TMBControllerSocialActivity::IconManager::TargetOf(size_t index) const {
  return index < icons_.size() ? icons_[index].target.get() : nullptr;
}

void TMBControllerSocialActivity::IconManager::DestroyIcon(engine::SceneObject* icon) {
  // Compares live pointers, so a null argument matches the first entry whose icon is already gone.
  // LateUpdate relies on this to clear entries that have lost both icon and target.
  auto it =
      std::find_if(icons_.begin(), icons_.end(), [icon](const Entry& e) { return e.icon.get() == icon; });
  if (it == icons_.end()) return;
  icons_.erase(it);
  if (icon) icon->Destroy();
}

void TMBControllerSocialActivity::IconManager::DestroyIcons() {
  std::vector<Entry> gone;
  // The list is emptied before the first icon is destroyed, so whatever runs during the
  // destruction sees no half-cleared list.
  gone.swap(icons_);
  for (Entry& e : gone)
    if (engine::SceneObject* o = e.icon.get()) o->Destroy();
}

void TMBControllerSocialActivity::IconManager::ShowIcons(bool show) {
  for (Entry& e : icons_)
    if (engine::SceneObject* o = e.icon.get()) o->SetActive(show);
}

// Gives the icons' canvases the orders 60, 61, 62 and so on, later ones in front. It runs on
// adding only: with the middle one of three removed, 60 and 62 remain until the next Add closes
// the gap.
void TMBControllerSocialActivity::IconManager::Rearrange() {
  for (size_t i = 0; i < icons_.size(); ++i) {
    engine::SceneObject* o = icons_[i].icon.get();
    if (!o) continue;
    if (auto* canvas = o->GetComponentInChildren<engine::ui::Canvas>(true))
      canvas->set_sorting_order(60 + static_cast<int32_t>(i));
  }
}

// Returns the entry count when nothing matches. A null target never matches, otherwise it would
// find entries whose target has been destroyed.
size_t TMBControllerSocialActivity::IconManager::FindByTarget(const engine::SceneObject* target) const {
  for (size_t i = 0; i < icons_.size(); ++i)
    if (target && icons_[i].target.get() == target) return i;
  return icons_.size();
}

// ---- life ----

TMBControllerSocialActivity::TMBControllerSocialActivity() {
  // These names are the strings handed to the factory with the icons; a name changed in one place
  // alone would leave touches unanswered.
  AnswerMessage("OnHelpIconTouched", &TMBControllerSocialActivity::OnHelpIconTouched);
  AnswerMessage("OnMyHelpProfileTouched", &TMBControllerSocialActivity::OnMyHelpProfileTouched);
  AnswerMessage("OnFriendHelpProfileTouched", &TMBControllerSocialActivity::OnFriendHelpProfileTouched);
}

void TMBControllerSocialActivity::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  if (!b) return;
  // Several helps and collections may wait for their replies at once: each reply names its own.
  if (TMBGlobalPacketFilter* filter = b->PacketFilter()) {
    filter->AddExceptList(msgid::M_ReqRewardHelp);
    filter->AddExceptList(msgid::M_ReqHelpFriend);
  }
  // Remembers the period already held, so that a first list repeating the same end is not taken
  // for a new period.
  if (TMBGlobalSocialActivityContainer* social = SocialHelps()) lastExpireTime_ = social->ExpireTime;
  TMBGlobalEventRouter* r = b->router();
  if (!r) return;
  using C = TMBControllerSocialActivity;
  subscriptions_.On(r->evt_GetHelpListReceived, this, &C::Evt_GetHelpListReceived);
  subscriptions_.On(r->evt_SceneLoadingStarted, this, &C::Evt_SceneLoadingStarted);
  subscriptions_.On(r->evt_SceneLoadingEnded, this, &C::Evt_SceneLoadingEnded);
  // A restored session builds the icons anew just as a finished load does, which is why that
  // handler clears the old ones itself.
  subscriptions_.On(r->evt_SessionRestored, this, &C::Evt_SceneLoadingEnded);
  subscriptions_.On(r->evt_NetworkRpyHelpFriend, this, &C::Evt_NetworkRpyHelpFriend);
  subscriptions_.On(r->evt_NetworkRpyRewardHelp, this, &C::Evt_NetworkRpyRewardHelp);
  subscriptions_.On(r->evt_NetworkRpyGetFriendHelpList, this, &C::Evt_NetworkRpyGetFriendHelpList);
  subscriptions_.On(r->evt_NetworkNtfHelp, this, &C::Evt_NetworkNtfHelp);
  subscriptions_.On(r->evt_FurnitureTouched, this, &C::Evt_FurnitureTouched);
  subscriptions_.On(r->evt_CatTouched, this, &C::Evt_CatTouched);
  subscriptions_.On(r->evt_GlobalMenuButtonClick, this, &C::Evt_GlobalMenuButtonClick);
  subscriptions_.On(r->evt_CatFloorChangeStart, this, &C::Evt_CatFloorChangeStart);
  subscriptions_.On(r->evt_CatFloorChangeEnd, this, &C::Evt_CatFloorChangeEnd);
  subscriptions_.On(r->evt_CatDeployed, this, &C::Evt_CatDeployed);
  subscriptions_.On(r->evt_ReconnectStarted, this, &C::Evt_ReconnectStarted);
}

void TMBControllerSocialActivity::OnDestroy() {
  subscriptions_.Clear();
  icons_.DestroyIcons();
}

// The wait for the period's end stops during a pause and starts afresh on the way back, with its
// retries at zero.
void TMBControllerSocialActivity::OnApplicationPause(bool paused) {
  if (paused) {
    StopRoutine(kUpdateRoutine);
    return;
  }
  // The reply to the request under way restarts the routine itself.
  if (helpExpiryRequestPending_) return;
  expiredHelpRetries_ = 0;
  RestartUpdate();
}

// ---- derived values ----

int32_t TMBControllerSocialActivity::GetTotalMyHelpCount(const std::string& kakaoid) {
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  auto mine = social ? social->FindMyHelp(kakaoid) : nullptr;
  return mine ? static_cast<int32_t>(mine->itemIdList.size()) : 0;
}

// Helps to the owners A, B and A again count as two visits.
int32_t TMBControllerSocialActivity::GetTotalMyHelpVisitCount() {
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  if (!social) return 0;
  std::set<std::string> owners;
  for (const auto& h : social->MyHelpList()) owners.insert(h->kakaoid);
  return static_cast<int32_t>(owners.size());
}

// Compares the helps given in the house shown with the limit for one house: with a limit of 5, the
// fifth help makes it true. Without the container there is no limit to reach and the answer is
// false.
bool TMBControllerSocialActivity::MaxHelp() const {
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  return social && GetTotalMyHelpCount(house::SceneKakaoId()) >= social->MaxHelpCount();
}

bool TMBControllerSocialActivity::MaxVisit() const {
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  TMBGlobalUserInfo* info = HelpUserInfo();
  return social && info && info->MyInfo.HelpVisitCount() >= social->MaxVisitCount();
}

bool TMBControllerSocialActivity::DidHelpHere() const {
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  return social && social->FindMyHelp(house::SceneKakaoId()) != nullptr;
}

// The visit limit closes only new houses. With all visits used, a house already helped stays open
// until its own limit is reached.
bool TMBControllerSocialActivity::CanHelpHere() const {
  return (!MaxVisit() || DidHelpHere()) && !MaxHelp();
}

// Recomputes both counts from the container instead of adding or subtracting one, so it serves
// equally after a help and after one taken back. Call it once the container has been changed.
void TMBControllerSocialActivity::RecountHelps() {
  TMBGlobalUserInfo* info = HelpUserInfo();
  if (!info) return;
  info->MyInfo.SetHelpVisitCount(GetTotalMyHelpVisitCount());
  info->SceneInfo.SetHelpCount(GetTotalMyHelpCount(house::SceneKakaoId()));
}

// ---- the help list and its period ----

void TMBControllerSocialActivity::Evt_GetHelpListReceived(const M_RpyGetHelplist* reply) {
  // Kept before the flag is cleared, because the rebuilding below depends on who asked. The flag
  // falls even on a failed or null reply, so no request stays pending by mistake.
  const bool ours = helpExpiryRequestPending_;
  helpExpiryRequestPending_ = false;
  if (!reply || reply->Result() != GlobalResult::RESULT_GET_START) return;
  // The front has applied the list already; what is left is the count, the period and the marks. The
  // houses are counted by owner, as after each help: an owner named twice is one house.
  if (TMBGlobalUserInfo* info = HelpUserInfo()) info->MyInfo.SetHelpVisitCount(GetTotalMyHelpVisitCount());
  // A list without the period's end keeps the one held, its retries counted on.
  if (reply->HasExpireTime()) {
    // Only an end that has moved gives back the retries; a server repeating the old end uses them
    // up.
    if (reply->ExpireTime() != lastExpireTime_) expiredHelpRetries_ = 0;
    lastExpireTime_ = reply->ExpireTime();
  }
  TMBGlobalStateMachine* state = HelpState();
  // Portraits are rebuilt only for a list the update routine asked for, since that routine took
  // the icons down. While a house is loading they are left to the loading's end.
  if (ours && state && state->IsLoggedIn && !state->IsSceneLoading && house::IsMyScene()) {
    StopRoutine(kNewRewardRoutine);
    icons_.DestroyIcons();
    TMBGlobalSocialActivityContainer* social = SocialHelps();
    if (social && !social->HelpFromList().empty()) {
      CreateHelpedIcons();
      if (!HelpIconsShown()) icons_.ShowIcons(false);
    }
  }
  RestartUpdate();
}

// Stopping first keeps a single copy running, so one period's end does not send two requests.
void TMBControllerSocialActivity::RestartUpdate() {
  StopRoutine(kUpdateRoutine);
  StartRoutine(kUpdateRoutine, ProceedSocialActivityUpdate());
}

// Makes one pass: wait, ask once, end. The reply's handler starts the next pass, so the routine
// needs no loop.
engine::Routine TMBControllerSocialActivity::ProceedSocialActivityUpdate() {
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBNetwork* network = b ? b->Network() : nullptr;
  if (!social || !network || social->ExpireTime == 0 || helpExpiryRequestPending_) co_return;
  // Copied, so the wait holds to the end known at the start; a list with another end restarts the
  // routine.
  const double expire = social->ExpireTime;
  if (network->GetCoolTime(expire) > 0) {
    // Read on the server's clock each frame, so that a clock moved on is followed at once.
    co_await engine::WaitUntil{[network, expire] { return network->GetCoolTime(expire) <= 0; }};
  } else {
    // A period that never moves is asked for a few times more, further apart each time.
    if (expiredHelpRetries_ > 4) co_return;
    // The waits add 1, 2, 4, 8 and 8 to the clock for r from 0 to 4; the next pass finds the
    // counter at 5 and gives up. The counter rises before the wait, so a pass stopped halfway has
    // still used its try.
    const int32_t r = expiredHelpRetries_++;
    const double until = TMBClock::GetSystemTime() + std::pow(2.0, std::min(r, 3));
    co_await engine::WaitUntil{[until] { return TMBClock::GetSystemTime() >= until; }};
  }
  // Looked at again after the wait, during which the player may have logged out, the connection
  // dropped or another request begun.
  TMBGlobalStateMachine* state = HelpState();
  if (helpExpiryRequestPending_ || !state || !state->IsLoggedIn || !network->Connected()) co_return;
  // Set before sending, so that the reply is known as the routine's own and rebuilds the icons
  // removed here.
  helpExpiryRequestPending_ = true;
  icons_.DestroyIcons();
  network->ReqGetHelplist();
}

// ---- setting up a house ----

void TMBControllerSocialActivity::Evt_SceneLoadingStarted() {
  icons_.DestroyIcons();
  // A list request still waiting for its frame belongs to the house being left.
  StopRoutine(kFriendListRoutine);
  StopRoutine(kNewRewardRoutine);
}

void TMBControllerSocialActivity::Evt_SceneLoadingEnded() {
  icons_.DestroyIcons();
  TMBGlobalUserInfo* info = HelpUserInfo();
  if (!info) return;
  if (house::IsMyScene()) {
    CreateHelpedIcons();
    info->SceneInfo.SetHelpCount(0);
    return;
  }
  info->SceneInfo.SetHelpCount(GetTotalMyHelpCount(house::SceneKakaoId()));
  // While the player can still help, the house shows help icons. Once a limit forbids it, the
  // other helpers are asked for instead, and their portraits come with the reply.
  if (CanHelpHere()) {
    CreateHelpIcons();
  } else if (TMBGlobalBinder* b = TMBGlobalBinder::instance(); b && b->Network()) {
    b->Network()->ReqGetFriendHelplist(house::SceneKakaoId());
  }
  // Icons are created visible, so the hidden state is applied after the creation.
  if (!HelpIconsShown()) icons_.ShowIcons(false);
}

// Offers an icon for each farm and cat of the house that this player has not helped yet, going by
// the item ids in the player's own record for the owner.
void TMBControllerSocialActivity::CreateHelpIcons() {
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  const std::string owner = house::SceneKakaoId();
  auto mine = social ? social->FindMyHelp(owner) : nullptr;
  // Without a record the list is empty and nothing counts as helped.
  const std::vector<int32_t> done = mine ? mine->itemIdList : std::vector<int32_t>{};
  auto helped = [&done](int32_t id) { return std::find(done.begin(), done.end(), id) != done.end(); };
  for (TMBFurnitureFarm* farm : HouseFarms()) {
    if (!farm->property) continue;
    const int32_t id = static_cast<int32_t>(farm->property->id);
    if (helped(id) || HelpItemType(id) != kItemTypeFarm) continue;
    icons_.Add(TMBGlobalFactory::CreateHelpIconFarm(farm->object_ptr(), object_ptr(), id, "Furniture_Harvest",
                                                    "OnHelpIconTouched", farmHelpIconScale),
               farm->object_ptr());
  }
  // A friend marked isDoubleHeart puts a "2" on the cats' icons; for others, or an owner not among
  // the friends, the text stays empty.
  std::string count;
  if (TMBGlobalUserInfo* info = HelpUserInfo())
    if (TMBFriendPtr f = info->MyInfo.FindFriend(owner); f && f->isDoubleHeart) count = "2";
  for (TMBCatAI* cat : HouseCats()) {
    const int32_t id = cat->property->catId;
    if (helped(id) || HelpItemType(id) != kItemTypeCat) continue;
    icons_.Add(TMBGlobalFactory::CreateHelpIconCat(cat->object_ptr(), object_ptr(), id, "Emo_Heart", count,
                                                   "OnHelpIconTouched", catHelpIconScale),
               cat->object_ptr());
  }
}

// Null when the item is not standing in the house shown or its id is of neither type; callers
// treat that as nothing to show.
engine::SceneObject* TMBControllerSocialActivity::FindTarget(int32_t itemId) const {
  if (HelpItemType(itemId) == kItemTypeFarm) {
    for (TMBFurnitureFarm* farm : HouseFarms())
      if (farm->property && farm->property->id == itemId) return farm->object_ptr();
  } else if (HelpItemType(itemId) == kItemTypeCat) {
    for (TMBCatAI* cat : HouseCats())
      if (cat->property->catId == itemId) return cat->object_ptr();
  }
  return nullptr;
}

// Switches a farm's own icon, or a cat's emotions and dialogs, off under a help icon and on again
// afterwards. LateUpdate calls it every frame, so it sets a state only when it differs: quiet with
// an active icon hides it, quiet with a hidden one does nothing.
void TMBControllerSocialActivity::Quiet(engine::SceneObject* target, bool quiet) {
  if (TMBFurnitureFarm* farm = FarmOf(target)) {
    engine::SceneObject* own = farm->icon.get();
    if (own && own->active_self() == quiet) own->SetActive(!quiet);
  } else if (TMBCatAI* cat = CatOf(target)) {
    if (cat->IsEmotionAvailable() == quiet) cat->SetEmotionAvailable(!quiet);
    if (cat->IsDialogAvailable() == quiet) cat->SetDialogAvailable(!quiet);
  }
}

void TMBControllerSocialActivity::AddHelpedProfile(engine::SceneObject* target, const std::string& kakaoid,
                                                   const std::string& url, int64_t hguid,
                                                   const std::string& handler) {
  if (!target) return;
  // Silenced at once for a portrait at home, so the target's own icon is not seen beside it before
  // LateUpdate takes over.
  if (handler == "OnMyHelpProfileTouched") Quiet(target, true);
  icons_.Add(TMBGlobalFactory::CreateHelpProfileToolTip(target, object_ptr(), handler, kakaoid, url, hguid,
                                                        profileTooltipOffsetPos),
             target);
}

void TMBControllerSocialActivity::CreateHelpedIcons() {
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  if (!social) return;
  // One portrait an item: helps for 17, 17 and 4000002 show two. The second for 17 follows once
  // the first is collected.
  std::set<int32_t> handled;
  for (const auto& h : social->HelpFromList()) {
    if (!handled.insert(h->Itemid).second) continue;
    AddHelpedProfile(FindTarget(h->Itemid), h->FromKakaoid, h->FromUrl, h->Hguid, "OnMyHelpProfileTouched");
  }
}

// ---- helping ----

void TMBControllerSocialActivity::OnHelpIconTouched(engine::SceneObject* touched) {
  if (!touched) return;
  const std::string& name = touched->name();
  // The touched object's name is the item id. A name that is not wholly a number, such as
  // "HelpProfile", ends the touch without a request.
  const std::optional<int32_t> parsedId = base::ParseWhole<int32_t>(name);
  if (!parsedId) return;
  const int32_t itemId = *parsedId;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  if (!b || !b->Network() || !social) return;
  const std::string owner = house::SceneKakaoId();
  b->Network()->ReqHelpFriend(owner, itemId);
  // A help that did not go out is no help: nothing is counted and its icon stays for another touch.
  if (!b->Network()->LastSendWentOut()) return;
  // The touch may hit a child of the icon. The list knows only the icon itself, so the child's
  // root is followed before the removal.
  engine::SceneObject* root = touched;
  if (auto* touch = touched->GetComponent<TMBTouch>(); touch && touch->root.get()) root = touch->root.get();
  // Removed right after the send, so a second touch cannot give the same help again.
  icons_.DestroyIcon(root);
  BeginProgress(itemId);
  // Counted before the reply, so the limits below hold for quick touches in a row; a refused help
  // is taken out again in the reply's handler.
  if (auto mine = social->FindMyHelp(owner))
    mine->AddItemId(itemId);
  else
    social->AddMyHelp(owner, itemId);
  RecountHelps();
  // With the house's last help given, the remaining help icons go and the other helpers' portraits
  // are asked for.
  if (MaxHelp()) {
    icons_.DestroyIcons();
    StopRoutine(kFriendListRoutine);
    StartRoutine(kFriendListRoutine, DelayRequestFriendHelpList(owner));
  }
}

// The id is taken by value because the coroutine runs on after its caller has returned and the
// caller's string is gone.
engine::Routine TMBControllerSocialActivity::DelayRequestFriendHelpList(std::string kakaoid) {
  co_await engine::WaitNextFrame{};
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance(); b && b->Network())
    b->Network()->ReqGetFriendHelplist(kakaoid);
}

void TMBControllerSocialActivity::Evt_FurnitureTouched(TMBFurnitureBase* f) {
  // Touching a farm itself works like touching its icon, but only in a friend's house and only
  // while icons are shown.
  if (!TMBFurnitureBase::IsLive(f) || house::IsMyScene() || !HelpIconsShown()) return;
  const size_t at = icons_.FindByTarget(f->object_ptr());
  engine::SceneObject* icon = icons_.Get(at);
  if (!icon || !FarmOf(f->object_ptr())) return;
  // The farm icon carries its item id on its first child, which the touch hits.
  if (icon->transform().child_count() > 0) OnHelpIconTouched(&icon->transform().GetChild(0)->object());
}

void TMBControllerSocialActivity::Evt_CatTouched(TMBCatAI* cat) {
  if (!TMBCatAI::IsLive(cat) || house::IsMyScene() || !HelpIconsShown()) return;
  // The cat's icon is its own touch object, so it is passed on directly; one named "HelpProfile"
  // gives no help.
  if (engine::SceneObject* icon = icons_.Get(icons_.FindByTarget(cat->object_ptr())))
    if (icon->name() != "HelpProfile") OnHelpIconTouched(icon);
}

void TMBControllerSocialActivity::Evt_NetworkRpyHelpFriend(const M_RpyHelpFriend* reply) {
  if (!reply) return;
  // Its bar stands in the house it was given in: in another shown since, a farm or cat of the same id
  // is another's, with a bar (a harvest's at home) of its own.
  const bool here = reply->Kakaoid() == house::SceneKakaoId();
  if (reply->Result() != M_RpyHelpFriend::Types::Result::RESULT_SUCCESS) {
    // The help did not count: it is taken back, and the limits are counted again.
    if (TMBGlobalSocialActivityContainer* social = SocialHelps())
      if (auto mine = social->FindMyHelp(reply->Kakaoid())) {
        auto& ids = mine->itemIdList;
        // Only one entry is erased, matching the single id the touch added.
        if (auto it = std::find(ids.begin(), ids.end(), reply->Itemid()); it != ids.end()) ids.erase(it);
      }
    RecountHelps();
    if (here) FinishProgress(reply->Itemid(), {}, false);
    return;
  }
  Rewards r;
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  TMBGlobalInventory* inventory = c ? c->inventory() : nullptr;
  for (const auto& item : reply->ItemList()) {
    // A pile named without its count keeps the count held: read as 0 it would be used up.
    if (!item->HasCnt()) continue;
    // Read before UpdateItem writes the new count, since the gain is the difference: 3 held and 5
    // in the reply give 2, while an item not held yet gives the full 5.
    const TMBInventoryItem* held = inventory ? inventory->GetItem(item->Iguid()) : nullptr;
    const int32_t count = std::max(item->Cnt(), 0);
    r.scissorDelta = held ? count - held->cnt : count;
    if (inventory) inventory->UpdateItem(item->Iguid(), item->Itemid(), count, ItemEvent::HelpFriend);
  }
  // A count that fell shows no gain instead of a negative one.
  r.scissorDelta = std::max(r.scissorDelta, 0);
  // An absent total keeps the one held.
  if (!HelpUserInfo()) return;
  // The totals may be absent, so they are carried on as they are, beside deltas held at zero or
  // more.
  const TMBBalanceRecord totals = TMBReplyTotals(*reply);
  r.bell = totals.bell;
  r.bellDelta = std::max(reply->DeltaBell(), 0);
  r.money = totals.money;
  r.moneyDelta = std::max(reply->DeltaMoney(), 0);
  r.heart = totals.heart;
  r.heartDelta = std::max(reply->DeltaHeart(), 0);
  if (here) FinishProgress(reply->Itemid(), r, true);
}

// ---- the bar over a target ----

void TMBControllerSocialActivity::BeginProgress(int32_t itemId) {
  engine::SceneObject* target = FindTarget(itemId);
  if (!target) return;
  engine::SceneObject* bar = TMBGlobalFactory::CreateDelayProgress(target);
  auto* progress = bar ? bar->GetComponent<TMBUIDelayProgress>() : nullptr;
  if (!progress) return;
  if (TMBFurnitureFarm* farm = FarmOf(target)) {
    farm->progress = bar;
    // Blocks the farm while the bar runs; either the bar's end or the reply lifts it.
    farm->isDonTouchMe = true;
    // The bar may end after the farm is gone, so the callback holds a reference that then reads as
    // null instead of a raw pointer.
    engine::ObjectRef<TMBFurnitureFarm> ref(farm);
    progress->SetFinishCall([ref] {
      if (TMBFurnitureFarm* f = ref.get()) f->isDonTouchMe = false;
    });
  } else if (TMBCatAI* cat = CatOf(target)) {
    cat->progress = bar;
    engine::ObjectRef<TMBCatAI> ref(cat);
    progress->SetFinishCall([ref] {
      // Forgets the finished bar, so a late reply finds none on this cat.
      if (TMBCatAI* c = ref.get()) c->progress = nullptr;
    });
  }
}

// Does not end the bar: it decides what happens when the bar runs out. The link on the target is
// cleared first, leaving it free for another bar.
void TMBControllerSocialActivity::FinishProgress(int32_t itemId, const Rewards& rewards, bool success) {
  engine::SceneObject* target = FindTarget(itemId);
  if (!target) return;
  engine::ObjectRef<engine::SceneObject> bar;
  if (TMBFurnitureFarm* farm = FarmOf(target)) {
    farm->isDonTouchMe = false;
    bar = farm->progress;
    farm->progress = nullptr;
  } else if (TMBCatAI* cat = CatOf(target)) {
    bar = cat->progress;
    cat->progress = nullptr;
  }
  // A bar that has ended already shows no reward: the totals wait for the next update.
  auto* progress = bar.get() ? bar->GetComponent<TMBUIDelayProgress>() : nullptr;
  if (!progress) return;
  if (!success) {
    // The bar runs out without a reward. Its old callback has nothing left to do, as the farm's
    // block and the progress link were released above.
    progress->SetFinishCall(nullptr);
    return;
  }
  engine::ObjectRef<engine::SceneObject> ref(target);
  engine::ObjectRef<TMBControllerSocialActivity> self(this);
  // The rewards are copied into the callback because the reply they came from will not last until
  // the bar ends. Target and controller are references, and nothing is shown if either has gone.
  progress->SetFinishCall([self, ref, rewards] {
    if (TMBControllerSocialActivity* s = self.get())
      if (engine::SceneObject* t = ref.get()) s->OnHelpEnded(t, rewards);
  });
}

void TMBControllerSocialActivity::OnHelpEnded(engine::SceneObject* target, Rewards r) {
  if (TMBControllerReward* reward = TMBControllerReward::instance()) {
    // In a friend's house the cats' help skills show their part of a farm's money apart.
    // The shares fly on icons of their own that carry no total: money they took whole still writes the
    // server's.
    const bool moneyGained = r.moneyDelta != 0;
    // Skill shares are asked for only at a friend's farm and for a gain of at least 1; cats, the
    // own house and an absent user info skip them.
    const TMBGlobalUserInfo* info = HelpUserInfo();
    if (info && !info->IsMyScene() && FarmOf(target) && r.moneyDelta >= 1)
      reward->OnCheckCatPassiveSkillForHelp(target, r.moneyDelta);
    // Here and below, a zero delta makes no icon, so a reply that brings only hearts shows only
    // hearts.
    if (r.bellDelta != 0) reward->CreateBell(target, r.bellDelta, r.bell);
    if (moneyGained) reward->CreateMoney(target, r.moneyDelta, r.money).LandsWithoutIcon();
    if (r.heartDelta != 0) {
      TMBGlobalUserInfo* info = HelpUserInfo();
      reward->CreateHeart(target, r.heartDelta, r.heart,
                          info ? std::optional<int32_t>(info->MyInfo.MaxHeart()) : std::nullopt,
                          info ? std::optional<double>(info->MyInfo.HeartCoolTime()) : std::nullopt);
    }
    if (r.scissorDelta != 0) reward->CreateScissor(target, r.scissorDelta);
    if (r.expDelta != 0) reward->CreateExp(target, r.expDelta, r.exp);
  }
  // A farm's own icon and a cat's moods come back once no help stands over them.
  if (icons_.FindByTarget(target) == icons_.GetCount()) Quiet(target, false);
}

// ---- collecting at home ----

void TMBControllerSocialActivity::OnMyHelpProfileTouched(engine::SceneObject* touched) {
  auto* loader = touched ? touched->GetComponent<TMBProfileTooltipLoader>() : nullptr;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  if (!loader || !b || !b->Network() || !social) return;
  // The portrait's loader carries the help's guid in its cuid field.
  const int64_t hguid = loader->cuid;
  // A request refused here leaves the portrait standing for another touch.
  if (!b->Network()->ReqRewardHelp(hguid)) return;
  // The record stays in the container until the reply, and gives the item the bar belongs over.
  if (auto help = social->FindHelpFromGuid(hguid)) BeginProgress(help->Itemid);
  icons_.DestroyIcon(touched);
}

void TMBControllerSocialActivity::Evt_NetworkRpyRewardHelp(const M_RpyRewardHelp* reply) {
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  // A guid no longer held is ignored, so a reply repeated after the help was removed pays nothing
  // twice.
  auto help = reply && social ? social->FindHelpFromGuid(reply->Hguid()) : nullptr;
  if (!help) return;
  const int32_t itemId = help->Itemid;
  // Its bar and the next help's portrait stand at home: in a friend's house shown since, a farm or cat
  // of the same id is the friend's.
  const bool home = house::IsMyScene();
  if (reply->Result() != M_RpyRewardHelp::Types::Result::RESULT_SUCCESS) {
    if (home) FinishProgress(itemId, {}, false);
    return;
  }
  TMBGlobalUserInfo* info = HelpUserInfo();
  if (!info) return;
  // An absent total keeps the one held. Money and experience land with their icons; the rest is
  // the player's at once.
  TMBBalanceRecord totals = TMBReplyTotals(*reply);
  Rewards r;
  r.money = totals.money;
  r.moneyDelta = std::max(reply->DeltaMoney(), 0);
  r.exp = totals.exp;
  r.expDelta = std::max(reply->DeltaExp(), 0);
  // Runs before the two totals are cleared below; r has its own copies of them.
  if (home) FinishProgress(itemId, r, true);
  // With these emptied, ApplyBalances is left with the other totals.
  totals.money.reset();
  totals.exp.reset();
  info->MyInfo.ApplyBalances(totals);
  // Removed before the check below is started, or that check could find the help just collected
  // and show its portrait again.
  social->RemoveHelpFrom(help.get());
  if (home) StartRoutine(DelayCheckNewReward(itemId));
}

// Shows the next waiting help for the same item, if there is one. The portrait first shown covered
// only one of them, so several helps are collected one after another.
engine::Routine TMBControllerSocialActivity::DelayCheckNewReward(int32_t itemId) {
  co_await engine::WaitNextFrame{};
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  auto next = social ? social->FindHelpFromItemId(itemId) : nullptr;
  if (!next) co_return;
  AddHelpedProfile(FindTarget(itemId), next->FromKakaoid, next->FromUrl, next->Hguid,
                   "OnMyHelpProfileTouched");
}

void TMBControllerSocialActivity::Evt_NetworkNtfHelp(const M_NtfHelp* notice) {
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  // A push without its help files nothing: it would stand as a help of id 0 from no one.
  if (!notice || !social || !notice->HasHelp()) return;
  const Help& h = notice->Help();
  // Only files the help. Its portrait comes when the portraits are next built, when its cat is
  // deployed, or when an earlier help for the same item is collected.
  social->AddHelpFrom(TMBHelpRecord{h.FromKakaoid(), h.FromNickname(), h.FromUrl(), h.Hguid(), h.Itemid()});
}

// A cat put into the house may have helps waiting that found no target at the loading; the first
// one found gets its portrait now.
void TMBControllerSocialActivity::Evt_CatDeployed(TMBCatAI* cat) {
  TMBGlobalSocialActivityContainer* social = SocialHelps();
  if (!TMBCatAI::IsLive(cat) || !cat->property || !social || !house::IsMyScene()) return;
  // One portrait a cat, as at the house's loading: the next comes once this help is collected.
  if (auto h = social->FindHelpFromItemId(cat->property->catId))
    AddHelpedProfile(cat->object_ptr(), h->FromKakaoid, h->FromUrl, h->Hguid, "OnMyHelpProfileTouched");
}

// ---- the others who helped in a friend's house ----

void TMBControllerSocialActivity::Evt_NetworkRpyGetFriendHelpList(const M_RpyGetFriendHelplist* reply) {
  if (!reply || reply->Result() != GlobalResult::RESULT_GET_START || house::IsMyScene()) return;
  // A list asked for in a house left since names that house's helpers; the cats and farms here may
  // carry the same ids.
  if (reply->Kakaoid() != house::SceneKakaoId()) return;
  TMBGlobalUserInfo* info = HelpUserInfo();
  const std::string me = info ? info->MyInfo.KakaoId() : std::string();
  std::set<int32_t> handled;
  for (const auto& h : reply->HelpList()) {
    // The player's own helps are skipped before the item is marked as handled. If 17 was helped by
    // the player and then by a friend, the friend's portrait still appears.
    if (h->FromKakaoid() == me || !handled.insert(h->Itemid()).second) continue;
    AddHelpedProfile(FindTarget(h->Itemid()), h->FromKakaoid(), h->FromUrl(), h->Hguid(),
                     "OnFriendHelpProfileTouched");
  }
  // The reply arrives after the loading's end has applied the hidden state, so it is applied again
  // to the new portraits.
  if (!HelpIconsShown()) icons_.ShowIcons(false);
}

void TMBControllerSocialActivity::OnFriendHelpProfileTouched(engine::SceneObject* touched) {
  auto* loader = touched ? touched->GetComponent<TMBProfileTooltipLoader>() : nullptr;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  // The portrait only opens the helper's profile; unlike the ones at home it collects nothing.
  if (loader && b && b->router()) b->router()->evt_ShowUserProfile.Fire(loader->kakaoid);
}

// ---- showing and hiding ----

void TMBControllerSocialActivity::Evt_GlobalMenuButtonClick(TMBUIGlobalMenuButton_Types kind) {
  // Hiding keeps the entries, so showing brings the same icons back without building them again.
  if (kind == TMBUIGlobalMenuButton_Types::HideIcon) icons_.ShowIcons(false);
  if (kind == TMBUIGlobalMenuButton_Types::ShowIcon) icons_.ShowIcons(true);
}

void TMBControllerSocialActivity::Evt_CatFloorChangeStart(TMBCatAI* cat) {
  if (!TMBCatAI::IsLive(cat)) return;
  // A cat without an icon yields a null here and nothing happens.
  if (engine::SceneObject* icon = icons_.Get(icons_.FindByTarget(cat->object_ptr()))) icon->SetActive(false);
}

void TMBControllerSocialActivity::Evt_CatFloorChangeEnd(TMBCatAI* cat) {
  // While the player has the icons hidden, a cat arriving on its floor must not bring its icon
  // back.
  if (!TMBCatAI::IsLive(cat) || !HelpIconsShown()) return;
  if (engine::SceneObject* icon = icons_.Get(icons_.FindByTarget(cat->object_ptr()))) icon->SetActive(true);
}

void TMBControllerSocialActivity::Evt_ReconnectStarted() {
  StopRoutine(kUpdateRoutine);
  // A pending request is given up, as the flag would otherwise end each later pass at its first
  // check. The update starts again with the next help list or on the return from a pause.
  helpExpiryRequestPending_ = false;
  expiredHelpRetries_ = 0;
}

// Keeps the targets quiet every frame, because their own icons and moods may be switched on again
// while a help stands over them.
void TMBControllerSocialActivity::LateUpdate() {
  for (size_t i = 0; i < icons_.GetCount(); ++i) {
    engine::SceneObject* target = icons_.TargetOf(i);
    if (!target) {
      icons_.DestroyIcon(icons_.Get(i));
      // The removal shifts the entries behind it, so the loop stops here; further lost targets go
      // one a frame.
      return;
    }
    Quiet(target, true);
  }
}

}  // namespace tmb
