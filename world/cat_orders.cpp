// A cat's purposeful work: orders at appliances, interactions assigned by the interaction controller,
// feeding, and the speech lines it says while it plays and works.

#include <algorithm>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/user_info.h"
#include "data/tables/cat_tables.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/small_tables.h"
#include "engine/random.h"
#include "engine/transform.h"
#include "world/cat_motion.h"
#include "world/cats.h"
#include "world/furniture_base.h"
#include "world/house_checks.h"
#include "world/house_state.h"
#include "world/touch.h"
#include "world/tree.h"
#include "world/world_services.h"

namespace tmb {

using engine::Vector3;

namespace {

// Finds the room through the current tree by floor number: the floor of the room the deployment is
// attached to comes first, then the room number in the piece's own map record. Null means the
// piece stands in no room the house knows, which also happens without a tree or a record. Callers
// must handle that case.
TMBTreeRoom* CatOrderRoomOf(TMBFurnitureBase* f) {
  if (!f) return nullptr;
  TMBTree* tree = house::CurrentTree();
  TMBTreeRoom* attached = f->deployment.attachedRoom.get();
  if (tree && attached && attached->property) return tree->GetRoom(attached->property->floorNum);
  if (tree && f->property) return tree->GetRoom(f->property->map.RoomNum());
  return nullptr;
}

// Without a room or way points the given position itself comes back, so a move can still be
// queued.
Vector3 CatNearestPointTo(TMBTreeRoom* room, Vector3 at) {
  auto* wp = room ? dynamic_cast<TMBWayPoints*>(room->wayPoints) : nullptr;
  return wp ? wp->GetNearestPoint(at) : at;
}

// The clock that decides what is left of an order: the server's, as the device sees it.
double CatServerNow() {
  return TMBClock::GetSystemTime() + TMBClock::DeltaToServerTime();
}

}  // namespace

// ---- orders ----

void TMBCatAI::DoOrder(TMBFurnitureBase* furniture, int32_t orderId, int32_t buffItemId,
                       double orderEndTime) {
  // The order goes into the record before the chain is composed, because StartWorkMotion reads
  // orderId from there to pick the motion. evt_CatOrderStarted comes last, so its listeners find
  // the record already filled.
  if (!furniture || !property) return;
  property->orderId = orderId;
  property->orderBuffItemId = buffItemId;
  property->SetCoolTimeEnd(orderEndTime);
  // New actions are appended at the back, so without this reset the cat would first finish
  // whatever it had queued.
  ResetActionChain();
  ComposeWorkActionChain(furniture, false);
  if (_router) _router->evt_CatOrderStarted.Fire(this);
}

// Queues the work and the closing animation, with the walk in front unless atOnce is set. DoOrder
// and ReTargetFurniture let the cat walk; RestoreOrder puts it straight back to work. A piece
// without a room changes nothing, not even the claim on the furniture. Callers empty the old chain
// first.
void TMBCatAI::ComposeWorkActionChain(TMBFurnitureBase* furniture, bool atOnce) {
  if (!furniture) return;
  TMBTreeRoom* room = CatOrderRoomOf(furniture);
  if (!room) return;
  SetWorkingFurniture(furniture);
  const Vector3 at = furniture->transform().position();
  if (atOnce) {
    // The room has to change before the way points are asked for, because RoomWayPoints looks in
    // currentRoom.
    currentRoom = room;
    workingPhase = WorkingPhase::Working;
    if (TMBWayPoints* wp = RoomWayPoints()) SetWayPoint(wp->GetNearestPointIndex(at));
  } else {
    workingPhase = WorkingPhase::Move;
    // Adds nothing when the cat is already on that floor; the walk to the piece is then the first
    // action.
    ComposeMoveFloorActionChain(room, true);
    if (TMBCatAction* a = AddMoveAction(CatNearestPointTo(room, at))) a->isIgnoreTouch = true;
  }
  AddWorkAction(0);
  AddAnimAction("C_Finish", 0);
}

// Claims the piece. RestoreOrder passes over pieces with isWorking set while a free one is left,
// so each claim needs ReleaseWorkingFurniture to end it.
void TMBCatAI::SetWorkingFurniture(TMBFurnitureBase* furniture) {
  workingFurniture = furniture;
  if (furniture) furniture->isWorking = true;
}

// Undoes SetWorkingFurniture and the hiding of the props in StartWorkMotion. It does nothing when
// the cat holds no piece, so callers use it without asking first.
void TMBCatAI::ReleaseWorkingFurniture() {
  TMBFurnitureBase* f = workingFurniture.get();
  if (!f) return;
  if (ITMBCatUseAppliance* use = f->UseAppliance()) use->EnableProps();
  f->isWorking = false;
  if (TMBCatView* v = catView.get()) {
    v->ClearEffects();
    v->ClearProps();
  }
  // The phase is reset before the events go out, which also stops the callback in StartWorkMotion
  // from starting another stretch.
  workingPhase = WorkingPhase::None;
  if (_router) _router->evt_CatWorkingCompleted.Fire(this, f);
  if (isSelected && _router) _router->evt_SkyTouched.Fire();
  // Cleared after the events, so a handler that asks the cat for its furniture still finds it.
  workingFurniture = nullptr;
}

// SetWayPoint both records the nearest index and moves the cat onto that point. The position
// beside the furniture must therefore be set afterwards, or the cat would stand on the way point
// instead of at its work.
void TMBCatAI::AdjustWorkingPosition() {
  TMBFurnitureBase* f = workingFurniture.get();
  if (!f) return;
  const Vector3 at = f->transform().position();
  if (TMBWayPoints* wp = RoomWayPoints()) SetWayPoint(wp->GetNearestPointIndex(at));
  transform().set_position(at + workingPositionOffset);
}

// Plays the work motion in stretches of at most workMotionRepeatDuration and calls itself with
// what is left. If that duration were 10, a timeLeft of 25 would run as 10, 10 and 5. The props,
// the position and the motion name are worked out anew for each stretch.
void TMBCatAI::StartWorkMotion(float timeLeft) {
  TMBFurnitureBase* f = workingFurniture.get();
  if (!f || timeLeft <= 0) return;
  ITMBCatUseAppliance* use = f->UseAppliance();
  if (use) {
    use->DisableProps();
    use->Use(property ? property->cuid : 0);
  }
  AdjustWorkingPosition();
  std::string motion = use ? use->GetMotionName() : std::string();
  // An order's own row overrules the motion of the appliance. Without a row the appliance's name
  // stays.
  if (IsDoOrder())
    if (const TMBCatOrderMetaData* row =
            TMBMetaDataBinder::instance().catHobbyMetaData().GetOrderData(property->orderId))
      motion = row->motionName;
  const float stretch = std::min(timeLeft, TMBGlobalCatActionStrategyProvider::workMotionRepeatDuration);
  // The line gets the whole time left, not just this stretch.
  if (showLines) ShowLines(motion, timeLeft);
  TMBCatMotionHandler* h = MotionHandler();
  if (!h) return;
  const float rest = timeLeft - stretch;
  // The callback may run after the cat is gone, so it holds a reference that can be asked instead
  // of a bare pointer.
  auto self = engine::ObjectRef<TMBCatAI>(this);
  h->ProceedMotion(motion, stretch, [self, rest] {
    // A cat released or sent walking in the meantime is no longer in phase Working, and its old
    // motion must not start again.
    if (TMBCatAI* cat = self.get(); cat && rest > 0 && cat->workingPhase == WorkingPhase::Working)
      cat->StartWorkMotion(rest);
  });
}

void TMBCatAI::FinishOrder(double finishTime) {
  if (!property) return;
  // Server time throughout: a finish time ahead of the server's clock becomes the server's now.
  const double now = CatServerNow();
  // Keeps the stored end at least half a second in the past. With now at 1000, a finish time of
  // 1010 or 999.8 becomes 999.5, while 990 stays as it is.
  if (now < finishTime + 0.5) finishTime = now - 0.5;
  property->SetCoolTimeEnd(finishTime);
  ResetActionChain();
  // The order id stays in the record, unlike in CancelOrder; just the end time has changed.
  AddAnimAction("C_Finish", 0);
  CheckState();
}

// Wipes the order from the record, and drops the chain even when there is no record.
void TMBCatAI::CancelOrder() {
  if (property) {
    property->orderId = 0;
    property->orderBuffItemId = 0;
    property->SetCoolTimeEnd(0);
  }
  ResetActionChain();
}

// Puts the cat back to its order after something interrupted it, such as feeding or a focused
// talk. Without a running order it is left with an empty chain, and Tick lets it think of
// something new.
void TMBCatAI::RestoreOrder() {
  if (!currentRoom.get()) return;
  // The cat's own claim has to go first; otherwise the search below would take its own piece for
  // one in use.
  ReleaseWorkingFurniture();
  ResetActionChain();
  if (!property || !property->IsWorking()) return;
  const TMBCatOrderMetaData* row =
      TMBMetaDataBinder::instance().catHobbyMetaData().GetOrderData(property->orderId);
  if (!row) return;
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!fc) return;
  // Of several pieces of the order's kind, one no other cat works at: two cats never share a piece.
  TMBFurnitureBase* first = nullptr;
  for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_APPLIANCE)) {
    if (!TMBFurnitureBase::IsLive(f) || !f->property || f->property->id != row->applianceId) continue;
    if (!f->isWorking) {
      ComposeWorkActionChain(f, true);
      return;
    }
    if (!first) first = f;
  }
  // With every matching piece in use, the first one found is taken all the same, so the order
  // still goes on.
  if (first) ComposeWorkActionChain(first, true);
}

// Brings the cat in line with its piece after the piece has changed place. A walking cat gets a
// new route, and a working cat is moved along without interrupting its motion.
void TMBCatAI::ReTargetFurniture() {
  TMBFurnitureBase* f = workingFurniture.get();
  if (!f) return;
  switch (workingPhase) {
    case WorkingPhase::Move:
      ResetActionChain();
      ComposeWorkActionChain(f, false);
      break;
    case WorkingPhase::Working:
      // Set first, because AdjustWorkingPosition takes its way points from currentRoom.
      if (TMBTreeRoom* room = CatOrderRoomOf(f)) currentRoom = room;
      AdjustWorkingPosition();
      break;
    // A piece still held outside walking and working is given up.
    case WorkingPhase::None:
      ReleaseWorkingFurniture();
      ResetActionChain();
      break;
  }
}

// Seconds left on the first farm slot with a cool time. A slot ending at 1300 gives 300 when the
// server's clock reads 1000, and 0 once it is past 1300. Other furniture gives 0.
double TMBCatAI::GetRemainWorkingTime() const {
  TMBFurnitureBase* f = workingFurniture.get();
  if (!f || !f->property || f->property->type != FURNITURE_TYPE_FARM || !f->property->derivedProperty)
    return 0;
  for (const auto& slot : f->property->derivedProperty->slots)
    if (slot && slot->coolTime > 0) return std::max(0.0, slot->coolTime - CatServerNow());
  return 0;
}

// The loop runs to the end, so of several pieces for the same desire the last in the list is
// returned.
TMBFurnitureBase* TMBCatAI::GetDesireControlAppliance(int32_t desireType) const {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!fc) return nullptr;
  TMBFurnitureBase* found = nullptr;
  const TMBGlobalItemMetaData& items = TMBMetaDataBinder::instance().itemMetaData();
  for (TMBFurnitureBase* f : fc->GetFurnitures(FURNITURE_TYPE_DESIRE)) {
    const TMBDesireMetaData* row = f && f->property ? items.GetDesireData(f->property->id) : nullptr;
    if (row && static_cast<int32_t>(row->desireType) == desireType) found = f;
  }
  return found;
}

// ---- interactions ----

void TMBCatAI::AssignInteraction(CatInteractType type, TMBFurnitureBase* target, int32_t feedId) {
  // This just notes the wish. The running chain is left alone, and ThinkNextAction acts on phase
  // Assign once the chain is empty.
  interactionFurniture = target;
  interactionType = type;
  interactionFeedId = feedId;
  interactionPhase = InteractionPhase::Assign;
}

// Brings the cat to where the interaction can begin. The outcome is reported through the enter
// event of the last action queued.
void TMBCatAI::ComposeInteractionReadyActionChain() {
  TMBFurnitureBase* f = interactionFurniture.get();
  // An interaction without furniture needs no walk, so a delay of 0 reports the target as reached.
  if (!f) {
    if (TMBCatAction* a = AddDelayAction(0))
      a->enterEvent = _router ? &_router->evt_CatInteractionReachedTarget : nullptr;
    return;
  }
  TMBTreeRoom* room = CatOrderRoomOf(f);
  if (!room) {
    // Furniture that stands in no room of the house: the interaction fails so that its slot resets.
    if (TMBCatAction* a = AddDelayAction(0))
      a->enterEvent = _router ? &_router->evt_CatInteractionFailed : nullptr;
    // Leaving phase Assign keeps ThinkNextAction from composing this failure a second time.
    interactionPhase = InteractionPhase::Interaction;
    return;
  }
  interactionPhase = InteractionPhase::Move;
  ComposeMoveFloorActionChain(room, false);
  const Vector3 near = CatNearestPointTo(room, f->transform().position());
  TMBCatAction* last = nullptr;
  switch (interactionType) {
    case CAT_INTERACT_TYPE_HIDE:
      AddMoveAction(near);
      // The cat waits here, hidden, for up to interactionLimitTime; DoInteraction ends the wait
      // early by resetting the chain.
      last = AddDelayAction(interactionLimitTime);
      if (last) last->isHide = true;
      break;
    case CAT_INTERACT_TYPE_HUNTING:
      AddMoveAction(near);
      last = AddAnimAction("C_Catch_Ready", interactionLimitTime);
      break;
    default:
      last = AddMoveAction(Vector3());
      break;
  }
  // For hiding and hunting the event comes after the walk, as the waiting action is entered. In
  // the default case it comes when the move itself begins.
  if (last) last->enterEvent = _router ? &_router->evt_CatInteractionReachedTarget : nullptr;
}

void TMBCatAI::ReadyInteraction() {
  TMBFurnitureBase* f = interactionFurniture.get();
  // ReleaseInteraction lifts this flag under the same test, so type and furniture must stay
  // unchanged until then.
  if (f && interactionType == CAT_INTERACT_TYPE_HIDE && house::IsDecoration(f)) f->isDonTouchMe = true;
  interactionRoom = currentRoom.get();
  // Must come before CheckState, which shows the interaction balloon in phase Ready.
  interactionPhase = InteractionPhase::Ready;
  CheckState();
  if (_router) _router->evt_CatInteractionReady.Fire(this);
}

// Plays the interaction itself, replacing the waiting chain. Success is reported by the exit event
// of the last action; since ResetActionChain clears exit events, an interaction cut short reports
// no success.
bool TMBCatAI::DoInteraction() {
  interactionPhase = InteractionPhase::Interaction;
  ReleaseWorkingFurniture();
  ResetActionChain();
  TMBCatActionEvent* succeeded = _router ? &_router->evt_CatInteractionSucceeded : nullptr;
  auto mainFlags = [succeeded](TMBCatAction* a, bool dialog) {
    if (!a) return;
    a->isEmotionAvailable = false;
    a->isDialogAvailable = dialog;
    a->isIgnoreTouch = true;
    a->exitEvent = succeeded;
  };
  switch (interactionType) {
    case CAT_INTERACT_TYPE_HUNTING:
      mainFlags(AddMotionAction("Interaction_Hunting", 4), false);
      break;
    case CAT_INTERACT_TYPE_HIDE:
      // The cat may still be hidden from its wait, so its view is switched on before the motion.
      if (engine::SceneObject* v = ViewObject()) v->SetActive(true);
      mainFlags(AddMotionAction("Interaction_Hide", 0), true);
      break;
    case CAT_INTERACT_TYPE_HUNGRY: {
      TMBGlobalInventory* inv = house::Inventory();
      // The feed can have been used up since the wish was assigned, so the inventory is asked
      // again; without it the wish fails after 0.1 seconds.
      if (inv && inv->GetItemUsingItemId(interactionFeedId)) {
        const char* motion = interactionFeedId == 2000001   ? "Interaction_Hungry_Fish"
                             : interactionFeedId == 2000002 ? "Interaction_Hungry_Crab"
                             : interactionFeedId == 2010003 ? "Interaction_Hungry_Wheat"
                             : interactionFeedId == 2020001 ? "Interaction_Hungry_Bread"
                                                            : "";
        mainFlags(AddMotionAction(motion, 0), false);
      } else if (TMBCatAction* a = AddDelayAction(0.1f)) {
        a->exitEvent = _router ? &_router->evt_CatInteractionFailed : nullptr;
      }
      break;
    }
    case CAT_INTERACT_TYPE_THIRSTY:
    case CAT_INTERACT_TYPE_DEFECATION: {
      TMBFurnitureBase* f = interactionFurniture.get();
      TMBTreeRoom* room = CatOrderRoomOf(f);
      if (!room) {
        // The appliance left the rooms since the cat got ready: the wish fails and its slot resets.
        if (TMBCatAction* a = AddDelayAction(0))
          a->exitEvent = _router ? &_router->evt_CatInteractionFailed : nullptr;
        break;
      }
      // From here the wish runs like an order: claim, walk, work, finish. Success hangs on the
      // closing animation, not on the work.
      SetWorkingFurniture(f);
      workingPhase = WorkingPhase::Move;
      ComposeMoveFloorActionChain(room, true);
      if (TMBCatAction* a = AddMoveAction(CatNearestPointTo(room, f->transform().position()))) {
        a->isEmotionAvailable = false;
        a->isIgnoreTouch = true;
      }
      // AddWorkAction turns dialog off by default, so it is turned on again here.
      if (TMBCatAction* a = AddWorkAction(5)) a->isDialogAvailable = true;
      if (TMBCatAction* a = AddAnimAction("C_Finish", 0)) {
        a->isIgnoreTouch = true;
        a->isEmotionAvailable = false;
        a->exitEvent = succeeded;
      }
      break;
    }
    default:
      break;
  }
  if (_router) _router->evt_CatEmotionHide.Fire(this);
  return true;
}

void TMBCatAI::ReleaseInteraction() {
  TMBFurnitureBase* f = interactionFurniture.get();
  // Has to be done while type and furniture are still set, since both are cleared below.
  if (interactionType == CAT_INTERACT_TYPE_HIDE && f && house::IsDecoration(f)) f->isDonTouchMe = false;
  interactionRoom = nullptr;
  interactionFurniture = nullptr;
  interactionPhase = InteractionPhase::None;
  // CAT_INTERACT_MAX stands for no interaction; ThinkNextAction tests for it.
  interactionType = CAT_INTERACT_MAX;
  interactionFeedId = 0;
  if (_router) _router->evt_CatEmotionHide.Fire(this);
}

void TMBCatAI::Feed() {
  // A second call during the meal would otherwise restart the motion and the sound.
  if (_currentAction && _currentAction->motionName == "TimeQuest_Feed") return;
  ResetActionChain();
  // The sound controller's feeding clip.
  TMBWorldSound::PlayClip(13);
  if (TMBCatAction* a = AddMotionAction("TimeQuest_Feed", 0)) {
    a->isEmotionAvailable = false;
    a->isDialogAvailable = false;
    a->isIgnoreTouch = true;
    a->exitEvent = _router ? &_router->evt_CatFeedActionFinished : nullptr;
  }
}

// The event reaches every subscribed cat, so each compares catId and just the one that was fed
// goes on. The pointer is checked with IsLive before anything is read through it.
void TMBCatAI::Evt_CatFeedActionFinished(TMBCatAI* cat) {
  if (!IsLive(cat) || !cat->property || !property || cat->property->catId != property->catId) return;
  RestoreOrder();
  if (_router) _router->evt_ReqTimeQuestComplete.Fire(cat);
}

// The talk suspended the cat, which released its furniture and emptied its chain, so the order has
// to be built up again.
void TMBCatAI::Evt_FocusedCatTalkFinished(TMBCatAI* cat) {
  if (!IsLive(cat) || !cat->property || !property || cat->property->catId != property->catId) return;
  RestoreOrder();
}

// ---- lines ----

bool TMBCatAI::LineEligible(const TMBCatLinesProbMetaData& row) const {
  const std::string& name = row.name;
  if (name == "deco_good" || name == "deco_bad") {
    TMBTree* tree = house::CurrentTree();
    TMBTreeRoom* room = currentRoom.get();
    // Lines about decoration wait until three rooms are unlocked. Both comparisons below are
    // strict, so points between the two limits, or exactly on one, bring no such line.
    if (!tree || !room || tree->unlockedRoomCount() < 3) return false;
    const int32_t points = room->GetDecoPoint();
    const auto& constants = TMBMetaDataBinder::instance().constTableMetaData();
    return name == "deco_good" ? points > constants.GetConstantInt("DECO_GOOD_PER_ROOM")
                               : points < constants.GetConstantInt("DECO_BAD_PER_ROOM");
  }
  if (name == "longtime") {
    TMBGlobalBinder* b = TMBGlobalBinder::instance();
    TMBGlobalUserInfo* info = b ? b->UserInfo() : nullptr;
    if (!info) return false;
    const double logout = info->MyInfo.LastLogoutTime();
    if (logout == 0) return false;
    // Whole hours count: 259199 seconds away gives 71 and no line, 259200 gives 72 and the line. A
    // logout time of 0 was ruled out above, as it would look like a very long absence.
    return static_cast<int64_t>((info->MyInfo.LoginTime() - logout) / 3600) >= 72;
  }
  if (name.rfind("sleep_", 0) == 0) {
    const int hour = TMBClock::LocalNow().Hour();
    // The span crosses midnight, hence the "or": hours 23 and 0 to 5 qualify.
    return hour >= 23 || hour < 6;
  }
  return true;
}

// Says a line fitting the motion, unless an emotion balloon is up or the cat has a quest or reward
// waiting. Rows come from the motion's linesType, LineEligible sifts them, and one is drawn by its
// prob.
void TMBCatAI::ShowLines(const std::string& motionName, float time) {
  TMBCatView* view = catView.get();
  if (view)
    if (TMBUICatEmotion* e = view->uiEmotion.get(); e && e->IsShown()) return;
  if (!property || property->IsBusyWithQuest() || property->IsReadyToReward()) return;
  const int32_t kind = view && view->property ? view->property->catId : property->catId;
  const TMBGlobalCatLinesMetaData& lines = TMBMetaDataBinder::instance().catLinesMetaData();
  const TMBCatLinesMetaData* own = lines.GetLinesData(kind);
  if (!own) return;
  const TMBCatMotionData* motion = TMBMetaDataBinder::instance().catMotionMetaData().GetData(motionName);
  if (!motion) return;
  _linesCandidates.clear();
  for (const TMBCatLinesProbMetaData* row : lines.GetLinesProbData(motion->linesType))
    if (row && LineEligible(*row)) _linesCandidates.push_back(row);
  if (_linesCandidates.empty()) return;
  const int index = TMBWeightedDraw(
      _linesCandidates, [](const TMBCatLinesProbMetaData* r) { return r->prob; }, engine::Random::Value());
  // A negative index from the draw falls back to the first candidate; the list is not empty here.
  const TMBCatLinesProbMetaData* winner = _linesCandidates[static_cast<size_t>(std::max(index, 0))];
  const std::string text = own->GetLines(winner->name);
  if (text.empty()) return;
  if (_router)
    _router->evt_CatDialogShow.Fire(this, text, motion->linesShowTime != 0 ? motion->linesShowTime : time);
}

}  // namespace tmb
