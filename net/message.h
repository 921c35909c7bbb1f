#pragma once

// The message class family: the abstract message and builder every generated class answers,
// the frozen list of repeated fields, and the helpers the generated code shares (hash, equality,
// debug text, parse entry points).

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/errors.h"
#include "net/wire.h"

namespace tmb {

class ExtensionRegistry;
class MessageBuilder;

// A missing value given to a setter or adder; `ParamName` is "value" or "builderForValue".
class ArgumentNullError : public base::ArgumentError {
 public:
  explicit ArgumentNullError(const std::string& param)
      : base::ArgumentError("Value cannot be null. (Parameter '" + param + "')", param) {}
  const std::string& ParamName() const { return Param(); }
};

// A change to the list of a built message.
class ReadOnlyListError : public base::InvalidOperationError {
 public:
  ReadOnlyListError() : base::InvalidOperationError("List is read-only") {}
};

namespace internal {
// Out of line, so that the many inline checks of lists and setters each cost a call, not a throw.
[[noreturn]] void ThrowArgumentNull(const char* param);
[[noreturn]] void ThrowReadOnlyList();
[[noreturn]] void ThrowIndexOutOfRange();
[[noreturn]] void ThrowTooLargeToEncode();
}  // namespace internal

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

namespace internal {

// The blocks that hold built messages (each with its share count) are carved one after another out of
// chunks the thread fills, as an arena does: a list of records takes and frees hundreds of them at a
// time, which the general allocator answers slowly and scatters over the heap.
// Blocks are aligned for what messages hold (pointers, 64-bit numbers and doubles), no wider.
inline constexpr size_t kMessageBlockAlignment = alignof(void*) > alignof(double) ? alignof(void*)
                                                                                  : alignof(double);
void* TakeMessageBlock(size_t size);
void GiveBackMessageBlock(void* block, size_t size) noexcept;
// The chunks that hold message blocks now, of every thread (0 where blocks are not carved).
size_t MessageChunksInUse();

template <class T>
struct MessageAllocator {
  using value_type = T;
  MessageAllocator() = default;
  template <class U>
  MessageAllocator(const MessageAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if constexpr (alignof(T) > kMessageBlockAlignment) {
      return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{alignof(T)}));
    } else {
      return static_cast<T*>(TakeMessageBlock(n * sizeof(T)));
    }
  }
  void deallocate(T* p, size_t n) noexcept {
    if constexpr (alignof(T) > kMessageBlockAlignment) {
      ::operator delete (p, std::align_val_t{alignof(T)});
    } else {
      GiveBackMessageBlock(p, n * sizeof(T));
    }
  }
  template <class U>
  bool operator==(const MessageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace internal

// The list of a repeated field: writable while its message is being built, frozen in place
// once built. Record elements are shared, never copied.
template <class T>
class FrozenList {
 public:
  using value_type = T;
  // A list of records keeps its elements in message blocks too, beside the records it holds.
  using Storage = std::conditional_t<IsSharedPtr<T>::value, std::vector<T, internal::MessageAllocator<T>>,
                                     std::vector<T>>;
  using const_iterator = typename Storage::const_iterator;

  size_t size() const { return items_.size(); }
  int Count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  // The vector's own reference type: a list of bools hands out values, not references to temporaries.
  using const_reference = typename Storage::const_reference;
  const_reference operator[](size_t i) const { return items_[i]; }
  const_reference at(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) internal::ThrowIndexOutOfRange();
    return items_[static_cast<size_t>(index)];
  }
  const Storage& Items() const { return items_; }

  bool IsReadOnly() const { return frozen_; }
  void MakeReadOnly() { frozen_ = true; }

  void Add(T value) {
    CheckWritable();
    CheckNotNull(value);
    items_.push_back(std::move(value));
  }
  void Set(int index, T value) {
    CheckWritable();
    CheckNotNull(value);
    at(index);
    items_[static_cast<size_t>(index)] = std::move(value);
  }
  // All elements are checked first, so a refused range appends nothing.
  template <class Range>
  void AddRange(const Range& values) {
    CheckWritable();
    for (const auto& v : values) CheckNotNull(v);
    for (const auto& v : values) items_.push_back(v);
  }
  void Clear() {
    CheckWritable();
    items_.clear();
  }

  bool operator==(const FrozenList& other) const = delete;

  // For generated code: the caller already knows the list is writable and the value present.
  void AddUnchecked(T value) { items_.push_back(std::move(value)); }
  void AppendUnchecked(const FrozenList& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
  }

  // For generated code refilling a message in place: writable and empty again, its texts and records
  // kept aside to be handed out by AddReused and KeepSpare (a record is refilled only while nothing else
  // holds it).
  // The spares are handed out from the front, in the order the elements had, so a list parsed again
  // walks its records through memory as before; when all were taken the two vectors just swap.
  void ResetForReuse() {
    frozen_ = false;
    if constexpr (kKeepsSpares) {
      if (next_ == spares_.size()) {
        spares_.clear();
        spares_.swap(items_);
      } else {
        spares_.erase(spares_.begin(), spares_.begin() + static_cast<std::ptrdiff_t>(next_));
        for (T& v : items_) spares_.push_back(std::move(v));
        items_.clear();
      }
      next_ = 0;
    } else {
      items_.clear();
    }
  }
  // The next spare nothing else holds, added back at the list's end to be refilled there, or null when
  // none is left. A spare something else still holds is let go on the way: it is never refilled. The one
  // after is fetched into the cache meanwhile, as its share count is read next.
  const T* KeepSpare() requires IsSharedPtr<T>::value {
    while (next_ != spares_.size()) {
      T& spare = spares_[next_++];
      if (next_ != spares_.size()) __builtin_prefetch(spares_[next_].get());
      if (spare.use_count() == 1) {
        items_.push_back(std::move(spare));
        return &items_.back();
      }
      spare.reset();
    }
    return nullptr;
  }
  // Takes back the last element added (a record whose parse failed).
  void DropLast() { items_.pop_back(); }
  T& AddReused() requires std::is_same_v<T, std::string> {
    if (next_ == spares_.size()) return items_.emplace_back();
    items_.push_back(std::move(spares_[next_++]));
    return items_.back();
  }

 private:
  static constexpr bool kKeepsSpares = std::is_class_v<T>;
  struct NoSpares {};
  void CheckWritable() const {
    if (frozen_) internal::ThrowReadOnlyList();
  }
  static void CheckNotNull(const T& value) {
    if constexpr (IsSharedPtr<T>::value) {
      if (!value) internal::ThrowArgumentNull("value");
    }
  }

  Storage items_;
  // The texts and records kept aside to be refilled, the first of them not yet handed out at `next_`
  // (beside the flag, so that the two take one word).
  [[no_unique_address]] std::conditional_t<kKeepsSpares, Storage, NoSpares> spares_;
  uint32_t next_ = 0;
  bool frozen_ = false;
};

// What every message class offers without knowing its type.
class Message : public std::enable_shared_from_this<Message> {
 public:
  virtual ~Message() = default;

  virtual std::string_view TypeName() const = 0;
  // The wire id of a top-level message; 0 for records.
  virtual int32_t MsgId() const { return 0; }
  virtual int32_t SerializedSize() const = 0;
  virtual void WriteTo(WireWriter& output) const = 0;
  virtual bool IsInitialized() const { return true; }
  virtual const Message& DefaultInstanceForType() const = 0;
  virtual std::unique_ptr<MessageBuilder> NewBuilderForType() const = 0;
  virtual std::unique_ptr<MessageBuilder> NewBuilderFromThis() const = 0;
  virtual bool Equals(const Message& other) const = 0;
  virtual int32_t GetHashCode() const = 0;
  virtual void PrintTo(std::ostream& out) const = 0;
  // The proto field names in ordinal order and, at the same positions, their wire tags.
  virtual std::span<const std::string_view> FieldNames() const = 0;
  virtual std::span<const uint32_t> FieldTags() const = 0;
  // Writes the whole message in one pass, without working out its size first, when a bound on that size
  // is cheap (no record inside needs its own size before its fields): `bytes` then views them in a
  // buffer of the thread's, valid until its next write (internal::OnePassBuffer). False when the class has
  // no such bound.
  virtual bool _WriteOnePass(std::span<const uint8_t>& bytes) const {
    (void)bytes;
    return false;
  }

  std::vector<uint8_t> ToByteArray() const;
  std::string ToByteString() const;
  void WriteTo(std::ostream& out) const;
  void WriteDelimitedTo(std::ostream& out) const;
  std::string DebugString() const;

  bool operator==(const Message& other) const { return Equals(other); }
};

// What every builder offers without knowing its type.
class MessageBuilder {
 public:
  virtual ~MessageBuilder() = default;
  // A message of another class changes nothing.
  virtual MessageBuilder& MergeFrom(const Message& other) = 0;
  virtual MessageBuilder& MergeFrom(WireReader& input) = 0;
  virtual MessageBuilder& Clear() = 0;
  virtual bool IsInitialized() const { return true; }
  virtual const Message& DefaultInstanceForType() const = 0;
  virtual std::shared_ptr<const Message> BuildMessage() = 0;
  virtual std::unique_ptr<MessageBuilder> CloneBuilder() const = 0;
};

template <class T>
using MsgPtr = std::shared_ptr<const T>;

namespace internal {

class BuilderCore;

// The base of the generated classes: what the builder steps they all share (BuilderCore) need of one.
class GeneratedMessage : public Message {
 public:
  // Freezes every list; only building calls it.
  virtual GeneratedMessage& MakeReadOnly() = 0;
  // For generated code: the size SerializedSize worked out, or -1 while none is.
  int32_t _MemoSize() const { return memoizedSerializedSize.load(std::memory_order_relaxed); }

 protected:
  friend class BuilderCore;
  // A new writable message of the same class.
  virtual std::shared_ptr<GeneratedMessage> _New() const = 0;
  // Back to the default state in place, keeping the room of texts and lists.
  virtual void _Reset() = 0;
  // Copies what `other`, of the same class, holds: values set there replace, lists append, records merge.
  virtual void _MergeSame(const GeneratedMessage& other) = 0;

  // The size SerializedSize worked out, or -1; any change through a builder forgets it.
  mutable std::atomic<int32_t> memoizedSerializedSize{-1};
};

// The state and the steps every generated builder shares, written once here rather than per class: the
// result (the default instance or a prototype while read-only, else the builder's own copy) and the
// result a Clear let go of while nothing else held it, refilled by the next change.
class BuilderCore : public MessageBuilder {
 public:
  BuilderCore(const BuilderCore&) = delete;
  BuilderCore& operator=(const BuilderCore&) = delete;

 protected:
  explicit BuilderCore(std::shared_ptr<GeneratedMessage> result) noexcept : result_(std::move(result)) {}
  BuilderCore(BuilderCore&&) noexcept;
  BuilderCore& operator=(BuilderCore&&) noexcept;
  ~BuilderCore() override;

  // Makes the builder's own copy of the result first, so it may be changed in place.
  GeneratedMessage& PrepareCore();
  // Back to `default_instance`, keeping a result nothing else holds to be refilled.
  void ClearCore(std::shared_ptr<const GeneratedMessage> default_instance);
  // Merging the default instance changes nothing, not even the builder's sharing.
  void MergeSameCore(const GeneratedMessage& other);
  // A message of another class changes nothing.
  void MergeAnyCore(const Message& other);
  // Fills `copy`, a new builder of the same class, with what this one holds.
  void CloneCore(BuilderCore& copy) const;
  // Freezes the result; the builder shares it from then on.
  void BuildCore();

  std::shared_ptr<GeneratedMessage> result_;
  std::shared_ptr<GeneratedMessage> spare_;
  bool resultIsReadOnly_ = true;
};

}  // namespace internal

namespace internal {

// For generated code: ends a record whose fields were written behind a one-byte length at `length_at`
// and end at `fields_end`; a record longer than that length can say moves up to make room for its own.
uint8_t* WidenRecord(uint8_t* length_at, uint8_t* fields_end, uint8_t* end);
[[gnu::always_inline]] inline uint8_t* EndRecord(uint8_t* length_at, uint8_t* fields_end, uint8_t* end) {
  const size_t n = static_cast<size_t>(fields_end - length_at - 1);
  if (n < 0x80) {
    *length_at = static_cast<uint8_t>(n);
    return fields_end;
  }
  return WidenRecord(length_at, fields_end, end);
}

// The buffer a one-pass write goes into, the thread's own, kept for its next write. Writers that know
// their bound make it with room for all of it; a list's writer makes it room as it goes (Grow), so that its
// records are walked once, not once for the bound and again for the bytes.
class OnePassBuffer {
 public:
  explicit OnePassBuffer(size_t room);
  uint8_t* Begin() const { return begin_; }
  uint8_t* End() const { return end_; }
  // Makes room for at least `room` bytes after `p`, and returns where the bytes up to `p` end in the buffer
  // grown; `end` becomes its end. `done` of the `count` records of the list being written, which began at
  // `list_start`, are written: the rest is guessed from them.
  uint8_t* Grow(uint8_t* p, size_t room, size_t done, size_t count, size_t list_start, uint8_t*& end);
  std::span<const uint8_t> Bytes(const uint8_t* p) const { return {begin_, static_cast<size_t>(p - begin_)}; }

 private:
  uint8_t* begin_;
  uint8_t* end_;
};
// Told the size of each one-pass write once its bytes were copied out: a small one after a large one lets
// the large room go.
void WroteOnePass(size_t size) noexcept;

// Writes a message's fields with `write` into a one-pass buffer of `bound` bytes.
using FieldWriter = uint8_t* (*)(const void* message, uint8_t* p, uint8_t* end);
bool WriteOnePass(std::span<const uint8_t>& bytes, size_t bound, const void* message, FieldWriter write);

// Any message larger than this read from a stream fails the parse.
inline constexpr size_t kStreamSizeLimit = 64u << 20;

constexpr uint32_t Fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

inline int32_t HashInt32(int32_t v) {
  return v;
}
inline int32_t HashUInt32(uint32_t v) {
  return static_cast<int32_t>(v);
}
inline int32_t HashInt64(int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  return static_cast<int32_t>(static_cast<uint32_t>(u) ^ static_cast<uint32_t>(u >> 32));
}
inline int32_t HashUInt64(uint64_t v) {
  return HashInt64(static_cast<int64_t>(v));
}
inline int32_t HashBool(bool v) {
  return v ? 1 : 0;
}
int32_t HashDouble(double v);
int32_t HashFloat(float v);
inline int32_t HashString(std::string_view s) {
  return static_cast<int32_t>(Fnv1a(s));
}

// Numerically equal (so +0 equals -0) or both NaN.
inline bool DoubleEquals(double a, double b) {
  return a == b || (a != a && b != b);
}

void PrintEscaped(std::ostream& out, std::string_view bytes);
void PrintDouble(std::ostream& out, double v);
void PrintFloat(std::ostream& out, float v);
void PrintStringField(std::ostream& out, std::string_view name, std::string_view value);
void PrintRecordOpen(std::ostream& out, std::string_view name);
void PrintRecordClose(std::ostream& out);

[[noreturn]] void ThrowEndGroupMismatch();
std::string ReadStreamForParse(std::istream& in);
std::string ReadDelimitedForParse(std::istream& in);

// Parse entry points shared by all generated classes.
template <class M>
MsgPtr<M> ParseBytes(const uint8_t* data, size_t size) {
  WireReader reader(data, size);
  MsgPtr<M> m = M::ParseFrom(reader);
  // A whole-input parse must not stop at an end-group tag.
  if (reader.LastTag() != 0) ThrowEndGroupMismatch();
  return m;
}

template <class B>
B& MergeBytes(B& builder, const uint8_t* data, size_t size) {
  WireReader reader(data, size);
  builder.MergeFrom(reader);
  if (reader.LastTag() != 0) ThrowEndGroupMismatch();
  return builder;
}

// The text setters' guard against a missing C string.
inline std::string RequireText(const char* value) {
  if (value == nullptr) ThrowArgumentNull("value");
  return std::string(value);
}

inline std::span<const uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace internal
}  // namespace tmb
