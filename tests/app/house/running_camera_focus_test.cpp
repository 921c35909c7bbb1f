// The camera frames what the player touches by its kind, in the running client: a seed on the tree top
// close up with the tree above it, and a farm a little closer than other furniture, standing above
// the middle of the view where its menu leaves room.

#include <optional>
#include <string>

#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "world/furniture/farm.h"
#include "world/furniture/seeds.h"
#include "world/house/camera_controller.h"

namespace tmb::app::testing {
namespace {

// The room-4 farm, whose two slots are idle: a touch opens its menu.
constexpr int64_t kRanchFarm = 641;
constexpr int64_t kSeed = 2101;

TMBControllerCamera* HouseCamera() {
  engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
  return main ? main->GetComponent<TMBControllerCamera>() : nullptr;
}

// How the view frames a point once the camera has stood still after a touch: its size, and where
// the point shows up the screen (0 the bottom edge, 1 the top).
struct Framing {
  float size = 0, height = -1;
};

std::optional<Framing> FramingOf(const engine::Vector3& world) {
  TMBControllerCamera* c = HouseCamera();
  engine::Camera* cam = c ? c->camera() : nullptr;
  if (!cam || c->Busy()) return std::nullopt;
  return Framing{cam->orthographic_size(), cam->WorldToViewportPoint(world).y};
}

TEST_F(RunningClient, ATouchedSeedAndATouchedFarmAreFramedByTheirKind) {
  RunningDriver run;
  std::optional<Framing> seedFrame, farmFrame;
  TMBFurnitureFarm* farm = nullptr;
  run.Add("the seed on the tree top in view", [&](int) {
    TMBSeed* seed = TMBControllerSeed::FindSeed(kSeed);
    return seed && PopupsDone() && LookAt(seed->object());
  });
  run.Add("a tap on the seed",
          [&](int) { return TouchDownOnColliders(5, TMBControllerSeed::FindSeed(kSeed)->object()); });
  run.Add("release", [](int) {
    TouchUp(5);
    return true;
  });
  run.Add("the camera stands still on the seed", [&](int frame) {
    if (run.Since(frame) < 30) return false;
    seedFrame = FramingOf(TMBControllerSeed::FindSeed(kSeed)->transform().position());
    return seedFrame.has_value();
  });
  // The first touch on the farm closes the seed's menu; a second one opens the farm's.
  int downAt = -1;
  run.Add("taps on the farm until its menu shows", [&](int frame) {
    farm = OwnFarm(kRanchFarm);
    const int now = run.Since(frame);
    if (downAt >= 0 && now == downAt + 1) TouchUp(3);
    if (downAt >= 0 && now <= downAt + 1) return false;
    if (ShownFarmMenu()) return true;
    if (downAt >= 0 && now < downAt + 40) return false;
    downAt = farm && LookAt(farm->object()) && TouchFarm(farm) ? now : -1;
    return false;
  });
  run.Add("the camera stands still on the farm", [&](int frame) {
    if (run.Since(frame) < 30) return false;
    farmFrame = FramingOf(farm->transform().position());
    return farmFrame.has_value();
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(seedFrame && farmFrame);
  // A seed: size 5, the view's middle 3 below it, so it shows at 0.5 + 3 / 10 of the height.
  EXPECT_NEAR(seedFrame->size, 5.0f, 1e-3);
  EXPECT_NEAR(seedFrame->height, 0.8f, 0.01f);
  // A farm: size 6, the middle 1.5 below it: 0.5 + 1.5 / 12.
  EXPECT_NEAR(farmFrame->size, 6.0f, 1e-3);
  EXPECT_NEAR(farmFrame->height, 0.625f, 0.01f);
}

}  // namespace
}  // namespace tmb::app::testing
