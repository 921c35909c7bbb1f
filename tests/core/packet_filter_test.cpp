/*
 * Checks that a request id, once sent, is held back until a message with that id plus one arrives.
 * FakeTransport plays the network: Send asks the filter and records admitted ids in wire, while
 * Receive runs the handler and then settles the pair. Exempted ids bypass the pairing, and the
 * reconnect events and Destroy clear what is pending.
 */
#include "core/packet_filter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/event_router.h"
#include "engine/log.h"

namespace tmb {
namespace {

// The transport's order of calls around the filter: send asks first; receive runs the handler, then
// settles the pair.
struct FakeTransport {
  TMBGlobalPacketFilter& filter;
  std::vector<int> wire;
  std::function<void(int)> handler;
  TMBSendAdmission Send(int id) {
    auto a = filter.Admit(id);
    if (a == TMBSendAdmission::Sent) wire.push_back(id);
    return a;
  }
  void Receive(int id) {
    // Calling an empty std::function throws, and most tests set no handler.
    if (handler) handler(id);
    filter.PerformReply(id);
  }
};

class PacketFilter : public ::testing::Test {
 protected:
  // The order of these members matters: the filter takes the router's address and the transport
  // refers to the filter, so each must be built after the one it uses.
  TMBGlobalEventRouter router_;
  TMBGlobalPacketFilter filter_{&router_};
  FakeTransport net_{filter_, {}, {}};
};

TEST_F(PacketFilter, SecondSendWaitsForTheReply) {
  engine::ScopedLogCapture log;
  EXPECT_EQ(net_.Send(570), TMBSendAdmission::Sent);
  EXPECT_EQ(net_.Send(570), TMBSendAdmission::HeldBack);
  EXPECT_FALSE(filter_.IsAvailableToSend(570));
  EXPECT_EQ(filter_.HeldBackCount(), 1);
  EXPECT_EQ(filter_.LastHeldBack(), 570);
  EXPECT_EQ(log.Count(engine::LogLevel::kWarning, "570"), 1u);
  net_.Receive(571);
  EXPECT_EQ(net_.Send(570), TMBSendAdmission::Sent);
  // Three sends of 570 leave two entries: the one held back is dropped, not queued for later.
  EXPECT_EQ(net_.wire, (std::vector<int>{570, 570}));
  // Other requests are independent.
  EXPECT_EQ(net_.Send(600), TMBSendAdmission::Sent);
}

// While the handler for 571 runs, 570 is still pending, because Receive settles the pair
// afterwards. A handler that wants to repeat its request must wait until Receive has returned.
TEST_F(PacketFilter, ReplyHandlerSendingAgainIsRefused) {
  net_.Send(570);
  std::vector<TMBSendAdmission> fromHandler;
  net_.handler = [&](int id) {
    if (id == 571) fromHandler.push_back(net_.Send(570));
  };
  net_.Receive(571);
  EXPECT_EQ(fromHandler, (std::vector<TMBSendAdmission>{TMBSendAdmission::HeldBack}));
  EXPECT_TRUE(filter_.IsAvailableToSend(570));
}

TEST_F(PacketFilter, ExemptedRequestsAlwaysGo) {
  filter_.AddExceptList(608);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(net_.Send(608), TMBSendAdmission::Sent);
  EXPECT_TRUE(filter_.IsAvailableToSend(608));
  // An exempted send records no pair, so no reply is needed to free the id.
  EXPECT_TRUE(filter_.PendingPairs().empty());
  // Exempting again adds nothing.
  filter_.AddExceptList(608);
  EXPECT_EQ(filter_.ExceptList().size(), 1u);
}

TEST_F(PacketFilter, QuestIdsInAndOut) {
  for (int id : {784, 795, 782, 790, 788}) filter_.AddExceptList(id);
  EXPECT_EQ(net_.Send(784), TMBSendAdmission::Sent);
  EXPECT_EQ(net_.Send(784), TMBSendAdmission::Sent);
  for (int id : {784, 795, 782, 790, 788}) filter_.RemoveExceptList(id);
  EXPECT_TRUE(filter_.ExceptList().empty());
  // The sends made under exemption left nothing pending, so the first send after its removal goes
  // out and the second is held back.
  EXPECT_EQ(net_.Send(784), TMBSendAdmission::Sent);
  EXPECT_EQ(net_.Send(784), TMBSendAdmission::HeldBack);
}

// No reply 716 arrives here; the exemption alone frees the id.
TEST_F(PacketFilter, ExemptingAPendingRequestReleasesIt) {
  net_.Send(715);
  EXPECT_FALSE(filter_.IsAvailableToSend(715));
  filter_.AddExceptList(715);
  EXPECT_TRUE(filter_.IsAvailableToSend(715));
}

TEST_F(PacketFilter, ReconnectReleasesEverythingAndKeepsExceptions) {
  filter_.AddExceptList(933);
  // The wrappers give three different lambda types one common type for the list. Each round makes
  // two new pairs, so each event is shown to release them by itself, a failed reconnect included.
  for (auto fire : {std::function<void()>([&] { router_.evt_ReconnectStarted.Fire(); }),
                    std::function<void()>([&] { router_.evt_ReconnectDone.Fire(true); }),
                    std::function<void()>([&] { router_.evt_ReconnectDone.Fire(false); })}) {
    net_.Send(570);
    net_.Send(741);
    ASSERT_EQ(filter_.PendingPairs().size(), 2u);
    fire();
    EXPECT_TRUE(filter_.PendingPairs().empty());
    EXPECT_TRUE(filter_.IsExcepted(933));
  }
}

TEST_F(PacketFilter, UnmatchedIdsAndNotificationsSettleByIdPlusOne) {
  net_.Send(570);
  // This would settle 998, which is not pending, so it changes nothing.
  net_.Receive(999);
  net_.Receive(570);  // the request's own id is no reply
  EXPECT_FALSE(filter_.IsAvailableToSend(570));
  net_.Receive(571);  // any message with id + 1, notification or not
  EXPECT_TRUE(filter_.IsAvailableToSend(570));
}

TEST_F(PacketFilter, DestroyDropsSubscriptionsAndPairs) {
  net_.Send(570);
  filter_.Destroy();
  EXPECT_TRUE(filter_.PendingPairs().empty());
  EXPECT_EQ(router_.evt_ReconnectStarted.HandlerCount(), 0u);
  EXPECT_EQ(router_.evt_ReconnectDone.HandlerCount(), 0u);
}

}  // namespace
}  // namespace tmb
