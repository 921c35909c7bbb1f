// The reply envelope of the HTTPS game requests, for a plain request and for a log-in.
#include <stdexcept>

#include "net/https/https_session.h"
#include "protocol/messages.tmb.h"
#include "tests/fuzz/fuzz.h"

namespace {
// Decodes each input by two routes, the one pass and the tree, for two request names with the flag
// off and on, four rounds in all. The one pass may decline by answering nothing, but what it does
// answer must match the tree field by field. The codec is built once, from the schema text, and
// kept for later inputs.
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
      // Whatever the one pass reads, the tree reads the same way.
      std::optional<tmb::ZuroveHttpsSession::Reply> once;
      try {
        once = tmb::ZuroveHttpsSession::DecodeReplyInOnePass(text, name, id, login, kakao, Codec());
      } catch (const std::exception&) {
        tmb::fuzz::Broken("the one pass threw instead of leaving the text to the tree");
      }
      try {
        const auto tree = tmb::ZuroveHttpsSession::DecodeReplyTree(text, name, id, login, kakao, Codec());
        // Compared only when the one pass answered. Broken aborts and does not throw, so the catch
        // below cannot mistake it for a refusal.
        if (once && (once->Token != tree.Token || once->Identity != tree.Identity ||
                     once->EventAfter != tree.EventAfter || once->WorldReady != tree.WorldReady ||
                     once->CanReadNext != tree.CanReadNext || once->InitialLogin != tree.InitialLogin ||
                     once->RecentDisconnect != tree.RecentDisconnect || once->Frames != tree.Frames ||
                     once->TextLength != tree.TextLength))
          tmb::fuzz::Broken("the one pass reads the reply otherwise than the tree");
      } catch (const std::exception&) {
        // A refusal by the tree is allowed as long as the one pass declined too.
        if (once) tmb::fuzz::Broken("the one pass read a reply the tree refuses");
      }
    }
  }
  return 0;
}
