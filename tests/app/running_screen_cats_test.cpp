// The screens' preview cat in the running client: made under its holder once the cat list has come,
// with the clips of its windows, and dressed through the dress-up handler on its animation rig, which
// puts an item on the preview alone and tells that it differs from the cat shown.

#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "engine/media/animation.h"
#include "engine/runtime.h"
#include "tests/app/running_client.h"
#include "world/cat_makeup_handler.h"
#include "world/cat_view.h"
#include "world/render_texture_cat.h"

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
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  EXPECT_TRUE(underHolder);
  EXPECT_TRUE(windowClips);
  EXPECT_TRUE(handlerOnRig);
  ASSERT_TRUE(shown) << "the preview shows the cat once its skin and accessories are in";
  EXPECT_TRUE(unchangedBefore);
  EXPECT_EQ(worn, 1000002);
  EXPECT_TRUE(changed);
  EXPECT_EQ(catKeeps, 0) << "the cat itself keeps what it wears";
}

}  // namespace
}  // namespace tmb::app::testing
