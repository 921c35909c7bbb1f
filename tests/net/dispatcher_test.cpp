#include "net/dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/log.h"
#include "net/echo.tmb.h"
#include "net/login.tmb.h"
#include "net/net_messages.tmb.h"

namespace tmb {
namespace {

using Bytes = std::vector<uint8_t>;

struct DispatchFixture : ::testing::Test {
  DispatchFixture() : dispatcher(NetMsg::TypeTable()) {
    dispatcher.OnMsg = [this](const Message& m) {
      observed.push_back(m.MsgId());
      if (observer_throws) throw std::runtime_error("observer");
    };
    dispatcher.Handle<M_RpyEchoMsg>([this](const MsgPtr<M_RpyEchoMsg>& m) {
      handled.push_back(m->Msgstr());
      kept = m;
      if (handler_throws) throw std::runtime_error("handler");
    });
  }

  engine::ScopedLogCapture log;
  MessageDispatcher dispatcher;
  std::vector<int32_t> observed;
  std::vector<std::string> handled;
  MsgPtr<M_RpyEchoMsg> kept;
  bool observer_throws = false;
  bool handler_throws = false;
};

TEST_F(DispatchFixture, CaseTable) {
  const Bytes echo = M_RpyEchoMsg::CreateBuilder().SetMsgstr("hi").Build()->ToByteArray();
  struct Case {
    const char* what;
    int32_t tag;
    Bytes body;
    bool observer_throws, handler_throws;
    size_t observed, handled;
    bool dropped;
    size_t errors;
  };
  const std::vector<Case> cases = {
      {"a known reply", 571, echo, false, false, 1, 1, false, 0},
      {"unknown id in a gap", 510, echo, false, false, 0, 0, false, 0},
      {"id zero", 0, echo, false, false, 0, 0, false, 0},
      {"negative id", -1, echo, false, false, 0, 0, false, 0},
      {"id above the table", 1328, echo, false, false, 0, 0, false, 0},
      {"empty body parses as defaults", 571, {}, false, false, 1, 1, false, 0},
      {"truncated body is dropped", 571, {0x0A, 0x05, 'h'}, false, false, 0, 0, true, 1},
      {"zero tag is dropped", 571, {0x00}, false, false, 0, 0, true, 1},
      {"throwing observer skips the handler", 571, echo, true, false, 1, 0, false, 0},
      {"throwing handler is contained", 571, echo, false, true, 1, 1, false, 0},
      {"a request id reaches the observer only", 570, echo, false, false, 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    observed.clear();
    handled.clear();
    log.sink().Clear();
    observer_throws = c.observer_throws;
    handler_throws = c.handler_throws;
    EXPECT_NO_THROW(dispatcher.Dispatch(c.tag, c.body)) << c.what;
    EXPECT_EQ(observed.size(), c.observed) << c.what;
    EXPECT_EQ(handled.size(), c.handled) << c.what;
    EXPECT_EQ(dispatcher.LastDropped(), c.dropped) << c.what;
    EXPECT_EQ(log.Count(engine::LogLevel::kError), c.errors) << c.what;
  }
}

TEST_F(DispatchFixture, ReadsOnlyItsSliceOfTheBuffer) {
  const Bytes a = M_RpyEchoMsg::CreateBuilder().SetMsgstr("one").Build()->ToByteArray();
  const Bytes b = M_RpyEchoMsg::CreateBuilder().SetMsgstr("two").Build()->ToByteArray();
  Bytes buffer = {0xEE};
  buffer.insert(buffer.end(), a.begin(), a.end());
  buffer.insert(buffer.end(), b.begin(), b.end());
  dispatcher.Dispatch(571, buffer, 1, static_cast<int32_t>(a.size()));
  dispatcher.Dispatch(571, buffer, static_cast<int32_t>(1 + a.size()), static_cast<int32_t>(b.size()));
  EXPECT_EQ(handled, (std::vector<std::string>{"one", "two"}));
  // The handler may keep the message after the call.
  EXPECT_EQ(kept->Msgstr(), "two");

  // A slice outside the buffer is refused without reading it.
  dispatcher.Dispatch(571, buffer, 2, static_cast<int32_t>(buffer.size()));
  EXPECT_TRUE(dispatcher.LastDropped());
  dispatcher.Dispatch(571, buffer, -1, 1);
  EXPECT_TRUE(dispatcher.LastDropped());
  EXPECT_EQ(handled.size(), 2u);
}

}  // namespace
}  // namespace tmb
