// WebSocket frames as the server sends them to the realtime channel: the client's frame reader over
// the bytes, message after message, until the stream ends or a frame is refused.
#include <exception>

#include "net/https/wss_connection.h"
#include "tests/support/byte_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tmb::WebSocketClient client(std::make_unique<tmb::testing::MemoryByteStream>(data, size), 20.0);
  try {
    for (int i = 0; i < 256; ++i)
      if (client.Receive(64 * 1024, i % 2 == 0).type == tmb::WebSocketClient::MessageType::Close) break;
  } catch (const std::exception&) {
  }
  return 0;
}
