#pragma once
// The generator's model of the schema: names, field kinds and the per-class field lists every emitter
// reads, with the small facts about wire sizes that the header and the writers share.

#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tmbgen {

namespace pb = google::protobuf;
using pb::Descriptor;
using pb::EnumDescriptor;
using pb::FieldDescriptor;
using pb::FileDescriptor;

std::vector<std::string> Split(const std::string& s, char sep);
int MsgId(const Descriptor* d);
std::string Stem(const std::string& file_name);
std::string Namespace(const FileDescriptor* file);
// Name relative to the package: "Outer.Inner".
std::string RelativeName(const std::string& full_name, const FileDescriptor* file);
std::string ClassName(const Descriptor* d);
std::string EnumName(const EnumDescriptor* e);
std::string QualifiedClass(const Descriptor* d);
std::string QualifiedEnum(const EnumDescriptor* e);
std::string JsonEscape(const std::string& s);

struct Kind {
  const char* cpp;      // C++ value type (enums and records are handled apart)
  const char* suffix;   // WireReader::Read<suffix>, WireWriter::Write<suffix>
  int fixed_size;       // bytes on the wire for fixed kinds, 0 for varints, -1 for length-delimited
  const char* size_fn;  // tmb::wire::<size_fn>(v) for varint kinds
  int wire_type;
  const char* hash_fn;
};

Kind KindOf(const FieldDescriptor* fd);
bool IsMessage(const FieldDescriptor* fd);
bool IsEnum(const FieldDescriptor* fd);
bool IsStringLike(const FieldDescriptor* fd);
bool IsPackable(const FieldDescriptor* fd);
uint32_t WireTag(const FieldDescriptor* fd);
// The C++ type of one value of the field.
std::string ValueType(const FieldDescriptor* fd);
std::string DefaultValue(const FieldDescriptor* fd);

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

bool BuildModel(const Descriptor* d, ClassModel* m, std::string* error);
void CollectMessages(const Descriptor* d, std::vector<const Descriptor*>* out);
void CollectEnums(const Descriptor* d, std::vector<const EnumDescriptor*>* out);
// Classes of one file, each after the records of this file that it holds.
bool OrderClasses(const FileDescriptor* file, std::vector<const Descriptor*>* ordered, std::string* error);

std::string ListType(const Field& f);
// Where a field's value sits among the members: wide scalars, narrow ones, flags, texts, records, lists.
int MemberRank(const Field& f);
// The members in that order.
std::vector<const Field*> FieldsByRank(const ClassModel& m);

// ---------------------------------------------------------------- wire sizes

std::string SizeOfValue(const FieldDescriptor* fd, const std::string& v);
int TagSize(uint32_t tag);
// The most bytes one value of a varint or fixed kind takes; 0 for strings and records.
int MaxValueBytes(const FieldDescriptor* fd);
// The most bytes a record of scalar fields alone takes (each present once); -1 when it holds a text, a
// record or a list, whose sizes have no bound.
int ScalarRecordMax(const Descriptor* d);

}  // namespace tmbgen
