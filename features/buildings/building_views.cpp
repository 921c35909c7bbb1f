/*
 * Makes a house's building models, switches them between locked and open, and lights their signs
 * and marks. TMBViewBaseBuilding asks the tree builder for both models and holds everything back
 * until these and the opening effect have answered; then it sends "OnLoad" and applies the house's
 * unlock flags. A flag that arrives during play goes through the popup queue, and the queue's
 * events start and end the unlock sequence. TMBViewBistro finds its symbols in the model on that
 * same message and sets them from stock and orders. TMBUIBaseBuildingNewMark compares the shop
 * tables with saved settings. In a friend's house TMBControllerFriendsStatics takes over the
 * shops' display.
 */
#include "features/buildings/building_views.h"

#include <algorithm>

#include "core/asset_sources.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/bistro_container.h"
#include "data/state/friend_property.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/shop_tables.h"
#include "data/tables/small_tables.h"
#include "engine/media/animation.h"
#include "engine/media/particles.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/settings.h"
#include "engine/time.h"
#include "features/rewards/popup_event.h"
#include "ui/hud/navigation.h"
#include "ui/hud/world_panels.h"
#include "world/base/tables.h"
#include "world/base/utility_objects.h"
#include "world/house/house_state.h"
#include "world/house/tree_builder.h"
#include "world/scene/friends_statics.h"

namespace tmb {

namespace {

// An empty reference is skipped, so callers can pass a model that failed to load, was destroyed or
// never existed, such as the inventory's locked form.
void ShowBuildingPart(const engine::ObjectRef<engine::SceneObject>& o, bool on) {
  if (engine::SceneObject* s = o.get()) s->SetActive(on);
}

// Tests the object's own switch, not its parents': a model that is switched on counts as shown
// even while its building is inactive in the hierarchy.
bool BuildingPartShown(const engine::ObjectRef<engine::SceneObject>& o) {
  const engine::SceneObject* s = o.get();
  return s && s->active_self();
}

TMBGlobalUserInfo* BuildingUserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->UserInfo() : nullptr;
}

// The unlock flags of the house on screen: the player's own at home, else the visited player's.
std::string HouseFlags() {
  // Without user info there are no flags, so buildings that need one keep their locked look.
  TMBGlobalUserInfo* u = BuildingUserInfo();
  if (!u) return {};
  return house::IsMyScene() ? u->MyInfo.Flags() : u->SceneInfo.Flags();
}

// A missing binder or state counts as not loading.
bool BuildingSceneLoading() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->State() && b->State()->IsSceneLoading;
}

// In a friend's house the scene's statics alone show the shops' looks and the bistro's signs.
TMBControllerFriendsStatics* FriendsHouseStatics() {
  return house::IsMyScene() ? nullptr : TMBControllerFriendsStatics::instance.get();
}

}  // namespace

// ---- TMBViewBaseBuilding ----

char TMBViewBaseBuilding::UnlockFlag(Types t) {
  // The letter that opens a building when it stands among a house's flags; 0 means that there is
  // nothing to unlock. For example, flags "SB" open the interior shop and the beauty shop and
  // leave the bistro locked.
  switch (t) {
    case Types::InteriorShop:
      return 'S';
    case Types::Bistro:
      return 'R';
    case Types::BeautyShop:
      return 'B';
    case Types::Inventory:
      return 0;
  }
  return 0;
}

// ApplyFlag queues the unlock under this type, and the popup handlers compare against it to pick
// out their own building's turn.
TMBPopupEvent_Type TMBViewBaseBuilding::PopupType(Types t) {
  switch (t) {
    case Types::InteriorShop:
      return TMBPopupEvent_Type::InteriorShop;
    case Types::Bistro:
      return TMBPopupEvent_Type::Bistro;
    case Types::BeautyShop:
      return TMBPopupEvent_Type::BeautyShop;
    case Types::Inventory:
      break;
  }
  return TMBPopupEvent_Type::None;
}

std::string TMBViewBaseBuilding::SignKey(Types t) {
  switch (t) {
    case Types::InteriorShop:
      return "@SignText_InteriorShop";
    case Types::Bistro:
      return "@SignText_Bistro";
    case Types::BeautyShop:
      return "@SignText_BeautyShop";
    case Types::Inventory:
      return "@SignText_Inventory";
  }
  return {};
}

void TMBViewBaseBuilding::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router_ = b ? b->router() : nullptr;
  // Refresh sends this message by name to the object, so a TMBViewBistro on the same object
  // receives it as well.
  AnswerMessage("OnLoad", &TMBViewBaseBuilding::OnLoad);
  _normalLoaded = _lockedLoaded = _fxLoaded = _available = false;
  // A building without an opening effect counts its effect as loaded; otherwise Refresh would wait
  // for it forever.
  if (openEffectAssetBundlePath.empty()) {
    _fxLoaded = true;
    Refresh();
  } else {
    // The callback may come after this view is gone. It therefore goes through a reference and not
    // through this, and destroys an effect that no longer has a view to belong to.
    engine::ObjectRef<TMBViewBaseBuilding> self(this);
    TMBAssetSources::CreateFXPrefab2(TMBFormat(FxBundleNameFormat, openEffectAssetBundlePath),
                                     [self](engine::SceneObject* made) {
                                       TMBViewBaseBuilding* v = self.get();
                                       if (!v) {
                                         if (made) made->Destroy();
                                         return;
                                       }
                                       if (made) {
                                         v->openEffect = made;
                                         made->SetParent(&v->object(), false);
                                         // Kept inactive until OnPopupEventStarted plays it.
                                         made->SetActive(false);
                                       }
                                       // Set even when nothing was made: a missing effect costs
                                       // the unlock its particles but does not hold the building
                                       // back.
                                       v->_fxLoaded = true;
                                       v->Refresh();
                                     });
  }
  if (TMBKilnUIHudGraphic* text = signText.get()) text->SetText(TMBLocalization::Get(SignKey(type)));
  ShowSign(false);
  _sceneLoaded = false;
}

// Connects or disconnects the router's events. Repeating the current state does nothing, so
// OnDestroy can run OnDisable again without harm. It needs the router_ that Awake fetched.
void TMBViewBaseBuilding::Register(bool on) {
  if (!router_ || on == registered_) return;
  // While the game shuts down, or once the binder is gone, only the state is noted and hooks_ is
  // left as it is.
  if (!on && (!TMBGlobalBinder::Existing() || TMBGlobalBinder::IsShuttingDown())) {
    registered_ = false;
    return;
  }
  registered_ = on;
  hooks_.Clear();
  if (!on) return;
  auto hook = [this](auto& event, auto method) { hooks_.On(event, this, method); };
  using V = TMBViewBaseBuilding;
  hook(router_->evt_FlagSet, &V::OnFlagSet);
  hook(router_->evt_SceneLoadingStarted, &V::OnSceneLoadingStarted);
  hook(router_->evt_SceneLoadingAnimationStarted, &V::OnSceneLoadingAnimationStarted);
  hook(router_->evt_SceneLoadingAnimationFinished, &V::OnSceneLoadingAnimationFinished);
  hook(router_->evt_PopupEventStarted, &V::OnPopupEventStarted);
  hook(router_->evt_PopupEventEnded, &V::OnPopupEventEnded);
  hook(router_->evt_TreeLoadingEnded, &V::OnTreeLoadingEnded);
}

// A friend's building is made again each time the view is enabled; the player's own waits for
// evt_TreeLoadingEnded.
void TMBViewBaseBuilding::OnEnable() {
  Register(true);
  // A negative sceneListener_ means that no listener is held, which keeps repeated enabling from
  // adding a second one.
  if (engine::Runtime* rt = engine::Runtime::Current(); rt && sceneListener_ < 0) {
    engine::ObjectRef<TMBViewBaseBuilding> self(this);
    sceneListener_ = rt->scenes().AddSceneLoadedListener([self](const engine::Scene&, engine::LoadSceneMode) {
      if (TMBViewBaseBuilding* v = self.get()) v->Refresh();
    });
  }
  if (owner == OwnTypes::Friends) Create();
}

void TMBViewBaseBuilding::OnDisable() {
  Register(false);
  if (engine::Runtime* rt = engine::Runtime::Current(); rt && sceneListener_ >= 0)
    rt->scenes().RemoveSceneLoadedListener(sceneListener_);
  sceneListener_ = -1;
}

void TMBViewBaseBuilding::OnDestroy() {
  OnDisable();
}

void TMBViewBaseBuilding::OnTreeLoadingEnded() {
  if (owner == OwnTypes::Mine) Create();
}

// Takes one finished model into its slot. A null result still marks the part as loaded, so a
// failed model does not block the other; Refresh does its work on the call that completes the set.
void TMBViewBaseBuilding::Keep(engine::ObjectRef<engine::SceneObject>& slot, bool& loaded,
                               engine::SceneObject* made) {
  if (made) {
    slot = made;
    made->SetParent(&object(), false);
  }
  loaded = true;
  Refresh();
}

// Requests both models of the building. The own house makes them once; a friend's building is torn
// down first, because the next friend may use the same view.
void TMBViewBaseBuilding::Create() {
  if (owner == OwnTypes::Mine) {
    // One model is enough to count as made, so a repeated evt_TreeLoadingEnded does not build
    // duplicates.
    if (normal || locked) return;
  } else if (normal || locked) {
    if (normal) normal->Destroy();
    if (locked) locked->Destroy();
    normal = nullptr;
    locked = nullptr;
    // Closes Refresh's gate until the new models arrive, and clearing _available makes it send
    // "OnLoad" again for them.
    _normalLoaded = _lockedLoaded = _available = false;
    // Lets TMBViewBistro drop its references into the model that was just destroyed.
    object().SendMessage("OnUnload");
  }
  engine::ObjectRef<TMBViewBaseBuilding> self(this);
  // Builds the callback for one slot: keep(true) fills normal, keep(false) fills locked. A model
  // that arrives after the view is gone is destroyed, since nothing else would own it.
  auto keep = [self](bool isNormal) {
    return [self, isNormal](engine::SceneObject* made) {
      TMBViewBaseBuilding* v = self.get();
      if (!v) {
        if (made) made->Destroy();
        return;
      }
      if (isNormal)
        v->Keep(v->normal, v->_normalLoaded, made);
      else
        v->Keep(v->locked, v->_lockedLoaded, made);
    };
  };
  switch (type) {
    case Types::InteriorShop:
      TMBTreeBuilder::CreateInteriorShop(keep(true));
      TMBTreeBuilder::CreateInteriorShopLock(keep(false));
      break;
    case Types::Bistro:
      TMBTreeBuilder::CreateBistro(keep(true));
      TMBTreeBuilder::CreateBistroLock(keep(false));
      break;
    case Types::BeautyShop:
      TMBTreeBuilder::CreateBeautyShop(keep(true));
      TMBTreeBuilder::CreateBeautyShopLock(keep(false));
      break;
    case Types::Inventory:
      // The inventory has no locked form.
      _lockedLoaded = true;
      // Requested after the locked part is marked as loaded, so a callback that runs at once does
      // not find Refresh still waiting for that part.
      TMBTreeBuilder::CreateInventory(keep(true));
      break;
  }
}

// Brings the models, sign and colliders in line with the house on screen. It can be called at any
// time and as often as needed; until both models and the effect have answered, it does nothing.
void TMBViewBaseBuilding::Refresh() {
  if (!_normalLoaded || !_lockedLoaded || !_fxLoaded) return;
  // "OnLoad" goes out once for each set of models, and before anything is shown, so the statics
  // already hold the models when ShowHouse runs.
  if (!_available) {
    _available = true;
    object().SendMessage("OnLoad");
  }
  if (type != Types::Inventory && !house::IsMyScene()) {
    if (TMBControllerFriendsStatics* statics = FriendsHouseStatics()) statics->ShowHouse();
  } else {
    // Starts from the locked look and lets the flags open it. With flags "SR" a bistro ignores
    // 'S', and 'R' then swaps its models. The inventory has no flag, so its normal model is shown
    // right away, in a friend's house too.
    ShowBuildingPart(normal, type == Types::Inventory);
    ShowBuildingPart(locked, true);
    for (char c : HouseFlags()) ApplyFlag(c);
  }
  ShowSign(BuildingPartShown(normal));
  // Includes inactive children, so the model that is hidden now has the right colliders when it is
  // swapped in.
  for (engine::BoxCollider* c : object().GetComponentsInChildren<engine::BoxCollider>(true))
    c->set_enabled(enableColliders);
}

void TMBViewBaseBuilding::OnFlagSet(int32_t code) {
  // The event carries the flag as a character code: 83 arrives here for 'S'.
  ApplyFlag(static_cast<char>(code));
}

void TMBViewBaseBuilding::ApplyFlag(char flag) {
  // A flag that comes before both models is dropped here; Refresh reads the house's flags again
  // once they are there.
  if (!_normalLoaded || !_lockedLoaded) return;
  const char opens = UnlockFlag(type);
  if (opens == 0 || flag != opens) return;
  // The player's own flag, set while a friend's house shows, is not the friend's: the building opens
  // with the own house.
  if (!house::IsMyScene()) return;
  // While the scene is still loading, the models are swapped at once, without a show. The same
  // path takes a flag for a building that is already open, so a repeated flag does not play the
  // unlock again.
  if (BuildingPartShown(normal) || !_sceneLoaded) {
    ShowBuildingPart(normal, true);
    ShowBuildingPart(locked, false);
    return;
  }
  // Set during play in the own house: the unlock plays in turn with the other popups.
  if (TMBControllerPopupEvent* popups = TMBControllerPopupEvent::instance)
    popups->AddEvent(TMBPopupEvent(PopupType(type), {}, OPEN_EVENT_LENGTH));
}

// Begins the unlock when the queue reaches this building's event. The locked model stays visible
// under the effect, and Update swaps the models when unlockLeft_ runs out.
void TMBViewBaseBuilding::OnPopupEventStarted(TMBPopupEvent_Type t, const std::vector<std::any>&) {
  if (t != PopupType(type) || !object().active_in_hierarchy()) return;
  // Queued at home, it may come up once a friend's house shows, whose shops the statics show by the
  // friend's flags: it ends at once there, and the own shop shows open when the own house loads again.
  if (!house::IsMyScene()) {
    if (router_) router_->evt_PopupEventClose.Fire(t);
    return;
  }
  if (router_) router_->evt_UnlockBaseBuilding.Fire(normal.get());
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance()) {
    dark->Enable();
    dark->SetTransparent(true);
    // Remembers that this view switched the dark plane on, so that OnPopupEventEnded does not
    // switch off one that it did not enable, for instance after an event that was closed early in
    // a friend's house.
    darkened_ = true;
  }
  TMBGlobalUtil::DisableCameraControl();
  ShowBuildingPart(locked, true);
  ShowBuildingPart(normal, false);
  if (engine::SceneObject* fx = openEffect.get()) {
    if (auto* particles = fx->GetComponentInChildren<engine::ParticleSystem>(true)) {
      fx->SetActive(true);
      particles->Play();
      // The effect destroys itself after the particle system's duration. Clearing the reference
      // leaves it to that timer, and a later unlock by this view runs without particles.
      fx->Destroy(particles->duration());
      openEffect = nullptr;
    }
  }
  unlockLeft_ = OPEN_SEQUENCE_LENGTH;
}

// Counts the unlock down by frame time. With 0.01 seconds left, a frame of 0.016 takes it below
// zero, and the models are swapped in that same frame.
void TMBViewBaseBuilding::Update() {
  if (unlockLeft_ <= 0) return;
  unlockLeft_ -= runtime().time().delta_time();
  if (unlockLeft_ > 0) return;
  unlockLeft_ = 0;
  ShowBuildingPart(locked, false);
  ShowBuildingPart(normal, true);
  if (router_) router_->evt_UnlockBaseBuildingEffectFinished.Fire();
  // During a scene change the sign stays off; the Refresh at the end of the loading animation sets
  // it.
  if (!BuildingSceneLoading() && signPanel) ShowSign(true);
}

void TMBViewBaseBuilding::OnPopupEventEnded(TMBPopupEvent_Type t, const std::vector<std::any>&) {
  if (t != PopupType(type)) return;
  if (TMBDarkPlane* dark = TMBDarkPlane::Instance(); dark && darkened_ && dark->IsEnabled()) dark->Disable();
  darkened_ = false;
  TMBGlobalUtil::EnableCameraControl();
}

void TMBViewBaseBuilding::OnSceneLoadingStarted() {
  Refresh();
}

void TMBViewBaseBuilding::OnSceneLoadingAnimationStarted() {
  ShowSign(false);
  _sceneLoaded = false;
}

void TMBViewBaseBuilding::OnSceneLoadingAnimationFinished() {
  // Must come before _sceneLoaded is set. With the flag still false, ApplyFlag opens the buildings
  // that are already unlocked at once; in the other order it would queue an unlock popup for them.
  Refresh();
  _sceneLoaded = true;
}

void TMBViewBaseBuilding::OnLoad() {
  if (type == Types::Inventory) {
    // The inventory tells listeners where reward products should go. If the model or its target
    // child is missing, no event is fired.
    engine::Transform* target = normal ? normal->transform().Find("RewardProductTarget") : nullptr;
    if (target && router_) router_->evt_RewardProductTargetCreated.Fire(&target->object());
    return;
  }
  // The statics show the shops in a friend's house: they take the models this view made.
  TMBControllerFriendsStatics* statics = TMBControllerFriendsStatics::instance.get();
  if (!statics) return;
  switch (type) {
    case Types::InteriorShop:
      statics->interiorShop = normal;
      statics->interiorShopLocked = locked;
      break;
    case Types::BeautyShop:
      statics->beautyShop = normal;
      statics->beautyShopLocked = locked;
      break;
    case Types::Bistro:
      statics->bistro = normal;
      statics->bistroLocked = locked;
      break;
    case Types::Inventory:
      break;
  }
}

void TMBViewBaseBuilding::ShowSign(bool on) {
  if (TMBKilnUIWorldPanel* panel = signPanel.get()) panel->object().SetActive(on);
}

// ---- TMBViewBistro ----

void TMBViewBistro::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router_ = b ? b->router() : nullptr;
  AnswerMessage("OnLoad", &TMBViewBistro::OnLoad);
  AnswerMessage("OnUnload", &TMBViewBistro::OnUnload);
  Register(true);
}

void TMBViewBistro::OnDestroy() {
  if (TMBGlobalBinder::Existing() && !TMBGlobalBinder::IsShuttingDown()) Register(false);
}

void TMBViewBistro::Register(bool on) {
  bistroHooks_.Clear();
  if (!router_ || !on) return;
  auto hook = [this](auto& event, auto method) { bistroHooks_.On(event, this, method); };
  using V = TMBViewBistro;
  hook(router_->evt_BistroOrderChanged, &V::ReEvaluate);
  hook(router_->evt_BistroMenuChanged, &V::ReEvaluate);
  hook(router_->evt_BistroMenuListLoadingEnded, &V::ReEvaluate);
  hook(router_->evt_FlagSet, &V::OnFlagSet);
  hook(router_->evt_SceneLoadingAnimationStarted, &V::OnSceneLoadingAnimationStarted);
  hook(router_->evt_SceneLoadingAnimationFinished, &V::OnSceneLoadingAnimationFinished);
}

void TMBViewBistro::OnSceneLoadingAnimationStarted() {
  // Takes the waiting-order symbol off for the length of the loading animation; ReEvaluate brings
  // it back afterwards if it still applies.
  ShowBuildingPart(bistroSymbols[3], false);
  _sceneLoaded = false;
}

void TMBViewBistro::OnSceneLoadingAnimationFinished() {
  ReEvaluate();
  _sceneLoaded = true;
}

// Runs when the building view has its models. It looks up each symbol by its path in the normal
// model and hands it to the statics as well, which show it in a friend's house; a path that is not
// found leaves an empty slot.
void TMBViewBistro::OnLoad() {
  auto* building = GetComponent<TMBViewBaseBuilding>();
  normalObject = building ? building->Normal() : nullptr;
  TMBControllerFriendsStatics* statics = TMBControllerFriendsStatics::instance.get();
  for (size_t i = 0; i < bistroSymbols.size(); ++i) {
    engine::Transform* found = normalObject ? normalObject->transform().Find(SymbolPaths[i]) : nullptr;
    bistroSymbols[i] = found ? &found->object() : nullptr;
    if (statics) statics->bistroSymbols[i] = bistroSymbols[i];
  }
  // Before the scene is ready there is no need to evaluate, as the end of the loading animation
  // does so.
  if (_sceneLoaded) ReEvaluate();
}

void TMBViewBistro::OnUnload() {
  normalObject = nullptr;
  // With empty slots, ReEvaluate stops at the first one in the own house until OnLoad finds the
  // symbols of a new model.
  for (auto& s : bistroSymbols) s = nullptr;
}

bool TMBViewBistro::SymbolShown(size_t i) const {
  return i < bistroSymbols.size() && BuildingPartShown(bistroSymbols[i]);
}

// The bistro's menus or orders changed, or the house did. A friend's bistro is the statics' to show:
// they hear of the change from here, since their own events are the house's.
void TMBViewBistro::ReEvaluate() {
  if (!house::IsMyScene()) {
    _isDirty = false;
    if (TMBControllerFriendsStatics* statics = FriendsHouseStatics()) statics->UpdateBistroState();
    return;
  }
  // Needs all symbols: an empty slot ends the evaluation. Each one is switched off first, so that
  // symbols of the previous state do not remain.
  for (auto& s : bistroSymbols) {
    if (!s) return;
    s->SetActive(false);
  }
  TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
  TMBGlobalBistroContainer* bistro = ctx ? ctx->bistroContainer() : nullptr;
  if (!bistro) return;
  // The waiting-order symbol needs both stock and an order and is set right here; the symbols that
  // depend on stock alone follow in Update. With stock and one waiting order, symbols 3, 0 and 1
  // end up on; without stock only symbol 2 does.
  _isExistStock = bistro->HasMenuStock();
  if (_isExistStock && bistro->HasWaitingOrder()) bistroSymbols[3]->SetActive(true);
  _isDirty = true;
}

// Finishes what ReEvaluate began, once for each change.
void TMBViewBistro::Update() {
  if (!_isDirty) return;
  if (!house::IsMyScene()) {
    _isDirty = false;
    return;
  }
  engine::SceneObject* model = normalObject.get();
  // While the bistro is locked or not yet made, _isDirty stays set, so the symbols and the
  // animation are applied in the first frame after the model is shown.
  if (!model || !model->active_self()) return;
  auto* anim = model->GetComponentInChildren<engine::Animation>(true);
  if (_isExistStock) {
    ShowBuildingPart(bistroSymbols[0], true);
    ShowBuildingPart(bistroSymbols[1], true);
    if (anim && !anim->is_playing()) anim->Play();
  } else {
    ShowBuildingPart(bistroSymbols[2], true);
    if (anim && anim->is_playing()) {
      anim->Rewind();
      anim->Stop();
    }
  }
  _isDirty = false;
}

}  // namespace tmb

// ---- TMBUIBaseBuildingNewMark ----

namespace tmb {

namespace {

// Whether a shop row can light the mark: it must be flagged as new, and its item must be of one of
// the given kinds.
bool MarkLightingRow(const TMBShopData& row, std::initializer_list<ItemType> kinds) {
  if (!row.isNew) return false;
  const ItemType kind = TMBGlobalItemMetaData::GetItemType(row.itemid);
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

void TMBUIBaseBuildingNewMark::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  router = b ? b->router() : nullptr;
  if (!router) return;
  markHooks_.On(router->evt_SceneLoadingEnded, this, &TMBUIBaseBuildingNewMark::_refresh);
  markHooks_.On(router->evt_FlagSet, this, &TMBUIBaseBuildingNewMark::OnFlagSet);
  markHooks_.On(router->evt_GlobalDialogActivated, this, &TMBUIBaseBuildingNewMark::OnDialogActivated);
}

void TMBUIBaseBuildingNewMark::OnDestroy() {
  if (!TMBGlobalBinder::IsShuttingDown()) markHooks_.Clear();
  router = nullptr;
}

std::string TMBUIBaseBuildingNewMark::PreferenceCreator(const std::string& format, int32_t id) {
  return TMBFormat(format, id);
}

// The settings keys of the goods that are new now, one for each, built from the set id for sets
// and the shop id for single rows. The interior shop counts sets, decorations and rooms, the
// beauty shop cat decorations; other buildings get an empty list and so never show a mark.
std::vector<std::string> TMBUIBaseBuildingNewMark::NewGoodsKeys(TMBViewBaseBuilding::Types type) {
  std::vector<std::string> keys;
  const TMBGlobalShopItemContainer& shops = world::Shops();
  if (type == TMBViewBaseBuilding::Types::InteriorShop) {
    for (const TMBShopSetItemData* set : shops.SetDatas())
      if (set && set->isNew) keys.push_back(PreferenceCreator(interiorNewPrefFormat, set->set_id));
    for (const auto& row : shops.Datas())
      if (row && MarkLightingRow(*row, {ITEM_TYPE_DECORATION, ITEM_TYPE_ROOM}))
        keys.push_back(PreferenceCreator(interiorNewPrefFormat, row->shop_id));
  } else if (type == TMBViewBaseBuilding::Types::BeautyShop) {
    for (const auto& row : shops.Datas())
      if (row && MarkLightingRow(*row, {ITEM_TYPE_CAT_DECO}))
        keys.push_back(PreferenceCreator(interiorNewPrefFormat, row->shop_id));
  }
  return keys;
}

// Reads the player's own flags, whichever house is on screen. A building without a flag counts as
// open; missing user info counts as closed.
bool TMBUIBaseBuildingNewMark::Open() const {
  const char flag = TMBViewBaseBuilding::UnlockFlag(buildingType);
  if (flag == 0) return true;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBGlobalUserInfo* info = b ? b->UserInfo() : nullptr;
  return info && info->MyInfo.FlagsAsSet().count(flag) != 0;
}

void TMBUIBaseBuildingNewMark::_refresh() {
  if (!house::IsMyScene()) return;
  engine::SceneObject* mark = NewMark.get();
  if (!mark) return;
  // Hidden first, so each return below leaves the mark off unless an unseen item is found.
  mark->SetActive(false);
  if (!Open() || !engine::Settings::HasGame()) return;
  const engine::Settings& settings = engine::Settings::Game();
  // A key that was never stored reads as 0, which means unseen. With three new goods of which two
  // are stored as 1, the third lights the mark.
  for (const std::string& key : NewGoodsKeys(buildingType))
    if (settings.GetInt(key, 0) != 1) {
      mark->SetActive(true);
      return;
    }
}

bool TMBUIBaseBuildingNewMark::Shown() const {
  const engine::SceneObject* mark = NewMark.get();
  return mark && mark->active_self();
}

// Marks all goods that are new at this moment as seen. Goods that become new later have keys of
// their own and light the mark again.
void TMBUIBaseBuildingNewMark::UpdatePreferences() {
  if (!engine::Settings::HasGame()) return;
  engine::Settings& settings = engine::Settings::Game();
  const std::vector<std::string> keys = NewGoodsKeys(buildingType);
  for (const std::string& key : keys) settings.SetInt(key, 1);
  // Seen stays seen after the game ends.
  if (!keys.empty()) settings.Save();
}

void TMBUIBaseBuildingNewMark::DeleteAllPreference() {
  if (!engine::Settings::HasGame()) return;
  engine::Settings& settings = engine::Settings::Game();
  // Covers the keys of goods that are new now; entries of goods that have since lost their new
  // flag stay in the settings.
  for (auto type : {TMBViewBaseBuilding::Types::InteriorShop, TMBViewBaseBuilding::Types::BeautyShop})
    for (const std::string& key : NewGoodsKeys(type)) settings.DeleteKey(key);
  settings.Save();
}

void TMBUIBaseBuildingNewMark::OnDialogActivated(engine::SceneObject* dialog) {
  if (!dialog || !house::IsMyScene()) return;
  const char* window = buildingType == TMBViewBaseBuilding::Types::InteriorShop ? "TMBUIFSWindowInteriorShop"
                       : buildingType == TMBViewBaseBuilding::Types::BeautyShop ? "TMBUIFSWindowBeautyShop"
                                                                                : nullptr;
  if (!window) return;
  // The window is recognised by the type name of a component on the dialog's object, so the names
  // above must match those types exactly.
  const bool carries = std::any_of(dialog->components().begin(), dialog->components().end(),
                                   [window](const auto& c) { return c && c->TypeName() == window; });
  if (!carries) return;
  // Stored before the refresh, which then finds each key at 1 and leaves the mark off.
  UpdatePreferences();
  _refresh();
}

}  // namespace tmb
