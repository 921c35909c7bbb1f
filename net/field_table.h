#pragma once

// The one merge, equality, hash and print path of the generated message classes. Each class describes
// its fields once, in a constant table (where each value and presence flag sits, its kind and name); the
// walks below read and change a message through that table, so the generated source holds data instead
// of those methods unrolled per class. Kinds the walks cannot name (a record class, an enum) bring a few
// typed thunks, written once here as templates. Parse, size and write stay generated per class: they
// run for every message sent or received.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>

#include "net/message.h"
#include "net/wire.h"

namespace tmb::internal {

// The field kinds, numbered as the schema's field types are.
enum class FieldKind : uint8_t {
  kDouble = 1,
  kFloat = 2,
  kInt64 = 3,
  kUInt64 = 4,
  kInt32 = 5,
  kFixed64 = 6,
  kFixed32 = 7,
  kBool = 8,
  kString = 9,
  kRecord = 11,
  kBytes = 12,
  kUInt32 = 13,
  kEnum = 14,
  kSFixed32 = 15,
  kSFixed64 = 16,
  kSInt32 = 17,
  kSInt64 = 18,
};

// An enum field's checks and, for a repeated one, its list (FrozenList<E>).
struct EnumOps {
  std::string_view (*name)(int32_t value);
  size_t (*list_size)(const void* list);
  int32_t (*list_at)(const void* list, size_t index);
  void (*list_append)(void* list, const void* other);
};

// A record field's slot (MsgPtr<R>) or list (FrozenList<MsgPtr<R>>).
struct RecordOps {
  const Message* (*get)(const void* slot);
  // Merges another message's slot (present there) into this one.
  void (*merge_value)(void* slot, bool present, const void* other_slot);
  size_t (*list_size)(const void* list);
  const Message* (*list_at)(const void* list, size_t index);
  void (*list_append)(void* list, const void* other);
};

struct FieldEntry {
  std::string_view name;  // the proto name, as printed
  uint32_t offset;        // of the value, or of the list
  uint32_t has_offset;    // of the presence flag (singular fields)
  FieldKind kind;
  bool repeated;
  const void* ops;  // EnumOps or RecordOps
};

struct ClassTable {
  uint32_t hash_seed;
  const FieldEntry* fields;  // in field-number order
  uint32_t field_count;
};

bool TableEquals(const ClassTable& table, const void* a, const void* b);
int32_t TableHash(const ClassTable& table, const void* self);
void TablePrint(const ClassTable& table, const void* self, std::ostream& out);
// Copies what `other` holds into `self`: values set there replace, lists append, records merge.
void TableMergeFrom(const ClassTable& table, void* self, const void* other);
// Looks a tag up among a class's sorted proto names; 0 when there is none.
uint32_t TagForName(std::span<const std::string_view> names, std::span<const uint32_t> tags,
                    std::string_view name);

template <class E, std::string_view (*Name)(E)>
struct EnumOpsOf {
  using List = FrozenList<E>;
  static std::string_view NameOf(int32_t v) { return Name(static_cast<E>(v)); }
  static size_t Size(const void* l) { return static_cast<const List*>(l)->size(); }
  static int32_t At(const void* l, size_t i) {
    return static_cast<int32_t>((*static_cast<const List*>(l))[i]);
  }
  static void Append(void* l, const void* o) {
    static_cast<List*>(l)->AppendUnchecked(*static_cast<const List*>(o));
  }
  static constexpr EnumOps ops{&NameOf, &Size, &At, &Append};
};

template <class R>
struct RecordOpsOf {
  using Slot = MsgPtr<R>;
  using List = FrozenList<MsgPtr<R>>;
  static const Message* Get(const void* s) { return static_cast<const Slot*>(s)->get(); }
  static void MergeValue(void* s, bool present, const void* o) {
    Slot& slot = *static_cast<Slot*>(s);
    const Slot& theirs = *static_cast<const Slot*>(o);
    Slot value = theirs ? theirs : R::DefaultInstancePtr();
    if (present && slot && slot.get() != &R::DefaultInstance()) {
      slot = R::CreateBuilder(slot).MergeFrom(*value).BuildPartial();
    } else {
      slot = std::move(value);
    }
  }
  static size_t Size(const void* l) { return static_cast<const List*>(l)->size(); }
  static const Message* At(const void* l, size_t i) { return (*static_cast<const List*>(l))[i].get(); }
  static void Append(void* l, const void* o) {
    static_cast<List*>(l)->AppendUnchecked(*static_cast<const List*>(o));
  }
  static constexpr RecordOps ops{&Get, &MergeValue, &Size, &At, &Append};
};

}  // namespace tmb::internal
