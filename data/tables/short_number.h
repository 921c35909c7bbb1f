#pragma once

// The row readers' inline path for their most common value.

#include <cstdint>

namespace tmb::table_parse {

// Up to nine digits after an optional '-', the whole terminated text: read here, without a call. False
// for any other text (empty, longer, spaced, signed with '+', malformed), which the strict readers of
// table_common.h then take, with the same value or refusal as always.
inline bool ShortInt32(const char* text, int32_t& value) {
  const char* p = text;
  const bool negative = *p == '-';
  p += negative;
  int32_t v = 0;
  int digits = 0;
  while (digits < 9 && *p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0'), ++digits;
  if (*p != '\0' || digits == 0) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace tmb::table_parse
