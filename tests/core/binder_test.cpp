/*
 * Checks the binder that creates the game's shared services on first use, and what hangs on it:
 * error handling, the controller lookup, push options and shut-down. Services of later layers
 * enter through seams, static hooks that the fixture fills with lambdas noting their turn in
 * order_. A test must fill them before its first call to instance(), which runs the whole set-up.
 * Binder, pushes, message box and application state are process-wide, hence the resets before and
 * after each test.
 */
#include <gtest/gtest.h>

#include "core/error_handler.h"
#include "core/global_binder.h"
#include "core/options.h"
#include "core/packet_filter.h"
#include "core/push.h"
#include "core/scene_info.h"
#include "core/state_machine.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "platform/billing_service.h"
#include "platform/message_box.h"
#include "test_support.h"

namespace tmb {

// Stand-ins for the services of later layers.
class TMBGlobalUserInfo {};
class TMBGlobalGemFruitContainer {};
class TMBNetwork {
 public:
  // Keeps the router that the network step found, so a test can compare it with the binder's own.
  TMBGlobalEventRouter* router = nullptr;
};
class TMBQuestContext {};
class TMBQuestVariables {};

namespace {

class GlobalBinder : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    ResetSingletons();
  }
  void TearDown() override {
    // The seam lambdas capture this and must not outlast the fixture. Clearing them here also
    // matters because order_ is destroyed before runtime_: a binder torn down with the runtime
    // would otherwise write to a dead vector.
    TMBSeamRegistry::Clear("TMBGlobalBinder.");
    ResetSingletons();
    engine::Application::Reset();
  }
  static void ResetSingletons() {
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBClientPush::ResetSingletonForTesting();
    TMBServerPush::ResetSingletonForTesting();
    platform::MessageBox::ForgetInstanceForTesting();
    platform::BillingService::ForgetInstanceForTesting();
  }
  void InstallAllSeams() {
    TMBGlobalBinder::userInfo.Fill([this](TMBGlobalBinder&) {
      order_.push_back("UserInfo");
      return std::make_shared<TMBGlobalUserInfo>();
    });
    TMBGlobalBinder::gemFruit.Fill([this](TMBGlobalBinder&) {
      order_.push_back("GemFruit");
      return std::make_shared<TMBGlobalGemFruitContainer>();
    });
    TMBGlobalBinder::network.Fill([this](TMBGlobalBinder&) {
      order_.push_back("Network");
      auto n = std::make_shared<TMBNetwork>();
      // Later services reach earlier ones through the instance, which is the binder being set up.
      n->router = TMBGlobalBinder::instance()->router();
      return n;
    });
    TMBGlobalBinder::questContext.Fill([this](TMBGlobalBinder& b) {
      order_.push_back("QuestContext");
      // Uses the packet filter during set-up, so this step relies on the filter having been made
      // earlier.
      for (int id : {784, 795, 782, 790, 788}) b.PacketFilter()->AddExceptList(id);
      return std::make_shared<TMBQuestContext>();
    });
    TMBGlobalBinder::questVariables.Fill([this](TMBGlobalBinder&) {
      order_.push_back("QuestVariables");
      return std::make_shared<TMBQuestVariables>();
    });
    // Runs in the binder's tear-down, not its set-up, and records what instance() answers at that
    // moment.
    TMBGlobalBinder::destroyQuestVariables.Fill([this](TMBQuestVariables&) {
      order_.push_back("destroyQuestVariables");
      instanceDuringDeinit_ = TMBGlobalBinder::instance();
    });
    TMBGlobalBinder::billing.Fill([this](TMBGlobalBinder&) { order_.push_back("Billing"); });
    TMBGlobalBinder::metaDataBinder.Fill([this](TMBGlobalBinder& b) {
      order_.push_back("MetaDataBinder");
      // Sampled inside the step, because once set-up is over the options exist whatever the order
      // was.
      optionsBeforeMetaData_ = b.Options() != nullptr;
    });
    TMBGlobalBinder::soundController.Fill([this](TMBGlobalBinder&) { order_.push_back("SoundController"); });
    TMBGlobalBinder::netReachability.Fill([this](TMBGlobalBinder& b) {
      order_.push_back("NetReachability");
      networkBeforeReachability_ = b.Network() != nullptr;
    });
  }

  testing::ScopedGameSettings settings_;
  engine::Runtime runtime_;
  std::vector<std::string> order_;
  // Starts as a non-null marker that is never dereferenced, so a null found later proves the
  // tear-down seam ran and saw no binder.
  TMBGlobalBinder* instanceDuringDeinit_ = reinterpret_cast<TMBGlobalBinder*>(1);
  bool optionsBeforeMetaData_ = false;
  bool networkBeforeReachability_ = false;
};

TEST_F(GlobalBinder, CreatesEverythingOnceInOrder) {
  InstallAllSeams();
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  ASSERT_NE(binder, nullptr);
  EXPECT_EQ(TMBGlobalBinder::instance(), binder);
  EXPECT_EQ(
      binder->SetupSteps(),
      (std::vector<std::string>{"router", "UserInfo", "SceneInfo", "State", "PacketFilter", "GemFruit",
                                "Network", "QuestContext", "QuestVariables", "ErrorHandler", "Options",
                                "Push", "Billing", "MetaDataBinder", "SoundController", "NetReachability"}));
  // Of the 16 steps above, 7 are the binder's own and 9 come from seams. destroyQuestVariables is
  // filled as well but has not run yet.
  EXPECT_EQ(order_.size(), 9u);  // every seam once
  EXPECT_EQ(binder->Network()->router, binder->router());
  EXPECT_TRUE(binder->PacketFilter()->IsExcepted(788));
  EXPECT_TRUE(optionsBeforeMetaData_);
  EXPECT_TRUE(networkBeforeReachability_);
  EXPECT_EQ(runtime_.FindObjectsOfType<TMBGlobalBinder>().size(), 1u);
  EXPECT_EQ(binder->object().name(), "TMBGlobalBinder");
  EXPECT_EQ(TMBServerPush::instance()->RegisterCount(), 1);
  EXPECT_EQ(TMBServerPush::instance()->GetRegisterID(), "");
}

TEST_F(GlobalBinder, WithoutLaterLayersItMakesWhatExists) {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  // An unfilled seam is left out of the list, not recorded as an empty step: 16 less the 9 seams
  // leaves these 7.
  EXPECT_EQ(binder->SetupSteps(), (std::vector<std::string>{"router", "SceneInfo", "State", "PacketFilter",
                                                            "ErrorHandler", "Options", "Push"}));
  EXPECT_EQ(binder->Network(), nullptr);
}

TEST_F(GlobalBinder, AdoptsAnObjectAlreadyInTheScene) {
  auto* object = runtime_.CreateObject("PlacedBinder");
  // Added before the first instance() call, which therefore has to find this component instead of
  // making a second one.
  auto* placed = object->AddComponent<TMBGlobalBinder>();
  EXPECT_EQ(TMBGlobalBinder::instance(), placed);
  EXPECT_NE(placed->router(), nullptr);  // given its set-up
  EXPECT_EQ(runtime_.FindObjectsOfType<TMBGlobalBinder>().size(), 1u);
}

TEST_F(GlobalBinder, FatalErrorsArmTheQuitOnce) {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  auto* router = binder->router();
  router->evt_Error.Fire(TMBErrorCode::ERROR_FURNITURE_FAIL_TO_UPGRADE, "minor", false);
  auto* box = platform::MessageBox::Instance();
  ASSERT_NE(box, nullptr);
  box->Show(platform::MessageBox::TYPE_OK, "x", "y");
  EXPECT_TRUE(box->Close(platform::MessageBox::RESULT_OK));
  EXPECT_FALSE(engine::Application::QuitRequested());  // a non-fatal report arms nothing

  router->evt_Error.Fire(TMBErrorCode::ERROR_TREE_FAIL_TO_LOADROOM, "room", true);
  router->evt_Error.Fire(TMBErrorCode::ERROR_TREE_INVALID_ROOM_TABLE, "table", true);
  // Two fatal reports share one callback; the second must not stack another.
  EXPECT_EQ(box->MessageCallbackCount(), 1u);
  EXPECT_FALSE(engine::Application::QuitRequested());  // never at once
  box->Show(platform::MessageBox::TYPE_OK, "fatal", "title");
  // The quit hangs on the box closing, not on the button chosen: even cancel leads to it.
  box->Close(platform::MessageBox::RESULT_CANCEL);
  EXPECT_TRUE(engine::Application::QuitRequested());
}

TEST_F(GlobalBinder, ControllerIsLookedUpAgainAfterItIsGone) {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  // A miss must not be remembered, since the object created next has to be found. Likewise a found
  // object may not be handed out after its destruction; the name then leads to the second one.
  EXPECT_EQ(binder->Controller(), nullptr);
  auto* first = runtime_.CreateObject("Controller");
  EXPECT_EQ(binder->Controller(), first);
  EXPECT_EQ(binder->Controller(), first);
  runtime_.DestroyImmediate(first);
  EXPECT_EQ(binder->Controller(), nullptr);
  auto* second = runtime_.CreateObject("Controller");
  EXPECT_EQ(binder->Controller(), second);
}

TEST_F(GlobalBinder, ShutDownIsForGood) {
  InstallAllSeams();
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  auto* router = binder->router();
  auto* state = binder->State();
  runtime_.DestroyImmediate(&binder->object());
  EXPECT_EQ(instanceDuringDeinit_, nullptr);  // the binder already answers none in its tear-down
  EXPECT_EQ(order_.back(), "destroyQuestVariables");
  // Once the binder is destroyed, neither call may build another, or a late caller during
  // shut-down would bring it back; the count of 0 confirms nothing was added to the scene.
  EXPECT_EQ(TMBGlobalBinder::instance(), nullptr);
  EXPECT_EQ(TMBGlobalBinder::Create(), nullptr);
  EXPECT_EQ(runtime_.FindObjectsOfType<TMBGlobalBinder>().size(), 0u);
  (void)router;
  (void)state;
}

TEST_F(GlobalBinder, ClientPushFollowsTheOptions) {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  TMBClientPush* push = TMBClientPush::instance();
  using T = TMBClientPush::Type;
  EXPECT_TRUE(push->CheckOption(T::PigCatLeave));
  // This one option governs both the leave and the visit notice, and does not touch MaxHeart.
  binder->Options()->SetItem(TMBGlobalOptions::Types::UseNotiPigcat, false);
  EXPECT_FALSE(push->CheckOption(T::PigCatLeave));
  EXPECT_FALSE(push->CheckOption(T::PigCatVisit));
  EXPECT_TRUE(push->CheckOption(T::MaxHeart));
  binder->Options()->SetItem(TMBGlobalOptions::Types::UseNotiFarming, false);
  EXPECT_FALSE(push->CheckOption(T::CompleteProduct));
  EXPECT_FALSE(push->CheckOption(T::Max));
  // Both options are off by now, yet MaxHeart depends on neither, so the request is counted.
  push->Request(T::MaxHeart, 3, 60, "@PushNotificationMessage_MaxHeart");
  EXPECT_EQ(push->RequestCount(), 1);
}

}  // namespace
}  // namespace tmb
