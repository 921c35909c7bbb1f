// A run whose content patch fails before the house: its popup's OK quits the game.

#include "core/text.h"
#include "tests/app/support/running_client.h"

namespace tmb::app::testing {
namespace {

TEST_F(RunningClient, AFailedPatchQuitsThroughItsPopup) {
  RoadOptions o = Options();
  // Assets from bundles, but this build carries no content settings: the patch cannot start.
  o.assetBundles = true;
  o.packaged.clear();
  o.timeoutSeconds = 60;
  const RoadReport report = RunRoad(o, peers_.get());
  EXPECT_FALSE(report.houseBuilt);
  ASSERT_EQ(report.popups.size(), 1u) << report.error << "\n" << Steps(report);
  EXPECT_NE(report.popups[0].find(TMBLocalization::Get("@Patch_FailedToInitialize")), std::string::npos)
      << report.popups[0];
  EXPECT_TRUE(report.quit) << "the popup's OK quits";
  for (const RoadStep& s : report.steps) EXPECT_EQ(s.name.find("logged in"), std::string::npos) << s.name;
}

}  // namespace
}  // namespace tmb::app::testing
