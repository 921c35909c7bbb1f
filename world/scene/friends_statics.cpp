/*
 * Derives the looks of the shop buildings afresh from current state instead of tracking changes,
 * so each refresh can be repeated freely. The owner's flag string decides the interior and beauty
 * shops, while the bistro follows the friend record matching the owner. Router events, Start and
 * ShowHouse all lead into the same few methods. Refresh, UpdateBistroLocked and UpdateBistroState
 * do nothing in the player's own scene.
 */
#include "world/scene/friends_statics.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/bistro_container.h"
#include "data/state/friend_property.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/small_tables.h"
#include "engine/media/animation.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

constexpr const char* kBeautyLoop = "TMB_BG_Shop_Beauty_Loop";
constexpr const char* kBistroLoop = "TMB_BG_Shop_Bistro_Loop";

// A reference that yields no object is skipped, so looks can be updated before the views have
// handed over their models.
void ShowLook(const engine::ObjectRef<engine::SceneObject>& o, bool on) {
  if (engine::SceneObject* s = o.get()) s->SetActive(on);
}

engine::Animation* LookAnimation(const engine::ObjectRef<engine::SceneObject>& o) {
  engine::SceneObject* s = o.get();
  return s ? s->GetComponentInChildren<engine::Animation>(true) : nullptr;
}

TMBGlobalUserInfo* StaticsUserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->UserInfo() : nullptr;
}

}  // namespace

void TMBControllerFriendsStatics::Awake() {
  instance = this;
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router_ = b ? b->router() : nullptr;
  // Without a router no event arrives, but Start and ShowHouse still work because they don't use
  // it.
  if (!router_) return;
  subscriptions_.On(router_->evt_SceneLoadingAnimationStarted, this,
                    &TMBControllerFriendsStatics::DisableBistroOrderEffect);
  subscriptions_.On(router_->evt_SceneLoadingEnded, this, &TMBControllerFriendsStatics::UpdateBistroLocked);
  subscriptions_.On(router_->evt_SceneLoadingAnimationFinished, this,
                    &TMBControllerFriendsStatics::OnSceneLoadingAnimationFinished);
  subscriptions_.On(router_->evt_ReconnectDone, this, &TMBControllerFriendsStatics::OnReconnectDone);
}

void TMBControllerFriendsStatics::OnDestroy() {
  // Cleared only while it still points here, so an instance that has since registered itself in
  // Awake is kept.
  if (instance.get() == this) instance = nullptr;
  if (!router_ || !TMBGlobalBinder::Existing() || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
}

void TMBControllerFriendsStatics::Start() {
  Refresh();
  UpdateBistroState();
  UpdateBistroLocked();
}

void TMBControllerFriendsStatics::OnSceneLoadingAnimationFinished() {
  Refresh();
  UpdateBistroState();
}

void TMBControllerFriendsStatics::OnReconnectDone(bool succeeded) {
  // After a failed reconnect the signs stay as they were.
  if (succeeded) UpdateBistroState();
}

void TMBControllerFriendsStatics::ShowHouse() {
  Refresh();
  UpdateBistroLocked();
  UpdateBistroState();
}

// The owner's flags decide both shops, the interior shop too ("S"): a house whose flags lack it shows
// the shop locked, as the player's own does.
void TMBControllerFriendsStatics::Refresh() {
  if (house::IsMyScene()) return;
  // Both shops start locked and the flags then open them: "S" alone leaves the beauty shop locked.
  // Doing this before the user info is fetched means that missing info also shows both locked.
  ShowLook(interiorShop, false);
  ShowLook(interiorShopLocked, true);
  ShowLook(beautyShop, false);
  ShowLook(beautyShopLocked, true);
  TMBGlobalUserInfo* u = StaticsUserInfo();
  if (!u) return;
  for (char c : u->SceneInfo.Flags()) OnFlagSet(c);
  // The flags' pass leaves the bistro as it was: a refresh on its own keeps its look right too.
  ShowBistroLook();
}

// Opens a look but never locks one; locking is left to Refresh. Flags other than 'S' and 'B' are
// ignored.
void TMBControllerFriendsStatics::OnFlagSet(char flag) {
  if (flag == 'S') {
    ShowLook(interiorShop, true);
    ShowLook(interiorShopLocked, false);
    return;
  }
  if (flag != 'B') return;
  ShowLook(beautyShop, true);
  if (engine::Animation* a = LookAnimation(beautyShop); a && a->HasClip(kBeautyLoop)) a->Play(kBeautyLoop);
  ShowLook(beautyShopLocked, false);
}

void TMBControllerFriendsStatics::UpdateBistroLocked() {
  if (house::IsMyScene()) return;
  ShowBistroLook();
}

// Open exactly when the friend opens the bistro to visitors; the house of someone not among the
// player's friends keeps the look it has.
void TMBControllerFriendsStatics::ShowBistroLook() {
  // Doesn't test whose scene it is: both callers do that first.
  TMBGlobalUserInfo* u = StaticsUserInfo();
  if (!u) return;
  TMBFriendPtr f = u->MyInfo.FindFriend(u->SceneInfo.KakaoId());
  if (!f) return;
  ShowLook(bistro, f->isBistroOpen);
  ShowLook(bistroLocked, !f->isBistroOpen);
}

void TMBControllerFriendsStatics::Symbol(BistroSymbolType t, bool on) {
  ShowLook(bistroSymbols[static_cast<int>(t)], on);
}

bool TMBControllerFriendsStatics::symbolShown(BistroSymbolType t) const {
  const engine::SceneObject* s = bistroSymbols[static_cast<int>(t)].get();
  return s && s->active_self();
}

// At home the bistro's view keeps the signs by the player's own bistro.
void TMBControllerFriendsStatics::UpdateBistroState() {
  if (house::IsMyScene()) return;
  // All four signs go off first, so that none of the early returns below leaves a stale one lit.
  for (int i = 0; i < 4; ++i) Symbol(static_cast<BistroSymbolType>(i), false);
  TMBGlobalUserInfo* u = StaticsUserInfo();
  const std::string owner = u ? u->SceneInfo.KakaoId() : std::string();
  TMBFriendPtr f = u ? u->MyInfo.FindFriend(owner) : nullptr;
  if (!f || !f->isBistroOpen) return;
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalBistroContainer* bistroState = ctx ? ctx->bistroContainer() : nullptr;
  auto info = bistroState ? bistroState->GetFriendMenuInfo(owner) : nullptr;
  if (!info) return;
  engine::Animation* anim = LookAnimation(bistro);
  // Stock decides first: with stock and a waiting order, Open, On and ExistOrder show; without
  // stock only Off shows, even if an order waits.
  if (info->HasMenuStock()) {
    Symbol(BistroSymbolType::Open, true);
    Symbol(BistroSymbolType::On, true);
    if (anim && anim->HasClip(kBistroLoop)) anim->Play(kBistroLoop);
    if (info->HasWaitingOrder()) Symbol(BistroSymbolType::ExistOrder, true);
    return;
  }
  // A loop started by an earlier call would otherwise keep running at a bistro that has sold out.
  if (anim) {
    anim->Rewind();
    anim->Stop();
  }
  Symbol(BistroSymbolType::Off, true);
}

void TMBControllerFriendsStatics::DisableBistroOrderEffect() {
  // Hides just this sign; the next UpdateBistroState brings it back if orders still wait.
  Symbol(BistroSymbolType::ExistOrder, false);
}

}  // namespace tmb
