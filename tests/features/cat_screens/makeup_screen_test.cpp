// The dress-up screen's lists: a list keeps the decorations of its part, shows a pile's count only past
// one and never more than its digits hold, keeps its content as high as its viewport when the rows are
// few, and marks the worn row as items are tried on and off; the screen sums a decoration's piles
// without wrapping.

#include "features/cat_screens/makeup_screen.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/tables/meta_data_binder.h"
#include "engine/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "ui/windows/framework/kiln_ui.h"
#include "world/house/cats.h"
#include "world/house_install.h"

namespace tmb {
namespace {

// An inventory row of `cnt` pieces of `itemId` from the piles `guids`.
TMBInventoryViewData Row(int32_t itemId, int32_t cnt, std::vector<int64_t> guids) {
  TMBInventoryViewData row(itemId);
  row.cnt = cnt;
  row.guids = std::move(guids);
  return row;
}

class MakeupLists : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    testing::LoadSampleTables({&TMBMetaDataBinder::instance().itemMetaData()});
    engine::ui::RectTransform* surface = TMBKilnUI::CreateModal("Makeup");
    engine::ui::RectTransform* viewport = TMBKilnUI::Rect(&surface->object(), "HeadList", {0, 0}, {130, 400});
    list_ = viewport->object().AddComponent<TMBUIMakeupItemList>();
    list_->decoPartType = 0;
    list_->Build(TMBKilnUI::VerticalList(viewport));
  }
  TMBUIMakeupItemList* list_ = nullptr;
};

TEST_F(MakeupLists, AListShowsItsPartsPilesAndMarksTheWornOne) {
  // Heads are 1000001, 1000005 and 1000009; 1000002 is a face.
  list_->UpdateList({Row(1000001, 150, {1, 2}), Row(1000002, 3, {3}), Row(1000005, 1, {4})}, 1000005);
  ASSERT_EQ(list_->Entries().size(), 2u);
  TMBUIMakeupItem* star = list_->RowOf(1000001);
  TMBUIMakeupItem* ribbon = list_->RowOf(1000005);
  ASSERT_NE(star, nullptr);
  ASSERT_NE(ribbon, nullptr);
  EXPECT_EQ(list_->RowOf(1000002), nullptr);
  EXPECT_EQ(star->CountShown(), "99") << "two digits hold no more";
  EXPECT_EQ(ribbon->CountShown(), "") << "a single piece shows no number";
  EXPECT_TRUE(ribbon->Marked());
  EXPECT_FALSE(star->Marked());
  // Few rows: the content is the viewport's height, not the rows'.
  EXPECT_FLOAT_EQ(list_->Scroll()->content()->size_delta().y, 400);

  struct Case {
    int32_t item;
    bool equip;
    int32_t marked;  // the item then worn, 0 for none
  } cases[] = {{1000001, true, 1000001}, {1000005, false, 1000001}, {1000001, false, 0}, {1000002, true, 0}};
  for (const Case& c : cases) {
    list_->Select(c.item, c.equip);
    EXPECT_EQ(list_->EquippedItem(), c.marked) << c.item;
    EXPECT_EQ(star->Marked(), c.marked == 1000001) << c.item;
    EXPECT_EQ(ribbon->Marked(), c.marked == 1000005) << c.item;
  }

  // Many rows: the content takes them all at the row pitch.
  std::vector<TMBInventoryViewData> many;
  for (int i = 0; i < 8; ++i) many.push_back(Row(1000001, 2, {100 + i}));
  list_->UpdateList(many, 0);
  EXPECT_FLOAT_EQ(list_->Scroll()->content()->size_delta().y, 8 * 120);
}

class MakeupScreen : public windows_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    TMBGameContextBinder::ResetSingletonForTesting();
    testing::LoadSampleTables({&TMBMetaDataBinder::instance().itemMetaData()});
    InstallStateWorldLinks();
    context_ = TMBGameContextBinder::instance();
    auto p = std::make_shared<TMBCatProperty>();
    p->cuid = 903;
    p->catId = 3;
    p->SetLevel(1);
    context_->catContainer()->AddCatProperty(p);
    engine::SceneObject* catObject = rt.CreateObject("Cat");
    catObject->AddComponent<TMBCatAI>()->property = p;
    context_->catContainer()->AddMyCat(catObject);
  }
  void TearDown() override {
    if (TMBUIMakeup* screen = TMBUIMakeup::Current()) screen->OnClose();
    Step();
    TMBGameContextBinder::ResetSingletonForTesting();
    WindowTest::TearDown();
  }
  TMBGameContextBinder* context_ = nullptr;
};

TEST_F(MakeupScreen, ADecorationsPilesAreSummedWithoutWrapping) {
  constexpr int32_t most = std::numeric_limits<int32_t>::max();
  const struct {
    std::vector<int32_t> piles;
    int32_t offered;
  } cases[] = {{{2, 3}, 5}, {{most, 1}, most}, {{most, most}, most}, {{most - 1, 1, most}, most}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.piles));
    TMBGlobalInventory* inv = context_->inventory();
    inv->Clear();
    int64_t guid = 801;
    for (int32_t cnt : c.piles) inv->UpdateItem(guid++, 1000001, cnt, ItemEvent::GetItemList);
    TMBUIMakeup* screen = TMBUIMakeup::Create();
    screen->Open();
    Step();
    TMBUIMakeupItemList* heads = screen->List(0);
    ASSERT_NE(heads, nullptr);
    ASSERT_EQ(heads->Entries().size(), 1u) << "the hat is offered";
    EXPECT_EQ(heads->Entries()[0].cnt, c.offered);
    EXPECT_EQ(heads->Entries()[0].guids.size(), c.piles.size());
    screen->OnClose();
    Step();
  }
}

}  // namespace
}  // namespace tmb
