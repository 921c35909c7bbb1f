// Each shortage the player meets in the running client leads, through its question's OK, to the
// exchange center on the page of the missing currency: a farm upgrade short of money, a farm's
// finish-now short of gems, a shop card dearer than the player's money, and the pig cat's early start
// short of gems, which asks with the not-enough-gems window. The player holds no money and no gems;
// nothing is bought on the way.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/pigcat_container.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/pigcat/pigcat_tree.h"
#include "features/pigcat/pigcat_windows.h"
#include "features/shops/exchange_center.h"
#include "features/shops/interior_shop_window.h"
#include "features/shops/shop_floor.h"
#include "features/shops/shop_tabs.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_shops.h"
#include "ui/hud/farm_menu.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "ui/windows/upgrade_window.h"
#include "world/furniture/farm.h"
#include "world/house/house_checks.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace {

constexpr int64_t kShortPatch = 612;        // the vegetable patch, producing in both of its slots
constexpr int32_t kShortCeiling = 5000002;  // a ceiling piece of the shop, for 120 money

// Gives null for a missing menu, an index past the last slot or an empty entry, so the steps can
// hand it ShownFarmMenu() unchecked and simply try again on the next frame.
TMBUIFarmSlotButton* ShortSlot(TMBUIFarmMenu* menu, size_t i) {
  if (!menu || i >= menu->slotButtons.size() || !menu->slotButtons[i]) return nullptr;
  return menu->slotButtons[i]->GetComponent<TMBUIFarmSlotButton>();
}

// The active modal window if it is on screen, is of type W and is not already on its way out. A
// window that is closing counts as none, so a step can't press a button on it.
template <class W>
W* ShortModal() {
  TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
  engine::SceneObject* o = m ? m->ActiveWindow() : nullptr;
  auto* w = o && o->active_in_hierarchy() ? o->GetComponent<W>() : nullptr;
  return w && !w->Closing() ? w : nullptr;
}

// The steps to the patch's menu: the patch on screen, a touch, and the menu up (touched again when a
// cat walking by took the touch).
void AddPatchMenu(RunningDriver& run, TMBFurnitureFarm*& farm, int& lastTap) {
  // Fills `farm` for the touches that follow. The deploy collider has to exist before the patch
  // can be touched, and popups must be gone so that none lies over it.
  run.Add("the patch stands and the house is quiet", [&](int) {
    farm = OwnFarm(kShortPatch);
    if (!farm || !farm->deployCollider() || !PopupsDone()) return false;
    LookAt(farm->object(), 1);
    return true;
  });
  run.Add("a touch on the patch opens its menu", [&](int frame) {
    TMBUIFarmMenu* menu = ShownFarmMenu();
    // The upgrade steps use the slot at index 2, so a menu whose slots aren't all there yet
    // doesn't count as open. The touch is let go here too, since the menu may come up before the
    // release below has had its frame.
    if (menu && menu->slotButtons.size() >= 3) {
      TouchUp(3);
      return true;
    }
    // A touch is held for one frame and repeated only after more than 60. Put down at frame 500,
    // it is released at 501 and tried again from 561 on if no menu came. `lastTap` holds run
    // frames here and stays -1 until a touch lands, so a failed TouchFarm is repeated on the next
    // frame.
    if (lastTap >= 0 && frame == lastTap + 1) TouchUp(3);
    if (run.Since(frame) > 2 && frame - lastTap > 60 && TouchFarm(farm)) lastTap = frame;
    return false;
  });
}

TMBPigCatControl* ShortPigCat() {
  return engine::Runtime::Current()->FindObjectOfType<TMBPigCatControl>();
}

// The object being on screen isn't enough: the window must also report itself active before a step
// reads it or presses its button.
TMBUIPigCatFailureUI* ShortWaitingWindow() {
  auto* w = engine::Runtime::Current()->FindObjectOfType<TMBUIPigCatFailureUI>();
  return w && w->object().active_in_hierarchy() && w->Active() ? w : nullptr;
}

// Reads the state the client itself holds, so the tap on the sign waits until the scene set on the
// server has reached the client.
bool ShortPigCatWaits() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  TMBGlobalPigCatContainer* p = c ? c->pigcatContainer() : nullptr;
  return p && p->LocalState() == TMBPigCatState::Waiting;
}

// One row of the parameter table. `reach` only adds steps to the driver and runs nothing itself;
// the test then adds the steps all rows share, the question and the exchange center.
struct Shortage {
  const char* name;
  const char* pigCatScene;  // the pig cat's state the world starts in, or none
  const char* question;     // the text (or its key) the player is asked with
  int page;                 // the exchange center's page it leads to: 0 gems, 1 money
  // The steps that bring the question up; `farm` and `lastTap` are the run's.
  std::function<void(RunningShops&, RunningDriver&, TMBFurnitureFarm*&, int&)> reach;
};

const Shortage kShortages[] = {
    {"UpgradeMoney", nullptr, "@AskGoToExchangeBooth", 1,
     [](RunningShops&, RunningDriver& run, TMBFurnitureFarm*& farm, int& lastTap) {
       AddPatchMenu(run, farm, lastTap);
       // The slot must be in its Unlock state, and a few frames must have passed since the menu
       // opened, before its button is pressed.
       run.Add("the third slot asks for the upgrade", [&run](int frame) {
         TMBUIFarmSlotButton* slot = ShortSlot(ShownFarmMenu(), 2);
         return slot && slot->state() == TMBUIFarmSlotButton::State::Unlock && run.Since(frame) > 3 &&
                PressButton(slot->UnLockButton.get());
       });
       run.Add("the upgrade paid with money", [&run](int frame) {
         TMBUIWindowUpgrade* w = ShortModal<TMBUIWindowUpgrade>();
         if (!w || !w->moneyButton || run.Since(frame) < 3) return false;
         w->moneyButton->Press();
         return true;
       });
     }},
    {"FinishNowGems", nullptr, "@AskGoToExchangeBoothGemVersion", 0,
     [](RunningShops&, RunningDriver& run, TMBFurnitureFarm*& farm, int& lastTap) {
       AddPatchMenu(run, farm, lastTap);
       // Only a slot that offers its check button can be ticked, which is why the patch has to be
       // producing.
       run.Add("tick the working slot", [&run](int frame) {
         TMBUIFarmSlotButton* b = ShortSlot(ShownFarmMenu(), 0);
         if (!b || !b->UseCheckButton() || run.Since(frame) < 3) return false;
         return PressButton(b->CheckButton.get());
       });
       // The finish-now button belongs to the gem panel, so the step waits until that panel is on
       // screen after the tick.
       run.Add("finish it now", [&run](int frame) {
         TMBUIFarmMenu* menu = ShownFarmMenu();
         if (!menu || !menu->UseGemPanel || !menu->UseGemPanel->active_in_hierarchy() || run.Since(frame) < 2)
           return false;
         return PressButton(menu->ImmediateDoneButton());
       });
     }},
    {"ShopCardMoney", nullptr, "@AskGoToExchangeBooth", 1,
     [](RunningShops& shops, RunningDriver& run, TMBFurnitureFarm*&, int&) {
       shops.AddShopOpened(run);
       run.Add("decorations, the ceiling, the card", [](int) {
         TMBUIFSWindowInteriorShop* w = RunningShops::ShopShown();
         if (!w || !w->Catalog() || !w->Catalog()->Showing()) return false;
         // The `&& false` keeps the step going after the press: the tab is pressed on this frame,
         // and a later frame that finds it active moves on to the sub-tab and then to the card.
         // Each stage checks the state again, so a press that had no effect is repeated.
         if (w->ActiveTab() != 1) return PressShown(w->TabButton(1)) && false;
         using TabType = TMBUIAdvancedShopTab::TabType;
         if (TMBShopCurrentTab::instance().GetSubTab(TabType::Deco) != 1) {
           if (w->Categories().size() > 1) PressShown(w->Categories()[1].get());
           return false;
         }
         const TMBKilnUIShopFloor::Card* card = w->Catalog()->CardOf(kShortCeiling);
         return card && PressShown(card->button.get());
       });
     }},
    {"PigCatEarlyStartGems", "waiting-ahead", "캐시가 부족합니다.\n상점으로 이동하시겠습니까?", 0,
     [](RunningShops&, RunningDriver& run, TMBFurnitureFarm*&, int& lastTap) {
       run.Add("the sign stands beside the tree", [](int) {
         TMBPigCatControl* c = ShortPigCat();
         return c && c->Sign() && c->SignVisible() && ShortPigCatWaits() && PopupsDone();
       });
       // Unlike the patch's steps, this one keeps `lastTap` as frames since the step began. A
       // touch at 10 is released at 11 and tried again from 70 on.
       run.Add("a tap on the sign opens the waiting window", [&run, &lastTap](int frame) {
         if (TMBUIPigCatFailureUI* w = ShortWaitingWindow(); w && w->finishNowNumCash) {
           TouchUp(6);
           return true;
         }
         const int since = run.Since(frame);
         if (lastTap >= 0 && since == lastTap + 1) TouchUp(6);
         if (lastTap >= 0 && since < lastTap + 60) return false;
         TMBPigCatControl* c = ShortPigCat();
         if (!c || !c->Sign()) return false;
         // If the camera can't be turned or the touch meets no collider, `lastTap` falls back to
         // -1 and the next frame tries again without the 60-frame wait.
         lastTap = LookAt(c->Sign()->object()) && TouchDownOnColliders(6, c->Sign()->object()) ? since : -1;
         return false;
       });
       run.Add("its early start", [&run](int frame) {
         TMBUIPigCatFailureUI* w = ShortWaitingWindow();
         return w && run.Since(frame) > 2 && PressShown(w->finishNowButton.get());
       });
     }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Shortage. Without it a failing case would print the row as raw bytes.
void PrintTo(const Shortage& s, std::ostream* os) {
  *os << s.name;
}

class AShortage : public RunningShops, public ::testing::WithParamInterface<Shortage> {};

TEST_P(AShortage, LeadsThroughItsQuestionToTheExchangeCenterOnThePageOfTheMissingCurrency) {
  const Shortage& shortage = GetParam();
  // With both currencies at zero, every price above zero is a shortage. The purse and the pig
  // cat's scene are set before the run starts, so the client loads them with its world.
  ASSERT_EQ(peers_->SetGamePurse(0, 0), 0);
  if (shortage.pigCatScene) {
    ASSERT_TRUE(peers_->SetGamePigCatScene(shortage.pigCatScene));
  }
  RunningDriver run;
  TMBFurnitureFarm* farm = nullptr;
  int lastTap = -1;
  std::string asked;
  int page = -1;
  shortage.reach(*this, run, farm, lastTap);
  // Three shortages ask with the OK/Cancel window and the pig cat with the not-enough-gems window;
  // both are handled through their common base. The text is read before the press, while the
  // window is still up.
  run.Add("the question; OK", [&](int frame) {
    TMBKilnUIMessageWindow* q = WindowShown<TMBUIWindowOKCancel>();
    if (!q) q = WindowShown<TMBUIWindowNotEnoughCash>();
    if (!q || !q->Body() || !q->ConfirmControl() || run.Since(frame) < 3) return false;
    asked = q->Body()->text();
    return PressShown(q->ConfirmControl());
  });
  // `page` stays -1 if this step is never reached, which matches no row, so the page check fails
  // as well.
  run.Add("the exchange center on its page", [&](int frame) {
    auto* w = engine::Runtime::Current()->FindObjectOfType<TMBUIFSWindowExchangeCenter>();
    if (!w || !w->object().active_in_hierarchy() || run.Since(frame) < 5) return false;
    page = w->ActivePage();
    return true;
  });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  // Not fatal, so the question read so far and the page are still reported when a step timed out.
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  // Looks for the question inside the shown text, so other words around it do no harm. A row that
  // holds the text itself goes through the same lookup as one that holds a key.
  EXPECT_NE(asked.find(TMBLocalization::Get(shortage.question)), std::string::npos) << asked;
  EXPECT_EQ(page, shortage.page);
  // The server must have seen none of the four paid requests: the client has to notice the
  // shortage itself and not send a request for the server to refuse.
  EXPECT_TRUE(peers_->GameRequests(msgid::M_ReqUpgradeFurniture).empty());
  EXPECT_TRUE(peers_->GameRequests(msgid::M_ReqUpdateFarm).empty());
  EXPECT_TRUE(peers_->GameRequests(msgid::M_ReqBuyItem).empty());
  EXPECT_TRUE(peers_->GameRequests(msgid::M_ReqStartPigCat).empty());
}

// The row's name becomes the end of the test's name, as in Senders/AShortage.…/UpgradeMoney, so
// names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Senders, AShortage, ::testing::ValuesIn(kShortages),
                         [](const ::testing::TestParamInfo<Shortage>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tmb::app::testing
