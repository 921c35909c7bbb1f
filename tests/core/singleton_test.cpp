/*
 * Checks the life of singleton components and the helpers that cache a component or object in a
 * caller's field. A singleton is made or adopted on first request, set up once, and refused after
 * its object is destroyed. That state is static and outlasts a runtime, so the fixture resets it
 * around each test. The caching helpers take a field and a rule that decides whether the field is
 * filled again.
 */
#include "core/singleton.h"

#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "platform/message_box.h"

namespace tmb {
namespace {

class SingletonProbe : public TMBSingleton<SingletonProbe> {
 public:
  int inits = 0;
  SingletonProbe* seenFromInit = nullptr;

 protected:
  void _init() override {
    ++inits;
    // Asking for the instance during set-up must find this object, so the pointer has to be stored
    // before _init runs; otherwise the request would start a second set-up.
    seenFromInit = instance();  // the object being set up, not a second one
    ++deinitsExpected;
  }
  void _deinit() override {
    ++deinits;
    instanceDuringDeinit = instance();
  }

 public:
  static inline int deinits = 0;
  static inline int deinitsExpected = 0;
  // Starts as a non-null marker that is only compared, never followed. A null found later
  // therefore proves that _deinit ran and saw no instance.
  static inline SingletonProbe* instanceDuringDeinit = reinterpret_cast<SingletonProbe*>(1);
};

class Singletons : public ::testing::Test {
 protected:
  // Without the reset, the test that shuts the singleton down would leave later ones with null
  // from instance. TearDown runs before the runtime member is destroyed, so the reset happens
  // while the runtime still exists.
  void SetUp() override { SingletonProbe::ResetSingletonForTesting(); }
  void TearDown() override { SingletonProbe::ResetSingletonForTesting(); }
  engine::Runtime runtime_;
};

TEST_F(Singletons, OneObjectOneSetUp) {
  SingletonProbe* a = SingletonProbe::instance();
  SingletonProbe* b = SingletonProbe::instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(SingletonProbe::Create(), a);
  // Two calls of instance and one of Create have passed, yet the set-up ran once.
  EXPECT_EQ(a->inits, 1);
  EXPECT_EQ(a->seenFromInit, a);
  EXPECT_EQ(runtime_.FindObjectsOfType<SingletonProbe>().size(), 1u);
  EXPECT_EQ(a->object().name(), "SingletonProbe");
}

TEST_F(Singletons, AdoptsAPlacedObject) {
  SingletonProbe* placed = runtime_.CreateObject("Placed")->AddComponent<SingletonProbe>();
  EXPECT_EQ(placed->inits, 0);  // only Create gives the set-up
  // The search finds the placed component and takes it over instead of making another; this is
  // also when its set-up runs.
  EXPECT_EQ(SingletonProbe::instance(), placed);
  EXPECT_EQ(placed->inits, 1);
  EXPECT_EQ(runtime_.FindObjectsOfType<SingletonProbe>().size(), 1u);
}

TEST_F(Singletons, NeverMadeAgainAfterShutDown) {
  SingletonProbe* a = SingletonProbe::instance();
  // The counter is static and may already have counted other tests, so only the difference is
  // checked.
  const int before = SingletonProbe::deinits;
  runtime_.DestroyImmediate(&a->object());
  EXPECT_EQ(SingletonProbe::deinits, before + 1);
  EXPECT_EQ(SingletonProbe::instanceDuringDeinit, nullptr);
  EXPECT_TRUE(SingletonProbe::IsShuttingDown());
  EXPECT_EQ(SingletonProbe::instance(), nullptr);
  EXPECT_EQ(SingletonProbe::Create(), nullptr);
  EXPECT_TRUE(runtime_.FindObjectsOfType<SingletonProbe>().empty());
}

TEST_F(Singletons, PluginSingletonKeepsTheFirst) {
  platform::MessageBox::ForgetInstanceForTesting();
  platform::MessageBox* first = platform::MessageBox::Instance();
  ASSERT_NE(first, nullptr);
  auto* later = runtime_.CreateObject("LaterBox");
  later->AddComponent<platform::MessageBox>();
  runtime_.Step();  // deferred destroys run at the end of the frame
  EXPECT_EQ(platform::MessageBox::Instance(), first);
  EXPECT_EQ(runtime_.FindObjectsOfType<platform::MessageBox>().size(), 1u);
  // The whole later object goes, not just its component.
  EXPECT_EQ(runtime_.Find("LaterBox"), nullptr);
  // The box belongs to this test's runtime, so the static pointer must be dropped before that
  // runtime ends.
  platform::MessageBox::ForgetInstanceForTesting();
}

class Part : public engine::ComponentOf<Part> {};

TEST_F(Singletons, CachingHelpersFillOnce) {
  const ITMBRule& whenNull = TMBTSingleton<TMBRuleTrueWhenNull>::Instance();
  EXPECT_EQ(&whenNull, &TMBTSingleton<TMBRuleTrueWhenNull>::Instance());
  auto* target = runtime_.CreateObject("Furniture");
  Part* existing = target->AddComponent<Part>();
  engine::ObjectRef<Part> field;
  // The field is empty but the target already has a Part, so that one is stored and no second is
  // added.
  EXPECT_EQ(TMBAddComponent<Part>::Add(target, field, whenNull), existing);
  EXPECT_EQ(target->GetComponents<Part>().size(), 1u);
  auto* other = runtime_.CreateObject("Other");
  EXPECT_EQ(TMBAddComponent<Part>::Add(other, field, whenNull), existing);  // filled: untouched
  EXPECT_TRUE(other->GetComponents<Part>().empty());
  engine::ObjectRef<Part> fresh;
  // Here the object has no Part yet, so one is added and stored in the field.
  EXPECT_NE(TMBAddComponent<Part>::Add(other, fresh, TMBRuleTrue()), nullptr);
  EXPECT_EQ(other->GetComponents<Part>().size(), 1u);

  engine::ObjectRef<Part> got;
  EXPECT_EQ(TMBGetComponent<Part>::Get(target, got, whenNull), existing);
  runtime_.DestroyImmediate(target);
  // A destroyed component counts as absent: the next get looks again.
  EXPECT_EQ(TMBGetComponent<Part>::Get(other, got, whenNull), fresh.get());

  // An empty optional means not collected yet, which differs from a collected list with no
  // entries.
  std::optional<std::vector<engine::ObjectRef<Part>>> parts;
  EXPECT_EQ(TMBGetComponentsInChildren<Part>::Get(other, parts, whenNull).size(), 1u);
  other->AddComponent<Part>();
  // The object now has two Parts, but the list was filled earlier and the rule fires only on null,
  // so it still holds one.
  EXPECT_EQ(TMBGetComponentsInChildren<Part>::Get(other, parts, whenNull).size(), 1u);  // kept

  std::shared_ptr<int> made;
  TMBCreateClass<int>::Create(made, whenNull);
  ASSERT_NE(made, nullptr);
  int* first = made.get();
  TMBCreateClass<int>::Create(made, whenNull);
  EXPECT_EQ(made.get(), first);

  TMBGenericProperty<std::string> lazy;
  // The first access creates the string, and the conversion below reads that same stored object.
  lazy.Value() = "x";
  EXPECT_EQ(static_cast<std::string&>(lazy), "x");
}

}  // namespace
}  // namespace tmb
