#include "engine/physics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {
namespace {

constexpr float kHugeExtent = 1e18f;  // stands for an infinite box side in overlap tests

class PhysicsScene;
// What the pair test reads of a box besides the box itself, worked out once a placement.
struct BoxFacts {
  float inner = 0;            // the radius of the ball about its centre that lies inside it (0: none known)
  float widest = 0;           // its largest half-size
  float half[3] = {0, 0, 0};  // the half-sizes of its world bounds
};
BoxFacts FactsOf(const OrientedBox& box);
bool BoxesOverlap(const OrientedBox& a, const BoxFacts& fa, const OrientedBox& b, const BoxFacts& fb);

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

struct ReceiverList;
enum class TriggerKind { kEnter, kStay, kExit };

struct Contact {
  ObjectRef<Collider> a, b;
  uint64_t seen = 0;  // the step that last found the pair overlapping
  // The two objects' lists of receivers, while the scene's lists are those of `lists_of`.
  ReceiverList* lists[2] = {nullptr, nullptr};
  uint64_t lists_of = 0;
};

// Pairs of instance ids, the lower first.
struct PairHash {
  size_t operator()(const std::pair<int64_t, int64_t>& k) const noexcept {
    const uint64_t h =
        static_cast<uint64_t>(k.first) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(k.second);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// A box of a physics step, in the order of the step's sweep. What the pair test reads first is kept in
// the entry itself, so that pairs ruled out by their bounds touch no collider.
struct StepBox {
  float lo[3], hi[3];  // the bounds' corners, as Bounds::Intersects works them out
  Collider* collider;
  const SceneObject* object;
  size_t source;
  bool trigger;
};

// Whether the pair is one for the trigger test: one side a trigger, the bounds meeting (touching too).
inline bool Counts(const StepBox& x, const StepBox& y) {
  return (x.trigger || y.trigger) && x.lo[0] <= y.hi[0] && x.hi[0] >= y.lo[0] && x.lo[1] <= y.hi[1] &&
         x.hi[1] >= y.lo[1] && x.lo[2] <= y.hi[2] && x.hi[2] >= y.lo[2];
}

// The broad phase of the trigger pass: the pairs of a step's boxes (by their places in its order, the
// first lower) that Counts. A sweep along one axis alone pairs every box with all those level with it
// there (a floor's cats all share its height), so the boxes are cut into bands across the axis they
// spread most on, about twice the triggers' usual size deep, and swept along the next widest axis within
// each band: a box meets only those of its own bands that are near it. A box deeper than kMaxBands
// bands (or too far out) is tried against every box. The bands are worked out anew each step from the
// bounds, which are themselves only worked out again for what moved.
class PairBands {
 public:
  // The pairs in order, each once, as (first << 32 | second); `across` is the axis cut into bands,
  // `along` the one swept.
  void Find(const std::vector<StepBox>& boxes, int across, int along, std::vector<uint64_t>* pairs);

 private:
  static constexpr float kDepthOverSize = 2;  // a band's depth over the triggers' median size
  static constexpr int32_t kMaxBands = 64;
  static constexpr float kBandLimit = 1e9f;  // band numbers, well within 32 bits
  static constexpr int64_t kBandOffset = 1ll << 31;
  static constexpr uint32_t kHuge = std::numeric_limits<uint32_t>::max();  // the first band of a huge box
  struct Item {
    uint64_t key;    // the band, then the lower bound along the swept axis, as one number to sort on
    uint32_t first;  // the box's first band
    uint32_t box;
    uint32_t band() const { return static_cast<uint32_t>(key >> 32); }
  };
  static uint64_t KeyOf(uint32_t band, float lo) {
    // A float's bits as a number in the float's own order (the sign bit flips the rest; a zero's sign is
    // dropped first, so that keys compare as the floats do).
    lo += 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &lo, sizeof bits);
    bits = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    return static_cast<uint64_t>(band) << 32 | bits;
  }
  static uint64_t PairOf(uint32_t a, uint32_t b) {
    return a < b ? static_cast<uint64_t>(a) << 32 | b : static_cast<uint64_t>(b) << 32 | a;
  }

  void SortPairs(std::vector<uint64_t>* pairs, size_t boxes);

  // Kept between steps for their memory.
  std::vector<uint64_t> sorted_;
  std::vector<Item> items_, trigger_items_;
  std::vector<uint32_t> first_band_;  // each box's
  std::vector<uint32_t> huge_, triggers_;
  std::vector<float> sizes_;
};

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
    BoxFacts facts;
    Bounds bounds;
    uint64_t moved = 0;  // the first physics step after the placement it was worked out from
    // Its box's place in the order of the step `placed` (when it had one there).
    uint32_t place = 0;
    uint64_t placed = 0;
  };
  const std::vector<Slab>& slabs() {
    const uint64_t epoch = Transform::placement_epoch();
    if (epoch == slabs_epoch_ && !unknown_) return slabs_;
    for (size_t i = 0; i < colliders_.size(); ++i) {
      Source& from = sources_[i];
      if (!from.known || !Current(*colliders_[i], from)) {
        Refresh(*colliders_[i], &slabs_[i], &from);
        from.moved = step_ + 1;
      }
    }
    slabs_epoch_ = epoch;
    unknown_ = false;
    return slabs_;
  }

  void Step();

 private:
  void OrderBoxes(std::vector<StepBox>& boxes, int axis);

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
      from->facts = FactsOf(from->world_box);
      b.center = from->world_box.center;
      b.extents = Vector3(from->facts.half[0], from->facts.half[1], from->facts.half[2]);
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
  using ContactKey = std::pair<int64_t, int64_t>;
  using Contacts = std::unordered_map<ContactKey, Contact, PairHash>;
  // A contact a step found and the notice it gives, in pair order; the map's nodes stay where they are.
  struct Met {
    TriggerKind kind;
    Contacts::value_type* contact;
  };
  struct Gone {
    ContactKey key;
    ObjectRef<Collider> a, b;
  };
  Contacts contacts_;                  // after a step, those it found: the ones in met_
  std::vector<Met> met_, met_before_;  // of the last step and the one before, kept for their memory
  std::vector<Gone> gone_;
  std::unordered_map<const SceneObject*, ReceiverList> receivers_;  // of objects in contact
  std::vector<StepBox> boxes_;                                      // of the last step
  std::vector<StepBox> ordered_;                                    // OrderBoxes' room
  std::vector<uint32_t> at_place_, fresh_;                          // OrderBoxes' room
  int order_axis_ = -1;                                             // the axis of the last step's order
  size_t order_count_ = 0;                                          // the boxes in it
  std::vector<uint64_t> pairs_;                                     // of the last step
  PairBands bands_;
  uint64_t slabs_epoch_ = 0;
  uint64_t step_ = 0;
  uint64_t receivers_generation_ = 1;  // counts the times receivers_ was emptied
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

// The inner radius is the least half-size of a box whose axes are unit and square to each other within
// 1e-4, else 0: the ball of that radius about its centre lies inside it, on every axis the separation
// test can try.
BoxFacts FactsOf(const OrientedBox& box) {
  BoxFacts f;
  const Bounds bounds = BoundsOfBox(box);
  f.half[0] = bounds.extents.x, f.half[1] = bounds.extents.y, f.half[2] = bounds.extents.z;
  f.widest = std::max({box.extent[0], box.extent[1], box.extent[2]});
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(box.axis[i].SqrMagnitude() - 1) <= 1e-4f)) return f;
    if (!(std::fabs(Vector3::Dot(box.axis[i], box.axis[(i + 1) % 3])) <= 1e-4f)) return f;
  }
  const float least = std::min({box.extent[0], box.extent[1], box.extent[2]});
  f.inner = least > 0 ? least : 0;
  return f;
}

// The boxes' test. Two quick roads answer yes where the full test would: each finds a point deep inside
// both boxes, so that on every axis the full test tries they overlap by a margin wider than its rounding
// and than the axes' leeway from square.
bool BoxesOverlap(const OrientedBox& a, const BoxFacts& fa, const OrientedBox& b, const BoxFacts& fb) {
  const Vector3 t = b.center - a.center;
  // Centres nearer than the boxes' inner balls reach: a point between them lies in both balls.
  if (const float inner = 0.99f * (fa.inner + fb.inner); t.SqrMagnitude() < inner * inner) return true;
  // The middle of the overlap of the boxes' world bounds, which for boxes square to the world's axes (or
  // nearly, as most are) is the deepest point they share.
  if (fa.inner > 0 && fb.inner > 0) {
    const float ts[3] = {t.x, t.y, t.z};
    float q[3];
    for (int k = 0; k < 3; ++k)
      q[k] = 0.5f * (std::max(-fa.half[k], ts[k] - fb.half[k]) + std::min(fa.half[k], ts[k] + fb.half[k]));
    const Vector3 in_a(q[0], q[1], q[2]), in_b = in_a - t;
    float depth = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
      depth = std::min(depth, a.extent[i] - std::fabs(Vector3::Dot(in_a, a.axis[i])));
      depth = std::min(depth, b.extent[i] - std::fabs(Vector3::Dot(in_b, b.axis[i])));
    }
    if (depth > 1e-3f * (fa.widest + fb.widest)) return true;
  }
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

// An object's components as the trigger calls reach them, kept while the runtime's structure stays the
// same: a step told every contact of every object, each time casting each of its components. For each
// kind of notice the components it calls are listed apart, as of Component::AnswersAdded(), so that a
// notice passes over the components that answer none.
struct ReceiverList {
  struct Entry {
    ObjectRef<Component> component;
    TriggerReceiver* receiver;  // the component as one, else null (it may answer by message)
  };
  bool built = false;
  uint64_t epoch = 0;    // the runtime's structure epoch the entries are of
  uint64_t answers = 0;  // the count of answers the calls are of
  std::vector<Entry> entries;
  std::vector<uint32_t> calls[3];  // by kind, the places in entries to call, in order
};

constexpr std::string_view kTriggerMessages[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};

void ListCalls(ReceiverList& list) {
  for (auto& calls : list.calls) calls.clear();
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const ReceiverList::Entry& e = list.entries[i];
    const Component* c = e.component.get();
    for (int k = 0; k < 3; ++k)
      if (e.receiver || (c && c->AnswersMessage(kTriggerMessages[k])))
        list.calls[k].push_back(static_cast<uint32_t>(i));
  }
  list.answers = Component::AnswersAdded();
}

// Tells the components of `self`'s object (in `list`, the object's list) of `other`. Never runs within
// itself: notices are given only while a step's delivery holds off any further step.
void Deliver(ReceiverList& list, TriggerKind kind, const ObjectRef<Collider>& self,
             const ObjectRef<Collider>& other) {
  if (!self || !other) return;
  const SceneObject& object = self->object();
  if (const uint64_t epoch = object.runtime().structure_epoch(); !list.built || list.epoch != epoch) {
    list.entries.clear();
    for (const auto& c : object.components())
      list.entries.push_back({c.get(), dynamic_cast<TriggerReceiver*>(c.get())});
    list.epoch = epoch;
    list.built = true;
    ListCalls(list);
  } else if (list.answers != Component::AnswersAdded()) {
    ListCalls(list);
  }
  // The entries stay as they were before the first call, though a call may add or remove components.
  const int k = static_cast<int>(kind);
  const std::vector<uint32_t>& calls = list.calls[k];
  for (size_t n = 0; n < calls.size();) {
    const uint32_t at = calls[n++];
    const ReceiverList::Entry& e = list.entries[at];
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
    } else {
      MessageArg arg(o);
      c->ReceiveMessage(kTriggerMessages[k], &arg);
    }
    // A call that made a component answer more: the rest go as the components answer now.
    if (list.answers != Component::AnswersAdded()) {
      ListCalls(list);
      n = static_cast<size_t>(std::upper_bound(calls.begin(), calls.end(), at) - calls.begin());
    }
  }
}

void PairBands::Find(const std::vector<StepBox>& boxes, int across, int along, std::vector<uint64_t>* pairs) {
  pairs->clear();
  const size_t n = boxes.size();
  // Without triggers no pair counts.
  sizes_.clear();
  triggers_.clear();
  for (size_t i = 0; i < n; ++i) {
    if (!boxes[i].trigger) continue;
    sizes_.push_back(boxes[i].hi[across] - boxes[i].lo[across]);
    triggers_.push_back(static_cast<uint32_t>(i));
  }
  if (sizes_.empty()) return;
  const auto middle = sizes_.begin() + static_cast<std::ptrdiff_t>(sizes_.size() / 2);
  std::nth_element(sizes_.begin(), middle, sizes_.end());
  const float depth = std::isfinite(*middle) ? std::max(kDepthOverSize * *middle, 1e-3f) : 1.0f;
  const float inv = 1.0f / depth;
  items_.clear();
  huge_.clear();
  first_band_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const StepBox& b = boxes[i];
    const float lo = std::floor(b.lo[across] * inv), hi = std::floor(b.hi[across] * inv);
    const auto box = static_cast<uint32_t>(i);
    // Far out, not finite, or deeper than the bands allow.
    if (!(lo >= -kBandLimit && hi <= kBandLimit && hi - lo < kMaxBands)) {
      huge_.push_back(box);
      first_band_[i] = kHuge;
      continue;
    }
    // Bands counted from far below, so that their numbers sort as they lie.
    const auto first = static_cast<uint32_t>(static_cast<int64_t>(lo) + kBandOffset);
    first_band_[i] = first;
    for (uint32_t band = first; band <= first + static_cast<uint32_t>(hi - lo); ++band)
      items_.push_back({KeyOf(band, b.lo[along]), first, box});
  }
  auto before = [](const Item& x, const Item& y) { return x.key < y.key; };
  std::sort(items_.begin(), items_.end(), before);
  trigger_items_.clear();
  for (const Item& item : items_)
    if (boxes[item.box].trigger) trigger_items_.push_back(item);
  // From each box to those after it in its band up to its far side, each pair in the first band both
  // lie in; a box that is no trigger sweeps over the triggers alone, so that walls and furniture side by
  // side cost nothing among themselves. The items of a band up to a box's far side are those whose keys
  // are not above the key of that side.
  auto sweep = [&](const Item& x, auto from, auto end) {
    const StepBox& a = boxes[x.box];
    const uint32_t band = x.band();
    const uint64_t last = KeyOf(band, a.hi[along]);
    for (; from != end && from->key <= last; ++from) {
      if (std::max(x.first, from->first) != band) continue;
      const uint32_t j = from->box;
      if (Counts(a, boxes[j])) pairs->push_back(PairOf(x.box, j));
    }
  };
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (boxes[it->box].trigger)
      sweep(*it, it + 1, items_.end());
    else
      sweep(*it, std::lower_bound(trigger_items_.begin(), trigger_items_.end(), *it, before),
            trigger_items_.end());
  }
  // A huge box against every box, or every trigger when it is none; two huge ones from the first.
  auto huge_with = [&](uint32_t h, uint32_t i) {
    if (i == h || (first_band_[i] == kHuge && i < h)) return;
    if (Counts(boxes[h], boxes[i])) pairs->push_back(PairOf(h, i));
  };
  for (const uint32_t h : huge_) {
    if (boxes[h].trigger) {
      for (size_t i = 0; i < n; ++i) huge_with(h, static_cast<uint32_t>(i));
    } else {
      for (const uint32_t i : triggers_) huge_with(h, i);
    }
  }
  SortPairs(pairs, n);
  pairs->erase(std::unique(pairs->begin(), pairs->end()), pairs->end());
}

// In order as std::sort puts them: a crowd's pairs by counting on their boxes' places, in two or three
// passes, against some twenty comparisons a pair.
void PairBands::SortPairs(std::vector<uint64_t>* pairs, size_t boxes) {
  const size_t count = pairs->size();
  const auto bits = static_cast<int>(std::bit_width(boxes));  // a place in `boxes` fits
  if (count < 256 || bits > 16) {
    std::sort(pairs->begin(), pairs->end());
    return;
  }
  // The pair as first << bits | second keeps its order in 2 * bits bits.
  auto compact = [bits](uint64_t pair) { return (pair >> 32) << bits | (pair & 0xffffffffu); };
  constexpr int kDigit = 11;
  constexpr uint32_t kMask = (1u << kDigit) - 1;
  std::array<uint32_t, 1u << kDigit> counts;
  sorted_.resize(count);
  for (int shift = 0; shift < 2 * bits; shift += kDigit) {
    counts.fill(0);
    for (const uint64_t pair : *pairs) ++counts[(compact(pair) >> shift) & kMask];
    uint32_t at = 0;
    for (uint32_t& c : counts) at += std::exchange(c, at);
    for (const uint64_t pair : *pairs) sorted_[counts[(compact(pair) >> shift) & kMask]++] = pair;
    pairs->swap(sorted_);
  }
}

// The boxes by their lower bound on `axis`, ties in the order the colliders joined physics, so that a run
// repeats exactly. Boxes mostly lie as they lay a step before: put in that order first, only those that
// passed a neighbour since are moved, far fewer moves than a sort from scratch; the order being strict,
// the result is the sort's. A step whose order is far from the last one's (the axis changed, or too many
// moves) is sorted whole.
void PhysicsScene::OrderBoxes(std::vector<StepBox>& boxes, int axis) {
  auto before = [axis](const StepBox& x, const StepBox& y) {
    return x.lo[axis] != y.lo[axis] ? x.lo[axis] < y.lo[axis] : x.source < y.source;
  };
  const size_t n = boxes.size();
  const uint64_t last = step_;
  if (axis != order_axis_ || last == 0) {
    std::sort(boxes.begin(), boxes.end(), before);
  } else {
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    at_place_.assign(order_count_, kNone);
    fresh_.clear();
    for (size_t i = 0; i < n; ++i) {
      const Source& from = sources_[boxes[i].source];
      if (from.placed == last && from.place < order_count_)
        at_place_[from.place] = static_cast<uint32_t>(i);
      else
        fresh_.push_back(static_cast<uint32_t>(i));
    }
    ordered_.clear();
    for (const uint32_t i : at_place_)
      if (i != kNone) ordered_.push_back(boxes[i]);
    for (const uint32_t i : fresh_) ordered_.push_back(boxes[i]);
    size_t moves = 0;
    const size_t budget = 8 * n + 64;
    for (size_t i = 1; i < n && moves <= budget; ++i) {
      if (!before(ordered_[i], ordered_[i - 1])) continue;
      const StepBox x = ordered_[i];
      size_t j = i;
      do {
        ordered_[j] = ordered_[j - 1];
        --j;
        ++moves;
      } while (j > 0 && before(x, ordered_[j - 1]));
      ordered_[j] = x;
    }
    if (moves > budget) std::sort(ordered_.begin(), ordered_.end(), before);
    boxes.swap(ordered_);
  }
  for (size_t k = 0; k < n; ++k) {
    Source& from = sources_[boxes[k].source];
    from.place = static_cast<uint32_t>(k);
    from.placed = last + 1;
  }
  order_axis_ = axis;
  order_count_ = n;
}

void PhysicsScene::Step() {
  // A notice that asks for a step while the notices of one are given changes nothing: the contacts the
  // notices come from are this step's.
  if (delivering_) return;
  // Boxes of this step; only box colliders exist so far.
  std::vector<StepBox>& entries = boxes_;
  entries.clear();
  entries.reserve(colliders_.size());
  // The boxes come with the ray casts' bounds: worked out again only for what moved since.
  slabs();
  double sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
  for (size_t i = 0; i < colliders_.size(); ++i) {
    const Source& from = sources_[i];
    if (from.box == nullptr) continue;
    const Vector3 lo = from.bounds.min(), hi = from.bounds.max();
    // A box at no place (a position not a number) meets nothing, and could not be put in order.
    if (std::isnan(lo.x) || std::isnan(lo.y) || std::isnan(lo.z) || std::isnan(hi.x) || std::isnan(hi.y) ||
        std::isnan(hi.z))
      continue;
    Collider* c = colliders_[i];
    entries.push_back({{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, c, &c->object(), i, c->is_trigger()});
    const float centre[3] = {from.bounds.center.x, from.bounds.center.y, from.bounds.center.z};
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(centre[k])) continue;
      sum[k] += centre[k];
      squares[k] += static_cast<double>(centre[k]) * centre[k];
    }
  }
  // The pairs come in the order of a sweep along the axis the boxes spread most on: by the first box's
  // lower bound there, then the second's.
  int axis = 0;
  double spread[3];
  for (int k = 0; k < 3; ++k) {
    const double n = static_cast<double>(std::max<size_t>(1, entries.size()));
    spread[k] = squares[k] / n - (sum[k] / n) * (sum[k] / n);
    if (spread[k] > spread[axis]) axis = k;
  }
  const int next = spread[(axis + 1) % 3] >= spread[(axis + 2) % 3] ? (axis + 1) % 3 : (axis + 2) % 3;
  OrderBoxes(entries, axis);
  bands_.Find(entries, axis, next, &pairs_);
  const uint64_t step = ++step_;
  // Enters and stays in pair order, each naming its contact, whose nodes stay where they are while the
  // notices are given (nothing is taken out of the contacts meanwhile).
  std::swap(met_, met_before_);
  met_.clear();
  for (const uint64_t pair : pairs_) {
    const StepBox& x = entries[pair >> 32];
    const StepBox& y = entries[pair & 0xffffffffu];
    if (x.object == y.object) continue;
    Collider* a = x.collider;
    Collider* b = y.collider;
    if (a->instance_id() > b->instance_id()) std::swap(a, b);
    const ContactKey key(a->instance_id(), b->instance_id());
    const Source& sx = sources_[x.source];
    const Source& sy = sources_[y.source];
    auto it = contacts_.find(key);
    // A pair that met in the last step meets again while neither box moved: the same boxes give the
    // same answer, so resting crowds skip the exact test.
    const bool still =
        it != contacts_.end() && it->second.seen + 1 == step && sx.moved < step && sy.moved < step;
    if (!still && !BoxesOverlap(sx.world_box, sx.facts, sy.world_box, sy.facts)) continue;
    const bool added = it == contacts_.end();
    if (added) {
      it = contacts_.try_emplace(key).first;
      it->second.a = a;
      it->second.b = b;
    }
    it->second.seen = step;
    met_.push_back({added ? TriggerKind::kEnter : TriggerKind::kStay, &*it});
  }
  // Pairs that came apart (or where one side left physics) get Exit while both still exist, after the
  // others, in the order of their ids; stable so a run repeats exactly. The contacts before this step
  // are the last step's.
  gone_.clear();
  for (const Met& m : met_before_) {
    Contact& c = m.contact->second;
    if (c.seen == step) continue;
    const ContactKey key = m.contact->first;
    if (c.a && c.b) gone_.push_back({key, std::move(c.a), std::move(c.b)});
    contacts_.erase(key);
  }
  std::sort(gone_.begin(), gone_.end(), [](const Gone& x, const Gone& y) { return x.key < y.key; });
  // Lists of objects long gone are dropped now and then; one whose address came back is rebuilt, the
  // structure having changed since.
  if (receivers_.size() > 4 * colliders_.size() + 64) {
    receivers_.clear();
    ++receivers_generation_;
  }
  auto deliver = [this](TriggerKind kind, const ObjectRef<Collider>& a, const ObjectRef<Collider>& b) {
    if (a && b) Deliver(receivers_[&a->object()], kind, a, b);
    if (a && b) Deliver(receivers_[&b->object()], kind, b, a);
  };
  // A contact keeps its objects' lists (the map's nodes stay put until it is emptied).
  auto deliver_contact = [this](TriggerKind kind, Contact& c) {
    if (!c.a || !c.b) return;
    if (c.lists_of != receivers_generation_) {
      c.lists[0] = &receivers_[&c.a->object()];
      c.lists[1] = &receivers_[&c.b->object()];
      c.lists_of = receivers_generation_;
    }
    Deliver(*c.lists[0], kind, c.a, c.b);
    if (c.a && c.b) Deliver(*c.lists[1], kind, c.b, c.a);
  };
  delivering_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{delivering_};
  for (const Met& m : met_) deliver_contact(m.kind, m.contact->second);
  for (const Gone& g : gone_) deliver(TriggerKind::kExit, g.a, g.b);
  gone_.clear();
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
  return BoxesOverlap(a, FactsOf(a), b, FactsOf(b));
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
