/*
 * Dims the scene around highlighted objects, recycles objects, finds fixed buildings by type,
 * moves scenery and attaches loaded assets. The dark plane adds highlight components that lift
 * their objects; both sides skip a highlight already marked destroyed, because it can still be
 * found on its object for a while. Scene objects are held through handles that are tested before
 * use, as they may vanish at any moment. Asset callbacks follow the same habit, since they may
 * arrive during Awake or long after it.
 */
#include "world/base/utility_objects.h"

#include <algorithm>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/log.h"
#include "engine/media/animation.h"
#include "engine/media/rendering.h"
#include "engine/runtime.h"
#include "world/base/touch.h"

namespace tmb {

// ---- dark plane ----

void TMBDarkPlane::OnDestroy() {
  // A plane that woke later has taken the slot, and the end of an older one must not empty it.
  if (_instance.get() == this) _instance = nullptr;
}

bool TMBDarkPlane::IsEnabled() const {
  const engine::SceneObject* t = target.get();
  return t && t->active_self();
}

void TMBDarkPlane::Enable() {
  // Drawing is switched back on first; a plane left transparent would otherwise become active yet
  // stay unseen.
  SetTransparent(false);
  if (engine::SceneObject* t = target.get()) t->SetActive(true);
}

void TMBDarkPlane::Disable() {
  if (engine::SceneObject* t = target.get()) t->SetActive(false);
}

// Touches the renderer alone. The target stays active, so IsEnabled and Occludes still treat a
// transparent plane as up, while LightingFor returns white.
void TMBDarkPlane::SetTransparent(bool transparent) {
  engine::SceneObject* t = target.get();
  if (!t) return;
  if (auto* r = t->GetComponent<engine::MeshRenderer>()) r->set_enabled(!transparent);
}

void TMBDarkPlane::Highlight(engine::SceneObject* object, bool on) {
  if (!object) return;
  // A highlight marked destroyed is on its way out; it does not count as the object's highlight.
  TMBDarkPlaneHighlight* live = nullptr;
  for (auto* h : object->GetComponents<TMBDarkPlaneHighlight>())
    if (!h->Destroyed()) live = h;
  if (on) {
    // One live highlight per object: a second would take the lifted position for its origin and
    // lift again.
    if (live) return;
    _highlighted.emplace_back(object->AddComponent<TMBDarkPlaneHighlight>());
    return;
  }
  if (!live) return;
  // Handles whose highlight is already gone are swept out along with this one.
  std::erase_if(_highlighted, [live](const auto& r) { return !r || r.get() == live; });
  live->Destroy();
}

void TMBDarkPlane::BackgroundAll() {
  // The handles are moved out first, so the loop walks a list that the plane's other methods
  // cannot change. The clear makes the member surely empty after the move.
  auto list = std::move(_highlighted);
  _highlighted.clear();
  for (auto& h : list)
    if (TMBDarkPlaneHighlight* p = h.get()) p->Destroy();
}

size_t TMBDarkPlane::HighlightCount() const {
  return static_cast<size_t>(std::count_if(_highlighted.begin(), _highlighted.end(),
                                           [](const auto& r) { return r && !r->Destroyed(); }));
}

bool TMBDarkPlane::Occludes(const engine::SceneObject* object) const {
  if (!IsEnabled()) return false;
  // A step lifts the controls it lets the player use to the tutorial's input layer, drawn above the
  // plane.
  static const int lifted = engine::LayerMask::NameToLayer("UITutorial");
  if (object && object->layer() == lifted) return false;
  // A highlight on any ancestor lights the whole branch below it. A null object skips the walk and
  // counts as covered.
  for (const engine::SceneObject* o = object; o; o = o->parent())
    for (auto* h : o->GetComponents<TMBDarkPlaneHighlight>())
      if (!h->Destroyed()) return false;
  return true;
}

// Gives the tint that makes a subject look as if seen through the plane; white means no dimming.
// Unlike IsEnabled, it asks for the target to be active with its parents and for its renderer to
// be on.
engine::Color TMBDarkPlane::LightingFor(const engine::SceneObject* subject) const {
  const engine::Color white = engine::Color::white();
  const engine::SceneObject* t = target.get();
  if (!t || !t->active_in_hierarchy()) return white;
  auto* r = t->GetComponent<engine::MeshRenderer>();
  if (!r || !r->enabled()) return white;
  for (const engine::SceneObject* o = subject; o; o = o->parent())
    for (auto* h : o->GetComponents<TMBDarkPlaneHighlight>())
      if (!h->Destroyed()) return white;
  auto m = r->shared_material();
  if (!m || !m->HasProperty("_Color")) return white;
  const engine::Color c = m->GetColor("_Color");
  // A black plane with alpha 0.6 gives 1 + (0 - 1) * 0.6 = 0.4 per channel. Alpha then goes back
  // to 1, so the subject darkens without turning see-through.
  engine::Color out = engine::Color::Lerp(white, c, std::clamp(c.a, 0.0f, 1.0f));
  out.a = 1;
  return out;
}

// ---- highlight ----

void TMBDarkPlaneHighlight::Awake() {
  engine::Transform& tr = object().transform();
  originPosition = tr.local_position();
  // A highlight dropped and lit again in one frame finds the object still lifted by the one on its way
  // out: it settles back to that one's origin, or the lifts would add up.
  for (const TMBDarkPlaneHighlight* h : object().GetComponents<TMBDarkPlaneHighlight>())
    if (h != this && h->Destroyed()) originPosition = h->originPosition;
  engine::Vector3 v = relativePosition;
  const engine::SceneObject* parent = object().parent();
  // The dot of two unit rotations is the cosine of half the angle between them: no turn gives 1
  // and skips this, a 90 degree turn gives about 0.707 and enters.
  if (parent &&
      engine::Quaternion::Dot(parent->transform().rotation(), engine::Quaternion::identity()) <= 0.999999f) {
    // Lift along world axes: undo the parent's turn, and pin all three axes so the lift holds.
    v = engine::Quaternion::Inverse(parent->transform().rotation()) * relativePosition;
    // Under a parent turned 90 degrees about y, the lift of 34 along world z falls on local x,
    // which the default z mask would drop.
    maskX = maskY = maskZ = true;
  }
  initPosition = originPosition + v;
  ApplyMasked(initPosition);
}

void TMBDarkPlaneHighlight::ApplyMasked(engine::Vector3 to) {
  engine::Transform& tr = object().transform();
  engine::Vector3 p = tr.local_position();
  // Unmasked axes keep their current value, so other code can still move the object along them.
  if (maskX) p.x = to.x;
  if (maskY) p.y = to.y;
  if (maskZ) p.z = to.z;
  tr.set_local_position(p);
}

void TMBDarkPlaneHighlight::LateUpdate() {
  // Repeated late in the frame, so that a position written by an earlier update does not undo the
  // lift. Once marked destroyed it stops, leaving the position to a successor.
  if (!_destroyed) ApplyMasked(initPosition);
}

void TMBDarkPlaneHighlight::OnDestroy() {
  // A highlight lit again after this one keeps the lift, and settles the object back in its turn.
  for (const TMBDarkPlaneHighlight* h : object().GetComponents<TMBDarkPlaneHighlight>())
    if (h != this && !h->Destroyed()) return;
  // Puts back the masked axes alone; under the default mask, movement in x and y made meanwhile
  // stays.
  ApplyMasked(originPosition);
}

void TMBDarkPlaneHighlight::Destroy() {
  if (_destroyed) return;
  // Marked before the runtime is asked, so that Highlight, Occludes and a new highlight's Awake
  // disregard it from this moment.
  _destroyed = true;
  runtime().Destroy(this);
}

// ---- pool ----

TMBObjectPool::TMBObjectPool() {
  AnswerMessage("OnObjectCreateCompleted", &TMBObjectPool::OnObjectCreateCompleted);
}

void TMBObjectPool::Pool(engine::SceneObject* o) {
  // The pool itself or one of its holders would take the pool down with it.
  if (!o || object().IsChildOf(*o)) return;
  o->SetParent(object_ptr(), false);
  o->SetActive(false);
  // Removing an earlier entry keeps an object pooled twice from being listed twice and handed to
  // two clients.
  std::erase_if(_pooledObjects, [o](const auto& r) { return !r || r.get() == o; });
  _pooledObjects.emplace_back(o);
}

void TMBObjectPool::OnObjectCreateCompleted() {
  // The current children become the templates to copy. Pool also parents objects here, so anything
  // pooled before this call would be listed as a template too.
  _srcObjects.clear();
  for (engine::SceneObject* c : object().children()) _srcObjects.emplace_back(c);
}

// Prefers a pooled object that passes the test and copies a template only when none does. Null
// means that neither list had a match or that the copy failed.
engine::SceneObject* TMBObjectPool::Take(const std::function<bool(engine::SceneObject&)>& has) {
  for (auto it = _pooledObjects.begin(); it != _pooledObjects.end(); ++it) {
    engine::SceneObject* o = it->get();
    if (!o || !has(*o)) continue;
    // The erase invalidates the iterator, which is fine only because the function returns without
    // another step. The object stays a child of the pool until the caller moves it.
    _pooledObjects.erase(it);
    o->SetActive(true);
    return o;
  }
  for (auto& src : _srcObjects) {
    engine::SceneObject* s = src.get();
    if (!s || !has(*s)) continue;
    engine::SceneObject* copy = runtime().Instantiate(*s);
    if (copy) copy->SetActive(true);
    return copy;
  }
  return nullptr;
}

// ---- fixed buildings ----

void TMBStaticObject::Awake() {
  const auto i = static_cast<size_t>(type);
  // The last one to wake holds the slot of its type. A negative type turns into a huge index in
  // the cast and fails the bound as well.
  if (i < _instances.size()) _instances[i] = this;
}

TMBStaticObject* TMBStaticObject::Get(Types type) {
  const auto i = static_cast<size_t>(type);
  return i < _instances.size() ? _instances[i].get() : nullptr;
}

// ---- sky ----

TMBSky::TMBSky() {
  AnswerMessage("TouchSky", &TMBSky::TouchSky);
}

void TMBSky::Start() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
  if (TMBTouch* touch = GetComponent<TMBTouch>()) {
    // Either Start may run first, as the touch falls back to this same object; a
    // listenerObjectName set on the touch could still redirect it.
    touch->listener = object_ptr();
    touch->touchMeHandler = "TouchSky";
  }
}

void TMBSky::TouchSky() {
  if (_router) _router->evt_SkyTouched.Fire();
}

// ---- clouds ----

void TMBBackgroundCloud::Start() {
  if (!clouds.empty()) return;
  for (engine::SceneObject* c : object().children()) clouds.emplace_back(c);
}

void TMBBackgroundCloud::Update() {
  const float dt = runtime().time().delta_time();
  // The shorter list sets the end: with five velocities, a sixth cloud stands still.
  for (size_t i = 0; i < clouds.size() && i < velocities.size(); ++i) {
    engine::SceneObject* c = clouds[i].get();
    if (!c) continue;
    engine::Vector3 p = c->transform().local_position();
    p.x += velocities[i] * dt;
    // Any overshoot is dropped. At 0.7 units a second, the 40 units from -20 to 20 take about 57
    // seconds.
    if (p.x > endPosition_X) p.x = startPosition_X;
    c->transform().set_local_position(p);
  }
}

// ---- event decoration ----

void TMBEventBgEffect::Start() {
  _startPostion = object().transform().local_position();
}

void TMBEventBgEffect::Update() {
  const float dt = runtime().time().delta_time();
  engine::Vector3 p = object().transform().local_position();
  // Left moves toward larger x, Right toward smaller.
  p.x += (direction == Direction::Left ? velocity_X : -velocity_X) * dt;
  const bool above = p.y > _startPostion.y + _amplitude;
  const bool below = p.y < _startPostion.y - _amplitude;
  if (above || below) {
    // Past the upper edge it heads down, past the lower one up, with its speed renewed. By
    // default, the 0.8 between the edges takes about 1.4 seconds, so velocity_Y has only dropped
    // to about 0.41 at the turn and has not changed sign.
    _isUp = !above;
    velocity_Y = 0.7f;
  }
  velocity_Y -= 0.2f * dt;
  p.y += (_isUp ? velocity_Y : -velocity_Y) * dt;
  object().transform().set_local_position(p);
  _timer += dt;
  // The whole object goes after ten seconds, not just this component.
  if (_timer > 10.0f) runtime().Destroy(object_ptr());
}

// ---- temporary layer ----

void TMBTemporaryLayerSetter::SetLayer(int l) {
  if (includeChild)
    object().SetLayerRecursively(l);
  else
    object().set_layer(l);
}

void TMBTemporaryLayerSetter::Apply() {
  // A second Apply must not take the temporary layer for the original one.
  if (!_applied) _originLayer = object().layer();
  _applied = true;
  SetLayer(layer);
}

void TMBTemporaryLayerSetter::OnDestroy() {
  // Without an Apply no layer was saved, and restoring would put the object on layer 0.
  if (_applied) SetLayer(_originLayer);
}

// ---- selector ----

void TMBGameObjectSelector::Set(int index) {
  // A bad index keeps the present choice instead of hiding everything.
  if (index < 0 || index >= static_cast<int>(objects.size())) return;
  for (int i = 0; i < static_cast<int>(objects.size()); ++i)
    if (engine::SceneObject* o = objects[static_cast<size_t>(i)].get()) o->SetActive(i == index);
}

// ---- asset attachers ----

TMBAttachedAssetLoader::Loader& TMBAttachedAssetLoader::loader() {
  // Created on first use and shared by both attachers; it stays empty until a loader is installed.
  static Loader l;
  return l;
}

void TMBAttachedAssetLoader::Load(const std::string& bundle, const std::string& path, engine::AssetType type,
                                  Done done) {
  if (loader()) {
    loader()(bundle, path, type, std::move(done));
    return;
  }
  // Here done runs before Load returns, so callers must be ready for an answer in the middle of
  // their own call.
  done(engine::Resources::Load(path, type));
}

void TMBAssetBundleAnimationAttacher::Awake() {
  _currentNumLoads = 0;
  // The answer may come after this component is gone; the handle then tests false, where a raw
  // this would dangle.
  engine::ObjectRef<TMBAssetBundleAnimationAttacher> self(this);
  // Answers can arrive inside the loop and the last one sends a message to outside code, so the
  // loop runs over its own copy of the names.
  const std::vector<std::string> names = animations;
  for (const std::string& name : names)
    TMBAttachedAssetLoader::Load(bundleName, name, engine::AssetType::kAnimationClip,
                                 [self, name](std::shared_ptr<engine::Asset> a) {
                                   if (self) self->OnClip(a, name);
                                 });
  // Checked after the loop: if all the answers came at once, the object is not hidden. An empty
  // list counts as loaded too, but sends no finish message.
  if (!Loaded() && inactiveUntilLoaded) object().SetActive(false);
}

void TMBAssetBundleAnimationAttacher::OnClip(const std::shared_ptr<engine::Asset>& asset,
                                             const std::string& asked) {
  auto clip = asset && asset->type() == engine::AssetType::kAnimationClip
                  ? std::static_pointer_cast<engine::AnimationClip>(asset)
                  : nullptr;
  auto* anim = GetComponent<engine::Animation>();
  if (clip && anim)
    anim->AddClip(clip, clip->name().empty() ? asked : clip->name());
  else if (!clip)
    engine::Log::Warning("Animation attacher: a clip of " + object().name() + " is missing");
  ++_currentNumLoads;
  // With three clips, the first two answers stop here and the third goes on to show the object and
  // send the message.
  if (!Loaded()) return;
  if (inactiveUntilLoaded) object().SetActive(true);
  // Sent after the activation, so the receiver finds the object already switched on.
  if (engine::SceneObject* r = eventReceiver.get()) r->SendMessage("OnAnimationLoadFinished");
}

void TMBAssetBundleMaterialTextureAttacher::Awake() {
  engine::ObjectRef<TMBAssetBundleMaterialTextureAttacher> self(this);
  TMBAttachedAssetLoader::Load(bundleName, texturePath, engine::AssetType::kTexture,
                               [self](std::shared_ptr<engine::Asset> a) {
                                 // The type is tested because the static cast below checks nothing
                                 // itself.
                                 if (!self || !a || a->type() != engine::AssetType::kTexture) return;
                                 auto* r = self->GetComponent<engine::MeshRenderer>();
                                 auto m = r ? r->material() : nullptr;
                                 if (m)
                                   m->SetTexture("_MainTex", std::static_pointer_cast<engine::Texture>(a));
                               });
}

}  // namespace tmb
