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

#include <string>
#include <vector>

#include "emit.h"

namespace {

using namespace tmbgen;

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
