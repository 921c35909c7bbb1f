#pragma once

// The message registry: each top-level message class registers as one extension of the empty
// envelope record `entry`, numbered by its message id. The dispatcher and the transports find a
// message's type by id through it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/message.h"

namespace tmb {

class entry;

// A message's registration (`Msg` of its class): extension of `entry` with the id as number.
class MessageExtension {
 public:
  using DefaultFn = const Message& (*)();
  using ParseFn = MsgPtr<Message> (*)(WireReader& input);

  static constexpr int kFieldTypeMessage = 10;

  MessageExtension(std::string_view message_name, int32_t number, DefaultFn message_default, ParseFn parse);

  const std::string& Name() const { return name_; }  // "M_ReqLogin.msg"
  std::string_view MessageName() const { return message_name_; }
  int32_t FieldNumber() const { return number_; }
  int FieldType() const { return kFieldTypeMessage; }
  bool IsRepeated() const { return false; }
  bool IsPacked() const { return false; }
  const void* EnumMap() const { return nullptr; }
  const Message& ContainingTypeDefaultInstance() const;
  const Message& MessageDefaultInstance() const { return message_default_(); }

  // Parses one message of this type from a reader positioned at its first field.
  MsgPtr<Message> Parse(WireReader& input) const { return parse_(input); }
  // Parses the whole slice; an end-group tag at the top level fails.
  MsgPtr<Message> Parse(const uint8_t* data, size_t size) const;

 private:
  std::string name_;
  std::string message_name_;
  int32_t number_;
  DefaultFn message_default_;
  ParseFn parse_;
};

class ExtensionRegistry {
 public:
  // Adding the same number twice keeps the first registration and reports false.
  bool Add(const MessageExtension& extension);
  const MessageExtension* FindByNumber(int32_t number) const;
  const MessageExtension* FindByName(std::string_view name) const;
  size_t Count() const { return order_.size(); }
  // In the order they were added.
  const std::vector<const MessageExtension*>& Extensions() const { return order_; }

 private:
  std::vector<const MessageExtension*> order_;
  std::unordered_map<int32_t, const MessageExtension*> by_number_;
};

// The envelope record: no fields of its own; each registered message is one extension.
class entry final : public Message {
  struct PrivateKey {
    explicit PrivateKey() = default;
  };

 public:
  class Builder;
  static constexpr std::array<std::string_view, 0> _entryFieldNames{};
  static constexpr std::array<uint32_t, 0> _entryFieldTags{};

  explicit entry(PrivateKey) {}
  static const entry& DefaultInstance();
  static const std::shared_ptr<const entry>& DefaultInstancePtr();

  bool HasExtension(const MessageExtension& ext) const { return extensions_.count(ext.FieldNumber()) != 0; }
  // The extension's message, or its default instance when absent.
  const Message& GetExtension(const MessageExtension& ext) const;
  size_t ExtensionCount() const { return extensions_.size(); }

  static Builder CreateBuilder();
  Builder ToBuilder() const;
  static MsgPtr<entry> ParseFrom(std::span<const uint8_t> data, const ExtensionRegistry* registry = nullptr);
  static MsgPtr<entry> ParseFrom(WireReader& input, const ExtensionRegistry* registry = nullptr);

  std::string_view TypeName() const override { return "entry"; }
  int32_t SerializedSize() const override;
  void WriteTo(WireWriter& output) const override;
  const Message& DefaultInstanceForType() const override { return DefaultInstance(); }
  std::unique_ptr<MessageBuilder> NewBuilderForType() const override;
  std::unique_ptr<MessageBuilder> NewBuilderFromThis() const override;
  bool Equals(const Message& other) const override;
  int32_t GetHashCode() const override;
  void PrintTo(std::ostream& out) const override;
  std::span<const std::string_view> FieldNames() const override { return _entryFieldNames; }
  std::span<const uint32_t> FieldTags() const override { return _entryFieldTags; }

 private:
  friend class Builder;
  struct Slot {
    const MessageExtension* ext;
    MsgPtr<Message> value;
  };
  std::map<int32_t, Slot> extensions_;
};

class entry::Builder final : public MessageBuilder {
 public:
  Builder();
  explicit Builder(std::shared_ptr<const entry> prototype);
  Builder(Builder&&) noexcept = default;
  Builder& operator=(Builder&&) noexcept = default;

  // The value must be a message of the extension's type.
  Builder& SetExtension(const MessageExtension& ext, MsgPtr<Message> value);
  Builder& ClearExtension(const MessageExtension& ext);
  bool HasExtension(const MessageExtension& ext) const { return result->HasExtension(ext); }

  Builder& MergeFrom(const Message& other) override;
  Builder& MergeFrom(WireReader& input) override { return MergeFrom(input, nullptr); }
  // Fields the registry does not know are skipped.
  Builder& MergeFrom(WireReader& input, const ExtensionRegistry* registry);
  Builder& Clear() override;
  const Message& DefaultInstanceForType() const override { return DefaultInstance(); }
  MsgPtr<entry> Build() { return BuildPartial(); }
  MsgPtr<entry> BuildPartial();
  MsgPtr<Message> BuildMessage() override { return Build(); }
  std::unique_ptr<MessageBuilder> CloneBuilder() const override;

 private:
  entry& PrepareBuilder();
  std::shared_ptr<entry> result;
  bool resultIsReadOnly = true;
};

// Message id to type, for the dispatcher: one flat table, no look-up by name.
class MessageTypeTable {
 public:
  MessageTypeTable() = default;
  explicit MessageTypeTable(const ExtensionRegistry& registry);
  // A second type for one id is a programming error and throws.
  void Add(const MessageExtension& extension);
  const MessageExtension* Find(int32_t id) const {
    if (id < base_ || id - base_ >= static_cast<int64_t>(slots_.size())) return nullptr;
    return slots_[static_cast<size_t>(id - base_)];
  }
  size_t size() const { return count_; }

 private:
  int32_t base_ = 0;
  std::vector<const MessageExtension*> slots_;
  size_t count_ = 0;
};

namespace internal {
// Type-erased parse used by the registrations of generated classes.
template <class M>
MsgPtr<Message> ParseAsMessage(WireReader& input) {
  return M::ParseFrom(input);
}
template <class M>
const Message& DefaultAsMessage() {
  return M::DefaultInstance();
}
}  // namespace internal

}  // namespace tmb
