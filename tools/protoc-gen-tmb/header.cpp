// The message header: enum declarations, each class and its builder, and the builder's inline setters.
#include <algorithm>
#include <limits>

#include "emit.h"

namespace tmbgen {

void EmitEnumDecl(std::ostringstream& h, const EnumDescriptor* e, bool plain) {
  std::string n = EnumName(e);
  h << (plain ? "enum " : "enum class ") << n << " : int32_t {\n";
  for (int i = 0; i < e->value_count(); ++i) {
    h << "  " << e->value(i)->name() << " = ";
    int v = e->value(i)->number();
    if (v == std::numeric_limits<int32_t>::min())
      h << "std::numeric_limits<int32_t>::min()";
    else
      h << v;
    h << ",\n";
  }
  h << "};\n";
  h << "bool " << n << "_IsValid(int32_t value);\n";
  h << "// The member's name; empty for a number that is not a member.\n";
  h << "std::string_view " << n << "_Name(" << n << " value);\n\n";
}

void EmitClassDecl(std::ostringstream& h, const ClassModel& m) {
  const std::string& X = m.name;
  const Descriptor* d = m.d;
  h << "class " << X << " final : public ::tmb::internal::GeneratedMessage {\n";
  h << "  struct PrivateKey {\n    explicit PrivateKey() = default;\n  };\n\n public:\n";
  h << "  class Builder;\n";
  // Types: nested enums and records.
  h << "  struct Types {\n";
  for (int i = 0; i < d->enum_type_count(); ++i) {
    h << "    using " << d->enum_type(i)->name() << " = " << QualifiedEnum(d->enum_type(i)) << ";\n";
  }
  for (int i = 0; i < d->nested_type_count(); ++i) {
    h << "    using " << d->nested_type(i)->name() << " = " << QualifiedClass(d->nested_type(i)) << ";\n";
  }
  h << "  };\n\n";
  h << "  static constexpr std::string_view kTypeName = \"" << RelativeName(d->full_name(), d->file())
    << "\";\n";
  if (m.msg_id != 0) h << "  static constexpr int32_t MsgFieldNumber = " << m.msg_id << ";\n";
  for (const Field& f : m.fields) {
    h << "  static constexpr int " << f.P << "FieldNumber = " << f.fd->number() << ";\n";
  }
  std::vector<const Field*> sorted;
  for (const Field& f : m.fields) sorted.push_back(&f);
  std::sort(sorted.begin(), sorted.end(),
            [](const Field* a, const Field* b) { return a->fd->name() < b->fd->name(); });
  h << "  static constexpr std::array<std::string_view, " << sorted.size() << "> _" << m.arrays
    << "FieldNames{";
  for (size_t i = 0; i < sorted.size(); ++i) h << (i ? ", " : "") << "\"" << sorted[i]->fd->name() << "\"";
  h << "};\n";
  h << "  static constexpr std::array<uint32_t, " << sorted.size() << "> _" << m.arrays << "FieldTags{";
  for (size_t i = 0; i < sorted.size(); ++i) h << (i ? ", " : "") << WireTag(sorted[i]->fd) << "u";
  h << "};\n\n";

  h << "  explicit " << X << "(PrivateKey) {}\n";
  h << "  static const " << X << "& DefaultInstance();\n";
  h << "  static const std::shared_ptr<const " << X << ">& DefaultInstancePtr();\n";
  if (m.msg_id != 0) h << "  static const ::tmb::MessageExtension& Msg();\n";
  h << "  // The wire tag of a field given by its proto name; 0 when the class has no such field.\n";
  h << "  static uint32_t FieldTagForName(std::string_view name);\n";
  h << "  const " << X << "& ThisMessage() const { return *this; }\n\n";

  for (const Field& f : m.fields) {
    const FieldDescriptor* fd = f.fd;
    if (f.repeated) {
      h << "  const " << ListType(f) << "& " << f.P << "List() const { return " << f.member << "; }\n";
      h << "  int " << f.P << "Count() const { return " << f.member << ".Count(); }\n";
      if (IsMessage(fd)) {
        h << "  const " << QualifiedClass(fd->message_type()) << "& Get" << f.P
          << "(int index) const { return *" << f.member << ".at(index); }\n";
      } else if (IsStringLike(fd)) {
        h << "  const std::string& Get" << f.P << "(int index) const { return " << f.member
          << ".at(index); }\n";
      } else {
        h << "  " << ValueType(fd) << " Get" << f.P << "(int index) const { return " << f.member
          << ".at(index); }\n";
      }
    } else {
      h << "  bool Has" << f.P << "() const { return " << f.has << "; }\n";
      if (IsMessage(fd)) {
        std::string R = QualifiedClass(fd->message_type());
        h << "  const " << R << "& " << f.P << "() const { return " << f.member << " ? *" << f.member << " : "
          << R << "::DefaultInstance(); }\n";
      } else if (IsStringLike(fd)) {
        h << "  const std::string& " << f.P << "() const { return " << f.member << "; }\n";
      } else if (IsEnum(fd)) {
        // Stored as its number, so the shared field walks read every enum alike.
        h << "  " << ValueType(fd) << " " << f.P << "() const { return static_cast<" << ValueType(fd) << ">("
          << f.member << "); }\n";
      } else {
        h << "  " << ValueType(fd) << " " << f.P << "() const { return " << f.member << "; }\n";
      }
    }
  }
  h << "\n";
  h << "  static Builder CreateBuilder();\n";
  h << "  static Builder CreateBuilder(std::shared_ptr<const " << X << "> prototype);\n";
  h << "  Builder ToBuilder() const;\n";
  h << "  Builder CreateBuilderForType() const;\n\n";
  h << "  static ::tmb::MsgPtr<" << X << "> ParseFrom(::tmb::WireReader& input);\n";
  h << "  static ::tmb::MsgPtr<" << X
    << "> ParseFrom(::tmb::WireReader& input, const ::tmb::ExtensionRegistry*) { return ParseFrom(input); "
       "}\n";
  h << "  static ::tmb::MsgPtr<" << X
    << "> ParseFrom(std::span<const uint8_t> data) { return ::tmb::internal::ParseBytes<" << X
    << ">(data.data(), data.size()); }\n";
  h << "  static ::tmb::MsgPtr<" << X
    << "> ParseFrom(std::span<const uint8_t> data, const ::tmb::ExtensionRegistry*) { return "
       "ParseFrom(data); }\n";
  h << "  static ::tmb::MsgPtr<" << X
    << "> ParseFrom(std::string_view data) { return ParseFrom(::tmb::internal::AsBytes(data)); }\n";
  h << "  static ::tmb::MsgPtr<" << X
    << "> ParseFrom(std::string_view data, const ::tmb::ExtensionRegistry*) { return ParseFrom(data); }\n";
  h << "  static ::tmb::MsgPtr<" << X
    << "> ParseFrom(std::istream& input) { return "
       "ParseFrom(std::string_view(::tmb::internal::ReadStreamForParse(input))); }\n";
  h << "  static ::tmb::MsgPtr<" << X
    << "> ParseFrom(std::istream& input, const ::tmb::ExtensionRegistry*) { return ParseFrom(input); }\n";
  h << "  static ::tmb::MsgPtr<" << X
    << "> ParseDelimitedFrom(std::istream& input) { return "
       "ParseFrom(std::string_view(::tmb::internal::ReadDelimitedForParse(input))); }\n";
  h << "  static ::tmb::MsgPtr<" << X
    << "> ParseDelimitedFrom(std::istream& input, const ::tmb::ExtensionRegistry*) { return "
       "ParseDelimitedFrom(input); }\n\n";

  h << "  std::string_view TypeName() const override { return kTypeName; }\n";
  h << "  int32_t MsgId() const override { return " << m.msg_id << "; }\n";
  h << "  int32_t SerializedSize() const override;\n";
  h << "  using ::tmb::Message::WriteTo;\n";
  h << "  void WriteTo(::tmb::WireWriter& output) const override;\n";
  h << "  const " << X << "& DefaultInstanceForType() const override { return DefaultInstance(); }\n";
  h << "  std::unique_ptr<::tmb::MessageBuilder> NewBuilderForType() const override;\n";
  h << "  std::unique_ptr<::tmb::MessageBuilder> NewBuilderFromThis() const override;\n";
  h << "  bool Equals(const ::tmb::Message& other) const override;\n";
  h << "  int32_t GetHashCode() const override;\n";
  h << "  void PrintTo(std::ostream& out) const override;\n";
  h << "  std::span<const std::string_view> FieldNames() const override { return _" << m.arrays
    << "FieldNames; }\n";
  h << "  std::span<const uint32_t> FieldTags() const override { return _" << m.arrays << "FieldTags; }\n";
  h << "  " << X << "& MakeReadOnly() override;\n";
  h << "  // For generated code: parses one more record of `list`, into a kept one nothing else holds where\n"
       "  // there is one, else into a new one.\n";
  h << "  static void _ParseOnto(::tmb::FrozenList<::tmb::MsgPtr<" << X
    << ">>& list, ::tmb::WireReader& input);\n";
  h << "  // For generated code: the size SerializedSize worked out, once known.\n";
  h << "  int32_t _KnownSize() const {\n    const int32_t s = "
       "memoizedSerializedSize.load(std::memory_order_relaxed);\n"
       "    return s != -1 ? s : "
    << X << "::SerializedSize();\n  }\n";
  h << "  // For generated code: writes the fields at `p`, never past `end`, and returns where it stopped.\n";
  h << "  uint8_t* _WriteFields(uint8_t* p, uint8_t* end) const;\n";
  h << "  // For generated code: the most bytes the message can take, without working out its size.\n";
  h << "  size_t _WriteBound() const;\n";
  h << "  bool _WriteOnePass(std::span<const uint8_t>& bytes) const override;\n";
  h << "\n";
  h << " private:\n  friend class Builder;\n";
  h << "  std::shared_ptr<::tmb::internal::GeneratedMessage> _New() const override;\n";
  h << "  void _Reset() override;\n";
  h << "  void _MergeSame(const ::tmb::internal::GeneratedMessage& other) override;\n";
  h << "  // Where each field sits, for the shared field walks.\n  struct _layout;\n";
  h << "  static void MergeFields(" << X << "& m, ::tmb::WireReader& input);\n";
  h << "  static std::shared_ptr<" << X << "> _make();\n\n";
  // Presence flags side by side, so that a reset clears them in a few wide stores; then the values by
  // size, which leaves little padding.
  for (const Field& f : m.fields) {
    if (!f.repeated) h << "  bool " << f.has << " = false;\n";
  }
  for (const Field* fp : FieldsByRank(m)) {
    const Field& f = *fp;
    if (f.repeated) {
      h << "  " << ListType(f) << " " << f.member << ";\n";
    } else {
      std::string def = DefaultValue(f.fd);
      h << "  "
        << (IsMessage(f.fd)      ? ValueType(f.fd)
            : IsStringLike(f.fd) ? std::string("std::string")
            : IsEnum(f.fd)       ? std::string("int32_t")
                                 : ValueType(f.fd))
        << " " << f.member;
      if (IsMessage(f.fd))
        h << ";\n";
      else if (IsStringLike(f.fd))
        h << (def.empty() ? "" : " = " + def) << ";\n";
      else if (IsEnum(f.fd))
        h << " = static_cast<int32_t>(" << def << ");\n";
      else
        h << " = " << def << ";\n";
    }
  }
  h << "};\n\n";
}

void EmitBuilderDecl(std::ostringstream& h, const ClassModel& m) {
  const std::string& X = m.name;
  h << "class " << X << "::Builder final : public ::tmb::internal::BuilderCore {\n public:\n";
  h << "  Builder();\n";
  h << "  explicit Builder(std::shared_ptr<const " << X << "> prototype);\n";
  // Out of line, so that the many builders made and dropped by callers cost each of them a call (the
  // steps themselves are BuilderCore's, shared by every class).
  h << "  Builder(Builder&&) noexcept;\n  Builder& operator=(Builder&&) noexcept;\n  ~Builder() override;\n";
  h << "  Builder(const Builder&) = delete;\n  Builder& operator=(const Builder&) = delete;\n\n";
  h << "  Builder& ThisBuilder() { return *this; }\n";
  h << "  const " << X << "& DefaultInstanceForType() const override { return " << X
    << "::DefaultInstance(); }\n";
  h << "  bool IsInitialized() const override { return true; }\n";
  h << "  // Makes the builder's own copy first, so the result may be changed in place.\n";
  h << "  " << X << "& MessageBeingBuilt() { return PrepareBuilder(); }\n\n";
  for (const Field& f : m.fields) {
    const FieldDescriptor* fd = f.fd;
    std::string VT = ValueType(fd);
    if (f.repeated) {
      h << "  " << ListType(f) << "& " << f.P << "List() { return PrepareBuilder()." << f.member << "; }\n";
      h << "  int " << f.P << "Count() const { return _r()." << f.P << "Count(); }\n";
      if (IsMessage(fd)) {
        std::string R = QualifiedClass(fd->message_type());
        h << "  const " << R << "& Get" << f.P << "(int index) const { return _r().Get" << f.P
          << "(index); }\n";
        h << "  Builder& Set" << f.P << "(int index, " << VT << " value);\n";
        h << "  Builder& Set" << f.P << "(int index, " << R << "::Builder& builderForValue) { return Set"
          << f.P << "(index, builderForValue.Build()); }\n";
        h << "  Builder& Add" << f.P << "(" << VT << " value);\n";
        h << "  Builder& Add" << f.P << "(" << R << "::Builder& builderForValue) { return Add" << f.P
          << "(builderForValue.Build()); }\n";
        h << "  Builder& Add" << f.P << "(" << R << "::Builder&& builderForValue) { return Add" << f.P
          << "(builderForValue.Build()); }\n";
      } else if (IsStringLike(fd)) {
        h << "  const std::string& Get" << f.P << "(int index) const { return _r().Get" << f.P
          << "(index); }\n";
        h << "  Builder& Set" << f.P << "(int index, std::string value);\n";
        h << "  Builder& Set" << f.P << "(int index, const char* value) { return Set" << f.P
          << "(index, ::tmb::internal::RequireText(value)); }\n";
        h << "  Builder& Add" << f.P << "(std::string value);\n";
        h << "  Builder& Add" << f.P << "(const char* value) { return Add" << f.P
          << "(::tmb::internal::RequireText(value)); }\n";
      } else {
        h << "  " << VT << " Get" << f.P << "(int index) const { return _r().Get" << f.P << "(index); }\n";
        h << "  Builder& Set" << f.P << "(int index, " << VT << " value);\n";
        h << "  Builder& Add" << f.P << "(" << VT << " value);\n";
      }
      h << "  template <class Range>\n  Builder& AddRange" << f.P
        << "(const Range& values) {\n    PrepareBuilder()." << f.member
        << ".AddRange(values);\n    return *this;\n  }\n";
      h << "  Builder& AddRange" << f.P << "(std::initializer_list<" << VT
        << "> values) {\n    PrepareBuilder()." << f.member << ".AddRange(values);\n    return *this;\n  }\n";
      h << "  Builder& Clear" << f.P << "();\n";
    } else {
      h << "  bool Has" << f.P << "() const { return _r().Has" << f.P << "(); }\n";
      if (IsMessage(fd)) {
        std::string R = QualifiedClass(fd->message_type());
        h << "  const " << R << "& " << f.P << "() const { return _r()." << f.P << "(); }\n";
        h << "  Builder& Set" << f.P << "(" << VT << " value);\n";
        h << "  Builder& Set" << f.P << "(" << R << "::Builder& builderForValue) { return Set" << f.P
          << "(builderForValue.Build()); }\n";
        h << "  Builder& Set" << f.P << "(" << R << "::Builder&& builderForValue) { return Set" << f.P
          << "(builderForValue.Build()); }\n";
        h << "  Builder& Merge" << f.P << "(" << VT << " value);\n";
      } else if (IsStringLike(fd)) {
        h << "  const std::string& " << f.P << "() const { return _r()." << f.P << "(); }\n";
        h << "  Builder& Set" << f.P << "(std::string value);\n";
        h << "  Builder& Set" << f.P << "(const char* value) { return Set" << f.P
          << "(::tmb::internal::RequireText(value)); }\n";
      } else {
        h << "  " << VT << " " << f.P << "() const { return _r()." << f.P << "(); }\n";
        h << "  Builder& Set" << f.P << "(" << VT << " value);\n";
      }
      h << "  Builder& Clear" << f.P << "();\n";
    }
  }
  h << "\n  Builder& Clear() override;\n";
  h << "  Builder Clone() const;\n";
  h << "  Builder& MergeFrom(const " << X << "& other);\n";
  h << "  Builder& MergeFrom(const ::tmb::Message& other) override;\n";
  h << "  Builder& MergeFrom(::tmb::WireReader& input) override;\n";
  h << "  Builder& MergeFrom(::tmb::WireReader& input, const ::tmb::ExtensionRegistry*) { return "
       "MergeFrom(input); }\n";
  h << "  Builder& MergeFrom(std::span<const uint8_t> data) { return ::tmb::internal::MergeBytes(*this, "
       "data.data(), data.size()); }\n";
  h << "  Builder& MergeFrom(std::string_view data) { return MergeFrom(::tmb::internal::AsBytes(data)); }\n";
  h << "  Builder& MergeDelimitedFrom(std::istream& input) { return "
       "MergeFrom(std::string_view(::tmb::internal::ReadDelimitedForParse(input))); }\n";
  h << "  ::tmb::MsgPtr<" << X << "> Build() { return BuildPartial(); }\n";
  h << "  ::tmb::MsgPtr<" << X << "> BuildPartial();\n";
  h << "  ::tmb::MsgPtr<::tmb::Message> BuildMessage() override { return Build(); }\n";
  h << "  std::unique_ptr<::tmb::MessageBuilder> CloneBuilder() const override;\n\n";
  h << " private:\n";
  h << "  " << X << "& PrepareBuilder() { return static_cast<" << X << "&>(PrepareCore()); }\n";
  h << "  const " << X << "& _r() const { return static_cast<const " << X << "&>(*result_); }\n";
  h << "};\n\n";
}

void EmitSetterDefs(std::ostringstream& c, const ClassModel& m) {
  const std::string& X = m.name;
  const std::string B = X + "::Builder";
  for (const Field& f : m.fields) {
    const FieldDescriptor* fd = f.fd;
    std::string VT = ValueType(fd);
    if (f.repeated) {
      std::string argT = IsStringLike(fd) ? "std::string" : VT;
      c << "inline " << B << "& " << B << "::Set" << f.P << "(int index, " << argT
        << " value) {\n  PrepareBuilder()." << f.member
        << ".Set(index, std::move(value));\n  return *this;\n}\n";
      c << "inline " << B << "& " << B << "::Add" << f.P << "(" << argT << " value) {\n  PrepareBuilder()."
        << f.member << ".Add(std::move(value));\n  return *this;\n}\n";
      c << "inline " << B << "& " << B << "::Clear" << f.P << "() {\n  PrepareBuilder()." << f.member
        << ".Clear();\n  return *this;\n}\n";
      continue;
    }
    if (IsMessage(fd)) {
      c << "inline " << B << "& " << B << "::Set" << f.P << "(" << VT
        << " value) {\n  if (!value) ::tmb::internal::ThrowArgumentNull(\"value\");\n";
      c << "  " << X << "& m = PrepareBuilder();\n  m." << f.member << " = std::move(value);\n  m." << f.has
        << " = true;\n  return *this;\n}\n";
      c << "inline " << B << "& " << B << "::Clear" << f.P << "() {\n  " << X
        << "& m = PrepareBuilder();\n  m." << f.has << " = false;\n  m." << f.member
        << ".reset();\n  return *this;\n}\n";
      continue;
    }
    std::string argT = IsStringLike(fd) ? "std::string" : VT;
    c << "inline " << B << "& " << B << "::Set" << f.P << "(" << argT << " value) {\n  " << X
      << "& m = PrepareBuilder();\n  m." << f.member << " = "
      << (IsStringLike(fd) ? "std::move(value)"
          : IsEnum(fd)     ? "static_cast<int32_t>(value)"
                           : "value")
      << ";\n  m." << f.has << " = true;\n  return *this;\n}\n";
    std::string def = DefaultValue(fd);
    c << "inline " << B << "& " << B << "::Clear" << f.P << "() {\n  " << X << "& m = PrepareBuilder();\n  m."
      << f.has << " = false;\n  m." << f.member << " = "
      << (IsStringLike(fd) ? (def.empty() ? std::string("std::string()") : "std::string(" + def + ")")
          : IsEnum(fd)     ? "static_cast<int32_t>(" + def + ")"
                           : def)
      << ";\n  return *this;\n}\n";
  }
  c << "\n";
}

}  // namespace tmbgen
