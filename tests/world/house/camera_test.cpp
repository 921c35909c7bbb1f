#include <gtest/gtest.h>

#include <string>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "data/state/world_links.h"
#include "engine/input.h"
#include "tests/world/world_fixture.h"
#include "world/cats/cat_controller.h"
#include "world/furniture/seeds.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"

namespace tmb {
namespace {

using engine::Vector3;
using Modes = TMBControllerCamera::Modes;
using FT = TMBControllerCamera::FocusTypes;

struct Counter : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

class CameraTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    engine::Input::Reset();
    rt_->StepFor(0.02);
  }
  void TearDown() override {
    engine::Input::Reset();
    WorldTest::TearDown();
  }
  // Runs frames until the camera's tween is over.
  void Settle() {
    for (int i = 0; i < 100 && cameraController_->Busy(); ++i) rt_->StepFor(0.02);
  }
};

TEST_F(CameraTest, ClampKeepsTheViewInsideTheRange) {
  // Range x -4.5..4.5, y -3..11; aspect 0.5.
  struct Case {
    Vector3 in;
    float size;
    Vector3 out;
  } cases[] = {
      {{3, 5, 50}, 7.7f, {0, 4.7f, 50}},  // above 7: x held at 0; y limited to [4.7, 3.3] -> lower limit
      {{3, 5, 50}, 4.4f, {2.3f, 5, 50}},  // x limited to [-2.3, 2.3]
      {{-9, -9, 50}, 4.4f, {-2.3f, 1.4f, 50}}, {{1, 9, 50}, 2, {1, 9, 50}}, {{1, 20, 50}, 2, {1, 9, 50}},
  };
  for (const Case& c : cases) {
    Vector3 p = c.in;
    cameraController_->AdjustCameraRange(p, c.size);
    EXPECT_NEAR(p.x, c.out.x, 1e-4) << c.size;
    EXPECT_NEAR(p.y, c.out.y, 1e-4) << c.size;
    EXPECT_EQ(p.z, c.out.z);
  }
}

TEST_F(CameraTest, RangeGrowsWithRoomsAndZoomStaysWithinLimits) {
  cameraController_->_recalculateSceneRange(0);
  EXPECT_FLOAT_EQ(cameraController_->SceneRange().w, 11);
  EXPECT_FLOAT_EQ(cameraController_->OverviewOrthoCameraSize(), 8.5f);
  cameraController_->_recalculateSceneRange(3);
  EXPECT_FLOAT_EQ(cameraController_->SceneRange().w, 23);
  EXPECT_FLOAT_EQ(cameraController_->OverviewSceneRange().w, 25.2f);
  EXPECT_NEAR(cameraController_->OverviewOrthoCameraSize(), 15.1f, 1e-4);
  cameraController_->_recalculateSceneRange(40);
  const float cap = 17.0f * engine::Application::ScreenHeight() / engine::Application::ScreenWidth();
  EXPECT_NEAR(cameraController_->OverviewOrthoCameraSize(), cap, 1e-3);

  cameraController_->_recalculateSceneRange(2);
  cameraController_->Zoom(-50);
  Settle();
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), 4.4f);
  Counter overview;
  router_->evt_OverviewEnter.Register({&overview, &Counter::On});
  cameraController_->Zoom(50);
  Settle();
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), cameraController_->OverviewOrthoCameraSize());
  EXPECT_EQ(overview.n, 1);  // crossing 10 enters the overview
  EXPECT_EQ(cameraController_->Mode(), Modes::OverView);
  EXPECT_EQ(cameraController_->RaycastLayerMask(), 0u);
  router_->evt_OverviewEnter.UnRegister({&overview, &Counter::On});

  cameraController_->ZoomFlagDisable();
  Counter zoom;
  router_->evt_CameraZoomStarted.Register({&zoom, &Counter::On});
  cameraController_->Zoom(-3);
  EXPECT_EQ(zoom.n, 0);
  EXPECT_FALSE(cameraController_->Busy());
  router_->evt_CameraZoomStarted.UnRegister({&zoom, &Counter::On});
}

TEST_F(CameraTest, ADragStartsOnlyPastTheThreshold) {
  cameraController_->_recalculateSceneRange(6);
  camera_->set_orthographic_size(4.4f);
  cameraController_->SetPosition({0, 10, 50});
  Counter started, finished;
  router_->evt_CameraDragStarted.Register({&started, &Counter::On});
  router_->evt_CameraDragFinished.Register({&finished, &Counter::On});
  auto frame = [&] {
    rt_->StepFor(0.02);
    cameraController_->ProcessTouch();
  };
  engine::Input::TouchBegin(0, {100, 100});
  frame();
  const Vector3 start = cameraController_->transform().position();
  engine::Input::TouchMove(0, {100, 101});  // a pixel: below the threshold
  frame();
  EXPECT_EQ(started.n, 0);
  EXPECT_EQ(cameraController_->transform().position(), start);
  engine::Input::TouchMove(0, {100, 160});
  frame();
  engine::Input::TouchMove(0, {100, 220});
  frame();
  EXPECT_EQ(started.n, 1);
  EXPECT_LT(cameraController_->transform().position().y, start.y);  // dragging up moves the view down
  engine::Input::TouchEnd(0);
  frame();
  EXPECT_EQ(finished.n, 1);
  EXPECT_FALSE(cameraController_->IsDragging());
  router_->evt_CameraDragStarted.UnRegister({&started, &Counter::On});
  router_->evt_CameraDragFinished.UnRegister({&finished, &Counter::On});
}

TEST_F(CameraTest, FocusPresetsSaveThePlaceOnceAndRollBack) {
  cameraController_->_recalculateSceneRange(6);
  EXPECT_FLOAT_EQ(cameraController_->Preset(FT::Cat).OrthoCameraSize(), 5.5f);
  EXPECT_EQ(cameraController_->Preset(FT::PigCatSign).Offset(), Vector3(-1.4f, 2.7f, 0));
  engine::SceneObject* target = rt_->CreateObject("Target");
  target->transform().set_position({1, 12, 0});
  const Vector3 home = cameraController_->transform().position();
  const float homeSize = camera_->orthographic_size();
  cameraController_->Focus(&target->transform(), FT::Seed, true);
  Settle();
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), 5.0f);
  EXPECT_NEAR(cameraController_->transform().position().y, 9.0f, 1e-4);  // 12 - 3
  // The same kind again does not move the saved place.
  target->transform().set_position({0, 16, 0});
  cameraController_->Focus(&target->transform(), FT::Seed, true);
  Settle();
  EXPECT_TRUE(cameraController_->RollBack());
  Settle();
  EXPECT_NEAR(cameraController_->transform().position().y, home.y, 1e-4);
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), homeSize);
  EXPECT_FALSE(cameraController_->RollBack());
  EXPECT_EQ(cameraController_->FocusType(), FT::Max);
}

// A component that says what its object is, as the farms, the seeds and the pig cat's control do.
class KindOf : public engine::ComponentOf<KindOf>, public ITMBCameraFocusKind {
 public:
  FT kind = FT::Default;
  FT CameraFocusType() const override { return kind; }
};

// The focus found from an object: a farm before other furniture, furniture before a seed, and the
// pig cat by the object its model sits under, not by its own.
TEST_F(CameraTest, TheFocusFoundFromAnObjectFollowsTheKindItsComponentsSay) {
  struct Case {
    const char* what;
    bool furniture;
    FT own, parent, found;
  } cases[] = {
      {"a plain object", false, FT::Max, FT::Max, FT::Default},
      {"furniture", true, FT::Max, FT::Max, FT::Furniture},
      {"a farm", true, FT::Farm, FT::Max, FT::Farm},
      {"a seed", false, FT::Seed, FT::Max, FT::Seed},
      {"furniture that says seed", true, FT::Seed, FT::Max, FT::Furniture},
      {"the pig cat under its control", false, FT::Max, FT::PigCat, FT::PigCat},
      {"the pig cat's control itself", false, FT::PigCat, FT::Max, FT::Default},
      {"a child of a farm", false, FT::Max, FT::Farm, FT::Default},
  };
  for (const Case& c : cases) {
    engine::SceneObject* parent = rt_->CreateObject("Parent");
    engine::SceneObject* o = rt_->CreateObject("Target", parent);
    if (c.furniture) o->AddComponent<TMBFurnitureBase>();
    if (c.own != FT::Max) o->AddComponent<KindOf>()->kind = c.own;
    if (c.parent != FT::Max) parent->AddComponent<KindOf>()->kind = c.parent;
    EXPECT_EQ(TMBControllerCamera::_findFocusType(*o), c.found) << c.what;
    parent->Destroy();
  }
  rt_->StepFor(0.02);

  // The pig cat's preset: close, the view's middle down and to the left of the model.
  cameraController_->_recalculateSceneRange(6);
  engine::SceneObject* control = rt_->CreateObject("PigCatControl");
  control->AddComponent<KindOf>()->kind = FT::PigCat;
  engine::SceneObject* pig = rt_->CreateObject("PigCat", control);
  pig->transform().set_position({0, 12, 0});
  cameraController_->Focus(&pig->transform(), true);
  Settle();
  EXPECT_EQ(cameraController_->FocusType(), FT::PigCat);
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), 3.5f);
  EXPECT_NEAR(cameraController_->transform().position().y, 15.4f, 1e-4);
}

// A touched seed is looked at closely, except while the rooms are edited.
TEST_F(CameraTest, ATouchedSeedIsFocusedOutsideTheEditModeOnly) {
  // As the house's install answers it.
  auto seeds = TMBControllerCamera::seedObject.Replace(
      [](TMBSeed* seed) -> engine::SceneObject* { return seed ? seed->object_ptr() : nullptr; });
  cameraController_->_recalculateSceneRange(6);
  engine::SceneObject* o = rt_->CreateObject("Seed");
  auto* seed = o->AddComponent<TMBSeed>();
  o->transform().set_position({0, 14, 0});
  TMBGlobalStateMachine* flags = TMBGlobalBinder::instance()->State();
  flags->IsDeploymentMode = true;
  router_->evt_SeedTouched.Fire(seed);
  EXPECT_FALSE(cameraController_->Busy()) << "editing rooms, the camera stays";
  flags->IsDeploymentMode = false;
  router_->evt_SeedTouched.Fire(seed);
  Settle();
  EXPECT_EQ(cameraController_->FocusType(), FT::Seed);
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), 5.0f);
  EXPECT_NEAR(cameraController_->transform().position().y, 11.0f, 1e-4);
}

// A cat of the house (registered, with its view above its feet) for the cat moments.
class CameraCatTest : public CameraTest {
 protected:
  void SetUp() override {
    TMBGameContextBinder::ResetSingletonForTesting();
    CameraTest::SetUp();
    auto* cats = treeLoad_->object().AddComponent<TMBControllerCat>();
    auto record = std::make_shared<TMBCatProperty>();
    record->cuid = 77;
    record->catId = 1;
    TMBGameContextBinder::instance()->catContainer()->AddCatProperty(record);
    cats->CreateCats();
    cat_ = TMBGameContextBinder::instance()->catContainer()->GetCat(77);
    ASSERT_NE(cat_, nullptr);
    cat_->transform().set_position({1, 14, 0});
    cat_->ViewObject()->transform().set_local_position({0, 0.5f, 0});
    cameraController_->_recalculateSceneRange(6);
  }
  void TearDown() override {
    TMBSeamRegistry::Clear("TMBStateWorldLinks.");
    CameraTest::TearDown();
    TMBGameContextBinder::ResetSingletonForTesting();
  }
  int CatLayer() const { return cat_->ViewObject()->layer(); }
  TMBCatAI* cat_ = nullptr;
};

TEST_F(CameraCatTest, CatMomentsFocusTheCatAndIgnoreOneThatIsGone) {
  const float viewY = cat_->ViewObject()->transform().position().y;
  router_->evt_CatSelected.Fire(cat_);
  Settle();
  EXPECT_EQ(cameraController_->FocusType(), FT::Cat);  // found from the view
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), 5.5f);
  EXPECT_NEAR(cameraController_->transform().position().y, viewY - 1.35f, 1e-4);
  ASSERT_TRUE(cameraController_->RollBack());
  Settle();

  // A birth draws the cat with the house and holds the input until it is over.
  router_->evt_CatBornStarted.Fire(cat_);
  EXPECT_FALSE(cameraController_->IsProcessInput());
  EXPECT_EQ(CatLayer(), engine::LayerMask::NameToLayer("Default"));
  EXPECT_EQ(camera_->culling_mask(), engine::LayerMask::GetMask({"Default"}));
  Settle();
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), 1.8f);
  router_->evt_CatBornFinished.Fire(cat_);
  Settle();
  EXPECT_TRUE(cameraController_->IsProcessInput());
  EXPECT_EQ(CatLayer(), engine::LayerMask::NameToLayer("Cat"));
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), 7.7f);

  // The cat by its id from the shortcut; an unknown id and a cat that has gone move nothing.
  router_->evt_UICatShortcut.Fire(77);
  EXPECT_TRUE(cameraController_->Busy());
  Settle();
  EXPECT_EQ(cameraController_->FocusType(), FT::CatShortcut);
  router_->evt_UICatShortcut.Fire(78);
  EXPECT_FALSE(cameraController_->Busy());
  TMBCatAI* gone = cat_;
  gone->object().Destroy();
  rt_->StepFor(0.02);
  router_->evt_CatSelected.Fire(gone);
  router_->evt_CatBornStarted.Fire(gone);
  EXPECT_FALSE(cameraController_->Busy());
  EXPECT_TRUE(cameraController_->IsProcessInput());
}

TEST_F(CameraCatTest, AMiniGameKeepsTheIntroPlaceUntilItsExit) {
  const Vector3 home = cameraController_->transform().position();
  router_->evt_MiniGameEnter.Fire(77);
  Settle();
  EXPECT_EQ(CatLayer(), engine::LayerMask::NameToLayer("Default"));
  EXPECT_FLOAT_EQ(cameraController_->SceneRange().x, -6);
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), 1.9f);
  EXPECT_FALSE(cameraController_->RollBack());  // nothing to return to during the game
  router_->evt_MiniGameStarted.Fire(77, 3);     // no such game
  EXPECT_FALSE(cameraController_->Busy());
  router_->evt_MiniGameExit.Fire(77);
  Settle();
  EXPECT_EQ(CatLayer(), engine::LayerMask::NameToLayer("Cat"));
  EXPECT_FLOAT_EQ(cameraController_->SceneRange().x, -4.5f);
  EXPECT_NEAR(cameraController_->transform().position().y, home.y, 1e-4);
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), 7.7f);

  router_->evt_MiniGameStarted.Fire(77, 2);
  Settle();
  EXPECT_EQ(cameraController_->FocusType(), FT::MiniGameJumpTiming);
  EXPECT_FLOAT_EQ(camera_->orthographic_size(), 2.25f);

  // An exit that names no cat, or another one, still puts back the cat the game took.
  for (const int64_t named : {int64_t{0}, int64_t{78}}) {
    router_->evt_MiniGameEnter.Fire(77);
    Settle();
    ASSERT_EQ(CatLayer(), engine::LayerMask::NameToLayer("Default"));
    router_->evt_MiniGameExit.Fire(named);
    Settle();
    EXPECT_EQ(CatLayer(), engine::LayerMask::NameToLayer("Cat")) << named;
  }
}

// A furniture item standing high in a six-room house, the camera settled below it at size 5.
class CameraFurnitureTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    cameraController_->_recalculateSceneRange(6);
    cameraController_->_tweenCamera({0, 10, 50}, 5, 0);
    Settle();
    home_ = cameraController_->transform().position();
    item_ = MakeItem(1);
  }
  TMBFurnitureBase* MakeItem(int32_t itemId) {
    engine::SceneObject* o = rt_->CreateObject("Furniture");
    auto* f = o->AddComponent<TMBFurnitureBase>();
    f->property = std::make_shared<TMBFurnitureProperty>();
    f->property->id = itemId;
    o->transform().set_position({1, 14.5f, 0});
    return f;
  }
  void SetDeploymentMode(bool on) { binder_->State()->IsDeploymentMode = on; }
  // A one-finger drag across the screen; true when it moved the camera.
  bool TouchDragMovesCamera() {
    const Vector3 before = cameraController_->transform().position();
    auto frame = [&] {
      rt_->StepFor(0.02);
      cameraController_->ProcessTouch();
    };
    engine::Input::TouchBegin(0, {100, 100});
    frame();
    engine::Input::TouchMove(0, {100, 160});
    frame();
    engine::Input::TouchMove(0, {100, 220});
    frame();
    engine::Input::TouchEnd(0);
    frame();
    engine::Input::Reset();
    const bool moved = !(cameraController_->transform().position() == before);
    for (int i = 0; i < 200 && !(cameraController_->transform().position() == home_); ++i) {
      cameraController_->SetPosition(home_);
      rt_->StepFor(0.02);  // let the drag's momentum run out
    }
    return moved;
  }
  Vector3 home_;
  TMBFurnitureBase* item_ = nullptr;
};

using FurnitureFire = void (*)(TMBGlobalEventRouter&, TMBFurnitureBase*);

struct FurnitureReaction {
  const char* name;
  FurnitureFire fire;
  int32_t itemId;
  bool deploymentMode;
  bool moves;
  Vector3 to;   // when it moves
  float size;   // when it moves
  bool zoomed;  // saves a place to roll back to, as a zooming focus does
};

void FireSelected(TMBGlobalEventRouter& r, TMBFurnitureBase* f) {
  r.evt_FurnitureSelected.Fire(f);
}
void FireTryingToBuy(TMBGlobalEventRouter& r, TMBFurnitureBase* f) {
  r.evt_TryingToBuyFurnitureCreated.Fire(f);
}
void FirePurchaseDeployment(TMBGlobalEventRouter& r, TMBFurnitureBase* f) {
  r.evt_PurchaseDeploymentStarted.Fire(f);
}
void FireSpawnedFromStore(TMBGlobalEventRouter& r, TMBFurnitureBase* f) {
  r.evt_FurnitureSpawnedCompleted.Fire(f, TMBDeployment_State::PurchaseFromStore);
}
void FireSpawnedByLongTouch(TMBGlobalEventRouter& r, TMBFurnitureBase* f) {
  r.evt_FurnitureSpawnedCompleted.Fire(f, TMBDeployment_State::LongTouch);
}
void FireDragged(TMBGlobalEventRouter& r, TMBFurnitureBase* f) {
  r.evt_FurnitureDragged.Fire(f);
}

// The item stands at (1, 14.5); the furniture preset adds 1 to y and is 7.7 wide (x held at 0).
const FurnitureReaction kFurnitureReactions[] = {
    {"selected", FireSelected, 1, false, true, {0, 15.5f, 50}, 7.7f, true},
    {"selected while placing", FireSelected, 1, true, true, {1, 15.5f, 50}, 5, false},
    {"selected, unfocused item", FireSelected, 10000002, false, false, {}, 0, false},
    {"trying to buy", FireTryingToBuy, 1, false, true, {1, 15.5f, 50}, 5, false},
    {"purchase deployment", FirePurchaseDeployment, 1, true, true, {1, 15.5f, 50}, 5, false},
    {"spawned from the store", FireSpawnedFromStore, 1, false, true, {1, 15.5f, 50}, 5, false},
    {"spawned by a long touch", FireSpawnedByLongTouch, 1, false, false, {}, 0, false},
    // Near the top edge of the view: the camera follows to the item itself at its size.
    {"dragged to the edge", FireDragged, 1, false, true, {1, 14.5f, 50}, 5, false},
};

TEST_F(CameraFurnitureTest, FurnitureMomentsMoveTheCameraToLiveFurniture) {
  for (const FurnitureReaction& c : kFurnitureReactions) {
    SCOPED_TRACE(c.name);
    TMBFurnitureBase* f = MakeItem(c.itemId);
    SetDeploymentMode(c.deploymentMode);
    c.fire(*router_, f);
    EXPECT_EQ(cameraController_->Busy(), c.moves);
    Settle();
    if (c.moves) {
      const Vector3 p = cameraController_->transform().position();
      EXPECT_NEAR(p.x, c.to.x, 1e-4);
      EXPECT_NEAR(p.y, c.to.y, 1e-4);
      EXPECT_FLOAT_EQ(p.z, c.to.z);
      EXPECT_FLOAT_EQ(camera_->orthographic_size(), c.size);
      EXPECT_EQ(cameraController_->ZoomRollbackRequired(), c.zoomed);
      EXPECT_EQ(cameraController_->FocusType(), c.zoomed ? FT::Furniture : FT::Max);
    } else {
      EXPECT_EQ(cameraController_->transform().position(), home_);
      EXPECT_FLOAT_EQ(camera_->orthographic_size(), 5);
    }
    // Back home at size 5 for the next case.
    cameraController_->RollBack();
    cameraController_->_tweenCamera(home_, 5, 0);
    Settle();
    router_->evt_FurnitureDragEnded.Fire(f);
    SetDeploymentMode(false);
    f->object().Destroy();
    rt_->StepFor(0.02);
  }
}

TEST_F(CameraFurnitureTest, FurnitureThatIsGoneOrMissingMovesNothing) {
  TMBFurnitureBase* gone = MakeItem(1);
  gone->object().Destroy();
  rt_->StepFor(0.02);
  ASSERT_FALSE(TMBFurnitureBase::IsLive(gone));
  ASSERT_TRUE(TMBFurnitureBase::IsLive(item_));
  for (TMBFurnitureBase* f : {gone, static_cast<TMBFurnitureBase*>(nullptr)}) {
    for (const FurnitureReaction& c : kFurnitureReactions) {
      SCOPED_TRACE(std::string(c.name) + (f ? " (destroyed)" : " (null)"));
      SetDeploymentMode(c.deploymentMode);
      c.fire(*router_, f);
      EXPECT_FALSE(cameraController_->Busy());
      EXPECT_EQ(cameraController_->transform().position(), home_);
      EXPECT_FALSE(cameraController_->ZoomRollbackRequired());
      SetDeploymentMode(false);
    }
  }
  // Not even the drag flag: touch drags still move the camera.
  router_->evt_FurnitureDragged.Fire(gone);
  router_->evt_FurnitureDragged.Fire(nullptr);
  EXPECT_TRUE(TouchDragMovesCamera());
}

TEST_F(CameraFurnitureTest, DraggingFurnitureHoldsTheCameraUntilTheDragEnds) {
  // In the middle of the view: the camera neither follows nor takes touches.
  item_->transform().set_position({0, 10, 0});
  router_->evt_FurnitureDragged.Fire(item_);
  EXPECT_FALSE(cameraController_->Busy());
  EXPECT_FALSE(TouchDragMovesCamera());
  // The end frees the camera even when the item went during the drag.
  item_->object().Destroy();
  rt_->StepFor(0.02);
  router_->evt_FurnitureDragEnded.Fire(item_);
  EXPECT_TRUE(TouchDragMovesCamera());
}

}  // namespace
}  // namespace tmb
