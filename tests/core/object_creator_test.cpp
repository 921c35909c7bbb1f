/*
 * Checks the scene helpers for parenting, copying, searching by name and shortening text, and then
 * the creation of prefabs below a host object. TMBObjectCreator takes its template path from
 * bundlePath, attaches the result to its own object, runs the caller's callback and sends a
 * message by name, which Pool counts. The templates come from the source tree, so the fixture sets
 * the resource root before a test body runs.
 */
#include "core/object_creator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "tests/paths.h"

namespace tmb {
namespace {

using engine::SceneObject;
using engine::Vector3;

struct Pool : engine::ComponentOf<Pool> {
  Pool() { AnswerMessage("OnObjectCreateCompleted", &Pool::Completed); }
  // The copy registers its own answer to the message. Its count is not taken over and starts at 0
  // from the member's initializer.
  Pool(const Pool& o) : engine::ComponentOf<Pool>(o) {
    AnswerMessage("OnObjectCreateCompleted", &Pool::Completed);
  }
  void Completed() { ++told; }
  int told = 0;
};

class ObjectCreatorTest : public ::testing::Test {
 protected:
  ObjectCreatorTest() { engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources"); }
  engine::Runtime rt;
};

TEST_F(ObjectCreatorTest, SetParentKeepsTheLocalPlacement) {
  SceneObject* parent = rt.CreateObject("Parent");
  parent->transform().set_position(Vector3{10, 0, 0});
  SceneObject* o = rt.CreateObject("O");
  o->transform().set_position(Vector3{5, 0, 0});
  // The local numbers are kept, so the object moves in the world: local x 5 below a parent at 10
  // gives world x 15.
  EXPECT_EQ(TMBUtility::SetParent(o, &parent->transform()), o);
  EXPECT_FLOAT_EQ(o->transform().local_position().x, 5);
  EXPECT_FLOAT_EQ(o->transform().position().x, 15);
  SceneObject* copy = TMBUtility::Instantiate(o, &parent->transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent(), parent);
  // The copy starts at the root in the original's world place, and keeps that as its local place.
  EXPECT_FLOAT_EQ(copy->transform().local_position().x, 15);
}

TEST_F(ObjectCreatorTest, SearchesByNameGoDepthFirstAndExcludeTheStart) {
  // The start object also bears the searched name, which shows that it is left out of the results.
  SceneObject* root = rt.CreateObject("Icon");
  SceneObject* a = rt.CreateObject("A", root);
  SceneObject* icon1 = rt.CreateObject("Icon", a);
  SceneObject* icon2 = rt.CreateObject("Icon", icon1);
  SceneObject* icon3 = rt.CreateObject("Icon", root);
  EXPECT_EQ(TMBUtility::FindGameObject(root, "Icon"), icon1);
  EXPECT_EQ(TMBUtility::FindGameObject(root, "None"), nullptr);
  // The nested icon2 comes before icon3, although icon3 is a direct child of the start.
  EXPECT_EQ(TMBUtility::FindGameObjects(root, "Icon"), (std::vector<SceneObject*>{icon1, icon2, icon3}));
  EXPECT_TRUE(TMBUtility::FindGameObjects(root, "None").empty());
  // A miss returns the start transform and not null, so a non-null result does not prove a hit.
  EXPECT_EQ(TMBUtility::FindTransform(&root->transform(), "None"), &root->transform());
  EXPECT_EQ(TMBUtility::FindTransform(&root->transform(), "A"), &a->transform());
}

// The limit counts characters, not bytes: "a나비" cut to 2 gives "a나", which is 4 bytes in UTF-8. A
// cut after 2 bytes would split 나.
TEST(TransformUtility, SubStringNeverCutsACharacter) {
  struct Case {
    std::string text;
    int max;
    std::string expected;
  } cases[] = {{"abcdef", 3, "abc"}, {"", 3, ""},       {"ab", 5, "ab"}, {"a나비", 1, "a"},
               {"a나비", 2, "a나"},  {"나비", 3, "나"}, {"나비", 0, ""}};
  for (const Case& c : cases) EXPECT_EQ(TMBUtility::SubString(c.text, c.max), c.expected) << c.text << c.max;
}

TEST_F(ObjectCreatorTest, CreateHandsOverBelowItselfAndTellsItsObjectEvenWhenTheTemplateIsMissing) {
  SceneObject* host = rt.CreateObject("ObjectPool");
  auto* pool = host->AddComponent<Pool>();
  auto* creator = host->AddComponent<TMBObjectCreator>();
  EXPECT_EQ(TMBObjectCreator::Instance(), creator);
  struct Case {
    TMBObjectCreator::Types type;
    std::string path;
    bool made;
  } cases[] = {{TMBObjectCreator::Types::FxPrefab, "Prefabs/FX/Pf_FX_Snow01", true},
               {TMBObjectCreator::Types::TreePrefab, "Prefabs/Tree/Tree/Default_MailBox", true},
               {TMBObjectCreator::Types::EtcPrefab, "Prefabs/Etc/NoSuchThing", false},
               {TMBObjectCreator::Types::CatPrefab, "Prefabs/Cat/NoSuchCat", false}};
  int calls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Taken anew in each round because earlier results stay attached: the host ends the four
    // rounds with 1, 2, 2 and 2 children.
    const int children = host->child_count();
    creator->bundlePath = c.path;
    int before = calls;
    creator->Create(c.type, [&] {
      ++calls;
      EXPECT_EQ(host->child_count(), children + (c.made ? 1 : 0));  // already in place
    });
    // Checked straight after Create returns, so the callback has run by then, exactly once, even
    // when no object could be made.
    EXPECT_EQ(calls, before + 1);
    EXPECT_EQ(host->child_count(), children + (c.made ? 1 : 0));
  }
  // The message is sent for the two missing templates as well, so it signals the end of a
  // creation, not its success.
  EXPECT_EQ(pool->told, 4);
}

}  // namespace
}  // namespace tmb
