#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "tests/paths.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/framework/window_services.h"
#include "ui/windows/window_components.h"
#include "world/house/camera_controller.h"

namespace tmb::windows_test {

// Counts the firings of an event without payload.
struct FiredCount : TMBSubscriber {
  void On() { ++count; }
  int count = 0;
};

// A world with the global binder, the window components registered, and the game's resources (or a
// temp folder of templates written by the test).
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBKilnUI::ResetForTesting();
    TMBNativeAtlas::ResetForTesting();
    TMBAssetSources::isUseAssetBundleForEditor = false;
    TMBSeamRegistry::Clear("TMBWindowServices.");
    TMBLocalization::Clear();
    RegisterWindowComponents();
    engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
    ASSERT_NE(TMBGlobalBinder::instance(), nullptr);
  }
  void TearDown() override {
    TMBSeamRegistry::Clear("TMBWindowServices.");
    if (!temp_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(temp_, ec);
    }
  }

  TMBGlobalEventRouter& router() { return *TMBGlobalBinder::instance()->router(); }

  // The house's camera with its controller, which the windows hold and hide.
  TMBControllerCamera* AddWorldCamera() {
    engine::SceneObject* o = rt.CreateObject("Main Camera");
    o->set_tag("MainCamera");
    o->AddComponent<engine::Camera>();
    return o->AddComponent<TMBControllerCamera>();
  }

  // Switches the resources to a temp folder and writes a file there (path relative to it).
  void WriteResource(const std::string& path, const std::string& text) {
    if (temp_.empty()) {
      static std::atomic<int> n{0};
      temp_ = std::filesystem::temp_directory_path() /
              ("tmb_windows_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
      std::filesystem::create_directories(temp_);
      engine::Resources::SetRoot(temp_);
    }
    auto file = temp_ / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
    engine::Resources::SetRoot(temp_);  // drops the cache
  }

  // A modal window controller with the given table, made active after the table is set.
  TMBControllerModalWindow* MakeModalController(std::vector<TMBControllerModalWindow::WindowProperty> props) {
    engine::SceneObject* o = rt.CreateObject("ModalWindowController");
    o->SetActive(false);
    auto* c = o->AddComponent<TMBControllerModalWindow>();
    c->windowProps = std::move(props);
    o->SetActive(true);
    return c;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) rt.StepFor(1.0 / 30);
  }

  engine::Runtime rt;

 private:
  std::filesystem::path temp_;
};

}  // namespace tmb::windows_test
