#pragma once

// Protocol Buffers wire format: a bounds-checked reader over a byte slice and a writer into a
// buffer sized beforehand. The generated message classes drive both.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/base/errors.h"

namespace tmb {

// Bytes that are not a valid encoding of the message being read.
class ProtocolError : public base::Error {
 public:
  using base::Error::Error;
};

namespace wire {

enum WireType : uint32_t {
  kVarint = 0,
  kFixed64 = 1,
  kLengthDelimited = 2,
  kStartGroup = 3,
  kEndGroup = 4,
  kFixed32 = 5,
};

constexpr uint32_t MakeTag(int field_number, WireType type) {
  return (static_cast<uint32_t>(field_number) << 3) | type;
}
constexpr int TagFieldNumber(uint32_t tag) {
  return static_cast<int>(tag >> 3);
}
constexpr WireType TagWireType(uint32_t tag) {
  return static_cast<WireType>(tag & 7);
}

// Seven bits a byte, without a loop: (highest set bit * 9 + 73) / 64 is the byte count for 1..64 bits.
constexpr int VarintSize64(uint64_t value) {
  return static_cast<int>(((63 - std::countl_zero(value | 1)) * 9 + 73) / 64);
}
constexpr int VarintSize32(uint32_t value) {
  return VarintSize64(value);
}
// A negative int32 is sign-extended to 64 bits and so takes ten bytes.
constexpr int Int32Size(int32_t value) {
  return value < 0 ? 10 : VarintSize32(static_cast<uint32_t>(value));
}
constexpr int Int64Size(int64_t value) {
  return VarintSize64(static_cast<uint64_t>(value));
}
constexpr int UInt32Size(uint32_t value) {
  return VarintSize32(value);
}
constexpr int UInt64Size(uint64_t value) {
  return VarintSize64(value);
}
constexpr int EnumSize(int32_t value) {
  return Int32Size(value);
}
constexpr uint32_t ZigZag32(int32_t v) {
  return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}
constexpr uint64_t ZigZag64(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
constexpr int SInt32Size(int32_t value) {
  return VarintSize32(ZigZag32(value));
}
constexpr int SInt64Size(int64_t value) {
  return VarintSize64(ZigZag64(value));
}
constexpr int LengthDelimitedSize(size_t length) {
  return VarintSize32(static_cast<uint32_t>(length)) + static_cast<int>(length);
}

// The generated writers' cursor helpers: the cursor lives in a register and each field checks its
// room once (CheckRoom), so the stores below need no checks of their own.
[[noreturn]] void ThrowWriteOverflow();
[[gnu::always_inline]] inline void CheckRoom(const uint8_t* p, const uint8_t* end, size_t need) {
  if (static_cast<size_t>(end - p) < need) ThrowWriteOverflow();
}
// A byte at a time: for the few places whose room is exactly the value's length.
[[gnu::always_inline]] inline uint8_t* PutVarintExact(uint8_t* p, uint64_t value) {
  while (value >= 0x80) {
    *p++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *p++ = static_cast<uint8_t>(value);
  return p;
}
// The low 56 bits of `value` seven to a byte, lowest first, every byte's top bit clear: the reader's
// gathering (AheadVarint) undone, quarters, then pairs, then bytes.
[[gnu::always_inline]] constexpr uint64_t SpreadSevens(uint64_t x) {
  x = (x & 0x000000000FFFFFFFull) | ((x & 0x00FFFFFFF0000000ull) << 4);
  x = (x & 0x00003FFF00003FFFull) | ((x & 0x0FFFC0000FFFC000ull) << 2);
  return (x & 0x007F007F007F007Full) | ((x & 0x3F803F803F803F80ull) << 1);
}
[[gnu::always_inline]] inline void Store8(uint8_t* p, uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(p, &word, 8);
}
[[gnu::always_inline]] inline void Store4(uint8_t* p, uint32_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  std::memcpy(p, &word, 4);
}
// A varint of two to ten bytes without a loop over them: all its bytes made in a register and stored at
// once, the cursor then moved by its length. The length is found by a test against each length's limit in
// turn rather than by counting the value's bits: a field's values mostly have one length, which the
// branches then foretell, so the next field's store need not wait for this one's count (nor for the load
// of this one's value). The store is wider than the value may be, so these want the room of the field's
// longest value, five bytes for PutVarint32 and ten for PutVarint64, which every generated writer checks
// before its field; what lies past the value's end is written over by what follows.
[[gnu::always_inline]] inline uint8_t* PutVarint32(uint8_t* p, uint32_t value) {
  if (value < 0x80) {
    *p = static_cast<uint8_t>(value);
    return p + 1;
  }
  const auto word = static_cast<uint32_t>(SpreadSevens(value & 0x0FFFFFFFu));
  if (value < (1u << 14)) {
    Store4(p, word | 0x80u);
    return p + 2;
  }
  if (value < (1u << 21)) {
    Store4(p, word | 0x8080u);
    return p + 3;
  }
  if (value < (1u << 28)) {
    Store4(p, word | 0x808080u);
    return p + 4;
  }
  Store4(p, word | 0x80808080u);
  p[4] = static_cast<uint8_t>(value >> 28);
  return p + 5;
}
[[gnu::always_inline]] inline uint8_t* PutVarint64(uint8_t* p, uint64_t value) {
  if (value < (1u << 28)) return PutVarint32(p, static_cast<uint32_t>(value));
  const uint64_t word = SpreadSevens(value);
  if (value < (1ull << 35)) {
    Store8(p, word | 0x80808080ull);
    return p + 5;
  }
  if (value < (1ull << 42)) {
    Store8(p, word | 0x8080808080ull);
    return p + 6;
  }
  if (value < (1ull << 49)) {
    Store8(p, word | 0x808080808080ull);
    return p + 7;
  }
  if (value < (1ull << 56)) {
    Store8(p, word | 0x80808080808080ull);
    return p + 8;
  }
  Store8(p, word | 0x8080808080808080ull);
  return PutVarintExact(p + 8, value >> 56);
}
// A negative int32 is sign-extended to ten bytes; the others take the 32-bit form.
[[gnu::always_inline]] inline uint8_t* PutInt32(uint8_t* p, int32_t value) {
  if (value < 0) return PutVarint64(p, static_cast<uint64_t>(static_cast<int64_t>(value)));
  return PutVarint32(p, static_cast<uint32_t>(value));
}
// The length ahead of `length` bytes: a wider store than the length takes lands on those bytes, so it
// needs no more room than the length and its bytes.
[[gnu::always_inline]] inline uint8_t* PutLength(uint8_t* p, uint64_t length) {
  if (length < 0x80) {
    *p = static_cast<uint8_t>(length);
    return p + 1;
  }
  if (length < (1u << 28)) return PutVarint32(p, static_cast<uint32_t>(length));
  return PutVarintExact(p, length);
}
// A varint field near the end of a buffer sized to the byte, where the wide stores above would run past
// it: checked exactly and written a byte at a time.
uint8_t* PutVarintFieldExact(uint8_t* p, uint8_t* end, uint32_t tag, uint64_t value);
[[gnu::always_inline]] inline uint8_t* PutRaw(uint8_t* p, const void* data, size_t n) {
  if (n != 0) std::memcpy(p, data, n);
  return p + n;
}
[[gnu::always_inline]] inline uint8_t* PutString(uint8_t* p, std::string_view value) {
  p = PutLength(p, value.size());
  return PutRaw(p, value.data(), value.size());
}

// For generated parsers reading a record of scalars ahead (WireReader::AheadFor): the varint at `q`, whose
// eight bytes may be read, when it takes at most eight bytes (four for a 32-bit field, whose values mostly
// do); false for a longer one, which is left to the checked walk. Its length is found by a test of each
// byte's stop bit in turn rather than by counting them: the values of one field mostly have one length,
// which the branches then foretell, so the next field's read need not wait for this one's count.
template <bool kWide>
[[gnu::always_inline]] inline bool AheadVarint(const uint8_t*& q, uint64_t& v) {
  if (*q < 0x80) {
    v = *q++;
    return true;
  }
  if constexpr (kWide) {
    uint64_t word;
    std::memcpy(&word, q, 8);
    uint64_t taken;
    if (!(word & 0x8000ull)) {
      taken = word & 0xFFFFull;
      q += 2;
    } else if (!(word & 0x800000ull)) {
      taken = word & 0xFFFFFFull;
      q += 3;
    } else if (!(word & 0x80000000ull)) {
      taken = word & 0xFFFFFFFFull;
      q += 4;
    } else if (!(word & 0x8000000000ull)) {
      taken = word & 0xFFFFFFFFFFull;
      q += 5;
    } else if (!(word & 0x800000000000ull)) {
      taken = word & 0xFFFFFFFFFFFFull;
      q += 6;
    } else if (!(word & 0x80000000000000ull)) {
      taken = word & 0xFFFFFFFFFFFFFFull;
      q += 7;
    } else if (!(word & 0x8000000000000000ull)) {
      taken = word;
      q += 8;
    } else {
      return false;
    }
    uint64_t x = taken & 0x7F7F7F7F7F7F7F7Full;
    x = (x & 0x007F007F007F007Full) | ((x & 0x7F007F007F007F00ull) >> 1);
    x = (x & 0x00003FFF00003FFFull) | ((x & 0x3FFF00003FFF0000ull) >> 2);
    v = (x & 0x000000000FFFFFFFull) | ((x & 0x0FFFFFFF00000000ull) >> 4);
  } else {
    uint32_t word;
    std::memcpy(&word, q, 4);
    uint32_t taken;
    if (!(word & 0x8000u)) {
      taken = word & 0xFFFFu;
      q += 2;
    } else if (!(word & 0x800000u)) {
      taken = word & 0xFFFFFFu;
      q += 3;
    } else if (!(word & 0x80000000u)) {
      taken = word;
      q += 4;
    } else {
      return false;
    }
    v = (taken & 0x7Fu) | ((taken >> 1) & 0x3F80u) | ((taken >> 2) & 0x1FC000u) | ((taken >> 3) & 0xFE00000u);
  }
  return true;
}

}  // namespace wire

class WireReader {
 public:
  // Nested records deeper than this fail the parse instead of exhausting the stack.
  static constexpr int kDefaultRecursionLimit = 64;

  WireReader(const uint8_t* data, size_t size) : pos_(data), limit_(data + size), end_(data + size) {}
  explicit WireReader(std::span<const uint8_t> data) : WireReader(data.data(), data.size()) {}
  explicit WireReader(std::string_view data)
      : WireReader(reinterpret_cast<const uint8_t*>(data.data()), data.size()) {}

  void SetRecursionLimit(int limit) { recursion_limit_ = limit; }
  int RecursionDepth() const { return depth_; }

  // The next field's tag, or 0 at the end of the input (or of the current nested record).
  // A tag whose field number is 0 is never returned: it fails the parse.
  [[gnu::always_inline]] uint32_t ReadTag() {
    const uint8_t* p = pos_;
    if (p == limit_) {
      last_tag_ = 0;
      return 0;
    }
    uint32_t tag = *p;
    if (tag < 0x80) {
      pos_ = p + 1;
    } else if (limit_ - p >= 2 && p[1] < 0x80) {
      // Field numbers 16 to 2047 take two bytes: most tags of a large message.
      tag = (tag & 0x7Fu) | (static_cast<uint32_t>(p[1]) << 7);
      pos_ = p + 2;
    } else {
      const uint64_t v = ReadVarint64Slow();
      if (v > 0xFFFFFFFFu) InvalidTag();
      tag = static_cast<uint32_t>(v);
    }
    if ((tag >> 3) == 0) ZeroTag();
    last_tag_ = tag;
    return tag;
  }
  // Takes the next tag when it is `kTag` in its shortest form, one or two bytes; else reads nothing. The
  // generated parsers try the tag the writer puts next with it before their general read.
  template <uint32_t kTag>
  [[gnu::always_inline]] bool TakeTag() {
    static_assert(kTag >= 8 && kTag < (1u << 14));
    const uint8_t* p = pos_;
    if constexpr (kTag < 0x80) {
      if (p == limit_ || *p != kTag) return false;
      pos_ = p + 1;
    } else {
      if (limit_ - p < 2 || p[0] != ((kTag & 0x7Fu) | 0x80u) || p[1] != (kTag >> 7)) return false;
      pos_ = p + 2;
    }
    return true;
  }
  // At the end of the input (or of the current nested record), as a ReadTag there would say; else reads
  // nothing. The generated parsers try it after the last field.
  [[gnu::always_inline]] bool TakeEnd() {
    if (pos_ != limit_) return false;
    last_tag_ = 0;
    return true;
  }
  // For generated parsers of records of scalars: the cursor, when `need` more bytes of the whole input may
  // be read from it, so that the record's fields are read ahead without a check per byte; else null. What
  // was read counts only once TakeAhead finds it within the current record.
  [[gnu::always_inline]] const uint8_t* AheadFor(size_t need) const {
    return static_cast<size_t>(end_ - pos_) >= need ? pos_ : nullptr;
  }
  // Takes the bytes read ahead up to `q` when they end within the current record; else takes nothing.
  [[gnu::always_inline]] bool TakeAhead(const uint8_t* q) {
    if (q > limit_) return false;
    pos_ = q;
    return true;
  }
  // The tag that stopped the last merge: 0 when it ran to the end, else an end-group tag.
  uint32_t LastTag() const { return last_tag_; }
  bool AtEnd() const { return pos_ == limit_; }
  size_t Remaining() const { return static_cast<size_t>(limit_ - pos_); }

  // Up to four bytes inline; longer values are read by a call, which keeps every field read small enough to
  // inline into the generated parsers.
  [[gnu::always_inline]] uint64_t ReadVarint64() {
    const uint8_t* p = pos_;
    if (p != limit_ && *p < 0x80) {
      pos_ = p + 1;
      return *p;
    }
    // Up to four bytes inline too (values below 2^28: counts, prices, item and table numbers), from one
    // load that may read ahead up to the end of the whole input, never past it. The length is found by a
    // test of each byte's stop bit in turn, which the branches foretell (a field's values mostly have one
    // length), so the next read need not wait for a count of the bytes.
    if (end_ - p >= 4) {
      uint32_t word;
      std::memcpy(&word, p, 4);
      uint32_t taken;
      size_t length;
      if (!(word & 0x8000u)) {
        taken = word & 0xFFFFu;
        length = 2;
      } else if (!(word & 0x800000u)) {
        taken = word & 0xFFFFFFu;
        length = 3;
      } else if (!(word & 0x80000000u)) {
        taken = word;
        length = 4;
      } else {
        return ReadVarint64Slow();
      }
      if (length <= static_cast<size_t>(limit_ - p)) {
        pos_ = p + length;
        return (taken & 0x7Fu) | ((taken >> 1) & 0x3F80u) | ((taken >> 2) & 0x1FC000u) |
               ((taken >> 3) & 0xFE00000u);
      }
    }
    return ReadVarint64Slow();
  }
  // A 64-bit field's value: such fields mostly hold record ids of five to eight bytes, which the general
  // read takes by a call. Up to eight bytes are read inline from one load that may read ahead up to the
  // end of the whole input, never past it.
  [[gnu::always_inline]] uint64_t ReadVarint64Wide() {
    const uint8_t* p = pos_;
    if (p != limit_ && *p < 0x80) {
      pos_ = p + 1;
      return *p;
    }
    if (end_ - p >= 8) {
      // Each byte's stop bit tested in turn, as above.
      uint64_t word;
      std::memcpy(&word, p, 8);
      uint64_t taken;
      size_t length;
      if (!(word & 0x8000ull)) {
        taken = word & 0xFFFFull;
        length = 2;
      } else if (!(word & 0x800000ull)) {
        taken = word & 0xFFFFFFull;
        length = 3;
      } else if (!(word & 0x80000000ull)) {
        taken = word & 0xFFFFFFFFull;
        length = 4;
      } else if (!(word & 0x8000000000ull)) {
        taken = word & 0xFFFFFFFFFFull;
        length = 5;
      } else if (!(word & 0x800000000000ull)) {
        taken = word & 0xFFFFFFFFFFFFull;
        length = 6;
      } else if (!(word & 0x80000000000000ull)) {
        taken = word & 0xFFFFFFFFFFFFFFull;
        length = 7;
      } else if (!(word & 0x8000000000000000ull)) {
        taken = word;
        length = 8;
      } else {
        return ReadVarint64Slow();
      }
      if (length <= static_cast<size_t>(limit_ - p)) {
        pos_ = p + length;
        uint64_t x = taken & 0x7F7F7F7F7F7F7F7Full;
        // The seven bits of each byte side by side: pairs, then fours, then the eight.
        x = (x & 0x007F007F007F007Full) | ((x & 0x7F007F007F007F00ull) >> 1);
        x = (x & 0x00003FFF00003FFFull) | ((x & 0x3FFF00003FFF0000ull) >> 2);
        return (x & 0x000000000FFFFFFFull) | ((x & 0x0FFFFFFF00000000ull) >> 4);
      }
    }
    return ReadVarint64();
  }
  // The typed reads below are forced inline too: left to the compiler, a large generated parser keeps
  // them out of line, which costs every field two calls where a long varint needs one.
  [[gnu::always_inline]] uint32_t ReadVarint32() { return static_cast<uint32_t>(ReadVarint64()); }

  [[gnu::always_inline]] int32_t ReadInt32() { return static_cast<int32_t>(ReadVarint64()); }
  [[gnu::always_inline]] int64_t ReadInt64() { return static_cast<int64_t>(ReadVarint64Wide()); }
  [[gnu::always_inline]] uint32_t ReadUInt32() { return static_cast<uint32_t>(ReadVarint64()); }
  [[gnu::always_inline]] uint64_t ReadUInt64() { return ReadVarint64Wide(); }
  [[gnu::always_inline]] int32_t ReadEnum() { return ReadInt32(); }
  [[gnu::always_inline]] bool ReadBool() { return ReadVarint64() != 0; }
  [[gnu::always_inline]] int32_t ReadSInt32() {
    uint32_t n = ReadVarint32();
    return static_cast<int32_t>((n >> 1) ^ (0u - (n & 1)));
  }
  [[gnu::always_inline]] int64_t ReadSInt64() {
    uint64_t n = ReadVarint64();
    return static_cast<int64_t>((n >> 1) ^ (0ull - (n & 1)));
  }
  [[gnu::always_inline]] uint32_t ReadFixed32() {
    Need(4);
    uint32_t v;
    std::memcpy(&v, pos_, 4);
    pos_ += 4;
    return v;
  }
  [[gnu::always_inline]] uint64_t ReadFixed64() {
    Need(8);
    uint64_t v;
    std::memcpy(&v, pos_, 8);
    pos_ += 8;
    return v;
  }
  [[gnu::always_inline]] int32_t ReadSFixed32() { return static_cast<int32_t>(ReadFixed32()); }
  [[gnu::always_inline]] int64_t ReadSFixed64() { return static_cast<int64_t>(ReadFixed64()); }
  [[gnu::always_inline]] float ReadFloat() {
    uint32_t bits = ReadFixed32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  [[gnu::always_inline]] double ReadDouble() {
    uint64_t bits = ReadFixed64();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  // A length prefix, checked against the bytes that remain.
  [[gnu::always_inline]] size_t ReadLength() {
    uint64_t length = ReadVarint64();
    if (length > 0x7FFFFFFFu) OversizedLength();
    if (length > Remaining()) Truncated();
    return static_cast<size_t>(length);
  }
  void ReadString(std::string& out) { out.assign(ReadView()); }
  // A length-delimited value as a view of the input, valid while the input is.
  std::string_view ReadView() {
    const size_t length = ReadLength();
    const char* at = reinterpret_cast<const char*>(pos_);
    pos_ += length;
    return {at, length};
  }
  std::string ReadString() {
    std::string s;
    ReadString(s);
    return s;
  }
  void ReadBytes(std::string& out) { ReadString(out); }

  // Reads one length-delimited record with `merge(reader)`, inside its own limit.
  template <class MergeFn>
  void ReadNested(MergeFn&& merge) {
    size_t length = ReadLength();
    if (++depth_ > recursion_limit_) {
      throw ProtocolError("Protocol message had too many levels of nesting.");
    }
    const uint8_t* outer = limit_;
    limit_ = pos_ + length;
    merge(*this);
    if (last_tag_ != 0) throw ProtocolError("Protocol message end-group tag did not match expected tag.");
    pos_ = limit_;
    limit_ = outer;
    --depth_;
  }

  // A packed run of scalars: `read_one(reader)` until the run's bytes are used up.
  template <class ReadOne>
  void ReadPacked(ReadOne&& read_one) {
    size_t length = ReadLength();
    const uint8_t* outer = limit_;
    limit_ = pos_ + length;
    while (pos_ != limit_) read_one(*this);
    limit_ = outer;
  }

  // Skips the value of a field whose tag was just read. Fails on wire types 6 and 7.
  void SkipField(uint32_t tag);

 private:
  [[gnu::always_inline]] void Need(size_t n) {
    if (static_cast<size_t>(limit_ - pos_) < n) Truncated();
  }
  [[noreturn]] static void Truncated();
  [[noreturn]] static void MalformedVarint();
  [[noreturn]] static void InvalidTag();
  [[noreturn]] static void ZeroTag();
  [[noreturn]] static void OversizedLength();
  uint64_t ReadVarint64Slow();
  void SkipGroup(int field_number);

  const uint8_t* pos_;
  const uint8_t* limit_;  // of the current nested record or packed run
  const uint8_t* end_;    // of the whole input: bytes up to here may be read ahead, never taken
  uint32_t last_tag_ = 0;
  int depth_ = 0;
  int recursion_limit_ = kDefaultRecursionLimit;
};

// Writes into a buffer whose size was computed beforehand; running past it is a bug and throws.
class WireWriter {
 public:
  WireWriter(uint8_t* buffer, size_t size) : pos_(buffer), begin_(buffer), end_(buffer + size) {}
  explicit WireWriter(std::span<uint8_t> buffer) : WireWriter(buffer.data(), buffer.size()) {}

  size_t Position() const { return static_cast<size_t>(pos_ - begin_); }
  size_t SpaceLeft() const { return static_cast<size_t>(end_ - pos_); }
  // For generated writers, which move a cursor of their own between these bounds.
  uint8_t* Cursor() const { return pos_; }
  uint8_t* End() const { return end_; }
  void SetCursor(uint8_t* p) { pos_ = p; }

  void WriteVarint64(uint64_t value) {
    // A local cursor: stores through a byte pointer could alias pos_, which would otherwise be written
    // back to memory for every byte.
    uint8_t* p = pos_;
    if (static_cast<size_t>(end_ - p) < 10 && static_cast<size_t>(end_ - p) < VarintBytes(value)) {
      Overflow();
    }
    while (value >= 0x80) {
      *p++ = static_cast<uint8_t>(value | 0x80);
      value >>= 7;
    }
    *p++ = static_cast<uint8_t>(value);
    pos_ = p;
  }
  void WriteVarint32(uint32_t value) { WriteVarint64(value); }
  void WriteTag(uint32_t tag) {
    uint8_t* p = pos_;
    if (tag < 0x80 && p != end_) {
      *p = static_cast<uint8_t>(tag);
      pos_ = p + 1;
    } else {
      WriteVarint64(tag);
    }
  }
  void WriteInt32(int32_t v) { WriteVarint64(static_cast<uint64_t>(static_cast<int64_t>(v))); }
  void WriteInt64(int64_t v) { WriteVarint64(static_cast<uint64_t>(v)); }
  void WriteUInt32(uint32_t v) { WriteVarint64(v); }
  void WriteUInt64(uint64_t v) { WriteVarint64(v); }
  void WriteEnum(int32_t v) { WriteInt32(v); }
  void WriteBool(bool v) { WriteVarint64(v ? 1 : 0); }
  void WriteSInt32(int32_t v) { WriteVarint64(wire::ZigZag32(v)); }
  void WriteSInt64(int64_t v) { WriteVarint64(wire::ZigZag64(v)); }
  void WriteFixed32(uint32_t v) { WriteRaw(&v, 4); }
  void WriteFixed64(uint64_t v) { WriteRaw(&v, 8); }
  void WriteSFixed32(int32_t v) { WriteFixed32(static_cast<uint32_t>(v)); }
  void WriteSFixed64(int64_t v) { WriteFixed64(static_cast<uint64_t>(v)); }
  void WriteFloat(float v) { WriteRaw(&v, 4); }
  void WriteDouble(double v) { WriteRaw(&v, 8); }
  void WriteString(std::string_view v) {
    WriteVarint32(static_cast<uint32_t>(v.size()));
    WriteRaw(v.data(), v.size());
  }
  void WriteBytes(std::string_view v) { WriteString(v); }
  void WriteRaw(const void* data, size_t n) {
    uint8_t* p = pos_;
    if (static_cast<size_t>(end_ - p) < n) Overflow();
    if (n != 0) std::memcpy(p, data, n);
    pos_ = p + n;
  }

 private:
  [[noreturn]] static void Overflow();
  static size_t VarintBytes(uint64_t value) { return static_cast<size_t>(wire::VarintSize64(value)); }

  uint8_t* pos_;
  uint8_t* begin_;
  uint8_t* end_;
};

}  // namespace tmb
