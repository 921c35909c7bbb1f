// After the real start-up to the built house, every seam and hook that the program is meant to fill
// is filled; the ones left open on purpose say why, and none of those is filled behind its mark.

#include <algorithm>

#include "core/seam_registry.h"
#include "engine/component_registry.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/app/support/running_client.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/picture_marks.h"
#include "ui/windows/framework/window_types.h"

namespace tmb::app::testing {
namespace {

std::string Lines(const std::vector<std::string>& names) {
  std::string all;
  for (const auto& n : names) all += "  " + n + "\n";
  return all;
}

bool Lists(const std::vector<std::string>& all, const std::string& part) {
  return std::any_of(all.begin(), all.end(),
                     [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

// The check every case ends with finds an image shown with nothing to draw, and passes over a
// transparent one, a colour fill and one marked open (whose reason it lists).
TEST_F(RunningClient, TheEndCheckFindsAShownPictureThatDrawsNothing) {
  PictureSurvey empty, clear, filled, open, drawn;
  const RoadReport report = Run([&](int) {
    engine::ui::RectTransform* canvas = TMBKilnUI::CreateModal("PictureCheckCanvas");
    engine::ui::Image* image =
        TMBKilnUI::Image(TMBKilnUI::Rect(&canvas->object(), "Unpainted", {0, 0}, {40, 40}), nullptr,
                         engine::Color::white(), false);
    empty = SurveyPictures();
    image->set_color({1, 1, 1, 0});
    clear = SurveyPictures();
    image->set_color(engine::Color::white());
    TMBPictureMark::ColorFill(&image->object());
    filled = SurveyPictures();
    TMBPictureMark::Open(&image->object(), TMBOpen{"a picture for the check's own case"});
    open = SurveyPictures();
    canvas->object().SetActive(false);
    engine::Runtime::Current()->Destroy(&canvas->object());
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(Lists(empty.undrawn, "PictureCheckCanvas/Unpainted (image)")) << Lines(empty.undrawn);
  EXPECT_FALSE(Lists(clear.undrawn, "Unpainted")) << "a transparent image draws nothing by kind";
  EXPECT_FALSE(Lists(filled.undrawn, "Unpainted")) << "a colour fill";
  EXPECT_FALSE(Lists(open.undrawn, "Unpainted"));
  EXPECT_TRUE(Lists(open.openReasons, "a picture for the check's own case (1 picture)"))
      << Lines(open.openReasons);
}

TEST_F(RunningClient, EverySeamIsFilledOnceTheHouseIsBuilt) {
  std::vector<std::string> unfilled, stale;
  std::vector<TMBSeamRecord> all;
  const RoadReport report = Run([&](int) {
    unfilled = TMBSeamRegistry::Unfilled();
    stale = TMBSeamRegistry::FilledButMarkedOpen();
    all = TMBSeamRegistry::All();
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(unfilled.empty()) << "left empty by the start-up:\n" << Lines(unfilled);
  EXPECT_TRUE(stale.empty()) << "marked open but filled (drop the mark):\n" << Lines(stale);
  std::vector<std::string> open;
  for (const TMBSeamRecord& s : all)
    if (s.open()) open.push_back(s.name + ": " + s.openReason);
  ::testing::Test::RecordProperty("open_seams", Lines(open));
}

// Every window type the client asks for has its window in the running controllers' tables, or is
// marked open with the screens that bring it; none marked open has its window already.
TEST_F(RunningClient, EveryWindowTypeAskedForHasAWindowOnceTheHouseIsBuilt) {
  std::vector<std::string> unregistered, stale;
  std::vector<TMBWindowTypeRecord> all;
  const RoadReport report = Run([&](int) {
    unregistered = TMBWindowTypeCheck::Unregistered();
    stale = TMBWindowTypeCheck::RegisteredButMarkedOpen();
    all = TMBWindowTypeCheck::All();
    return false;
  });
  ASSERT_TRUE(report.houseBuilt) << report.error << "\n" << Steps(report);
  size_t registered = 0;
  std::vector<std::string> open;
  for (const TMBWindowTypeRecord& r : all) {
    registered += r.registered;
    if (r.open()) open.push_back(r.name + ": " + r.openReason);
  }
  EXPECT_GT(registered, 0u) << "the window controllers of the game scene were not found";
  EXPECT_TRUE(unregistered.empty()) << "asked for, with no window and no open mark:\n" << Lines(unregistered);
  EXPECT_TRUE(stale.empty()) << "marked open but registered (drop the mark):\n" << Lines(stale);
  ::testing::Test::RecordProperty("open_windows", Lines(open));
}

// Scene files and stored data name components by their registered names, and the code finds a
// component by its TypeName(): the two agree for every type the running client registers.
TEST_F(RunningClient, EveryRegisteredComponentIsNamedAsItsTypeNames) {
  std::vector<std::string> names, mismatched;
  const RoadReport report = Run([&](int) {
    const engine::ComponentRegistry& registry = engine::ComponentRegistry::Default();
    names = registry.Names();
    for (const std::string& name : names) {
      std::unique_ptr<engine::Component> c = registry.Create(name);
      const std::string typeName = c ? c->TypeName() : "(none made)";
      if (typeName != name) mismatched.push_back(name + " makes " + typeName);
    }
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_GT(names.size(), 100u);
  EXPECT_TRUE(mismatched.empty()) << "registered under another name than the type's own:\n"
                                  << Lines(mismatched);
  ::testing::Test::RecordProperty("component_names", Lines(names));
}

}  // namespace
}  // namespace tmb::app::testing
