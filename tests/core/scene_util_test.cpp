/*
 * Checks the static helpers of TMBGlobalUtil and UtilityExtension against small scenes and value
 * tables built in code. The scene tests share a fixture that owns a runtime: they create objects,
 * call a helper and read transforms, components or child lists back, running frames where the
 * helper works over time. The plain tests need no runtime, but some touch state that outlives a
 * test: the engine's random generator, the seams of TMBGlobalUtil and the application's screen
 * size. The camera control and screen size tests therefore restore or reset what they changed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/global_util.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/media/animation.h"
#include "engine/media/particles.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "tests/paths.h"

namespace tmb {
namespace {

using engine::SceneObject;
using engine::Vector3;

// Routines are started on a component, so the movement test needs one; it has no behaviour of its
// own and only hosts StartRoutine.
struct SceneUtilHost : engine::ComponentOf<SceneUtilHost> {};

class SceneUtilTest : public ::testing::Test {
 protected:
  // Google Test builds a new fixture for each test, so objects and settings such as a time scale
  // of 0 do not reach the next one.
  engine::Runtime rt;
};

TEST_F(SceneUtilTest, NullChecksCountADestroyedObjectAsAbsent) {
  SceneObject* o = rt.CreateObject("Gone");
  engine::ObjectRef<SceneObject> ref = o;
  EXPECT_FALSE(TMBGlobalUtil::IsNull(ref));
  EXPECT_FALSE(TMBGlobalUtil::IsNull(o));
  o->DestroyImmediate();
  // Only the reference can tell: the plain pointer now dangles and must not be asked.
  EXPECT_TRUE(TMBGlobalUtil::IsNull(ref));
  EXPECT_TRUE(TMBGlobalUtil::IsNull(static_cast<SceneObject*>(nullptr)));
  // A plain object only removed from a list is still there.
  std::vector<std::shared_ptr<std::string>> list{std::make_shared<std::string>("x")};
  // A second owner: clearing the list drops the count from 2 to 1, so the string lives on.
  std::shared_ptr<std::string> kept = list.front();
  list.clear();
  EXPECT_FALSE(TMBGlobalUtil::IsNull(kept));
  EXPECT_TRUE(TMBGlobalUtil::IsNotNull(kept));
  EXPECT_TRUE(TMBGlobalUtil::IsNull(static_cast<const std::string*>(nullptr)));
}

TEST_F(SceneUtilTest, AttachToParentKeepsLocalPlacementAndTheScaleOnlyWhenAsked) {
  for (bool adjust : {false, true}) {
    SCOPED_TRACE(adjust);
    SceneObject* parent = rt.CreateObject("Parent");
    parent->transform().set_position(Vector3{10, 0, 0});
    parent->transform().set_local_scale(Vector3{2, 2, 2});
    SceneObject* child = rt.CreateObject("Child");
    child->transform().set_local_position(Vector3{5, 0, 0});
    child->transform().set_local_scale(Vector3{3, 3, 3});
    TMBGlobalUtil::AttachToParent(child, &parent->transform(), adjust);
    EXPECT_EQ(child->parent(), parent);
    // Keeping the world position would have given (5 - 10) / 2 = -2.5 here, so 5 shows that the
    // local position is what survives.
    EXPECT_FLOAT_EQ(child->transform().local_position().x, 5);
    // Without the adjustment the scale is what re-parenting made of it.
    EXPECT_FLOAT_EQ(child->transform().local_scale().x, adjust ? 3.0f : 1.5f);
  }
}

TEST_F(SceneUtilTest, ObjectPathsLayersAndRenderers) {
  SceneObject* root = rt.CreateObject("Root");
  SceneObject* panel = rt.CreateObject("Panel", root);
  SceneObject* button = rt.CreateObject("Button", panel);
  EXPECT_EQ(TMBGlobalUtil::GetObjectPath(button), "/Root/Panel/Button");
  EXPECT_EQ(TMBGlobalUtil::GetObjectPath(root), "/Root");
  // The button is two levels below the root, so its layer shows that the walk goes deeper than
  // direct children.
  TMBGlobalUtil::SetLayerRecursively(root, 5);
  EXPECT_EQ(button->layer(), 5);
  EXPECT_EQ(panel->layer(), 5);
  EXPECT_EQ(TMBGlobalUtil::GetBundleNameFromPath("UI/sprites/Common"), "UI_sprites_Common");
}

TEST_F(SceneUtilTest, CheckIsMeWithChildrenLooksAtActiveCollidersOnly) {
  SceneObject* me = rt.CreateObject("Me");
  SceneObject* withCollider = rt.CreateObject("Hit", me);
  withCollider->AddComponent<engine::BoxCollider>();
  SceneObject* plain = rt.CreateObject("Plain", me);
  SceneObject* off = rt.CreateObject("Off", me);
  off->AddComponent<engine::BoxCollider>()->set_enabled(false);
  SceneObject* stranger = rt.CreateObject("Stranger");
  stranger->AddComponent<engine::BoxCollider>();

  // An object matches itself even without a collider. A child matches only when children are asked
  // for and it has an enabled collider, and a collider outside the tree does not count.
  EXPECT_TRUE(TMBGlobalUtil::CheckIsMe(me, me, false));
  EXPECT_FALSE(TMBGlobalUtil::CheckIsMe(me, withCollider, false));
  EXPECT_TRUE(TMBGlobalUtil::CheckIsMe(me, withCollider, true));
  EXPECT_FALSE(TMBGlobalUtil::CheckIsMe(me, plain, true));  // a child without a collider
  EXPECT_FALSE(TMBGlobalUtil::CheckIsMe(me, off, true));
  EXPECT_FALSE(TMBGlobalUtil::CheckIsMe(me, stranger, true));
}

TEST_F(SceneUtilTest, InputPointHitsTheColliderOrOneOfItsChildren) {
  SceneObject* camObject = rt.CreateObject("Main Camera");
  camObject->set_tag("MainCamera");
  auto* camera = camObject->AddComponent<engine::Camera>();
  camera->set_orthographic(true);
  camera->set_orthographic_size(5);
  camObject->transform().set_position(Vector3{0, 0, -10});
  SceneObject* parent = rt.CreateObject("Parent");
  auto* parentBox = parent->AddComponent<engine::BoxCollider>();
  parentBox->set_center(Vector3{100, 0, 0});  // out of the way
  SceneObject* child = rt.CreateObject("Child", parent);
  child->AddComponent<engine::BoxCollider>();
  rt.StepFor(0.02);
  // The middle of the view looks from z -10 straight through the origin, where the child's box
  // lies. The parent's own box is centred at x 100, so a hit can come only from the child.
  const Vector3 centre = camera->ViewportToScreenPoint(Vector3{0.5f, 0.5f, 0});
  EXPECT_FALSE(TMBGlobalUtil::DoesInputPointHitCollider(camera, centre, parentBox, false));
  EXPECT_TRUE(TMBGlobalUtil::DoesInputPointHitCollider(camera, centre, parentBox, true));
  // An orthographic size of 5 is half the height of the view, so this point lies at y = (0.01 -
  // 0.5) * 10 = -4.9, clear of the child's box. Asking for children must not turn a miss into a
  // hit.
  const Vector3 corner = camera->ViewportToScreenPoint(Vector3{0.01f, 0.01f, 0});
  EXPECT_FALSE(TMBGlobalUtil::DoesInputPointHitCollider(camera, corner, parentBox, true));
}

TEST_F(SceneUtilTest, PlayEffectGroupActivatesAndRestartsInactiveSystemsToo) {
  SceneObject* group = rt.CreateObject("Group");
  SceneObject* inner = rt.CreateObject("Inner", group);
  auto* ps = inner->AddComponent<engine::ParticleSystem>();
  // Both levels are switched off, so a search that skips inactive objects would never find the
  // particle system.
  inner->SetActive(false);
  group->SetActive(false);
  TMBGlobalUtil::PlayEffectGroup(group, true);
  EXPECT_TRUE(group->active_self());
  EXPECT_TRUE(ps->is_playing());
}

TEST_F(SceneUtilTest, MoveLocalPositionEasesOnUnscaledTime) {
  SceneObject* host = rt.CreateObject("SceneUtilHost");
  auto* h = host->AddComponent<SceneUtilHost>();
  SceneObject* moved = rt.CreateObject("Moved");
  rt.StepFor(0.1);

  // Duration 0: at the end on the first moving step.
  h->StartRoutine(TMBGlobalUtil::MoveLocalPosition(moved, Vector3{}, Vector3{4, 0, 0}, 0, 0));
  // Read before any frame runs: StartRoutine carries the routine on at once, and with neither
  // delay nor duration that is enough to reach the end.
  EXPECT_FLOAT_EQ(moved->transform().local_position().x, 4);

  // A delay of 2 seconds counts while the game's time scale is 0.
  rt.time().set_time_scale(0);
  auto handle = h->StartRoutine(TMBGlobalUtil::MoveLocalPosition(moved, Vector3{}, Vector3{0, 10, 0}, 2, 1));
  // 19 frames of 0.1 s make 1.9 s, just short of the delay, so the object still stands at the
  // start.
  rt.RunFrames(19, 0.1);
  EXPECT_FLOAT_EQ(moved->transform().local_position().y, 0);
  rt.RunFrames(6, 0.1);  // 0.5 s into the move: half way
  // The tolerance accepts 4.4 to 5.6, since the frame on which the move begins shifts the exact
  // half-way point.
  EXPECT_NEAR(moved->transform().local_position().y, 5, 0.6);
  // The total is now 3.5 s, past the end at 2 + 1 = 3 s, so the target is met exactly and the
  // routine is over.
  rt.RunFrames(10, 0.1);
  EXPECT_FLOAT_EQ(moved->transform().local_position().y, 10);
  EXPECT_FALSE(handle.IsRunning());

  // Ends quietly when the target goes while it waits.
  auto gone = h->StartRoutine(TMBGlobalUtil::MoveLocalPosition(moved, Vector3{}, Vector3{1, 1, 1}, 1, 1));
  // Destroyed before the 1-second delay is over. The 3 s that follow outlast delay and move
  // together, so a routine that failed to notice would have tried to move a dead object.
  moved->DestroyImmediate();
  rt.RunFrames(30, 0.1);
  EXPECT_FALSE(gone.IsRunning());
}

TEST_F(SceneUtilTest, CountAnimationAndSignEffects) {
  // The clip and the effects are looked up under this root, so it has to be set before the first
  // helper plays anything.
  engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources");
  SceneObject* label = rt.CreateObject("Count");
  TMBGlobalUtil::PlayCountAnimation(label);
  auto* anim = label->GetComponent<engine::Animation>();
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(anim->GetClip("Count"), nullptr);
  EXPECT_TRUE(anim->is_playing());
  EXPECT_EQ(anim->wrap_mode(), engine::WrapMode::kOnce);

  SceneObject* parent = rt.CreateObject("Panel");
  SceneObject* coin = rt.CreateObject("Coin", parent);
  coin->transform().set_local_position(Vector3{1, 2, 0});
  // Only the minus effect is handed on for the overlay, for its two seconds.
  std::vector<std::pair<SceneObject*, float>> projected;
  // Takes the place of the real hand-over and records what it is given. It must stay in scope
  // while the effects are played.
  decltype(TMBGlobalUtil::projectHudEffect)::Override project(
      TMBGlobalUtil::projectHudEffect, [&](SceneObject* go, SceneObject* fx, float lifetime) {
        EXPECT_EQ(go, coin);
        projected.emplace_back(fx, lifetime);
      });
  TMBGlobalUtil::PlayPlusEffect(coin, Vector3{0, 0.5f, 0});
  TMBGlobalUtil::PlayMinusEffect(coin, Vector3{0, -0.5f, 0});
  // Children keep the order of the calls: coin 0, plus 1, minus 2. The indices below rely on it.
  ASSERT_EQ(parent->child_count(), 3);  // both effects beside the coin
  ASSERT_EQ(projected.size(), 1u);
  EXPECT_EQ(projected[0].first, parent->GetChild(2));
  EXPECT_FLOAT_EQ(projected[0].second, 2.0f);
  SceneObject* plus = parent->GetChild(1);
  // The offset is added to the coin's own local position: 2 + 0.5 = 2.5.
  EXPECT_FLOAT_EQ(plus->transform().local_position().y, 2.5f);
  EXPECT_FALSE(plus->GetComponent<engine::ParticleSystem>()->loop());
  rt.RunFrames(25, 0.1);  // gone after 2 seconds
  EXPECT_EQ(parent->child_count(), 1);
}

TEST(GlobalUtil, ShuffleOfOneElementDrawsNothingAndLongerOnesArePermutations) {
  // A copy of the shared generator. If the one-element shuffle had drawn a number, the next number
  // of the original would no longer equal the next one of the copy.
  engine::Random before = engine::Random::Engine();
  std::vector<int> one{7};
  TMBGlobalUtil::Shuffle(one);
  EXPECT_EQ(one, std::vector<int>{7});
  EXPECT_EQ(engine::Random::Engine().NextU64(), before.NextU64());

  std::vector<int> many{1, 2, 3, 4, 5, 6, 7, 8};
  TMBGlobalUtil::Shuffle(many);
  // Sorting a copy shows that no element was lost or doubled. The shuffled order is not checked,
  // because the original order is a valid result too.
  std::vector<int> sorted = many;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(GlobalUtil, SequenceHelpers) {
  const std::vector<int> empty, numbers{1, 2, 3};
  EXPECT_EQ(UtilityExtension::ToDelimitedString(empty, ", ", "[", "]"), "[]");
  EXPECT_EQ(UtilityExtension::ToDelimitedString(numbers, ", ", "[", "]"), "[1, 2, 3]");
  const std::vector<int> x{1}, y{2, 3};
  EXPECT_EQ(UtilityExtension::Concat(&x, &y), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(x, std::vector<int>{1});

  // Returns the text of the exception, which is the bare name of the null parameter. A call that
  // throws nothing gives an empty string and so fails the comparison.
  auto missing = [](auto call) -> std::string {
    try {
      call();
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
    return "";
  };
  const std::string d = ",", b = "[", e = "]";
  // The element type is spelled out because a bare nullptr gives the compiler nothing to deduce it
  // from.
  EXPECT_EQ(missing([&] { UtilityExtension::Concat<int>(nullptr, &y); }), "x");
  EXPECT_EQ(missing([&] { UtilityExtension::Concat<int>(&x, nullptr); }), "y");
  EXPECT_EQ(missing([&] { UtilityExtension::ToDelimitedString<std::vector<int>>(nullptr, &d, &b, &e); }),
            "source");
  EXPECT_EQ(missing([&] { UtilityExtension::ToDelimitedString(&numbers, nullptr, &b, &e); }), "delimiter");
  // Both begin and end are null here, and the answer shows that begin is checked first.
  EXPECT_EQ(missing([&] { UtilityExtension::ToDelimitedString(&numbers, &d, nullptr, nullptr); }), "begin");
  EXPECT_EQ(missing([&] { UtilityExtension::ToDelimitedString(&numbers, &d, &b, nullptr); }), "end");
}

TEST(GlobalUtil, StatBandsAndMoneyAmounts) {
  struct Band {
    int32_t value;
    int hunger, closeness;
  } bands[] = {{-1, 0, 0},   {0, 1, 1},    {1500, 1, 1}, {1501, 2, 1},  {3000, 2, 1},
               {3001, 3, 1}, {5000, 3, 1}, {5001, 3, 2}, {10000, 3, 2}, {10001, 3, 3}};
  // The values sit on both sides of each edge. Hunger is 1 up to 1500, 2 up to 3000, then 3;
  // closeness is 1 up to 5000, 2 up to 10000, then 3. A negative value gives 0 for both.
  for (const Band& c : bands) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TMBGlobalUtil::GetHungerStat(c.value), c.hunger);
    EXPECT_EQ(TMBGlobalUtil::GetClosenessStat(c.value), c.closeness);
  }
  // Level 5 adds half, and exact halves go to the even neighbour: 15 gives 22.5 and so 22, 5 gives
  // 7.5 and so 8, 3 gives 4.5 and so 4. Plain rounding up would break the first and last.
  struct Amount {
    int32_t amount, level, expected;
  } amounts[] = {{15, 5, 22}, {10, 5, 15}, {100, 0, 100}, {5, 5, 8}, {3, 5, 4}};
  for (const Amount& c : amounts) {
    SCOPED_TRACE(c.amount * 100 + c.level);
    EXPECT_EQ(TMBGlobalUtil::CalculateMoneyAmount(c.amount, c.level), c.expected);
  }
}

TEST(GlobalUtil, CameraHelpersGoThroughTheWorldCameraAndDoNothingWithout) {
  // The snapshot puts the earlier fills back at the end. That also removes the fill below, which
  // refers to a local vector and must not outlive the test.
  TMBSeamSnapshot kept("TMBGlobalUtil.");
  TMBSeamRegistry::Clear("TMBGlobalUtil.");
  TMBGlobalUtil::EnableCameraControl();  // nothing installed: nothing happens
  std::vector<bool> calls;
  TMBGlobalUtil::setCameraControl.Fill([&](bool on) { calls.push_back(on); });
  TMBGlobalUtil::DisableCameraControl();
  TMBGlobalUtil::EnableCameraControl();
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

TEST(GlobalUtil, ProfileNamesAreCutByTextUnits) {
  EXPECT_EQ(TMBGlobalUtil::GetKakaoDisplayNickName("나비야"), "나비야");
  // Three syllables are kept and a fourth is cut. Those three already take 9 bytes in UTF-8, so
  // the length is not counted in bytes.
  EXPECT_EQ(TMBGlobalUtil::GetKakaoDisplayNickName("나비야옹"), "나비야..");
  EXPECT_EQ(TMBGlobalUtil::ShortenName("0123456789", 10), "0123456789");
  // The dots come on top of the limit: 11 characters are cut to 10, and the result is 12 long.
  EXPECT_EQ(TMBGlobalUtil::ShortenName("0123456789A", 10), "0123456789..");
}

TEST(GlobalUtil, SystemSenders) {
  // A gift between users belongs to the other sender, so the two checks must disagree on this id.
  EXPECT_FALSE(TMBGlobalUtil::IsPopokiKakaoId("U2U_GIFT"));
  EXPECT_TRUE(TMBGlobalUtil::IsMailManKakaoId("U2U_GIFT"));
  EXPECT_FALSE(TMBGlobalUtil::IsPopokiKakaoId("CAT_REWARD"));
  for (const char* id :
       {"ADMIN", "COUPON", "EVENT", "MAINTENANCE", "INVITE_FRIEND", "NOTICE", "LUCKYBOX_OVER_INVEN"})
    EXPECT_TRUE(TMBGlobalUtil::IsPopokiKakaoId(id)) << id;
  // The lower-case spelling is not accepted as the id.
  EXPECT_FALSE(TMBGlobalUtil::IsAdminKakaoId("admin"));
}

}  // namespace
}  // namespace tmb

namespace tmb {
namespace {

TEST(InterfaceScreenSize, TheReferenceAlwaysFitsAndTheLongerSideExtendsIt) {
  struct Case {
    int width, height;
    float x, y;
  } cases[] = {
      {640, 960, 640, 960},           // the reference itself
      {1280, 1920, 640, 960},         // the same shape, larger
      {1080, 1920, 640, 1137.7778f},  // taller
      {1536, 2048, 720, 960},         // wider
      {1920, 1080, 1706.6666f, 960},  // lying down
  };
  // The screen is divided by the smaller of width / 640 and height / 960. For 1080 x 1920 that is
  // min(1.6875, 2), giving 640 x 1137.78; for 1920 x 1080 it is min(3, 1.125), giving 1706.67 x
  // 960.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    engine::Application::SetScreenSize(c.width, c.height);
    const engine::Vector2 s = TMBGlobalUtil::UIScreenSize(nullptr);
    EXPECT_NEAR(s.x, c.x, 0.01f);
    EXPECT_NEAR(s.y, c.y, 0.01f);
  }
  // The screen size belongs to the whole application, so the last case would otherwise carry over
  // into later tests.
  engine::Application::Reset();
}

}  // namespace
}  // namespace tmb
