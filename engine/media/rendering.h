#pragma once

// Rendering resources, headless: renderers, meshes, render textures, cameras rendering into them and
// end-of-frame screen captures hold the state the game reads back. Nothing is drawn.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"

namespace engine {

class Runtime;
class SceneObject;

// How much each of up to four bones moves one vertex.
struct BoneWeight {
  int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
  float weight0 = 0, weight1 = 0, weight2 = 0, weight3 = 0;
  bool operator==(const BoneWeight&) const = default;
};

// A mesh as data: its name, vertex count and bounds, and, when it carries them, its geometry (a mesh
// named only by a template has a count and no geometry).
class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(std::string name, int vertex_count = 0, Bounds bounds = {})
      : name_(std::move(name)), vertex_count_(vertex_count), bounds_(bounds) {}
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  int vertex_count() const { return vertex_count_; }
  void set_vertex_count(int n) { vertex_count_ = n; }
  Bounds bounds() const { return bounds_; }
  void set_bounds(Bounds b) { bounds_ = b; }

  // Setting the vertices also sets the vertex count.
  const std::vector<Vector3>& vertices() const { return vertices_; }
  void set_vertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    vertex_count_ = static_cast<int>(vertices_.size());
  }
  const std::vector<Vector3>& normals() const { return normals_; }
  void set_normals(std::vector<Vector3> n) { normals_ = std::move(n); }
  const std::vector<Vector2>& uv() const { return uv_; }
  void set_uv(std::vector<Vector2> uv) { uv_ = std::move(uv); }
  const std::vector<int>& triangles() const { return triangles_; }
  void set_triangles(std::vector<int> t) { triangles_ = std::move(t); }
  const std::vector<BoneWeight>& bone_weights() const { return bone_weights_; }
  void set_bone_weights(std::vector<BoneWeight> w) { bone_weights_ = std::move(w); }
  const std::vector<Matrix4x4>& bindposes() const { return bindposes_; }
  void set_bindposes(std::vector<Matrix4x4> b) { bindposes_ = std::move(b); }

 private:
  std::string name_;
  int vertex_count_ = 0;
  Bounds bounds_;
  std::vector<Vector3> vertices_, normals_;
  std::vector<Vector2> uv_;
  std::vector<int> triangles_;
  std::vector<BoneWeight> bone_weights_;
  std::vector<Matrix4x4> bindposes_;
};

// A mesh described in a template: a name alone, or an object
//   {"name": "Body", "vertices": [[x, y, z], ...], "normals": [[x, y, z], ...], "uv": [[u, v], ...],
//    "triangles": [0, 1, 2, ...], "boneWeights": [[bone, weight, bone, weight, ...], ...],
//    "bindposes": [[16 numbers, column by column], ...]}
// with every member but the name optional. nullptr when the value has neither form or a member does
// not fit (a triangle index outside the vertices counts as not fitting).
std::shared_ptr<Mesh> MeshFromJson(const nlohmann::json& value);

// A texture the game makes at run time, such as an atlas.
class Texture2D : public Texture {
 public:
  Texture2D(int width, int height, bool mipmaps = false) : Texture(width, height), mipmaps_(mipmaps) {}
  bool mipmaps() const { return mipmaps_; }
  bool compressed() const { return compressed_; }
  bool high_quality() const { return high_quality_; }
  void Compress(bool highQuality) {
    compressed_ = true;
    high_quality_ = highQuality;
  }

  // Packs the textures into one atlas (32-bit RGBA, no mipmaps) whose sides are powers of two no
  // larger than `maximumAtlasSize`, `padding` pixels apart; what does not fit is scaled down. Returns
  // the atlas and fills *rects with each texture's rectangle in texture coordinates (0 to 1); an
  // absent texture gets an empty rectangle.
  static std::shared_ptr<Texture2D> PackTextures(const std::vector<std::shared_ptr<Texture>>& textures,
                                                 int padding, int maximumAtlasSize, std::vector<Rect>* rects);

 private:
  bool mipmaps_ = false;
  bool compressed_ = false, high_quality_ = false;
};

// Draws an object with materials. The shared materials are the assets themselves; `materials()` gives
// this renderer its own copies (made on first use, then also its shared materials), so that changing
// them touches no other renderer.
class Renderer : public Component {
 public:
  bool renderer_enabled() const { return enabled(); }

  const std::vector<std::shared_ptr<Material>>& shared_materials() const { return shared_; }
  void set_shared_materials(std::vector<std::shared_ptr<Material>> m);
  std::shared_ptr<Material> shared_material() const { return shared_.empty() ? nullptr : shared_[0]; }
  void set_shared_material(std::shared_ptr<Material> m);

  const std::vector<std::shared_ptr<Material>>& materials();
  std::shared_ptr<Material> material();
  void set_material(std::shared_ptr<Material> m);
  // Whether `materials()` has made this renderer's own copies.
  bool has_instanced_materials() const { return instanced_; }

  int sorting_order() const { return sorting_order_; }
  void set_sorting_order(int o) { sorting_order_ = o; }
  // Active, enabled, and on a layer in `culling_mask`.
  bool IsVisibleTo(uint32_t culling_mask) const;

 private:
  std::vector<std::shared_ptr<Material>> shared_;
  bool instanced_ = false;
  int sorting_order_ = 0;
};

class MeshRenderer : public ComponentOf<MeshRenderer, Renderer> {
 public:
};

class MeshFilter : public ComponentOf<MeshFilter> {
 public:
  const std::shared_ptr<Mesh>& shared_mesh() const { return shared_; }
  void set_shared_mesh(std::shared_ptr<Mesh> m) {
    shared_ = std::move(m);
    own_ = false;
  }
  // This filter's own copy (made on first use).
  std::shared_ptr<Mesh> mesh();
  void set_mesh(std::shared_ptr<Mesh> m) { set_shared_mesh(std::move(m)); }

 private:
  std::shared_ptr<Mesh> shared_;
  bool own_ = false;
};

class SkinnedMeshRenderer : public ComponentOf<SkinnedMeshRenderer, Renderer> {
 public:
  const std::shared_ptr<Mesh>& shared_mesh() const { return mesh_; }
  void set_shared_mesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
  // Bones stay references: a destroyed bone reads as null.
  std::vector<SceneObject*> bones() const;
  void set_bones(const std::vector<SceneObject*>& bones);
  SceneObject* root_bone() const { return root_bone_.get(); }
  void set_root_bone(SceneObject* b) { root_bone_ = b; }
  // Finds each bone by its path under `root` ("Hips/Spine/Head"); missing ones are null. Returns how
  // many were found.
  int SetBonesByPath(SceneObject& root, const std::vector<std::string>& paths);
  // Bones named by paths under this renderer's object, found when it wakes (a template names them
  // before its children exist).
  void set_bone_paths(std::vector<std::string> paths) { bone_paths_ = std::move(paths); }
  void Awake() override;

 private:
  std::shared_ptr<Mesh> mesh_;
  std::vector<std::string> bone_paths_;
  std::vector<ObjectRef<SceneObject>> bones_;
  ObjectRef<SceneObject> root_bone_;
};

// A texture cameras render into.
class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depth = 24) : Texture(width, height), depth_(depth) {}
  int depth() const { return depth_; }
  bool created() const { return created_; }
  bool Create() { return created_ = width() > 0 && height() > 0; }
  void Release() { created_ = false; }

  // Headless: what was last rendered into it.
  int render_count() const { return render_count_; }
  int last_frame() const { return last_frame_; }
  // Names of the objects whose renderers the last rendering camera saw.
  const std::vector<std::string>& last_visible() const { return last_visible_; }

  // A texture from the temporary pool: a released one of the same size and depth, else a new one.
  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 24);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
  static size_t TemporaryPoolSize();  // released ones kept for reuse
  static void ClearTemporaryPool();

 private:
  friend void RenderCamera(Camera& camera);
  int depth_;
  bool created_ = false;
  int render_count_ = 0, last_frame_ = 0;
  std::vector<std::string> last_visible_;
};

// Renders one camera: into its target texture when that is a RenderTexture (records what it saw).
void RenderCamera(Camera& camera);
// Renders every enabled camera with a render-texture target (the frame's own rendering pass).
void RenderCameras(Runtime& runtime);

// Global shader values, read by every material.
struct ShaderGlobals {
  static void SetFloat(std::string_view name, float v);
  static float GetFloat(std::string_view name);  // 0 when unset
  static void SetColor(std::string_view name, Color c);
  static Color GetColor(std::string_view name);  // white when unset
  static void Clear();
};

// Screen captures, taken at the end of the frame (after everything has drawn).
class ScreenCapture {
 public:
  // Calls `done` at the end of the current (or, outside a frame, the next) frame of `runtime` with a
  // texture of the screen's size.
  static void CaptureAtEndOfFrame(Runtime& runtime, std::function<void(std::shared_ptr<Texture>)> done);
  // Captures made so far (for tests).
  static int capture_count();
};

}  // namespace engine
