// protoc-gen-tmb: writes our message classes from proto2 schema files.
//
// Run by CMake (cmake/TmbMessages.cmake, `tmb_generate_messages`). For every <stem>.proto it writes
// <subdir>/<stem>.tmb.h and .cpp; with `aggregate=` also the registry of all messages and the wire
// schema text that the HTTPS JSON codec reads.
//
// Generated API, per message or record X (namespace from the package, `tmb`):
//   Constants   X::MsgFieldNumber (messages with option (tmb.msg_id) only), X::<P>FieldNumber per field,
//               X::_<x>FieldNames / X::_<x>FieldTags (sorted proto names and their wire tags),
//               X::kTypeName. <P> is the field name in Pascal case (`tree_no` -> `TreeNo`), or the
//               field option (tmb.accessor) when given.
//   Statics     X::DefaultInstance() (const X&), X::DefaultInstancePtr() (shared_ptr), X::Msg()
//               (the registration, messages only), X::CreateBuilder(), X::CreateBuilder(prototype),
//               X::ParseFrom(span<const uint8_t> | string_view | istream& | WireReader& [, registry]),
//               X::ParseDelimitedFrom(istream& [, registry]), X::FieldTagForName(name) (0 if unknown).
//   Message     Has<P>() and <P>() per optional field (a record field reads as the record's default
//               instance when absent); <P>List(), <P>Count(), Get<P>(index) per repeated field;
//               ToBuilder(), CreateBuilderForType(), SerializedSize(), WriteTo(WireWriter&),
//               ToByteArray(), ToByteString(), Equals(), GetHashCode(), PrintTo(ostream&), DebugString(),
//               ThisMessage(). Built messages are shared as tmb::MsgPtr<X> (shared_ptr<const X>).
//   Builder     X::Builder: Has<P>/<P> (read without copying), Set<P>(v), Clear<P>(); record fields also
//               Set<P>(X2::Builder&) and Merge<P>(v); repeated: <P>List() (live list), Set<P>(i, v),
//               Add<P>(v), AddRange<P>(range), Clear<P>(), and builder-taking forms for records;
//               MergeFrom(const X&), MergeFrom(const Message&), MergeFrom(WireReader&),
//               MergeFrom(bytes), Build(), BuildPartial(), Clone(), Clear(), MessageBeingBuilt().
//               Setters return the builder. Null record / const char* values throw
//               tmb::ArgumentNullError("value"); a change to a built list throws ReadOnlyListError.
//   Enums       `enum class E : int32_t`, nested ones reachable as X::Types::E (emitted as X_E);
//               E_IsValid(int32_t) and E_Name(E) (empty when not a member). With `enums_only=1` a
//               file of enums alone becomes <subdir>/<stem>.tmb.h and .cpp holding plain
//               `enum E : int32_t` (the layers below the messages index and compare with them);
//               `enum_files=a.proto+...` with `enum_subdir=` names such files generated elsewhere.
// Each class's source holds its wire walks (parse, size, write), a constant table of its fields
// (offsets, kinds, names) through which the shared code of net/field_table.h merges, compares, hashes
// and prints, and the few typed lines its builder needs around the steps every builder shares (copy on
// first change, clear, merge, clone, build), which net/message.h's BuilderCore holds once for all classes.
// The per-field setters are inline in the header: each is a call and a store or two, compiled only where
// it is used.
// Reading drops unknown fields, unknown enum numbers and known numbers with another wire type; a
// zero tag, truncated input, bad varints, oversized lengths and nesting deeper than 64 throw
// tmb::ProtocolError. Repeated scalars are read packed or unpacked and written as declared.

#include <google/protobuf/compiler/code_generator.h>
#include <google/protobuf/compiler/plugin.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/zero_copy_stream.h>
#include <google/protobuf/unknown_field_set.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pb = google::protobuf;
using pb::Descriptor;
using pb::EnumDescriptor;
using pb::FieldDescriptor;
using pb::FileDescriptor;

namespace {

constexpr int kMsgIdOption = 50001;
constexpr int kAccessorOption = 50101;

struct Params {
  std::string subdir = "protocol";
  std::string extern_subdir = "net";
  std::set<std::string> extern_files;
  bool enums_only = false;
  std::string enum_subdir = "enums";
  std::set<std::string> enum_files;
  std::string aggregate;
  std::string registry_class = "_Msg";
  bool main = false;
  std::string schema_fn;
  std::string schema_file;
};

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

Params ParseParams(const std::string& parameter) {
  Params p;
  for (const std::string& kv : Split(parameter, ',')) {
    auto eq = kv.find('=');
    std::string key = kv.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : kv.substr(eq + 1);
    if (key == "subdir")
      p.subdir = value;
    else if (key == "extern_subdir")
      p.extern_subdir = value;
    else if (key == "extern")
      for (auto& f : Split(value, '+')) p.extern_files.insert(f);
    else if (key == "enums_only")
      p.enums_only = value == "1" || value == "true";
    else if (key == "enum_subdir")
      p.enum_subdir = value;
    else if (key == "enum_files")
      for (auto& f : Split(value, '+')) p.enum_files.insert(f);
    else if (key == "aggregate")
      p.aggregate = value;
    else if (key == "registry_class")
      p.registry_class = value;
    else if (key == "main")
      p.main = value == "1" || value == "true";
    else if (key == "schema_fn")
      p.schema_fn = value;
    else if (key == "schema_file")
      p.schema_file = value;
  }
  return p;
}

// Custom options arrive as unknown fields: the plugin does not link the options' generated code.
const pb::UnknownField* FindOption(const pb::Message& options, int number) {
  const pb::UnknownFieldSet& unknown = options.GetReflection()->GetUnknownFields(options);
  for (int i = unknown.field_count() - 1; i >= 0; --i) {
    if (unknown.field(i).number() == number) return &unknown.field(i);
  }
  return nullptr;
}

int MsgId(const Descriptor* d) {
  const pb::UnknownField* f = FindOption(d->options(), kMsgIdOption);
  if (f == nullptr || f->type() != pb::UnknownField::TYPE_VARINT) return 0;
  return static_cast<int>(static_cast<int32_t>(f->varint()));
}

std::string AccessorOption(const FieldDescriptor* fd) {
  const pb::UnknownField* f = FindOption(fd->options(), kAccessorOption);
  if (f == nullptr || f->type() != pb::UnknownField::TYPE_LENGTH_DELIMITED) return "";
  return f->length_delimited();
}

std::string Stem(const std::string& file_name) {
  std::string base = file_name.substr(file_name.find_last_of('/') + 1);
  if (base.size() > 6 && base.substr(base.size() - 6) == ".proto") base.resize(base.size() - 6);
  return base;
}

std::string Pascal(const std::string& name) {
  std::string out;
  bool up = true;
  for (char c : name) {
    if (c == '_') {
      up = true;
      continue;
    }
    out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    up = false;
  }
  return out;
}

std::string LowerFirst(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

std::string Namespace(const FileDescriptor* file) {
  std::string ns;
  for (const std::string& part : Split(file->package(), '.')) ns += "::" + part;
  return ns;
}

// Name relative to the package: "Outer.Inner".
std::string RelativeName(const std::string& full_name, const FileDescriptor* file) {
  if (file->package().empty()) return full_name;
  return full_name.substr(file->package().size() + 1);
}

std::string FlatName(const std::string& full_name, const FileDescriptor* file) {
  std::string rel = RelativeName(full_name, file);
  std::replace(rel.begin(), rel.end(), '.', '_');
  return rel;
}

std::string ClassName(const Descriptor* d) {
  return FlatName(d->full_name(), d->file());
}
std::string EnumName(const EnumDescriptor* e) {
  return FlatName(e->full_name(), e->file());
}
std::string QualifiedClass(const Descriptor* d) {
  return Namespace(d->file()) + "::" + ClassName(d);
}
std::string QualifiedEnum(const EnumDescriptor* e) {
  return Namespace(e->file()) + "::" + EnumName(e);
}

std::string CEscape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string JsonEscape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool Write(pb::compiler::GeneratorContext* ctx, const std::string& name, const std::string& content) {
  std::unique_ptr<pb::io::ZeroCopyOutputStream> out(ctx->Open(name));
  void* data;
  int size;
  size_t done = 0;
  while (done < content.size()) {
    if (!out->Next(&data, &size)) return false;
    size_t n = std::min(static_cast<size_t>(size), content.size() - done);
    std::memcpy(data, content.data() + done, n);
    done += n;
    if (n < static_cast<size_t>(size)) out->BackUp(size - static_cast<int>(n));
  }
  return true;
}

// ---------------------------------------------------------------- field kinds

struct Kind {
  const char* cpp;      // C++ value type (enums and records are handled apart)
  const char* suffix;   // WireReader::Read<suffix>, WireWriter::Write<suffix>
  int fixed_size;       // bytes on the wire for fixed kinds, 0 for varints, -1 for length-delimited
  const char* size_fn;  // tmb::wire::<size_fn>(v) for varint kinds
  int wire_type;
  const char* hash_fn;
};

Kind KindOf(const FieldDescriptor* fd) {
  switch (fd->type()) {
    case FieldDescriptor::TYPE_DOUBLE:
      return {"double", "Double", 8, "", 1, "HashDouble"};
    case FieldDescriptor::TYPE_FLOAT:
      return {"float", "Float", 4, "", 5, "HashFloat"};
    case FieldDescriptor::TYPE_INT64:
      return {"int64_t", "Int64", 0, "Int64Size", 0, "HashInt64"};
    case FieldDescriptor::TYPE_UINT64:
      return {"uint64_t", "UInt64", 0, "UInt64Size", 0, "HashUInt64"};
    case FieldDescriptor::TYPE_INT32:
      return {"int32_t", "Int32", 0, "Int32Size", 0, "HashInt32"};
    case FieldDescriptor::TYPE_FIXED64:
      return {"uint64_t", "Fixed64", 8, "", 1, "HashUInt64"};
    case FieldDescriptor::TYPE_FIXED32:
      return {"uint32_t", "Fixed32", 4, "", 5, "HashUInt32"};
    case FieldDescriptor::TYPE_BOOL:
      return {"bool", "Bool", 0, "", 0, "HashBool"};
    case FieldDescriptor::TYPE_STRING:
      return {"std::string", "String", -1, "", 2, "HashString"};
    case FieldDescriptor::TYPE_BYTES:
      return {"std::string", "Bytes", -1, "", 2, "HashString"};
    case FieldDescriptor::TYPE_UINT32:
      return {"uint32_t", "UInt32", 0, "UInt32Size", 0, "HashUInt32"};
    case FieldDescriptor::TYPE_ENUM:
      return {"int32_t", "Enum", 0, "EnumSize", 0, "HashInt32"};
    case FieldDescriptor::TYPE_SFIXED32:
      return {"int32_t", "SFixed32", 4, "", 5, "HashInt32"};
    case FieldDescriptor::TYPE_SFIXED64:
      return {"int64_t", "SFixed64", 8, "", 1, "HashInt64"};
    case FieldDescriptor::TYPE_SINT32:
      return {"int32_t", "SInt32", 0, "SInt32Size", 0, "HashInt32"};
    case FieldDescriptor::TYPE_SINT64:
      return {"int64_t", "SInt64", 0, "SInt64Size", 0, "HashInt64"};
    case FieldDescriptor::TYPE_MESSAGE:
      return {"", "", -1, "", 2, ""};
    default:
      return {"", "", -1, "", 3, ""};
  }
}

bool IsMessage(const FieldDescriptor* fd) {
  return fd->type() == FieldDescriptor::TYPE_MESSAGE;
}
bool IsEnum(const FieldDescriptor* fd) {
  return fd->type() == FieldDescriptor::TYPE_ENUM;
}
bool IsStringLike(const FieldDescriptor* fd) {
  return fd->type() == FieldDescriptor::TYPE_STRING || fd->type() == FieldDescriptor::TYPE_BYTES;
}
bool IsPackable(const FieldDescriptor* fd) {
  return !IsMessage(fd) && !IsStringLike(fd);
}

uint32_t WireTag(const FieldDescriptor* fd) {
  return (static_cast<uint32_t>(fd->number()) << 3) | static_cast<uint32_t>(KindOf(fd).wire_type);
}

// The C++ type of one value of the field.
std::string ValueType(const FieldDescriptor* fd) {
  if (IsMessage(fd)) return "::tmb::MsgPtr<" + QualifiedClass(fd->message_type()) + ">";
  if (IsEnum(fd)) return QualifiedEnum(fd->enum_type());
  return KindOf(fd).cpp;
}

std::string DoubleLiteral(double v) {
  if (std::isnan(v)) return "std::numeric_limits<double>::quiet_NaN()";
  if (std::isinf(v))
    return v > 0 ? "std::numeric_limits<double>::infinity()" : "-std::numeric_limits<double>::infinity()";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string DefaultValue(const FieldDescriptor* fd) {
  switch (fd->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: {
      int32_t v = fd->default_value_int32();
      return v == std::numeric_limits<int32_t>::min() ? "std::numeric_limits<int32_t>::min()"
                                                      : std::to_string(v);
    }
    case FieldDescriptor::CPPTYPE_INT64: {
      int64_t v = fd->default_value_int64();
      return v == std::numeric_limits<int64_t>::min() ? "std::numeric_limits<int64_t>::min()"
                                                      : std::to_string(v) + "LL";
    }
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(fd->default_value_uint32()) + "u";
    case FieldDescriptor::CPPTYPE_UINT64:
      return std::to_string(fd->default_value_uint64()) + "ull";
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return DoubleLiteral(fd->default_value_double());
    case FieldDescriptor::CPPTYPE_FLOAT:
      return "static_cast<float>(" + DoubleLiteral(fd->default_value_float()) + ")";
    case FieldDescriptor::CPPTYPE_BOOL:
      return fd->default_value_bool() ? "true" : "false";
    case FieldDescriptor::CPPTYPE_ENUM:
      return QualifiedEnum(fd->enum_type()) + "::" + fd->default_value_enum()->name();
    case FieldDescriptor::CPPTYPE_STRING:
      return fd->default_value_string().empty() ? "" : "\"" + CEscape(fd->default_value_string()) + "\"";
    default:
      return "";
  }
}

// ---------------------------------------------------------------- per-class model

struct Field {
  const FieldDescriptor* fd;
  std::string P;       // accessor stem
  std::string p;       // lower-camel stem for private names
  std::string member;  // value member
  std::string has;     // presence flag member
  bool repeated;
};

struct ClassModel {
  const Descriptor* d;
  std::string name;       // C++ class name
  std::string qualified;  // with namespace
  std::string arrays;     // the <x> of _<x>FieldNames
  int msg_id;
  std::vector<Field> fields;  // in field-number order
};

bool BuildModel(const Descriptor* d, ClassModel* m, std::string* error) {
  m->d = d;
  m->name = ClassName(d);
  m->qualified = QualifiedClass(d);
  std::string no_underscores;
  for (char c : m->name)
    if (c != '_') no_underscores += c;
  m->arrays = LowerFirst(no_underscores);
  m->msg_id = MsgId(d);
  if (d->extension_range_count() > 0 || d->extension_count() > 0) {
    *error = d->full_name() + ": extensions are not supported";
    return false;
  }
  std::set<std::string> members = {m->name,
                                   "Builder",
                                   "Types",
                                   "MsgFieldNumber",
                                   "Msg",
                                   "DefaultInstance",
                                   "DefaultInstancePtr",
                                   "kTypeName",
                                   "CreateBuilder",
                                   "ParseFrom",
                                   "ParseDelimitedFrom",
                                   "ToBuilder",
                                   "FieldTagForName",
                                   "Clear",
                                   "Build",
                                   "BuildPartial",
                                   "Clone",
                                   "MergeFrom",
                                   "ThisMessage",
                                   "ThisBuilder"};
  std::vector<const FieldDescriptor*> fds;
  for (int i = 0; i < d->field_count(); ++i) fds.push_back(d->field(i));
  std::sort(fds.begin(), fds.end(), [](auto* a, auto* b) { return a->number() < b->number(); });
  for (const FieldDescriptor* fd : fds) {
    if (fd->type() == FieldDescriptor::TYPE_GROUP) {
      *error = fd->full_name() + ": groups are not supported";
      return false;
    }
    if (fd->is_map()) {
      *error = fd->full_name() + ": maps are not supported";
      return false;
    }
    if (fd->real_containing_oneof() != nullptr) {
      *error = fd->full_name() + ": oneof is not supported";
      return false;
    }
    Field f;
    f.fd = fd;
    std::string option = AccessorOption(fd);
    f.P = option.empty() ? Pascal(fd->name()) : option;
    f.p = LowerFirst(f.P);
    f.member = f.p + "_";
    f.has = "has" + f.P;
    f.repeated = fd->is_repeated();
    std::vector<std::string> names;
    if (f.repeated) {
      names = {f.P + "List", f.P + "Count",    "Get" + f.P,  "Set" + f.P,
               "Add" + f.P,  "AddRange" + f.P, "Clear" + f.P};
    } else {
      names = {f.P, "Has" + f.P, "Set" + f.P, "Clear" + f.P};
      if (IsMessage(fd)) names.push_back("Merge" + f.P);
    }
    names.push_back(f.P + "FieldNumber");
    for (const std::string& n : names) {
      if (!members.insert(n).second) {
        *error = fd->full_name() + ": accessor name " + n +
                 " collides with another member; set option (tmb.accessor) on the field";
        return false;
      }
    }
    m->fields.push_back(f);
  }
  return true;
}

void CollectMessages(const Descriptor* d, std::vector<const Descriptor*>* out) {
  for (int i = 0; i < d->nested_type_count(); ++i) CollectMessages(d->nested_type(i), out);
  out->push_back(d);
}

void CollectEnums(const Descriptor* d, std::vector<const EnumDescriptor*>* out) {
  for (int i = 0; i < d->nested_type_count(); ++i) CollectEnums(d->nested_type(i), out);
  for (int i = 0; i < d->enum_type_count(); ++i) out->push_back(d->enum_type(i));
}

// Classes of one file, each after the records of this file that it holds.
bool OrderClasses(const FileDescriptor* file, std::vector<const Descriptor*>* ordered, std::string* error) {
  std::vector<const Descriptor*> all;
  for (int i = 0; i < file->message_type_count(); ++i) CollectMessages(file->message_type(i), &all);
  std::map<const Descriptor*, int> state;  // 1 visiting, 2 done
  std::function<bool(const Descriptor*)> visit = [&](const Descriptor* d) -> bool {
    if (state[d] == 2) return true;
    if (state[d] == 1) {
      *error = d->full_name() + ": records that hold each other are not supported";
      return false;
    }
    state[d] = 1;
    for (int i = 0; i < d->field_count(); ++i) {
      const FieldDescriptor* fd = d->field(i);
      if (IsMessage(fd) && fd->message_type()->file() == file && !visit(fd->message_type())) return false;
    }
    state[d] = 2;
    ordered->push_back(d);
    return true;
  };
  for (const Descriptor* d : all) {
    if (!visit(d)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- header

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

std::string ListType(const Field& f) {
  return "::tmb::FrozenList<" + ValueType(f.fd) + ">";
}

// Where a field's value sits among the members: wide scalars, narrow ones, flags, texts, records, lists.
int MemberRank(const Field& f) {
  if (f.repeated) return 5;
  if (IsMessage(f.fd)) return 4;
  if (IsStringLike(f.fd)) return 3;
  if (f.fd->type() == FieldDescriptor::TYPE_BOOL) return 2;
  if (IsEnum(f.fd)) return 1;
  return KindOf(f.fd).fixed_size == 8 || f.fd->cpp_type() == FieldDescriptor::CPPTYPE_INT64 ||
                 f.fd->cpp_type() == FieldDescriptor::CPPTYPE_UINT64
             ? 0
             : 1;
}

// Declared here, defined with the writers below.
std::optional<std::string> OnePassBound(const ClassModel& m);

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
  h << "  // For generated code: parses into `spare` when nothing else holds it, else into a new message.\n";
  h << "  static ::tmb::MsgPtr<" << X << "> _ParseReusing(::tmb::MsgPtr<" << X
    << "> spare, ::tmb::WireReader& input);\n";
  h << "  // For generated code: the size SerializedSize worked out, once known.\n";
  h << "  int32_t _KnownSize() const {\n    const int32_t s = "
       "memoizedSerializedSize.load(std::memory_order_relaxed);\n"
       "    return s != -1 ? s : "
    << X << "::SerializedSize();\n  }\n";
  h << "  // For generated code: writes the fields at `p`, never past `end`, and returns where it stopped.\n";
  h << "  uint8_t* _WriteFields(uint8_t* p, uint8_t* end) const;\n";
  if (OnePassBound(m).has_value())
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
  std::vector<const Field*> by_size;
  for (const Field& f : m.fields) by_size.push_back(&f);
  std::stable_sort(by_size.begin(), by_size.end(),
                   [](const Field* a, const Field* b) { return MemberRank(*a) < MemberRank(*b); });
  for (const Field* fp : by_size) {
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

// ---------------------------------------------------------------- source

std::string SizeOfValue(const FieldDescriptor* fd, const std::string& v) {
  Kind k = KindOf(fd);
  if (IsMessage(fd)) return "::tmb::wire::LengthDelimitedSize(static_cast<size_t>(" + v + "->_KnownSize()))";
  if (IsStringLike(fd)) return "::tmb::wire::LengthDelimitedSize(" + v + ".size())";
  if (fd->type() == FieldDescriptor::TYPE_BOOL) return "1";
  if (k.fixed_size > 0) return std::to_string(k.fixed_size);
  if (IsEnum(fd)) return "::tmb::wire::EnumSize(static_cast<int32_t>(" + v + "))";
  return std::string("::tmb::wire::") + k.size_fn + "(" + v + ")";
}

std::string ReadValue(const FieldDescriptor* fd) {
  return std::string("input.Read") + KindOf(fd).suffix + "()";
}

int TagSize(uint32_t tag) {
  int size = 1;
  for (; tag >= 0x80; tag >>= 7) ++size;
  return size;
}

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

// The most bytes one value of a varint or fixed kind takes; 0 for strings and records.
int MaxValueBytes(const FieldDescriptor* fd) {
  switch (fd->type()) {
    case FieldDescriptor::TYPE_BOOL:
      return 1;
    case FieldDescriptor::TYPE_UINT32:
    case FieldDescriptor::TYPE_SINT32:
      return 5;
    case FieldDescriptor::TYPE_STRING:
    case FieldDescriptor::TYPE_BYTES:
    case FieldDescriptor::TYPE_MESSAGE:
      return 0;
    default: {
      const int fixed = KindOf(fd).fixed_size;
      return fixed > 0 ? fixed : 10;
    }
  }
}

// Writes one value at the cursor, its room already checked (records: its length is written by the caller).
std::string PutValue(const FieldDescriptor* fd, const std::string& v) {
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

// The most bytes a record of scalar fields alone takes (each present once); -1 when it holds a text, a
// record or a list, whose sizes have no bound.
int ScalarRecordMax(const Descriptor* d) {
  int most = 0;
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* fd = d->field(i);
    if (fd->is_repeated() || IsMessage(fd) || IsStringLike(fd)) return -1;
    most += TagSize(WireTag(fd)) + MaxValueBytes(fd);
  }
  return most;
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
    c << "    const size_t n = static_cast<size_t>(" << v << "->_KnownSize());\n";
    c << "    if (end - p < static_cast<ptrdiff_t>(" << tag_size + 5
      << " + n)) ::tmb::wire::CheckRoom(p, end, " << tag_size << " + ::tmb::wire::VarintSize64(n) + n);\n";
    c << "    " << PutTag(tag) << "\n    p = ::tmb::wire::PutVarint64(p, n);\n";
    c << "    p = " << v << "->_WriteFields(p, end);\n";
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
  } else {
    c << "    if (end - p < " << most << ") ::tmb::wire::CheckRoom(p, end, " << tag_size << " + "
      << SizeOfValue(fd, v) << ");\n";
  }
  c << "    " << PutTag(tag) << "\n    " << PutValue(fd, v) << "\n";
  return c.str();
}

// The body of a class's bound on its written size, which leaves room for every field at its longest; none
// when a record inside needs its own size before its fields (the writer asks for it), as the two passes do.
std::optional<std::string> OnePassBound(const ClassModel& m) {
  int fixed = 0;
  std::ostringstream c;
  for (const Field& f : m.fields) {
    const FieldDescriptor* fd = f.fd;
    const int tag_size = TagSize(WireTag(fd));
    if (IsMessage(fd)) {
      const int most = ScalarRecordMax(fd->message_type());
      if (most < 0 || most >= 0x80) return std::nullopt;
      if (f.repeated) {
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
    // Tried in one or two bytes only; a list follows itself, every field the one before it.
    const bool used = tag < (1u << 14) && (i > 0 || (m.fields[i].repeated && !packed));
    out.push_back({i, packed, tag, used});
  }
  return out;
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
  c << "::tmb::MsgPtr<" << X << "> " << X << "::_ParseReusing(::tmb::MsgPtr<" << X
    << "> spare, ::tmb::WireReader& input) {\n";
  c << "  if (!spare || spare.use_count() != 1) return ParseFrom(input);\n";
  c << "  // Nothing else can see it: it was made writable and only frozen since.\n";
  c << "  " << X << "& m = const_cast<" << X << "&>(*spare);\n";
  c << "  m._Reset();\n  MergeFields(m, input);\n  m.MakeReadOnly();\n  return spare;\n}\n\n";
  c << "void " << X << "::_Reset() {\n";
  // Flags first, then the values in member order: neighbouring constant stores merge into wide ones.
  for (const Field& f : m.fields) {
    if (!f.repeated) c << "  " << f.has << " = false;\n";
  }
  std::vector<const Field*> by_size;
  for (const Field& f : m.fields) by_size.push_back(&f);
  std::stable_sort(by_size.begin(), by_size.end(),
                   [](const Field* a, const Field* b) { return MemberRank(*a) < MemberRank(*b); });
  for (const Field* fp : by_size) {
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
    if (i + 1 < m.fields.size()) try_tag(i + 1);
    return out + "continue;";
  };
  c << "void " << X << "::MergeFields([[maybe_unused]] " << X << "& m, ::tmb::WireReader& input) {\n";
  c << "  for (;;) {\n    const uint32_t tag = input.ReadTag();\n    switch (tag >> 3) {\n";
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

  // SerializedSize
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
  if (std::optional<std::string> bound = OnePassBound(m)) {
    c << "bool " << X << "::_WriteOnePass(std::span<const uint8_t>& bytes) const {\n" << *bound;
    c << "  return ::tmb::internal::WriteOnePass(bytes, bound, this, [](const void* m, uint8_t* p, uint8_t* "
         "end) "
         "{\n    return static_cast<const "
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
    for (const Field& f : m.fields) {
      const FieldDescriptor* fd = f.fd;
      const uint32_t tag = WireTag(fd);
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
        c << "    " << PutTag(packed) << "\n    p = ::tmb::wire::PutVarint64(p, data);\n";
        c << "    for (const auto& v : " << f.member << ") " << PutValue(fd, "v") << "\n  }\n";
        continue;
      }
      const std::string v = f.repeated ? "v" : f.member;
      if (f.repeated) {
        c << "  for (const auto& v : " << f.member << ") {\n";
      } else {
        c << "  if (" << f.has << ") {\n";
      }
      c << WriteOneField(fd, tag, v);
      c << "  }\n";
    }
    c << "  return p;\n}\n\n";
  }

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

// The builder's setters, inline in the header: each is a call and a store or two, compiled only where it
// is used rather than every one of them in the class's own source.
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

// ---------------------------------------------------------------- files

std::string HeaderPath(const FileDescriptor* file, const Params& p) {
  if (p.enum_files.count(file->name())) return p.enum_subdir + "/" + Stem(file->name()) + ".tmb.h";
  const std::string& sub = p.extern_files.count(file->name()) ? p.extern_subdir : p.subdir;
  return sub + "/" + Stem(file->name()) + ".tmb.h";
}

bool HasTypes(const FileDescriptor* file) {
  return file->message_type_count() > 0 || file->enum_type_count() > 0;
}

std::string Guard(const std::string&) {
  return "#pragma once\n";
}

std::string CppNamespace(const FileDescriptor* file) {
  std::string ns_cpp;
  for (const std::string& part : Split(file->package(), '.')) ns_cpp += (ns_cpp.empty() ? "" : "::") + part;
  return ns_cpp;
}

bool GenerateEnumFile(const FileDescriptor* file, const std::vector<const EnumDescriptor*>& enums,
                      const std::string& header_path, pb::compiler::GeneratorContext* ctx) {
  const std::string ns_cpp = CppNamespace(file);
  std::ostringstream h;
  h << "// Generated by protoc-gen-tmb from " << file->name() << ". Do not edit.\n";
  h << Guard(header_path) << "\n";
  h << "#include <cstdint>\n#include <limits>\n#include <string_view>\n\n";
  h << "namespace " << ns_cpp << " {\n\n";
  for (const EnumDescriptor* e : enums) EmitEnumDecl(h, e, true);
  h << "}  // namespace " << ns_cpp << "\n";
  std::ostringstream c;
  c << "// Generated by protoc-gen-tmb from " << file->name() << ". Do not edit.\n";
  c << "#include \"" << header_path << "\"\n\n";
  c << "namespace " << ns_cpp << " {\n\n";
  for (const EnumDescriptor* e : enums) EmitEnumDefs(c, e);
  c << "}  // namespace " << ns_cpp << "\n";
  const std::string base = header_path.substr(0, header_path.size() - 2);
  return Write(ctx, base + ".h", h.str()) && Write(ctx, base + ".cpp", c.str());
}

bool GenerateFile(const FileDescriptor* file, const Params& p, pb::compiler::GeneratorContext* ctx,
                  std::string* error) {
  if (file->syntax() != FileDescriptor::SYNTAX_PROTO2) {
    *error = file->name() + ": only proto2 files are supported";
    return false;
  }
  std::vector<const Descriptor*> ordered;
  if (!OrderClasses(file, &ordered, error)) return false;
  std::vector<ClassModel> models;
  for (const Descriptor* d : ordered) {
    ClassModel m;
    if (!BuildModel(d, &m, error)) return false;
    models.push_back(std::move(m));
  }
  std::vector<const EnumDescriptor*> enums;
  for (int i = 0; i < file->enum_type_count(); ++i) enums.push_back(file->enum_type(i));
  for (int i = 0; i < file->message_type_count(); ++i) CollectEnums(file->message_type(i), &enums);

  std::string header_path = HeaderPath(file, p);
  if (p.enums_only) {
    if (!models.empty() || file->dependency_count() > 0) {
      *error = file->name() + ": enums_only takes files of enums alone";
      return false;
    }
    return GenerateEnumFile(file, enums, header_path, ctx);
  }
  std::ostringstream h;
  h << "// Generated by protoc-gen-tmb from " << file->name() << ". Do not edit.\n";
  h << Guard(header_path) << "\n";
  h << "#include <array>\n#include <atomic>\n#include <cstdint>\n#include <initializer_list>\n#include "
       "<iosfwd>\n"
       "#include <limits>\n#include <memory>\n#include <span>\n#include <string>\n#include <string_view>\n\n";
  h << "#include \"net/message.h\"\n#include \"net/registry.h\"\n";
  for (int i = 0; i < file->dependency_count(); ++i) {
    const FileDescriptor* dep = file->dependency(i);
    if (!HasTypes(dep) || dep->package().rfind("google.protobuf", 0) == 0) continue;
    h << "#include \"" << HeaderPath(dep, p) << "\"\n";
  }
  std::string ns = file->package();
  std::string ns_cpp;
  for (const std::string& part : Split(ns, '.')) ns_cpp += (ns_cpp.empty() ? "" : "::") + part;
  h << "\nnamespace " << ns_cpp << " {\n\n";
  for (const EnumDescriptor* e : enums) EmitEnumDecl(h, e, false);
  for (const ClassModel& m : models) h << "class " << m.name << ";\n";
  h << "\n";
  for (const ClassModel& m : models) {
    EmitClassDecl(h, m);
    EmitBuilderDecl(h, m);
  }
  for (const ClassModel& m : models) EmitSetterDefs(h, m);
  h << "}  // namespace " << ns_cpp << "\n";

  std::ostringstream c;
  c << "// Generated by protoc-gen-tmb from " << file->name() << ". Do not edit.\n";
  c << "#include \"" << header_path
    << "\"\n\n#include <cstddef>\n#include <stdexcept>\n#include <typeinfo>\n\n#include "
       "\"net/field_table.h\"\n\n";
  c << "// The field tables hold member offsets of these classes, which have virtual functions and so no\n"
       "// standard layout; GCC and Clang place their members as in any other class.\n"
       "#pragma GCC diagnostic push\n#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"\n\n";
  c << "namespace " << ns_cpp << " {\n\n";
  for (const EnumDescriptor* e : enums) EmitEnumDefs(c, e);
  for (const ClassModel& m : models) EmitClassDefs(c, m);
  c << "}  // namespace " << ns_cpp << "\n\n#pragma GCC diagnostic pop\n";

  std::string base = p.subdir + "/" + Stem(file->name()) + ".tmb";
  return Write(ctx, base + ".h", h.str()) && Write(ctx, base + ".cpp", c.str());
}

// ---------------------------------------------------------------- registry and wire schema

struct AllTypes {
  std::vector<const Descriptor*> messages;  // with ids, in id order
  std::vector<const Descriptor*> records;   // without ids, file order
};

bool CollectAll(const std::vector<const FileDescriptor*>& files, AllTypes* all, std::string* error) {
  std::map<int, const Descriptor*> by_id;
  for (const FileDescriptor* file : files) {
    std::vector<const Descriptor*> ds;
    for (int i = 0; i < file->message_type_count(); ++i) CollectMessages(file->message_type(i), &ds);
    for (const Descriptor* d : ds) {
      int id = MsgId(d);
      if (id == 0) {
        all->records.push_back(d);
        continue;
      }
      auto [it, inserted] = by_id.emplace(id, d);
      if (!inserted) {
        *error = "message id " + std::to_string(id) + " is used by both " + it->second->full_name() +
                 " and " + d->full_name();
        return false;
      }
    }
  }
  for (auto& [id, d] : by_id) all->messages.push_back(d);
  return true;
}

std::string WireSchema(const AllTypes& all) {
  std::ostringstream j;
  j << "{\n";
  bool first = true;
  auto emit = [&](const Descriptor* d, int id) {
    j << (first ? "" : ",\n") << "  \"" << JsonEscape(RelativeName(d->full_name(), d->file())) << "\": {";
    first = false;
    if (id != 0) j << "\"wire_tag\": " << id << ", ";
    j << "\"fields\": [";
    std::vector<const FieldDescriptor*> fds;
    for (int i = 0; i < d->field_count(); ++i) fds.push_back(d->field(i));
    std::sort(fds.begin(), fds.end(), [](auto* a, auto* b) { return a->number() < b->number(); });
    for (size_t i = 0; i < fds.size(); ++i) {
      const FieldDescriptor* fd = fds[i];
      j << (i ? ", " : "") << "{\"name\": \"" << JsonEscape(fd->name()) << "\", \"type\": ";
      if (IsMessage(fd))
        j << "\"" << JsonEscape(RelativeName(fd->message_type()->full_name(), fd->message_type()->file()))
          << "\"";
      else
        j << "null";
      j << ", \"protobuf_type\": " << static_cast<int>(fd->type()) << ", \"number\": " << fd->number()
        << ", \"label\": \""
        << (fd->is_repeated()   ? "repeated"
            : fd->is_required() ? "required"
                                : "optional")
        << "\"}";
    }
    j << "]}";
  };
  for (const Descriptor* d : all.messages) emit(d, MsgId(d));
  for (const Descriptor* d : all.records) emit(d, 0);
  j << "\n}\n";
  return j.str();
}

bool GenerateAggregate(const std::vector<const FileDescriptor*>& files, const Params& p,
                       pb::compiler::GeneratorContext* ctx, std::string* error) {
  AllTypes all;
  if (!CollectAll(files, &all, error)) return false;
  std::string schema = WireSchema(all);
  if (!p.schema_file.empty() && !Write(ctx, p.schema_file, schema)) return false;
  if (p.aggregate.empty()) return true;

  const std::string R = p.registry_class;
  std::string base = p.subdir + "/" + p.aggregate + ".tmb";
  std::string fwd = p.subdir + "/" + p.aggregate + "_fwd.tmb";
  // The light header: every class declared but none defined, the registry, the ids and the
  // dispatcher. Headers that only name messages include it; the classes' own headers are heavy.
  std::ostringstream f;
  f << "// Generated by protoc-gen-tmb. Do not edit.\n#pragma once\n\n";
  f << "#include <cstdint>\n#include <memory>\n#include <string_view>\n#include <vector>\n\n";
  f << "#include \"net/dispatcher.h\"\n#include \"net/registry.h\"\n\n";
  {
    std::map<std::string, std::vector<std::string>> by_namespace;
    for (const auto* list : {&all.messages, &all.records}) {
      for (const Descriptor* d : *list) by_namespace[Namespace(d->file())].push_back(ClassName(d));
    }
    for (auto& [ns, names] : by_namespace) {
      const std::string plain = ns.empty() ? "" : ns.substr(2);
      if (!plain.empty()) f << "namespace " << plain << " {\n";
      for (const std::string& n : names) f << "class " << n << ";\n";
      if (!plain.empty()) f << "}  // namespace " << plain << "\n";
      f << "\n";
    }
  }
  std::ostringstream& h = f;
  h << "namespace tmb {\n\n";
  h << "// The registry of every message of this set, in id order.\n";
  h << "class " << R << " {\n public:\n";
  h << "  static const void* Descriptor() { return nullptr; }\n";
  h << "  static void RegisterAllExtensions(::tmb::ExtensionRegistry& registry);\n";
  h << "  static const std::vector<const ::tmb::MessageExtension*>& Extensions();\n";
  h << "  static const ::tmb::MessageTypeTable& TypeTable();\n";
  h << "};\n\n";
  if (p.main) {
    h << "// The file class of the shared records: nothing to register.\n";
    h << "class _CommonMsg {\n public:\n  static const void* Descriptor() { return nullptr; }\n";
    h << "  static void RegisterAllExtensions(::tmb::ExtensionRegistry&) {}\n};\n\n";
    h << "namespace msgid {\n";
    for (const Descriptor* d : all.messages) {
      h << "inline constexpr int32_t " << ClassName(d) << " = " << MsgId(d) << ";\n";
    }
    h << "}  // namespace msgid\n\n";
    h << "// Parses each message by id and calls its own handler; a derived class overrides the handlers of\n"
         "// the messages it cares about (bring the others in with `using _MsgDispatch::OnDispatch;`).\n";
    h << "class _MsgDispatch : public ::tmb::MessageDispatcher {\n public:\n  _MsgDispatch();\n";
    h << "  // The generic handler: never called by Dispatch.\n";
    h << "  virtual void OnDispatch(const ::tmb::MsgPtr<::tmb::Message>& msg);\n";
    for (const Descriptor* d : all.messages) {
      h << "  virtual void OnDispatch(const ::tmb::MsgPtr<" << QualifiedClass(d) << ">& msg);\n";
    }
    h << "\n protected:\n  void Route(int32_t tag, const ::tmb::MsgPtr<::tmb::Message>& msg) "
         "override;\n};\n\n";
  }
  if (!p.schema_fn.empty()) {
    h << "// The wire schema (\"Porting/ZuroveWire\") written from the same schema files as the classes.\n";
    h << "std::string_view " << p.schema_fn << "();\n\n";
  }
  h << "}  // namespace tmb\n";

  // The full header: the light one and every class's own header.
  std::ostringstream full;
  full << "// Generated by protoc-gen-tmb. Do not edit.\n#pragma once\n\n";
  full << "#include \"" << fwd << ".h\"\n";
  for (const FileDescriptor* file : files) {
    if (HasTypes(file)) full << "#include \"" << HeaderPath(file, p) << "\"\n";
  }

  std::ostringstream c;
  c << "// Generated by protoc-gen-tmb. Do not edit.\n#include \"" << base << ".h\"\n\nnamespace tmb {\n\n";
  c << "const std::vector<const ::tmb::MessageExtension*>& " << R << "::Extensions() {\n";
  c << "  static const std::vector<const ::tmb::MessageExtension*> extensions = {\n";
  for (const Descriptor* d : all.messages) c << "      &" << QualifiedClass(d) << "::Msg(),\n";
  c << "  };\n  return extensions;\n}\n\n";
  c << "void " << R << "::RegisterAllExtensions(::tmb::ExtensionRegistry& registry) {\n";
  c << "  for (const ::tmb::MessageExtension* ext : Extensions()) registry.Add(*ext);\n}\n\n";
  c << "const ::tmb::MessageTypeTable& " << R << "::TypeTable() {\n";
  c << "  static const ::tmb::MessageTypeTable table = [] {\n    ::tmb::MessageTypeTable t;\n";
  c << "    for (const ::tmb::MessageExtension* ext : Extensions()) t.Add(*ext);\n    return t;\n  }();\n  "
       "return table;\n}\n\n";
  if (p.main) {
    c << "_MsgDispatch::_MsgDispatch() : ::tmb::MessageDispatcher(" << R << "::TypeTable()) {}\n\n";
    c << "void _MsgDispatch::OnDispatch(const ::tmb::MsgPtr<::tmb::Message>&) {}\n";
    for (const Descriptor* d : all.messages) {
      c << "void _MsgDispatch::OnDispatch(const ::tmb::MsgPtr<" << QualifiedClass(d) << ">&) {}\n";
    }
    // Each overload is picked by its exact member-pointer type: calling OnDispatch by name would make
    // the compiler weigh every message's conversion against all the overloads, which costs gigabytes.
    c << "\nvoid _MsgDispatch::Route(int32_t tag, const ::tmb::MsgPtr<::tmb::Message>& msg) {\n  switch "
         "(tag) {\n";
    for (const Descriptor* d : all.messages) {
      c << "    case " << MsgId(d) << ": {\n      void (_MsgDispatch::*handler)(const ::tmb::MsgPtr<"
        << QualifiedClass(d)
        << ">&) = &_MsgDispatch::OnDispatch;\n      (this->*handler)(std::static_pointer_cast<const "
        << QualifiedClass(d) << ">(msg));\n      break;\n    }\n";
    }
    c << "    default:\n      break;\n  }\n  ::tmb::MessageDispatcher::Route(tag, msg);\n}\n\n";
  }
  if (!p.schema_fn.empty()) {
    c << "std::string_view " << p.schema_fn << "() {\n  static constexpr char kText[] = R\"tmbwire(" << schema
      << ")tmbwire\";\n  return {kText, sizeof kText - 1};\n}\n\n";
  }
  c << "}  // namespace tmb\n";
  return Write(ctx, fwd + ".h", f.str()) && Write(ctx, base + ".h", full.str()) &&
         Write(ctx, base + ".cpp", c.str());
}

class TmbGenerator : public pb::compiler::CodeGenerator {
 public:
  bool Generate(const FileDescriptor*, const std::string&, pb::compiler::GeneratorContext*,
                std::string* error) const override {
    *error = "protoc-gen-tmb generates all files at once";
    return false;
  }
  bool HasGenerateAll() const override { return true; }
  bool GenerateAll(const std::vector<const FileDescriptor*>& files, const std::string& parameter,
                   pb::compiler::GeneratorContext* ctx, std::string* error) const override {
    Params p = ParseParams(parameter);
    for (const FileDescriptor* f : files) {
      if (p.extern_files.count(f->name()) || p.enum_files.count(f->name()) || !HasTypes(f)) continue;
      if (!GenerateFile(f, p, ctx, error)) return false;
    }
    return GenerateAggregate(files, p, ctx, error);
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  TmbGenerator generator;
  return pb::compiler::PluginMain(argc, argv, &generator);
}
