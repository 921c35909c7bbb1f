#include "core/scene_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {
namespace scene_parts_test {
namespace {

class SceneParts : public ::testing::Test {
 protected:
  void SetUp() override { TMBSceneParts::Clear(); }
  void TearDown() override { TMBSceneParts::Clear(); }
  TMBSceneParts::Part Note(const std::string& what) {
    return [this, what](TMBSceneBuild& b) {
      ran.push_back(what);
      EXPECT_EQ(b.controllers->name(), "Controller");
    };
  }
  std::vector<std::string> ran;
};

TEST_F(SceneParts, RunByStageThenInTheOrderAdded) {
  TMBSceneParts::Add("s", TMBSceneStage::Interface, "hud", Note("hud"));
  TMBSceneParts::Add("s", TMBSceneStage::World, "house", Note("house"));
  TMBSceneParts::Add("s", TMBSceneStage::Controllers, "rewards", Note("rewards"));
  TMBSceneParts::Add("s", TMBSceneStage::World, "cats", Note("cats"));
  TMBSceneParts::Add("other", TMBSceneStage::Camera, "camera", Note("other scene"));
  engine::Runtime rt;
  engine::SceneObject* controllers = TMBSceneParts::Build("s", rt);
  ASSERT_NE(controllers, nullptr);
  EXPECT_EQ(ran, (std::vector<std::string>{"house", "cats", "rewards", "hud"}));
  EXPECT_EQ(TMBSceneParts::Names("s"),
            (std::vector<std::string>{"World house", "World cats", "Controllers rewards", "Interface hud"}));
}

TEST_F(SceneParts, AnInstallThatRunsAgainReplacesItsPartsWhereTheyStood) {
  TMBSceneParts::Add("s", TMBSceneStage::World, "house", Note("house"));
  TMBSceneParts::Add("s", TMBSceneStage::World, "cats", Note("cats"));
  TMBSceneParts::Add("s", TMBSceneStage::World, "house", Note("house again"));
  engine::Runtime rt;
  TMBSceneParts::Build("s", rt);
  EXPECT_EQ(ran, (std::vector<std::string>{"house again", "cats"}));
}

// A part that needs another of its stage before or after it runs there whatever the order of the
// installs; parts that name nothing keep the order they were added in, a name no part of the stage
// bears asks nothing, and another stage's part is not moved.
TEST_F(SceneParts, APartNamedBeforeOrAfterRunsThereWhateverTheInstallOrder) {
  const struct {
    const char* name;
    std::vector<std::string> added;  // the order of the installs
  } cases[] = {
      {"as they need", {"house", "cats", "strip", "panel", "badge"}},
      {"the other way round", {"badge", "panel", "strip", "cats", "house"}},
      {"mixed", {"strip", "house", "badge", "cats", "panel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMBSceneParts::Clear();
    ran.clear();
    for (const std::string& part : c.added) {
      if (part == "house")
        TMBSceneParts::Add("s", TMBSceneStage::World, "house", Note("house"), TMBPartOrder::Before({"cats"}));
      if (part == "cats") TMBSceneParts::Add("s", TMBSceneStage::World, "cats", Note("cats"));
      if (part == "strip")
        TMBSceneParts::Add("s", TMBSceneStage::Panels, "strip", Note("strip"),
                           TMBPartOrder::After({"panel", "not installed", "house"}));
      if (part == "panel") TMBSceneParts::Add("s", TMBSceneStage::Panels, "panel", Note("panel"));
      if (part == "badge") TMBSceneParts::Add("s", TMBSceneStage::Panels, "badge", Note("badge"));
    }
    engine::Runtime rt;
    TMBSceneParts::Build("s", rt);
    const auto at = [&](const std::string& what) {
      return std::find(ran.begin(), ran.end(), what) - ran.begin();
    };
    ASSERT_EQ(ran.size(), 5u);
    EXPECT_LT(at("house"), at("cats"));
    EXPECT_LT(at("cats"), at("strip")) << "stages first";
    EXPECT_LT(at("panel"), at("strip"));
  }
  // Unconstrained parts keep their order: the badge, added before the panel, still runs first.
  EXPECT_EQ(ran, (std::vector<std::string>{"house", "cats", "badge", "panel", "strip"}));
}

// Needs that go round in a circle are the installs' fault: building says which parts, and runs none.
TEST_F(SceneParts, NeedsInACircleAreRefused) {
  TMBSceneParts::Add("s", TMBSceneStage::World, "house", Note("house"));
  TMBSceneParts::Add("s", TMBSceneStage::Panels, "a", Note("a"), TMBPartOrder::After({"b"}));
  TMBSceneParts::Add("s", TMBSceneStage::Panels, "b", Note("b"), TMBPartOrder::After({"c"}));
  TMBSceneParts::Add("s", TMBSceneStage::Panels, "c", Note("c"), TMBPartOrder::After({"a"}));
  engine::Runtime rt;
  try {
    TMBSceneParts::Build("s", rt);
    ADD_FAILURE() << "a circle was built";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("a, b, c"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(ran.empty()) << "no part ran";
  EXPECT_THROW(TMBSceneParts::Names("s"), std::logic_error);
}

}  // namespace
}  // namespace scene_parts_test
}  // namespace tmb
