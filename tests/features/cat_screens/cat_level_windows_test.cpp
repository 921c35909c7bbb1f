// The top-level alert as its popup event opens it: the line naming the cat as the player wrote the
// name, markup in it shown as written, and its OK closing it.

#include "features/cat_screens/cat_level_windows.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "core/text.h"
#include "data/state/cat_containers.h"
#include "data/tables/meta_data_binder.h"
#include "engine/component_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/window_components.h"

namespace tmb {
namespace {

class CatLevelWindows : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    testing::LoadSampleTables({&TMBMetaDataBinder::instance().itemMetaData()});
    auto& registry = engine::ComponentRegistry::Default();
    if (!registry.Has("TMBUIWindowCatMaxLevelAlert"))
      registry.Register<TMBUIWindowCatMaxLevelAlert>(
          "TMBUIWindowCatMaxLevelAlert",
          [](TMBUIWindowCatMaxLevelAlert& w, std::string_view f, const nlohmann::json& v) {
            return SetMessageWindowField(w, f, v);
          });
    TMBLocalization::SetTable({{"Concert_MaxLevelAlert", "{0} 최고 레벨이 되었어요!"},
                               {"KrSubjectParticle_EUL", "을"},
                               {"KrSubjectParticle_REUL", "를"},
                               {"BtnText_OK", "확인"}});
    windows_ = MakeModalController(
        {{TMBControllerModalWindow::Types::CatMaxLevel, TMBControllerModalWindow::InstantiateTypes::Dynamic,
          "UI/Windows/CatMaxLevel", false}});
  }
  TMBUIWindowCatMaxLevelAlert* Alert() const {
    engine::SceneObject* w = windows_->ActiveWindow();
    return w && w->active_in_hierarchy() ? w->GetComponent<TMBUIWindowCatMaxLevelAlert>() : nullptr;
  }
  TMBControllerModalWindow* windows_ = nullptr;
};

TEST_F(CatLevelWindows, TheTopLevelAlertNamesTheCatAsWritten) {
  struct Case {
    std::string given, shown;
  };
  // A name the player gave is shown with its particle; markup in it stays text.
  const std::vector<Case> cases{{"까망이", "까망이를 최고 레벨이 되었어요!"},
                                {"<b>별</b>", "<b>별</b>을 최고 레벨이 되었어요!"},
                                {"[ff0000]빨강[-]", "[ff0000]빨강[-]을 최고 레벨이 되었어요!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    TMBCatProperty cat;
    cat.cuid = 902;
    cat.catId = 2;
    cat.SetName(c.given);
    router().evt_PopupEventStarted.Fire(TMBPopupEvent_Type::CatMaxLevelWindow, std::vector<std::any>{&cat});
    Step(2);
    TMBUIWindowCatMaxLevelAlert* alert = Alert();
    ASSERT_NE(alert, nullptr);
    ASSERT_NE(alert->Description(), nullptr);
    EXPECT_EQ(engine::ui::StripRichText(alert->Description()->text()), c.shown);
    ASSERT_NE(alert->ConfirmControl(), nullptr);
    alert->ConfirmControl()->Press();
    Step(10);
    EXPECT_EQ(Alert(), nullptr) << "its OK closes it";
  }
}

}  // namespace
}  // namespace tmb
