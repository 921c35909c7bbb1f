#include "net/registry.h"

#include <ostream>
#include <typeinfo>

namespace tmb {

MessageExtension::MessageExtension(std::string_view message_name, int32_t number, DefaultFn message_default,
                                   ParseFn parse)
    : name_(std::string(message_name) + ".msg"),
      message_name_(message_name),
      number_(number),
      message_default_(message_default),
      parse_(parse) {}

const Message& MessageExtension::ContainingTypeDefaultInstance() const {
  return entry::DefaultInstance();
}

MsgPtr<Message> MessageExtension::Parse(const uint8_t* data, size_t size) const {
  WireReader reader(data, size);
  MsgPtr<Message> m = parse_(reader);
  if (reader.LastTag() != 0) internal::ThrowEndGroupMismatch();
  return m;
}

bool ExtensionRegistry::Add(const MessageExtension& extension) {
  if (!by_number_.emplace(extension.FieldNumber(), &extension).second) return false;
  order_.push_back(&extension);
  return true;
}

const MessageExtension* ExtensionRegistry::FindByNumber(int32_t number) const {
  auto it = by_number_.find(number);
  return it == by_number_.end() ? nullptr : it->second;
}

const MessageExtension* ExtensionRegistry::FindByName(std::string_view name) const {
  for (const MessageExtension* ext : order_) {
    if (ext->Name() == name) return ext;
  }
  return nullptr;
}

// ---------------------------------------------------------------- entry

const std::shared_ptr<const entry>& entry::DefaultInstancePtr() {
  static const std::shared_ptr<const entry> instance = std::make_shared<entry>(PrivateKey{});
  return instance;
}

const entry& entry::DefaultInstance() {
  return *DefaultInstancePtr();
}

const Message& entry::GetExtension(const MessageExtension& ext) const {
  auto it = extensions_.find(ext.FieldNumber());
  return it == extensions_.end() ? ext.MessageDefaultInstance() : *it->second.value;
}

entry::Builder entry::CreateBuilder() {
  return Builder();
}

entry::Builder entry::ToBuilder() const {
  return Builder(std::static_pointer_cast<const entry>(shared_from_this()));
}

MsgPtr<entry> entry::ParseFrom(std::span<const uint8_t> data, const ExtensionRegistry* registry) {
  WireReader reader(data);
  MsgPtr<entry> m = ParseFrom(reader, registry);
  if (reader.LastTag() != 0) internal::ThrowEndGroupMismatch();
  return m;
}

MsgPtr<entry> entry::ParseFrom(WireReader& input, const ExtensionRegistry* registry) {
  Builder b;
  b.MergeFrom(input, registry);
  return b.Build();
}

int32_t entry::SerializedSize() const {
  int32_t size = 0;
  for (const auto& [number, slot] : extensions_) {
    size += wire::VarintSize32(wire::MakeTag(number, wire::kLengthDelimited)) +
            wire::LengthDelimitedSize(static_cast<size_t>(slot.value->SerializedSize()));
  }
  return size;
}

void entry::WriteTo(WireWriter& output) const {
  for (const auto& [number, slot] : extensions_) {
    output.WriteTag(wire::MakeTag(number, wire::kLengthDelimited));
    output.WriteVarint32(static_cast<uint32_t>(slot.value->SerializedSize()));
    slot.value->WriteTo(output);
  }
}

std::unique_ptr<MessageBuilder> entry::NewBuilderForType() const {
  return std::make_unique<Builder>();
}

std::unique_ptr<MessageBuilder> entry::NewBuilderFromThis() const {
  return std::make_unique<Builder>(std::static_pointer_cast<const entry>(shared_from_this()));
}

bool entry::Equals(const Message& other) const {
  if (typeid(other) != typeid(entry)) return false;
  const auto& o = static_cast<const entry&>(other);
  if (extensions_.size() != o.extensions_.size()) return false;
  for (auto a = extensions_.begin(), b = o.extensions_.begin(); a != extensions_.end(); ++a, ++b) {
    if (a->first != b->first || !a->second.value->Equals(*b->second.value)) return false;
  }
  return true;
}

int32_t entry::GetHashCode() const {
  int32_t h = static_cast<int32_t>(internal::Fnv1a("entry"));
  for (const auto& [number, slot] : extensions_) h ^= slot.value->GetHashCode();
  return h;
}

void entry::PrintTo(std::ostream& out) const {
  for (const auto& [number, slot] : extensions_) {
    out << '[' << slot.ext->Name() << "] {\n";
    slot.value->PrintTo(out);
    out << "}\n";
  }
}

entry::Builder::Builder() : result(std::const_pointer_cast<entry>(DefaultInstancePtr())) {}

entry::Builder::Builder(std::shared_ptr<const entry> prototype) {
  if (!prototype) throw ArgumentNullError("prototype");
  result = std::const_pointer_cast<entry>(std::move(prototype));
}

entry& entry::Builder::PrepareBuilder() {
  if (resultIsReadOnly) {
    auto copy = std::make_shared<entry>(PrivateKey{});
    copy->extensions_ = result->extensions_;
    result = std::move(copy);
    resultIsReadOnly = false;
  }
  return *result;
}

entry::Builder& entry::Builder::SetExtension(const MessageExtension& ext, MsgPtr<Message> value) {
  if (!value) throw ArgumentNullError("value");
  const Message& held = *value;
  const Message& expected = ext.MessageDefaultInstance();
  if (typeid(held) != typeid(expected)) {
    throw std::invalid_argument("Extension " + ext.Name() + " holds a different message type");
  }
  PrepareBuilder().extensions_[ext.FieldNumber()] = Slot{&ext, std::move(value)};
  return *this;
}

entry::Builder& entry::Builder::ClearExtension(const MessageExtension& ext) {
  PrepareBuilder().extensions_.erase(ext.FieldNumber());
  return *this;
}

entry::Builder& entry::Builder::MergeFrom(const Message& other) {
  if (typeid(other) != typeid(entry) || &other == &DefaultInstance()) return *this;
  const auto& o = static_cast<const entry&>(other);
  entry& m = PrepareBuilder();
  for (const auto& [number, slot] : o.extensions_) m.extensions_[number] = slot;
  return *this;
}

entry::Builder& entry::Builder::MergeFrom(WireReader& input, const ExtensionRegistry* registry) {
  entry& m = PrepareBuilder();
  for (;;) {
    uint32_t tag = input.ReadTag();
    if (tag == 0) return *this;
    if (wire::TagWireType(tag) == wire::kEndGroup) return *this;
    const MessageExtension* ext = registry ? registry->FindByNumber(wire::TagFieldNumber(tag)) : nullptr;
    if (ext == nullptr || wire::TagWireType(tag) != wire::kLengthDelimited) {
      input.SkipField(tag);
      continue;
    }
    MsgPtr<Message> value;
    input.ReadNested([&](WireReader& r) { value = ext->Parse(r); });
    m.extensions_[ext->FieldNumber()] = Slot{ext, std::move(value)};
  }
}

entry::Builder& entry::Builder::Clear() {
  result = std::const_pointer_cast<entry>(DefaultInstancePtr());
  resultIsReadOnly = true;
  return *this;
}

MsgPtr<entry> entry::Builder::BuildPartial() {
  resultIsReadOnly = true;
  return result;
}

std::unique_ptr<MessageBuilder> entry::Builder::CloneBuilder() const {
  auto b = std::make_unique<Builder>();
  b->MergeFrom(*result);
  return b;
}

// ---------------------------------------------------------------- type table

MessageTypeTable::MessageTypeTable(const ExtensionRegistry& registry) {
  for (const MessageExtension* ext : registry.Extensions()) Add(*ext);
}

void MessageTypeTable::Add(const MessageExtension& extension) {
  int32_t id = extension.FieldNumber();
  if (slots_.empty()) {
    base_ = id;
    slots_.assign(1, nullptr);
  } else if (id < base_) {
    slots_.insert(slots_.begin(), static_cast<size_t>(base_ - id), nullptr);
    base_ = id;
  } else if (id - base_ >= static_cast<int64_t>(slots_.size())) {
    slots_.resize(static_cast<size_t>(id - base_) + 1, nullptr);
  }
  const MessageExtension*& slot = slots_[static_cast<size_t>(id - base_)];
  if (slot != nullptr && slot != &extension) {
    throw std::logic_error("Two message types for id " + std::to_string(id));
  }
  if (slot == nullptr) ++count_;
  slot = &extension;
}

}  // namespace tmb
