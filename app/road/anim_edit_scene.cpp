/*
 * Registers a builder for a scene that is put together wholly in code: a camera, a test cat and
 * three panels hung under that camera. The small helpers make a panel, button or input and enter
 * it in its panel's lists, and the builder wires the results together. Typed text reaches the test
 * components through the input pointers they are given, while clicks reach them and the controller
 * through weak references. Objects are made parent first, because each part copies its parent's
 * layer as it is created.
 */
#include "app/road/anim_edit_scene.h"

#include <string>

#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/meta_data_binder.h"
#include "engine/camera.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "ui/debug/anim_test_screens.h"
#include "ui/hud/navigation.h"
#include "world/base/cat_view.h"
#include "world/cats/cat_motion_tester.h"
#include "world/house/factory.h"

namespace tmb::app {

namespace {

constexpr const char* kMotionTestCatTemplate = "Prefabs/Cat/Cat/MotionTestCat";

// The layer is copied once, here: a later change of the parent's layer does not reach parts
// already made.
engine::SceneObject* AnimEditPart(engine::SceneObject* parent, const std::string& name, engine::Vector3 at) {
  engine::SceneObject* o = engine::SceneObject::Create(name, parent);
  o->transform().set_local_position(at);
  o->set_layer(parent->layer());
  return o;
}

// A panel drawn over the scene's own camera, its parts laid out in pixels of a 960-high screen.
TMBKilnUINavigation* AnimEditPanel(engine::SceneObject* root, const std::string& name, engine::Camera* camera,
                                   engine::Vector3 at) {
  engine::SceneObject* o = AnimEditPart(root, name, at);
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  nav->standaloneCamera = camera;
  // Equal limits leave the height no range, so positions such as y 420 or -420 mean the same on a
  // screen of any size.
  nav->minimumViewportHeight = nav->maximumViewportHeight = 960;
  return nav;
}

// The caption and the hit area share one size, 200 by 50, so the place that answers a click
// matches the text box. The caption goes into the panel's graphics and the click into its hit
// controls.
TMBKilnUIHudGraphic* AnimEditButton(TMBKilnUINavigation* nav, const std::string& name, engine::Vector3 at,
                                    const std::string& caption, std::function<void()> click) {
  engine::SceneObject* b = AnimEditPart(&nav->object(), name, at);
  auto* label = TMBKilnUIHudGraphic::AddText(b, "Caption", 0, 0, 200, 50, 24, caption, 31);
  label->object().set_layer(b->layer());
  nav->graphics.push_back(label);
  nav->AddHitControl(b, 200, 50, std::move(click));
  return label;
}

// Enters the field in the panel's inputs and returns it, so that the caller can give it to the
// component that reads it.
TMBKilnUIProjectedInput* AnimEditInput(TMBKilnUINavigation* nav, const std::string& name,
                                       engine::Vector3 at) {
  engine::SceneObject* o = AnimEditPart(&nav->object(), name, at);
  auto* input = o->AddComponent<TMBKilnUIProjectedInput>();
  input->size = {300, 50};
  nav->inputs.push_back(input);
  return input;
}

bool BuildAnimEditScene(engine::Runtime& rt) {
  engine::SceneObject* camObject = rt.CreateObject("Main Camera");
  camObject->set_tag("MainCamera");
  camObject->transform().set_position({0, 1, 10});
  camObject->transform().set_rotation(engine::Quaternion::LookRotation({0, 0, -1}, {0, 1, 0}));
  auto* camera = camObject->AddComponent<engine::Camera>();
  camera->set_orthographic(true);
  camera->set_orthographic_size(3);

  // The test cat, dressed as the first kind of the cat table until another is typed.
  engine::SceneObject* cat = engine::ObjectTemplate::Instantiate(kMotionTestCatTemplate, nullptr, false);
  // A cat that could not be made leaves the tester null, and the scene is still built with its
  // panels.
  TMBCatMotonTester* tester = cat ? cat->GetComponent<TMBCatMotonTester>() : nullptr;
  if (TMBCatView* view = cat ? cat->GetComponentInChildren<TMBCatView>(true) : nullptr) {
    const auto kinds = TMBMetaDataBinder::instance().itemMetaData().GetCollection(ITEM_TYPE_CAT);
    // An empty cat table gives id 0, since there is no first row to read.
    view->property = TMBGlobalFactory::CreateCatPropertyByCatId(kinds.empty() ? 0 : kinds.front()->itemId);
  }

  // The panels float in front of the camera, on its own interface layer.
  engine::SceneObject* root = AnimEditPart(camObject, "AnimEditUI", {0, 0, 1});
  // Set before any panel is made: the root has just taken the camera object's layer, and the
  // panels would copy that instead.
  root->set_layer(engine::LayerMask::kUI);
  engine::SceneObject* controllerObject = rt.CreateObject("Controller");
  auto* controller = controllerObject->AddComponent<TMBControllerAnimEditUI>();
  // The click handlers outlive this function, so they hold a reference that is looked up at each
  // click and do nothing once the controller is gone.
  engine::ObjectRef<TMBControllerAnimEditUI> ref(controller);

  TMBKilnUINavigation* menu = AnimEditPanel(root, "AnimEditMenu", camera, {0, 0, 0});
  AnimEditButton(menu, "MotionTestToggle", {-120, 420, 0}, "Motion", [ref] {
    if (TMBControllerAnimEditUI* c = ref.get()) c->OnToggleMotionTestUI();
  });
  AnimEditButton(menu, "DetailInfoToggle", {120, 420, 0}, "Detail", [ref] {
    if (TMBControllerAnimEditUI* c = ref.get()) c->OnToggleDetailInfoTestUI();
  });

  TMBKilnUINavigation* motionPanel = AnimEditPanel(root, "MotionTestUI", camera, {0, 0, 0});
  auto* motionTest = motionPanel->object().AddComponent<TMBUIMotionTest>();
  motionTest->tester = tester;
  motionTest->motionNameInput = AnimEditInput(motionPanel, "MotionNameInput", {0, -300, 0});
  motionTest->catIdInput = AnimEditInput(motionPanel, "CatIdInput", {0, -360, 0});
  engine::ObjectRef<TMBUIMotionTest> motionRef(motionTest);
  AnimEditButton(motionPanel, "ApplyButton", {0, -420, 0}, "Apply", [motionRef] {
    if (TMBUIMotionTest* m = motionRef.get()) m->OnApply();
  });

  // The detail panel wakes when first shown, and makes its model then.
  TMBKilnUINavigation* detailPanel = AnimEditPanel(root, "DetailInfoUI", camera, {0, 0, 0});
  // Switched off before the component is added; otherwise it would wake at once, with its picture
  // and input still unset.
  detailPanel->object().SetActive(false);
  auto* detailTest = detailPanel->object().AddComponent<TMBUIDetailInfoTest>();
  auto* picture =
      TMBKilnUIHudGraphic::AddSprite(&detailPanel->object(), "CatTexture", 0, 100, 512, 256, "", "", 30);
  picture->graphicType = TMBKilnUIHudGraphic::GraphicType::Texture;
  picture->object().set_layer(engine::LayerMask::kUI);
  // The picture starts hidden on its own account, so showing the panel does not by itself show it.
  picture->object().SetActive(false);
  detailPanel->graphics.push_back(picture);
  detailTest->catTexture = picture;
  detailTest->catIdInput = AnimEditInput(detailPanel, "CatIdInput", {0, -360, 0});
  engine::ObjectRef<TMBUIDetailInfoTest> detailRef(detailTest);
  AnimEditButton(detailPanel, "ApplyButton", {0, -420, 0}, "Apply", [detailRef] {
    if (TMBUIDetailInfoTest* d = detailRef.get()) d->OnApply();
  });

  // The controller is given the panels' whole objects, not their test components, once both are
  // fully wired.
  controller->motionTestUIObj = &motionPanel->object();
  controller->detailInfoUIObj = &detailPanel->object();
  return true;
}

}  // namespace

void RegisterAnimEditScene(engine::Runtime& rt) {
  rt.scenes().RegisterScene(kAnimEditScene, BuildAnimEditScene);
}

}  // namespace tmb::app
