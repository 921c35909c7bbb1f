/*
 * Checks that registering a handler on one router event leaves the others without any: the visit
 * then finds exactly one event with handlers, and firing that event calls the handler once.
 */
#include "core/event_router.h"

#include <gtest/gtest.h>

#include <string>

namespace tmb {
namespace {

struct Counter : TMBSubscriber {
  int calls = 0;
  void OnError(TMBErrorCode, const std::string&, bool) { ++calls; }
};

TEST(EventRouter, EventsAreIndependent) {
  TMBGlobalEventRouter router;
  Counter c;
  router.evt_Error.Register({&c, &Counter::OnError});
  int others_with_handlers = 0;
  router.VisitEvents([&](const char*, auto& ev) { others_with_handlers += ev.HandlerCount() > 0; });
  EXPECT_EQ(others_with_handlers, 1);
  EXPECT_TRUE(router.evt_Error.Fire(TMBErrorCode::ERROR_NETWORK_DISCONNECTED, "lost", false));
  EXPECT_EQ(c.calls, 1);
}

}  // namespace
}  // namespace tmb
