#pragma once

// The row readers' inline path for their most common value.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The same for a row attribute's value of `size` bytes, from which eight bytes are readable (its NUL and
// the rest of its document follow it): up to eight plain digits are read at once, without a loop whose
// end the processor cannot foresee.
inline bool ShortInt32(const char* text, size_t size, int32_t& value) {
  // One or two digits, the commonest values of all (sizes, kinds, flags, levels), without the word's steps.
  if (size - 1 < 2) {
    const auto first = static_cast<unsigned>(static_cast<unsigned char>(text[0])) - unsigned{'0'};
    if (size == 1 && first < 10) {
      value = static_cast<int32_t>(first);
      return true;
    }
    const auto second = static_cast<unsigned>(static_cast<unsigned char>(text[1])) - unsigned{'0'};
    if (size == 2 && first < 10 && second < 10) {
      value = static_cast<int32_t>(first * 10 + second);
      return true;
    }
  }
  if (size - 1 < 8) {
    uint64_t word;
    std::memcpy(&word, text, 8);
    // The first byte is the lowest: the digits go to the top and '0's fill below them, as leading zeros.
    if (size < 8) {
      const auto below = static_cast<unsigned>(8 * (8 - size));
      word = (word << below) | (0x3030303030303030ull >> (64 - below));
    }
    // Eight bytes from '0' to '9'.
    if ((((word & 0xF0F0F0F0F0F0F0F0ull) |
          (((word + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4))) == 0x3333333333333333ull) {
      word -= 0x3030303030303030ull;
      word = word * 10 + (word >> 8);  // pairs of digits in the even bytes
      word = ((word & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
              ((word >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
             32;
      value = static_cast<int32_t>(static_cast<uint32_t>(word));
      return true;
    }
  }
  return ShortInt32(text, value);
}

}  // namespace tmb::table_parse
