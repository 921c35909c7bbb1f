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
        c << "          input.ReadNested([&](::tmb::WireReader& r) { m." << f.member << ".AddUnchecked(" << R
          << "::_ParseReusing(m." << f.member << ".TakeSpare(), r)); });\n";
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
