#pragma once

// The Unicode classes the input filters test, for the 16-bit units of a text: a letter of any letter
// category, a decimal digit of any script, white space. A half of a surrogate pair is none of them.

namespace tmb::unicode {

bool IsLetter(char16_t c);
bool IsDecimalDigit(char16_t c);
bool IsWhiteSpace(char16_t c);

}  // namespace tmb::unicode
