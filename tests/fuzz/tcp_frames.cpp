// The framed TCP stream: the server's scrambling key, then scrambled frames (varint id, varint size,
// body), arriving in pieces of any size. Each frame's body is parsed as its message.
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "net/tcp/pb_conn.h"
#include "protocol/messages.tmb.h"
#include "tests/fuzz/fuzz.h"

namespace {

// The connection without its socket: the bytes go straight to the receive path.
class Probe : public tmb::PBConn {
 public:
  void Begin() { onConnect(); }
  int Feed(uint8_t* buf, int n) { return onRecv(buf, n); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 97;  // how the network cuts the stream
  Probe conn;
  conn.SetDispatch([](int id, const uint8_t* body, int n) {
    if (const auto* ext = tmb::_Msg::TypeTable().Find(id)) {
      try {
        ext->Parse(body, static_cast<size_t>(n));
      } catch (const std::exception&) {
      }
    }
  });
  conn.Begin();
  std::vector<uint8_t> buffer;
  try {
    for (size_t at = 1; at < size; at += piece) {
      size_t n = std::min(piece, size - at);
      buffer.insert(buffer.end(), data + at, data + at + n);
      if (buffer.size() > static_cast<size_t>(tmb::TCPConn::BUFFER_SIZE)) break;
      int used = conn.Feed(buffer.data(), static_cast<int>(buffer.size()));
      if (used < 0 || static_cast<size_t>(used) > buffer.size())
        tmb::fuzz::Broken("consumed more than received");
      buffer.erase(buffer.begin(), buffer.begin() + used);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
