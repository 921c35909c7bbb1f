#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {
namespace {

constexpr float kHugeExtent = 1e18f;  // stands for an infinite box side in overlap tests

class PhysicsScene;

// The axis-aligned bounds of a box in the world.
Bounds BoundsOfBox(const OrientedBox& box) {
  Vector3 half;
  for (int i = 0; i < 3; ++i) {
    Vector3 a = box.axis[i] * box.extent[i];
    half += Vector3(std::fabs(a.x), std::fabs(a.y), std::fabs(a.z));
  }
  Bounds b;
  b.center = box.center;
  b.extents = half;
  return b;
}

struct PhysicsGlobals {
  std::unordered_map<const Runtime*, PhysicsScene*> scenes;
  bool queries_hit_triggers = true;
};

PhysicsGlobals& PhysicsGlobalsOf() {
  static PhysicsGlobals g;
  return g;
}

struct Contact {
  ObjectRef<Collider> a, b;
  uint64_t seen = 0;  // the step that last found the pair overlapping
};

// Pairs of instance ids, the lower first.
struct PairHash {
  size_t operator()(const std::pair<int64_t, int64_t>& k) const noexcept {
    const uint64_t h =
        static_cast<uint64_t>(k.first) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(k.second);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

struct ReceiverList;

class PhysicsScene {
 public:
  void Add(Collider* c) {
    if (std::find(colliders_.begin(), colliders_.end(), c) != colliders_.end()) return;
    colliders_.push_back(c);
    slabs_.push_back(Slab{});
    sources_.emplace_back();
    unknown_ = true;
  }
  void Remove(Collider* c) {
    auto it = std::find(colliders_.begin(), colliders_.end(), c);
    if (it == colliders_.end()) return;
    const auto at = it - colliders_.begin();
    slabs_.erase(slabs_.begin() + at);
    sources_.erase(sources_.begin() + at);
    colliders_.erase(it);
  }
  const std::vector<Collider*>& colliders() const { return colliders_; }

  // The broad phase of ray casts: each collider's world bounds (in the order of colliders()), widened
  // by a margin for rounding. With them is kept what they came from: the local placement of the
  // collider's object and of each parent, and the box's own centre and size. When any placement
  // changed, only the colliders where one of those differs get their bounds worked out again.
  struct Link {
    const Transform* transform;
    Vector3 position, scale;
    Quaternion rotation;
  };
  struct Slab {
    float lo[3], hi[3];
    bool sure = false;  // false: bounds not finite, never ruled out
  };
  struct Source {
    bool known = false;                // worked out at all
    const BoxCollider* box = nullptr;  // the collider as a box, when it is one
    Vector3 center, size;
    std::vector<Link> chain;  // the collider's object first, then each parent
    // From the same placement, for the trigger checks of each physics step: the box in the world and
    // its bounds.
    OrientedBox world_box{};
    Bounds bounds;
  };
  const std::vector<Slab>& slabs() {
    const uint64_t epoch = Transform::placement_epoch();
    if (epoch == slabs_epoch_ && !unknown_) return slabs_;
    for (size_t i = 0; i < colliders_.size(); ++i) {
      Source& from = sources_[i];
      if (!from.known || !Current(*colliders_[i], from)) Refresh(*colliders_[i], &slabs_[i], &from);
    }
    slabs_epoch_ = epoch;
    unknown_ = false;
    return slabs_;
  }

  void Step();

 private:
  // Bit for bit: the vectors' own comparisons allow a little.
  static bool Same(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  static bool SameLink(const Link& l, const Transform& t) {
    const Quaternion r = t.local_rotation();
    return l.transform == &t && Same(l.position, t.local_position()) && Same(l.scale, t.local_scale()) &&
           l.rotation.x == r.x && l.rotation.y == r.y && l.rotation.z == r.z && l.rotation.w == r.w;
  }
  static bool Current(const Collider& c, const Source& s) {
    if (s.box && (!Same(s.box->center(), s.center) || !Same(s.box->size(), s.size))) return false;
    size_t i = 0;
    for (const Transform* t = &c.transform(); t; t = t->parent(), ++i)
      if (i >= s.chain.size() || !SameLink(s.chain[i], *t)) return false;
    return i == s.chain.size();
  }
  static void Refresh(const Collider& c, Slab* s, Source* from) {
    // A collider's kind never changes; a box's bounds come from its world box, worked out once.
    if (!from->known) from->box = dynamic_cast<const BoxCollider*>(&c);
    Bounds b;
    if (from->box) {
      from->center = from->box->center();
      from->size = from->box->size();
      from->world_box = from->box->WorldBox();
      b = BoundsOfBox(from->world_box);
    } else {
      b = c.bounds();
    }
    const float cs[3] = {b.center.x, b.center.y, b.center.z}, es[3] = {b.extents.x, b.extents.y, b.extents.z};
    s->sure = true;
    for (int i = 0; i < 3; ++i) {
      const float margin = 1e-3f * (1.0f + std::fabs(cs[i]) + std::fabs(es[i]));
      s->lo[i] = cs[i] - std::fabs(es[i]) - margin;
      s->hi[i] = cs[i] + std::fabs(es[i]) + margin;
      s->sure = s->sure && std::isfinite(s->lo[i]) && std::isfinite(s->hi[i]);
    }
    from->bounds = b;
    from->chain.clear();
    for (const Transform* t = &c.transform(); t; t = t->parent())
      from->chain.push_back({t, t->local_position(), t->local_scale(), t->local_rotation()});
    from->known = true;
  }

  std::vector<Collider*> colliders_;  // enabled, on active objects, in the order they were enabled
  std::vector<Slab> slabs_;           // beside colliders_
  std::vector<Source> sources_;       // beside colliders_
  std::unordered_map<std::pair<int64_t, int64_t>, Contact, PairHash> contacts_;
  std::unordered_map<const SceneObject*, ReceiverList> receivers_;  // of objects in contact
  uint64_t slabs_epoch_ = 0;
  uint64_t step_ = 0;
  bool unknown_ = true;
  bool delivering_ = false;
};

// The scene's owner lives on an object in the runtime's template storage, so the scene goes with the
// runtime and never outlives it (nothing finds or steps template objects).
class PhysicsSceneHolder : public Component {
 public:
  std::unique_ptr<PhysicsScene> scene;
  ~PhysicsSceneHolder() override {
    for (auto it = PhysicsGlobalsOf().scenes.begin(); it != PhysicsGlobalsOf().scenes.end(); ++it) {
      if (it->second == scene.get()) {
        PhysicsGlobalsOf().scenes.erase(it);
        break;
      }
    }
  }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<PhysicsSceneHolder>(); }
};

PhysicsScene* SceneOf(const Runtime* runtime) {
  auto it = PhysicsGlobalsOf().scenes.find(runtime);
  return it == PhysicsGlobalsOf().scenes.end() ? nullptr : it->second;
}

PhysicsScene* EnsureScene(Runtime& runtime) {
  if (PhysicsScene* s = SceneOf(&runtime)) return s;
  SceneObject* holder_object = runtime.CreateTemplateObject("PhysicsScene");
  auto* holder = holder_object->AddComponent<PhysicsSceneHolder>();
  if (holder == nullptr) return nullptr;
  holder->scene = std::make_unique<PhysicsScene>();
  PhysicsGlobalsOf().scenes[&runtime] = holder->scene.get();
  Runtime* rt = &runtime;
  runtime.AddHook(FramePhase::kFixedStep, [rt] {
    if (PhysicsScene* s = SceneOf(rt)) s->Step();
  });
  return holder->scene.get();
}

float FiniteExtent(float e) {
  return std::isfinite(e) ? std::min(e, kHugeExtent) : kHugeExtent;
}

enum class TriggerKind { kEnter, kStay, kExit };

// An object's components as the trigger calls reach them, kept while the runtime's structure stays the
// same: a step told every contact of every object, each time casting each of its components.
struct ReceiverList {
  struct Entry {
    ObjectRef<Component> component;
    TriggerReceiver* receiver;  // the component as one, else null (it may answer by message)
  };
  uint64_t epoch = 0;
  std::shared_ptr<const std::vector<Entry>> entries;
};

// Tells the components of `self`'s object (in `list`, the object's list) of `other`.
void Deliver(ReceiverList& list, TriggerKind kind, const ObjectRef<Collider>& self,
             const ObjectRef<Collider>& other) {
  static const char* const kNames[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
  if (!self || !other) return;
  const SceneObject& object = self->object();
  if (const uint64_t epoch = object.runtime().structure_epoch(); !list.entries || list.epoch != epoch) {
    auto entries = std::make_shared<std::vector<ReceiverList::Entry>>();
    for (const auto& c : object.components())
      entries->push_back({c.get(), dynamic_cast<TriggerReceiver*>(c.get())});
    list.entries = std::move(entries);
    list.epoch = epoch;
  }
  // The components as they were before the first call: a call may add or remove some.
  const std::shared_ptr<const std::vector<ReceiverList::Entry>> entries = list.entries;
  const char* name = kNames[static_cast<int>(kind)];
  for (const ReceiverList::Entry& e : *entries) {
    Component* c = e.component.get();
    Collider* o = other.get();
    if (c == nullptr || o == nullptr) continue;
    if (TriggerReceiver* r = e.receiver) {
      switch (kind) {
        case TriggerKind::kEnter:
          r->OnTriggerEnter(*o);
          break;
        case TriggerKind::kStay:
          r->OnTriggerStay(*o);
          break;
        case TriggerKind::kExit:
          r->OnTriggerExit(*o);
          break;
      }
    } else if (c->AnswersMessage(name)) {
      MessageArg arg(o);
      c->ReceiveMessage(name, &arg);
    }
  }
}

void PhysicsScene::Step() {
  // A notice that asks for a step while the notices of one are given changes nothing: the contacts the
  // notices come from are this step's.
  if (delivering_) return;
  // Boxes of this step; only box colliders exist so far. What the pair test reads first is kept in the
  // entry itself, so that pairs ruled out by their bounds touch no collider.
  struct Entry {
    float lo[3], hi[3];  // the bounds' corners, as Bounds::Intersects works them out
    Collider* collider;
    const SceneObject* object;
    size_t source;
    bool trigger;
  };
  std::vector<Entry> entries;
  entries.reserve(colliders_.size());
  // The boxes come with the ray casts' bounds: worked out again only for what moved since.
  slabs();
  double sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
  for (size_t i = 0; i < colliders_.size(); ++i) {
    const Source& from = sources_[i];
    if (from.box == nullptr) continue;
    const Vector3 lo = from.bounds.min(), hi = from.bounds.max();
    Collider* c = colliders_[i];
    entries.push_back({{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, c, &c->object(), i, c->is_trigger()});
    const float centre[3] = {from.bounds.center.x, from.bounds.center.y, from.bounds.center.z};
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(centre[k])) continue;
      sum[k] += centre[k];
      squares[k] += static_cast<double>(centre[k]) * centre[k];
    }
  }
  // Sweep along the axis the boxes spread most on: only pairs whose ranges meet there are tested. A
  // house's rooms stand on floors above each other, where a sweep along x alone would pair every cat
  // with the cats of every floor above and below.
  int axis = 0;
  double widest = -1;
  for (int k = 0; k < 3; ++k) {
    const double n = static_cast<double>(std::max<size_t>(1, entries.size()));
    const double spread = squares[k] / n - (sum[k] / n) * (sum[k] / n);
    if (spread > widest) {
      widest = spread;
      axis = k;
    }
  }
  std::sort(entries.begin(), entries.end(),
            [axis](const Entry& x, const Entry& y) { return x.lo[axis] < y.lo[axis]; });
  const uint64_t step = ++step_;
  // Enters and stays in pair order, each naming its contact, whose nodes stay where they are while the
  // notices are given (nothing is taken out of the contacts meanwhile).
  struct Event {
    TriggerKind kind;
    Contact* contact;
  };
  std::vector<Event> events;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& x = entries[i];
    const float max_on_axis = x.hi[axis];
    for (size_t j = i + 1; j < entries.size() && entries[j].lo[axis] <= max_on_axis; ++j) {
      const Entry& y = entries[j];
      if (!x.trigger && !y.trigger) continue;
      if (!(x.lo[0] <= y.hi[0] && x.hi[0] >= y.lo[0] && x.lo[1] <= y.hi[1] && x.hi[1] >= y.lo[1] &&
            x.lo[2] <= y.hi[2] && x.hi[2] >= y.lo[2]))
        continue;
      if (x.object == y.object) continue;
      if (!OrientedBoxesOverlap(sources_[x.source].world_box, sources_[y.source].world_box)) continue;
      Collider* a = x.collider;
      Collider* b = y.collider;
      if (a->instance_id() > b->instance_id()) std::swap(a, b);
      auto [it, added] = contacts_.try_emplace(std::make_pair(a->instance_id(), b->instance_id()));
      if (added) {
        it->second.a = a;
        it->second.b = b;
      }
      it->second.seen = step;
      events.push_back({added ? TriggerKind::kEnter : TriggerKind::kStay, &it->second});
    }
  }
  // Pairs that came apart (or where one side left physics) get Exit while both still exist, after the
  // others, in the order of their ids; stable so a run repeats exactly.
  struct Gone {
    std::pair<int64_t, int64_t> key;
    ObjectRef<Collider> a, b;
  };
  std::vector<Gone> gone;
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (it->second.seen == step) {
      ++it;
      continue;
    }
    if (it->second.a && it->second.b)
      gone.push_back({it->first, std::move(it->second.a), std::move(it->second.b)});
    it = contacts_.erase(it);
  }
  std::sort(gone.begin(), gone.end(), [](const Gone& x, const Gone& y) { return x.key < y.key; });
  // Lists of objects long gone are dropped now and then; one whose address came back is rebuilt, the
  // structure having changed since.
  if (receivers_.size() > 4 * colliders_.size() + 64) receivers_.clear();
  auto deliver = [this](TriggerKind kind, const ObjectRef<Collider>& a, const ObjectRef<Collider>& b) {
    if (a && b) Deliver(receivers_[&a->object()], kind, a, b);
    if (a && b) Deliver(receivers_[&b->object()], kind, b, a);
  };
  delivering_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{delivering_};
  for (const Event& e : events) deliver(e.kind, e.contact->a, e.contact->b);
  for (const Gone& g : gone) deliver(TriggerKind::kExit, g.a, g.b);
}

bool SlabTest(Vector3 o, Vector3 d, Vector3 lo, Vector3 hi, float* t_enter, int* axis, float* sign) {
  float t0 = -std::numeric_limits<float>::infinity();
  float t1 = std::numeric_limits<float>::infinity();
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, los[3] = {lo.x, lo.y, lo.z},
              his[3] = {hi.x, hi.y, hi.z};
  *axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(ds[i]) < 1e-12f) {
      if (os[i] < los[i] || os[i] > his[i]) return false;
      continue;
    }
    const float inv = 1.0f / ds[i];
    float ta = (los[i] - os[i]) * inv;
    float tb = (his[i] - os[i]) * inv;
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) {
      t0 = ta;
      *axis = i;
      *sign = ds[i] > 0 ? -1.0f : 1.0f;
    }
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  *t_enter = t0;
  return *axis >= 0;
}

// Whether the ray may meet the widened bounds between 0 and max_distance. It errs towards yes (the
// margin, and any axis it cannot judge), so the collider's own exact test alone decides every hit.
bool MayHit(const Ray& ray, const PhysicsScene::Slab& s, float max_distance) {
  if (!s.sure) return true;
  const float os[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
  const float ds[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
  float t0 = 0, t1 = max_distance;
  for (int i = 0; i < 3; ++i) {
    if (ds[i] == 0) {
      if (os[i] < s.lo[i] || os[i] > s.hi[i]) return false;
      continue;
    }
    const float inv = 1.0f / ds[i];
    float ta = (s.lo[i] - os[i]) * inv;
    float tb = (s.hi[i] - os[i]) * inv;
    if (std::isnan(ta) || std::isnan(tb)) continue;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

void CollectHits(Runtime& runtime, const Ray& ray, float max_distance, uint32_t mask,
                 std::vector<RaycastHit>* out, bool first_only) {
  PhysicsScene* scene = SceneOf(&runtime);
  if (scene == nullptr) return;
  const bool hit_triggers = PhysicsGlobalsOf().queries_hit_triggers;
  const std::vector<PhysicsScene::Slab>& slabs = scene->slabs();
  const std::vector<Collider*>& colliders = scene->colliders();
  for (size_t i = 0; i < colliders.size(); ++i) {
    if (!MayHit(ray, slabs[i], max_distance)) continue;
    Collider* c = colliders[i];
    if (!LayerMask::Contains(mask, c->object().layer())) continue;
    if (c->is_trigger() && !hit_triggers) continue;
    RaycastHit hit;
    if (!c->Raycast(ray, &hit, max_distance)) continue;
    if (first_only && !out->empty()) {
      if (hit.distance < out->front().distance) out->front() = hit;
    } else {
      out->push_back(hit);
    }
  }
  std::stable_sort(out->begin(), out->end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

}  // namespace

SceneObject* RaycastHit::object() const {
  return collider ? collider->object_ptr() : nullptr;
}
Transform* RaycastHit::transform() const {
  return collider ? &collider->transform() : nullptr;
}

bool OrientedBoxesOverlap(const OrientedBox& a, const OrientedBox& b) {
  const Vector3 t = b.center - a.center;
  auto separated = [&](Vector3 axis) {
    const float len = axis.Magnitude();
    if (len < 1e-6f) return false;  // parallel edges: covered by the face axes
    axis = axis / len;
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += a.extent[i] * std::fabs(Vector3::Dot(a.axis[i], axis));
      rb += b.extent[i] * std::fabs(Vector3::Dot(b.axis[i], axis));
    }
    const float gap = std::fabs(Vector3::Dot(t, axis)) - (ra + rb);
    return gap > 1e-5f * std::max(1.0f, ra + rb);  // a hair of slack so touching faces count
  };
  for (int i = 0; i < 3; ++i) {
    if (separated(a.axis[i]) || separated(b.axis[i])) return false;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (separated(Vector3::Cross(a.axis[i], b.axis[j]))) return false;
    }
  }
  return true;
}

// ---- colliders ----

Collider::~Collider() {
  // The runtime may already be going; only the registry is touched, never the object.
  for (auto& [rt, scene] : PhysicsGlobalsOf().scenes) scene->Remove(this);
}

void Collider::OnEnable() {
  if (PhysicsScene* s = EnsureScene(runtime())) s->Add(this);
}

void Collider::OnDisable() {
  if (PhysicsScene* s = SceneOf(&runtime())) s->Remove(this);
}

OrientedBox BoxCollider::WorldBox() const {
  const Matrix4x4 w = transform().local_to_world_matrix();
  OrientedBox box;
  box.center = w.MultiplyPoint3x4(center_);
  const Vector3 units[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  const float sizes[3] = {size_.x, size_.y, size_.z};
  for (int i = 0; i < 3; ++i) {
    Vector3 v = w.MultiplyVector(units[i]);
    float scale = v.Magnitude();
    box.axis[i] = scale > 0 ? v / scale : units[i];
    box.extent[i] = FiniteExtent(std::fabs(sizes[i]) * 0.5f * scale);
  }
  return box;
}

Bounds BoxCollider::bounds() const {
  return BoundsOfBox(WorldBox());
}

bool BoxCollider::Raycast(const Ray& ray, RaycastHit* hit, float max_distance) const {
  // In the object's local space the box is axis-aligned; the affine map keeps the ray parameter, so the
  // entry parameter is the world distance along the (unit) world direction.
  const Matrix4x4 inv = transform().local_to_world_matrix().Inverse();
  const Vector3 o = inv.MultiplyPoint3x4(ray.origin);
  const Vector3 d = inv.MultiplyVector(ray.direction);
  const Vector3 half(std::fabs(size_.x) * 0.5f, std::fabs(size_.y) * 0.5f, std::fabs(size_.z) * 0.5f);
  float t = 0, sign = 1;
  int axis = -1;
  if (!SlabTest(o, d, center_ - half, center_ + half, &t, &axis, &sign)) return false;
  // A ray that starts inside the box does not hit it, nor does one whose box lies behind it.
  if (t < 0 || t > max_distance) return false;
  if (hit) {
    hit->collider = const_cast<BoxCollider*>(this);
    hit->distance = t;
    hit->point = ray.GetPoint(t);
    // Normal transform: the inverse's transpose applied to the local face normal.
    Vector3 n(inv(axis, 0), inv(axis, 1), inv(axis, 2));
    hit->normal = (n * sign).Normalized();
  }
  return true;
}

// ---- queries ----

bool Physics::Raycast(const Ray& ray, RaycastHit* hit, float max_distance, uint32_t layer_mask) {
  Runtime* rt = Runtime::CurrentOrLog("physics");
  return rt && Raycast(*rt, ray, hit, max_distance, layer_mask);
}

bool Physics::Raycast(Runtime& runtime, const Ray& ray, RaycastHit* hit, float max_distance,
                      uint32_t layer_mask) {
  std::vector<RaycastHit> hits;
  CollectHits(runtime, ray, max_distance, layer_mask, &hits, true);
  if (hits.empty()) return false;
  if (hit) *hit = hits.front();
  return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float max_distance, uint32_t layer_mask) {
  Runtime* rt = Runtime::CurrentOrLog("physics");
  return rt ? RaycastAll(*rt, ray, max_distance, layer_mask) : std::vector<RaycastHit>{};
}

std::vector<RaycastHit> Physics::RaycastAll(Runtime& runtime, const Ray& ray, float max_distance,
                                            uint32_t layer_mask) {
  std::vector<RaycastHit> hits;
  CollectHits(runtime, ray, max_distance, layer_mask, &hits, false);
  return hits;
}

bool Physics::queries_hit_triggers() {
  return PhysicsGlobalsOf().queries_hit_triggers;
}
void Physics::set_queries_hit_triggers(bool hit) {
  PhysicsGlobalsOf().queries_hit_triggers = hit;
}

size_t Physics::ActiveColliderCount(Runtime& runtime) {
  PhysicsScene* scene = SceneOf(&runtime);
  return scene ? scene->colliders().size() : 0;
}

void Physics::Simulate(Runtime& runtime) {
  if (PhysicsScene* s = SceneOf(&runtime)) s->Step();
}

}  // namespace engine
