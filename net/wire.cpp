#include "net/wire.h"

namespace tmb {

void WireReader::Truncated() {
  throw ProtocolError(
      "While parsing a protocol message, the input ended unexpectedly in the middle of a field.");
}

uint64_t WireReader::ReadVarint64Slow() {
  // A local cursor kept in a register; pos_ is stored once, also before any throw.
  const uint8_t* p = pos_;
  uint64_t result = 0;
  if (end_ - p >= 10) {
    // Room for the longest varint in the whole input: no end check per byte. The bytes may run past the
    // current record's limit, which is checked once at the end: a value that does is cut short. Unrolled,
    // so that each byte's shift is a constant and no counter is kept.
#pragma GCC unroll 10
    for (int i = 0; i < 10; ++i) {
      const uint64_t b = p[i];
      result |= (b & 0x7F) << (7 * i);
      if (b < 0x80) {
        p += i + 1;
        if (p > limit_) {
          pos_ = limit_;
          Truncated();
        }
        pos_ = p;
        return result;
      }
    }
    p += 10;
    if (p > limit_) {
      pos_ = limit_;
      Truncated();
    }
    pos_ = p;
    MalformedVarint();
  }
  for (int shift = 0; shift < 70; shift += 7) {
    if (p == limit_) {
      pos_ = p;
      Truncated();
    }
    uint8_t b = *p++;
    result |= static_cast<uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) {
      pos_ = p;
      return result;
    }
  }
  pos_ = p;
  MalformedVarint();
}

void WireReader::MalformedVarint() {
  throw ProtocolError("Protocol message contained a malformed varint.");
}

void WireReader::InvalidTag() {
  throw ProtocolError("Protocol message contained an invalid tag.");
}

void WireReader::OversizedLength() {
  throw ProtocolError("Protocol message contained a negative or oversized length.");
}

void WireReader::ZeroTag() {
  throw ProtocolError("Protocol message contained an invalid tag (zero).");
}

void WireReader::SkipField(uint32_t tag) {
  switch (wire::TagWireType(tag)) {
    case wire::kVarint:
      ReadVarint64();
      return;
    case wire::kFixed64:
      Need(8);
      pos_ += 8;
      return;
    case wire::kLengthDelimited: {
      size_t length = ReadLength();
      pos_ += length;
      return;
    }
    case wire::kStartGroup:
      SkipGroup(wire::TagFieldNumber(tag));
      return;
    case wire::kEndGroup:
      // Only the merge loop may see an end-group tag; meeting one while skipping is a mismatch.
      throw ProtocolError("Protocol message end-group tag did not match expected tag.");
    case wire::kFixed32:
      Need(4);
      pos_ += 4;
      return;
    default:
      throw ProtocolError("Protocol message contained a tag with an invalid wire type.");
  }
}

void WireReader::SkipGroup(int field_number) {
  if (++depth_ > recursion_limit_) throw ProtocolError("Protocol message had too many levels of nesting.");
  for (;;) {
    uint32_t tag = ReadTag();
    if (tag == 0) Truncated();
    if (wire::TagWireType(tag) == wire::kEndGroup) {
      if (wire::TagFieldNumber(tag) != field_number) {
        throw ProtocolError("Protocol message end-group tag did not match expected tag.");
      }
      break;
    }
    SkipField(tag);
  }
  last_tag_ = 0;
  --depth_;
}

void WireWriter::Overflow() {
  wire::ThrowWriteOverflow();
}

uint8_t* wire::PutVarintFieldExact(uint8_t* p, uint8_t* end, uint32_t tag, uint64_t value) {
  CheckRoom(p, end, static_cast<size_t>(VarintSize32(tag) + VarintSize64(value)));
  return PutVarintExact(PutVarintExact(p, tag), value);
}

void wire::ThrowWriteOverflow() {
  throw std::logic_error("WireWriter: message larger than its computed size");
}

}  // namespace tmb
