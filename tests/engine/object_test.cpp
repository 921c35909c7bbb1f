/*
 * Checks the life of scene objects and their components inside a runtime: creation, lookup,
 * copying, reparenting, layers, destruction and building components by registered name. The
 * fixture gives each test a fresh runtime, and frames are stepped by hand, so delayed destruction
 * happens at a known point. Small component types carry the evidence: a field that should be
 * copied or set, a count of awakenings, and a recorder that writes its callbacks to a journal.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/type_name.h"
#include "tests/engine/recorder.h"

namespace engine {
namespace {

using testing::Journal;
using testing::Recorder;

class Health : public ComponentOf<Health> {
 public:
  int hp = 10;
  // Counts wake-ups, so a test can tell a component that never woke (0) from one that woke once.
  int awakes = 0;
  ObjectRef<SceneObject> target;
  void Awake() override { ++awakes; }
};

// A scene file names this one by another name than its class's.
class Shield : public ComponentOf<Shield, Health> {
 public:
  std::string TypeName() const override { return "Guard"; }
  bool raised = false;
};

// A component whose type name carries a template argument, to see how the registry spells such
// names.
template <typename T>
class Boxed : public ComponentOf<Boxed<T>> {};

// The comma expression assigns first and then returns true. False means the field is unknown or
// its value has the wrong type, and hp is then left as it was.
bool SetHealthField(Health& h, std::string_view field, const nlohmann::json& v) {
  if (field == "hp" && v.is_number_integer()) return h.hp = v.get<int>(), true;
  return false;
}

class ObjectTest : public ::testing::Test {
 protected:
  Journal journal;  // outlives the runtime, whose teardown still records
  Runtime rt;
};

TEST_F(ObjectTest, DestroyedObjectsReadNull) {
  SceneObject* o = rt.CreateObject("o");
  Health* h = o->AddComponent<Health>();
  ObjectRef<SceneObject> ro(o);
  ObjectRef<Health> rh(h);
  // A reference to a derived component converts to one of the base type and follows the same
  // target.
  ObjectRef<Component> rc(rh);
  EXPECT_EQ(ro.get(), o);
  EXPECT_EQ(rc.get(), h);
  // Destroy only marks the object; it and its components go when the frame ends. DestroyImmediate,
  // further down, clears references with no frame stepped.
  o->Destroy();
  EXPECT_TRUE(ro && rh);  // until the end of the frame
  EXPECT_TRUE(o->destroy_pending());
  rt.StepFor(0.1);
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rh);
  EXPECT_TRUE(rc == nullptr);
  EXPECT_TRUE(IsNull(rh));
  EXPECT_EQ(rt.Find("o"), nullptr);
  // A reference made from a destroyed target, and copies of a dead one, stay null.
  ObjectRef<SceneObject> copy = ro;
  EXPECT_FALSE(copy);

  SceneObject* p = rt.CreateObject("p");
  ObjectRef<SceneObject> rp(p);
  DestroyImmediate(p);
  EXPECT_FALSE(rp);
}

TEST_F(ObjectTest, TimedDestroyUsesGameTime) {
  SceneObject* o = rt.CreateObject("o");
  ObjectRef<SceneObject> r(o);
  o->Destroy(2.0f);
  // 19 frames of 0.1 s reach 1.9 s, short of the 2 s delay; the twentieth frame reaches it.
  rt.RunFrames(19, 0.1);
  EXPECT_TRUE(r);
  rt.StepFor(0.1);
  EXPECT_FALSE(r);
}

TEST_F(ObjectTest, FindByNamePathAndTag) {
  SceneObject* ui = rt.CreateObject("UIRoot");
  SceneObject* popup = rt.CreateObject("Popup", ui);
  SceneObject* floor = rt.CreateObject("FloorRoot");
  SceneObject* tile = rt.CreateObject("Tile", floor);
  SceneObject* hidden = rt.CreateObject("Hidden", floor);
  hidden->set_tag("Cat");
  hidden->SetActive(false);
  SceneObject* controller = rt.CreateObject("Controller");
  controller->set_tag("MainCamera");

  EXPECT_EQ(rt.Find("Controller"), controller);
  // A bare name is found at any depth. With slashes it is a path, and its order counts, so
  // Popup/UIRoot below finds nothing.
  EXPECT_EQ(rt.Find("Tile"), tile);
  EXPECT_EQ(rt.Find("UIRoot/Popup"), popup);
  EXPECT_EQ(rt.Find("/UIRoot/Popup"), popup);
  EXPECT_EQ(rt.Find("Popup/UIRoot"), nullptr);
  EXPECT_EQ(rt.Find("Hidden"), nullptr);
  EXPECT_EQ(rt.Find("Hidden", true), hidden);
  EXPECT_EQ(rt.FindWithTag("MainCamera"), controller);
  EXPECT_EQ(rt.FindWithTag("Cat"), nullptr);
  EXPECT_EQ(rt.FindWithTag("Cat", true), hidden);
  EXPECT_EQ(floor->FindChild("Tile"), tile);
  EXPECT_EQ(floor->FindChild("Hidden"), hidden);  // children are found inactive too
  EXPECT_EQ(rt.CreateObject("Deep", tile)->name(), "Deep");
  EXPECT_EQ(floor->FindChild("Tile/Deep")->name(), "Deep");
  EXPECT_EQ(floor->FindChild("Tile/Nope"), nullptr);
  EXPECT_EQ(floor->transform().Find("Tile/Deep")->object().name(), "Deep");
  // FindChild needs the whole path from the object, while FindDescendant takes the bare name from
  // any depth below it.
  EXPECT_EQ(floor->FindDescendant("Deep")->name(), "Deep");
}

TEST_F(ObjectTest, ComponentsInChildrenAndParents) {
  SceneObject* root = rt.CreateObject("root");
  SceneObject* mid = rt.CreateObject("mid", root);
  SceneObject* leaf = rt.CreateObject("leaf", mid);
  Health* hl = leaf->AddComponent<Health>();
  Health* hr = root->AddComponent<Health>();
  // Both searches begin with the object itself, so root finds its own Health before that of leaf,
  // and leaf finds its own before looking up.
  EXPECT_EQ(root->GetComponentInChildren<Health>(), hr);  // itself first
  EXPECT_EQ(mid->GetComponentInChildren<Health>(), hl);
  EXPECT_EQ(leaf->GetComponentInParent<Health>(), hl);
  EXPECT_EQ(mid->GetComponentInParent<Health>(), hr);
  EXPECT_EQ(root->GetComponentsInChildren<Health>().size(), 2u);
  leaf->SetActive(false);
  EXPECT_EQ(mid->GetComponentInChildren<Health>(), nullptr);
  EXPECT_EQ(mid->GetComponentInChildren<Health>(true), hl);
  EXPECT_EQ(root->GetComponentsInChildren<Health>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Health>(true).size(), 2u);
  // The inactive leaf is passed over even as the starting point, so the search goes up to root.
  EXPECT_EQ(leaf->GetComponentInParent<Health>(), hr);
  EXPECT_EQ(leaf->GetComponentInParent<Health>(true), hl);
  EXPECT_EQ(rt.FindObjectOfType<Health>(), hr);
  EXPECT_EQ(rt.FindObjectsOfType<Health>(true).size(), 2u);
  EXPECT_EQ(hl->GetComponent<Health>(), hl);
}

TEST_F(ObjectTest, InstantiateCopiesTreeAndComponents) {
  SceneObject* tpl = rt.CreateTemplateObject("Cat");
  tpl->set_tag("Cat");
  tpl->set_layer(LayerMask::NameToLayer("Cat"));
  tpl->transform().set_local_position({1, 2, 3});
  Health* h = tpl->AddComponent<Health>();
  h->hp = 42;
  // Children made under a template belong to it and stay asleep too, which is why the journal is
  // still empty below.
  SceneObject* body = rt.CreateObject("Body", tpl);
  body->AddComponent<Recorder>(&journal, "body");
  SceneObject* off = rt.CreateObject("Off", tpl);
  off->SetActive(false);
  EXPECT_EQ(h->awakes, 0);  // templates never wake
  EXPECT_TRUE(journal.events.empty());
  EXPECT_EQ(rt.Find("Cat", true), nullptr);  // nor are they found

  SceneObject* parent = rt.CreateObject("House");
  parent->transform().set_position({10, 0, 0});
  // The copy keeps its local place (1, 2, 3) under a parent at (10, 0, 0), so it stands at (11, 2,
  // 3) in the world.
  SceneObject* copy = rt.Instantiate(*tpl, parent);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Cat(Clone)");
  EXPECT_EQ(copy->tag(), "Cat");
  EXPECT_EQ(copy->layer(), LayerMask::NameToLayer("Cat"));
  EXPECT_EQ(copy->parent(), parent);
  EXPECT_EQ(copy->transform().local_position(), Vector3(1, 2, 3));  // local placement kept
  EXPECT_EQ(copy->transform().position(), Vector3(11, 2, 3));
  Health* hc = copy->GetComponent<Health>();
  ASSERT_NE(hc, nullptr);
  EXPECT_NE(hc, h);
  EXPECT_EQ(hc->hp, 42);
  // The template's count was 0 when copied, so 1 means that the copy woke exactly once.
  EXPECT_EQ(hc->awakes, 1);
  EXPECT_EQ(hc->object_ptr(), copy);
  ASSERT_EQ(copy->child_count(), 2);
  EXPECT_EQ(copy->FindChild("Body")->GetComponent<Recorder>()->id(), "body");
  EXPECT_FALSE(copy->FindChild("Off")->active_self());
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"body.Awake", "body.OnEnable"}));

  // The copy is independent of its original, and a copy of a copy is a copy again.
  hc->hp = 1;
  EXPECT_EQ(h->hp, 42);
  // Copied after hp became 1, so it carries 1 and not the template's 42, and keeps it once its
  // source is destroyed.
  SceneObject* again = rt.Instantiate(*copy);
  EXPECT_EQ(again->name(), "Cat(Clone)(Clone)");
  EXPECT_EQ(again->parent(), nullptr);
  EXPECT_EQ(again->transform().position(), Vector3(11, 2, 3));  // world placement at the root
  DestroyImmediate(copy);
  EXPECT_EQ(again->GetComponent<Health>()->hp, 1);
  SceneObject* placed = rt.Instantiate(*tpl, Vector3(5, 5, 5), Quaternion::identity());
  EXPECT_EQ(placed->transform().position(), Vector3(5, 5, 5));
}

TEST_F(ObjectTest, LayersByNameAndRecursively) {
  struct Case {
    const char* name;
    int layer;
  } cases[] = {
      {"Default", 0},    {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4},     {"UI", 5},
      {"Background", 8}, {"Cat", 9},           {"Effect", 10},        {"InGameUI", 11}, {"UIEffect", 12},
      {"UIEvent", 13},   {"UIPopup", 14},      {"Tutorial", 15},      {"Concert", 16}};
  for (auto c : cases) {
    EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer) << c.name;
    EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
  }
  EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  // An unknown name adds no bit instead of spoiling the mask: bits 5 and 9 make 32 + 512 = 544.
  EXPECT_EQ(LayerMask::GetMask({"UI", "Cat", "Nope"}), (1u << 5) | (1u << 9));
  EXPECT_TRUE(LayerMask::Contains(LayerMask::GetMask({"Cat"}), 9));

  SceneObject* a = rt.CreateObject("a");
  SceneObject* b = rt.CreateObject("b", a);
  SceneObject* c = rt.CreateObject("c", b);
  a->SetLayerRecursively(LayerMask::kUI);
  EXPECT_EQ(c->layer(), 5);
  EXPECT_EQ(b->layer(), 5);
  ScopedLogCapture log;
  // A mask has 32 bits, so layers run from 0 to 31. Layer 32 is refused with an error and the old
  // layer stays.
  c->set_layer(32);
  EXPECT_EQ(c->layer(), 5);
  EXPECT_EQ(log.Count(LogLevel::kError, "out of range"), 1u);
}

TEST_F(ObjectTest, SiblingOrderAndReparenting) {
  SceneObject* p = rt.CreateObject("p");
  SceneObject* a = rt.CreateObject("a", p);
  SceneObject* b = rt.CreateObject("b", p);
  SceneObject* c = rt.CreateObject("c", p);
  EXPECT_EQ(b->sibling_index(), 1);
  // The order goes from a, b, c to c, a, b; moving a last then gives c, b, a.
  c->SetSiblingIndex(0);
  EXPECT_EQ(p->GetChild(0), c);
  EXPECT_EQ(p->GetChild(1), a);
  a->transform().SetAsLastSibling();
  EXPECT_EQ(p->GetChild(2), a);
  // A null parent makes b a root object, still findable by name, and closes the gap among its old
  // siblings.
  b->SetParent(nullptr);
  EXPECT_EQ(p->child_count(), 2);
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_NE(rt.Find("b"), nullptr);
  ScopedLogCapture log;
  // c is a child of p, so this is refused with one error and p stays at the root.
  p->SetParent(c);  // would make a loop
  EXPECT_EQ(p->parent(), nullptr);
  EXPECT_EQ(log.Count(LogLevel::kError), 1u);
  // Moving under an inactive parent deactivates.
  Health* h = b->AddComponent<Health>();
  p->SetActive(false);
  b->SetParent(p);
  EXPECT_FALSE(b->active_in_hierarchy());
  EXPECT_FALSE(h->is_active_and_enabled());
}

TEST_F(ObjectTest, CreatedInsideTheRuntimeScope) {
  SceneObject* o = SceneObject::Create("static");
  EXPECT_EQ(&o->runtime(), &rt);
  {
    // A new runtime becomes the current one, and SceneObject::Create uses whichever is current.
    // The scope puts the outer one back in charge. It is declared after the inner runtime, so it
    // ends first, and the outer one is current again after the block.
    Runtime other;
    EXPECT_EQ(Runtime::Current(), &other);
    EXPECT_EQ(&SceneObject::Create("x")->runtime(), &other);
    Runtime::Scope scope(&rt);
    EXPECT_EQ(Runtime::Current(), &rt);
  }
  EXPECT_EQ(Runtime::Current(), &rt);
}

TEST_F(ObjectTest, TeardownSendsOnDestroy) {
  {
    // The inner block ends the runtime while the journal lives on, so the callbacks sent during
    // teardown can be read afterwards. OnDisable comes before OnDestroy.
    Runtime local;
    local.CreateObject("x")->AddComponent<Recorder>(&journal, "x");
  }
  EXPECT_EQ(journal.Take(),
            (std::vector<std::string>{"x.Awake", "x.OnEnable", "x.OnDisable", "x.OnDestroy"}));
}

TEST_F(ObjectTest, RegistryBuildsComponentsFromFields) {
  ComponentRegistry reg;
  reg.Register<Health>([](Health& h, std::string_view field, const nlohmann::json& v) {
    if (field == "hp" && v.is_number_integer()) return h.hp = v.get<int>(), true;
    return false;
  });
  SceneObject* o = rt.CreateObject("o");
  std::string error;
  // Refused fields do not stop the build: hp is set, the component is added, and the error text
  // gathers both refused names, each with its type in front.
  Health* h = static_cast<Health*>(reg.Add(*o, "Health", {{"hp", 7}, {"armor", 1}, {"hp2", "x"}}, &error));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->hp, 7);
  EXPECT_EQ(h->awakes, 1);  // fields are set before Awake
  EXPECT_NE(error.find("Health.armor"), std::string::npos);
  EXPECT_NE(error.find("Health.hp2"), std::string::npos);
  EXPECT_EQ(reg.NameOf(*h), "Health");
  EXPECT_EQ(reg.Add(*o, "Nope", nlohmann::json::object(), &error), nullptr);
  EXPECT_NE(error.find("unknown component type"), std::string::npos);
  EXPECT_EQ(reg.Create("Nope"), nullptr);
}

TEST_F(ObjectTest, RegistryNamesEachTypeAsItsTypeName) {
  ComponentRegistry reg;
  reg.Register<Health>();
  reg.Register<Shield>(SetHealthField);  // a setter of the base serves the derived type
  reg.Register<Boxed<Health>>();
  // Names come back sorted, not in the order of registration. The outer type is shortened, but its
  // template argument keeps its full namespace.
  EXPECT_EQ(reg.Names(),
            (std::vector<std::string>{"Boxed<engine::(anonymous namespace)::Health>", "Guard", "Health"}));
  EXPECT_TRUE(reg.Has<Shield>());
  // The registry goes by TypeName, so Shield is known only as Guard.
  EXPECT_FALSE(reg.Has("Shield"));
  // Each listed name must build a component that gives that same name back, or a saved name could
  // not be loaded again.
  for (const std::string& name : reg.Names()) EXPECT_EQ(reg.Create(name)->TypeName(), name);
  SceneObject* o = rt.CreateObject("o");
  auto* shield = static_cast<Shield*>(reg.Add(*o, "Guard", {{"hp", 3}}));
  ASSERT_NE(shield, nullptr);
  // The setter takes a Health, and hp is inherited, so it fills the derived component as well.
  EXPECT_EQ(shield->hp, 3);
  EXPECT_EQ(reg.NameOf(*shield), "Guard");
  EXPECT_EQ(ShortTypeName<Health>(), "Health");
  EXPECT_EQ(&ShortTypeName<Health>(), &ShortTypeName(typeid(Health))) << "demangled once per type";
}

}  // namespace
}  // namespace engine
