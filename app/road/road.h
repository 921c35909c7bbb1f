#pragma once
// The client's main job, headless: boot (package update, sign-in, content pack), the intro, the
// connection, data-file sync and log-in, every loading step, and the house built; then a number of
// frames of the house. Every step is noted with the time it was reached.
//
// How the client is put together, and where a new piece goes:
//
// - A feature lives in features/<name>/, with one install file (features/<name>/<name>_install.cpp,
//   as features/quests/quests_install.cpp is for the quests) holding `Install<Feature>()`: it
//   registers the feature's components by name, adds its parts to the scenes (below), fills every
//   seam the feature answers and subscribes what it hears. The start-up calls it once, in
//   InstallClient (road.cpp), which runs one install per layer from the bottom layer up and the
//   features' in cmake/layers.txt's order of their folders (FeatureInstalls(), which a test holds
//   to that file); a new feature goes into both. Nothing of a feature is written in app/road. Its
//   server rules go in tools/game_server/<name>_rules.* (installed by the sample world), its tests
//   in tests/features/<name>/.
// - A controller is a component on a scene's controllers object ("Controller"). The install adds it
//   through a scene part (core/scene_parts.h): `TMBSceneParts::Add(scene, stage, name, part)`. The
//   stages run in order (camera, world, session, windows, controllers, interface, panels, overlays);
//   a component wakes as it is added, so what it looks up when it wakes must come from an earlier
//   stage, or from a part of its own stage that it names: a part that must run before or after
//   another of its stage says so where it is added (`TMBPartOrder::After({"house"})`), with why.
//   The order of the installs (cmake/layers.txt's, FeatureInstalls()) settles only the parts that
//   name none.
// - A screen is a window type of the full-screen or modal window controller with its template under
//   the resources; the template's components are registered by name in the feature's install file.
// - A message handler is one `OnDispatch` of the network front, beside the request's sender in the
//   request family's file of protocol/front/; it bounds the reply, writes what the containers hold
//   and fires router events, which the controllers and screens subscribe to. A change to state a
//   feature or the world keeps itself it hands on, in its event or to the one keeper through a seam
//   (protocol/front/README.md); it includes no controller or screen.
// - A call up with one answerer (a question, or a task one layer above does) is a seam declared
//   beside the class that calls (a `TMBSeam`, core/seam.h), with its fallback; the higher layer's
//   install file fills it. A seam whose answer comes with a feature not built yet stays empty and
//   marked open with the reason (`TMBOpen`), never answered by a stub. A notice that any number
//   above may hear is a router event they subscribe to.
// - A subscriber holds its registrations in a `TMBSubscriptions` (core/subscriptions.h), which
//   removes them when it is cleared or destroyed.
// - The start-up check (tests/app/startup/startup_check_test.cpp) fails on a seam neither filled nor
//   marked open once the house is built, and on one marked open that is filled.
// - app/road itself keeps only the run: the process set-up from the options (configure.cpp), the
//   road's own scene parts (scenes.cpp: the start-up driver, the game scene's entry point, loading,
//   reconnect and data sync), the joins of the account and update packages, which link none of the
//   game (joins.h), the frame loop with its drill and checks, and the report.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Clock;
}

namespace tmb::app {

class LocalPeers;

struct RoadOptions {
  bool https = true;  // false: framed TCP
  // Where the servers are. Filled from the local peers when the run starts them.
  std::string updates, updatesCa, updatesPin, modulus, exponent;
  std::string account, accountCa, accountPin;
  std::string gameHost = "127.0.0.1";
  int gamePort = 0;
  std::string gameEndpoint, gamePin;
  std::string package = "com.tamblet.zurove.cbt";
  int versionCode = 57;

  std::filesystem::path resources;  // the client's resources root
  std::filesystem::path data;       // the player's device folder (settings, data files, records)
  int frames = 120;                 // frames of the house after it is built
  // The object factory's source switch: assets come from the content server's bundles, which the
  // intro patches first; off, from the resources.
  bool assetBundles = false;
  // The build's packaged-data folder (its ApplicationConfig.json); the run writes its own copy.
  std::filesystem::path packaged;
  double fps = 0;  // 0: as fast as possible
  // The game's clock; none: the system's. A ManualClock is moved on `frameSeconds` before each frame,
  // so that game time goes with the frames however a loaded machine spaces them (the end-to-end tests
  // run so). Network and process deadlines stay on the system's clock either way.
  std::shared_ptr<engine::Clock> clock;
  double frameSeconds = 1.0 / 60;
  double timeoutSeconds = 180;
  bool verbose = false;
  // "themed" or "plain": the full account screen opens once the boot has made the account client,
  // and its Play goes on into the house; empty: the game's own start.
  std::string accountScreen;
  // The headless player agrees to the terms window when it shows; tests that answer it themselves
  // turn this off.
  bool agreeToTerms = true;
  // The nickname the headless player chooses when a new player's first profile asks for one: it is
  // typed, a gender chosen and the start pressed, as the player would; empty, nobody answers and a run
  // without a test ends there.
  std::string newPlayerNickname;
  // The headless player takes a content pack offered for download (the cat details' portraits) when
  // the pack's dialog asks; tests that answer it themselves turn this off.
  bool acceptContentOffers = true;
  // Tests: told once a frame from the start, while the client runs; answering false ends the run.
  std::function<bool()> eachFrame;
  // A step name at which the local game server is killed and started again (tests and drills): one
  // of DrillSteps().
  std::string restartGameAt;
  // A store purchase's step (one of EndDrillSteps()) right after which the game ends at once, as a
  // killed game ends: nothing more runs, nothing is saved, and the process exits with
  // kEndDrillExitStatus. After "Receipt" it ends as the server's reply arrives, before it is read.
  std::string endGameAt;
  // Tests: told once a frame after the house is built (from 0), while the client runs; answering false
  // ends the run. When set, it decides the run's end in place of `frames`.
  std::function<bool(int frame)> afterHouse;
  // Tests: once the house's frames are over (`afterHouse` answered false, or `frames` ran), told once
  // a frame (from 0) as the house runs on, until it answers false; the run then ends. The checks every
  // end-to-end case closes with read the screen there. Not told on a run that failed or timed out.
  std::function<bool(int frame)> beforeEnd;
  // Tests: popups raised once the house is built stay on screen for the test to read and close as the
  // player does; the road neither presses their OK nor ends the run on them.
  bool playerReadsPopups = false;
  // Tests that play the road before the house (a new player's first profile): its popups stay on
  // screen for the test as well, from the start.
  bool playerReadsEarlyPopups = false;
};

struct RoadStep {
  std::string name;
  double at = 0;  // seconds since the run began
};

struct HouseReport {
  int rooms = 0;      // rooms of the tree, the locked one not counted
  int furniture = 0;  // pieces placed in the house
  int stored = 0;     // pieces in the inventory
  int cats = 0;       // cats in the house
  std::vector<std::string> catNames;
  int items = 0;  // kinds of items held
  int friends = 0;
  int mails = 0;  // unread mails
  int64_t money = 0, cash = 0, bells = 0;
  int level = 0;
  std::string nickname;
  // Where the tutorial stands at the end of the run ("finished", "quest 3000001, step 2 of 3", ...).
  std::string tutorial;
};

struct RoadReport {
  bool houseBuilt = false;
  std::string error;  // why the run ended without a house, or went wrong after it
  std::vector<RoadStep> steps;
  HouseReport house;
  int framesAfterHouse = 0;
  int reconnects = 0;
  std::vector<std::string> popups;  // "title / message" of each popup raised, in order
  bool quit = false;                // the game asked to quit
  double seconds = 0;               // start to house built
  double cpuSeconds = 0;            // the process's CPU time, user and system, to the house built
  double fixedSeconds = 0;          // of `seconds`, the title and the transitions, which take their time
  double wallSeconds = 0;           // the whole run
};

// One feature's install: its folder under features/ and its `Install<Feature>()`.
struct FeatureInstall {
  const char* folder;
  void (*install)();
};
// The features' installs in the order InstallClient runs them, which is the order cmake/layers.txt
// gives the feature folders (a test holds them to it).
const std::vector<FeatureInstall>& FeatureInstalls();

// Every layer's and feature's install, the engine's own components first, as a run makes them before
// anything asks the global binder for its services: the components the templates name, the seams, the
// scenes' parts and what they subscribe. Run again, it changes nothing. The benchmarks set up through
// it too, so that what they time has the parts the client has.
void InstallClient(const RoadOptions& options);

// Runs the road. `peers` (may be null) is what the run started, for the restart drill. `onStep` is
// told each step as it is reached (the verbose log prints them at once).
RoadReport RunRoad(const RoadOptions& options, LocalPeers* peers,
                   const std::function<void(const RoadStep&)>& onStep = {});

// The road's options for the servers `peers` started.
RoadOptions LocalRoadOptions(const LocalPeers& peers);

// The steps the restart drill can be set at: the log-in, the data-file sync's two requests, and
// every loading step of the player's house. The server goes down as the step's request leaves.
const std::vector<std::string>& DrillSteps();

// The steps the end drill can be set at: those of a store purchase.
const std::vector<std::string>& EndDrillSteps();
// The exit status of a game the end drill ended.
constexpr int kEndDrillExitStatus = 75;

// The last line of the account: "house built: 4 rooms, 12 furniture, 3 cats (...), money ...; level 10;
// 3.90 s to the house, 3.30 s of it the title and the transitions".
std::string HouseLine(const RoadReport& report);

}  // namespace tmb::app
