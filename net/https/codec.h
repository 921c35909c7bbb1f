#pragma once
// Translates between protocol messages in wire form and the JSON objects of the
// game server's HTTPS API, driven by a schema that lists every message type with
// its wire tag and fields. Immutable after creation; safe to share across threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/https/errors.h"

namespace tmb {

using Json = nlohmann::ordered_json;

struct MessageShape;
namespace codec_write {
class ByteWriter;
}

// The member `key` of a reply object. A missing one is a MissingKeyError, a kind the realtime
// channel retries.
inline const Json& RequiredMember(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) throw MissingKeyError(std::string("The given key '") + key + "' was not present");
  return *it;
}

struct FieldShape {
  std::string Name;
  int32_t Number = 0;
  int32_t Kind = 0;
  std::string Type;  // nested type name for message kinds; "" when null
  bool Repeated = false;
  int32_t Index = 0;    // order of declaration within its message
  std::string JsonKey;  // the name as JSON text, with its colon
  // The first eight bytes of the name and its closing quote as a key is written, and which of them count:
  // a key read from a text is mostly told by one compare.
  uint64_t KeyHead = 0, KeyHeadMask = 0;
  // The field's tag as written before each value, and its length; 0 for a kind the codec does not write.
  uint64_t TagBytes = 0;
  uint8_t TagLength = 0;
  const MessageShape* Nested = nullptr;  // resolved Type; null when the schema lacks it
};

// Looks a field or a message up by a view of its name, without making a string of it.
struct FieldNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct MessageShape {
  std::string Name;
  int32_t Tag = 0;
  std::unordered_map<int32_t, FieldShape> ByNumber;
  std::unordered_map<std::string, const FieldShape*, FieldNameHash, std::equal_to<>> ByName;
  std::vector<const FieldShape*> BySmallNumber;  // direct look-up of the low field numbers
  std::vector<const FieldShape*> InOrder;        // by declaration: the order writers put keys in
};

class ZuroveRpcCodec {
 public:
  // `schema` is the parsed schema document.
  explicit ZuroveRpcCodec(const Json& schema);
  static std::shared_ptr<const ZuroveRpcCodec> FromText(const std::string& schemaText);

  std::vector<uint8_t> Encode(const std::string& type, const Json& payload) const;
  // Encode(type, Json::parse(text)), read in one pass over the text where it takes the form every writer
  // gives it (each key once, nothing the tree would read another way), else through the tree: the same
  // bytes and the same errors either way.
  std::vector<uint8_t> EncodeText(const std::string& type, const std::string& text) const;

  // Members of an object read in one pass, as the tree reads them: the scalars kept as their text, in room
  // of their own, and made a tree when first asked for, so that a reader asking for none pays for none.
  // Not to be shared between threads before its first Tree().
  class KeptMembers {
   public:
    // The members as an object (the last of a key given twice at the first one's place).
    const Json& Tree() const;
    // Keeps the scalar `token`, one the tree makes straight (see codec_json.cpp), of `key`; false when
    // there is no room left for it.
    bool Keep(std::string_view key, std::string_view token);
    // Sets `key` to `tree`, after the members kept before it.
    void Put(std::string_view key, Json tree);

   private:
    static constexpr size_t kMost = 6, kRoom = 112;
    struct Kept {
      uint8_t keyAt, keyLength, tokenAt, tokenLength;
    };
    void Make() const;
    mutable Json tree_;  // null until made
    mutable uint8_t count_ = 0;
    uint8_t used_ = 0;
    Kept kept_[kMost];
    char text_[kRoom];
  };
  // A reply or event envelope read in one pass: its members, and the messages it carries with their
  // payloads already encoded.
  struct EnvelopeMessage {
    std::string Type;
    int32_t Tag = 0;
    KeptMembers Peek;  // the payload's members asked for by name
    std::vector<uint8_t> Bytes;
  };
  struct Envelope {
    KeptMembers Members;  // every member but the messages
    std::vector<EnvelopeMessage> Messages;
  };
  // Reads `text`, a JSON object whose member `messagesKey` holds {"type", "payload"} objects (an array of
  // them, or with `single` one), each type a message of the schema. False, with `out` to be dropped, when
  // the text is anything else or takes a form the tree reads another way (a payload's key twice, a number
  // beyond 64 bits, an error of any kind): the caller then reads it as a tree, which has the errors. True
  // means the tree reads the same members and the same bytes.
  bool ReadEnvelope(const std::string& text, std::string_view messagesKey, bool single,
                    std::span<const std::string_view> peek, Envelope& out) const;
  Json Decode(int32_t tag, std::span<const uint8_t> bytes) const;
  // The text of Decode(tag, bytes).dump(), written straight from the bytes (and the same errors).
  std::string DecodeText(int32_t tag, std::span<const uint8_t> bytes) const;
  const std::string& MessageName(int32_t tag) const;
  int32_t MessageTag(const std::string& type) const;
  const MessageShape* Shape(const std::string& type) const;
  size_t TypeCount() const { return byName_.size(); }

  static const Json& Object(const Json& value);
  static const Json& Array(const Json& value);
  static int WireType(int kind);

 private:
  friend struct OnePassReader;
  Json DecodeShape(const MessageShape& shape, const uint8_t*& p, const uint8_t* end, int depth) const;
  void EncodeShape(const MessageShape& shape, const Json& payload, int depth,
                   codec_write::ByteWriter& out) const;
  void ReadField(const FieldShape& f, const uint8_t*& p, const uint8_t* end, int depth, Json& payload) const;
  Json ReadValue(const FieldShape& f, const uint8_t*& p, const uint8_t* end, int depth) const;
  void WriteField(const FieldShape& f, const Json& value, int depth, codec_write::ByteWriter& out) const;
  const MessageShape& NestedShape(const FieldShape& f) const;
  bool WriteShapeText(const MessageShape& shape, const uint8_t*& p, const uint8_t* end, int depth,
                      std::string& out) const;
  void WriteValueText(const FieldShape& f, const uint8_t*& p, const uint8_t* end, int depth, std::string& out,
                      bool& regular) const;

  std::unordered_map<int32_t, const MessageShape*> byTag_;
  std::unordered_map<std::string, std::unique_ptr<MessageShape>, FieldNameHash, std::equal_to<>> byName_;
};

// Standard Base64 (with padding); Decode throws InvalidDataError on bad text.
std::string Base64Encode(std::span<const uint8_t> bytes);
std::vector<uint8_t> Base64Decode(const std::string& text);
// Strict UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s);

}  // namespace tmb
