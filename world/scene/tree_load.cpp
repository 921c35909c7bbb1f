/*
 * Builds the house of the scene, opens and extends it at an unlock, and clears it when scene
 * loading starts. A build runs as a chain of callbacks: root, ground, sky and bottom, then rooms,
 * locked room and top, then furniture, whose last placement fires evt_TreeLoadingEnded. Parts may
 * arrive after their house has gone, so the callbacks keep a reference to the root or room and
 * destroy a late part. On a visit, decorations above room 4 can be set aside with their tiles
 * reserved and made by a routine after loading ends.
 */
#include "world/scene/tree_load.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/media/particles.h"
#include "engine/media/rendering.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "protocol/furniture.tmb.h"
#include "world/base/tables.h"
#include "world/base/touch.h"
#include "world/house/camera_controller.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_creator.h"
#include "world/house/furniture_input.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/house/tree_builder.h"
#include "world/scene/room_unlock.h"

namespace tmb {

using engine::ObjectRef;
using engine::SceneObject;
using engine::Vector3;

namespace {

// An object of a house that went before its template came would stand in the next scene: it goes.
bool DropLateObject(SceneObject* o, bool houseStands) {
  // True tells the caller to stop, also for a null object of a house that has gone. A null object
  // of a standing house gives false, so callers that need the object test for null themselves.
  if (houseStands) return false;
  if (o) o->Destroy();
  return true;
}

}  // namespace

TMBControllerTreeLoad::TMBControllerTreeLoad() {
  // Invoke and CancelInvoke name this method by string, so the text here and in those calls has to
  // stay the same.
  AnswerMessage("PlaySnowEffect", &TMBControllerTreeLoad::PlaySnowEffect);
}

void TMBControllerTreeLoad::Awake() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  router_ = binder ? binder->router() : nullptr;
  if (!router_) return;
  subscriptions_.On(router_->evt_SceneLoadingStarted, this, &TMBControllerTreeLoad::OnSceneLoadingStarted);
  subscriptions_.On(router_->evt_SceneLoadingEnded, this, &TMBControllerTreeLoad::OnSceneLoadingEnded);
  subscriptions_.On(router_->evt_DeploymentStart, this, &TMBControllerTreeLoad::OnDeploymentStart);
  subscriptions_.On(router_->evt_DeploymentDone, this, &TMBControllerTreeLoad::OnDeploymentDone);
  subscriptions_.On(router_->evt_TreeEditStarted, this, &TMBControllerTreeLoad::OnTreeEditStarted);
  subscriptions_.On(router_->evt_TreeEditEnded, this, &TMBControllerTreeLoad::OnTreeEditEnded);
  subscriptions_.On(router_->evt_UnlockTransactionEnded, this,
                    &TMBControllerTreeLoad::OnUnlockTransactionEnded);
  subscriptions_.On(router_->evt_PopupEventStarted, this, &TMBControllerTreeLoad::OnPopupEventStarted);
}

void TMBControllerTreeLoad::OnDestroy() {
  CancelDecorationLoad();
  if (!router_ || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
}

// fmt must hold one integer conversion, since n is the only argument passed. A name longer than 95
// characters is cut, and could then be the same for two rooms.
std::string TMBControllerTreeLoad::RoomName(const std::string& fmt, int n) const {
  char buf[96];
  std::snprintf(buf, sizeof buf, fmt.c_str(), n);
  return buf;
}

// Counts through the house's current tree and not through treeRoot, so it gives 0 until
// StartCreatingTree has made its tree current. The locked room counts too once added: five open
// rooms and a lock give 6.
int TMBControllerTreeLoad::currentRoomCount() const {
  TMBTree* t = house::CurrentTree();
  return t ? t->roomCount() : 0;
}
int TMBControllerTreeLoad::maxRoomCount() {
  return world::RoomTables().GetMaxRoomFloor();
}

bool TMBControllerTreeLoad::IsUpperDecoration(const TMBFurnitureProperty& p) {
  return p.type == FURNITURE_TYPE_DECORATION && p.map.RoomNum() > 4;
}

void TMBControllerTreeLoad::FireError(TMBErrorCode code, const std::string& text) {
  engine::Log::Error(text);
  if (router_) router_->evt_Error.Fire(code, text, true);
}

// ---------------------------------------------------------------------------------------------
// Building

void TMBControllerTreeLoad::CreatingTree(int roomCount, const std::vector<TMBTreeRoomPropertyPtr>& rooms,
                                         bool assignNewGuid) {
  std::shared_ptr<TMBTreeProperty> tree = house::SceneTreeProperty();
  TMBTreeBuilder::RoomCount = roomCount;
  TMBTreeBuilder::TreeId = tree ? tree->themeId : TMBTreeMetaData::GetDefaultThemeId();
  // A skin the tables do not know would give no tree at all; the default skin stands in.
  if (!world::Items().GetTreeData(TMBTreeBuilder::TreeId))
    TMBTreeBuilder::TreeId = TMBTreeMetaData::GetDefaultThemeId();
  // The callback may run after the caller's vector is gone, so it works on its own copy. The rooms
  // wait for the callback because they hang on anchors of the bottom segment.
  std::vector<TMBTreeRoomPropertyPtr> list = rooms;
  StartCreatingTree(roomCount, [this, list, assignNewGuid] {
    buildOpen_ = true;
    // Each distinct template is loaded once for the whole build.
    ScenePrefabBatch batch;
    prefetch_.TransferTo(batch, false);
    for (auto& r : list) {
      if (r) LoadRoom(r);
    }
    EndCreatingTree();
    batch.Dispose();
    if (assignNewGuid) AssignClientGuid();
    buildOpen_ = false;
  });
}

// Makes the empty root and asks for ground, sky and bottom; onBottom then carries the build on.
// The callbacks test the captured rootRef and not treeRoot, which by then may belong to the next
// house and would take in this one's parts.
void TMBControllerTreeLoad::StartCreatingTree(int roomCount, std::function<void()> onBottom) {
  roomCountExceptLock = roomCount;
  engine::Runtime& rt = runtime();
  SceneObject* root = rt.CreateObject(rootName);
  root->transform().set_position(Vector3::zero());
  treeRoot = root;
  auto* tree = root->AddComponent<TMBTree>();
  ObjectRef<SceneObject> rootRef(root);
  ObjectRef<TMBTree> treeRef(tree);
  TMBTreeBuilder::CreateGround([this, rootRef, treeRef](SceneObject* o) {
    if (!o || DropLateObject(o, static_cast<bool>(rootRef))) return;
    ground = o;
    o->set_name(groundName);
    o->SetParent(rootRef.get(), true);
    if (treeRef) treeRef->ground = o;
  });
  TMBTreeBuilder::CreateSky([this, rootRef, treeRef](SceneObject* o) {
    if (!o || DropLateObject(o, static_cast<bool>(rootRef))) return;
    o->set_name(skyName);
    o->SetParent(rootRef.get(), true);
    if (engine::Camera* cam = engine::Camera::Main())
      if (auto* cc = cam->GetComponent<TMBControllerCamera>()) {
        cc->backGrounds.clear();
        cc->backGrounds.emplace_back(o);
      }
    if (treeRef) treeRef->sky = o;
  });
  // The build goes on without a bottom segment too, so tree loading always ends.
  TMBTreeBuilder::CreateBottom([this, rootRef, treeRef, onBottom](SceneObject* o) {
    if (DropLateObject(o, rootRef && treeRef)) return;
    if (o) {
      treeBottom = o;
      o->set_name(bottomName);
      o->SetParent(rootRef.get(), true);
    }
    // The tree is made current before onBottom runs, because EndCreatingTree numbers the locked
    // room from currentRoomCount, which reads this tree.
    house::SetCurrentTree(treeRef.get());
    if (onBottom) onBottom();
  });
}

// Gives the world position where room n attaches. Up to defaultRoomCount it is the bottom
// segment's numbered anchor or, without one, 4 units for each room below: n = 3 gives y = 4 * 2 =
// 8. Above that n no longer matters and the highest Position_Top of the middle segments is taken,
// so a room's own segment has to be in the tree before its place is asked for.
Vector3 TMBControllerTreeLoad::GetHighestConnectionPosition(SceneObject* root, int n) const {
  SceneObject* bottom = treeBottom.get();
  if (n <= defaultRoomCount) {
    SceneObject* a = bottom ? bottom->FindChild(RoomName(roomPositionFormat, n)) : nullptr;
    return a ? a->transform().position() : Vector3(0, 4.0f * static_cast<float>(std::max(0, n - 1)), 0);
  }
  SceneObject* best = nullptr;
  if (root) {
    for (SceneObject* ch : root->children()) {
      if (ch->name() != middleName || ch->destroy_pending()) continue;
      SceneObject* t = ch->FindChild("Position_Top");
      if (t && (!best || t->transform().position().y > best->transform().position().y)) best = t;
    }
  }
  if (best) return best->transform().position();
  SceneObject* a = bottom ? bottom->FindChild(RoomName(roomPositionFormat, 3)) : nullptr;
  return a ? a->transform().position() : Vector3(0, 8, 0);
}

std::string TMBControllerTreeLoad::StairPath(const TMBRoomThemeMetaData* floor, bool odd) const {
  if (!floor) return "";
  return prefabDirectory + floor->prefab + (odd ? rightStairPrefabPostfix : leftStairPrefabPostfix);
}

// Adds one room, preceded by a middle segment when it lies above defaultRoomCount. onAdded runs
// once the room is in the tree, so it can look it up by number; if making the room throws, onAdded
// is skipped and the error is fired on the router.
void TMBControllerTreeLoad::LoadRoom(const TMBTreeRoomPropertyPtr& record, std::function<void()> onAdded) {
  auto make = [this, record, onAdded] {
    try {
      TMBTreeRoom* room = CreateRoom(record);
      if (TMBTree* t = treeRoot ? treeRoot->GetComponent<TMBTree>() : nullptr) t->Add(room);
      if (onAdded) onAdded();
    } catch (const std::exception& e) {
      FireError(TMBErrorCode::ERROR_TREE_FAIL_TO_LOADROOM, e.what());
    }
  };
  if (record->floorNum > defaultRoomCount) {
    ObjectRef<SceneObject> rootRef = treeRoot;
    const int below = record->floorNum - 1;
    TMBTreeBuilder::CreateMiddle([this, rootRef, below, make](SceneObject* o) {
      if (DropLateObject(o, static_cast<bool>(rootRef))) return;
      if (o) {
        o->set_name(middleName);
        // The height is taken before the segment is parented, since as a child of the root its own
        // Position_Top could be picked as the highest. A segment for room 7 stands where room 6
        // attaches, and CreateRoom then finds room 7's place at the top of this segment.
        o->transform().set_position(GetHighestConnectionPosition(rootRef.get(), below));
        o->SetParent(rootRef.get(), true);
      }
      make();
    });
  } else {
    make();
  }
}

// The room object and its component exist on return, while roof, wall, floor, stair and number
// come through callbacks that may run later. A part without a table row is left out and the others
// are still made.
TMBTreeRoom* TMBControllerTreeLoad::CreateRoom(const TMBTreeRoomPropertyPtr& record) {
  SceneObject* root = treeRoot.get();
  if (!root) throw std::runtime_error("no tree root to put a room under");
  const int n = record->floorNum;
  const Vector3 p = GetHighestConnectionPosition(root, n);
  // Odd rooms go to the +x side and even ones to the -x side, with j pushing both outwards: room 5
  // stands at p.x + roomXOffset + j, room 6 at p.x - roomXOffset - j. j is drawn once, so a room's
  // parts share one x.
  const float j = engine::Random::Range(0.01f, 0.03f);
  const bool odd = n % 2 == 1;
  const Vector3 pos(odd ? p.x + roomXOffset + j : p.x - roomXOffset - j, p.y, p.z);

  engine::Runtime& rt = runtime();
  SceneObject* roomRoot = rt.CreateObject(RoomName(roomNameFormat, n));
  ObjectRef<SceneObject> rr(roomRoot);
  // Makes the arrival callback for one part. It copies the name and place because it may run after
  // this method has returned, and sets the world position last so that parenting cannot shift it.
  auto place = [rr](const std::string& name, Vector3 at) {
    return [rr, name, at](SceneObject* o) {
      if (!o) return;
      if (!rr) {
        o->Destroy();
        return;
      }
      o->set_name(name);
      o->SetParent(rr.get(), true);
      o->transform().set_position(at);
    };
  };
  const auto& items = world::Items();
  const TMBRoomThemeMetaData* floorRow = items.GetRoomThemeData(record->floorItemId);
  const TMBRoomThemeMetaData* wallRow = items.GetRoomThemeData(record->wallItemId);
  const TMBRoomThemeMetaData* roofRow = items.GetRoomThemeData(record->roofItemId);
  if (floorRow)
    TMBGlobalFactory::CreateTreePrefab2(prefabDirectory + floorRow->prefab, place(floorRootName, pos));
  if (wallRow)
    TMBGlobalFactory::CreateTreePrefab2(prefabDirectory + wallRow->prefab, place(wallRootName, pos));
  if (roofRow)
    TMBGlobalFactory::CreateTreePrefab2(prefabDirectory + roofRow->prefab, place(roofRootName, pos));
  if (floorRow)
    TMBGlobalFactory::CreateTreePrefab2(StairPath(floorRow, odd),
                                        place(floorStairName, pos + Vector3(0, 0, -0.25f)));
  SceneObject* wp = rt.CreateObject(wayPointsName, roomRoot);
  wp->transform().set_position(pos + wayPointOffset);
  TMBGlobalFactory::CreateTreePrefab2(RoomName(roomNumberPrefabFormat, n),
                                      place(RoomName(roomNumberNameFormat, n), pos + Vector3(0, 0, -1)));
  roomRoot->SetParent(root, true);
  auto* room = roomRoot->AddComponent<TMBTreeRoom>();
  room->property = record;
  room->AttachRoomSpaceComponents();
  return room;
}

// Finishes the house above the open rooms: locked room, top with mail box and visitor book,
// clouds, then furniture. With five open rooms and more in the table, n is 5 and the locked room
// is number 6; once it has joined the tree, count is 6 and the top sits at the place for room 6.
void TMBControllerTreeLoad::EndCreatingTree() {
  SceneObject* root = treeRoot.get();
  TMBTree* tree = root ? root->GetComponent<TMBTree>() : nullptr;
  if (!tree) return;
  const int n = currentRoomCount();
  if (n < maxRoomCount()) {
    const TMBRoomTable* row = world::RoomTables().GetRoomTable(n + 1);
    if (!row) {
      // A gap in the room table: no locked room, but the rest of the house still comes up.
      FireError(TMBErrorCode::ERROR_TREE_INVALID_ROOM_TABLE, "Invalid room Table.");
    } else {
      auto record =
          TMBGlobalFactory::CreateRoomProperty(0, n + 1, 0, 0, 0, row->roofId, row->wallId, row->floorId);
      record->isLock = true;
      LoadRoom(record, [this, record] {
        TMBTree* t = treeRoot ? treeRoot->GetComponent<TMBTree>() : nullptr;
        TMBTreeRoom* room = t ? t->GetRoom(record->floorNum) : nullptr;
        if (!room) return;
        AttachLock(room->object_ptr());
        LoadRoomMapWithRoomTable(room);
      });
    }
  }
  const int count = currentRoomCount();
  ObjectRef<SceneObject> rootRef(root);
  ObjectRef<TMBTree> treeRef(tree);
  TMBTreeBuilder::CreateTop([this, rootRef, treeRef, count](SceneObject* o) {
    if (!o || DropLateObject(o, static_cast<bool>(rootRef))) return;
    o->set_name(topName);
    o->SetParent(rootRef.get(), true);
    o->transform().set_position(GetHighestConnectionPosition(rootRef.get(), count));
    if (treeRef) treeRef->top = o;
  });
  SceneObject* top = tree->top.get();
  // Both objects are children of the top, so they are made only if the top has arrived by now. An
  // NPC's house gets neither.
  if (top && !house::IsNPC(house::SceneKakaoId())) {
    ObjectRef<SceneObject> topRef(top);
    TMBTreeBuilder::CreateMailBox([this, topRef](SceneObject* o) {
      if (!o || DropLateObject(o, static_cast<bool>(topRef))) return;
      o->set_name(mailBoxName);
      o->SetParent(topRef.get(), false);
      // Beside the visitor book, so that a tap finds either.
      o->transform().set_local_position(Vector3(-3, 0, -4));
      o->transform().set_local_scale(Vector3::one());
    });
    TMBTreeBuilder::CreateVisitorBook([topRef](SceneObject* o) {
      if (!o || DropLateObject(o, static_cast<bool>(topRef))) return;
      o->set_name(TMBTreeBuilder::visitorBookName);
      o->SetParent(topRef.get(), false);
      o->transform().set_local_position(Vector3(0, 0, -4));
      auto* touch = o->AddComponent<TMBTouch>();
      TMBGlobalBinder* b = TMBGlobalBinder::instance();
      touch->listener = b ? b->Controller() : nullptr;
      touch->touchMeHandler = "OnClickVisitorBook";
    });
  }
  if (count > 4) {
    const Vector3 at = GetHighestConnectionPosition(root, count) + cloudPositionOffset;
    for (int i = 0; i < 2; ++i) {
      TMBTreeBuilder::CreateCloud([rootRef, at, i](SceneObject* o) {
        // Its house gone, it would drift over the next one, listed with its parts.
        if (!o || DropLateObject(o, static_cast<bool>(rootRef))) return;
        o->transform().set_position(i == 0 ? at : at + Vector3(-20, 0, 0));
        if (TMBGlobalTreeContainer* trees = house::Trees()) trees->clouds.emplace_back(o);
      });
    }
  }
  LoadRoomMapFurnitureMap(true);
}

// The lock stands at the floor part if that has arrived, otherwise at the room object's position.
// UnLock finds it again as the room's child named lockName.
void TMBControllerTreeLoad::AttachLock(SceneObject* room) {
  if (!room) return;
  ObjectRef<SceneObject> rr(room);
  TMBTreeBuilder::CreateLock([this, rr](SceneObject* o) {
    if (!o || DropLateObject(o, static_cast<bool>(rr))) return;
    o->set_name(lockName);
    SceneObject* floorRoot = rr->FindChild(floorRootName);
    o->transform().set_position(floorRoot ? floorRoot->transform().position() : rr->transform().position());
    o->SetParent(rr.get(), true);
  });
}

void TMBControllerTreeLoad::LoadRoomMapWithRoomTable(TMBTreeRoom* room) {
  if (!room || !room->property) return;
  const TMBRoomTable* row = world::RoomTables().GetRoomTable(room->property->floorNum);
  if (!row) {
    FireError(TMBErrorCode::ERROR_TREE_INVALID_ROOM_TABLE, "Invalid room Table.");
    return;
  }
  if (row->furnitureId) CreateLockedFurniture(room, row->furnitureId, LockedObjectPos::left);
  if (row->furnitureId2) CreateLockedFurniture(room, row->furnitureId2, LockedObjectPos::middle);
  if (row->furnitureId3) CreateLockedFurniture(room, row->furnitureId3, LockedObjectPos::right);
}

// Makes one preview piece for a locked room. The previews share lockedFurnitureGuid, so the guid
// cannot tell them apart; each is entered in lockedFurnitures before it is placed, where
// DeployFurnitureInRoom can match it by its record and DestroyLockedFurniture finds it later.
void TMBControllerTreeLoad::CreateLockedFurniture(TMBTreeRoom* room, int32_t furnitureId,
                                                  LockedObjectPos pos) {
  auto record = TMBGlobalFactory::CreateFurnitureProperty(TMBGlobalFurnitureContainer::lockedFurnitureGuid,
                                                          furnitureId, nullptr);
  if (!record) return;
  ObjectRef<TMBTreeRoom> roomRef(room);
  TMBGlobalFactory::CreateFurniture2(record, [this, roomRef, record, pos](TMBFurnitureBase* f) {
    if (!f) return;
    if (!roomRef) {
      // The house it was to show in is gone: it would stand in the next one, and take taps there.
      if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->RemoveFurnitureComponent(f);
      f->object().Destroy();
      return;
    }
    lockedFurnitures.emplace_back(f->object_ptr());
    // left takes the highest index at which the piece still fits, middle takes 6 and right keeps
    // 0. A piece with size.x 3 on the left gets tileMaxWidth - 3 and so covers the last three
    // tiles.
    int32_t index = 0;
    if (pos == LockedObjectPos::left)
      index = TMBTreeRoomSpaceFloor::tileMaxWidth - engine::RoundToInt(f->deployment.size.x);
    else if (pos == LockedObjectPos::middle)
      index = 6;
    record->map.ReGenerate(roomRef->property->floorNum, index);
    DeployFurnitureInRoom(roomRef.get(), record, index, nullptr);
    if (SceneObject* b = f->boundObject.get())
      if (auto* h = b->GetComponent<TMBFurnitureInputHandler>()) h->runtime().DestroyImmediate(h);
    // Display only: the preview pieces are not the player's furniture.
    if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) {
      fc->RemoveFurnitureProperty(record.get());
      fc->RemoveFurnitureComponent(f);
    }
  });
}

void TMBControllerTreeLoad::DestroyLockedFurniture() {
  for (auto& o : lockedFurnitures)
    if (o) o->Destroy();
  lockedFurnitures.clear();
}

std::vector<TMBFurniturePropertyPtr> TMBControllerTreeLoad::GetFurniturePropertiesProxy(int type) const {
  if (type < 0 || type >= FURNITURE_TYPE_MAX) return {};
  return house::SceneFurnitureProperties(static_cast<FurnitureType>(type));
}

// False means the position was valid and p is unchanged. Each listed id goes back to a fixed map
// value of its own: 4000003 gets TMBMap(108) whatever place it had. Types outside the three cases
// move to the inventory, and LoadRoomMapFurnitureMap then leaves them out of its list.
bool TMBControllerTreeLoad::RestoreMap(TMBFurnitureProperty& p) {
  if (house::IsValidFurniturePosition(p)) return false;
  switch (p.type) {
    case FURNITURE_TYPE_UTILITY:
      if (p.id == 10000002) p.map = TMBMap(100);
      break;
    case FURNITURE_TYPE_DESIRE:
      if (p.id == 8000001) p.map = TMBMap(100);
      if (p.id == 8000002) p.map = TMBMap(102);
      break;
    case FURNITURE_TYPE_FARM:
      if (p.id == 4000001) p.map = TMBMap(100);
      if (p.id == 4000002) p.map = TMBMap(104);
      if (p.id == 4000003) p.map = TMBMap(108);
      if (p.id == 4000004) p.map = TMBMap(111);
      break;
    default:
      p.map.MoveToInven();
      break;
  }
  return true;
}

// Collects the pieces that stand in rooms and starts placing them. A full build passes true to
// announce the house at the end; UnLock passes false, as the house is already up. Positions are
// repaired only in the own house, and before the list is made, so that pieces sent to the
// inventory are not counted.
void TMBControllerTreeLoad::LoadRoomMapFurnitureMap(bool fireTreenEnd) {
  const bool mine = house::IsMyScene();
  furnituresOnMap.clear();
  if (mine) {
    std::vector<TMBFurniturePropertySnapshot> repaired;
    for (int type = 0; type < FURNITURE_TYPE_MAX; ++type)
      for (auto& p : house::SceneFurnitureProperties(static_cast<FurnitureType>(type)))
        if (!p->map.IsInInven() && RestoreMap(*p)) repaired.emplace_back(*p);
    if (!repaired.empty()) house::ReqUpdateFurniture(repaired);
  }
  for (int type = 0; type < FURNITURE_TYPE_MAX; ++type)
    for (auto& p : GetFurniturePropertiesProxy(type))
      if (!p->map.IsInInven()) furnituresOnMap.push_back(p);
  deployCounter_ = std::make_shared<TMBSimpleCounter>(static_cast<int32_t>(furnituresOnMap.size()));
  fireTreeEnd_ = fireTreenEnd;
  if (!furnituresOnMap.empty()) {
    if (mine)
      CreateMyFurnitures();
    else
      DeployAllFurnitures();
  } else if (fireTreenEnd) {
    // With nothing to place no callback would come and loading would not end, so the end is
    // reported here.
    OnDeployEnded(nullptr);
  }
}

// Makes the own house's missing pieces and deploys the whole list when the last has arrived.
// Pieces already in the container, as after an unlock, go straight to arrived. A null piece is
// counted as well; otherwise one failed creation would hold back the deployment of all the others.
void TMBControllerTreeLoad::CreateMyFurnitures() {
  furnitureCounter_ = std::make_shared<TMBSimpleCounter>(static_cast<int32_t>(furnituresOnMap.size()));
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  // A copy, because the last arrival starts the deployment from inside this loop, and handlers
  // called from there may change furnituresOnMap.
  const auto list = furnituresOnMap;
  ScenePrefabBatch batch;  // each distinct furniture template once
  ObjectRef<SceneObject> rootRef = treeRoot;
  for (auto& p : list) {
    auto arrived = [this, rootRef](TMBFurnitureBase* f) {
      if (!rootRef) {
        // Its house went before it came: it would stay in the next scene's furniture, and count
        // towards that build's pieces.
        if (f && TMBFurnitureBase::IsLive(f)) {
          if (TMBGlobalFurnitureContainer* held = house::Furnitures()) held->RemoveFurnitureComponent(f);
          f->object().Destroy();
        }
        return;
      }
      if (furnitureCounter_ && furnitureCounter_->Count() &&
          furnitureCounter_->Current() == furnitureCounter_->Max())
        DeployAllFurnitures();
    };
    if (TMBFurnitureBase* f = fc ? fc->GetFurniture(p->fguid, p->type) : nullptr)
      arrived(f);
    else
      TMBGlobalFactory::CreateFurniture2(p, arrived);
  }
}

// Places each listed piece in the room its map names. A visit comes here directly, so its pieces
// have to be in the container already, except the deferred decorations. cb stays empty when the
// run is not to announce the house.
void TMBControllerTreeLoad::DeployAllFurnitures() {
  TMBTree* tree = house::CurrentTree();
  std::function<void(const TMBFurniturePropertyPtr&)> cb;
  if (fireTreeEnd_) cb = [this](const TMBFurniturePropertyPtr& p) { OnDeployEnded(p); };
  const auto list = furnituresOnMap;
  for (auto& p : list) {
    if (p->map.IsInInven()) continue;
    TMBTreeRoom* room = tree ? tree->GetRoom(p->map.RoomNum()) : nullptr;
    if (DeferVisitDecorations && IsUpperDecoration(*p)) {
      // Made once the visited house shows; its place is kept, and it counts as placed.
      ReserveDecoration(room, p);
      if (cb) cb(p);
      continue;
    }
    DeployFurnitureInRoom(room, p, p->map.Index(), cb);
  }
}

// Finds the record's piece, asks the room for the bounds at index and attaches the piece there. cb
// also runs when the piece or room is missing or the bounds are refused, because deployCounter_
// would otherwise stay short of its goal and the end of loading would not be fired.
void TMBControllerTreeLoad::DeployFurnitureInRoom(TMBTreeRoom* room, const TMBFurniturePropertyPtr& p,
                                                  int32_t index,
                                                  std::function<void(const TMBFurniturePropertyPtr&)> cb) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  TMBFurnitureBase* f = fc ? fc->GetFurniture(p->fguid, p->type) : nullptr;
  if (!f && p->fguid == TMBGlobalFurnitureContainer::lockedFurnitureGuid) {
    for (auto& o : lockedFurnitures)
      if (o)
        if (auto* lf = o->GetComponent<TMBFurnitureBase>(); lf && lf->property == p) f = lf;
  }
  if (f && room) {
    engine::Bounds b;
    bool ok = false;
    try {
      ok = room->GetEncapsulateBounds(f->deployment.deployType, index, f->deployment.size, b);
    } catch (const std::exception& e) {
      engine::Log::Error(e.what());
    }
    if (ok) {
      AttachFurniture(f, room, index, b);
      room->MakeStaticTileNotEmpty(f->deployment.deployType, b);
    }
  }
  if (cb) cb(p);
}

void TMBControllerTreeLoad::AttachFurniture(TMBFurnitureBase* f, TMBTreeRoom* room, int32_t index,
                                            const engine::Bounds& b) {
  f->deployment.sIndex = index;
  f->deployment.attachedRoom = room;
  f->deployment.FitToBound(b);
  f->deployment.DeploymentDone();
}

// Counts one piece as dealt with: of 12 pieces the twelfth call announces the house. An empty list
// has a goal of 0, and max(1, 0) lets the single call made for it, which brings the count to 1,
// announce the house too.
void TMBControllerTreeLoad::OnDeployEnded(const TMBFurniturePropertyPtr&) {
  if (!deployCounter_) return;
  const bool reached = deployCounter_->Count();
  // Once per run: further calls past the end must not announce the house a second time.
  if (reached && deployCounter_->Current() == std::max(1, deployCounter_->Max())) {
    ++treeEndedCount_;
    // The house's pieces are in: the props bundle may go once the last creation ends.
    TMBFurnitureCreator::Dispose();
    if (router_) router_->evt_TreeLoadingEnded.Fire();
  }
}

void TMBControllerTreeLoad::AssignClientGuid() {
  TMBGlobalTreeContainer* trees = house::Trees();
  if (!trees || !house::Inventory()) return;
  // The rooms come with the server's guids of their theme piles; from here on they wear the
  // inventory's own theme items, one item per room part, which is what the theme checks compare.
  for (auto& r : trees->RoomProperties())
    if (r) r->roofId = r->wallId = r->floorId = 0;
  // All ids were set to 0 in a pass of their own, so no room holds an old guid while another picks
  // its items. Rooms for which the reassignment returns false go to UpdateRoomTheme in one call.
  std::vector<TMBTreeRoomPropertyPtr> changed;
  for (auto& r : trees->RoomProperties())
    if (r && !house::ReassignRoomThemePartGuid(*r)) changed.push_back(r);
  if (!changed.empty()) house::UpdateRoomTheme(changed);
}

// Requests room templates ahead of the build; CreatingTree passes them to its batch and
// OnSceneLoadingEnded clears the prefetch. A further call while requests are pending adds to them
// without a new Begin. The paths and the odd or even stair must match what CreateRoom asks for, or
// the prefetch does not help it.
void TMBControllerTreeLoad::PrepareRoomTemplates(const std::vector<TMBTreeRoomPropertyPtr>& rooms) {
  const auto& items = world::Items();
  if (prefetch_.PendingCount() == 0 && !prefetch_.Begin("Prefabs_Tree")) return;
  auto request = [this](const std::string& path) {
    if (!path.empty()) prefetch_.Request(path);
  };
  for (auto& r : rooms) {
    if (!r) continue;
    if (const auto* f = items.GetRoomThemeData(r->floorItemId)) {
      request(prefabDirectory + f->prefab);
      request(StairPath(f, r->floorNum % 2 == 1));
    }
    if (const auto* w = items.GetRoomThemeData(r->wallItemId)) request(prefabDirectory + w->prefab);
    if (const auto* t = items.GetRoomThemeData(r->roofItemId)) request(prefabDirectory + t->prefab);
  }
}

// Opens the locked room in place: room object and record stay, and the record gets new values. It
// is filled and filed before the furniture is placed again, and ExpandTree comes last because it
// numbers the next room from the current count. If the room is not found, only the preview pieces
// are removed.
void TMBControllerTreeLoad::UnLock(int64_t rguid, int32_t roomNumber, int64_t roofId, int64_t wallId,
                                   int64_t floorId) {
  DestroyLockedFurniture();
  SceneObject* root = treeRoot.get();
  SceneObject* roomRoot = root ? root->FindChild(RoomName(roomNameFormat, roomNumber)) : nullptr;
  TMBTreeRoom* room = roomRoot ? roomRoot->GetComponent<TMBTreeRoom>() : nullptr;
  if (!room || !room->property) return;
  if (SceneObject* lock = roomRoot->FindChild(lockName)) {
    // The lock's meshes and touch go, but the object stays: the unlock show runs on it and removes
    // it at the end.
    for (auto* r : lock->GetComponentsInChildren<engine::MeshRenderer>(true)) r->set_enabled(false);
    if (auto* t = lock->GetComponent<TMBTouch>()) t->runtime().DestroyImmediate(t);
  }
  auto& rec = *room->property;
  rec.rguid = rguid;
  rec.floorNum = roomNumber;
  rec.roofId = roofId;
  rec.wallId = wallId;
  rec.floorId = floorId;
  rec.isLock = false;
  // The new room's parts are the server's piles; it wears free theme items of them as the others do.
  if (house::IsMyScene() && house::Inventory()) {
    rec.roofId = rec.wallId = rec.floorId = 0;
    house::ReassignRoomThemePartGuid(rec);
  }
  if (TMBGlobalTreeContainer* trees = house::Trees()) trees->AddTreeRoomProperty(room->property);
  LoadRoomMapFurnitureMap(false);
  if (roomNumber < maxRoomCount()) ExpandTree();
}

// Files an unlocked room for the own house without touching the tree on screen. The transaction's
// end and the popup event can both ask for the same room, so a guid already filed is left alone.
// The number is the filed count plus one: four records make it room 5. Without a table row the
// parts get item id 0.
void TMBControllerTreeLoad::FileOwnRoom(int64_t rguid) {
  TMBGlobalTreeContainer* trees = house::Trees();
  if (!trees) return;
  for (const auto& r : trees->RoomProperties())
    if (r && r->rguid == rguid) return;
  const int32_t n = trees->GetTreeRoomPropertyCount() + 1;
  const TMBRoomTable* row = world::RoomTables().GetRoomTable(n);
  auto rec = TMBGlobalFactory::CreateRoomProperty(rguid, n, 0, 0, 0, row ? row->roofId : 0,
                                                  row ? row->wallId : 0, row ? row->floorId : 0);
  if (house::Inventory()) house::ReassignRoomThemePartGuid(*rec);
  trees->AddTreeRoomProperty(rec);
}

void TMBControllerTreeLoad::OnUnlockTransactionEnded(int32_t result, int32_t, int64_t rguid, int32_t, int32_t,
                                                     int32_t, int32_t, int32_t, int32_t) {
  if (result == static_cast<int32_t>(M_RpyUnlockRoom::Types::Result::RESULT_SUCCESS) && !house::IsMyScene())
    FileOwnRoom(rguid);
}

// Away from the own house there is no lock to play the show, so the event is answered here: the
// room is filed, unless the transaction's end has done so, and the popup event is closed so that
// it does not stay open.
void TMBControllerTreeLoad::OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& datas) {
  if (type != TMBPopupEvent_Type::UnlockRoom || house::IsMyScene() || datas.size() < 4) return;
  const int64_t* rguid = std::any_cast<int64_t>(&datas[0]);
  // An event of another shape belongs to someone else; its owner closes it.
  if (!rguid || !std::any_cast<int32_t>(&datas[1]) || !std::any_cast<int32_t>(&datas[2]) ||
      !std::any_cast<int32_t>(&datas[3]))
    return;
  FileOwnRoom(*rguid);
  if (router_) router_->evt_PopupEventClose.Fire(TMBPopupEvent_Type::UnlockRoom);
}

// Adds the next locked room above the one just opened and lifts the top to it. After room 5 opens,
// n is 5 and the new record is number 6; in the callback count is 6, so the top moves to room 6's
// place and roomCountExceptLock becomes 5.
void TMBControllerTreeLoad::ExpandTree() {
  const int n = currentRoomCount();
  const TMBRoomTable* row = world::RoomTables().GetRoomTable(n + 1);
  if (!row) return;
  auto record =
      TMBGlobalFactory::CreateRoomProperty(0, n + 1, 0, 0, 0, row->roofId, row->wallId, row->floorId);
  LoadRoom(record, [this, record] {
    SceneObject* root = treeRoot.get();
    const int count = currentRoomCount();
    SceneObject* rr = root ? root->FindChild(RoomName(roomNameFormat, count)) : nullptr;
    if (!rr) return;
    AttachLock(rr);
    record->isLock = true;
    LoadRoomMapWithRoomTable(rr->GetComponent<TMBTreeRoom>());
    if (SceneObject* top = root->FindChild(topName))
      top->transform().set_position(GetHighestConnectionPosition(root, count));
    roomCountExceptLock = count - 1;
  });
}

void TMBControllerTreeLoad::ReloadScene() {
  DestroyLockedFurniture();
  if (engine::Camera* cam = engine::Camera::Main())
    if (auto* cc = cam->GetComponent<TMBControllerCamera>()) cc->backGrounds.clear();
}

// ---------------------------------------------------------------------------------------------
// Scene loading, effects, sky and snow

void TMBControllerTreeLoad::OnSceneLoadingStarted() {
  // The decoration routine stops first, as its entries belong to rooms that ClearShownHouse is
  // about to destroy. The snow needs both calls below: a PlaySnowEffect still due would switch the
  // stopped effect on again during loading.
  CancelDecorationLoad();
  ClearShownHouse();
  DeferVisitDecorations = false;
  ReloadScene();
  StopSnowEffect();
  CancelInvoke("PlaySnowEffect");
}

void TMBControllerTreeLoad::OnSceneLoadingEnded() {
  prefetch_.Clear();
  // A visit's house as it stands when its loading ends; the deferred decorations report once made.
  ReportVisit("loaded");
  // The handle is tested so that a second end of loading does not start another routine on the
  // same list.
  if (!decorations.empty() && !decorationLoad.IsRunning())
    decorationLoad = StartRoutine("LoadDecorations", LoadDecorations());
  Invoke("PlaySnowEffect", 1.0f);
}

void TMBControllerTreeLoad::OnDeploymentStart() {
  CancelInvoke("PlaySnowEffect");
  StopSnowEffect();
  ApplyDeployModeSky();
}

void TMBControllerTreeLoad::OnDeploymentDone() {
  Invoke("PlaySnowEffect", 1.0f);
  RollbackDeployModeSky();
}

void TMBControllerTreeLoad::OnTreeEditStarted(TMBDeployment_State) {
  RollbackDeployModeSky();
}

void TMBControllerTreeLoad::OnTreeEditEnded() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  // Editing shows the normal sky, and the deploy sky returns only if deployment mode is still on.
  if (b && b->State() && b->State()->IsDeploymentMode) ApplyDeployModeSky();
}

// Plays an effect at a position local to the tree root and removes it after 10 seconds, so callers
// keep no handle to it.
void TMBControllerTreeLoad::CreateExpandingEffect(const std::string& path, const std::string& name,
                                                  Vector3 local) {
  ObjectRef<SceneObject> rootRef = treeRoot;
  TMBGlobalFactory::CreateFXPrefab2(path, [rootRef, name, local](SceneObject* o) {
    if (!o) return;
    if (!rootRef) {
      o->Destroy();
      return;
    }
    o->SetParent(rootRef.get(), false);
    o->set_name(name);
    o->transform().set_local_position(local);
    o->SetActive(true);
    o->SetLayerRecursively(engine::LayerMask::NameToLayer("Default"));
    o->Destroy(10.0f);
  });
}

// The position is relative to the object's direct parent. For a floor part that is the room
// object, which CreateRoom leaves in place while positioning the parts, so the value also serves
// under the tree root. A missing object gives zero.
static Vector3 LocalOf(SceneObject* root, const std::string& path) {
  SceneObject* o = root ? root->FindChild(path) : nullptr;
  return o ? o->transform().local_position() : Vector3::zero();
}

void TMBControllerTreeLoad::PlayTopEffect(const std::string& p) {
  CreateExpandingEffect(p, "TopEffect", LocalOf(treeRoot.get(), topName) + Vector3(0, 0, 2));
}
void TMBControllerTreeLoad::PlayGroundEffect(const std::string& p) {
  CreateExpandingEffect(p, "GroundEffect", LocalOf(treeRoot.get(), groundName));
}
void TMBControllerTreeLoad::PlayBottomEffect(const std::string& p) {
  CreateExpandingEffect(p, "BottomEffect", LocalOf(treeRoot.get(), bottomName));
}
void TMBControllerTreeLoad::PlayMiddleEffect(const std::string& p) {
  SceneObject* root = treeRoot.get();
  if (!root) return;
  // The positions are collected first, because each effect becomes a child of the root and would
  // change the list being walked.
  std::vector<Vector3> at;
  for (SceneObject* ch : root->children())
    if (ch->name() == middleName) at.push_back(ch->transform().local_position());
  for (auto& v : at) CreateExpandingEffect(p, "MiddleEffect", v);
}
// Plays at the topmost room at the time of the call, as PlaySpawnLockRoomEffect does, so the
// moment decides which room is meant. When room 5 is opened, the count leads to room 5 before
// ExpandTree has added a room and to the locked room 6 afterwards.
void TMBControllerTreeLoad::PlayUnlockRoomEffect(const std::string& p) {
  CreateExpandingEffect(
      p, "UnlockRoomEffect",
      LocalOf(treeRoot.get(), RoomName(roomNameFormat, currentRoomCount()) + "/" + floorRootName));
}
void TMBControllerTreeLoad::PlaySpawnLockRoomEffect(const std::string& p) {
  CreateExpandingEffect(
      p, "SpawnLockRoomEffect",
      LocalOf(treeRoot.get(), RoomName(roomNameFormat, currentRoomCount()) + "/" + floorRootName));
}

// Gives the standing sky the look of source and destroys source. The sky object itself stays, so
// the references held by the tree and the camera remain valid.
void TMBControllerTreeLoad::ReplaceSkyLook(SceneObject* source) {
  if (!source) return;
  source->transform().set_position(Vector3(-100, -100, -100));
  SceneObject* root = TMBTreeBuilder::TreeRoot();
  SceneObject* sky = root ? root->FindChild(skyName) : nullptr;
  if (sky) TMBTreeBuilder::ChangeMesh(sky, source);
  source->DestroyImmediate();
}

void TMBControllerTreeLoad::ApplyDeployModeSky() {
  if (!TMBTreeBuilder::TreeRoot()) return;
  TMBTreeBuilder::CreateDeploySky([this](SceneObject* o) { ReplaceSkyLook(o); });
}
void TMBControllerTreeLoad::RollbackDeployModeSky() {
  if (!TMBTreeBuilder::TreeRoot()) return;
  TMBTreeBuilder::CreateSky([this](SceneObject* o) { ReplaceSkyLook(o); });
}

// Plays one burst of snow and calls itself again after 15 to 20 seconds. A skin without snow keeps
// the timer going with no effect; without a tree record the timer ends until a later event starts
// it again.
void TMBControllerTreeLoad::PlaySnowEffect() {
  std::shared_ptr<TMBTreeProperty> tree = house::SceneTreeProperty();
  if (!tree) return;
  const TMBTreeMetaData* row = world::Items().GetTreeData(tree->themeId);
  if (row && row->IsSnowTree()) {
    auto play = [](SceneObject* o) {
      o->SetActive(true);
      for (auto* ps : o->GetComponentsInChildren<engine::ParticleSystem>(true)) {
        ps->set_loop(false);
        ps->Play();
      }
    };
    if (!snowEffect) {
      TMBGlobalFactory::CreateFXPrefab2(snowEffectPrefab, [this, play](SceneObject* o) {
        if (!o) return;
        snowEffect = o;
        o->set_name("SnowEffect");
        o->SetLayerRecursively(engine::LayerMask::NameToLayer("Effect"));
        if (engine::Camera* cam = engine::Camera::Main()) o->SetParent(cam->object_ptr(), false);
        o->transform().set_local_position(Vector3(0, 2, 10));
        play(o);
      });
    } else {
      play(snowEffect.get());
    }
  }
  Invoke("PlaySnowEffect", engine::Random::Range(15.0f, 20.0f));
}

// Keeps the object for the next burst. The timer is not touched, so callers that want the snow to
// stay off cancel PlaySnowEffect as well.
void TMBControllerTreeLoad::StopSnowEffect() {
  SceneObject* o = snowEffect.get();
  if (!o) return;
  for (auto* ps : o->GetComponentsInChildren<engine::ParticleSystem>(true)) ps->Stop();
  o->SetActive(false);
}

}  // namespace tmb

// The house builder's part in a house switch: the house on screen goes before the next is built; a
// visited house's upper decorations are made once it shows, a few a frame, nearest to where the camera
// is heading first; and the release of the old house's assets waits for them and for a quiet screen.

namespace tmb {

// Empties the containers, destroys the root and drops the references at once. The root itself goes
// only at the end of the frame, and a build started before then must not pick up the old tree.
void TMBControllerTreeLoad::ClearShownHouse() {
  TMBGameContextBinder* ctx =
      TMBGameContextBinder::IsShuttingDown() ? nullptr : TMBGameContextBinder::instance();
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->RemoveAllFurniture();
  if (TMBGlobalCatContainer* cats = ctx ? ctx->catContainer() : nullptr) cats->ClearAllCats();
  DestroyLockedFurniture();
  furnituresOnMap.clear();
  if (engine::SceneObject* root = treeRoot.get()) {
    // An unlock show cut short files its room now, not when its lock goes at the frame's end: the own
    // house may be built again before then, and must show the room open.
    for (TMBControllerUnLock* lock : root->GetComponentsInChildren<TMBControllerUnLock>(true))
      lock->CutShort();
    runtime().Destroy(root);
  }
  treeRoot = nullptr;
  treeBottom = nullptr;
  ground = nullptr;
  house::SetCurrentTree(nullptr);
}

// Holds a decoration's place until LoadDecorations makes it. Size and deploy type come from the
// record, as there is no furniture object yet. The points are kept in the entry so that the same
// amount is taken off again: a decoration worth 30 raises the room's pending points by 30, and its
// arrival lowers them by 30.
void TMBControllerTreeLoad::ReserveDecoration(TMBTreeRoom* room, const TMBFurniturePropertyPtr& record) {
  if (!room || !record) return;
  engine::Bounds b;
  bool ok = false;
  try {
    ok = room->GetEncapsulateBounds(record->deployType, record->map.Index(), record->size, b);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
  // Without a place the decoration is left out of the visit.
  if (!ok) return;
  room->MakeStaticTileNotEmpty(record->deployType, b);
  const int32_t points = record->EcoPoint();
  room->PendingDecorationPoints += points;
  decorations.push_back({record, room, b, points});
}

// Works in batches of at most DecorationBatch: it picks the pieces nearest the camera's target,
// requests their templates and creates them within a time budget per frame. The list can be
// emptied during a wait, so it is tested again before use. After the last piece the routine stays
// on only while a release of old assets is pending.
engine::Routine TMBControllerTreeLoad::LoadDecorations() {
  engine::Camera* camera = engine::Camera::Main();
  engine::ObjectRef<engine::Camera> cam(camera);
  float lastY = camera ? camera->transform().position().y : 0;
  while (!decorations.empty()) {
    // Where the camera is heading: twice its last move ahead, at most one view half-height.
    const float y = cam ? cam->transform().position().y : lastY;
    const float s = cam ? cam->orthographic_size() : 0;
    // With a half-height of 5, a camera that rose 1.5 since the last batch looks 3 ahead; a rise
    // of 4 would give 8 and is held to 5. In the first round lastY equals y and the lead is 0.
    const float lead = std::clamp(2 * (y - lastY), -s, s);
    const float target = y + lead;
    lastY = y;
    int count = std::min<int>(DecorationBatch, static_cast<int>(decorations.size()));
    const bool source = decorationPrefetch.Begin("Prefabs_Furniture");
    // Sorts only the first count entries. Centres at 20, 8 and 14 with target 10 and count 2
    // become 8, 14, 20, so the front entry is the nearest to the target, and the view test below
    // looks at that one.
    for (int i = 0; i < count; ++i) {
      size_t best = static_cast<size_t>(i);
      for (size_t j = static_cast<size_t>(i); j < decorations.size(); ++j)
        if (std::fabs(decorations[j].bounds.center.y - target) <
            std::fabs(decorations[best].bounds.center.y - target))
          best = j;
      std::swap(decorations[static_cast<size_t>(i)], decorations[best]);
      if (source) {
        const std::string path = TMBFurnitureCreator::PrefabPath(*decorations[static_cast<size_t>(i)].record);
        if (!path.empty()) decorationPrefetch.Request(path);
      }
    }
    co_await engine::WaitNextFrame{};
    while (count > 0 && !decorations.empty()) {
      // A decoration in view (or nearly) is made even before its template has come.
      for (;;) {
        const float cy = cam ? cam->transform().position().y : lastY;
        const float cs = cam ? cam->orthographic_size() : 0;
        // With the camera at y 10 and a half-height of 5, a front piece centred at 15.5 is 5.5
        // away, within the limit of 6, and does not wait.
        if (decorationPrefetch.IsReady() || std::fabs(decorations.front().bounds.center.y - cy) <= cs + 1)
          break;
        co_await engine::WaitNextFrame{};
        if (decorations.empty()) break;
      }
      if (decorations.empty()) break;
      ScenePrefabBatch batch;
      decorationPrefetch.TransferTo(batch, true);
      const double t0 = runtime().time().RealTimeDouble();
      int made = 0;
      while (made < count && made < static_cast<int>(decorations.size())) {
        // Copied, because the entry is erased from the list below while its callback may still be
        // to come.
        PendingDecoration entry = decorations[static_cast<size_t>(made)];
        ++made;
        TMBGlobalFactory::CreateFurniture2(entry.record, [entry](TMBFurnitureBase* f) {
          TMBTreeRoom* room = entry.room.get();
          if (!f) return;
          if (!room) {
            // The house was left before it came: it would stay in the next scene, listed in its
            // furniture.
            if (TMBFurnitureBase::IsLive(f)) {
              if (TMBGlobalFurnitureContainer* held = house::Furnitures()) held->RemoveFurnitureComponent(f);
              f->object().Destroy();
            }
            return;
          }
          AttachFurniture(f, room, entry.record->map.Index(), entry.bounds);
          room->PendingDecorationPoints -= entry.points;
        });
        // Tested after a creation, so each pass makes at least one piece however small the budget
        // is.
        if (runtime().time().RealTimeDouble() >= t0 + DecorationBudgetSeconds) break;
      }
      // The pieces made leave the front and the rest keep their order. If the budget ends a batch
      // of 4 after one piece, count drops to 3 and the next frame goes on with the second in line.
      decorations.erase(decorations.begin(),
                        decorations.begin() + std::min<size_t>(made, decorations.size()));
      count -= made;
      batch.Dispose();
      if (count > 0) co_await engine::WaitNextFrame{};
    }
    decorationPrefetch.Clear();
  }
  // The house's last pieces are made: what their creation loaded may go once none is pending.
  TMBFurnitureCreator::Dispose();
  ReportVisit("decorated");
  // A touch or a held button starts the idle time again, so the release falls in a quiet moment.
  // With no release pending the loop is skipped.
  double idleSince = runtime().time().RealTimeDouble();
  while (cleanupPending && runtime().time().RealTimeDouble() - idleSince < CleanupIdleSeconds) {
    co_await engine::WaitNextFrame{};
    if (engine::Input::TouchCount() > 0 || engine::Input::GetMouseButton(0))
      idleSince = runtime().time().RealTimeDouble();
  }
  // The handle is emptied before the event fires, so a ReleaseRetiredHouse call from a handler
  // fires at once and does not leave a flag for a routine that is ending.
  decorationLoad = {};
  if (cleanupPending) {
    cleanupPending = false;
    if (router_) router_->evt_RequireUnloadUnusedAssets.Fire();
  }
}

// Drops the routine, its list, its prefetch and a release waiting for it. Tiles and pending points
// reserved for the dropped entries are not given back, so this is for a house that is going away.
void TMBControllerTreeLoad::CancelDecorationLoad() {
  if (decorationLoad.IsRunning()) {
    engine::Log::Info("TMB_VISIT cancel pending=" + std::to_string(decorations.size()));
    StopRoutine(decorationLoad);
  }
  decorationLoad = {};
  cleanupPending = false;
  decorationPrefetch.Clear();
  decorations.clear();
}

// While decorations are being made the release is only noted, and LoadDecorations fires it later.
// Without a running routine nothing would read the note, so the event is fired directly.
void TMBControllerTreeLoad::ReleaseRetiredHouse() {
  if (!decorationLoad.IsRunning()) {
    if (router_) router_->evt_RequireUnloadUnusedAssets.Fire();
    return;
  }
  cleanupPending = true;
}

// Logs one line about a visited house and nothing in the own one. At stage loaded, deferred counts
// the decorations still to be made; at decorated the list is empty and it shows 0. Points are
// summed over open rooms only.
void TMBControllerTreeLoad::ReportVisit(const std::string& stage) {
  if (house::IsMyScene()) return;
  int placed = 0;
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures())
    for (int type = 0; type < FURNITURE_TYPE_MAX; ++type)
      for (TMBFurnitureBase* f : fc->GetFurnitures(static_cast<FurnitureType>(type)))
        if (f && f->deployment.attachedRoom) ++placed;
  int cats = 0;
  if (TMBGameContextBinder* ctx = TMBGameContextBinder::instance())
    if (TMBGlobalCatContainer* c = ctx->catContainer()) cats = c->CatCount();
  int points = 0;
  if (TMBTree* tree = house::CurrentTree())
    for (TMBTreeRoom* r : tree->rooms)
      if (r && r->property && !r->property->isLock) points += r->GetDecoPoint();
  engine::Log::Info("TMB_VISIT " + stage + " placed=" + std::to_string(placed) + " deferred=" +
                    std::to_string(decorations.size()) + " total=" + std::to_string(furnituresOnMap.size()) +
                    " cats=" + std::to_string(cats) + " points=" + std::to_string(points));
}

}  // namespace tmb
