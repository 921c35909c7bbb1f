// The edit mode's entry and exit on the controllers object, and the keeper of the layout as last
// saved, which sends what changed and rolls back a cancel.

#include "world/edit/deployment_controller.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "protocol/front/network.h"
#include "protocol/front/reply_totals.h"
#include "protocol/furniture.tmb.h"
#include "protocol/house.tmb.h"
#include "world/base/world_services.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_creator.h"
#include "world/house/furniture_input.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/scene/furniture_controller.h"

namespace tmb {

namespace {

using State = TMBDeployment_State;

// Null when there is no binder. Each caller here tests the result first, so the flags then read as
// unset and writes to them are skipped.
TMBGlobalStateMachine* EditFlags() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->State() : nullptr;
}

bool EditModeOpen() {
  TMBGlobalStateMachine* s = EditFlags();
  return s && s->IsDeploymentMode;
}

// The handler is found by its name as text, so the string has to match the name the receiver
// answers to. Without a binder or a controllers object the message is dropped.
void CallOnControllers(const char* message) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (engine::SceneObject* c = b ? b->Controller() : nullptr) c->SendMessage(message);
}

bool SnapshotLive(const TMBFurnitureBase* f) {
  return TMBFurnitureBase::IsLive(f);
}

// Only what the server knows takes part in a save or a roll-back.
bool ServerKnows(const TMBFurnitureProperty& p) {
  return p.fguid > 0 && !TMBGlobalFurnitureContainer::IsClientOnlyFurniture(p.fguid);
}

// Walks the furniture types from 0 up to FURNITURE_TYPE_MAX and hands over each non-null record.
// The copied vector holds pointers, so what a callback writes through `p`, as the roll-back does
// with `p->map`, lands in the record itself and not in a copy of it.
template <class F>
void EachFurnitureRecord(F&& f) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!fc) return;
  for (int k = 0; k < FURNITURE_TYPE_MAX; ++k) {
    // A copy: a roll-back may change the container while it walks.
    const std::vector<TMBFurniturePropertyPtr> records =
        fc->GetFurnitureProperties(static_cast<FurnitureType>(k));
    for (const TMBFurniturePropertyPtr& p : records)
      if (p) f(p);
  }
}

// Keeps the low 32 bits, since the room theme request takes 32-bit ids: 4294967301 (0x100000005)
// becomes 5. A guid whose bit 31 is set comes out negative, with the same bits. The masking is
// done unsigned so that the sign of the input plays no part.
int32_t Low32(int64_t guid) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(guid) & 0xFFFFFFFFu));
}

}  // namespace

// ---- the snapshot keeper ----

void TMBDeploymentSnapshot::Awake() {
  router = GlobalRouter();
  if (!router) return;
  using S = TMBDeploymentSnapshot;
  // Three kinds of handler are attached here: those that take or save the snapshot, those that
  // only mark a change and switch the cancel button, and the two for the server's replies.
  subscriptions_.On(router->evt_SceneLoadingEnded, this, &S::OnSceneLoadingEnded);
  subscriptions_.On(router->evt_DeploymentStart, this, &S::OnDeploymentStart);
  subscriptions_.On(router->evt_DeploymentDone, this, &S::OnDeploymentDone);
  subscriptions_.On(router->evt_DeploymentCancel, this, &S::OnDeploymentCancel);
  subscriptions_.On(router->evt_ThemeEditStarted, this, &S::OnThemeEditStarted);
  subscriptions_.On(router->evt_ThemeEditEnded, this, &S::OnThemeEditEnded);
  subscriptions_.On(router->evt_MapUpdated, this, &S::OnMapUpdated);
  // These two events only add what is missing. A full retake here would record unsaved moves as if
  // they had been saved, and a cancel could no longer undo them.
  subscriptions_.On(router->evt_UnlockTreeEffectFinished, this, &S::OnRetakeOnly);
  subscriptions_.On(router->evt_FurnitureListChanged, this, &S::OnRetakeOnly);
  subscriptions_.On(router->evt_FurnitureMoved, this, &S::OnFurnitureMoved);
  subscriptions_.On(router->evt_FurnitureSpawnedCompleted, this, &S::OnFurnitureSpawnedCompleted);
  subscriptions_.On(router->evt_UIInventoryReturnFurnitureCompleted, this, &S::OnReturnFurnitureCompleted);
  subscriptions_.On(router->evt_InventoryStoreFurnitureCompleted, this, &S::OnStoreFurnitureCompleted);
  subscriptions_.On(router->evt_ThemeMapChanged, this, &S::OnThemeMapChanged);
  subscriptions_.On(router->evt_NetworkRpyUpdateRoomTheme, this, &S::OnRoomThemeReply);
  subscriptions_.On(router->evt_NetworkRpyUpdateFurniture, this, &S::OnFurnitureSaveReply);
}

void TMBDeploymentSnapshot::OnDestroy() {
  if (!router || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
}

// Empties only the two lists. The pending saves hold copies of their own, so a refused save can
// still be rolled back after this.
void TMBDeploymentSnapshot::ClearSnapshot() {
  furnitureSnapshot.clear();
  roomSnapshot.clear();
}

// Appends without clearing, so the list has to be empty first, as TakeSnapshot sees to; otherwise
// Find would stop at the older entry of a piece.
void TMBDeploymentSnapshot::CreateFurnitureSnapshot() {
  EachFurnitureRecord([this](const TMBFurniturePropertyPtr& p) {
    if (ServerKnows(*p)) furnitureSnapshot.emplace_back(*p);
  });
}

// Locked rooms are recorded too; UpdateRooms and CancelRooms skip them by the live room's lock,
// not by the recorded one.
void TMBDeploymentSnapshot::CreateRoomSnapshot() {
  if (TMBTree* tree = house::CurrentTree())
    for (TMBTreeRoom* r : tree->rooms)
      if (r && r->property) roomSnapshot.emplace_back(*r->property);
}

// From here on the house as it stands counts as saved, so changes not yet sent must go out first
// or be kept aside, as SaveAndRetake does.
void TMBDeploymentSnapshot::TakeSnapshot() {
  ClearSnapshot();
  CreateFurnitureSnapshot();
  CreateRoomSnapshot();
}

// May run any number of times: an entry already found is neither added again nor refreshed.
void TMBDeploymentSnapshot::AddNewToSnapshot() {
  // Pieces and rooms that came meanwhile (a gift, a bought cat's appliance, an opened room) join as
  // they stand; those held keep what the server was last told, so that a move not yet saved, or a
  // refused save, is still sent or undone.
  EachFurnitureRecord([this](const TMBFurniturePropertyPtr& p) {
    if (ServerKnows(*p) && !Find(*p)) furnitureSnapshot.emplace_back(*p);
  });
  if (TMBTree* tree = house::CurrentTree())
    for (TMBTreeRoom* r : tree->rooms)
      if (r && r->property && !FindRoom(r->property->rguid)) roomSnapshot.emplace_back(*r->property);
}

// The pointer leads into the vector, so it holds only until the snapshot is next changed. Null
// means that the piece was not there when the snapshot was taken or last added to.
const TMBFurniturePropertySnapshot* TMBDeploymentSnapshot::Find(const TMBFurnitureProperty& p) const {
  for (const TMBFurniturePropertySnapshot& s : furnitureSnapshot)
    if (s.IsExist(p)) return &s;
  return nullptr;
}

const TMBRoomPropertySnapshot* TMBDeploymentSnapshot::FindRoom(int64_t rguid) const {
  for (const TMBRoomPropertySnapshot& s : roomSnapshot)
    if (s.property.rguid == rguid) return &s;
  return nullptr;
}

// Decides whether a piece belongs in the save. An invalid position is kept out whatever the
// snapshot says. A known piece counts when it differs from its entry. An unknown one counts only
// when it stands in a room: a new chair placed on the floor is sent, the same chair still in the
// inventory is not.
bool TMBDeploymentSnapshot::HasFurniturePositionChange(const TMBFurnitureProperty& p,
                                                       const TMBFurniturePropertySnapshot* s) {
  if (!house::IsValidFurniturePosition(p)) return false;
  if (s) return s->IsChanged(p);
  return !p.map.IsInInven();
}

// Compares with the snapshot but returns the live state, and leaves the snapshot as it is, so
// calling it has no effect on a later save or cancel.
std::vector<TMBFurniturePropertySnapshot> TMBDeploymentSnapshot::FurnitureChanges() const {
  std::vector<TMBFurniturePropertySnapshot> out;
  EachFurnitureRecord([&](const TMBFurniturePropertyPtr& p) {
    if (ServerKnows(*p) && HasFurniturePositionChange(*p, Find(*p))) out.emplace_back(*p);
  });
  return out;
}

// True means that nothing is left to send, either because nothing changed or because the request
// went out. False means only that the request could not go out.
bool TMBDeploymentSnapshot::UpdateFurnitures() {
  const std::vector<TMBFurniturePropertySnapshot> changes = FurnitureChanges();
  if (changes.empty()) return true;
  // One request with exactly the changes; one that could not go out is owed, not forgotten.
  if (!house::ReqUpdateFurniture(changes)) return false;
  // Stores the layout from before this save, so it has to run before TakeSnapshot replaces it. One
  // entry is added per request sent and none when there was nothing to send, which keeps the list
  // in step with the replies.
  pendingFurnitureSaves_.push_back(furnitureSnapshot);
  return true;
}

// Replies are matched to saves by order alone: the front entry belongs to the oldest save still
// waiting. With saves A and B under way, the first reply takes A's layout and the second B's. A
// reply with no save waiting is ignored.
void TMBDeploymentSnapshot::OnFurnitureSaveReply(const M_RpyUpdateFurniture* reply) {
  if (!reply || pendingFurnitureSaves_.empty()) return;
  std::vector<TMBFurniturePropertySnapshot> before = std::move(pendingFurnitureSaves_.front());
  pendingFurnitureSaves_.erase(pendingFurnitureSaves_.begin());
  // On success the entry is simply dropped, because SaveAndRetake already made the sent layout the
  // current snapshot.
  if (reply->Result() == M_RpyUpdateFurniture::Types::Result::RESULT_SUCCESS) return;
  if (TMBNetwork* n = house::Network())
    n->showErrorMessage(msgid::M_RpyUpdateFurniture, static_cast<int32_t>(reply->Result()));
  // The server kept the layout before the refused save: that is what a cancel restores and what the
  // next save is measured against.
  furnitureSnapshot = std::move(before);
  furnitureSaveOwed_ = true;
  isFurnitureChanged = true;
  EnableCancelButton();
}

// Sends the rooms whose themes differ from the snapshot, in one request. Returns true as well when
// there is no tree or inventory to compare with, so the caller then treats the rooms as saved;
// false is kept for a request that could not be sent.
bool TMBDeploymentSnapshot::UpdateRooms() {
  TMBTree* tree = house::CurrentTree();
  TMBGlobalInventory* inv = house::Inventory();
  TMBNetwork* net = house::Network();
  if (!tree || !inv) return true;
  auto b = M_ReqUpdateRoomtheme::CreateBuilder();
  int n = 0;
  for (TMBTreeRoom* r : tree->rooms) {
    // Locked rooms are not sent, nor are rooms the snapshot does not hold, since there is nothing
    // to measure them against.
    if (!r || !r->property || r->property->isLock) continue;
    const TMBRoomPropertySnapshot* s = FindRoom(r->property->rguid);
    if (!s) continue;
    const TMBTreeRoomProperty& live = *r->property;
    // The room stores theme ids, while the server is told the guids of the owned items, so all six
    // ids are looked up in the inventory. If one of them is not found, the room is left out of the
    // request.
    const TMBThemeItem* lf = inv->GetTheme(live.floorId);
    const TMBThemeItem* lw = inv->GetTheme(live.wallId);
    const TMBThemeItem* lr = inv->GetTheme(live.roofId);
    const TMBThemeItem* sf = inv->GetTheme(s->property.floorId);
    const TMBThemeItem* sw = inv->GetTheme(s->property.wallId);
    const TMBThemeItem* sr = inv->GetTheme(s->property.roofId);
    if (!lf || !lw || !lr || !sf || !sw || !sr) continue;
    // Compares the owned items and not the ids in the room, so two ids that lead to the same
    // `realGuid` are no change.
    if (sf->realGuid == lf->realGuid && sw->realGuid == lw->realGuid && sr->realGuid == lr->realGuid)
      continue;
    ++n;
    // A changed room goes out with all three parts. If only the wall was changed, the roof and
    // floor are sent along with the guids they already had.
    b.AddRoom(RoomTheme::CreateBuilder()
                  .SetRguid(live.rguid)
                  .SetRoofIguid(Low32(lr->realGuid))
                  .SetWallIguid(Low32(lw->realGuid))
                  .SetFloorIguid(Low32(lf->realGuid))
                  .Build());
  }
  if (n == 0) return true;
  // Kept until its reply: a refusal puts back the rooms as they were before this save.
  if (!net || !net->ReqUpdateRoomtheme(*b.Build())) return false;
  pendingRoomSaves_.push_back(roomSnapshot);
  return true;
}

// Saves, then makes the present house the new snapshot. Both updates compare with the old snapshot
// and store it for a refusal, so they have to come before TakeSnapshot.
void TMBDeploymentSnapshot::SaveAndRetake(bool sort) {
  const bool sent = UpdateFurnitures();
  const bool roomsSent = UpdateRooms();
  // A layout or rooms that did not go out stay in the old snapshot, so the next save sends them again.
  std::vector<TMBFurniturePropertySnapshot> kept;
  // Copied before the retake overwrites it. Furniture and rooms are handled apart: if the
  // furniture could not go out but the rooms did, the old furniture list returns, the room list is
  // the fresh one, and only `isFurnitureChanged` stays true.
  if (!sent) kept = furnitureSnapshot;
  std::vector<TMBRoomPropertySnapshot> keptRooms;
  if (!roomsSent) keptRooms = roomSnapshot;
  TakeSnapshot();
  if (!sent) {
    furnitureSaveOwed_ = true;
    furnitureSnapshot = std::move(kept);
  } else {
    furnitureSaveOwed_ = false;
  }
  if (!roomsSent) roomSnapshot = std::move(keptRooms);
  if (sort)
    if (TMBGlobalInventory* inv = house::Inventory()) inv->SortFurnitures();
  // After a save the flags say what is still owed. The button goes off in either case, but a flag
  // left set switches it on again through ShowCancelFor when the edit mode next starts.
  isFurnitureChanged = furnitureSaveOwed_;
  isThemeChanged = !roomsSent;
  DisableCancelButton();
}

// In someone else's house nothing is recorded, so the snapshot describes the own house only.
void TMBDeploymentSnapshot::OnSceneLoadingEnded() {
  if (!house::IsMyScene()) return;
  TakeSnapshot();
  DisableCancelButton();
}

// Rolls back only the half being edited: the rooms in theme mode, the furniture otherwise. The
// other half keeps its changes and its flag, and ShowCancelFor offers them for cancelling when the
// mode is switched. The eco points are updated after the roll-back, so that they follow the
// restored house.
void TMBDeploymentSnapshot::CancelDeployment() {
  TMBGlobalStateMachine* flags = EditFlags();
  if (flags && flags->IsEditThemeMode) {
    CancelRooms(roomSnapshot);
    isThemeChanged = false;
  } else {
    CancelFurnitures();
  }
  house::UpdateEcoPoint();
  DisableCancelButton();
  if (EditModeOpen()) TMBDeployInvenUI::Update();
}

// Compares each piece with its snapshot entry and takes one of four ways: a new piece that was
// placed goes to the inventory, as does one that lay there before; one that was put away is built
// again in its old place; one that was only moved is set back. Unchanged pieces are left alone.
void TMBDeploymentSnapshot::CancelFurnitures() {
  TMBGlobalInventory* inv = house::Inventory();
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  // The record goes back to the inventory even when no scene object stands for it; the object is
  // removed only if there is one.
  auto toInventory = [&](const TMBFurniturePropertyPtr& p) {
    TMBFurnitureBase* f = fc ? fc->GetFurniture(p->fguid, p->type) : nullptr;
    if (inv) inv->AddFurniture(*p);
    if (f) TMBControllerFurniture::Remove(f);
  };
  EachFurnitureRecord([&](const TMBFurniturePropertyPtr& p) {
    if (!ServerKnows(*p)) return;
    const TMBFurniturePropertySnapshot* s = Find(*p);
    if (!s) {
      if (!p->map.IsInInven()) toInventory(p);
      return;
    }
    if (!s->IsChanged(*p)) return;
    if (s->inven) {
      toInventory(p);
    } else if (p->map.IsInInven()) {
      // The old room and index must be in the record before the piece is built, because
      // DeployFurniture reads its target from `p->map`. For a piece saved in room 2 at index 14
      // and since put away, these two numbers are written back first, and the new object is then
      // placed by them.
      p->map.ReGenerate(s->map.RoomNum(), s->map.Index());
      if (inv) inv->RemoveFurniture(*p);
      // Captured by value: the callback may run after the walk has ended, when the list that `p`
      // refers into is gone.
      TMBGlobalFactory::CreateFurniture2(p, [p](TMBFurnitureBase*) { DeployFurniture(p); });
    } else {
      p->map.ReGenerate(s->map.RoomNum(), s->map.Index());
      DeployFurniture(p);
    }
  });
  // Back to the snapshot, which is what the server holds: nothing is owed any more.
  furnitureSaveOwed_ = false;
  isFurnitureChanged = false;
}

// Puts the piece where its record says. The record must already hold the target room and index.
// False means that it was not placed: no live object, no such room, a locked one, no space for
// this kind of piece, or no bounds for that index and size.
bool TMBDeploymentSnapshot::DeployFurniture(const TMBFurniturePropertyPtr& p) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  TMBFurnitureBase* f = fc ? fc->GetFurniture(p->fguid, p->type) : nullptr;
  TMBTree* tree = house::CurrentTree();
  TMBTreeRoom* room = tree ? tree->GetRoom(p->map.RoomNum()) : nullptr;
  if (!SnapshotLive(f) || !room || room->locked() || !room->GetSpace(f->deployment.deployType)) return false;
  TMBFurnitureDeployment& d = f->deployment;
  d.sIndex = p->map.Index();
  // The bounds come from the index and the size of the piece. The same bounds then place it and
  // mark the tiles under it as taken, so the two cannot disagree.
  engine::Bounds b;
  if (!room->GetEncapsulateBounds(d.deployType, d.sIndex, d.size, b)) return false;
  d.attachedRoom = room;
  d.FitToBound(b);
  d.DeploymentDone();
  room->MakeStaticTileNotEmpty(d.deployType, b);
  return true;
}

// Takes the target layout as a parameter because it has two uses: the current snapshot on a
// cancel, and the layout from before the save when the server refuses one.
void TMBDeploymentSnapshot::CancelRooms(const std::vector<TMBRoomPropertySnapshot>& to) {
  TMBTree* tree = house::CurrentTree();
  if (!tree) return;
  for (TMBTreeRoom* r : tree->rooms) {
    if (!r || !r->property || r->property->isLock) continue;
    const TMBRoomPropertySnapshot* s = nullptr;
    for (const TMBRoomPropertySnapshot& x : to)
      if (x.property.rguid == r->property->rguid) s = &x;
    if (!s) continue;
    // Each part is changed only if its id differs. With floor 3, wall 5 and roof 8 in the target
    // and 3, 6, 8 in the room, only the wall is changed, back to 5.
    if (s->property.floorId != r->property->floorId)
      r->ChangeTheme(ROOMTheme_PARTTYPE_TILE, s->property.floorId, false, false, nullptr, nullptr);
    if (s->property.wallId != r->property->wallId)
      r->ChangeTheme(ROOMTheme_PARTTYPE_WALL, s->property.wallId, false, false, nullptr, nullptr);
    if (s->property.roofId != r->property->roofId)
      r->ChangeTheme(ROOMTheme_PARTTYPE_ROOF, s->property.roofId, false, false, nullptr, nullptr);
  }
}

void TMBDeploymentSnapshot::OnRoomThemeReply(const M_RpyUpdateRoomtheme* reply) {
  if (!reply) return;
  std::vector<TMBRoomPropertySnapshot> before;
  // As with the furniture, the oldest waiting save is the one answered. A reply without a waiting
  // save is still handled, and `before` then stays empty.
  if (!pendingRoomSaves_.empty()) {
    before = std::move(pendingRoomSaves_.front());
    pendingRoomSaves_.erase(pendingRoomSaves_.begin());
  }
  if (reply->Result() == M_RpyUpdateRoomtheme::Types::Result::RESULT_SUCCESS) {
    if (TMBGlobalBinder* b = TMBGlobalBinder::Existing())
      if (TMBGlobalUserInfo* info = b->UserInfo()) {
        // The points shown are the own house's: the edit mode opens in no other.
        const TMBBalanceRecord totals = TMBReplyTotals(*reply);
        info->MyInfo.ApplyBalances(totals);
        // The reply may carry no eco points; the ones shown then stay as they are.
        if (totals.ecoPoint) info->SceneInfo.SetEcoPoint(*totals.ecoPoint);
      }
    return;
  }
  if (TMBNetwork* n = house::Network())
    n->showErrorMessage(TMBLocalization::Get("@DeployFailToSaveRoomTheme"), msgid::M_RpyUpdateRoomtheme,
                        static_cast<int32_t>(reply->Result()));
  // The rooms go back to what the server still holds: the layout before the refused save.
  if (before.empty()) before = roomSnapshot;
  CancelRooms(before);
  // Moved only after CancelRooms has read it. Rooms and snapshot then agree again, so the theme
  // counts as unchanged.
  roomSnapshot = std::move(before);
  isThemeChanged = false;
}

// The button belongs to the edit mode's interface, so it is touched only while that is open. A
// refusal that arrives later still sets `isFurnitureChanged`, and the button follows at the next
// start.
void TMBDeploymentSnapshot::EnableCancelButton() {
  if (EditModeOpen()) TMBDeployInvenUI::SetCancelButtonEnable(true);
}

void TMBDeploymentSnapshot::DisableCancelButton() {
  if (EditModeOpen()) TMBDeployInvenUI::SetCancelButtonEnable(false);
}

void TMBDeploymentSnapshot::ShowCancelFor(bool changed) {
  if (changed)
    EnableCancelButton();
  else
    DisableCancelButton();
}

// Only raises the flag: a piece moved away and then back to its old place leaves it set until a
// save or a cancel. A piece without a snapshot entry is passed over here;
// OnFurnitureSpawnedCompleted marks new pieces.
void TMBDeploymentSnapshot::OnFurnitureMoved(TMBFurnitureBase* f) {
  if (!SnapshotLive(f) || !f->property) return;
  const TMBFurniturePropertySnapshot* s = Find(*f->property);
  if (s && s->IsChanged(*f->property)) {
    isFurnitureChanged = true;
    EnableCancelButton();
  }
}

void TMBDeploymentSnapshot::OnFurnitureSpawnedCompleted(TMBFurnitureBase*, TMBDeployment_State state) {
  // Pieces entered through Edit or LongTouch were in the house already, so picking one is no
  // change yet. Other states, such as a purchase or bringing a piece out of the inventory, count
  // as a change at once.
  if (state != State::Edit && state != State::LongTouch) isFurnitureChanged = true;
  ShowCancelFor(isFurnitureChanged);
}

// Counts as a change at once, without the comparison that OnFurnitureMoved makes; the same goes
// for storing a piece. The save itself compares again, so a flag set too early sends nothing
// extra.
void TMBDeploymentSnapshot::OnReturnFurnitureCompleted(int32_t) {
  isFurnitureChanged = true;
  EnableCancelButton();
}

void TMBDeploymentSnapshot::OnStoreFurnitureCompleted(TMBFurnitureBase*) {
  isFurnitureChanged = true;
  EnableCancelButton();
}

void TMBDeploymentSnapshot::OnThemeMapChanged() {
  isThemeChanged = true;
  EnableCancelButton();
}

// ---- the edit mode controller ----

TMBControllerDeployment::TMBControllerDeployment() {
  // Other objects reach these two by the text of the message, so renaming a method must not change
  // its string.
  AnswerMessage("OnClickDeploymentDone", &TMBControllerDeployment::OnClickDeploymentDone);
  AnswerMessage("OnClickDeploymentCancel", &TMBControllerDeployment::OnClickDeploymentCancel);
}

void TMBControllerDeployment::Awake() {
  router = GlobalRouter();
  // Filled before the router is tested, so the size limit is there even without a router. The
  // lambda captures nothing and asks the shared controller, so it does not depend on this
  // component staying alive.
  house::DeployModeMaxSize.Fill([](RoomPartType type) -> std::optional<int32_t> {
    return TMBControllerDeployFurniture::instance().GetMaxSizeInDeployMode(type);
  });
  if (!router) return;
  using C = TMBControllerDeployment;
  subscriptions_.On(router->evt_FurnitureSpawned, this, &C::OnFurnitureSpawned);
  // Held apart from the other subscriptions so that Initialize can drop it alone and EndDeployment
  // can attach it again.
  longTouch_.On(router->evt_FurnitureLongTouched, this, &C::OnFurnitureLongTouched);
  subscriptions_.On(router->evt_DeploymentStart, this, &C::OnDeploymentStart);
  subscriptions_.On(router->evt_ThemeEditStarted, this, &C::OnThemeEditStarted);
  subscriptions_.On(router->evt_ThemeEditEnded, this, &C::OnThemeEditEnded);
  subscriptions_.On(router->evt_TreeEditStarted, this, &C::OnTreeEditStarted);
  subscriptions_.On(router->evt_TreeEditEnded, this, &C::OnTreeEditEnded);
  subscriptions_.On(router->evt_GlobalMenuButtonClick, this, &C::OnGlobalMenuButtonClick);
  subscriptions_.On(router->evt_PopupEventStarted, this, &C::OnPopupEventStarted);
  subscriptions_.On(router->evt_TreeThemeTryPurchase, this, &C::OnTreeThemeTryPurchase);
  subscriptions_.On(router->evt_TreeThemePurchaseCancel, this, &C::OnTreeThemePurchaseCancel);
  subscriptions_.On(router->evt_UIInventoryReturnTreeTheme, this, &C::OnUIInventoryReturnTreeTheme);
  subscriptions_.On(router->evt_NetworkRpyUpdateTreeTheme, this, &C::OnUpdateTreeTheme);
}

void TMBControllerDeployment::OnDestroy() {
  if (!router || TMBGlobalBinder::IsShuttingDown()) return;
  UnRegisterEvents();
  longTouch_.Clear();
  subscriptions_.Clear();
}

// Each opening comes here twice, once from Initialize and once through the evt_DeploymentStart it
// fires. `registered_` turns the second call into nothing; without it the handlers would be
// attached twice and run twice for each event.
void TMBControllerDeployment::RegisterEvents() {
  if (!router || registered_) return;
  registered_ = true;
  using C = TMBControllerDeployment;
  editSubscriptions_.On(router->evt_FurnitureTouched, this, &C::OnTouched);
  editSubscriptions_.On(router->evt_FurnitureDragStarted, this, &C::OnFurnitureDragStarted);
  editSubscriptions_.On(router->evt_FurnitureDragged, this, &C::OnDragged);
  editSubscriptions_.On(router->evt_FurnitureDragEnded, this, &C::OnDragEnded);
  editSubscriptions_.On(router->evt_FurnitureDragOccured, this, &C::OnDragOccured);
  editSubscriptions_.On(router->evt_MoveButtonPressed, this, &C::OnMoveButtonPressed);
  editSubscriptions_.On(router->evt_DeployMore, this, &C::OnDeployMore);
  editSubscriptions_.On(router->evt_StoreBuyingTransactionEnded, this, &C::OnStoreBuyingTransactionEnded);
  editSubscriptions_.On(router->evt_PurchaseDeploymentCanceled, this, &C::OnPurchaseDeploymentCanceled);
  editSubscriptions_.On(router->evt_RepurchaseCancel, this, &C::OnRepurchaseCancel);
  editSubscriptions_.On(router->evt_UIInventoryStoreFurniture, this, &C::OnUIInventoryStoreFurniture);
  editSubscriptions_.On(router->evt_SkyTouched, this, &C::OnSkyTouched);
  editSubscriptions_.On(router->evt_ThemeDragOccured, this, &C::OnThemeDragOccured);
  editSubscriptions_.On(router->evt_ThemeDragStarted, this, &C::OnThemeDragStarted);
  editSubscriptions_.On(router->evt_ThemeDragged, this, &C::OnThemeDragged);
  editSubscriptions_.On(router->evt_ThemeDragEnded, this, &C::OnThemeDragEnded);
  editSubscriptions_.On(router->evt_ThemePurchaseModeStarted, this, &C::OnThemePurchaseModeStarted);
  editSubscriptions_.On(router->evt_ThemePurchaseModeEnded, this, &C::OnThemePurchaseModeEnded);
  editSubscriptions_.On(router->evt_ThemeReturnFromInventory, this, &C::OnThemeReturnFromInventory);
  editSubscriptions_.On(router->evt_ThemeMoveToInventory, this, &C::OnThemeMoveToInventory);
}

void TMBControllerDeployment::UnRegisterEvents() {
  if (!router || !registered_) return;
  registered_ = false;
  editSubscriptions_.Clear();
}

// While the edit mode is open the piece is taken in directly. Otherwise the request goes through
// the popup events, and OnPopupEventStarted opens the mode when its turn comes. The data must be
// kind, piece and state in that order, with the enums as `int32_t`, because `any_cast` yields null
// for any other type.
void TMBControllerDeployment::StartDeployment(TMBFurnitureBase* f, State state) {
  if (EditModeOpen()) {
    TMBControllerDeployFurniture::instance().Enter(f, state);
    return;
  }
  TMBWorldPopups::AddEvent(TMBPopupEvent_Type::FurnitureDeployment, 0,
                           {std::any(static_cast<int32_t>(deployment::Type::Furniture)), std::any(f),
                            std::any(static_cast<int32_t>(state))});
}

void TMBControllerDeployment::OnClickDeployBtnFromGlobalUI() {
  if (!house::IsMyScene()) return;
  TMBControllerDeployFurniture::instance().HandleDeploymentStartGlobalMenu();
  if (EditModeOpen()) return;
  // There is no piece to start with, but its slot has to be filled because the receiver wants
  // three items. The cast gives the `any` the pointer type that the receiver asks for.
  TMBWorldPopups::AddEvent(
      TMBPopupEvent_Type::FurnitureDeployment, 0,
      {std::any(static_cast<int32_t>(deployment::Type::Furniture)),
       std::any(static_cast<TMBFurnitureBase*>(nullptr)), std::any(static_cast<int32_t>(State::Edit))});
}

void TMBControllerDeployment::OnPopupEventStarted(TMBPopupEvent_Type type,
                                                  const std::vector<std::any>& data) {
  if (type != TMBPopupEvent_Type::FurnitureDeployment || data.size() < 3) return;
  const int32_t* kind = std::any_cast<int32_t>(&data[0]);
  TMBFurnitureBase* const* furniture = std::any_cast<TMBFurnitureBase*>(&data[1]);
  const int32_t* state = std::any_cast<int32_t>(&data[2]);
  if (!kind || !state) return;
  // The piece may have been destroyed while the event waited, so it is tested again here. If it is
  // gone, the mode is entered without a piece, as from the menu button.
  TMBFurnitureBase* f = furniture && TMBFurnitureBase::IsLive(*furniture) ? *furniture : nullptr;
  const State s = static_cast<State>(*state);
  TMBGlobalStateMachine* flags = EditFlags();
  switch (static_cast<deployment::Type>(*kind)) {
    case deployment::Type::Tree:
      // Comes before evt_TreeEditStarted, so that the controllers are initialized when
      // OnTreeEditStarted enters the tree and hides the furniture.
      Initialize();
      if (flags) flags->DeploymentBeginState = s;
      if (router) router->evt_TreeEditStarted.Fire(s);
      break;
    case deployment::Type::Furniture:
      // Asked before Initialize: when the furniture controller refuses, nothing has been
      // registered or announced yet, and closing the popup is all there is to undo.
      if (!TMBControllerDeployFurniture::instance().Enter(f, s)) {
        CloseOwnPopup();
        return;
      }
      Initialize();
      if (flags) flags->DeploymentBeginState = s;
      break;
    case deployment::Type::RoomTheme:
      break;
  }
}

void TMBControllerDeployment::Initialize() {
  RegisterEvents();
  if (router) router->evt_DeploymentStart.Fire();
  // From now on touches go to the edit handlers; a long touch must not ask to start the mode
  // again.
  if (router) longTouch_.Clear();
  TMBControllerDeployFurniture::instance().Initialize();
  TMBControllerDeployTheme::instance().Initialize();
  TMBControllerDeployTree::instance().Initialize();
}

void TMBControllerDeployment::OnClickDeploymentDone() {
  if (!EditModeOpen()) return;
  EndDeployment();
}

// Leaves the edit mode and triggers the save. Both controllers finish first, because the snapshot
// saves on evt_DeploymentDone and whatever they still settle has to be part of it.
void TMBControllerDeployment::EndDeployment() {
  TMBControllerDeployTree::instance().HandleDeploymentDone();
  TMBControllerDeployFurniture::instance().HandleDeploymentDone();
  if (router) router->evt_DeploymentDone.Fire();
  UnRegisterEvents();
  // The test for empty keeps a second call from attaching the long touch twice.
  if (router && longTouch_.empty())
    longTouch_.On(router->evt_FurnitureLongTouched, this, &TMBControllerDeployment::OnFurnitureLongTouched);
  TMBGlobalStateMachine* flags = EditFlags();
  // Someone who came from the inventory is led back to it. This reads the begin state, so it has
  // to come before the reset to None below.
  if (flags && flags->DeploymentBeginState == State::BringOutFromInventory)
    CallOnControllers("OpenInventoryUIOnClick");
  CloseOwnPopup();
  if (flags) flags->DeploymentBeginState = State::None;
  // The props of what was placed are made: their bundle may go once no piece is being built.
  TMBFurnitureCreator::Dispose();
  if (router) router->evt_RequireUnloadUnusedAssets.Fire();
}

// Undoes the changes but stays in the edit mode: neither the popup nor the subscriptions are
// touched. The furniture controller goes first, then the event makes the snapshot roll the house
// back.
void TMBControllerDeployment::OnClickDeploymentCancel() {
  if (!EditModeOpen()) return;
  TMBControllerDeployFurniture::instance().HandleDeploymentCancel();
  if (router) router->evt_DeploymentCancel.Fire();
}

void TMBControllerDeployment::CloseOwnPopup() {
  if (router) router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::FurnitureDeployment);
}

bool TMBControllerDeployment::IsDeploymentAvailable(RoomPartType type, int32_t size) {
  return TMBControllerDeployFurniture::instance().IsDeploymentAvailable(type, size);
}

int32_t TMBControllerDeployment::GetMaxSizeInDeployMode(RoomPartType type) {
  return TMBControllerDeployFurniture::instance().GetMaxSizeInDeployMode(type);
}

void TMBControllerDeployment::OnFurnitureSpawned(TMBFurnitureBase* f, State state) {
  TMBGlobalStateMachine* flags = EditFlags();
  // Theme and tree editing are ended first, since both hide the furniture and take the furniture
  // controller out. Their end handlers undo that before the new piece is taken in.
  if (flags && flags->IsEditThemeMode && router) router->evt_ThemeEditEnded.Fire();
  if (flags && flags->IsEditTreeMode && router) router->evt_TreeEditEnded.Fire();
  if (house::IsMyScene()) StartDeployment(f, state);
}

void TMBControllerDeployment::OnFurnitureLongTouched(TMBFurnitureBase* f) {
  if (house::IsMyScene()) StartDeployment(f, State::LongTouch);
}

void TMBControllerDeployment::OnThemeEditStarted(State state) {
  TMBGlobalStateMachine* flags = EditFlags();
  // Recorded only when no state is set, so switching to themes inside an open edit mode keeps the
  // state it was opened with, which EndDeployment uses to decide where to return.
  if (flags && flags->DeploymentBeginState == State::None) flags->DeploymentBeginState = state;
  TMBControllerDeployTheme::instance().Initialize();
  TMBControllerDeployFurniture::instance().Exit();
  TMBControllerDeployTree::instance().Exit();
  TMBFurnitureShowHideController::HideAllFurnitures();
}

void TMBControllerDeployment::OnThemeEditEnded() {
  TMBControllerDeployFurniture::instance().ReEnter();
  TMBFurnitureShowHideController::ShowAllFurnitures();
}

void TMBControllerDeployment::OnTreeEditStarted(State state) {
  TMBControllerDeployTree::instance().Enter(state);
  TMBControllerDeployFurniture::instance().Exit();
  TMBFurnitureShowHideController::HideAllFurnitures();
}

void TMBControllerDeployment::OnTreeEditEnded() {
  TMBControllerDeployTree::instance().Exit();
  TMBGlobalStateMachine* flags = EditFlags();
  // When theme editing is on, the furniture stays hidden; OnThemeEditEnded shows it later.
  if (!flags || !flags->IsEditThemeMode) TMBFurnitureShowHideController::ShowAllFurnitures();
}

void TMBControllerDeployment::OnGlobalMenuButtonClick(TMBUIGlobalMenuButton_Types button) {
  if (button == TMBUIGlobalMenuButton_Types::Deployment) OnClickDeployBtnFromGlobalUI();
}

void TMBControllerDeployment::OnFurnitureDragStarted(TMBFurnitureBase* f) {
  TMBControllerDeployFurniture::instance().HandleFurnitureDragStarted(f);
}

void TMBControllerDeployment::OnStoreBuyingTransactionEnded(const M_RpyBuyItem* reply) {
  TMBControllerDeployFurniture::instance().HandlePurchaseResult(reply);
  TMBControllerDeployTree::instance().HandlePurchaseResult(reply);
}

// The tree controller cancels first, so a save made by EndDeployment no longer sees the tried
// theme. The mode is closed only if it was opened for a purchase; the shop is opened in either
// case.
void TMBControllerDeployment::OnTreeThemePurchaseCancel() {
  TMBControllerDeployTree::instance().HandleTreeThemePurchaseCancel();
  TMBGlobalStateMachine* flags = EditFlags();
  if (flags && flags->DeploymentBeginState == State::PurchaseFromStore) EndDeployment();
  CallOnControllers("OpenInteriorShopUIOnClick");
}

void TMBControllerDeployment::OnUIInventoryReturnTreeTheme(int32_t themeId) {
  if (EditModeOpen()) {
    if (router) router->evt_TreeEditStarted.Fire(State::BringOutFromInventory);
  } else {
    TMBWorldPopups::AddEvent(TMBPopupEvent_Type::FurnitureDeployment, 0,
                             {std::any(static_cast<int32_t>(deployment::Type::Tree)),
                              std::any(static_cast<TMBFurnitureBase*>(nullptr)),
                              std::any(static_cast<int32_t>(State::BringOutFromInventory))});
  }
  // Runs after the tree edit has been asked for, whether by the direct event or by the popup
  // event.
  TMBControllerDeployTree::instance().HandleTreeThemeBringOutFromInventory(themeId);
}

void TMBControllerDeployment::OnPurchaseDeploymentCanceled(TMBFurnitureBase* f) {
  TMBControllerDeployFurniture::instance().HandlePurchaseCancel(f);
  TMBGlobalStateMachine* flags = EditFlags();
  // An edit mode opened for this purchase has no further use and ends; one that was open for
  // another reason goes on. The message follows last, so that the shop opens after the mode has
  // closed.
  if (flags && flags->DeploymentBeginState == State::PurchaseFromStore) EndDeployment();
  CallOnControllers("OpenInteriorShopUIOnClick");
}

void TMBControllerDeployment::OnMoveButtonPressed(TMBFurnitureBase* f) {
  if (!TMBFurnitureBase::IsLive(f)) return;
  // Both the piece and its input handler are told that it may move. Off mobile platforms the move
  // is also started at once by ManualMove.
  f->deployment.isMovable = true;
  if (TMBFurnitureInputHandler* h = f->inputHandler()) {
    h->forceMakeMovable = true;
    if (!TMBGlobalUtil::IsMobilePlatform()) h->ManualMove();
  }
}

void TMBControllerDeployment::OnUIInventoryStoreFurniture(TMBFurnitureBase* f) {
  // The furniture controller may have taken the piece out of the house already in its own handler.
  if (!TMBFurnitureBase::InMemory(f)) return;
  f->deployment.attachedRoom = nullptr;
  if (router) router->evt_InventoryStoreFurnitureCompleted.Fire(f);
  TMBControllerDeployFurniture::instance().HandleStoreFurniture(f);
}

}  // namespace tmb
