#pragma once
// A fixture for tests of the network front: a fresh binder (whose router the test listens to), a
// runtime, and a recording front whose state answers are the test's own `State`.

#include <gtest/gtest.h>

#include <memory>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "data/state/game_context_binder.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "tests/support/recording_front.h"

namespace tmb::testing {

template <class State>
class FrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    rt_ = std::make_unique<engine::Runtime>();
    binder_ = TMBGlobalBinder::instance();
    router_ = binder_->router();
    state_ = std::make_shared<State>();
    front_ = std::make_unique<RecordingFront>();
    front_->state = state_;
  }
  void TearDown() override {
    front_.reset();
    rt_.reset();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBGlobalBinder::ResetSingletonForTesting();
    engine::Application::Reset();
  }

  std::unique_ptr<engine::Runtime> rt_;
  TMBGlobalBinder* binder_ = nullptr;
  TMBGlobalEventRouter* router_ = nullptr;
  std::shared_ptr<State> state_;
  std::unique_ptr<RecordingFront> front_;
};

}  // namespace tmb::testing
