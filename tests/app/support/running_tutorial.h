#pragma once
// The tutorial as the running-client tests play it: where its controller stands, what the server
// received of its quests, the talk box, the intro and the pointer, taps through the engine's input,
// the steps a new player plays before the cat comes (the intro story and the first quest), and the
// flower pot's quest from the interior shop on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/subscriptions.h"
#include "engine/scene_object.h"
#include "tests/app/support/running_driver.h"

namespace engine {
class SceneObject;
}

namespace tmb {
class TMBCatAI;
class TMBCatCandidate;
class TMBControllerStillCut;
class TMBFurnitureFarm;
class TMBTutorialPresentation;
}  // namespace tmb

namespace tmb::app {
class LocalPeers;
}

namespace tmb::app::testing {

// The intro story while it shows.
TMBControllerStillCut* TutoStory();
// A touch-down of `finger` at that share of the screen's width and height.
void TutoTapAt(int finger, float x, float y);
// The vegetable patch of the first quest.
TMBFurnitureFarm* TutoPatch();
// The tutorial plays that step of that quest: the step has begun (it begins a moment after the one
// before ends).
bool TutoAtStep(int32_t quest, int32_t step);
// The start requests the server received for the quest, and the completions for that quest record.
size_t TutoStarts(LocalPeers& peers, int32_t questId);
size_t TutoCompletions(LocalPeers& peers, int64_t qguid);
// The server's record of the quest: its guid and whether it is done ({-1, false} without one).
std::pair<int64_t, bool> TutoServerQuest(LocalPeers& peers, int32_t questId);
// The talk box's text, "" without a talk box or while it is hidden.
std::string TutoTalk();
// How far, in pixels on the screen, the pointer stands from where the player sees `target`; none while
// no pointer shows.
std::optional<float> TutoPointerOff(const engine::SceneObject& target);
// The same for an interface element, where the player sees it on the screen.
std::optional<float> TutoPointerOffInterface(const engine::SceneObject& target);
// The intro's text, "" while none is open.
std::string TutoIntroText();
// Where the tutorial stands, for a step that timed out.
std::string TutoState();

// A tap through the engine's input on an interface element: down one frame, up the next; true on the
// frame the finger lifts.
struct TutoButtonTap {
  bool down = false;
  bool On(engine::SceneObject* o);
};
// The button of the talk box or the intro.
engine::SceneObject* TutoAction(const TMBTutorialPresentation* p);
// Taps through the intro's pages until it is gone, keeping each page's text as it first shows.
bool TutoTurnIntro(TutoButtonTap& tap, std::vector<std::string>& pages);
// A tap of finger 6 every 20 frames at that share of the screen until `moved` holds, each let go two
// frames on.
bool TutoTapUntil(RunningDriver& run, int frame, bool moved, float x = 0.5f, float y = 0.5f);
// A tap of finger 6 at that share of the screen that should meet nothing, let go two frames on; `at`
// keeps the frame it began on (-1 before). True 30 frames on, once `stayed` has told whether the step
// stayed where it was.
bool TutoMissedTap(RunningDriver& run, int frame, int& at, float x, float y, bool& stayed,
                   const std::function<bool()>& held);

// Each step as it began (with the talk box's text then) and the tutorial's end.
struct TutoStepLog : TMBSubscriber {
  std::vector<std::pair<int32_t, int32_t>> begun;
  std::vector<std::string> talk;
  int finished = 0;
  bool listening = false;
  void Begun(int32_t quest, int32_t step);
  void Finished() { ++finished; }
  void Listen();
  // The steps of `quest` as they began, a step begun again at once counted once.
  std::vector<int32_t> StepsOf(int32_t quest) const;
};

// The intro story shown and tapped through; `log` listens from its first frame.
void AddIntroStory(RunningDriver& run, TutoStepLog& log);
// The steps a new player plays from the house's opening to the first quest's end: the intro story
// tapped through, the quest's intro pages turned with their button, a touch on the greeting, a touch on
// the vegetable patch the pointer stands on, and a touch on the last word. `log` listens from the first.
void AddFirstTutorialQuest(RunningDriver& run, TutoStepLog& log);

// What the flower pot's quest showed as it was played.
struct FlowerPotPlay {
  // The popup queue had closed the shop as it took the quest up.
  bool shopClosedByQueue = false;
  // The pointer stood on the shop's building, on the pot's card, on the purchase menu's confirm and on
  // the edit bar's save.
  bool signPointed = false, cardPointed = false, confirmPointed = false, savePointed = false;
  // A tap on another card, on the purchase menu's cancel and beside the save left the step where it
  // was and the screen as it was.
  bool otherCardIgnored = false, cancelIgnored = false, besideSaveIgnored = false;
  // The shop's shade left the pot's card uncovered, a little inside its edge, and nothing else.
  bool shadeFramedThePot = false;
  // The purchase asked the server for the pot's shop row.
  bool boughtThePot = false;
  // At the quest's end the save had closed the edit mode; where the client holds the pots placed.
  bool editModeClosed = false;
  std::vector<int32_t> potMaps;
};
// The steps that play the flower pot's quest from the interior shop's quest done to the server's
// record of the pot's quest done: a touch on its word, a tap on the shop's lit sign, the pot's card
// (after a tap on another card), the purchase's confirm (after a tap on its cancel), the edit bar's
// save (after a tap beside it) and a touch on the last word.
std::shared_ptr<FlowerPotPlay> PlayFlowerPotTutorial(RunningDriver& run, LocalPeers& peers);

// The mailbox quest, which comes between the hobby quest and the last one.
inline constexpr int32_t kTutoMailboxQuest = 3007700;
// The mailbox on the tree's top, none before the tree is built.
engine::SceneObject* TutoMailBox();
// The mailbox quest played from its first step: a tap on the mailbox the pointer stands on (which
// opens the mail box), the mail box closed with its close button, and a touch on the last word.
void AddMailboxTutorialQuest(RunningDriver& run);

// The double tap's quest, which comes between the mailbox's and the last one.
inline constexpr int32_t kTutoDoubleTapQuest = 3008100;
// What the double tap's quest showed as it was played.
struct TutoDoubleTapSeen {
  // At the step's beginning the sky stood above the shade on the tutorial's input layer, its collider
  // reporting its clicks, and the pointer's target.
  bool skyLifted = false, skyRelayed = false, skyPointed = false;
  // A single tap on the sky: the clicks and double clicks the sky heard, and whether the step stayed
  // once the double-click interval had gone by.
  int singleTapClicks = 0, singleTapDoubles = 0;
  bool singleTapStayed = false;
  // The double clicks the sky heard over the whole step.
  int doubles = 0;
};
// The double tap's quest played from its first step: a single tap on the sky, which leaves the step
// where it is, two quick taps on it, which move the step on, and a touch on the last word.
void AddDoubleTapTutorialQuest(RunningDriver& run, std::shared_ptr<TutoDoubleTapSeen> seen);

// The cat house a new player keeps in the inventory until the recruitment quest places it.
constexpr int64_t kTutoCatHouse = 6953;

// The modal window on screen, none while it closes.
engine::SceneObject* TutoShownModalObject();
template <class W>
W* TutoShownModal() {
  engine::SceneObject* o = TutoShownModalObject();
  W* w = o ? o->GetComponent<W>() : nullptr;
  return w && !w->Closing() ? w : nullptr;
}
// The tutorial's cat while it waits in the yard as a candidate, and once it lives in the house.
TMBCatCandidate* TutoCandidate();
TMBCatAI* TutoCat();
// Where the tutorial stands, with the window on screen and where its cat is, for a step that timed out.
std::string TutoWhere();

// What the tutorial cat's entrance showed the player: its card's confirm guided and the card's other
// buttons doing nothing.
struct TutoEntranceSeen {
  bool cardGuided = false, otherButtonsStay = false;
  int pressedAt = -1, tapAt = -1;
};
// The steps of the tutorial cat's entrance quest, from the cat entering the yard as a candidate: a
// touch ends its entrance, its card's other buttons are pressed (nothing happens) and its confirm
// opens the cat's detail window, whose guided button closes it, and a tap on the shaded candidate ends
// the quest on the server.
void AddCatEntranceQuest(RunningDriver& run, LocalPeers& peers, TutoEntranceSeen& seen);

// What the recruitment quest showed: its confirm guided, a touch beside the save button waited, the
// pointer on the save button.
struct TutoRecruitSeen {
  bool recruitGuided = false, saveWaited = false, savePointedAt = false;
  int missedAt = -1;
};
// The steps of the recruitment quest, from its window opening on the quest's guide: a touch on it, its
// confirm asking the cat in, a tap on the newcomer's balloon, the cat house out in the edit mode, a
// touch beside the save button (nothing happens), the save, and a touch ending the quest on the server.
void AddRecruitmentQuest(RunningDriver& run, LocalPeers& peers, TutoRecruitSeen& seen);

// What the farm quest showed: a touch beside the patch waiting, and only the working slot's tick
// taking a press.
struct TutoFarmSeen {
  bool missedTapWaited = false, otherSlotIgnored = false;
  // The working slot under the pointer drawn on the guided background, the other on the patch's own.
  bool coolingGuided = false, otherCoolingPlain = false;
  // On the product list: the pointer on the first card's target and the talk box above the list, a tap
  // on another product doing nothing, and the talk box back in its place at the next step.
  bool firstCardPointed = false, talkAboveList = false, otherProductIgnored = false,
       talkBackBelowList = false;
  // The lower edge on screen of the talk box's frame above the list, in pixels.
  float talkBottomAboveList = -1;
  int at = -1;
};
// The steps of the farm quest from its first step on an idle vegetable patch: a touch beside the patch
// (nothing happens), a touch on it opens its menu, its first slot opens the product list, where the
// pointer stands on the first card, a tap on another product does nothing and one on the first card
// fills the slot, and the start sows it; the patch again, the working slot ticked (the other
// slot's tick does nothing), finish now and its question confirmed, the harvest, and a touch on the
// last word ends the quest on the server.
void AddFarmTutorialQuest(RunningDriver& run, LocalPeers& peers, TutoFarmSeen& seen);

// A tap on `cat` every 30 frames, where it stands (or on the piece it works at) until `moved` holds.
bool TutoTapCatUntil(RunningDriver& run, int frame, TMBCatAI* cat, bool moved);

// What the hobby quest showed as it was played with its cat.
struct TutoHobbySeen {
  bool restricted = false, catPointedAt = false, catHeld = false, stayedOnMissedTap = false;
  bool hobbyPointedAt = false, orderPointedAt = false, otherRowLocked = false, talkAboveWindow = false;
  bool otherRowShut = false, shadeAroundOrder = false, giftPointedAt = false;
  bool triedOther = false, otherChecked = false;
  int missedAt = -1;
};
// The steps of the hobby quest with `cat` from its first step: a touch moves it on to the cat, a touch
// beside the cat does nothing, a touch on it opens its menu, the menu's hobby control the hobby window,
// where the second hobby's press (when the cat has two) does nothing and the first one's sets the cat
// to work; the cat at work
// is touched again, its finish-now pressed and its question confirmed, a tap on the cat collects its
// gift, and a touch on the last word completes the quest on the server. `log` tells the last step.
void AddHobbyTutorialQuest(RunningDriver& run, LocalPeers& peers, TutoStepLog& log,
                           std::function<TMBCatAI*()> cat, TutoHobbySeen& seen);

// What the interior shop's quest showed: the shop the step's target, its sign lit with one box of its
// own, the HUD restricted, and a tap beside the shop doing nothing.
struct TutoShopSeen {
  bool shopIsTheTarget = false, signLit = false, restricted = false, missedTapWaited = false;
  size_t signBoxes = 0;
  engine::SceneObject* sign = nullptr;
  int missedAt = -1, downAt = -1;
};
// The steps of the interior shop's quest from its first word: a touch moves it on to the shop, which
// is the step's target with its sign lit, a tap beside the shop does nothing, and a tap on the lit sign
// opens the shop.
void AddShopTutorialQuest(RunningDriver& run, TutoShopSeen& seen);

}  // namespace tmb::app::testing
