// The reply envelope of the HTTPS game requests, for a plain request and for a log-in.
#include <stdexcept>

#include "net/https/https_session.h"
#include "protocol/messages.tmb.h"
#include "tests/fuzz/fuzz.h"

namespace {
const tmb::ZuroveRpcCodec& Codec() {
  static auto codec = tmb::ZuroveRpcCodec::FromText(std::string(tmb::ZuroveWireSchema()));
  return *codec;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = tmb::fuzz::Text(data, size);
  const std::string id = "0123456789abcdef0123456789abcdef";
  for (const auto& [name, login] :
       {std::pair<std::string, std::optional<std::string>>{"M_ReqGetItemlist", {}},
        {"M_ReqLogin", std::optional<std::string>("guest-1")}}) {
    for (bool kakao : {false, true}) {
      try {
        tmb::ZuroveHttpsSession::DecodeReply(text, name, id, login, kakao, Codec());
      } catch (const std::exception&) {
      }
    }
  }
  return 0;
}
