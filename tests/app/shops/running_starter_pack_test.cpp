// The starter pack through the running client against the loopback server: the strip's icon opens the
// pack's window with its price, cat and menu; its confirm asks again, and that question's confirm buys
// the pack at the store. The server takes the receipt once, sets the pack's flag, which closes both
// windows, and puts the pack into the gift box; the notice's OK opens that gift, whose gems, cat and
// bistro menu the player then holds, the menu open on both sides.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/bistro_container.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/shops/starter_pack_windows.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing {
namespace {

constexpr int32_t kPackCat = 6;   // 보리, whom the sample player does not have
constexpr int32_t kPackMenu = 6;  // the cheesecake, a menu only the pack opens

// Returns the first window of type W that is active and not already closing, or null. A window
// still on its way out counts as gone, so a step can neither press its buttons nor take it for
// open.
template <class W>
W* StarterShown() {
  for (W* w : engine::Runtime::Current()->FindObjectsOfType<W>(false))
    if (w->object().active_in_hierarchy() && !w->Closing()) return w;
  return nullptr;
}

// Presses only what a player could press. A null, hidden or disabled button gives false, which the
// steps below pass on as their own result, so the press is tried again on a later frame.
bool StarterPress(engine::ui::Button* b) {
  if (!b || !b->object().active_in_hierarchy() || !b->interactable()) return false;
  b->Press();
  return true;
}

// The client's side of the menu check. A missing container or menu entry also reads as not open.
bool PackMenuOpen() {
  TMBGlobalBistroContainer* b = TMBGameContextBinder::instance()->bistroContainer();
  TMBBistroMenuPtr e = b ? b->GetMenuEntry(kPackMenu) : nullptr;
  return e && e->IsOpened();
}

// The server's side of the same check. The parse is told not to throw, so a malformed reply
// becomes a discarded value that fails is_object() and reads as not open.
bool ServerOpensPackMenu(LocalPeers& peers) {
  const auto bistro = nlohmann::json::parse(peers.GameBistro(), nullptr, false);
  if (!bistro.is_object() || !bistro.contains("open")) return false;
  const auto open = bistro["open"].get<std::vector<int32_t>>();
  return std::find(open.begin(), open.end(), kPackMenu) != open.end();
}

// False also when the cat container does not exist yet; null entries in the list are skipped.
bool HoldsCat(int32_t catId) {
  TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
  if (!cats) return false;
  for (const TMBCatPropertyPtr& c : cats->CatProperties())
    if (c && c->catId == catId) return true;
  return false;
}

TEST_F(RunningClient, TheStarterPackIsBoughtOnceThroughItsTwoWindowsAndArrivesAsAGiftTheNoticeOpens) {
  RunningDriver run;
  std::string priceShown, catShown, menuShown, askPriceShown, askShown, noticeShown;
  // Each flag starts at the opposite of what is expected at the end, so a step that never ran
  // cannot pass its check by default.
  bool packStaysUnderQuestion = false, bothClosed = false, heldCatBefore = true;
  bool menuOpenBefore = true, serverMenuBefore = true, menuOpenAfter = false, serverMenuAfter = false;
  int32_t cashBefore = 0, cashAfter = 0;
  auto cash = [] { return TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash(); };
  auto packFlag = [] { return TMBGlobalBinder::instance()->UserInfo()->MyInfo.FlagsAsSet().count(80) != 0; };
  auto reports = [&] {
    std::vector<MsgPtr<M_ReqBuyGem>> out;
    for (const auto& body : peers_->GameRequests(msgid::M_ReqBuyGem))
      out.push_back(M_ReqBuyGem::ParseFrom(std::span<const uint8_t>(body)));
    return out;
  };
  auto opens = [&] {
    std::vector<MsgPtr<M_ReqOpenGift>> out;
    for (const auto& body : peers_->GameRequests(msgid::M_ReqOpenGift))
      out.push_back(M_ReqOpenGift::ParseFrom(std::span<const uint8_t>(body)));
    return out;
  };

  run.Add("the strip's starter pack icon", [&](int) {
    // These readings are taken again on each try, so the ones kept come from the frame of the
    // successful press, before anything is bought.
    heldCatBefore = HoldsCat(kPackCat);
    menuOpenBefore = PackMenuOpen();
    serverMenuBefore = ServerOpensPackMenu(*peers_);
    return !packFlag() && PressStripIcon("StarterPack");
  });
  run.Add("the pack's window: its price, cat and menu; confirm", [&](int) {
    auto* w = StarterShown<TMBUIWindowStarterPack>();
    if (!w || !w->ConfirmControl()) return false;
    // A missing label leaves an empty string, which fails the comparison after the run instead of
    // holding up this step.
    priceShown = w->PriceLabel() ? w->PriceLabel()->text() : "";
    catShown = w->CatNameLabel() ? w->CatNameLabel()->text() : "";
    menuShown = w->BistroNameLabel() ? w->BistroNameLabel()->text() : "";
    return StarterPress(w->ConfirmControl());
  });
  run.Add("the question over it; confirm", [&](int) {
    auto* q = StarterShown<TMBUIWindowStarterPackAskPurchase>();
    if (!q || !q->ConfirmControl()) return false;
    packStaysUnderQuestion = StarterShown<TMBUIWindowStarterPack>() != nullptr;
    askPriceShown = q->PriceLabel() ? q->PriceLabel()->text() : "";
    askShown = q->DescriptionLabel() ? q->DescriptionLabel()->text() : "";
    // Read before the press, so that it is the baseline for the gift's gems.
    cashBefore = cash();
    return StarterPress(q->ConfirmControl());
  });
  run.Add("the flag closes both windows and the notice shows; OK", [&](int) {
    if (!packFlag()) return false;
    // Taken again on each try until the notice's OK is pressed, so the value judged is the one
    // from that frame.
    bothClosed =
        !StarterShown<TMBUIWindowStarterPack>() && !StarterShown<TMBUIWindowStarterPackAskPurchase>();
    auto* notice = StarterShown<TMBUIWindowNotify>();
    if (!notice || !notice->Body()) return false;
    noticeShown = notice->Body()->text();
    return StarterPress(notice->ConfirmControl());
  });
  run.Add("the gift opens: its gems, its cat and its menu", [&](int) {
    // Waits for any change of the gems, not for the exact sum, so a wrong amount fails the check
    // below with its numbers instead of as a step that never ends. The menu is not waited for: it
    // must be open on both sides by this same frame.
    if (opens().empty() || !HoldsCat(kPackCat) || cash() == cashBefore) return false;
    cashAfter = cash();
    menuOpenAfter = PackMenuOpen();
    serverMenuAfter = ServerOpensPackMenu(*peers_);
    return true;
  });

  RoadOptions options = Options();
  options.playerReadsPopups = true;
  // The steps hold references to the locals above, so those must outlive RunRoad.
  options.afterHouse = [&run](int frame) { return run.Frame(frame); };
  const RoadReport report = RunRoad(options, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  // The literal is split because a hex escape takes in all the hex digits that follow: joined, the
  // 3 of the price would become part of the last escape.
  EXPECT_EQ(priceShown,
            "\xEF\xBF\xA6"
            "3,300");
  EXPECT_EQ(catShown, "보리");
  EXPECT_EQ(menuShown, "치즈케이크");
  EXPECT_TRUE(packStaysUnderQuestion);
  EXPECT_EQ(askPriceShown, priceShown);
  EXPECT_EQ(askShown, TMBLocalization::Get("@AskToPurchase"));
  EXPECT_TRUE(bothClosed) << "the pack's flag closes both";
  EXPECT_NE(noticeShown.find("스타터 팩을 구매했어요"), std::string::npos) << noticeShown;
  EXPECT_FALSE(heldCatBefore);
  // With 500 gems before the purchase, 600 are expected here.
  EXPECT_EQ(cashAfter, cashBefore + 100) << "the pack's gems, from the gift";
  EXPECT_FALSE(menuOpenBefore);
  EXPECT_FALSE(serverMenuBefore);
  EXPECT_TRUE(menuOpenAfter) << "the pack's menu, from the gift";
  EXPECT_TRUE(serverMenuAfter) << "the server's bistro opens it too";
  const auto sent = reports();
  // An assertion, because the lines below index the first element.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->Cashshopid(), 30001);
  EXPECT_EQ(sent[0]->Pinfo().ProductId(), "com.keld.tambletkr.product11");
  const auto opened = opens();
  ASSERT_EQ(opened.size(), 1u) << "the notice opens the one gift";
  EXPECT_GT(opened[0]->Gguid(), 0) << "the gift the server packed, not all of them";
}

}  // namespace
}  // namespace tmb::app::testing
