// The pig cat's windows in the running client against the loopback game server, as the player uses
// them: a tap on the visiting pig cat opens its list, the notification strip steps aside, a help
// request is asked, a friend's pushed feed redraws its row without a show, a row is fed from stock and
// another with gems through the confirmation, the last feed finishes the visit and the collect action
// brings the next one. A feeding's money is written once, by the show's coin or at once when the list
// goes first or no coin flies. Between visits a tap on the sign opens the waiting window, whose early start
// costs the price it shows. At a friend's house the friend's list is asked for and a help-asked row is
// fed, the player's own visit left as it was, the scissors a feed reply gives show what they add,
// never a wrapped gain, and its bells' skill bonuses never more than its bells. A reconnect during a
// visit takes the state the new log-in brings. On a tree of four rooms the fifth, unlocked, brings the
// first plan.

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/subscriptions.h"
#include "data/state/cat_containers.h"
#include "data/state/game_context_binder.h"
#include "data/state/inventory.h"
#include "data/state/pigcat_container.h"
#include "data/state/state_common.h"
#include "data/state/user_info.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "enums/common.tmb.h"
#include "features/pigcat/pigcat_tree.h"
#include "features/pigcat/pigcat_window_parts.h"
#include "features/pigcat/pigcat_windows.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/pigcat.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_friend_list.h"
#include "tests/app/support/running_pigcat.h"
#include "tests/app/support/running_skill_icons.h"
#include "tests/app/support/running_windows.h"
#include "ui/hud/passive_skill_indicator.h"
#include "ui/hud/reward_effect.h"
#include "ui/startup/loading_controller.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/standard_dialogs.h"
#include "ui/windows/unlock_room_window.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"
#include "world/scene/room_unlock.h"

namespace tmb::app::testing {
namespace running_pigcat_windows {

// Drives the pig cat's windows by touches and button presses in the running client and compares
// what they show with the requests the loopback server received. The helpers here look up windows,
// rows and entries afresh and give null while these are absent, which lets a step simply wait for
// another frame. The tests queue steps on a RunningDriver, copy findings into locals and judge
// them after Run. Where a reply of a special shape is needed, it is handed straight to the
// client's network object, so the server's own state takes no part in it.
int32_t Gems() {
  return TMBGlobalBinder::instance()->UserInfo()->MyInfo.Cash();
}

// A window counts as open only when its object is active in the hierarchy and the window itself
// says it is active. Null therefore also means closed, and steps use `!Open<W>()` to wait for a
// window to go.
template <class W>
W* Open() {
  engine::Runtime* rt = engine::Runtime::Current();
  W* w = rt ? rt->FindObjectOfType<W>() : nullptr;
  return w && w->object().active_in_hierarchy() && w->Active() ? w : nullptr;
}

// Null while the list is closed or lacks this row. Steps ask again on the frame they need the row
// instead of keeping the pointer, since the window may close between steps.
TMBUIPigCatComponentItem* Row(int64_t pcguid) {
  TMBUIPigCatUI* w = Open<TMBUIPigCatUI>();
  return w && w->List() ? w->List()->Row(pcguid) : nullptr;
}

// False when the row is not there or the button could not be pressed, so a step may return this
// result directly and is then tried again on the next frame.
bool PressPigCatRow(int64_t pcguid, const char* button) {
  TMBUIPigCatComponentItem* row = Row(pcguid);
  return row && PressShown(row->Button(button));
}

// Taps `target` (the pig cat or its sign) as the player does: down on it, up a frame later, again
// after a while when the tap did not take.
struct Tap {
  // The frame, counted within the step, of the last touch that landed, or -1 when none has.
  int downAt = -1;
  void operator()(engine::SceneObject& target, int since) {
    // The release comes before the early return because the frame after the touch also falls under
    // that return. With a touch at frame 10, the finger lifts at 11, frames up to 69 do nothing,
    // and a new touch is tried at 70.
    if (downAt >= 0 && since == downAt + 1) TouchUp(6);
    if (downAt >= 0 && since < downAt + 60) return;
    // A touch that could not be placed leaves -1, so the next frame tries again at once instead of
    // sitting out the 60 frames.
    downAt = LookAt(target) && TouchDownOnColliders(6, target) ? since : -1;
  }
};

bool Received(LocalPeers& peers, int32_t id, size_t n) {
  return peers.GameRequests(id).size() >= n;
}

// Parses the newest body of that kind, or gives null when none has come. An older request of the
// same kind stays visible until a new one arrives, so a step that waits for a second one must also
// check something that tells the two apart.
template <class M>
MsgPtr<M> LastRequest(LocalPeers& peers, int32_t id) {
  const auto bodies = peers.GameRequests(id);
  return bodies.empty() ? nullptr : M::ParseFrom(std::span<const uint8_t>(bodies.back()));
}

// The lock over the fifth room while the tree has four.
engine::SceneObject* FifthRoomLock() {
  TMBTree* tree = house::CurrentTree();
  TMBTreeRoom* room = tree ? tree->GetRoom(5) : nullptr;
  engine::SceneObject* lock = room ? room->object().FindChild("Lock") : nullptr;
  // The child object alone is not enough; it must still carry the unlock component to count as a
  // lock that can be tapped.
  return lock && lock->GetComponent<TMBControllerUnLock>() ? lock : nullptr;
}

// Looks in CurrentQuest, the player's own visit, and so never finds a friend's rows. The pointer
// leads into the container's own list and is meant for use within the same step.
const TMBPigCatComponentEntry* OwnEntry(int64_t pcguid) {
  TMBGlobalPigCatContainer* pig = PigCats();
  if (!pig) return nullptr;
  for (const TMBPigCatComponentEntry& e : pig->CurrentQuest.ComponentEntries)
    if (e.pcguid == pcguid) return &e;
  return nullptr;
}

// The five rows of the scene are completed in different ways: 1911 and 1912 are fed from the
// start, 1913 by a friend when the clocks move, 1914 from stock and 1915 with gems. The visit can
// be finished only after all of these, so the order of the steps matters: the collect button is
// expected to be off early and on after 1915.
TEST_F(RunningClient, ThePigCatsListIsFedFromStockAndWithGemsAndItsRewardCollectedForTheNextVisit) {
  ASSERT_TRUE(peers_->SetGamePigCatScene("started-fresh"));
  RunningDriver run(60 * kFramesASecond);
  TestClock clock;
  Tap tap;
  bool stripAside = false, fedByPlayer = false, fedByFriendShown = false, stockRow = false, gemRow = false;
  std::string helpAsked;
  bool friendRowRedrawn = false;
  int showsBeforeFeed = -1, showsAfterPush = -1, showsAfterFeed = -1;
  int64_t stackGuid = 0, fedIguid = -1, gemIguid = -1;
  int32_t fedCash = -1, gemCash = -1, gemsBefore = 0, gemsAfter = 0, shownPrice = -1;
  bool completeOffBefore = false, nextVisitArrived = false, windowClosed = false;
  size_t completions = 0;

  run.Add("the visit's products have come", [&](int) {
    TMBGlobalPigCatContainer* pig = PigCats();
    TMBPigCatControl* c = PigCatBeside();
    return pig && OwnPigCatState() == TMBPigCatState::Started &&
           pig->CurrentQuest.ComponentEntries.size() == 5 && c && c->PigCat() &&
           c->PigCat()->active_in_hierarchy() && PopupsDone();
  });
  run.Add("a tap on the pig cat opens its list", [&](int frame) {
    // The open list is looked for before tapping, so no further tap falls on a window that is
    // already there. The touch is lifted here too, as the list may appear before the Tap has had
    // its own frame to release.
    if (TMBUIPigCatUI* w = Open<TMBUIPigCatUI>(); w && w->List() && w->List()->Items().size() == 5) {
      TouchUp(6);
      return true;
    }
    if (TMBPigCatControl* c = PigCatBeside(); c && c->PigCat()) tap(*c->PigCat(), run.Since(frame));
    return false;
  });
  run.Add("each row shows what its product asks", [&](int) {
    // Row 1913 is left out because it is judged later, when the friend has fed it.
    TMBUIPigCatComponentItem *own = Row(1911), *byFriend = Row(1912), *stock = Row(1914), *gems = Row(1915);
    if (!own || !byFriend || !stock || !gems) return false;
    stripAside = !StripShown();
    fedByPlayer = own->Shows("CompleteIcon") && !own->Shows("FriendIcon") && !own->Shows("CompleteBtn");
    fedByFriendShown = byFriend->Shows("FriendIcon") && !byFriend->Shows("CompleteIcon");
    stockRow =
        stock->Shows("CompleteBtn") && !stock->Shows("InstFinishBtn") && stock->Shows("HelpRequestCheckbox");
    gemRow = gems->Shows("InstFinishBtn") && !gems->Shows("CompleteBtn");
    // The leading "0" lets an empty label read as 0 where stoi would throw; a label of "2" becomes
    // "02" and still reads as 2.
    shownPrice = std::stoi("0" + gems->finishNowNumCash->text());
    completeOffBefore = !Open<TMBUIPigCatUI>()->CompleteButton()->interactable();
    return true;
  });
  run.Add("a help request for the stocked row",
          [&](int) { return PressPigCatRow(1914, "HelpRequestCheckbox"); });
  run.Add("the server takes it and the row shows it asked", [&](int) {
    auto req = LastRequest<M_ReqHelpPigCat>(*peers_, msgid::M_ReqHelpPigCat);
    TMBUIPigCatComponentItem* row = Row(1914);
    // The request being at the server does not yet mean the answer is back. The row's own mark is
    // awaited too, which shows that the client has taken the reply.
    if (!req || !row || !row->HelpShown()) return false;
    helpAsked = req->Help();
    // The baseline for both later counts. It is taken before the clocks move, so a show wrongly
    // started by the friend's pushed feed would appear in the difference.
    showsBeforeFeed = Open<TMBUIPigCatUI>()->ShowsStarted();
    return true;
  });
  run.Add("both clocks move on to a friend's help", [&](int) {
    clock.Advance(*peers_, 250);
    return true;
  });
  run.Add("the friend's feed redraws its row with the friend's picture", [&](int) {
    const TMBPigCatComponentEntry* e = OwnEntry(1913);
    TMBUIPigCatComponentItem* row = Row(1913);
    // The entry turns complete in the container, while the checks below are about the row in the
    // window, so both must be there before the row is judged.
    if (!e || !e->IsComplete() || !row) return false;
    friendRowRedrawn = row->Shows("FriendIcon") && !row->Shows("InstFinishBtn");
    showsAfterPush = Open<TMBUIPigCatUI>()->ShowsStarted();
    return true;
  });
  run.Add("the stocked row fed from stock", [&](int) {
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    // The stack's guid is noted before the press, because feeding takes from the stock and the
    // stack might be changed or gone afterwards. The request must later name this same guid.
    const TMBInventoryItem* stack = ctx->inventory()->GetItemUsingItemId(2000003);
    stackGuid = stack ? stack->guid : 0;
    return PressPigCatRow(1914, "CompleteBtn");
  });
  run.Add("the server feeds it from that stack and the show plays", [&](int) {
    auto req = LastRequest<M_ReqFeedPigCat>(*peers_, msgid::M_ReqFeedPigCat);
    const TMBPigCatComponentEntry* e = OwnEntry(1914);
    if (!req || !e || !e->IsComplete() || !Row(1914) || !Row(1914)->Shows("CompleteIcon")) return false;
    fedIguid = req->Iguid();
    fedCash = req->Cash();
    showsAfterFeed = Open<TMBUIPigCatUI>()->ShowsStarted();
    // Read after the stock feed is done, so the later difference holds the gem payment alone.
    gemsBefore = Gems();
    return true;
  });
  run.Add("the short row paid with gems, confirmed", [&](int) {
    // This step takes more than one frame. At first no dialog is up, so the row's button is
    // pressed and false returned; on a later frame the dialog is found and confirmed. Looking for
    // the dialog first keeps the row from being pressed again beneath it.
    if (auto* q = ActiveModal<TMBUIWindowFinishNow>()) {
      if (!q->ConfirmControl() || !q->ConfirmControl()->interactable()) return false;
      q->ConfirmControl()->Press();
      return true;
    }
    PressPigCatRow(1915, "InstFinishBtn");
    return false;
  });
  run.Add("the visit is fed whole and the collect action wakes", [&](int) {
    auto req = LastRequest<M_ReqFeedPigCat>(*peers_, msgid::M_ReqFeedPigCat);
    TMBUIPigCatUI* w = Open<TMBUIPigCatUI>();
    // The last feed request is still the stock feed until the gem one goes out. That one carried a
    // stack's guid, while a feed paid with gems carries 0, so this test waits for the right
    // request.
    if (!req || req->Iguid() != 0 || OwnPigCatState() != TMBPigCatState::Finished || !w) return false;
    gemIguid = req->Iguid();
    gemCash = req->Cash();
    gemsAfter = Gems();
    return w->CompleteButton()->interactable();
  });
  run.Add("the reward collected", [&](int) {
    return PressShown(Open<TMBUIPigCatUI>() ? Open<TMBUIPigCatUI>()->CompleteButton() : nullptr);
  });
  run.Add("the next visit is planned and the window goes", [&](int) {
    // Written anew on each frame the step waits, so the count that remains is from the frame on
    // which the window had gone and the new plan was in.
    completions = peers_->GameRequests(msgid::M_ReqCompletePigCat).size();
    nextVisitArrived = OwnPigCatState() == TMBPigCatState::Waiting;
    windowClosed = !Open<TMBUIPigCatUI>();
    return nextVisitArrived && windowClosed;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_TRUE(stripAside) << "the notification strip steps aside for the window";
  EXPECT_TRUE(fedByPlayer);
  EXPECT_TRUE(fedByFriendShown);
  EXPECT_TRUE(stockRow);
  EXPECT_TRUE(gemRow);
  EXPECT_TRUE(completeOffBefore) << "nothing to collect before the visit is fed";
  EXPECT_EQ(helpAsked, "Y");
  EXPECT_TRUE(friendRowRedrawn);
  // Equal counts show that the row was redrawn by the push without a show, while the player's own
  // feed below adds exactly one.
  EXPECT_EQ(showsAfterPush, showsBeforeFeed) << "a friend's feed plays no show";
  EXPECT_EQ(showsAfterFeed, showsBeforeFeed + 1);
  EXPECT_NE(stackGuid, 0);
  EXPECT_EQ(fedIguid, stackGuid);
  EXPECT_EQ(fedCash, 0);
  EXPECT_EQ(gemIguid, 0);
  // Four of 2000005 at half a gem each.
  EXPECT_EQ(gemCash, 2);
  EXPECT_EQ(shownPrice, 2);
  EXPECT_EQ(gemsAfter, gemsBefore - 2) << "the gems the server took";
  EXPECT_EQ(completions, 1u);
}

// A feeding's money is written once: by the show's coin while the list stays open, at once when the
// list goes during the show or before the reply, the show never landing it after, and by the show's
// end when the reply names no change for a coin to carry.
TEST_F(RunningClient, AFeedingsMoneyIsWrittenOnceWhetherItsShowLandsOrTheListGoesFirst) {
  ASSERT_TRUE(peers_->SetGamePigCatScene("started-fresh"));
  RunningDriver run(60 * kFramesASecond);
  Tap tap;
  TMBGlobalEventRouter* router = nullptr;
  // Hears both sides of a feeding: what the reply carried and what was actually written to the
  // purse. The writes are kept in full, so a second write of the same total can be counted.
  struct Listener : TMBSubscriber {
    std::vector<int32_t> writes;
    // Empty until a feed has been heard, which keeps "no reply yet" apart from a reply that names
    // zero money.
    std::optional<int32_t> fedMoney;
    void Money(int32_t v) { writes.push_back(v); }
    void Fed(int64_t, const std::optional<int32_t>& money, int32_t, int32_t, int32_t, int32_t, int32_t) {
      fedMoney = money;
    }
  } heard;
  auto money = [] { return GlobalUserInfo()->MyInfo.Money(); };
  // Counting by value works because the made-up replies each raise the current money by 1000, so
  // one case's total is not that of the next.
  auto writesOf = [&](int32_t total) { return std::count(heard.writes.begin(), heard.writes.end(), total); };
  // Used three times, as the list is closed twice in between. Popups are waited out before the
  // tap, so that it meets the pig cat and not a window in front.
  auto openList = [&](const char* what) {
    run.Add(what, [&](int frame) {
      if (TMBUIPigCatUI* w = Open<TMBUIPigCatUI>(); w && w->List() && w->List()->Items().size() == 5) {
        TouchUp(6);
        return true;
      }
      if (TMBPigCatControl* c = PigCatBeside(); c && c->PigCat() && PopupsDone())
        tap(*c->PigCat(), run.Since(frame));
      return false;
    });
  };
  // Waits out the show and its coin's flight, then tells how often `total` was written and whether the
  // purse holds it.
  struct Outcome {
    int32_t total = -1;
    long writes = -1;
    // The starting values do not fit a good outcome: `held` must end up true, and three of the
    // four cases expect `heldAtReply` to be false.
    bool held = false, heldAtReply = true;
  };
  auto settle = [&](Outcome& o) {
    // The step runs long after settle has returned, so the capture binds the caller's Outcome
    // itself.
    run.Add("the show and its coin are over", [&, &o = o](int frame) {
      // A fixed three seconds instead of the end of the show, so that a late second write by the
      // coin still falls inside the time counted.
      if (run.Since(frame) < 3 * kFramesASecond) return false;
      o.writes = writesOf(o.total);
      o.held = money() == o.total;
      return true;
    });
  };
  // A reply of the server's shape for the fed row 1911, carrying `total` and, unless told none, the
  // change to it.
  auto reply = [&](int32_t total, bool withChange = true) {
    using R = M_RpyFeedPigCat::Types::Result;
    // Row 1911 was already fed when the scene began, so a reply that repeats its entry as it
    // stands changes the money and nothing in the list.
    const TMBPigCatComponentEntry* e = OwnEntry(1911);
    if (!e) return false;
    // Dispatched inside the client as if it had come from the network. From 5000 to a total of
    // 6000, for instance, it names a change of 1000; with `withChange` false it carries the same
    // total and a change of 0.
    TMBGlobalBinder::instance()->Network()->OnDispatch(M_RpyFeedPigCat::CreateBuilder()
                                                           .SetResult(R::RESULT_SUCCESS)
                                                           .SetMoney(total)
                                                           .SetDeltaMoney(withChange ? total - money() : 0)
                                                           .SetComponent(PigCatComponent::CreateBuilder()
                                                                             .SetPcguid(e->pcguid)
                                                                             .SetItemid(e->itemid)
                                                                             .SetCnt(e->count)
                                                                             .SetComplete(e->complete)
                                                                             .SetHelp(e->help)
                                                                             .Build())
                                                           .Build());
    return true;
  };
  Outcome gone, shown, closedDuring, noChange;

  run.Add("the visit's products have come", [&](int) {
    TMBGlobalPigCatContainer* pig = PigCats();
    TMBPigCatControl* c = PigCatBeside();
    if (!pig || OwnPigCatState() != TMBPigCatState::Started ||
        pig->CurrentQuest.ComponentEntries.size() != 5 || !c || !c->PigCat() ||
        !c->PigCat()->active_in_hierarchy() || !PopupsDone())
      return false;
    router = TMBGlobalBinder::instance()->router();
    // Reached only on the frame that completes the step, since the conditions above return early.
    // The listener is thus registered once, and a write is not heard twice.
    router->evt_GameInfoMoneyChanged.Register({&heard, &Listener::Money});
    router->evt_PigCatFeedSucceeded.Register({&heard, &Listener::Fed});
    return true;
  });
  openList("a tap on the pig cat opens its list");
  run.Add("the stocked row fed and the list closed before the reply", [&](int) {
    TMBUIPigCatUI* w = Open<TMBUIPigCatUI>();
    // Both presses fall in one frame, so the list is closed before the server's answer can be
    // handled. The close button is pressed only if the feed press went through.
    return w && PressPigCatRow(1914, "CompleteBtn") && PressShown(w->CloseButton());
  });
  run.Add("the reply comes with the list gone", [&](int) {
    const TMBPigCatComponentEntry* e = OwnEntry(1914);
    // The heard reply, the complete entry and the closed list are all required, so the total is
    // taken from a feed that really finished without its window.
    if (!e || !e->IsComplete() || !heard.fedMoney || Open<TMBUIPigCatUI>()) return false;
    gone.total = *heard.fedMoney;
    // With no list to play a show, nothing is left to write the money later, so it is expected in
    // the purse already on this frame.
    gone.heldAtReply = money() == gone.total;
    return true;
  });
  settle(gone);
  openList("the list opened again");
  run.Add("a feed reply while the list is open", [&](int) {
    TMBUIPigCatUI* w = Open<TMBUIPigCatUI>();
    // Taken from the purse at this moment, so the total is new and no earlier write can be
    // mistaken for it.
    shown.total = money() + 1000;
    if (!w || !reply(shown.total)) return false;
    // Read directly after the dispatch, in the same frame. The coin has had no time to land, so
    // the purse must still hold the old amount.
    shown.heldAtReply = money() == shown.total;
    return w->ShowRunning();
  });
  settle(shown);
  run.Add("another feed reply, the list closed during its show", [&](int) {
    TMBUIPigCatUI* w = Open<TMBUIPigCatUI>();
    // The former show must have ended, or its running state could be taken for that of the reply
    // sent here.
    if (!w || w->ShowRunning()) return false;
    closedDuring.total = money() + 1000;
    if (!reply(closedDuring.total)) return false;
    closedDuring.heldAtReply = money() == closedDuring.total;
    // Closing in the same frame catches the show after it has begun and before its coin lands. The
    // closing itself must then write the money, and the coin must not write it again.
    return w->ShowRunning() && PressShown(w->CloseButton());
  });
  settle(closedDuring);
  openList("the list opened once more");
  run.Add("a feed reply that names no change to the money it carries", [&](int) {
    TMBUIPigCatUI* w = Open<TMBUIPigCatUI>();
    if (!w || w->ShowRunning()) return false;
    noChange.total = money() + 1000;
    // With a change of 0 there is no coin to carry the money, so only the end of the show can
    // write it. This is why the purse is expected to be unchanged at the reply and right after
    // settling.
    if (!reply(noChange.total, false)) return false;
    noChange.heldAtReply = money() == noChange.total;
    return w->ShowRunning();
  });
  settle(noChange);

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  struct Case {
    const char* what;
    const Outcome& o;
    bool heldAtReply;
  };
  // One write rules out both a lost total and a doubled one, and `heldAtReply` tells writing at
  // once from writing by the show. Only the first case expects the money at once.
  for (const Case& c :
       {Case{"the list gone before the reply", gone, true}, Case{"the show lands its coin", shown, false},
        Case{"the list closed during the show", closedDuring, false},
        Case{"the reply names no change, so no coin flies", noChange, false}}) {
    EXPECT_TRUE(c.o.held) << c.what;
    EXPECT_EQ(c.o.writes, 1) << c.what;
    EXPECT_EQ(c.o.heldAtReply, c.heldAtReply) << c.what;
  }
}

// The waiting window is opened by a tap on the sign, its price is noted, and the start request
// must carry that same price. A cool-time skill is given to a cat before the window opens, so that
// the window's indicator has one icon to show.
TEST_F(RunningClient, BetweenVisitsATapOnTheSignOpensTheWaitAndAnEarlyStartCostsThePriceShown) {
  ASSERT_TRUE(peers_->SetGamePigCatScene("waiting-ahead"));
  RunningDriver run(60 * kFramesASecond);
  Tap tap;
  int32_t shown = -1;
  bool noStartBefore = false;
  std::string skillCatIcon;
  std::vector<std::string> skillIcons;

  run.Add("the sign stands beside the tree", [&](int) {
    TMBPigCatControl* c = PigCatBeside();
    return c && c->Sign() && c->SignVisible() && OwnPigCatState() == TMBPigCatState::Waiting && PopupsDone();
  });
  run.Add("a cat brings the pig cat's cool-time skill", [&](int) {
    TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
    const auto& cats = ctx->catContainer()->CatProperties();
    // The cats and their data may come later than the sign, so the step waits for them before
    // reading an icon name.
    if (cats.empty() || !cats.front()->CatData()) return false;
    skillCatIcon = cats.front()->CatData()->icon;
    // Level 1 and value 5, tied to the first cat by its cuid. The indicator is then expected to
    // show that cat's icon and no other.
    ctx->catSkillContainer()->AddPassiveSkill(PASSIVE_PIGCAT_COOLTIME_PER,
                                              {PASSIVE_PIGCAT_COOLTIME_PER, cats.front()->cuid, 1, 5});
    return true;
  });
  run.Add("a tap on the sign opens the waiting window", [&](int frame) {
    // The icons are read on the first frame the window is found open, before the next step puts
    // the confirmation dialog over it.
    if (TMBUIPigCatFailureUI* w = Open<TMBUIPigCatFailureUI>(); w && w->finishNowNumCash) {
      if (TMBUICatPassiveSkillIndicator* indicator = w->skillIndicator.get())
        skillIcons = ShownSkillIcons(*indicator);
      TouchUp(6);
      return true;
    }
    if (TMBPigCatControl* c = PigCatBeside(); c && c->Sign()) tap(c->Sign()->object(), run.Since(frame));
    return false;
  });
  run.Add("its early start, confirmed", [&](int) {
    TMBUIPigCatFailureUI* w = Open<TMBUIPigCatFailureUI>();
    // Again a step of several frames: the price is read and the button pressed first, and the
    // dialog confirmed once it is up. The request count is taken just before the confirming press,
    // so a start sent by the first press alone would be noticed.
    if (auto* q = ActiveModal<TMBUIWindowFinishNow>()) {
      if (!q->ConfirmControl() || !q->ConfirmControl()->interactable()) return false;
      noStartBefore = peers_->GameRequests(msgid::M_ReqStartPigCat).empty();
      q->ConfirmControl()->Press();
      return true;
    }
    if (!w) return false;
    shown = std::stoi("0" + w->finishNowNumCash->text());
    PressShown(w->finishNowButton.get());
    return false;
  });
  run.Add("the visit starts and the window goes",
          [&](int) { return OwnPigCatState() == TMBPigCatState::Started && !Open<TMBUIPigCatFailureUI>(); });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_TRUE(noStartBefore) << "nothing is bought before the confirmation";
  auto req = LastRequest<M_ReqStartPigCat>(*peers_, msgid::M_ReqStartPigCat);
  // An assertion that ends the test, because the lines below read through the pointer.
  ASSERT_NE(req, nullptr);
  // The skill's cat on the wait's indicator, drawn from the skills' icon atlas.
  EXPECT_EQ(skillIcons, (std::vector<std::string>{skillCatIcon}));
  // Ten minutes early at ten minutes a gem.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(req->Cash(), shown);
}

// The own visit is loaded first and its expiry kept, then the player goes to the friend's house,
// where the list has three rows: one she asked help for, one fed by someone else and one not asked
// for. After a real feed, five made-up replies follow, one at a time, to check the icons that fly
// for scissors and bells.
TEST_F(RunningClient, AtAFriendsHouseTheFriendsListIsAskedForAndAHelpAskedRowFedLeavingTheOwnVisit) {
  ASSERT_TRUE(peers_->SetGamePigCatScene("started-fresh"));
  RunningDriver run(60 * kFramesASecond);
  Tap tap;
  double ownExpiry = 0;
  std::string asked;
  bool askedRow = false, notAskedRow = false, fedByOther = false, ownKept = false;
  MsgPtr<M_ReqFeedFriendPigCat> fed;

  run.Add("the own visit has come", [&](int) {
    TMBGlobalPigCatContainer* pig = PigCats();
    if (!pig || OwnPigCatState() != TMBPigCatState::Started) return false;
    // Kept to be compared for exact equality later: a friend's feed must leave this value
    // untouched, so no tolerance is needed.
    ownExpiry = pig->LocalExpireTime();
    return true;
  });
  AddOpenFriendList(run);
  run.Add("visit 두부 from her row",
          [](int) { return testing::PressRow(FriendList(), "두부", "VisitFriend"); });
  run.Add("두부's house with her pig cat", [&](int) {
    TMBGlobalUserInfo* u = GlobalUserInfo();
    TMBPigCatControl* c = PigCatBeside();
    // SceneInfo names whose house is on show. It is checked along with the pig cat, because the
    // player's own one could otherwise satisfy the rest.
    return u && u->SceneInfo.KakaoId() == "friend-dubu" && c && c->PigCat() &&
           c->PigCat()->active_in_hierarchy() && PopupsDone();
  });
  run.Add("a tap on her pig cat opens her list, asked of the server", [&](int frame) {
    // Three rows tell her list from the player's own, which has five.
    if (TMBUIPigCatUI* w = Open<TMBUIPigCatUI>(); w && w->List() && w->List()->Items().size() == 3) {
      TouchUp(6);
      return true;
    }
    if (TMBPigCatControl* c = PigCatBeside(); c && c->PigCat()) tap(*c->PigCat(), run.Since(frame));
    return false;
  });
  run.Add("the rows she asked help for take the visitor's feed", [&](int) {
    TMBUIPigCatUI* w = Open<TMBUIPigCatUI>();
    TMBUIPigCatComponentItem *a = w->List()->Row(1951), *b = w->List()->Row(1952), *c = w->List()->Row(1953);
    if (!a || !b || !c) return false;
    // Read here because the open list with her rows means the request has already been answered.
    if (auto req = LastRequest<M_ReqGetFriendPigCat>(*peers_, msgid::M_ReqGetFriendPigCat))
      asked = req->Kakaoid();
    askedRow =
        a->Shows("FriendCompleteBtn") && !a->Shows("HelpRequestCheckbox") && !a->Shows("InstFinishBtn");
    fedByOther = b->Shows("FriendIcon");
    notAskedRow = !c->Shows("FriendCompleteBtn") && c->noHelpIcon->active_in_hierarchy();
    return true;
  });
  run.Add("the asked row fed from stock", [&](int) {
    TMBUIPigCatUI* w = Open<TMBUIPigCatUI>();
    return w && PressShown(w->List()->Row(1951)->Button("FriendCompleteBtn"));
  });
  run.Add("the server takes it and the row shows it fed", [&](int) {
    fed = LastRequest<M_ReqFeedFriendPigCat>(*peers_, msgid::M_ReqFeedFriendPigCat);
    TMBUIPigCatUI* w = Open<TMBUIPigCatUI>();
    TMBUIPigCatComponentItem* a = w ? w->List()->Row(1951) : nullptr;
    // Completion is read from the row's own entry, since OwnEntry searches the player's visit and
    // would not find 1951.
    if (!fed || !a || !a->Entry().IsComplete()) return false;
    TMBGlobalPigCatContainer* pig = PigCats();
    // State and expiry are checked in the step that sees the friend's row fed, when a mix-up
    // between the two visits would show.
    ownKept = OwnPigCatState() == TMBPigCatState::Started && pig->LocalExpireTime() == ownExpiry;
    return true;
  });

  // Scissors a feed reply gives fly to the player with what they add to the pile held; a pile the reply
  // reads at the least of 32 bits adds nothing, and no wrapped gain flies. The bells it gives fly with
  // each pig cat bell skill's bonus apart, the bonuses never more than the bells and the rest what is
  // left of them.
  constexpr int64_t kHeldScissors = 1961;
  // One skill's share of the bells. The expected icons take it as value times level: 1.5 at level
  // 2 makes a bonus of 3.
  struct Bonus {
    float value;
    int32_t level;
  };
  // What is put into a made-up reply and which icons must come of it. An empty `scissors` leaves
  // the item out of the reply altogether, which is different from a pile of 0.
  struct FeedReply {
    const char* what;
    std::optional<int32_t> scissors;  // the pile the reply gives, over 3 held
    int32_t deltaBell;
    std::vector<Bonus> bonuses;
    std::vector<std::string> shown;  // each icon's kind and score, sorted
  };
  // A pile of 8 over 3 held adds 5. The least 32-bit number minus 3 would not fit into 32 bits, so
  // nothing may fly. Of 10 bells, a bonus of 3 leaves 7. Bonuses of 8, 5 and 4 share 10 bells as
  // 8, then the 2 left, then none, with no plain bells. A bonus of 1e12 is cut to the 10 bells
  // there are. The steps hold references into this list, so it must outlive Run.
  const std::vector<FeedReply> replies = {
      {"a feed reply gives scissors", 8, 0, {}, {"scissors +5"}},
      {"a feed reply reads the scissors at the least of 32 bits",
       std::numeric_limits<int32_t>::min(),
       0,
       {},
       {}},
      {"a feed reply's bells hold a bonus", {}, 10, {{1.5f, 2}}, {"bell +7", "bonus +3"}},
      {"a feed reply's bells hold less than the bonuses",
       {},
       10,
       {{8, 1}, {5, 1}, {4, 1}},
       {"bonus +2", "bonus +8"}},
      {"a feed reply's bells hold less than a bonus past 32 bits", {}, 10, {{1e12f, 1}}, {"bonus +10"}},
  };
  // The scissors, bells and bonus bells' icons each reply flies, as each starts its flight.
  std::vector<std::vector<std::string>> shown;
  std::set<const TMBUIRewardEffect*> told;  // in flight and counted
  // Called on each frame of the steps below, since an icon is in flight only for a while. The set
  // is rebuilt from what flies now, so an effect that has landed drops out, and the same object
  // counts anew if it flies again.
  auto watchIcons = [&] {
    std::set<const TMBUIRewardEffect*> flying;
    for (TMBUIRewardEffect* e : engine::Runtime::Current()->FindObjectsOfType<TMBUIRewardEffect>()) {
      if (!e->flying()) continue;
      // Already counted on an earlier frame; it is only carried over, so that one flight gives one
      // line.
      if (told.count(e)) {
        flying.insert(e);
        continue;
      }
      engine::ui::Image *icon = e->IconImage(), *sub = e->SubIconImage();
      const engine::Sprite* sprite = icon && icon->enabled() ? icon->sprite().get() : nullptr;
      // The bonus's sign may come a few frames into the flight, with its atlas.
      const char* kind = IsScissorsIcon(sprite)                                      ? "scissors"
                         : IsBellIcon(sprite)                                        ? "bell"
                         : sub && sub->enabled() && SlotShows(*sub, "Spe_Icon_Bell") ? "bonus"
                                                                                     : nullptr;
      // Not put into `flying`, so an icon whose picture has not come yet is looked at again on the
      // next frame. Other kinds of icon stay unlisted in the same way.
      if (!kind) continue;
      // Icons of the feed before the replies are waited out, not counted.
      engine::ui::Text* score = e->ScoreLabel();
      // `shown` gets its first list with the first reply. Until then icons are tracked but not
      // written down, and calling back() on the empty vector is avoided.
      if (!shown.empty())
        shown.back().push_back(std::string(kind) +
                               (score && score->enabled() ? " " + score->text() : std::string()));
      flying.insert(e);
    }
    told = std::move(flying);
  };
  // The frame, counted within the waiting step, on which the show was first seen to be over; -1
  // while that is still awaited.
  int showEndedAt = -1;
  // Queued after the real feed and after each made-up reply. It keeps watching for icons through
  // the whole show and a little beyond.
  auto iconsOut = [&] {
    run.Add("its show ends and its icons are out", [&](int frame) {
      watchIcons();
      TMBUIPigCatUI* w = Open<TMBUIPigCatUI>();
      if (showEndedAt < 0 && w && !w->ShowRunning()) showEndedAt = run.Since(frame);
      // Icons may start at the very end of the show, so ten more frames are watched: an end seen
      // at frame 40 lets the step pass at 51.
      return showEndedAt >= 0 && run.Since(frame) > showEndedAt + 10;
    });
  };
  iconsOut();  // the feed's own
  for (const FeedReply& r : replies) {
    run.Add(r.what, [&](int) {
      watchIcons();
      TMBUIPigCatUI* w = Open<TMBUIPigCatUI>();
      TMBFriendPigCatInfo* visit = PigCats() ? PigCats()->CurrentVisitInfo() : nullptr;
      TMBGameContextBinder* ctx = TMBGameContextBinder::instance();
      const auto& cats = ctx->catContainer()->CatProperties();
      // No show may be running and no counted icon still in flight, or an icon of the last reply
      // would be written to the list of this one. The visit's rows and at least one cat are needed
      // as well, the cats also because the index below divides by their number.
      if (!w || w->ShowRunning() || !told.empty() || !visit || !visit->ComponentEntries || cats.empty())
        return false;
      const TMBPigCatComponentEntry* fedRow = nullptr;
      for (const TMBPigCatComponentEntry& e : *visit->ComponentEntries)
        if (e.pcguid == 1951) fedRow = &e;
      if (!fedRow) return false;
      // The pile is set back to 3 before each reply, since an earlier one may have changed it and
      // the gain is measured from what is held.
      ctx->inventory()->UpdateItem(kHeldScissors, pigcat_win::kScissors, 3, ItemEvent::LuckyBox);
      // Only the reply's bonuses count: the skills the player's cats bring are set aside.
      TMBGlobalCatSkillContainer* skills = ctx->catSkillContainer();
      skills->ClearPassiveSkill();
      // The index wraps round, so three bonuses still find owners when the player has fewer cats.
      for (size_t i = 0; i < r.bonuses.size(); ++i)
        skills->AddPassiveSkill(PASSIVE_PIGCAT_BELL, {PASSIVE_PIGCAT_BELL, cats[i % cats.size()]->cuid,
                                                      r.bonuses[i].level, r.bonuses[i].value});
      // Both are made ready before the dispatch: the end of the show must be awaited anew, and
      // icons starting from here on belong to a fresh list.
      showEndedAt = -1;
      shown.emplace_back();
      using R = M_RpyFeedFriendPigCat::Types::Result;
      auto reply = M_RpyFeedFriendPigCat::CreateBuilder();
      // The entry is repeated from the row as it stands, already fed, so the reply changes no row
      // and only its gifts matter. Money is left unset, as no case here is about it.
      reply.SetResult(R::RESULT_SUCCESS)
          .SetKakaoid("friend-dubu")
          .SetDeltaBell(r.deltaBell)
          .SetComponent(PigCatComponent::CreateBuilder()
                            .SetPcguid(fedRow->pcguid)
                            .SetItemid(fedRow->itemid)
                            .SetCnt(fedRow->count)
                            .SetComplete(fedRow->complete)
                            .SetHelp(fedRow->help)
                            .SetFromKakaoid(fedRow->fromKakaoId)
                            .SetFromNickname(fedRow->fromNickName)
                            .SetFromUrl(fedRow->fromUrl)
                            .Build());
      // Reuses the guid of the pile set above, so the reply gives a new count for that pile and
      // not a second one.
      if (r.scissors)
        reply.AddItem(Item::CreateBuilder()
                          .SetIguid(kHeldScissors)
                          .SetItemid(pigcat_win::kScissors)
                          .SetCnt(*r.scissors)
                          .Build());
      TMBGlobalBinder::instance()->Network()->OnDispatch(reply.Build());
      return w->ShowRunning();
    });
    iconsOut();
  }

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  // Must hold before the loop indexes both lists together. It also shows that no reply step was
  // run twice, as each run appends a list.
  ASSERT_EQ(shown.size(), replies.size());
  for (size_t i = 0; i < replies.size(); ++i) {
    // Icons may start in any order, so they are sorted before comparing; the expected lists are
    // written in sorted order, as with "bonus +2" before "bonus +8".
    std::sort(shown[i].begin(), shown[i].end());
    EXPECT_EQ(shown[i], replies[i].shown) << replies[i].what;
  }
  EXPECT_EQ(asked, "friend-dubu");
  EXPECT_TRUE(askedRow);
  EXPECT_TRUE(fedByOther);
  EXPECT_TRUE(notAskedRow) << "a row she did not ask help for cannot be fed";
  ASSERT_NE(fed, nullptr);
  EXPECT_EQ(fed->Kakaoid(), "friend-dubu");
  EXPECT_EQ(fed->Pcguid(), 1951);
  EXPECT_EQ(fed->Cash(), 0);
  // A nonzero guid together with zero cash marks a feed taken from stock.
  EXPECT_NE(fed->Iguid(), 0);
  EXPECT_TRUE(ownKept) << "the own visit is not the friend's";
}

// The server's scene is changed to a finished visit, its state and expiry are read, and only then
// is the connection dropped. The client must end up with those values after it has logged in
// again.
TEST_F(RunningClient, AReconnectDuringAVisitTakesThePigCatStateTheNewLogInBrings) {
  ASSERT_TRUE(peers_->SetGamePigCatScene("started-fresh"));
  RunningDriver run(60 * kFramesASecond);
  bool dropped = false;
  std::string serverState;
  double serverExpiry = 0, clientExpiry = 0;

  run.Add("the visit runs", [&](int) {
    return OwnPigCatState() == TMBPigCatState::Started &&
           PigCats()->CurrentQuest.ComponentEntries.size() == 5 && PopupsDone();
  });
  run.Add("the server's pig cat is fed whole while the connection drops", [&](int) {
    TMBControllerLoading* loading = TMBControllerLoading::instance();
    // The first part runs once, guarded by `dropped`, and returns false so that the same step goes
    // on to wait. Setting the scene before dropping makes sure the new log-in meets the finished
    // visit.
    if (!dropped) {
      if (!peers_->SetGamePigCatScene("finished")) return false;
      const nlohmann::json s = nlohmann::json::parse(peers_->GamePigCat(), nullptr, false);
      if (!s.is_object()) return false;
      serverState = s["state"].get<std::string>();
      serverExpiry = s["expire_time"].get<double>();
      peers_->DropGameConnections();
      dropped = true;
      return false;
    }
    // Right after the drop the client may not have noticed it, so the loading flags alone would
    // prove nothing. The state Finished is what shows that the new data has come, and the flags
    // that the restoring is over.
    if (!loading || loading->Reconnecting() || loading->SessionRestoring() ||
        OwnPigCatState() != TMBPigCatState::Finished)
      return false;
    clientExpiry = PigCats()->LocalExpireTime();
    return true;
  });

  // Over TCP: the dropped connection is lost with its session.
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); }, false);
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  // Without a reconnect the same state might have come some other way, so at least one is
  // required.
  EXPECT_GE(report.reconnects, 1);
  EXPECT_EQ(serverState, "C");
  // The client keeps the expiry on its own clock, hence the tolerance of one second.
  EXPECT_NEAR(clientExpiry, serverExpiry, 1);
}

// Starts from a tree of four rooms with no visit planned, unlocks the fifth by a tap on its lock
// and a payment in coins, and waits for the plan request that follows.
TEST_F(RunningClient, TheFifthRoomUnlockedBringsThePigCatsFirstPlan) {
  ASSERT_TRUE(peers_->SetGamePigCatScene("unavailable"));
  RunningDriver run(60 * kFramesASecond);
  size_t plansBefore = 99;
  std::string planned;

  run.Add("four rooms and no pig cat planned", [&](int) {
    engine::SceneObject* lock = FifthRoomLock();
    if (!lock || OwnPigCatState() == TMBPigCatState::Started || !PopupsDone()) return false;
    // Counted before the lock is touched, so a plan sent on four rooms would be seen here. The
    // start value of 99 fails the check if this step never completes.
    plansBefore = peers_->GameRequests(msgid::M_ReqSettingPigCat).size();
    LookAt(*lock);
    return true;
  });
  run.Add("a tap on the fifth room's lock", [&](int frame) {
    engine::SceneObject* lock = FifthRoomLock();
    // The step before turned the view to the lock; two frames pass before the touch, so that the
    // view can settle.
    if (!lock || run.Since(frame) < 2) return false;
    // Several points around the lock's centre are offered, from 0.6 to either side to 0.8 above,
    // as the centre alone may not be where a touch meets the lock.
    return TouchDownOn(7, {lock}, lock->transform().position(),
                       {{0, 0, 0}, {-0.6f, 0, 0}, {0.6f, 0, 0}, {0, 0.5f, 0}, {0, 0.8f, 0}, {0, -0.5f, 0}});
  });
  // A step of its own, so the finger is lifted on a later frame than it went down and the two make
  // a tap.
  run.Add("release", [&](int) {
    TouchUp(7);
    return true;
  });
  run.Add("the room paid with coins", [&](int frame) {
    TMBControllerModalWindow* m = TMBControllerModalWindow::instance();
    engine::SceneObject* o = m ? m->ActiveWindow() : nullptr;
    // The active window must be of the unlocking type; any other modal window gives null here and
    // its buttons are left alone.
    auto* w = o ? o->GetComponent<TMBUIWindowUnlockRoom>() : nullptr;
    if (!w || !w->moneyButton || run.Since(frame) < 3) return false;
    return PressShown(w->moneyButton.get());
  });
  run.Add("the first plan goes out once the room is open", [&](int) {
    if (peers_->GameRequests(msgid::M_ReqSettingPigCat).empty()) return false;
    const nlohmann::json s = nlohmann::json::parse(peers_->GamePigCat(), nullptr, false);
    // The request having gone out is not enough: the server must also hold products for the visit,
    // which shows that it has taken the plan.
    if (!s.is_object() || s["components"].empty()) return false;
    planned = s["state"].get<std::string>();
    return true;
  });

  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_EQ(run.failed, "") << "stopped waiting at this step";
  EXPECT_TRUE(run.Done()) << report.error;
  EXPECT_EQ(plansBefore, 0u) << "no plan on four rooms";
  EXPECT_EQ(planned, "W");
}

}  // namespace running_pigcat_windows
}  // namespace tmb::app::testing
