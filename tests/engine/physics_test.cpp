#include "engine/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/random.h"
#include "engine/runtime.h"

namespace engine {
namespace {

constexpr float kPhysicsEps = 1e-4f;

class PhysicsTest : public ::testing::Test {
 protected:
  BoxCollider* Box(const char* name, Vector3 position, Vector3 size, int layer = 0,
                   SceneObject* parent = nullptr) {
    SceneObject* o = rt_.CreateObject(name, parent);
    o->transform().set_local_position(position);
    o->set_layer(layer);
    auto* c = o->AddComponent<BoxCollider>();
    c->set_size(size);
    return c;
  }
  Runtime rt_;
};

TEST_F(PhysicsTest, RaycastsAgainstLayerMaskWithHandComputedDistances) {
  const int cat = LayerMask::NameToLayer("Cat");
  BoxCollider* near = Box("Near", {0, 0, 10}, {2, 2, 2});
  BoxCollider* cat_box = Box("CatBox", {0, 0, 20}, {2, 2, 2}, cat);
  BoxCollider* turned = Box("Turned", {0, 0, 30}, {2, 2, 2});
  turned->transform().set_local_rotation(Quaternion::Euler(0, 45, 0));  // an edge faces the ray
  SceneObject* stretched = rt_.CreateObject("Stretched");
  stretched->transform().set_local_position({0, 0, 40});
  stretched->transform().set_local_scale({1, 1, 4});
  BoxCollider* scaled = Box("Scaled", {0, 0, 0}, {1, 1, 1}, 0, stretched);
  // Never hit: inactive object, disabled collider, the Ignore Raycast layer (by default).
  Box("Inactive", {0, 0, 5}, {1, 1, 1})->object().SetActive(false);
  Box("Disabled", {0, 0, 6}, {1, 1, 1})->set_enabled(false);
  BoxCollider* ignored = Box("Ignored", {0, 0, 7}, {1, 1, 1}, LayerMask::kIgnoreRaycast);

  const Ray ray({0, 0, 0}, {0, 0, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ray, &hit));
  EXPECT_EQ(hit.collider, near);
  EXPECT_NEAR(hit.distance, 9.0f, kPhysicsEps);
  EXPECT_EQ(hit.point, Vector3(0, 0, 9));
  EXPECT_EQ(hit.normal, Vector3(0, 0, -1));
  EXPECT_EQ(hit.object(), &near->object());

  std::vector<RaycastHit> all = Physics::RaycastAll(ray);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].collider, near);
  EXPECT_EQ(all[1].collider, cat_box);
  EXPECT_NEAR(all[1].distance, 19.0f, kPhysicsEps);
  EXPECT_EQ(all[2].collider, turned);
  EXPECT_NEAR(all[2].distance, 30.0f - std::sqrt(2.0f), kPhysicsEps);
  EXPECT_EQ(all[3].collider, scaled);
  EXPECT_NEAR(all[3].distance, 38.0f, kPhysicsEps);  // the parent's z scale of 4 makes the unit box 4 deep

  // Only the Cat layer; everything (the Ignore Raycast box comes first); a short ray.
  ASSERT_TRUE(Physics::Raycast(ray, &hit, Physics::kMaxDistance, LayerMask::Bit(cat)));
  EXPECT_EQ(hit.collider, cat_box);
  ASSERT_TRUE(Physics::Raycast(ray, &hit, Physics::kMaxDistance, LayerMask::kEverything));
  EXPECT_EQ(hit.collider, ignored);
  EXPECT_NEAR(hit.distance, 6.5f, kPhysicsEps);
  EXPECT_EQ(Physics::RaycastAll(ray, 15.0f).size(), 1u);
  EXPECT_FALSE(Physics::Raycast(ray, &hit, 8.9f));

  // A ray that starts inside a box does not hit it; nor one that points away.
  ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 10}, {0, 0, 1}), &hit));
  EXPECT_EQ(hit.collider, cat_box);
  EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), &hit));

  // A slanted ray onto the top face of the near box: from (0, 5, 6) down-forward at 45 degrees it
  // reaches y = 1 after 4 units of height, at z = 10, distance 4 * sqrt(2).
  ASSERT_TRUE(Physics::Raycast(Ray({0, 5, 6}, {0, -1, 1}), &hit));
  EXPECT_EQ(hit.collider, near);
  EXPECT_NEAR(hit.distance, 4 * std::sqrt(2.0f), kPhysicsEps);
  EXPECT_EQ(hit.normal, Vector3(0, 1, 0));

  // Disabling and deactivating take colliders out at once; re-enabling brings them back.
  near->set_enabled(false);
  stretched->SetActive(false);
  all = Physics::RaycastAll(ray);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, cat_box);
  near->set_enabled(true);
  ASSERT_TRUE(Physics::Raycast(ray, &hit));
  EXPECT_EQ(hit.collider, near);

  // World bounds of the turned box: the axis-aligned hull of the rotated cube.
  Bounds b = turned->bounds();
  EXPECT_NEAR(b.extents.x, std::sqrt(2.0f), kPhysicsEps);
  EXPECT_NEAR(b.extents.y, 1.0f, kPhysicsEps);
  EXPECT_EQ(b.center, Vector3(0, 0, 30));

  // Destroyed colliders are gone from physics.
  rt_.DestroyImmediate(&near->object());
  ASSERT_TRUE(Physics::Raycast(ray, &hit));
  EXPECT_EQ(hit.collider, cat_box);
}

// Records trigger notices as "<own object>:<kind>:<other object>".
class TriggerLog : public ComponentOf<TriggerLog>, public TriggerReceiver {
 public:
  std::vector<std::string>* out = nullptr;
  void OnTriggerEnter(Collider& o) override { Add("enter", o); }
  void OnTriggerStay(Collider& o) override {
    Add("stay", o);
    if (on_stay) on_stay();
  }
  void OnTriggerExit(Collider& o) override { Add("exit", o); }
  std::function<void()> on_stay;

 private:
  void Add(const char* kind, Collider& o) {
    out->push_back(object().name() + ":" + kind + ":" + o.object().name());
  }
};

// Answers by name instead of through the interface.
class TriggerByName : public ComponentOf<TriggerByName> {
 public:
  TriggerByName() { AnswerMessage("OnTriggerEnter", &TriggerByName::Entered); }
  void Entered(Collider* other) { entered.push_back(other); }
  // Answers stays from now on.
  void AnswerStays() { AnswerMessage("OnTriggerStay", &TriggerByName::Stayed); }
  void Stayed(Collider* other) { stayed.push_back(other); }
  std::vector<Collider*> entered, stayed;
};

// The broad phase only passes over colliders: every cast must equal the colliders' own exact tests,
// also right after something moved, turned, grew, changed parent or left physics.
std::vector<RaycastHit> ExactHits(const std::vector<BoxCollider*>& boxes, const Ray& ray,
                                  float max_distance) {
  std::vector<RaycastHit> hits;
  for (BoxCollider* c : boxes) {
    if (!c->enabled() || !c->object().active_in_hierarchy()) continue;
    if (!LayerMask::Contains(Physics::kDefaultRaycastLayers, c->object().layer())) continue;
    RaycastHit hit;
    if (c->Raycast(ray, &hit, max_distance)) hits.push_back(hit);
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

TEST_F(PhysicsTest, BroadPhaseCastsEqualTheExactTestsWhileThingsMove) {
  Random random(7);
  auto next = [&](float lo, float hi) { return random.NextFloat(lo, hi); };
  std::vector<BoxCollider*> boxes;
  SceneObject* holder = rt_.CreateObject("Holder");
  for (int i = 0; i < 60; ++i) {
    BoxCollider* c = Box("Box", {next(-20, 20), next(-20, 20), next(-20, 20)},
                         {next(0.2f, 4), next(0.2f, 4), next(0.2f, 4)}, 0, i % 3 == 0 ? holder : nullptr);
    c->transform().set_local_rotation(Quaternion::Euler(next(0, 360), next(0, 360), next(0, 360)));
    boxes.push_back(c);
  }
  // A box without end along one axis, and a ray along an axis through a box face.
  boxes.push_back(Box("Endless", {0, -30, 0}, {std::numeric_limits<float>::infinity(), 1, 1}));
  boxes.push_back(Box("Edge", {5, 5, 5}, {2, 2, 2}));

  auto check = [&](const char* after) {
    for (int r = 0; r < 200; ++r) {
      Vector3 origin(next(-40, 40), next(-40, 40), next(-40, 40));
      Vector3 direction(next(-1, 1), next(-1, 1), next(-1, 1));
      if (r % 10 == 0) direction = Vector3(0, 0, 1);                               // parallel to two axes
      if (r % 10 == 1) origin = Vector3(4, 6, -10), direction = Vector3(0, 0, 1);  // along a face
      if (direction.Magnitude() < 1e-3f) direction = Vector3(1, 0, 0);
      const Ray ray(origin, direction);
      const float max_distance = r % 4 == 0 ? next(1, 60) : Physics::kMaxDistance;
      const std::vector<RaycastHit> expected = ExactHits(boxes, ray, max_distance);
      const std::vector<RaycastHit> all = Physics::RaycastAll(rt_, ray, max_distance);
      ASSERT_EQ(all.size(), expected.size()) << after << ", ray " << r;
      for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].collider, expected[i].collider) << after << ", ray " << r;
        EXPECT_EQ(all[i].distance, expected[i].distance) << after << ", ray " << r;
      }
      RaycastHit first;
      ASSERT_EQ(Physics::Raycast(rt_, ray, &first, max_distance), !expected.empty())
          << after << ", ray " << r;
      if (!expected.empty()) {
        EXPECT_EQ(first.collider, expected.front().collider) << after << ", ray " << r;
      }
    }
  };
  check("at first");
  for (int i = 0; i < 20; ++i)
    boxes[i]->transform().set_position({next(-20, 20), next(-20, 20), next(-20, 20)});
  check("after moving");
  holder->transform().set_local_rotation(Quaternion::Euler(30, 60, 10));
  holder->transform().set_local_scale({2, 0.5f, 1.5f});
  check("after the parent turned and grew");
  for (int i = 20; i < 30; ++i) boxes[i]->set_size({next(4, 9), next(4, 9), next(4, 9)});
  for (int i = 30; i < 35; ++i) boxes[i]->set_center({next(-3, 3), next(-3, 3), next(-3, 3)});
  check("after sizes and centres changed");
  for (int i = 35; i < 40; ++i) boxes[i]->transform().SetParent(&holder->transform(), i % 2 == 0);
  check("after changing parent");
  for (int i = 40; i < 45; ++i) boxes[i]->set_enabled(false);
  for (int i = 45; i < 50; ++i) boxes[i]->object().SetActive(false);
  check("after leaving physics");
  for (int i = 40; i < 45; ++i) boxes[i]->set_enabled(true);
  holder->transform().set_local_euler_angles({0, 90, 0});
  check("after coming back");
  // One box moved at a time, each followed by casts: only its own bounds are worked out again.
  for (int i = 0; i < 6; ++i) {
    boxes[static_cast<size_t>(i * 7)]->transform().set_position(
        {next(-20, 20), next(-20, 20), next(-20, 20)});
    check("after one box moved");
  }
  for (int i = 50; i < 55; ++i) DestroyImmediate(&boxes[static_cast<size_t>(i)]->object());
  boxes.erase(boxes.begin() + 50, boxes.begin() + 55);
  for (int i = 0; i < 5; ++i)
    boxes.push_back(Box("Late", {next(-20, 20), next(-20, 20), next(-20, 20)}, {3, 3, 3}, 0, holder));
  check("after some were destroyed and others made");
}

TEST_F(PhysicsTest, TriggerEnterStayExit) {
  std::vector<std::string> log;
  BoxCollider* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->set_trigger(true);
  zone->object().AddComponent<TriggerLog>()->out = &log;
  BoxCollider* cat = Box("Cat", {5, 0, 0}, {1, 1, 1});
  cat->object().AddComponent<TriggerLog>()->out = &log;
  auto* by_name = cat->object().AddComponent<TriggerByName>();
  BoxCollider* wall = Box("Wall", {5, 0, 0}, {1, 1, 1});  // overlaps the cat, but neither is a trigger
  wall->object().AddComponent<TriggerLog>()->out = &log;

  Physics::Simulate(rt_);
  EXPECT_TRUE(log.empty());

  cat->transform().set_position({1.5f, 0, 0});  // faces touch at x = 1: that counts
  Physics::Simulate(rt_);
  EXPECT_EQ(log, (std::vector<std::string>{"Zone:enter:Cat", "Cat:enter:Zone"}));
  ASSERT_EQ(by_name->entered.size(), 1u);
  EXPECT_EQ(by_name->entered[0], zone);
  log.clear();
  Physics::Simulate(rt_);
  EXPECT_EQ(log, (std::vector<std::string>{"Zone:stay:Cat", "Cat:stay:Zone"}));
  log.clear();
  cat->transform().set_position({1.51f, 0, 0});
  Physics::Simulate(rt_);
  EXPECT_EQ(log, (std::vector<std::string>{"Zone:exit:Cat", "Cat:exit:Zone"}));
  log.clear();
  Physics::Simulate(rt_);
  EXPECT_TRUE(log.empty());

  // A rotated trigger: the cube turned 45 degrees reaches sqrt(2) along x.
  zone->transform().set_rotation(Quaternion::Euler(0, 0, 45));
  cat->transform().set_position({1.9f, 0, 0});  // cat's face at 1.4 < sqrt(2)
  Physics::Simulate(rt_);
  EXPECT_EQ(log, (std::vector<std::string>{"Zone:enter:Cat", "Cat:enter:Zone"}));
  log.clear();

  // Leaving physics while inside: disabling gives exit; destroying gives nothing to the gone side.
  cat->set_enabled(false);
  Physics::Simulate(rt_);
  EXPECT_EQ(log, (std::vector<std::string>{"Zone:exit:Cat", "Cat:exit:Zone"}));
  log.clear();
  cat->set_enabled(true);
  Physics::Simulate(rt_);
  log.clear();
  rt_.DestroyImmediate(&cat->object());
  Physics::Simulate(rt_);
  EXPECT_TRUE(log.empty());
}

// Contacts go on while the objects change: a receiver added during a contact hears the next stay, one
// removed hears nothing more, and a box that moved is checked where it went.
TEST_F(PhysicsTest, TriggerNoticesFollowTheObjectsAsTheyChange) {
  std::vector<std::string> log;
  BoxCollider* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->set_trigger(true);
  BoxCollider* cat = Box("Cat", {0.5f, 0, 0}, {1, 1, 1});
  TriggerLog* cat_log = cat->object().AddComponent<TriggerLog>();
  cat_log->out = &log;
  Physics::Simulate(rt_);
  EXPECT_EQ(log, (std::vector<std::string>{"Cat:enter:Zone"}));
  log.clear();
  TriggerLog* late = zone->object().AddComponent<TriggerLog>();
  late->out = &log;
  Physics::Simulate(rt_);
  EXPECT_EQ(log, (std::vector<std::string>{"Zone:stay:Cat", "Cat:stay:Zone"}));
  log.clear();
  rt_.DestroyImmediate(late);
  // A component answering by name is told what it answers as of each notice: a name it takes up later
  // reaches it from the next step on.
  auto* named = cat->object().AddComponent<TriggerByName>();
  Physics::Simulate(rt_);
  EXPECT_EQ(log, (std::vector<std::string>{"Cat:stay:Zone"}));
  EXPECT_TRUE(named->stayed.empty());
  named->AnswerStays();
  log.clear();
  Physics::Simulate(rt_);
  EXPECT_EQ(log, (std::vector<std::string>{"Cat:stay:Zone"}));
  EXPECT_EQ(named->stayed, (std::vector<Collider*>{zone}));
  EXPECT_TRUE(named->entered.empty());
  // One taken up during a notice, by a component told before it, reaches it in that same notice.
  auto* later = cat->object().AddComponent<TriggerByName>();
  Physics::Simulate(rt_);
  EXPECT_TRUE(later->stayed.empty());
  cat_log->on_stay = [later] { later->AnswerStays(); };
  Physics::Simulate(rt_);
  EXPECT_EQ(later->stayed, (std::vector<Collider*>{zone}));
  EXPECT_EQ(named->stayed, (std::vector<Collider*>{zone, zone, zone}));
  cat_log->on_stay = nullptr;
  log.clear();
  zone->transform().set_position({10, 0, 0});
  Physics::Simulate(rt_);
  EXPECT_EQ(log, (std::vector<std::string>{"Cat:exit:Zone"}));
  log.clear();
  cat->transform().set_position({10.5f, 0, 0});
  Physics::Simulate(rt_);
  EXPECT_EQ(log, (std::vector<std::string>{"Cat:enter:Zone"}));
}

// The notices of a step by a brute force over every pair of `boxes` (null for one destroyed; in the
// order they joined physics), tested in the order of their lower bounds along the axis they spread most
// on, ties in the order given: the enters and stays of the pairs
// that overlap in that order (for each, the side of the lower instance id first), then the exits of the
// pairs in `contacts` that came apart, by their ids. `contacts` becomes the step's.
std::vector<std::string> AllPairsNotices(const std::vector<BoxCollider*>& boxes,
                                         std::set<std::pair<int64_t, int64_t>>* contacts) {
  struct Entry {
    BoxCollider* c;
    Bounds bounds;
  };
  std::vector<Entry> entries;
  double sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
  for (BoxCollider* c : boxes) {
    if (c == nullptr || !c->enabled() || !c->object().active_in_hierarchy()) continue;
    entries.push_back({c, c->bounds()});
    const float centre[3] = {entries.back().bounds.center.x, entries.back().bounds.center.y,
                             entries.back().bounds.center.z};
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(centre[k])) continue;
      sum[k] += centre[k];
      squares[k] += static_cast<double>(centre[k]) * centre[k];
    }
  }
  int axis = 0;
  double widest = -1;
  for (int k = 0; k < 3; ++k) {
    const double n = static_cast<double>(std::max<size_t>(1, entries.size()));
    const double spread = squares[k] / n - (sum[k] / n) * (sum[k] / n);
    if (spread > widest) widest = spread, axis = k;
  }
  auto lo = [&](const Entry& e, int k) {
    const Vector3 m = e.bounds.min();
    return k == 0 ? m.x : k == 1 ? m.y : m.z;
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const Entry& x, const Entry& y) { return lo(x, axis) < lo(y, axis); });
  std::vector<std::string> lines;
  std::set<std::pair<int64_t, int64_t>> now;
  for (size_t i = 0; i < entries.size(); ++i) {
    for (size_t j = i + 1; j < entries.size(); ++j) {
      BoxCollider* a = entries[i].c;
      BoxCollider* b = entries[j].c;
      if (!a->is_trigger() && !b->is_trigger()) continue;
      if (&a->object() == &b->object() || !entries[i].bounds.Intersects(entries[j].bounds)) continue;
      if (!OrientedBoxesOverlap(a->WorldBox(), b->WorldBox())) continue;
      if (a->instance_id() > b->instance_id()) std::swap(a, b);
      const auto key = std::make_pair(a->instance_id(), b->instance_id());
      const char* kind = contacts->count(key) ? ":stay:" : ":enter:";
      lines.push_back(a->object().name() + kind + b->object().name());
      lines.push_back(b->object().name() + kind + a->object().name());
      now.insert(key);
    }
  }
  for (const auto& key : *contacts) {
    if (now.count(key)) continue;
    BoxCollider* a = nullptr;
    BoxCollider* b = nullptr;
    for (BoxCollider* c : boxes) {
      if (c && c->instance_id() == key.first) a = c;
      if (c && c->instance_id() == key.second) b = c;
    }
    if (a == nullptr || b == nullptr) continue;
    lines.push_back(a->object().name() + ":exit:" + b->object().name());
    lines.push_back(b->object().name() + ":exit:" + a->object().name());
  }
  *contacts = now;
  return lines;
}

// The trigger notices of a crowd that moves, turns, leaves and comes back are those of every pair of its
// boxes tested in the order of their lower bounds along the axis they spread most on: the enters and
// stays of the pairs that overlap in that order (for each, the side of the lower instance id first), then
// the exits of the pairs that came apart, by their ids.
TEST_F(PhysicsTest, ACrowdsTriggerNoticesAreThoseOfEveryPairInOrder) {
  Random random(11);
  auto next = [&](float lo, float hi) { return random.NextFloat(lo, hi); };
  std::vector<std::string> log;
  std::vector<BoxCollider*> boxes;
  SceneObject* holder = rt_.CreateObject("Holder");
  auto add = [&](int i, SceneObject* parent) {
    BoxCollider* c = Box(("B" + std::to_string(i)).c_str(), {next(-6, 6), next(-1, 1), next(-6, 6)},
                         {next(0.3f, 1.5f), next(0.3f, 1.5f), next(0.3f, 1.5f)}, 0, parent);
    c->set_trigger(i % 2 == 0);
    if (i % 5 == 0) c->transform().set_local_rotation(Quaternion::Euler(0, next(0, 360), 0));
    if (i % 17 == 0) c->transform().set_local_rotation(Quaternion::Euler(next(0, 360), next(0, 360), 0));
    c->object().AddComponent<TriggerLog>()->out = &log;
    boxes.push_back(c);
    return c;
  };
  for (int i = 0; i < 120; ++i) add(i, i % 7 == 0 ? holder : nullptr);
  // Two colliders on one object, which never meet each other, and a box without end along one axis.
  for (int i = 0; i < 6; ++i) {
    auto* second = boxes[static_cast<size_t>(i * 11)]->object().AddComponent<BoxCollider>();
    second->set_size({next(0.5f, 2), 1, next(0.5f, 2)});
    second->set_center({next(-1, 1), 0, next(-1, 1)});
    second->set_trigger(true);
    boxes.push_back(second);
  }
  add(500, nullptr)->set_size({1, std::numeric_limits<float>::infinity(), 1});

  std::set<std::pair<int64_t, int64_t>> contacts;
  auto expected = [&] { return AllPairsNotices(boxes, &contacts); };

  size_t overlapping = 0;
  for (int step = 0; step < 30; ++step) {
    for (int k = 0; k < 25; ++k) {
      BoxCollider* c = boxes[static_cast<size_t>(random.NextInt(0, static_cast<int>(boxes.size())))];
      if (c == nullptr) continue;
      const Vector3 at = c->transform().position();
      c->transform().set_position({at.x + next(-0.5f, 0.5f), at.y, at.z + next(-0.5f, 0.5f)});
    }
    if (step % 4 == 1) holder->transform().set_local_rotation(Quaternion::Euler(0, next(0, 360), 0));
    if (step == 8)
      for (size_t i = 3; i < 30; i += 9) boxes[i]->set_enabled(false);
    if (step == 12)
      for (size_t i = 3; i < 30; i += 9) boxes[i]->set_enabled(true);
    if (step == 10) boxes[40]->object().SetActive(false);
    if (step == 14) boxes[40]->object().SetActive(true);
    if (step == 16) {
      rt_.DestroyImmediate(&boxes[50]->object());
      boxes[50] = nullptr;
    }
    if (step == 20)
      for (int i = 600; i < 606; ++i) add(i, holder);
    // Every box somewhere else at once: the order of the step before says nothing of this one's.
    if (step == 24)
      for (BoxCollider* c : boxes)
        if (c != nullptr) c->transform().set_position({next(-6, 6), next(-1, 1), next(-6, 6)});
    log.clear();
    const std::vector<std::string> want = expected();
    Physics::Simulate(rt_);
    ASSERT_EQ(log, want) << "step " << step;
    overlapping += contacts.size();
  }
  EXPECT_GT(overlapping, 30u * 40) << "a crowd: most steps hold many contacts";
}

// On a notice, once armed: destroys one collider's object and disables another.
class TriggerRemover : public ComponentOf<TriggerRemover>, public TriggerReceiver {
 public:
  BoxCollider* destroy = nullptr;
  BoxCollider* disable = nullptr;
  bool armed = false;
  void OnTriggerEnter(Collider&) override { Act(); }
  void OnTriggerStay(Collider&) override { Act(); }

 private:
  void Act() {
    if (!armed) return;
    armed = false;
    object().runtime().DestroyImmediate(&destroy->object());
    disable->set_enabled(false);
  }
};

// The same as the brute force where the broad phase has its edges: faces touching on the borders of its
// cells (unit triggers on a half-unit lattice), boxes far larger than the cells and one without end, boxes
// put far away and back in one step, and colliders destroyed or disabled while the notices are given.
TEST_F(PhysicsTest, ACrowdOnCellBordersWithLargeAndTeleportedBoxesHasTheBruteForcesNotices) {
  Random random(29);
  auto lattice = [&](int lo, int hi) { return 0.5f * static_cast<float>(random.NextInt(2 * lo, 2 * hi)); };
  std::vector<std::string> log;
  std::vector<BoxCollider*> boxes;
  auto add = [&](const std::string& name, Vector3 at, Vector3 size, bool trigger) {
    BoxCollider* c = Box(name.c_str(), at, size);
    c->set_trigger(trigger);
    c->object().AddComponent<TriggerLog>()->out = &log;
    boxes.push_back(c);
    return c;
  };
  for (int i = 0; i < 150; ++i) {
    BoxCollider* c =
        add("B" + std::to_string(i), {lattice(-6, 6), 0.5f, lattice(-4, 4)}, Vector3::one(), i % 3 != 2);
    if (i % 10 == 0) c->transform().set_rotation(Quaternion::Euler(0, 90, 0));
    if (i % 10 == 5) c->transform().set_rotation(Quaternion::Euler(0, 30, 0));
  }
  // Larger than the fine cells, than the coarse ones, and without end along one axis.
  add("Rug", {1, 0, 0}, {4, 0.2f, 4}, false);
  add("Room", {0, 2, 0}, {30, 4, 10}, false);
  add("Hall", {40, 2, 0}, {30, 4, 10}, true);
  add("Ground", {0, -50, 0}, {400, 100, 400}, false);
  add("Beam", {-3, 0, 2}, {0.5f, std::numeric_limits<float>::infinity(), 0.5f}, true);
  BoxCollider* killer = add("Killer", {0, 0.5f, 0}, {4, 1, 4}, true);
  auto* remover = killer->object().AddComponent<TriggerRemover>();
  remover->destroy = boxes[7];
  remover->disable = boxes[8];

  // Beyond the fine grid's reach, beyond the coarse one's, and out where float steps are large.
  std::vector<BoxCollider*> joined = boxes;
  const Vector3 far[] = {{3e5f, 0.5f, 0}, {2e6f, 0.5f, 0}, {-4e7f, 0.5f, 1e7f}, {1e9f, 0, 0}};
  std::set<std::pair<int64_t, int64_t>> contacts;
  size_t overlapping = 0, dropped = 0;
  for (int step = 0; step < 40; ++step) {
    for (int k = 0; k < 30; ++k) {
      BoxCollider* c = boxes[static_cast<size_t>(random.NextInt(0, 150))];
      if (c == nullptr) continue;
      const Vector3 at = c->transform().position();
      c->transform().set_position({at.x + lattice(-1, 1), at.y, at.z + lattice(-1, 1)});
    }
    // Teleports: three boxes to each far place (so that they meet there), and back a step later.
    const Vector3 place = far[(step / 2) % 4];
    for (size_t i : {20u, 21u, 22u}) {
      if (boxes[i] == nullptr) continue;
      boxes[i]->transform().set_position(step % 2 == 0
                                             ? place + Vector3(0.25f * static_cast<float>(i - 20), 0, 0)
                                             : Vector3(lattice(-2, 2), 0.5f, lattice(-2, 2)));
    }
    boxes[30]->transform().set_position(step % 3 == 0 ? Vector3(1e30f, 0, 0) : Vector3(0, 0.5f, 0));
    if (step == 15) {
      boxes[7]->transform().set_position({0, 0.5f, 0.5f});  // inside the killer, among others
      remover->armed = true;
    }
    if (step == 20) {
      boxes[8]->set_enabled(true);  // now the last to have joined physics
      joined.erase(std::find(joined.begin(), joined.end(), boxes[8]));
      joined.push_back(boxes[8]);
    }
    log.clear();
    std::vector<std::string> want = AllPairsNotices(joined, &contacts);
    if (step == 15) {
      // After the remover's notice the destroyed collider hears and is heard of no more; the disabled
      // one goes on until the next step.
      const auto kill = std::find_if(want.begin(), want.end(),
                                     [](const std::string& l) { return l.rfind("Killer:", 0) == 0; });
      ASSERT_NE(kill, want.end());
      auto gone = [](const std::string& l) {
        return l.rfind("B7:", 0) == 0 || (l.size() > 3 && l.compare(l.size() - 3, 3, ":B7") == 0);
      };
      const auto kept = std::remove_if(kill + 1, want.end(), gone);
      dropped = static_cast<size_t>(want.end() - kept);
      want.erase(kept, want.end());
    }
    Physics::Simulate(rt_);
    ASSERT_EQ(log, want) << "step " << step;
    if (step == 15) {
      // Its contacts end without exits.
      *std::find(joined.begin(), joined.end(), boxes[7]) = nullptr;
      boxes[7] = nullptr;
    }
    overlapping += contacts.size();
  }
  EXPECT_GT(dropped, 0u) << "the destroyed collider had notices due after the remover's";
  EXPECT_GT(overlapping, 40u * 100) << "a crowd: most steps hold many contacts";
}

TEST_F(PhysicsTest, TriggersRunInTheFixedStepOfTheFrame) {
  std::vector<std::string> log;
  BoxCollider* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->set_trigger(true);
  zone->object().AddComponent<TriggerLog>()->out = &log;
  Box("Cat", {0.5f, 0, 0}, {1, 1, 1});
  rt_.time().set_fixed_delta_time(0.02f);
  rt_.StepFor(0.02);  // one fixed step due
  EXPECT_EQ(log, (std::vector<std::string>{"Zone:enter:Cat"}));
  rt_.StepFor(0.005);  // no fixed step due: nothing
  EXPECT_EQ(log.size(), 1u);
}

TEST(OrientedBoxTest, OverlapCasesIncludingInfiniteDepth) {
  OrientedBox a;
  a.extent[0] = a.extent[1] = a.extent[2] = 1;
  OrientedBox b = a;
  struct Case {
    Vector3 center;
    float extent_z;
    bool overlap;
  } cases[] = {
      {{2, 0, 0}, 1, true},  // touching faces
      {{2.01f, 0, 0}, 1, false},
      {{1.5f, 1.5f, 0}, 1, true},
      {{0, 0, 1e6f}, 1e18f, true},  // a box without end in z meets everything in its x/y footprint
      {{2.5f, 0, 1e6f}, 1e18f, false},
  };
  for (const auto& c : cases) {
    b.center = c.center;
    b.extent[2] = c.extent_z;
    EXPECT_EQ(OrientedBoxesOverlap(a, b), c.overlap) << c.center;
  }
  // Turned 45 degrees about z, the unit cube's corner reaches sqrt(2) along x: edge-on separation.
  b = a;
  Quaternion q = Quaternion::Euler(0, 0, 45);
  for (int i = 0; i < 3; ++i) b.axis[i] = q * a.axis[i];
  b.center = {1 + std::sqrt(2.0f) - 0.01f, 0, 0};
  EXPECT_TRUE(OrientedBoxesOverlap(a, b));
  b.center = {1 + std::sqrt(2.0f) + 0.01f, 0, 0};
  EXPECT_FALSE(OrientedBoxesOverlap(a, b));
}

// The separation test in double over the fifteen axes, without slack: the truth a float answer of yes
// must agree with wherever the boxes overlap by more than rounding.
bool OverlapInDouble(const OrientedBox& a, const OrientedBox& b) {
  auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
  auto of = [](Vector3 v, double* out) { out[0] = v.x, out[1] = v.y, out[2] = v.z; };
  double t[3], aa[3][3], bb[3][3];
  of(b.center - a.center, t);
  for (int i = 0; i < 3; ++i) of(a.axis[i], aa[i]), of(b.axis[i], bb[i]);
  auto separated = [&](const double* n) {
    double ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += a.extent[i] * std::fabs(dot(aa[i], n));
      rb += b.extent[i] * std::fabs(dot(bb[i], n));
    }
    return std::fabs(dot(t, n)) > ra + rb;
  };
  for (int i = 0; i < 3; ++i) {
    if (separated(aa[i]) || separated(bb[i])) return false;
    for (int j = 0; j < 3; ++j) {
      const double n[3] = {aa[i][1] * bb[j][2] - aa[i][2] * bb[j][1],
                           aa[i][2] * bb[j][0] - aa[i][0] * bb[j][2],
                           aa[i][0] * bb[j][1] - aa[i][1] * bb[j][0]};
      if (dot(n, n) > 1e-12 && separated(n)) return false;
    }
  }
  return true;
}

// The separation test over the fifteen axes in float, with its slack for touching faces, and no other
// road: the answer the box test gives for every pair.
bool OverlapByEveryAxis(const OrientedBox& a, const OrientedBox& b) {
  const Vector3 t = b.center - a.center;
  auto separated = [&](Vector3 axis) {
    const float len = axis.Magnitude();
    if (len < 1e-6f) return false;
    axis = axis / len;
    float ra = 0, rb = 0;
    for (int i = 0; i < 3; ++i) {
      ra += a.extent[i] * std::fabs(Vector3::Dot(a.axis[i], axis));
      rb += b.extent[i] * std::fabs(Vector3::Dot(b.axis[i], axis));
    }
    return std::fabs(Vector3::Dot(t, axis)) - (ra + rb) > 1e-5f * std::max(1.0f, ra + rb);
  };
  for (int i = 0; i < 3; ++i)
    if (separated(a.axis[i]) || separated(b.axis[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separated(Vector3::Cross(a.axis[i], b.axis[j]))) return false;
  return true;
}

// Crowds are mostly boxes square to the world or turned by quarter turns, overlapping a little: the
// pair test's quick roads must answer exactly as every axis does, from deep inside to just apart, for
// turns a hair off a quarter and axes a little off square.
TEST(OrientedBoxTest, BoxesSquareToTheWorldAnswerAsEveryAxisDoes) {
  Random random(13);
  int shallow = 0, apart = 0;
  for (int n = 0; n < 40000; ++n) {
    OrientedBox box[2];
    for (OrientedBox& o : box) {
      const float off = std::array<float, 4>{0.0f, 1e-5f, 0.01f, 0.5f}[random.NextInt(0, 4)];
      const Quaternion q = Quaternion::Euler(90.0f * static_cast<float>(random.NextInt(0, 4)) + off,
                                             90.0f * static_cast<float>(random.NextInt(0, 4)) - off,
                                             90.0f * static_cast<float>(random.NextInt(0, 4)));
      o.axis[0] = q * Vector3::right();
      o.axis[1] = q * Vector3::up();
      o.axis[2] = q * Vector3::forward();
      if (random.NextInt(0, 8) == 0) o.axis[0] = (o.axis[0] + o.axis[1] * 3e-5f).Normalized();
      for (float& e : o.extent) e = std::pow(10.0f, random.NextFloat(-1.5f, 1.5f));
      o.center = {random.NextFloat(-100.0f, 100.0f), random.NextFloat(-5.0f, 5.0f), 0};
    }
    // Along each world axis the second box's bounds reach past the first's by a share of its size
    // drawn near zero: deep, shallow, touching or just apart.
    auto half = [](const OrientedBox& o, int k) {
      float h = 0;
      for (int i = 0; i < 3; ++i) {
        const Vector3 a = o.axis[i] * o.extent[i];
        h += std::fabs(k == 0 ? a.x : k == 1 ? a.y : a.z);
      }
      return h;
    };
    const float at[3] = {box[0].center.x, box[0].center.y, box[0].center.z};
    float c[3];
    for (int k = 0; k < 3; ++k) {
      const float reach = half(box[0], k) + half(box[1], k);
      const float depth =
          reach * std::pow(10.0f, random.NextFloat(-7.0f, 0.0f)) * (random.NextInt(0, 6) == 0 ? -1.0f : 1.0f);
      c[k] = at[k] + (random.NextInt(0, 2) ? 1.0f : -1.0f) * (reach - depth);
    }
    box[1].center = {c[0], c[1], c[2]};
    const bool truth = OverlapByEveryAxis(box[0], box[1]);
    ASSERT_EQ(OrientedBoxesOverlap(box[0], box[1]), truth) << n;
    ASSERT_EQ(OrientedBoxesOverlap(box[1], box[0]), OverlapByEveryAxis(box[1], box[0])) << n;
    ++(truth ? shallow : apart);
  }
  EXPECT_GT(shallow, 10000);
  EXPECT_GT(apart, 2000);
}

TEST(OrientedBoxTest, TurnedBoxesOfEveryShapeAnswerAsTheSeparationTestInDouble) {
  // Centres from inside each other out to beyond their reach, boxes from cubes to long thin bars turned
  // every way; a pair within the double test's rounding of touching is left out.
  Random random(7);
  int met = 0, apart = 0;
  for (int n = 0; n < 20000; ++n) {
    OrientedBox box[2];
    for (OrientedBox& o : box) {
      const Quaternion q = Quaternion::Euler(random.NextFloat(0.0f, 360.0f), random.NextFloat(0.0f, 360.0f),
                                             random.NextFloat(0.0f, 360.0f));
      o.axis[0] = q * Vector3::right();
      o.axis[1] = q * Vector3::up();
      o.axis[2] = q * Vector3::forward();
      for (float& e : o.extent) e = std::pow(10.0f, random.NextFloat(-2.0f, 2.0f));
    }
    const float reach = random.NextFloat(0.0f, 1.2f) * (box[0].extent[0] + box[1].extent[1]);
    box[1].center =
        Vector3(random.NextFloat(-1.0f, 1.0f), random.NextFloat(-1.0f, 1.0f), random.NextFloat(-1.0f, 1.0f))
            .Normalized() *
        reach;
    const bool truth = OverlapInDouble(box[0], box[1]);
    OrientedBox nearer = box[1], farther = box[1];
    nearer.center = box[1].center * 0.999f;
    farther.center = box[1].center * 1.001f;
    if (OverlapInDouble(box[0], nearer) != truth || OverlapInDouble(box[0], farther) != truth) continue;
    ASSERT_EQ(OrientedBoxesOverlap(box[0], box[1]), truth)
        << n << ": " << box[1].center << " extents " << box[0].extent[0] << "," << box[0].extent[1] << ","
        << box[0].extent[2] << " / " << box[1].extent[0] << "," << box[1].extent[1] << ","
        << box[1].extent[2];
    ++(truth ? met : apart);
  }
  EXPECT_GT(met, 2000);
  EXPECT_GT(apart, 2000);
}

}  // namespace
}  // namespace engine
