#include "net/message.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace tmb {

std::vector<uint8_t> Message::ToByteArray() const {
  if (std::span<const uint8_t> once; _WriteOnePass(once)) return {once.begin(), once.end()};
  std::vector<uint8_t> bytes(static_cast<size_t>(SerializedSize()));
  WireWriter writer(bytes.data(), bytes.size());
  WriteTo(writer);
  return bytes;
}

std::string Message::ToByteString() const {
  if (std::span<const uint8_t> once; _WriteOnePass(once)) {
    return {reinterpret_cast<const char*>(once.data()), once.size()};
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

// Sizes in steps of 16 bytes up to 512; larger blocks go to the general allocator. Each size keeps at
// most 128 KiB of freed blocks per thread. The sanitizer build passes every block through, so that a use
// after free is still caught.
constexpr size_t kBlockStep = 16;
constexpr size_t kBlockSizes = 32;
constexpr size_t kKeptBytesPerSize = 128u << 10;

struct FreeBlock {
  FreeBlock* next;
};

class MessageBlockCache {
 public:
  ~MessageBlockCache() {
    gone_ = true;
    for (FreeBlock*& head : heads_) {
      while (head != nullptr) {
        FreeBlock* next = head->next;
        ::operator delete(head);
        head = next;
      }
    }
  }
  static MessageBlockCache* ForThread() {
    if (gone_) return nullptr;
    thread_local MessageBlockCache cache;
    return &cache;
  }
  void* Take(size_t index) {
    FreeBlock* block = heads_[index];
    if (block == nullptr) return nullptr;
    heads_[index] = block->next;
    --counts_[index];
    return block;
  }
  bool Keep(void* block, size_t index) {
    if (counts_[index] >= kKeptBytesPerSize / ((index + 1) * kBlockStep)) return false;
    auto* free = static_cast<FreeBlock*>(block);
    free->next = heads_[index];
    heads_[index] = free;
    ++counts_[index];
    return true;
  }

 private:
  // Set once the thread's cache is destroyed: blocks freed later in the thread's exit pass through.
  static thread_local bool gone_;
  FreeBlock* heads_[kBlockSizes] = {};
  uint32_t counts_[kBlockSizes] = {};
};
thread_local bool MessageBlockCache::gone_ = false;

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
  wire::PutVarint64(length_at, n);
  return length_at + wide + n;
}

bool WriteOnePass(std::span<const uint8_t>& bytes, size_t bound, const void* message, FieldWriter write) {
  // Larger messages take the two passes rather than leave a buffer that large with the thread.
  constexpr size_t kMostKept = 256u << 10;
  if (bound > kMostKept) return false;
  thread_local std::unique_ptr<uint8_t[]> buffer;
  thread_local size_t capacity = 0;
  if (capacity < bound || capacity == 0) {
    const size_t grown = std::max<size_t>({bound, capacity * 2, 4096});
    buffer = std::make_unique_for_overwrite<uint8_t[]>(grown);
    capacity = grown;
  }
  // The bound leaves room for every field at its longest, so the checks in `write` never fail short.
  uint8_t* const begin = buffer ? buffer.get() : nullptr;
  uint8_t* const end = write(message, begin, begin + bound);
  bytes = {begin, static_cast<size_t>(end - begin)};
  return true;
}

void* TakeMessageBlock(size_t size) {
  const size_t index = (size - 1) / kBlockStep;
  if (TMB_MESSAGE_BLOCK_CACHE && index < kBlockSizes) {
    if (MessageBlockCache* cache = MessageBlockCache::ForThread()) {
      if (void* block = cache->Take(index)) return block;
    }
    return ::operator new((index + 1) * kBlockStep);
  }
  return ::operator new(size);
}

void GiveBackMessageBlock(void* block, size_t size) noexcept {
  const size_t index = (size - 1) / kBlockStep;
  if (TMB_MESSAGE_BLOCK_CACHE && index < kBlockSizes) {
    MessageBlockCache* cache = MessageBlockCache::ForThread();
    if (cache != nullptr && cache->Keep(block, index)) return;
  }
  ::operator delete(block);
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
