// The bistro in the running client against the loopback game server, as the player uses it: the own
// house asks for its bistro once, the bistro's menu button opens the menu window, a gem menu is bought
// for the server's price, a menu's orders open its order window, a friend's pushed order joins it, an
// order is accepted and another refused, and the bistro day ends on the server's clock. Then at a
// friend's house, reached by the friend list's Visit button: a touch on the friend's bistro opens its
// menus, a menu's orders, and an order with a typed message goes to the server and joins the list.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/bistro_container.h"
#include "data/state/game_context_binder.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/bistro/bistro_order_windows.h"
#include "features/bistro/bistro_windows.h"
#include "protocol/bistro.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_friend_list.h"
#include "tests/app/support/running_windows.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/hud/object_menus.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "world/house/furniture_base.h"
#include "world/house/house_state.h"

namespace tmb::app::testing {
namespace running_bistro {

// Furniture id under which the own house's bistro is looked up, together with the utility type.
constexpr int64_t kBistro = 631;

// Null until the context binder exists; the steps below take null as not ready yet and return
// false.
TMBGlobalBistroContainer* Bistro() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  return c ? c->bistroContainer() : nullptr;
}

// Searches the runtime on every call instead of keeping a pointer, so a scene change can't leave a
// stale panel behind. Null while there is no global UI.
TMBUINewGlobalPanel* MenuHost() {
  auto* hub = engine::Runtime::Current()->FindObjectOfType<TMBControllerUIGlobalUI>();
  return hub ? hub->GlobalPanel() : nullptr;
}

// A menu counts as shown only when its panel is active and its x scale is exactly 1, so a button
// isn't pressed while the panel is still at another size.
TMBUIBistroMenu* ShownBistroMenu() {
  TMBUINewGlobalPanel* p = MenuHost();
  TMBKilnUINavigation* active = p ? p->ActivePanel() : nullptr;
  auto* menu = active ? active->GetComponent<TMBUIBistroMenu>() : nullptr;
  return menu && active->transform().local_scale().x == 1 ? menu : nullptr;
}

// Aims at the collider's centre in world space and passes small offsets along with it. False when
// the piece or its collider is missing, so the caller can try again on a later frame.
bool TouchPiece(TMBFurnitureBase* f) {
  engine::BoxCollider* box = f ? f->deployCollider() : nullptr;
  if (!box) return false;
  const engine::Vector3 c = box->transform().TransformPoint(box->center());
  return TouchDownOn(2, {&box->object()}, c, {{0, 0, 0}, {-0.3f, 0.2f, 0}, {0.3f, 0.2f, 0}, {0, 0.4f, 0}});
}

// The touch-down of a tap on `f`, placed once the view has stood a frame where it was looked at.
std::function<bool()> TouchWhenStill(TMBFurnitureBase* f) {
  // The && matters: the touch is placed only once LookAt reports true. The lambda keeps the bare
  // pointer, so the piece must still stand whenever it is called.
  return [f] { return LookAt(f->object(), 1) && TouchPiece(f); };
}

// Copies the ids in the order of the rows, so a step can keep them for comparison after the window
// has changed its rows.
std::vector<int64_t> ShownOrders(TMBUIFSWindowBistroOrder* w) {
  std::vector<int64_t> out;
  for (const auto* r : w->ShownRows()) out.push_back(r->Order->boguid);
  return out;
}

// Null when no shown row carries the order. The row belongs to the window, so each step looks it
// up again rather than keeping the pointer across frames.
const TMBKilnUIBistroOrderFullScreenWindow::OrderRow* RowOf(TMBUIFSWindowBistroOrder* w, int64_t boguid) {
  for (const auto* r : w->ShownRows())
    if (r->Order->boguid == boguid) return r;
  return nullptr;
}

// The steps act on the client and store what they saw in locals; a step that returns false is
// waited on. The expectations come after the run, so the locals must outlive it and start with
// values that fail if their step was never reached.
TEST_F(RunningClient, TheBistroTakesItsMenusAndOrdersFromTheServerAndItsDayEndsOnTheServersClock) {
  RunningDriver run;
  TestClock clock;
  nlohmann::json server;
  // Parsing without exceptions turns a broken answer into a non-object, so this returns false and
  // the step waits instead of throwing. The answer stays in `server` for the caller to read.
  auto askServer = [&] {
    server = nlohmann::json::parse(peers_->GameBistro(), nullptr, false);
    return server.is_object() && server.contains("own");
  };
  std::vector<int32_t> clientOpen, serverOpen;
  size_t listsAtLoad = 0;
  int shownTab = -1;
  std::string lockedCat;
  // The two start values differ on purpose: if the purchase step is never reached, comparing them
  // fails instead of passing on equal defaults.
  int32_t clientCash = -1, serverCash = -2;
  bool askedFirst = false, nothingSentBeforeOk = false;
  std::vector<int64_t> firstRows, rowsWithPush;
  std::string firstMessage;
  bool acceptedShown = false, refusedGone = false, npcRefuseDisabled = false;
  // 99 can't be mistaken for the expected 0 orders when the last step never ran.
  size_t ordersAfterDay = 99, listsAfterDay = 0;
  TMBFurnitureBase* bistro = nullptr;
  int downAt = -1;

  run.Add("the own bistro's list has come", [&](int) {
    TMBGlobalBistroContainer* b = Bistro();
    if (!b || b->ExpireTime <= 0 || peers_->GameRequests(msgid::M_ReqGetBistrolist).empty()) return false;
    for (const auto& e : b->MenuEntries())
      if (e->IsOpened() && e->isValid()) clientOpen.push_back(e->MenuId());
    // The vectors are compared position by position, so the client's ids are put in ascending
    // order first; the server's list is taken as it comes.
    std::sort(clientOpen.begin(), clientOpen.end());
    if (!askServer()) return false;
    serverOpen = server["open"].get<std::vector<int32_t>>();
    // Baseline for the day's end: with one request here, the last step waits for a second.
    listsAtLoad = peers_->GameRequests(msgid::M_ReqGetBistrolist).size();
    return true;
  });
  run.Add("the bistro on screen", [&](int) {
    // Kept in the outer local because the next step taps this piece. The step also waits for the
    // menu host and for the end of any house switch.
    bistro =
        house::Furnitures() ? house::Furnitures()->GetFurniture(kBistro, FURNITURE_TYPE_UTILITY) : nullptr;
    return bistro && MenuHost() && !HouseSwitching();
  });
  run.Add("a tap on the bistro until its menu shows", [&](int frame) {
    TMBKilnUINavigation* active = MenuHost()->ActivePanel();
    // The last argument is worked out anew each frame, and `downAt` lives outside the lambda so
    // that the tap's progress lasts from frame to frame. The component alone is enough here; the
    // next step waits for full scale.
    return TapUntil(run, frame, downAt, TouchWhenStill(bistro),
                    active && active->GetComponent<TMBUIBistroMenu>());
  });
  run.Add("its menu-list button", [&](int) {
    TMBUIBistroMenu* menu = ShownBistroMenu();
    return menu && !menu->buttons.empty() && PressButton(menu->buttons.front().get());
  });
  run.Add("the menu window on its last tab", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroMenu>();
    // The window can be active before its rows exist, so menu 1's row is waited for as well.
    if (!w || !w->Row(1)) return false;
    shownTab = w->SelectedTabIndex;
    // Gives an empty string when the row, its label or the text component is missing, and also
    // when the label is inactive. A non-empty result therefore means the label is switched on, not
    // merely filled in.
    auto text = [&](int32_t menu) {
      engine::SceneObject* r = w->Row(menu);
      engine::SceneObject* t = r ? r->FindChild("Requirement") : nullptr;
      auto* label = t && t->active_self() ? t->GetComponent<engine::ui::Text>() : nullptr;
      return label ? label->text() : std::string();
    };
    lockedCat = text(5);
    return true;
  });
  run.Add("the gem menu's buy button", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroMenu>();
    return w && PressShown(w->Row(4), "BuyMenu");
  });
  run.Add("the question, then OK", [&](int) {
    auto* q = ActiveModal<TMBUIWindowOKCancel>();
    if (!q || !q->ConfirmControl() || !q->ConfirmControl()->interactable()) return false;
    askedFirst = true;
    // Must be read before the press below: afterwards a request is expected, and one sent too
    // early by the buy button could no longer be told apart.
    nothingSentBeforeOk = peers_->GameRequests(msgid::M_ReqOpenMenu).empty();
    q->ConfirmControl()->Press();
    return true;
  });
  run.Add("the menu is open and the gems are the server's", [&](int) {
    TMBGlobalBistroContainer* b = Bistro();
    // The server is asked last, once the client shows menu 4 open, so both cash figures are taken
    // after the purchase.
    if (!b || !b->GetMenuEntry(4) || !b->GetMenuEntry(4)->IsOpened() || !askServer()) return false;
    clientCash = TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
    serverCash = server["cash"].get<int32_t>();
    return true;
  });
  run.Add("a menu row opens its orders", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroMenu>();
    return w && PressShown(w->Row(1));
  });
  run.Add("the order window", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroOrder>();
    // The window may come up before its orders do, so an empty list means waiting, not a result.
    if (!w || w->MenuId() != 1 || w->ShownRows().empty()) return false;
    firstRows = ShownOrders(w);
    if (const auto* r = RowOf(w, 3601)) {
      auto* t = r->Root->FindChild("Message")->GetComponent<engine::ui::Text>();
      firstMessage = t ? t->text() : "";
    }
    return true;
  });
  run.Add("both clocks move on past a friend's order", [&](int) {
    // Client and server time move together, so neither runs ahead of the other. The step succeeds
    // at once, which keeps the jump from being repeated.
    clock.Advance(*peers_, 130);
    return true;
  });
  run.Add("the pushed order joins the window", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroOrder>();
    // Compares with the count noted when the window opened: 1 row then, so the step waits for 2.
    if (!w || w->ShownRows().size() <= firstRows.size()) return false;
    rowsWithPush = ShownOrders(w);
    return true;
  });
  run.Add("accept the waiting order", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroOrder>();
    const auto* r = w ? RowOf(w, 3601) : nullptr;
    // The comma expression presses the button and then yields true, so the step ends only on a
    // frame where the press really happened.
    return r && r->Accept && r->Accept->interactable() && (r->Accept->Press(), true);
  });
  run.Add("it shows accepted", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroOrder>();
    const auto* r = w ? RowOf(w, 3601) : nullptr;
    // The press alone proves nothing; the row is looked up again until its order has gone from "O"
    // to "A".
    if (!r || r->Order->state != "A") return false;
    acceptedShown = true;
    return true;
  });
  run.Add("refuse the pushed order", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroOrder>();
    if (!w) return false;
    // The pushed order's id isn't known beforehand, so it is found as the row that isn't 3601 and
    // still waits in state "O". Returning right after the press avoids walking on through rows the
    // press may have changed.
    for (const auto* r : w->ShownRows())
      if (r->Order->boguid != 3601 && r->Order->state == "O" && r->Refuse && r->Refuse->interactable()) {
        r->Refuse->Press();
        return true;
      }
    return false;
  });
  run.Add("it leaves the window", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroOrder>();
    // Back to the first count: 2 rows with the pushed order, 1 without it.
    if (!w || w->ShownRows().size() != firstRows.size()) return false;
    refusedGone = true;
    return true;
  });
  run.Add("back to the menus", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroOrder>();
    if (!w) return false;
    w->OnClickBack();
    return true;
  });
  run.Add("menu 2's row", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroMenu>();
    return w && PressShown(w->Row(2));
  });
  run.Add("menu 2's orders", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroOrder>();
    // The same window type showed menu 1 a moment ago, so the menu id is checked before the row is
    // looked up.
    const auto* r = w && w->MenuId() == 2 ? RowOf(w, 3602) : nullptr;
    if (!r || !r->Refuse) return false;
    npcRefuseDisabled = !r->Refuse->interactable();
    return true;
  });
  run.Add("both clocks move past the day's end", [&](int) {
    TMBGlobalBistroContainer* b = Bistro();
    if (!b || b->ExpireTime <= 0) return false;
    // Jumps by the time left plus a margin of 11: with 500 left, both clocks move by 511.
    clock.Advance(*peers_, state::CoolTime(b->ExpireTime) + 11);
    return true;
  });
  run.Add("the day's orders are gone and the list is asked again", [&](int) {
    TMBGlobalBistroContainer* b = Bistro();
    if (!b || !b->OrderEntries().empty()) return false;
    // Waits for at least one more request than at load; the check after the run demands exactly
    // one more, so a client that has asked twice by then fails.
    if (peers_->GameRequests(msgid::M_ReqGetBistrolist).size() < listsAtLoad + 1) return false;
    ordersAfterDay = b->OrderEntries().size();
    listsAfterDay = peers_->GameRequests(msgid::M_ReqGetBistrolist).size();
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  // Names the step that stalled, which explains the value checks failing after it.
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_EQ(listsAtLoad, 1u) << "one bistro list for the own house";
  EXPECT_EQ(clientOpen, serverOpen) << "the open menus are the server's";
  EXPECT_EQ(shownTab, 0);
  EXPECT_FALSE(lockedCat.empty()) << "a locked cat menu names what it waits for";
  EXPECT_TRUE(askedFirst);
  EXPECT_TRUE(nothingSentBeforeOk);
  EXPECT_EQ(peers_->GameRequests(msgid::M_ReqOpenMenu).size(), 1u);
  EXPECT_EQ(clientCash, serverCash);
  // Agreement with the server isn't enough by itself; the fixed figure pins the balance after the
  // purchase.
  EXPECT_EQ(clientCash, 35);
  EXPECT_EQ(firstRows, (std::vector<int64_t>{3601}));
  EXPECT_EQ(firstMessage, "맛있게 해 주세요");
  EXPECT_EQ(rowsWithPush.size(), 2u);
  EXPECT_TRUE(acceptedShown);
  EXPECT_TRUE(refusedGone);
  EXPECT_TRUE(npcRefuseDisabled);
  EXPECT_EQ(ordersAfterDay, 0u);
  EXPECT_EQ(listsAfterDay, listsAtLoad + 1);
}

// 초롱's bistro: her level opens the free menus 1 to 3, with menu 1 holding one waiting order.
constexpr int64_t kChorongsBistro = 3306;

// The order's reply as it is handed on: whether the order was already filed when it came.
struct OrderReplyHanded : TMBSubscriber {
  int replies = 0;
  bool filed = false;
  void On(const M_RpyOrderMenu* m) {
    ++replies;
    // Matches on the friend alone, not on the menu, which is enough because the test places a
    // single order. Once true, `filed` stays true.
    for (const TMBBistroMyOrderEntry& e : TMBGameContextBinder::instance()->bistroContainer()->MyOrderList())
      filed = filed || e.kakaoid == m->Kakaoid();
  }
};

// One order is followed through the typed text, the request sent, the server's own list, the reply
// handed on in the client, and finally the row and notice the player sees.
TEST_F(RunningClient, AtAFriendsHouseReachedFromTheFriendListTheBistroTakesAnOrderWithItsMessage) {
  RunningDriver run;
  TMBFurnitureBase* bistro = nullptr;
  int downAt = -1;
  std::vector<int64_t> rowsBefore, rowsAfter;
  std::string typed = "맛있게 부탁해요", shownMessage, countShown;
  bool buttonWaits = false, orderedMarked = false;
  nlohmann::json server;

  run.Add("the own house stands", [](int) { return !HouseSwitching() && house::CurrentTree() != nullptr; });
  AddOpenFriendList(run);
  run.Add("visit 초롱 from her row", [](int) { return PressRow(FriendList(), "초롱", "VisitFriend"); });
  run.Add("초롱's house shows with her bistro", [&](int) {
    // The own house may still be standing right after the button press, so all three conditions
    // must clear before her bistro is looked up.
    if (HouseSwitching() || house::IsMyScene() || !house::CurrentTree()) return false;
    bistro = house::Furnitures() ? house::Furnitures()->GetFurniture(kChorongsBistro, FURNITURE_TYPE_UTILITY)
                                 : nullptr;
    return bistro != nullptr;
  });
  run.Add("a tap on her bistro until her menus show", [&](int frame) {
    // Here the tap leads straight to the menu window; the own bistro shows a panel with buttons
    // first.
    return TapUntil(run, frame, downAt, TouchWhenStill(bistro),
                    ActiveFull<TMBUIFSWindowBistroMenu>() != nullptr);
  });
  run.Add("her menus, menu 1's row", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowBistroMenu>();
    return w && PressShown(w->Row(1));
  });
  run.Add("her orders of menu 1", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowVisitBistroOrder>();
    // Everything the step touches is checked up front, so the ids below are collected only on the
    // pass that succeeds and never twice.
    if (!w || w->MenuId() != 1 || w->ShownRows().empty() || !w->MessageInput() || !w->OrderButton())
      return false;
    for (const auto* r : w->ShownRows()) rowsBefore.push_back(r->Order->boguid);
    w->MessageInput()->set_text(typed);
    countShown = w->MessageCount() ? w->MessageCount()->text() : "";
    return true;
  });
  run.Add("the order button", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowVisitBistroOrder>();
    if (!w || !PressShown(w->OrderButton())) return false;
    // Read straight after the press, in the same step, before a later frame can bring the reply
    // and change the button again.
    buttonWaits = !w->OrderButton()->interactable();
    return true;
  });
  run.Add("the order joins her list", [&](int) {
    auto* w = ActiveFull<TMBUIFSWindowVisitBistroOrder>();
    if (!w || w->ShownRows().size() <= rowsBefore.size()) return false;
    for (const auto* r : w->ShownRows()) {
      rowsAfter.push_back(r->Order->boguid);
      // The new order's id isn't known beforehand; it is the one missing from the ids noted before
      // ordering, and its row must carry the typed message.
      if (std::find(rowsBefore.begin(), rowsBefore.end(), r->Order->boguid) == rowsBefore.end()) {
        auto* t = r->Root->FindChild("Message")->GetComponent<engine::ui::Text>();
        shownMessage = t ? t->text() : "";
      }
    }
    orderedMarked = w->OrderStateIcon() != nullptr;
    // Asked only after the order shows in the window, so the server's list is read after it has
    // handled the request.
    server = nlohmann::json::parse(peers_->GameBistro(), nullptr, false);
    return true;
  });

  OrderReplyHanded handed;
  // The lambda carries its own flag and registers on its first call only, so one reply isn't
  // counted twice. `handed` is declared before the run because the router holds a pointer to it.
  const RoadReport report = RunReadingPopups(run, [&handed, listening = false]() mutable {
    if (!listening)
      TMBGlobalBinder::instance()->router()->evt_NetworkRpyOrderMenu.Register(
          {&handed, &OrderReplyHanded::On});
    listening = true;
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_EQ(handed.replies, 1) << "the reply went on whole, once";
  EXPECT_TRUE(handed.filed) << "with the order already filed";
  EXPECT_EQ(nlohmann::json::parse(peers_->GameVisits())["visits"], nlohmann::json::array({"friend-chorong"}));
  EXPECT_EQ(rowsBefore, (std::vector<int64_t>{3401}));
  // The counter goes by characters, not bytes: the message has seven syllables and one space, so
  // 8, while its UTF-8 form takes 22 bytes.
  EXPECT_EQ(countShown, "(8/32)");
  EXPECT_TRUE(buttonWaits) << "the button waits once the order went out";

  // What the server received: one order at her bistro's menu 1, with the typed message.
  const auto sent = peers_->GameRequests(msgid::M_ReqOrderMenu);
  // Stops the test here on a wrong count, since front() below needs an element.
  ASSERT_EQ(sent.size(), 1u);
  const auto order = M_ReqOrderMenu::ParseFrom(std::span<const uint8_t>(sent.front()));
  ASSERT_TRUE(order);
  EXPECT_EQ(order->Kakaoid(), "friend-chorong");
  EXPECT_EQ(order->Menuid(), 1);
  EXPECT_EQ(order->Message(), typed);
  ASSERT_TRUE(server.is_object() && server.contains("mine"));
  // Whole objects are compared, so an entry with a further key or another menu id would not match.
  EXPECT_NE(std::find(server["mine"].begin(), server["mine"].end(),
                      nlohmann::json{{"kakaoid", "friend-chorong"}, {"menuid", 1}}),
            server["mine"].end());

  // What the player sees: the order in her list with the message, the menu marked ordered, and the
  // notice naming her.
  EXPECT_EQ(rowsAfter.size(), 2u);
  EXPECT_EQ(shownMessage, typed);
  EXPECT_TRUE(orderedMarked);
  // Built from the same localization keys as title, separator and text, so the check holds no
  // wording of its own beyond her name.
  const std::string notice = TMBLocalization::Get("@BistrOrderSuccessShort") + " / " +
                             TMBLocalizedFormat("@BistrOrderSuccess", std::string("초롱"));
  // Looks for the notice anywhere among the collected popups; others may come before or after it.
  EXPECT_NE(std::find(report.popups.begin(), report.popups.end(), notice), report.popups.end());
}

}  // namespace running_bistro
}  // namespace tmb::app::testing
