#include "core/scene_parts.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace scene_parts_test
}  // namespace tmb
