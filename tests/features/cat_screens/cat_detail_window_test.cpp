// A cat's detail window as the modal queue opens it: the experience it says is left to the next level
// is the table's need against the server's experience, never below none and never wrapped.

#include "features/cat_screens/cat_detail_window.h"

#include <gtest/gtest.h>

#include <any>
#include <limits>
#include <memory>
#include <string>

#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/tables/meta_data_binder.h"
#include "engine/component_registry.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/window_services.h"
#include "ui/windows/window_components.h"

namespace tmb {
namespace {

// Queues a cat record as the window's data on a modal controller and reads back the text the
// opened window shows. SetUp loads the tables, registers the window component, fills in the label
// texts and builds a controller that knows this one window. The test then repeats one cycle for
// each experience value: enqueue, step, read through Details(), close, and step again so the next
// case starts with the queue free.
class CatDetailWindow : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    TMBMetaDataBinder& tables = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&tables.itemMetaData(), &tables.passiveSkillMetaData()});
    auto& registry = engine::ComponentRegistry::Default();
    if (!registry.Has<TMBUIWindowCatDetailInfo>())
      registry.Register<TMBUIWindowCatDetailInfo>(SetMessageWindowField);
    TMBLocalization::SetTable({{"CatHobbyRemainExp", "{0} left"}, {"LevelPrefix", "Lv."}});
    TMBWindowServices::hasPortraits.Fill([] { return true; });
    windows_ = MakeModalController(
        {{TMBControllerModalWindow::Types::CatDetailInfo, TMBControllerModalWindow::InstantiateTypes::Dynamic,
          "UI/Windows/CatDetailInfo", false}});
  }
  TMBUIWindowCatDetailInfo* Details() const {
    engine::SceneObject* w = windows_->ActiveWindow();
    // A queued window that is not active yet reads as null, as does a window of another kind.
    return w && w->active_in_hierarchy() ? w->GetComponent<TMBUIWindowCatDetailInfo>() : nullptr;
  }
  TMBControllerModalWindow* windows_ = nullptr;
};

TEST_F(CatDetailWindow, TheExperienceLeftIsTheNeedAgainstTheServersExperienceUnwrapped) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
  // With a need of 20, an experience of 5 leaves 15 and one of 30 leaves 0, not -10. The lowest
  // int32 plus 20 would leave 2147483648, one past the largest int32, so the window must show
  // 2147483647.
  const struct {
    int32_t exp, left;
  } cases[] = {{5, 15}, {20, 0}, {30, 0}, {least, most}, {least + 20, most}, {most, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exp);
    auto cat = std::make_shared<TMBCatProperty>();
    cat->cuid = 901;
    cat->catId = 1;  // 20 to its second level
    cat->SetLevel(1);
    cat->SetExp(c.exp);
    windows_->EnqueueWindow(TMBControllerModalWindow::Types::CatDetailInfo,
                            std::make_shared<TMBWindowData>(TMBWindowData{cat}));
    Step(2);
    TMBUIWindowCatDetailInfo* w = Details();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ExperienceText(), std::to_string(c.left) + " left");
    EXPECT_TRUE(windows_->CloseActiveWindow());
    Step(10);
  }
}

}  // namespace
}  // namespace tmb
