// The purchase windows through the running client against the loopback server: placing another copy
// of an owned decoration asks first with its eco points and price, and only a confirmed question
// buys one new piece; a piece larger than any room's free space is refused before anything is sent;
// the gem fruit offer, shown when the player touches the tree's fruit holding none, hides the icon for
// good and buys the store's gem fruit product, also when the cash shop table lists the monthly pass first.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/house_containers.h"
#include "data/state/user_info.h"
#include "data/tables/meta_data_binder.h"
#include "data/tables/shop_tables.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/interior_shop_window.h"
#include "features/shops/purchase_confirm_windows.h"
#include "features/shops/shop_floor.h"
#include "features/shops/shop_tabs.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_edit_bar.h"
#include "tests/app/support/running_shops.h"
#include "tests/app/support/served_data.h"
#include "ui/hud/deployment_menus.h"
#include "ui/hud/gem_fruit_dialog.h"
#include "world/base/touch.h"
#include "world/edit/deploy_furniture.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"
#include "world/scene/gem_fruit.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kRoofPiece = 624;  // 5000015 on room 2's roof, shop row 15, 250 coins
constexpr int32_t kRoofPieceId = 5000015, kRoofPieceShopId = 15;
constexpr int32_t kHugeSofaId = 5006501;  // size 99, shop row 45, 500 coins

// Gives the first window of type W that is on screen and not closing. Because a closing window
// counts as gone, steps can use a null result to see that a window was dismissed, and a question
// asked twice isn't confused with its earlier window on the way out.
template <class W>
W* WindowShown() {
  for (W* w : engine::Runtime::Current()->FindObjectsOfType<W>(false))
    if (w->object().active_in_hierarchy() && !w->Closing()) return w;
  return nullptr;
}

// A missing label reads as empty text, so it shows up as a failed comparison after the run.
std::string LabelText(engine::ui::Text* t) {
  return t ? t->text() : "";
}

// Counts the decorations with this item id in the client's own container, not on the server.
// Before the container exists the count is 0.
size_t PiecesOf(int32_t itemId) {
  TMBGlobalFurnitureContainer* fc = house::Furnitures();
  return fc ? fc->GetFurnitureByFurnitureId(itemId, FURNITURE_TYPE_DECORATION).size() : 0;
}

// A menu with dirtyFlag set or without buttons counts as not there. Callers rely on this:
// deployMore below takes buttons.back(), which needs at least one button.
TMBUIDeploymentMenu* PlacementMenu() {
  auto* m = engine::Runtime::Current()->FindObjectOfType<TMBUIDeploymentMenu>();
  return m && m->object().active_in_hierarchy() && !m->dirtyFlag && !m->buttons.empty() ? m : nullptr;
}

// A tap on the roof piece while the edit mode shows it: down where the piece takes the touch, up the
// next step.
void AddRoofPieceTap(RunningDriver& run) {
  // Only run is captured, by reference, so the driver has to outlive the steps added here. The
  // piece is fetched anew on each try and no pointer to it is kept between frames.
  run.Add("a tap on the roof piece", [&run](int frame) {
    TMBFurnitureBase* piece = house::Furnitures()->GetFurniture(kRoofPiece, FURNITURE_TYPE_DECORATION);
    if (!piece || run.Since(frame) < 2) return false;
    // The view is turned to the piece once, when Since is exactly 2. Later tries leave the view
    // alone and only repeat the touch.
    if (run.Since(frame) == 2) LookAt(piece->object());
    engine::BoxCollider* box = piece->deployCollider();
    // The box's centre is given in the collider's own space, so it is turned into a world position
    // before it is touched. Without a collider the piece's position has to do.
    const engine::Vector3 c =
        box ? box->transform().TransformPoint(box->center()) : piece->transform().position();
    // The offsets put the centre itself first, then points 0.2 to either side along x and 0.1 up
    // and down along y. The first argument, 8, is the touch's number, and the release in the next
    // step must use the same one.
    return TouchDownOn(8, {&piece->object()}, c,
                       {{0, 0, 0}, {-0.2f, 0, 0}, {0.2f, 0, 0}, {0, 0.1f, 0}, {0, -0.1f, 0}});
  });
  run.Add("release", [](int) {
    TouchUp(8);
    return true;
  });
}

TEST_F(RunningClient, PlacingAnotherCopyAsksFirstAndOnlyAConfirmedQuestionBuysOnePiece) {
  RunningDriver run;
  std::string nameShown, ecoShown, costShown;
  bool repurchasingWhileAsked = false, normalAfterCancel = false, nothingSentOnCancel = false;
  bool moneySprite = false, inkCost = false;
  int32_t moneyBefore = 0, moneyAfter = 0;
  size_t piecesBefore = 0, piecesAfter = 0;
  nlohmann::json house;
  // Both helpers ask the binder on each call, so a step sees the values of the moment it runs and
  // not those from when the steps were added.
  auto flags = [] { return TMBGlobalBinder::instance()->State(); };
  auto money = [] { return TMBGlobalBinder::instance()->UserInfo()->MyInfo.Money(); };
  // The button for another copy is the last one in the menu. It is pressed only while the menu
  // allows it; until then the step keeps waiting.
  auto deployMore = [](int) {
    TMBUIDeploymentMenu* m = PlacementMenu();
    return m && m->deployMoreEnabled() && PressButton(m->buttons.back().get());
  };

  AddEditModeOpening(run);
  run.Add("the edit mode shows room 2", [&](int) {
    TMBFurnitureBase* piece = house::Furnitures()->GetFurniture(kRoofPiece, FURNITURE_TYPE_DECORATION);
    if (!flags()->IsDeploymentMode || !piece || !EditBar()) return false;
    LookAt(piece->object());
    // The number of pieces before either question, which the last step and the final check compare
    // against.
    piecesBefore = PiecesOf(kRoofPieceId);
    return true;
  });
  AddRoofPieceTap(run);
  run.Add("its menu: another", deployMore);
  run.Add("the question shows the piece, its eco points and its price; cancel", [&](int) {
    auto* w = WindowShown<TMBUIWindowRePurchase>();
    if (!w || !w->CanBuy()) return false;
    // Read before cancel is pressed, because cancelling is what takes the placement out of this
    // state.
    repurchasingWhileAsked =
        TMBControllerDeployFurniture::instance().state() == TMBDeployment_State::Repurchase;
    return PressShown(w->CancelControl());
  });
  run.Add("the placement is back to normal", [&](int frame) {
    // Waits for the question to go and for Since to reach 5, so that a request sent by mistake on
    // cancelling has a few frames to arrive before the requests are counted.
    if (WindowShown<TMBUIWindowRePurchase>() || run.Since(frame) < 5) return false;
    // After a cancel the placement is expected back in Edit, which is what lets the same piece be
    // tapped again by the next steps.
    normalAfterCancel = TMBControllerDeployFurniture::instance().state() == TMBDeployment_State::Edit;
    nothingSentOnCancel = peers_->GameRequests(msgid::M_ReqBuyItem).empty();
    return true;
  });
  AddRoofPieceTap(run);
  run.Add("its menu: another, again", deployMore);
  run.Add("the question again; confirm", [&](int) {
    auto* w = WindowShown<TMBUIWindowRePurchase>();
    if (!w || !w->CanBuy()) return false;
    nameShown = LabelText(w->NameLabel());
    ecoShown = LabelText(w->EcoLabel());
    costShown = LabelText(w->CostLabel());
    moneySprite = !w->CostInGems() && w->CostIcon() && w->CostIcon()->sprite();
    inkCost = w->CostLabel() && w->CostLabel()->color() == TMBUIWindowRePurchase::Ink;
    // Taken just before confirming, so the difference from moneyAfter is exactly what this
    // purchase cost.
    moneyBefore = money();
    return PressShown(w->ConfirmControl());
  });
  run.Add("the server sells one and a new piece stands", [&](int) {
    // Waits until both the new piece and the changed money have reached the client. If the piece
    // alone were enough, moneyAfter could still be the old amount and the price worked out from it
    // would be 0.
    if (PiecesOf(kRoofPieceId) < piecesBefore + 1 || money() == moneyBefore) return false;
    piecesAfter = PiecesOf(kRoofPieceId);
    moneyAfter = money();
    // The server's own account of the house, taken while the client is still running. The
    // purchase's entries are read from it after the run.
    house = nlohmann::json::parse(peers_->GameHouse());
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(repurchasingWhileAsked) << "the placement buys again once the question is on screen";
  EXPECT_TRUE(normalAfterCancel);
  EXPECT_TRUE(nothingSentOnCancel);
  EXPECT_EQ(nameShown, "가구15");
  EXPECT_EQ(ecoShown, "+11");
  // The price on the window is compared with what was really taken. For the 250 coins of shop row
  // 15 the difference is 250, so the label must be 250 as MakeDividedCount writes it, followed by
  // the currency text.
  EXPECT_EQ(costShown,
            TMBGlobalUtil::MakeDividedCount(moneyBefore - moneyAfter) + TMBLocalization::Get("@CurrencyCode"))
      << "the price the server charged";
  EXPECT_TRUE(moneySprite);
  EXPECT_TRUE(inkCost) << "the player has the money";
  // The step above is content with one piece or more; this check also rules out a second one.
  EXPECT_EQ(piecesAfter, piecesBefore + 1);
  // Counted over the whole run, so the cancelled question is covered too. The entries read next
  // belong to this single purchase.
  ASSERT_EQ(peers_->GameRequests(msgid::M_ReqBuyItem).size(), 1u) << "one purchase";
  const nlohmann::json bought = LastEntries(house, msgid::M_ReqBuyItem);
  ASSERT_TRUE(bought.is_array() && !bought.empty());
  // The first field of the entry is the shop row, 15, not the item id 5000015.
  EXPECT_EQ(bought[0][0], kRoofPieceShopId);
}

TEST_F(RunningClient, APieceTooLargeForAnyRoomIsRefusedBeforeAnythingIsSent) {
  RunningDriver run;
  int downAt = -1;
  size_t category = 0;
  std::string nameShown, requirementShown, availableShown;
  bool noTrialPiece = false;
  run.Add("the own house stands",
          [&](int) { return house::CurrentTree() && house::IsMyScene() && RunningShops::ShopBuilding(); });
  run.Add("a tap on the shop building opens the shop",
          [&](int frame) { return RunningShops::TapShop(run, frame, downAt); });
  run.Add("the decorations, the sofa's card", [&](int frame) {
    TMBUIFSWindowInteriorShop* w = RunningShops::ShopShown();
    if (!w || !w->Catalog()) return false;
    // The press is made for its effect alone: "&& false" makes the step report not done, so the
    // card is looked for on a later frame, once tab 1 is the active one.
    if (w->ActiveTab() != 1) return PressShown(w->TabButton(1)) && false;
    // The card is looked for on each frame, while a category is pressed only when Since is 9, 19,
    // 29 and so on. The count is taken modulo the number of categories, so after the last one the
    // search begins again at the first.
    if (const TMBKilnUIShopFloor::Card* card = w->Catalog()->CardOf(kHugeSofaId))
      return PressShown(card->button.get());
    // Each floor part in turn, as a player looks for it.
    if (run.Since(frame) % 10 == 9 && !w->Categories().empty())
      PressShown(w->Categories()[category++ % w->Categories().size()].get());
    return false;
  });
  run.Add("the room space window tells what it needs and what is free", [&](int) {
    auto* w = WindowShown<TMBUIWindowDeployConstraint>();
    if (!w) return false;
    nameShown = LabelText(w->NameLabel());
    requirementShown = LabelText(w->RequirementLabel());
    availableShown = LabelText(w->AvailableLabel());
    // A piece on trial would stand in the container under this fixed guid. It is looked up while
    // the refusal is still on screen, before the press that closes the window.
    noTrialPiece = !house::Furnitures()->GetFurniture(TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid,
                                                      FURNITURE_TYPE_DECORATION);
    return PressShown(w->ConfirmControl());
  });
  run.Add("it closes",
          [&](int frame) { return !WindowShown<TMBUIWindowDeployConstraint>() && run.Since(frame) > 10; });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  const std::string unit = TMBLocalization::Get("@FurnitureSize");
  EXPECT_EQ(nameShown, "대형 소파");
  EXPECT_EQ(requirementShown, "99" + unit);
  // Makes sure something stands in front of the unit, since std::stoi below throws when the text
  // doesn't begin with a number.
  ASSERT_GT(availableShown.size(), unit.size());
  // stoi reads the leading digits and stops at the unit, so a label of 40 and the unit gives 40.
  // The free space has to be below the sofa's 99, or there would be no ground for the refusal.
  EXPECT_LT(std::stoi(availableShown), 99);
  EXPECT_TRUE(noTrialPiece) << "nothing stays on trial";
  EXPECT_TRUE(peers_->GameRequests(msgid::M_ReqBuyItem).empty()) << "nothing is sent";
}

// The gem fruit offer as the player plays it: the fruit withers, a tap on it opens the offer, whose
// switch hides the icon and whose purchase goes to the store, its receipt to the server. `road` runs
// the road with a step a frame; what the client's cash shop table lists first is told back.
int32_t PlayTheGemFruitOffer(LocalPeers& peers,
                             const std::function<RoadReport(std::function<bool(int)>)>& road) {
  RunningDriver run;
  TestClock clock;
  TMBControllerGemFruit* fruit = nullptr;
  // iconAfter starts true because the icon is expected to go; the others start false because they
  // are expected to become true. A road that stops early therefore fails these checks.
  bool iconBefore = false, iconAfter = true, remembered = false, toggleOffAtFirst = false;
  // Null until both the fruit and its icon exist. The first step finishes only once this gives a
  // dialog, which is why the later steps use bubble() without asking again.
  auto bubble = [&] {
    return fruit && fruit->icon() ? fruit->icon()->GetComponent<TMBUIGemFruitDialog>() : nullptr;
  };
  // Reads the whole list of requests afresh on each call, so the last step can poll it and the
  // checks after the run see anything that was added since.
  auto reports = [&] {
    std::vector<MsgPtr<M_ReqBuyGem>> out;
    for (const auto& body : peers.GameRequests(msgid::M_ReqBuyGem))
      out.push_back(M_ReqBuyGem::ParseFrom(std::span<const uint8_t>(body)));
    return out;
  };
  int32_t firstRow = 0;
  run.Add("the fruit stands on the tree top", [&](int) {
    const auto& rows = TMBMetaDataBinder::instance().cashShopMetaData().Data();
    // The first row as the client holds it after loading, with 0 for an empty table. The caller
    // uses it to prove that the order it served really arrived.
    firstRow = rows.empty() ? 0 : rows.front()->cash_shop_id;
    fruit = engine::Runtime::Current()->FindObjectOfType<TMBControllerGemFruit>();
    return fruit && fruit->comp() && bubble();
  });
  run.Add("a day and more goes by: the fruit has withered", [&](int) {
    // 86400 seconds are one day, and the extra 60 put the time clearly past its end. The step
    // finishes at once, so the clock is moved only a single time.
    clock.Advance(peers, 86400 + 60);
    return true;
  });
  run.Add("the icon offers a new fruit", [&](int) {
    // Both must hold: the player's state no longer has a valid fruit, and the icon on the tree
    // shows it. The two need not change in the same frame.
    if (TMBGlobalBinder::instance()->GemFruit()->GetValidGemFruit() || !bubble()->iconShown()) return false;
    iconBefore = true;
    LookAt(*fruit->gemFruit());
    return true;
  });
  run.Add("a tap on the fruit",
          [&](int) { return LookAt(*fruit->gemFruit()) && TouchDownOnColliders(5, *fruit->gemFruit()); });
  run.Add("release", [](int) {
    TouchUp(5);
    return true;
  });
  run.Add("the offer; its switch hides the icon", [&](int) {
    auto* w = WindowShown<TMBUIWindowGemFruitAlert>();
    if (!w || !w->HideIconToggle() || !w->ConfirmControl()) return false;
    // Read before the switch is turned on in the next line, since afterwards its first state is
    // lost.
    toggleOffAtFirst = !w->HideIconToggle()->is_on();
    w->HideIconToggle()->set_is_on(true);
    return true;
  });
  run.Add("the icon goes", [&](int) {
    if (bubble()->iconShown()) return false;
    iconAfter = false;
    // Asked only once the icon has gone, so the check covers the kept choice and not just what is
    // on screen.
    remembered = TMBGlobalBinder::instance()->GemFruit()->DonShowCheckOption();
    return true;
  });
  run.Add("the offer's purchase",
          [&](int) { return PressShown(WindowShown<TMBUIWindowGemFruitAlert>()->ConfirmControl()); });
  // One report is enough to end the road. That there is exactly one is checked afterwards.
  run.Add("the store's purchase is reported", [&](int) { return !reports().empty(); });

  const RoadReport report = road([&](int frame) { return run.Frame(frame); });
  // EXPECT is used throughout because this function returns a value: the fatal ASSERT macros work
  // only in functions returning void. What follows must therefore also hold up after a failed
  // check.
  EXPECT_TRUE(report.houseBuilt) << report.error;
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(iconBefore);
  EXPECT_TRUE(toggleOffAtFirst);
  EXPECT_FALSE(iconAfter) << "the switch hides the icon";
  EXPECT_TRUE(remembered) << "and it is kept";
  const auto sent = reports();
  EXPECT_EQ(sent.size(), 1u);
  // A loop instead of sent[0], so that an empty list only fails the size check above and nothing
  // is read past the end.
  for (const auto& r : sent) {
    EXPECT_EQ(r->Cashshopid(), 40001) << "the platform's gem fruit row";
    EXPECT_EQ(r->Pinfo().ProductId(), "com.keld.tambletkr.product101");
    EXPECT_EQ(r->Success(), 1);
  }
  return firstRow;
}

TEST_F(RunningClient, TheGemFruitOfferHidesTheIconForGoodAndBuysThePeriodProduct) {
  // The helper is a free function and not part of the fixture, so it gets the peers and a lambda
  // around Run. The row it returns matters only to the test with the changed order.
  PlayTheGemFruitOffer(*peers_, [this](std::function<bool(int)> f) { return Run(std::move(f)); });
}

// The cash shop table in an order the server may give it: the monthly pass, another period product
// of the store, first of all.
class RunningClientWithTheMonthlyPassFirst : public RunningClient {
 protected:
  std::filesystem::path ServedData() override {
    std::string table = SampleDataText("CashShopTable.xml");
    // Rows are found by their text, so this depends on the file's two-space indent and on
    // cash_shop_id being the first attribute.
    const size_t pass = table.find("  <Element cash_shop_id=\"30002\"");
    const size_t first = table.find("  <Element ");
    // Stays npos when the pass's row is not found, so the single test of end below covers both a
    // missing row and a row without a line end.
    const size_t end = pass == std::string::npos ? pass : table.find('\n', pass);
    // If the pass already came first, both searches would find the same place and moving it would
    // change nothing. The test then fails with a message, and the sample data is served unchanged
    // because a path has to be returned anyway.
    if (end == std::string::npos || first >= pass) {
      ADD_FAILURE() << "the monthly pass's row in CashShopTable.xml is not as this test knows it";
      return ServeSampleDataWith(dir_ / "served", {});
    }
    // The +1 takes the line end along, so the row moves as a whole line and leaves no blank one
    // behind.
    const std::string row = table.substr(pass, end + 1 - pass);
    // Erasing before inserting is right because first lies before pass: with first at 100 and a
    // pass row of 80 characters at 500, removing 500 to 579 leaves position 100 where it was.
    // Inserting first would push the old row away from pass.
    table.erase(pass, row.size());
    table.insert(first, row);
    return ServeSampleDataWith(dir_ / "served", {{"CashShopTable.xml", table}});
  }
};

// The offer buys the gem fruit, whatever row the table lists first: never the monthly pass.
TEST_F(RunningClientWithTheMonthlyPassFirst, TheGemFruitOfferBuysTheGemFruitNotThePass) {
  const int32_t first =
      PlayTheGemFruitOffer(*peers_, [this](std::function<bool(int)> f) { return Run(std::move(f)); });
  // Guards the setup: if the changed table had not reached the client, the offer would pass its
  // checks in the usual order and prove nothing about this one.
  EXPECT_EQ(first, 30002) << "the client's table lists the monthly pass first";
}

}  // namespace
}  // namespace tmb::app::testing
