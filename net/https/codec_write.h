#pragma once
// The codec's protobuf writing steps shared by its readers of JSON: the tree's walk and the one-pass
// readers over simdjson read a value into the same Scalar and write it by the same routines, so that
// both give the same bytes and the same errors.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "net/https/codec.h"
#include "net/wire.h"

namespace tmb::codec_write {

// The bytes of a message as they are written, into room the vector was sized to ahead (its new part
// zeroed once, in bulk), so that a tag and its value go in by plain stores rather than byte by byte; the
// vector takes its true size when the writer goes, whether the writing ended or threw.
class ByteWriter {
 public:
  // Room for the longest tag and the longest value after it: what Room() is mostly asked for.
  static constexpr size_t kValueRoom = 32;

  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out), at_(out.size()) {
    out_.resize(std::max(out_.capacity(), at_ + kValueRoom));
  }
  ~ByteWriter() { out_.resize(at_); }
  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  // Where the next `n` bytes go; Wrote() then takes as many as were written.
  [[gnu::always_inline]] uint8_t* Room(size_t n) {
    if (out_.size() - at_ < n) [[unlikely]]
      Grow(n);
    return out_.data() + at_;
  }
  void Wrote(size_t n) { at_ += n; }
  size_t Size() const { return at_; }
  uint8_t* At(size_t offset) { return out_.data() + offset; }
  void Put(uint8_t b) {
    *Room(1) = b;
    ++at_;
  }
  void Append(const void* bytes, size_t n) {
    std::memcpy(Room(n), bytes, n);
    at_ += n;
  }

 private:
  [[gnu::noinline]] void Grow(size_t n) { out_.resize(std::max(out_.size() * 2, at_ + n + kValueRoom)); }

  std::vector<uint8_t>& out_;
  size_t at_;
};

// The varint of `v` at `p`, which has room for ten bytes; its length.
[[gnu::always_inline]] inline size_t PutVarint(uint8_t* p, uint64_t v) {
  return static_cast<size_t>(wire::PutVarintExact(p, v) - p);
}

// Tags, lengths of short texts and small numbers, most varints, take one byte: that case in line.
[[gnu::always_inline]] inline void WriteVarint(ByteWriter& out, uint64_t v) {
  out.Wrote(PutVarint(out.Room(10), v));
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

[[noreturn]] void ThrowTagError(const FieldShape& f, bool isNull);

// The checks every value passes before its tag is written; then the tag, whose bytes the field keeps.
[[gnu::always_inline]] inline void WriteTag(const FieldShape& f, bool isNull, ByteWriter& out) {
  if (isNull || f.TagLength == 0) [[unlikely]]
    ThrowTagError(f, isNull);
  std::memcpy(out.Room(sizeof f.TagBytes), &f.TagBytes, sizeof f.TagBytes);
  out.Wrote(f.TagLength);
}

// One value of any kind but a record, after its tag.
void WriteScalar(const FieldShape& f, const Scalar& v, ByteWriter& out);

// A record written in place behind a one-byte length by `write`, widened afterwards when it is longer.
template <typename Write>
void WriteNested(ByteWriter& out, Write&& write) {
  const size_t at = out.Size();
  out.Put(0);
  write();
  const size_t length = out.Size() - at - 1;
  if (length < 0x80) [[likely]] {
    *out.At(at) = static_cast<uint8_t>(length);
    return;
  }
  uint8_t head[10];
  const size_t n = PutVarint(head, length);
  out.Room(n - 1);  // may move the bytes: every pointer is taken after it
  std::memmove(out.At(at + n), out.At(at + 1), length);
  std::memcpy(out.At(at), head, n);
  out.Wrote(n - 1);
}

}  // namespace tmb::codec_write
