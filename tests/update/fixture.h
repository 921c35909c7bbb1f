#pragma once
// Shared set-up of the update tests: a manual clock moved by the waits, private folders, the build
// settings pointed at a loopback server.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "engine/application.h"
#include "tests/support/wait.h"
#include "update/android/platform.h"
#include "update/config/cbt_config.h"
#include "update/support/clock.h"

namespace tmb::upd::testing {

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<engine::ManualClock>(static_cast<double>(std::time(nullptr)));
    UpdateClock::Set(clock_);
    UpdateClock::SetWaiter([c = clock_](double seconds, const engine::CancellationToken&) {
      c->Advance(seconds);
      // Test time runs at most fifty times real time (a long wait at most 20 ms): the transfers still
      // run on the real clock, and a busy machine must not see them time out on the test's.
      std::this_thread::sleep_for(std::chrono::duration<double>(std::clamp(seconds / 50, 0.0002, 0.02)));
    });
    std::random_device rd;
    dir_ =
        std::filesystem::temp_directory_path() / ("tmb-upd-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_ / "cache");
    std::filesystem::create_directories(dir_ / "data");
    engine::Application::SetTemporaryCachePath(dir_ / "cache");
    engine::Application::SetPersistentDataPath(dir_ / "data");
    android::SetCurrentPackage({"com.tamblet.zurove.cbt", 57, false});
  }
  void TearDown() override {
    UpdateClock::SetWaiter({});
    UpdateClock::Set(nullptr);
    CbtConfig::Reset();
    android::InstallerPlugin::Set(nullptr);
    android::UpdateDialogPlugin::Set(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::shared_ptr<engine::ManualClock> clock_;
  std::filesystem::path dir_;
};

}  // namespace tmb::upd::testing
