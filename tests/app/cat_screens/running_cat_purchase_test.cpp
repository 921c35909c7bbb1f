// Cats bought and won from the collection book of the running client against the loopback game
// server: a paid cat the shop sells is bought from its card and from its detail window (asked first,
// sent once, the server's and the client's purse then the same, the cat come into the house); one the
// player cannot pay for leads to the exchange center's gem page, one above the player's level is
// refused with its level, and none is bought while the house is full. A paid cat no shop sells leads
// from its card to the lucky box that holds it, and the book lists it once the box has given it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/asset_sources.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_collection_card.h"
#include "features/cat_screens/cat_collection_window.h"
#include "features/cat_screens/cat_detail_window.h"
#include "features/mail/lucky_box_windows.h"
#include "features/rewards/popup_event.h"
#include "features/shops/exchange_center.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/shop.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_edit_bar.h"
#include "tests/app/support/running_windows.h"
#include "ui/hud/deployment_inventory.h"
#include "ui/hud/global_menu.h"
#include "ui/hud/navigation.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/message_window.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing {
namespace cat_purchase_run {

constexpr int32_t kKami = 7, kBori = 6, kByeori = 11;  // 60 gems from level 13; 50 from 11; a box's
constexpr int32_t kKamiShop = 42;
constexpr int32_t kBoriQuest = 106;  // brings 보리 at level 11 with eight cats
constexpr size_t kByeoriDraw = 6;    // its row among the bell box's prizes

TMBUIFSWindowCatCollection* Book() {
  return ActiveFull<TMBUIFSWindowCatCollection>();
}

TMBGlobalCatContainer* HeldCats() {
  return TMBGameContextBinder::instance()->catContainer();
}

// The card of a kind on the page shown.
TMBUICatCollectionItem* CardOfKind(int32_t catId) {
  TMBUIFSWindowCatCollection* book = Book();
  for (int s = 0; book && s < TMBUIFSWindowCatCollection::MaxCatCntPerPage; ++s)
    if (TMBUICatCollectionItem* c = book->Card(s); c && c->Cat() && c->Cat()->catId == catId) return c;
  return nullptr;
}

std::string Plain(const std::string& text) {
  return std::regex_replace(text, std::regex("<[^>]*>"), "");
}

// The question or notice on screen, with what it says; none while none shows.
TMBKilnUIMessageWindow* Shown(std::string* heading = nullptr, std::string* body = nullptr) {
  TMBKilnUIMessageWindow* w = ShownQuestion();
  if (!w)
    for (auto* n : engine::Runtime::Current()->FindObjectsOfType<TMBUIWindowNotify>(false))
      if (n->object().active_in_hierarchy()) w = n;
  if (!w || w->Closing()) return nullptr;
  if (heading) *heading = w->Heading() ? Plain(w->Heading()->text()) : "";
  if (body) *body = w->Body() ? Plain(w->Body()->text()) : "";
  return w;
}

std::vector<int32_t> ShopIdsBought(LocalPeers& peers) {
  std::vector<int32_t> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqBuyItem))
    if (auto req = M_ReqBuyItem::ParseFrom(std::span<const uint8_t>(body))) out.push_back(req->Shopid());
  return out;
}

int64_t CuidOfKind(int32_t catId) {
  for (const TMBCatPropertyPtr& p : HeldCats()->CatProperties())
    if (p && p->catId == catId) return p->cuid;
  return 0;
}

int32_t ClientCash() {
  return GlobalUserInfo()->MyInfo.Cash();
}

int32_t ServerCash(LocalPeers& peers) {
  const nlohmann::json house = nlohmann::json::parse(peers.GameHouse(), nullptr, false);
  return house.is_object() ? house.value("cash", -1) : -1;
}

// What the run stood at when a step ran out of time.
std::string StateNow(LocalPeers& peers) {
  TMBControllerModalWindow* modal = TMBControllerModalWindow::instance();
  engine::SceneObject* m = modal ? modal->ActiveWindow() : nullptr;
  TMBControllerFullScreenWindow* full = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* f = full ? full->ActiveWindow() : nullptr;
  TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
  std::string body;
  Shown(nullptr, &body);
  auto* menu = engine::Runtime::Current()->FindObjectOfType<TMBUIGlobalMenu>();
  TMBUIGlobalMenuButton* b = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Collection);
  body += std::string(" menu ") + (menu ? (menu->expanded() ? "expanded" : "folded") : "none") +
          (menu && menu->animating() ? " animating" : "") +
          (b && b->object().active_in_hierarchy() ? " button" : "") + " modals " +
          std::to_string(TMBKilnUI::OpenModalCount()) +
          (TMBUIBinder::Existing() && TMBUIBinder::Existing()->myBottomExpandButton &&
                   TMBUIBinder::Existing()->myBottomExpandButton->active_in_hierarchy()
               ? " expand"
               : "");
  if (TMBUIBinder* ui = TMBUIBinder::Existing(); ui && ui->myBottomExpandButton) {
    auto* nav = ui->myBottomExpandButton->GetComponentInParent<TMBKilnUINavigation>(true);
    auto* control = nav ? nav->FindControl(ui->myBottomExpandButton.get()) : nullptr;
    body += std::string(" nav ") + (nav ? (nav->Visible() ? "visible" : "hidden") : "none") +
            (control ? " control" : "") +
            (control && control->hitArea && control->hitArea->object().active_in_hierarchy() ? " hit" : "") +
            (control && control->fade
                 ? " fade " + control->fade->object().name() + " " + std::to_string(control->fade->alpha())
                 : "");
  }
  return "bought " + std::to_string(ShopIdsBought(peers).size()) + ", cats " +
         std::to_string(HeldCats()->CatProperties().size()) + ", modal " + (m ? m->name() : "none") +
         ", full " + (f ? f->name() : "none") + ", popup event " +
         std::to_string(queue ? static_cast<int>(queue->GetCurrentEventType()) : -1) + ", shown \"" + body +
         "\", level " + std::to_string(GlobalUserInfo()->MyInfo.Level()) + ", cash " +
         std::to_string(ClientCash());
}

// The experience the server gave before the log-in comes with the closing check's reply, and its
// level-up window with it; the player reads it first.
void AwaitLevel(RunningDriver& run, int32_t level) {
  run.Add("the level the server gave shows, its window read",
          [level](int) { return GlobalUserInfo()->MyInfo.Level() >= level && PopupsDone(); });
}

// The player's road into the book: the bottom menu's collection button, on the special tab. A house
// left untouched a while hides its interface; a touch on an empty spot brings it back.
void OpenBook(RunningDriver& run, const char* name) {
  auto tries = std::make_shared<int>(0);
  run.Add(name, [tries](int) {
    if (TMBUIFSWindowCatCollection* book = Book()) return book->SelectedTabIndex() == 0;
    if (PressBottomMenuButton(TMBUIGlobalMenuButton_Types::Collection)) return false;
    const int t = ++*tries % 60;
    if (t == 58) TouchDown(4, {540, 1170});
    if (t == 59) TouchUp(4);
    return false;
  });
}

// What a purchase left: the cat bought, where it lives, and both purses.
struct Bought {
  int64_t cuid = 0;
  bool inHouse = false;
  int32_t clientCash = -1, serverCash = -2;
};

// The new cat's arrival read to its end: its words tapped away, the appliance it brings saved where
// the edit mode puts it, the windows it brings closed.
bool ArrivalRead() {
  if (engine::SceneObject* words = engine::Runtime::Current()->Find("CatArrivalDialogue");
      words && words->active_in_hierarchy()) {
    PressShown(words, "Continue");
    return false;
  }
  if (TMBUIDeploymentInventory* bar = EditBar()) {
    PressButton(bar->saveButton.get());
    return false;
  }
  return PopupsDone();
}

void AwaitArrival(RunningDriver& run, LocalPeers& peers, int32_t catId, Bought& out) {
  run.Add("the cat arrives and its welcome is read", [&peers, catId, &out](int) {
    const int64_t cuid = CuidOfKind(catId);
    if (!cuid || !ArrivalRead()) return false;
    out.cuid = cuid;
    out.inHouse = HeldCats()->GetCat(cuid) != nullptr;
    out.clientCash = ClientCash();
    out.serverCash = ServerCash(peers);
    return true;
  });
}

TEST_F(RunningClient, APaidCatIsBoughtFromItsCardAndAShortPurseLeadsToTheExchangeCenter) {
  ASSERT_EQ(peers_->SetGamePurse(3100, 100), 100);
  ASSERT_GE(peers_->GainGameExperience(3400), 13);
  // The eighth cat meets 보리's get-cat quest, whose candidate would knock at the full house: held done,
  // the cats here come from the book alone.
  ASSERT_TRUE(peers_->HoldGameQuestDone(kBoriQuest));
  RunningDriver run(60 * kFramesASecond);
  run.onTimeout = [this] { return StateNow(*peers_); };
  // The level-up window takes the screen before the interface opens: the first step reads it.
  run.waitForInput = false;
  InterfaceTap tap;
  std::string price, heading, question, shortage;
  int32_t cashBefore = -1;
  Bought kami;
  int exchangePage = -1;
  size_t sentBeforeOk = 99;

  AwaitLevel(run, 13);
  OpenBook(run, "the player opens the book on its special tab");
  run.Add("까미's card shows its price; the player taps its buy button", [&](int) {
    TMBUICatCollectionItem* card = CardOfKind(kKami);
    if (!card) return false;
    price = card->PriceText();
    cashBefore = ClientCash();
    return tap.On(card->BuyButton() && card->BuyButton()->interactable() ? &card->BuyButton()->object()
                                                                         : nullptr);
  });
  run.Add("the purchase is asked first; OK", [&](int) {
    TMBKilnUIMessageWindow* w = Shown(&heading, &question);
    if (!w || !w->ConfirmControl() || !w->ConfirmControl()->interactable()) return false;
    sentBeforeOk = ShopIdsBought(*peers_).size();
    return tap.On(&w->ConfirmControl()->object());
  });
  AwaitArrival(run, *peers_, kKami, kami);
  OpenBook(run, "the book again");
  run.Add("보리's buy button, with too few gems left", [&](int) {
    TMBUICatCollectionItem* card = CardOfKind(kBori);
    return tap.On(card && card->BuyButton()->interactable() ? &card->BuyButton()->object() : nullptr);
  });
  run.Add("the question offers the exchange center; OK", [&](int) {
    TMBKilnUIMessageWindow* w = Shown(nullptr, &shortage);
    if (!w || !w->ConfirmControl() || !w->ConfirmControl()->interactable()) return false;
    return tap.On(&w->ConfirmControl()->object());
  });
  run.Add("the exchange center opens", [&](int) {
    auto* center = ActiveFull<TMBUIFSWindowExchangeCenter>();
    if (!center || center->ActivePage() < 0) return false;
    exchangePage = center->ActivePage();
    return true;
  });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_EQ(price, "60");
  EXPECT_EQ(heading, "고양이 구매");
  EXPECT_EQ(question, "까미를 데려올까요?");
  EXPECT_EQ(sentBeforeOk, 0u) << "nothing is bought before the player agrees";
  EXPECT_TRUE(kami.inHouse) << "the cat bought lives in the house";
  EXPECT_EQ(kami.clientCash, cashBefore - 60);
  EXPECT_EQ(kami.clientCash, kami.serverCash) << "the client's purse is the server's";
  EXPECT_EQ(shortage, "보석이 부족해요. 환전소로 갈까요?");
  EXPECT_EQ(exchangePage, 0) << "the gem page";
  EXPECT_EQ(ShopIdsBought(*peers_), (std::vector<int32_t>{kKamiShop})) << "the short purchase sent nothing";
}

TEST_F(RunningClient, APaidCatIsBoughtFromItsDetailWindowAndNoneWhileTheHouseIsFull) {
  ASSERT_EQ(peers_->SetGamePurse(3100, 200), 200);
  ASSERT_GE(peers_->GainGameExperience(3400), 13);
  ASSERT_TRUE(peers_->HoldGameQuestDone(kBoriQuest));  // as above
  RunningDriver run(60 * kFramesASecond);
  run.onTimeout = [this] { return StateNow(*peers_); };
  // The level-up window takes the screen before the interface opens: the first step reads it.
  run.waitForInput = false;
  InterfaceTap tap;
  std::string price, fullNotice;
  bool buys = false, confirmOpen = false;
  int32_t houseLimit = 0;
  Bought kami;
  std::vector<std::pair<std::string, bool>> unloaded;
  std::optional<TMBSeam<void(const std::string&, bool)>::Override> recordUnloads;

  AwaitLevel(run, 13);
  OpenBook(run, "the player opens the book on its special tab");
  run.Add("a tap on 까미's card opens its details", [&](int) {
    TMBUICatCollectionItem* card = CardOfKind(kKami);
    return tap.On(card && card->Select()->interactable() ? &card->Select()->object() : nullptr);
  });
  run.Add("the window offers the purchase at its price; the player confirms", [&](int) {
    auto* w = ActiveModal<TMBUIWindowCatDetailInfo>();
    if (!w || !w->ConfirmControl()) return false;
    buys = w->Buys();
    price = w->PriceText();
    confirmOpen = w->ConfirmControl()->interactable();
    // What the window lets go of as it closes.
    if (confirmOpen && !recordUnloads)
      recordUnloads.emplace(TMBAssetSources::unloadBundle, [&unloaded](const std::string& name, bool all) {
        unloaded.emplace_back(name, all);
      });
    return tap.On(confirmOpen ? &w->ConfirmControl()->object() : nullptr);
  });
  run.Add("OK on the question", [&](int) {
    if (ActiveModal<TMBUIWindowCatDetailInfo>()) return false;
    recordUnloads.reset();
    TMBKilnUIMessageWindow* w = Shown();
    if (!w || !w->ConfirmControl() || !w->ConfirmControl()->interactable()) return false;
    return tap.On(&w->ConfirmControl()->object());
  });
  AwaitArrival(run, *peers_, kKami, kami);
  OpenBook(run, "the book again, with the house full");
  run.Add("보리's buy button", [&](int) {
    houseLimit = HeldCats()->MaxCatCount();
    if (!HeldCats()->IsMaxCatCount()) run.Stop("the house is not full");
    TMBUICatCollectionItem* card = CardOfKind(kBori);
    return tap.On(card && card->BuyButton()->interactable() ? &card->BuyButton()->object() : nullptr);
  });
  run.Add("the notice says the house is full", [&](int) {
    TMBKilnUIMessageWindow* w = Shown(nullptr, &fullNotice);
    return w && tap.On(w->ConfirmControl() ? &w->ConfirmControl()->object() : nullptr);
  });

  const RoadReport report = RunReadingPopups(run);
  recordUnloads.reset();
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_TRUE(buys);
  EXPECT_EQ(price, "60");
  EXPECT_TRUE(confirmOpen) << "a player of the entry's level may buy";
  EXPECT_TRUE(kami.inHouse);
  EXPECT_EQ(kami.clientCash, 140);
  EXPECT_EQ(kami.clientCash, kami.serverCash);
  // The window let go of its preview's bundles as it closed, keeping what they had loaded.
  EXPECT_EQ(unloaded, (std::vector<std::pair<std::string, bool>>{{"Prefabs_Cat_BG_Acc", false},
                                                                 {"Prefabs_Furniture", false}}));
  EXPECT_EQ(fullNotice, "고양이는 " + std::to_string(houseLimit) + "마리까지 함께 살 수 있어요.");
  EXPECT_EQ(ShopIdsBought(*peers_), (std::vector<int32_t>{kKamiShop})) << "none bought into a full house";
}

TEST_F(RunningClient, APaidCatNoShopSellsLeadsToItsLuckyBoxAndJoinsTheBookOnceWon) {
  RunningDriver run(60 * kFramesASecond);
  run.onTimeout = [this] { return StateNow(*peers_); };
  InterfaceTap tap;
  bool drawsSet = false, luckyOpen = false, buyShown = true, levelLockedConfirm = true;
  std::string levelNotice, boxShown;
  bool ownedAfter = false, storeAfter = false, boxAfter = false;

  OpenBook(run, "the player opens the book on its special tab");
  run.Add("보리, above the player's level, is refused with its level", [&](int) {
    if (!std::exchange(drawsSet, true) && !peers_->SetGameLuckyDraws({kByeoriDraw}))
      run.Stop("the server took no draws");
    TMBUICatCollectionItem* card = CardOfKind(kBori);
    return tap.On(card && card->BuyButton()->interactable() ? &card->BuyButton()->object() : nullptr);
  });
  run.Add("the notice is read", [&](int) {
    TMBKilnUIMessageWindow* w = Shown(nullptr, &levelNotice);
    return w && tap.On(w->ConfirmControl() ? &w->ConfirmControl()->object() : nullptr);
  });
  bool detailAsked = false, detailSeen = false;
  int sinceAsked = 0;
  run.Add("보리's details do not let the player buy it yet", [&](int) {
    if (auto* w = ActiveModal<TMBUIWindowCatDetailInfo>()) {
      // A tap tried again may still be down on the card as the window comes: it lifts while the window
      // shows, which holds the details for itself, never once it has closed (that would open them again
      // and take the next step's tap).
      if (tap.down) return tap.On(nullptr) && false;
      if (!w->Closing()) {
        detailSeen = true;
        levelLockedConfirm = w->ConfirmControl()->interactable();
        PressShown(w->CancelControl());
      }
      return false;
    }
    if (!Book() || Shown()) return false;
    if (detailSeen) return true;
    TMBUICatCollectionItem* card = CardOfKind(kBori);
    // A tap that opened nothing within two seconds of the game is tried again, as a player would.
    if (detailAsked && ++sinceAsked > 120) detailAsked = false;
    if (!detailAsked) {
      detailAsked = tap.On(card && card->Select()->interactable() ? &card->Select()->object() : nullptr);
      sinceAsked = 0;
    }
    return false;
  });
  run.Add("별이's card leads to the lucky box", [&](int) {
    if (ActiveModal<TMBUIWindowCatDetailInfo>() || !Book()) return false;
    TMBUICatCollectionItem* card = CardOfKind(kByeori);
    if (!card) return false;
    buyShown = card->BuyButton()->object().active_self();
    luckyOpen = card->LuckyBoxButton()->object().active_self() && card->LuckyBoxButton()->interactable();
    return tap.On(luckyOpen ? &card->LuckyBoxButton()->object() : nullptr);
  });
  run.Add("the box holding it shows; the player opens it with bells, which asks nothing more", [&](int) {
    auto* shop = ActiveFull<TMBUIFSWindowLuckyBox>();
    engine::SceneObject* panel = shop ? shop->DetailPanel() : nullptr;
    if (!panel || !panel->active_in_hierarchy()) return false;
    if (engine::SceneObject* name = panel->FindChild("Info/DetailName"))
      if (auto* t = name->GetComponent<engine::ui::Text>()) boxShown = Plain(t->text());
    return PressShown(panel, "Info/OpenBell");
  });
  run.Add("the reveal shows 별이; the player takes it", [&](int) {
    auto* w = ActiveModal<TMBUIWindowLuckyBox>();
    if (!w || !w->Revealed() || !w->Current() || w->Current()->itemId != kByeori) return false;
    return PressShown(w->ConfirmControl());
  });
  run.Add("the new cat's welcome is read",
          [&](int frame) { return run.Since(frame) > 5 && CuidOfKind(kByeori) != 0 && ArrivalRead(); });
  OpenBook(run, "the book again");
  run.Add("별이's card shows it owned", [&](int) {
    TMBUICatCollectionItem* card = CardOfKind(kByeori);
    if (!card) return false;
    ownedAfter = card->Cat()->cuid != 0;
    storeAfter = card->StoreButton()->object().active_self();
    boxAfter = card->BoxSprite() == "Collection_Box05";
    return true;
  });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_EQ(levelNotice, "레벨 11부터 데려올 수 있어요.");
  EXPECT_FALSE(levelLockedConfirm) << "the purchase waits for the entry's level";
  EXPECT_FALSE(buyShown) << "no shop sells it";
  EXPECT_TRUE(luckyOpen) << "the player keeps the lucky cat figure";
  EXPECT_EQ(boxShown, "방울 상자");
  EXPECT_TRUE(ownedAfter);
  EXPECT_TRUE(storeAfter);
  EXPECT_TRUE(boxAfter) << "a paid cat owned";
  EXPECT_TRUE(ShopIdsBought(*peers_).empty()) << "nothing was bought in the shop";
}

}  // namespace cat_purchase_run
}  // namespace tmb::app::testing
