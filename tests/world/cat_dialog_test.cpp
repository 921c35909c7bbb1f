// The speech balloon over a cat: a line shown for a time hides itself once the time is up; one shown
// for no time stays until it is hidden.

#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "tests/world/world_fixture.h"
#include "world/base/cat_view.h"

namespace tmb {
namespace {

class CatDialogTest : public testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    owner_ = rt_->CreateObject("Cat");
    dialog_ = rt_->CreateObject("Balloon")->AddComponent<TMBUICatDialog>();
  }
  engine::SceneObject* owner_ = nullptr;
  TMBUICatDialog* dialog_ = nullptr;
};

TEST_F(CatDialogTest, ALineShownForATimeHidesItselfAndOneShownForNoTimeStays) {
  struct Case {
    float seconds;
    bool shownAfterTwo, shownAfterFour;
  };
  for (const Case c : {Case{3, true, false}, Case{0, true, true}, Case{-1, true, true}}) {
    dialog_->Show(owner_, "안녕", c.seconds);
    for (int i = 0; i < 20; ++i) rt_->StepFor(0.1);
    EXPECT_EQ(dialog_->IsShown(), c.shownAfterTwo) << c.seconds << " s, after 2 s";
    for (int i = 0; i < 20; ++i) rt_->StepFor(0.1);
    EXPECT_EQ(dialog_->IsShown(), c.shownAfterFour) << c.seconds << " s, after 4 s";
    dialog_->Hide();
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_FALSE(dialog_->object().active_self());
  }
}

}  // namespace
}  // namespace tmb
