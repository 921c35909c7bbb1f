// The cats' asset caches on the game context: the built-in common clips, the effect maker and the
// store of furniture props, filled by the appliance's creation and copied out to the cats.

#include "world/base/cat_asset_caches.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "data/state/game_context_binder.h"
#include "data/tables/cat_tables.h"
#include "engine/bundles/asset_bundle.h"
#include "engine/media/animation.h"
#include "engine/media/particles.h"
#include "tests/support/tables.h"
#include "tests/world/world_fixture.h"
#include "world/base/cat_anim_loader.h"
#include "world/house/furniture_creator.h"
#include "world/house/furniture_kinds.h"

namespace tmb {
namespace {

// Runs the caches inside a test world, from filling the props store to making whole furniture
// pieces. The fixture installs the caches through the context's seams before the base world is set
// up, then reads the context and the store that the tests share. Make drives the factory and notes
// how many props the store held when the piece was handed out, which lets a test check that
// preloading comes before completion. The later tests hold bundle loads back to check when the
// props bundle is let go, and a derived fixture takes the store away to check that creation does
// not depend on it.
class CatAssetCachesTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    // Taken before the caches are installed, so what it captures is the state without them. The
    // optional puts the capture off until this point and lets TearDown end it at a chosen moment.
    saved_.emplace("TMBGameContextBinder.");
    InstallCatAssetCaches();
    // Only the props seam is taken out again; the effect and clip caches stay in both fixtures.
    // This has to come before the base SetUp, and the context is read after it.
    if (!WithPropsStore()) TMBGameContextBinder::Seams::catPropsContainer.Clear();
    WorldTest::SetUp();
    TMBMetaDataBinder& t = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&t.catHobbyMetaData(), &t.catMotionMetaData()});
    ctx_ = TMBGameContextBinder::instance();
    props_ = TMBGlobalCatPropsContainer::Context();
    // Checks both fixtures at once: the store must exist in the plain one and be null in the
    // derived one. A fatal failure in SetUp keeps the test body from running on a wrong setup.
    ASSERT_EQ(props_ != nullptr, WithPropsStore());
  }
  // Asked from SetUp, where the derived answer is already in force; a call from the constructor
  // would get this base answer instead.
  virtual bool WithPropsStore() const { return true; }
  void TearDown() override {
    // The world goes down while the installed seams are still in place; the snapshot is let go
    // only after that.
    WorldTest::TearDown();
    saved_.reset();
  }
  // A copy of a template made in the scene, standing for a loaded prop model.
  engine::SceneObject* Model(const char* name) {
    engine::SceneObject* o = rt_->CreateObject(name);
    // The component gives tests something to look for in a copy, to tell a full clone from a bare
    // object of the same name.
    o->AddComponent<engine::Animation>();
    return o;
  }
  // Expects the completion to have run exactly once by the time CreateFurniture2 returns, so it
  // suits loads that are answered at once. The callback writes to locals by reference and reads
  // props_, so it needs a fixture with a store.
  TMBFurnitureBase* Make(int64_t fguid, int32_t item) {
    TMBMap map(100);
    TMBFurnitureBase* made = nullptr;
    int calls = 0;
    TMBGlobalFactory::CreateFurniture2(TMBGlobalFactory::CreateFurnitureProperty(fguid, item, &map),
                                       [&](TMBFurnitureBase* f) {
                                         made = f;
                                         ++calls;
                                         // Handed out only once its props are in the store.
                                         seenAtHandOut_ = props_->PropsCount();
                                       });
    EXPECT_EQ(calls, 1) << item;
    return made;
  }

  std::optional<TMBSeamSnapshot> saved_;
  TMBGameContextBinder* ctx_ = nullptr;
  TMBGlobalCatPropsContainer* props_ = nullptr;
  // Overwritten by each Make, so it tells about the latest piece only.
  size_t seenAtHandOut_ = 0;
};

TEST_F(CatAssetCachesTest, TheContextHoldsTheThreeCachesOnItsOwnObject) {
  std::set<engine::Component*> distinct;
  for (engine::Component* c :
       {ctx_->catEffectContainer(), ctx_->catPropsContainer(), ctx_->catAnimContainer()}) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->object_ptr(), ctx_->treeContainer()->object_ptr());
    // A getter that handed back another getter's component would leave fewer than three entries in
    // the set.
    distinct.insert(c);
  }
  EXPECT_EQ(distinct.size(), 3u);
}

TEST_F(CatAssetCachesTest, TheFirstTemplateOfAnIdStaysAndCopiesComeOutActive) {
  EXPECT_EQ(props_->GetProps("cup"), nullptr) << "never added";
  engine::SceneObject* first = Model("first");
  engine::SceneObject* second = Model("second");
  props_->AddProps("cup", first);
  props_->AddProps("cup", second);
  EXPECT_TRUE(props_->IsContainsProps("cup"));
  EXPECT_EQ(first->name(), "cup");
  EXPECT_FALSE(first->active_self()) << "the template waits, inactive";
  EXPECT_EQ(first->parent(), ctx_->catPropsContainer()->object_ptr());
  EXPECT_TRUE(second->active_self()) << "the second stays the caller's";
  EXPECT_EQ(second->name(), "second");
  EXPECT_EQ(second->parent(), nullptr);

  engine::SceneObject* a = props_->GetProps("cup");
  engine::SceneObject* b = props_->GetProps("cup");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a, first);
  EXPECT_TRUE(a->active_self());
  EXPECT_NE(a->GetComponent<engine::Animation>(), nullptr) << "a whole copy of the template";

  // A scene load empties the store; the copies handed out stay with their owners.
  const engine::ObjectRef<engine::SceneObject> templateRef(first), copyRef(a), callersRef(second);
  // The refs taken above can tell that an object was destroyed, which the raw pointers cannot. The
  // step lets the frame finish before they are tested.
  router_->evt_SceneLoadingStarted.Fire();
  rt_->Step();
  EXPECT_FALSE(props_->IsContainsProps("cup"));
  EXPECT_EQ(props_->GetProps("cup"), nullptr);
  EXPECT_FALSE(templateRef) << "the template is destroyed";
  EXPECT_TRUE(copyRef);
  EXPECT_TRUE(callersRef);
}

TEST_F(CatAssetCachesTest, TheCommonClipsAreHeldAndServedToTheLoaderByExactName) {
  auto* clips = TMBGlobalCatAnimationClipContainer::Context();
  ASSERT_NE(clips, nullptr);
  // The counts match only if no listed name is left out, so one clip that fails to load is enough
  // to fail here.
  EXPECT_EQ(clips->Clips().size(), TMBCatAnimLoader::commonAnimClipNames.size());
  ASSERT_NE(clips->GetClip("C_Hi"), nullptr);
  EXPECT_EQ(clips->GetClip("c_hi"), nullptr) << "letter case counts";
  EXPECT_EQ(clips->GetClip("I_Boring"), nullptr) << "idle clips are read per cat";

  engine::SceneObject* cat = rt_->CreateObject("Cat");
  auto* anim = cat->AddComponent<engine::Animation>();
  std::vector<std::string> names;
  // One request mixes names the container holds with names it lacks, so both routes of the loader
  // run in the same load.
  TMBCatAnimLoader::AddCommonAnimNames(names);
  TMBCatAnimLoader::AddIdleAnimNames(names);
  // Done before the load, so that the bundle checks below speak of this load and not of an earlier
  // one.
  TMBCatAnimLoader::UnloadAssetBundles();
  int done = 0;
  TMBCatAnimLoader::Start(anim, names, [&done] { ++done; });
  // Steps a few frames at most and stops as soon as the completion has run; a load that never ends
  // fails the next line instead of hanging.
  for (int i = 0; i < 5 && done == 0; ++i) rt_->Step();
  ASSERT_EQ(done, 1);
  EXPECT_EQ(anim->GetClip("C_Hi"), clips->GetClip("C_Hi")) << "the held clip itself";
  EXPECT_NE(anim->GetClip("I_Boring"), nullptr);
  EXPECT_EQ(TMBCatAnimLoader::UsedBundles().count("Cat_Anim_Anim_Common"), 0u) << "no bundle for held clips";
  EXPECT_EQ(TMBCatAnimLoader::UsedBundles().count("Cat_Anim_Anim_Idle"), 1u);
}

TEST_F(CatAssetCachesTest, EachEffectIsANewObjectNamedAfterItsEffect) {
  // The process id in the folder name keeps test processes running side by side out of each
  // other's files.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tmb-fx-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Prefabs/Fx_Cat");
  // The stream is a temporary: it is flushed and closed at the end of this statement, before
  // anything reads the template.
  std::ofstream(root / "Prefabs/Fx_Cat/Spark.template.json")
      << R"({"format": 1, "root": {"name": "Spark", "components": [{"type": "ParticleSystem"}]}})";
  engine::Resources::SetRoot(root);
  auto* effects = TMBGlobalCatEffectContainer::Context();
  ASSERT_NE(effects, nullptr);
  engine::ParticleSystem* a = effects->GetEffect("Spark");
  engine::ParticleSystem* b = effects->GetEffect("Spark");
  EXPECT_EQ(effects->GetEffect("Nothing"), nullptr);
  // Put back before a and b are asserted, because a failed ASSERT leaves the test at once and
  // would skip both the reset and the removal of the folder.
  engine::Resources::SetRoot(TMB_SOURCE_DIR "/app/resources");
  std::filesystem::remove_all(root);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a->object_ptr(), b->object_ptr());
  EXPECT_EQ(a->object().name(), "Spark");
}

TEST_F(CatAssetCachesTest, AnAppliancePreloadsThePropsOfItsHobbyMotionsOnce) {
  // Orders 101, 106 and 111 all play the tower's motion: its prop is loaded once.
  struct Case {
    int32_t item;
    std::vector<std::string> held;  // what the store holds after this piece
  } cases[] = {
      {3000001, {"hobby_tower_prop"}},
      {3000001, {"hobby_tower_prop"}},  // a second tower finds its prop held
      {3000002, {"hobby_piano_prop", "hobby_tower_prop"}},
      {5000004, {"hobby_piano_prop", "hobby_tower_prop"}},  // a decoration loads none
      {8000003, {"hobby_piano_prop", "hobby_tower_prop"}},  // nor a litter box
  };
  int64_t guid = 40;
  // The cases build on one another, so their order matters. The store grows 1, 1, 2, 2, 2, and the
  // pending counts must be the differences: 1, 0, 1, 0, 0.
  size_t before = 0;
  for (const Case& c : cases) {
    // Has to be asked before the piece is made; afterwards the same call gives an empty list.
    const std::vector<const TMBCatPropsData*> pending = TMBFurnitureCreator::PropsToPreload(c.item);
    TMBFurnitureBase* f = Make(++guid, c.item);
    ASSERT_NE(f, nullptr) << c.item;
    EXPECT_EQ(house::Furnitures()->GetFurniture(guid, f->property->type), f) << "registered after its props";
    std::vector<std::string> held;
    // The ids stand in the same order as in the cases, since comparing vectors depends on order.
    // The three that no case expects are there to reveal a prop loaded without need.
    for (const std::string id :
         {"hobby_cook_prop", "hobby_paint_prop", "hobby_piano_prop", "hobby_study_prop", "hobby_tower_prop"})
      if (props_->IsContainsProps(id)) held.push_back(id);
    EXPECT_EQ(held, c.held) << c.item;
    // The count covers the whole store, so a prop under an id missing from the list above would
    // show here as well.
    EXPECT_EQ(seenAtHandOut_, c.held.size()) << c.item;
    EXPECT_EQ(TMBFurnitureCreator::PropsToPreload(c.item).size(), 0u) << c.item;
    EXPECT_EQ(pending.size(), held.size() - before) << "each props entry once: " << c.item;
    before = held.size();
  }
  EXPECT_EQ(TMBFurnitureCreator::Running(), 0u);
  // The template sits on the cats' layer, inactive, with its own clips.
  engine::SceneObject* copy = props_->GetProps("hobby_tower_prop");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->layer(), engine::LayerMask::NameToLayer("Cat"));
  EXPECT_NE(copy->GetComponent<engine::Animation>(), nullptr);
}

TEST_F(CatAssetCachesTest, ThePropsBundleGoesOnlyOnceNoPieceIsBeingMade) {
  std::vector<std::string> unloaded;
  // The replacement only notes the name and unloads nothing, so the list shows exactly which
  // unloads were asked for and when.
  auto unloads = TMBAssetSources::unloadBundle.Replace(
      [&unloaded](const std::string& name, bool) { unloaded.push_back(name); });
  // From bundles, each piece waits until its bundle's load is answered.
  testing::HeldBundleLoads held;
  TMBAssetSources::isUseAssetBundleForEditor = true;
  int made = 0;
  auto start = [&made](int64_t guid) {
    TMBMap map(100);
    TMBGlobalFactory::CreateFurniture2(TMBGlobalFactory::CreateFurnitureProperty(guid, 5000004, &map),
                                       [&made](TMBFurnitureBase*) { ++made; });
  };
  start(61);
  start(62);
  ASSERT_EQ(held.waiting.size(), 2u);
  // Dispose is asked with two pieces under way. The first answer leaves one, so nothing is
  // unloaded; the second leaves none, and the bundle goes once.
  TMBFurnitureCreator::Dispose();
  EXPECT_TRUE(unloaded.empty()) << "two pieces are being made";
  held.waiting[0]();
  EXPECT_TRUE(unloaded.empty()) << "one still is";
  held.waiting[1]();
  EXPECT_EQ(unloaded, std::vector<std::string>{"Prefabs_Cat_BG_Acc"});
  EXPECT_EQ(made, 2);

  // A piece begun after the ask withdraws it.
  unloaded.clear();
  // Emptied so that indices 0 and 1 below mean the loads of pieces 63 and 64 and not the answered
  // ones.
  held.waiting.clear();
  start(63);
  TMBFurnitureCreator::Dispose();
  start(64);
  held.waiting[0]();
  held.waiting[1]();
  EXPECT_TRUE(unloaded.empty());
  EXPECT_FALSE(TMBFurnitureCreator::Disposed());
  TMBFurnitureCreator::Dispose();
  EXPECT_EQ(unloaded.size(), 1u) << "with nothing being made it goes at once";

  // The switch is static and would otherwise stay on for the tests that follow in this process.
  TMBAssetSources::isUseAssetBundleForEditor = false;
}

// Repeats the whole setup with the props seam cleared, so props_ is null in its tests.
class CatAssetCachesWithoutPropsTest : public CatAssetCachesTest {
 protected:
  bool WithPropsStore() const override { return false; }
};

TEST_F(CatAssetCachesWithoutPropsTest, AnApplianceStillCompletes) {
  // The same item has one entry to preload in the other fixture when its store is empty; with no
  // store there is nowhere to put it and the list is empty.
  EXPECT_TRUE(TMBFurnitureCreator::PropsToPreload(3000001).empty());
  TMBMap map(100);
  TMBFurnitureBase* made = nullptr;
  // Goes to the factory directly, as Make reads props_ in its callback.
  TMBGlobalFactory::CreateFurniture2(TMBGlobalFactory::CreateFurnitureProperty(77, 3000001, &map),
                                     [&](TMBFurnitureBase* f) { made = f; });
  // Casting null gives null, so this one check fails both when the callback never ran and when the
  // piece is of another type.
  EXPECT_NE(dynamic_cast<TMBFurnitureAppliance*>(made), nullptr);
  EXPECT_EQ(TMBFurnitureCreator::Running(), 0u);
}

}  // namespace
}  // namespace tmb
