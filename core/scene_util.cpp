// Object, scene and platform helpers of TMBGlobalUtil.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/media/particles.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace tmb {

using engine::SceneObject;

// Goes down the whole subtree, overwriting layers that children had of their own.
void TMBGlobalUtil::SetLayerRecursively(SceneObject* go, int layer) {
  if (IsNull(go)) return;
  go->set_layer(layer);
  for (SceneObject* child : go->children()) SetLayerRecursively(child, layer);
}

// Moves the child under a new parent while keeping its local numbers: a child at local (1, 0, 0)
// is at (1, 0, 0) of the new parent, wherever that stands. With isAdjustScale false, the scale
// stays as SetParent leaves it.
void TMBGlobalUtil::AttachToParent(SceneObject* child, engine::Transform* parent, bool isAdjustScale) {
  if (IsNull(child)) return;
  engine::Transform& t = child->transform();
  // Read before SetParent, which may rewrite the local values.
  const engine::Vector3 position = t.local_position();
  const engine::Quaternion rotation = t.local_rotation();
  const engine::Vector3 scale = t.local_scale();
  t.SetParent(parent);
  t.set_local_position(position);
  t.set_local_rotation(rotation);
  if (isAdjustScale) t.set_local_scale(scale);
}

// Depth first, so a parent's renderer comes before those of its children. It takes one renderer
// from each object and does not look at whether the object is active.
static void CollectRenderers(engine::Transform* t, std::vector<engine::Renderer*>* out) {
  if (auto* r = t->object().GetComponent<engine::Renderer>()) out->push_back(r);
  for (int i = 0; i < t->child_count(); ++i) CollectRenderers(t->GetChild(i), out);
}

std::vector<engine::Renderer*> TMBGlobalUtil::GetRenderersInChildren(engine::Transform* t) {
  std::vector<engine::Renderer*> out;
  if (t) CollectRenderers(t, &out);
  return out;
}

std::string TMBGlobalUtil::GetObjectPath(const SceneObject* go) {
  std::string path;
  // Built from the object up to its root, each name put in front: a "Lamp" in a root "Room" gives
  // "/Room/Lamp". Null gives an empty path.
  for (const SceneObject* o = go; o; o = o->parent()) path = "/" + o->name() + path;
  return path;
}

bool TMBGlobalUtil::CheckIsMe(const SceneObject* me, const SceneObject* obj, bool includeChild) {
  if (IsNull(me) || IsNull(obj)) return false;
  if (!includeChild) return me == obj;
  // The match goes through colliders here: an object counts only when an enabled collider found
  // under `me` sits on it, so even `me` itself needs one.
  for (engine::Collider* c : me->GetComponentsInChildren<engine::Collider>(false))
    if (c->enabled() && &c->object() == obj) return true;
  return false;
}

bool TMBGlobalUtil::DoesInputPointHitCollider(const engine::Camera* camera, engine::Vector3 screenPosition,
                                              const engine::Collider* collider, bool includeChild) {
  if (IsNull(camera) || IsNull(collider)) return false;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(camera->runtime(), camera->ScreenPointToRay(screenPosition), &hit))
    return false;
  // Only the collider that the ray reports is compared; with includeChild it may also be one on a
  // child of the collider's object.
  if (!includeChild) return hit.collider == collider;
  return hit.collider && CheckIsMe(&collider->object(), &hit.collider->object(), true);
}

void TMBGlobalUtil::PlayEffectGroup(SceneObject* go, bool isClear) {
  if (IsNull(go)) return;
  go->SetActive(true);
  // The list already holds the children's systems, inactive ones too, so each is restarted by
  // itself. The object is activated first, so that the systems can play.
  for (engine::ParticleSystem* ps : go->GetComponentsInChildren<engine::ParticleSystem>(true)) {
    if (isClear)
      ps->Clear(false);
    else
      ps->Stop(false);
    ps->Play(false);
  }
}

void TMBGlobalUtil::PlayCountAnimation(SceneObject* go) {
  if (IsNull(go)) return;
  auto* anim = go->GetComponent<engine::Animation>();
  if (!anim) anim = go->AddComponent<engine::Animation>();
  // A count still running is left to finish, not started over.
  if (!anim || anim->is_playing()) return;
  // The clip is loaded once for each object and found by its name afterwards. If loading fails
  // nothing plays, and the next call tries again.
  if (!anim->GetClip("Count")) {
    auto clip = TMBAssetSources::LoadResource(kCountClipPath, engine::AssetType::kAnimationClip);
    if (!clip) return;
    anim->AddClip(std::static_pointer_cast<engine::AnimationClip>(clip), "Count");
  }
  anim->set_wrap_mode(engine::WrapMode::kOnce);
  anim->Play("Count");
}

static void PlaySignEffect(SceneObject* go, engine::Vector3 offset, const char* path, bool projected) {
  if (TMBGlobalUtil::IsNull(go)) return;
  // The effect may arrive after the object is gone, so the callback holds a reference it can test
  // instead of the bare pointer.
  engine::ObjectRef<SceneObject> owner = go;
  TMBAssetSources::CreateFXPrefab2(path, [owner, offset, projected](SceneObject* fx) {
    if (!fx) return;
    SceneObject* o = owner.get();
    if (!o) {
      // Nobody else would remove an effect whose owner has gone.
      fx->Destroy();
      return;
    }
    if (auto* ps = fx->GetComponent<engine::ParticleSystem>()) ps->set_loop(false);
    // The effect becomes a sibling of the object, not its child, so the object's local position
    // plus the offset is in the right space. For a root object the parent is null and both stand
    // at the top.
    fx->transform().SetParent(o->parent() ? &o->parent()->transform() : nullptr);
    fx->transform().set_local_position(o->transform().local_position() + offset);
    fx->Destroy(2.0f);
    if (projected) TMBGlobalUtil::projectHudEffect(o, fx, 2.0f);
  });
}

void TMBGlobalUtil::PlayPlusEffect(SceneObject* go, engine::Vector3 offset) {
  PlaySignEffect(go, offset, kPlusEffectPath, false);
}

void TMBGlobalUtil::PlayMinusEffect(SceneObject* go, engine::Vector3 offset) {
  PlaySignEffect(go, offset, kMinusEffectPath, true);
}

// Waits out the delay, then eases from start to end along half a cosine, slow at both ends. From 0
// to 10, a quarter of the time gives about 1.46, half gives 5 and the whole gives 10. The target
// is not touched during the delay.
engine::Routine TMBGlobalUtil::MoveLocalPosition(engine::ObjectRef<SceneObject> target, engine::Vector3 start,
                                                 engine::Vector3 end, float delay, float duration) {
  // Unscaled: the move also runs while the game's time scale stands at 0 (menus pause the game).
  auto now = [] { return engine::Time::Current().unscaled_time(); };
  const float begin = now() + delay;
  while (now() < begin) co_await engine::WaitNextFrame{};
  while (true) {
    // Tested again after each wait, since the target may have been destroyed between frames.
    if (!target) co_return;
    // A duration of zero or less keeps 1, which puts the target at the end in a single step.
    float t = 1.0f;
    if (duration > 0) t = std::clamp((now() - begin) / duration, 0.0f, 1.0f);
    const float e = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * t);
    target->transform().set_local_position(start + (end - start) * e);
    if (t >= 1.0f) co_return;
    co_await engine::WaitNextFrame{};
  }
}

// Both limits belong to the lower band. For hunger, -1 gives 0, 1500 gives 1, 1501 and 3000 give
// 2, and 3001 gives 3.
static int Band(int32_t value, int32_t first, int32_t second) {
  if (value < 0) return 0;
  if (value <= first) return 1;
  return value <= second ? 2 : 3;
}

int TMBGlobalUtil::GetHungerStat(int32_t hunger) {
  return Band(hunger, 1500, 3000);
}

int TMBGlobalUtil::GetClosenessStat(int32_t closeness) {
  return Band(closeness, 5000, 10000);
}

int32_t TMBGlobalUtil::CalculateMoneyAmount(int32_t amount, int32_t level) {
  // Each level adds a tenth of the amount: 33 at level 2 is 39.6, which rounds to 40. Rounding
  // also keeps small float errors from costing a unit, as a plain cast would.
  const float v = (static_cast<float>(level) * 0.1f + 1.0f) * static_cast<float>(amount);
  return static_cast<int32_t>(std::nearbyint(v));
}

void TMBGlobalUtil::SetCameraControl(bool enable) {
  setCameraControl(enable);
}

void TMBGlobalUtil::ManualFocus(SceneObject* target, int type, bool zoom) {
  if (IsNull(target)) return;
  manualFocus(target, type, zoom);
}

void TMBGlobalUtil::ZoomOut() {
  // Asks for the zoom through the event for a touch on the sky; without a binder or router nothing
  // happens.
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
    if (TMBGlobalEventRouter* r = b->router()) r->evt_SkyTouched.Fire();
}

engine::Vector3 TMBGlobalUtil::MainCameraPosition() {
  engine::Camera* camera = engine::Camera::Main();
  return IsNull(camera) ? engine::Vector3{} : camera->transform().position();
}

engine::Vector3 TMBGlobalUtil::GetObjectViewPortPoint(const SceneObject* go) {
  engine::Camera* camera = engine::Camera::Main();
  if (IsNull(camera) || IsNull(go)) return {};
  return camera->WorldToViewportPoint(go->transform().position());
}

// Tells where the object would appear once the camera had moved to it: the camera is put there,
// the point is measured, and the old position is restored before returning. The camera's rotation
// is not changed.
engine::Vector3 TMBGlobalUtil::GetFocusedObjectViewPortPoint(const SceneObject* go) {
  engine::Camera* camera = engine::Camera::Main();
  if (IsNull(camera) || IsNull(go)) return {};
  engine::Transform& t = camera->transform();
  const engine::Vector3 kept = t.position();
  // The measurement uses the adjusted position, so an object whose focus position gets shifted
  // need not come out at the centre.
  t.set_position(adjustCameraRange(go->transform().position()));
  const engine::Vector3 point = camera->WorldToViewportPoint(go->transform().position());
  t.set_position(kept);
  return point;
}

bool TMBGlobalUtil::IsMobilePlatform() {
  const engine::Platform platform = engine::Application::platform();
  return platform == engine::Platform::kIPhone || platform == engine::Platform::kAndroid;
}

bool TMBGlobalUtil::IsWiFiConnection() {
  return engine::Application::InternetReachability() == engine::Reachability::kViaLocalArea;
}

std::filesystem::path TMBGlobalUtil::LocalDataPath() {
  return engine::Application::PersistentDataPath();
}

engine::Vector2 TMBGlobalUtil::UIScreenSize(const SceneObject*) {
  // At least 1, so that a screen reporting no size cannot cause a division by zero.
  const float w = std::max(1.0f, static_cast<float>(engine::Application::ScreenWidth()));
  const float h = std::max(1.0f, static_cast<float>(engine::Application::ScreenHeight()));
  const float aspect = w / h;
  // One side stays at its reference and the other grows, so the screen's shape is kept without
  // going below either reference. A screen twice as wide in proportion as the reference gets twice
  // the reference width and the reference height.
  return {std::max(UIReferenceWidth, aspect * UIReferenceHeight),
          std::max(UIReferenceHeight, UIReferenceWidth / aspect)};
}

std::string TMBGlobalUtil::GetBundleNameFromPath(std::string_view path) {
  std::string out(path);
  // "ui/shop/icon" becomes "ui_shop_icon"; "ui/shop" and "ui_shop" give the same name.
  for (char& c : out)
    if (c == '/') c = '_';
  return out;
}

std::mt19937& TMBGlobalUtil::Random() {
  // The seed is fixed, so each run starts the same sequence. Callers share this one generator, and
  // an added draw shifts the numbers that later callers get.
  static std::mt19937 generator(0x54414d42u);
  return generator;
}

}  // namespace tmb
