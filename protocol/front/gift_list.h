#pragma once

// A gift as the network front hands it to the player state: the same record whether it came with the
// gift list, a pushed gift or an invitation's reward.

#include "data/state/records.h"
#include "protocol/messages_fwd.tmb.h"

namespace tmb {

TMBGiftRecord GiftRecordOf(const Gift& g);

}  // namespace tmb
