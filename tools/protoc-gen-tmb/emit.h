#pragma once
// The emitters, by what they write: the header's declarations and inline setters (header.cpp), the
// parser's walk (parse.cpp), the size and write walks (write.cpp), the rest of each class's source
// (class_source.cpp), each schema file's pair of files (files.cpp), and the registry, dispatcher and
// wire schema of the whole set (registry.cpp).

#include <google/protobuf/compiler/code_generator.h>

#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model.h"

namespace tmbgen {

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

bool Write(pb::compiler::GeneratorContext* ctx, const std::string& name, const std::string& content);
bool HasTypes(const FileDescriptor* file);
std::string HeaderPath(const FileDescriptor* file, const Params& p);

// header.cpp
void EmitEnumDecl(std::ostringstream& h, const EnumDescriptor* e, bool plain);
void EmitClassDecl(std::ostringstream& h, const ClassModel& m);
void EmitBuilderDecl(std::ostringstream& h, const ClassModel& m);
// The builder's setters, inline in the header: each is a call and a store or two, compiled only where it
// is used rather than every one of them in the class's own source.
void EmitSetterDefs(std::ostringstream& c, const ClassModel& m);

// parse.cpp: MergeFields, the walk every parse of the class goes through.
void EmitParser(std::ostringstream& c, const ClassModel& m);

// write.cpp: SerializedSize, WriteTo, the bound and the write in one pass, and _WriteFields.
void EmitWriters(std::ostringstream& c, const ClassModel& m);
// The body of a class's bound on its written size, which leaves room for every field at its longest
// (records inside by their own bounds), as `size_t bound`; without the lists of records unless
// `lists_of_records`.
std::string OnePassBound(const ClassModel& m, bool lists_of_records);

// class_source.cpp
void EmitEnumDefs(std::ostringstream& c, const EnumDescriptor* e);
void EmitClassDefs(std::ostringstream& c, const ClassModel& m);

// files.cpp
bool GenerateFile(const FileDescriptor* file, const Params& p, pb::compiler::GeneratorContext* ctx,
                  std::string* error);

// registry.cpp
bool GenerateAggregate(const std::vector<const FileDescriptor*>& files, const Params& p,
                       pb::compiler::GeneratorContext* ctx, std::string* error);

}  // namespace tmbgen
