// The developers' animation scene, loaded by its name in the running client: a developer types a
// motion and a cat into the motion panel's fields, presses apply and sees the test cat play it with
// its hobby appliance and change its kind; the detail toggle brings the detail panel, whose apply
// draws the typed kind's detail model into its picture; the toggle swaps the panels back.

#include <string>

#include "app/road/anim_edit_scene.h"
#include "data/state/cat_containers.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/media/rendering.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/transform.h"
#include "engine/ui/input_field.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/debug/anim_test_screens.h"
#include "ui/hud/navigation.h"
#include "world/base/cat_motion.h"
#include "world/base/cat_view.h"
#include "world/cats/cat_motion_tester.h"
#include "world/cats/cat_showcase.h"
#include "world/house/furniture_kinds.h"

namespace tmb::app::testing {
namespace {

// Null when no runtime is current or the scene holds no such object, so a step can take null as
// "not there yet" and try again.
template <typename T>
T* InScene() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<T>(true) : nullptr;
}

engine::SceneObject* Named(const char* name) {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->Find(name) : nullptr;
}

// The developers' panels type into projected fields.
struct Typist {
  // The same typist serves all three typing steps, one after the other.
  FieldTypist field;
  // Called again each frame by its step until it returns true. A missing input is passed on as a
  // null field, not dereferenced.
  bool Into(TMBKilnUIProjectedInput* input, const std::string& text) {
    return field.Into(input ? input->Field() : nullptr, text);
  }
};

TEST_F(RunningClient, TheAnimationScenePlaysATypedMotionOnItsTestCatAndSwapsItsPanels) {
  // The steps capture these locals by reference and fill them in; the expectations read them after
  // the run. Later steps use `panel`, `tester`, `controller` and `secondKind` without a null
  // check, which holds because the first step does not finish until they are set.
  const TMBCatMetaData* secondKind = nullptr;
  TMBCatMotonTester* tester = nullptr;
  TMBUIMotionTest* panel = nullptr;
  TMBControllerAnimEditUI* controller = nullptr;
  std::string secondKindTexture, motionPlayed;
  int32_t applianceId = 0;
  bool toggledAway = false, testerHiddenWithPanel = false, toggledBack = false;
  TMBUIDetailInfoTest* detail = nullptr;
  int32_t detailKind = 0;
  std::string detailTexture;
  bool pictureShown = false, modelBelow = false, drawn = false, nothingShownUntyped = false;
  Typist typist;

  RunningDriver d;
  d.Add("the animation scene loads by its name", [&](int) {
    engine::Runtime* rt = engine::Runtime::Current();
    if (!InScene<TMBUIMotionTest>()) {
      // The step runs again each frame until the motion panel exists, so the load is asked for
      // only while another scene is active.
      if (rt->scenes().active_scene_name() != kAnimEditScene) rt->scenes().LoadScene(kAnimEditScene);
      return false;
    }
    panel = InScene<TMBUIMotionTest>();
    tester = panel->tester.get();
    controller = InScene<TMBControllerAnimEditUI>();
    const auto kinds = TMBMetaDataBinder::instance().itemMetaData().GetCollection(ITEM_TYPE_CAT);
    // With fewer than two cat kinds in the table `secondKind` stays null and this step never
    // completes.
    if (kinds.size() > 1) secondKind = dynamic_cast<const TMBCatMetaData*>(kinds[1]);
    return tester && controller && secondKind;
  });
  d.Add("the motion is typed", [&](int) { return typist.Into(panel->motionNameInput.get(), "hobby_tower"); });
  d.Add("the cat is typed by its name",
        [&](int) { return typist.Into(panel->catIdInput.get(), secondKind->name); });
  d.Add("apply is pressed", [&](int) { return PressButton(Named("ApplyButton")); });
  d.Add("the cat plays the motion at its appliance as the typed kind", [&](int) {
    const TMBCatMotionData* motion = tester->motionHandler ? tester->motionHandler->CurrentMotion() : nullptr;
    TMBFurnitureAppliance* appliance = tester->HobbyAppliance();
    TMBCatView* view = tester->catView.get();
    // The motion, the appliance and the cat's texture may be ready on different frames; a missing
    // one means looking again on the next frame.
    if (!motion || !appliance || !view || !view->property || !view->mainTexture) return false;
    motionPlayed = motion->name;
    applianceId = appliance->property->id;
    // The view can still carry the earlier kind after apply. The texture name is read only once
    // the typed kind is in place, otherwise it would be the old kind's.
    if (view->property->catId != secondKind->itemId) return false;
    secondKindTexture = view->mainTexture->name();
    return true;
  });
  d.Add("the detail toggle swaps the panels", [&](int) {
    if (!PressButton(Named("DetailInfoToggle"))) return false;
    // Read right after the press, on the same frame. The step completes whatever the readings are,
    // so a wrong swap shows up in the expectations and not as a timeout.
    toggledAway = controller->detailInfoUIObj->active_self() && !controller->motionTestUIObj->active_self();
    testerHiddenWithPanel = !tester->object().active_self();
    return true;
  });
  d.Add("the detail panel's apply with nothing typed shows nothing", [&](int) {
    detail = InScene<TMBUIDetailInfoTest>();
    // Searched under the detail panel, because the motion panel has an ApplyButton of its own and
    // a search by name alone could give that one.
    if (!detail || !PressButton(controller->detailInfoUIObj->FindChild("ApplyButton"))) return false;
    TMBCatDetailInfo* model = detail->CatHandler();
    // The model has to exist already but be inactive, and the picture hidden with it; a missing
    // model leaves this false.
    nothingShownUntyped =
        model && !model->object().active_self() && !detail->catTexture->object().active_self();
    return true;
  });
  d.Add("the detail panel's cat is typed by its id",
        [&](int) { return typist.Into(detail->catIdInput.get(), std::to_string(secondKind->itemId)); });
  d.Add("the detail panel's apply is pressed",
        [&](int) { return PressButton(controller->detailInfoUIObj->FindChild("ApplyButton")); });
  d.Add("the detail model of the typed kind is drawn into the panel's picture", [&](int) {
    TMBCatDetailInfo* model = detail->CatHandler();
    TMBKilnUIHudGraphic* picture = detail->catTexture.get();
    TMBCatView* view = model ? model->View() : nullptr;
    const auto& texture = detail->Texture();
    // Nothing is recorded until the model, its parts and the panel's texture are all there, so a
    // half-loaded model is not judged.
    if (!model || !view || !view->property || !model->AllPartsArrived() || !picture || !texture) return false;
    if (!view->object().active_in_hierarchy()) return false;
    detailKind = view->property->catId;
    detailTexture = view->mainTexture ? view->mainTexture->name() : "";
    // The picture must be showing the panel's own texture object, the one the camera is compared
    // with below.
    pictureShown = picture->object().active_in_hierarchy() && picture->texture == texture;
    // The model's camera draws into the picture's texture and sees the cat.
    engine::Camera* camera = model->RenderTextureCamera();
    const auto* body = view->object().GetComponent<engine::Renderer>();
    // Both halves are needed: the camera has to target that texture, and the body's renderer has
    // to be within the camera's culling mask, or the picture would show no cat.
    drawn =
        camera && camera->target_texture() == texture && body && body->IsVisibleTo(camera->culling_mask());
    modelBelow = model->transform().position().y < -1000;
    return true;
  });
  d.Add("pressed again, it swaps them back", [&](int) {
    if (!PressButton(Named("DetailInfoToggle"))) return false;
    // The mirror of the first swap, with the tester expected back along with the motion panel.
    toggledBack = !controller->detailInfoUIObj->active_self() && controller->motionTestUIObj->active_self() &&
                  tester->object().active_self();
    return true;
  });
  // Tells how far the detail model got, for example "model made, ready, shown, kind 7", or "model
  // none". An earlier step can time out with `detail` still null, so each link is checked.
  d.onTimeout = [&] {
    TMBCatDetailInfo* model = detail ? detail->CatHandler() : nullptr;
    TMBCatView* view = model ? model->View() : nullptr;
    return std::string("model ") + (model ? "made" : "none") +
           (model && model->AllPartsArrived() ? ", ready" : "") +
           (view && view->object().active_in_hierarchy() ? ", shown" : "") +
           (view && view->property ? ", kind " + std::to_string(view->property->catId) : "");
  };
  const RoadReport report = Run([&](int frame) { return d.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  // Stops the test here if a step did not finish. The expectations below dereference `secondKind`,
  // which is certain to be set only once the steps are done.
  ASSERT_TRUE(d.Done()) << d.failed;
  EXPECT_EQ(motionPlayed, "hobby_tower");
  EXPECT_EQ(applianceId, 3000001);
  // The texture on the test cat is matched by name with the typed kind's table row, which shows
  // that its look changed and not just its id.
  EXPECT_EQ(secondKindTexture, secondKind->resName);
  EXPECT_TRUE(toggledAway);
  EXPECT_TRUE(testerHiddenWithPanel);
  EXPECT_TRUE(toggledBack);
  // The detail panel: the typed kind's model, far below the house, drawn into the panel's picture.
  EXPECT_TRUE(nothingShownUntyped) << "the model waits hidden until a kind is typed";
  EXPECT_EQ(detailKind, secondKind->itemId);
  EXPECT_EQ(detailTexture, secondKind->resName);
  EXPECT_TRUE(pictureShown);
  EXPECT_TRUE(modelBelow);
  EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace tmb::app::testing
