/*
 * Runs the house's theme editing in answer to router events and menu buttons, around one shared
 * selection: a room in _currentRoom and its roof, wall or tile in _currentRoomPart. A start event
 * chooses BeginProcess, which leads into plain editing, into placing an inventory theme or into
 * previewing a shop theme. The last two change the room through ChangeTheme and finish in its
 * callbacks, which look the selection up again. A confirmed preview raises _purchaseConfirm, by
 * which the shop's reply is told apart from a purchase made without a preview. Requests that
 * arrive while the edit mode is closed are queued as a popup event that comes back here, and
 * EndProcess undoes the highlights, touch areas and preview.
 */
#include "ui/hud/theme_edit.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/house_records.h"
#include "data/state/inventory.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/shop_tables.h"
#include "data/tables/small_tables.h"
#include "engine/camera.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "protocol/shop.tmb.h"
#include "ui/hud/deployment_menus.h"
#include "ui/startup/sound_controller.h"
#include "world/base/tables.h"
#include "world/base/world_services.h"
#include "world/edit/deployment_controller.h"
#include "world/house/factory.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

namespace {

using engine::SceneObject;
using State = TMBDeployment_State;

constexpr int32_t kDragNormal = 1;  // a worn theme moved between rooms, not one being bought
constexpr RoomThemePartType kThemeParts[] = {ROOMTheme_PARTTYPE_ROOF, ROOMTheme_PARTTYPE_WALL,
                                             ROOMTheme_PARTTYPE_TILE};

// Null while no binder exists; both tests below then read as false, so callers need no check of
// their own.
TMBGlobalStateMachine* ThemeEditFlags() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->State() : nullptr;
}

// True in the deployment mode whatever is being edited; ThemeEditing below also asks for the theme
// mode. Handlers that tell the cases apart therefore test ThemeEditing first.
bool ThemeEditOpen() {
  TMBGlobalStateMachine* f = ThemeEditFlags();
  return f && f->IsDeploymentMode;
}

bool ThemeEditing() {
  TMBGlobalStateMachine* f = ThemeEditFlags();
  return f && f->IsDeploymentMode && f->IsEditThemeMode;
}

void ThemeEditSound(const char* path) {
  if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(path);
}

// The receiver is found by the method's name in a string, so renaming that method on the
// controller's components must be matched by the callers here.
void ThemeEditCallOnControllers(const char* message) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (SceneObject* c = b ? b->Controller() : nullptr) c->SendMessage(message);
}

RoomThemePartType PartOfItem(int32_t itemId) {
  return TMBRoomThemeMetaData::GetRoomThemePartType(itemId);
}

// The item's type is what stands above the last six digits: 5000123 / 1000000 gives 5 by integer
// division, which is then compared with the room type's number.
bool IsRoomThemeItem(int32_t itemId) {
  return itemId / 1000000 == static_cast<int32_t>(ITEM_TYPE_ROOM);
}

// Without a main camera the world origin is used, so the search for the closest room still has a
// point to start from.
engine::Vector3 CameraPosition() {
  engine::Camera* cam = engine::Camera::Main();
  return cam ? cam->transform().position() : engine::Vector3::zero();
}

}  // namespace

void TMBControllerUIEditTheme::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  // With no binder there is no router, and nothing is subscribed; the rest of the class checks
  // _router before firing.
  _router = b ? b->router() : nullptr;
  if (_router) {
    using C = TMBControllerUIEditTheme;
    subscriptions_.On(_router->evt_ThemeEditStarted, this, &C::Evt_ThemeEditStarted);
    subscriptions_.On(_router->evt_ThemeEditEnded, this, &C::EndProcess);
    // Shares its handler with evt_ThemeEditEnded, so EndProcess has to bear running twice: the
    // second time _currentRoom is already null and only the clearing of the rooms is repeated.
    subscriptions_.On(_router->evt_DeploymentDone, this, &C::EndProcess);
    subscriptions_.On(_router->evt_DeploymentCancel, this, &C::Evt_DeploymentCancel);
    // Kept in its own subscription set, because a purchase preview drops this one event while the
    // others must go on arriving.
    RegisterThemeTouched();
    subscriptions_.On(_router->evt_ThemeMoved, this, &C::Evt_ThemeMoved);
    subscriptions_.On(_router->evt_ThemeBuyConfirmed, this, &C::Evt_ThemeBuyConfirmed);
    subscriptions_.On(_router->evt_StoreBuyingTransactionEnded, this, &C::Evt_StoreBuyingTransactionEnded);
    subscriptions_.On(_router->evt_UIInventoryReturnFurniture, this, &C::Evt_UIInventoryReturnFurniture);
    subscriptions_.On(_router->evt_PopupEventStarted, this, &C::Evt_PopupEventStarted);
    subscriptions_.On(_router->evt_GlobalDialogActivated, this, &C::Evt_GlobalDialogActivated);
    subscriptions_.On(_router->evt_GlobalDialogDeactivated, this, &C::Evt_GlobalDialogDeactivated);
  }
}

void TMBControllerUIEditTheme::Start() {
  TMBUIThemeDeploymentMenu* menu = uiPlaceHolderThemeMenu.get();
  if (!menu) return;
  // The menu runs its own set-up once, then waits hidden for a selection.
  menu->object().SetActive(true);
  menu->object().SetActive(false);
  // The buttons hold a handle instead of this and look it up on each click, so a click that comes
  // after the controller is gone does nothing.
  engine::ObjectRef<TMBControllerUIEditTheme> self(this);
  menu->BindActions(
      [self] {
        if (auto* c = self.get()) c->OnClickThemeTryPurchase();
      },
      [self] {
        if (auto* c = self.get()) c->OnClickThemeMoveToInventory();
      },
      [self] {
        if (auto* c = self.get()) c->OnPressThemeMove();
      },
      [self] {
        if (auto* c = self.get()) c->OnClickThemePurchaseConfirm();
      },
      [self] {
        if (auto* c = self.get()) c->OnClickThemePurchaseCancel();
      });
}

void TMBControllerUIEditTheme::OnDestroy() {
  // A null router means Awake subscribed nothing, so there is nothing to take back.
  if (!_router || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
  UnRegisterThemeTouched();
  _router = nullptr;
}

// Looked up on first use and kept; while the handle is empty each call looks again. The result can
// be null, so callers check it.
TMBTree* TMBControllerUIEditTheme::tree() {
  if (!_tree) _tree = house::CurrentTree();
  return _tree.get();
}

void TMBControllerUIEditTheme::RegisterThemeTouched() {
  // The empty() test makes repeated calls harmless: Awake, GoToEditMode and the end of
  // GoToInvenMode all come here, and a second subscription would handle one touch twice.
  if (_router && themeTouched_.empty())
    themeTouched_.On(_router->evt_ThemeTouched, this, &TMBControllerUIEditTheme::Evt_ThemeTouched);
}

// Used while a shop theme is previewed, so that a touch cannot move the selection off the
// previewed room; GoToEditMode subscribes again.
void TMBControllerUIEditTheme::UnRegisterThemeTouched() {
  themeTouched_.Clear();
}

// ---- shared steps ----

void TMBControllerUIEditTheme::Highlight(TMBTreeRoom* room, RoomThemePartType part) {
  if (room) room->ApplySelectedEffect(part);
}

// Clears all three parts instead of the selected one, since callers such as Evt_ThemeTouched have
// already written the new part into _currentRoomPart by then.
void TMBControllerUIEditTheme::ClearRoom(TMBTreeRoom* room) {
  if (!room) return;
  room->RemoveSelectedEffect(ROOMTheme_PARTTYPE_TILE);
  room->RemoveSelectedEffect(ROOMTheme_PARTTYPE_WALL);
  room->RemoveSelectedEffect(ROOMTheme_PARTTYPE_ROOF);
}

// Replaces the selected room but not the part; the selection becomes empty when there is no tree
// or no room is found.
void TMBControllerUIEditTheme::SelectClosestToCamera() {
  TMBTree* t = tree();
  _currentRoom = t ? t->FindClosestRoom(CameraPosition(), ROOM_PARTTYPE_FLOOR, nullptr) : nullptr;
}

TMBTreeRoom* TMBControllerUIEditTheme::RoomByNumber(int32_t floorNum) {
  TMBTree* t = tree();
  if (!t) return nullptr;
  for (TMBTreeRoom* r : t->rooms)
    if (r && r->property && r->property->floorNum == floorNum) return r;
  return nullptr;
}

// Walks the whole list without stopping, so a later match replaces an earlier one. With copies 11,
// 14 and 19 in that order and 19 worn, found becomes 11, then 14, and 14 is returned.
int64_t TMBControllerUIEditTheme::LastFreeCopy(int32_t itemId, RoomThemePartType kind) {
  TMBGlobalInventory* inv = house::Inventory();
  if (!inv) return 0;
  int64_t found = 0;
  for (const auto& t : inv->Themes())
    if (t && t->id == itemId && PartOfItem(t->id) == kind && !house::IsAlreadyEquipped(t->guid, kind))
      found = t->guid;
  return found;
}

// Announces the object of the selected part, so both _currentRoom and _currentRoomPart must be set
// before the call; with no room nothing is fired.
void TMBControllerUIEditTheme::FireSelected() {
  TMBTreeRoom* room = _currentRoom.get();
  if (room && _router) _router->evt_ThemeSelected.Fire(room->GetThemePartGameObject(_currentRoomPart));
}

void TMBControllerUIEditTheme::HideMenu() {
  if (_router) _router->evt_WantToHideCurrentUI.Fire();
}

// Only the height differs by part: with the default fields the offset is 1.3 for a roof, -0.25 for
// a wall and -1.2 for a floor tile. Another value, such as MAX, keeps the offset set last.
void TMBControllerUIEditTheme::AdjustMenuPosition(RoomThemePartType part) {
  TMBUIThemeDeploymentMenu* menu = uiPlaceHolderThemeMenu.get();
  if (!menu) return;
  switch (part) {
    case ROOMTheme_PARTTYPE_ROOF:
      menu->SetOffSet(0, roofOffsetY, 0);
      break;
    case ROOMTheme_PARTTYPE_WALL:
      menu->SetOffSet(0, wallOffsetY, 0);
      break;
    case ROOMTheme_PARTTYPE_TILE:
      menu->SetOffSet(0, floorOffsetY, 0);
      break;
    default:
      break;
  }
}

// Finds the item through the first room that wears this guid on the given part, then reads its
// table row. A theme no room wears, or one without a row, counts 0.
int32_t TMBControllerUIEditTheme::GetEcoPoint(int64_t guid, RoomThemePartType part) {
  TMBTree* t = tree();
  if (!t) return 0;
  for (TMBTreeRoom* r : t->rooms)
    if (r && r->GetThemeGuid(part) == guid) {
      const TMBRoomThemeMetaData* row = world::Items().GetRoomThemeData(r->GetThemeItemId(part));
      return row ? row->deco_point : 0;
    }
  return 0;
}

// Fills the menu from the theme the room has on record, so after a change it must be called again,
// once the room reports the new theme.
void TMBControllerUIEditTheme::UpdateThemeMenu() {
  TMBTreeRoom* room = _currentRoom.get();
  TMBUIThemeDeploymentMenu* menu = uiPlaceHolderThemeMenu.get();
  if (!room || !menu) return;
  const int64_t g = room->GetThemeGuid(_currentRoomPart);
  // A default theme cannot be put away, as it is what a room falls back to when another theme is
  // taken off.
  menu->SetInventoryEnabled(!house::IsDefaultTheme(g));
  menu->SetRepurchaseEnabled(house::IsPurchasableTheme(g));
  menu->SetThemeType(_currentRoomPart);
  menu->SetEcoPoint(GetEcoPoint(g, _currentRoomPart));
  const TMBRoomThemeMetaData* row = world::Items().GetRoomThemeData(room->GetThemeItemId(_currentRoomPart));
  // A missing table row gives an empty name, so the previous theme's name does not stay on the
  // menu.
  menu->SetName(row ? row->name : std::string());
}

void TMBControllerUIEditTheme::NotifySavedInInventory() {
  if (_router)
    _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@BuyingSucceededTitle"),
                                      TMBLocalization::Get("@ThemePurchaseSaveInInventory"), nullptr, true);
}

// ---- starting and ending ----

void TMBControllerUIEditTheme::Evt_ThemeEditStarted(TMBDeployment_State state) {
  _currentState = state;
  switch (state) {
    case State::Edit:
      // The steps read their item ids when they run, not when they are stored. Whoever fires the
      // start event must therefore set _returnFromInven or _tryToPurchase beforehand, as the
      // inventory and shop handlers below do.
      BeginProcess = [this] {
        ReadyToBegin();
        GoToEditMode(ROOMTheme_PARTTYPE_TILE);
      };
      break;
    case State::BringOutFromInventory:
      BeginProcess = [this] {
        ReadyToBegin();
        GoToInvenMode(_returnFromInven, false);
      };
      break;
    case State::PurchaseFromStore:
      BeginProcess = [this] {
        ReadyToBegin();
        GoToPurchaseMode(_tryToPurchase);
      };
      break;
    default:
      break;
  }
  if (BeginProcess) BeginProcess();
}

// Also the way back from a purchase, so it restores what GoToPurchaseMode switched off: the rooms'
// touch areas, the touch event and the menu's default panel.
void TMBControllerUIEditTheme::GoToEditMode(RoomThemePartType part) {
  if (TMBTree* t = tree())
    for (TMBTreeRoom* r : t->rooms)
      if (r)
        for (RoomThemePartType p : kThemeParts) r->MakeTouchable(p);
  // A room selected earlier is kept; the camera decides only when there is none.
  if (!_currentRoom) SelectClosestToCamera();
  RegisterThemeTouched();
  if (TMBUIThemeDeploymentMenu* menu = uiPlaceHolderThemeMenu.get()) menu->ShowDefaultPanel();
  _currentRoomPart = part;
  Highlight(_currentRoom.get(), part);
  AdjustMenuPosition(part);
  UpdateThemeMenu();
  FireSelected();
}

// Ends editing from whatever state it is in. The rollback matters when a preview is still on the
// room, since the preview was never recorded as worn.
void TMBControllerUIEditTheme::EndProcess() {
  HideMenu();
  if (TMBTreeRoom* room = _currentRoom.get()) {
    ClearRoom(room);
    room->RollBackTheme(_currentRoomPart);
  }
  // GoToEditMode opened the touch areas of every room, so every room is closed again, not just the
  // selected one.
  if (TMBTree* t = tree())
    for (TMBTreeRoom* r : t->rooms) {
      if (!r) continue;
      for (RoomThemePartType p : kThemeParts) r->MakeUnTouchable(p);
      ClearRoom(r);
    }
  // GoToEditMode keeps a room that is set, so this is what makes the next session start at the
  // room closest to the camera.
  _currentRoom = nullptr;
}

// Puts the selection back to its initial values; MAX stands for no part.
void TMBControllerUIEditTheme::Evt_DeploymentCancel() {
  _currentRoom = nullptr;
  _currentRoomPart = ROOMTheme_PARTTYPE_MAX;
}

// Expects three values: the deployment type, a furniture pointer that is not read here, and the
// state. The pointer form of any_cast gives null on a type mismatch, so both numbers must be
// stored as exactly int32_t; an enum put in without a cast would make the event be ignored.
void TMBControllerUIEditTheme::Evt_PopupEventStarted(TMBPopupEvent_Type type,
                                                     const std::vector<std::any>& data) {
  if (type != TMBPopupEvent_Type::FurnitureDeployment || data.size() < 3) return;
  const int32_t* kind = std::any_cast<int32_t>(&data[0]);
  const int32_t* state = std::any_cast<int32_t>(&data[2]);
  if (!kind || !state || *kind != static_cast<int32_t>(deployment::Type::RoomTheme) || !_router) return;
  // The deployment is started first, and theme editing then begins within it with the state the
  // event carried.
  _router->evt_DeploymentStart.Fire();
  _router->evt_ThemeEditStarted.Fire(static_cast<State>(*state));
}

void TMBControllerUIEditTheme::Evt_GlobalDialogActivated(SceneObject*) {
  if (ThemeEditOpen())
    if (SceneObject* o = uiInformation.get()) o->SetActive(false);
}

void TMBControllerUIEditTheme::Evt_GlobalDialogDeactivated(SceneObject*) {
  // Also after the edit mode has closed under the dialog: the panel would stay hidden for good.
  if (SceneObject* o = uiInformation.get()) o->SetActive(true);
}

// ---- selecting ----

void TMBControllerUIEditTheme::Evt_ThemeTouched(int32_t floorNum, int64_t, int32_t partValue,
                                                SceneObject* target) {
  const auto part = static_cast<RoomThemePartType>(partValue);
  // Touching the selected part again changes nothing, so the event and the sound are not repeated.
  if (_currentRoom && _currentRoom.get() == RoomByNumber(floorNum) && part == _currentRoomPart) return;
  _currentRoomPart = part;
  // Must come before _currentRoom is replaced, or the old room would keep its highlight.
  ClearRoom(_currentRoom.get());
  _currentRoom = RoomByNumber(floorNum);
  // A floor number no room has leaves nothing selected; the old highlight is gone by now.
  if (!_currentRoom) return;
  Highlight(_currentRoom.get(), part);
  AdjustMenuPosition(part);
  if (_router) _router->evt_ThemeSelected.Fire(target);
  UpdateThemeMenu();
  ThemeEditSound(AudioFurnitureSelected);
}

// The drag info names a theme, not a room, so the selection follows the guid to the first room
// that now wears it. If no room does, the selection stays as it was.
void TMBControllerUIEditTheme::Evt_ThemeMoved(const std::shared_ptr<TMBThemeDragInfo>& info) {
  TMBTree* t = tree();
  if (!info || !t) return;
  const auto part = static_cast<RoomThemePartType>(info->type);
  for (TMBTreeRoom* r : t->rooms)
    if (r && r->GetThemeGuid(part) == info->guid) {
      _currentRoom = r;
      _currentRoomPart = part;
      UpdateThemeMenu();
      AdjustMenuPosition(part);
      Highlight(r, part);
      FireSelected();
      return;
    }
}

// ---- the default panel ----

void TMBControllerUIEditTheme::OnClickThemeTryPurchase() {
  TMBTreeRoom* room = _currentRoom.get();
  TMBGlobalInventory* inv = house::Inventory();
  // The item is taken from the inventory by the guid the room wears; a theme the inventory does
  // not hold ends the click here.
  const TMBThemeItem* t = room && inv ? inv->GetTheme(room->GetThemeGuid(_currentRoomPart)) : nullptr;
  if (!t) return;
  // The exchange booth check comes first: when it answers true, the ordinary purchase is not
  // started.
  if (const TMBShopData* row = world::Shops().GetUsingItemId(t->id);
      row && house::GotoExchangeBoothWhenCantBuyIt(*row))
    return;
  for (const auto& row : world::Shops().Datas())
    if (row && row->itemid == t->id) {
      if (_router) _router->evt_UIStoreTryingToBuy.Fire(row.get(), true);
      return;
    }
  // Reached only when no shop row sells the item, as a match has returned from the loop above.
  if (_router)
    _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                      TMBLocalization::Get("@ThemePurchaseError"), nullptr, false);
}

void TMBControllerUIEditTheme::OnClickThemeMoveToInventory() {
  TMBTreeRoom* room = _currentRoom.get();
  if (!room) return;
  // The first row of the room table names the default theme of each part.
  const TMBRoomTable* first = world::RoomTables().GetRoomTable(1);
  int32_t d = 0;
  if (first) {
    if (_currentRoomPart == ROOMTheme_PARTTYPE_ROOF) d = first->roofId;
    if (_currentRoomPart == ROOMTheme_PARTTYPE_WALL) d = first->wallId;
    if (_currentRoomPart == ROOMTheme_PARTTYPE_TILE) d = first->floorId;
  }
  HideMenu();
  ClearRoom(room);
  // A part cannot be left bare, so putting a theme away means changing to a free copy of the
  // default one. Without such a copy the room keeps what it wears.
  const int64_t copy = LastFreeCopy(d, _currentRoomPart);
  if (copy == 0) return;
  // Both ids are read before ChangeTheme, because afterwards the room would report the default
  // theme; the rearranging and the event below need the one taken off.
  const int32_t wornItem = room->GetThemeItemId(_currentRoomPart);
  const int64_t wornGuid = room->GetThemeGuid(_currentRoomPart);
  room->ChangeTheme(_currentRoomPart, copy, false, false, nullptr, nullptr);
  if (TMBGlobalInventory* inv = house::Inventory()) inv->ReArrangeItems(wornItem);
  UpdateThemeMenu();
  FireSelected();
  Highlight(room, _currentRoomPart);
  TMBDeployInvenUI::SetAndUpdateDefaultSubTab();
  ThemeEditSound(AudioFurnitureMoveToInventory);
  if (_router) _router->evt_ThemeMoveToInventory.Fire(wornGuid);
  house::UpdateEcoPoint();
}

// Only hands the worn theme to the drag. The room is not changed here, and the selection moves
// when evt_ThemeMoved arrives.
void TMBControllerUIEditTheme::OnPressThemeMove() {
  TMBTreeRoom* room = _currentRoom.get();
  if (!room || !_router) return;
  _router->evt_ThemeDragOccured.Fire(
      TMBGlobalFactory::CreateThemeDragInfo(_currentRoomPart, room->GetThemeGuid(_currentRoomPart),
                                            room->GetThemeItemId(_currentRoomPart), kDragNormal));
}

// ---- out of the inventory ----

void TMBControllerUIEditTheme::Evt_UIInventoryReturnFurniture(int32_t itemId) {
  TMBGlobalInventory* inv = house::Inventory();
  // The event comes for furniture too; anything but a room theme held in the inventory is left to
  // others.
  if (!IsRoomThemeItem(itemId) || !inv || !inv->GetThemeUsingItemId(itemId)) return;
  const RoomThemePartType kind = PartOfItem(itemId);
  // Three cases: already editing themes, the theme goes on at once; in the deployment mode for
  // something else, a start event switches to themes; outside it, the request is queued.
  if (ThemeEditing()) {
    ClearRoom(_currentRoom.get());
    _currentRoomPart = kind;
    GoToInvenMode(itemId, false);
  } else if (ThemeEditOpen()) {
    _returnFromInven = itemId;
    _currentRoomPart = kind;
    if (_router) _router->evt_ThemeEditStarted.Fire(State::BringOutFromInventory);
  } else {
    _returnFromInven = itemId;
    _currentRoomPart = kind;
    // Comes back through Evt_PopupEventStarted, so the order and the types of the three values
    // must match what is read there.
    TMBWorldPopups::AddEvent(TMBPopupEvent_Type::FurnitureDeployment, 0,
                             {std::any(static_cast<int32_t>(deployment::Type::RoomTheme)),
                              std::any(static_cast<TMBFurnitureBase*>(nullptr)),
                              std::any(static_cast<int32_t>(State::BringOutFromInventory))});
  }
}

// Selects the closest room whose part wears another item. When every candidate wears it already,
// the result is false and the selection is untouched.
bool TMBControllerUIEditTheme::FindRoomHasDifferentTheme(RoomThemePartType kind, int32_t itemId) {
  TMBTree* t = tree();
  if (!t) return false;
  std::vector<TMBTreeRoom*> excluded;
  engine::Vector3 from = CameraPosition();
  // With a room selected, the search starts from its floor and leaves that room out, so the theme
  // goes to a neighbour; otherwise it starts from the camera.
  if (TMBTreeRoom* selected = _currentRoom.get()) {
    excluded.push_back(selected);
    if (TMBTreeRoomSpaceBase* space = selected->GetSpace(ROOM_PARTTYPE_FLOOR))
      from = space->transform().position();
  }
  // Each failed try excludes one more room, so the room count is enough of a limit. With A
  // selected, B wearing the item and C not, the first try excludes B and the second selects C.
  for (int tries = 0; tries < t->roomCount(); ++tries) {
    TMBTreeRoom* room = t->FindClosestRoom(from, ROOM_PARTTYPE_FLOOR, &excluded);
    if (!room) return false;
    if (room->GetThemeItemId(kind) != itemId) {
      _currentRoom = room;
      return true;
    }
    excluded.push_back(room);
  }
  return false;
}

// Puts a free copy on the closest room that wears something else, or on the room closest to the
// camera if there is none. The part is derived from the item, so the caller need not set it.
void TMBControllerUIEditTheme::GoToInvenMode(int32_t itemId, bool delay) {
  _currentRoomPart = PartOfItem(itemId);
  if (!FindRoomHasDifferentTheme(_currentRoomPart, itemId)) SelectClosestToCamera();
  TMBTreeRoom* room = _currentRoom.get();
  const int64_t g = LastFreeCopy(itemId, _currentRoomPart);
  // Without a room or a free copy nothing is changed, and neither callback will run.
  if (!room || g == 0) return;
  AdjustMenuPosition(_currentRoomPart);
  engine::ObjectRef<TMBControllerUIEditTheme> self(this);
  room->ChangeTheme(
      _currentRoomPart, g, delay, true,
      [self] {
        if (auto* c = self.get()) c->FireSelected();
      },
      [self] {
        TMBControllerUIEditTheme* c = self.get();
        if (!c) return;
        c->UpdateThemeMenu();
        if (TMBTree* t = c->tree())
          for (TMBTreeRoom* r : t->rooms) {
            if (!r) continue;
            // Every room is cleared before the selected one is highlighted below, so highlights
            // from an earlier selection cannot remain.
            ClearRoom(r);
            for (RoomThemePartType p : kThemeParts) r->MakeTouchable(p);
          }
        // The selection is read again instead of using the room from the start, as it may have
        // changed before the callback ran.
        TMBTreeRoom* selected = c->_currentRoom.get();
        c->Highlight(selected, c->_currentRoomPart);
        c->RegisterThemeTouched();
        TMBTreeRoomSpaceBase* space = selected ? selected->GetSpace(ROOM_PARTTYPE_FLOOR) : nullptr;
        if (c->_router) c->_router->evt_ThemeReturnFromInventory.Fire(space ? space->object_ptr() : nullptr);
        TMBDeployInvenUI::Show();
        TMBDeployInvenUI::Update();
        ThemeEditSound(AudioFurnitureSpawned);
      });
}

// ---- buying ----

void TMBControllerUIEditTheme::Evt_ThemeBuyConfirmed(TMBShopData* row) {
  if (!row) return;
  const RoomThemePartType kind = PartOfItem(row->itemid);
  // The same three cases as for a theme out of the inventory. GoToPurchaseMode does not derive the
  // part from the item, so _currentRoomPart has to be set before it in each of them.
  if (ThemeEditing()) {
    ClearRoom(_currentRoom.get());
    _currentRoomPart = kind;
    GoToPurchaseMode(row->itemid);
  } else if (ThemeEditOpen()) {
    _tryToPurchase = row->itemid;
    _currentRoomPart = kind;
    if (_router) _router->evt_ThemeEditStarted.Fire(State::PurchaseFromStore);
  } else {
    _tryToPurchase = row->itemid;
    _currentRoomPart = kind;
    TMBWorldPopups::AddEvent(TMBPopupEvent_Type::FurnitureDeployment, 0,
                             {std::any(static_cast<int32_t>(deployment::Type::RoomTheme)),
                              std::any(static_cast<TMBFurnitureBase*>(nullptr)),
                              std::any(static_cast<int32_t>(State::PurchaseFromStore))});
  }
}

// Shows the theme on the room closest to the camera and waits for the menu's confirm or cancel;
// nothing is bought yet.
void TMBControllerUIEditTheme::GoToPurchaseMode(int32_t itemId) {
  if (_router) _router->evt_ThemePurchaseModeStarted.Fire();
  // Takes touch off the unlocked rooms so the player stays with the previewed one; the callback
  // gives it back to the previewed part alone.
  if (TMBTree* t = tree())
    for (TMBTreeRoom* r : t->rooms)
      if (r && !r->locked())
        for (RoomThemePartType p : kThemeParts) r->MakeUnTouchable(p);
  SelectClosestToCamera();
  TMBTreeRoom* room = _currentRoom.get();
  if (!room) return;
  engine::ObjectRef<TMBControllerUIEditTheme> self(this);
  // The item id stands in for a guid: the room shows the theme without recording it.
  room->ChangeTheme(_currentRoomPart, itemId, false, false, nullptr, [self, itemId] {
    TMBControllerUIEditTheme* c = self.get();
    TMBTreeRoom* selected = c ? c->_currentRoom.get() : nullptr;
    if (!selected) return;
    selected->MakeTouchable(c->_currentRoomPart);
    c->Highlight(selected, c->_currentRoomPart);
    // Set here as well, because a purchase chosen while themes are already being edited comes in
    // without having stored its item; the confirm button looks the shop row up by this id.
    _tryToPurchase = itemId;
    c->UnRegisterThemeTouched();
    if (TMBUIThemeDeploymentMenu* menu = c->uiPlaceHolderThemeMenu.get()) menu->ShowConfirmPanel();
    c->AdjustMenuPosition(c->_currentRoomPart);
    c->FireSelected();
    TMBDeployInvenUI::Hide();
    TMBDeployInvenUI::SetShowHideHooker(true);
    ThemeEditSound(AudioFurnitureSpawned);
  });
}

void TMBControllerUIEditTheme::OnClickThemePurchaseConfirm() {
  const TMBShopData* row = world::Shops().GetUsingItemId(_tryToPurchase);
  TMBNetwork* n = house::Network();
  // False if the item has no shop row, there is no network or the request is not accepted; each
  // leaves no reply to wait for.
  const bool sent = row && n && n->ReqBuyItem(row->shop_id);
  // The row is already found, so the id can go; from here on TryToPurchase() reports that nothing
  // is previewed, although the reply is still to come.
  _tryToPurchase = 0;
  // Stays raised until the reply is handled, and marks that reply as belonging to the preview on
  // the selected room.
  _purchaseConfirm = true;
  HideMenu();
  TMBDeployInvenUI::SetShowHideHooker(false);
  TMBDeployInvenUI::Show();
  TMBDeployInvenUI::Update();
  if (sent) return;
  // No answer will come: the room shows what it wears again, as after a refusal.
  TakeBackPreview();
  if (_router) _router->evt_ThemePurchaseModeEnded.Fire();
}

void TMBControllerUIEditTheme::TakeBackPreview() {
  if (TMBTreeRoom* room = _currentRoom.get()) room->RollBackTheme(_currentRoomPart);
  _purchaseConfirm = false;
  // The edit mode may have been closed while the reply was under way; the rooms must not become
  // touchable again then.
  if (ThemeEditing()) GoToEditMode(_currentRoomPart);
}

void TMBControllerUIEditTheme::OnClickThemePurchaseCancel() {
  if (TMBTreeRoom* room = _currentRoom.get()) {
    room->RollBackTheme(_currentRoomPart);
    room->RemoveSelectedEffect(_currentRoomPart);
  }
  GoToEditMode(_currentRoomPart);
  TMBGlobalStateMachine* flags = ThemeEditFlags();
  // If the deployment was opened just for this purchase, cancelling it ends the deployment too; a
  // player who was already editing stays in it.
  if (flags && flags->DeploymentBeginState == State::PurchaseFromStore)
    ThemeEditCallOnControllers("OnClickDeploymentDone");
  ThemeEditCallOnControllers("OpenInteriorShopUIOnClick");
  TMBDeployInvenUI::SetShowHideHooker(false);
  TMBDeployInvenUI::Show();
  if (_router) _router->evt_ThemePurchaseModeEnded.Fire();
}

// Tells whether a bought theme has no room left to go on. Locked rooms do not count: if two open
// rooms wear item 7 and a locked one wears 9, the answer for 7 is true.
bool TMBControllerUIEditTheme::AllRoomsHaveSameTheme(int32_t itemId, RoomThemePartType kind) {
  // The range test relies on the enum running from roof to tile without other values between. An
  // item of no known part is treated as having nowhere to go, as is a missing tree.
  if (kind < ROOMTheme_PARTTYPE_ROOF || kind > ROOMTheme_PARTTYPE_TILE) return true;
  TMBTree* t = tree();
  if (!t) return true;
  for (TMBTreeRoom* r : t->rooms)
    if (r && !r->locked() && r->GetThemeItemId(kind) != itemId) return false;
  return true;
}

void TMBControllerUIEditTheme::Evt_StoreBuyingTransactionEnded(const M_RpyBuyItem* reply) {
  if (!reply || !IsRoomThemeItem(reply->Itemid())) return;
  const int32_t itemId = reply->Itemid();
  const bool success = reply->Result() == M_RpyBuyItem::Types::Result::RESULT_SUCCESS;
  // The reply confirms the previewed theme, so it belongs on the selected room.
  if (success && _purchaseConfirm) {
    TMBTreeRoom* room = _currentRoom.get();
    TMBGlobalInventory* inv = house::Inventory();
    // The preview was not recorded, so this is the theme the room wore before it, not the one on
    // show.
    const TMBThemeItem* worn = room && inv ? inv->GetTheme(room->GetThemeGuid(_currentRoomPart)) : nullptr;
    const TMBThemeItem* bought = nullptr;
    // The reply names the copy by its realGuid, while the room is changed by guid, so the
    // inventory is searched for the match. A copy already worn somewhere is passed over.
    if (inv && reply->ItemCount() > 0)
      for (const auto& t : inv->Themes())
        if (t && t->realGuid == reply->GetItem(0).Iguid() &&
            !house::IsAlreadyEquipped(t->guid, PartOfItem(t->id))) {
          bought = t.get();
          break;
        }
    // The room wore this very item before the preview, so the new copy stays in the inventory and
    // the player is told so.
    if (worn && worn->id == itemId) {
      NotifySavedInInventory();
    } else if (room && bought) {
      engine::ObjectRef<TMBControllerUIEditTheme> self(this);
      // _purchaseConfirm stays raised until the change calls back; OnBuyingThemeCompleted lowers
      // it.
      room->ChangeTheme(
          _currentRoomPart, bought->guid, true, true,
          [self] {
            if (auto* c = self.get()) c->OnBuyingThemeCompleted();
          },
          nullptr);
    }
    // Covers both ways of leaving the room as it was: it already wore the item, or there is no
    // room or no free copy to put on.
    if (!(room && bought) || (worn && worn->id == itemId)) {
      // Nothing new goes on the room: it shows what it wears again and editing goes on.
      if (room) room->RollBackTheme(_currentRoomPart);
      _purchaseConfirm = false;
      if (ThemeEditing()) GoToEditMode(_currentRoomPart);
    }
  } else if (success) {
    // Bought without a preview, as with another copy ordered from the menu: the theme looks for a
    // room that wears something else, and stays in the inventory if there is none.
    const RoomThemePartType kind = PartOfItem(itemId);
    if (AllRoomsHaveSameTheme(itemId, kind)) {
      NotifySavedInInventory();
      _currentRoomPart = kind;
      GoToEditMode(kind);
    } else {
      HideMenu();
      GoToInvenMode(itemId, true);
    }
  } else if (_purchaseConfirm) {
    // A refused purchase takes the preview off the room and gives the player the rooms back.
    TakeBackPreview();
  }
  if (success) TMBDeployInvenUI::Update();
  // Fired for refused purchases and for those without a preview too, so listeners must bear an end
  // that had no start.
  if (_router) _router->evt_ThemePurchaseModeEnded.Fire();
}

// Lowers the flag and reports the changed map even if editing has closed meanwhile; the menu and
// the touch areas come back only while themes are still being edited.
void TMBControllerUIEditTheme::OnBuyingThemeCompleted() {
  _purchaseConfirm = false;
  if (_router) _router->evt_MapUpdated.Fire();
  if (ThemeEditing()) {
    GoToEditMode(_currentRoomPart);
    TMBDeployInvenUI::Update();
  }
}

}  // namespace tmb
