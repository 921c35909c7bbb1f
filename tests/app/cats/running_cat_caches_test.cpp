// The cats' asset caches in the running client: the house's appliances leave the props of their
// hobby motions in the cache as they are made, the cats play the common clips the cache holds, and a
// cat put to work at the cat tower holds a copy of the tower's prop while the template stays.

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/object_creator.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "tests/app/support/running_client.h"
#include "world/base/cat_anim_loader.h"
#include "world/base/cat_asset_caches.h"
#include "world/house/cats.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kCachesTowerGuid = 601;

TEST_F(RunningClient, AppliancesFillThePropsCacheAndAWorkingCatHoldsACopy) {
  std::set<std::string> heldAtStart;
  bool clipsShared = false, working = false, copyHeld = false, templateKept = false;
  size_t commonClips = 0;
  TMBCatAI* worker = nullptr;
  std::string failed;
  StepBudget budget(90 * kFramesASecond);
  const RoadReport report = Run([&](int frame) {
    if (budget.Expired(frame)) {
      failed = working ? "the working cat never held its prop" : "no cat reached the tower";
      return false;
    }
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    auto* props = TMBGlobalCatPropsContainer::Context();
    auto* clips = TMBGlobalCatAnimationClipContainer::Context();
    TMBFurnitureBase* tower = house::Furnitures()->GetFurniture(kCachesTowerGuid, FURNITURE_TYPE_APPLIANCE);
    if (!props || !clips || !tower) return true;
    if (!worker) {
      // Once every cat is shown: what the cache holds, and whose clips the cats play.
      const std::vector<TMBCatAI*> cats = ctx->catContainer()->Cats();
      bool shown = cats.size() == 4;
      for (TMBCatAI* c : cats) shown = shown && c->ViewObject() && c->ViewObject()->active_self();
      if (!shown) return true;
      for (const char* id : {"hobby_tower_prop", "hobby_piano_prop", "hobby_paint_prop", "hobby_cook_prop",
                             "hobby_study_prop"})
        if (props->IsContainsProps(id)) heldAtStart.insert(id);
      commonClips = clips->Clips().size();
      clipsShared = true;
      for (TMBCatAI* c : cats)
        clipsShared = clipsShared && c->Anim() && clips->GetClip("C_Move") &&
                      c->Anim()->GetClip("C_Move") == clips->GetClip("C_Move");
      // The order reply's entry: the cat walks to the tower and works there for ten minutes.
      worker = cats.front();
      worker->DoOrder(tower, 101, 0, TMBClock::GetSystemTime() + 600);
      return true;
    }
    if (worker->workingPhase != TMBCatAI::WorkingPhase::Working) return true;
    working = true;
    engine::SceneObject* held = worker->catView->GetAttachedProps("hobby_tower_prop");
    if (!held) return true;
    copyHeld = held->active_in_hierarchy() && held->IsChildOf(worker->object());
    templateKept = props->IsContainsProps("hobby_tower_prop") && props->PropsCount() == heldAtStart.size();
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(failed.empty()) << failed;
  // The tower (room 2) and the piano (room 3) stand in the house; the stove waits in the inventory.
  EXPECT_EQ(heldAtStart.count("hobby_tower_prop"), 1u);
  EXPECT_EQ(heldAtStart.count("hobby_piano_prop"), 1u);
  EXPECT_EQ(heldAtStart.count("hobby_cook_prop"), 0u);
  EXPECT_EQ(heldAtStart.count("hobby_study_prop"), 0u);
  EXPECT_GT(commonClips, 0u);
  EXPECT_TRUE(clipsShared) << "the cats play the cache's own common clips";
  EXPECT_TRUE(working);
  EXPECT_TRUE(copyHeld) << "the working cat holds the tower's prop on its figure";
  EXPECT_TRUE(templateKept) << "the cache keeps its template; the cat's is a copy";
}

// A cat the object creator copies from its template is handed over with its idle and walking clips.
TEST_F(RunningClient, TheObjectCreatorsCatComesWithItsIdleAndWalkingClips) {
  TMBObjectCreator* creator = nullptr;
  int calls = 0;
  bool loaded = false;
  std::vector<std::string> missing;
  std::string failed;
  StepBudget budget(60 * kFramesASecond);
  const RoadReport report = Run([&](int frame) {
    if (budget.Expired(frame)) {
      failed = "the creator never called back";
      return false;
    }
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt || !TMBGlobalCatAnimationClipContainer::Context()) return true;
    if (!creator) {
      creator = rt->CreateObject("ObjectPool")->AddComponent<TMBObjectCreator>();
      creator->bundlePath = "Prefabs/Cat/Cat/Cat";
      creator->Create(TMBObjectCreator::Types::CatPrefab, [&] { ++calls; });
      return true;
    }
    if (calls == 0) return true;
    // Read while the scene still stands: the run tears it down when it ends.
    TMBCatAI* made = creator->object().GetComponentInChildren<TMBCatAI>(true);
    if (!made || !made->Anim()) {
      failed = "no cat with its figure's animation below the creator";
      return false;
    }
    loaded = made->isAnimationLoaded;
    std::vector<std::string> names;
    TMBCatAnimLoader::AddIdleAnimNames(names);
    names.insert(names.end(), {"C_Appear", "C_Appear_Loop", "C_Move", "C_MoveLeft", "C_MoveRight"});
    for (const std::string& name : names)
      if (!made->Anim()->HasClip(name)) missing.push_back(name);
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(failed.empty()) << failed;
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(missing.empty()) << "clips missing: " << ::testing::PrintToString(missing);
}

}  // namespace
}  // namespace tmb::app::testing
