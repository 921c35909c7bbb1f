#pragma once
// The network front's install: the global binder makes the front over the transport facade and the
// reachability controller, every new front writes into the containers, and the front tells the
// analytics SDK the player's traits as the log-in and profile replies give them.

namespace tmb {

void InstallNetworkFront();

}  // namespace tmb
