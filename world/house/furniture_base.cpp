/*
 * Gives a scene object its life as furniture: ties it to its record, finds the named parts of its
 * model, and runs its sound, effects and on/off lights. Initialize comes first, once the record is
 * set, because it fills the deployment's links and collects the effects before hiding them. Most
 * part lookups are remembered, so later calls reuse the first result. Timed effects and lights run
 * as routines that compare a system clock with an end time. During a placement the deployment can
 * hold a stripped copy of the piece as a shadow, which goes when the placement or the piece ends.
 */
#include "world/house/furniture_base.h"

#include <cstdio>
#include <unordered_set>

#include "core/date_time.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "engine/media/animation.h"
#include "engine/media/particles.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "world/base/tables.h"
#include "world/base/world_services.h"
#include "world/house/furniture_input.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

using engine::SceneObject;

namespace {

// Furniture in memory now; a pointer an event carries is checked here before it is read.
std::unordered_set<const TMBFurnitureBase*>& LiveFurniture() {
  // Built on first use, so a piece can register however early it is constructed. The addresses are
  // compared, not followed.
  static std::unordered_set<const TMBFurnitureBase*> s;
  return s;
}

double Clock() {
  return TMBClock::GetSystemTime();
}

}  // namespace

// ---- deployment ----

void TMBFurnitureDeployment::FitToBound(const engine::Bounds& b) {
  if (!owner) return;
  // The object's origin serves as its bottom centre: bounds centred at y 2 with a half height of
  // 0.5 put it at y 1.5.
  owner->transform().set_position(engine::Vector3(b.center.x, b.center.y - b.extents.y, b.center.z));
}

void TMBFurnitureDeployment::FitShadowToBound(const engine::Bounds& b) {
  if (SceneObject* s = shadow.get())
    s->transform().set_position(engine::Vector3(b.center.x, b.center.y - b.extents.y, b.center.z));
}

void TMBFurnitureDeployment::FitToShadow() {
  if (owner && shadow) owner->transform().set_position(shadow->transform().position());
}

engine::Bounds TMBFurnitureDeployment::deployBounds() const {
  engine::Bounds b;
  if (const auto* c = dynamic_cast<const engine::BoxCollider*>(colliderRef.get())) b = c->bounds();
  // A size of 4 gives a box 2 units wide (x extent 1), or 3 units wide (x extent 1.5) on a roof.
  const float width = size.x * (deployType == ROOM_PARTTYPE_ROOF ? 0.75f : 0.5f);
  // The huge z extent keeps depth from deciding whether the box meets a tile.
  b.extents = engine::Vector3(width / 2, b.extents.y, 1e30f);
  return b;
}

void TMBFurnitureDeployment::CreateShadow() {
  // A second call changes nothing until DestroyShadow has cleared the first shadow.
  if (shadow || !owner) return;
  engine::Runtime& rt = owner->runtime();
  SceneObject* copy = rt.Instantiate(*owner);
  if (!copy) return;
  auto* f = copy->GetComponent<TMBFurnitureBase>();
  // An appliance copy goes through Initialize, which hides its effects and resets its lights,
  // before its props are shown.
  if (f && f->property && f->property->type == FURNITURE_TYPE_APPLIANCE) {
    f->Initialize();
    f->SetPropsActive(true);
  }
  if (auto* a = copy->GetComponent<engine::Animation>()) rt.DestroyImmediate(a);
  // Listeners receive the copy's furniture component, so this must come before that component is
  // destroyed below.
  if (f)
    if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
      if (TMBGlobalEventRouter* r = b->router()) r->evt_FurnitureShadowCreated.Fire(f);
  for (auto* h : copy->GetComponentsInChildren<TMBFurnitureInputHandler>(true)) rt.DestroyImmediate(h);
  if (f) rt.DestroyImmediate(f);
  copy->set_name(owner->name() + "_Shadow");
  copy->transform().set_position(owner->transform().position());
  // The shadow starts hidden; ActivateShadow shows it.
  copy->SetActive(false);
  shadow = copy;
}

void TMBFurnitureDeployment::ActivateShadow(bool active) {
  if (SceneObject* s = shadow.get())
    if (s->active_self() != active) s->SetActive(active);
}

void TMBFurnitureDeployment::DestroyShadow() {
  if (SceneObject* s = shadow.get()) s->Destroy();
  shadow = nullptr;
}

void TMBFurnitureDeployment::DeploymentDone() {
  isMovable = false;
  // A room that has gone, or one without a record, counts as no room.
  const TMBTreeRoom* room = attachedRoom.get();
  if (property) {
    if (room && room->property)
      property->map.ReGenerate(room->property->floorNum, sIndex);
    else
      property->map.MoveToInven();
  }
  DestroyShadow();
  done = true;
}

// ---- furniture ----

TMBFurnitureBase::TMBFurnitureBase() {
  LiveFurniture().insert(this);
}

// Members not named here start from their defaults. That matters for the cached parts and their
// tried flags, because the original's pointers would lead to the original's model. The owner
// copied with the deployment still names the original until Awake or Initialize replaces it.
TMBFurnitureBase::TMBFurnitureBase(const TMBFurnitureBase& o)
    : engine::ComponentOf<TMBFurnitureBase>(o),
      property(o.property),
      deployment(o.deployment),
      boundObject(o.boundObject),
      isWorking(false),
      isDonTouchMe(false),
      AudioClip(o.AudioClip) {
  // A copy finds its own parts again.
  deployment.shadow = nullptr;
  LiveFurniture().insert(this);
}

TMBFurnitureBase::~TMBFurnitureBase() {
  LiveFurniture().erase(this);
}

bool TMBFurnitureBase::IsLive(const TMBFurnitureBase* f) {
  // InMemory has to come first: it looks up the address alone, so alive() is not called on a freed
  // piece.
  return InMemory(f) && f->alive();
}

bool TMBFurnitureBase::InMemory(const TMBFurnitureBase* f) {
  return f && LiveFurniture().count(f) != 0;
}

void TMBFurnitureBase::OnDestroy() {
  // The shadow is a scene object of its own, so it has to be destroyed explicitly.
  deployment.DestroyShadow();
  // Lists that hold the piece let it go with it, whatever took it away (a scene change included).
  if (TMBGlobalEventRouter* router = ExistingRouter()) router->evt_FurnitureDestroyed.Fire(this);
}

SceneObject* TMBFurnitureBase::meshObject() {
  // Without a "Mesh" child the piece's own object is used. The search is repeated if the object
  // found earlier has gone.
  if (!meshTried_ || !meshObject_) {
    meshTried_ = true;
    SceneObject* m = object().FindChild("Mesh");
    meshObject_ = m ? m : object_ptr();
  }
  return meshObject_.get();
}

SceneObject* TMBFurnitureBase::EffectRoot() {
  // A missing "Active" child is remembered as well, so a piece without effects is searched just
  // once.
  if (!effectRootTried_) {
    effectRootTried_ = true;
    effectRoot_ = object().FindChild("Active");
  }
  return effectRoot_.get();
}

engine::BoxCollider* TMBFurnitureBase::deployCollider() {
  SceneObject* b = boundObject.get();
  // Without a "Bound" child the piece's own object carries the collider, which is added below if
  // it is missing.
  if (!b) {
    SceneObject* found = object().FindChild("Bound");
    boundObject = found ? found : object_ptr();
    b = boundObject.get();
  }
  auto* c = b->GetComponent<engine::BoxCollider>();
  return c ? c : b->AddComponent<engine::BoxCollider>();
}

TMBFurnitureInputHandler* TMBFurnitureBase::inputHandler() {
  // Called for its side effect: it fills boundObject, which the next line reads. The handler
  // therefore sits on the same object as the collider.
  deployCollider();
  SceneObject* b = boundObject.get();
  auto* h = b->GetComponent<TMBFurnitureInputHandler>();
  return h ? h : b->AddComponent<TMBFurnitureInputHandler>();
}

const std::vector<engine::Renderer*>& TMBFurnitureBase::RendererRef() {
  if (!renderersTried_) {
    renderersTried_ = true;
    renderers_ = object().GetComponentsInChildren<engine::Renderer>(true);
  }
  return renderers_;
}

std::shared_ptr<engine::Shader> TMBFurnitureBase::originalShader() {
  if (!originalShader_) originalShader_ = engine::Shader::Find("Unlit/Texture");
  return originalShader_;
}

engine::Animation* TMBFurnitureBase::AnimationRef() {
  if (!animationGetterTry_) {
    animationGetterTry_ = true;
    animation_ = GetComponent<engine::Animation>();
  }
  return animation_;
}

const std::vector<engine::ObjectRef<SceneObject>>& TMBFurnitureBase::EffectsRef() {
  if (!effectsGetterTry_) {
    effectsGetterTry_ = true;
    if (SceneObject* root = EffectRoot()) {
      // Every object below "Active" that is active at the first look is one effect.
      std::vector<SceneObject*> stack(root->children().begin(), root->children().end());
      // An inactive object drops out with everything below it: if A (child A1) is active and B
      // (child B1) is not, the list holds A and A1. The list must be taken before Initialize hides
      // the effects, or it would stay empty for good.
      while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->active_self()) continue;
        effects_.emplace_back(o);
        for (SceneObject* c : o->children()) stack.push_back(c);
      }
    }
  }
  return effects_;
}

namespace {
// Follows the mesh to "OnOff" and then to the named child. A missing step gives null, which the
// two getters below also remember.
engine::Renderer* OnOffRenderer(SceneObject* mesh, const char* which) {
  SceneObject* onOff = mesh ? mesh->FindChild("OnOff") : nullptr;
  SceneObject* o = onOff ? onOff->FindChild(which) : nullptr;
  engine::Renderer* r = o ? o->GetComponent<engine::Renderer>() : nullptr;
  if (r) {
    // The materials get their shader again by name, as a freshly loaded model needs.
    for (const auto& m : r->materials())
      if (m && m->shader())
        if (auto s = engine::Shader::Find(m->shader()->shader_name())) m->set_shader(s);
  }
  return r;
}
}  // namespace

engine::Renderer* TMBFurnitureBase::EffectOn() {
  if (!effectOnGetterTry_) {
    effectOnGetterTry_ = true;
    effectOn_ = OnOffRenderer(meshObject(), "On");
  }
  return effectOn_;
}

engine::Renderer* TMBFurnitureBase::EffectOff() {
  if (!effectOffGetterTry_) {
    effectOffGetterTry_ = true;
    effectOff_ = OnOffRenderer(meshObject(), "Off");
  }
  return effectOff_;
}

const std::vector<engine::ObjectRef<SceneObject>>& TMBFurnitureBase::MeshProps() {
  if (!meshPropsGetterTry_) {
    meshPropsGetterTry_ = true;
    SceneObject* mesh = meshObject();
    // Numbering starts at Props00 and ends at the first gap: Props00, Props01 and Props03 give two
    // props.
    for (int n = 0; mesh; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "Props%02d", n);
      SceneObject* p = mesh->FindChild(name);
      if (!p) break;
      meshProps_.emplace_back(p);
    }
  }
  return meshProps_;
}

void TMBFurnitureBase::SetPropsActive(bool active) {
  for (const auto& p : MeshProps())
    if (SceneObject* o = p.get()) o->SetActive(active);
}

void TMBFurnitureBase::Initialize() {
  meshObject();
  if (property) deployment.deployType = property->deployType;
  deployment.colliderRef = deployCollider();
  deployment.inputHandlerRef = inputHandler();
  deployment.owner = object_ptr();
  deployment.property = property;
  originalShader();
  if (engine::Animation* a = AnimationRef()) a->Stop();
  if (property) {
    // Three kinds of row carry a clip name: "bell" makes AudioClip "Sounds/sfx/bell". Another kind
    // of row, or an empty name, leaves AudioClip as it was.
    const TMBItemMetaDataBase* row = world::Items().GetData(property->id);
    std::string sound;
    if (const auto* a = dynamic_cast<const TMBApplianceMetaData*>(row))
      sound = a->audioclip;
    else if (const auto* f = dynamic_cast<const TMBFarmMetaData*>(row))
      sound = f->audioclip;
    else if (const auto* d = dynamic_cast<const TMBDecorationMetaData*>(row))
      sound = d->audioclip;
    if (!sound.empty()) AudioClip = "Sounds/sfx/" + sound;
  }
  if (EffectRoot()) {
    if (EffectsRef().empty()) return;
    for (const auto& e : EffectsRef())
      if (SceneObject* o = e.get()) {
        // A negative number means there is no "Effect" layer, and the object then keeps its own.
        if (const int layer = engine::LayerMask::NameToLayer("Effect"); layer >= 0) o->set_layer(layer);
        o->SetActive(false);
      }
  }
  // Both light objects are made active here because the routines below switch only their
  // renderers. The piece starts with Off showing.
  if (engine::Renderer* on = EffectOn()) {
    on->object().SetActive(true);
    on->set_enabled(false);
  }
  if (engine::Renderer* off = EffectOff()) {
    off->object().SetActive(true);
    off->set_enabled(true);
  }
}

void TMBFurnitureBase::PlaySound() {
  TMBWorldSound::Play(AudioClip);
}

void TMBFurnitureBase::PlaySoundLooping() {
  TMBWorldSound::PlayLooping(AudioClip);
}

void TMBFurnitureBase::StopSound() {
  TMBWorldSound::Stop(AudioClip);
}

void TMBFurnitureBase::PlayEffect() {
  if (EffectsRef().empty()) return;
  for (const auto& e : EffectsRef()) {
    SceneObject* o = e.get();
    if (!o) continue;
    o->SetActive(true);
    // A system that is already playing runs on, so repeated calls do not restart it.
    if (auto* ps = o->GetComponent<engine::ParticleSystem>(); ps && !ps->is_playing()) {
      ps->set_loop(false);
      ps->Play(true);
    }
  }
  // This overload schedules the stop and returns at once. Effects without particles stay visible
  // until then too.
  StopEffect(5.0f);
}

// No stop is scheduled here; the effect runs until StopEffect is called or an earlier scheduled
// stop comes due.
void TMBFurnitureBase::PlayEffectLooping() {
  for (const auto& e : EffectsRef()) {
    SceneObject* o = e.get();
    if (!o) continue;
    o->SetActive(true);
    if (auto* ps = o->GetComponent<engine::ParticleSystem>()) {
      ps->set_loop(true);
      ps->Play(true);
    }
  }
}

void TMBFurnitureBase::StopEffect() {
  // A derived kind can refuse through DonStopEffect. It is asked when the stop is carried out, so
  // it also holds back a scheduled one.
  if (DonStopEffect() || EffectsRef().empty()) return;
  for (const auto& e : EffectsRef()) {
    SceneObject* o = e.get();
    if (!o) continue;
    if (auto* ps = o->GetComponent<engine::ParticleSystem>()) {
      // An object with particles stays active and is told to stop; one without has nothing to stop
      // and is hidden instead.
      ps->set_loop(false);
      ps->Stop(true);
    } else {
      o->SetActive(false);
    }
  }
}

void TMBFurnitureBase::StopEffect(float duration) {
  if (alive() && object().active_in_hierarchy()) StartRoutine("StopEffect", StopEffectLater(duration));
}

engine::Routine TMBFurnitureBase::StopEffectLater(float duration) {
  const double end = Clock() + duration;
  for (;;) {
    // The clock is read about once a second, so the stop falls on the first check at or after the
    // end: 2.5 seconds become about 3.
    co_await engine::WaitSeconds{1.0f};
    if (Clock() >= end) {
      StopEffect();
      co_return;
    }
  }
}

void TMBFurnitureBase::StartOnOff(bool looping, float duration) {
  if (!alive() || !object().active_in_hierarchy() || !EffectOn()) return;
  // With both renderers the two alternate; with On alone it is simply lit.
  if (EffectOff())
    StartRoutine("OnOff", Blink(duration, looping));
  else
    StartRoutine("OnOff", Light(duration, looping));
}

void TMBFurnitureBase::PlayOnOffEffect() {
  StartOnOff(false, 5.0f);
}

void TMBFurnitureBase::PlayOnOffEffectLooping() {
  // A looping run ignores the duration, so the zero has no effect.
  StartOnOff(true, 0);
}

void TMBFurnitureBase::StopOnOffEffect() {
  // This just raises a flag. Blink notices it after its current half-second wait, Light after its
  // 0.1-second one.
  onOffForceQuit_ = true;
}

engine::Routine TMBFurnitureBase::Blink(float duration, bool looping) {
  // Drops a request made while no routine was running, which would otherwise end this run after
  // its first wait.
  onOffForceQuit_ = false;
  const double end = Clock() + duration;
  bool phase = true;
  for (;;) {
    engine::Renderer* on = EffectOn();
    engine::Renderer* off = EffectOff();
    // Edit mode shows a steady Off, while the phase keeps flipping so that blinking resumes when
    // editing ends.
    if (house::InEditMode()) {
      if (on) on->set_enabled(false);
      if (off) off->set_enabled(true);
    } else {
      if (on) on->set_enabled(phase);
      if (off) off->set_enabled(!phase);
    }
    phase = !phase;
    co_await engine::WaitSeconds{0.5f};
    // Tested after the wait, so even a zero duration shows one phase.
    if ((!looping && Clock() >= end) || onOffForceQuit_) {
      if (EffectOn()) EffectOn()->set_enabled(false);
      if (EffectOff()) EffectOff()->set_enabled(true);
      onOffForceQuit_ = false;
      co_return;
    }
  }
}

engine::Routine TMBFurnitureBase::Light(float duration, bool looping) {
  onOffForceQuit_ = false;
  if (EffectOn()) EffectOn()->set_enabled(true);
  const double end = Clock() + duration;
  for (;;) {
    if (engine::Renderer* on = EffectOn()) {
      // A looping light is set afresh on each pass and so returns after edit mode. A timed one is
      // lit once, above the loop, so edit mode puts it out for the rest of its run.
      if (looping)
        on->set_enabled(!house::InEditMode());
      else if (house::InEditMode())
        on->set_enabled(false);
    }
    co_await engine::WaitSeconds{0.1f};
    if ((!looping && Clock() >= end) || onOffForceQuit_) {
      if (EffectOn()) EffectOn()->set_enabled(false);
      onOffForceQuit_ = false;
      co_return;
    }
  }
}

}  // namespace tmb
