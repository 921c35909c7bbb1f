/*
 * Builds a fresh world for each state test and turns fired events into text that a test can
 * compare. SetUp clears state kept in statics, puts in its own settings, clock and seams, loads
 * the tables, and only then asks for the binders. TearDown takes the same pieces down again, so
 * that one test's state does not leak into the next. Derived fixtures must call both base methods.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../table_test_util.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/push.h"
#include "data/state/game_context_binder.h"
#include "data/state/user_info.h"
#include "data/state/world_links.h"
#include "data/tables/meta_data_binder.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "platform/billing_service.h"
#include "platform/message_box.h"

namespace tmb::testing {

// A running world with the global binder and the game context, the sample tables loaded, a fixed
// clock with no server offset, and the game's settings in a temp file.
class PlayerState : public TableFolder {
 protected:
  void SetUp() override {
    TableFolder::SetUp();
    UseSampleData();
    engine::Application::Reset();
    ResetSingletons();
    engine::Settings::InstallGame(std::make_unique<engine::Settings>(folder() / "settings.json"));
    TMBClock::SetSystemTimeSource([] { return 1'000'000.0; });
    TMBClock::SetDeltaToServerTime(0);
    // Cleared before the install, since clearing afterwards would remove any seam of this prefix
    // that the install had just put in.
    TMBSeamRegistry::Clear("TMBStateWorldLinks.");
    InstallPlayerStateSeams();
    runtime_ = std::make_unique<engine::Runtime>();
    auto& tables = TMBMetaDataBinder::instance();
    tables.itemMetaData().Load();
    tables.constTableMetaData().Load();
    tables.bistroMenuMetaData().Load();
    tables.pigCatMetaData().Load();
    tables.cashShopMetaData().Load();
    binder = TMBGlobalBinder::instance();
    context = TMBGameContextBinder::instance();
    // Fetched after the reset; pointers taken earlier would refer to the former instances.
    router = binder->router();
    info = binder->UserInfo();
  }
  void TearDown() override {
    // The runtime ends first, while singletons, seams and settings are still there for whatever
    // its destruction touches.
    runtime_.reset();
    ResetSingletons();
    TMBSeamRegistry::Clear("TMBGlobalBinder.");
    TMBSeamRegistry::Clear("TMBStateWorldLinks.");
    TMBSeamRegistry::Clear("TMBGlobalUserInfo.");
    // Dropped before the base TearDown, because the settings file lies in the base's folder.
    engine::Settings::InstallGame(nullptr);
    TMBClock::Reset();
    engine::Application::Reset();
    TableFolder::TearDown();
  }
  static void ResetSingletons() {
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBGameContextBinder::ResetSingletonForTesting();
    TMBClientPush::ResetSingletonForTesting();
    TMBServerPush::ResetSingletonForTesting();
    platform::MessageBox::ForgetInstanceForTesting();
    platform::BillingService::ForgetInstanceForTesting();
  }

  std::unique_ptr<engine::Runtime> runtime_;
  TMBGlobalBinder* binder = nullptr;
  TMBGameContextBinder* context = nullptr;
  TMBGlobalEventRouter* router = nullptr;
  TMBGlobalUserInfo* info = nullptr;
};

// Records what the events it listens to carry, in firing order.
struct EventLog : TMBSubscriber {
  std::vector<std::string> entries;
  // Int("exp", 120) adds "exp:120", so comparing one vector checks names, values and order
  // together.
  void Int(const std::string& name, int32_t v) { entries.push_back(name + ":" + std::to_string(v)); }
};

}  // namespace tmb::testing
