#pragma once
// Shared by the libFuzzer harnesses. Each harness feeds one parser of outside input; a parser may refuse
// what it is given (it throws or answers "no"), but must never crash, read out of bounds or run into
// undefined behaviour. A broken promise of the parser (say, a value that does not survive being written
// and read back) ends the run through Broken().

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tmb::fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// Splits the input at the first NUL byte: a selector or side input before it, the parser's input after.
inline std::pair<std::string, std::string> Split(const uint8_t* data, size_t size) {
  std::string all = Text(data, size);
  auto at = all.find('\0');
  if (at == std::string::npos) return {std::string(), all};
  return {all.substr(0, at), all.substr(at + 1)};
}

}  // namespace tmb::fuzz
