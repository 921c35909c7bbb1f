// The rest of each class's source: its instances, field table, reset, the shared walks it hands its
// table to, and its builder; the parser and the writers come from parse.cpp and write.cpp.
#include <algorithm>
#include <set>

#include "emit.h"

namespace tmbgen {

namespace {

// The class's field table: one constant entry per field, read by the shared walks of net/field_table.h.
void EmitLayout(std::ostringstream& c, const ClassModel& m) {
  const std::string& X = m.name;
  uint32_t hash_seed = 2166136261u;
  for (char ch : m.d->full_name()) {
    hash_seed ^= static_cast<uint8_t>(ch);
    hash_seed *= 16777619u;
  }
  c << "struct " << X << "::_layout {\n";
  if (!m.fields.empty()) {
    c << "  static constexpr ::tmb::internal::FieldEntry fields[] = {\n";
    for (const Field& f : m.fields) {
      const FieldDescriptor* fd = f.fd;
      std::string ops = "nullptr";
      if (IsMessage(fd)) {
        ops = "&::tmb::internal::RecordOpsOf<" + QualifiedClass(fd->message_type()) + ">::ops";
      } else if (IsEnum(fd)) {
        const std::string E = QualifiedEnum(fd->enum_type());
        ops = "&::tmb::internal::EnumOpsOf<" + E + ", &" + E + "_Name>::ops";
      }
      c << "      {\"" << fd->name() << "\", offsetof(" << X << ", " << f.member << "), "
        << (f.repeated ? std::string("0") : "offsetof(" + X + ", " + f.has + ")")
        << ", static_cast<::tmb::internal::FieldKind>(" << static_cast<int>(fd->type()) << "), "
        << (f.repeated ? "true" : "false") << ", " << ops << "},\n";
    }
    c << "  };\n";
  }
  c << "  static constexpr ::tmb::internal::ClassTable table{" << hash_seed << "u, "
    << (m.fields.empty() ? "nullptr" : "fields") << ", " << m.fields.size() << "};\n";
  c << "};\n\n";
}

void EmitBuilderDefs(std::ostringstream& c, const ClassModel& m) {
  const std::string& X = m.name;
  // Builder: the steps are BuilderCore's; what is left here converts between the class and the core.
  const std::string B = X + "::Builder";
  c << B << "::Builder() : BuilderCore(std::const_pointer_cast<" << X << ">(" << X
    << "::DefaultInstancePtr())) {}\n\n";
  c << B << "::Builder(std::shared_ptr<const " << X
    << "> prototype)\n    : BuilderCore(std::const_pointer_cast<" << X << ">(std::move(prototype))) {\n";
  c << "  if (!result_) ::tmb::internal::ThrowArgumentNull(\"prototype\");\n}\n\n";
  c << B << "::Builder(Builder&&) noexcept = default;\n";
  c << B << "& " << B << "::operator=(Builder&&) noexcept = default;\n";
  c << B << "::~Builder() = default;\n\n";

  for (const Field& f : m.fields) {
    const FieldDescriptor* fd = f.fd;
    if (f.repeated || !IsMessage(fd)) continue;
    const std::string VT = ValueType(fd);
    const std::string R = QualifiedClass(fd->message_type());
    c << B << "& " << B << "::Merge" << f.P << "(" << VT
      << " value) {\n  if (!value) ::tmb::internal::ThrowArgumentNull(\"value\");\n";
    c << "  " << X << "& m = PrepareBuilder();\n";
    c << "  if (m." << f.has << " && m." << f.member << " && m." << f.member << ".get() != &" << R
      << "::DefaultInstance()) {\n";
    c << "    m." << f.member << " = " << R << "::CreateBuilder(m." << f.member
      << ").MergeFrom(*value).BuildPartial();\n";
    c << "  } else {\n    m." << f.member << " = std::move(value);\n  }\n  m." << f.has
      << " = true;\n  return *this;\n}\n\n";
  }

  c << B << "& " << B << "::Clear() {\n  ClearCore(" << X
    << "::DefaultInstancePtr());\n  return *this;\n}\n\n";
  c << B << " " << B << "::Clone() const {\n  Builder copy;\n  CloneCore(copy);\n  return copy;\n}\n\n";
  c << "std::unique_ptr<::tmb::MessageBuilder> " << B
    << "::CloneBuilder() const {\n  return std::unique_ptr<::tmb::MessageBuilder>(new "
       "Builder(Clone()));\n}\n\n";
  c << B << "& " << B
    << "::MergeFrom(const ::tmb::Message& other) {\n  MergeAnyCore(other);\n  return *this;\n}\n\n";
  c << B << "& " << B << "::MergeFrom(const " << X
    << "& other) {\n  MergeSameCore(other);\n  return *this;\n}\n\n";
  c << B << "& " << B << "::MergeFrom(::tmb::WireReader& input) {\n  " << X
    << "::MergeFields(PrepareBuilder(), input);\n  return *this;\n}\n\n";
  c << "::tmb::MsgPtr<" << X << "> " << B
    << "::BuildPartial() {\n  BuildCore();\n  return std::static_pointer_cast<const " << X
    << ">(result_);\n}\n\n";
}

}  // namespace

void EmitEnumDefs(std::ostringstream& c, const EnumDescriptor* e) {
  std::string n = EnumName(e);
  std::set<int> seen;
  std::ostringstream cases_valid, cases_name;
  for (int i = 0; i < e->value_count(); ++i) {
    int v = e->value(i)->number();
    if (!seen.insert(v).second) continue;  // aliases share the first name
    cases_valid << "    case " << v << ":\n";
    cases_name << "    case " << n << "::" << e->value(i)->name() << ": return \"" << e->value(i)->name()
               << "\";\n";
  }
  c << "bool " << n << "_IsValid(int32_t value) {\n  switch (value) {\n"
    << cases_valid.str() << "      return true;\n    default:\n      return false;\n  }\n}\n\n";
  c << "std::string_view " << n << "_Name(" << n << " value) {\n  switch (value) {\n"
    << cases_name.str() << "  }\n  return {};\n}\n\n";
}

void EmitClassDefs(std::ostringstream& c, const ClassModel& m) {
  const std::string& X = m.name;
  c << "// ---------------------------------------------------------------- " << X << "\n\n";
  // Each construction site of make_shared costs the compiler a copy of the whole allocation and constructor;
  // one site per class keeps that to once.
  c << "[[gnu::noinline]] std::shared_ptr<" << X << "> " << X << "::_make() {\n  return std::allocate_shared<"
    << X << ">(::tmb::internal::MessageAllocator<" << X << ">(), PrivateKey{});\n}\n\n";
  c << "const std::shared_ptr<const " << X << ">& " << X << "::DefaultInstancePtr() {\n";
  c << "  static const std::shared_ptr<const " << X << "> instance = [] {\n";
  c << "    auto m = _make();\n    m->MakeReadOnly();\n    return m;\n  }();\n";
  c << "  return instance;\n}\n\n";
  c << "const " << X << "& " << X << "::DefaultInstance() { return *DefaultInstancePtr(); }\n\n";
  if (m.msg_id != 0) {
    c << "const ::tmb::MessageExtension& " << X << "::Msg() {\n";
    c << "  static const ::tmb::MessageExtension extension(kTypeName, MsgFieldNumber, "
         "&::tmb::internal::DefaultAsMessage<"
      << X << ">, &::tmb::internal::ParseAsMessage<" << X << ">);\n";
    c << "  return extension;\n}\n\n";
  }
  EmitLayout(c, m);
  c << "uint32_t " << X << "::FieldTagForName(std::string_view name) {\n";
  c << "  return ::tmb::internal::TagForName(_" << m.arrays << "FieldNames, _" << m.arrays
    << "FieldTags, name);\n}\n\n";

  c << X << "::Builder " << X << "::CreateBuilder() { return Builder(); }\n";
  c << X << "::Builder " << X << "::CreateBuilder(std::shared_ptr<const " << X
    << "> prototype) { return Builder(std::move(prototype)); }\n";
  c << X << "::Builder " << X << "::ToBuilder() const { return Builder(std::static_pointer_cast<const " << X
    << ">(shared_from_this())); }\n";
  c << X << "::Builder " << X << "::CreateBuilderForType() const { return Builder(); }\n";
  // A plain new into the base's pointer: make_unique would instantiate the pointer templates once per class.
  c << "std::unique_ptr<::tmb::MessageBuilder> " << X
    << "::NewBuilderForType() const { return std::unique_ptr<::tmb::MessageBuilder>(new Builder()); }\n";
  c << "std::unique_ptr<::tmb::MessageBuilder> " << X
    << "::NewBuilderFromThis() const { return std::unique_ptr<::tmb::MessageBuilder>(new "
       "Builder(ToBuilder())); "
       "}\n\n";

  c << X << "& " << X << "::MakeReadOnly() {\n";
  for (const Field& f : m.fields)
    if (f.repeated) c << "  " << f.member << ".MakeReadOnly();\n";
  c << "  return *this;\n}\n\n";

  c << "::tmb::MsgPtr<" << X << "> " << X << "::ParseFrom(::tmb::WireReader& input) {\n";
  c << "  auto m = _make();\n  MergeFields(*m, input);\n  m->MakeReadOnly();\n  return m;\n}\n\n";
  c << "void " << X << "::_ParseOnto(::tmb::FrozenList<::tmb::MsgPtr<" << X
    << ">>& list, ::tmb::WireReader& input) {\n";
  c << "  const ::tmb::MsgPtr<" << X << ">* kept = list.KeepSpare();\n";
  c << "  if (kept == nullptr) {\n    list.AddUnchecked(ParseFrom(input));\n    return;\n  }\n";
  c << "  // Nothing else can see it: it was made writable and only frozen since.\n";
  c << "  " << X << "& m = const_cast<" << X << "&>(**kept);\n";
  c << "  m._Reset();\n";
  c << "  try {\n    MergeFields(m, input);\n  } catch (...) {\n";
  c << "    // A record the parse gave up on is not the list's: as if it had never been added.\n";
  c << "    list.DropLast();\n    throw;\n  }\n";
  c << "  m.MakeReadOnly();\n}\n\n";
  c << "void " << X << "::_Reset() {\n";
  // Flags first, then the values in member order: neighbouring constant stores merge into wide ones.
  for (const Field& f : m.fields) {
    if (!f.repeated) c << "  " << f.has << " = false;\n";
  }
  for (const Field* fp : FieldsByRank(m)) {
    const Field& f = *fp;
    const FieldDescriptor* fd = f.fd;
    if (f.repeated) {
      c << "  " << f.member << ".ResetForReuse();\n";
      continue;
    }
    const std::string def = DefaultValue(fd);
    if (IsMessage(fd)) {
      c << "  " << f.member << ".reset();\n";
    } else if (IsStringLike(fd)) {
      c << "  " << f.member << (def.empty() ? ".clear();\n" : ".assign(" + def + ");\n");
    } else if (IsEnum(fd)) {
      c << "  " << f.member << " = static_cast<int32_t>(" << def << ");\n";
    } else {
      c << "  " << f.member << " = " << def << ";\n";
    }
  }
  c << "  memoizedSerializedSize.store(-1, std::memory_order_relaxed);\n}\n\n";
  EmitParser(c, m);
  EmitWriters(c, m);

  c << "bool " << X << "::Equals(const ::tmb::Message& other) const {\n";
  c << "  if (this == &other) return true;\n";
  c << "  if (typeid(other) != typeid(" << X << ")) return false;\n";
  c << "  return ::tmb::internal::TableEquals(_layout::table, this, &static_cast<const " << X
    << "&>(other));\n}\n\n";
  c << "int32_t " << X
    << "::GetHashCode() const { return ::tmb::internal::TableHash(_layout::table, this); }\n\n";
  c << "void " << X
    << "::PrintTo(std::ostream& out) const { ::tmb::internal::TablePrint(_layout::table, this, out); }\n\n";

  c << "std::shared_ptr<::tmb::internal::GeneratedMessage> " << X << "::_New() const { return _make(); }\n\n";
  c << "void " << X << "::_MergeSame(const ::tmb::internal::GeneratedMessage& other) {\n";
  c << "  ::tmb::internal::TableMergeFrom(_layout::table, this, &static_cast<const " << X
    << "&>(other));\n}\n\n";
  EmitBuilderDefs(c, m);
}

}  // namespace tmbgen
