// The water in the running client: the house's water bowl flows, its surface's material following the
// clock, and a cat drinking (the motion typed into the developers' animation scene) laps water whose
// flow runs on the shared shader value, the effect on the cat's head while the motion plays.

#include <cmath>
#include <string>

#include "app/road/anim_edit_scene.h"
#include "core/scene_components.h"
#include "data/state/house_records.h"
#include "engine/media/rendering.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/input_field.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/debug/anim_test_screens.h"
#include "world/base/cat_motion.h"
#include "world/base/cat_view.h"
#include "world/base/furniture_shaders.h"
#include "world/cats/cat_motion_tester.h"
#include "world/house/furniture_kinds.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

// Runs a scripted sequence of steps in one client run, first in the house and then in the
// animation scene. A step that returns false is tried again on a later frame, and one that returns
// true hands over to the next. Steps pass objects and readings on through locals captured by
// reference, so their order matters: the tester found in one step supplies the cat view and motion
// read later. The flags they set are checked only after the run ends.
constexpr int64_t kWaterBowl = 603;

template <typename T>
T* FirstInScene() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<T>(true) : nullptr;
}

// The flow value of the bowl's water surface, or -1 while it has none.
float SurfaceFlow(TMBFurnitureDesire* bowl) {
  engine::SceneObject* surface = bowl ? bowl->EffectRoot() : nullptr;
  auto* r = surface ? surface->GetComponent<engine::Renderer>() : nullptr;
  // A surface without the shader handler also counts as having no flow, even if its material could
  // be read.
  if (!r || r->materials().empty() || !r->materials()[0] ||
      !surface->GetComponent<TMBFurnitureShaderHandler>())
    return -1;
  return r->materials()[0]->GetFloat("_TimeFactor");
}

TEST_F(RunningClient, TheWaterBowlFlowsAndADrinkingCatLapsFlowingWater) {
  TMBFurnitureDesire* bowl = nullptr;
  float firstFlow = -1;
  bool bowlFlows = false;
  TMBUIMotionTest* panel = nullptr;
  TMBCatMotonTester* tester = nullptr;
  engine::ObjectRef<TMB_fx_DrinkingWater> water;
  bool onHead = false, flowsWithTheMotion = false;
  float factor = 0;
  // Lives outside its step because typing may take several calls, and its progress must survive
  // between them.
  FieldTypist typist;

  RunningDriver d;
  d.Add("the water bowl stands in the house with its surface", [&](int) {
    TMBGlobalFurnitureContainer* fc = house::Furnitures();
    bowl =
        fc ? dynamic_cast<TMBFurnitureDesire*>(fc->GetFurniture(kWaterBowl, FURNITURE_TYPE_DESIRE)) : nullptr;
    if (!bowl || !bowl->IsDrinkingFountain()) return false;
    firstFlow = SurfaceFlow(bowl);
    return firstFlow >= 0;
  });
  // Any change from the first reading ends the wait, even a drop to -1 when the surface is lost;
  // the range check then leaves bowlFlows false.
  d.Add("its surface flows with the clock", [&](int) {
    const float now = SurfaceFlow(bowl);
    if (now == firstFlow) return false;
    bowlFlows = now >= 0 && now < 1 && bowl->EffectRoot()->active_in_hierarchy();
    return true;
  });
  d.Add("the animation scene loads by its name", [&](int) {
    engine::Runtime* rt = engine::Runtime::Current();
    panel = FirstInScene<TMBUIMotionTest>();
    if (!panel) {
      // The name check keeps the scene from being loaded again while it is already active but its
      // panel is not yet found.
      if (rt->scenes().active_scene_name() != kAnimEditScene) rt->scenes().LoadScene(kAnimEditScene);
      return false;
    }
    tester = panel->tester.get();
    return tester && tester->catView.get();
  });
  d.Add("the drinking motion is typed", [&](int) {
    engine::ui::InputField* field = panel->motionNameInput ? panel->motionNameInput->Field() : nullptr;
    return typist.Into(field, "desire_drink");
  });
  d.Add("apply is pressed", [&](int) {
    engine::Runtime* rt = engine::Runtime::Current();
    return PressButton(rt->Find("ApplyButton"));
  });
  d.Add("the cat laps water on its head", [&](int) {
    TMBCatView* view = tester->catView.get();
    engine::SceneObject* fx = view->object().FindDescendant("Effect/DrinkingWater", false);
    water = fx ? fx->GetComponent<TMB_fx_DrinkingWater>() : nullptr;
    if (!water.get()) return false;
    engine::Transform* head = view->GetAttachTarget(TMBCatView::AttachTarget::Head);
    onHead = head && fx->transform().parent() == head;
    // The baseline for the next step, which waits for the first value that differs from it.
    factor = water.get()->addTimeFactor;
    return true;
  });
  d.Add("the water flows frame by frame", [&](int) {
    const TMBCatMotionData* motion = tester->motionHandler ? tester->motionHandler->CurrentMotion() : nullptr;
    // Once the effect or the motion is gone no further flow can be seen, so the step ends with its
    // flag still false instead of waiting for the timeout.
    if (!water.get() || !motion || motion->name != "desire_drink") return true;
    const float next = water.get()->addTimeFactor;
    if (next == factor) return false;
    // One step adds 0.0125, so 0.5 must become 0.5125; a value of exactly 0.0125 is also accepted,
    // as the first step after a restart from zero. A jump of two steps, 0.025, fails unless it
    // lands on that value.
    const bool stepped = std::abs(next - factor - 0.0125f) < 1e-5f || next == 0.0125f;
    // The shared shader value carries the factor negated: 0.5125 on the effect is -0.5125 there.
    flowsWithTheMotion =
        stepped && engine::ShaderGlobals::GetFloat(TMB_fx_DrinkingWater::kShaderValue) == -next;
    return true;
  });
  // Reports 0 effects as well when the run stopped before the tester was found.
  d.onTimeout = [&] {
    TMBCatView* view = tester ? tester->catView.get() : nullptr;
    return std::string("effects ") + std::to_string(view ? view->EffectCount() : 0);
  };
  const RoadReport report = Run([&](int frame) { return d.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(d.Done()) << d.failed;
  EXPECT_TRUE(bowlFlows);
  EXPECT_TRUE(onHead);
  EXPECT_TRUE(flowsWithTheMotion);
}

}  // namespace
}  // namespace tmb::app::testing
