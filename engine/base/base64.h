#pragma once
// Base64 of RFC 4648: the standard alphabet with padding (section 4) and base64url without padding
// (section 5).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

enum class Base64Form {
  kStandard,     // "+/", padded to a multiple of four
  kUrlUnpadded,  // "-_", no padding, unused trailing bits zero
};

std::string Base64Encode(std::span<const uint8_t> bytes, Base64Form form = Base64Form::kStandard);
std::string Base64Encode(std::string_view bytes, Base64Form form = Base64Form::kStandard);
// Strict inverse of Base64Encode in the same form; none for any other text (white space included).
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text,
                                                 Base64Form form = Base64Form::kStandard);

}  // namespace base
