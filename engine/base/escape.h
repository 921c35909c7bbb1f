#pragma once
// Percent-escaping of URL components and form values (RFC 3986 and the HTML form style).

#include <string>
#include <string_view>

namespace base {

// Letters and digits stay, so do the bytes in `marks`; every other byte becomes "%XX" (upper-case
// hexadecimal, UTF-8 bytes one by one). The default marks are RFC 3986's unreserved ones.
std::string PercentEncode(std::string_view text, std::string_view marks = "-._~");
// The form style: letters, digits and "-_.*" stay, a space becomes "+", every other byte "%XX".
std::string FormEncode(std::string_view text);
// The reverse of both; with `plus_is_space` a "+" reads as a space. A broken "%" sequence is kept as
// it is.
std::string PercentDecode(std::string_view text, bool plus_is_space);

}  // namespace base
