#pragma once

// The root of the game's services. Created by the first request for its instance anywhere in the
// game; its set-up creates, in a fixed order, the event router and every global service, which the
// rest of the game reaches through it.
//
// Services that later layers define are made through seams, in their place in the order:
//   3 UserInfo, 7 GemFruit, 8 Network (after obtaining the transport facade), 9 QuestContext,
//   10 QuestVariables, 14 billing set-up, 15 metadata binder, 16 sound and reachability controllers.
// A layer installs its seam before the binder is first used (the application does it at start); a
// step whose seam is not installed is skipped (logged at debug level). Seams may ask the binder for services
// made before them: the instance already answers with the binder under construction.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event_router.h"
#include "core/forward.h"
#include "core/seam.h"
#include "core/singleton.h"
#include "engine/handle.h"

namespace engine {
class SceneObject;
}

namespace tmb {

class TMBGlobalSceneInfo;
class TMBGlobalStateMachine;
class TMBGlobalPacketFilter;
class TMBGlobalErrorHandler;
class TMBGlobalOptions;

class TMBGlobalBinder : public TMBSingleton<TMBGlobalBinder> {
 public:
  static inline TMBSeam<std::shared_ptr<TMBGlobalUserInfo>(TMBGlobalBinder&)> userInfo{
      "TMBGlobalBinder.userInfo"};
  static inline TMBSeam<std::shared_ptr<TMBGlobalGemFruitContainer>(TMBGlobalBinder&)> gemFruit{
      "TMBGlobalBinder.gemFruit"};
  static inline TMBSeam<std::shared_ptr<TMBNetwork>(TMBGlobalBinder&)> network{"TMBGlobalBinder.network"};
  static inline TMBSeam<std::shared_ptr<TMBQuestContext>(TMBGlobalBinder&)> questContext{
      "TMBGlobalBinder.questContext"};
  static inline TMBSeam<std::shared_ptr<TMBQuestVariables>(TMBGlobalBinder&)> questVariables{
      "TMBGlobalBinder.questVariables"};
  static inline TMBSeam<void(TMBQuestVariables&)> destroyQuestVariables{
      "TMBGlobalBinder.destroyQuestVariables"};
  // obtain TMBBilling and run its Setup
  static inline TMBSeam<void(TMBGlobalBinder&)> billing{"TMBGlobalBinder.billing"};
  // obtain TMBMetaDataBinder
  static inline TMBSeam<void(TMBGlobalBinder&)> metaDataBinder{"TMBGlobalBinder.metaDataBinder"};
  // obtain TMBControllerSound
  static inline TMBSeam<void(TMBGlobalBinder&)> soundController{"TMBGlobalBinder.soundController"};
  // obtain TMBControllerNetReachability
  static inline TMBSeam<void(TMBGlobalBinder&)> netReachability{"TMBGlobalBinder.netReachability"};

  TMBGlobalBinder();
  ~TMBGlobalBinder() override;

  TMBGlobalEventRouter* router() const { return router_.get(); }
  TMBGlobalUserInfo* UserInfo() const { return userInfo_.get(); }
  TMBGlobalSceneInfo* SceneInfo() const { return sceneInfo_.get(); }
  TMBNetwork* Network() const { return network_.get(); }
  TMBQuestContext* QuestContext() const { return questContext_.get(); }
  TMBQuestVariables* QuestVariables() const { return questVariables_.get(); }
  TMBGlobalErrorHandler* ErrorHandler() const { return errorHandler_.get(); }
  TMBGlobalOptions* Options() const { return options_.get(); }
  TMBGlobalStateMachine* State() const { return state_.get(); }
  TMBGlobalPacketFilter* PacketFilter() const { return packetFilter_.get(); }
  TMBGlobalGemFruitContainer* GemFruit() const { return gemFruit_.get(); }

  // The scene object "Controller" of the current scene, looked up again once the cached one is gone.
  engine::SceneObject* Controller();

  // The steps of the set-up in the order they ran ("router", "UserInfo", ...).
  const std::vector<std::string>& SetupSteps() const { return setupSteps_; }

 protected:
  void _init() override;
  void _deinit() override;

 private:
  void Step(const char* name);

  // Declared first: destroyed last, after every service that holds it.
  std::unique_ptr<TMBGlobalEventRouter> router_;
  std::shared_ptr<TMBGlobalUserInfo> userInfo_;
  std::unique_ptr<TMBGlobalSceneInfo> sceneInfo_;
  std::shared_ptr<TMBNetwork> network_;
  std::shared_ptr<TMBQuestContext> questContext_;
  std::shared_ptr<TMBQuestVariables> questVariables_;
  std::unique_ptr<TMBGlobalErrorHandler> errorHandler_;
  std::unique_ptr<TMBGlobalOptions> options_;
  std::unique_ptr<TMBGlobalStateMachine> state_;
  std::unique_ptr<TMBGlobalPacketFilter> packetFilter_;
  std::shared_ptr<TMBGlobalGemFruitContainer> gemFruit_;
  engine::ObjectRef<engine::SceneObject> _controller;
  std::vector<std::string> setupSteps_;
};

// The global binder's router and user info, made with the binder on first use; none while the
// binder is shutting down.
TMBGlobalEventRouter* GlobalRouter();
TMBGlobalUserInfo* GlobalUserInfo();

// The router of a binder already made; none before the binder's first use and during its shut-down.
// For notifications, which must not make the binder: nobody made it, so nobody hears them.
TMBGlobalEventRouter* ExistingRouter();
// The network front of a binder already made; none before the binder's first use and during its
// shut-down, so that a scene's step never makes the binder to send.
TMBNetwork* ExistingNetwork();

}  // namespace tmb
