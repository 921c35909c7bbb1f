// The screens' preview cat in the running client: made under its holder once the cat list has come,
// with the clips of its windows, and dressed through the dress-up handler on its animation rig, which
// puts an item on the preview alone and tells that it differs from the cat shown. The collection
// window's row of six stands far below the house once the cat list has come, each fetched from the
// cat container by its index, and each dresses as a cat of its own: an owned kind in its colours, a
// kind not owned desaturated.

#include <chrono>
#include <string>

#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "world/base/cat_makeup_handler.h"
#include "world/base/cat_view.h"
#include "world/base/render_texture_cat.h"
#include "world/cats/cat_controller.h"
#include "world/cats/cat_showcase.h"
#include "world/house/cats.h"

namespace tmb::app::testing {
namespace {

TEST_F(RunningClient, ThePreviewCatStandsUnderItsHolderAndIsDressedThroughItsDressUpHandler) {
  bool underHolder = false, windowClips = false, handlerOnRig = false, shown = false;
  int32_t worn = -1, catKeeps = -1;
  bool changed = false, unchangedBefore = false;
  TMBCatPropertyPtr cat;
  TMBCatMakeupHandler* handler = nullptr;
  const RoadReport report = Run([&](int frame) {
    TMBUIRenderTextureCat* preview = TMBUIRenderTextureCat::Instance();
    if (frame == 0) {
      if (!preview) return false;
      engine::SceneObject* parent = preview->object().parent();
      underHolder = parent && parent->name() == "RenderTextureCatHolder";
      auto* anim = preview->object().GetComponentInChildren<engine::Animation>(true);
      windowClips =
          anim && anim->HasClip("C_LevelUp_Loop") && anim->HasClip("C_Hi") && anim->HasClip("I_Wear");
      handler = anim ? anim->object().GetComponent<TMBCatMakeupHandler>() : nullptr;
      handlerOnRig = handler && handler->catView.get() == preview->catView.get();
      TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
      for (const TMBCatPropertyPtr& p : cats->CatProperties())
        if (p->GetDecoItemId(CATDECO_PARTTYPE_FACE) == 0) cat = p;
      if (!cat || !handler) return false;
      preview->Enable(true);
      preview->Set(cat.get(), [&shown] { shown = true; });
      return true;
    }
    if (!shown) return frame < 300;
    unchangedBefore = !handler->IsChanged(*cat);
    handler->Equip(1000002);  // a face item
    TMBCatView* view = preview->catView.get();
    worn = view->property->GetDecoItemId(CATDECO_PARTTYPE_FACE);
    changed = handler->IsChanged(*cat) && view->catDecoObjects[CATDECO_PARTTYPE_FACE].get() != nullptr;
    catKeeps = cat->GetDecoItemId(CATDECO_PARTTYPE_FACE);
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(underHolder);
  EXPECT_TRUE(windowClips);
  EXPECT_TRUE(handlerOnRig);
  ASSERT_TRUE(shown) << "the preview shows the cat once its skin and accessories are in";
  EXPECT_TRUE(unchangedBefore);
  EXPECT_EQ(worn, 1000002);
  EXPECT_TRUE(changed);
  EXPECT_EQ(catKeeps, 0) << "the cat itself keeps what it wears";
}

TEST_F(RunningClient, TheCollectionRowStandsBelowTheHouseAndEachOfItsCatsDressesAsItsOwn) {
  constexpr int32_t kNotOwnedKind = 4;  // 코코, a candidate of the sample player
  RunningDriver run(60 * kFramesASecond);
  run.waitForInput = false;
  std::string names, misplaced;
  bool notOwned = false, ownedShown = false, lockedShown = false;
  bool ownedLocked = true, lockedLocked = false, ownViews = false;
  TMBCatPropertyPtr owned;
  const TMBCatProperty stranger = [] {
    TMBCatProperty p;
    p.catId = kNotOwnedKind;
    return p;
  }();
  auto container = [] { return TMBGameContextBinder::instance()->catContainer(); };
  run.Add("the row of six once the cat list has come", [&](int) {
    TMBGlobalCatContainer* cats = container();
    if (!cats->GetCollectionCat(TMBControllerCat::collectionCatCount - 1)) return false;
    for (int32_t i = 0; i < TMBControllerCat::collectionCatCount; ++i) {
      engine::SceneObject& o = cats->GetCollectionCat(i)->object();
      names += o.name() + " ";
      const engine::SceneObject* parent = o.parent();
      if (!parent || parent->name() != "CollectionCatsHolder" || o.transform().position().y != -1000)
        misplaced += o.name() + " ";
    }
    notOwned = !cats->GetCatProperty([](const TMBCatProperty& c) { return c.catId == kNotOwnedKind; });
    owned = cats->CatProperties().empty() ? nullptr : cats->CatProperties().front();
    if (!owned) return false;
    cats->GetCollectionCat(0)->Set(owned.get(), [&] { ownedShown = true; });
    cats->GetCollectionCat(3)->Set(&stranger, [&] { lockedShown = true; });
    return true;
  });
  run.Add("both dressed", [&](int) {
    if (!ownedShown || !lockedShown) return false;
    TMBCatCollection* first = container()->GetCollectionCat(0);
    TMBCatCollection* copy = container()->GetCollectionCat(3);
    ownedLocked = first->IsLocked();
    lockedLocked = copy->IsLocked();
    ownViews = first->View() && copy->View() && first->View() != copy->View() &&
               copy->View()->object().transform().IsChildOf(copy->transform());
    return true;
  });
  run.onTimeout = [&] {
    return " (row: " + names + ", owned shown " + std::to_string(ownedShown) + ", not owned shown " +
           std::to_string(lockedShown) + ")";
  };
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(run.failed.empty()) << run.failed;
  EXPECT_EQ(names,
            "CollectionCat0 CollectionCat1 CollectionCat2 CollectionCat3 CollectionCat4 CollectionCat5 ");
  EXPECT_EQ(misplaced, "") << "under the holder, far below the house";
  ASSERT_TRUE(notOwned) << "the sample player has no " << kNotOwnedKind;
  EXPECT_FALSE(ownedLocked);
  EXPECT_TRUE(lockedLocked);
  EXPECT_TRUE(ownViews) << "a copy dresses its own figure";
}

}  // namespace
}  // namespace tmb::app::testing
