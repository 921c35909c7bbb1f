/*
 * Implements equality, hashing, printing and merging once for all table-described message classes,
 * so a class supplies a ClassTable instead of its own code. Each function walks the table's
 * entries and reaches the fields through byte offsets from the object's start. The entry's kind
 * picks the path: records and enums go through the operations the entry points to, strings are
 * handled directly, and WithScalar maps the rest to a C++ type. Singular fields have a presence
 * flag that decides whether their value counts; repeated fields have none and are judged by their
 * elements.
 */
#include "net/field_table.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tmb::internal {

namespace {

// Nothing checks the cast: T must be the type really stored at that offset, and self must be an
// object of the class the table describes. FieldAt<char> is used just to form a field's address,
// and an offset of 0 then reads through an address already formed.
template <class T>
T& FieldAt(void* self, uint32_t offset) {
  return *reinterpret_cast<T*>(static_cast<char*>(self) + offset);
}
template <class T>
const T& FieldAt(const void* self, uint32_t offset) {
  return *reinterpret_cast<const T*>(static_cast<const char*>(self) + offset);
}

// One scalar kind: its stored type and its wire, size, hash and print forms.
template <class V, V (WireReader::*ReadFn)(), void (WireWriter::*WriteFn)(V), int Fixed, int (*SizeFn)(V),
          int32_t (*HashFn)(V)>
struct ScalarKind {
  using T = V;
  static T Read(WireReader& r) { return (r.*ReadFn)(); }
  static void Write(WireWriter& w, T v) { (w.*WriteFn)(v); }
  // A positive Fixed is the size whatever the value, such as 8 for a double. Zero means the size
  // depends on the value, so SizeFn is asked, as for Int64Kind.
  static size_t Size(T v) { return Fixed > 0 ? static_cast<size_t>(Fixed) : static_cast<size_t>(SizeFn(v)); }
  static int32_t Hash(T v) { return HashFn(v); }
  static bool Equal(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
      // Equality of floating values is left to DoubleEquals, because under == a NaN would differ
      // even from itself.
      return DoubleEquals(a, b);
    } else {
      return a == b;
    }
  }
  static void Print(std::ostream& out, T v) {
    if constexpr (std::is_same_v<T, double>) {
      PrintDouble(out, v);
    } else if constexpr (std::is_same_v<T, float>) {
      PrintFloat(out, v);
    } else if constexpr (std::is_same_v<T, bool>) {
      // A stream would print a bool as 1 or 0 by default, so the words are chosen here.
      out << (v ? "true" : "false");
    } else {
      out << v;
    }
  }
};

// NoSize and FixedSize only fill the SizeFn parameter of kinds with a positive Fixed. Size never
// calls them for those kinds, so their results do not matter.
constexpr int NoSize(bool) {
  return 1;
}
template <class T>
constexpr int FixedSize(T) {
  return 0;
}

using DoubleKind =
    ScalarKind<double, &WireReader::ReadDouble, &WireWriter::WriteDouble, 8, &FixedSize<double>, &HashDouble>;
using FloatKind =
    ScalarKind<float, &WireReader::ReadFloat, &WireWriter::WriteFloat, 4, &FixedSize<float>, &HashFloat>;
using Int64Kind =
    ScalarKind<int64_t, &WireReader::ReadInt64, &WireWriter::WriteInt64, 0, &wire::Int64Size, &HashInt64>;
using UInt64Kind = ScalarKind<uint64_t, &WireReader::ReadUInt64, &WireWriter::WriteUInt64, 0,
                              &wire::UInt64Size, &HashUInt64>;
using Int32Kind =
    ScalarKind<int32_t, &WireReader::ReadInt32, &WireWriter::WriteInt32, 0, &wire::Int32Size, &HashInt32>;
using Fixed64Kind = ScalarKind<uint64_t, &WireReader::ReadFixed64, &WireWriter::WriteFixed64, 8,
                               &FixedSize<uint64_t>, &HashUInt64>;
using Fixed32Kind = ScalarKind<uint32_t, &WireReader::ReadFixed32, &WireWriter::WriteFixed32, 4,
                               &FixedSize<uint32_t>, &HashUInt32>;
using BoolKind = ScalarKind<bool, &WireReader::ReadBool, &WireWriter::WriteBool, 1, &NoSize, &HashBool>;
using UInt32Kind = ScalarKind<uint32_t, &WireReader::ReadUInt32, &WireWriter::WriteUInt32, 0,
                              &wire::UInt32Size, &HashUInt32>;
using SFixed32Kind = ScalarKind<int32_t, &WireReader::ReadSFixed32, &WireWriter::WriteSFixed32, 4,
                                &FixedSize<int32_t>, &HashInt32>;
using SFixed64Kind = ScalarKind<int64_t, &WireReader::ReadSFixed64, &WireWriter::WriteSFixed64, 8,
                                &FixedSize<int64_t>, &HashInt64>;
using SInt32Kind =
    ScalarKind<int32_t, &WireReader::ReadSInt32, &WireWriter::WriteSInt32, 0, &wire::SInt32Size, &HashInt32>;
using SInt64Kind =
    ScalarKind<int64_t, &WireReader::ReadSInt64, &WireWriter::WriteSInt64, 0, &wire::SInt64Size, &HashInt64>;

// Calls `fn(Kind{})` for a scalar kind; returns false for strings, records and enums.
template <class Fn>
bool WithScalar(FieldKind kind, Fn&& fn) {
  // The kind object passed to fn is empty; only its type matters, and a generic lambda reads it
  // with decltype to get the stored type and its operations. A new scalar kind needs a case here,
  // or the callers would silently skip its fields.
  switch (kind) {
    case FieldKind::kDouble:
      fn(DoubleKind{});
      return true;
    case FieldKind::kFloat:
      fn(FloatKind{});
      return true;
    case FieldKind::kInt64:
      fn(Int64Kind{});
      return true;
    case FieldKind::kUInt64:
      fn(UInt64Kind{});
      return true;
    case FieldKind::kInt32:
      fn(Int32Kind{});
      return true;
    case FieldKind::kFixed64:
      fn(Fixed64Kind{});
      return true;
    case FieldKind::kFixed32:
      fn(Fixed32Kind{});
      return true;
    case FieldKind::kBool:
      fn(BoolKind{});
      return true;
    case FieldKind::kUInt32:
      fn(UInt32Kind{});
      return true;
    case FieldKind::kSFixed32:
      fn(SFixed32Kind{});
      return true;
    case FieldKind::kSFixed64:
      fn(SFixed64Kind{});
      return true;
    case FieldKind::kSInt32:
      fn(SInt32Kind{});
      return true;
    case FieldKind::kSInt64:
      fn(SInt64Kind{});
      return true;
    default:
      return false;
  }
}

bool IsStringKind(FieldKind kind) {
  return kind == FieldKind::kString || kind == FieldKind::kBytes;
}

// The ops pointer is untyped, so the caller must have checked that the kind is kEnum before using
// this, or kRecord before using RecordOf. With another kind the cast would give a pointer to the
// wrong structure.
const EnumOps& EnumOf(const FieldEntry& f) {
  return *static_cast<const EnumOps*>(f.ops);
}
const RecordOps& RecordOf(const FieldEntry& f) {
  return *static_cast<const RecordOps*>(f.ops);
}

// Visits each element of a repeated field, or the single record if its presence flag is set. The
// flag's offset is read only for singular fields. ForEachEnum and ForEachValue follow the same
// pattern, so hashing and printing treat an unset field as absent.
template <class Fn>
void ForEachRecord(const FieldEntry& f, const void* self, Fn&& fn) {
  const void* slot = &FieldAt<char>(self, f.offset);
  if (f.repeated) {
    const size_t n = RecordOf(f).list_size(slot);
    for (size_t i = 0; i < n; ++i) fn(*RecordOf(f).list_at(slot, i));
  } else if (FieldAt<bool>(self, f.has_offset)) {
    fn(*RecordOf(f).get(slot));
  }
}

template <class Fn>
void ForEachEnum(const FieldEntry& f, const void* self, Fn&& fn) {
  if (f.repeated) {
    const void* list = &FieldAt<char>(self, f.offset);
    const size_t n = EnumOf(f).list_size(list);
    for (size_t i = 0; i < n; ++i) fn(EnumOf(f).list_at(list, i));
  } else if (FieldAt<bool>(self, f.has_offset)) {
    // A singular enum is read as a plain int32_t, so the field must be stored in 32 bits.
    fn(FieldAt<int32_t>(self, f.offset));
  }
}

template <class T, class Fn>
void ForEachValue(const FieldEntry& f, const void* self, Fn&& fn) {
  if (f.repeated) {
    // For bool the vector yields temporary values instead of references to elements, which a const
    // reference can still bind to.
    for (const T& v : FieldAt<FrozenList<T>>(self, f.offset).Items()) fn(v);
  } else if (FieldAt<bool>(self, f.has_offset)) {
    fn(FieldAt<T>(self, f.offset));
  }
}

}  // namespace

// Both objects must be of the class the table describes. Fields are compared in table order, and
// the first difference ends the comparison.
bool TableEquals(const ClassTable& table, const void* a, const void* b) {
  for (uint32_t i = 0; i < table.field_count; ++i) {
    const FieldEntry& f = table.fields[i];
    const void* sa = &FieldAt<char>(a, f.offset);
    const void* sb = &FieldAt<char>(b, f.offset);
    if (!f.repeated) {
      const bool has = FieldAt<bool>(a, f.has_offset);
      // Presence is part of equality: a field explicitly set to 0 differs from one never set. When
      // both are unset their stored values are not looked at.
      if (has != FieldAt<bool>(b, f.has_offset)) return false;
      if (!has) continue;
    }
    bool same = true;
    if (f.kind == FieldKind::kRecord) {
      const RecordOps& ops = RecordOf(f);
      if (f.repeated) {
        const size_t n = ops.list_size(sa);
        // The lengths must match before the loop, since it uses one index for both lists.
        if (n != ops.list_size(sb)) return false;
        for (size_t j = 0; j < n && same; ++j) same = ops.list_at(sa, j)->Equals(*ops.list_at(sb, j));
      } else {
        same = ops.get(sa)->Equals(*ops.get(sb));
      }
    } else if (f.kind == FieldKind::kEnum) {
      if (f.repeated) {
        const EnumOps& ops = EnumOf(f);
        const size_t n = ops.list_size(sa);
        if (n != ops.list_size(sb)) return false;
        for (size_t j = 0; j < n && same; ++j) same = ops.list_at(sa, j) == ops.list_at(sb, j);
      } else {
        same = FieldAt<int32_t>(sa, 0) == FieldAt<int32_t>(sb, 0);
      }
    } else if (IsStringKind(f.kind)) {
      same = f.repeated ? FieldAt<FrozenList<std::string>>(sa, 0).Items() ==
                              FieldAt<FrozenList<std::string>>(sb, 0).Items()
                        : FieldAt<std::string>(sa, 0) == FieldAt<std::string>(sb, 0);
    } else {
      WithScalar(f.kind, [&](auto k) {
        using K = decltype(k);
        using T = typename K::T;
        if (!f.repeated) {
          // The addresses sa and sb already include the field's offset, hence the 0.
          same = K::Equal(FieldAt<T>(sa, 0), FieldAt<T>(sb, 0));
          return;
        }
        const std::vector<T>& x = FieldAt<FrozenList<T>>(sa, 0).Items();
        const std::vector<T>& y = FieldAt<FrozenList<T>>(sb, 0).Items();
        if (x.size() != y.size()) {
          same = false;
          return;
        }
        for (size_t j = 0; j < x.size() && same; ++j) same = K::Equal(x[j], y[j]);
      });
    }
    if (!same) return false;
  }
  return true;
}

// Starts from the class's seed and XORs in the hash of each value present; unset fields add
// nothing. XOR ignores order, so lists holding 3, 5 and 5, 3 hash alike although TableEquals tells
// them apart. Equal hashes therefore do not prove equal messages.
int32_t TableHash(const ClassTable& table, const void* self) {
  uint32_t h = table.hash_seed;
  for (uint32_t i = 0; i < table.field_count; ++i) {
    const FieldEntry& f = table.fields[i];
    if (f.kind == FieldKind::kRecord) {
      ForEachRecord(f, self, [&](const Message& m) { h ^= static_cast<uint32_t>(m.GetHashCode()); });
    } else if (f.kind == FieldKind::kEnum) {
      ForEachEnum(f, self, [&](int32_t v) { h ^= static_cast<uint32_t>(HashInt32(v)); });
    } else if (IsStringKind(f.kind)) {
      ForEachValue<std::string>(f, self,
                                [&](const std::string& v) { h ^= static_cast<uint32_t>(HashString(v)); });
    } else {
      WithScalar(f.kind, [&](auto k) {
        using K = decltype(k);
        ForEachValue<typename K::T>(f, self,
                                    [&](typename K::T v) { h ^= static_cast<uint32_t>(K::Hash(v)); });
      });
    }
  }
  return static_cast<int32_t>(h);
}

// A repeated field prints its name again for each element, so a list of 1 and 2 gives two lines.
// Unset fields and empty lists print nothing.
void TablePrint(const ClassTable& table, const void* self, std::ostream& out) {
  for (uint32_t i = 0; i < table.field_count; ++i) {
    const FieldEntry& f = table.fields[i];
    if (f.kind == FieldKind::kRecord) {
      ForEachRecord(f, self, [&](const Message& m) {
        PrintRecordOpen(out, f.name);
        m.PrintTo(out);
        PrintRecordClose(out);
      });
    } else if (f.kind == FieldKind::kEnum) {
      ForEachEnum(f, self, [&](int32_t v) {
        const std::string_view n = EnumOf(f).name(v);
        out << f.name << ": ";
        // A number without a known name is printed as the number, so the value is not lost from
        // the output.
        if (n.empty()) {
          out << v;
        } else {
          out << n;
        }
        out << '\n';
      });
    } else if (IsStringKind(f.kind)) {
      ForEachValue<std::string>(f, self, [&](const std::string& v) { PrintStringField(out, f.name, v); });
    } else {
      WithScalar(f.kind, [&](auto k) {
        using K = decltype(k);
        ForEachValue<typename K::T>(f, self, [&](typename K::T v) {
          out << f.name << ": ";
          K::Print(out, v);
          out << '\n';
        });
      });
    }
  }
}

// Repeated fields grow and singular ones are overwritten: 1, 2 merged with 3 gives 1, 2, 3, while
// 5 merged with a set 0 becomes 0. A singular field unset in other leaves the one in self
// untouched.
void TableMergeFrom(const ClassTable& table, void* self, const void* other) {
  for (uint32_t i = 0; i < table.field_count; ++i) {
    const FieldEntry& f = table.fields[i];
    void* mine = &FieldAt<char>(self, f.offset);
    const void* theirs = &FieldAt<char>(other, f.offset);
    if (f.repeated) {
      if (f.kind == FieldKind::kRecord) {
        RecordOf(f).list_append(mine, theirs);
      } else if (f.kind == FieldKind::kEnum) {
        EnumOf(f).list_append(mine, theirs);
      } else if (IsStringKind(f.kind)) {
        FieldAt<FrozenList<std::string>>(mine, 0).AppendUnchecked(
            FieldAt<FrozenList<std::string>>(theirs, 0));
      } else {
        WithScalar(f.kind, [&](auto k) {
          using T = typename decltype(k)::T;
          FieldAt<FrozenList<T>>(mine, 0).AppendUnchecked(FieldAt<FrozenList<T>>(theirs, 0));
        });
      }
      continue;
    }
    if (!FieldAt<bool>(other, f.has_offset)) continue;
    // The flag still has its old value when merge_value receives it, which tells whether self
    // already held a record. It must therefore be set to true only after the value has been
    // merged.
    bool& has = FieldAt<bool>(self, f.has_offset);
    if (f.kind == FieldKind::kRecord) {
      RecordOf(f).merge_value(mine, has, theirs);
    } else if (f.kind == FieldKind::kEnum) {
      FieldAt<int32_t>(mine, 0) = FieldAt<int32_t>(theirs, 0);
    } else if (IsStringKind(f.kind)) {
      FieldAt<std::string>(mine, 0) = FieldAt<std::string>(theirs, 0);
    } else {
      WithScalar(f.kind, [&](auto k) {
        using T = typename decltype(k)::T;
        FieldAt<T>(mine, 0) = FieldAt<T>(theirs, 0);
      });
    }
    has = true;
  }
}

// The names must be sorted ascending, as the binary search relies on it, and tags must hold the
// matching tag at the same index. With names a, c and tags 8, 18, looking up c gives 18.
uint32_t TagForName(std::span<const std::string_view> names, std::span<const uint32_t> tags,
                    std::string_view name) {
  auto it = std::lower_bound(names.begin(), names.end(), name);
  // The search stops at the first name not less than the one sought, which may be a different
  // name: b lands on c in a list of a and c. The result is then 0, meaning not found.
  if (it == names.end() || *it != name) return 0;
  return tags[static_cast<size_t>(it - names.begin())];
}

}  // namespace tmb::internal
