// The catalogue's companions: a quantity label starts from what it is authored with and never goes
// below one; the art of a layout comes from its atlases and leaves with the layout; a set of tabs
// shows one page and fits its parts to the screen's logical size.

#include "features/shops/shop_floor_companions.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/application.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/full_screen_frame.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb::windows_test {
namespace {

// Each test puts named children under an inactive object, adds one companion, fills its fields and
// only then activates the object, so the companion starts with its parts and settings in place.
// Names are the link between the settings and the children. The results are read back from the
// children and the companion's own state, after activation and again after a further call, a
// resize or a deactivation.
class ShopFloorCompanions : public WindowTest {
 protected:
  // 100 by 40 at the start, so another size found later comes from the companion.
  engine::ui::RectTransform* Rect(engine::SceneObject* parent, const std::string& name) {
    return TMBKilnUI::Rect(parent, name, {0, 0}, {100, 40});
  }
};

TEST_F(ShopFloorCompanions, AQuantityStartsFromItsLabelAndStaysAtOneOrMore) {
  // 0 and -3 are numbers below the floor and are raised to 1; x2 is not a number and starts at 1
  // as well.
  struct Case {
    const char* authored;
    int start;
  } cases[] = {{"5", 5}, {"1", 1}, {"0", 1}, {"-3", 1}, {"x2", 1}, {"", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.authored);
    engine::SceneObject* o = rt.CreateObject("Quantity");
    o->SetActive(false);
    engine::ui::Text* label = frame_parts::LabelOf(&Rect(o, "Count")->object(), "");
    label->set_text(c.authored);
    auto* preview = o->AddComponent<TMBKilnUIShopQuantityPreview>();
    preview->label = "Count";
    o->SetActive(true);
    EXPECT_EQ(preview->quantity, c.start);
    EXPECT_EQ(label->text(), std::to_string(c.start));
    preview->Adjust(2);
    EXPECT_EQ(preview->quantity, c.start + 2);
    // From 5 the steps are 7, then 7 - 100 = -93, held to 1, and the label follows.
    preview->Adjust(-100);
    EXPECT_EQ(preview->quantity, 1);
    EXPECT_EQ(label->text(), "1");
  }
}

TEST_F(ShopFloorCompanions, ALayoutsArtComesFromItsAtlasesAndLeavesWithIt) {
  engine::SceneObject* o = rt.CreateObject("Layout");
  o->SetActive(false);
  Rect(o, "Back");
  Rect(o, "Missing");
  engine::ui::Image* kept = frame_parts::ImageOf(&Rect(o, "Kept")->object(), "");
  // The same region as the companion's entry for Kept, so only comparing pointers can tell whether
  // this sprite was replaced by a fresh one.
  auto own = TMBNativeAtlas::CreateSprite("UI/Atlas/TMB_PopUp", "PopUp_Bg01", true);
  ASSERT_NE(own, nullptr);
  kept->set_sprite(own);
  auto* art = o->AddComponent<TMBKilnUIPreviewArt>();
  art->graphics = {{"Back", "UI/Atlas/TMB_PopUp", "PopUp_Bg01", true},
                   {"Missing", "UI/Atlas/TMB_PopUp", "NoSuchRegion", false},
                   {"Kept", "UI/Atlas/TMB_PopUp", "PopUp_Bg01", false}};
  o->SetActive(true);
  engine::ui::Image* back = o->FindChild("Back")->GetComponent<engine::ui::Image>();
  engine::ui::Image* missing = o->FindChild("Missing")->GetComponent<engine::ui::Image>();
  ASSERT_NE(back, nullptr);
  ASSERT_NE(missing, nullptr);
  EXPECT_NE(back->sprite(), nullptr);
  EXPECT_TRUE(back->enabled());
  EXPECT_EQ(missing->sprite(), nullptr);
  EXPECT_FALSE(missing->enabled()) << "no sprite came back";
  EXPECT_EQ(kept->sprite(), own) << "an image with a sprite keeps it";
  // One of three entries: Missing yielded no sprite and Kept was already filled, so only the
  // sprite for Back is the companion's to release.
  EXPECT_EQ(art->OwnedSprites(), 1u);
  o->SetActive(false);
  EXPECT_EQ(back->sprite(), nullptr) << "its own sprites leave with it";
  EXPECT_EQ(kept->sprite(), own);
  EXPECT_EQ(art->OwnedSprites(), 0u);
}

TEST_F(ShopFloorCompanions, TabsShowOnePageAndFitTheirPartsToTheScreen) {
  // The screen size is shared by the whole process, so the old one is kept and put back at the
  // end; a failed EXPECT in between does not leave the test early.
  const int width = engine::Application::ScreenWidth(), height = engine::Application::ScreenHeight();
  engine::Application::SetScreenSize(1080, 1920);
  engine::SceneObject* o = rt.CreateObject("Tabs");
  o->SetActive(false);
  for (const char* name :
       {"Page0", "Page1", "Normal0", "Normal1", "Selected0", "Selected1", "Extra1", "View"})
    Rect(o, name);
  auto* tabs = o->AddComponent<TMBKilnUIPreviewTabs>();
  tabs->tabs = {{"Page0", "Normal0", "Selected0", {}}, {"Page1", "Normal1", "Selected1", {"Extra1"}}};
  tabs->defaultTab = 1;
  // The pair {40, 100} is taken off the logical size: 640 - 40 = 600 wide, and 640 x 1920 / 1080 =
  // 1137.8, less 100, rounds to 1038 tall.
  tabs->fits = {{"View", true, true, {40, 100}}};
  o->SetActive(true);
  auto shown = [o](const char* name) { return o->FindChild(name)->active_self(); };
  EXPECT_EQ(tabs->Selected(), 1);
  EXPECT_TRUE(shown("Page1") && shown("Selected1") && shown("Extra1") && shown("Normal0"));
  EXPECT_FALSE(shown("Page0") || shown("Selected0") || shown("Normal1"));
  // 1080 x 1920: 640 wide at least, as tall as that width at the screen's aspect.
  EXPECT_EQ(engine::ui::RectTransform::Of(*o->FindChild("View"))->size_delta(), (engine::Vector2{600, 1038}));
  tabs->Select(0);
  EXPECT_TRUE(shown("Page0") && shown("Normal1"));
  EXPECT_FALSE(shown("Extra1"));
  engine::Application::SetScreenSize(1920, 1080);
  // No frame is stepped here, so Update is called by hand to take in the new size: 960 x 1920 /
  // 1080 = 1706.7, less 40, gives 1667, and 960 less 100 gives 860.
  tabs->Update();
  // Wide: the width follows 960 logical rows at the screen's aspect.
  EXPECT_EQ(engine::ui::RectTransform::Of(*o->FindChild("View"))->size_delta(), (engine::Vector2{1667, 860}));
  engine::Application::SetScreenSize(width, height);
}

}  // namespace
}  // namespace tmb::windows_test
