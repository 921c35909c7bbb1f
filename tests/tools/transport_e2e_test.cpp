// The client's transport facade against the loopback game server, over TCP and over HTTPS.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/packet_filter.h"
#include "engine/main_thread.h"
#include "front_fixture.h"
#include "net/echo.tmb.h"
#include "net/https/https_session.h"
#include "net/https/senders.h"
#include "net/login.tmb.h"
#include "net/server.tmb.h"
#include "protocol/friends.tmb.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"

namespace tmb {
namespace {

using loopback::GameAnswer;
using loopback::GameFrame;
using loopback::GameRequest;
using loopback::GameServer;

// What the test's front sees, in order.
struct Journal : TMBSubscriber {
  // One list takes both the router's packet events and the front's handler calls, so a test can
  // check their order against each other, as in "sent 500", "login 1", "received 501".
  std::vector<std::string> lines;
  void Sent(int32_t id) { lines.push_back("sent " + std::to_string(id)); }
  void Received(int32_t id) { lines.push_back("received " + std::to_string(id)); }
};

class Front : public NetworkServiceContent<_MsgDispatch> {
 public:
  // Holds the journal by reference, so the journal has to outlive the front.
  explicit Front(Journal& j) : journal_(j) {}
  // True does not prove that the message left: a request held back behind an unanswered one also
  // returns true.
  bool Send(int32_t id, const Message& m) { return sendCommand(id, m); }
  void OnDispatch(const MsgPtr<M_RpyEchoMsg>& m) override {
    // The filter is asked from inside the handler, so the journal line records whether 570 was
    // still blocked at that moment: "pending" means the handler ran before the request was
    // settled.
    auto* filter = TMBGlobalBinder::instance()->PacketFilter();
    journal_.lines.push_back("handler " + m->Msgstr() +
                             (filter->IsAvailableToSend(570) ? " settled" : " pending"));
  }
  void OnDispatch(const MsgPtr<M_RpyLogin>& m) override {
    journal_.lines.push_back("login " + std::to_string(static_cast<int>(m->Result())));
  }
  void OnDispatch(const MsgPtr<M_NtfServerMsg>&) override { journal_.lines.push_back("notice"); }
  int connects = 0, disconnects = 0, fails = 0;

 protected:
  void OnConnect(NetworkService* s) override {
    // The override only adds the count; the base class still gets its call, here and in the two
    // below.
    ++connects;
    NetworkServiceContentBase::OnConnect(s);
  }
  void OnDisconnect(NetworkService* s) override {
    ++disconnects;
    NetworkServiceContentBase::OnDisconnect(s);
  }
  void OnConnectFail(NetworkService* s) override {
    ++fails;
    NetworkServiceContentBase::OnConnectFail(s);
  }

 private:
  Journal& journal_;
};

class TransportE2E : public ::testing::TestWithParam<testing::Transport> {
 protected:
  void SetUp() override {
    // Both singletons are dropped before anything asks for an instance, so a run does not inherit
    // the connection, filter state or subscribers of the run before it.
    TMBGlobalBinder::ResetSingletonForTesting();
    NetworkService::ForgetInstanceForTesting();
    server_ = std::make_unique<GameServer>();
    server_->On(500, [](const GameRequest&) {
      return GameAnswer{{GameFrame::Of(
          *M_RpyLogin::CreateBuilder().SetResult(M_RpyLogin::Types::Result::RESULT_SUCCESS).Build())}};
    });
    // Sends the request's own text back, so the handler's journal line shows which request was
    // answered.
    server_->On(570, [](const GameRequest& r) {
      auto echo = r.As<M_ReqEchoMsg>();
      return GameAnswer{{GameFrame::Of(*M_RpyEchoMsg::CreateBuilder().SetMsgstr(echo->Msgstr()).Build())}};
    });
    testing::UseTransport(GetParam(), *server_);
    binder_ = TMBGlobalBinder::instance();
    ASSERT_NE(binder_, nullptr);
    binder_->router()->evt_NetworkPacketSent.Register({&journal_, &Journal::Sent});
    binder_->router()->evt_NetworkPacketReceived.Register({&journal_, &Journal::Received});
    service_ = NetworkService::Instance();
    ASSERT_NE(service_, nullptr);
    front_ = std::make_unique<Front>(journal_);
    service_->SetContent(front_.get());
  }
  void TearDown() override {
    front_.reset();
    server_->Stop();
    testing::ForgetTransport();
  }
  template <typename P>
  bool Until(P pred) {
    // Steps the runtime until the condition holds and returns whether it did, so callers assert on
    // the result.
    return testing::StepUntil(runtime_, pred);
  }
  void Connect() {
    service_->Connect("127.0.0.1", server_->TcpPort());
    // The exact count works because SetUp makes a new front, with its counters at zero, for each
    // test.
    ASSERT_TRUE(Until([&] { return front_->connects == 1; }));
    EXPECT_TRUE(front_->Connected());
  }
  MsgPtr<M_ReqEchoMsg> Echo(const std::string& text) {
    return M_ReqEchoMsg::CreateBuilder().SetMsgstr(text).Build();
  }

  // Members are destroyed in reverse order, so the journal is declared ahead of the front that
  // refers to it.
  engine::Runtime runtime_;
  std::unique_ptr<GameServer> server_;
  TMBGlobalBinder* binder_ = nullptr;
  NetworkService* service_ = nullptr;
  Journal journal_;
  std::unique_ptr<Front> front_;
};

TEST_P(TransportE2E, RequestReplyRunsHandlerThenFilterThenEvent) {
  // The refused send must leave no trace: the journal compared at the end starts with "sent 500".
  EXPECT_FALSE(front_->Send(570, *Echo("early")));  // no connection yet
  Connect();
  EXPECT_EQ(service_->UsesPortedHttps(), GetParam().https);
  ASSERT_TRUE(front_->Send(500, *M_ReqLogin::CreateBuilder().Build()));
  // A login adds three lines: sent, handler, received. Waiting for all three finishes that
  // exchange before the echo starts, which then brings the count to six.
  ASSERT_TRUE(Until([&] { return journal_.lines.size() >= 3; }));
  ASSERT_TRUE(front_->Send(570, *Echo("hi")));
  // Sent twice before its reply: the second is held back but still answers true.
  ASSERT_TRUE(front_->Send(570, *Echo("again")));
  EXPECT_EQ(front_->LastSendAdmission(), TMBSendAdmission::HeldBack);
  ASSERT_TRUE(Until([&] { return journal_.lines.size() >= 6; }));
  // Twenty more frames, about 0.32 seconds, give a wrongly sent second echo time to add lines,
  // which the exact comparison below would catch.
  for (int i = 0; i < 20; ++i) runtime_.StepFor(0.016);
  // "pending" comes before "received 571": the handler runs while the request is still blocked,
  // and the event fires last.
  EXPECT_EQ(journal_.lines, (std::vector<std::string>{"sent 500", "login 1", "received 501", "sent 570",
                                                      "handler hi pending", "received 571"}));
  // The held-back echo is not sent later either; the server saw a single 570.
  EXPECT_EQ(server_->ReceivedCount(570), 1u);
}

TEST_P(TransportE2E, ServerNoticesReachTheFront) {
  Connect();
  ASSERT_TRUE(front_->Send(500, *M_ReqLogin::CreateBuilder().Build()));
  ASSERT_TRUE(Until([&] { return journal_.lines.size() >= 3; }));
  if (GetParam().https) {
    // Over HTTPS notices ride the realtime channel, which opens once the world is ready.
    server_->On(570, [](const GameRequest&) {
      // This handler takes over from the echo set in SetUp.
      return GameAnswer{{GameFrame::Of(*M_RpyEchoMsg::CreateBuilder().SetMsgstr("SceneDataEnd,1").Build())}};
    });
    ASSERT_TRUE(front_->Send(570, *Echo("SceneDataEnd,1")));
    // The push below has to wait for this, since the notice needs an open realtime channel to
    // travel on.
    ASSERT_TRUE(Until([&] { return service_->Session()->HasRealtime(); }));
  }
  server_->Push(GameFrame::Of(*M_NtfServerMsg::CreateBuilder().Build()));
  ASSERT_TRUE(Until([&] {
    return std::find(journal_.lines.begin(), journal_.lines.end(), "notice") != journal_.lines.end();
  }));
  auto it = std::find(journal_.lines.begin(), journal_.lines.end(), "notice");
  // Checked before the next line is read, because the notice could be the last entry. The event
  // follows the handler for pushed messages as it does for replies.
  ASSERT_NE(it + 1, journal_.lines.end());
  EXPECT_EQ(*(it + 1), "received 499");
}

TEST_P(TransportE2E, DroppedConnectionIsOneDisconnect) {
  Connect();
  ASSERT_TRUE(front_->Send(500, *M_ReqLogin::CreateBuilder().Build()));
  ASSERT_TRUE(Until([&] { return journal_.lines.size() >= 3; }));
  // The server answers with half a frame, then drops the connection (over HTTPS: a failed request).
  server_->On(570, [](const GameRequest&) {
    // 200 characters of text make the frame longer than the 50 bytes let through, so the cut falls
    // inside it.
    GameAnswer a{{GameFrame::Of(*M_RpyEchoMsg::CreateBuilder().SetMsgstr(std::string(200, 'x')).Build())}};
    a.cutAfterBytes = 50;
    a.dropConnection = true;
    return a;
  });
  ASSERT_TRUE(front_->Send(570, *Echo("cut")));
  ASSERT_TRUE(Until([&] { return front_->disconnects == 1; }));
  // Ten more frames would bring out a second report of the same drop.
  for (int i = 0; i < 10; ++i) runtime_.StepFor(0.016);
  EXPECT_EQ(front_->disconnects, 1);
  EXPECT_FALSE(service_->Connected());
  // The part that did arrive is not announced as a reply.
  EXPECT_EQ(std::count(journal_.lines.begin(), journal_.lines.end(), "received 571"), 0);
}

TEST_P(TransportE2E, ABodyThatDoesNotParseSettlesItsRequestButIsNotAnnounced) {
  Connect();
  server_->On(570, [](const GameRequest&) {
    GameAnswer a;
    // With the server silent, 570 stays blocked until the test itself hands in a reply, so nothing
    // else can settle it.
    a.silent = true;
    return a;
  });
  ASSERT_TRUE(front_->Send(570, *Echo("lost")));
  TMBGlobalPacketFilter* filter = binder_->PacketFilter();
  EXPECT_FALSE(filter->IsAvailableToSend(570));
  // A text field that claims five bytes and holds one.
  const std::vector<uint8_t> broken = {0x0a, 0x05, 'x'};
  // Fed straight to the front, past the network, as the body of 571, the reply to 570.
  front_->Dispatch(571, std::span<const uint8_t>(broken), 0, static_cast<int32_t>(broken.size()));
  EXPECT_TRUE(filter->IsAvailableToSend(570)) << "the request is not left blocked for the run";
  EXPECT_EQ(std::count(journal_.lines.begin(), journal_.lines.end(), "received 571"), 0);
  // No handler line of either kind, "pending" or "settled": the handler is not called without a
  // parsed message.
  EXPECT_EQ(std::count_if(journal_.lines.begin(), journal_.lines.end(),
                          [](const std::string& l) { return l.rfind("handler", 0) == 0; }),
            0);
  // A body that parses is announced as before.
  const auto good = M_RpyEchoMsg::CreateBuilder().SetMsgstr("ok").Build()->ToByteArray();
  front_->Dispatch(571, std::span<const uint8_t>(good), 0, static_cast<int32_t>(good.size()));
  // Exactly one in total, so the broken body added nothing and the good one was announced once.
  EXPECT_EQ(std::count(journal_.lines.begin(), journal_.lines.end(), "received 571"), 1);
}

// Runs each test above once per transport; GetParam() tells which one is in use.
INSTANTIATE_TEST_SUITE_P(Both, TransportE2E, testing::BothTransports(), testing::TransportName);

}  // namespace
}  // namespace tmb
