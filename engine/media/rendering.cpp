/*
 * Keeps the state of rendering without drawing any pixels. Renderers and mesh filters hold shared
 * assets and swap in private copies when a caller asks for an instance, and meshes can be built
 * from JSON. Rendering a camera only notes on its target texture the frame and the names of the
 * objects that passed the layer mask. The temporary texture pool, shader globals and capture
 * counter are process-wide, so they outlive any one runtime until cleared, and the counter has no
 * reset here.
 */
#include "engine/media/rendering.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/json_values.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace engine {

// ---- renderers ----

void Renderer::set_shared_materials(std::vector<std::shared_ptr<Material>> m) {
  shared_ = std::move(m);
  // The new materials belong to others again, so the next materials() call must copy them before
  // handing them out.
  instanced_ = false;
}

void Renderer::set_shared_material(std::shared_ptr<Material> m) {
  if (shared_.empty()) {
    shared_.push_back(std::move(m));
  } else {
    shared_[0] = std::move(m);
  }
  instanced_ = false;
}

// The first call replaces each non-null entry of shared_ with a copy, so edits through the result
// do not reach other users of the original. Null slots stay null, keeping slot numbers intact.
// Later calls return the same copies until a shared setter clears instanced_.
const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  if (!instanced_) {
    for (auto& m : shared_) {
      if (m) m = std::make_shared<Material>(*m);
    }
    instanced_ = true;
  }
  return shared_;
}

std::shared_ptr<Material> Renderer::material() {
  const auto& m = materials();
  return m.empty() ? nullptr : m[0];
}

void Renderer::set_material(std::shared_ptr<Material> m) {
  // Called for its side effect: the other slots get their copies and instanced_ becomes true. The
  // material stored below is then kept as passed; a later materials() call does not copy it.
  materials();
  if (shared_.empty()) {
    shared_.push_back(std::move(m));
  } else {
    shared_[0] = std::move(m);
  }
}

// Visibility is only a matter of being enabled and on a layer in the mask; position and the
// camera's view are not considered.
bool Renderer::IsVisibleTo(uint32_t culling_mask) const {
  return is_active_and_enabled() && LayerMask::Contains(culling_mask, object().layer());
}

// The first call makes a private copy, or an empty mesh when none was set, so this never returns
// null. Later calls return the same mesh.
std::shared_ptr<Mesh> MeshFilter::mesh() {
  if (!own_) {
    shared_ = shared_ ? std::make_shared<Mesh>(*shared_) : std::make_shared<Mesh>();
    own_ = true;
  }
  return shared_;
}

std::vector<SceneObject*> SkinnedMeshRenderer::bones() const {
  std::vector<SceneObject*> out;
  for (auto& b : bones_) out.push_back(b.get());
  return out;
}

void SkinnedMeshRenderer::set_bones(const std::vector<SceneObject*>& bones) {
  bones_.clear();
  for (SceneObject* b : bones) bones_.emplace_back(b);
}

void SkinnedMeshRenderer::Awake() {
  // Bones that were assigned directly win over paths, so the lookup runs only while the list is
  // still empty.
  if (bone_paths_.empty() || !bones_.empty()) return;
  const int found = SetBonesByPath(object(), bone_paths_);
  if (found != static_cast<int>(bone_paths_.size()))
    Log::Warning(object().name() + ": " + std::to_string(bone_paths_.size() - found) + " bones not found");
}

// A path that is not found still adds a null entry, because vertex weights refer to bones by
// position and dropping one would shift those after it. With one of three paths missing, the list
// has 3 entries and the result is 2.
int SkinnedMeshRenderer::SetBonesByPath(SceneObject& root, const std::vector<std::string>& paths) {
  bones_.clear();
  int found = 0;
  for (const auto& p : paths) {
    SceneObject* b = root.FindChild(p);
    found += b != nullptr;
    bones_.emplace_back(b);
  }
  return found;
}

// ---- mesh data ----

namespace {

template <typename T, size_t N>
bool MeshJsonVectors(const nlohmann::json& doc, const char* key, std::vector<T>* out) {
  // An absent key is valid and leaves the output empty; only a present but malformed value fails.
  // On failure the output may be partly filled, and MeshFromJson then discards it.
  if (!doc.contains(key)) return true;
  const auto& list = doc[key];
  if (!list.is_array()) return false;
  for (const auto& item : list) {
    float f[N];
    if (!ReadFloats(item, f, N)) return false;
    if constexpr (N == 3)
      out->emplace_back(f[0], f[1], f[2]);
    else
      out->emplace_back(f[0], f[1]);
  }
  return true;
}

// [bone, weight, bone, weight, ...], up to four pairs.
bool MeshJsonWeight(const nlohmann::json& v, BoneWeight* w) {
  if (!v.is_array() || v.size() % 2 != 0 || v.size() > 8) return false;
  int* bones[4] = {&w->boneIndex0, &w->boneIndex1, &w->boneIndex2, &w->boneIndex3};
  float* weights[4] = {&w->weight0, &w->weight1, &w->weight2, &w->weight3};
  for (size_t i = 0; i < v.size() / 2; ++i) {
    if (!v[2 * i].is_number_integer() || v[2 * i].get<int>() < 0 || !ReadFloat(v[2 * i + 1], weights[i]))
      return false;
    *bones[i] = v[2 * i].get<int>();
  }
  return true;
}

}  // namespace

// A plain string gives a mesh with just that name; an object needs a string name and may carry
// geometry. One malformed part rejects the whole mesh with null, and the parsed lists are handed
// over only after all of them have been read.
std::shared_ptr<Mesh> MeshFromJson(const nlohmann::json& value) {
  if (value.is_string()) return std::make_shared<Mesh>(value.get<std::string>());
  if (!value.is_object() || !value.contains("name") || !value["name"].is_string()) return nullptr;
  auto mesh = std::make_shared<Mesh>(value["name"].get<std::string>());
  std::vector<Vector3> vertices, normals;
  std::vector<Vector2> uv;
  if (!MeshJsonVectors<Vector3, 3>(value, "vertices", &vertices) ||
      !MeshJsonVectors<Vector3, 3>(value, "normals", &normals) ||
      !MeshJsonVectors<Vector2, 2>(value, "uv", &uv))
    return nullptr;
  std::vector<int> triangles;
  if (value.contains("triangles")) {
    const auto& t = value["triangles"];
    if (!t.is_array() || t.size() % 3 != 0) return nullptr;
    for (const auto& i : t) {
      // Indices are checked against the vertices read above, so vertices must be parsed first.
      // Triangles without a vertex list fail here unless the array is empty.
      if (!i.is_number_integer() || i.get<int>() < 0 || i.get<size_t>() >= vertices.size()) return nullptr;
      triangles.push_back(i.get<int>());
    }
  }
  std::vector<BoneWeight> weights;
  if (value.contains("boneWeights")) {
    const auto& list = value["boneWeights"];
    if (!list.is_array()) return nullptr;
    for (const auto& item : list) {
      BoneWeight w;
      if (!MeshJsonWeight(item, &w)) return nullptr;
      weights.push_back(w);
    }
  }
  std::vector<Matrix4x4> bindposes;
  if (value.contains("bindposes")) {
    const auto& list = value["bindposes"];
    if (!list.is_array()) return nullptr;
    for (const auto& item : list) {
      Matrix4x4 m;
      if (!ReadFloats(item, m.m, 16)) return nullptr;
      bindposes.push_back(m);
    }
  }
  mesh->set_vertices(std::move(vertices));
  mesh->set_bindposes(std::move(bindposes));
  mesh->set_normals(std::move(normals));
  mesh->set_uv(std::move(uv));
  mesh->set_triangles(std::move(triangles));
  mesh->set_bone_weights(std::move(weights));
  return mesh;
}

// ---- atlases ----

std::shared_ptr<Texture2D> Texture2D::PackTextures(const std::vector<std::shared_ptr<Texture>>& textures,
                                                   int padding, int maximumAtlasSize,
                                                   std::vector<Rect>* rects) {
  padding = std::max(0, padding);
  maximumAtlasSize = std::max(1, maximumAtlasSize);
  // Shelves, tallest first, in a width that is the smallest power of two holding the widest texture
  // and about the square root of the whole area.
  std::vector<size_t> order;
  long long area = 0;
  int widest = 1;
  for (size_t i = 0; i < textures.size(); ++i) {
    const auto& t = textures[i];
    // Null and zero-sized textures take no space, but keep their index in rects, where they get a
    // default Rect.
    if (!t || t->width() <= 0 || t->height() <= 0) continue;
    order.push_back(i);
    // Widened before multiplying, since the summed area of many large textures can exceed an int.
    area += static_cast<long long>(t->width() + padding) * (t->height() + padding);
    widest = std::max(widest, t->width() + padding);
  }
  // Tallest first means the first texture on a shelf sets its height and the rest fit under it.
  // The stable sort keeps equal heights in input order, so the same input gives the same layout.
  std::stable_sort(order.begin(), order.end(),
                   [&textures](size_t a, size_t b) { return textures[a]->height() > textures[b]->height(); });
  // For a 64x64 and a 32x32 texture without padding the area is 5120. Width 64 gives only 4096, so
  // the atlas becomes 128 wide, and both fit on one shelf 64 high.
  int width = 1;
  while (width < widest || static_cast<long long>(width) * width < area) width *= 2;
  std::vector<Rect> pixels(textures.size());
  int x = 0, y = 0, shelf = 0;
  for (size_t i : order) {
    const int w = textures[i]->width(), h = textures[i]->height();
    // The x > 0 test prevents opening a new shelf while the current one is empty; the width is at
    // least that of the widest texture, so the first one fits.
    if (x > 0 && x + w > width) {
      x = 0;
      y += shelf + padding;
      shelf = 0;
    }
    pixels[i] =
        Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
    x += w + padding;
    shelf = std::max(shelf, h);
  }
  int height = 1;
  while (height < y + shelf) height *= 2;
  // Too large: the whole atlas shrinks by the same factor, which leaves the rectangles as they are in
  // texture coordinates.
  const int largest = std::max(width, height);
  // The 128x64 atlas above, limited to 64, is scaled by 0.5 to 64x32.
  const float scale = largest > maximumAtlasSize ? static_cast<float>(maximumAtlasSize) / largest : 1.0f;
  if (rects) {
    rects->assign(textures.size(), Rect());
    // Divided by the size before scaling, which gives fractions of the atlas: the 32x32 texture at
    // x = 64 becomes (0.5, 0, 0.25, 0.5).
    for (size_t i : order) {
      const Rect& p = pixels[i];
      (*rects)[i] = Rect(p.x / width, p.y / height, p.width / width, p.height / height);
    }
  }
  // Scaling can round a very flat atlas down to zero, so each side is held to at least 1. With no
  // usable textures the result is 1x1. Only the size is set; no pixels are copied from the
  // sources.
  return std::make_shared<Texture2D>(std::max(1, static_cast<int>(std::lround(width * scale))),
                                     std::max(1, static_cast<int>(std::lround(height * scale))));
}

// ---- render textures ----

namespace {

// Holds only idle textures: GetTemporary takes one out and ReleaseTemporary puts it back.
std::vector<std::shared_ptr<RenderTexture>>& Pool() {
  static std::vector<std::shared_ptr<RenderTexture>> pool;
  return pool;
}

struct Globals {
  // The transparent comparator lets the getters look up a string_view without building a
  // std::string.
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, Color, std::less<>> colors;
};

Globals& RenderingGlobals() {
  static Globals g;
  return g;
}

int& Captures() {
  static int n = 0;
  return n;
}

}  // namespace

// Reuse needs an exact match of width, height and depth. A pooled texture comes back as its last
// user left it, with its render count and visible names; only a new one goes through Create here.
std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth) {
  auto& pool = Pool();
  for (auto it = pool.begin(); it != pool.end(); ++it) {
    if ((*it)->width() == width && (*it)->height() == height && (*it)->depth() == depth) {
      // The pointer is copied before the erase, which would otherwise drop the pool's reference
      // and could destroy the texture.
      auto t = *it;
      pool.erase(it);
      return t;
    }
  }
  auto t = std::make_shared<RenderTexture>(width, height, depth);
  t->Create();
  return t;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  if (!texture) return;
  auto& pool = Pool();
  // Released twice would hand the same texture to two users.
  if (std::find(pool.begin(), pool.end(), texture) != pool.end()) return;
  pool.push_back(texture);
}

size_t RenderTexture::TemporaryPoolSize() {
  return Pool().size();
}
void RenderTexture::ClearTemporaryPool() {
  Pool().clear();
}

void RenderCamera(Camera& camera) {
  // A camera with no target, or one that is not a RenderTexture, gives null here and nothing is
  // recorded.
  auto target = std::dynamic_pointer_cast<RenderTexture>(camera.target_texture());
  if (!target) return;
  if (!target->created()) target->Create();
  target->render_count_++;
  target->last_frame_ = camera.runtime().time().frame_count();
  // Cleared so that the list describes only the latest render, while render_count_ keeps adding
  // up.
  target->last_visible_.clear();
  for (Renderer* r : camera.runtime().FindObjectsOfType<Renderer>()) {
    if (r->IsVisibleTo(camera.culling_mask())) target->last_visible_.push_back(r->object().name());
  }
}

void RenderCameras(Runtime& runtime) {
  for (Camera* c : Camera::AllCameras(runtime)) RenderCamera(*c);
}

// ---- globals ----

void ShaderGlobals::SetFloat(std::string_view name, float v) {
  RenderingGlobals().floats.insert_or_assign(std::string(name), v);
}
float ShaderGlobals::GetFloat(std::string_view name) {
  auto it = RenderingGlobals().floats.find(name);
  return it == RenderingGlobals().floats.end() ? 0.0f : it->second;
}
void ShaderGlobals::SetColor(std::string_view name, Color c) {
  RenderingGlobals().colors.insert_or_assign(std::string(name), c);
}
Color ShaderGlobals::GetColor(std::string_view name) {
  auto it = RenderingGlobals().colors.find(name);
  // An unset color reads as opaque white, while an unset float reads as 0.
  return it == RenderingGlobals().colors.end() ? Color(1, 1, 1, 1) : it->second;
}
void ShaderGlobals::Clear() {
  RenderingGlobals().floats.clear();
  RenderingGlobals().colors.clear();
}

// ---- screen capture ----

void ScreenCapture::CaptureAtEndOfFrame(Runtime& runtime,
                                        std::function<void(std::shared_ptr<Texture>)> done) {
  // The hook has to know its own id to remove itself, but the id exists only once AddHook returns.
  // The shared int is filled in then and read when the hook runs.
  auto id = std::make_shared<int>(0);
  auto fired = std::make_shared<bool>(false);
  Runtime* rt = &runtime;
  *id = runtime.AddHook(FramePhase::kEndOfFrame, [rt, id, fired, done = std::move(done)] {
    // Keeps the capture to a single shot even if the hook is called again.
    if (*fired) return;
    *fired = true;
    rt->RemoveHook(*id);
    ++Captures();
    // The texture carries the screen's size and no pixels. The capture is counted even when no
    // callback was given.
    auto tex = std::make_shared<Texture>(Application::ScreenWidth(), Application::ScreenHeight());
    if (done) done(tex);
  });
}

int ScreenCapture::capture_count() {
  return Captures();
}

}  // namespace engine
