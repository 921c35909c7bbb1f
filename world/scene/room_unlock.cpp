/*
 * Carries the unlocking of the next room from the tap on its lock to the show that opens it. A tap
 * announces the price, the player's yes sends the request, and a successful reply only queues a
 * popup event; the show starts when the queue starts that event. Two room numbers make the tree
 * grow and the others get the cat dance, but both shows open the room partway through, close the
 * popup event and then destroy this object. What a show takes or announces on its way is kept in
 * flags, so that CutShort can settle it if the object goes early.
 */
#include "world/scene/room_unlock.h"

#include <cmath>
#include <utility>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ok_procedure.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/tables/small_tables.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/media/particles.h"
#include "engine/media/rendering.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "protocol/furniture.tmb.h"
#include "world/base/cat_view.h"
#include "world/base/tables.h"
#include "world/base/touch.h"
#include "world/base/world_services.h"
#include "world/cats/cat_unlock.h"
#include "world/house/factory.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/house/tree_builder.h"
#include "world/scene/tree_load.h"

namespace tmb {

namespace {

using engine::SceneObject;
using engine::Vector3;

constexpr int32_t kLuckyCatFurniture = 10000002;
// Out of every camera's sight until the dance places them.
const Vector3 kUnlockCatParking{0, -1000, 1000};

// Fetched afresh at each use, as the shows run for many seconds and the binder or its controller
// may be gone by then. Callers skip their effect on null; OpenRoom logs an error.
TMBControllerTreeLoad* UnlockTreeLoader() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  SceneObject* c = b ? b->Controller() : nullptr;
  return c ? c->GetComponent<TMBControllerTreeLoad>() : nullptr;
}

void SetGradientStrength(SceneObject* plane, float strength) {
  if (!plane) return;
  if (auto* r = plane->GetComponent<engine::Renderer>())
    if (const auto& m = r->material()) m->SetFloat("_Strength", strength);
}

}  // namespace

TMBControllerUnLock::TMBControllerUnLock() {
  // These names are the link to the touch relay: Start hands the relay the same strings, so a
  // handler renamed in one place must be renamed in the other.
  AnswerMessage("TouchMeBeganHandler", &TMBControllerUnLock::TouchMeBeganHandler);
  AnswerMessage("TouchMeHandler", &TMBControllerUnLock::TouchMeHandler);
  AnswerMessage("TouchOtherHandler", &TMBControllerUnLock::TouchOtherHandler);
}

void TMBControllerUnLock::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  router = b ? b->router() : nullptr;
  if (!router) return;
  using C = TMBControllerUnLock;
  subscriptions_.On(router->evt_UnlockYesConfirmed, this, &C::Evt_UnlockYesConfirmed_Handler);
  subscriptions_.On(router->evt_UnlockTransactionEnded, this, &C::Evt_UnlockTransactionEnded_Handler);
  subscriptions_.On(router->evt_PopupEventStarted, this, &C::OnPopupEventStarted);
}

void TMBControllerUnLock::Start() {
  cam = engine::Camera::Main();
  // The lock model's touch relay reports to this controller.
  if (TMBTouch* t = GetComponent<TMBTouch>()) {
    touch = t;
    t->listener = object_ptr();
    t->touchMeBeganHandler = "TouchMeBeganHandler";
    t->touchMeHandler = "TouchMeHandler";
    t->touchOtherHandler = "TouchOtherHandler";
  }
}

void TMBControllerUnLock::OnDestroy() {
  if (!router || TMBGlobalBinder::IsShuttingDown()) return;
  // CutShort still needs the router to close the popup event and fire the ending events, so the
  // pointer is cleared last.
  CutShort();
  subscriptions_.Clear();
  router = nullptr;
}

// Also runs after a show that ended by itself, since both shows finish by destroying this object
// and leave showRunning_ set. By then the popup is closed and the flags are down, so just the
// leftovers, such as the cats, are removed.
void TMBControllerUnLock::CutShort() {
  // The room the yes bought is still the own house's, and the popup event ends, or every later popup
  // would wait for good.
  if (!showRunning_) return;
  showRunning_ = false;
  // Once OpenRoom has run, the room has been handed to the house builder and must not be filed a
  // second time. A dance cut 0.3 seconds in files the room and closes the event, but finds no flag
  // set below.
  if (!popupClosed_ && !roomOpened_) TMBControllerTreeLoad::FileOwnRoom(showRguid_);
  EndShow();
  // Nothing more of the show may reach the house that comes next, and what it took is given back:
  // its planes over the interface, the camera, the music and the views its start turned.
  StopAllRoutines();
  // The planes hang under the interface camera, not under this object, so they would outlive it if
  // they were not destroyed here.
  for (auto* ref : {&UnLockGradientTop, &UnLockGradientBot})
    if (SceneObject* p = ref->get()) p->Destroy();
  UnLockGradientTop = UnLockGradientBot = nullptr;
  DestroyUnlockPlane();
  for (auto& cat : cats)
    if (TMBCatUnLock* c = cat.get()) c->object().Destroy();
  cats.clear();
  // Each flag stands for something taken and not yet given back. The exchange returns it once, and
  // leaves alone what this show never took, such as a mute that is not its own.
  if (std::exchange(cameraHeld_, false)) TMBGlobalUtil::EnableCameraControl();
  if (std::exchange(musicMuted_, false)) TMBWorldSound::MuteBGM(false);
  if (std::exchange(celebrating_, false) && router) router->evt_UnlockTreeEffectFinished.Fire();
  if (std::exchange(expanding_, false) && router) router->evt_TreeExpandingEnded.Fire();
}

// The room on sale carries the tree's present room count as its number: with a count of 5, room 5
// is the one asked for. Without a tree the answer is 0. OnPopupEventStarted reads it before the
// room is opened and hands the value through the show.
int32_t TMBControllerUnLock::LockedRoomNumber() {
  TMBTree* tree = house::CurrentTree();
  return tree ? tree->roomCount() : 0;
}

void TMBControllerUnLock::TouchMeHandler() {
  // Nothing is bought here. The event carries the price and the limits, and the request goes out
  // only after evt_UnlockYesConfirmed.
  if (!touched || !router || !house::IsMyScene()) return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (!b || !b->State() || b->State()->IsDeploymentMode) return;
  const TMBRoomTable* row = world::RoomTables().GetRoomTable(LockedRoomNumber());
  if (!row) return;
  router->evt_UnlockSelected.Fire(row->cash, row->unlock_price, row->limit_level, row->limit_deco_point);
}

void TMBControllerUnLock::Evt_UnlockYesConfirmed_Handler(bool useCash) {
  const int32_t n = LockedRoomNumber();
  // A number of 0 (no tree) or 1 sends no request; the player gets a notice whose OK procedure
  // quits the application.
  if (n > 1) {
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    if (TMBNetwork* front = b ? b->Network() : nullptr) front->ReqUnlockRoom(n, useCash ? 1 : 0);
    return;
  }
  if (!router) return;
  auto quit = std::make_shared<TMBUIOKProcedure>([] { engine::Application::Quit(); });
  router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                   TMBLocalization::Get("@CantUnlockRoom"), quit, false);
}

void TMBControllerUnLock::Evt_UnlockTransactionEnded_Handler(int32_t result, int32_t, int64_t rguid, int32_t,
                                                             int32_t roof, int32_t wall, int32_t floor,
                                                             int32_t, int32_t) {
  using Result = M_RpyUnlockRoom::Types::Result;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  TMBNetwork* front = b ? b->Network() : nullptr;
  switch (static_cast<Result>(result)) {
    case Result::RESULT_SUCCESS:
      // Away from home the house builder files the room: this lock is the shown house's.
      if (!house::IsMyScene()) break;
      // The order and the exact types matter, as OnPopupEventStarted reads them back by position:
      // one int64_t, then three int32_t. A value queued with another type makes it ignore the
      // event.
      TMBWorldPopups::AddEvent(TMBPopupEvent_Type::UnlockRoom, 0, {rguid, roof, wall, floor});
      break;
    case Result::RESULT_FAIL_NOT_ENOUGH_LEVEL:
      if (front)
        front->showErrorMessage(TMBLocalization::Get("@NotEnoughLevel"), msgid::M_RpyUnlockRoom, result);
      break;
    case Result::RESULT_FAIL_NOT_ENOUGH_MONEY:
      if (front)
        front->showErrorMessage(TMBLocalization::Get("@NotEnoughMoney"), msgid::M_RpyUnlockRoom, result);
      break;
    default:
      // The player hears of every refusal, not only of the two the window can foresee.
      if (front)
        front->showErrorMessage(TMBLocalization::Get("@CommonFail2"), msgid::M_RpyUnlockRoom, result);
      break;
  }
}

void TMBControllerUnLock::OnPopupEventStarted(TMBPopupEvent_Type type, const std::vector<std::any>& datas) {
  if (type != TMBPopupEvent_Type::UnlockRoom || showRunning_ || datas.size() < 4) return;
  // The pointer form of any_cast gives null on a different type instead of throwing, which lets
  // the check below turn the event away quietly.
  const int64_t* rguid = std::any_cast<int64_t>(&datas[0]);
  const int32_t* roof = std::any_cast<int32_t>(&datas[1]);
  const int32_t* wall = std::any_cast<int32_t>(&datas[2]);
  const int32_t* floor = std::any_cast<int32_t>(&datas[3]);
  // An event this lock cannot read belongs to someone else; its owner closes it.
  if (!rguid || !roof || !wall || !floor) return;
  // Queued at home, started in a friend's house: the house builder files the room and ends the event.
  if (!house::IsMyScene()) return;
  const int32_t n = LockedRoomNumber();
  // Set before the routine starts, because CutShort relies on these four: from here on, destroying
  // this object files the room showRguid_ names and closes the event.
  showRunning_ = true;
  popupClosed_ = false;
  roomOpened_ = false;
  showRguid_ = *rguid;
  // These two numbers are the steps at which the tree itself changes its looks, handled at the end
  // of startExpandTreeEffect; other rooms get the celebration.
  if (n == TMBControllerTreeLoad::treeLevel01 || n == TMBControllerTreeLoad::treeLevel02)
    StartRoutine("startExpandTreeEffect", startExpandTreeEffect(*rguid, n, *roof, *wall, *floor));
  else
    StartRoutine("startCatDanceEffect", startCatDanceEffect(*rguid, n, *roof, *wall, *floor));
}

std::string TMBControllerUnLock::GetTopEffectPrefab(int32_t roomCount) const {
  // Anything other than the first level gets the second level's effect. That is enough because
  // startExpandTreeEffect, the caller, is started for those two levels alone.
  return roomCount == TMBControllerTreeLoad::treeLevel01 ? TreeTopLv01EffectPrefab : TreeTopLv02EffectPrefab;
}

void TMBControllerUnLock::DestroyUnlockPlane() {
  if (SceneObject* p = UnLockPlane.get()) p->Destroy();
  UnLockPlane = nullptr;
}

void TMBControllerUnLock::Effect(const std::string& path, const std::string& name, Vector3 at, float lifetime,
                                 float emission) {
  // The callback holds copies and no pointer to this controller, so it can run after the
  // controller is gone. The effect removes itself after its lifetime, and a negative emission
  // keeps the prefab's own rate.
  TMBGlobalFactory::CreateFXPrefab2(path, [name, at, lifetime, emission](SceneObject* o) {
    if (!o) return;
    o->set_name(name);
    o->transform().set_position(at);
    if (emission >= 0)
      if (auto* ps = o->GetComponent<engine::ParticleSystem>()) ps->set_rate_over_time(emission);
    o->SetLayerRecursively(engine::LayerMask::NameToLayer("Default"));
    o->Destroy(lifetime);
  });
}

void TMBControllerUnLock::OpenRoom(int64_t rguid, int32_t roomNumber, int32_t roof, int32_t wall,
                                   int32_t floor) {
  // Marked before the builder is called, so that CutShort does not file the room again if this
  // object is destroyed while the call is under way or later.
  roomOpened_ = true;
  if (TMBControllerTreeLoad* loader = UnlockTreeLoader())
    loader->UnLock(rguid, roomNumber, roof, wall, floor);
  else
    engine::Log::Error("No house builder to open room " + std::to_string(roomNumber));
}

void TMBControllerUnLock::EndShow() {
  // Both the end of a show and CutShort come through here, and popupClosed_ keeps the second call
  // from closing an event that is no longer this show's.
  if (!popupClosed_ && router) router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::UnlockRoom);
  popupClosed_ = true;
}

// ---- the celebration ----

engine::Routine TMBControllerUnLock::startCatDanceEffect(int64_t rguid, int32_t roomCount, int32_t roof,
                                                         int32_t wall, int32_t floor) {
  // Counted from the start of the show: the planes fade in at 0.5 seconds, the music stops at 1,
  // and the room opens at 2.5. The dance starts 1.5 seconds after the cats are ready, so at 2.5 at
  // the earliest, and runs for 8. The popup event then closes at about 11 and this object goes at
  // about 12.
  co_await engine::WaitSeconds{0.5f};
  SceneObject* room = object().parent();
  celebrating_ = true;
  if (router) router->evt_UnlockTree.Fire(room ? room->FindChild("FloorRoot") : nullptr);
  StartRoutine("CreateGradientPlane", CreateGradientPlane());
  co_await engine::WaitSeconds{0.5f};
  musicMuted_ = true;
  TMBWorldSound::MuteBGM(true);
  TMBWorldSound::Play(AudioUnlock);
  StartRoutine("UnlockRoomEffect", UnlockRoomEffect());
  // Started ahead of CreateCat because CatDance looks up the room this routine opens. Both wait
  // 1.5 seconds, and the dance begins its wait no sooner than this one.
  StartRoutine("ExpandTreeEffect", ExpandTreeEffect(rguid, roomCount, roof, wall, floor));
  CreateCat(roomCount);
}

engine::Routine TMBControllerUnLock::CreateGradientPlane() {
  cameraHeld_ = true;
  TMBGlobalUtil::DisableCameraControl();
  engine::ObjectRef<TMBControllerUnLock> self(this);
  auto place = [self](SceneObject* o, const char* name, Vector3 local, Vector3 scale, bool flip) {
    TMBControllerUnLock* c = self.get();
    if (!o) return;
    // The prefab can arrive after this controller is gone. Nobody would then fade the plane out or
    // remove it, so it is destroyed on the spot.
    if (!c) {
      o->Destroy();
      return;
    }
    o->set_name(name);
    TMBUIBinder* binder = TMBUIBinder::Existing();
    if (engine::Camera* ui = binder ? binder->camera() : nullptr) o->SetParent(&ui->object(), false);
    o->transform().set_local_position(local);
    o->transform().set_local_scale(scale);
    if (flip) o->transform().Rotate({180, 0, 180});
    // Starts unseen, so the plane does not show at the prefab's own strength before the fade takes
    // hold.
    SetGradientStrength(o, 0);
    o->SetLayerRecursively(engine::LayerMask::NameToLayer("UIEvent"));
    (flip ? c->UnLockGradientBot : c->UnLockGradientTop) = o;
    c->StartRoutine(c->StartGradientStrength(o));
  };
  TMBGlobalFactory::CreateFXPrefab2(UnLockGradientPrefab, [place](SceneObject* o) {
    place(o, "UnlockGradientTop", {0, 275, 0}, {100000, 1, 70000}, false);
  });
  co_await engine::WaitFixedStep{};
  TMBGlobalFactory::CreateFXPrefab2(UnLockGradientPrefab, [place](SceneObject* o) {
    place(o, "UnlockGradientBottom", {0, -300, 0}, {100000, 1, 65000}, true);
  });
}

// Holds a reference instead of a plain pointer, since the plane may be destroyed during the fade;
// SetGradientStrength then does nothing.
engine::Routine TMBControllerUnLock::StartGradientStrength(engine::ObjectRef<SceneObject> plane) {
  float t = 0;
  while (true) {
    t += engine::Time::Current().delta_time();
    // Strength is twice the time, reaching 1 at half a second, and the last step may overshoot:
    // with steps of 0.2 seconds it goes 0.4, 0.8, 1.2.
    SetGradientStrength(plane.get(), t * 2);
    co_await engine::WaitFixedStep{};
    if (t > 0.5f) break;
  }
}

engine::Routine TMBControllerUnLock::DestroyGradientPlane() {
  // The fade in may have stopped a little above 1, so both planes are set to exactly 1 before the
  // way down.
  SetGradientStrength(UnLockGradientTop.get(), 1);
  SetGradientStrength(UnLockGradientBot.get(), 1);
  float t = 0;
  while (true) {
    t += engine::Time::Current().delta_time();
    SetGradientStrength(UnLockGradientTop.get(), 1 - t * 2);
    SetGradientStrength(UnLockGradientBot.get(), 1 - t * 2);
    co_await engine::WaitFixedStep{};
    if (t > 0.5f) break;
  }
  if (SceneObject* p = UnLockGradientTop.get()) p->Destroy();
  if (SceneObject* p = UnLockGradientBot.get()) p->Destroy();
  UnLockGradientTop = UnLockGradientBot = nullptr;
  // Control returns only once the planes are gone. The flag goes down with it, or CutShort would
  // enable the camera a second time when this object is destroyed.
  cameraHeld_ = false;
  TMBGlobalUtil::EnableCameraControl();
}

engine::Routine TMBControllerUnLock::UnlockRoomEffect() {
  engine::RoutineHandle shake = StartRoutine("ShakeRoomCamera", ShakeRoomCamera());
  const Vector3 camAt = cam ? cam->transform().position() : Vector3::zero();
  Effect(UnlockLeafEffectPrefab, "UnlockLeafEffect", camAt + Vector3(0, 2, -20), 2.5f, 20);
  Effect(UnlockRoomEffectPrefab, "UnlockRoomEffect", transform().position() + Vector3(0, 1.3f, 3), 2.5f);
  co_await engine::WaitSeconds{1.5f};
  // The shake has no end of its own while the camera lives, so it must be stopped by its handle.
  StopRoutine(shake);
}

engine::Routine TMBControllerUnLock::ShakeRoomCamera() {
  engine::Camera* target = engine::Camera::Main();
  if (!target) co_return;
  engine::ObjectRef<SceneObject> camObject(&target->object());
  // Positions are worked out from this fixed start and not from the previous frame, so rounding
  // does not make the camera drift.
  const Vector3 base = target->transform().local_position();
  const Vector3 end = base + Vector3(0.1f, 0, 0);
  float phase = 0, direction = 1;
  co_await engine::WaitNextFrame{};
  while (camObject) {
    // The phase crosses from 0 to 1 in 0.05 seconds, so a swing out and back takes 0.1. Unscaled
    // time keeps the shake at that pace whatever the game's time scale.
    phase += direction * engine::Time::Current().unscaled_delta_time() / 0.05f;
    if (phase > 1) {
      // Past the end, the overshoot is folded back and the direction turns: from 0.9, a frame of
      // 0.02 seconds adds 0.4, and 1.3 becomes 0.7 on the way down. Only the fraction is used, so
      // a long frame that lands on 3.4 gives 0.6 and stays within the swing.
      phase = 1 - (phase - std::floor(phase));
      direction = -direction;
    } else if (phase < 0) {
      // The same fold at the lower end: -0.2 becomes 0.2 on the way up.
      phase = -phase - std::floor(-phase);
      direction = -direction;
    }
    camObject->transform().set_local_position(base * (1 - phase) + end * phase);
    co_await engine::WaitNextFrame{};
  }
}

engine::Routine TMBControllerUnLock::ExpandTreeEffect(int64_t rguid, int32_t roomNumber, int32_t roofId,
                                                      int32_t wallId, int32_t floorId) {
  co_await engine::WaitSeconds{1.5f};
  OpenRoom(rguid, roomNumber, roofId, wallId, floorId);
  // The tree is read after OpenRoom, so the effect is placed by the top room as it stands then.
  // Without a floor root it falls back to the world origin.
  TMBTree* tree = house::CurrentTree();
  TMBTreeRoom* top = tree ? tree->GetRoom(tree->roomCount()) : nullptr;
  SceneObject* floorRoot = top ? top->object().FindChild("FloorRoot") : nullptr;
  const Vector3 p = floorRoot ? floorRoot->transform().position() : Vector3::zero();
  const Vector3 camAt = cam ? cam->transform().position() : Vector3::zero();
  Effect(ExpandLeafEffectPrefab, "ExpandLeafEffect", camAt + Vector3(0, 2, -20), 4);
  Effect(ExpandRoomEffectPrefab, "ExpandRoomEffect", p + Vector3(0, 0.9f, 3), 4);
}

void TMBControllerUnLock::CreateCat(int32_t roomNumber) {
  SceneObject* o = TMBGlobalFactory::CreateCatPrefab(UnLockCatPrefab);
  TMBCatUnLock* cat = o ? o->GetComponent<TMBCatUnLock>() : nullptr;
  if (!cat) {
    // Without its dancers the celebration still runs to its end and closes the popup event.
    if (o) o->Destroy();
    engine::Log::Error("No unlock cat at " + UnLockCatPrefab);
    StartRoutine("CatDance", CatDance(roomNumber));
    return;
  }
  o->transform().set_position(kUnlockCatParking);
  if (TMBCatView* view = cat->catView.get()) {
    // A record of its own, for the looks only: the first kind the cat table lists.
    auto look = std::make_shared<TMBCatProperty>();
    const auto kinds = world::Items().GetCollection(ITEM_TYPE_CAT);
    look->catId = kinds.empty() ? 0 : kinds.front()->itemId;
    view->property = look;
  }
  engine::ObjectRef<TMBControllerUnLock> self(this);
  engine::ObjectRef<TMBCatUnLock> first(cat);
  // One cat is dressed first and copied in OnCreateCat once its looks are ready, so the copies
  // need no dressing of their own. Either object may be gone when the callback comes, hence the
  // references.
  cat->UpdateAppearance([self, first, roomNumber] {
    if (TMBControllerUnLock* c = self.get()) c->OnCreateCat(roomNumber, first);
  });
}

void TMBControllerUnLock::OnCreateCat(int32_t roomNumber, engine::ObjectRef<TMBCatUnLock> first) {
  cats.clear();
  if (TMBCatUnLock* cat = first.get()) {
    cats.push_back(first);
    engine::Runtime* rt = engine::Runtime::Current();
    // With the first cat this makes up to five, matching the five leaving times in CatDance. Their
    // order in the list decides place, part and leaving time.
    for (int i = 0; rt && i < 4; ++i)
      if (SceneObject* copy = rt->Instantiate(cat->object())) {
        copy->transform().set_position(kUnlockCatParking);
        cats.emplace_back(copy->GetComponent<TMBCatUnLock>());
      }
  }
  // Started even with no cats in the list, because the rest of the show, including the close of
  // the popup event, hangs on CatDance.
  StartRoutine("CatDance", CatDance(roomNumber));
}

engine::Routine TMBControllerUnLock::CatDance(int32_t roomNumber) {
  co_await engine::WaitSeconds{1.5f};
  TMBTree* tree = house::CurrentTree();
  TMBTreeRoom* room = tree ? tree->GetRoom(roomNumber) : nullptr;
  SceneObject* roofRoot = room ? room->object().FindChild("RoofRoot") : nullptr;
  if (roofRoot) {
    const Vector3 at = roofRoot->transform().position() + Vector3(0, 2, -0.5f);
    TMBGlobalFactory::CreateFXCatPrefab2(UnLockCatDanceEffectPrefab, [at](SceneObject* o) {
      if (!o) return;
      o->set_name("UnlockCatDanceEffect");
      o->transform().set_position(at);
      o->SetLayerRecursively(engine::LayerMask::NameToLayer("Default"));
      if (auto* ps = o->GetComponent<engine::ParticleSystem>()) ps->Play(true);
      o->Destroy(8);
    });
  }
  auto* points = room ? dynamic_cast<TMBWayPoints*>(room->wayPoints) : nullptr;
  // Who leaves when, in list order of the cats.
  constexpr float kLeaveAfter[5] = {7.2f, 6.8f, 7.6f, 7.4f, 7.0f};
  for (size_t i = 0; i < cats.size() && i < 5; ++i) {
    TMBCatUnLock* cat = cats[i].get();
    if (!cat) continue;
    // Cats take the odd way points 1, 3, 5, 7 and 9. In a room with 6 points the first three are
    // shown, and the other two stay at their parking place.
    const int32_t point = 1 + 2 * static_cast<int32_t>(i);
    if (points && point < points->GetPointCnt()) {
      const Vector3 p = points->GetPoint(point) + Vector3(-0.2f, 0, 0);
      cat->Show(p.x, p.y, p.z);
    }
    // The fifth cat in the list gets the odd part, the four before it the normal one.
    const auto type = i < 4 ? TMBCatUnLock::CatUnLockType::Normal : TMBCatUnLock::CatUnLockType::Idiot;
    cat->SetType(type);
    cat->PlayAnimation(type);
    cat->Hide(kLeaveAfter[i]);
  }
  // The longest leaving time is 7.6 seconds, so the cats are told to go before this wait ends; a
  // later time would run into the closing effects.
  co_await engine::WaitSeconds{8};
  room = tree ? tree->GetRoom(roomNumber) : nullptr;
  if (SceneObject* floorObject = room ? room->object().FindChild("FloorRoot") : nullptr) {
    const Vector3 f = floorObject->transform().position();
    Effect(SpawnEffect, "SpawnLeft", f + Vector3(3.5f, 0.2f, 5), 2);
    Effect(SpawnEffect, "SpawnRight", f + Vector3(-3.5f, 0.2f, 5), 2);
  }
  // DelayStartBGM destroys this object 1.5 seconds from now, which stops the other two. They have
  // to be done by then: the fade takes about half a second, and CheckManekiShowed waits 1.
  StartRoutine("DestroyGradientPlane", DestroyGradientPlane());
  StartRoutine("DelayStartBGM", DelayStartBGM());
  StartRoutine("CheckManekiShowed", CheckManekiShowed(roomNumber));
}

engine::Routine TMBControllerUnLock::DelayStartBGM() {
  co_await engine::WaitSeconds{0.5f};
  // Lowered before the event is fired, so that CutShort does not announce the end again when the
  // object is destroyed below.
  celebrating_ = false;
  if (router) router->evt_UnlockTreeEffectFinished.Fire();
  EndShow();
  co_await engine::WaitSeconds{1};
  musicMuted_ = false;
  TMBWorldSound::MuteBGM(false);
  DestroyUnlockPlane();
  object().Destroy();
}

engine::Routine TMBControllerUnLock::CheckManekiShowed(int32_t roomNumber) {
  co_await engine::WaitSeconds{1};
  const TMBRoomTable* row = world::RoomTables().GetRoomTable(roomNumber);
  if (row && router &&
      (row->furnitureId == kLuckyCatFurniture || row->furnitureId2 == kLuckyCatFurniture ||
       row->furnitureId3 == kLuckyCatFurniture))
    router->evt_ManekiUnlocked.Fire();
}

// ---- the tree grows ----

engine::Routine TMBControllerUnLock::startExpandTreeEffect(int64_t rguid, int32_t roomCount, int32_t roof,
                                                           int32_t wall, int32_t floor) {
  // Counted from the start: the first effect plays at 1 second, the room opens at 2.5, the tree's
  // parts change at 4.5, the sky goes back at 8.2, and the popup event closes at 9.2.
  TMBWorldSound::Play(AudioTreeGrows);
  if (TMBControllerTreeLoad* loader = UnlockTreeLoader()) loader->ApplyDeployModeSky();
  expanding_ = true;
  if (router) router->evt_TreeExpandingStarted.Fire();
  co_await engine::WaitSeconds{0.5f};
  co_await engine::WaitSeconds{0.5f};
  if (TMBControllerTreeLoad* loader = UnlockTreeLoader())
    loader->PlayUnlockRoomEffect(TreeUnlockRoomEffectPrefab);
  co_await engine::WaitSeconds{1.5f};
  // Destroyed before this point, the controller files the room through CutShort; from here on the
  // builder has it.
  OpenRoom(rguid, roomCount, roof, wall, floor);
  if (TMBControllerTreeLoad* loader = UnlockTreeLoader()) {
    loader->PlaySpawnLockRoomEffect(TreeSpawnLockRoomEffectPrefab);
    // roomCount is still the number read before the room was opened, which is what
    // GetTopEffectPrefab compares with the tree level.
    loader->PlayTopEffect(GetTopEffectPrefab(roomCount));
    loader->PlayGroundEffect(TreeGroundEffectPrefab);
    loader->PlayBottomEffect(TreeBottomEffectPrefab);
    loader->PlayMiddleEffect(TreeMidEffectPrefab);
  }
  co_await engine::WaitSeconds{2};
  // The new parts go in 2 seconds after the effects above were started, not together with them.
  TMBTreeBuilder::ChangeTop();
  TMBTreeBuilder::ChangeBottom();
  TMBTreeBuilder::ChangeGround();
  TMBTreeBuilder::ChangeMiddle();
  co_await engine::WaitSeconds{3.7f};
  if (TMBControllerTreeLoad* loader = UnlockTreeLoader()) loader->RollbackDeployModeSky();
  expanding_ = false;
  if (router) router->evt_TreeExpandingEnded.Fire();
  co_await engine::WaitSeconds{1};
  // The close waits one second more after the expansion is announced as over, so the next popup
  // does not start on top of it.
  EndShow();
  object().Destroy();
}

}  // namespace tmb
