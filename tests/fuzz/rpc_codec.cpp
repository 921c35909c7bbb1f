// The JSON codec of the game requests: message bytes to the server's JSON form and back, and JSON
// payloads from the server to bytes. The first byte picks the message; a '{' after it means JSON.
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/https/codec.h"
#include "protocol/messages.tmb.h"
#include "tests/fuzz/fuzz.h"

namespace {
const tmb::ZuroveRpcCodec& Codec() {
  static auto codec = tmb::ZuroveRpcCodec::FromText(std::string(tmb::ZuroveWireSchema()));
  return *codec;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& all = tmb::_Msg::Extensions();
  if (size < 1 || all.empty()) return 0;
  const int32_t tag = all[data[0] % all.size()]->FieldNumber();
  const auto& codec = Codec();
  try {
    const std::string& name = codec.MessageName(tag);
    if (size > 1 && data[1] == '{') {
      // The one pass over the text gives the tree's bytes or the tree's error.
      const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
      std::string once, onceError;
      try {
        auto bytes = codec.EncodeText(name, text);
        once.assign(bytes.begin(), bytes.end());
      } catch (const std::exception& e) {
        onceError = e.what();
      }
      std::vector<uint8_t> bytes;
      try {
        bytes = codec.Encode(name, tmb::Json::parse(text));
      } catch (const std::exception& e) {
        if (onceError != e.what()) tmb::fuzz::Broken("the one pass and the tree fail differently");
        throw;
      }
      if (!onceError.empty() || once != std::string(bytes.begin(), bytes.end()))
        tmb::fuzz::Broken("the one pass writes other bytes than the tree");
      codec.Decode(tag, bytes);
    } else {
      const std::span<const uint8_t> wire(data + 1, size - 1);
      std::string text, textError;
      try {
        text = codec.DecodeText(tag, wire);
      } catch (const std::exception& e) {
        textError = e.what();
      }
      tmb::Json payload;
      try {
        payload = codec.Decode(tag, wire);
      } catch (const std::exception& e) {
        if (textError != e.what()) tmb::fuzz::Broken("the text and the tree fail differently");
        throw;
      }
      // The text written straight from the bytes is the tree's.
      if (!textError.empty() || text != payload.dump()) tmb::fuzz::Broken("the text differs from the tree's");
      // The JSON form of bytes that decoded encodes again and decodes to the same JSON.
      auto bytes = codec.Encode(name, payload);
      // (Compared as text: a NaN is not equal to itself.)
      if (codec.Decode(tag, bytes).dump() != payload.dump())
        tmb::fuzz::Broken("decoded JSON does not survive a round trip");
    }
  } catch (const std::exception&) {
  }
  return 0;
}
