/*
 * Converts bytes to Base64 text and back, in the standard padded form or the unpadded URL form.
 * Encoding takes three bytes at a time as four 6-bit indexes into the form's alphabet; decoding
 * maps each character back through Index and gathers the bits into bytes, giving up at the first
 * character that does not belong.
 */
#include "engine/base/base64.h"

namespace base {

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The inverse of the two tables above: 'a' gives 26, '0' gives 52. '=' gives -1, so padding
// anywhere but at the end makes decoding fail.
int Index(char c, Base64Form form) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  const bool url = form == Base64Form::kUrlUnpadded;
  if (c == (url ? '-' : '+')) return 62;
  if (c == (url ? '_' : '/')) return 63;
  return -1;
}

}  // namespace

std::string Base64Encode(std::span<const uint8_t> in, Base64Form form) {
  const char* t = form == Base64Form::kUrlUnpadded ? kUrl : kStandard;
  const bool pad = form == Base64Form::kStandard;
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46: "TWFu". The top index needs no mask,
    // as n has only 24 bits.
    uint32_t n = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    out += t[n >> 18];
    out += t[(n >> 12) & 63];
    out += t[(n >> 6) & 63];
    out += t[n & 63];
  }
  size_t rest = in.size() - i;
  if (rest == 1) {
    // One byte fills two characters, the second with four zero bits at its end: "M" gives 19 and
    // 16, "TQ", then "==" when padded.
    uint32_t n = uint32_t{in[i]} << 16;
    out += t[n >> 18];
    out += t[(n >> 12) & 63];
    if (pad) out += "==";
  } else if (rest == 2) {
    uint32_t n = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8);
    out += t[n >> 18];
    out += t[(n >> 12) & 63];
    out += t[(n >> 6) & 63];
    if (pad) out += '=';
  }
  return out;
}

std::string Base64Encode(std::string_view bytes, Base64Form form) {
  return Base64Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                      form);
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text, Base64Form form) {
  size_t data_chars = text.size();
  if (form == Base64Form::kStandard) {
    if (text.size() % 4 != 0) return std::nullopt;
    // Padding only closes the last group, one or two characters of it.
    size_t pad = 0;
    while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    data_chars = text.size() - pad;
  } else if (text.size() % 4 == 1) {
    // A lone character in the last group carries 6 bits, too few for a byte.
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  out.reserve(data_chars / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < data_chars; ++i) {
    int v = Index(text[i], form);
    if (v < 0) return std::nullopt;
    // Bits already written out drop off the top of acc. At most 12 are pending here, so 32 are
    // plenty: for "TWFu" the count runs 6, 12, 10, 8, and each of the last three yields a byte.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // Unpadded text must not leave bits a writer would have set.
  if (form == Base64Form::kUrlUnpadded && bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace base
