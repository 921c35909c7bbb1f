#pragma once
// Drives the running client as a player does, from the road's once-a-frame call: steps that each wait
// for what the player waits for, within a deadline that fails the test; touches through the engine's
// input on the world or on the interface kit's buttons; a finger drawn along a path.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event.h"
#include "core/forward.h"
#include "engine/math.h"
#include "engine/ui/forward.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace tmb {
class TMBFurnitureFarm;
class TMBUIFarmMenu;
class TMBUIFSWindowCatHobby;
class TMBUINotifyIconItemLoader;
class TMBUIWindowOKCancel;
}  // namespace tmb

namespace tmb::app {
class LocalPeers;
}  // namespace tmb::app

namespace tmb::app::testing {

// Counts the times an event it is registered on fires.
struct EventCount : TMBSubscriber {
  int n = 0;
  void On() { ++n; }
};

// The frames of a second of game time: the end-to-end runs step the game's clock 1/60 s a frame.
inline constexpr int kFramesASecond = 60;

// How long a wait of a run may last: its frames and, since it may wait on a server's reply, as many
// seconds of real time as well, so that a loaded machine's slow reply is not taken for a lost one while
// what the game does in its own time stays bounded by frames. The wait begins at the first look.
class StepBudget {
 public:
  explicit StepBudget(int frames = 40 * kFramesASecond) : frames_(frames) {}
  // The wait begins (again) at `frame`.
  void Restart(int frame);
  // Whether the wait is over at `frame`; the first look begins it.
  bool Expired(int frame);
  // How long it has waited: "N frames, S s".
  std::string Waited(int frame) const;

 private:
  int frames_, from_ = -1;
  std::chrono::steady_clock::time_point since_;
};

// The steps of a run, one at a time: a step is asked once a frame until it says it is done. The first
// waits until the interface takes touches. A step not done within its frames (`framesPerStep`) ends the
// run and is named in `failed` with how long it waited; since a step may wait on a server's reply, it
// fails only once as many seconds of real time have passed too, so that a loaded machine's slow reply
// is not taken for a lost one, while what the game does in its own time is bounded by frames.
class RunningDriver {
 public:
  struct Step {
    const char* name;
    std::function<bool(int frame)> run;  // true when the step is done
  };

  explicit RunningDriver(int framesPerStep = 40 * kFramesASecond) : budget_(framesPerStep) {}

  void Add(const char* name, std::function<bool(int frame)> run) { steps.push_back({name, std::move(run)}); }
  // The road's once-a-frame call: false ends the run.
  bool Frame(int frame);
  // Frames since the last step ended: 1 on a step's first frame.
  int Since(int frame) const { return frame - stepFrame; }
  bool Done() const { return at == steps.size(); }
  // Ends the run at the next frame, `why` in `failed`: for a state no waiting mends.
  void Stop(std::string why) {
    failed = std::move(why);
    stopped_ = true;
  }

  std::vector<Step> steps;
  size_t at = 0;
  int stepFrame = 0;
  std::string failed;  // the step that ran out of time, "" while none has
  // The first step waits this long for the interface too; off, it only waits out the first frames.
  bool waitForInput = true;
  // Added to `failed`: what the test can tell of the state the run stopped in.
  std::function<std::string()> onTimeout;

 private:
  StepBudget budget_;
  bool started_ = false, inputOpen_ = false, stopped_ = false;
  int unblockedAt_ = -1;
};

// A tap on a button of an overlay navigation through the interface kit, once its hit area shows.
bool PressButton(engine::SceneObject* source);
// A press of a button of the interface kit, when it shows and the player can press it now.
bool PressShown(engine::ui::Button* button);
// The same for the button on `o`, or on its child at `path`.
bool PressShown(engine::SceneObject* o, const std::string& path = "");
// One frame of the player reaching a button of the own house's bottom menu: the menu is unfolded by
// its expand button first, and the button pressed once the menu stands still; true on the frame the
// button is pressed.
bool PressBottomMenuButton(TMBUIGlobalMenuButton_Types type);
// The row of the notification strip's icon `identifier`, none while the strip holds none for it.
TMBUINotifyIconItemLoader* StripIcon(const std::string& identifier);
// The identifiers of the strip's icons, left to right ("" for one without).
std::vector<std::string> StripIcons();
// The kinds of the strip's icons (their type ids), left to right.
std::vector<std::string> StripKinds();
// Whether the strip is on screen.
bool StripShown();
// A press on the strip's icon `identifier` through the interface kit, while the strip shows.
bool PressStripIcon(const std::string& identifier);
// A touch-down on the middle of the strip's icon `identifier` on screen, while the strip shows.
bool TouchDownOnStripIcon(int finger, const std::string& identifier);
// The middle of an interface element on screen.
engine::Vector2 ScreenCentre(engine::SceneObject& o);
// A tap through the engine's input on an interface element: down one frame, up the next.
struct InterfaceTap {
  int finger = 0;
  bool down = false;
  // True on the frame the finger lifts.
  bool On(engine::SceneObject* o);
};
// The cat hobby window while it shows.
TMBUIFSWindowCatHobby* ShownHobbyWindow();
// The question (an OK/cancel window) on screen, opened over the queue or through it.
TMBUIWindowOKCancel* ShownQuestion();

using Targets = std::initializer_list<const engine::SceneObject*>;
// The screen point of `world` when the main camera's ray through it first meets one of `targets` or an
// object below one (nothing else standing in front, no strip of the interface over it and no loading
// animation over the view); null targets are passed over.
std::optional<engine::Vector2> ScreenPointOn(const engine::Vector3& world, Targets targets);
// A touch-down at the first of `around`'s points (offsets from `world`) whose ray meets one of `targets`.
bool TouchDownOn(int finger, Targets targets, const engine::Vector3& world,
                 std::initializer_list<engine::Vector3> around = {{0, 0, 0}});
// A touch-down at the first of `target`'s colliders the ray from the screen meets first.
bool TouchDownOnColliders(int finger, engine::SceneObject& target);
void TouchDown(int finger, engine::Vector2 at);
void TouchUp(int finger);
// One frame of tapping a target that walks about: a touch-down on it and up the next frame; when the
// tap did not take within 60 frames the player follows it and taps again. `now` counts the step's
// frames; `tapDownAt` keeps the last touch-down's frame between calls (-1 before the first).
void TapFollowing(int finger, engine::SceneObject& target, int now, int& tapDownAt);
// One frame of tapping a building until what it opens shows (`opened`): down on its colliders, up the
// next frame; a tap that did not take (a cat or a panel in the way) is tried again from a fresh look
// at it. True once opened while the building shows. `downAt` keeps the touch-down's frame between
// calls (-1 before the first).
bool TapBuildingUntil(RunningDriver& run, int frame, int& downAt, engine::SceneObject* building, bool opened);
// The same for any target: `touchDown` places the touch-down (false while it cannot, as when the view
// has not stood still yet), the touch lifts the next frame, and a tap that did not take within 30
// frames is placed again. True once opened.
bool TapUntil(RunningDriver& run, int frame, int& downAt, const std::function<bool()>& touchDown,
              bool opened);
// Whether a loading animation or a blocking window covers the house, so that no touch reaches it.
bool HouseSwitching();
// Moves the main camera across to `target`, as the player scrolls to it, `above` higher. True when the
// view stood still since the last look (nothing else moved the camera meanwhile), so that a touch
// placed on it now meets what the player sees until it lifts; false asks for a look again next frame.
bool LookAt(const engine::SceneObject& target, float above = 0);
// Whether the main camera stands where it stood at the last call: a touch placed while it glides (a
// focus moving it on) would lift on another spot a frame later.
bool ViewStill();
// The text of a cat's big talk balloon while it shows, "" when none shows.
std::string TalkShown();
// A tap of finger 3 on the farm where nothing stands in front of it: the touch-down goes to the first
// point around the middle of its box whose ray meets the box or the farm's icon.
bool TouchFarm(TMBFurnitureFarm* farm);
// Nothing of the popup queue left on screen: a message window that shows (a reward window the last
// step brought) is closed by its OK, as the player closes it, and the queue is asked again later.
bool PopupsDone();

// A field typed into as the player does it, asked once a frame: a tap on the field, a frame down and a
// frame up, gives it focus, then the keyboard types `text`; true on the frame the text is typed.
class FieldTypist {
 public:
  bool Into(engine::ui::InputField* field, const std::string& text);

 private:
  bool down_ = false;
};

// A finger drawn along straight legs, each taking its number of frames.
class Drag {
 public:
  // Touches down at `from`.
  void Begin(int finger, engine::Vector2 from);
  void To(engine::Vector2 to, int frames) { legs_.push_back({to, frames}); }
  // Drops the legs not yet drawn and draws on from where the finger is now to `to`: for a target
  // that moved on the screen (the house scrolled) while the finger was on its way.
  void Steer(engine::Vector2 to, int frames);
  // Moves the finger a frame further along (staying at the end once there); true from the end on.
  bool Step();
  void Release();
  // Frames since the touch-down.
  int frames() const { return frames_; }
  engine::Vector2 from() const { return from_; }
  // Where the finger is now.
  engine::Vector2 at() const { return at_; }

 private:
  struct Leg {
    engine::Vector2 to;
    int frames;
  };
  int finger_ = 0, frames_ = 0, legsFrom_ = 0;
  engine::Vector2 from_, at_, legsStart_;
  std::vector<Leg> legs_;
};

// The client's clock for the test: the real one plus what the test has moved it on; the real one again
// once this goes.
class TestClock {
 public:
  TestClock();
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  // Moves the client's clock and the loopback game server's on together.
  void Advance(LocalPeers& peers, double seconds);
  // Once a frame, for what is timed on the device's calendar while the game counts it on its own clock
  // (a timing game): from the first call on, the calendar goes with the game's clock rather than the
  // real one, so that both count the same seconds.
  void FollowGameTime();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The own house's farm `fguid`, none while it does not stand.
TMBFurnitureFarm* OwnFarm(int64_t fguid);
// The farm menu while it is the panel on show.
TMBUIFarmMenu* ShownFarmMenu();
// The steps that find the own house's farm `fguid` into `farm` and bring the camera over it, harvest
// what waits there with a touch and a release, wait for the harvest to land, and open the farm's menu
// with a second touch and release.
void AddHarvestThenMenu(RunningDriver& run, TMBFurnitureFarm*& farm, int64_t fguid);

// The steps that ripen `farm`'s crop, both clocks moved on by `seconds`, and harvest it with a tap and
// a release; `farm` is found by an earlier step, which brings the camera over it.
void AddFarmHarvest(RunningDriver& run, TestClock& clock, LocalPeers& peers, TMBFurnitureFarm*& farm,
                    double seconds);

// The client started again, as a program of its own, on the device folder `data` against the same
// local servers: every line it printed, the last its house line. `verbose` adds the engine's debug log;
// `frames` of the house run after it is built.
std::vector<std::string> RunClientAgain(const LocalPeers& peers, const std::filesystem::path& data,
                                        bool verbose = false, int frames = 5);

// The text of a stored set of the client's settings file in the device folder `dir`, "" when none.
std::string StoredSet(const std::filesystem::path& dir, const std::string& key);

// The loopback game server's record of quest `questId`, from a state of its that lists its quests
// under "quests" (null when it has none).
const nlohmann::json* ServerQuest(const nlohmann::json& state, int32_t questId);
// What the loopback game server received, from a state of its that lists it under "received".
size_t ReceivedCount(const nlohmann::json& state, int32_t id);
// The last such request's "entries" (null when none came).
nlohmann::json LastEntries(const nlohmann::json& state, int32_t id);
// The requests of that message id the loopback game server has received.
size_t Received(LocalPeers& peers, int32_t id);
// Every quest the server was asked to start is known to the client's quests, started or done: no
// start waits for its answer.
bool StartsAnswered(LocalPeers& peers);

}  // namespace tmb::app::testing
