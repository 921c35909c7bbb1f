#include "json_fill.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>
#include <simdjson.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bench_peer {

namespace {

namespace od = simdjson::ondemand;
namespace pb = google::protobuf;

struct Fields;
bool Fill(od::object object, pb::Message& m, const Fields& fields);

// One value of `fd` (of the record fields `record` when a record): set, or added to its list when `add`.
bool Put(pb::Message& m, const pb::FieldDescriptor* fd, const Fields* record, od::value v, bool add) {
  const pb::Reflection* r = m.GetReflection();
  switch (fd->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_INT32: {
      int64_t x;
      if (v.get_int64().get(x)) return false;
      add ? r->AddInt32(&m, fd, static_cast<int32_t>(x)) : r->SetInt32(&m, fd, static_cast<int32_t>(x));
      return true;
    }
    case pb::FieldDescriptor::CPPTYPE_UINT32: {
      uint64_t x;
      if (v.get_uint64().get(x)) return false;
      add ? r->AddUInt32(&m, fd, static_cast<uint32_t>(x)) : r->SetUInt32(&m, fd, static_cast<uint32_t>(x));
      return true;
    }
    case pb::FieldDescriptor::CPPTYPE_INT64: {
      int64_t x;  // written as text, read in place by simdjson's own reader of numbers in strings
      if (v.get_int64_in_string().get(x)) return false;
      add ? r->AddInt64(&m, fd, x) : r->SetInt64(&m, fd, x);
      return true;
    }
    case pb::FieldDescriptor::CPPTYPE_UINT64: {
      uint64_t x;
      if (v.get_uint64_in_string().get(x)) return false;
      add ? r->AddUInt64(&m, fd, x) : r->SetUInt64(&m, fd, x);
      return true;
    }
    case pb::FieldDescriptor::CPPTYPE_DOUBLE: {
      double x;
      if (v.get_double().get(x)) return false;
      add ? r->AddDouble(&m, fd, x) : r->SetDouble(&m, fd, x);
      return true;
    }
    case pb::FieldDescriptor::CPPTYPE_FLOAT: {
      double x;
      if (v.get_double().get(x)) return false;
      add ? r->AddFloat(&m, fd, static_cast<float>(x)) : r->SetFloat(&m, fd, static_cast<float>(x));
      return true;
    }
    case pb::FieldDescriptor::CPPTYPE_BOOL: {
      bool x;
      if (v.get_bool().get(x)) return false;
      add ? r->AddBool(&m, fd, x) : r->SetBool(&m, fd, x);
      return true;
    }
    case pb::FieldDescriptor::CPPTYPE_ENUM: {
      int64_t x;
      if (v.get_int64().get(x)) return false;
      add ? r->AddEnumValue(&m, fd, static_cast<int>(x)) : r->SetEnumValue(&m, fd, static_cast<int>(x));
      return true;
    }
    case pb::FieldDescriptor::CPPTYPE_STRING: {
      std::string_view s;
      if (v.get_string().get(s)) return false;
      add ? r->AddString(&m, fd, std::string(s)) : r->SetString(&m, fd, std::string(s));
      return true;
    }
    case pb::FieldDescriptor::CPPTYPE_MESSAGE: {
      od::object o;
      if (v.get_object().get(o)) return false;
      return Fill(o, add ? *r->AddMessage(&m, fd) : *r->MutableMessage(&m, fd), *record);
    }
  }
  return false;
}

// A message type's fields for the key look-up, made once per type: in declaration order, where the
// server writes them, and by name for any other order, with the fields of each record field's type.
struct Fields {
  std::vector<const pb::FieldDescriptor*> inOrder;
  std::unordered_map<std::string_view, int> byName;  // views of the descriptors' own names
  mutable std::vector<const Fields*> records;        // by field, made on first use
};

// The benchmark reads on one thread.
const Fields& FieldsOf(const pb::Descriptor* d) {
  static std::unordered_map<const pb::Descriptor*, Fields> made;
  auto [it, fresh] = made.try_emplace(d);
  if (fresh) {
    for (int i = 0; i < d->field_count(); ++i) {
      it->second.inOrder.push_back(d->field(i));
      it->second.byName.emplace(d->field(i)->name(), i);
    }
    it->second.records.resize(static_cast<size_t>(d->field_count()));
  }
  return it->second;
}

// The field of `key`: the keys are compared raw first (no copy, as simdjson advises for speed) with the
// few fields declared just after the last one and just before it, which the orders writers give take
// (forwards or backwards, skipping unset fields); else the key is unescaped and looked up by name.
int FieldOf(const Fields& fields, od::field& field, int last) {
  constexpr int kNear = 4;
  const od::raw_json_string raw = field.key();
  const int count = static_cast<int>(fields.inOrder.size());
  for (int i = last + 1; i < count && i <= last + kNear; ++i)
    if (raw.unsafe_is_equal(fields.inOrder[static_cast<size_t>(i)]->name())) return i;
  for (int i = last - 1; i >= 0 && i >= last - kNear; --i)
    if (raw.unsafe_is_equal(fields.inOrder[static_cast<size_t>(i)]->name())) return i;
  std::string_view key;
  if (field.unescaped_key().get(key)) return -1;
  auto it = fields.byName.find(key);
  return it == fields.byName.end() ? -1 : it->second;
}

bool Fill(od::object object, pb::Message& m, const Fields& fields) {
  int last = -1;
  for (auto result : object) {
    od::field field;
    if (std::move(result).get(field)) return false;
    last = FieldOf(fields, field, last);
    if (last < 0) return false;
    const pb::FieldDescriptor* fd = fields.inOrder[static_cast<size_t>(last)];
    const Fields* record = nullptr;
    if (fd->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
      const Fields*& of = fields.records[static_cast<size_t>(last)];
      if (of == nullptr) of = &FieldsOf(fd->message_type());
      record = of;
    }
    od::value v = field.value();
    if (!fd->is_repeated()) {
      if (!Put(m, fd, record, v, false)) return false;
      continue;
    }
    od::array list;
    if (v.get_array().get(list)) return false;
    for (auto e : list) {
      od::value element;
      if (e.get(element) || !Put(m, fd, record, element, true)) return false;
    }
  }
  return true;
}

// The root object of `text`, read in place by the thread's parser into `doc`.
bool Root(const std::string& text, od::document& doc, od::object& object) {
  thread_local od::parser parser;
  return !parser.iterate(simdjson::padded_string_view(text.data(), text.size(), text.capacity())).get(doc) &&
         !doc.get_object().get(object);
}

}  // namespace

bool FillFromJson(const std::string& text, pb::Message& message) {
  message.Clear();
  od::document doc;
  od::object object;
  if (!Root(text, doc, object)) return false;
  return Fill(object, message, FieldsOf(message.GetDescriptor()));
}

bool FillFromEnvelope(const std::string& text, std::string_view type, pb::Message& message) {
  message.Clear();
  od::document doc;
  od::object envelope;
  if (!Root(text, doc, envelope)) return false;
  bool filled = false;
  for (auto member : envelope) {
    od::field field;
    std::string_view key;
    if (std::move(member).get(field) || field.unescaped_key().get(key)) return false;
    if (key != "messages") continue;
    od::array list;
    if (field.value().get_array().get(list)) return false;
    for (auto element : list) {
      od::object m;
      if (std::move(element).get_object().get(m)) return false;
      bool typed = false;
      for (auto part : m) {
        od::field f;
        std::string_view name;
        if (std::move(part).get(f) || f.unescaped_key().get(name)) return false;
        if (name == "type") {
          std::string_view t;
          if (f.value().get_string().get(t) || t != type) return false;
          typed = true;
        } else if (name == "payload") {
          od::object payload;
          if (!typed || f.value().get_object().get(payload) ||
              !Fill(payload, message, FieldsOf(message.GetDescriptor())))
            return false;
          filled = true;
        }
      }
    }
  }
  return filled;
}

std::string_view OnDemandKernel() {
  return SIMDJSON_STRINGIFY(SIMDJSON_BUILTIN_IMPLEMENTATION);
}

}  // namespace bench_peer
