#include "net/https/codec.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/base/base64.h"

namespace tmb {

namespace {

[[noreturn]] void Invalid(const std::string& text) {
  throw InvalidDataError(text);
}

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

int64_t ZigZagDecode(uint64_t n) {
  return static_cast<int64_t>((n >> 1) ^ (0 - (n & 1)));
}
uint64_t ZigZagEncode(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}

template <typename T>
T ReadFixed(const uint8_t*& p, const uint8_t* end) {
  if (end - p < static_cast<ptrdiff_t>(sizeof(T))) Invalid("Unexpected end of protobuf data");
  T v;
  std::memcpy(&v, p, sizeof(T));  // little-endian host
  p += sizeof(T);
  return v;
}

std::pair<const uint8_t*, const uint8_t*> ReadLengthDelimited(const uint8_t*& p, const uint8_t* end) {
  uint64_t len = ReadVarint(p, end);
  if (len > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    throw std::overflow_error("Protobuf length overflows a 32-bit integer");
  if (static_cast<uint64_t>(end - p) < len) Invalid("Truncated protobuf message");
  const uint8_t* start = p;
  p += len;
  return {start, p};
}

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

[[gnu::noinline]] void WriteLongVarint(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// Tags, lengths of short texts and small numbers, most varints, take one byte: that case in line.
[[gnu::always_inline]] inline void WriteVarint(std::vector<uint8_t>& out, uint64_t v) {
  if (v < 0x80) [[likely]] {
    out.push_back(static_cast<uint8_t>(v));
    return;
  }
  WriteLongVarint(out, v);
}

template <typename T>
void WriteFixed(std::vector<uint8_t>& out, T v) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.insert(out.end(), b, b + sizeof(T));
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
};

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
      if (b != e && *b == '+') ++b;
      auto [ptr, ec] = std::from_chars(b, e, d);
      if (ec == std::errc::result_out_of_range)
        throw std::overflow_error("Value was either too large or too small for " + field);
      if (ec != std::errc() || ptr != e || b == e)
        throw NumberFormatError("Input string was not in a correct format: " + field);
      return d;
    }
    default:
      Invalid("Expected a JSON number for " + field);
  }
}

int64_t IntegerOf(const Scalar& v, const std::string& field, int64_t lo, int64_t hi) {
  if (v.kind == Scalar::kInt) {
    if (v.i < lo || v.i > hi)
      throw std::overflow_error("Value was either too large or too small for " + field);
    return v.i;
  }
  if (v.kind == Scalar::kUInt) {
    if (v.u > static_cast<uint64_t>(hi))
      throw std::overflow_error("Value was either too large or too small for " + field);
    return static_cast<int64_t>(v.u);
  }
  double d = std::nearbyint(NumberOf(v, field));  // halves to even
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
    overflow = overflow || __builtin_mul_overflow(value, uint64_t{10}, &value) ||
               __builtin_add_overflow(value, uint64_t{d}, &value);
  }
  return !s.empty();
}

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
  const uint64_t most = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (neg ? 1 : 0);
  if (overflow || mag > most)
    throw std::overflow_error("Value was either too large or too small for an Int64.");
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

// The checks every value passes before its tag is written; then the tag.
void WriteTag(const FieldShape& f, bool isNull, std::vector<uint8_t>& out) {
  if (isNull) Invalid("Null protobuf field " + f.Name);
  if (f.Kind < 1 || f.Kind > 18 || f.Kind == 10)
    Invalid("Unsupported protobuf kind " + std::to_string(f.Kind));
  WriteVarint(out, (static_cast<uint64_t>(static_cast<uint32_t>(f.Number)) << 3) |
                       static_cast<uint64_t>(ZuroveRpcCodec::WireType(f.Kind)));
}

// One value of any kind but a record, after its tag.
void WriteScalar(const FieldShape& f, const Scalar& v, std::vector<uint8_t>& out) {
  constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min(),
                    kI32Max = std::numeric_limits<int32_t>::max();
  constexpr int64_t kU32Max = std::numeric_limits<uint32_t>::max();
  switch (f.Kind) {
    case 1:
      WriteFixed<double>(out, NumberOf(v, f.Name));
      return;
    case 2: {
      double d = NumberOf(v, f.Name);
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
      if (!IsValidUtf8(v.s)) Invalid("Invalid UTF-8 in string field " + f.Name);
      WriteVarint(out, v.s.size());
      out.insert(out.end(), v.s.begin(), v.s.end());
      return;
    }
    case 12: {
      if (v.kind != Scalar::kString) Invalid("Expected Base64 text for " + f.Name);
      auto bytes = Base64Decode(std::string(v.s));
      WriteVarint(out, bytes.size());
      out.insert(out.end(), bytes.begin(), bytes.end());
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

int ZuroveRpcCodec::WireType(int kind) {
  static constexpr int kWire[] = {0, 1, 5, 0, 0, 0, 1, 5, 0, 2, 0, 2, 2, 0, 0, 5, 1};
  return kind >= 1 && kind <= 16 ? kWire[kind] : 0;
}

ZuroveRpcCodec::ZuroveRpcCodec(const Json& schema) {
  for (const auto& [name, value] : Object(schema).items()) {
    Object(value);
    auto shape = std::make_unique<MessageShape>();
    shape->Name = name;
    if (auto tag = value.find("wire_tag"); tag != value.end()) {
      shape->Tag = SchemaInt(*tag, "wire_tag");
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
      field.Index = static_cast<int32_t>(shape->ByNumber.size());
      field.JsonKey = Json(field.Name).dump() + ":";
      auto [it, fresh] = shape->ByNumber.emplace(field.Number, field);
      if (!fresh) throw ArgumentError("Duplicate field number in " + name);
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
      if (auto nested = byName_.find(field.Type); nested != byName_.end())
        field.Nested = nested->second.get();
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

Json ZuroveRpcCodec::Decode(int32_t tag, std::span<const uint8_t> bytes) const {
  const MessageShape& shape = *byName_.at(MessageName(tag));
  const uint8_t* p = bytes.data();
  return DecodeShape(shape, p, p + bytes.size(), 0);
}

namespace codec_text {

// The number as the JSON library writes it, so that both ways give the same text.
void AppendDouble(std::string& out, double d) {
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
  char buf[24];
  auto [e, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<size_t>(e - buf));
}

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
  return Decode(tag, bytes).dump();
}

bool ZuroveRpcCodec::WriteShapeText(const MessageShape& shape, const uint8_t*& p, const uint8_t* end,
                                    int depth, std::string& out) const {
  if (depth > 24) Invalid("Protobuf nesting is too deep");
  constexpr size_t kTracked = 256;
  if (shape.ByNumber.size() > kTracked) return false;
  uint64_t seen[kTracked / 64] = {};
  const FieldShape* open = nullptr;  // the repeated field whose array is being written
  bool first = true;
  bool regular = true;
  // Starts one value of `f`; false when the tree would merge it into an earlier key.
  auto begin = [&](const FieldShape& f) {
    if (open == &f) {
      out.push_back(',');
      return true;
    }
    if (open) out.push_back(']');
    open = nullptr;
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
      SkipValue(wire, p, end);
      continue;
    }
    const FieldShape& f = *fp;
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

void ZuroveRpcCodec::WriteValueText(const FieldShape& f, const uint8_t*& p, const uint8_t* end, int depth,
                                    std::string& out, bool& regular) const {
  using namespace codec_text;
  switch (f.Kind) {
    case 1:
      return AppendDouble(out, ReadFixed<double>(p, end));
    case 2:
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
  MessageTag(type);
  std::vector<uint8_t> out;
  EncodeShape(*byName_.at(type), payload, 0, out);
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

void ZuroveRpcCodec::EncodeShape(const MessageShape& shape, const Json& payload, int depth,
                                 std::vector<uint8_t>& out) const {
  if (depth >= 25) Invalid("Protobuf nesting is too deep");
  for (const auto& [key, value] : Object(payload).items()) {
    auto it = shape.ByName.find(key);
    if (it == shape.ByName.end()) Invalid("Unknown field " + shape.Name + "." + key);
    const FieldShape& f = *it->second;
    if (f.Repeated) {
      for (const auto& element : Array(value)) WriteField(f, element, depth, out);
    } else {
      WriteField(f, value, depth, out);
    }
  }
}

void ZuroveRpcCodec::WriteField(const FieldShape& f, const Json& v, int depth,
                                std::vector<uint8_t>& out) const {
  WriteTag(f, v.is_null(), out);
  if (f.Kind != 11) return WriteScalar(f, ScalarOf(v), out);
  const MessageShape& nested = f.Nested ? *f.Nested : NestedShape(f);
  WriteNested(out, [&] { EncodeShape(nested, Object(v), depth + 1, out); });
}

// ---- the one-pass reader ----

// simdjson's validating parser reads the text in one pass into its tape (every token checked: the
// grammar, UTF-8, escapes, numbers); the walk below then encodes straight from the tape. Whatever the tree
// would read another way, or refuse, ends the walk with false, and the caller asks the tree. Envelopes are
// read so (their members are kept as trees, and a message's type may come after its payload); a payload
// alone is read without a tape, by the on-demand walk further down.
struct OnePassReader {
  const ZuroveRpcCodec& codec;

  static Scalar ScalarOf(simdjson::dom::element v) {
    Scalar x;
    switch (v.type()) {
      case simdjson::dom::element_type::NULL_VALUE:
        x.kind = Scalar::kNull;
        break;
      case simdjson::dom::element_type::BOOL:
        x.kind = Scalar::kBool;
        x.b = v.get_bool().value_unsafe();
        break;
      case simdjson::dom::element_type::INT64:
        x.kind = Scalar::kInt;
        x.i = v.get_int64().value_unsafe();
        break;
      case simdjson::dom::element_type::UINT64:
        x.kind = Scalar::kUInt;
        x.u = v.get_uint64().value_unsafe();
        break;
      case simdjson::dom::element_type::DOUBLE:
        x.kind = Scalar::kDouble;
        x.d = v.get_double().value_unsafe();
        break;
      case simdjson::dom::element_type::STRING:
        x.kind = Scalar::kString;
        x.s = v.get_string().value_unsafe();
        break;
      default:
        break;
    }
    return x;
  }

  // The value as the tree holds it: a non-negative integer is unsigned there, and of a key given twice
  // the last value stands at the first one's place.
  static Json ToJson(simdjson::dom::element v) {
    switch (v.type()) {
      case simdjson::dom::element_type::ARRAY: {
        Json a = Json::array();
        simdjson::dom::array list;
        if (v.get(list) == simdjson::SUCCESS)
          for (simdjson::dom::element e : list) a.push_back(ToJson(e));
        return a;
      }
      case simdjson::dom::element_type::OBJECT: {
        Json o = Json::object();
        simdjson::dom::object members;
        if (v.get(members) == simdjson::SUCCESS)
          for (auto [key, value] : members) o[std::string(key)] = ToJson(value);
        return o;
      }
      default: {
        const Scalar x = ScalarOf(v);
        switch (x.kind) {
          case Scalar::kBool:
            return x.b;
          case Scalar::kInt:
            return x.i >= 0 ? Json(static_cast<uint64_t>(x.i)) : Json(x.i);
          case Scalar::kUInt:
            return x.u;
          case Scalar::kDouble:
            return x.d;
          case Scalar::kString:
            return std::string(x.s);
          default:
            return nullptr;
        }
      }
    }
  }

  bool Value(const FieldShape& f, simdjson::dom::element v, int depth, std::vector<uint8_t>& out) const {
    if (v.is_null()) return false;
    WriteTag(f, false, out);
    if (f.Kind != 11) {
      WriteScalar(f, ScalarOf(v), out);
      return true;
    }
    simdjson::dom::object record;
    if (v.get(record) != simdjson::SUCCESS) return false;
    const MessageShape& nested = f.Nested ? *f.Nested : codec.NestedShape(f);
    bool ok = true;
    WriteNested(out, [&] { ok = Object(nested, record, depth + 1, out, nullptr, {}); });
    return ok;
  }

  // The keys of one object as they come: which fields were met (a key twice is left to the tree), and the
  // field of the last key, next to which the next one is looked for first.
  class KeyWalk {
   public:
    static constexpr size_t kTracked = 256;

    explicit KeyWalk(const MessageShape& shape) : shape_(shape) {}

    // The field whose name `same` takes among the few declared next to the last key's: writers give the
    // keys in declaration order or in reverse, skipping fields that are unset, so that the field is
    // mostly there and the look-up by name is spared. The way the keys went so far (forwards or
    // backwards) is tried first; before the first key, both ends.
    template <typename Same>
    const FieldShape* Near(Same&& same) const {
      constexpr ptrdiff_t kNear = 4;
      const auto count = static_cast<ptrdiff_t>(shape_.InOrder.size());
      ptrdiff_t step = step_;
      for (int way = 0; way < 2; ++way, step = -step) {
        const ptrdiff_t from = way == 0 || last_ >= 0 ? last_ : count - 1 - last_;
        for (ptrdiff_t i = from + step, n = 0; i >= 0 && i < count && n < kNear; i += step, ++n)
          if (same(shape_.InOrder[static_cast<size_t>(i)]->Name))
            return shape_.InOrder[static_cast<size_t>(i)];
      }
      return nullptr;
    }

    // False when `f` was met before in this object.
    bool Met(const FieldShape& f) {
      if (last_ < 0)  // the first key: a reversed object starts among the last fields
        step_ = f.Index >= static_cast<ptrdiff_t>(shape_.InOrder.size() / 2) ? -1 : 1;
      else if (f.Index != last_)
        step_ = f.Index > last_ ? 1 : -1;
      last_ = f.Index;
      uint64_t& word = seen_[f.Index >> 6];
      const uint64_t bit = uint64_t{1} << (f.Index & 63);
      if (word & bit) return false;
      word |= bit;
      return true;
    }

   private:
    const MessageShape& shape_;
    ptrdiff_t last_ = -1, step_ = 1;
    uint64_t seen_[kTracked / 64] = {};
  };

  // `peek` (at the top only) collects the members named in `peekKeys`.
  bool Object(const MessageShape& shape, simdjson::dom::object object, int depth, std::vector<uint8_t>& out,
              Json* peek, std::span<const std::string_view> peekKeys) const {
    if (depth >= 25 || shape.InOrder.size() > KeyWalk::kTracked) return false;
    KeyWalk walk(shape);
    for (auto [member, value] : object) {
      const std::string_view key = member;
      const FieldShape* f = walk.Near([key](const std::string& name) {
        if (name.size() != key.size() || key.empty() || name[0] != key[0]) return false;
        for (size_t k = 1; k < key.size(); ++k)  // names are short: no call
          if (name[k] != key[k]) return false;
        return true;
      });
      if (f == nullptr) {
        auto it = shape.ByName.find(key);
        if (it == shape.ByName.end()) return false;
        f = it->second;
      }
      if (!walk.Met(*f)) return false;
      if (peek)
        for (std::string_view k : peekKeys)
          if (k == key) (*peek)[std::string(key)] = ToJson(value);
      if (!f->Repeated) {
        if (!Value(*f, value, depth, out)) return false;
        continue;
      }
      simdjson::dom::array list;
      if (value.get(list) != simdjson::SUCCESS) return false;
      for (simdjson::dom::element e : list)
        if (!Value(*f, e, depth, out)) return false;
    }
    return true;
  }

  // ---- the same walk over simdjson's on-demand reader, for a payload alone ----
  // Its first stage checks the grammar's tokens and the UTF-8 of the whole text; the rest is checked as
  // the walk meets it, and the walk meets every value (a key it does not know ends it), so that a text
  // read to its end was valid throughout. No tape is written.

  // Of a number of more than 19 significant digits, read by a slower way, this simdjson's on-demand
  // reader keeps the kind but not the value, which stays 0: a zero is taken only as written.
  [[gnu::noinline, gnu::cold]] static bool WrittenAsZero(std::string_view number) {
    for (char c : number) {
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') return false;
    }
    return true;
  }

  // The scalar as the tape would hold it (numbers read by the same routine); false for anything else.
  static bool ScalarOf(simdjson::ondemand::value v, Scalar& x) {
    simdjson::ondemand::json_type type;
    if (v.type().get(type) != simdjson::SUCCESS) return false;
    switch (type) {
      case simdjson::ondemand::json_type::boolean:
        x.kind = Scalar::kBool;
        return v.get_bool().get(x.b) == simdjson::SUCCESS;
      case simdjson::ondemand::json_type::string:
        x.kind = Scalar::kString;
        return v.get_string().get(x.s) == simdjson::SUCCESS;
      case simdjson::ondemand::json_type::number: {
        simdjson::ondemand::number n;
        if (v.get_number().get(n) != simdjson::SUCCESS) return false;
        switch (n.get_number_type()) {
          case simdjson::ondemand::number_type::signed_integer:
            x.kind = Scalar::kInt;
            x.i = n.get_int64();
            return true;
          case simdjson::ondemand::number_type::unsigned_integer:
            x.kind = Scalar::kUInt;
            x.u = n.get_uint64();
            return true;
          case simdjson::ondemand::number_type::floating_point_number:
            x.kind = Scalar::kDouble;
            x.d = n.get_double();
            return x.d != 0 || WrittenAsZero(v.raw_json_token());
        }
        return false;
      }
      default:  // null, and records where a scalar belongs: the tree has their errors
        return false;
    }
  }

  bool Value(const FieldShape& f, simdjson::ondemand::value v, int depth, std::vector<uint8_t>& out) const {
    if (f.Kind != 11) {
      Scalar x;
      if (!ScalarOf(v, x)) return false;
      WriteTag(f, false, out);
      WriteScalar(f, x, out);
      return true;
    }
    simdjson::ondemand::object record;
    if (v.get_object().get(record) != simdjson::SUCCESS) return false;
    WriteTag(f, false, out);
    const MessageShape& nested = f.Nested ? *f.Nested : codec.NestedShape(f);
    bool ok = true;
    WriteNested(out, [&] { ok = Object(nested, record, depth + 1, out); });
    return ok;
  }

  bool Object(const MessageShape& shape, simdjson::ondemand::object object, int depth,
              std::vector<uint8_t>& out) const {
    if (depth >= 25 || shape.InOrder.size() > KeyWalk::kTracked) return false;
    KeyWalk walk(shape);
    for (auto member : object) {
      simdjson::ondemand::field field;
      if (std::move(member).get(field) != simdjson::SUCCESS) return false;
      // The key as written, up to its closing quote: names hold no quote nor backslash, so that a key
      // matching one byte for byte is that name, and any other (escaped, unknown) is read out.
      const char* raw = field.key().raw();
      const FieldShape* f = walk.Near([raw](const std::string& name) {
        for (size_t k = 0; k < name.size(); ++k)
          if (raw[k] != name[k]) return false;
        return raw[name.size()] == '"';
      });
      if (f == nullptr) {
        std::string_view key;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS) return false;
        auto it = shape.ByName.find(key);
        if (it == shape.ByName.end()) return false;
        f = it->second;
      }
      if (!walk.Met(*f)) return false;
      simdjson::ondemand::value value = field.value();
      if (!f->Repeated) {
        if (!Value(*f, value, depth, out)) return false;
        continue;
      }
      simdjson::ondemand::array list;
      if (value.get_array().get(list) != simdjson::SUCCESS) return false;
      for (auto element : list) {
        simdjson::ondemand::value e;
        if (std::move(element).get(e) != simdjson::SUCCESS || !Value(*f, e, depth, out)) return false;
      }
    }
    return true;
  }

  // The message `type`'s payload `value`, encoded into `out`.
  bool Payload(const MessageShape& shape, simdjson::dom::element value, std::vector<uint8_t>& out, Json* peek,
               std::span<const std::string_view> peekKeys) const {
    simdjson::dom::object object;
    if (value.get(object) != simdjson::SUCCESS) return false;
    out.clear();
    return Object(shape, object, 0, out, peek, peekKeys);
  }

  const MessageShape* Message(std::string_view type) const {
    auto it = codec.byName_.find(std::string(type));
    if (it == codec.byName_.end() || it->second->Tag == 0) return nullptr;
    return it->second.get();
  }

  // One {"type", "payload"} object; other members are left, as the tree leaves them.
  bool Carried(simdjson::dom::element m, std::span<const std::string_view> peekKeys,
               ZuroveRpcCodec::Envelope& out) const {
    simdjson::dom::object object;
    if (m.get(object) != simdjson::SUCCESS) return false;
    simdjson::dom::element type, payload;
    int types = 0, payloads = 0;
    for (auto [key, value] : object) {
      if (key == "type") {
        type = value;
        ++types;
      } else if (key == "payload") {
        payload = value;
        ++payloads;
      }
    }
    if (types != 1 || payloads != 1) return false;
    std::string_view name;
    if (type.get(name) != simdjson::SUCCESS) return false;
    const MessageShape* shape = Message(name);
    if (!shape) return false;
    ZuroveRpcCodec::EnvelopeMessage& message = out.Messages.emplace_back();
    message.Type = std::string(name);
    message.Tag = shape->Tag;
    message.Peek = Json::object();
    return Payload(*shape, payload, message.Bytes, &message.Peek, peekKeys);
  }
};

namespace {

// The parser of this thread, kept for its room. A text beyond 1 MiB goes to a second parser whose room is
// kept while such texts keep coming and let go of at the first smaller one, so that a run of large lists
// is read in room made once, and the thread does not keep that room after them.
template <typename Parser>
Parser& ParserFor(const std::string& text) {
  constexpr size_t kKeptCapacity = 1u << 20;
  thread_local Parser kept;
  thread_local std::unique_ptr<Parser> large;
  if (text.size() <= kKeptCapacity) {
    large.reset();
    return kept;
  }
  if (!large) large = std::make_unique<Parser>();
  return *large;
}

// The parsers read a little past the end: a text whose buffer has that room is read in place.
simdjson::padded_string_view Padded(const std::string& text) {
  if (text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING)
    return simdjson::padded_string_view(text.data(), text.size(), text.capacity());
  thread_local std::string padded;
  padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  padded.assign(text);
  return simdjson::padded_string_view(padded.data(), padded.size(), padded.capacity());
}

template <typename Read>
bool ParseInOnePass(const std::string& text, Read&& read) {
  simdjson::padded_string_view in = Padded(text);
  simdjson::dom::element root;
  if (ParserFor<simdjson::dom::parser>(text).parse(in.data(), in.size(), false).get(root) !=
      simdjson::SUCCESS)
    return false;
  try {
    return read(root);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::vector<uint8_t> ZuroveRpcCodec::EncodeText(const std::string& type, const std::string& text) const {
  std::vector<uint8_t> out;
  // The bytes are mostly a third to a half of the text: room made once, not doubled along the way.
  out.reserve(text.size() / 2 + 16);
  OnePassReader reader{*this};
  bool done = false;
  if (const MessageShape* shape = reader.Message(type)) {
    simdjson::ondemand::document document;
    simdjson::ondemand::object root;
    try {
      done = ParserFor<simdjson::ondemand::parser>(text).iterate(Padded(text)).get(document) ==
                 simdjson::SUCCESS &&
             document.get_object().get(root) == simdjson::SUCCESS && reader.Object(*shape, root, 0, out) &&
             document.current_location().error() == simdjson::OUT_OF_BOUNDS;  // nothing after it
    } catch (const std::exception&) {
      done = false;
    }
  }
  if (done) return out;
  return Encode(type, Json::parse(text));
}

bool ZuroveRpcCodec::ReadEnvelope(const std::string& text, std::string_view messagesKey, bool single,
                                  std::span<const std::string_view> peek, Envelope& out) const {
  OnePassReader reader{*this};
  return ParseInOnePass(text, [&](simdjson::dom::element root) {
    simdjson::dom::object envelope;
    if (root.get(envelope) != simdjson::SUCCESS) return false;
    bool carried = false;
    for (auto [key, value] : envelope) {
      if (key != messagesKey) {
        out.Members[std::string(key)] = OnePassReader::ToJson(value);
        continue;
      }
      if (carried) return false;
      carried = true;
      if (single) {
        if (!reader.Carried(value, peek, out)) return false;
        continue;
      }
      simdjson::dom::array list;
      if (value.get(list) != simdjson::SUCCESS) return false;
      for (simdjson::dom::element m : list)
        if (!reader.Carried(m, peek, out)) return false;
    }
    return carried;
  });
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
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace tmb
