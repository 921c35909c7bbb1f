/*
 * Converts messages between the protobuf wire format and JSON, led by a schema read at run time.
 * The constructor builds the message shapes and links them; encoding and decoding are const and
 * read those tables. Decoding has two ways that must agree: DecodeText writes JSON text straight
 * from the bytes with WriteShapeText and WriteValueText, and falls back to the tree built by
 * DecodeShape and ReadValue. A change to one value reader therefore belongs in the other too.
 * Encode walks a JSON payload the opposite way, through EncodeShape and WriteField down to
 * WriteScalar.
 */
#include "net/https/codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/base/base64.h"
#include "net/https/codec_write.h"

namespace tmb {

using namespace codec_write;

namespace {

[[noreturn]] void Invalid(const std::string& text) {
  throw InvalidDataError(text);
}

// Seven bits a byte, lowest group first: AC 02 gives 0x2C | 2 << 7 = 300. Ten bytes could hold 70
// bits, so the tenth may add just bit 63 and a larger value there is refused. `p` moves past the
// bytes read, also when this throws.
uint64_t ReadVarint(const uint8_t*& p, const uint8_t* end) {
  uint64_t v = 0;
  for (int i = 0; i < 10; ++i) {
    if (p >= end) Invalid("Unexpected end of protobuf data");
    uint8_t b = *p++;
    if (i == 9 && b > 1) Invalid("Invalid protobuf varint");
    v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
    if (b < 0x80) return v;
  }
  Invalid("Invalid protobuf varint");
}

// Takes the sign back out of the lowest bit: 5 has n >> 1 = 2 and an odd lowest bit, so 2 ^ all
// ones = -3.
int64_t ZigZagDecode(uint64_t n) {
  return static_cast<int64_t>((n >> 1) ^ (0 - (n & 1)));
}
// Small magnitudes of either sign become small numbers: -3 gives (-6) ^ (-1) = 5, and 3 gives 6.
// The left shift is done unsigned, where high bits simply drop off.
uint64_t ZigZagEncode(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}

// Copies with memcpy because `p` may be unaligned. The check compares the bytes left instead of
// forming p + sizeof(T), which could point past the buffer.
template <typename T>
T ReadFixed(const uint8_t*& p, const uint8_t* end) {
  if (end - p < static_cast<ptrdiff_t>(sizeof(T))) Invalid("Unexpected end of protobuf data");
  T v;
  std::memcpy(&v, p, sizeof(T));  // little-endian host
  p += sizeof(T);
  return v;
}

// Returns the payload's own range and leaves `p` behind it, so a nested reader bounded by that
// range cannot run into the next field. A length of zero gives an empty range. Both checks come
// before the pointer moves.
std::pair<const uint8_t*, const uint8_t*> ReadLengthDelimited(const uint8_t*& p, const uint8_t* end) {
  uint64_t len = ReadVarint(p, end);
  if (len > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    throw std::overflow_error("Protobuf length overflows a 32-bit integer");
  if (static_cast<uint64_t>(end - p) < len) Invalid("Truncated protobuf message");
  const uint8_t* start = p;
  p += len;
  return {start, p};
}

// Steps over a field the schema does not know, with the same bounds checks as a known one. The
// group wire types 3 and 4 end in the default and throw, so they are not skipped.
void SkipValue(int wire, const uint8_t*& p, const uint8_t* end) {
  switch (wire) {
    case 0:
      ReadVarint(p, end);
      return;
    case 1:
      ReadFixed<uint64_t>(p, end);
      return;
    case 2:
      ReadLengthDelimited(p, end);
      return;
    case 5:
      ReadFixed<uint32_t>(p, end);
      return;
    default:
      Invalid("Unsupported wire type " + std::to_string(wire));
  }
}

template <typename T>
void WriteFixed(ByteWriter& out, T v) {
  std::memcpy(out.Room(sizeof(T)), &v, sizeof(T));  // little-endian host
  out.Wrote(sizeof(T));
}

// An array or object sets nothing here and leaves `x` as Scalar starts out.
Scalar ScalarOf(const Json& v) {
  Scalar x;
  switch (v.type()) {
    case Json::value_t::null:
      x.kind = Scalar::kNull;
      break;
    case Json::value_t::boolean:
      x.kind = Scalar::kBool;
      x.b = v.get<bool>();
      break;
    case Json::value_t::number_integer:
      x.kind = Scalar::kInt;
      x.i = v.get<int64_t>();
      break;
    case Json::value_t::number_unsigned:
      x.kind = Scalar::kUInt;
      x.u = v.get<uint64_t>();
      break;
    case Json::value_t::number_float:
      x.kind = Scalar::kDouble;
      x.d = v.get<double>();
      break;
    case Json::value_t::string:
      x.kind = Scalar::kString;
      x.s = v.get_ref<const std::string&>();
      break;
    default:
      break;
  }
  return x;
}

// A JSON number or numeric string, as the invariant culture reads it.
double NumberOf(const Scalar& v, const std::string& field) {
  switch (v.kind) {
    case Scalar::kInt:
      return static_cast<double>(v.i);
    case Scalar::kUInt:
      return static_cast<double>(v.u);
    case Scalar::kDouble:
      return v.d;
    case Scalar::kString: {
      double d = 0;
      const char* b = v.s.data();
      const char* e = b + v.s.size();
      // from_chars reads a minus sign but no plus, so a plus is stepped over first.
      if (b != e && *b == '+') ++b;
      auto [ptr, ec] = std::from_chars(b, e, d);
      if (ec == std::errc::result_out_of_range)
        throw std::overflow_error("Value was either too large or too small for " + field);
      // from_chars stops at the first character it cannot use; testing ptr refuses text such as
      // 12x instead of reading it as 12.
      if (ec != std::errc() || ptr != e || b == e)
        throw NumberFormatError("Input string was not in a correct format: " + field);
      return d;
    }
    default:
      Invalid("Expected a JSON number for " + field);
  }
}

// JSON integers are compared as they are. Doubles and numeric strings are rounded first, in the
// default rounding mode 2.5 to 2 and 3.5 to 4, and then checked against the range.
int64_t IntegerOf(const Scalar& v, const std::string& field, int64_t lo, int64_t hi) {
  if (v.kind == Scalar::kInt) {
    if (v.i < lo || v.i > hi)
      throw std::overflow_error("Value was either too large or too small for " + field);
    return v.i;
  }
  if (v.kind == Scalar::kUInt) {
    // No lower check: an unsigned value is at least 0, and the callers pass a `lo` of 0 or less.
    if (v.u > static_cast<uint64_t>(hi))
      throw std::overflow_error("Value was either too large or too small for " + field);
    return static_cast<int64_t>(v.u);
  }
  double d = std::nearbyint(NumberOf(v, field));  // halves to even
  // Written as a negated range test so that NaN, which fails both comparisons, is refused as well.
  // The bounds in use fit 32 bits and are exact as doubles.
  if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)))
    throw std::overflow_error("Value was either too large or too small for " + field);
  return static_cast<int64_t>(d);
}

// The decimal digits of `s` in one pass: false when a character is not a digit (whatever came before);
// `overflow` when the number passes 64 bits.
bool DecimalDigits(std::string_view s, uint64_t& value, bool& overflow) {
  value = 0;
  overflow = false;
  for (char c : s) {
    const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
    if (d > 9) return false;
    // Once overflow is set the short circuit leaves `value` alone, but the loop goes on, so that a
    // later non-digit is still reported as a bad format and not as an overflow.
    overflow = overflow || __builtin_mul_overflow(value, uint64_t{10}, &value) ||
               __builtin_add_overflow(value, uint64_t{d}, &value);
  }
  return !s.empty();
}

// Matches the decoders, which give 64-bit values as strings; a plain JSON number is refused.
int64_t Signed64(const Scalar& v) {
  if (v.kind != Scalar::kString) Invalid("Expected a string-encoded signed 64-bit value");
  std::string_view s = v.s;
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  uint64_t mag = 0;
  bool overflow = false;
  if (!DecimalDigits(s, mag, overflow)) Invalid("Expected a string-encoded signed 64-bit value");
  // The negative side reaches one further: 9223372036854775808 passes with a minus and overflows
  // without one.
  const uint64_t most = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (neg ? 1 : 0);
  if (overflow || mag > most)
    throw std::overflow_error("Value was either too large or too small for an Int64.");
  // Negated while unsigned, because the magnitude 2^63 has no positive int64_t: 0 - 2^63 wraps to
  // 2^63, which converts to the minimum.
  return neg ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
}

uint64_t Unsigned64(const Scalar& v) {
  if (v.kind != Scalar::kString) Invalid("Expected a string-encoded unsigned 64-bit value");
  uint64_t x = 0;
  bool overflow = false;
  if (!DecimalDigits(v.s, x, overflow)) Invalid("Expected a string-encoded unsigned 64-bit value");
  if (overflow) throw std::overflow_error("Value was either too large or too small for a UInt64.");
  return x;
}

}  // namespace

namespace codec_write {

// Null is reported first, whatever the field's kind.
void ThrowTagError(const FieldShape& f, bool isNull) {
  if (isNull) throw InvalidDataError("Null protobuf field " + f.Name);
  throw InvalidDataError("Unsupported protobuf kind " + std::to_string(f.Kind));
}

// Writes the value alone; WriteField has put the tag out before. The 64-bit integer kinds want
// strings, while the 32-bit ones accept numbers or numeric strings.
void WriteScalar(const FieldShape& f, const Scalar& v, ByteWriter& out) {
  constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min(),
                    kI32Max = std::numeric_limits<int32_t>::max();
  constexpr int64_t kU32Max = std::numeric_limits<uint32_t>::max();
  switch (f.Kind) {
    case 1:
      WriteFixed<double>(out, NumberOf(v, f.Name));
      return;
    case 2: {
      double d = NumberOf(v, f.Name);
      // Infinity and NaN pass through as such. A finite double beyond the float range has no
      // defined result in the cast below, so it throws.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        throw std::overflow_error("Value was either too large or too small for " + f.Name);
      WriteFixed<float>(out, static_cast<float>(d));
      return;
    }
    case 3:
      WriteVarint(out, static_cast<uint64_t>(Signed64(v)));
      return;
    case 4:
      WriteVarint(out, Unsigned64(v));
      return;
    case 5:
    case 14:
      // The value is widened with its sign, so -1 goes out as ten varint bytes, as protobuf has
      // it; the decoders take the low 32 bits back.
      WriteVarint(out, static_cast<uint64_t>(IntegerOf(v, f.Name, kI32Min, kI32Max)));
      return;
    case 6:
      WriteFixed<uint64_t>(out, Unsigned64(v));
      return;
    case 7:
      WriteFixed<uint32_t>(out, static_cast<uint32_t>(IntegerOf(v, f.Name, 0, kU32Max)));
      return;
    case 8:
      if (v.kind != Scalar::kBool) Invalid("Expected a JSON boolean");
      WriteVarint(out, v.b ? 1 : 0);
      return;
    case 9: {
      if (v.kind != Scalar::kString) Invalid("Expected a JSON string for " + f.Name);
      // The scan is skipped when utf8Known is set, so whoever sets it answers for the text.
      if (!v.utf8Known && !IsValidUtf8(v.s)) Invalid("Invalid UTF-8 in string field " + f.Name);
      WriteVarint(out, v.s.size());
      out.Append(v.s.data(), v.s.size());
      return;
    }
    case 12: {
      if (v.kind != Scalar::kString) Invalid("Expected Base64 text for " + f.Name);
      auto bytes = Base64Decode(std::string(v.s));
      WriteVarint(out, bytes.size());
      out.Append(bytes.data(), bytes.size());
      return;
    }
    case 13:
      WriteVarint(out, static_cast<uint64_t>(IntegerOf(v, f.Name, 0, kU32Max)));
      return;
    case 15:
      WriteFixed<int32_t>(out, static_cast<int32_t>(IntegerOf(v, f.Name, kI32Min, kI32Max)));
      return;
    case 16:
      WriteFixed<int64_t>(out, Signed64(v));
      return;
    case 17:
      WriteVarint(out, ZigZagEncode(IntegerOf(v, f.Name, kI32Min, kI32Max)));
      return;
    case 18:
      WriteVarint(out, ZigZagEncode(Signed64(v)));
      return;
  }
}

}  // namespace codec_write

namespace {

int32_t SchemaInt(const Json& v, const char* what) {
  if (v.is_number_integer()) {
    int64_t x = v.get<int64_t>();
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
      throw std::overflow_error(std::string("Schema value out of range: ") + what);
    return static_cast<int32_t>(x);
  }
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    int32_t x = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
    // The text must be used up whole: 5 is accepted, 5a and an empty string are refused.
    if (ec != std::errc() || ptr != s.data() + s.size() || s.empty())
      throw NumberFormatError(std::string("Schema value is not an integer: ") + what);
    return x;
  }
  Invalid(std::string("Schema value is not an integer: ") + what);
}

const Json& Member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) throw MissingKeyError(std::string("The given key '") + key + "' was not present");
  return *it;
}

}  // namespace

const Json& ZuroveRpcCodec::Object(const Json& value) {
  if (!value.is_object()) Invalid("Expected JSON object");
  return value;
}

const Json& ZuroveRpcCodec::Array(const Json& value) {
  if (!value.is_array()) Invalid("Expected JSON array");
  return value;
}

// Kinds 17 and 18 lie past the table and are varints, which is the 0 returned for them. Kind 10
// and unknown kinds get 0 too, so the answer alone does not prove that a kind is supported.
int ZuroveRpcCodec::WireType(int kind) {
  static constexpr int kWire[] = {0, 1, 5, 0, 0, 0, 1, 5, 0, 2, 0, 2, 2, 0, 0, 5, 1};
  return kind >= 1 && kind <= 16 ? kWire[kind] : 0;
}

// Works in two passes: the first stores the shapes, the second links them, since a field may name
// a type that comes later or its own type. Within a type, a second field with the same number or
// name throws, so lookups by either are unambiguous.
ZuroveRpcCodec::ZuroveRpcCodec(const Json& schema) {
  for (const auto& [name, value] : Object(schema).items()) {
    Object(value);
    auto shape = std::make_unique<MessageShape>();
    shape->Name = name;
    if (auto tag = value.find("wire_tag"); tag != value.end()) {
      shape->Tag = SchemaInt(*tag, "wire_tag");
      // byTag_ holds a bare pointer. It stays good when the shape goes into byName_ below, because
      // the unique_ptr moves and the object does not.
      if (!byTag_.emplace(shape->Tag, shape.get()).second)
        throw ArgumentError("Duplicate wire tag " + std::to_string(shape->Tag) + " in the message schema");
    }
    for (const auto& f : Array(Member(value, "fields"))) {
      Object(f);
      FieldShape field;
      const Json& n = Member(f, "name");
      const Json& t = Member(f, "type");
      if (!n.is_string() || !(t.is_string() || t.is_null()))
        Invalid("Schema field name and type must be strings");
      field.Name = n.get<std::string>();
      field.Type = t.is_null() ? "" : t.get<std::string>();
      field.Kind = SchemaInt(Member(f, "protobuf_type"), "protobuf_type");
      field.Number = SchemaInt(Member(f, "number"), "number");
      const Json& label = Member(f, "label");
      field.Repeated = label.is_string() && label.get_ref<const std::string&>() == "repeated";
      // The field's place in the schema, counted from 0. It serves later as the slot in InOrder
      // and as the bit by which WriteShapeText notices a field it has already written.
      field.Index = static_cast<int32_t>(shape->ByNumber.size());
      // Quoted and escaped once here, so that WriteShapeText can append the key and its colon as
      // they are.
      field.JsonKey = Json(field.Name).dump() + ":";
      // The closing quote is part of the head, so that id cannot pass for the start of idx. The
      // mask has 0xFF over the bytes used; a name that does not fit KeyHead is covered in part, so
      // a match there does not prove the full name.
      const std::string quoted = field.Name + '"';
      const size_t head = std::min<size_t>(quoted.size(), sizeof field.KeyHead);
      unsigned char mask[sizeof field.KeyHeadMask] = {};
      std::memset(mask, 0xFF, head);
      std::memcpy(&field.KeyHead, quoted.data(), head);
      std::memcpy(&field.KeyHeadMask, mask, sizeof mask);
      if (field.Kind >= 1 && field.Kind <= 18 && field.Kind != 10) {
        uint8_t tag[10];
        // The tag is worked out once: number 1 with kind 9 gives 1 << 3 | 2 = 0x0A, and number 16
        // with kind 5 gives 128, the bytes 80 01. A 32-bit number shifted by three needs 35 bits,
        // hence five bytes at most.
        field.TagLength = static_cast<uint8_t>(
            PutVarint(tag, (static_cast<uint64_t>(static_cast<uint32_t>(field.Number)) << 3) |
                               static_cast<uint64_t>(WireType(field.Kind))));
        std::memcpy(&field.TagBytes, tag, field.TagLength);
      }
      auto [it, fresh] = shape->ByNumber.emplace(field.Number, field);
      if (!fresh) throw ArgumentError("Duplicate field number in " + name);
      // Points at the copy stored in ByNumber, because the local `field` ends with this round of
      // the loop.
      if (!shape->ByName.emplace(field.Name, &it->second).second)
        throw ArgumentError("Duplicate field name in " + name);
    }
    auto* raw = shape.get();
    auto [it, fresh] = byName_.emplace(name, std::move(shape));
    if (!fresh) {
      byTag_.erase(raw->Tag);
      throw ArgumentError("Duplicate type " + name);
    }
  }
  constexpr int32_t kSmallNumbers = 256;
  for (auto& [name, shape] : byName_) {
    shape->InOrder.resize(shape->ByNumber.size());
    for (auto& [number, field] : shape->ByNumber) {
      shape->InOrder[static_cast<size_t>(field.Index)] = &field;
      // A type the schema lacks leaves Nested null and is no error yet: NestedShape throws when a
      // value of such a record field is met.
      if (auto nested = byName_.find(field.Type); nested != byName_.end())
        field.Nested = nested->second.get();
      // A direct table for low numbers. Numbers 1 and 5 give a size of 6 with null at 0, 2, 3 and
      // 4, so a reader that finds null below the size knows the field is unknown without asking
      // ByNumber.
      if (number > 0 && number < kSmallNumbers) {
        if (shape->BySmallNumber.size() <= static_cast<size_t>(number))
          shape->BySmallNumber.resize(number + 1);
        shape->BySmallNumber[number] = &field;
      }
    }
  }
}

std::shared_ptr<const ZuroveRpcCodec> ZuroveRpcCodec::FromText(const std::string& schemaText) {
  return std::make_shared<const ZuroveRpcCodec>(Json::parse(schemaText));
}

const std::string& ZuroveRpcCodec::MessageName(int32_t tag) const {
  auto it = byTag_.find(tag);
  if (it == byTag_.end()) Invalid("Unknown message tag " + std::to_string(tag));
  return it->second->Name;
}

// A type whose tag is 0 is refused like an unknown one: it can be nested in a message but not
// encoded as one by itself.
int32_t ZuroveRpcCodec::MessageTag(const std::string& type) const {
  auto it = byName_.find(type);
  if (it == byName_.end() || it->second->Tag == 0) Invalid("Unknown message type " + type);
  return it->second->Tag;
}

const MessageShape* ZuroveRpcCodec::Shape(const std::string& type) const {
  auto it = byName_.find(type);
  return it == byName_.end() ? nullptr : it->second.get();
}

const MessageShape& ZuroveRpcCodec::NestedShape(const FieldShape& f) const {
  auto it = byName_.find(f.Type);
  if (it == byName_.end()) throw MissingKeyError("The given key '" + f.Type + "' was not present");
  return *it->second;
}

// An empty buffer decodes to an empty object. An unknown tag throws in MessageName, before the
// shape is looked up.
Json ZuroveRpcCodec::Decode(int32_t tag, std::span<const uint8_t> bytes) const {
  const MessageShape& shape = *byName_.at(MessageName(tag));
  const uint8_t* p = bytes.data();
  return DecodeShape(shape, p, p + bytes.size(), 0);
}

namespace codec_text {

// The number as the JSON library writes it, so that both ways give the same text.
void AppendDouble(std::string& out, double d) {
  // JSON has no infinity or NaN, and the library's dump writes null for them as well.
  if (!std::isfinite(d)) {
    out.append("null", 4);
    return;
  }
  char buf[64];
  char* e = nlohmann::detail::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, static_cast<size_t>(e - buf));
}

template <typename T>
void AppendInteger(std::string& out, T v) {
  // The longest 64-bit values take 20 characters, 18446744073709551615 and -9223372036854775808
  // alike, so to_chars has room and ec needs no test.
  char buf[24];
  auto [e, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<size_t>(e - buf));
}

// A reader that holds numbers as doubles is exact up to 2^53, which quoting avoids; Signed64 and
// Unsigned64 expect the same form back.
template <typename T>
void AppendQuotedInteger(std::string& out, T v) {
  out.push_back('"');
  AppendInteger(out, v);
  out.push_back('"');
}

// Escapes as the JSON library does without ensure_ascii; `s` is valid UTF-8.
void AppendString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  // Start of the stretch not yet copied. Plain characters wait and are appended together at the
  // next escape: in a"b the quote at index 1 copies a and sets run to 2, and the end copies b.
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    out.push_back('\\');
    switch (c) {
      case '\b':
        out.push_back('b');
        break;
      case '\t':
        out.push_back('t');
        break;
      case '\n':
        out.push_back('n');
        break;
      case '\f':
        out.push_back('f');
        break;
      case '\r':
        out.push_back('r');
        break;
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      default: {
        const char u[] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(u, sizeof u);
      }
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

}  // namespace codec_text

std::string ZuroveRpcCodec::DecodeText(int32_t tag, std::span<const uint8_t> bytes) const {
  const MessageShape& shape = *byName_.at(MessageName(tag));
  // Messages whose fields come once each (a repeated one in one run), as every writer sends them, are
  // written out as they are read. Anything else, errors included, takes the tree's way, which gives
  // its own text and errors.
  try {
    std::string out;
    out.reserve(bytes.size() * 2 + 16);
    const uint8_t* p = bytes.data();
    if (WriteShapeText(shape, p, p + bytes.size(), 0, out)) return out;
  } catch (const std::exception&) {
  }
  // Starts again from the first byte; the half-written text went with the try block.
  return Decode(tag, bytes).dump();
}

// Returns false when the fields do not come in an order that can be written in one go. `out` then
// holds a broken piece that the caller must throw away.
bool ZuroveRpcCodec::WriteShapeText(const MessageShape& shape, const uint8_t*& p, const uint8_t* end,
                                    int depth, std::string& out) const {
  // Nested messages come back here through WriteValueText with depth + 1, so levels 0 to 24 are
  // allowed. DecodeShape and EncodeShape stop at the same depth.
  if (depth > 24) Invalid("Protobuf nesting is too deep");
  constexpr size_t kTracked = 256;
  // `seen` has one bit for each field index, in four words of 64; a larger shape takes the tree's
  // way.
  if (shape.ByNumber.size() > kTracked) return false;
  uint64_t seen[kTracked / 64] = {};
  const FieldShape* open = nullptr;  // the repeated field whose array is being written
  bool first = true;
  bool regular = true;
  // Starts one value of `f`; false when the tree would merge it into an earlier key.
  auto begin = [&](const FieldShape& f) {
    // One more element of the array being written needs a comma and no key.
    if (open == &f) {
      out.push_back(',');
      return true;
    }
    if (open) out.push_back(']');
    open = nullptr;
    // Index 70 is bit 6 of word 1. A bit already set means the key is in the text: a singular
    // field sent twice, or an array closed by another field and then resumed.
    uint64_t bit = uint64_t{1} << (f.Index & 63);
    uint64_t& word = seen[f.Index >> 6];
    if (word & bit) return false;
    word |= bit;
    if (!first) out.push_back(',');
    first = false;
    out.append(f.JsonKey);
    if (f.Repeated) {
      out.push_back('[');
      open = &f;
    }
    return true;
  };
  out.push_back('{');
  while (p < end) {
    uint64_t key = ReadVarint(p, end);
    uint64_t number = key >> 3;
    if (number > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      throw std::overflow_error("Protobuf field number overflows a 32-bit integer");
    if (number == 0) Invalid("Invalid protobuf field number");
    int wire = static_cast<int>(key & 7);
    const FieldShape* fp = nullptr;
    if (number < shape.BySmallNumber.size()) {
      fp = shape.BySmallNumber[number];
    } else if (auto it = shape.ByNumber.find(static_cast<int32_t>(number)); it != shape.ByNumber.end()) {
      fp = &it->second;
    }
    if (!fp) {
      // Leaves `open` as it is, so an unknown field between two elements does not break the array.
      SkipValue(wire, p, end);
      continue;
    }
    const FieldShape& f = *fp;
    // A packed run: one length, then bare values without tags. Strings, bytes and records have
    // wire type 2 of their own and go the way below. An empty run writes no key, just as the tree
    // erases an empty list.
    if (wire == 2 && f.Repeated && WireType(f.Kind) != 2) {
      auto [b, e] = ReadLengthDelimited(p, end);
      while (b < e) {
        if (!begin(f)) return false;
        WriteValueText(f, b, e, depth, out, regular);
        if (!regular) return false;
      }
      continue;
    }
    if (wire != WireType(f.Kind)) Invalid("Unexpected protobuf type for " + f.Name);
    if (!begin(f)) return false;
    WriteValueText(f, p, end, depth, out, regular);
    if (!regular) return false;
  }
  if (open) out.push_back(']');
  out.push_back('}');
  return true;
}

// Must read the same bytes as ReadValue and give the same JSON value, kind by kind, or the result
// would depend on which way a message took.
void ZuroveRpcCodec::WriteValueText(const FieldShape& f, const uint8_t*& p, const uint8_t* end, int depth,
                                    std::string& out, bool& regular) const {
  using namespace codec_text;
  switch (f.Kind) {
    case 1:
      return AppendDouble(out, ReadFixed<double>(p, end));
    case 2:
      // Widening shows the float's exact value: 0.1f comes out as 0.10000000149011612, and so it
      // does in the tree.
      return AppendDouble(out, static_cast<double>(ReadFixed<float>(p, end)));
    case 3:
      return AppendQuotedInteger(out, static_cast<int64_t>(ReadVarint(p, end)));
    case 4:
      return AppendQuotedInteger(out, ReadVarint(p, end));
    case 5:
    case 14:
      return AppendInteger(out, static_cast<int32_t>(static_cast<uint32_t>(ReadVarint(p, end))));
    case 6:
      return AppendQuotedInteger(out, ReadFixed<uint64_t>(p, end));
    case 7:
      return AppendInteger(out, ReadFixed<uint32_t>(p, end));
    case 8:
      if (ReadVarint(p, end) != 0)
        out.append("true", 4);
      else
        out.append("false", 5);
      return;
    case 9: {
      auto [b, e] = ReadLengthDelimited(p, end);
      std::string_view s(reinterpret_cast<const char*>(b), static_cast<size_t>(e - b));
      if (!IsValidUtf8(s)) Invalid("Invalid UTF-8 in string field " + f.Name);
      return AppendString(out, s);
    }
    case 11: {
      const MessageShape& nested = f.Nested ? *f.Nested : NestedShape(f);
      auto [b, e] = ReadLengthDelimited(p, end);
      // Passes the nested answer up. The caller stops on false, and the refusal climbs level by
      // level to DecodeText, because text already written cannot be merged into.
      regular = WriteShapeText(nested, b, e, depth + 1, out);
      return;
    }
    case 12: {
      auto [b, e] = ReadLengthDelimited(p, end);
      return AppendString(out, Base64Encode(std::span<const uint8_t>(b, static_cast<size_t>(e - b))));
    }
    case 13:
      return AppendInteger(out, static_cast<uint32_t>(ReadVarint(p, end)));
    case 15:
      return AppendInteger(out, ReadFixed<int32_t>(p, end));
    case 16:
      return AppendQuotedInteger(out, ReadFixed<int64_t>(p, end));
    case 17:
      return AppendInteger(out,
                           static_cast<int32_t>(static_cast<uint32_t>(ZigZagDecode(ReadVarint(p, end)))));
    case 18:
      return AppendQuotedInteger(out, ZigZagDecode(ReadVarint(p, end)));
    default:
      Invalid("Unsupported protobuf kind " + std::to_string(f.Kind));
  }
}

std::vector<uint8_t> ZuroveRpcCodec::Encode(const std::string& type, const Json& payload) const {
  // Called for its check: an unknown type, or one with tag 0, throws before a byte is written, and
  // `at` below is sure to find the shape.
  MessageTag(type);
  std::vector<uint8_t> out;
  {
    // The block ends the writer's life before `out` is returned, so its destructor has run by
    // then.
    ByteWriter writer(out);
    EncodeShape(*byName_.at(type), payload, 0, writer);
  }
  return out;
}

Json ZuroveRpcCodec::DecodeShape(const MessageShape& shape, const uint8_t*& p, const uint8_t* end,
                                 int depth) const {
  if (depth > 24) Invalid("Protobuf nesting is too deep");
  Json payload = Json::object();
  while (p < end) {
    uint64_t key = ReadVarint(p, end);
    uint64_t number = key >> 3;
    if (number > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      throw std::overflow_error("Protobuf field number overflows a 32-bit integer");
    if (number == 0) Invalid("Invalid protobuf field number");
    int wire = static_cast<int>(key & 7);
    auto it = shape.ByNumber.find(static_cast<int32_t>(number));
    if (it == shape.ByNumber.end()) {
      SkipValue(wire, p, end);
      continue;
    }
    const FieldShape& f = it->second;
    if (wire == 2 && f.Repeated && WireType(f.Kind) != 2) {
      auto [b, e] = ReadLengthDelimited(p, end);
      // New elements join what the key already holds, so packed runs and single elements of one
      // field may mix and keep their wire order. The key is made before the elements are read,
      // hence the erase below when there were none.
      Json& list = payload[f.Name];
      if (!list.is_array()) list = Json::array();
      while (b < e) list.push_back(ReadValue(f, b, e, depth));
      if (list.empty()) payload.erase(f.Name);
      continue;
    }
    if (wire != WireType(f.Kind)) Invalid("Unexpected protobuf type for " + f.Name);
    ReadField(f, p, end, depth, payload);
  }
  return payload;
}

// A singular field sent twice keeps the last value; a repeated one grows by one element.
void ZuroveRpcCodec::ReadField(const FieldShape& f, const uint8_t*& p, const uint8_t* end, int depth,
                               Json& payload) const {
  Json v = ReadValue(f, p, end, depth);
  if (f.Repeated) {
    Json& list = payload[f.Name];
    if (!list.is_array()) list = Json::array();
    list.push_back(std::move(v));
  } else {
    payload[f.Name] = std::move(v);
  }
}

Json ZuroveRpcCodec::ReadValue(const FieldShape& f, const uint8_t*& p, const uint8_t* end, int depth) const {
  switch (f.Kind) {
    case 1:
      return ReadFixed<double>(p, end);
    case 2:
      return static_cast<double>(ReadFixed<float>(p, end));
    case 3:
      return std::to_string(static_cast<int64_t>(ReadVarint(p, end)));
    case 4:
      return std::to_string(ReadVarint(p, end));
    case 5:
    case 14:
      // Keeps the low 32 bits, which undoes the sign extension WriteScalar gives a negative value.
      return static_cast<int32_t>(static_cast<uint32_t>(ReadVarint(p, end)));
    case 6:
      return std::to_string(ReadFixed<uint64_t>(p, end));
    case 7:
      return ReadFixed<uint32_t>(p, end);
    case 8:
      return ReadVarint(p, end) != 0;
    case 9: {
      auto [b, e] = ReadLengthDelimited(p, end);
      std::string s(reinterpret_cast<const char*>(b), static_cast<size_t>(e - b));
      if (!IsValidUtf8(s)) Invalid("Invalid UTF-8 in string field " + f.Name);
      return s;
    }
    case 11: {
      const MessageShape& nested = NestedShape(f);
      auto [b, e] = ReadLengthDelimited(p, end);
      return DecodeShape(nested, b, e, depth + 1);
    }
    case 12: {
      auto [b, e] = ReadLengthDelimited(p, end);
      return Base64Encode(std::span<const uint8_t>(b, static_cast<size_t>(e - b)));
    }
    case 13:
      return static_cast<uint32_t>(ReadVarint(p, end));
    case 15:
      return ReadFixed<int32_t>(p, end);
    case 16:
      return std::to_string(ReadFixed<int64_t>(p, end));
    case 17:
      return static_cast<int32_t>(static_cast<uint32_t>(ZigZagDecode(ReadVarint(p, end))));
    case 18:
      return std::to_string(ZigZagDecode(ReadVarint(p, end)));
    default:
      Invalid("Unsupported protobuf kind " + std::to_string(f.Kind));
  }
}

// Fields go out in the payload's own order, not sorted by number here. An unknown key is an error,
// whereas the decoders skip unknown fields.
void ZuroveRpcCodec::EncodeShape(const MessageShape& shape, const Json& payload, int depth,
                                 ByteWriter& out) const {
  if (depth >= 25) Invalid("Protobuf nesting is too deep");
  for (const auto& [key, value] : Object(payload).items()) {
    auto it = shape.ByName.find(key);
    if (it == shape.ByName.end()) Invalid("Unknown field " + shape.Name + "." + key);
    const FieldShape& f = *it->second;
    if (f.Repeated) {
      // Elements go out unpacked, a tag before each: [1, 2] in field 1 of kind 5 becomes 08 01 08
      // 02. The decoders accept this as well as the packed 0A 02 01 02. An empty array writes
      // nothing.
      for (const auto& element : Array(value)) WriteField(f, element, depth, out);
    } else {
      WriteField(f, value, depth, out);
    }
  }
}

void ZuroveRpcCodec::WriteField(const FieldShape& f, const Json& v, int depth, ByteWriter& out) const {
  WriteTag(f, v.is_null(), out);
  if (f.Kind != 11) return WriteScalar(f, ScalarOf(v), out);
  const MessageShape& nested = f.Nested ? *f.Nested : NestedShape(f);
  // The body is handed over as a function, since on the wire its length stands before it and is
  // not known until the body is written.
  WriteNested(out, [&] { EncodeShape(nested, Object(v), depth + 1, out); });
}

// ---- text helpers ----

std::string Base64Encode(std::span<const uint8_t> in) {
  return base::Base64Encode(in);
}

std::vector<uint8_t> Base64Decode(const std::string& text) {
  // White space between groups is tolerated, as the platform's reader does.
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') s += c;
  auto bytes = base::Base64Decode(s);
  if (!bytes) Invalid("Invalid Base64 text");
  return std::move(*bytes);
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    // Texts are mostly ASCII: eight bytes at a time while none has its high bit.
    for (uint64_t word; i + 8 <= n; i += 8) {
      std::memcpy(&word, s.data() + i, 8);
      // One high bit among the eight ends the fast loop; the bytes are then taken one character at
      // a time below, and the loop is tried again after each.
      if (word & 0x8080808080808080u) break;
    }
    if (i >= n) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: E2 82 AC starts with 0x02, becomes 0x02 << 6 | 0x02 =
      // 0x82, then 0x82 << 6 | 0x2C = 0x20AC.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms: C0 80 passes the bit tests above but spells 0 in two bytes where one
    // is enough.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    // Surrogate halves are refused although they fit three bytes (ED A0 80 gives 0xD800), and so
    // are four-byte values past the last code point, such as F4 90 80 80 for 0x110000.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace tmb
