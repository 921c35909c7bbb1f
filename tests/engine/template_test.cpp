/*
 * Builds object trees from JSON templates and checks names, placement, components and field
 * values. One test instantiates by resource path, which finds the live Runtime by itself; others
 * parse inline text and pass a Runtime to the result. Parsing rejects a malformed template with a
 * message that tells the place, while unknown types, fields and layers are only logged when the
 * tree is built. Component types have to be registered before a template that names them is
 * instantiated.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/bundles/media_components.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/media/particles.h"
#include "engine/object_template.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "tests/paths.h"

namespace engine {
namespace {

// A game-side type with fields, registered by name as a game would; it checks in Awake that the whole
// tree exists already.
class Spinner : public ComponentOf<Spinner> {
 public:
  float speed = 0;
  std::string label;
  int awakes = 0;
  bool saw_child_in_awake = false;
  void Awake() override {
    ++awakes;
    // Only the Fan template has a Blade; the flag stays false if components wake before the
    // children exist.
    saw_child_in_awake = object().FindChild("Blade") != nullptr;
  }
};

class TemplateTest : public ::testing::Test {
 protected:
  // Runs before every test of the fixture, and TemplateMedia registers the media components once
  // more, so registering them repeatedly must do no harm.
  void SetUp() override {
    // As the program's start does: the templates name media components too.
    RegisterMediaComponents();
    Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "tests/engine/fixtures/resources");
    // The setter answers whether it took the field. The comma expressions assign first and then
    // yield true; an unknown name or a value of the wrong type falls through to false, which is
    // what gets colour logged in the Fan test.
    ComponentRegistry::Default().Register<Spinner>(
        [](Spinner& s, std::string_view field, const nlohmann::json& v) {
          if (field == "speed" && v.is_number()) return s.speed = v.get<float>(), true;
          if (field == "label" && v.is_string()) return s.label = v.get<std::string>(), true;
          return false;
        });
  }
  // Registry and resource root are shared by the whole process, so they are put back for the tests
  // that follow.
  void TearDown() override {
    ComponentRegistry::Default().Unregister("Spinner");
    Resources::SetRoot("resources");
  }
  Runtime rt_;
};

TEST_F(TemplateTest, InstantiatesTheTreeWithComponentsAndFieldValues) {
  SceneObject* cat = ObjectTemplate::Instantiate("Prefabs/Cat");
  ASSERT_NE(cat, nullptr);
  EXPECT_EQ(cat->name(), "Cat(Clone)");
  EXPECT_EQ(cat->tag(), "Cat");
  EXPECT_EQ(cat->layer(), LayerMask::NameToLayer("Cat"));
  EXPECT_EQ(cat->transform().position(), Vector3(1, 2, 3));
  EXPECT_EQ(cat->transform().local_scale(), Vector3(2, 2, 2));
  EXPECT_EQ(rt_.Find("Cat(Clone)"), cat);

  auto* box = cat->GetComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->is_trigger());
  EXPECT_EQ(box->center(), Vector3(0, 0.5f, 0));
  EXPECT_EQ(box->size(), Vector3(1, 1, 0.5f));
  EXPECT_EQ(Physics::ActiveColliderCount(rt_), 1u);

  // Tail: 1 back from Body, which is turned 90 degrees about y, under a root scaled by 2.
  SceneObject* tail = cat->FindChild("Body/Tail");
  ASSERT_NE(tail, nullptr);
  EXPECT_FALSE(tail->active_self());
  EXPECT_TRUE(cat->FindChild("Body")->active_in_hierarchy());
  EXPECT_EQ(tail->layer(), 8);
  // One back is (0, 0, -1). The turn makes it (-1, 0, 0) and the scale (-2, 0, 0); added to the
  // root's (1, 2, 3) that gives (-1, 2, 3).
  EXPECT_EQ(tail->transform().position(), Vector3(-1, 2, 3));

  SceneObject* eye = cat->FindChild("Eye");
  ASSERT_NE(eye, nullptr);
  auto* cam = eye->GetComponent<Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_FALSE(cam->enabled());
  EXPECT_TRUE(cam->orthographic());
  EXPECT_EQ(cam->orthographic_size(), 3.5f);
  EXPECT_EQ(cam->depth(), 2.0f);
  // 256 is 1 << 8, the bit of layer 8 alone.
  EXPECT_EQ(cam->culling_mask(), 256u);

  // The template is cached; a second copy is a separate tree.
  SceneObject* second = ObjectTemplate::Instantiate("Prefabs/Cat", nullptr, false);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->name(), "Cat");
  EXPECT_NE(second->GetComponent<BoxCollider>(), box);
  EXPECT_EQ(Physics::ActiveColliderCount(rt_), 2u);
}

TEST_F(TemplateTest, UnderAParentKeepsLocalPlacementAndSkipsUnknownParts) {
  std::string error;
  auto t = ObjectTemplate::Parse(nlohmann::json::parse(R"({
    "root": {"name": "Fan", "position": [0, 1, 0], "layer": "NoSuchLayer",
             "components": [{"type": "Spinner", "fields": {"speed": 2.5, "label": "fan", "colour": 1}},
                            {"type": "NoSuchType"}],
             "children": [{"name": "Blade"}]}})"),
                                 &error);
  ASSERT_NE(t, nullptr) << error;
  SceneObject* room = rt_.CreateObject("Room");
  room->transform().set_position({10, 0, 0});
  // Begins after the parse, so the three messages checked below come from building the tree.
  ScopedLogCapture log;
  SceneObject* fan = t->Instantiate(rt_, room);
  ASSERT_NE(fan, nullptr);
  EXPECT_EQ(fan->parent(), room);
  // The template's (0, 1, 0) counts from the parent at (10, 0, 0); taken as a world position it
  // would have left the fan at (0, 1, 0).
  EXPECT_EQ(fan->transform().position(), Vector3(10, 1, 0));
  EXPECT_EQ(fan->layer(), 0);
  auto* spinner = fan->GetComponent<Spinner>();
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->speed, 2.5f);
  EXPECT_EQ(spinner->label, "fan");
  EXPECT_EQ(spinner->awakes, 1);
  EXPECT_TRUE(spinner->saw_child_in_awake);
  EXPECT_EQ(fan->components().size(), 1u);
  EXPECT_TRUE(log.Contains("NoSuchType"));
  EXPECT_TRUE(log.Contains("NoSuchLayer"));
  EXPECT_TRUE(log.Contains("colour"));
}

// Pairs valid JSON of a wrong shape with words its error has to contain. Places are written as a
// path with indexes from zero, so the component without a type in B is
// root.children[0].components[0].
TEST(TemplateParseTest, FaultsNameTheirPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"nothing": 1})", "no \"root\""},
      {R"({"format": 2, "root": {"name": "A"}})", "format"},
      {R"({"root": {"name": "A", "position": [1, 2]}})", "root: \"position\""},
      {R"({"root": {"name": "A", "layer": 40}})", "root: \"layer\""},
      {R"({"root": {"name": "A", "children": [{"name": "B", "components": [{"fields": {}}]}]}})",
       "root.children[0].components[0]"},
      {R"({"root": {"name": "A", "rotation": [0, 0, 0, 1], "euler": [0, 0, 0]}})", "not both"},
  };
  for (const auto& [text, expected] : cases) {
    // New for each case, so a message left from the one before cannot match.
    std::string error;
    EXPECT_EQ(ObjectTemplate::Parse(nlohmann::json::parse(text), &error), nullptr) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Templates may name the media components without anyone registering them first.
TEST(TemplateMedia, ParticleSystemsComeFromTemplates) {
  RegisterMediaComponents();  // as the program's start does
  Runtime rt;
  std::string error;
  auto t = ObjectTemplate::Parse(nlohmann::json::parse(R"({
    "root": {"name": "Snow", "components": [{"type": "ParticleSystem", "fields": {"duration": 3, "loop": true}}]}})"),
                                 &error);
  ASSERT_NE(t, nullptr) << error;
  SceneObject* snow = t->Instantiate(rt, nullptr);
  ASSERT_NE(snow, nullptr);
  auto* particles = snow->GetComponent<ParticleSystem>();
  ASSERT_NE(particles, nullptr);
  // duration is the integer 3 in the JSON and has to be accepted for a float.
  EXPECT_FLOAT_EQ(particles->duration(), 3.0f);
  EXPECT_TRUE(particles->loop());
}

}  // namespace
}  // namespace engine
