#include "protocol/front/install.h"

#include "core/global_binder.h"
#include "protocol/front/network.h"
#include "protocol/front/reconnect.h"
#include "protocol/front/state_binding.h"

namespace tmb {

void InstallNetworkFrontSeams() {
  TMBGlobalBinder::network.Fill(
      [](TMBGlobalBinder&) { return std::make_shared<TMBNetwork>(NetworkService::Instance()); });
  TMBGlobalBinder::netReachability.Fill([](TMBGlobalBinder&) { TMBControllerNetReachability::instance(); });
  // The connection reads the schema the protocol's build carries rather than a resource file.
  NetworkService::schemaSource.Fill(
      [] { return std::optional<std::string>(std::string(ZuroveWireSchema())); });
}

void InstallNetworkStateBinding() {
  TMBNetwork::DefaultState() = MakeStateBinding();
}

void InstallNetworkFront() {
  InstallNetworkFrontSeams();
  InstallNetworkStateBinding();
}

}  // namespace tmb
