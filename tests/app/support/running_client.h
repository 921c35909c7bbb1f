#pragma once
// The real start-up, in process: the local servers, then the road the executable runs, to the built
// house; the test then acts on the running client from the road's once-a-frame call. The road sets up
// the game's process-wide services once, so a process runs one road: ctest runs each case in a
// process of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "app/road/local_peers.h"
#include "app/road/road.h"
#include "engine/log.h"
#include "engine/time.h"
#include "tests/app/support/running_driver.h"
#include "tests/app/support/running_pictures.h"
#include "tests/paths.h"

namespace tmb::app::testing {

class RunningClient : public ::testing::Test {
 protected:
  void SetUp() override {
    static int roads = 0;
    ASSERT_EQ(roads++, 0) << "one road per process; run the cases one at a time (ctest does)";
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("tmb-client-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    engine::Log::SetLevel(engine::LogLevel::kError);
    // The servers' executables are built beside the client's.
    peers_ = std::make_unique<LocalPeers>(ServedData(), std::filesystem::path(TMB_TAMBLET).parent_path());
  }
  // The data folder the game server serves and the client syncs; a fixture whose tables differ writes
  // its own below dir_.
  virtual std::filesystem::path ServedData() { return TMB_SOURCE_DIR "/tools/sample_data"; }
  void TearDown() override {
    if (peers_) peers_->Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  RoadOptions Options(bool https = true) {
    RoadOptions o = LocalRoadOptions(*peers_);
    o.https = https;
    o.resources = TMB_SOURCE_DIR "/app/resources";
    o.data = dir_;
    o.timeoutSeconds = 150;
    // Game time goes with the frames, whatever the machine's load: the device's calendar time stays the
    // system's, as the servers' does.
    o.clock = std::make_shared<engine::ManualClock>(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    o.frameSeconds = 1.0 / kFramesASecond;
    // Every case ends by checking that each picture the screen shows is drawn.
    o.beforeEnd = [](int frame) { return CheckPicturesAtEnd(frame); };
    return o;
  }
  // Runs the road; `afterHouse` is told each frame of the built house and ends the run with false.
  RoadReport Run(std::function<bool(int frame)> afterHouse, bool https = true) {
    RoadOptions o = Options(https);
    o.afterHouse = std::move(afterHouse);
    return RunRoad(o, peers_.get());
  }
  // Runs the road with `run` once a frame of the house, `watch` first when given, the popups left on
  // screen for the test to read as the player reads them.
  RoadReport RunReadingPopups(RunningDriver& run, std::function<void()> watch = {}) {
    RoadOptions o = Options();
    o.playerReadsPopups = true;
    o.afterHouse = [&run, watch = std::move(watch)](int frame) {
      if (watch) watch();
      return run.Frame(frame);
    };
    return RunRoad(o, peers_.get());
  }
  static std::string Steps(const RoadReport& r) {
    std::string all;
    for (const RoadStep& s : r.steps) all += s.name + "\n";
    return all;
  }
  // Whether the road reached the built house; when not, why, and the steps it took.
  static ::testing::AssertionResult HouseBuilt(const RoadReport& r) {
    if (r.houseBuilt) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.error << "\n" << Steps(r);
  }

  std::filesystem::path dir_;
  std::unique_ptr<LocalPeers> peers_;
};

}  // namespace tmb::app::testing
