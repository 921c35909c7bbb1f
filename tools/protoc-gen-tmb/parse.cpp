// The parser's walk of each class, MergeFields.
#include "emit.h"

namespace tmbgen {

namespace {

std::string ReadValue(const FieldDescriptor* fd) {
  return std::string("input.Read") + KindOf(fd).suffix + "()";
}

// A tag the parser tries before its general read: the one the writer puts at field `field` (packed or
// not), `used` when some field's read is followed by it.
struct ExpectedTag {
  size_t field;
  bool packed;
  uint32_t tag;
  bool used;
};

std::vector<ExpectedTag> ExpectedTags(const ClassModel& m) {
  std::vector<ExpectedTag> out;
  for (size_t i = 0; i < m.fields.size(); ++i) {
    const FieldDescriptor* fd = m.fields[i].fd;
    const bool packed = m.fields[i].repeated && fd->is_packed();
    const uint32_t tag = packed ? (static_cast<uint32_t>(fd->number()) << 3) | 2u : WireTag(fd);
    // Tried in one or two bytes only; a list follows itself, every field the one before it, the first
    // field the start.
    const bool used = tag < (1u << 14);
    out.push_back({i, packed, tag, used});
  }
  return out;
}

// A record of two or more scalars, each with a one-byte tag: its fields in order are read ahead first
// (EmitAheadRead).
bool ReadsAhead(const ClassModel& m) {
  if (m.fields.size() < 2) return false;
  for (const Field& f : m.fields) {
    const FieldDescriptor* fd = f.fd;
    if (f.repeated || IsMessage(fd) || IsStringLike(fd) || WireTag(fd) >= 0x80) return false;
  }
  return true;
}

// The value read ahead into `v` as the field's own type.
std::string AheadValue(const FieldDescriptor* fd, const std::string& v) {
  switch (fd->type()) {
    case FieldDescriptor::TYPE_INT32:
    case FieldDescriptor::TYPE_ENUM:
    case FieldDescriptor::TYPE_SFIXED32:
      return "static_cast<int32_t>(" + v + ")";
    case FieldDescriptor::TYPE_INT64:
    case FieldDescriptor::TYPE_SFIXED64:
      return "static_cast<int64_t>(" + v + ")";
    case FieldDescriptor::TYPE_UINT32:
    case FieldDescriptor::TYPE_FIXED32:
      return "static_cast<uint32_t>(" + v + ")";
    case FieldDescriptor::TYPE_BOOL:
      return "(" + v + " != 0)";
    case FieldDescriptor::TYPE_SINT32:
      return "static_cast<int32_t>((static_cast<uint32_t>(" + v + ") >> 1) ^ (0u - (static_cast<uint32_t>(" +
             v + ") & 1)))";
    case FieldDescriptor::TYPE_SINT64:
      return "static_cast<int64_t>((" + v + " >> 1) ^ (0ull - (" + v + " & 1)))";
    case FieldDescriptor::TYPE_FLOAT:
      return "std::bit_cast<float>(static_cast<uint32_t>(" + v + "))";
    case FieldDescriptor::TYPE_DOUBLE:
      return "std::bit_cast<double>(" + v + ")";
    default:
      return v;
  }
}

// Reads the fields in the order the writer puts them, each tag and value from bytes known to be readable,
// and keeps what was read only when it ends inside the record: one check for the lot instead of two a
// field. Anything else (a field missing, another order, a varint longer than eight bytes, a record shorter
// than what was read) leaves the rest, or all, to the checked walk below, which reads as before.
void EmitAheadRead(std::ostringstream& c, const ClassModel& m) {
  int need = 0;
  bool any_varint = false;
  for (const Field& f : m.fields) {
    const int fixed = KindOf(f.fd).fixed_size;
    need += 1 + (fixed > 0 ? fixed : 8);
    any_varint = any_varint || fixed <= 0;
  }
  c << "  if (const uint8_t* q = input.AheadFor(" << need << ")) {\n";
  c << "    uint64_t";
  for (size_t i = 0; i < m.fields.size(); ++i) c << (i ? ", v" : " v") << i + 1;
  c << ";\n    int n = 0;\n";
  std::string indent = "    ";
  for (size_t i = 0; i < m.fields.size(); ++i) {
    const FieldDescriptor* fd = m.fields[i].fd;
    const int fixed = KindOf(fd).fixed_size;
    const std::string v = "v" + std::to_string(i + 1);
    c << indent << "if (*q == " << WireTag(fd) << "u) {\n";
    indent += "  ";
    c << indent << "++q;\n";
    if (fixed == 4) {
      c << indent << "uint32_t w;\n"
        << indent << "std::memcpy(&w, q, 4);\n"
        << indent << v << " = w;\n"
        << indent << "q += 4;\n";
    } else if (fixed == 8) {
      c << indent << "std::memcpy(&" << v << ", q, 8);\n" << indent << "q += 8;\n";
    } else {
      const bool wide = fd->cpp_type() == FieldDescriptor::CPPTYPE_INT64 ||
                        fd->cpp_type() == FieldDescriptor::CPPTYPE_UINT64;
      c << indent << "if (!::tmb::wire::AheadVarint<" << (wide ? "true" : "false") << ">(q, " << v
        << ")) goto _walk;\n";
    }
    c << indent << "n = " << i + 1 << ";\n";
  }
  for (size_t i = m.fields.size(); i > 0; --i) {
    indent.resize(indent.size() - 2);
    c << indent << "}\n";
  }
  c << "    if (n != 0 && input.TakeAhead(q)) {\n      switch (n) {\n";
  for (size_t i = m.fields.size(); i > 0; --i) {
    const Field& f = m.fields[i - 1];
    const FieldDescriptor* fd = f.fd;
    const std::string value = AheadValue(fd, "v" + std::to_string(i));
    c << "        case " << i << ":\n";
    if (IsEnum(fd)) {
      c << "          if (" << QualifiedEnum(fd->enum_type()) << "_IsValid(" << value << ")) {\n"
        << "            m." << f.member << " = " << value << ";\n            m." << f.has << " = true;\n"
        << "          }\n";
    } else {
      c << "          m." << f.member << " = " << value << ";\n          m." << f.has << " = true;\n";
    }
    if (i > 1) c << "          [[fallthrough]];\n";
  }
  c << "      }\n      if (input.TakeEnd()) return;\n    }\n  }\n";
  if (any_varint) c << "_walk:\n";
}

}  // namespace

void EmitParser(std::ostringstream& c, const ClassModel& m) {
  const std::string& X = m.name;
  // The wire walks stay written out per class: they run for every message sent or received, where
  // straight-line code beats a walk over the table.
  // The switch goes by field number, which keeps its cases dense (one jump table even when tags take two
  // bytes); each case then checks the whole tag, so a known number with another wire type is skipped.
  // After each field the tag the writer puts next is tried first (the same again for a list, then the
  // next field), which jumps straight to that field's read without the general tag read and switch.
  const std::vector<ExpectedTag> expected = ExpectedTags(m);
  auto label = [&](size_t i, bool packed) {
    for (const ExpectedTag& e : expected)
      if (e.field == i && e.packed == packed && e.used)
        return "        _" + std::string(packed ? "p" : "f") + std::to_string(m.fields[i].fd->number()) +
               ":\n";
    return std::string();
  };
  auto next = [&](size_t i) {
    std::string out;
    const auto try_tag = [&](size_t field) {
      for (const ExpectedTag& e : expected)
        if (e.field == field && e.used)
          out += "if (input.TakeTag<" + std::to_string(e.tag) + "u>()) goto _" + (e.packed ? "p" : "f") +
                 std::to_string(m.fields[field].fd->number()) + ";\n          ";
    };
    if (m.fields[i].repeated && !m.fields[i].fd->is_packed()) try_tag(i);
    if (i + 1 < m.fields.size()) {
      try_tag(i + 1);
    } else {
      // After the last field the record most often ends: said without the tag read and the switch.
      out += "if (input.TakeEnd()) return;\n          ";
    }
    return out + "continue;";
  };
  c << "void " << X << "::MergeFields([[maybe_unused]] " << X << "& m, ::tmb::WireReader& input) {\n";
  c << "  uint32_t tag;\n";
  if (ReadsAhead(m)) EmitAheadRead(c, m);
  for (const ExpectedTag& e : expected)
    if (e.field == 0 && e.used)
      c << "  if (input.TakeTag<" << e.tag << "u>()) goto _" << (e.packed ? "p" : "f")
        << m.fields[0].fd->number() << ";\n";
  c << "  for (;;) {\n    tag = input.ReadTag();\n    switch (tag >> 3) {\n";
  c << "      case 0:\n        return;\n";
  for (size_t fi = 0; fi < m.fields.size(); ++fi) {
    const Field& f = m.fields[fi];
    const FieldDescriptor* fd = f.fd;
    const uint32_t tag = WireTag(fd);
    c << "      case " << fd->number() << ":\n";
    if (IsMessage(fd)) {
      std::string R = QualifiedClass(fd->message_type());
      c << "        if (tag == " << tag << "u) {\n" << label(fi, false);
      if (f.repeated) {
        c << "          input.ReadNested([&](::tmb::WireReader& r) { " << R << "::_ParseOnto(m." << f.member
          << ", r); });\n";
      } else {
        c << "          " << R << "::Builder b = m." << f.has << " ? " << R << "::CreateBuilder(m."
          << f.member << ") : " << R << "::CreateBuilder();\n";
        c << "          input.ReadNested([&](::tmb::WireReader& r) { b.MergeFrom(r); });\n";
        c << "          m." << f.member << " = b.BuildPartial();\n          m." << f.has << " = true;\n";
      }
      c << "          " << next(fi) << "\n        }\n        break;\n";
      continue;
    }
    if (f.repeated) {
      std::string add;
      if (IsEnum(fd)) {
        add = "{ const int32_t v = r.ReadEnum(); if (" + QualifiedEnum(fd->enum_type()) + "_IsValid(v)) m." +
              f.member + ".AddUnchecked(static_cast<" + QualifiedEnum(fd->enum_type()) + ">(v)); }";
      } else if (IsStringLike(fd)) {
        add = "{ const std::string_view v = r.ReadView(); m." + f.member + ".AddReused().assign(v); }";
      } else {
        add = "m." + f.member + ".AddUnchecked(r.Read" + std::string(KindOf(fd).suffix) + "());";
      }
      c << "        if (tag == " << tag << "u) {\n"
        << label(fi, false) << "          ::tmb::WireReader& r = input;\n          " << add << "\n          "
        << next(fi) << "\n        }\n";
      if (IsPackable(fd)) {
        uint32_t packed = (static_cast<uint32_t>(fd->number()) << 3) | 2u;
        c << "        if (tag == " << packed << "u) {\n"
          << label(fi, true) << "          input.ReadPacked([&](::tmb::WireReader& r) { " << add
          << " });\n          " << next(fi) << "\n        }\n";
      }
      c << "        break;\n";
      continue;
    }
    c << "        if (tag == " << tag << "u) {\n" << label(fi, false);
    if (IsEnum(fd)) {
      c << "          const int32_t v = input.ReadEnum();\n          // A number that is not a member is "
           "dropped; the field keeps its state.\n"
        << "          if (" << QualifiedEnum(fd->enum_type()) << "_IsValid(v)) {\n            m." << f.member
        << " = v;\n            m." << f.has << " = true;\n          }\n";
    } else if (IsStringLike(fd)) {
      c << "          input.ReadString(m." << f.member << ");\n          m." << f.has << " = true;\n";
    } else {
      c << "          m." << f.member << " = " << ReadValue(fd) << ";\n          m." << f.has << " = true;\n";
    }
    c << "          " << next(fi) << "\n        }\n        break;\n";
  }
  c << "      default:\n        break;\n    }\n";
  c << "    if (::tmb::wire::TagWireType(tag) == ::tmb::wire::kEndGroup) return;\n";
  c << "    input.SkipField(tag);\n  }\n}\n\n";
}

}  // namespace tmbgen
