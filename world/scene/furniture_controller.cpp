/*
 * Creates and removes the furniture objects of a house, and turns furniture events into shader
 * swaps, animations, sounds and short-lived particle effects. The effect controller subscribes to
 * the router in Awake, and its handlers combine a few shared helpers for selection, clips and
 * effects. An upgrade takes the longest path: network reply, optional delay bar, popup event, then
 * a chain of routines that ends by closing the popup. Pieces can disappear while a prefab loads or
 * a routine waits, so liveness is checked again afterwards.
 */
#include "world/scene/furniture_controller.h"

#include <cmath>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "engine/media/animation.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "protocol/furniture.tmb.h"
#include "world/base/furniture_shaders.h"
#include "world/base/tables.h"
#include "world/base/world_services.h"
#include "world/furniture/farm.h"
#include "world/house/cats.h"
#include "world/house/delay_progress.h"
#include "world/house/factory.h"
#include "world/house/furniture_base.h"
#include "world/house/furniture_kinds.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"
#include "world/house/tree_builder.h"

namespace tmb {

using engine::SceneObject;

namespace {

// Asked before a furniture pointer is used, and again after waits and loads, since the piece may
// have been removed in between.
bool Live(TMBFurnitureBase* f) {
  return TMBFurnitureBase::IsLive(f);
}

bool IsKind(TMBFurnitureBase* f, FurnitureType t) {
  return Live(f) && f->property && f->property->type == t;
}

// Rounds to the nearest whole cell because the size is a float: 1.9999 gives 2, where a plain cast
// would give 1.
int Width(TMBFurnitureBase* f) {
  return static_cast<int>(std::lround(f->deployment.size.x));
}

// Without a bound object or box collider the bounds are centred on the piece's own position, so
// effects still have a place to appear.
engine::Bounds ColliderBounds(TMBFurnitureBase* f) {
  SceneObject* b = f->boundObject.get();
  const auto* c = b ? b->GetComponent<engine::BoxCollider>() : nullptr;
  if (c) return c->bounds();
  engine::Bounds none;
  none.center = f->transform().position();
  return none;
}

// Swaps only materials whose shader has the name of `from`; others keep theirs. The result says
// that the swap could be attempted, not that a material matched: a second identical call changes
// nothing yet still returns true. A missing shader or a piece without renderers gives false.
bool ChangeShader(TMBFurnitureBase* f, const std::shared_ptr<engine::Shader>& from,
                  const std::shared_ptr<engine::Shader>& to) {
  if (!Live(f) || !from || !to || f->RendererRef().empty()) return false;
  for (engine::Renderer* r : f->RendererRef())
    for (const auto& m : r->materials())
      if (m && m->shader() && m->shader()->shader_name() == from->shader_name()) m->set_shader(to);
  return true;
}

}  // namespace

// ---- furniture controller ----

void TMBControllerFurniture::Start() {
  router = GlobalRouter();
  if (router)
    subscriptions_.On(router->evt_UIInventoryReturnFurniture, this,
                      &TMBControllerFurniture::OnInventoryReturnFurniture);
}

void TMBControllerFurniture::OnDestroy() {
  if (router) subscriptions_.Clear();
}

void TMBControllerFurniture::CreateFurnitures(FurnitureType type) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!fc) return;
  // Held in a local list, so the loop doesn't walk the container's own storage while pieces are
  // being created.
  const auto records = fc->GetFurnitureProperties(type);
  for (const auto& p : records)
    if (!p->map.IsInInven()) TMBGlobalFactory::CreateFurniture2(p, nullptr);
}

void TMBControllerFurniture::RemoveFurniture(TMBFurnitureBase* f) {
  if (!Live(f)) return;
  // The container forgets the piece before its object is destroyed, so later lookups don't return
  // a piece on its way out.
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->RemoveFurnitureComponent(f);
  f->object().Destroy();
}

// Lets code without a controller at hand remove a piece: the one found in the scene does the work,
// and if there is none the same two steps run here.
void TMBControllerFurniture::Remove(TMBFurnitureBase* f) {
  engine::Runtime* rt = engine::Runtime::Current();
  if (auto* c = rt ? rt->FindObjectOfType<TMBControllerFurniture>() : nullptr) {
    c->RemoveFurniture(f);
    return;
  }
  if (!Live(f)) return;
  if (TMBGlobalFurnitureContainer* fc = house::Furnitures()) fc->RemoveFurnitureComponent(f);
  f->object().Destroy();
}

void TMBControllerFurniture::OnInventoryReturnFurniture(int32_t itemId) {
  TMBGlobalInventory* inv = house::Inventory();
  const TMBInventoryFurniture* entry = inv ? inv->GetFurnitrue(itemId) : nullptr;
  if (!entry || entry->Cnt() < 1) return;
  // The cast also filters by kind: an item whose row isn't furniture ends the request here.
  const auto* row = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(entry->id));
  if (!row) return;
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  // A piece in the inventory still has its property record, found by guid and type; creation
  // starts from that record, not from the inventory entry.
  TMBFurniturePropertyPtr record =
      fc ? fc->GetFurnitureProperty(entry->Guid(), row->GetFurnitureType()) : nullptr;
  if (!record) return;
  // A piece come too late stays in the inventory, where it still is.
  TMBGlobalFactory::CreateFurnitureForHouse(
      record,
      [this](TMBFurnitureBase* f) {
        // Fired once creation has delivered the piece, with a state telling listeners that it came
        // out of the inventory.
        if (router && f) router->evt_FurnitureSpawned.Fire(f, TMBDeployment_State::BringOutFromInventory);
      },
      nullptr);
}

// ---- effect controller ----

TMBControllerFurnitureEffect::TMBControllerFurnitureEffect() {
  // These three are reached by text name, so renaming a method doesn't rename its message; senders
  // depend on the strings.
  AnswerMessage("TouchBeautyShopForEffect", &TMBControllerFurnitureEffect::TouchBeautyShopForEffect);
  AnswerMessage("TouchInteriorShopForEffect", &TMBControllerFurnitureEffect::TouchInteriorShopForEffect);
  AnswerMessage("TouchWorkShopForEffect", &TMBControllerFurnitureEffect::TouchWorkShopForEffect);
}

void TMBControllerFurnitureEffect::Awake() {
  // Set up before the router check, because the selection helpers need the shaders even when no
  // events are subscribed.
  whiteShader = engine::Shader::Register("SH_Furniture_White");
  selectedShader = engine::Shader::Register("SH_Furniture_Select");
  selectedRedShader = engine::Shader::Register("SH_Furniture_SelectRed");
  controllerFurniture = GetComponent<TMBControllerFurniture>();
  router = GlobalRouter();
  if (!router) return;
  using C = TMBControllerFurnitureEffect;
  TMBGlobalEventRouter& r = *router;
  subscriptions_.On(r.evt_DeploymentStart, this, &C::OnDeploymentStart);
  subscriptions_.On(r.evt_DeploymentTargetChanged, this, &C::OnDeploymentTargetChanged);
  subscriptions_.On(r.evt_DeploymentDone, this, &C::OnDeploymentDone);
  subscriptions_.On(r.evt_FurnitureTouched, this, &C::OnFurnitureTouched);
  subscriptions_.On(r.evt_FurnitureSelected, this, &C::OnSelected);
  subscriptions_.On(r.evt_FurnitureUnSelected, this, &C::OnUnSelected);
  subscriptions_.On(r.evt_FurnitureUsed, this, &C::OnFurnitureUsed);
  subscriptions_.On(r.evt_CatWorkingCompleted, this, &C::OnCatWorkingCompleted);
  subscriptions_.On(r.evt_CatDragged, this, &C::OnCatDragged);
  subscriptions_.On(r.evt_CatDragEnded, this, &C::OnCatDragEnded);
  subscriptions_.On(r.evt_FurnitureOnIdle, this, &C::OnFurnitureOnIdle);
  subscriptions_.On(r.evt_FurnitureMoved, this, &C::OnFurnitureMoved);
  subscriptions_.On(r.evt_FurnitureShadowCreated, this, &C::OnFurnitureShadowCreated);
  subscriptions_.On(r.evt_FurnitureDragged, this, &C::OnFurnitureDragged);
  subscriptions_.On(r.evt_FurnitureSpawnedCompleted, this, &C::OnFurnitureSpawnedCompleted);
  subscriptions_.On(r.evt_UIInventoryStoreFurniture, this, &C::OnInventoryStoreFurniture);
  subscriptions_.On(r.evt_FarmWorkStarted, this, &C::OnFarmWorkStarted);
  subscriptions_.On(r.evt_RewardWorkDone, this, &C::OnRewardWorkDone);
  subscriptions_.On(r.evt_NetworkRewardFarmReplyReceived, this, &C::OnRewardFarmReply);
  subscriptions_.On(r.evt_NetworkFurnitureUpgradeReceived, this, &C::OnUpgradeReply);
  subscriptions_.On(r.evt_FurnitureBeginLongTouched, this, &C::OnBeginLongTouched);
  subscriptions_.On(r.evt_FurnitureCancelLongTouched, this, &C::OnCancelLongTouched);
  subscriptions_.On(r.evt_PopupEventStarted, this, &C::OnPopupEventStarted);
}

void TMBControllerFurnitureEffect::OnDestroy() {
  subscriptions_.Clear();
}

void TMBControllerFurnitureEffect::LoadEffect(const std::string& path,
                                              std::function<void(SceneObject*)> placed, float lifetime) {
  // The lifetime counts from the moment the object is delivered, not from the request, so a slow
  // load doesn't shorten the effect. Placement runs first, and a failed load, seen as null, does
  // neither.
  TMBGlobalFactory::CreateFXPrefab2(path, [placed = std::move(placed), lifetime](SceneObject* o) {
    if (!o) return;
    if (placed) placed(o);
    o->runtime().Destroy(o, lifetime);
  });
}

// ---- selection ----

void TMBControllerFurnitureEffect::ApplySelectedEffect(TMBFurnitureBase* f) {
  // A null piece is turned into a null shader, which ChangeShader refuses. Selecting a piece twice
  // is harmless: nothing matches the original shader the second time, and the handler already
  // present is reused.
  if (!ChangeShader(f, f ? f->originalShader() : nullptr, selectedShader)) return;
  for (engine::Renderer* r : f->RendererRef()) {
    auto* h = r->object().GetComponent<TMBFurnitureSelectedShaderHandler>();
    if (!h) h = r->object().AddComponent<TMBFurnitureSelectedShaderHandler>();
    h->mats = r->materials();
  }
}

void TMBControllerFurnitureEffect::RemoveSelectedEffect(TMBFurnitureBase* f) {
  if (!ChangeShader(f, selectedShader, f ? f->originalShader() : nullptr)) return;
  // The handlers go at once rather than at the end of the frame, so selecting the piece again
  // right away adds a fresh handler instead of finding one due for destruction.
  for (engine::Renderer* r : f->RendererRef())
    if (auto* h = r->object().GetComponent<TMBFurnitureSelectedShaderHandler>())
      r->runtime().DestroyImmediate(h);
}

void TMBControllerFurnitureEffect::OnFurnitureSelected(TMBFurnitureBase* f) {
  ApplySelectedEffect(f);
  PlaySelectAnimation(f);
  PlaySound(f);
}

void TMBControllerFurnitureEffect::PlaySound(TMBFurnitureBase* f) {
  if (!Live(f)) return;
  // The piece's own clip wins; the common selection sound stands in when it has none.
  TMBWorldSound::Play(f->AudioClip.empty() ? AudioFurnitureSelected : f->AudioClip);
}

void TMBControllerFurnitureEffect::OnDecorationSelected(TMBFurnitureBase* f) {
  if (!Live(f)) return;
  // A clip already running is left alone, so repeated touches don't restart it.
  if (engine::Animation* a = f->AnimationRef(); a && !a->is_playing()) PlayIdleAnimation(f);
  // PlayAllEffect already plays the decoration's own sound: once is enough.
  PlayAllEffect(f);
}

std::string TMBControllerFurnitureEffect::GetSelectAnimName(TMBFurnitureBase* f) {
  if (!Live(f) || !f->property) return {};
  // Furniture other than decorations shares one clip, while a decoration's clip depends on where
  // it is mounted. Other room parts yield an empty name, which PlaySelectAnimation takes as
  // nothing to play.
  if (f->property->type != FURNITURE_TYPE_DECORATION) return furnitureSelectAnim;
  switch (f->deployment.deployType) {
    case ROOM_PARTTYPE_FLOOR:
      return decoFloorSelectAnim;
    case ROOM_PARTTYPE_CEILING:
      return decoCeilingSelectAnim;
    case ROOM_PARTTYPE_ROOF:
      return decoRoofSelectAnim;
    default:
      return {};
  }
}

void TMBControllerFurnitureEffect::PlaySelectAnimation(TMBFurnitureBase* f) {
  if (!Live(f)) return;
  engine::Animation* a = f->AnimationRef();
  const std::string name = GetSelectAnimName(f);
  // Gives way to whatever is already playing, so selecting a working piece doesn't break its loop.
  if (!a || a->is_playing() || name.empty() || !a->HasClip(name)) return;
  engine::AnimationState* s = a->GetState(name);
  // The state keeps its settings between plays, so both are set again: StopAnimation may have
  // changed the speed.
  s->set_wrap_mode(engine::WrapMode::kOnce);
  s->set_speed(1);
  a->Play(name);
}

// ---- animations ----

std::string TMBControllerFurnitureEffect::GetAnimName(TMBFurnitureBase* f, AnimType kind) {
  const char* suffix = nullptr;
  switch (kind) {
    case AnimType::Select:
      return GetSelectAnimName(f);
    case AnimType::Rotate:
      // Rotate, like Select, returns before the item table is consulted, so it doesn't depend on
      // the model's name.
      return decoRotateAnim;
    case AnimType::Idle:
      suffix = "_Idle";
      break;
    case AnimType::In:
      suffix = "_In";
      break;
    case AnimType::Loop:
      suffix = "_Loop";
      break;
    case AnimType::Out:
      suffix = "_Out";
      break;
    case AnimType::Off:
      suffix = "_Off";
      break;
    default:
      return {};
  }
  if (!Live(f) || !f->property) return {};
  const auto* row = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(f->property->id));
  if (!row || row->prefab.empty()) return {};
  // The clips are named after the model: its last path part.
  const std::string model = row->prefab.substr(row->prefab.find_last_of('/') + 1);
  // A prefab of "a/b/Lamp" with the idle suffix gives "Lamp_Idle". With no slash the search
  // returns npos, and adding 1 wraps to 0, so the whole name is kept.
  return model + suffix;
}

// Returns whether a clip was started or queued. Many pieces may lack a given clip, so false is an
// ordinary answer that StopAnimation uses to choose its next step.
bool TMBControllerFurnitureEffect::PlayClip(TMBFurnitureBase* f, AnimType kind, bool loop, bool queued) {
  if (!Live(f)) return false;
  engine::Animation* a = f->AnimationRef();
  const std::string name = GetAnimName(f, kind);
  if (!a || name.empty() || !a->HasClip(name)) return false;
  engine::AnimationState* s = a->GetState(name);
  // A forced stop can leave clip states at speed 10000; without this reset the clip would be over
  // at once.
  s->set_speed(1);
  s->set_wrap_mode(loop ? engine::WrapMode::kLoop : engine::WrapMode::kOnce);
  if (queued)
    a->PlayQueued(name);
  else
    a->Play(name);
  return true;
}

// In, Out and Off are transitions and play once; Loop is the one of these four that repeats until
// something stops it.
bool TMBControllerFurnitureEffect::PlayInAnimation(TMBFurnitureBase* f, bool queued) {
  return PlayClip(f, AnimType::In, false, queued);
}
bool TMBControllerFurnitureEffect::PlayLoopAnimation(TMBFurnitureBase* f, bool queued) {
  return PlayClip(f, AnimType::Loop, true, queued);
}
bool TMBControllerFurnitureEffect::PlayOutAnimation(TMBFurnitureBase* f, bool queued) {
  return PlayClip(f, AnimType::Out, false, queued);
}
bool TMBControllerFurnitureEffect::PlayOffAnimation(TMBFurnitureBase* f, bool queued) {
  return PlayClip(f, AnimType::Off, false, queued);
}

bool TMBControllerFurnitureEffect::PlayIdleAnimation(TMBFurnitureBase* f) {
  if (!Live(f)) return false;
  engine::Animation* a = f->AnimationRef();
  if (!a) return false;
  std::string name = GetAnimName(f, AnimType::Idle);
  // Prefers the model's own idle clip and falls back to the shared rotation; false means the piece
  // has neither.
  bool own = !name.empty() && a->HasClip(name);
  if (!own) {
    name = decoRotateAnim;
    if (!a->HasClip(name)) return false;
  }
  engine::AnimationState* s = a->GetState(name);
  s->set_wrap_mode(engine::WrapMode::kOnce);
  s->set_speed(1);
  a->Play(name);
  // The first run has already started, so counting begins at 1: a PlayCount of 3 queues two more.
  // The rotation fallback runs just once.
  if (own)
    if (auto* idle = dynamic_cast<ITMBIdleAnimation*>(f))
      for (int32_t i = 1; i < idle->PlayCount(); ++i) a->PlayQueued(name);
  return true;
}

void TMBControllerFurnitureEffect::StopAnimation(TMBFurnitureBase* f, bool forceQuit) {
  if (!Live(f)) return;
  engine::Animation* a = f->AnimationRef();
  if (!a || !a->is_playing()) return;
  if (!forceQuit) {
    // The gentle stop plays Out at once and queues Off behind it, so the piece winds down and then
    // rests in its off pose.
    if (PlayOutAnimation(f, false)) {
      PlayOffAnimation(f, true);
      return;
    }
    // With no Out clip, Off starts directly. If that is missing too, the wrap mode changes to
    // once, which lets the current pass finish instead of cutting it.
    if (!PlayOffAnimation(f, false) && a->is_playing()) a->set_wrap_mode(engine::WrapMode::kOnce);
    return;
  }
  // The forced stop skips Out and goes straight to Off; the rest is for pieces without an Off
  // clip.
  if (PlayOffAnimation(f, false) || !a->is_playing()) return;
  a->set_wrap_mode(engine::WrapMode::kOnce);
  // Speeds the states up so that the running clip reaches its end almost immediately: at 10000 a
  // one-second clip takes 0.1 ms. Names that are empty or have no state are passed over.
  for (int k = 0; k <= static_cast<int>(AnimType::Rotate); ++k) {
    const std::string name = GetAnimName(f, static_cast<AnimType>(k));
    if (engine::AnimationState* s = name.empty() ? nullptr : a->GetState(name)) s->set_speed(10000);
  }
}

// ---- effects ----

void TMBControllerFurnitureEffect::PlayAllEffect(TMBFurnitureBase* f) {
  if (!Live(f)) return;
  f->PlayEffect();
  f->PlayOnOffEffect();
  f->PlaySound();
}

void TMBControllerFurnitureEffect::PlayAllEffectLooping(TMBFurnitureBase* f, bool playAnimation) {
  if (!Live(f)) return;
  if (playAnimation) {
    // Both are queued, so In follows whatever is playing and Loop follows In. A piece without an
    // In clip goes directly to its loop.
    PlayInAnimation(f, true);
    PlayLoopAnimation(f, true);
  }
  f->PlayEffectLooping();
  f->PlayOnOffEffectLooping();
}

void TMBControllerFurnitureEffect::StopAllEffect(TMBFurnitureBase* f) {
  if (!Live(f)) return;
  f->StopOnOffEffect();
  f->StopEffect();
  // Not forced, so the piece may still play its Out and Off clips after the effects have ended.
  StopAnimation(f, false);
}

// Roof pieces reach the big effect sooner: width 2 is big on a roof but small elsewhere, where big
// starts at 3. A width of 0 or less gives an empty path, and PlaySpawnedEffect then does nothing.
std::string TMBControllerFurnitureEffect::SpawnedEffectPath(RoomPartType part, int w) {
  if (w <= 0) return {};
  if (part == ROOM_PARTTYPE_ROOF) return w == 1 ? SpawnedEffectSmall : SpawnedEffectBig;
  return w <= 2 ? SpawnedEffectSmall : SpawnedEffectBig;
}

// The ceiling has one effect whatever the width. On the floor, width 2 gives the short one and
// width 3 the long one; other parts use the short one.
std::string TMBControllerFurnitureEffect::DragEndedEffectPath(RoomPartType part, int w) {
  if (part == ROOM_PARTTYPE_CEILING) return DragEndedEffectTop;
  if (part == ROOM_PARTTYPE_FLOOR && w > 2) return DragEndedEffectLong;
  return DragEndedEffectShort;
}

void TMBControllerFurnitureEffect::PlaySpawnedEffect(TMBFurnitureBase* f) {
  if (!Live(f)) return;
  const std::string path = SpawnedEffectPath(f->deployment.deployType, Width(f));
  if (path.empty()) return;
  // The load may finish after the piece has been removed, so the callback holds a reference to
  // look up again instead of the bare pointer.
  engine::ObjectRef<engine::Component> ref(f);
  LoadEffect(
      path,
      [ref](SceneObject* o) {
        auto* fur = dynamic_cast<TMBFurnitureBase*>(ref.get());
        if (!Live(fur)) return;
        const engine::Bounds b = ColliderBounds(fur);
        // Centred on the collider in x and y, and moved by half its depth to the face on the +z
        // side.
        o->transform().set_position(engine::Vector3(b.center.x, b.center.y, b.center.z + b.extents.z));
      },
      2.0f);
}

void TMBControllerFurnitureEffect::EnableEffectParticle(TMBFurnitureBase* f) {
  if (!Live(f) || !f->boundObject) return;
  for (SceneObject* c : f->boundObject->children())
    if (c->name() == SelectedEffectName) c->SetActive(true);
}

void TMBControllerFurnitureEffect::DisableEffectParticle(TMBFurnitureBase* f) {
  if (!Live(f) || !f->boundObject) return;
  for (SceneObject* c : f->boundObject->children())
    if (c->name() == SelectedEffectName) c->SetActive(false);
}

void TMBControllerFurnitureEffect::EnableApplianceProps(TMBFurnitureBase* f) {
  // Applies to working appliances alone: props come back when deployment starts and are put away
  // again when it is done, while idle appliances are left as they are.
  if (auto* a = dynamic_cast<TMBFurnitureAppliance*>(f); a && Live(f) && a->isWorking) a->EnableProps();
}

void TMBControllerFurnitureEffect::DisableApplianceProps(TMBFurnitureBase* f) {
  if (auto* a = dynamic_cast<TMBFurnitureAppliance*>(f); a && Live(f) && a->isWorking) a->DisableProps();
}

// ---- event handlers ----

void TMBControllerFurnitureEffect::OnDeploymentStart() {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!fc) return;
  for (int k = 0; k < FURNITURE_TYPE_MAX; ++k) {
    const auto list = fc->GetFurnitures(static_cast<FurnitureType>(k));
    // Forced, because pieces should come to rest at once when editing begins rather than play out
    // their closing clips.
    for (TMBFurnitureBase* f : list) StopAnimation(f, true);
    for (TMBFurnitureBase* f : list) EnableApplianceProps(f);
    // Other kinds keep their effects running during deployment; decorations lose theirs here.
    if (k == FURNITURE_TYPE_DECORATION)
      for (TMBFurnitureBase* f : list) StopAllEffect(f);
  }
}

void TMBControllerFurnitureEffect::OnDeploymentTargetChanged(TMBFurnitureBase* previous,
                                                             TMBFurnitureBase* current, bool) {
  // The old target is cleared before the new one is marked, so if both are the same piece it ends
  // up selected.
  if (Live(previous)) RemoveSelectedEffect(previous);
  if (Live(current)) {
    ApplySelectedEffect(current);
    PlaySelectAnimation(current);
  }
}

void TMBControllerFurnitureEffect::OnDeploymentDone() {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  if (!fc) return;
  for (int k = 0; k < FURNITURE_TYPE_MAX; ++k) {
    const auto list = fc->GetFurnitures(static_cast<FurnitureType>(k));
    for (TMBFurnitureBase* f : list) {
      // Runs for each listed piece, not just the last target; on a piece that isn't selected no
      // shader changes.
      RemoveSelectedEffect(f);
      // Takes up again what the forced stop in OnDeploymentStart ended: a farm with work still in
      // its cool time gets its loop and on/off effects back, and a working appliance gets its loop
      // back with its props put away.
      if (auto* farm = dynamic_cast<TMBFurnitureFarm*>(f);
          farm && Live(f) && farm->DoesExistRewardWorkInCoolTimeSlot()) {
        PlayLoopAnimation(f, false);
        farm->PlayOnOffEffectLooping();
      } else if (IsKind(f, FURNITURE_TYPE_APPLIANCE) && f->isWorking) {
        DisableApplianceProps(f);
        PlayLoopAnimation(f, false);
      }
    }
  }
}

void TMBControllerFurnitureEffect::OnFurnitureTouched(TMBFurnitureBase* f) {
  if (house::InEditMode()) return;
  // A completed touch ends the long-touch effect right away instead of waiting for its timed
  // destruction.
  if (SceneObject* e = LongTouchEffect.get()) e->runtime().DestroyImmediate(e);
  LongTouchEffect = nullptr;
  // Only decorations react to the touch itself; the common selection look comes through
  // OnSelected.
  if (IsKind(f, FURNITURE_TYPE_DECORATION)) OnDecorationSelected(f);
}

void TMBControllerFurnitureEffect::OnSelected(TMBFurnitureBase* f) {
  if (!house::InEditMode()) OnFurnitureSelected(f);
}

void TMBControllerFurnitureEffect::OnUnSelected(TMBFurnitureBase* f) {
  // Has no edit mode check, unlike OnSelected, so a highlight is removed in either mode.
  RemoveSelectedEffect(f);
}

void TMBControllerFurnitureEffect::OnFurnitureUsed(TMBFurnitureBase* f) {
  if (IsKind(f, FURNITURE_TYPE_APPLIANCE) || IsKind(f, FURNITURE_TYPE_DESIRE))
    PlayAllEffectLooping(f, !house::InEditMode());
}

void TMBControllerFurnitureEffect::OnCatWorkingCompleted(TMBCatAI*, TMBFurnitureBase* f) {
  if (!Live(f)) return;
  // Once cleared, the appliance props helpers and OnDeploymentDone no longer treat the piece as
  // working, and its loop isn't restarted after editing.
  f->isWorking = false;
  StopAllEffect(f);
}

void TMBControllerFurnitureEffect::OnCatDragged(TMBCatAI* cat) {
  // A cat ready for its wish, carried: the furniture of the wish lights up to show where it goes.
  if (!TMBCatAI::IsLive(cat) || cat->interactionPhase < TMBCatAI::InteractionPhase::Ready) return;
  TMBFurnitureBase* f = cat->interactionFurniture.get();
  if (!Live(f)) return;
  ApplySelectedEffect(f);
  // Remembered here so that OnCatDragEnded can remove the highlight without asking the cat, whose
  // target may have changed by then.
  interactionFurniture = f;
}

void TMBControllerFurnitureEffect::OnCatDragEnded(TMBCatAI*) {
  if (TMBFurnitureBase* f = interactionFurniture.get()) RemoveSelectedEffect(f);
  interactionFurniture = nullptr;
}

void TMBControllerFurnitureEffect::OnFurnitureOnIdle(TMBFurnitureBase* f) {
  if (house::InEditMode() || !Live(f)) return;
  if (engine::Animation* a = f->AnimationRef(); a && !a->is_playing()) PlayIdleAnimation(f);
  PlayAllEffect(f);
}

void TMBControllerFurnitureEffect::OnFurnitureMoved(TMBFurnitureBase* f) {
  if (!Live(f)) return;
  TMBWorldSound::Play(AudioFurnitureMoved);
  // Read before the load, so the effect's position matches the path chosen for it even if the
  // piece has moved to another part meanwhile.
  const RoomPartType part = f->deployment.deployType;
  engine::ObjectRef<engine::Component> ref(f);
  LoadEffect(
      DragEndedEffectPath(part, Width(f)),
      [this, ref, part](SceneObject* o) {
        o->set_name(furnitureMovedEffectName);
        auto* fur = dynamic_cast<TMBFurnitureBase*>(ref.get());
        if (!Live(fur)) return;
        const engine::Bounds b = ColliderBounds(fur);
        // The effect sits on the edge that touches the room: with centre 2 and half height 0.5, a
        // ceiling piece gets 2.5 and others 1.5.
        const float y = part == ROOM_PARTTYPE_CEILING ? b.center.y + b.extents.y : b.center.y - b.extents.y;
        o->transform().set_position(engine::Vector3(b.center.x, y, b.center.z));
        EnableEffectParticle(fur);
      },
      1.0f);
}

void TMBControllerFurnitureEffect::OnFurnitureShadowCreated(TMBFurnitureBase* shadow) {
  if (!shadow) return;
  // The original shader must be back first: the red swap matches only materials carrying it, so a
  // shadow still in the selected shader would not turn red.
  RemoveSelectedEffect(shadow);
  ChangeShader(shadow, shadow->originalShader(), selectedRedShader);
  EnableEffectParticle(shadow);
}

void TMBControllerFurnitureEffect::OnFurnitureDragged(TMBFurnitureBase* f) {
  DisableEffectParticle(f);
}

void TMBControllerFurnitureEffect::OnFurnitureSpawnedCompleted(TMBFurnitureBase* f,
                                                               TMBDeployment_State state) {
  if (!Live(f)) return;
  // The state picks the feedback: FromUI gives the effect without the sound, Edit the sound
  // without the effect, and other states both. The piece ends up selected in each case.
  if (state == TMBDeployment_State::FromUI) {
    PlaySpawnedEffect(f);
  } else {
    TMBWorldSound::Play(AudioFurnitureSpawned);
    if (state != TMBDeployment_State::Edit) PlaySpawnedEffect(f);
  }
  ApplySelectedEffect(f);
}

void TMBControllerFurnitureEffect::OnInventoryStoreFurniture(TMBFurnitureBase* f) {
  if (!Live(f) || !f->property) return;
  TMBWorldSound::Play(AudioFurnitureMoveToInventory);
  // The effect and the inventory entry both need the piece and its property, so they come before
  // its removal.
  PlaySpawnedEffect(f);
  if (TMBGlobalInventory* inv = house::Inventory()) inv->AddFurniture(*f->property);
  if (controllerFurniture)
    controllerFurniture->RemoveFurniture(f);
  else
    TMBControllerFurniture::Remove(f);
}

void TMBControllerFurnitureEffect::OnFarmWorkStarted(TMBFurnitureFarm* farm) {
  if (Live(farm)) PlayAllEffectLooping(farm, true);
}

void TMBControllerFurnitureEffect::OnRewardWorkDone(TMBFurnitureBase* f) {
  auto* farm = dynamic_cast<TMBFurnitureFarm*>(f);
  // A farm has several slots, so its effects stop only when none is still in its cool time.
  if (farm && Live(f) && !farm->DoesExistRewardWorkInCoolTimeSlot()) StopAllEffect(f);
}

void TMBControllerFurnitureEffect::OnRewardFarmReply(const M_RpyRewardFarm* reply) {
  if (!reply || reply->Result() != M_RpyRewardFarm::Types::Result::RESULT_SUCCESS) return;
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  auto* farm =
      dynamic_cast<TMBFurnitureFarm*>(fc ? fc->GetFurniture(reply->Fguid(), FURNITURE_TYPE_FARM) : nullptr);
  if (!farm || !Live(farm)) return;
  // After a successful harvest the farm goes on looping if another slot is still running;
  // otherwise it answers with a single selection animation.
  if (farm->DoesExistRewardWorkInCoolTimeSlot())
    PlayAllEffectLooping(farm, true);
  else
    PlaySelectAnimation(farm);
}

void TMBControllerFurnitureEffect::OnUpgradeReply(const M_RpyUpgradeFurniture* reply) {
  if (!reply) return;
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  TMBFurnitureBase* f =
      fc ? fc->GetFurniture(reply->Guid(), static_cast<FurnitureType>(reply->FurnitureType())) : nullptr;
  // Fired before the result is examined, so listeners get it for a refused upgrade as well.
  if (router) router->evt_SkyTouched.Fire();
  if (reply->Result() != M_RpyUpgradeFurniture::Types::Result::RESULT_SUCCESS) return;
  // Plain copies are kept because the end of the delay bar may come long after the reply has been
  // handled.
  const int64_t guid = reply->Guid();
  const int32_t type = reply->FurnitureType();
  // A delay bar still running on the piece shows the result when it ends.
  if (TMBUIDelayProgress* d = Live(f) ? house::GetDelayProgress(f) : nullptr) {
    // The bar may outlast this controller, so its callback looks the controller up again and does
    // nothing if it is gone.
    engine::ObjectRef<engine::Component> self(this);
    d->onFinished = [self, guid, type] {
      if (auto* c = dynamic_cast<TMBControllerFurnitureEffect*>(self.get())) c->OnUpgradeFinished(guid, type);
    };
    return;
  }
  OnUpgradeFinished(guid, type);
}

void TMBControllerFurnitureEffect::OnUpgradeFinished(int64_t guid, int32_t type) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  // Looked up again by guid and type, since the piece may have been removed or rebuilt while the
  // delay bar ran.
  TMBFurnitureBase* f = fc ? fc->GetFurniture(guid, static_cast<FurnitureType>(type)) : nullptr;
  if (!Live(f)) return;
  TMBWorldSound::Play(AudioFurnitureUpgrade);
  // The piece travels as exactly TMBFurnitureBase*: OnPopupEventStarted asks std::any for that
  // type, and a pointer to a derived class stored here would not be recognised.
  TMBWorldPopups::AddEvent(TMBPopupEvent_Type::FurnitureUpgrade, 3.0f, {std::any(f)});
}

void TMBControllerFurnitureEffect::OnPopupEventStarted(TMBPopupEvent_Type type,
                                                       const std::vector<std::any>& data) {
  if (type != TMBPopupEvent_Type::FurnitureUpgrade || data.empty()) return;
  auto* const* f = std::any_cast<TMBFurnitureBase*>(&data[0]);
  // The event may start some time after it was added, so the pointer is tested again before the
  // show begins.
  if (!f || !Live(*f)) return;
  StartRoutine("UpgradeShow", PlayUpgradeEffect(*f));
}

// Runs the show in order: wobble and particles together for 1.5 seconds, then the white flash for
// 1 second, then the clean-up. The steps are routines of their own, so the waits here must match
// their lengths.
engine::Routine TMBControllerFurnitureEffect::PlayUpgradeEffect(TMBFurnitureBase* f) {
  StartRoutine("UpgradeWobble", PlayUpgradeEffectStep01(f));
  PlayUpgradeEffectStep02(f);
  co_await engine::WaitSeconds{1.5f};
  StartRoutine("UpgradeFlash", PlayUpgradeEffectStep03(f));
  co_await engine::WaitSeconds{1.0f};
  // The piece may have gone during the waits; the popup below is closed all the same, so it
  // doesn't stay open for a missing piece.
  if (Live(f)) {
    if (auto* farm = dynamic_cast<TMBFurnitureFarm*>(f)) {
      // The reward hub draws the farm's icon again from its slots.
      if (farm->DoesExistRewardWorkDoneSlot())
        farm->ManualCheckSlotWorkDone();
      else if (router)
        router->evt_FarmInAvailable.Fire(farm);
    }
    // Released only now, after the wobble and the flash have had their time.
    f->isDonTouchMe = false;
  }
  if (router) router->evt_PopupEventClose.Fire(TMBPopupEvent_Type::FurnitureUpgrade);
}

engine::Routine TMBControllerFurnitureEffect::PlayUpgradeEffectStep01(TMBFurnitureBase* f) {
  if (!Live(f)) co_return;
  const int w = Width(f);
  // Wide pieces swing less in proportion: widths 1 to 3 scale between 0.98 and 1.02, others
  // between 0.988 and 1.012.
  const float amplitude = w >= 1 && w <= 3 ? 0.02f : 0.012f;
  // The wobble swings around the piece's own scale and puts it back at the end, so it never drifts.
  const engine::Vector3 base = f->transform().local_scale();
  float total = 0;
  while (total < 1.5f) {
    if (!Live(f)) co_return;
    // A factor of 50 on the time in seconds gives about eight swings a second. Fixed time is used
    // to match the fixed-step wait and the way the total is counted.
    const float k = 1 + amplitude * std::sin(50 * engine::Time::Current().fixed_time());
    f->transform().set_local_scale(base * k);
    co_await engine::WaitFixedStep{};
    total += engine::Time::Current().fixed_delta_time();
  }
  if (Live(f)) f->transform().set_local_scale(base);
}

void TMBControllerFurnitureEffect::PlayUpgradeEffectStep02(TMBFurnitureBase* f) {
  if (!Live(f)) return;
  const int w = Width(f);
  // Widths 4 to 6 take the larger-numbered effect; everything else, including 7 and above, takes
  // the other.
  const std::string path = w >= 4 && w <= 6 ? UpgradeEffect04 : UpgradeEffect0203;
  // Copied by value, so the loaded effect can be placed without asking the piece again.
  const engine::Vector3 at = f->transform().position();
  LoadEffect(
      path,
      [at](SceneObject* o) {
        o->set_name("UpgradeEffect");
        o->transform().set_position(at);
      },
      3.0f);
}

engine::Routine TMBControllerFurnitureEffect::PlayUpgradeEffectStep03(TMBFurnitureBase* f) {
  if (!Live(f)) co_return;
  // Announced as the flash begins, before the shaders change, so listeners see the piece still
  // with its usual materials.
  if (router) router->evt_FurnitureUpgradeCompleted.Fire(f);
  if (!ChangeShader(f, f->originalShader(), whiteShader)) co_return;
  float elapsed = 0;
  while (elapsed < 1.0f) {
    if (!Live(f)) co_return;
    // Only materials that turned white are faded. The added white falls in a straight line with
    // time: 1 at the start, 0.75 after a quarter of a second, near 0 at the end.
    for (engine::Renderer* r : f->RendererRef())
      for (const auto& m : r->materials())
        if (m && m->shader() == whiteShader) m->SetFloat("_Add", 1 - elapsed);
    elapsed += engine::Time::Current().delta_time();
    co_await engine::WaitNextFrame{};
  }
  // Puts back the shader that the flash replaced; materials that were not white are untouched.
  if (Live(f)) ChangeShader(f, whiteShader, f->originalShader());
}

void TMBControllerFurnitureEffect::OnBeginLongTouched(TMBFurnitureBase* f) {
  // Long touch works only in the player's own house and outside edit mode.
  if (!house::IsMyScene() || house::InEditMode() || !Live(f)) return;
  const RoomPartType part = f->deployment.deployType;
  engine::ObjectRef<engine::Component> ref(f);
  engine::ObjectRef<engine::Component> self(this);
  TMBGlobalFactory::CreateFXPrefab2(LongTouchEffectPath, [self, ref, part](SceneObject* o) {
    if (!o) return;
    auto* c = dynamic_cast<TMBControllerFurnitureEffect*>(self.get());
    auto* fur = dynamic_cast<TMBFurnitureBase*>(ref.get());
    // Kept so that a touch or a cancel can remove the effect before its time is up.
    if (c) c->LongTouchEffect = o;
    if (Live(fur)) {
      engine::Bounds b = ColliderBounds(fur);
      // Ceiling pieces get the effect 0.2 lower than their centre; the z offset of 10 applies to
      // all parts.
      o->transform().set_position(engine::Vector3(
          b.center.x, b.center.y - (part == ROOM_PARTTYPE_CEILING ? 0.2f : 0), b.center.z + 10));
    }
    // An upper limit of five seconds, for a long touch that ends without a cancel or touch event
    // reaching this controller.
    o->runtime().Destroy(o, 5.0f);
    TMBWorldSound::Play(AudioFurnitureBeginLongTouch);
  });
}

void TMBControllerFurnitureEffect::OnCancelLongTouched(TMBFurnitureBase*) {
  if (house::InEditMode()) return;
  // The effect may already have expired, in which case the reference yields null and just the
  // sound is left to stop.
  if (SceneObject* e = LongTouchEffect.get()) e->runtime().DestroyImmediate(e);
  LongTouchEffect = nullptr;
  TMBWorldSound::Stop(AudioFurnitureBeginLongTouch);
}

void TMBControllerFurnitureEffect::TouchBeautyShopForEffect() {
  // A mesh assigned to this controller takes precedence; otherwise the one held by the tree
  // builder is used.
  if (!house::InEditMode())
    PlayTouchAnimationOfStaticFurniture(BeautyShopMesh ? BeautyShopMesh.get()
                                                       : TMBTreeBuilder::beautyShopRef.get());
}
void TMBControllerFurnitureEffect::TouchInteriorShopForEffect() {
  if (!house::InEditMode())
    PlayTouchAnimationOfStaticFurniture(InteriorShopMesh ? InteriorShopMesh.get()
                                                         : TMBTreeBuilder::interiorShopRef.get());
}
void TMBControllerFurnitureEffect::TouchWorkShopForEffect() {
  // The workshop has no such fallback: with no mesh assigned, the touch shows nothing.
  if (!house::InEditMode()) PlayTouchAnimationOfStaticFurniture(WorkShopMesh.get());
}

void TMBControllerFurnitureEffect::PlayTouchAnimationOfStaticFurniture(SceneObject* o) {
  if (!o) return;
  // The animation is looked for on the object itself, so it must sit on the mesh object handed in,
  // and a shop without one simply doesn't move.
  if (auto* a = o->GetComponent<engine::Animation>()) a->Play(furnitureSelectAnim);
}

}  // namespace tmb
