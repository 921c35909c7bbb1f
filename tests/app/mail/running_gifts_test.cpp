// The gift box in the running client against the loopback game server: from the mail box's gift tab
// the expired and the already opened gift are ticked and deleted as one request; a gift of money and
// one of carrots are opened through the gift's reading window, which waits for the server's answer
// and then shows the gift opened, the player's totals and piles becoming what the server answered;
// a cat's gift brings the cat into the house, which it fills; opening all opens the rest on one request
// with id 0, says so, and the second cat it brings waits in storage with its notice. A gift that
// arrives while the delete warning is open, and re-sorts the box, leaves the deletion to the gift the
// player ticked.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "engine/scene_object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "features/mail/mail_box_window.h"
#include "features/mail/mail_windows.h"
#include "features/quests/quest_context.h"
#include "protocol/cat.tmb.h"
#include "protocol/gift.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_mail_box.h"
#include "ui/hud/global_menu.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"

namespace tmb::app::testing {
namespace gifts_run {

TMBGiftProperty* Held(int64_t gguid) {
  TMBGlobalMailContainer* box = MailBoxLists();
  if (!box) return nullptr;
  for (const auto& g : box->Gifts())
    if (g.gguid == gguid) return const_cast<TMBGiftProperty*>(&g);
  return nullptr;
}

TMBUIFSWindowMailBox::MessageRow* Row(int64_t gguid) {
  return MailBoxRowOf(TMBUIFSWindowMailBox::Gifts, gguid);
}

// The gift's reading window on screen, once it takes touches.
TMBUIWindowGiftMailRead* GiftWindow() {
  TMBControllerModalWindow* windows = TMBControllerModalWindow::instance();
  engine::SceneObject* w = windows ? windows->ActiveWindow() : nullptr;
  auto* read = w ? w->GetComponent<TMBUIWindowGiftMailRead>() : nullptr;
  return read && !read->Closing() && read->gift() ? read : nullptr;
}

// One gift opened as the player does it: its row's Open, the window's Open, the window showing it
// opened on the server's answer, then its Confirm closing it.
struct OpenThroughTheWindow {
  int64_t gguid;
  int stage = 0;
  std::string statusAfter{};
  bool waitedOpen = false;
  bool Step() {
    TMBUIWindowGiftMailRead* w = GiftWindow();
    switch (stage) {
      case 0:
        if (w || !Row(gguid) || !PressShown(Row(gguid)->open.get())) return false;
        stage = 1;
        return false;
      case 1:
        if (!w || w->gift()->gguid != gguid || !w->wasAvailable() || !PressShown(w->ConfirmControl()))
          return false;
        stage = 2;
        return false;
      case 2:
        if (!w) return false;
        waitedOpen = true;
        if (w->wasAvailable()) return false;
        statusAfter = w->StatusLabel()->text();
        if (!PressShown(w->ConfirmControl())) return false;
        stage = 3;
        return false;
      default:
        return GiftWindow() == nullptr;
    }
  }
};

std::vector<int64_t> Opened(LocalPeers& peers) {
  std::vector<int64_t> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqOpenGift))
    out.push_back(M_ReqOpenGift::ParseFrom(std::span<const uint8_t>(body))->Gguid());
  return out;
}

std::vector<std::vector<int64_t>> Deleted(LocalPeers& peers) {
  std::vector<std::vector<int64_t>> out;
  for (const auto& body : peers.GameRequests(msgid::M_ReqDeleteGifts)) {
    auto req = M_ReqDeleteGifts::ParseFrom(std::span<const uint8_t>(body));
    out.emplace_back(req->GguidList().begin(), req->GguidList().end());
  }
  return out;
}

int32_t Money() {
  return GlobalUserInfo()->MyInfo.Money();
}
int32_t Cash() {
  return GlobalUserInfo()->MyInfo.Cash();
}
int32_t Bell() {
  return GlobalUserInfo()->MyInfo.Bell();
}
int32_t Carrots() {
  const TMBInventoryItem* i = TMBGameContextBinder::instance()->inventory()->GetItemUsingItemId(2000003);
  return i ? i->cnt : 0;
}
size_t CatsHeld() {
  return TMBGameContextBinder::instance()->catContainer()->CatProperties().size();
}
TMBGlobalCatContainer* CatRecords() {
  return TMBGameContextBinder::instance()->catContainer();
}

// Six carrots complete it, as the carrot gift brings the sixth.
constexpr int32_t kCarrotStoreQuest = 2000102;

TMBQuestContext* context() {
  return TMBGlobalBinder::instance()->QuestContext();
}

// The deletion's reply as it is handed on: whether the gifts it names were already gone when it came.
struct DeletionHanded : TMBSubscriber {
  int replies = 0;
  bool gone = true;
  void On(const M_RpyDeleteGifts* m) {
    ++replies;
    for (int64_t g : m->GguidList())
      for (const TMBGiftProperty& held : TMBGameContextBinder::instance()->mailContainer()->Gifts())
        gone = gone && held.gguid != g;
  }
};

TEST_F(RunningClient, GiftsOpenAndDeleteFromTheGiftTab) {
  RunningDriver run;
  TMBGlobalEventRouter* router = nullptr;
  int32_t moneyBefore = 0, moneyAfter = 0, carrotsBefore = 0, carrotsAfter = 0;
  int32_t cashBefore = 0, cashAfter = 0, bellBefore = 0, bellAfter = 0;
  size_t catsBefore = 0, catsAfter = 0;
  int32_t houseAfterCatGift = 0, houseMost = 0;
  int64_t secondCat = 0;
  std::string allNotice, storedNotice;
  bool removed = false, all = false;
  OpenThroughTheWindow money{1601}, carrots{1602}, cat{1603};
  run.onTimeout = [&] {
    return "stages " + std::to_string(money.stage) + "/" + std::to_string(carrots.stage) + "/" +
           std::to_string(cat.stage) + ", cats in the house " + std::to_string(CatRecords()->CatCount());
  };

  AddMailButtonSteps(run);
  run.Add("the gift tab lists the box", [&](int) {
    TMBUIFSWindowMailBox* w = OpenMailBoxWindow();
    // The box turns once to the tab with unread news when its lists first arrive: the tab is chosen
    // after that, as a player would choose it again.
    TMBGlobalMailContainer* box = MailBoxLists();
    if (!w || !w->TabButton(TMBUIFSWindowMailBox::Gifts) || !box || box->Mails().size() < 10 ||
        !box->NoMoreNotice)
      return false;
    if (w->selected() != TMBUIFSWindowMailBox::Gifts)
      return PressShown(w->TabButton(TMBUIFSWindowMailBox::Gifts)) && false;
    if (!Row(1601) || !Row(1602) || !Row(1607) || !Row(1608)) return false;
    router = TMBGlobalBinder::instance()->router();
    moneyBefore = Money();
    carrotsBefore = Carrots();
    return true;
  });
  run.Add("the expired and the opened gift are deleted together", [&](int) {
    if (!removed) {
      if (!Row(1608) || !Row(1607)) return false;
      removed = true;
      for (int64_t id : {1608, 1607}) Row(id)->select->set_is_on(true);
      engine::SceneObject* remove =
          OpenMailBoxWindow()->Frame()->footer->object().FindChild("DeleteSelectedMessages");
      remove->GetComponent<engine::ui::Button>()->Press();
    }
    return !Held(1607) && !Held(1608) && !Row(1607);
  });
  run.Add("the money gift opens in its window", [&](int) {
    if (!money.Step()) return false;
    moneyAfter = Money();
    return Held(1601)->IsOpened();
  });
  run.Add("the carrots gift opens in its window", [&](int) {
    if (!carrots.Step()) return false;
    carrotsAfter = Carrots();
    return Held(1602)->IsOpened();
  });
  // The new cat's arrival takes the screen: the gift's window goes with the rest.
  run.Add("the cat's gift opens and its cat comes into the house", [&](int) {
    if (cat.stage < 2) return cat.Step() && false;
    if (!Held(1603)->IsOpened()) return false;
    houseAfterCatGift = CatRecords()->CatCount();
    houseMost = CatRecords()->MaxCatCount();
    return houseAfterCatGift >= houseMost;
  });
  // No screen asks for every gift at once: the request stays the server's to answer.
  run.Add("opening all opens the rest and says so", [&](int) {
    // The carrots the gift before brought complete the carrot store's quest on its own: its bells land
    // before the rest is opened.
    if (!all && context()->IsNowDoing(kCarrotStoreQuest)) return false;
    if (!std::exchange(all, true)) {
      cashBefore = Cash();
      bellBefore = Bell();
      catsBefore = CatsHeld();
      router->evt_GiftMailOpen.Fire(nullptr);
    }
    for (int64_t id : {1604, 1605, 1606, 1609})
      if (!Held(id)->IsOpened()) return false;
    TMBUIWindowNotify* notice = NoticeOnScreen();
    if (!notice) return false;
    allNotice = notice->Body() ? notice->Body()->text() : "";
    cashAfter = Cash();
    bellAfter = Bell();
    catsAfter = CatsHeld();
    return PressShown(notice->ConfirmControl());
  });
  run.Add("the second cat waits in storage, as its notice tells", [&](int) {
    TMBUIWindowNotify* notice = NoticeOnScreen();
    if (!notice || CatsSentToStorage(*peers_).empty()) return false;
    storedNotice = notice->Body() ? notice->Body()->text() : "";
    if (TMBCatPropertyPtr c =
            CatRecords()->GetCatProperty([](const TMBCatProperty& p) { return p.catId == 9; }))
      secondCat = c->cuid;
    return PressShown(notice->ConfirmControl());
  });
  DeletionHanded handed;
  RoadOptions options = Options();
  options.afterHouse = [&](int frame) {
    if (frame == 0)
      TMBGlobalBinder::instance()->router()->evt_NetworkRpyDeleteGift.Register(
          {&handed, &DeletionHanded::On});
    return run.Frame(frame);
  };
  options.playerReadsPopups = true;
  const RoadReport report = RunRoad(options, peers_.get());
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_EQ(run.at, run.steps.size()) << (run.at < run.steps.size() ? run.steps[run.at].name : "") << " "
                                      << report.error << " quit " << report.quit;
  EXPECT_EQ(handed.replies, 1) << "the deletion's reply went on whole, once";
  EXPECT_TRUE(handed.gone) << "with its gifts already out of the gift box";

  EXPECT_EQ(Opened(*peers_), (std::vector<int64_t>{1601, 1602, 1603, 0}));
  EXPECT_EQ(moneyAfter, moneyBefore + 500);
  for (const OpenThroughTheWindow* w : {&money, &carrots}) {
    EXPECT_TRUE(w->waitedOpen) << w->gguid << ": the window stayed until the answer";
    EXPECT_EQ(w->statusAfter, TMBLocalization::Get("@Gift_OpenedMessage")) << w->gguid;
  }
  EXPECT_EQ(carrotsAfter, carrotsBefore + 2);
  EXPECT_EQ(Deleted(*peers_), (std::vector<std::vector<int64_t>>{{1608, 1607}}))
      << "in the order of the list, which puts the expired one last";
  EXPECT_EQ(cashAfter, cashBefore + 5);
  EXPECT_EQ(bellAfter, bellBefore + 20);
  EXPECT_EQ(houseAfterCatGift, houseMost) << "the first cat came into the house and filled it";
  EXPECT_EQ(catsAfter, catsBefore + 1) << "the second cat joined the player's cats";
  EXPECT_EQ(ReadAsPlayer(allNotice), ReadAsPlayer(TMBLocalization::Get("@Gift_OpenMessage")));
  ASSERT_NE(secondCat, 0);
  EXPECT_EQ(CatsSentToStorage(*peers_), (std::vector<int64_t>{secondCat}))
      << "the full house sent it to storage";
  EXPECT_EQ(ReadAsPlayer(storedNotice),
            ReadAsPlayer(TMBFormat(TMBLocalization::Get("@Collection_Message_Notice4"), houseMost,
                                   TMBGlobalUtil::AddKoreanEUNNEUN("콩이"))));
}

TEST_F(RunningClient, TheGiftDeleteWarningDeletesTheTickedGiftWhenAnotherArrives) {
  RunningDriver run;
  int64_t arrived = 0;
  std::string warning;
  bool pressed = false;
  AddMailButtonSteps(run);
  run.Add("the gift tab lists the box", [&](int) {
    TMBUIFSWindowMailBox* w = OpenMailBoxWindow();
    if (!w || !w->TabButton(TMBUIFSWindowMailBox::Gifts) || !MailBoxLists() || !MailBoxLists()->NoMoreNotice)
      return false;
    if (w->selected() != TMBUIFSWindowMailBox::Gifts)
      return PressShown(w->TabButton(TMBUIFSWindowMailBox::Gifts)) && false;
    return Row(1601) && Row(1602);
  });
  // The money gift can still be opened: deleting it asks first.
  run.Add("the money gift is ticked and Delete asks first", [&](int) {
    if (!std::exchange(pressed, true)) {
      Row(1601)->select->set_is_on(true);
      OpenMailBoxWindow()
          ->Frame()
          ->footer->object()
          .FindChild("DeleteSelectedMessages")
          ->GetComponent<engine::ui::Button>()
          ->Press();
    }
    TMBUIWindowOKCancel* q = ShownQuestion();
    if (!q || !q->Body()) return false;
    warning = q->Body()->text();
    return true;
  });
  run.Add("a friend's gift arrives while the warning is open", [&](int) {
    if (arrived == 0) arrived = peers_->PushGameGift("friend-dubu", "두부", 100, "깜짝 선물");
    if (arrived == 0) run.Stop("the server pushed no gift");
    // The newest gift sorts first, moving every gift the box listed one place on.
    return Held(arrived) && ShownQuestion() && MailBoxLists()->Gifts().front().gguid == arrived;
  });
  run.Add("OK on the warning", [&](int) {
    TMBUIWindowOKCancel* q = ShownQuestion();
    return q && PressShown(q->ConfirmControl());
  });
  bool keptAll = false, arrivedListed = false;
  run.Add("the ticked gift is gone, the others stay", [&](int) {
    if (Held(1601) || Row(1601)) return false;
    keptAll = Held(arrived) && Held(1602) && Held(1603);
    arrivedListed = Row(arrived) != nullptr;
    return true;
  });
  const RoadReport report = RunReadingPopups(run);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  ASSERT_TRUE(run.Done()) << report.error;

  EXPECT_EQ(ReadAsPlayer(warning), ReadAsPlayer(TMBLocalization::Get("@Gift_DeleteWarning")));
  EXPECT_EQ(Deleted(*peers_), (std::vector<std::vector<int64_t>>{{1601}}));
  EXPECT_TRUE(keptAll) << "the gifts not ticked stay";
  EXPECT_TRUE(arrivedListed) << "the arrived gift is listed";
}

}  // namespace gifts_run
}  // namespace tmb::app::testing
