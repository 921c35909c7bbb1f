#pragma once
// The client's main job, headless: boot (package update, sign-in, content pack), the intro, the
// connection, data-file sync and log-in, every loading step, and the house built; then a number of
// frames of the house. Every step is noted with the time it was reached.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tmb::app {

class LocalPeers;

struct RoadOptions {
  bool https = true;  // false: framed TCP
  // Where the servers are. Filled from the local peers when the run starts them.
  std::string updates, updates_ca, updates_pin, modulus, exponent;
  std::string account, account_ca, account_pin;
  std::string game_host = "127.0.0.1";
  int game_port = 0;
  std::string game_endpoint, game_pin;
  std::string package = "com.tamblet.zurove.cbt";
  int version_code = 57;

  std::filesystem::path resources;  // the client's resources root
  std::filesystem::path data;       // the player's device folder (settings, data files, records)
  int frames = 120;                 // frames of the house after it is built
  bool assetBundles = false;        // assets come from asset bundles: the intro patches them first
  double fps = 0;                   // 0: as fast as possible
  double timeout_seconds = 180;
  bool verbose = false;
  // A step name at which the local game server is killed and started again (tests and drills): one
  // of DrillSteps().
  std::string restart_game_at;
  // Tests: told once a frame after the house is built (from 0), while the client runs; answering false
  // ends the run. When set, it decides the run's end in place of `frames`.
  std::function<bool(int frame)> afterHouse;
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
  double wallSeconds = 0;           // the whole run
};

// Runs the road. `peers` (may be null) is what the run started, for the restart drill. `onStep` is
// told each step as it is reached (the verbose log prints them at once).
RoadReport RunRoad(const RoadOptions& options, LocalPeers* peers,
                   const std::function<void(const RoadStep&)>& onStep = {});

// The road's options for the servers `peers` started.
RoadOptions LocalRoadOptions(const LocalPeers& peers);

// The steps the restart drill can be set at: the log-in, the data-file sync's two requests, and
// every loading step of the player's house. The server goes down as the step's request leaves.
const std::vector<std::string>& DrillSteps();

// The last line of the account: "house built: 4 rooms, 12 furniture, 3 cats (...), money ...".
std::string HouseLine(const RoadReport& report);

}  // namespace tmb::app
