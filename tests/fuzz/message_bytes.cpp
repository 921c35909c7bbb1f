// Protocol message bytes: every generated message class parses what the servers send. The first byte
// picks the class.
#include <stdexcept>

#include "protocol/messages.tmb.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& all = tmb::_Msg::Extensions();
  if (size < 1 || all.empty()) return 0;
  const tmb::MessageExtension* ext = all[data[0] % all.size()];
  try {
    auto message = ext->Parse(data + 1, size - 1);
    // What was read writes out, and reading that again writes out the same bytes.
    auto bytes = message->ToByteArray();
    auto again = ext->Parse(bytes.data(), bytes.size());
    if (again->ToByteArray() != bytes) tmb::fuzz::Broken("a parsed message does not write back the same");
  } catch (const std::exception&) {
  }
  return 0;
}
