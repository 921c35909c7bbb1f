#include "core/event_router.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tmb {
namespace {

template <class... Ts>
bool FireWithDefaults(TMBEvent<Ts...>& ev) {
  return ev.Fire(Ts{}...);
}

struct Counter : TMBSubscriber {
  int calls = 0;
  void OnError(TMBErrorCode, const std::string&, bool) { ++calls; }
};

TEST(EventRouter, HoldsFourHundredFiftyFiveDistinctEmptyEvents) {
  auto router = std::make_unique<TMBGlobalEventRouter>();
  std::set<std::string> names;
  std::set<const void*> addresses;
  int count = 0, fired = 0;
  router->VisitEvents([&](const char* name, auto& ev) {
    ++count;
    names.insert(name);
    addresses.insert(&ev);
    EXPECT_EQ(ev.HandlerCount(), 0u) << name;
    if (FireWithDefaults(ev)) ++fired;
  });
  EXPECT_EQ(count, TMBGlobalEventRouter::kEventCount);
  EXPECT_EQ(count, 455);
  EXPECT_EQ(names.size(), 455u);
  EXPECT_EQ(addresses.size(), 455u);
  EXPECT_EQ(fired, 0);
  for (const auto& n : names) EXPECT_EQ(n.rfind("evt_", 0), 0u) << n;
}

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
