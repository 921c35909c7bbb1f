#include "core/global_binder.h"

#include "core/error_handler.h"
#include "core/options.h"
#include "core/packet_filter.h"
#include "core/push.h"
#include "core/scene_info.h"
#include "core/seam_registry.h"
#include "core/state_machine.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "platform/billing_service.h"

namespace tmb {

namespace {

template <class F>
bool RunSeam(const F& seam, const char* what, TMBGlobalBinder& binder) {
  if (!seam) {
    engine::Log::Debug(std::string("Global binder: no ") + what + " yet");
    return false;
  }
  seam(binder);
  return true;
}

}  // namespace

TMBGlobalBinder::Seams& TMBGlobalBinder::seams() {
  static Seams s;
  return s;
}

namespace {
using B = TMBGlobalBinder;
const TMBSeamRegistration kBinderSeams[] = {
    {"TMBGlobalBinder.userInfo", TMBSeamIsSet(&B::seams, &B::Seams::userInfo)},
    {"TMBGlobalBinder.gemFruit", TMBSeamIsSet(&B::seams, &B::Seams::gemFruit)},
    {"TMBGlobalBinder.network", TMBSeamIsSet(&B::seams, &B::Seams::network)},
    {"TMBGlobalBinder.questContext", TMBSeamIsSet(&B::seams, &B::Seams::questContext)},
    {"TMBGlobalBinder.questVariables", TMBSeamIsSet(&B::seams, &B::Seams::questVariables)},
    {"TMBGlobalBinder.destroyQuestVariables", TMBSeamIsSet(&B::seams, &B::Seams::destroyQuestVariables)},
    {"TMBGlobalBinder.billing", TMBSeamIsSet(&B::seams, &B::Seams::billing),
     "the shop layer's billing is not built yet; the store bridge is set up without it"},
    {"TMBGlobalBinder.metaDataBinder", TMBSeamIsSet(&B::seams, &B::Seams::metaDataBinder)},
    {"TMBGlobalBinder.soundController", TMBSeamIsSet(&B::seams, &B::Seams::soundController)},
    {"TMBGlobalBinder.netReachability", TMBSeamIsSet(&B::seams, &B::Seams::netReachability)},
};
}  // namespace

TMBGlobalBinder::TMBGlobalBinder() = default;

// Services go before the router they subscribe to (the members' reverse order takes care of it).
TMBGlobalBinder::~TMBGlobalBinder() = default;

void TMBGlobalBinder::Step(const char* name) {
  setupSteps_.emplace_back(name);
}

void TMBGlobalBinder::_init() {
  TMBSingleton<TMBGlobalBinder>::_init();
  Seams& s = seams();

  router_ = std::make_unique<TMBGlobalEventRouter>();
  Step("router");

  if (s.userInfo) {
    userInfo_ = s.userInfo(*this);
    Step("UserInfo");
  }

  sceneInfo_ = std::make_unique<TMBGlobalSceneInfo>(router_.get());
  Step("SceneInfo");

  state_ = std::make_unique<TMBGlobalStateMachine>(router_.get(), [] {
    TMBGlobalBinder* binder = TMBGlobalBinder::instance();
    return binder ? binder->Controller() : nullptr;
  });
  Step("State");

  packetFilter_ = std::make_unique<TMBGlobalPacketFilter>(router_.get());
  Step("PacketFilter");

  if (s.gemFruit) {
    gemFruit_ = s.gemFruit(*this);
    Step("GemFruit");
  }
  if (s.network) {
    network_ = s.network(*this);
    Step("Network");
  }
  if (s.questContext) {
    questContext_ = s.questContext(*this);
    Step("QuestContext");
  }
  if (s.questVariables) {
    questVariables_ = s.questVariables(*this);
    Step("QuestVariables");
  }

  errorHandler_ = std::make_unique<TMBGlobalErrorHandler>(router_.get());
  Step("ErrorHandler");

  options_ = std::make_unique<TMBGlobalOptions>(router_.get());
  Step("Options");

  if (TMBClientPush* client = TMBClientPush::instance()) {
    client->CancelAll();
    client->RemoveAll();
  }
  if (TMBServerPush* server = TMBServerPush::instance()) server->Register();
  Step("Push");

  if (!RunSeam(s.billing, "billing", *this)) {
    // Without the shop layer the store bridge is still set up.
    if (auto* billing = platform::BillingService::Instance()) billing->Setup();
  }
  Step("Billing");

  if (RunSeam(s.metaDataBinder, "metadata binder", *this)) Step("MetaDataBinder");
  if (RunSeam(s.soundController, "sound controller", *this)) Step("SoundController");
  if (RunSeam(s.netReachability, "reachability controller", *this)) Step("NetReachability");

  object().DontDestroyOnLoad();
}

void TMBGlobalBinder::_deinit() {
  if (sceneInfo_) sceneInfo_->Destroy();
  if (questVariables_ && seams().destroyQuestVariables) seams().destroyQuestVariables(*questVariables_);
  if (errorHandler_) errorHandler_->Destroy();
  if (state_) state_->Destroy();
  if (packetFilter_) packetFilter_->Destroy();
  TMBSingleton<TMBGlobalBinder>::_deinit();
}

engine::SceneObject* TMBGlobalBinder::Controller() {
  if (!_controller) {
    engine::Runtime* runtime = engine::Runtime::Current();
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

TMBGlobalUserInfo* GlobalUserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  return b ? b->UserInfo() : nullptr;
}

}  // namespace tmb
