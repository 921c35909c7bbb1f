#pragma once
// The tutorial as the running-client tests play it: where its controller stands, what the server
// received of its quests, the talk box, the intro and the pointer, taps through the engine's input,
// the steps a new player plays before the cat comes (the intro story and the first quest), and the
// flower pot's quest from the interior shop on.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/subscriptions.h"
#include "tests/app/running_driver.h"

namespace engine {
class SceneObject;
}

namespace tmb {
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
// The tutorial plays that step of that quest.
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

}  // namespace tmb::app::testing
