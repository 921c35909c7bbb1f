// The need-ingredient window: one cell per missing thing (a single one nearer the middle), money in
// groups of three digits with the currency, the floor of a farm kind by the room table, and the
// shortcuts: money to the exchange booth, an ingredient without a farm of its kind to a notice that
// names no floor the room table does not hold, an index beyond the list to nothing at all.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "features/shops/need_ingredient_window.h"
#include "tests/support/tables.h"
#include "tests/ui/windows/window_fixture.h"
#include "world/base/tables.h"

namespace tmb::windows_test {
namespace {

// Opens the window with a hand-made list of needs and checks it from two sides: cells, labels and
// the floor lookup are read straight from the window, while the shortcuts are seen through the
// log, which keeps what the two routed events carried. The fixture loads the sample tables and the
// strings before a test opens a window, because product names, floors and notice texts come from
// them. The log gathers entries over a whole test, so the order of the shortcut calls matters.
struct NeedsLog : TMBSubscriber {
  std::vector<int32_t> booths;
  std::vector<std::string> notices;
  void Booth(TMBCashShopData_MoneyType m) { booths.push_back(static_cast<int32_t>(m)); }
  void Notice(const std::string&, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&, bool) {
    notices.push_back(text);
  }
};

class NeedIngredientTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    TMBGameContextBinder::ResetSingletonForTesting();
    InstallPlayerStateSeams();
    TMBMetaDataBinder& t = TMBMetaDataBinder::instance();
    testing::LoadSampleTables({&t.itemMetaData(), &t.roomTableMetaData()});
    // The two farm strings differ, so a notice's text tells which was chosen: {1} takes the farm's
    // name, {0} the floor, and the second string has no place for a floor.
    TMBLocalization::SetTable({{"@CurrencyCode", " 골드"},
                               {"@FarmNotOpened", "{1}: {0}층"},
                               {"@FarmNotOpenedNoFloor", "{1}: 없음"}});
    router().evt_GotoExchangeBoothConfirmed.Register({&log, &NeedsLog::Booth});
    router().evt_NotifyPopupShow.Register({&log, &NeedsLog::Notice});
  }
  // The object stays inactive until the component has its button, so that code run on activation
  // finds it in place; the list is handed over after that.
  TMBUIWindowNeedIngredient* Open(std::vector<std::shared_ptr<TMBNeedIngredient>> list) {
    engine::SceneObject* o = rt.CreateObject("NeedIngredient");
    o->SetActive(false);
    auto* w = o->AddComponent<TMBUIWindowNeedIngredient>();
    w->buttons.push_back({"@BtnText_Confirm", "OK"});
    o->SetActive(true);
    w->Set({list}, nullptr);
    return w;
  }
  // A need made from a product row is an ingredient; one made from a plain number, as in the
  // tests, is an amount of money.
  static std::shared_ptr<TMBNeedIngredient> Product(int32_t id) {
    return std::make_shared<TMBNeedIngredient>(world::Items().GetProductData(id));
  }
  NeedsLog log;
};

TEST_F(NeedIngredientTest, EachMissingThingHasItsCellAndASingleOneStandsNearerTheMiddle) {
  TMBUIWindowNeedIngredient* two = Open({std::make_shared<TMBNeedIngredient>(1234567), Product(2000002)});
  const float x0 = two->Cell(0)->anchored_position().x, x1 = two->Cell(1)->anchored_position().x;
  EXPECT_EQ(two->Name(0)->text(), "1,234,567 골드");
  EXPECT_EQ(two->Name(1)->text(), "딸기");
  EXPECT_FALSE(two->Cell(2)->object().active_self());
  TMBUIWindowNeedIngredient* one = Open({Product(2000002)});
  EXPECT_FLOAT_EQ(one->Cell(0)->anchored_position().x, x0 + TMBUIWindowNeedIngredient::kSingleShift);
  EXPECT_TRUE(one->Cell(0)->object().active_self());
  EXPECT_FALSE(one->Cell(1)->object().active_self());
  EXPECT_LT(x0, x1);
  // The third cell holds the third product, 2000003, although four are given.
  TMBUIWindowNeedIngredient* many =
      Open({Product(2000001), Product(2000002), Product(2000003), Product(2000004)});
  EXPECT_EQ(many->Name(2)->text(), "당근") << "as many as there are cells";
}

TEST_F(NeedIngredientTest, TheFloorOfAFarmKindIsTheFirstRoomRowNamingItInAnyColumn) {
  // 5000015 and 8000001 both give floor 3; no row names 4000001, which gives -1, the answer for no
  // floor.
  struct Case {
    int32_t farm, floor;
  } cases[] = {{5000013, 1}, {5000015, 3}, {8000001, 3}, {5000016, 4}, {4000001, -1}};
  for (const Case& c : cases) EXPECT_EQ(TMBUIWindowNeedIngredient::FindFloor(c.farm), c.floor) << c.farm;
}

TEST_F(NeedIngredientTest, ShortcutsLeadToTheBoothOrNameTheFarmAndAnIndexBeyondDoesNothing) {
  TMBUIWindowNeedIngredient* w = Open({std::make_shared<TMBNeedIngredient>(500), Product(2000002)});
  // Index 0 is the money and 1 the product, so 5 is beyond the list.
  w->ShortCutProc(5);
  EXPECT_TRUE(w->object().active_self()) << "beyond the list: the window stays";
  EXPECT_TRUE(log.booths.empty() && log.notices.empty());
  w->ShortCutProc(0);
  EXPECT_EQ(log.booths, std::vector<int32_t>{1}) << "the money page";
  TMBUIWindowNeedIngredient* again = Open({Product(2000002)});
  again->ShortCutProc(0);
  // ASSERT, because the next check reads element 0, which an empty list does not have.
  ASSERT_EQ(log.notices.size(), 1u);
  EXPECT_EQ(log.notices[0], "과수원: 없음") << "no orchard owned, and no floor holds one: no floor -1";
}

}  // namespace
}  // namespace tmb::windows_test
