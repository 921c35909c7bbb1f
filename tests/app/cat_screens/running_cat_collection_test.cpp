// The cat collection book of the running client against the loopback game server, opened as the
// player opens it: the bottom menu's collection button (its badge lit by the reward waiting and the
// new kinds), the population, the tabs' looks, the first level tab's seven cats over two pages with
// the reward card after the last, the reward claimed (792) and shown claimed; a cat stored from its
// card (727) and the stored one brought back (729), each asked first and kept by the server. A claim
// the server refuses leaves the reward card to claim again.

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/subscriptions.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/tables/item_rows.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/ui/font.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/cat_screens/cat_collection_card.h"
#include "features/cat_screens/cat_collection_window.h"
#include "features/quests/quest_context.h"
#include "protocol/front/network.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_windows.h"
#include "ui/hud/global_menu.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing {
namespace collection_run {

// Request numbers by which GameRequests picks what the server received. The tests compare the
// count of each, so a request sent twice fails as well as one never sent.
constexpr int32_t kCompleteQuest = 792, kStore = 727, kDeploy = 729;
// The quest behind the Lv.1 tab's reward. The same number is looked up in the client's quest
// context and in the server's own record.
constexpr int32_t kFirstTabQuest = 2900000;
constexpr int64_t kNabi = 901, kDuri = 905;

// Null while there is no full screen controller, no active window, a hidden one or a window of
// another type. The steps ask again in each frame instead of keeping the pointer, since the book
// may be closed and opened between them.
TMBUIFSWindowCatCollection* Book() {
  TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance();
  engine::SceneObject* o = w ? w->ActiveWindow() : nullptr;
  return o && o->active_in_hierarchy() ? o->GetComponent<TMBUIFSWindowCatCollection>() : nullptr;
}

// A touch on the middle of an interface control through the engine's input: down in one frame, up in
// the next.
struct Finger {
  // Set between the touch and its release. The steps of a test share one Finger, so a touch begun
  // in one step can be released by the next Tap call, whichever control that call names.
  bool down = false;
  // Call it once a frame until it returns true. The first call on an active target touches and
  // returns false; the next releases and returns true. The target matters only for the touch: the
  // release happens even if the target is null or hidden by then.
  bool Tap(engine::SceneObject* target) {
    if (!down) {
      if (!target || !target->active_in_hierarchy()) return false;
      engine::Input::TouchBegin(8, ScreenCentre(*target));
      down = true;
      return false;
    }
    engine::Input::TouchEnd(8);
    down = false;
    return true;
  }
  // A control that is null or not interactable becomes a null target: no new touch begins on it,
  // but a touch already down is still released.
  bool Tap(engine::ui::Selectable* control) {
    return Tap(control && control->interactable() ? &control->object() : nullptr);
  }
};

// Drops the rich text tags so that only the words are compared: "<b>4</b>/9" becomes "4/9".
std::string Plain(const std::string& text) {
  return std::regex_replace(text, std::regex("<[^>]*>"), "");
}

// A card's look copied as plain values, so that it can be checked after the run, when the card
// itself may show something else or be gone.
struct CardSeen {
  std::string name, box;
  bool store = false, ret = false, get = false, reward = false, rewardClickable = false, storeIcon = false,
       newIcon = false, detail = false;
  // Compares every field, so a match with an empty card also proves that no button or icon shows
  // on it.
  bool operator==(const CardSeen&) const = default;
};

// A missing card gives the default CardSeen. Its box is an empty string, so it can't be mistaken
// for an empty card on screen, which has a box sprite of its own.
CardSeen See(const TMBUICatCollectionItem* c) {
  CardSeen s;
  if (!c) return s;
  // Reads the button's own switch and not its parents', so the answer is about this card's state
  // alone.
  auto shown = [](engine::ui::Button* b) { return b && b->object().active_self(); };
  s.name = c->ShownName();
  s.box = c->BoxSprite();
  s.store = shown(c->StoreButton());
  s.ret = shown(c->ReturnButton());
  s.get = shown(c->GetButton());
  s.reward = shown(c->RewardButton());
  // The button is reached only when the line above found it shown, which also proves that it isn't
  // null.
  s.rewardClickable = s.reward && c->RewardButton()->interactable();
  s.storeIcon = c->Shows("StoreIcon");
  s.newIcon = c->Shows("NewIcon");
  s.detail = c->Select() && c->Select()->interactable();
  return s;
}

// The result has one entry for each slot, missing cards included, so an index into it is the slot
// number. The book must not be null.
std::vector<CardSeen> Page(const TMBUIFSWindowCatCollection* book) {
  std::vector<CardSeen> out;
  for (int s = 0; s < TMBUIFSWindowCatCollection::MaxCatCntPerPage; ++s) out.push_back(See(book->Card(s)));
  return out;
}

// Searches only the page on show: a cat on another page gives null, and the caller has to turn the
// page first. A null book also gives null, and cards without a cat, such as the reward card, are
// passed over.
TMBUICatCollectionItem* CardOf(TMBUIFSWindowCatCollection* book, int64_t cuid) {
  for (int s = 0; book && s < TMBUIFSWindowCatCollection::MaxCatCntPerPage; ++s)
    if (TMBUICatCollectionItem* c = book->Card(s); c && c->Cat() && c->Cat()->cuid == cuid) return c;
  return nullptr;
}

// The steps only act and record; the checks come after the run. A step that returns false is tried
// again in a later frame, so each one must bear being run many times.
TEST_F(RunningClient, TheCollectionBookPagesItsTabsClaimsTheRewardAndStoresAndBringsBackCats) {
  RunningDriver run(60 * kFramesASecond);
  Finger finger;
  TMBUICatCollectionMenu* badge = nullptr;
  bool badgeLit = false, buttonAllowed = false, glyphsReady = false;
  std::string population, population0, pageText, pageTextAfter;
  std::vector<int> styles;
  std::vector<bool> readies, news;
  std::vector<std::string> firstTab, levelTab;
  std::vector<CardSeen> page1, page2, page2Claimed;
  // previousOnFirst and nextOnLast start true and pageShownOnTwo false, the opposite of what is
  // expected, so a value that was never read fails its check.
  bool pageShownOnOne = true, pageShownOnTwo = false, previousOnFirst = true, nextOnLast = true;
  size_t claimsSent = 0;
  nlohmann::json claimedQuest, storedCat, backCat;
  std::string storeQuestion, returnQuestion;
  CardSeen nabiStored, duriBack;
  // The last tab whose tap was completed, -1 before the first. It keeps tapTab from passing just
  // because the book already stands on the tab asked for.
  int tabTapped = -1;

  // Passes at once if the book is already open, so it serves both for the first opening and after
  // the reward's popups, whether or not the book survived them.
  auto openBook = [&](int) {
    if (Book()) return true;
    PressBottomMenuButton(TMBUIGlobalMenuButton_Types::Collection);
    return false;
  };
  // Makes a step for one tab. The tab number is captured by value because the parameter is gone
  // once tapTab returns; the finger and tabTapped are the test's own locals and outlive the run.
  auto tapTab = [&](int tab) {
    return [&, tab](int) {
      TMBUIFSWindowCatCollection* book = Book();
      if (!book) return false;
      // Both must hold: the tab is selected and a full tap on it was made. On the second visit to
      // Lv.1 tabTapped is still 1, so the step taps again only if the book came back on another
      // tab.
      if (book->SelectedTabIndex() == tab && tabTapped == tab) return true;
      if (finger.Tap(book->Tab(tab))) tabTapped = tab;
      return false;
    };
  };

  // Tells where the client stood when a step ran out of time. A cat count of -1 means there was no
  // container, and the book shows as tab/page, both counted from 0: "1/0" is the Lv.1 tab's first
  // page.
  run.onTimeout = [&] {
    TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
    TMBUIGlobalMenuButton* b = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Collection);
    return "cats " + std::to_string(cats ? cats->CatCount() : -1) + " of " +
           std::to_string(cats ? cats->CatProperties().size() : 0) + ", button " + (b ? "yes" : "no") +
           ", menu " + (b && b->GetComponent<TMBUICatCollectionMenu>() ? "yes" : "no") + ", book " +
           (Book() ? std::to_string(Book()->SelectedTabIndex()) + "/" + std::to_string(Book()->PageIndex())
                   : "no");
  };
  // It has to stay ahead of the step that opens the book, as it is the font's state before the
  // first opening that is checked. It never waits: one character not prepared in this frame makes
  // the result false for good.
  run.Add("the book's first page is ready to draw", [&](int) {
    // The first tab's captions, names and page numbers are in the font before the first opening.
    glyphsReady = true;
    for (char32_t c : engine::ui::Utf8ToUtf32("스페셜Lv.012345레인저까미보리별이0123456789 /"))
      glyphsReady = glyphsReady && engine::ui::Font::Default()->IsCharacterPrepared(c);
    return true;
  });
  run.Add("the house's cats are there and the menu's collection badge is known", [&](int) {
    TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
    TMBUIGlobalMenuButton* b = TMBUIGlobalMenuButton::Get(TMBUIGlobalMenuButton_Types::Collection);
    badge = b ? b->GetComponent<TMBUICatCollectionMenu>() : nullptr;
    // The counts must match the sample world exactly, so the badge isn't read while the cats are
    // still arriving.
    if (!cats || cats->CatCount() != 4 || cats->CatProperties().size() != 7 || !badge) return false;
    engine::SceneObject* mark = badge->newBadge.get();
    badgeLit = mark && mark->active_self();
    buttonAllowed = badge->Allowed();
    return true;
  });
  run.Add("the player opens the book from the bottom menu", openBook);
  run.Add("it opens on the special tab", [&](int) {
    TMBUIFSWindowCatCollection* book = Book();
    if (!book || book->SelectedTabIndex() != 0) return false;
    population0 = Plain(book->PopulationText());
    for (const TMBCatMetaData* k : book->Cats()) firstTab.push_back(k->name);
    return true;
  });
  run.Add("the player taps the Lv.1 tab", tapTab(1));
  run.Add("its first page shows", [&](int) {
    TMBUIFSWindowCatCollection* book = Book();
    if (!book || book->SelectedTabIndex() != 1) return false;
    population = Plain(book->PopulationText());
    for (const TMBCatMetaData* k : book->Cats()) levelTab.push_back(k->name);
    // The three lists are read in the same frame and indexed by tab: 0 is the special tab and 1 is
    // Lv.1.
    for (int i = 0; i < TMBUIFSWindowCatCollection::TabCount; ++i) {
      styles.push_back(book->TabStyle(i));
      readies.push_back(book->TabReady(i));
      news.push_back(book->TabHasNew(i));
    }
    page1 = Page(book);
    pageText = book->PageText();
    pageShownOnOne = book->PageNumberShown();
    previousOnFirst = book->PreviousPage()->interactable();
    return true;
  });
  run.Add("the player turns the page", [&](int) {
    TMBUIFSWindowCatCollection* book = Book();
    if (!book) return false;
    // The page is looked at before the finger moves, so once a release has turned it the step ends
    // without a new touch. PageIndex counts from 0: index 1 is the page captioned "2/2".
    if (book->PageIndex() == 1) return true;
    finger.Tap(book->NextPage());
    return false;
  });
  run.Add("the second page shows the seventh cat and the reward card", [&](int) {
    TMBUIFSWindowCatCollection* book = Book();
    if (!book) return false;
    page2 = Page(book);
    pageTextAfter = book->PageText();
    pageShownOnTwo = book->PageNumberShown();
    nextOnLast = book->NextPage()->interactable();
    return true;
  });
  run.Add("the player claims the tab's reward", [&](int) {
    TMBUIFSWindowCatCollection* book = Book();
    // The tab has seven cats and a page six slots: the seventh cat takes slot 0 of the second
    // page, and the reward card follows it in slot 1.
    TMBUICatCollectionItem* reward = book ? book->Card(1) : nullptr;
    return reward && finger.Tap(reward->RewardButton());
  });
  // Waits for the client's own quest state, which shows that the answer has been taken in and not
  // just that the claim was sent.
  run.Add("the server grants it", [&](int) {
    TMBQuestContext* quests = TMBGlobalBinder::instance()->QuestContext();
    return quests && quests->IsCompleted(kFirstTabQuest);
  });
  run.Add("and the popups it brings are read", [&](int frame) {
    // Ten frames give the popups time to appear. Without them, the moment before the first popup
    // would already count as all popups read.
    if (run.Since(frame) < 10 || !PopupsDone()) return false;
    const nlohmann::json quests = nlohmann::json::parse(peers_->GameQuests());
    // ServerQuest gives a pointer, so the quest is copied to outlive the JSON parsed in this step.
    if (const nlohmann::json* q = ServerQuest(quests, kFirstTabQuest)) claimedQuest = *q;
    claimsSent = peers_->GameRequests(kCompleteQuest).size();
    return true;
  });
  run.Add("the book shows again", openBook);
  run.Add("on the Lv.1 tab", tapTab(1));
  run.Add("its second page shows the reward claimed", [&](int) {
    TMBUIFSWindowCatCollection* book = Book();
    if (!book || book->SelectedTabIndex() != 1) return false;
    // The book may have been opened anew since the claim, so the page is turned again if need be.
    if (book->PageIndex() != 1) {
      finger.Tap(book->NextPage());
      return false;
    }
    TMBUICatCollectionItem* reward = book->Card(1);
    // The card may still show its old state for some frames, so the page is copied only once the
    // card itself says the reward is claimed.
    if (!reward || !reward->RewardClaimed()) return false;
    page2Claimed = Page(book);
    return true;
  });
  run.Add("the player goes back to the first page", [&](int) {
    TMBUIFSWindowCatCollection* book = Book();
    if (!book) return false;
    if (book->PageIndex() == 0) return true;
    finger.Tap(book->PreviousPage());
    return false;
  });
  run.Add("and stores 나비 from its card", [&](int) {
    // 나비 is fifth of the tab's seven cats and so on the first page, which is why the step before
    // goes back there.
    TMBUICatCollectionItem* card = CardOf(Book(), kNabi);
    return card && finger.Tap(card->StoreButton());
  });
  run.Add("the question is answered OK", [&](int) {
    auto* w = ActiveModal<TMBUIWindowOKCancel>();
    if (!w || !w->ConfirmControl() || !w->ConfirmControl()->interactable()) return false;
    // The tap takes two frames and so runs this step twice; the text is kept from the first. A
    // window without a body gives "?", which fails the later comparison visibly.
    if (storeQuestion.empty()) storeQuestion = w->Body() ? Plain(w->Body()->text()) : "?";
    return finger.Tap(&w->ConfirmControl()->object());
  });
  run.Add("나비 waits in the storage", [&](int) {
    TMBUICatCollectionItem* card = CardOf(Book(), kNabi);
    // The cat's flag turns only after the question is answered, and the popups must be gone too,
    // before the card and the server's record are read.
    if (!card || !card->Cat()->isStored || !PopupsDone()) return false;
    nabiStored = See(card);
    storedCat = nlohmann::json::parse(peers_->GameCat(kNabi));
    return true;
  });
  run.Add("the player turns to 두리 and brings it back", [&](int) {
    TMBUIFSWindowCatCollection* book = Book();
    if (!book) return false;
    // 두리 is the seventh cat, so its card exists only on the second page; CardOf would find nothing
    // on the first.
    if (book->PageIndex() != 1) {
      finger.Tap(book->NextPage());
      return false;
    }
    TMBUICatCollectionItem* card = CardOf(book, kDuri);
    return card && finger.Tap(card->ReturnButton());
  });
  run.Add("the return is answered OK", [&](int) {
    auto* w = ActiveModal<TMBUIWindowOKCancel>();
    if (!w || !w->ConfirmControl() || !w->ConfirmControl()->interactable()) return false;
    if (returnQuestion.empty()) returnQuestion = w->Body() ? Plain(w->Body()->text()) : "?";
    return finger.Tap(&w->ConfirmControl()->object());
  });
  run.Add("두리 is back in the house", [&](int) {
    TMBGlobalCatContainer* cats = TMBGameContextBinder::instance()->catContainer();
    TMBUICatCollectionItem* card = CardOf(Book(), kDuri);
    // The flag on the card is not enough: the cat must also be found in the house's container
    // again before the server is asked.
    if (!card || card->Cat()->isStored || !cats->GetCat(kDuri) || !PopupsDone()) return false;
    duriBack = See(card);
    backCat = nlohmann::json::parse(peers_->GameCat(kDuri));
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  // Stops here if a step was left undone, as the checks below would then read values that were
  // never filled in.
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_TRUE(glyphsReady);
  EXPECT_TRUE(buttonAllowed) << "the tutorial is done";
  EXPECT_TRUE(badgeLit) << "a reward waits and kinds are new";
  // Four cats live in the house (두리 is stored) of the house's limit.
  EXPECT_EQ(population0.substr(0, 2), "4/");
  // The population counts the cats of the whole house, so changing the tab must not change it.
  EXPECT_EQ(population, population0);
  // The special tab holds the event cat, the two paid ones the shop sells and the one a lucky box gives.
  EXPECT_EQ(firstTab, (std::vector<std::string>{"레인저", "까미", "보리", "별이"}));
  EXPECT_EQ(levelTab, (std::vector<std::string>{"루루", "코코", "모모", "치즈", "나비", "콩이", "두리"}));
  // A level-10 player: Lv.1 reached with its reward ready, Lv.10 open, the rest locked.
  EXPECT_EQ(styles, (std::vector<int>{1, 2, 1, 3, 3, 3, 3}));
  EXPECT_EQ(readies, (std::vector<bool>{false, true, false, false, false, false, false}));
  EXPECT_EQ(news, (std::vector<bool>{true, true, false, false, false, false, false}));
  // Has to stop the test on a mismatch, since the slots are indexed directly below.
  ASSERT_EQ(page1.size(), 6u);
  EXPECT_EQ(page1[0].name, "루루");
  EXPECT_EQ(page1[0].box, "Collection_Box03") << "a rare cat owned";
  EXPECT_TRUE(page1[0].store && !page1[0].ret && page1[0].detail);
  EXPECT_EQ(page1[1].name, "코코");
  EXPECT_EQ(page1[1].box, "Collection_Box04") << "a rare cat not owned";
  EXPECT_TRUE(page1[1].get && !page1[1].store);
  EXPECT_EQ(page1[5].name, "콩이");
  EXPECT_TRUE(page1[5].newIcon);
  // Seven cats and the reward card make eight cards, which at six a page fill two pages.
  EXPECT_EQ(pageText, "1/2");
  EXPECT_TRUE(pageShownOnOne);
  EXPECT_FALSE(previousOnFirst);
  // The seventh cat, the reward card after it, four empty cards.
  ASSERT_EQ(page2.size(), 6u);
  EXPECT_EQ(page2[0].name, "두리");
  EXPECT_TRUE(page2[0].ret && page2[0].storeIcon && !page2[0].store);
  EXPECT_EQ(page2[1].box, "Collection_BoxReward");
  EXPECT_TRUE(page2[1].reward && page2[1].rewardClickable);
  // The fields not named here stay false, so the comparison below asks for no button, no icon and
  // no detail in slots 2 to 5.
  const CardSeen empty{"", "Collection_Box02"};
  for (size_t s = 2; s < 6; ++s) EXPECT_EQ(page2[s], empty) << "slot " << s;
  EXPECT_EQ(pageTextAfter, "2/2");
  EXPECT_TRUE(pageShownOnTwo);
  EXPECT_FALSE(nextOnLast);
  // The claim went once and the server holds it; the card shows it claimed and takes no more.
  EXPECT_EQ(claimsSent, 1u);
  // A record without the field reads as an empty string and fails the comparison.
  EXPECT_EQ(claimedQuest.value("complete", ""), "Y");
  ASSERT_EQ(page2Claimed.size(), 6u);
  EXPECT_TRUE(page2Claimed[1].reward && !page2Claimed[1].rewardClickable);
  // The store asked with the cat's name, went once, and the server keeps the cat in the storage.
  EXPECT_EQ(storeQuestion, "나비를 보관함에 넣을까요?");
  EXPECT_EQ(peers_->GameRequests(kStore).size(), 1u);
  EXPECT_EQ(storedCat.value("inven", ""), "Y") << storedCat.dump();
  EXPECT_TRUE(nabiStored.ret && nabiStored.storeIcon && !nabiStored.store);
  EXPECT_EQ(returnQuestion, "두리를 집으로 데려올까요?");
  EXPECT_EQ(peers_->GameRequests(kDeploy).size(), 1u);
  EXPECT_EQ(backCat.value("inven", ""), "N") << backCat.dump();
  EXPECT_TRUE(duriBack.store && !duriBack.ret && !duriBack.storeIcon);
}

// The notice on screen, none while no notice shows.
TMBUIWindowNotify* ShownNotice() {
  // Hidden notices are passed over and the first one showing is returned. It needs a current
  // runtime, so it is called only from steps and the timeout text, while the client runs.
  for (auto* n : engine::Runtime::Current()->FindObjectsOfType<TMBUIWindowNotify>(false))
    if (n->object().active_in_hierarchy()) return n;
  return nullptr;
}

// A claim the server refuses leaves the tab's reward card to claim again.
TEST_F(RunningClient, ARefusedRewardClaimLeavesTheRewardCardToClaimAgain) {
  RunningDriver run(60 * kFramesASecond);
  Finger finger;
  // Counts the replies to quest claims and no other packet: the comparison adds 1 for that message
  // number and 0 for the rest. It doesn't look at the result inside the reply.
  struct Listener : TMBSubscriber {
    int refusals = 0;
    void Packet(int32_t id) { refusals += id == M_RpyCompleteQuest::MsgFieldNumber; }
  } heard;
  bool clickableAfterRefusal = false;
  std::string told;
  // Null unless the book is open on the Lv.1 tab's second page, where slot 1 holds the reward
  // card.
  auto rewardCard = [] {
    TMBUIFSWindowCatCollection* book = Book();
    return book && book->SelectedTabIndex() == 1 && book->PageIndex() == 1 ? book->Card(1) : nullptr;
  };
  run.onTimeout = [&] {
    TMBUICatCollectionItem* reward = rewardCard();
    return "refusals " + std::to_string(heard.refusals) + ", notice " + (ShownNotice() ? "yes" : "no") +
           ", card " + (reward ? "yes" : "no") + ", requests " +
           std::to_string(peers_->GameRequests(kCompleteQuest).size());
  };
  // Makes one move a frame, in order: open the book, choose the tab, turn the page. Each try
  // starts from what the book shows now, so a move that didn't take is made again.
  run.Add("the book opens on the Lv.1 tab's second page", [&](int) {
    TMBUIFSWindowCatCollection* book = Book();
    if (!book) {
      PressBottomMenuButton(TMBUIGlobalMenuButton_Types::Collection);
      return false;
    }
    if (book->SelectedTabIndex() != 1) {
      finger.Tap(book->Tab(1));
      return false;
    }
    if (book->PageIndex() != 1) {
      finger.Tap(book->NextPage());
      return false;
    }
    TMBUICatCollectionItem* reward = rewardCard();
    if (!reward || !reward->IsRewardCard() || !reward->RewardButton()->interactable()) return false;
    // The listener and the failing result are both set before the claim is pressed; set later, the
    // first reply could pass uncounted or as a success.
    TMBGlobalBinder::instance()->router()->evt_NetworkPacketReceived.Register({&heard, &Listener::Packet});
    peers_->SetGameReplyFault(M_RpyCompleteQuest::MsgFieldNumber, M_RpyCompleteQuest::ResultFieldNumber,
                              static_cast<int64_t>(M_RpyCompleteQuest::Types::Result::RESULT_FAIL_UPDATE));
    return true;
  });
  run.Add("the player claims the reward", [&](int) {
    TMBUICatCollectionItem* reward = rewardCard();
    return reward && finger.Tap(reward->RewardButton());
  });
  // Looks at the button between the press and the answer. It must be off here, and on again once
  // the refusal has arrived.
  run.Add("the claim on its way takes no second press", [&](int) {
    TMBUICatCollectionItem* reward = rewardCard();
    return reward && !reward->RewardButton()->interactable();
  });
  run.Add("the server's refusal is told and read", [&](int) {
    TMBUIWindowNotify* notice = ShownNotice();
    TMBUICatCollectionItem* reward = rewardCard();
    if (heard.refusals < 1 || !notice || !reward || !notice->ConfirmControl() ||
        !notice->ConfirmControl()->interactable())
      return false;
    told = notice->Body() ? Plain(notice->Body()->text()) : "?";
    // Read while the notice is still up, so it is the refusal that frees the button and not the
    // closing of the notice.
    clickableAfterRefusal = reward->RewardButton()->interactable();
    return finger.Tap(&notice->ConfirmControl()->object());
  });
  run.Add("the player claims again and the claim goes out", [&](int) {
    // Two requests are the refused claim and the new one. The step ends when the second reaches
    // the server and doesn't wait for its answer.
    if (peers_->GameRequests(kCompleteQuest).size() >= 2) return true;
    TMBUICatCollectionItem* reward = rewardCard();
    // The card is touched only once the notice has gone. While a claim is on its way the button is
    // off, so no further touch begins and the count stays at two.
    if (reward && !ShownNotice()) finger.Tap(reward->RewardButton());
    return false;
  });

  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step; " << report.error;
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_NE(told.find("793"), std::string::npos) << told;
  EXPECT_TRUE(clickableAfterRefusal) << "nothing was claimed: the card may claim again";
  EXPECT_EQ(peers_->GameRequests(kCompleteQuest).size(), 2u);
}

}  // namespace collection_run
}  // namespace tmb::app::testing
