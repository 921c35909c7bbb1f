#pragma once
// ASCII text helpers shared by every layer (protocol words, header names, file names).

#include <string>
#include <string_view>

namespace base {

// Letters A-Z lowered; every other byte kept (UTF-8 text passes unchanged).
std::string Lower(std::string_view text);
// Without the leading and trailing ASCII white space (space, \t, \r, \n, \v, \f).
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
// Equal when A-Z and a-z are taken as the same.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace base
