/*
 * Bakes a cat's body and its worn accessories into one mesh drawn with one packed texture.
 * TMBCatDataArchive copies a view's meshes, textures and outline colour into the combiner's
 * fields, runs the merge, and then drops the shared references. The merge packs the textures,
 * appends each accessory's geometry to the body's with shifted indices and remapped uv, and gives
 * every slot a bone entry of its own. Mesh and bone array are set on the renderer together,
 * because the weights index into that array.
 */
#include "world/base/cat_combine_meshes.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "engine/log.h"
#include "engine/media/rendering.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "world/base/cat_view.h"

namespace tmb {

namespace {

// Maps a texture's own uv into its atlas rectangle: with x 0.5, y 0, width 0.5 and height 0.5, the
// uv (0.5, 1) becomes (0.75, 0.5).
engine::Vector2 CombineIntoRect(engine::Vector2 uv, const engine::Rect& r) {
  return {r.x + uv.x * r.width, r.y + uv.y * r.height};
}

std::shared_ptr<engine::Texture> CombineMainTextureOf(engine::MeshFilter& filter) {
  auto* renderer = filter.GetComponent<engine::Renderer>();
  if (!renderer) return nullptr;
  auto material = renderer->shared_material();
  return material ? material->main_texture() : nullptr;
}

}  // namespace

void TMBCatCombineMeshes::CombineMeshes() {
  engine::SkinnedMeshRenderer* body = mainMesh.get();
  // These checks come before any change, so a merge that cannot run leaves the accessories as
  // separate objects.
  if (!body || !mainTexture) return;
  const std::shared_ptr<engine::Mesh> bodyMesh = body->shared_mesh();
  if (!bodyMesh) return;

  // Empty slots keep a null entry, so the rectangle of slot k stays at index k + 1 whichever slots
  // are worn.
  std::vector<std::shared_ptr<engine::Texture>> textures(1 + kSlotCount);
  textures[0] = mainTexture;
  size_t vertexCount = bodyMesh->vertices().size(), normalCount = bodyMesh->normals().size(),
         indexCount = bodyMesh->triangles().size(), uvCount = bodyMesh->uv().size();
  for (int k = 0; k < kSlotCount; ++k) {
    engine::MeshFilter* filter = subMeshes[static_cast<size_t>(k)].get();
    if (!filter) continue;
    textures[static_cast<size_t>(k) + 1] = CombineMainTextureOf(*filter);
    if (const auto& m = filter->shared_mesh()) {
      vertexCount += m->vertices().size();
      normalCount += m->normals().size();
      indexCount += m->triangles().size();
      uvCount += m->uv().size();
    }
  }

  packedTexture = engine::Texture2D::PackTextures(textures, 0, kMaximumAtlasSize, &packedUV);
  packedTexture->Compress(false);

  std::vector<engine::Vector3> vertices, normals;
  std::vector<engine::Vector2> uv;
  std::vector<int> triangles;
  std::vector<engine::BoneWeight> weights;
  vertices.reserve(vertexCount);
  normals.reserve(normalCount);
  uv.reserve(uvCount);
  triangles.reserve(indexCount);
  weights.reserve(vertexCount);

  // The body first: its bones and bind poses head arrays with one more entry for each slot.
  const std::vector<engine::SceneObject*> bodyBones = body->bones();
  const size_t bodyBoneCount = bodyBones.size();
  // With 30 body bones, slot 2 gets index 32. An empty slot leaves a null bone and a zero matrix
  // there, which no accessory vertex refers to.
  std::vector<engine::SceneObject*> bones(bodyBoneCount + kSlotCount, nullptr);
  std::vector<engine::Matrix4x4> bindposes(bodyBoneCount + kSlotCount, engine::Matrix4x4::zero());
  for (size_t i = 0; i < bodyBoneCount; ++i) {
    bones[i] = bodyBones[i];
    if (i < bodyMesh->bindposes().size()) bindposes[i] = bodyMesh->bindposes()[i];
  }
  triangles = bodyMesh->triangles();
  vertices = bodyMesh->vertices();
  weights = bodyMesh->bone_weights();
  // One weight per vertex is needed: a body with fewer weights is padded, or the accessories'
  // weights would land on the wrong vertices.
  weights.resize(vertices.size());
  normals = bodyMesh->normals();
  for (const engine::Vector2& p : bodyMesh->uv()) uv.push_back(CombineIntoRect(p, packedUV[0]));

  for (int k = 0; k < kSlotCount; ++k) {
    engine::MeshFilter* filter = subMeshes[static_cast<size_t>(k)].get();
    if (!filter) continue;
    const size_t b = bodyBoneCount + static_cast<size_t>(k);
    engine::Transform& hung = filter->object().transform();
    // The bone is the accessory's parent, not the accessory, so it survives the destruction below.
    bones[b] = hung.parent() ? &hung.parent()->object() : nullptr;
    // Accessory vertices stay in their own local space; this matrix carries them into the bone's
    // space by the place at which the accessory hung.
    bindposes[b] =
        engine::Matrix4x4::TRS(hung.local_position(), hung.local_rotation(), engine::Vector3::one());
    if (const std::shared_ptr<engine::Mesh>& m = filter->shared_mesh()) {
      // Taken before the vertices are added: after a body of 500 vertices, the accessory's index 7
      // becomes 507.
      const int offset = static_cast<int>(vertices.size());
      for (int i : m->triangles()) triangles.push_back(i + offset);
      engine::BoneWeight rigid;
      rigid.boneIndex0 = static_cast<int>(b);
      rigid.weight0 = 1.0f;
      for (const engine::Vector3& v : m->vertices()) {
        vertices.push_back(v);
        weights.push_back(rigid);
      }
      normals.insert(normals.end(), m->normals().begin(), m->normals().end());
      for (const engine::Vector2& p : m->uv())
        uv.push_back(CombineIntoRect(p, packedUV[static_cast<size_t>(k) + 1]));
    }
    filter->object().Destroy();
    subMeshes[static_cast<size_t>(k)] = nullptr;
  }

  auto merged = std::make_shared<engine::Mesh>(object().name());
  merged->set_vertices(std::move(vertices));
  merged->set_normals(std::move(normals));
  merged->set_bone_weights(std::move(weights));
  merged->set_uv(std::move(uv));
  merged->set_triangles(std::move(triangles));
  merged->set_bindposes(std::move(bindposes));

  if (!body->shared_material()) body->set_shared_material(std::make_shared<engine::Material>());
  if (std::shared_ptr<engine::Material> material = body->material()) {
    material->SetTexture(TMBCatView::BodyTexture, packedTexture);
    material->SetTexture(TMBCatView::FaceTexture, faceTexture);
    const int mainWidth = mainTexture->width();
    // Whole-number division: an atlas 1024 wide and a body texture 512 wide give 2. A width of 0
    // gives 0 rather than a division by zero.
    material->SetFloat("_ScaleU",
                       mainWidth > 0 ? static_cast<float>(packedTexture->width() / mainWidth) : 0.0f);
    material->SetColor(TMBCatView::OutlineColor, outlineColor);
  }
  body->set_shared_mesh(std::move(merged));
  body->set_bones(bones);
}

void TMBCatDataArchive::_init() {
  object().DontDestroyOnLoad();
  _combineMeshes = object().GetComponent<TMBCatCombineMeshes>();
  if (!_combineMeshes.get()) _combineMeshes = object().AddComponent<TMBCatCombineMeshes>();
}

void TMBCatDataArchive::CombineMeshes(TMBCatView* catView) {
  TMBCatCombineMeshes* c = _combineMeshes.get();
  if (!c || !catView) return;
  // Without the unmerged body the accessories would be merged a second time into a merged one.
  if (!catView->defaultMesh) {
    engine::Log::Warning(catView->object().name() + ": no unmerged body mesh to merge accessories into");
    return;
  }
  // A picture a camera draws into is no texture to pack.
  c->mainTexture =
      std::dynamic_pointer_cast<engine::RenderTexture>(catView->mainTexture) ? nullptr : catView->mainTexture;
  c->faceTexture = catView->faceTexture_Base;
  c->mainMesh = dynamic_cast<engine::SkinnedMeshRenderer*>(catView->MainMesh());
  if (engine::SkinnedMeshRenderer* body = c->mainMesh.get()) {
    // Starting again from the unmerged mesh and bones keeps repeated merges from piling up: 30
    // bones become 34 each time, not 38 on the second.
    body->set_shared_mesh(catView->defaultMesh);
    body->set_bones(catView->defaultBones);
  }
  c->outlineColor = catView->outlineColor;
  for (size_t k = 0; k < TMBCatCombineMeshes::kSlotCount; ++k) {
    engine::SceneObject* acc = catView->catDecoObjects[k].get();
    c->subMeshes[k] = acc ? acc->GetComponent<engine::MeshFilter>() : nullptr;
  }
  c->CombineMeshes();
  catView->mainTexture = c->mainTexture;
  // The archive outlives scenes, so references left here would keep the textures in memory; they
  // go before the event asks for unused assets to be unloaded.
  c->packedTexture = nullptr;
  c->mainTexture = nullptr;
  c->faceTexture = nullptr;
  c->mainMesh = nullptr;
  TMBGlobalBinder* binder = TMBGlobalBinder::Existing();
  if (TMBGlobalEventRouter* router = binder ? binder->router() : nullptr)
    router->evt_RequireUnloadUnusedAssets.Fire();
}

}  // namespace tmb
