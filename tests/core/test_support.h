#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "core/date_time.h"
#include "core/text.h"
#include "engine/settings.h"
#include "tests/paths.h"

namespace tmb::testing {

// A fresh folder under the system temp folder, removed at the end of the scope.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tmb_core_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The game's stored settings in a file of a temp folder for the scope.
class ScopedGameSettings {
 public:
  ScopedGameSettings() { Reopen(); }
  ~ScopedGameSettings() { engine::Settings::InstallGame(nullptr); }
  // Saves and opens the same file again, as a restart of the game would.
  void Restart() {
    engine::Settings::Game().Save();
    Reopen();
  }
  engine::Settings& settings() { return engine::Settings::Game(); }
  std::filesystem::path file() const { return dir_.path() / "settings.json"; }

 private:
  void Reopen() { engine::Settings::InstallGame(std::make_unique<engine::Settings>(file())); }
  TempDir dir_;
};

// A device clock that stands still at a set instant, in a set zone.
class ScopedClock {
 public:
  explicit ScopedClock(double unixSeconds, const char* zone = "Asia/Seoul")
      : now_(std::make_shared<double>(unixSeconds)) {
    auto now = now_;
    TMBClock::SetSystemTimeSource([now] { return *now; });
    TMBClock::SetDeviceTimeZone(zone);
  }
  ~ScopedClock() { TMBClock::Reset(); }
  void Set(double unixSeconds) { *now_ = unixSeconds; }
  void Advance(double seconds) { *now_ += seconds; }

 private:
  std::shared_ptr<double> now_;
};

// The small text table of the tests.
class ScopedTexts {
 public:
  ScopedTexts() {
    TMBLocalization::LoadTable(std::filesystem::path(TMB_SOURCE_DIR) / "tests/core/fixtures/texts.json");
  }
  ~ScopedTexts() { TMBLocalization::Clear(); }
};

}  // namespace tmb::testing
