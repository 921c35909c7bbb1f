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

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/resources.h"

namespace engine {

class Runtime;
class SceneObject;

// A mesh as data: its name, vertex count and bounds.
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

 private:
  std::string name_;
  int vertex_count_ = 0;
  Bounds bounds_;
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
  void set_materials(std::vector<std::shared_ptr<Material>> m);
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
  std::string TypeName() const override { return "MeshRenderer"; }
};

class MeshFilter : public ComponentOf<MeshFilter> {
 public:
  std::string TypeName() const override { return "MeshFilter"; }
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
  std::string TypeName() const override { return "SkinnedMeshRenderer"; }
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

 private:
  std::shared_ptr<Mesh> mesh_;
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
