#include "json_fill.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>
#include <simdjson.h>

#include <charconv>
#include <cstdint>

namespace bench_peer {

namespace {

namespace od = simdjson::ondemand;
namespace pb = google::protobuf;

template <typename T>
bool TextNumber(od::value v, T& out) {
  std::string_view s;
  if (v.get_string().get(s)) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool Fill(od::object object, pb::Message& m);

// One value of `fd`: set, or added to its list when `add`.
bool Put(pb::Message& m, const pb::FieldDescriptor* fd, od::value v, bool add) {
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
      int64_t x;
      if (!TextNumber(v, x)) return false;
      add ? r->AddInt64(&m, fd, x) : r->SetInt64(&m, fd, x);
      return true;
    }
    case pb::FieldDescriptor::CPPTYPE_UINT64: {
      uint64_t x;
      if (!TextNumber(v, x)) return false;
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
      return Fill(o, add ? *r->AddMessage(&m, fd) : *r->MutableMessage(&m, fd));
    }
  }
  return false;
}

bool Fill(od::object object, pb::Message& m) {
  const pb::Descriptor* d = m.GetDescriptor();
  for (auto field : object) {
    std::string_view key;
    if (field.unescaped_key().get(key)) return false;
    const pb::FieldDescriptor* fd = d->FindFieldByName(std::string(key));
    if (!fd) return false;
    od::value v;
    if (field.value().get(v)) return false;
    if (!fd->is_repeated()) {
      if (!Put(m, fd, v, false)) return false;
      continue;
    }
    od::array list;
    if (v.get_array().get(list)) return false;
    for (auto e : list) {
      od::value element;
      if (e.get(element) || !Put(m, fd, element, true)) return false;
    }
  }
  return true;
}

}  // namespace

bool FillFromJson(const std::string& text, pb::Message& message) {
  thread_local od::parser parser;
  message.Clear();
  od::document doc;
  if (parser.iterate(simdjson::padded_string_view(text.data(), text.size(), text.capacity())).get(doc))
    return false;
  od::object object;
  if (doc.get_object().get(object)) return false;
  return Fill(object, message);
}

std::string_view OnDemandKernel() {
  return SIMDJSON_STRINGIFY(SIMDJSON_BUILTIN_IMPLEMENTATION);
}

}  // namespace bench_peer
