#include "model.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/unknown_field_set.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>

namespace tmbgen {

namespace {

constexpr int kMsgIdOption = 50001;
constexpr int kAccessorOption = 50101;

// Custom options arrive as unknown fields: the plugin does not link the options' generated code.
const pb::UnknownField* FindOption(const pb::Message& options, int number) {
  const pb::UnknownFieldSet& unknown = options.GetReflection()->GetUnknownFields(options);
  for (int i = unknown.field_count() - 1; i >= 0; --i) {
    if (unknown.field(i).number() == number) return &unknown.field(i);
  }
  return nullptr;
}

std::string AccessorOption(const FieldDescriptor* fd) {
  const pb::UnknownField* f = FindOption(fd->options(), kAccessorOption);
  if (f == nullptr || f->type() != pb::UnknownField::TYPE_LENGTH_DELIMITED) return "";
  return f->length_delimited();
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

std::string FlatName(const std::string& full_name, const FileDescriptor* file) {
  std::string rel = RelativeName(full_name, file);
  std::replace(rel.begin(), rel.end(), '.', '_');
  return rel;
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

}  // namespace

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

int MsgId(const Descriptor* d) {
  const pb::UnknownField* f = FindOption(d->options(), kMsgIdOption);
  if (f == nullptr || f->type() != pb::UnknownField::TYPE_VARINT) return 0;
  return static_cast<int>(static_cast<int32_t>(f->varint()));
}

std::string Stem(const std::string& file_name) {
  std::string base = file_name.substr(file_name.find_last_of('/') + 1);
  if (base.size() > 6 && base.substr(base.size() - 6) == ".proto") base.resize(base.size() - 6);
  return base;
}

std::string Namespace(const FileDescriptor* file) {
  std::string ns;
  for (const std::string& part : Split(file->package(), '.')) ns += "::" + part;
  return ns;
}

std::string RelativeName(const std::string& full_name, const FileDescriptor* file) {
  if (file->package().empty()) return full_name;
  return full_name.substr(file->package().size() + 1);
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

// ---------------------------------------------------------------- field kinds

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

std::string ValueType(const FieldDescriptor* fd) {
  if (IsMessage(fd)) return "::tmb::MsgPtr<" + QualifiedClass(fd->message_type()) + ">";
  if (IsEnum(fd)) return QualifiedEnum(fd->enum_type());
  return KindOf(fd).cpp;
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

std::string ListType(const Field& f) {
  return "::tmb::FrozenList<" + ValueType(f.fd) + ">";
}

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

std::vector<const Field*> FieldsByRank(const ClassModel& m) {
  std::vector<const Field*> by_size;
  for (const Field& f : m.fields) by_size.push_back(&f);
  std::stable_sort(by_size.begin(), by_size.end(),
                   [](const Field* a, const Field* b) { return MemberRank(*a) < MemberRank(*b); });
  return by_size;
}

// ---------------------------------------------------------------- wire sizes

std::string SizeOfValue(const FieldDescriptor* fd, const std::string& v) {
  Kind k = KindOf(fd);
  if (IsMessage(fd)) return "::tmb::wire::LengthDelimitedSize(static_cast<size_t>(" + v + "->_KnownSize()))";
  if (IsStringLike(fd)) return "::tmb::wire::LengthDelimitedSize(" + v + ".size())";
  if (fd->type() == FieldDescriptor::TYPE_BOOL) return "1";
  if (k.fixed_size > 0) return std::to_string(k.fixed_size);
  if (IsEnum(fd)) return "::tmb::wire::EnumSize(static_cast<int32_t>(" + v + "))";
  return std::string("::tmb::wire::") + k.size_fn + "(" + v + ")";
}

int TagSize(uint32_t tag) {
  int size = 1;
  for (; tag >= 0x80; tag >>= 7) ++size;
  return size;
}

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

int ScalarRecordMax(const Descriptor* d) {
  int most = 0;
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* fd = d->field(i);
    if (fd->is_repeated() || IsMessage(fd) || IsStringLike(fd)) return -1;
    most += TagSize(WireTag(fd)) + MaxValueBytes(fd);
  }
  return most;
}

}  // namespace tmbgen
