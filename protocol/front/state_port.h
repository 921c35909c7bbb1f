#pragma once

// What the network front writes into and reads from the player's state. The handlers turn messages
// into plain records and hand them over to their family's port; the binding to the state containers
// lives behind these ports, so the handlers never see a container's insides. Every operation has a
// harmless default, so a binding that covers only part of the state still works.

#include "protocol/front/bistro_state_port.h"
#include "protocol/front/cat_state_port.h"
#include "protocol/front/friend_state_port.h"
#include "protocol/front/house_state_port.h"
#include "protocol/front/item_state_port.h"
#include "protocol/front/mail_state_port.h"
#include "protocol/front/pigcat_state_port.h"
#include "protocol/front/player_state_port.h"

namespace tmb {

// The whole state the front reaches: one port per family of requests, each beside that family's
// handlers, so that a family's handlers and its binding read as one piece.
class TMBNetworkState : public TMBPlayerStatePort,
                        public TMBHouseStatePort,
                        public TMBItemStatePort,
                        public TMBCatStatePort,
                        public TMBFriendStatePort,
                        public TMBMailStatePort,
                        public TMBBistroStatePort,
                        public TMBPigCatStatePort {};

}  // namespace tmb
