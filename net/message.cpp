#include "net/message.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace tmb {

std::vector<uint8_t> Message::ToByteArray() const {
  if (std::span<const uint8_t> once; _WriteOnePass(once)) {
    std::vector<uint8_t> bytes(once.begin(), once.end());
    internal::WroteOnePass(bytes.size());
    return bytes;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(SerializedSize()));
  WireWriter writer(bytes.data(), bytes.size());
  WriteTo(writer);
  return bytes;
}

std::string Message::ToByteString() const {
  if (std::span<const uint8_t> once; _WriteOnePass(once)) {
    std::string bytes(reinterpret_cast<const char*>(once.data()), once.size());
    internal::WroteOnePass(bytes.size());
    return bytes;
  }
  std::string bytes(static_cast<size_t>(SerializedSize()), '\0');
  WireWriter writer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  WriteTo(writer);
  return bytes;
}

void Message::WriteTo(std::ostream& out) const {
  std::string bytes = ToByteString();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Message::WriteDelimitedTo(std::ostream& out) const {
  std::string bytes = ToByteString();
  uint8_t prefix[10];
  WireWriter writer(prefix, sizeof prefix);
  writer.WriteVarint32(static_cast<uint32_t>(bytes.size()));
  out.write(reinterpret_cast<const char*>(prefix), static_cast<std::streamsize>(writer.Position()));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Message::DebugString() const {
  std::ostringstream out;
  PrintTo(out);
  return out.str();
}

namespace internal {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define TMB_MESSAGE_BLOCK_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TMB_MESSAGE_BLOCK_CACHE 0
#endif
#endif
#ifndef TMB_MESSAGE_BLOCK_CACHE
#define TMB_MESSAGE_BLOCK_CACHE 1
#endif

// Blocks of up to 1 KiB are carved one after another out of chunks of 32 KiB, as an arena carves them: a
// list's records lie side by side in the order they were read, where the processor's prefetch finds them,
// and taking a block is a bump of a pointer. Each block is preceded by the chunk it came from, and a chunk
// goes back once every block of it was given back, from whichever thread. (Chunks placed at multiples of
// their size, found from a block's address without the header, measured slower: their blocks compete for
// the same lines of the caches.) Larger blocks go to the general allocator. The sanitizer build passes
// every block through, so that a use after free is still caught. Blocks are in the alignment of what they
// hold (kMessageBlockAlignment; MessageAllocator sends anything wider to the general allocator), so the
// header and the steps are a word: a record of a list of cats held 16 bytes more a block in 16-byte steps.
constexpr size_t kBlockStep = kMessageBlockAlignment;
constexpr size_t kLargestCarved = 1024;
constexpr size_t kChunkBytes = 32u << 10;
constexpr size_t kHeader = kMessageBlockAlignment;  // the chunk's address, in the block's alignment
static_assert(sizeof(void*) <= kHeader);
// Counted into a chunk while a thread carves from it, so that frees meanwhile never bring it to zero.
constexpr int64_t kOpen = int64_t{1} << 40;

struct Chunk {
  // Blocks handed out and not yet given back (plus kOpen while carved from).
  std::atomic<int64_t> outstanding{kOpen};
};
constexpr size_t kChunkStart = (sizeof(Chunk) + kBlockStep - 1) / kBlockStep * kBlockStep;

std::atomic<size_t> chunksInUse{0};

// Emptied chunks kept for the next ones, so that a list freed and read again takes none from the heap.
class ChunkStash {
 public:
  static ChunkStash& Instance() {
    static ChunkStash* stash = new ChunkStash;  // never destroyed: blocks may be given back at exit
    return *stash;
  }
  void* Take() {
    chunksInUse.fetch_add(1, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (count_ != 0) return kept_[--count_];
    }
    return ::operator new(kChunkBytes);
  }
  void GiveBack(void* chunk) noexcept {
    chunksInUse.fetch_sub(1, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (count_ < kKept) {
        kept_[count_++] = chunk;
        return;
      }
    }
    ::operator delete(chunk);
  }

 private:
  static constexpr size_t kKept = 32;
  std::mutex mutex_;
  void* kept_[kKept] = {};
  size_t count_ = 0;
};

void Outstanding(Chunk* chunk, int64_t change) noexcept {
  if (chunk->outstanding.fetch_add(change, std::memory_order_acq_rel) + change == 0) {
    chunk->~Chunk();
    ChunkStash::Instance().GiveBack(chunk);
  }
}

// The chunk a thread carves from.
class Carver {
 public:
  ~Carver() {
    Retire();
    gone_ = true;
  }
  static Carver* ForThread() {
    if (gone_) return nullptr;
    thread_local Carver carver;
    return &carver;
  }
  void* Take(size_t size) {
    if (static_cast<size_t>(end_ - next_) < kHeader + size) Refill();
    uint8_t* const at = next_;
    next_ += kHeader + size;
    ++handed_;
    *reinterpret_cast<Chunk**>(at) = chunk_;
    return at + kHeader;
  }

 private:
  void Refill() {
    Retire();
    auto* base = static_cast<uint8_t*>(ChunkStash::Instance().Take());
    chunk_ = new (base) Chunk;
    next_ = base + kChunkStart;
    end_ = base + kChunkBytes;
  }
  // The blocks handed out replace the bias: the chunk goes back with the last of them.
  void Retire() noexcept {
    if (chunk_ == nullptr) return;
    Outstanding(chunk_, handed_ - kOpen);
    chunk_ = nullptr;
    next_ = end_ = nullptr;
    handed_ = 0;
  }

  // Set once the thread's carver is destroyed: blocks taken later in the thread's exit come alone.
  static thread_local bool gone_;
  Chunk* chunk_ = nullptr;
  uint8_t* next_ = nullptr;
  uint8_t* end_ = nullptr;
  int64_t handed_ = 0;
};
thread_local bool Carver::gone_ = false;

}  // namespace

void ThrowArgumentNull(const char* param) {
  throw ArgumentNullError(param);
}
void ThrowReadOnlyList() {
  throw ReadOnlyListError();
}
void ThrowIndexOutOfRange() {
  throw std::out_of_range(
      "Index was out of range. Must be non-negative and less than the size of the collection.");
}
void ThrowTooLargeToEncode() {
  throw std::length_error("message too large to encode");
}

uint8_t* WidenRecord(uint8_t* length_at, uint8_t* fields_end, uint8_t* end) {
  const size_t n = static_cast<size_t>(fields_end - length_at - 1);
  const int wide = wire::VarintSize64(n);
  wire::CheckRoom(fields_end, end, static_cast<size_t>(wide - 1));
  std::memmove(length_at + wide, length_at + 1, n);
  wire::PutVarintExact(length_at, n);
  return length_at + wide + n;
}

namespace {
// The buffer one-pass writes go into, kept by the thread: it grows to whatever a write takes and is made
// small again after the first small write that follows, so that a run of large lists is written into
// room made once, and the thread does not keep that room after them.
constexpr size_t kKeptAfterSmall = 256u << 10;
struct WriteBuffer {
  std::unique_ptr<uint8_t[]> bytes;
  size_t capacity = 0;
};
thread_local WriteBuffer writeBuffer;

// The buffer with room for `capacity` bytes, the `used` ones it holds kept. It is not zero-filled: a page
// is touched only once written.
uint8_t* WriteBufferOf(size_t capacity, size_t used) {
  WriteBuffer& b = writeBuffer;
  if (b.capacity < capacity || b.capacity == 0) {
    const size_t grown = std::max<size_t>({capacity, b.capacity + b.capacity / 2, 4096});
    std::unique_ptr<uint8_t[]> to = std::make_unique_for_overwrite<uint8_t[]>(grown);
    if (used != 0) std::memcpy(to.get(), b.bytes.get(), used);
    b.bytes = std::move(to);
    b.capacity = grown;
  }
  return b.bytes.get();
}
}  // namespace

OnePassBuffer::OnePassBuffer(size_t room) {
  begin_ = WriteBufferOf(room, 0);
  end_ = begin_ + writeBuffer.capacity;
}

uint8_t* OnePassBuffer::Grow(uint8_t* p, size_t room, size_t done, size_t count, size_t list_start,
                             uint8_t*& end) {
  const size_t used = static_cast<size_t>(p - begin_);
  // What the rest of the list will take: what its records took so far, an eighth more; before any was
  // written, room for a first few.
  const size_t expect = done == 0 ? room * std::min<size_t>(count, 64)
                                  : (used - list_start) / done * (count - done) / 8 * 9 + room;
  begin_ = WriteBufferOf(std::max(used + room, used + expect), used);
  end_ = begin_ + writeBuffer.capacity;
  end = end_;
  return begin_ + used;
}

void WroteOnePass(size_t size) noexcept {
  WriteBuffer& b = writeBuffer;
  if (size <= kKeptAfterSmall / 4 && b.capacity > kKeptAfterSmall) {
    b.bytes.reset();
    b.capacity = 0;
  }
}

bool WriteOnePass(std::span<const uint8_t>& bytes, size_t bound, const void* message, FieldWriter write) {
  OnePassBuffer out(bound);
  // The bound leaves room for every field at its longest, so the checks in `write` never fail short.
  bytes = out.Bytes(write(message, out.Begin(), out.Begin() + bound));
  return true;
}

size_t MessageChunksInUse() {
  return chunksInUse.load(std::memory_order_relaxed);
}

void* TakeMessageBlock(size_t size) {
  const size_t rounded = (size + kBlockStep - 1) / kBlockStep * kBlockStep;
  if (!TMB_MESSAGE_BLOCK_CACHE || rounded > kLargestCarved) return ::operator new(size);
  if (Carver* carver = Carver::ForThread()) return carver->Take(rounded);
  // A block of its own, after a header that names no chunk.
  auto* at = static_cast<uint8_t*>(::operator new(kHeader + rounded));
  *reinterpret_cast<Chunk**>(at) = nullptr;
  return at + kHeader;
}

void GiveBackMessageBlock(void* block, size_t size) noexcept {
  const size_t rounded = (size + kBlockStep - 1) / kBlockStep * kBlockStep;
  if (!TMB_MESSAGE_BLOCK_CACHE || rounded > kLargestCarved) {
    ::operator delete(block);
    return;
  }
  uint8_t* const at = static_cast<uint8_t*>(block) - kHeader;
  if (Chunk* chunk = *reinterpret_cast<Chunk**>(at)) {
    Outstanding(chunk, -1);
  } else {
    ::operator delete(at);
  }
}

namespace {
int32_t HashBits64(uint64_t bits) {
  return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
}
}  // namespace

int32_t HashDouble(double v) {
  if (v == 0) return 0;  // +0 and -0 are equal, so they hash alike
  if (std::isnan(v)) v = INFINITY;
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return HashBits64(bits);
}

int32_t HashFloat(float v) {
  return HashDouble(static_cast<double>(v));
}

void PrintEscaped(std::ostream& out, std::string_view bytes) {
  for (char ch : bytes) {
    uint8_t c = static_cast<uint8_t>(ch);
    switch (c) {
      case 7:
        out << "\\a";
        break;
      case 8:
        out << "\\b";
        break;
      case 12:
        out << "\\f";
        break;
      case 10:
        out << "\\n";
        break;
      case 13:
        out << "\\r";
        break;
      case 9:
        out << "\\t";
        break;
      case 11:
        out << "\\v";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\'':
        out << "\\'";
        break;
      case '"':
        out << "\\\"";
        break;
      default:
        if (c < 0x20 || c >= 0x80) {
          char oct[5] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                         static_cast<char>('0' + (c & 7)), 0};
          out << oct;
        } else {
          out << ch;
        }
    }
  }
}

void PrintDouble(std::ostream& out, double v) {
  if (std::isnan(v)) {
    out << "nan";
    return;
  }
  if (std::isinf(v)) {
    out << (v < 0 ? "-inf" : "inf");
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.write(buf, r.ptr - buf);
}

void PrintFloat(std::ostream& out, float v) {
  if (std::isnan(v) || std::isinf(v)) {
    PrintDouble(out, v);
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.write(buf, r.ptr - buf);
}

void PrintStringField(std::ostream& out, std::string_view name, std::string_view value) {
  out << name << ": \"";
  PrintEscaped(out, value);
  out << "\"\n";
}

void PrintRecordOpen(std::ostream& out, std::string_view name) {
  out << name << " {\n";
}
void PrintRecordClose(std::ostream& out) {
  out << "}\n";
}

void ThrowEndGroupMismatch() {
  throw ProtocolError("Protocol message end-group tag did not match expected tag.");
}

std::string ReadStreamForParse(std::istream& in) {
  std::string data;
  char buf[8192];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    data.append(buf, static_cast<size_t>(in.gcount()));
    if (data.size() > kStreamSizeLimit) {
      throw ProtocolError("Protocol message was too large. May be malicious.");
    }
  }
  return data;
}

std::string ReadDelimitedForParse(std::istream& in) {
  uint64_t length = 0;
  for (int shift = 0;; shift += 7) {
    int c = in.get();
    if (c == std::char_traits<char>::eof()) {
      throw ProtocolError(
          "While parsing a protocol message, the input ended unexpectedly in the middle of a field.");
    }
    if (shift >= 64) throw ProtocolError("Protocol message contained a malformed varint.");
    length |= static_cast<uint64_t>(c & 0x7F) << shift;
    if ((c & 0x80) == 0) break;
  }
  if (length > kStreamSizeLimit) throw ProtocolError("Protocol message was too large. May be malicious.");
  std::string data(static_cast<size_t>(length), '\0');
  in.read(data.data(), static_cast<std::streamsize>(length));
  if (static_cast<uint64_t>(in.gcount()) != length) {
    throw ProtocolError(
        "While parsing a protocol message, the input ended unexpectedly in the middle of a field.");
  }
  return data;
}

}  // namespace internal
namespace internal {

BuilderCore::BuilderCore(BuilderCore&&) noexcept = default;
BuilderCore& BuilderCore::operator=(BuilderCore&&) noexcept = default;
BuilderCore::~BuilderCore() = default;

GeneratedMessage& BuilderCore::PrepareCore() {
  if (resultIsReadOnly_) {
    std::shared_ptr<GeneratedMessage> original = std::move(result_);
    const bool is_default = original.get() == &original->DefaultInstanceForType();
    if (spare_ && is_default) {
      // Cleared before: the result let go of is refilled, with the room its texts and lists had.
      result_ = std::move(spare_);
      result_->_Reset();
      resultIsReadOnly_ = false;
    } else {
      result_ = original->_New();
      resultIsReadOnly_ = false;
      if (!is_default) result_->_MergeSame(*original);
    }
  }
  // Any change invalidates a size computed through MessageBeingBuilt.
  result_->memoizedSerializedSize.store(-1, std::memory_order_relaxed);
  return *result_;
}

void BuilderCore::ClearCore(std::shared_ptr<const GeneratedMessage> default_instance) {
  if (!resultIsReadOnly_ && result_.use_count() == 1) spare_ = std::move(result_);
  result_ = std::const_pointer_cast<GeneratedMessage>(std::move(default_instance));
  resultIsReadOnly_ = true;
}

void BuilderCore::MergeSameCore(const GeneratedMessage& other) {
  if (&other == &other.DefaultInstanceForType()) return;
  PrepareCore()._MergeSame(other);
}

void BuilderCore::MergeAnyCore(const Message& other) {
  const GeneratedMessage& mine = *result_;
  if (typeid(other) == typeid(mine)) MergeSameCore(static_cast<const GeneratedMessage&>(other));
}

void BuilderCore::CloneCore(BuilderCore& copy) const {
  if (resultIsReadOnly_) {
    copy.result_ = result_;
    return;
  }
  copy.MergeSameCore(*result_);
}

void BuilderCore::BuildCore() {
  if (resultIsReadOnly_) return;
  resultIsReadOnly_ = true;
  result_->memoizedSerializedSize.store(-1, std::memory_order_relaxed);
  result_->MakeReadOnly();
}

}  // namespace internal
}  // namespace tmb
