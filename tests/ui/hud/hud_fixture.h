#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "core/ui_binder.h"
#include "data/state/game_context_binder.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "ui/windows/framework/kiln_ui.h"

namespace tmb::hud_test {

// A world with the global binder and an interface root as the game scene has it: canvas units of the
// 640 x 960 reference, scaled so that the reference height spans the interface camera's view.
class HudTest : public ::testing::Test {
 protected:
  static constexpr float kScale = 2.0f / 960.0f;

  void SetUp() override {
    engine::Application::Reset();
    engine::Application::SetScreenSize(640, 960);
    TMBGlobalBinder::ResetSingletonForTesting();
    // A world an earlier test tore down leaves the context shut down, and it would never be made again.
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBKilnUI::ResetForTesting();
    TMBLocalization::Clear();
    clock_ = std::make_shared<engine::ManualClock>();
    rt_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{clock_});
    router_ = TMBGlobalBinder::instance()->router();
    engine::SceneObject* main = rt_->CreateObject("Main Camera");
    main->set_tag("MainCamera");
    mainCamera_ = main->AddComponent<engine::Camera>();
    mainCamera_->set_orthographic(true);
    mainCamera_->set_orthographic_size(5);
    main->transform().set_position({0, 0, -10});
    root_ = rt_->CreateObject("UIRoot");
    root_->set_layer(engine::LayerMask::kUI);
    root_->transform().set_position({100, 0, 0});  // away from the world
    root_->transform().set_local_scale({kScale, kScale, kScale});
    engine::SceneObject* cam = Under(root_, "UICamera", {0, 0, -1000});
    uiCamera_ = cam->AddComponent<engine::Camera>();
    uiCamera_->set_orthographic(true);
    uiCamera_->set_orthographic_size(1);
    uiCamera_->set_near_clip_plane(0.1f);
    uiCamera_->set_far_clip_plane(10);
    uiCamera_->set_depth(1);
    uiCamera_->set_culling_mask(engine::LayerMask::Bit(engine::LayerMask::kUI));
    binder_ = root_->AddComponent<TMBUIBinder>();
    TMBKilnUI::EnsureEventSystem();
  }
  void TearDown() override {
    rt_.reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBKilnUI::ResetForTesting();
  }
  engine::SceneObject* Under(engine::SceneObject* parent, const std::string& name, engine::Vector3 at) {
    engine::SceneObject* o = rt_->CreateObject(name);
    o->transform().SetParent(&parent->transform(), false);
    o->set_layer(engine::LayerMask::kUI);
    o->transform().set_local_position(at);
    return o;
  }
  void Frame(double seconds = 1.0 / 30) {
    clock_->Advance(seconds);
    rt_->Step();
  }

  std::shared_ptr<engine::ManualClock> clock_;
  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalEventRouter* router_ = nullptr;
  engine::Camera* mainCamera_ = nullptr;
  engine::Camera* uiCamera_ = nullptr;
  engine::SceneObject* root_ = nullptr;
  TMBUIBinder* binder_ = nullptr;
};

}  // namespace tmb::hud_test
