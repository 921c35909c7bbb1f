#include "net/message.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

namespace tmb {

std::vector<uint8_t> Message::ToByteArray() const {
  std::vector<uint8_t> bytes(static_cast<size_t>(SerializedSize()));
  WireWriter writer(bytes.data(), bytes.size());
  WriteTo(writer);
  return bytes;
}

std::string Message::ToByteString() const {
  std::string bytes(static_cast<size_t>(SerializedSize()), '\0');
  WireWriter writer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  WriteTo(writer);
  return bytes;
}

void Message::WriteTo(std::ostream& out) const {
  std::string bytes = ToByteString();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Message::WriteDelimitedTo(std::ostream& out) const {
  std::string bytes = ToByteString();
  uint8_t prefix[10];
  WireWriter writer(prefix, sizeof prefix);
  writer.WriteVarint32(static_cast<uint32_t>(bytes.size()));
  out.write(reinterpret_cast<const char*>(prefix), static_cast<std::streamsize>(writer.Position()));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Message::DebugString() const {
  std::ostringstream out;
  PrintTo(out);
  return out.str();
}

namespace internal {

namespace {
int32_t HashBits64(uint64_t bits) {
  return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
}
}  // namespace

int32_t HashDouble(double v) {
  if (v == 0) return 0;  // +0 and -0 are equal, so they hash alike
  if (std::isnan(v)) v = INFINITY;
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return HashBits64(bits);
}

int32_t HashFloat(float v) {
  return HashDouble(static_cast<double>(v));
}

void PrintEscaped(std::ostream& out, std::string_view bytes) {
  for (char ch : bytes) {
    uint8_t c = static_cast<uint8_t>(ch);
    switch (c) {
      case 7:
        out << "\\a";
        break;
      case 8:
        out << "\\b";
        break;
      case 12:
        out << "\\f";
        break;
      case 10:
        out << "\\n";
        break;
      case 13:
        out << "\\r";
        break;
      case 9:
        out << "\\t";
        break;
      case 11:
        out << "\\v";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\'':
        out << "\\'";
        break;
      case '"':
        out << "\\\"";
        break;
      default:
        if (c < 0x20 || c >= 0x80) {
          char oct[5] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                         static_cast<char>('0' + (c & 7)), 0};
          out << oct;
        } else {
          out << ch;
        }
    }
  }
}

void PrintDouble(std::ostream& out, double v) {
  if (std::isnan(v)) {
    out << "nan";
    return;
  }
  if (std::isinf(v)) {
    out << (v < 0 ? "-inf" : "inf");
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.write(buf, r.ptr - buf);
}

void PrintFloat(std::ostream& out, float v) {
  if (std::isnan(v) || std::isinf(v)) {
    PrintDouble(out, v);
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.write(buf, r.ptr - buf);
}

void PrintStringField(std::ostream& out, std::string_view name, std::string_view value) {
  out << name << ": \"";
  PrintEscaped(out, value);
  out << "\"\n";
}

void PrintRecordOpen(std::ostream& out, std::string_view name) {
  out << name << " {\n";
}
void PrintRecordClose(std::ostream& out) {
  out << "}\n";
}

void ThrowEndGroupMismatch() {
  throw ProtocolError("Protocol message end-group tag did not match expected tag.");
}

std::string ReadStreamForParse(std::istream& in) {
  std::string data;
  char buf[8192];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    data.append(buf, static_cast<size_t>(in.gcount()));
    if (data.size() > kStreamSizeLimit) {
      throw ProtocolError("Protocol message was too large. May be malicious.");
    }
  }
  return data;
}

std::string ReadDelimitedForParse(std::istream& in) {
  uint64_t length = 0;
  for (int shift = 0;; shift += 7) {
    int c = in.get();
    if (c == std::char_traits<char>::eof()) {
      throw ProtocolError(
          "While parsing a protocol message, the input ended unexpectedly in the middle of a field.");
    }
    if (shift >= 64) throw ProtocolError("Protocol message contained a malformed varint.");
    length |= static_cast<uint64_t>(c & 0x7F) << shift;
    if ((c & 0x80) == 0) break;
  }
  if (length > kStreamSizeLimit) throw ProtocolError("Protocol message was too large. May be malicious.");
  std::string data(static_cast<size_t>(length), '\0');
  in.read(data.data(), static_cast<std::streamsize>(length));
  if (static_cast<uint64_t>(in.gcount()) != length) {
    throw ProtocolError(
        "While parsing a protocol message, the input ended unexpectedly in the middle of a field.");
  }
  return data;
}

}  // namespace internal
}  // namespace tmb
