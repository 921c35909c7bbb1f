/*
 * Runs the world's helper components in a live runtime and checks what they do to scene objects:
 * dark plane highlights, the object pool, building slots, sky, clouds, layers and the bundle
 * attachers. A test builds objects, sets fields, lets time pass with Frame where a result needs
 * it, and reads the state back. Settings that a component reads on waking have to be in place
 * first, so such objects are made inactive and switched on afterwards. The attacher tests replace
 * the shared asset loader with one that keeps the callbacks, which lets a test choose when and in
 * what order assets arrive. The last tests build components by type name, from a template or from
 * JSON fields.
 */
#include "world/base/utility_objects.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "engine/media/animation.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "tests/world/world_fixture.h"
#include "world/base/touch.h"

namespace tmb {
namespace {

using engine::Vector3;

// Counts the fires of a router event. It lives on the test's stack, so a test has to unregister it
// before returning or the router would keep a handler to a dead object.
struct UtilityCounter : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

class UtilityTest : public testing::WorldTest {
 protected:
  // The default suits tests that need a frame to pass and no more; those that measure a distance
  // give their own time, since movement scales with it.
  void Frame(double dt = 0.02) { rt_->StepFor(dt); }
  static void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
  }
};

// An empty component type, there so that the pool can be asked for something by type.
class Marker : public engine::ComponentOf<Marker> {};

TEST_F(UtilityTest, HighlightLiftsOnceAndSettlesBack) {
  auto* plane = rt_->CreateObject("DarkPlane")->AddComponent<TMBDarkPlane>();
  EXPECT_EQ(TMBDarkPlane::Instance(), plane);
  engine::SceneObject* cat = rt_->CreateObject("Cat");
  cat->transform().set_local_position({1, 2, 3});
  plane->Highlight(cat, true);
  // The second call must add neither a count nor a second component. A repeated lift would put the
  // cat at 3 + 34 + 34 = 71 instead of 37.
  plane->Highlight(cat, true);
  EXPECT_EQ(plane->HighlightCount(), 1u);
  EXPECT_EQ(cat->GetComponents<TMBDarkPlaneHighlight>().size(), 1u);
  ExpectNear(cat->transform().local_position(), {1, 2, 37});
  // Only the masked axis is held; the others move freely.
  cat->transform().set_local_position({5, 6, 0});
  // The frame puts z back from 0 to the lifted 37 and leaves x and y at the values just written.
  Frame();
  ExpectNear(cat->transform().local_position(), {5, 6, 37});
  // Dropping takes effect over the next frame: z returns to 3, the height from before the
  // highlight, not to the 0 written in between, while x and y keep the 5 and 6 set meanwhile.
  plane->Highlight(cat, false);
  Frame();
  EXPECT_EQ(plane->HighlightCount(), 0u);
  EXPECT_TRUE(cat->GetComponents<TMBDarkPlaneHighlight>().empty());
  ExpectNear(cat->transform().local_position(), {5, 6, 3});
  // Off without a highlight does nothing.
  engine::SceneObject* other = rt_->CreateObject("Other");
  plane->Highlight(other, false);
  EXPECT_TRUE(other->GetComponents<TMBDarkPlaneHighlight>().empty());
}

// A step begun again drops every highlight and lights its objects anew in the same frame, before the
// dropped highlights have settled their objects back: the lift stays one lift, and goes when dropped.
TEST_F(UtilityTest, AHighlightDroppedAndLitAgainInOneFrameLiftsOnce) {
  auto* plane = rt_->CreateObject("DarkPlane")->AddComponent<TMBDarkPlane>();
  engine::SceneObject* sign = rt_->CreateObject("Sign");
  sign->transform().set_local_position({0, 3, 0});
  plane->Highlight(sign, true);
  Frame();
  // The sign is still raised when it is lit again, so a lift measured from where it stands would
  // read 68 after the first round and 102 after the second. Two rounds show that nothing adds up.
  for (int again = 0; again < 2; ++again) {
    plane->BackgroundAll();
    plane->Highlight(sign, true);
    Frame();
    ExpectNear(sign->transform().local_position(), {0, 3, 34});
  }
  plane->Highlight(sign, false);
  Frame();
  ExpectNear(sign->transform().local_position(), {0, 3, 0});
}

TEST_F(UtilityTest, HighlightUnderATurnedParentLiftsAlongWorldZ) {
  engine::SceneObject* parent = rt_->CreateObject("Room");
  // After this turn the child's local z lies along world x, so a lift written to local z would
  // move it sideways. The check therefore compares world positions.
  parent->transform().set_rotation(engine::Quaternion::Euler(0, 90, 0));
  engine::SceneObject* child = rt_->CreateObject("Sofa", parent);
  child->transform().set_local_position({0, 0, 0});
  const Vector3 before = child->transform().position();
  auto* h = child->AddComponent<TMBDarkPlaneHighlight>();
  // A highlight added directly holds all three axes, unlike those made through the plane, which
  // leave x and y free in the first test.
  EXPECT_TRUE(h->maskX && h->maskY && h->maskZ);
  ExpectNear(child->transform().position() - before, {0, 0, 34});
}

TEST_F(UtilityTest, BackgroundAllDropsEveryHighlight) {
  auto* plane = rt_->CreateObject("DarkPlane")->AddComponent<TMBDarkPlane>();
  engine::SceneObject* a = rt_->CreateObject("A");
  engine::SceneObject* b = rt_->CreateObject("B");
  plane->Highlight(a, true);
  plane->Highlight(b, true);
  plane->BackgroundAll();
  // The count drops at once, while the components themselves are gone only after a frame.
  EXPECT_EQ(plane->HighlightCount(), 0u);
  // A highlight on its way out does not block a new one.
  plane->Highlight(a, true);
  EXPECT_EQ(plane->HighlightCount(), 1u);
  // The frame lets the dropped highlights finish: A keeps just the new one and B has none left.
  Frame();
  EXPECT_EQ(a->GetComponents<TMBDarkPlaneHighlight>().size(), 1u);
  EXPECT_TRUE(b->GetComponents<TMBDarkPlaneHighlight>().empty());
}

// The plane up stands in front of all that is not lit: a touch on the lit object or a part of it
// reaches it, and one on a control a step lifted to the tutorial's input layer (not one only shown
// above the plane), a touch on anything else meets the plane; down, it stands in front of nothing.
TEST_F(UtilityTest, TheRaisedPlaneOccludesAllButTheLit) {
  auto* plane = rt_->CreateObject("DarkPlane")->AddComponent<TMBDarkPlane>();
  engine::SceneObject* overlay = rt_->CreateObject("Overlay");
  // The plane counts as up or down through this separate target, so it starts inactive and Enable
  // and Disable do the switching.
  overlay->SetActive(false);
  plane->target = overlay;
  engine::SceneObject* shop = rt_->CreateObject("Shop");
  engine::SceneObject* sign = rt_->CreateObject("Sign", shop);
  engine::SceneObject* other = rt_->CreateObject("PigCatSign");
  engine::SceneObject* lifted = rt_->CreateObject("MailBox");
  lifted->set_layer(engine::LayerMask::NameToLayer("UITutorial"));
  engine::SceneObject* shown = rt_->CreateObject("GuestBook");
  shown->set_layer(engine::LayerMask::NameToLayer("UITutorialDisplayOnly"));
  plane->Highlight(shop, true);
  struct Case {
    bool up;
    engine::SceneObject* touched;
    bool occluded;
  };
  // The sign has no highlight of its own and passes because its parent, the shop, is lit. The two
  // layers differ: the input layer lets a touch through, the display layer does not. A touch on
  // nothing still meets the raised plane.
  const Case cases[] = {{false, other, false}, {true, other, true}, {true, shop, false},  {true, sign, false},
                        {true, lifted, false}, {true, shown, true}, {true, nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.up ? "up, " : "down, ") << (c.touched ? c.touched->name() : "none"));
    // Set anew in each round, so that no case depends on the one before it.
    if (c.up)
      plane->Enable();
    else
      plane->Disable();
    EXPECT_EQ(plane->Occludes(c.touched), c.occluded);
  }
  // The last case left the plane up, so losing its highlight is enough for the shop to be occluded
  // again.
  plane->BackgroundAll();
  EXPECT_TRUE(plane->Occludes(shop)) << "a highlight on its way out no longer lifts the shop";
}

TEST_F(UtilityTest, PlaneVisibilityAndLighting) {
  auto* plane = rt_->CreateObject("DarkPlane")->AddComponent<TMBDarkPlane>();
  engine::SceneObject* target = rt_->CreateObject("Plane");
  auto* renderer = target->AddComponent<engine::MeshRenderer>();
  auto mat = std::make_shared<engine::Material>(nullptr);
  // The alpha of 0.5 is the weight of the blend from white: red becomes 1 + (0.2 - 1) * 0.5 = 0.6,
  // and green and blue 0.7 and 0.8 in the same way. The resulting alpha stays 1, so a darkened
  // object does not turn see-through.
  mat->set_color({0.2f, 0.4f, 0.6f, 0.5f});
  renderer->set_shared_material(mat);
  target->SetActive(false);
  plane->target = target;
  engine::SceneObject* cat = rt_->CreateObject("Cat");
  EXPECT_FALSE(plane->IsEnabled());
  EXPECT_EQ(plane->LightingFor(cat), engine::Color::white());
  // Switched off beforehand to show that Enable turns the renderer on as well as the target
  // object.
  renderer->set_enabled(false);
  plane->Enable();
  EXPECT_TRUE(plane->IsEnabled());
  EXPECT_TRUE(renderer->enabled());
  const engine::Color c = plane->LightingFor(cat);
  EXPECT_NEAR(c.r, 0.6f, 1e-4);  // half way from white to the plane's colour
  EXPECT_NEAR(c.g, 0.7f, 1e-4);
  EXPECT_NEAR(c.b, 0.8f, 1e-4);
  EXPECT_FLOAT_EQ(c.a, 1);
  plane->Highlight(cat, true);
  // Made after the cat was lit: the plane looks up through the parents when asked, so parts added
  // later are lit too.
  engine::SceneObject* part = rt_->CreateObject("Tail", cat);
  EXPECT_EQ(plane->LightingFor(part), engine::Color::white());
  // A transparent plane still counts as enabled but darkens nothing, so even the unlit dog gets
  // white.
  plane->SetTransparent(true);
  EXPECT_TRUE(plane->IsEnabled());
  EXPECT_EQ(plane->LightingFor(rt_->CreateObject("Dog")), engine::Color::white());
  plane->Disable();
  EXPECT_FALSE(plane->IsEnabled());
}

TEST_F(UtilityTest, PoolPrefersIdleObjectsOverCopies) {
  engine::SceneObject* poolObj = rt_->CreateObject("Pool");
  auto* pool = poolObj->AddComponent<TMBObjectPool>();
  EXPECT_EQ(TMBObjectPool::instance(), pool);
  engine::SceneObject* src = rt_->CreateObject("CandidateCat", poolObj);
  src->AddComponent<Marker>();
  rt_->CreateObject("Plain", poolObj);
  // This message makes the pool take its children as sources. Both count, including the one
  // without a Marker.
  poolObj->SendMessage("OnObjectCreateCompleted");
  EXPECT_EQ(pool->SourceCount(), 2u);

  engine::SceneObject* idle = rt_->CreateObject("Returned");
  idle->AddComponent<Marker>();
  // Free switches the object off and hangs it under the pool, where it waits as idle and is not
  // added to the sources.
  pool->Free(idle);
  EXPECT_FALSE(idle->active_self());
  EXPECT_EQ(idle->parent(), poolObj);
  // The idle object is handed out before any copy is made; it comes back switched on and leaves
  // the pool's count.
  Marker* got = pool->Get<Marker>();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(&got->object(), idle);
  EXPECT_TRUE(idle->active_self());
  EXPECT_EQ(pool->PooledCount(), 0u);
  // Nothing idle: a copy of the source.
  Marker* copy = pool->Get<Marker>();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(&copy->object(), src);
  EXPECT_NE(&copy->object(), idle);
  EXPECT_TRUE(copy->object().active_self());
  // Neither source carries this type, so the answer is null and not an arbitrary object.
  EXPECT_EQ(pool->Get<TMBSky>(), nullptr);
  rt_->DestroyImmediate(poolObj);
  EXPECT_EQ(TMBObjectPool::instance(), nullptr);
}

TEST_F(UtilityTest, StaticBuildingsBySlot) {
  // The slots are static and outlive a runtime, so buildings from an earlier test have to be
  // cleared first.
  TMBStaticObject::ResetForTesting();
  auto* shop = rt_->CreateObject("Shop")->AddComponent<TMBStaticObject>();
  shop->type = TMBStaticObject::Types::Inventory;  // set before waking: registered as the default
  engine::SceneObject* bistroObj = rt_->CreateObject("Bistro");
  // Inactive while the type is set, so the building reads Bistro when it wakes and registers in
  // that slot.
  bistroObj->SetActive(false);
  auto* bistro = bistroObj->AddComponent<TMBStaticObject>();
  bistro->type = TMBStaticObject::Types::Bistro;
  bistroObj->SetActive(true);
  EXPECT_EQ(TMBStaticObject::Get(TMBStaticObject::Types::Inventory), shop);
  EXPECT_EQ(TMBStaticObject::Get(TMBStaticObject::Types::Bistro), bistro);
  EXPECT_EQ(TMBStaticObject::Get(TMBStaticObject::Types::BeautyShop), nullptr);
  // A number outside the slots gives null instead of reading past them; the template test below
  // accepts 3 and refuses 4.
  EXPECT_EQ(TMBStaticObject::Get(static_cast<TMBStaticObject::Types>(7)), nullptr);
  rt_->DestroyImmediate(bistroObj);
  EXPECT_EQ(TMBStaticObject::Get(TMBStaticObject::Types::Bistro), nullptr);  // a dead building reads as none
}

TEST_F(UtilityTest, TappingTheSkyFiresTheEvent) {
  UtilityCounter sky;
  router_->evt_SkyTouched.Register({&sky, &UtilityCounter::On});
  engine::SceneObject* o = rt_->CreateObject("Sky");
  o->AddComponent<engine::BoxCollider>();
  o->AddComponent<TMBTouch>();
  o->AddComponent<TMBSky>();
  // The frame starts the components, without which the touch would not yet hear the router.
  Frame();
  router_->evt_GameObjectTouched.Fire(o, engine::TouchPhase::kBegan);
  router_->evt_GameObjectTouched.Fire(o, engine::TouchPhase::kEnded);
  EXPECT_EQ(sky.n, 1);
  // A touch that began elsewhere is no tap on the sky.
  router_->evt_GameObjectTouched.Fire(nullptr, engine::TouchPhase::kBegan);
  router_->evt_GameObjectTouched.Fire(o, engine::TouchPhase::kEnded);
  EXPECT_EQ(sky.n, 1);
  router_->evt_SkyTouched.UnRegister({&sky, &UtilityCounter::On});
}

TEST_F(UtilityTest, CloudsWrapAtTheEdge) {
  auto* clouds = rt_->CreateObject("Clouds")->AddComponent<TMBBackgroundCloud>();
  engine::SceneObject* a = rt_->CreateObject("C0");
  engine::SceneObject* b = rt_->CreateObject("C1");
  a->transform().set_local_position({0, 3, 7});
  b->transform().set_local_position({19.9f, 1, 2});
  // The null entry must be skipped, as a cloud in the list may be missing.
  clouds->clouds = {a, b, nullptr};
  Frame(0.2);  // b: 19.9 + 0.85 * 0.2 = 20.07, past the edge
  // The first cloud moves 0.7 * 0.2 = 0.14 along x; its height and depth are left alone.
  ExpectNear(a->transform().local_position(), {0.14f, 3, 7});
  // The wrapped cloud lands exactly on the far edge. Carrying the overshoot of 0.07 along would
  // have given -19.93.
  ExpectNear(b->transform().local_position(), {-20, 1, 2});
}

TEST_F(UtilityTest, EventDecorationDriftsBobsAndEnds) {
  engine::SceneObject* o = rt_->CreateObject("Balloon");
  auto* fx = o->AddComponent<TMBEventBgEffect>();
  fx->direction = TMBEventBgEffect::Direction::Right;
  // The start is measured after a first frame, so whatever the component does on starting is not
  // taken for drift.
  Frame(0.01);
  const Vector3 start = o->transform().local_position();
  Frame(0.25);
  // For this direction x decreases, while the bob begins upwards.
  EXPECT_LT(o->transform().local_position().x, start.x);
  EXPECT_GT(o->transform().local_position().y, start.y);
  float minY = 1e9f, maxY = -1e9f;
  bool wentDown = false;
  // A raw pointer cannot tell that its object is gone; the reference turns false, which ends the
  // loop before the object is touched again.
  engine::ObjectRef<engine::SceneObject> ref(o);
  // At most 60 * 0.25 = 15 seconds pass, well beyond the ten the decoration lives, so a decoration
  // that never ended would leave the reference set and fail the last check.
  for (int i = 0; i < 60 && ref; ++i) {
    const float y = o->transform().local_position().y;
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    if (!fx->IsUp()) wentDown = true;
    Frame(0.25);
  }
  EXPECT_TRUE(wentDown);
  EXPECT_LT(maxY - start.y, 0.4f + 0.2f);  // turns back soon after passing the amplitude
  EXPECT_FALSE(ref);                       // gone after ten seconds
}

TEST_F(UtilityTest, TemporaryLayerComesBack) {
  engine::SceneObject* root = rt_->CreateObject("Root");
  engine::SceneObject* child = rt_->CreateObject("Child", root);
  const int tutorial = engine::LayerMask::NameToLayer("Tutorial");
  const int cat = engine::LayerMask::NameToLayer("Cat");
  root->set_layer(cat);
  child->set_layer(cat);
  auto* setter = root->AddComponent<TMBTemporaryLayerSetter>();
  setter->layer = tutorial;
  setter->Apply();
  // A second Apply must not record the temporary layer as the one to go back to, or both objects
  // would stay on Tutorial.
  setter->Apply();
  EXPECT_EQ(root->layer(), tutorial);
  EXPECT_EQ(child->layer(), tutorial);
  // Destroying the component is what restores the layers, on the child as well as on the root.
  rt_->DestroyImmediate(setter);
  EXPECT_EQ(root->layer(), cat);
  EXPECT_EQ(child->layer(), cat);
}

TEST_F(UtilityTest, SelectorShowsOneOrLeavesAll) {
  auto* sel = rt_->CreateObject("Selector")->AddComponent<TMBGameObjectSelector>();
  engine::SceneObject* objs[3] = {rt_->CreateObject("A"), rt_->CreateObject("B"), rt_->CreateObject("C")};
  for (auto* o : objs) sel->objects.emplace_back(o);
  sel->Set(1);
  EXPECT_FALSE(objs[0]->active_self());
  EXPECT_TRUE(objs[1]->active_self());
  EXPECT_FALSE(objs[2]->active_self());
  // Below the range, the first index past the end, and far beyond it: each leaves B shown as
  // before instead of hiding all three.
  for (int bad : {-1, 3, 100}) {
    sel->Set(bad);
    EXPECT_FALSE(objs[0]->active_self()) << bad;
    EXPECT_TRUE(objs[1]->active_self()) << bad;
    EXPECT_FALSE(objs[2]->active_self()) << bad;
  }
}

}  // namespace
}  // namespace tmb

namespace tmb {
namespace {

// Counts the finished message, which shows whether it comes once for the whole set or once for
// each clip.
class Receiver : public engine::ComponentOf<Receiver> {
 public:
  Receiver() { AnswerMessage("OnAnimationLoadFinished", &Receiver::On); }
  void On() { ++n; }
  int n = 0;
};

// Assets that arrive when the test says so, as from an asset bundle.
class AttacherTest : public testing::WorldTest {
 protected:
  // A request that has not been answered. The test may call done late, out of order or more than
  // once.
  struct Pending {
    std::string bundle, path;
    TMBAttachedAssetLoader::Done done;
  };
  void SetUp() override {
    WorldTest::SetUp();
    // The loader is shared static state and this one captures the fixture, so TearDown clears it
    // before the fixture goes away.
    TMBAttachedAssetLoader::loader() = [this](const std::string& b, const std::string& p, engine::AssetType,
                                              TMBAttachedAssetLoader::Done d) {
      pending_.push_back({b, p, d});
    };
  }
  void TearDown() override {
    TMBAttachedAssetLoader::loader() = nullptr;
    WorldTest::TearDown();
  }
  // Made inactive so the settings are in place before it wakes.
  engine::SceneObject* Dormant(const std::string& name) {
    engine::SceneObject* o = rt_->CreateObject(name);
    o->SetActive(false);
    return o;
  }
  std::vector<Pending> pending_;
};

TEST_F(AttacherTest, AnimationsArriveLaterAndTheObjectWaitsHidden) {
  engine::SceneObject* cat = Dormant("Cat");
  auto* anim = cat->AddComponent<engine::Animation>();
  auto* receiverObj = rt_->CreateObject("Receiver");
  auto* receiver = receiverObj->AddComponent<Receiver>();
  auto* att = cat->AddComponent<TMBAssetBundleAnimationAttacher>();
  att->bundleName = "cat_motions";
  att->animations = {"Idle", "Jump"};
  att->eventReceiver = receiverObj;
  // Waking sends one request for each name and then hides the object, since no clip has arrived
  // yet.
  cat->SetActive(true);
  ASSERT_EQ(pending_.size(), 2u);
  EXPECT_EQ(pending_[0].bundle, "cat_motions");
  EXPECT_FALSE(cat->active_self());
  EXPECT_FALSE(att->Loaded());
  // Answered in reverse order on purpose: what counts is that all have arrived, so one of two
  // leaves the object hidden and the receiver without a message.
  pending_[1].done(std::make_shared<engine::AnimationClip>(1.0f));
  EXPECT_FALSE(cat->active_self());
  EXPECT_EQ(receiver->n, 0);
  pending_[0].done(std::make_shared<engine::AnimationClip>(2.0f));
  EXPECT_TRUE(att->Loaded());
  EXPECT_TRUE(cat->active_self());
  EXPECT_EQ(receiver->n, 1);
  EXPECT_TRUE(anim->HasClip("Idle"));
  EXPECT_TRUE(anim->HasClip("Jump"));
}

TEST_F(AttacherTest, AMissingClipDoesNotHideTheObjectForGood) {
  engine::SceneObject* cat = Dormant("Cat");
  cat->AddComponent<engine::Animation>();
  auto* att = cat->AddComponent<TMBAssetBundleAnimationAttacher>();
  att->animations = {"Gone"};
  cat->SetActive(true);
  ASSERT_EQ(pending_.size(), 1u);
  // A null asset counts as an answer. If it did not, the wait would never end and the cat would
  // stay hidden.
  pending_[0].done(nullptr);
  EXPECT_TRUE(cat->active_self());
}

TEST_F(AttacherTest, ClipsThatArriveAtOnceKeepTheObjectShown) {
  TMBAttachedAssetLoader::loader() = [](const std::string&, const std::string&, engine::AssetType,
                                        TMBAttachedAssetLoader::Done d) {
    // The callback runs inside the request, while the object is still waking. Hiding it after the
    // requests without checking for finished loads would leave it hidden, as no further callback
    // comes to show it.
    d(std::make_shared<engine::AnimationClip>(1.0f));
  };
  engine::SceneObject* cat = Dormant("Cat");
  auto* anim = cat->AddComponent<engine::Animation>();
  auto* att = cat->AddComponent<TMBAssetBundleAnimationAttacher>();
  att->animations = {"Sit"};
  cat->SetActive(true);
  EXPECT_TRUE(cat->active_self());
  EXPECT_TRUE(anim->HasClip("Sit"));
}

TEST_F(AttacherTest, TextureBecomesTheMainTextureOnlyWhenItIsOne) {
  engine::SceneObject* o = Dormant("Sign");
  auto* r = o->AddComponent<engine::MeshRenderer>();
  r->set_shared_material(std::make_shared<engine::Material>(nullptr));
  auto* att = o->AddComponent<TMBAssetBundleMaterialTextureAttacher>();
  att->bundleName = "signs";
  att->texturePath = "Textures/bistro";
  o->SetActive(true);
  ASSERT_EQ(pending_.size(), 1u);
  EXPECT_EQ(pending_[0].path, "Textures/bistro");
  // The clip is refused by its type and the main texture stays null. The same callback, called
  // again with a real texture, still works.
  pending_[0].done(std::make_shared<engine::AnimationClip>(1.0f));  // not a texture
  EXPECT_EQ(r->material()->main_texture(), nullptr);
  auto tex = std::make_shared<engine::Texture>(4, 4);
  pending_[0].done(tex);
  EXPECT_EQ(r->material()->main_texture(), tex);
}

}  // namespace
}  // namespace tmb

#include "engine/component_registry.h"
#include "engine/object_template.h"
#include "world/component_types.h"

namespace tmb {
namespace {

TEST_F(UtilityTest, TheSkyTemplateTapsAndDrifts) {
  // A template names its components by type, so the types have to be registered before it is
  // instantiated.
  RegisterWorldSceneComponents();
  engine::SceneObject* sky = engine::ObjectTemplate::Instantiate("Prefabs/Tree/Tree/Cherry_Sky");
  ASSERT_NE(sky, nullptr);
  ASSERT_NE(sky->GetComponent<TMBSky>(), nullptr);
  engine::SceneObject* cloud = sky->FindDescendant("Cloud_4");
  ASSERT_NE(cloud, nullptr);
  UtilityCounter taps;
  router_->evt_SkyTouched.Register({&taps, &UtilityCounter::On});
  Frame(0.1);
  router_->evt_GameObjectTouched.Fire(sky, engine::TouchPhase::kBegan);
  router_->evt_GameObjectTouched.Fire(sky, engine::TouchPhase::kEnded);
  EXPECT_EQ(taps.n, 1);
  // Read after the first frame and compared after the second, so the expected drift is that of one
  // frame: 0.7 * 0.2 = 0.14.
  const float x = cloud->transform().local_position().x;
  Frame(0.2);
  EXPECT_NEAR(cloud->transform().local_position().x, x + 0.7f * 0.2f, 1e-4);
  router_->evt_SkyTouched.UnRegister({&taps, &UtilityCounter::On});
}

TEST_F(UtilityTest, TemplateFieldsOutsideTheirRangeAreRefused) {
  RegisterWorldSceneComponents();
  // The rows sit at both sides of a limit where there is one: building type 3 is accepted, 4 and
  // -1 are refused. A layer may be given by name, and a list with one element of the wrong kind is
  // refused as a whole.
  struct Case {
    const char* type;
    nlohmann::json fields;
    bool ok;
  } cases[] = {
      {"TMBStaticObject", {{"type", 3}}, true},
      {"TMBStaticObject", {{"type", 4}}, false},
      {"TMBStaticObject", {{"type", -1}}, false},
      {"TMBEventBgEffect", {{"direction", 2}}, false},
      {"TMBBackgroundCloud", {{"velocities", {1, 2, 3, 4, 5, 6}}}, false},
      {"TMBBackgroundCloud", {{"velocities", {1, 2}}}, true},
      {"TMBTemporaryLayerSetter", {{"layer", "Tutorial"}}, true},
      {"TMBTemporaryLayerSetter", {{"layer", 40}}, false},
      {"TMBControllerIdle", {{"duration", -1}}, false},
      {"TMBAssetBundleAnimationAttacher", {{"animations", {"Idle", 3}}}, false},
  };
  auto& reg = engine::ComponentRegistry::Default();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.fields.dump());
    // A new component for each row, so values applied by one row cannot affect the next.
    auto comp = reg.Create(c.type);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(reg.ApplyFields(*comp, c.type, c.fields, nullptr), c.ok);
  }
}

}  // namespace
}  // namespace tmb

namespace tmb {
namespace {

TEST_F(UtilityTest, ThePoolRefusesItselfAndItsHolders) {
  engine::SceneObject* holder = rt_->CreateObject("Holder");
  engine::SceneObject* poolObj = rt_->CreateObject("Pool", holder);
  auto* pool = poolObj->AddComponent<TMBObjectPool>();
  // Taking in itself or its parent would hang the pool below its own child and switch it off with
  // everything idle in it, so both calls must change nothing.
  pool->Pool(poolObj);
  pool->Free(holder);
  EXPECT_EQ(pool->PooledCount(), 0u);
  EXPECT_TRUE(poolObj->active_in_hierarchy());
  EXPECT_EQ(holder->parent(), nullptr);
  // Freeing the same object twice keeps one entry.
  engine::SceneObject* cat = rt_->CreateObject("Cat");
  pool->Free(cat);
  // Two entries for one cat would let the pool hand the same object to two callers.
  pool->Free(cat);
  EXPECT_EQ(pool->PooledCount(), 1u);
}

}  // namespace
}  // namespace tmb
