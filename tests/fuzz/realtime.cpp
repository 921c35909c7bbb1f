// The realtime channel: the server's answer to the WebSocket upgrade, and the event envelopes. Before
// the first NUL: the upgrade answer; after it: one event envelope.
#include <algorithm>
#include <stdexcept>

#include "net/https/realtime_client.h"
#include "net/https/wss_connection.h"
#include "protocol/messages.tmb.h"
#include "tests/fuzz/fuzz.h"

namespace {
const tmb::ZuroveRpcCodec& Codec() {
  static auto codec = tmb::ZuroveRpcCodec::FromText(std::string(tmb::ZuroveWireSchema()));
  return *codec;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = tmb::fuzz::Split(data, size);
  const std::string& upgrade = parts.first;
  const std::string& envelope = parts.second;
  size_t at = 0;
  auto read = [&](uint8_t* out, size_t n) {
    n = std::min(n, upgrade.size() - at);
    std::copy(upgrade.begin() + at, upgrade.begin() + at + n, out);
    at += n;
    return n;
  };
  try {
    tmb::ZuroveWssConnection::VerifyUpgrade(read, "dGhlIHNhbXBsZSBub25jZQ==");
  } catch (const std::exception&) {
  }
  try {
    tmb::ZuroveRealtimeClient::ParseEnvelope(envelope, Codec());
  } catch (const std::exception&) {
  }
  return 0;
}
