// The developers' scene of the quest screens, loaded by its name in the running client: its test view
// starts with the atlases its scene names and lets go of them, and the engine keeps none of them once
// nothing else holds them.

#include <memory>
#include <string>
#include <vector>

#include "app/road/quest_test_scene.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "features/quests/test_quest_view.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"

namespace tmb::app::testing {
namespace quest_test_view_run {

TEST_F(RunningClient, TheQuestTestSceneLetsGoOfItsAtlasesAsItStarts) {
  // The atlases the view's scene names, as the engine holds them.
  const std::vector<std::string> named{"UI/Atlas/TMB_Quest", "UI/Atlas/TMB_Mail"};
  std::vector<std::weak_ptr<engine::Texture>> held;
  TMBUITestQuestView* view = nullptr;
  size_t listed = 0;
  bool emptied = false, released = false;
  RunningDriver d;
  d.Add("the quest test scene loads by its name", [&](int) {
    engine::Runtime* rt = engine::Runtime::Current();
    if (held.empty()) {
      for (const std::string& path : named) held.push_back(engine::Resources::Load<engine::Texture>(path));
      rt->scenes().LoadScene(kQuestTestScene);
      return false;
    }
    view = rt->FindObjectOfType<TMBUITestQuestView>(true);
    return view != nullptr;
  });
  d.Add("the view has started", [&](int) {
    listed = view->atlases.size();
    emptied = !view->atlases.empty();
    for (const auto& a : view->atlases) emptied = emptied && a == nullptr;
    released = true;
    for (const auto& h : held) released = released && h.expired();
    return emptied && released;
  });
  const RoadReport report = Run([&](int frame) { return d.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(d.Done()) << d.failed;
  EXPECT_EQ(listed, named.size()) << "the view keeps a place for each atlas its scene names";
  EXPECT_TRUE(emptied) << "every place is let go";
  EXPECT_TRUE(released) << "the engine keeps none of the atlases";
}

}  // namespace quest_test_view_run
}  // namespace tmb::app::testing
