// The furniture side of the edit mode: the selected piece, where an entering piece goes, the drag
// that snaps to free tiles, pieces pulled out of the edit-mode bar, bought into place or bought again,
// and the room searches and small helpers it uses.

#include "world/edit/deploy_furniture.h"

#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/inventory.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "protocol/shop.tmb.h"
#include "world/base/tables.h"
#include "world/base/world_services.h"
#include "world/house/delay_progress.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_input.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/scene/furniture_controller.h"

namespace tmb {

namespace {

using State = TMBDeployment_State;

// Added to the piece's z on a drag event before the closest room is looked up, so a piece at z 2
// is searched for from z 8.
constexpr float kDragLift = 6;
// Extra z size of the box tested against the tiles during a drag. Only x and y should decide the
// fit: a piece 1 deep is tested with a box 101 deep.
constexpr float kProbeDepth = 100;
// The z given to a piece pulled out of the bar, because a screen point supplies only x and y.
constexpr float kDragStartDepth = 10;
constexpr int32_t kRewardCelebrationClip = 3;

bool DeployLive(const TMBFurnitureBase* f) {
  return TMBFurnitureBase::IsLive(f);
}

TMBGlobalEventRouter* DeployRouter() {
  return GlobalRouter();
}

// Answers false when the binder or its state does not exist, so the bar messages below are simply
// dropped then.
bool InDeploymentMode() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b && b->State() && b->State()->IsDeploymentMode;
}

// Returns a copy of the list, empty when there is no tree, so callers can loop without a check of
// their own.
std::vector<TMBTreeRoom*> TreeRooms() {
  TMBTree* t = house::CurrentTree();
  return t ? t->rooms : std::vector<TMBTreeRoom*>{};
}

engine::Vector3 MainCameraPosition() {
  engine::Camera* c = engine::Camera::Main();
  return c ? c->transform().position() : engine::Vector3();
}

// Both searches end the same way: the piece stands on the found place, and the tile under it is known.
void PlaceOnFound(TMBTreeRoom* room, TMBFurnitureDeployment& d, const engine::Bounds& found) {
  // The fit must come first: the check that follows reads deployBounds(), which has to describe
  // the new place. The index stays -1 if the check sets none. The attached room is left for the
  // caller to record.
  d.FitToBound(found);
  engine::Bounds fit;
  int32_t index = -1;
  room->CheckBounds(d.deployType, d.deployBounds(), fit, index);
  d.sIndex = index;
}

// The bar is driven by method name, so the string must match a method on the bar object. An
// inactive bar is switched on before the message goes out, and that holds for the hiding message
// too.
void SendToBar(const char* message) {
  if (!InDeploymentMode()) return;
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::SceneObject* bar = ui ? ui->deploymentInvenList.get() : nullptr;
  if (!bar) return;
  if (!bar->active_self()) bar->SetActive(true);
  bar->SendMessage(message);
}

// The same delivery rules as the version above, for messages that carry one argument.
template <class T>
void SendToBar(const char* message, T arg) {
  if (!InDeploymentMode()) return;
  TMBUIBinder* ui = TMBUIBinder::Existing();
  engine::SceneObject* bar = ui ? ui->deploymentInvenList.get() : nullptr;
  if (!bar) return;
  if (!bar->active_self()) bar->SetActive(true);
  bar->SendMessage(message, arg);
}

}  // namespace

// ---- helpers ----

std::map<const TMBFurnitureBase*, engine::Vector3>& TMBFurnitureShowHideController::positions() {
  static std::map<const TMBFurnitureBase*, engine::Vector3> p;
  return p;
}

// Parks each live piece at HideFurniturePosition and remembers where it stood. The entry in
// positions() is also what marks a piece as hidden, and RefreshRooms then leaves its tiles free.
void TMBFurnitureShowHideController::HideAllFurnitures() {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!fc) return;
  for (int k = 0; k < FURNITURE_TYPE_MAX; ++k)
    for (TMBFurnitureBase* f : fc->GetFurnitures(static_cast<FurnitureType>(k))) {
      if (!DeployLive(f)) continue;
      // emplace keeps an entry that already exists. If hiding runs twice, the second pass would
      // otherwise save the parking position over the real one, and the piece could not be put
      // back.
      positions().emplace(f, f->transform().position());
      f->transform().set_position(HideFurniturePosition);
    }
}

// Moves back only pieces that are both remembered and still live; a piece added since the hiding
// has no entry and stays where it is.
void TMBFurnitureShowHideController::ShowAllFurnitures() {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (fc)
    for (int k = 0; k < FURNITURE_TYPE_MAX; ++k)
      for (TMBFurnitureBase* f : fc->GetFurnitures(static_cast<FurnitureType>(k)))
        if (auto it = positions().find(f); it != positions().end() && DeployLive(f))
          f->transform().set_position(it->second);
  // Cleared even when there is no container, so no piece counts as hidden afterwards and the next
  // hiding records fresh positions.
  positions().clear();
}

bool TMBFurnitureShowHideController::IsHidden(const TMBFurnitureBase* f) {
  return positions().count(f) > 0;
}

void TMBGridController::TurnOnGrid(RoomPartType type) {
  for (TMBTreeRoom* r : TreeRooms()) r->ShowGrid(type);
}

void TMBGridController::TurnOffGrid(RoomPartType type) {
  for (TMBTreeRoom* r : TreeRooms()) r->HideGrid(type);
}

void TMBGridController::TurnOffAllGrid() {
  for (RoomPartType t : {ROOM_PARTTYPE_FLOOR, ROOM_PARTTYPE_CEILING, ROOM_PARTTYPE_ROOF}) TurnOffGrid(t);
}

// Starts at the room closest to the camera and, while rooms have no place for the type, hops to
// the next closest one not yet tried. On success d is already fitted and out is set; on failure
// out is null and d is untouched.
bool TMBRoomFinder::FindClosestRoomWithCamera(TMBTreeRoom*& out, TMBFurnitureDeployment& d) {
  out = nullptr;
  TMBTree* tree = house::CurrentTree();
  if (!tree) return false;
  const RoomPartType t = d.deployType;
  TMBTreeRoom* room = tree->FindClosestRoom(MainCameraPosition(), t, nullptr);
  if (!room) return false;
  std::vector<TMBTreeRoom*> except{room};
  int tries = 0;
  for (;;) {
    engine::Bounds found;
    if (room->GetProperPosition(t, found)) {
      PlaceOnFound(room, d, found);
      out = room;
      return true;
    }
    auto* space = room->GetSpace(t);
    // The next room is measured from the room that just failed, not from the camera, so the search
    // spreads outwards room by room.
    TMBTreeRoom* next = space ? tree->FindClosestRoom(space->transform().position(), t, &except) : nullptr;
    if (!next) return false;
    except.push_back(next);
    // Limits the search to as many rooms as the tree has. With three rooms, the third hop gives
    // up, after three rooms have been asked.
    if (++tries >= tree->roomCount()) return false;
    room = next;
  }
}

// Takes the first room in the tree's own order that has a place, without regard to distance or the
// camera.
bool TMBRoomFinder::FindOnBottomRoom(TMBTreeRoom*& out, TMBFurnitureDeployment& d) {
  out = nullptr;
  for (TMBTreeRoom* r : TreeRooms()) {
    engine::Bounds found;
    if (!r->GetProperPosition(d.deployType, found)) continue;
    PlaceOnFound(r, d, found);
    out = r;
    return true;
  }
  return false;
}

// Looks in the target's own room for the free place closest to the target and moves f there. The
// target must not be null. When the target has no room, or the room has no place, f is left
// unchanged so that another search can follow.
bool TMBRoomSpaceFinder::FindPositionClosestTarget(TMBFurnitureBase* target, TMBFurnitureBase* f) {
  TMBTreeRoom* room = target->deployment.attachedRoom.get();
  if (!room) return false;
  engine::Bounds found;
  if (!room->GetClosestPosition(target->deployment.deployType, target->deployment.deployBounds(), found))
    return false;
  f->deployment.FitToBound(found);
  f->deployment.attachedRoom = room;
  engine::Bounds fit;
  int32_t index = -1;
  room->CheckBounds(f->deployment.deployType, f->deployment.deployBounds(), fit, index);
  f->deployment.sIndex = index;
  // The record's map has to follow the piece, since it is what tells a placed piece from one still
  // in the inventory.
  if (f->property) f->property->map.ReGenerate(room->property->floorNum, index);
  return true;
}

// Adds to the room search what it leaves open: the attached room and the record's floor and tile
// index.
bool TMBRoomSpaceFinder::FindClosestRoomWithCamera(TMBFurnitureBase* f) {
  TMBTreeRoom* room = nullptr;
  if (!TMBRoomFinder::FindClosestRoomWithCamera(room, f->deployment)) return false;
  f->deployment.attachedRoom = room;
  if (f->property) f->property->map.ReGenerate(room->property->floorNum, f->deployment.sIndex);
  return true;
}

void TMBDeployInvenUI::Update() {
  SendToBar("ManualUpdate");
}
void TMBDeployInvenUI::Show() {
  SendToBar("MakeVisible");
}
void TMBDeployInvenUI::Hide() {
  SendToBar("MakeInVisible");
}
void TMBDeployInvenUI::Rollback() {
  SendToBar("RollBackVisible");
}
void TMBDeployInvenUI::SetAndUpdateDefaultSubTab() {
  SendToBar("SetAndUpdateDefaultSubTab");
}
void TMBDeployInvenUI::SetShowHideHooker(bool hook) {
  SendToBar("SetSkipShowHideHooker", hook);
}
void TMBDeployInvenUI::SetCancelButtonEnable(bool enable) {
  SendToBar("SetCancelButtonEnable", enable);
}
void TMBDeployInvenUI::SetTryingToBuyTreeTheme(const TMBShopData* row) {
  SendToBar("SetTryingToBuyTreeTheme", row);
}

// ---- the placement controller ----

TMBControllerDeployFurniture& TMBControllerDeployFurniture::instance() {
  static TMBControllerDeployFurniture controller;
  return controller;
}

// A target that is no longer live reads as null, so code here should ask current() rather than
// read current_ directly.
TMBFurnitureBase* TMBControllerDeployFurniture::current() const {
  TMBFurnitureBase* f = current_.get();
  return DeployLive(f) ? f : nullptr;
}

// Rebuilds the tiles from nothing for the piece f that is about to move. f itself is skipped when
// tiles are marked as taken, so it may stay on or overlap its own place. If f is null or not live,
// only the taken tiles are rebuilt.
void TMBControllerDeployFurniture::RefreshRooms(TMBFurnitureBase* f) {
  const std::vector<TMBTreeRoom*> rooms = TreeRooms();
  for (TMBTreeRoom* r : rooms) r->ClearDynamicTiles();
  for (TMBTreeRoom* r : rooms) r->ResetStaticTileAsEmpty();
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures())
    for (int k = 0; k < FURNITURE_TYPE_MAX; ++k)
      for (TMBFurnitureBase* g : fc->GetFurnitures(static_cast<FurnitureType>(k))) {
        // A piece parked out of sight, or one still in the inventory, covers no tile.
        if (g == f || !DeployLive(g) || TMBFurnitureShowHideController::IsHidden(g)) continue;
        if (!g->property || g->property->map.IsInInven()) continue;
        // Each room is offered the piece's bounds, so the marking does not depend on attachedRoom
        // being up to date.
        for (TMBTreeRoom* r : rooms)
          r->MakeStaticTileNotEmpty(g->deployment.deployType, g->deployment.deployBounds());
      }
  if (!DeployLive(f)) return;
  // Must come after the marking above, because the candidate places for f's type and size are to
  // be made against the tiles the other pieces occupy.
  for (TMBTreeRoom* r : rooms) r->CreateDynamicTiles(f->deployment.deployType, f->deployment.size);
}

// The size is tested before any tile is touched, so a refused piece leaves the tiles as they were.
bool TMBControllerDeployFurniture::ReadyToEnter(TMBFurnitureBase* f) {
  if (f->deployment.IsInvalidSize()) return false;
  RefreshRooms(f);
  return true;
}

// Turns off the grids of all three types first, so that only the one matching the piece's type
// remains.
void TMBControllerDeployFurniture::ChangeGrid(TMBFurnitureBase* f) {
  TMBGridController::TurnOffAllGrid();
  TMBGridController::TurnOnGrid(f->deployment.deployType);
}

// Works as a toggle: choosing the current piece again drops it and returns false, while a new
// piece takes over and gives true. Callers use the result to decide whether tiles must be rebuilt.
// It does not rebuild them itself.
bool TMBControllerDeployFurniture::ChangeTarget(TMBFurnitureBase* f) {
  TMBGlobalEventRouter* router = DeployRouter();
  if (f == current()) {
    LooseFocus();
    if (router) router->evt_DeploymentTargetChanged.Fire(nullptr, nullptr, false);
    return false;
  }
  ChangeGrid(f);
  TMBFurnitureBase* old = current();
  // Fired before current_ changes, so current() still gives the old piece to whoever handles the
  // event.
  if (router) router->evt_DeploymentTargetChanged.Fire(old, f, true);
  // The old piece must lose its movable flags and its shadow here, or two pieces could be dragged
  // at once.
  if (old) {
    old->deployment.isMovable = false;
    if (TMBFurnitureInputHandler* h = old->inputHandler()) h->forceMakeMovable = false;
    old->deployment.DestroyShadow();
  }
  current_ = f;
  f->deployment.CreateShadow();
  f->deployment.isMovable = true;
  return true;
}

// Does nothing at all while either hook is set, which is how a running purchase or delay keeps its
// target. Code that must drop the target regardless clears the hooks first or sets current_ to
// null itself.
void TMBControllerDeployFurniture::LooseFocus() {
  if (_furnitureTouchSkipHooker || _disableTouchHooker) return;
  if (TMBFurnitureBase* c = current()) c->deployment.isMovable = false;
  current_ = nullptr;
  TMBGridController::TurnOffAllGrid();
}

// Tries beside the target first and falls back to the rooms near the camera. The target is skipped
// when it is f, as a piece cannot be placed next to itself.
bool TMBControllerDeployFurniture::FindRoomPosition(TMBFurnitureBase* target, TMBFurnitureBase* f) {
  if (target && target != f && TMBRoomSpaceFinder::FindPositionClosestTarget(target, f)) return true;
  return TMBRoomSpaceFinder::FindClosestRoomWithCamera(f);
}

// With record set, the property leaves the furniture container along with the piece; without it,
// only the piece goes and its record can return to the inventory. The property is reached through
// f, so it is removed before f is.
void TMBControllerDeployFurniture::Discard(TMBFurnitureBase* f, bool record) {
  if (!DeployLive(f)) return;
  if (record)
    if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->RemoveFurnitureProperty(f->property.get());
  TMBControllerFurniture::Remove(f);
}

// Only decorations earn eco points; for other types, or a piece with no record, this does nothing.
void TMBControllerDeployFurniture::EcoReward(TMBFurnitureBase* f) {
  if (!f->property || f->property->type != FURNITURE_TYPE_DECORATION) return;
  TMBGlobalFactory::CreateRewardEcoEffect(f->transform().position(), f->property->EcoPoint());
  TMBWorldSound::PlayClip(kRewardCelebrationClip);
  house::UpdateEcoPoint();
}

// Brings a piece into the edit mode in the way its state asks for. _state changes only when the
// piece has entered, so a refusal leaves the earlier state in force. A null piece returns true and
// changes nothing.
bool TMBControllerDeployFurniture::Enter(TMBFurnitureBase* f, State state) {
  if (!f) return true;
  if (!DeployLive(f)) return false;
  // A piece of no width fits no tile. One standing in the house is left as it is; one coming in goes
  // where a piece that finds no place goes (its search or drag meets no tile), not into the house.
  const bool standing = state == State::Edit || state == State::LongTouch;
  if (standing && !ReadyToEnter(f)) return false;
  if (!standing) RefreshRooms(f);
  TMBGlobalEventRouter* router = DeployRouter();
  TMBGlobalInventory* inv = house::Inventory();
  const int32_t itemId = f->property ? f->property->id : 0;
  bool entered = true;
  switch (state) {
    case State::Edit:
      ChangeTarget(f);
      break;
    case State::BringOutFromInventory:
      if (!FindRoomPosition(current(), f)) {
        if (router) router->evt_DeployConstraintWindowShow.Fire(itemId);
        // The record is held here because the piece that owns a reference to it is discarded on
        // the next line and the inventory needs it after that.
        TMBFurniturePropertyPtr record = f->property;
        Discard(f, false);
        if (inv && record) inv->AddFurniture(*record);
        entered = false;
        break;
      }
      // Taken out of the inventory only once a place is found, so a failed search never loses the
      // item.
      if (inv && f->property) inv->RemoveFurniture(*f->property);
      f->deployment.isMovable = true;
      ChangeTarget(f);
      TMBDeployInvenUI::Update();
      TMBDeployInvenUI::Show();
      if (router) router->evt_UIInventoryReturnFurnitureCompleted.Fire(itemId);
      EcoReward(f);
      break;
    case State::PurchaseFromStore:
      if (!FindRoomPosition(current(), f)) {
        if (router) router->evt_DeployConstraintWindowShow.Fire(itemId);
        // Nothing has been paid yet, so the record is thrown away with the piece instead of going
        // to the inventory.
        Discard(f, true);
        entered = false;
        break;
      }
      if (router) router->evt_PurchaseDeploymentStarted.Fire(f);
      _furnitureTouchSkipHooker = _disableTouchHooker = true;
      // The purchase owns the target from here: the hooks keep it from being lost.
      ChangeTarget(f);
      TMBDeployInvenUI::Hide();
      TMBDeployInvenUI::SetShowHideHooker(true);
      break;
    case State::Repurchase:
      if (!FindRoomPosition(current(), f)) {
        if (router) router->evt_DeployConstraintWindowShow.Fire(itemId);
        // A copy that finds no place waits in the inventory rather than nowhere.
        TMBFurniturePropertyPtr record = f->property;
        Discard(f, false);
        if (inv && record) inv->AddFurniture(*record);
        entered = false;
        break;
      }
      ChangeTarget(f);
      TMBDeployInvenUI::Update();
      break;
    case State::QuestReward:
      // A reward without a place goes to the inventory with no constraint window, and it still
      // counts as entered, so _state becomes QuestReward.
      if (!FindRoomPosition(current(), f)) {
        TMBFurniturePropertyPtr record = f->property;
        Discard(f, false);
        if (inv && record) inv->AddFurniture(*record);
        break;
      }
      ChangeTarget(f);
      TMBDeployInvenUI::Update();
      break;
    // No place is searched for here: the drag events find the tile and the end of the drag settles
    // the piece.
    case State::FromUI:
      RefreshRooms(f);
      if (router) router->evt_DeploymentTargetChanged.Fire(current(), f, false);
      current_ = f;
      f->deployment.isMovable = true;
      ChangeGrid(f);
      TMBDeployInvenUI::Hide();
      break;
    case State::LongTouch:
      RefreshRooms(f);
      // Set directly rather than through ChangeTarget, which would drop the piece if the long
      // touch fell on the one already selected.
      current_ = f;
      f->deployment.CreateShadow();
      f->deployment.isMovable = true;
      if (TMBFurnitureInputHandler* h = f->inputHandler()) {
        h->forceMakeMovable = true;
        h->ManualMove();
      }
      ChangeGrid(f);
      break;
    default:
      entered = false;
      break;
  }
  if (entered) _state = state;
  return entered;
}

// The two hooks differ: _disableTouchHooker blocks every touch, while _furnitureTouchSkipHooker
// blocks only touches on pieces other than the current one. The tiles are rebuilt only for a newly
// chosen piece, because free places depend on its type and size.
void TMBControllerDeployFurniture::HandleTouchFurniture(TMBFurnitureBase* f) {
  if (_disableTouchHooker || !DeployLive(f)) return;
  if (f != current() && _furnitureTouchSkipHooker) return;
  if (f == current() && f->isDonTouchMe) return;
  if (ChangeTarget(f)) RefreshRooms(f);
}

void TMBControllerDeployFurniture::HandleFurnitureDragOccured(FurnitureType kind, int32_t itemId) {
  TMBGlobalInventory* inv = house::Inventory();
  const TMBInventoryFurniture* stack = inv ? inv->GetFurnitrue(itemId) : nullptr;
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  // Any missing link, whether inventory, stack or container, ends in a null record and the drag is
  // ignored.
  TMBFurniturePropertyPtr record = stack && fc ? fc->GetFurnitureProperty(stack->Guid(), kind) : nullptr;
  if (!record) return;
  // A piece come too late for the drag stays in the inventory, where it still is.
  TMBGlobalFactory::CreateFurnitureForHouse(
      record,
      [](TMBFurnitureBase* g) {
        if (!DeployLive(g) || !g->property) return;
        // Marks the record as still in the inventory. RefreshRooms then gives it no tiles, and the
        // end of the drag can tell whether a free place was ever met.
        g->property->map.MoveToInven();
        engine::Vector3 screen = engine::Input::MousePosition();
        // On a mobile platform the first touch gives the position; with no touch down, the mouse
        // position read above is kept.
        if (engine::Application::IsMobilePlatform() && engine::Input::TouchCount() > 0) {
          const engine::Touch t = engine::Input::GetTouch(0);
          screen = engine::Vector3(t.position.x, t.position.y, 0);
        }
        if (engine::Camera* cam = engine::Camera::Main()) {
          const engine::Vector3 w = cam->ScreenToWorldPoint(engine::Vector3(screen.x, screen.y, 0));
          g->transform().set_position(engine::Vector3(w.x, w.y, kDragStartDepth));
        }
        g->deployment.isMovable = true;
        if (TMBFurnitureInputHandler* h = g->inputHandler()) {
          // Both flags are set before ManualMove, which starts the move without a press on the
          // piece itself.
          h->forceFireDragEnded = true;
          h->forceMakeMovable = true;
          h->ManualMove();
        }
        if (TMBGlobalEventRouter* router = DeployRouter())
          router->evt_FurnitureSpawned.Fire(g, State::FromUI);
      },
      nullptr);
}

void TMBControllerDeployFurniture::HandleFurnitureDragStarted(TMBFurnitureBase*) {
  TMBDeployInvenUI::Hide();
}

// The piece follows the pointer while its shadow snaps to the closest fitting tile. A piece from
// the bar gets its shadow only once a tile fits; one already in the house shows it from the start.
void TMBControllerDeployFurniture::HandleFurnitureDragged(TMBFurnitureBase* f) {
  if (!DeployLive(f)) return;
  const bool bar = _state == State::FromUI;
  TMBFurnitureDeployment& d = f->deployment;
  if (!bar) {
    d.CreateShadow();
    d.ActivateShadow(true);
  }
  // Copied before the lift, so the probe is centred on the piece's depth as it was before
  // kDragLift was added.
  const engine::Bounds b = d.deployBounds();
  engine::Vector3 p = f->transform().position();
  p.z += kDragLift;
  f->transform().set_position(p);
  TMBTree* tree = house::CurrentTree();
  TMBTreeRoom* room = tree ? tree->FindClosestRoom(p, d.deployType, nullptr) : nullptr;
  // With no room, or a locked one, the shadow, room and tile index of the last fit stay, and the
  // piece will settle there if the drag ends now.
  if (!room || room->locked()) return;
  const engine::Bounds probe(b.center, engine::Vector3(b.size().x, b.size().y, b.size().z + kProbeDepth));
  engine::Bounds fit;
  int32_t index = -1;
  if (!room->CheckBounds(d.deployType, probe, fit, index)) return;
  if (bar) {
    d.CreateShadow();
    d.ActivateShadow(true);
  }
  d.FitShadowToBound(fit);
  d.attachedRoom = room;
  d.sIndex = index;
  // For a piece from the bar this is also the sign that a tile was met, which the end of the drag
  // reads through IsInInven().
  if (f->property) f->property->map.ReGenerate(room->property->floorNum, index);
}

// Settles the piece on its shadow, or discards it if it came from the bar and met no tile. The
// state goes back to Edit after a drag from the bar, so the next drag is handled as one of a
// standing piece.
void TMBControllerDeployFurniture::HandleFurnitureDragEnded(TMBFurnitureBase* f) {
  if (!DeployLive(f)) return;
  TMBGlobalEventRouter* router = DeployRouter();
  if (_state == State::FromUI) {
    if (!f->property || f->property->map.IsInInven()) {
      // Never over a free place: the piece stays in the inventory.
      Discard(f, false);
      TMBGridController::TurnOffAllGrid();
      current_ = nullptr;
    } else {
      // The item leaves the inventory only now; until this point the drag could still end with
      // nothing placed.
      if (TMBGlobalInventory* inv = house::Inventory()) inv->RemoveFurniture(*f->property);
      if (TMBFurnitureBase* c = current()) c->deployment.isMovable = false;
      current_ = f;
      // The shadow holds the snapped place, so the piece is fitted to it before it is switched
      // off.
      f->deployment.FitToShadow();
      f->deployment.ActivateShadow(false);
      if (router) router->evt_FurnitureMoved.Fire(f);
      EcoReward(f);
    }
    TMBDeployInvenUI::Show();
    _state = State::Edit;
  } else {
    f->deployment.FitToShadow();
    f->deployment.ActivateShadow(false);
    if (router) router->evt_FurnitureMoved.Fire(f);
  }
  TMBDeployInvenUI::Update();
  TMBDeployInvenUI::Rollback();
}

// The state decides what a reply means: a copy bought again, or the piece waiting in place from
// the store. In other states the reply is ignored.
void TMBControllerDeployFurniture::HandlePurchaseResult(const M_RpyBuyItem* reply) {
  if (!reply ||
      !TMBPurchaseCondition::IsPurchaseAvailable(TMBGlobalItemMetaData::GetItemType(reply->Itemid())))
    return;
  if (_state == State::Repurchase)
    RepurchaseProc(reply);
  else if (_state == State::PurchaseFromStore)
    PurchaseProc(reply);
}

// Until the reply arrives the piece stands under prePurchasedFurnitureGuid, and that is how it is
// found again. Success gives it the real guid; otherwise the piece is discarded.
void TMBControllerDeployFurniture::PurchaseProc(const M_RpyBuyItem* reply) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  TMBFurnitureBase* f = fc ? fc->GetFurniture(TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid,
                                              TMBPurchaseCondition::PurchaseAvailableType())
                           : nullptr;
  if (!f) return;
  TMBDeployInvenUI::SetShowHideHooker(false);
  const bool decoration = f->property && f->property->type == FURNITURE_TYPE_DECORATION;
  // A reply that carries neither an appliance nor a decoration gives 0, which fails the guid > 0
  // test below and is handled as a failed purchase even if the result says success.
  const int64_t guid = !reply->HasAppliance() && !reply->HasDecoration() ? 0
                       : decoration                                      ? reply->Decoration().Dguid()
                                                                         : reply->Appliance().Apguid();
  if (reply->Result() == M_RpyBuyItem::Types::Result::RESULT_SUCCESS && guid > 0) {
    f->property->fguid = guid;
    PlayDelaySpawned(f);
    _state = State::Edit;
    if (TMBGlobalEventRouter* router = DeployRouter()) router->evt_MapUpdated.Fire();
  } else {
    // The unconfirmed record goes with its piece: a later save must never name guid -1.
    Discard(f, true);
    // Cleared only on this path. After a success PlayDelaySpawned has set the hook, and OnBringOut
    // clears it.
    _furnitureTouchSkipHooker = false;
  }
  current_ = nullptr;
  _disableTouchHooker = false;
}

void TMBControllerDeployFurniture::HandlePurchaseCancel(TMBFurnitureBase* f) {
  Discard(f, true);
  // Must come before LooseFocus, which would otherwise return early and leave the grid on.
  _furnitureTouchSkipHooker = _disableTouchHooker = false;
  current_ = nullptr;
  LooseFocus();
  TMBDeployInvenUI::SetShowHideHooker(false);
  TMBDeployInvenUI::Show();
  if (TMBGlobalEventRouter* router = DeployRouter()) router->evt_PurchaseDeploymentEnded.Fire();
}

// Uses a copy from the inventory if there is one and only otherwise asks to buy. An item with no
// decoration data or no shop row ends here quietly.
void TMBControllerDeployFurniture::HandleDeployMore(TMBFurnitureBase* f) {
  if (!DeployLive(f) || !f->property || f->property->type != FURNITURE_TYPE_DECORATION) return;
  TMBGlobalEventRouter* router = DeployRouter();
  const int32_t itemId = f->property->id;
  if (TMBGlobalInventory* inv = house::Inventory(); inv && inv->GetFurnitrue(itemId)) {
    if (router) router->evt_UIInventoryReturnFurniture.Fire(itemId);
    return;
  }
  if (!world::Items().GetDecorationData(itemId)) return;
  const TMBShopData* row = world::Shops().GetUsingItemId(itemId);
  if (!row || house::GotoExchangeBoothWhenCantBuyIt(*row)) return;
  // Repurchase begins only once its question is on screen (EnterRepurchase): a question that never
  // opens must not leave the placement waiting for a purchase.
  _repurchaseAskedItem = itemId;
  if (router) router->evt_UIStoreTryingToBuy.Fire(const_cast<TMBShopData*>(row), true);
}

// Accepts only the item last asked about, and only once. If 41 was asked, the first call with 41
// starts the repurchase and clears the field, so a second call with 41 does nothing; 0 means that
// nothing was asked.
void TMBControllerDeployFurniture::EnterRepurchase(int32_t itemId) {
  if (itemId == 0 || itemId != _repurchaseAskedItem) return;
  _repurchaseAskedItem = 0;
  _state = State::Repurchase;
}

// Unlike a store purchase, no piece exists yet when the reply comes. The record is made from the
// reply's guid and the piece is created afterwards, with the inventory as the fallback.
void TMBControllerDeployFurniture::RepurchaseProc(const M_RpyBuyItem* reply) {
  if (reply->Result() != M_RpyBuyItem::Types::Result::RESULT_SUCCESS) {
    if (TMBNetwork* n = house::Network())
      n->showErrorMessage(TMBLocalization::Get("@DeployFailToRepurchase"), msgid::M_RpyBuyItem,
                          static_cast<int32_t>(reply->Result()));
    return;
  }
  const bool appliance = TMBGlobalItemMetaData::GetItemType(reply->Itemid()) == ITEM_TYPE_APPLIANCE;
  const int64_t guid = appliance ? reply->Appliance().Apguid() : reply->Decoration().Dguid();
  if (guid <= 0) return;
  const TMBMap none(0);
  TMBFurniturePropertyPtr record = TMBGlobalFactory::CreateFurnitureProperty(guid, reply->Itemid(), &none);
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!record || !fc) return;
  // Registered before the piece is created, so the bought item has its record whatever becomes of
  // the piece.
  fc->AddFurnitureProperty(record);
  // A copy that comes after its house went is bought all the same: it waits in the inventory, as
  // one that finds no place does.
  auto toInventory = [](const TMBFurniturePropertyPtr& r) {
    if (TMBGlobalInventory* inv = house::Inventory(); inv && r) inv->AddFurniture(*r);
  };
  TMBGlobalFactory::CreateFurnitureForHouse(
      record,
      [this, toInventory](TMBFurnitureBase* g) {
        if (!DeployLive(g)) return;
        g->deployment.isMovable = true;
        g->isDonTouchMe = true;
        // The search below reads the tiles, so they are rebuilt for the new copy first.
        RefreshRooms(g);
        if (!FindRoomPosition(current(), g)) {
          // No place after all: the copy waits in the inventory.
          TMBFurniturePropertyPtr r = g->property;
          Discard(g, false);
          toInventory(r);
        } else {
          // The order matters on both sides: the search above needs the current piece as its
          // target, and PlayDelaySpawned below sets the hook that would make this call do nothing.
          LooseFocus();
          TMBGlobalUtil::ZoomOut();
          if (TMBGlobalEventRouter* router = DeployRouter()) router->evt_TryingToBuyFurnitureCreated.Fire(g);
          PlayDelaySpawned(g);
        }
        _state = State::Edit;
        if (TMBGlobalEventRouter* router = DeployRouter()) router->evt_MapUpdated.Fire();
      },
      toInventory);
}

// Shows a progress bar on the piece and hands over to OnBringOut when it finishes. While it runs,
// the piece is neither touchable nor movable, and touches on pieces other than the current one are
// skipped.
void TMBControllerDeployFurniture::PlayDelaySpawned(TMBFurnitureBase* f) {
  _furnitureTouchSkipHooker = true;
  ITMBIconProvider* provider = f->IconProvider();
  if (!provider) return;
  engine::SceneObject* bar = TMBGlobalFactory::CreateDelayProgress(&f->object());
  auto* progress = bar ? bar->GetComponent<TMBUIDelayProgress>() : nullptr;
  const bool decoration = f->property && f->property->type == FURNITURE_TYPE_DECORATION;
  if (progress) {
    provider->progress = bar;
    const engine::Vector3 o = TMBUIDelayProgressFurnitureOffset::Value(f->deployment.deployType);
    progress->SetOffset(o.x, o.y, o.z);
    // The piece may be destroyed before the bar finishes, so the callback holds a reference it can
    // test instead of a raw pointer.
    engine::ObjectRef<TMBFurnitureBase> ref(f);
    progress->SetFinishCall([this, ref, decoration] {
      if (TMBFurnitureBase* g = ref.get()) OnBringOut(g, decoration);
    });
  } else {
    // Without a bar there is nothing to wait for, so the piece is finished at once and the locking
    // below is skipped.
    OnBringOut(f, decoration);
    return;
  }
  f->isDonTouchMe = true;
  f->deployment.isMovable = false;
}

// Ends the delay: the piece can be touched again and a decoration gets its reward effect.
void TMBControllerDeployFurniture::OnBringOut(TMBFurnitureBase* f, bool decoration) {
  _furnitureTouchSkipHooker = false;
  if (decoration) {
    TMBGlobalFactory::CreateRewardEcoEffect(f->transform().position(),
                                            f->property ? f->property->EcoPoint() : 0);
    TMBWorldSound::PlayClip(kRewardCelebrationClip);
  }
  f->isDonTouchMe = false;
  // The edit mode may have been left while the bar ran; the piece then simply stands where it is,
  // without being selected.
  if (InDeploymentMode()) {
    f->deployment.isMovable = true;
    ChangeTarget(f);
  }
  if (decoration) house::UpdateEcoPoint();
  TMBDeployInvenUI::Update();
  TMBDeployInvenUI::Show();
}

void TMBControllerDeployFurniture::HandleStoreFurniture(TMBFurnitureBase*) {
  // Cleared first so that LooseFocus finds no piece to change and is left with only the grids to
  // turn off.
  current_ = nullptr;
  LooseFocus();
  TMBDeployInvenUI::SetAndUpdateDefaultSubTab();
}

// RefreshRooms leaves the current piece's own tiles free so that it can move. This marks them as
// taken, for questions about the space left for another piece.
void TMBControllerDeployFurniture::OccupyCurrent() {
  TMBFurnitureBase* c = current();
  if (!c) return;
  for (TMBTreeRoom* r : TreeRooms())
    r->MakeStaticTileNotEmpty(c->deployment.deployType, c->deployment.deployBounds());
}

bool TMBControllerDeployFurniture::IsDeploymentAvailable(RoomPartType type, int32_t requiredSize) {
  // If the largest free place is 2, a piece of size 2 fits and one of size 3 does not.
  return GetMaxSizeInDeployMode(type) >= requiredSize;
}

// Counts the current piece as standing, reads the largest size, then rebuilds the tiles for the
// current piece to undo the marking. Without a current piece nothing was marked, so nothing is
// undone. With no tree the answer is 0.
int32_t TMBControllerDeployFurniture::GetMaxSizeInDeployMode(RoomPartType type) {
  OccupyCurrent();
  TMBTree* tree = house::CurrentTree();
  const int32_t max = tree ? tree->MaxDynamicTileSize(type) : 0;
  if (TMBFurnitureBase* c = current()) RefreshRooms(c);
  return max;
}

// Reports a piece that is already the target when this runs, and hides the bar again if a store
// purchase is under way.
void TMBControllerDeployFurniture::Initialize() {
  if (TMBFurnitureBase* c = current())
    if (TMBGlobalEventRouter* router = DeployRouter()) router->evt_FurnitureSpawnedCompleted.Fire(c, _state);
  if (_state == State::PurchaseFromStore) {
    TMBDeployInvenUI::Hide();
    TMBDeployInvenUI::SetShowHideHooker(true);
  }
}

void TMBControllerDeployFurniture::Exit() {
  // The hooks go first, since LooseFocus would otherwise keep the target and the grids.
  _furnitureTouchSkipHooker = _disableTouchHooker = false;
  LooseFocus();
  _state = State::None;
}

void TMBControllerDeployFurniture::Quit() {
  // Hidden pieces return to their places first, so each one is finished at its real position and
  // not at the parking one.
  TMBFurnitureShowHideController::ShowAllFurnitures();
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures())
    for (int k = 0; k < FURNITURE_TYPE_MAX; ++k)
      for (TMBFurnitureBase* f : fc->GetFurnitures(static_cast<FurnitureType>(k)))
        if (DeployLive(f)) f->deployment.DeploymentDone();
  TMBGlobalUtil::ZoomOut();
  TMBDeployInvenUI::SetShowHideHooker(false);
}

void TMBControllerDeployFurniture::HandleDeploymentDone() {
  // Exit drops the target and the state before Quit finishes the pieces, so no piece is still
  // selected by then.
  Exit();
  Quit();
}

// Only the selection is dropped, and not even that while a hook is set; _state stays as it is.
void TMBControllerDeployFurniture::HandleDeploymentCancel() {
  TMBDeployInvenUI::Update();
  LooseFocus();
}

}  // namespace tmb
