#pragma once

// The cat that dances in the celebration of a newly opened room: it takes the looks of the record put
// into its view, learns its two dance clips, dances one of them in a loop and leaves in a puff.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace engine {
class Renderer;
}  // namespace engine

namespace tmb {

class TMBCatView;

class TMBCatUnLock : public engine::ComponentOf<TMBCatUnLock> {
 public:
  enum class CatUnLockType : int32_t { Normal = 0, Idiot = 1 };

  engine::ObjectRef<engine::Renderer> mainMesh;
  std::string SpawnedEffectBig = "Prefabs/FX/Pf_FX_Furniture_Put_center_big";
  std::string DanceAnim02 = "Cat/Anim/Anim_Furniture/A_Dance02.anim";
  std::string DanceAnim03 = "Cat/Anim/Anim_Furniture/A_Dance03.anim";
  engine::ObjectRef<TMBCatView> catView;

  void Awake() override;

  // The view's looks, then both dance clips; `onComplete` runs once all three are in.
  void UpdateAppearance(std::function<void()> onComplete);
  void Show(float x, float y, float z);
  void SetType(CatUnLockType) {}
  void PlayAnimation(int32_t type);
  void PlayAnimation(CatUnLockType type) { PlayAnimation(static_cast<int32_t>(type)); }
  // After `delay` seconds the cat goes, leaving a puff where it stood.
  void Hide(float delay);

 private:
  void LoadDance(const std::string& path, const char* name, std::function<void()> then);
  engine::Routine HideAfter(float delay);
};

}  // namespace tmb
