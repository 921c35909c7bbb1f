// The parts the row scan of table_rows.cpp is built from: the bytes' classes, the names and row
// endings the rows before had, the map and list of the stops ahead of the cursor, and one walk's names
// and shapes. Only that source includes it.

#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TMB_STOP_MAP_AVX2 1
#endif

#include "data/tables/column_plan.h"

namespace tmb::table_row_scan {

enum : uint8_t {
  kNameStart = 1,  // ASCII letter, '_' or ':'
  kNameChar = 2,   // a name start, digit, '-' or '.'
  kSpace = 4,      // ' ', '\t', '\n', '\r'
};

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> c{};
  for (int i = 'a'; i <= 'z'; ++i) c[static_cast<size_t>(i)] = kNameStart | kNameChar;
  for (int i = 'A'; i <= 'Z'; ++i) c[static_cast<size_t>(i)] = kNameStart | kNameChar;
  c['_'] = c[':'] = kNameStart | kNameChar;
  for (int i = '0'; i <= '9'; ++i) c[static_cast<size_t>(i)] = kNameChar;
  c['-'] = c['.'] = kNameChar;
  c[' '] = kSpace;
  for (char ch : {'\t', '\n', '\r'}) c[static_cast<uint8_t>(ch)] = kSpace;
  return c;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline bool Is(char ch, uint8_t cls) {
  return (kClasses[static_cast<uint8_t>(ch)] & cls) != 0;
}

// True when the `length` bytes at `text` are those of `name`, read eight at a time. Both must have
// eight bytes readable past their `length`.
inline bool SameNameBytes(const char* text, const char* name, size_t length) {
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, text + i, 8);
    std::memcpy(&b, name + i, 8);
    if (a != b) return false;
  }
  if (i == length) return true;
  uint64_t a, b;
  std::memcpy(&a, text + i, 8);
  std::memcpy(&b, name + i, 8);
  const uint64_t mask = ~uint64_t{0} >> (64 - 8 * (length - i));
  return ((a ^ b) & mask) == 0;
}

// Up to the first eight bytes of a text, as a word.
inline uint64_t WordOf(const char* text, size_t length) {
  uint64_t word = 0;
  std::memcpy(&word, text, length < 8 ? length : 8);
  return word;
}

// The bits of `need` whose bytes among the sixteen at `p` differ from those of `head` (16-byte aligned);
// a bit of `need` above the sixteen is always among them.
inline uint32_t DifferingBytes(const char* p, const unsigned char* head, uint32_t need) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto same = static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(head)))));
  return need & ~same;
#else
  uint32_t differing = need & ~uint32_t{0xFFFF};
  for (size_t i = 0; i < 16; ++i)
    if (static_cast<unsigned char>(p[i]) != head[i]) differing |= need & (uint32_t{1} << i);
  return differing;
#endif
}

// A column name as the row before had it at one position. A name of up to 13 bytes also keeps the bytes
// that the common form of its attribute starts with (' ', the name, '=', its quote) with a bit for each
// of them, so that a row repeating it is told in one compare of sixteen bytes, rather than byte by byte.
struct SeenName {
  const char* name;
  size_t length;
  uint32_t id = 0;  // the name's in the walk (see WalkNames)
  bool quick = false;
  char quote = '"';
  // One bit for each byte of `head` to compare; for a longer name one that no compare sets, so that
  // StartsAttribute is false without a test of its own.
  uint32_t need = uint32_t{1} << 16;
  alignas(16) unsigned char head[16] = {};

  SeenName() = default;
  // The name of `size` bytes at `at`, whose value has `q` for its quote; `common` when the quote
  // follows the '=' right away. Only with a space right before the name is the form the common one: a
  // tab or a line break there is a stop, whereas the readers take the first stop after the cursor for
  // the value's opening quote. `end` is the text's.
  void Set(const char* at, size_t size, char q, bool common, const char* end) {
    name = at;
    length = size;
    quote = q;
    quick = common && at[-1] == ' ' && length + 3 <= 16 && end - (at - 1) >= 16;
    if (!quick) {
      need = uint32_t{1} << 16;
      return;
    }
    // The text's own bytes, loaded whole: bytes past the attribute's start are masked off by `need`.
    std::memcpy(head, at - 1, 16);
    need = (uint32_t{1} << (length + 3)) - 1;
  }
  // True when the sixteen bytes at `p` start with ` name="` (or the name's other quote).
  bool StartsAttribute(const char* p) const { return DifferingBytes(p, head, need) == 0; }
};

// What lies between a row's last value and the next row's first column as the rows before had it: the
// closing quote's following bytes up to and including the next row's name, and the space after it
// (" />\n  <Element "). Bytes the walk took once are taken again alike, so that a row ending the same way
// needs none of its steps.
struct RowTail {
  static constexpr size_t kLongest = 15;
  bool known = false;
  size_t length = 0;  // up to the row name's end, the space not counted
  size_t stops = 0;   // of the bytes a StopMap stops at
  uint32_t need = 0;
  alignas(16) unsigned char head[16] = {};

  void Learn(const char* from, const char* nameEnd) {
    known = false;
    length = static_cast<size_t>(nameEnd - from);
    if (length > kLongest || *nameEnd != ' ') return;
    std::memset(head, 0, sizeof head);
    std::memcpy(head, from, length + 1);
    need = (uint32_t{1} << (length + 1)) - 1;
    stops = 0;
    for (size_t i = 0; i < length; ++i) {
      const unsigned char c = head[i];
      stops += c == '"' || c == '\'' || c == '<' || c == '&' || c < 0x20;
    }
    known = true;
  }
};

// The same bytes up to the next row's name only, of up to 32: rows whose first name follows other white
// space than one space (see Scanner::SpacedRows) are told by it.
struct NameTail {
  static constexpr size_t kLongest = 32;
  bool known = false;
  size_t length = 0;
  uint32_t need = 0;
  alignas(16) unsigned char head[32] = {};

  void Learn(const char* from, const char* nameEnd) {
    length = static_cast<size_t>(nameEnd - from);
    known = length <= kLongest;
    if (!known) return;
    std::memset(head, 0, sizeof head);
    std::memcpy(head, from, length);
    need = static_cast<uint32_t>((uint64_t{1} << length) - 1);
  }
  // True when the 32 bytes at `p` do not start with the tail.
  bool Differs(const char* p) const {
    return (DifferingBytes(p, head, need & 0xFFFF) | DifferingBytes(p + 16, head + 16, need >> 16)) != 0;
  }
};

#if defined(TMB_STOP_MAP_AVX2)
// Of the 32 bytes at `p`, one bit a byte: the XML white space, that other than ' ' (which the stop
// map has among its stops), and the '='.
struct SpanBits {
  uint32_t space, control, equals;
};
[[gnu::target("avx2"), gnu::always_inline]] inline SpanBits WideSpanBitsOf(const char* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i control = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t')),
                                                          _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))),
                                          _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')));
  const __m256i space = _mm256_or_si256(control, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')));
  return {static_cast<uint32_t>(_mm256_movemask_epi8(space)),
          static_cast<uint32_t>(_mm256_movemask_epi8(control)),
          static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('='))))};
}
// A bit for each of the 32 bytes at `p` equal to that of `bytes` (32-byte aligned).
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t WideSameBytes(const char* p,
                                                                          const unsigned char* bytes) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes)))));
}
// True where those and the instructions that count and find bits run.
inline bool HasWideSpans() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_supports("popcnt") != 0;
  }();
  return has;
}
#endif

// Where the bytes lie that end or change a double-quoted value (the quotes, '<', '&', a control
// character), one bit per byte of each 64-byte block of the text, worked out a chunk of
// blocks ahead of the cursor. A value's end is then a shift and a count of trailing zeros on a word at
// hand, rather than a walk over its bytes in which each step waits for the position the one before gave.
// The bits are those of the text as it was when a chunk was worked out: the scan only ever writes behind
// its cursor, so what lies ahead is still as it was.
class StopMap {
 public:
  struct Block {
    uint64_t stop;   // any byte that ends or changes the plain part of a value
    uint64_t quote;  // the double quotes among them
  };
  static constexpr size_t kBlockBytes = 64;
  static constexpr size_t kChunkBlocks = 32;

  // `text` holds `size` bytes and the NUL after them; nothing past that NUL is read.
  StopMap(const char* text, size_t size) : text_(text), size_(size) { Fill(0); }

  // The block at `text + 64 * index`. Blocks are asked for in rising order, mostly the chunk at hand.
  Block At(size_t index) {
    if (index - first_ >= kChunkBlocks) Fill(index);
    return blocks_[index - first_];
  }

  // The bits of the 64 bytes at `s`, as At gives them.
  static Block Of(const char* s) {
#if defined(__SSE2__)
    uint64_t stop = 0, quote = 0;
    const __m128i dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\''), lt = _mm_set1_epi8('<'),
                  amp = _mm_set1_epi8('&'), control = _mm_set1_epi8(0x1F);
    for (int i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
      const __m128i quotes = _mm_cmpeq_epi8(v, dq);
      // Unsigned: at most 0x1F, so that bytes beyond ASCII are not taken for control characters.
      const __m128i controls = _mm_cmpeq_epi8(_mm_max_epu8(v, control), control);
      const __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, sq), controls),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)));
      const auto shift = static_cast<unsigned>(16 * i);
      quote |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(quotes))) << shift;
      stop |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(quotes, other))))
              << shift;
    }
    return {stop, quote};
#else
    uint64_t stop = 0, quote = 0;
    for (size_t i = 0; i < kBlockBytes; ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      const bool isQuote = c == '"';
      const bool isStop = isQuote || c == '\'' || c == '<' || c == '&' || c < 0x20;
      quote |= static_cast<uint64_t>(isQuote) << i;
      stop |= static_cast<uint64_t>(isStop) << i;
    }
    return {stop, quote};
#endif
  }

 private:
  void Fill(size_t index) {
    first_ = index;
#if defined(TMB_STOP_MAP_AVX2)
    // Most of a large file's blocks are whole: with AVX2 at hand they take half the steps.
    if (HasAvx2() && (index + kChunkBlocks) * kBlockBytes <= size_) {
      FillWholeAvx2(text_ + index * kBlockBytes, blocks_);
      return;
    }
#endif
    for (size_t k = 0; k < kChunkBlocks; ++k) {
      const size_t at = (index + k) * kBlockBytes;
      if (at + kBlockBytes <= size_) {
        blocks_[k] = Of(text_ + at);
      } else if (at > size_) {
        blocks_[k] = {~uint64_t{0}, 0};
      } else {
        // The last block: the text's NUL and the bytes past it read as NULs, which end every value.
        char last[kBlockBytes] = {};
        if (at < size_) std::memcpy(last, text_ + at, size_ - at);
        blocks_[k] = Of(last);
      }
    }
  }

#if defined(TMB_STOP_MAP_AVX2)
  static bool HasAvx2() {
    static const bool has = [] {
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
  }

  // The bits of the chunk of whole blocks at `s`, as Of gives them block by block.
  [[gnu::target("avx2")]] static void FillWholeAvx2(const char* s, Block* blocks) {
    const __m256i dq = _mm256_set1_epi8('"'), sq = _mm256_set1_epi8('\''), lt = _mm256_set1_epi8('<'),
                  amp = _mm256_set1_epi8('&'), control = _mm256_set1_epi8(0x1F);
    for (size_t k = 0; k < kChunkBlocks; ++k, s += kBlockBytes) {
      uint64_t stop = 0, quote = 0;
      for (int i = 0; i < 2; ++i) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * i));
        const __m256i quotes = _mm256_cmpeq_epi8(v, dq);
        // Unsigned: at most 0x1F, so that bytes beyond ASCII are not taken for control characters.
        const __m256i controls = _mm256_cmpeq_epi8(_mm256_max_epu8(v, control), control);
        const __m256i other =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, sq), controls),
                            _mm256_or_si256(_mm256_cmpeq_epi8(v, lt), _mm256_cmpeq_epi8(v, amp)));
        const auto shift = static_cast<unsigned>(32 * i);
        quote |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(quotes))) << shift;
        stop |=
            static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(quotes, other))))
            << shift;
      }
      blocks[k] = {stop, quote};
    }
  }
#endif

  const char* text_;
  size_t size_;
  size_t first_ = 0;
  Block blocks_[kChunkBlocks];
};

// The places of the stops (as StopMap tells them) of a window of the text, in order, as offsets from its
// start, worked out ahead: a row of a repeated shape takes its values' quotes from here one after the
// other, without a branch at each block's edge. Past the window's last stop the list reads as the
// largest offset, which lies beyond every text, for as many entries as a row may ask for.
class StopList {
 public:
  static constexpr size_t kBlocks = 32;
  static constexpr size_t kMostAsked = 128;
  // Offsets are kept in 32 bits: a text must be shorter than this for the list to be used.
  static constexpr size_t kLongestText = size_t{1} << 31;
  static constexpr uint32_t kPast = ~uint32_t{0};

  // `text` holds `size` bytes and the NUL after them; nothing past that NUL is read. `room` is kept
  // between walks (it is resized here once). With `quotes`, the list holds the double quotes alone.
  StopList(const char* text, size_t size, std::vector<uint32_t>& room, bool quotes = false)
      : text_(text), size_(size), quotes_(quotes) {
    // A whole window of stops, the 64 entries a block may write past its own, and the entries read past it.
    room.resize(kBlocks * StopMap::kBlockBytes + 64 + kMostAsked);
    list_ = room.data();
  }

  // The stops from the first at or after `at`, with at least `count` (no more than kMostAsked) of them
  // in the list unless the text ends before: then kPast follows its last. `at` never goes back.
  const uint32_t* From(size_t at, size_t count) {
    if (at >= windowEnd_) {
      Fill(at);
    } else {
      while (list_[next_] < at) ++next_;
      if (next_ + count > count_ && !reachesEnd_) Fill(at);
    }
    return list_ + next_;
  }
  // The first `count` stops from the last From are taken.
  void Take(size_t count) { next_ += count; }

 private:
  void Fill(size_t at) {
    const size_t first = at / StopMap::kBlockBytes;
    // The bytes behind `at` may have been written by the scan; their stops are dropped.
    uint64_t keep = ~uint64_t{0} << (at % StopMap::kBlockBytes);
    size_t count = 0;
    size_t block = first;
    const size_t whole = size_ / StopMap::kBlockBytes;  // blocks lying wholly before the NUL
#if defined(TMB_STOP_MAP_AVX2)
    if (HasCompress()) {
      const size_t blocks = std::min(first + kBlocks, whole) - std::min(first, whole);
      count = FillCompressed(text_ + block * StopMap::kBlockBytes, blocks, block, keep, quotes_, list_);
      if (blocks > 0) keep = ~uint64_t{0};
      block += blocks;
    }
#endif
    for (; block < first + kBlocks && block <= whole; ++block) {
      StopMap::Block bits;
      if (block < whole) {
        bits = StopMap::Of(text_ + block * StopMap::kBlockBytes);
      } else {
        // The last block: the text's NUL and the bytes past it read as NULs, which stop every value.
        char last[StopMap::kBlockBytes] = {};
        std::memcpy(last, text_ + block * StopMap::kBlockBytes, size_ - block * StopMap::kBlockBytes);
        bits = StopMap::Of(last);
      }
      for (uint64_t stops = (quotes_ ? bits.quote : bits.stop) & keep; stops != 0; stops &= stops - 1)
        list_[count++] = static_cast<uint32_t>(block * StopMap::kBlockBytes + std::countr_zero(stops));
      keep = ~uint64_t{0};
    }
    reachesEnd_ = block > whole;
    windowEnd_ = reachesEnd_ ? ~size_t{0} : block * StopMap::kBlockBytes;
    std::fill(list_ + count, list_ + count + kMostAsked, kPast);
    count_ = count;
    next_ = 0;
  }

#if defined(TMB_STOP_MAP_AVX2)
  static bool HasCompress() {
    static const bool has = [] {
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
             __builtin_cpu_supports("avx512vbmi") != 0 && __builtin_cpu_supports("avx512vbmi2") != 0;
    }();
    return has;
  }

  // The sixteen places of `packed` from the `kLane`th on, as offsets past `base`. The zero-masked forms:
  // the plain ones start from an undefined register, which GCC warns of.
  template <int kLane>
  [[gnu::target("avx512f"), gnu::always_inline]] static inline __m512i Widened(__m512i packed, __m512i base) {
    return _mm512_add_epi32(
        _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, packed, kLane)), base);
  }

  // The stops (or the double quotes) of `blocks` whole blocks at `s` (the first of them block `index`),
  // those of the first only where `keep` has a bit, into `out`; returns how many. The bytes' places
  // within a block are packed by one instruction and widened sixteen at a time, most blocks holding no
  // more.
  [[gnu::target("avx512f,avx512bw,avx512vbmi,avx512vbmi2")]] static size_t FillCompressed(
      const char* s, size_t blocks, size_t index, uint64_t keep, bool quotes, uint32_t* out) {
    // The stops all lie below 0x40: a byte there is told by one look-up of its low six bits.
    alignas(64) static constexpr std::array<uint8_t, 64> kStops = [] {
      std::array<uint8_t, 64> stops{};
      for (size_t i = 0; i < 0x20; ++i) stops[i] = 1;
      for (const char c : {'"', '\'', '<', '&'}) stops[static_cast<uint8_t>(c)] = 1;
      return stops;
    }();
    const __m512i stopTable = _mm512_load_si512(kStops.data()), below = _mm512_set1_epi8(0x40);
    alignas(64) static constexpr std::array<uint8_t, 64> kPlaces = [] {
      std::array<uint8_t, 64> places{};
      for (size_t i = 0; i < 64; ++i) places[i] = static_cast<uint8_t>(i);
      return places;
    }();
    const __m512i places = _mm512_load_si512(kPlaces.data());
    size_t count = 0;
    auto start = static_cast<uint32_t>(index * StopMap::kBlockBytes);
    for (size_t k = 0; k < blocks; ++k, s += StopMap::kBlockBytes, start += StopMap::kBlockBytes) {
      const __m512i v = _mm512_loadu_si512(s);
      const __m512i looked = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, v, stopTable);
      const __mmask64 stops =
          (quotes ? _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('"'))
                  : _mm512_mask_test_epi8_mask(_mm512_cmplt_epu8_mask(v, below), looked, looked)) &
          keep;
      keep = ~uint64_t{0};
      const __m512i packed = _mm512_maskz_compress_epi8(stops, places);
      const __m512i base = _mm512_set1_epi32(static_cast<int>(start));
      const auto n = static_cast<size_t>(std::popcount(static_cast<uint64_t>(stops)));
      _mm512_storeu_si512(out + count, Widened<0>(packed, base));
      if (n > 16) {
        _mm512_storeu_si512(out + count + 16, Widened<1>(packed, base));
        if (n > 32) {
          _mm512_storeu_si512(out + count + 32, Widened<2>(packed, base));
          _mm512_storeu_si512(out + count + 48, Widened<3>(packed, base));
        }
      }
      count += n;
    }
    return count;
  }
#endif

  const char* text_;
  size_t size_;
  bool quotes_;
  uint32_t* list_ = nullptr;
  size_t count_ = 0;
  size_t next_ = 0;
  size_t windowEnd_ = 0;  // the offset the window's blocks end at
  bool reachesEnd_ = false;
};

// The names and shapes of one walk. Each column name gets an id the first time the walk meets it, and
// each sequence of ids a shape: rows of the same names in the same order share it wherever they lie
// in the file, however many other orders lie between them.
struct WalkNames {
  struct Name {
    const char* name = nullptr;  // its first place in the text
    uint64_t word = 0;           // its first bytes, up to eight
    uint32_t length = 0;
    uint32_t id = 0;
    uint32_t stamp = 0;  // the walk's stamp when set; any other is an empty place
  };
  // A shape's number holds its walk's and its place in the walk (from 1) in its low bits; a walk of
  // more shapes gives the rest none (0), whose rows are read name by name.
  static constexpr unsigned kPlaceBits = kTMBShapePlaceBits;
  struct Shape {
    uint64_t number;  // unique in the run
    uint64_t hash;
    uint32_t first;  // of its ids in `ids`
    uint32_t size;
  };
  std::vector<Name> names;      // open addressing, a power of two in size
  std::vector<uint32_t> slots;  // each shape's place in `shapes` and 1, or 0; as `names`
  std::vector<Shape> shapes;
  std::vector<uint32_t> ids;  // each shape's name ids, one after another
  // Each id's name as a row had it in the common form, where one did (`quick`), to tell it at any place;
  // found by the four bytes after the space (a name of two bytes or more, its '=' and quote among them).
  std::vector<SeenName> heads;
  static constexpr size_t kBuckets = 256, kBucketIds = 3;
  struct Bucket {
    uint32_t stamp = 0;  // as a name's
    std::array<uint32_t, kBucketIds> ids;
  };
  std::array<Bucket, kBuckets> buckets{};
  bool unplaced = false;  // a common form in no bucket (a name of one byte, or a bucket full)
  // The same forms by their names' lengths and first bytes, one a place, so that a name whose length
  // the places of the stops give is found in one look-up, without a branch (see HeadFor). Where two
  // names would share a place the table is filled anew with another multiplier; where every multiplier
  // fails, `placed` is false for the rest of the walk.
  static constexpr unsigned kPlaceTableBits = 10;
  std::array<uint16_t, size_t{1} << kPlaceTableBits> placeOf{};  // the ids in `heads`, or 0
  uint64_t placeMultiplier = kPlaceMultipliers[0];
  bool placed = true;
  uint32_t nameCount = 0;
  uint32_t stamp = 0;  // the walk's, so that what the walk before left is not emptied first
  uint64_t walk = 0;

  // Ready for a walk of its own.
  void Start() {
    walk = NewSerial();
    if (names.empty() || ++stamp == 0) {
      names.assign(64, Name{});
      buckets.fill(Bucket{});
      stamp = 1;
    }
    if (slots.empty() || !shapes.empty()) slots.assign(64, 0);
    shapes.clear();
    ids.clear();
    heads.assign(1, SeenName());
    unplaced = false;
    placeOf.fill(0);
    placeMultiplier = kPlaceMultipliers[0];
    placed = true;
    nameCount = 0;
  }

  // Of the first and the last eight bytes: names of one family (`upgrade_price_7lv`) differ late.
  static uint64_t Hash(const char* bytes, size_t length) {
    uint64_t last = 0;
    if (length > 8) std::memcpy(&last, bytes + length - 8, 8);
    const uint64_t h = (WordOf(bytes, length) ^ std::rotl(last, 29) ^ length) * 0x9e3779b97f4a7c15u;
    return h ^ (h >> 32);
  }

  // The id of the `length` bytes at `name`, from 1.
  uint32_t IdOf(const char* name, size_t length) {
    if ((nameCount + 1) * 2 > names.size()) {
      std::vector<Name> old(names.size() * 2);
      old.swap(names);
      for (const Name& n : old)
        if (n.stamp == stamp) *FreeName(n.name, n.length) = n;
    }
    const uint64_t word = WordOf(name, length);
    for (size_t i = Hash(name, length) & (names.size() - 1);; i = (i + 1) & (names.size() - 1)) {
      Name& n = names[i];
      if (n.stamp != stamp) {
        n = {name, word, static_cast<uint32_t>(length), ++nameCount, stamp};
        heads.emplace_back();
        return n.id;
      }
      if (n.length == length && n.word == word && (length <= 8 || std::memcmp(n.name, name, length) == 0))
        return n.id;
    }
  }

  // Keeps `seen`'s form for its id when the id has none yet.
  void Keep(const SeenName& seen) {
    SeenName& head = heads[seen.id];
    if (head.quick || !seen.quick) return;
    head = seen;
    if (placed) Place(seen.id);
    if (seen.length >= 2) {
      Bucket& bucket = buckets[BucketOf(head.head + 1)];
      if (bucket.stamp != stamp) {
        bucket.stamp = stamp;
        bucket.ids.fill(0);
      }
      for (uint32_t& id : bucket.ids) {
        if (id != 0) continue;
        id = seen.id;
        return;
      }
    }
    unplaced = true;
  }

  // The name of the shape numbered `place` (from 1) whose common form starts the sixteen bytes at `p`,
  // or nullptr.
  const SeenName* HeadAt(const char* p, uint32_t place) const {
    // Every common form starts with a space (see SeenName::Set): white space of any other kind there
    // is told without a look-up.
    if (p[0] != ' ') return nullptr;
    const Bucket& bucket = buckets[BucketOf(p + 1)];
    if (bucket.stamp == stamp) {
      for (const uint32_t id : bucket.ids) {
        if (id == 0) break;
        if (heads[id].StartsAttribute(p)) return &heads[id];
      }
    }
    if (!unplaced) return nullptr;
    const Shape& shape = shapes[place - 1];
    const uint32_t* id = ids.data() + shape.first;
    for (const uint32_t* const last = id + shape.size; id != last; ++id) {
      const SeenName& head = heads[*id];
      if (head.StartsAttribute(p)) return &head;
    }
    return nullptr;
  }

  // The common form of the name of `length` bytes that follows the space at `p`, should the walk have met
  // it; otherwise one that no compare of StartsAttribute's takes (that of id 0). `length` may be any
  // number: the form is only a likely one, which the caller compares. Sixteen bytes are read at `p`.
  const SeenName& HeadFor(const char* p, uint32_t length) const {
    return heads[placeOf[PlaceFor(p + 1, length)]];
  }

  // A shape's hash, taken id by id as a row's names are read, then with their count.
  static constexpr uint64_t kShapeSeed = 0x9e3779b97f4a7c15u;
  // Each id's term stands alone, its place told by a turn of its bits, so that the terms of a row's
  // columns are worked out side by side rather than each waiting for the one before.
  static uint64_t ShapeStep(uint64_t h, uint32_t id, size_t place) {
    return h ^ std::rotl(uint64_t{id} * 0xff51afd7ed558ccdu, static_cast<int>((7 * place) & 63));
  }
  static uint64_t ShapeHash(uint64_t h, size_t n) {
    h = (h ^ n) * 0xc4ceb9fe1a85ec53u;
    return h ^ (h >> 31);
  }

  // The place in `shapes` of the shape of the names of `seen`, which is added when new.
  uint32_t ShapeOf(const SeenName* seen, size_t n) {
    uint64_t h = kShapeSeed;
    for (size_t k = 0; k < n; ++k) h = ShapeStep(h, seen[k].id, k);
    return ShapeOf(ShapeHash(h, n), n, [&](size_t k) { return seen[k].id; });
  }
  // The same, of the `n` ids `idAt` gives, whose hash is `h`.
  template <class IdAt>
  uint32_t ShapeOf(uint64_t h, size_t n, IdAt&& idAt) {
    if ((shapes.size() + 1) * 2 > slots.size()) {
      slots.assign(slots.size() * 2, 0);
      for (size_t i = 0; i < shapes.size(); ++i) *FreeSlot(shapes[i].hash) = static_cast<uint32_t>(i + 1);
    }
    const size_t mask = slots.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      if (slots[i] == 0) {
        slots[i] = static_cast<uint32_t>(shapes.size() + 1);
        const uint64_t place = shapes.size() + 1;
        const uint64_t number = place < (uint64_t{1} << kPlaceBits) ? (walk << kPlaceBits) | place : 0;
        shapes.push_back({number, h, static_cast<uint32_t>(ids.size()), static_cast<uint32_t>(n)});
        for (size_t k = 0; k < n; ++k) ids.push_back(idAt(k));
        return slots[i] - 1;
      }
      const Shape& shape = shapes[slots[i] - 1];
      if (shape.hash != h || shape.size != n) continue;
      // Without a branch for each id: the ids seldom differ once the hashes agree.
      uint32_t differing = 0;
      for (size_t k = 0; k < n; ++k) differing |= ids[shape.first + k] ^ idAt(k);
      if (differing == 0) return slots[i] - 1;
    }
  }

  // Walks are numbered in the run, across files and threads.
  static uint64_t NewSerial() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
  }

 private:
  static constexpr std::array<uint64_t, 8> kPlaceMultipliers = {
      0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u, 0xD6E8FEB86659FD93u,
      0xFF51AFD7ED558CCDu, 0xC4CEB9FE1A85EC53u, 0x94D049BB133111EBu, 0xBF58476D1CE4E5B9u};
  // The first `n` bytes of a word, for each `n` up to eight.
  static constexpr std::array<uint64_t, 9> kFirstBytes = [] {
    std::array<uint64_t, 9> masks{};
    for (size_t n = 0; n < 8; ++n) masks[n] = (uint64_t{1} << (8 * n)) - 1;
    masks[8] = ~uint64_t{0};
    return masks;
  }();
  // The place of the name of `length` bytes at `name` (fourteen bytes readable), of its first and its
  // last eight bytes, which hold all of a name in the common form (`need` takes up to thirteen): names of
  // one family (`reward_item_1`) differ late. Any longer length gives some place.
  size_t PlaceFor(const char* name, uint32_t length) const {
    const uint32_t bounded = std::min<uint32_t>(length, 13);
    uint64_t first, last;
    std::memcpy(&first, name, 8);
    std::memcpy(&last, name + (bounded > 8 ? bounded - 8 : 0), 8);
    first &= kFirstBytes[std::min<uint32_t>(bounded, 8)];
    last &= bounded > 8 ? ~uint64_t{0} : 0;
    const uint64_t key = first ^ std::rotl(last, 29) ^ length;
    return static_cast<size_t>((key * placeMultiplier) >> (64 - kPlaceTableBits));
  }
  size_t PlaceOf(const SeenName& head) const {
    return PlaceFor(reinterpret_cast<const char*>(head.head) + 1, static_cast<uint32_t>(head.length));
  }
  // Gives the common form of `id` its place, filling the table anew should another name hold it.
  void Place(uint32_t id) {
    if (id > UINT16_MAX) {
      placed = false;
      return;
    }
    uint16_t& place = placeOf[PlaceOf(heads[id])];
    if (place == 0) {
      place = static_cast<uint16_t>(id);
      return;
    }
    for (size_t m = 1; m < kPlaceMultipliers.size(); ++m) {
      placeMultiplier = kPlaceMultipliers[m];
      placeOf.fill(0);
      bool apart = true;
      for (uint32_t other = 1; apart && other < heads.size(); ++other) {
        if (!heads[other].quick) continue;
        uint16_t& at = placeOf[PlaceOf(heads[other])];
        apart = at == 0;
        at = static_cast<uint16_t>(other);
      }
      if (apart) return;
    }
    placeOf.fill(0);
    placed = false;
  }
  static size_t BucketOf(const void* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return (word * 0x9E3779B1u) >> 24;
  }
  Name* FreeName(const char* name, size_t length) {
    for (size_t i = Hash(name, length) & (names.size() - 1);; i = (i + 1) & (names.size() - 1))
      if (names[i].stamp != stamp) return &names[i];
  }
  uint32_t* FreeSlot(uint64_t hash) {
    for (size_t i = hash & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1))
      if (slots[i] == 0) return &slots[i];
  }
};

}  // namespace tmb::table_row_scan
