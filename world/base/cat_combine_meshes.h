#pragma once

// Merging a dressed cat into one skinned mesh with one texture atlas: each worn accessory becomes a
// rigid part of the body mesh, skinned to the bone it hung on, and its own object goes.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/singleton.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace engine {
class MeshFilter;
class SkinnedMeshRenderer;
class Texture;
class Texture2D;
}  // namespace engine

namespace tmb {

class TMBCatView;

// Does the merging with its fields as they are set.
class TMBCatCombineMeshes : public engine::ComponentOf<TMBCatCombineMeshes> {
 public:
  static constexpr int kSlotCount = 4;
  static constexpr int kMaximumAtlasSize = 1024;

  std::shared_ptr<engine::Texture> mainTexture;
  std::shared_ptr<engine::Texture> faceTexture;
  engine::Color outlineColor{1, 1, 1, 1};
  engine::ObjectRef<engine::SkinnedMeshRenderer> mainMesh;
  // By decoration slot; an empty slot holds none.
  std::array<engine::ObjectRef<engine::MeshFilter>, kSlotCount> subMeshes;
  std::shared_ptr<engine::Texture2D> packedTexture;
  // Item 0 the body's rectangle in the atlas, item k + 1 the accessory's of slot k.
  std::vector<engine::Rect> packedUV;

  // Nothing without a body renderer that has a mesh, or without a body texture.
  void CombineMeshes();
};

// Long-lived: kept across scene loads, it merges the meshes of any cat view handed to it.
class TMBCatDataArchive : public TMBSingleton<TMBCatDataArchive> {
 public:
  // Merges the view's body with the accessories it wears now; a view whose asset gives no unmerged
  // body mesh is left as it is.
  void CombineMeshes(TMBCatView* catView);
  TMBCatCombineMeshes* Combiner() const { return _combineMeshes.get(); }

 protected:
  void _init() override;

 private:
  engine::ObjectRef<TMBCatCombineMeshes> _combineMeshes;
};

}  // namespace tmb
