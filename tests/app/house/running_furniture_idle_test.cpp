// The idle rhythm of the house's pieces in the running client: while the lucky cat stands on screen
// it plays its own idle clip three times in a row every 20 to 39 seconds, the bistro its own once.

#include <string>

#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

constexpr int32_t kBistroId = 10000001, kLuckyCatId = 10000002;

TMBFurnitureBase* Utility(int32_t itemId) {
  for (TMBFurnitureBase* f : house::Furnitures()->GetFurnitures(FURNITURE_TYPE_UTILITY))
    if (TMBFurnitureBase::IsLive(f) && f->property && f->property->id == itemId) return f;
  return nullptr;
}

// How many times in a row the piece's own idle clip is set to play now: the one playing and the
// repeats queued behind it; 0 while it idles not.
int IdleRun(TMBFurnitureBase* f) {
  engine::Animation* a = f ? f->AnimationRef() : nullptr;
  const std::string idle = f && f->property ? std::to_string(f->property->id) + "_Idle" : std::string();
  if (!a || !a->IsPlaying(idle)) return 0;
  int n = 0;
  for (engine::AnimationState* s : a->states())
    if (s && s->clip_name() == idle && (s->enabled() || s->is_queued_clone())) ++n;
  return n;
}

TEST_F(RunningClient, TheLuckyCatIdlesThriceInARowAndTheBistroOnce) {
  RunningDriver run(45 * kFramesASecond);
  int luckyRun = 0, bistroRun = 0;
  run.Add("the own house stands with its utilities", [&](int) {
    return house::CurrentTree() && house::IsMyScene() && Utility(kLuckyCatId) && Utility(kBistroId);
  });
  run.Add("the lucky cat idles on screen", [&](int) {
    TMBFurnitureBase* cat = Utility(kLuckyCatId);
    if (!cat) return false;
    LookAt(cat->object());
    luckyRun = std::max(luckyRun, IdleRun(cat));
    return luckyRun > 0;
  });
  run.Add("the bistro idles on screen", [&](int) {
    TMBFurnitureBase* bistro = Utility(kBistroId);
    if (!bistro) return false;
    LookAt(bistro->object());
    bistroRun = std::max(bistroRun, IdleRun(bistro));
    return bistroRun > 0;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_EQ(luckyRun, 3) << "the lucky cat's idle plays three times in a row";
  EXPECT_EQ(bistroRun, 1);
}

}  // namespace
}  // namespace tmb::app::testing
