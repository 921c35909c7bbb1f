/*
 * Prepares a dancing cat in asynchronous steps and later removes it with an effect.
 * UpdateAppearance must have completed before PlayAnimation, since the clips are added to the
 * Animation component under the names that PlayAnimation plays.
 */
#include "world/cats/cat_unlock.h"

#include "core/global_util.h"
#include "engine/media/animation.h"
#include "engine/media/rendering.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "world/base/cat_view.h"
#include "world/house/factory.h"

namespace tmb {

void TMBCatUnLock::Awake() {
  catView = GetComponentInChildren<TMBCatView>(true);
  if (TMBCatView* v = catView.get()) mainMesh = v->MainMesh();
}

// The steps run one after another: looks, A_Dance02, A_Dance03, then onComplete. If the cat is
// destroyed on the way, the chain stops and onComplete is not called.
void TMBCatUnLock::UpdateAppearance(std::function<void()> onComplete) {
  engine::ObjectRef<TMBCatUnLock> self(this);
  auto clips = [self, onComplete = std::move(onComplete)] {
    TMBCatUnLock* c = self.get();
    if (!c) return;
    c->LoadDance(c->DanceAnim02, "A_Dance02", [self, onComplete] {
      TMBCatUnLock* c2 = self.get();
      if (!c2) return;
      c2->LoadDance(c2->DanceAnim03, "A_Dance03", [onComplete] {
        if (onComplete) onComplete();
      });
    });
  };
  if (TMBCatView* v = catView.get())
    v->UpdateAppearance(clips);
  else
    clips();
}

void TMBCatUnLock::LoadDance(const std::string& path, const char* name, std::function<void()> then) {
  const std::string bundle =
      TMBGlobalUtil::GetBundleNameFromPath(TMBAssetSources::GetPathWithoutExtension(path));
  engine::ObjectRef<TMBCatUnLock> self(this);
  TMBGlobalFactory::LoadCatResource2(
      bundle, path, engine::AssetType::kAnimationClip,
      [self, clipName = std::string(name), then = std::move(then)](std::shared_ptr<engine::Asset> asset) {
        TMBCatUnLock* c = self.get();
        if (!c) return;
        // A thing that is not a clip leaves the name without a clip.
        if (auto* a = c->GetComponent<engine::Animation>())
          if (auto clip = std::dynamic_pointer_cast<engine::AnimationClip>(asset)) a->AddClip(clip, clipName);
        // Runs even when no clip was added, so a failed load does not stall the chain; completion
        // therefore does not prove that both dances exist.
        if (then) then();
      });
}

void TMBCatUnLock::Show(float x, float y, float z) {
  transform().set_position({x, y, z});
}

void TMBCatUnLock::PlayAnimation(int32_t type) {
  auto* a = GetComponent<engine::Animation>();
  if (!a) return;
  a->set_wrap_mode(engine::WrapMode::kLoop);
  // Type 0 plays A_Dance03 and type 1 plays A_Dance02; another number changes the wrap mode but
  // starts nothing.
  switch (static_cast<CatUnLockType>(type)) {
    case CatUnLockType::Normal:
      a->Play("A_Dance03");
      break;
    case CatUnLockType::Idiot:
      a->Play("A_Dance02");
      break;
  }
}

void TMBCatUnLock::Hide(float delay) {
  StartRoutine(HideAfter(delay));
}

engine::Routine TMBCatUnLock::HideAfter(float delay) {
  co_await engine::WaitSeconds{delay};
  // Taken by value before the cat is destroyed, because the effect may load later. A cat at (1, 0,
  // 3) leaves its puff at (1, 0.5, 4).
  const engine::Vector3 at = transform().position() + engine::Vector3(0, 0.5f, 1);
  TMBGlobalFactory::CreateFXPrefab2(SpawnedEffectBig, [at](engine::SceneObject* o) {
    if (!o) return;
    o->transform().set_position(at);
    o->Destroy(2);
  });
  // The cat goes also when the puff cannot be shown: a cat left behind would dance on in the room.
  object().Destroy();
}

}  // namespace tmb
