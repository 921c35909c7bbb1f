// The room theme drag of the edit mode (try-on, swap, revert, finish) and the tree's own theme.

#include "world/edit/deploy_theme.h"

#include <limits>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/tables/shop_tables.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "protocol/shop.tmb.h"
#include "world/base/theme_drag.h"
#include "world/base/world_services.h"
#include "world/house/factory.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/house/tree_builder.h"

namespace tmb {

namespace {

// The drag modes decide how a theme reaches a room: kFromInven puts a held piece on by guid,
// kNormal swaps the parts of two rooms, and kPurchase tries an item on by item id. Only the last
// two modes start from a room that already wears the theme, so only they set currentRoom when the
// drag begins.
constexpr int32_t kFromInven = 0, kNormal = 1, kPurchase = 2;

std::vector<TMBTreeRoom*> ThemeRooms() {
  TMBTree* t = house::CurrentTree();
  return t ? t->rooms : std::vector<TMBTreeRoom*>{};
}

RoomThemePartType ThemePart(int32_t t) {
  return static_cast<RoomThemePartType>(t);
}

// Searches the live rooms, not the records in dDatas, so it finds a theme where a running drag has
// just put it. Locked rooms are searched too, and the result is null when no room wears the guid.
TMBTreeRoom* RoomWearing(int32_t type, int64_t guid) {
  for (TMBTreeRoom* r : ThemeRooms())
    if (r && r->property && r->GetThemeGuid(ThemePart(type)) == guid) return r;
  return nullptr;
}

}  // namespace

TMBControllerDeployTheme& TMBControllerDeployTheme::instance() {
  static TMBControllerDeployTheme controller;
  return controller;
}

// Each record is a copy of the room's property, so it keeps the room's own theme while a drag
// changes the live one. Rebuilding makes whatever is worn now the theme to go back to and clears
// every changed and highlighted flag. It also invalidates pointers that Data returned earlier.
void TMBControllerDeployTheme::UpdateDeployData() {
  dDatas.clear();
  for (TMBTreeRoom* r : ThemeRooms())
    if (r && r->property) dDatas.emplace_back(*r->property);
}

// Matches by rguid and returns a pointer into dDatas, which must not be held across
// UpdateDeployData. A room without a record gives null, and callers treat that as nothing to
// revert.
TMBThemeDeployData* TMBControllerDeployTheme::Data(TMBTreeRoom* room) {
  if (!room || !room->property) return nullptr;
  for (TMBThemeDeployData& d : dDatas)
    if (d.IsMe(room->property->rguid)) return &d;
  return nullptr;
}

// The visible effect is applied even for a room that has no record; only the flag needs one. Types
// outside 0 to 2 are ignored.
void TMBControllerDeployTheme::SetHighlighted(TMBTreeRoom* room, int32_t type, bool on) {
  if (!room || !room->property || type < 0 || type > 2) return;
  if (on) {
    room->ApplySelectedEffect(ThemePart(type));
  } else {
    room->RemoveSelectedEffect(ThemePart(type));
  }
  if (TMBThemeDeployData* d = Data(room)) d->highlighted[type] = on;
}

// The changed flag means that the drag has replaced this part, and it is what RevertLeftRooms and
// NextRoom go by. A null room or one without a record is ignored, so callers can pass currentRoom
// unchecked.
void TMBControllerDeployTheme::SetChanged(TMBTreeRoom* room, int32_t type, bool on) {
  if (TMBThemeDeployData* d = Data(room); d && type >= 0 && type < 3) d->changed[type] = on;
}

bool TMBControllerDeployTheme::IsChanged(TMBTreeRoom* room, int32_t type) {
  TMBThemeDeployData* d = Data(room);
  return d && type >= 0 && type < 3 && d->changed[type];
}

bool TMBControllerDeployTheme::IsMapChanged() const {
  for (const TMBThemeDeployData& d : dDatas)
    if (d.changed[0] || d.changed[1] || d.changed[2]) return true;
  return false;
}

// Compares item ids rather than guids, so a room wearing another copy of the same theme counts as
// wearing it already and is no target for the drag.
bool TMBControllerDeployTheme::SameItemId(const TMBTreeRoomProperty& p, const TMBThemeDragInfo& info) {
  return info.type >= 0 && info.type < 3 && p.GetItemId(ThemePart(info.type)) == info.itemId;
}

// Shifts or shrinks the model's box so that it tests the right height for each part. A box centred
// at y 4 with a y extent of 3 becomes 3 to 9 for a roof, 2.5 to 5.5 for a wall and 1.5 to 4.5 for
// a tile. An unknown type gives a default box.
engine::Bounds TMBControllerDeployTheme::AdjustBound(int32_t type, engine::Bounds box) {
  switch (type) {
    case ROOMTheme_PARTTYPE_ROOF:
      box.center.y += 2;
      return box;
    case ROOMTheme_PARTTYPE_WALL:
      box.extents.y /= 2;
      return box;
    case ROOMTheme_PARTTYPE_TILE:
      box.center.y -= 1;
      box.extents.y /= 2;
      return box;
    default:
      return engine::Bounds();
  }
}

void TMBControllerDeployTheme::SetThemeDragStartPosition(engine::SceneObject* model,
                                                         const TMBThemeDragInfo& info) {
  if (!model) return;
  // A theme that is already on a room starts just above the part wearing it. If the room or its
  // part is not found, the model stays where it was created.
  if (info.mode != kFromInven) {
    TMBTreeRoom* room = RoomWearing(info.type, info.guid);
    engine::SceneObject* part = room ? room->GetThemePartGameObject(ThemePart(info.type)) : nullptr;
    if (part) {
      const engine::Vector3 p = part->transform().position();
      model->transform().set_position({p.x, p.y + 0.2f, 10});
    }
    return;
  }
  engine::Vector3 screen = engine::Input::MousePosition();
  // On a mobile platform the first touch replaces the mouse position; with no touch down, the
  // mouse position is used.
  if (engine::Application::IsMobilePlatform() && engine::Input::TouchCount() > 0) {
    const engine::Touch t = engine::Input::GetTouch(0);
    screen = {t.position.x, t.position.y, 0};
  }
  engine::Camera* cam = engine::Camera::Main();
  if (!cam) return;
  engine::Vector3 w = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
  // The roof model is placed 2 below the pointer, the same distance AdjustBound raises its box, so
  // the two shifts cancel out. With the pointer at world y 5, a roof is placed at 3 and a wall at
  // 4.
  if (info.type == ROOMTheme_PARTTYPE_ROOF) w.y -= 2;
  if (info.type == ROOMTheme_PARTTYPE_WALL) w.y -= 1;
  model->transform().set_position({w.x, w.y, 10});
}

void TMBControllerDeployTheme::HandleThemeDragOccured(const std::shared_ptr<TMBThemeDragInfo>& info) {
  if (!info) return;
  // The callback holds its own shared pointer, so the drag info lives until the model has been
  // created, whenever that is.
  std::shared_ptr<TMBThemeDragInfo> drag = info;
  TMBGlobalFactory::CreateRoomTheme(info->itemId, [this, drag](engine::SceneObject* model) {
    if (!model) return;
    // Matches reads the box collider and finds no room without one, so a model that lacks it gets
    // one here.
    if (!model->GetComponent<engine::BoxCollider>()) model->AddComponent<engine::BoxCollider>();
    auto* handler = model->AddComponent<TMBThemeInputHandler>();
    SetThemeDragStartPosition(model, *drag);
    // The handler gets its info and the model its start position before the first manual move.
    handler->info = drag;
    handler->ManualMove();
    currentRoom = drag->mode != kFromInven ? RoomWearing(drag->type, drag->guid) : nullptr;
    // The room already wears the theme being tried, while its record still holds its own. Marking
    // the part changed lets RevertLeftRooms give the room its own theme back once the model
    // leaves; unmarked rooms are skipped there.
    if (drag->mode == kPurchase) SetChanged(currentRoom.get(), drag->type, true);
    HandleThemeDragStarted(model, drag);
  });
}

void TMBControllerDeployTheme::HandleThemeDragStarted(engine::SceneObject*,
                                                      const std::shared_ptr<TMBThemeDragInfo>& info) {
  if (!info) return;
  TMBDeployInvenUI::Hide();
  if (TMBGlobalEventRouter* router = GlobalRouter()) router->evt_WantToHideCurrentUI.Fire();
  // Only parts of the dragged kind stay touchable and highlighted in the unlocked rooms. InitTree
  // undoes this when the drag ends.
  for (TMBTreeRoom* r : ThemeRooms()) {
    if (!r || r->locked()) continue;
    for (int32_t kind = 0; kind < 3; ++kind) {
      if (kind == info->type)
        r->MakeTouchable(ThemePart(kind));
      else
        r->MakeUnTouchable(ThemePart(kind));
      SetHighlighted(r, kind, kind == info->type);
    }
  }
}

bool TMBControllerDeployTheme::Matches(TMBTreeRoom* room, engine::SceneObject* model,
                                       const TMBThemeDragInfo& info) const {
  auto* c = model->GetComponent<engine::BoxCollider>();
  if (!c) return false;
  engine::Bounds box = c->bounds();
  // Depth is ignored: the model is dragged at z 10, and an infinite z extent lets its box meet
  // room parts at any depth.
  box.extents.z = std::numeric_limits<float>::infinity();
  return room->CheckThemeBounds(ThemePart(info.type), AdjustBound(info.type, box));
}

// Each drag tries its theme on one room at a time: a room the model has left gets its own back before
// another takes the theme, and while a room it still covers wears it no other does, so two rooms never
// end up wearing one piece (or one room's own theme lost) when the model covers two rooms at once or
// leaves one for the next within a frame.
bool TMBControllerDeployTheme::RevertLeftRooms(TMBTreeRoom* from, engine::SceneObject* model,
                                               const TMBThemeDragInfo& info) {
  const RoomThemePartType part = ThemePart(info.type);
  bool covered = false;
  for (TMBTreeRoom* r : ThemeRooms()) {
    // The swap's source room is skipped although it is marked changed, because it can only be
    // restored together with its partner below.
    if (!r || r == from || r->locked() || !r->property || !IsChanged(r, info.type)) continue;
    if (Matches(r, model, info)) {
      covered = true;
      continue;
    }
    // Undoes a swap from the records, not from the live themes. If room A owns guid 11 and B owns
    // 22, the swap left A with 22 and B with 11; leaving B gives 22 back to B and 11 back to A.
    // Both are then unmarked, so the next room can take part in a fresh swap in the same call.
    if (from) {
      const TMBThemeDeployData* mine = Data(r);
      const TMBThemeDeployData* theirs = Data(from);
      if (mine) r->SwapTheme(part, mine->GetThemePartGuid(info.type), mine->GetThemePartItemId(info.type));
      if (theirs)
        from->SwapTheme(part, theirs->GetThemePartGuid(info.type), theirs->GetThemePartItemId(info.type));
      SetHighlighted(from, info.type, true);
      SetChanged(from, info.type, false);
    } else if (TMBThemeDeployData* d = Data(r)) {
      // Without a source room there is nothing to swap back, so the room simply gets its recorded
      // theme again by guid.
      r->ChangeTheme(part, d->GetThemePartGuid(info.type), false, false, nullptr, nullptr);
    }
    SetHighlighted(r, info.type, true);
    SetChanged(r, info.type, false);
  }
  return covered;
}

// Rooms are tried in the tree's order, so the first match wins when the model covers several.
// Rooms already changed or wearing the same item are passed over, as is the source room of a swap.
TMBTreeRoom* TMBControllerDeployTheme::NextRoom(TMBTreeRoom* from, engine::SceneObject* model,
                                                const TMBThemeDragInfo& info) {
  for (TMBTreeRoom* r : ThemeRooms()) {
    if (!r || r == from || r->locked() || !r->property) continue;
    if (Matches(r, model, info) && !IsChanged(r, info.type) && !SameItemId(*r->property, info)) return r;
  }
  return nullptr;
}

void TMBControllerDeployTheme::FromInvenDragged(engine::SceneObject* model, const TMBThemeDragInfo& info) {
  // Reverting comes first and ends the step while a covered room still wears the theme, so a new
  // room is looked for only when no room has it on.
  if (RevertLeftRooms(nullptr, model, info)) return;
  TMBTreeRoom* r = NextRoom(nullptr, model, info);
  if (!r) return;
  r->ChangeTheme(ThemePart(info.type), info.guid, false, false, nullptr, nullptr);
  SetHighlighted(r, info.type, true);
  SetChanged(r, info.type, true);
}

void TMBControllerDeployTheme::NormalDragged(engine::SceneObject* model, const TMBThemeDragInfo& info) {
  TMBTreeRoom* from = currentRoom.get();
  if (!from || RevertLeftRooms(from, model, info)) return;
  TMBTreeRoom* r = NextRoom(from, model, info);
  if (!r) return;
  const RoomThemePartType part = ThemePart(info.type);
  // The source room must take the target's theme before the target is overwritten. In the other
  // order the target's guid would be lost and both rooms would end up with the dragged piece.
  from->SwapTheme(part, r->GetThemeGuid(part), r->GetThemeItemId(part));
  r->SwapTheme(part, info.guid, info.itemId);
  SetHighlighted(from, info.type, true);
  SetChanged(from, info.type, true);
  SetHighlighted(r, info.type, true);
  SetChanged(r, info.type, true);
}

void TMBControllerDeployTheme::PurchaseDragged(engine::SceneObject* model, const TMBThemeDragInfo& info) {
  if (RevertLeftRooms(nullptr, model, info)) return;
  TMBTreeRoom* r = NextRoom(nullptr, model, info);
  if (!r) return;
  // Remembers the last room tried, which is where HandleThemeDragEnded puts the theme. The value
  // stays when the model moves off the room, so a drop over no room still goes to the last one.
  currentRoom = r;
  // Goes by item id, unlike the inventory drag; the guid is filled in only after the drop.
  r->ChangeTheme(ThemePart(info.type), info.itemId, false, false, nullptr, nullptr);
  SetHighlighted(r, info.type, true);
  SetChanged(r, info.type, true);
}

void TMBControllerDeployTheme::HandleThemeDragged(engine::SceneObject* model,
                                                  const std::shared_ptr<TMBThemeDragInfo>& info) {
  if (!model || !info) return;
  if (info->mode == kFromInven)
    FromInvenDragged(model, *info);
  else if (info->mode == kNormal)
    NormalDragged(model, *info);
  else if (info->mode == kPurchase)
    PurchaseDragged(model, *info);
  // Repeated on each drag step so that the camera does not move along with the model;
  // HandleThemeDragEnded turns it on again.
  TMBGlobalUtil::DisableCameraControl();
}

void TMBControllerDeployTheme::InitTree() {
  for (TMBTreeRoom* r : ThemeRooms()) {
    if (!r || r->locked()) continue;
    for (int32_t kind = 0; kind < 3; ++kind) {
      SetHighlighted(r, kind, false);
      r->MakeTouchable(ThemePart(kind));
    }
  }
}

void TMBControllerDeployTheme::HandleThemeDragEnded(engine::SceneObject* model,
                                                    const std::shared_ptr<TMBThemeDragInfo>& info) {
  if (!model || !info) return;
  TMBGlobalEventRouter* router = GlobalRouter();
  // The changed flags have to be read before UpdateDeployData clears them further down.
  if (IsMapChanged()) {
    if (TMBGlobalInventory* inv = house::Inventory()) inv->ReArrangeItems(info->itemId);
    if (router) router->evt_ThemeMapChanged.Fire();
    // The event carries the new guid and the one it replaced. The replaced guid comes from the
    // record, which still describes the room as it was before the drag, so this must also run
    // before the records are rebuilt.
    if (info->mode == kFromInven)
      if (TMBTreeRoom* r = RoomWearing(info->type, info->guid); r && router)
        if (TMBThemeDeployData* d = Data(r))
          router->evt_RoomThemeChanged.Fire(r->GetThemePartGameObject(ThemePart(info->type)), info->guid,
                                            d->GetThemePartGuid(info->type));
  }
  if (info->mode == kPurchase) {
    if (TMBTreeRoom* r = currentRoom.get()) {
      engine::ObjectRef<TMBTreeRoom> room(r);
      std::shared_ptr<TMBThemeDragInfo> drag = info;
      // Once the theme is on, the guid the room then wears is written into the shared drag info,
      // which the model's handler and the moved event also hold. The object reference lets the
      // callback do nothing if the room is gone by then.
      r->ChangeTheme(ThemePart(info->type), info->itemId, false, false, nullptr, [room, drag] {
        if (TMBTreeRoom* x = room.get()) drag->guid = x->GetThemeGuid(ThemePart(drag->type));
      });
    }
  } else {
    // Makes the dropped result the new starting point. A purchase drag skips this, so the room's
    // own theme stays on record until HandleThemePurchaseModeEnded rebuilds the records.
    UpdateDeployData();
  }
  TMBDeployInvenUI::Rollback();
  TMBDeployInvenUI::Update();
  model->Destroy();
  InitTree();
  if (router) router->evt_ThemeMoved.Fire(info);
  house::UpdateEcoPoint();
  TMBGlobalUtil::EnableCameraControl();
  TMBWorldSound::Play(AudioFurnitureMoved);
}

// ---- the tree's theme ----

TMBControllerDeployTree& TMBControllerDeployTree::instance() {
  static TMBControllerDeployTree controller;
  return controller;
}

void TMBControllerDeployTree::Enter(TMBDeployment_State state) {
  _state = state;
  // A theme chosen in the shop outside the edit mode was tried on before the bar was up: the bar's
  // purchase panel learns now what it buys.
  if (state == TMBDeployment_State::PurchaseFromStore && tryingToPurchase)
    TMBDeployInvenUI::SetTryingToBuyTreeTheme(tryingToPurchase);
}

// Only the displayed tree changes here. The themeId in the tree's property stays as it was, and a
// cancelled or failed purchase restores the display from it.
void TMBControllerDeployTree::HandleTreeThemeTryPurchase(const TMBShopData* shopData) {
  if (!shopData) return;
  tryingToPurchase = shopData;
  TMBTreeBuilder::ChangeTree(shopData->itemid);
  TMBDeployInvenUI::SetTryingToBuyTreeTheme(shopData);
}

void TMBControllerDeployTree::HandlePurchaseResult(const M_RpyBuyItem* reply) {
  // Replies for other kinds of item are ignored here.
  if (!reply || TMBGlobalItemMetaData::GetItemType(reply->Itemid()) != ITEM_TYPE_TREE) return;
  std::shared_ptr<TMBTreeProperty> tree = house::Trees() ? house::Trees()->GetTreeProperty() : nullptr;
  // The bought item's guid is read from the first entry of the reply, so a success without items
  // is handled like a failure and the old theme is shown again.
  if (reply->Result() == M_RpyBuyItem::Types::Result::RESULT_SUCCESS && tree && reply->ItemCount() > 0) {
    tryingToPurchase = nullptr;
    // The tree shows the bought theme already: a refused or unsent update puts back the one the server
    // keeps.
    TMBNetwork* n = house::Network();
    if (n && n->ReqUpdateTreeTheme(tree->guid, reply->Itemid(), reply->GetItem(0).Iguid())) {
      bringOutPending_ = true;
      // The property still holds the old theme, because it is updated only when
      // HandleUpdateTreeTheme gets a success that names one.
      beforeBringOut_ = tree->themeId;
    } else {
      TMBTreeBuilder::ChangeTree(tree->themeId);
    }
    house::UpdateEcoPoint();
    return;
  }
  if (tree) TMBTreeBuilder::ChangeTree(tree->themeId);
}

void TMBControllerDeployTree::HandleTreeThemePurchaseCancel() {
  tryingToPurchase = nullptr;
  if (std::shared_ptr<TMBTreeProperty> tree = house::Trees() ? house::Trees()->GetTreeProperty() : nullptr)
    TMBTreeBuilder::ChangeTree(tree->themeId);
  house::UpdateEcoPoint();
}

void TMBControllerDeployTree::HandleTreeThemeBringOutFromInventory(int32_t themeId) {
  std::shared_ptr<TMBTreeProperty> tree = house::Trees() ? house::Trees()->GetTreeProperty() : nullptr;
  if (!tree) return;
  TMBGlobalInventory* inv = house::Inventory();
  const TMBInventoryItem* item = inv ? inv->GetItemUsingItemId(themeId) : nullptr;
  TMBNetwork* n = house::Network();
  if (!item) {
    // A theme the player does not hold cannot be worn: the server would refuse the item, so it is
    // refused here the same way, and the tree stays as it was rather than wearing it unsaved.
    engine::Log::Warning("Tree theme " + std::to_string(themeId) + " is not in the inventory; not worn");
    if (n)
      n->showErrorMessage(
          msgid::M_RpyUpdateTreetheme,
          static_cast<int32_t>(M_RpyUpdateTreetheme::Types::Result::RESULT_FAIL_INVALID_IGUID));
    return;
  }
  // The request goes out before anything changes locally, so when it cannot be sent the tree and
  // its record stay untouched.
  if (!n || !n->ReqUpdateTreeTheme(tree->guid, themeId, item->guid)) return;
  bringOutPending_ = true;
  // The worn theme must be saved before the next line overwrites it. With theme 300 worn and 301
  // brought out, 300 is kept here, and a refusal sets both the record and the display back to 300.
  beforeBringOut_ = tree->themeId;
  tree->themeId = themeId;
  TMBTreeBuilder::ChangeTree(themeId);
  TMBDeployInvenUI::Update();
  house::UpdateEcoPoint();
}

void TMBControllerDeployTree::HandleUpdateTreeTheme(const M_RpyUpdateTreetheme* reply) {
  if (!reply) return;
  std::shared_ptr<TMBTreeProperty> tree = house::Trees() ? house::Trees()->GetTreeProperty() : nullptr;
  // The flag is taken and cleared at once, so one request restores the old theme at most once and
  // a later refusal cannot bring back an outdated one.
  const bool wasBringOut = bringOutPending_;
  bringOutPending_ = false;
  if (reply->Result() == M_RpyUpdateTreetheme::Types::Result::RESULT_SUCCESS) {
    // A reply that does not say which theme is worn leaves the tree's as it is.
    if (tree && reply->HasTheme())
      tree->themeId = reply->Theme();
    else if (tree)
      engine::Log::Warning("Tree theme reply names no theme; the tree keeps " +
                           std::to_string(tree->themeId));
    // The tree is not rebuilt on success, since both requests sent by this controller leave it
    // already showing the requested theme.
    TMBDeployInvenUI::Update();
    house::UpdateEcoPoint();
    return;
  }
  // The server kept the old theme: the tree shows and counts it again.
  if (wasBringOut && tree) {
    tree->themeId = beforeBringOut_;
    TMBTreeBuilder::ChangeTree(beforeBringOut_);
    TMBDeployInvenUI::Update();
    house::UpdateEcoPoint();
  }
  // The error is shown for every refusal, even when there was no theme to put back.
  if (TMBNetwork* n = house::Network())
    n->showErrorMessage(msgid::M_RpyUpdateTreetheme, static_cast<int32_t>(reply->Result()));
}

}  // namespace tmb
