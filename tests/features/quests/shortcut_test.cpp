// The quest shortcuts' own rules: arguments read as whole numbers or not at all, every form of Execute
// asking for an indicator unless it names its options, the inventory's tab by the item's row with the
// window marking furniture and themes itself and the indicator pointing at the rest, codes whose
// window is missing doing nothing but log, the indicator's pointer placed for its code and closed by a
// touch, a popup or the back key, and the catalogue's spotlight leaving the control's rectangle shrunk
// by its inset.

#include "features/quests/shortcut.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/popup_event_type.h"
#include "data/tables/meta_data_binder.h"
#include "engine/component_registry.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/full_screen_window.h"

namespace tmb {
namespace {

using Code = TMBShortCut::Types;
using Option = TMBShortCut::OptionType;

// Runs the quest shortcuts in a small scene whose windows and indicator come from templates
// written at set-up. A fake inventory window records what each Execute asked of it, and the live
// indicators are counted beside it, so a test sees both halves of a shortcut's effect. MakeWindows
// must run before a shortcut that needs the inventory; the test of missing windows leaves it out
// on purpose. Log output goes to a memory sink for the length of a test, and the sink and level
// found before are put back afterwards.
constexpr const char* kIndicatorTemplate =
    R"({"format": 1, "root": {"name": "ShortCutIndicator", "layer": "UI",
  "components": [{"type": "TMBUIShortCutIndicator"}],
  "children": [{"name": "Pointer", "layer": "UI", "components": [{"type": "RectTransform"}]}]}})";

// An inventory window as the shortcuts see it: it remembers what it was asked and has one card.
class FakeInventory : public engine::ComponentOf<FakeInventory, engine::Component>, public TMBShortCutWindow {
 public:
  std::string TypeName() const override { return "FakeInventory"; }
  bool SelectShortcutTab(int t, int s) override {
    tab = t;
    sub = s;
    return true;
  }
  // Makes a new card on every call and never answers null, so in these tests a missing indicator
  // comes from the shortcut's own choice and not from an item that could not be found.
  engine::SceneObject* LocateShortcutItem(int32_t id, bool mark) override {
    located = id;
    highlight = mark;
    engine::ui::RectTransform* card = engine::ui::RectTransform::Create("Card", &object());
    card->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 60});
    return &card->object();
  }
  // The tabs start at -1 because 0 is an expected answer: a window that was never asked must not
  // pass for one that was sent to tab 0.
  int tab = -1, sub = -1;
  int32_t located = 0;
  bool highlight = false;
};

TEST(ShortCutRequest, ArgumentsAreWholeNumbersOrNothing) {
  struct Case {
    std::vector<std::string> args;
    size_t index;
    std::optional<int32_t> value;
  };
  // Blanks around a number and a leading plus are accepted, but trailing letters or a fraction
  // refuse the whole argument. 4294967296 is 2^32 and would become 0 if it were cut to 32 bits, so
  // it must give nothing, while 2147483647, the largest int32_t, must still pass. An index past
  // the last argument gives nothing as well.
  const std::vector<Case> cases{
      {{"12"}, 0, 12},
      {{" 7 "}, 0, 7},
      {{"+5"}, 0, 5},
      {{"-3"}, 0, -3},
      {{"abc"}, 0, std::nullopt},
      {{"12x"}, 0, std::nullopt},
      {{""}, 0, std::nullopt},
      {{"4294967296"}, 0, std::nullopt},
      {{"2147483647"}, 0, 2147483647},
      {{"1"}, 1, std::nullopt},
      {{"1", "2"}, 1, 2},
      {{"1.5"}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    TMBUIShortCut::Request r;
    r.args = c.args;
    EXPECT_EQ(r.Arg(c.index), c.value) << ::testing::PrintToString(c.args) << " at " << c.index;
  }
}

class ShortCutTest : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    testing::LoadSampleTables({&TMBMetaDataBinder::instance().itemMetaData()});
    InstallQuestShortcuts();
    auto& registry = engine::ComponentRegistry::Default();
    // The default registry is shared between tests, so the fake is registered only when an earlier
    // test has not done it already.
    if (!registry.Has<FakeInventory>()) registry.Register<FakeInventory>();
    WriteResource(std::string(TMBUIShortCut::IndicatorTemplatePath) + ".template.json", kIndicatorTemplate);
    // The fake sits on the same object as the full-screen window component, which is what lets
    // Inventory() find it with GetComponent on the active window.
    WriteResource("FS/Inventory.template.json",
                  R"({"format": 1, "root": {"name": "Inventory", "layer": "UI", "components": [
                    {"type": "TMBUIFullScreenWindowPlain", "fields": {"destroyOnClose": false}},
                    {"type": "FakeInventory"}]}})");
    log_ = std::make_shared<engine::MemoryLogSink>();
    previousSink_ = engine::Log::Sink();
    engine::Log::SetSink(log_);
    previousLevel_ = engine::Log::Level();
    // Warnings have to pass the level filter, because the test of missing windows looks for the
    // shortcuts' log lines in the sink.
    engine::Log::SetLevel(engine::LogLevel::kWarning);
    shortcut_ = rt.CreateObject("ShortCut")->AddComponent<TMBUIShortCut>();
    engine::Input::Reset();
  }
  void TearDown() override {
    engine::Log::SetSink(previousSink_);
    engine::Log::SetLevel(previousLevel_);
    engine::Input::Reset();
    WindowTest::TearDown();
  }

  TMBControllerFullScreenWindow* MakeWindows() {
    engine::SceneObject* o = rt.CreateObject("FullScreenController");
    // The object stays inactive until windowProps is filled, so the controller does not become
    // active with an empty table.
    o->SetActive(false);
    auto* c = o->AddComponent<TMBControllerFullScreenWindow>();
    c->windowProps.resize(17);
    for (int i = 0; i < 17; ++i)
      c->windowProps[static_cast<size_t>(i)].type = static_cast<TMBControllerFullScreenWindow::Types>(i);
    // Every entry first gets the type equal to its index; entry 1 is then replaced whole, and it
    // is the only one given a template to open.
    c->windowProps[1] = {TMBControllerFullScreenWindow::Types::Inventory,
                         TMBControllerFullScreenWindow::InstantiateTypes::Dynamic, "FS/Inventory"};
    o->SetActive(true);
    Step();
    return c;
  }
  // Null when no window is active or the active one has no FakeInventory, so callers check it
  // before reading the recorded values.
  FakeInventory* Inventory(TMBControllerFullScreenWindow* windows) {
    engine::SceneObject* w = windows->ActiveWindow();
    return w ? w->GetComponent<FakeInventory>() : nullptr;
  }
  // The list may still hold empty references and indicators that are on their way out; neither
  // counts as live.
  size_t LiveIndicators() const {
    size_t n = 0;
    for (const auto& i : shortcut_->Indicators()) n += i && !i->Closing() ? 1 : 0;
    return n;
  }

  TMBUIShortCut* shortcut_ = nullptr;
  std::shared_ptr<engine::MemoryLogSink> log_;
  std::shared_ptr<engine::LogSink> previousSink_;
  engine::LogLevel previousLevel_ = engine::LogLevel::kError;
};

TEST_F(ShortCutTest, EveryFormWithoutOptionsAsksForAnIndicator) {
  std::vector<TMBUIShortCut::Request> seen;
  // The recorder takes the place of the code's own action, so the test sees the Request that each
  // overload builds rather than its effect.
  TMBUIShortCut::SetAction(Code::UserInfo,
                           [&](TMBUIShortCut&, const TMBUIShortCut::Request& r) { seen.push_back(r); });
  const std::vector<std::string> two{"1", "2"};
  shortcut_->Execute(TMBShortCut(Code::UserInfo, {"9"}, {}));
  shortcut_->Execute(Code::UserInfo);
  shortcut_->Execute(Code::UserInfo, std::string("3"));
  shortcut_->Execute(Code::UserInfo, std::string("3"), Option::Indicator);
  shortcut_->Execute(Code::UserInfo, std::string("3"), std::vector<Option>{});
  shortcut_->Execute(Code::UserInfo, two);
  shortcut_->Execute(Code::UserInfo, two, Option::Indicator);
  shortcut_->Execute(Code::UserInfo, Option::Indicator);
  shortcut_->Execute(Code::UserInfo, std::vector<Option>{});
  shortcut_->Execute(Code::UserInfo, two, std::vector<Option>{});
  // Actions are set on the class, not on this shortcut, and the recorder refers to the local
  // vector, so it has to be removed before the test returns. The Execute that follows is the
  // eleventh call, yet the count must stay at ten.
  TMBUIShortCut::SetAction(Code::UserInfo, nullptr);
  shortcut_->Execute(Code::UserInfo);  // the built action again: nothing
  ASSERT_EQ(seen.size(), 10u);
  // In call order. Leaving the options out asks for an indicator, while an explicit empty list
  // declines it: "3" alone gives true at index 2, and "3" with an empty list gives false at index
  // 4.
  const std::vector<std::pair<std::vector<std::string>, bool>> expected{
      {{"9"}, false}, {{}, true},  {{"3"}, true}, {{"3"}, true}, {{"3"}, false},
      {two, true},    {two, true}, {{}, true},    {{}, false},   {two, false}};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].args, expected[i].first) << "form " << i;
    EXPECT_EQ(seen[i].indicator, expected[i].second) << "form " << i;
  }
}

TEST_F(ShortCutTest, TheInventoryOpensOnTheItemsTabAndMarksOrPointsAtIt) {
  TMBControllerFullScreenWindow* windows = MakeWindows();
  struct Case {
    int32_t item;
    bool indicator;
    int tab, sub;
    bool highlight;
    size_t indicators;
  };
  // A product (and an item the tables lack) is pointed at; furniture and themes the window marks.
  const std::vector<Case> cases{
      {2000001, true, 0, 0, false, 1},  {99000001, true, 0, 0, false, 1}, {5000001, true, 1, 3, true, 0},
      {5000002, true, 1, 2, true, 0},   {5000003, true, 1, 1, true, 0},   {7000001, true, 2, 1, true, 0},
      {5000001, false, 1, 3, false, 0}, {2000001, false, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Indicators of earlier cases may still be alive, so each case is judged by the difference. A
    // count from zero would charge the second product with the first one's indicator.
    const size_t before = LiveIndicators();
    if (c.indicator)
      shortcut_->Execute(Code::Inventory, std::to_string(c.item));
    else
      shortcut_->Execute(Code::Inventory, std::to_string(c.item), std::vector<Option>{});
    FakeInventory* inventory = Inventory(windows);
    ASSERT_NE(inventory, nullptr);
    EXPECT_EQ(inventory->tab, c.tab);
    EXPECT_EQ(inventory->sub, c.sub);
    // The item is located even when no indicator is wanted: 5000001 with an empty option list is
    // still looked up, only with highlight false.
    EXPECT_EQ(inventory->located, c.item);
    EXPECT_EQ(inventory->highlight, c.highlight);
    EXPECT_EQ(LiveIndicators() - before, c.indicators);
  }
  // The indicator's pointer stands where the inventory's code puts it, and it sits on the card's top.
  TMBUIShortCutIndicator* first = shortcut_->Indicators().front().get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->localPosition->transform().local_position(), (engine::Vector3{235, -110, 0}));
  // The card is 60 high with its pivot in the middle, so its top edge lies 60 / 2 = 30 above the
  // target's position.
  EXPECT_EQ(first->TargetOffset, (engine::Vector3{0, 30, 0}));
  // A tab asked for by number, a missing sub-tab taken as 0.
  shortcut_->Execute(Code::InventoryTab, std::vector<std::string>{"2"});
  EXPECT_EQ(Inventory(windows)->tab, 2);
  EXPECT_EQ(Inventory(windows)->sub, 0);
  shortcut_->Execute(Code::InventoryTab, std::vector<std::string>{"1", "-4"});
  // "-4" reads as a valid whole number, so it is its range, not its parsing, that turns it into
  // sub-tab 0.
  EXPECT_EQ(Inventory(windows)->sub, 0);
}

TEST_F(ShortCutTest, ACodeWhoseWindowOrArgumentIsMissingDoesNothingAndLogs) {
  struct Case {
    Code code;
    std::vector<std::string> args;
  };
  // No window controller in this scene, no cats, no furniture, no bistro.
  const std::vector<Case> cases{
      {Code::Inventory, {"2000001"}}, {Code::Inventory, {"carrot"}},
      {Code::InteriorShop, {}},       {Code::InteriorShopTab, {"1"}},
      {Code::CatInfoChangeName, {}},  {Code::Cat, {"101"}},
      {Code::Obj, {"4000002"}},       {Code::Bistro, {}},
      {Code::LuckyCatBoxDetail, {}},  {Code::CatOrCatCollection, {"x"}},
      {Code::Friend, {"one"}},        {Code::InventoryOrFarm, {""}},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a line logged for an earlier code cannot satisfy the check
    // for this one.
    log_->Clear();
    EXPECT_NO_THROW(shortcut_->Execute(c.code, c.args));
    // The colon closes the number: without it, a search for code 1 would also match a line about
    // code 12.
    EXPECT_TRUE(log_->Contains("shortcut " + std::to_string(static_cast<int>(c.code)) + ":"))
        << static_cast<int>(c.code) << " " << ::testing::PrintToString(c.args);
    EXPECT_EQ(LiveIndicators(), 0u);
  }
}

TEST_F(ShortCutTest, AnIndicatorClosesOnATouchAPopupOrTheBackKey) {
  engine::SceneObject* target = rt.CreateObject("Target");
  auto close = [&](const char* how, const std::function<void()>& act) {
    SCOPED_TRACE(how);
    // Held by ObjectRef, which turns false once the object is gone; a raw pointer could not be
    // tested after the indicator closes.
    engine::ObjectRef<TMBUIShortCutIndicator> i = shortcut_->_createIndicator(target, Code::Bistro, {});
    ASSERT_TRUE(i);
    EXPECT_EQ(i->target(), target);
    EXPECT_EQ(i->localPosition->transform().local_position(), (engine::Vector3{0, 220, 0}));
    // Idle frames come first, so that the closing seen later can be put down to the act and not to
    // time passing.
    Step(2);
    ASSERT_TRUE(i) << "it stays while nothing happens";
    act();
    Step(3);
    EXPECT_FALSE(i) << "gone";
  };
  close("a touch begins", [&] { router().evt_GameObjectTouched.Fire(nullptr, engine::TouchPhase::kBegan); });
  close("a popup event starts", [&] {
    router().evt_PopupEventStarted.Fire(TMBPopupEvent_Type::QuestIntro, std::vector<std::any>{});
  });
  close("the back key", [] { engine::Input::KeyDown(engine::kBackKey); });
  // The key is released and a frame run, so that the back key is no longer down when the next
  // indicator is made.
  engine::Input::KeyUp(engine::kBackKey);
  Step();
  // A touch that only moves leaves it.
  engine::ObjectRef<TMBUIShortCutIndicator> kept = shortcut_->_createIndicator(target, Code::Obj, {});
  router().evt_GameObjectTouched.Fire(nullptr, engine::TouchPhase::kMoved);
  Step(2);
  EXPECT_TRUE(kept);
}

TEST_F(ShortCutTest, TheSpotlightLeavesTheControlShrunkByItsInset) {
  engine::SceneObject* canvasObject = rt.CreateObject("Canvas");
  canvasObject->AddComponent<engine::ui::Canvas>();
  engine::ui::RectTransform* canvas = engine::ui::RectTransform::Of(*canvasObject);
  canvas->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {640, 960});
  engine::ui::RectTransform* control = engine::ui::RectTransform::Create("Control", canvasObject);
  // Anchors and pivot are centred, so the control's middle is at 320 + 20 = 340 across and 480 -
  // 100 = 380 up. Half its size, 50 by 20, on either side gives its edges.
  control->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, -100}, {100, 40});
  TMBCatalogSpotlight spot(canvas, 2.5f);
  ASSERT_NE(spot.Root(), nullptr);
  EXPECT_EQ(spot.Root()->object().name(), "TutorialShade");
  EXPECT_FALSE(spot.Root()->object().active_self()) << "hidden until a control is shown";
  spot.Show(control);
  EXPECT_TRUE(spot.Root()->object().active_self());
  auto size = [&](int band) { return spot.Band(band)->size_delta(); };
  auto at = [&](int band) { return spot.Band(band)->anchored_position(); };
  // The control spans x 290..390 and y 360..400 from the shade's lower-left corner.
  EXPECT_EQ(size(0), (engine::Vector2{640, 362.5f}));
  // The inset of 2.5 moves each edge inwards: the hole's top is 400 - 2.5 = 397.5, and band 1
  // fills the 960 - 397.5 = 562.5 above it. Band 0 covers what lies below 360 + 2.5 = 362.5, and
  // bands 2 and 3 fill the sides at the hole's height.
  EXPECT_EQ(at(1), (engine::Vector2{0, 397.5f}));
  EXPECT_EQ(size(1), (engine::Vector2{640, 562.5f}));
  EXPECT_EQ(size(2), (engine::Vector2{292.5f, 35}));
  EXPECT_EQ(at(3), (engine::Vector2{387.5f, 362.5f}));
  EXPECT_EQ(size(3), (engine::Vector2{252.5f, 35}));
  // The gap between the side bands is 387.5 - 292.5 = 95, which is the control's 100 less the
  // inset twice; the height goes from 40 to 35 in the same way.
  const float holeWidth = at(3).x - size(2).x, holeHeight = at(1).y - size(0).y;
  EXPECT_FLOAT_EQ(holeWidth, 95);
  EXPECT_FLOAT_EQ(holeHeight, 35);
  // A band never takes a negative size; no control hides the shade.
  spot.SetBand(0, 0, 0, -5, -1);
  EXPECT_EQ(size(0), (engine::Vector2{0, 0}));
  spot.Show(nullptr);
  EXPECT_FALSE(spot.Root()->object().active_self());
}

}  // namespace
}  // namespace tmb
