#pragma once
// The quest context as the tutorial's unit tests give it the binder: requests go to the test's recording
// front, the clock stands still and nothing is run later, so that every step is the test's own.

#include <functional>
#include <memory>

#include "core/global_binder.h"
#include "features/quests/quest_context.h"
#include "tests/support/recording_front.h"

namespace tmb::testing {

inline void FillStillQuestContext(RecordingFront& front) {
  TMBGlobalBinder::questContext.Fill([&front](TMBGlobalBinder& b) {
    TMBQuestContext::Links links;
    links.network = [&front] { return &front; };
    links.clock = [] { return 100.0f; };
    links.later = [](float, std::function<void()>) {};
    return std::make_shared<TMBQuestContext>(b.router(), b.PacketFilter(), links);
  });
}

}  // namespace tmb::testing
