// The size and write walks of each class: SerializedSize, WriteTo, the one-pass write and _WriteFields.
#include <cctype>

#include "emit.h"

namespace tmbgen {

namespace {

// The tag's bytes as constant stores at the cursor.
std::string PutTag(uint32_t tag) {
  std::vector<unsigned> bytes;
  for (; tag >= 0x80; tag >>= 7) bytes.push_back((tag & 0x7F) | 0x80);
  bytes.push_back(tag);
  if (bytes.size() == 1) return "*p++ = " + std::to_string(bytes[0]) + ";";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i)
    out += "p[" + std::to_string(i) + "] = " + std::to_string(bytes[i]) + "; ";
  return out + "p += " + std::to_string(bytes.size()) + ";";
}

// A varint field's value as the unsigned 64 bits the wire carries (an int32 sign-extended), or "" for a
// field of another encoding.
std::string VarintBits(const FieldDescriptor* fd, const std::string& v) {
  switch (fd->type()) {
    case FieldDescriptor::TYPE_INT32:
      return "static_cast<uint64_t>(static_cast<int64_t>(" + v + "))";
    case FieldDescriptor::TYPE_ENUM:
      return "static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(" + v + ")))";
    case FieldDescriptor::TYPE_INT64:
      return "static_cast<uint64_t>(" + v + ")";
    case FieldDescriptor::TYPE_UINT64:
    case FieldDescriptor::TYPE_UINT32:
      return "static_cast<uint64_t>(" + v + ")";
    case FieldDescriptor::TYPE_SINT32:
      return "static_cast<uint64_t>(::tmb::wire::ZigZag32(" + v + "))";
    case FieldDescriptor::TYPE_SINT64:
      return "::tmb::wire::ZigZag64(" + v + ")";
    default:
      return "";
  }
}

// Writes one value at the cursor, its room already checked (records: its length is written by the caller).
// Varints are stored wider than they may be, so the room must be that of the field's longest value, unless
// `exact`, when they are written a byte at a time.
std::string PutValue(const FieldDescriptor* fd, const std::string& v, bool exact = false) {
  if (exact && fd->type() != FieldDescriptor::TYPE_BOOL && !VarintBits(fd, v).empty())
    return "p = ::tmb::wire::PutVarintExact(p, " + VarintBits(fd, v) + ");";
  switch (fd->type()) {
    case FieldDescriptor::TYPE_INT32:
      return "p = ::tmb::wire::PutInt32(p, " + v + ");";
    case FieldDescriptor::TYPE_ENUM:
      return "p = ::tmb::wire::PutInt32(p, static_cast<int32_t>(" + v + "));";
    case FieldDescriptor::TYPE_INT64:
      return "p = ::tmb::wire::PutVarint64(p, static_cast<uint64_t>(" + v + "));";
    case FieldDescriptor::TYPE_UINT64:
      return "p = ::tmb::wire::PutVarint64(p, " + v + ");";
    case FieldDescriptor::TYPE_UINT32:
      return "p = ::tmb::wire::PutVarint32(p, " + v + ");";
    case FieldDescriptor::TYPE_SINT32:
      return "p = ::tmb::wire::PutVarint32(p, ::tmb::wire::ZigZag32(" + v + "));";
    case FieldDescriptor::TYPE_SINT64:
      return "p = ::tmb::wire::PutVarint64(p, ::tmb::wire::ZigZag64(" + v + "));";
    case FieldDescriptor::TYPE_BOOL:
      return "*p++ = " + v + " ? 1 : 0;";
    case FieldDescriptor::TYPE_FIXED32:
    case FieldDescriptor::TYPE_SFIXED32:
    case FieldDescriptor::TYPE_FLOAT:
    case FieldDescriptor::TYPE_FIXED64:
    case FieldDescriptor::TYPE_SFIXED64:
    case FieldDescriptor::TYPE_DOUBLE:
      return "p = ::tmb::wire::PutRaw(p, &" + v + ", " + std::to_string(KindOf(fd).fixed_size) + ");";
    case FieldDescriptor::TYPE_STRING:
    case FieldDescriptor::TYPE_BYTES:
      return "p = ::tmb::wire::PutString(p, " + v + ");";
    default:
      return "";
  }
}

// Such records up to this size write their fields unchecked after one check for the lot.
constexpr int kScalarRecordWriteLimit = 256;

// One field's tag and value, with its room checked first.
std::string WriteOneField(const FieldDescriptor* fd, uint32_t tag, const std::string& v) {
  const int tag_size = TagSize(tag);
  std::ostringstream c;
  if (IsMessage(fd) && ScalarRecordMax(fd->message_type()) >= 0 &&
      ScalarRecordMax(fd->message_type()) < 0x80) {
    // A length under 128 takes one byte: it is written after the fields, from where they ended, which
    // spares the record's size.
    const int most = tag_size + 1 + ScalarRecordMax(fd->message_type());
    c << "    if (end - p < " << most << ") ::tmb::wire::CheckRoom(p, end, " << tag_size + 1
      << " + static_cast<size_t>(" << v << "->_KnownSize()));\n";
    c << "    " << PutTag(tag) << "\n    uint8_t* const length_at = p++;\n";
    c << "    p = " << v << "->_WriteFields(p, end);\n";
    c << "    *length_at = static_cast<uint8_t>(p - length_at - 1);\n";
    return c.str();
  }
  if (IsMessage(fd)) {
    // A size worked out before (the two passes) goes ahead of the fields; else (one pass) the fields go
    // behind a one-byte length, which moves them up afterwards when they take more.
    c << "    if (const int32_t known = " << v << "->_MemoSize(); known >= 0) {\n";
    c << "      const size_t n = static_cast<size_t>(known);\n";
    c << "      if (end - p < static_cast<ptrdiff_t>(" << tag_size + 5
      << " + n)) ::tmb::wire::CheckRoom(p, end, " << tag_size << " + ::tmb::wire::VarintSize64(n) + n);\n";
    c << "      " << PutTag(tag) << "\n      p = ::tmb::wire::PutLength(p, n);\n";
    c << "      p = " << v << "->_WriteFields(p, end);\n";
    c << "    } else {\n";
    c << "      ::tmb::wire::CheckRoom(p, end, " << tag_size + 1 << ");\n";
    c << "      " << PutTag(tag) << "\n      uint8_t* const length_at = p++;\n";
    c << "      p = ::tmb::internal::EndRecord(length_at, " << v << "->_WriteFields(p, end), end);\n    }\n";
    return c.str();
  }
  if (IsStringLike(fd)) {
    c << "    const size_t n = " << v << ".size();\n";
    c << "    if (end - p < static_cast<ptrdiff_t>(" << tag_size + 5
      << " + n)) ::tmb::wire::CheckRoom(p, end, " << tag_size << " + ::tmb::wire::VarintSize64(n) + n);\n";
    c << "    " << PutTag(tag) << "\n    " << PutValue(fd, v) << "\n";
    return c.str();
  }
  const int most = tag_size + MaxValueBytes(fd);
  if (KindOf(fd).fixed_size > 0 || fd->type() == FieldDescriptor::TYPE_BOOL) {
    c << "    ::tmb::wire::CheckRoom(p, end, " << most << ");\n";
    c << "    " << PutTag(tag) << "\n    " << PutValue(fd, v) << "\n";
    return c.str();
  }
  // Short of room for the longest value (only near the end of a buffer sized to the byte), the field is
  // written exactly, out of line.
  c << "    if (end - p < " << most << ") {\n      p = ::tmb::wire::PutVarintFieldExact(p, end, " << tag
    << "u, " << VarintBits(fd, v) << ");\n    } else {\n";
  c << "      " << PutTag(tag) << "\n      " << PutValue(fd, v) << "\n    }\n";
  return c.str();
}

// One field at the cursor `p`, never past `end`.
std::string WriteField(const Field& f) {
  const FieldDescriptor* fd = f.fd;
  const uint32_t tag = WireTag(fd);
  std::ostringstream c;
  if (f.repeated && fd->is_packed()) {
    const uint32_t packed = (static_cast<uint32_t>(fd->number()) << 3) | 2u;
    const std::string each = SizeOfValue(fd, "v");
    c << "  if (!" << f.member << ".empty()) {\n    size_t data = 0;\n";
    if (std::isdigit(static_cast<unsigned char>(each[0])) != 0) {
      c << "    data = " << each << "u * " << f.member << ".size();\n";
    } else {
      c << "    for (const auto& v : " << f.member << ") data += static_cast<size_t>(" << each << ");\n";
    }
    c << "    ::tmb::wire::CheckRoom(p, end, " << TagSize(packed)
      << " + ::tmb::wire::VarintSize64(data) + data);\n";
    c << "    " << PutTag(packed) << "\n    p = ::tmb::wire::PutLength(p, data);\n";
    c << "    for (const auto& v : " << f.member << ") " << PutValue(fd, "v", true) << "\n  }\n";
    return c.str();
  }
  if (f.repeated) {
    c << "  for (const auto& v : " << f.member << ") {\n";
  } else {
    c << "  if (" << f.has << ") {\n";
  }
  c << WriteOneField(fd, tag, f.repeated ? "v" : f.member) << "  }\n";
  return c.str();
}

// The one pass of a class with lists of records: room is made as the lists are written, each record
// asking for its own bound just before it is written, so that the records are walked once (a bound worked
// out first walks them all, and a large list no longer in the caches costs that walk twice). Room for the
// other fields is kept free ahead of every record.
void EmitGrowingOnePass(std::ostringstream& c, const ClassModel& m) {
  const std::string& X = m.name;
  c << "bool " << X << "::_WriteOnePass(std::span<const uint8_t>& bytes) const {\n";
  c << OnePassBound(m, false) << "  const size_t reserve = bound;\n";
  c << "  ::tmb::internal::OnePassBuffer out(reserve);\n";
  c << "  uint8_t* p = out.Begin();\n  uint8_t* end = out.End();\n";
  for (const Field& f : m.fields) {
    const FieldDescriptor* fd = f.fd;
    if (!f.repeated || !IsMessage(fd)) {
      c << WriteField(f);
      continue;
    }
    const uint32_t tag = WireTag(fd);
    const int most = ScalarRecordMax(fd->message_type());
    const std::string each = most >= 0 && most < 0x80
                                 ? std::to_string(TagSize(tag) + 1 + most) + "u"
                                 : std::to_string(TagSize(tag) + 5) + "u + v->_WriteBound()";
    c << "  for (size_t i = 0, count = " << f.member
      << ".size(), from = static_cast<size_t>(p - out.Begin()); i < count; ++i) {\n";
    c << "    const auto& v = " << f.member << "[i];\n";
    c << "    const size_t need = reserve + " << each << ";\n";
    c << "    if (static_cast<size_t>(end - p) < need) p = out.Grow(p, need, i, count, from, end);\n";
    c << WriteOneField(fd, tag, "v") << "  }\n";
  }
  c << "  bytes = out.Bytes(p);\n  return true;\n}\n\n";
}

}  // namespace

std::string OnePassBound(const ClassModel& m, bool lists_of_records) {
  int fixed = 0;
  std::ostringstream c;
  for (const Field& f : m.fields) {
    const FieldDescriptor* fd = f.fd;
    if (!lists_of_records && f.repeated && IsMessage(fd)) continue;
    const int tag_size = TagSize(WireTag(fd));
    if (IsMessage(fd)) {
      const int most = ScalarRecordMax(fd->message_type());
      if (most < 0 || most >= 0x80) {
        // The record's own bound, and its length at its longest.
        if (f.repeated) {
          c << "  for (const auto& v : " << f.member << ") bound += " << tag_size + 5
            << "u + v->_WriteBound();\n";
        } else {
          c << "  if (" << f.has << ") bound += " << tag_size + 5 << "u + " << f.member
            << "->_WriteBound();\n";
        }
      } else if (f.repeated) {
        c << "  bound += " << f.member << ".size() * " << tag_size + 1 + most << "u;\n";
      } else {
        fixed += tag_size + 1 + most;
      }
    } else if (IsStringLike(fd)) {
      if (f.repeated) {
        c << "  for (const auto& v : " << f.member << ") bound += " << tag_size + 5 << "u + v.size();\n";
      } else {
        fixed += tag_size + 5;
        c << "  bound += " << f.member << ".size();\n";
      }
    } else if (f.repeated && fd->is_packed()) {
      fixed += TagSize((static_cast<uint32_t>(fd->number()) << 3) | 2u) + 5;
      c << "  bound += " << f.member << ".size() * " << MaxValueBytes(fd) << "u;\n";
    } else if (f.repeated) {
      c << "  bound += " << f.member << ".size() * " << tag_size + MaxValueBytes(fd) << "u;\n";
    } else {
      fixed += tag_size + MaxValueBytes(fd);
    }
  }
  return "  size_t bound = " + std::to_string(fixed) + "u;\n" + c.str();
}

void EmitWriters(std::ostringstream& c, const ClassModel& m) {
  const std::string& X = m.name;
  c << "int32_t " << X << "::SerializedSize() const {\n";
  c << "  int32_t size = memoizedSerializedSize.load(std::memory_order_relaxed);\n  if (size != -1) return "
       "size;\n";
  c << "  size_t total = 0;\n";
  for (const Field& f : m.fields) {
    const FieldDescriptor* fd = f.fd;
    int tag_size = 1;
    for (uint32_t t = WireTag(fd); t >= 0x80; t >>= 7) ++tag_size;
    if (f.repeated) {
      const std::string each = SizeOfValue(fd, "v");
      const bool fixed = std::isdigit(static_cast<unsigned char>(each[0])) != 0;
      if (fd->is_packed()) {
        c << "  if (!" << f.member << ".empty()) {\n    size_t data = 0;\n";
        if (fixed) {
          c << "    data = " << each << "u * " << f.member << ".size();\n";
        } else {
          c << "    for (const auto& v : " << f.member << ") data += static_cast<size_t>(" << each << ");\n";
        }
        c << "    total += " << tag_size << " + ::tmb::wire::LengthDelimitedSize(data);\n  }\n";
      } else if (fixed) {
        c << "  total += (" << tag_size << "u + " << each << "u) * " << f.member << ".size();\n";
      } else {
        c << "  for (const auto& v : " << f.member << ") total += " << tag_size << " + static_cast<size_t>("
          << each << ");\n";
      }
    } else {
      c << "  if (" << f.has << ") total += " << tag_size << " + static_cast<size_t>("
        << SizeOfValue(fd, f.member) << ");\n";
    }
  }
  c << "  if (total > 0x7FFFFFFFu) ::tmb::internal::ThrowTooLargeToEncode();\n";
  c << "  size = static_cast<int32_t>(total);\n  memoizedSerializedSize.store(size, "
       "std::memory_order_relaxed);\n  return size;\n}\n\n";

  // WriteTo: the cursor stays in a register; each field checks its room once, exactly only near the end.
  c << "void " << X << "::WriteTo(::tmb::WireWriter& output) const {\n  SerializedSize();\n";
  c << "  output.SetCursor(_WriteFields(output.Cursor(), output.End()));\n}\n\n";
  c << "size_t " << X << "::_WriteBound() const {\n" << OnePassBound(m, true) << "  return bound;\n}\n\n";
  bool lists_of_records = false;
  for (const Field& f : m.fields) lists_of_records = lists_of_records || (f.repeated && IsMessage(f.fd));
  if (lists_of_records) {
    EmitGrowingOnePass(c, m);
  } else {
    c << "bool " << X << "::_WriteOnePass(std::span<const uint8_t>& bytes) const {\n";
    c << "  return ::tmb::internal::WriteOnePass(bytes, _WriteBound(), this, [](const void* m, uint8_t* p, "
         "uint8_t* end) {\n    return static_cast<const "
      << X << "*>(m)->_WriteFields(p, end);\n  });\n}\n\n";
  }
  const int scalar_most = ScalarRecordMax(m.d);
  if (scalar_most > 0 && scalar_most <= kScalarRecordWriteLimit) {
    // Scalars alone: one check for the lot; near the end the fields go through a scratch buffer first.
    c << "uint8_t* " << X << "::_WriteFields(uint8_t* out, uint8_t* end) const {\n";
    c << "  uint8_t scratch[" << scalar_most << "];\n";
    c << "  uint8_t* const start = end - out >= " << scalar_most << " ? out : scratch;\n";
    c << "  uint8_t* p = start;\n";
    for (const Field& f : m.fields) {
      c << "  if (" << f.has << ") {\n    " << PutTag(WireTag(f.fd)) << "\n    " << PutValue(f.fd, f.member)
        << "\n  }\n";
    }
    c << "  const size_t n = static_cast<size_t>(p - start);\n";
    c << "  if (start == out) return out + n;\n";
    c << "  ::tmb::wire::CheckRoom(out, end, n);\n  return ::tmb::wire::PutRaw(out, scratch, n);\n}\n\n";
  } else {
    c << "uint8_t* " << X << "::_WriteFields(uint8_t* p, [[maybe_unused]] uint8_t* end) const {\n";
    for (const Field& f : m.fields) c << WriteField(f);
    c << "  return p;\n}\n\n";
  }
}

}  // namespace tmbgen
