/*
 * Builds the game's global services in a fixed order, shuts them down and hands them out. The
 * router comes first because the services created here receive its raw pointer; services of other
 * layers come from seams that get the binder itself. The free functions at the end reach the
 * binder either through instance() or through Existing(), and pass on null when there is none.
 */
#include "core/global_binder.h"

#include "core/error_handler.h"
#include "core/options.h"
#include "core/packet_filter.h"
#include "core/push.h"
#include "core/scene_info.h"
#include "core/state_machine.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace tmb {

namespace {

// A step of a layer that is not installed is skipped, and the log says so.
bool RunSeam(const TMBSeam<void(TMBGlobalBinder&)>& seam, const char* what, TMBGlobalBinder& binder) {
  if (!seam.Filled()) {
    engine::Log::Debug(std::string("Global binder: no ") + what + " yet");
    return false;
  }
  seam(binder);
  return true;
}

}  // namespace

TMBGlobalBinder::TMBGlobalBinder() = default;

// Services go before the router they subscribe to (the members' reverse order takes care of it).
TMBGlobalBinder::~TMBGlobalBinder() = default;

void TMBGlobalBinder::Step(const char* name) {
  setupSteps_.emplace_back(name);
}

void TMBGlobalBinder::_init() {
  TMBSingleton<TMBGlobalBinder>::_init();

  router_ = std::make_unique<TMBGlobalEventRouter>();
  Step("router");

  // The assignment is also the test: a null result leaves the member null and records no step, so
  // the getter returns null and users must check. The other service seams below work the same way.
  if ((userInfo_ = userInfo(*this))) Step("UserInfo");

  sceneInfo_ = std::make_unique<TMBGlobalSceneInfo>(router_.get());
  Step("SceneInfo");

  // The state machine gets a lookup instead of a pointer, because the Controller object can be
  // replaced while the state machine lives on.
  state_ = std::make_unique<TMBGlobalStateMachine>(router_.get(), [] {
    TMBGlobalBinder* binder = TMBGlobalBinder::instance();
    return binder ? binder->Controller() : nullptr;
  });
  Step("State");

  packetFilter_ = std::make_unique<TMBGlobalPacketFilter>(router_.get());
  Step("PacketFilter");

  if ((gemFruit_ = gemFruit(*this))) Step("GemFruit");
  if ((network_ = network(*this))) Step("Network");
  if ((questContext_ = questContext(*this))) Step("QuestContext");
  if ((questVariables_ = questVariables(*this))) Step("QuestVariables");

  errorHandler_ = std::make_unique<TMBGlobalErrorHandler>(router_.get());
  Step("ErrorHandler");

  options_ = std::make_unique<TMBGlobalOptions>(router_.get());
  Step("Options");

  // The step is recorded even when either push instance is null.
  if (TMBClientPush* client = TMBClientPush::instance()) {
    client->CancelAll();
    client->RemoveAll();
  }
  if (TMBServerPush* server = TMBServerPush::instance()) server->Register();
  Step("Push");

  if (RunSeam(billing, "billing", *this)) Step("Billing");

  if (RunSeam(metaDataBinder, "metadata binder", *this)) Step("MetaDataBinder");
  if (RunSeam(soundController, "sound controller", *this)) Step("SoundController");
  if (RunSeam(netReachability, "reachability controller", *this)) Step("NetReachability");

  object().DontDestroyOnLoad();
}

// Runs while the router and all services still exist, so Destroy can detach from live events; the
// members themselves are freed later, by the destructor. The null checks cover services that were
// never made.
void TMBGlobalBinder::_deinit() {
  if (sceneInfo_) sceneInfo_->Destroy();
  if (questVariables_) destroyQuestVariables(*questVariables_);
  if (errorHandler_) errorHandler_->Destroy();
  if (state_) state_->Destroy();
  if (packetFilter_) packetFilter_->Destroy();
  TMBSingleton<TMBGlobalBinder>::_deinit();
}

engine::SceneObject* TMBGlobalBinder::Controller() {
  if (!_controller) {
    engine::Runtime* runtime = engine::Runtime::Current();
    // A failed lookup is not remembered: the reference stays empty and the next call searches
    // again.
    _controller = runtime ? runtime->Find("Controller") : nullptr;
  }
  return _controller.get();
}

TMBGlobalEventRouter* GlobalRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b ? b->router() : nullptr;
}

TMBGlobalEventRouter* ExistingRouter() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->router() : nullptr;
}

TMBNetwork* ExistingNetwork() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  // Null also while the binder exists but its network seam has not run yet or returned nothing.
  return b ? b->Network() : nullptr;
}

TMBGlobalUserInfo* GlobalUserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b ? b->UserInfo() : nullptr;
}

}  // namespace tmb
