// The canvas's frame pass lays out only what changed: every change leaves the screen as a whole layout
// would, and touches nothing outside the groups it reaches.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {
namespace {

// Reports no sizes and sets nothing; it only notes that the layout passes reached its object.
class LayoutProbe : public ComponentOf<LayoutProbe>, public ILayoutElement, public ILayoutController {
 public:
  void CalculateLayoutInputHorizontal() override { ++reached; }
  void CalculateLayoutInputVertical() override { ++reached; }
  void SetLayoutHorizontal() override { ++reached; }
  void SetLayoutVertical() override { ++reached; }
  // One layout can raise this through several of the four callbacks, so its size means little;
  // Reached() asks whether it is above zero and then clears it.
  int reached = 0;
};

// Full paths of objects below `root`, parent first.
std::string PathOf(const SceneObject& o, const SceneObject& root) {
  // Climbs the parents and puts their names in front, stopping short of root, so the label in the
  // third row gives List/Row2/Cell1. Given root itself, the climb starts above it and the result
  // begins or ends with root's own name instead of being empty.
  std::string path = o.name();
  for (const SceneObject* p = o.parent(); p && p != &root; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

// Appends the object before its children and does not clear the list first. SetUp needs the
// finished list before it starts adding probes; Placements walks the same order.
void Collect(SceneObject& o, std::vector<SceneObject*>* out) {
  out->push_back(&o);
  for (SceneObject* c : o.children()) Collect(*c, out);
}

// A column of rows (icon, label, buttons) beside a free panel whose stretched inner part stacks two bars.
class UiLayoutChangesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    canvas_ = Overlay("Screen");
    list_ = RectTransform::Create("List", &canvas_.rect->object());
    // Set takes the two anchors, pivot, position and size. With zero size the list is its anchor
    // span, the left half of the canvas: x 0..320 on a 640 wide screen.
    list_->Set({0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* column = list_->object().AddComponent<VerticalLayoutGroup>();
    column->set_spacing(4);
    column->set_padding({10, 10, 10, 10});
    for (int r = 0; r < 6; ++r) {
      RectTransform* row = RectTransform::Create("Row" + std::to_string(r), &list_->object());
      row->object().AddComponent<HorizontalLayoutGroup>()->set_spacing(3);
      for (int c = 0; c < 4; ++c) {
        RectTransform* cell = RectTransform::Create("Cell" + std::to_string(c), &row->object());
        if (c == 1) {
          auto* label = cell->object().AddComponent<Text>();
          label->set_font_size(20);
          label->set_text("방 " + std::to_string(r));
          cell->object().AddComponent<LayoutElement>()->set_flexible_width(2);
        } else {
          cell->object().AddComponent<Image>();
          // Gives 20, 30 and 35 for cells 0, 2 and 3. The widths differ, so a change of order
          // shows up in the placements.
          cell->object().AddComponent<LayoutElement>()->set_preferred_width(20.0f + 5.0f * c);
        }
      }
    }
    // Centred 160 right of the middle, the panel spans x 380..580 and stays clear of the list. No
    // layout group holds it, so changes to it have no reason to reach the column.
    panel_ = Box(&canvas_.rect->object(), "Panel", {160, 0}, {200, 300});
    RectTransform* inner = RectTransform::Create("Inner", &panel_->object());
    inner->Stretch();
    inner->object().AddComponent<VerticalLayoutGroup>();
    for (int i = 0; i < 2; ++i) RectTransform::Create("Bar" + std::to_string(i), &inner->object());
    std::vector<SceneObject*> all;
    Collect(canvas_.rect->object(), &all);
    for (SceneObject* o : all)
      if (o != &canvas_.rect->object())
        probes_[PathOf(*o, canvas_.rect->object())] = o->AddComponent<LayoutProbe>();
    // Settles the first layout. The probes have counted it by now, so a test must call Reached()
    // and drop the result before it measures anything.
    Frame();
  }

  // Looks the path up in the tree as it stands now, while the keys of probes_ stay as they were at
  // set-up. The two part ways once an object is moved or renamed.
  SceneObject& At(const std::string& path) {
    SceneObject* o = canvas_.rect->object().FindChild(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }

  // Paths the layout reached since the last call.
  std::set<std::string> Reached() {
    std::set<std::string> out;
    for (auto& [path, probe] : probes_) {
      if (probe->reached > 0) out.insert(path);
      // Reading clears the counts, so a second call with no layout in between gives an empty set.
      probe->reached = 0;
    }
    return out;
  }

  // Every rectangle's corners on the screen.
  std::map<std::string, std::vector<float>> Placements() {
    std::map<std::string, std::vector<float>> out;
    std::vector<SceneObject*> all;
    Collect(canvas_.rect->object(), &all);
    for (SceneObject* o : all) {
      auto* r = o->GetComponent<RectTransform>();
      // Inactive objects are left out, so switching one off changes the number of entries. Compare
      // maps taken with the same objects active.
      if (!r || !o->active_in_hierarchy()) continue;
      Vector3 c[4];
      r->GetWorldCorners(c);
      // Corners 0 and 2 are the bottom left and top right, enough to fix an upright rectangle. The
      // path is the key, so two siblings of one name would overwrite each other here.
      out[PathOf(*o, canvas_.rect->object())] = {c[0].x, c[0].y, c[2].x, c[2].y};
    }
    return out;
  }

  void ExpectSamePlacements(const std::map<std::string, std::vector<float>>& a,
                            const std::map<std::string, std::vector<float>>& b) {
    // Equal sizes, together with finding each path of a in b, prove that both maps hold the same
    // paths. A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(a.size(), b.size());
    for (auto& [path, corners] : a) {
      auto it = b.find(path);
      ASSERT_NE(it, b.end()) << path;
      for (size_t i = 0; i < corners.size(); ++i) EXPECT_NEAR(corners[i], it->second[i], 1e-3f) << path;
    }
  }

  CanvasSetup canvas_{};
  RectTransform* list_ = nullptr;
  RectTransform* panel_ = nullptr;
  // Keyed by the path at set-up. Reached() goes through every pointer, so a test that destroys a
  // probed object has to take its entry out first.
  std::map<std::string, LayoutProbe*> probes_;
};

// The slash after the prefix keeps List/Row1 from accepting a path such as List/Row10. An empty
// reached set passes whatever the prefixes are.
bool Within(const std::set<std::string>& reached, const std::vector<std::string>& prefixes) {
  for (const std::string& path : reached) {
    bool ok = false;
    for (const std::string& p : prefixes) ok = ok || path == p || path.rfind(p + "/", 0) == 0;
    if (!ok) return false;
  }
  return true;
}

std::string Join(const std::set<std::string>& s) {
  std::string out;
  for (auto& x : s) out += x + " ";
  return out;
}

TEST_F(UiLayoutChangesTest, AFrameLaysOutWhatAChangeReachesAndEndsAsAWholeLayoutWould) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string must;                   // reached for certain
    std::vector<std::string> subtrees;  // the reach stays inside these
    bool column = true;                 // and the column itself may be reached (not its other rows)
  };
  // The cases build on one another: each starts from the screen the previous one left, so the cell
  // switched on again needs the case before it. Keep the order when adding to them.
  const std::vector<Case> cases = {
      {"text of a label",
       [&] { At("List/Row2/Cell1").GetComponent<Text>()->set_text("<b>고양이</b> 방 하나 둘 셋"); },
       "List/Row2/Cell1",
       {"List/Row2"}},
      {"size wanted by a cell",
       [&] { At("List/Row0/Cell3").GetComponent<LayoutElement>()->set_preferred_width(70); },
       "List/Row0/Cell3",
       {"List/Row0"}},
      {"a cell switched off", [&] { At("List/Row3/Cell2").SetActive(false); }, "List/Row3", {"List/Row3"}},
      {"a cell switched on again",
       [&] { At("List/Row3/Cell2").SetActive(true); },
       "List/Row3/Cell2",
       {"List/Row3"}},
      {"a cell moved to another row",
       [&] {
         // The reference is taken before the move, because afterwards this path no longer leads to
         // the cell.
         SceneObject& cell = At("List/Row1/Cell0");
         // Row4 already has a Cell0. Without the new name both would be List/Row4/Cell0, and
         // Placements would keep just one of them.
         cell.SetParent(&At("List/Row4"), false);
         cell.set_name("Moved");
       },
       "List/Row1/Cell0",  // probes keep the names of where they started
       {"List/Row1", "List/Row4"}},
      {"order of a row's cells",
       [&] { At("List/Row5/Cell3").SetSiblingIndex(0); },
       "List/Row5",
       {"List/Row5"}},
      {"a size element switched off",
       [&] { At("List/Row0/Cell2").GetComponent<LayoutElement>()->set_enabled(false); },
       "List/Row0/Cell2",
       {"List/Row0"}},
      {"anchors of the free panel",
       [&] {
         // Panel has no group of its own, but Inner is stretched to it, so a new panel size must
         // lay out Inner's bars again.
         panel_->set_anchors({0.5f, 0.2f}, {0.9f, 0.6f});
       },
       "Panel/Inner",
       {"Panel"},
       false},
      {"size of the free panel",
       [&] {
         // The anchors from the case before span 0.4 of the canvas each way, 256 by 384, and the
         // size adds to that span: 376 by 464.
         panel_->set_size_delta({120, 80});
       },
       "Panel/Inner/Bar1",
       {"Panel"},
       false},
      {"a row taller: the column places every row",
       [&] { At("List/Row2/Cell0").GetComponent<LayoutElement>()->set_min_height(300); },
       "List/Row5",
       {"List"}},
      {"the column's spacing",
       [&] { list_->object().GetComponent<VerticalLayoutGroup>()->set_spacing(9); },
       "List/Row0",
       {"List"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Drops the counts left by set-up or by the whole layout that ends the previous case;
    // otherwise they would pass for the work of this frame.
    Reached();
    k.change();
    Frame();
    const std::set<std::string> reached = Reached();
    EXPECT_TRUE(reached.count(k.must)) << Join(reached);
    std::set<std::string> outside;
    // The check above proves the change got far enough, this one that it went no further. The
    // column flag excuses the path List alone, so a neighbouring row still counts as outside.
    for (const std::string& path : reached)
      if (!(k.column && path == "List") && !Within({path}, k.subtrees)) outside.insert(path);
    EXPECT_TRUE(outside.empty()) << "reached also " << Join(outside);

    // The same screen laid out whole.
    const auto incremental = Placements();
    // The whole layout works on the same objects in place, so the frame's placements have to be
    // copied before it runs.
    LayoutRebuilder::RebuildSubtree(*canvas_.rect);
    canvas_.rect->ApplyChildren();
    ExpectSamePlacements(incremental, Placements());
  }

  // A frame with no change reaches nothing.
  Reached();
  Frame();
  EXPECT_TRUE(Reached().empty()) << Join(Reached());
}

TEST_F(UiLayoutChangesTest, AScreenSizeChangeLaysOutEverything) {
  Reached();
  // The screen goes from 2:3 to 16:9, so no single scale factor can leave the canvas rectangle as
  // it was, and what is anchored to it has to follow.
  Application::SetScreenSize(1280, 720);
  Frame();
  EXPECT_EQ(Reached().size(), probes_.size());
  const auto incremental = Placements();
  LayoutRebuilder::RebuildSubtree(*canvas_.rect);
  canvas_.rect->ApplyChildren();
  ExpectSamePlacements(incremental, Placements());
}

// Switched off and on again, every rectangle of the canvas is laid out afresh, and the canvas itself
// stays where the screen puts it.
TEST_F(UiLayoutChangesTest, ACanvasSwitchedBackOnStaysOnTheScreen) {
  const auto before = Placements();
  canvas_.rect->object().SetActive(false);
  // A frame passes while the canvas is off, so the switch back on is not merely undone within one
  // frame.
  Frame();
  canvas_.rect->object().SetActive(true);
  // Cleared after the switch and before the frame, so what is counted below is the frame's own
  // work.
  Reached();
  Frame();
  EXPECT_EQ(Reached().size(), probes_.size());
  ExpectSamePlacements(before, Placements());
  Vector3 c[4];
  canvas_.rect->GetWorldCorners(c);
  // Comparing with the earlier placements would miss a canvas that was wrong both times; these
  // fixed numbers tie it to the 640 by 960 screen.
  EXPECT_NEAR(c[0].x, 0, 1e-3f);
  EXPECT_NEAR(c[0].y, 0, 1e-3f);
  EXPECT_NEAR(c[2].x, 640, 1e-3f);
  EXPECT_NEAR(c[2].y, 960, 1e-3f);
}

// A text whose height follows its width: narrowing the column wraps it onto more lines, and the rows
// below move down.
TEST_F(UiLayoutChangesTest, AWrappedLabelGrowsWhenItsColumnNarrows) {
  RectTransform* column = RectTransform::Create("Notes", &canvas_.rect->object());
  column->Set({0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* group = column->object().AddComponent<VerticalLayoutGroup>();
  // With expansion on, spare height would be shared out among the children, and the note's height
  // would no longer follow its text alone.
  group->set_child_force_expand_height(false);
  RectTransform* note = RectTransform::Create("Note", &column->object());
  auto* text = note->object().AddComponent<Text>();
  text->set_font_size(20);
  text->set_text("고양이 나비 치즈 모모 고양이 나비 치즈 모모 고양이 나비 치즈 모모");
  RectTransform* below = RectTransform::Create("Below", &column->object());
  below->object().AddComponent<LayoutElement>()->set_preferred_height(30);
  Frame();
  const float tall = note->rect().height;
  Vector3 before[4];
  below->GetWorldCorners(before);

  // The anchors now span 0.2 of 640, so 128 units against 320 before, and the same text needs more
  // lines.
  column->set_anchor_min({0.8f, 0});
  Frame();
  EXPECT_GT(note->rect().height, tall);
  Vector3 after[4];
  below->GetWorldCorners(after);
  // Screen y grows upwards, so a smaller top edge means that the row moved down.
  EXPECT_LT(after[2].y, before[2].y);
  const auto incremental = Placements();
  LayoutRebuilder::RebuildSubtree(*canvas_.rect);
  canvas_.rect->ApplyChildren();
  ExpectSamePlacements(incremental, Placements());
}

}  // namespace
}  // namespace ui_test
