#pragma once

// The step actions a loading controller runs, as the router tells them.

#include <string>
#include <vector>

#include "core/event.h"
#include "core/event_router.h"

namespace tmb {

class LoadingStepNames : public TMBSubscriber {
 public:
  // Those of `of`, or of every controller when none is named.
  explicit LoadingStepNames(TMBGlobalEventRouter& router, const TMBControllerLoading* of = nullptr) : of(of) {
    router.evt_LoadingStepRun.Register({this, &LoadingStepNames::On});
  }
  void On(const TMBControllerLoading* loading, const std::string& action) {
    if (!of || loading == of) names.push_back(action);
  }
  const TMBControllerLoading* of;
  std::vector<std::string> names;
};

}  // namespace tmb
