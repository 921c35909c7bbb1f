/*
 * Converts text to and from percent-escaped form one byte at a time. Both encoders copy the bytes
 * they keep and send the rest to Escape, while the decoder relies on Nibble to recognise hex
 * digits and to combine them.
 */
#include "engine/base/escape.h"

namespace base {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Compares ASCII ranges directly, so the locale has no influence and UTF-8 bytes from 0x80 up
// never count as letters.
bool Alnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Escape(std::string& out, unsigned char c) {
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 15]);
}

}  // namespace

std::string PercentEncode(std::string_view text, std::string_view marks) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // A zero byte is escaped even if `marks` contains one.
    if (Alnum(c) || (c != 0 && marks.find(static_cast<char>(c)) != std::string_view::npos)) {
      out.push_back(static_cast<char>(c));
    } else {
      Escape(out, c);
    }
  }
  return out;
}

std::string FormEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (Alnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      Escape(out, c);
    }
  }
  return out;
}

std::string PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (plus_is_space && text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && Nibble(text[i + 1]) >= 0 &&
               Nibble(text[i + 2]) >= 0) {
      // "%2F" gives 2 * 16 + 15 = 47, a slash. Output is not decoded again: "%2541" becomes "%41".
      out.push_back(static_cast<char>(Nibble(text[i + 1]) * 16 + Nibble(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace base
