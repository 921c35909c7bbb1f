#include "engine/media/rendering.h"

#include <algorithm>

#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace engine {

// ---- renderers ----

void Renderer::set_shared_materials(std::vector<std::shared_ptr<Material>> m) {
  shared_ = std::move(m);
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

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  if (!instanced_) {
    for (auto& m : shared_) {
      if (m) m = std::make_shared<Material>(*m);
    }
    instanced_ = true;
  }
  return shared_;
}

void Renderer::set_materials(std::vector<std::shared_ptr<Material>> m) {
  shared_ = std::move(m);
  instanced_ = true;
}

std::shared_ptr<Material> Renderer::material() {
  const auto& m = materials();
  return m.empty() ? nullptr : m[0];
}

void Renderer::set_material(std::shared_ptr<Material> m) {
  materials();
  if (shared_.empty()) {
    shared_.push_back(std::move(m));
  } else {
    shared_[0] = std::move(m);
  }
}

bool Renderer::IsVisibleTo(uint32_t culling_mask) const {
  return is_active_and_enabled() && LayerMask::Contains(culling_mask, object().layer());
}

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

// ---- render textures ----

namespace {

std::vector<std::shared_ptr<RenderTexture>>& Pool() {
  static std::vector<std::shared_ptr<RenderTexture>> pool;
  return pool;
}

struct Globals {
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

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth) {
  auto& pool = Pool();
  for (auto it = pool.begin(); it != pool.end(); ++it) {
    if ((*it)->width() == width && (*it)->height() == height && (*it)->depth() == depth) {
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
  auto target = std::dynamic_pointer_cast<RenderTexture>(camera.target_texture());
  if (!target) return;
  if (!target->created()) target->Create();
  target->render_count_++;
  target->last_frame_ = camera.runtime().time().frame_count();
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
  return it == RenderingGlobals().colors.end() ? Color(1, 1, 1, 1) : it->second;
}
void ShaderGlobals::Clear() {
  RenderingGlobals().floats.clear();
  RenderingGlobals().colors.clear();
}

// ---- screen capture ----

void ScreenCapture::CaptureAtEndOfFrame(Runtime& runtime,
                                        std::function<void(std::shared_ptr<Texture>)> done) {
  auto id = std::make_shared<int>(0);
  auto fired = std::make_shared<bool>(false);
  Runtime* rt = &runtime;
  *id = runtime.AddHook(FramePhase::kEndOfFrame, [rt, id, fired, done = std::move(done)] {
    if (*fired) return;
    *fired = true;
    rt->RemoveHook(*id);
    ++Captures();
    auto tex = std::make_shared<Texture>(Application::ScreenWidth(), Application::ScreenHeight());
    if (done) done(tex);
  });
}

int ScreenCapture::capture_count() {
  return Captures();
}

}  // namespace engine
