#pragma once

// The store billing bridge. The stand-in only records that the game set it up; purchases belong to the
// shop layer's own stand-in.

#include "platform/plugin_singleton.h"

namespace platform {

class BillingService : public PluginSingleton<BillingService> {
 public:
  void Setup() { ++setupCount_; }
  int SetupCount() const { return setupCount_; }

 private:
  int setupCount_ = 0;
};

}  // namespace platform
