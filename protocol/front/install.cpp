#include "core/global_binder.h"
#include "protocol/front/network.h"
#include "protocol/front/reconnect.h"
#include "protocol/front/state_binding.h"

namespace tmb {

void InstallNetworkFrontSeams() {
  TMBGlobalBinder::seams().network = [](TMBGlobalBinder&) {
    return std::make_shared<TMBNetwork>(NetworkService::Instance());
  };
  TMBGlobalBinder::seams().netReachability = [](TMBGlobalBinder&) {
    TMBControllerNetReachability::instance();
  };
}

void InstallNetworkStateBinding() {
  TMBNetwork::DefaultState() = MakeStateBinding();
}

}  // namespace tmb
