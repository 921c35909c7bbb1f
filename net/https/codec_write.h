#pragma once
// The codec's protobuf writing steps shared by its readers of JSON: the tree's walk and the one-pass
// readers over simdjson read a value into the same Scalar and write it by the same routines, so that
// both give the same bytes and the same errors.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/https/codec.h"

namespace tmb::codec_write {

// The varint of a value beyond one byte.
void WriteLongVarint(std::vector<uint8_t>& out, uint64_t v);

// Tags, lengths of short texts and small numbers, most varints, take one byte: that case in line.
[[gnu::always_inline]] inline void WriteVarint(std::vector<uint8_t>& out, uint64_t v) {
  if (v < 0x80) [[likely]] {
    out.push_back(static_cast<uint8_t>(v));
    return;
  }
  WriteLongVarint(out, v);
}

// A JSON value as the encoder reads it, taken from the tree or from the one-pass reader alike, so that
// both read numbers, texts and their errors the same way.
struct Scalar {
  enum Kind { kNull, kBool, kInt, kUInt, kDouble, kString, kOther };
  Kind kind = kOther;
  bool b = false;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  std::string_view s;
  bool utf8Known = false;  // `s` is known to be UTF-8, so that its writing need not check it again
};

// The checks every value passes before its tag is written; then the tag.
inline void WriteTag(const FieldShape& f, bool isNull, std::vector<uint8_t>& out) {
  if (isNull) throw InvalidDataError("Null protobuf field " + f.Name);
  if (f.Kind < 1 || f.Kind > 18 || f.Kind == 10)
    throw InvalidDataError("Unsupported protobuf kind " + std::to_string(f.Kind));
  WriteVarint(out, (static_cast<uint64_t>(static_cast<uint32_t>(f.Number)) << 3) |
                       static_cast<uint64_t>(ZuroveRpcCodec::WireType(f.Kind)));
}

// One value of any kind but a record, after its tag.
void WriteScalar(const FieldShape& f, const Scalar& v, std::vector<uint8_t>& out);

// A record written in place behind a one-byte length by `write`, widened afterwards when it is longer.
template <typename Write>
void WriteNested(std::vector<uint8_t>& out, Write&& write) {
  size_t at = out.size();
  out.push_back(0);
  write();
  size_t length = out.size() - at - 1;
  uint8_t head[10];
  size_t n = 0;
  for (uint64_t x = length;; x >>= 7) {
    head[n++] = static_cast<uint8_t>(x >= 0x80 ? (x & 0x7F) | 0x80 : x);
    if (x < 0x80) break;
  }
  if (n > 1) out.insert(out.begin() + static_cast<ptrdiff_t>(at) + 1, head + 1, head + n);
  out[at] = head[0];
  for (size_t i = 1; i < n; ++i) out[at + i] = head[i];
}

}  // namespace tmb::codec_write
