// The screens' preview cat: dressed from a record (its own decorations or its kind's defaults), shown
// once its skin and accessories are in, trying decorations on and off, and drawn into its texture.

#include "world/base/render_texture_cat.h"

#include <gtest/gtest.h>

#include "data/state/cat_containers.h"
#include "engine/camera.h"
#include "engine/media/rendering.h"
#include "engine/object_template.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/world/world_fixture.h"
#include "world/base/cat_makeup_handler.h"
#include "world/base/cat_view.h"
#include "world/component_types.h"

namespace tmb {
namespace {

constexpr const char* kPreviewTemplate = "Prefabs/Cat/Cat/TMBUIRenderTextureCat";

class PreviewCat : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    RegisterWorldSceneComponents();
    engine::SceneObject* stage = engine::ObjectTemplate::Instantiate(kPreviewTemplate);
    ASSERT_NE(stage, nullptr);
    preview_ = stage->GetComponent<TMBUIRenderTextureCat>();
    ASSERT_NE(preview_, nullptr);
    rt_->StepFor(1.0 / 30);  // Start makes the texture
  }
  TMBCatView* View() const { return preview_->catView.get(); }
  int32_t Part(int32_t part) const { return View()->property->GetDecoItemId(part); }

  TMBUIRenderTextureCat* preview_ = nullptr;
};

TEST_F(PreviewCat, ItsStageGivesTheCameraAndTheCatAndTheCameraDrawsIntoTheTexture) {
  ASSERT_NE(preview_->camera.get(), nullptr);
  ASSERT_NE(View(), nullptr);
  ASSERT_NE(View()->object().transform().parent(), nullptr);
  EXPECT_EQ(preview_->catAnimationRoot.get(), &View()->object().transform().parent()->object());
  EXPECT_EQ(TMBUIRenderTextureCat::Instance(), preview_);
  const auto& texture = preview_->PreviewTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 512);
  EXPECT_EQ(texture->height(), 512);
  EXPECT_EQ(texture->depth(), 24);
  EXPECT_EQ(preview_->camera->target_texture(), texture);
  // A second stage does not take the first one's place.
  engine::ObjectTemplate::Instantiate(kPreviewTemplate);
  EXPECT_EQ(TMBUIRenderTextureCat::Instance(), preview_);
}

TEST_F(PreviewCat, AnOwnedCatWearsItsOwnDecorationsAnotherItsKindsDefaults) {
  struct Case {
    const char* name;
    int64_t cuid;
    std::array<int32_t, 4> worn, shown;
  };
  // Cat 1's defaults in the cat table: 1000005 on the head, 1000002 on the face.
  const Case cases[] = {
      {"owned", 77, {1000001, 0, 0, 1000004}, {1000001, 0, 0, 1000004}},
      {"not owned yet", 0, {1000001, 0, 0, 1000004}, {1000005, 1000002, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMBCatProperty cat;
    cat.cuid = c.cuid;
    cat.catId = 1;
    for (int32_t p = 0; p < 4; ++p) cat.SetDecoItemId(p, c.worn[static_cast<size_t>(p)]);
    int done = 0;
    preview_->Set(&cat, [&done] { ++done; });
    EXPECT_EQ(done, 1) << "the completion runs once both loads are in";
    EXPECT_TRUE(preview_->IsSkinLoaded());
    EXPECT_TRUE(preview_->IsAccLoaded());
    EXPECT_TRUE(View()->object().active_self());
    EXPECT_EQ(View()->property->catId, 1);
    EXPECT_NE(View()->property.get(), &cat) << "the preview dresses a record of its own";
    for (int32_t p = 0; p < 4; ++p) {
      EXPECT_EQ(Part(p), c.shown[static_cast<size_t>(p)]) << p;
      EXPECT_EQ(View()->catDecoObjects[static_cast<size_t>(p)].get() != nullptr,
                c.shown[static_cast<size_t>(p)] != 0)
          << p;
    }
    // The accessories wear the interface's outlined shader.
    for (auto& acc : View()->catDecoObjects) {
      auto* r = acc.get() ? acc->GetComponent<engine::MeshRenderer>() : nullptr;
      if (!r) continue;
      EXPECT_EQ(r->material()->shader()->shader_name(), TMBUIRenderTextureCat::AccessoryShader);
    }
    // Trying a decoration on later does not run the completion again.
    preview_->Makeup()->Equip(1000009);
    EXPECT_EQ(done, 1);
  }
}

TEST_F(PreviewCat, NoRecordLeavesThePreviewEmptyAndRunsNothing) {
  TMBCatProperty cat;
  cat.catId = 2;
  preview_->Set(&cat);
  ASSERT_TRUE(View()->object().active_self());
  int done = 0;
  preview_->Set(nullptr, [&done] { ++done; });
  EXPECT_FALSE(View()->object().active_self());
  EXPECT_EQ(done, 0);
  EXPECT_EQ(View()->property->catId, 0) << "the view holds a fresh, empty record";
  EXPECT_FALSE(preview_->IsSkinLoaded());
}

TEST_F(PreviewCat, OnlyCatDecorationsAreTriedOnAndOff) {
  TMBCatProperty cat;
  cat.cuid = 5;
  cat.catId = 1;
  cat.SetDecoItemId(3, 1000004);
  preview_->Set(&cat);
  // The screens try items on through the dress-up handler on the preview's rig.
  TMBCatMakeupHandler* makeup = preview_->Makeup();
  ASSERT_NE(makeup, nullptr);
  EXPECT_EQ(makeup->catView.get(), View());
  makeup->Equip(1);  // a cat, not a decoration
  for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(Part(p), p == 3 ? 1000004 : 0);
  makeup->Equip(1000006);  // the face part
  EXPECT_EQ(Part(1), 1000006);
  ASSERT_NE(View()->catDecoObjects[1].get(), nullptr);
  // A decoration tried on wears the interface's shader as the ones the cat came in.
  auto* tried = View()->catDecoObjects[1]->GetComponent<engine::MeshRenderer>();
  ASSERT_NE(tried, nullptr);
  EXPECT_EQ(tried->material()->shader()->shader_name(), TMBUIRenderTextureCat::AccessoryShader);
  EXPECT_TRUE(makeup->IsChanged(cat));
  makeup->Unequip(1000004);
  EXPECT_EQ(Part(3), 0);
  EXPECT_EQ(View()->catDecoObjects[3].get(), nullptr);
  makeup->Unequip(2);  // not a decoration: nothing changes
  EXPECT_EQ(Part(1), 1000006);
  EXPECT_EQ(cat.GetDecoItemId(1), 0) << "the cat's own record is not touched";
}

TEST_F(PreviewCat, AssignedImagesShowTheTextureUnstretched) {
  struct Case {
    float width, height, aspect;
  };
  const Case cases[] = {{300, 150, 2}, {120, 0, 120}, {100, 400, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    engine::SceneObject* o = rt_->CreateObject("Portrait");
    auto* rect = o->AddComponent<engine::ui::RectTransform>();
    rect->set_size_delta({c.width, c.height});
    auto* image = o->AddComponent<engine::ui::RawImage>();
    preview_->Assign(image);
    EXPECT_EQ(image->texture(), preview_->PreviewTexture());
    EXPECT_FLOAT_EQ(preview_->camera->aspect(), c.aspect);
  }
}

TEST_F(PreviewCat, EnablingSwitchesCameraAndCatTogether) {
  for (bool on : {false, true, false}) {
    preview_->Enable(on);
    EXPECT_EQ(preview_->camera->object().active_self(), on);
    EXPECT_EQ(View()->object().active_self(), on);
  }
}

}  // namespace
}  // namespace tmb
