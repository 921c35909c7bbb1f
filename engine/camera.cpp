#include "engine/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/resources.h"
#include "engine/runtime.h"

namespace engine {

Camera* Camera::Main() {
  Runtime* rt = Runtime::CurrentOrLog("camera");
  return rt ? Main(*rt) : nullptr;
}

namespace {

// Every camera of the runtime's active objects, in the order of the walk over them. Cameras come and go
// only with the runtime's structure, so the list is kept while its epoch stays (epochs are unique across
// runtimes); the main camera and the frame's camera list were each a walk over every object, several
// times a frame.
const std::vector<Camera*>& KeptCameras(Runtime& runtime) {
  struct Kept {
    uint64_t epoch = 0;
    std::vector<Camera*> cameras;
  };
  thread_local Kept kept;
  if (kept.epoch != runtime.structure_epoch()) {
    kept.cameras = runtime.FindObjectsOfType<Camera>();
    kept.epoch = runtime.structure_epoch();
  }
  return kept.cameras;
}

}  // namespace

Camera* Camera::Main(Runtime& runtime) {
  // The first enabled camera of the first object tagged as the main one, as a walk would find it.
  for (Camera* c : KeptCameras(runtime)) {
    if (c->object().tag() == "MainCamera" && c->is_active_and_enabled()) return c;
  }
  return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
  Runtime* rt = Runtime::CurrentOrLog("camera");
  return rt ? AllCameras(*rt) : std::vector<Camera*>{};
}

std::vector<Camera*> Camera::AllCameras(Runtime& runtime) {
  std::vector<Camera*> all = KeptCameras(runtime);
  std::erase_if(all, [](Camera* c) { return !c->is_active_and_enabled(); });
  std::stable_sort(all.begin(), all.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
  return all;
}

static void TargetSize(const std::shared_ptr<Texture>& target, float* w, float* h) {
  if (target && target->width() > 0 && target->height() > 0) {
    *w = static_cast<float>(target->width());
    *h = static_cast<float>(target->height());
  } else {
    *w = static_cast<float>(Application::ScreenWidth());
    *h = static_cast<float>(Application::ScreenHeight());
  }
}

Rect Camera::pixel_rect() const {
  float w, h;
  TargetSize(target_, &w, &h);
  // The normalised rect is clipped to the screen, as a viewport cannot leave it.
  float x0 = std::clamp(rect_.xMin(), 0.0f, 1.0f), x1 = std::clamp(rect_.xMax(), 0.0f, 1.0f);
  float y0 = std::clamp(rect_.yMin(), 0.0f, 1.0f), y1 = std::clamp(rect_.yMax(), 0.0f, 1.0f);
  return Rect(x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h);
}

void Camera::set_pixel_rect(Rect r) {
  float w, h;
  TargetSize(target_, &w, &h);
  if (w <= 0 || h <= 0) return;
  rect_ = Rect(r.x / w, r.y / h, r.width / w, r.height / h);
}

int Camera::pixel_width() const {
  return static_cast<int>(std::lround(pixel_rect().width));
}
int Camera::pixel_height() const {
  return static_cast<int>(std::lround(pixel_rect().height));
}

float Camera::aspect() const {
  if (aspect_ > 0) return aspect_;
  Rect p = pixel_rect();
  return p.height > 0 ? p.width / p.height : 1.0f;
}

void Camera::CopyFrom(const Camera& o) {
  orthographic_ = o.orthographic_;
  orthographic_size_ = o.orthographic_size_;
  field_of_view_ = o.field_of_view_;
  aspect_ = o.aspect_;
  near_ = o.near_;
  far_ = o.far_;
  depth_ = o.depth_;
  culling_mask_ = o.culling_mask_;
  clear_flags_ = o.clear_flags_;
  background_ = o.background_;
  rect_ = o.rect_;
  target_ = o.target_;
}

Matrix4x4 Camera::world_to_camera_matrix() const {
  const Transform& t = transform();
  Matrix4x4 view = Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one()).Inverse();
  // Flip z so that view space looks along -z.
  for (int c = 0; c < 4; ++c) view(2, c) = -view(2, c);
  return view;
}

Matrix4x4 Camera::projection_matrix() const {
  const float a = aspect();
  if (orthographic_) {
    return Matrix4x4::Ortho(-orthographic_size_ * a, orthographic_size_ * a, -orthographic_size_,
                            orthographic_size_, near_, far_);
  }
  return Matrix4x4::Perspective(field_of_view_, a, near_, far_);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform& t = transform();
  // Camera-local coordinates: x right, y up, z forward.
  Vector3 local = Quaternion::Inverse(t.rotation()) * (world - t.position());
  const float a = aspect();
  float half_h = orthographic_size_;
  if (!orthographic_) {
    if (local.z == 0) return {0.5f, 0.5f, 0};
    half_h = local.z * std::tan(field_of_view_ * 0.5f * kDeg2Rad);
  }
  const float half_w = half_h * a;
  if (half_h == 0 || half_w == 0) return {0.5f, 0.5f, local.z};
  return {0.5f + 0.5f * local.x / half_w, 0.5f + 0.5f * local.y / half_h, local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  const Transform& t = transform();
  const float a = aspect();
  float half_h = orthographic_ ? orthographic_size_ : v.z * std::tan(field_of_view_ * 0.5f * kDeg2Rad);
  const float half_w = half_h * a;
  Vector3 local((v.x * 2 - 1) * half_w, (v.y * 2 - 1) * half_h, v.z);
  return t.position() + t.rotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  Rect p = pixel_rect();
  return {p.width != 0 ? (s.x - p.x) / p.width : 0, p.height != 0 ? (s.y - p.y) / p.height : 0, s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  Rect p = pixel_rect();
  return {p.x + v.x * p.width, p.y + v.y * p.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 v) const {
  Vector3 origin = ViewportToWorldPoint({v.x, v.y, near_});
  if (orthographic_) return Ray(origin, transform().forward());
  return Ray(origin, origin - transform().position());
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
  return ViewportPointToRay(ScreenToViewportPoint(screen));
}

}  // namespace engine
