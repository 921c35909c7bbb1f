// Rows of attributes read straight from a table file's text. Most table files are one root element
// holding plain rows (<Element a="1" b="x" />): those are scanned without building a document tree. The
// scan reads such rows in every form XML allows them (the attributes in any order, any white space
// between them and around their '=', either quote, the predefined entities and character references,
// white space in values read as XML reads it) as the XML reader reads them. At anything else (CDATA, a
// document type, text, a child element, an unusual name, a reference XML does not define) it gives up
// and leaves the file to the document reader, as it was, so that both roads give the same rows and
// refuse the same files. A text that is not UTF-8 throughout goes to the document reader at once; in
// one that is, bytes beyond ASCII are plain text.

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TMB_STOP_MAP_AVX2 1
#endif

#include "data/tables/column_plan.h"
#include "data/tables/table_common.h"

namespace tmb {

namespace table_row_scan {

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
  // The name of `size` bytes at `at`, whose value has `q` for its quote; `common` when the attribute
  // is in the common form, one white space byte before the name and the quote right after the '='
  // (the byte before the name then takes the space's place in `head`). `end` is the text's.
  void Set(const char* at, size_t size, char q, bool common, const char* end) {
    name = at;
    length = size;
    quote = q;
    quick = common && length + 3 <= 16 && end - (at - 1) >= 16;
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
  // between walks (it is resized here once).
  StopList(const char* text, size_t size, std::vector<uint32_t>& room) : text_(text), size_(size) {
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
      count = FillCompressed(text_ + block * StopMap::kBlockBytes, blocks, block, keep, list_);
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
      for (uint64_t stops = bits.stop & keep; stops != 0; stops &= stops - 1)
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

  // The stops of `blocks` whole blocks at `s` (the first of them block `index`), those of the first only
  // where `keep` has a bit, into `out`; returns how many. The bytes' places within a block are packed
  // by one instruction and widened sixteen at a time, most blocks holding no more.
  [[gnu::target("avx512f,avx512bw,avx512vbmi,avx512vbmi2")]] static size_t FillCompressed(
      const char* s, size_t blocks, size_t index, uint64_t keep, uint32_t* out) {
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
          _mm512_mask_test_epi8_mask(_mm512_cmplt_epu8_mask(v, below), looked, looked) & keep;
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

  // The place in `shapes` of the shape of the names of `seen`, which is added when new.
  uint32_t ShapeOf(const SeenName* seen, size_t n) {
    uint64_t h = 0x9e3779b97f4a7c15u * (n + 1);
    for (size_t k = 0; k < n; ++k) h = (h ^ seen[k].id) * 0xff51afd7ed558ccdu;
    h ^= h >> 31;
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
        for (size_t k = 0; k < n; ++k) ids.push_back(seen[k].id);
        return slots[i] - 1;
      }
      const Shape& shape = shapes[slots[i] - 1];
      if (shape.hash != h || shape.size != n) continue;
      size_t k = 0;
      while (k < n && ids[shape.first + k] == seen[k].id) ++k;
      if (k == n) return slots[i] - 1;
    }
  }

  // Walks are numbered in the run, across files and threads.
  static uint64_t NewSerial() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
  }

 private:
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

// The scan over a NUL-terminated text: the NUL after the end is the only NUL (the text was checked),
// so reaching it stops every loop without a bound check of its own.
class Scanner {
 public:
  Scanner(char* text, size_t size, const char* rowName, std::vector<TMBRowAttribute>& attributes,
          std::vector<uint32_t>& rowEnds, std::vector<uint32_t>& rowShapes, std::vector<SeenName>& seen,
          WalkNames& names, std::vector<uint32_t>& stopRoom)
      : p_(text),
        begin_(text),
        end_(text + size),
        stops_(text, size),
        list_(text, size, stopRoom),
        rowName_(rowName),
        rowNameLength_(std::strlen(rowName)),
        rowNameWord_(WordOf(rowName, rowNameLength_)),
        attributes_(attributes),
        rowEnds_(rowEnds),
        rowShapes_(rowShapes),
        seen_(seen),
        names_(names) {}

  // False when the text is not of the plain form; the text is then as it was.
  bool Run() {
    attributeCount_ = 0;
    if (Scan()) return true;
    Restore();
    return false;
  }

 private:
  bool Scan() {
    // The declaration, at the very start only.
    if (std::strncmp(p_, "<?xml", 5) == 0 && Is(p_[5], kSpace)) {
      if (!SkipPast("?>")) return false;
    }
    if (!SkipMisc() || *p_ != '<' || !Is(p_[1], kNameStart)) return false;
    ++p_;
    const char* rootName = p_;
    SkipName();
    const size_t rootLength = static_cast<size_t>(p_ - rootName);
    bool open = false;
    if (!ReadAttributes(false, open)) return false;
    if (open && !ReadRows(std::string_view(rootName, rootLength))) return false;
    return SkipMisc() && p_ == end_;
  }

  // Rows up to and including the root's end tag.
  bool ReadRows(std::string_view rootName) {
    for (;;) {
      if (!SkipMisc() || *p_ != '<') return false;
      if (p_[1] == '/') {
        p_ += 2;
        return ReadEndTagRest(rootName);
      }
      // With the name's room left in the text, a compare of known length (no test for its end per byte).
      // A short name in words, without a call (the row name is a literal, with its own bytes past its end
      // only when it is long enough, hence the call for the short-text case).
      const bool named =
          static_cast<size_t>(end_ - p_) > rowNameLength_ + 9
              ? (rowNameLength_ >= 8 ? std::memcmp(p_ + 1, rowName_, rowNameLength_) == 0 : RowNameAt(p_ + 1))
              : std::strncmp(p_ + 1, rowName_, rowNameLength_) == 0;
      if (!named || Is(p_[1 + rowNameLength_], kNameChar) || !Is(p_[1], kNameStart)) {
        return false;
      }
      p_ += 1 + rowNameLength_;
      if (tailFrom_ != nullptr) tail_.Learn(tailFrom_, p_);
      tailFrom_ = nullptr;
      bool open = false;
      columns_ = 0;
      sameNames_ = true;
      WholeRows();
      const size_t rowFirst = rowEnds_.empty() ? 0 : rowEnds_.back();
      if (!ReadAttributes(true, open)) return false;
      if (!open && attributeCount_ > rowFirst && !lastIrregular_) {
        const TMBRowAttribute& last = attributes_[attributeCount_ - 1];
        tailFrom_ = last.value + last.valueSize + 1;
      }
      if (open) {
        SkipSpace();
        if (p_[0] != '<' || p_[1] != '/') return false;
        p_ += 2;
        if (!ReadEndTagRest(std::string_view(rowName_, rowNameLength_))) return false;
      }
      rowEnds_.push_back(static_cast<uint32_t>(attributeCount_));
      if (!sameNames_ || columns_ != lastColumns_ || shape_ == 0)
        shape_ = names_.ShapeOf(seen_.data(), columns_) + 1;
      lastColumns_ = columns_;
      rowShapes_.push_back(shape_);
    }
  }

  // Rows that repeat the row before whole, as most rows of a large table do: its column names in their
  // common form (see SeenName) and the bytes it ended with up to the next row's first name (see RowTail).
  // Each row is told at once from the places of its stops, which come from a list worked out ahead: its
  // values' quotes are the stops two by two, each opening quote where its name's length puts it after
  // the closing quote before, and one pass over its columns compares them all, without a branch that
  // waits for a value's end. Nothing of a row is kept or written until all its columns are told.
  // Returns with p_ after the name of a row none of whose columns were read, or after the columns of a
  // row whose end is not the one before's (columns_ then counts them); ReadAttributes goes on from there.
  void WholeRows() {
    const size_t n = lastColumns_;
    const size_t asked = 2 * n + tail_.stops;
    const auto size = static_cast<size_t>(end_ - begin_);
    if (!tail_.known || n == 0 || asked > StopList::kMostAsked || shape_ == 0 || n > seen_.size() ||
        size >= StopList::kLongestText)
      return;
    const SeenName* const seen = seen_.data();
    for (size_t k = 0; k < n; ++k)
      if (!seen[k].quick) return;
    // Rows that did not repeat the row before lately are not asked to, for ever longer runs of rows.
    if (wholeSkip_ > 0) {
      --wholeSkip_;
      return;
    }
    char* const base = begin_;
    for (bool first = true;; first = false) {
      const auto at = static_cast<size_t>(p_ - base);
      const uint32_t* stops = list_.From(at, asked);
      // Every byte read below lies before the text's end when the last value's closing quote does.
      if (uint64_t{stops[2 * n - 1]} + 17 > size) return;
      if (attributes_.size() - attributeCount_ < n)
        attributes_.resize(std::max<size_t>({256, attributes_.size() * 2, attributeCount_ + n}));
      // The row's attributes are set down as they are told (room past those kept, until the row is).
      TMBRowAttribute* const out = attributes_.data() + attributeCount_;
      uint32_t differing = 0;
      size_t from = at;
      for (size_t k = 0; k < n; ++k) {
        const uint32_t open = stops[2 * k], close = stops[2 * k + 1];
        differing |= DifferingBytes(base + from, seen[k].head, seen[k].need);
        differing |= static_cast<uint32_t>(open - from) ^ static_cast<uint32_t>(seen[k].length + 2);
        differing |= static_cast<uint8_t>(base[close]) ^ static_cast<uint8_t>(seen[k].quote);
        out[k] = {base + from + 1, base + open + 1, static_cast<size_t>(close - open - 1)};
        from = close + 1;
      }
      if (differing != 0) {
        if (first) wholeSkip_ = wholeMiss_ = std::min<size_t>(64, std::max<size_t>(1, 2 * wholeMiss_));
        return;
      }
      wholeMiss_ = 0;
      for (size_t k = 0; k < n; ++k) {
        base[stops[2 * k] - 1] = '\0';
        base[stops[2 * k + 1]] = '\0';
      }
      attributeCount_ += n;
      if (DifferingBytes(base + from, tail_.head, tail_.need) != 0) {
        list_.Take(2 * n);
        p_ = base + from;
        columns_ = n;
        return;
      }
      list_.Take(asked);
      rowEnds_.push_back(static_cast<uint32_t>(attributeCount_));
      rowShapes_.push_back(shape_);
      p_ = base + from + tail_.length;
    }
  }

  // The row name, of fewer than eight bytes, at `p` (which has eight bytes readable).
  bool RowNameAt(const char* p) const {
    if (rowNameLength_ == 0) return true;
    uint64_t a;
    std::memcpy(&a, p, 8);
    const uint64_t mask = ~uint64_t{0} >> (64 - 8 * rowNameLength_);
    return ((a ^ rowNameWord_) & mask) == 0;
  }

  // After "</": the name, optional white space and '>'.
  bool ReadEndTagRest(std::string_view name) {
    if (static_cast<size_t>(end_ - p_) < name.size() || std::string_view(p_, name.size()) != name)
      return false;
    p_ += name.size();
    if (Is(*p_, kNameChar)) return false;
    SkipSpace();
    if (*p_ != '>') return false;
    ++p_;
    return true;
  }

  // After an element's name: `name="value"` pairs, each after white space, then "/>" or ">"
  // (`open` tells which). The attributes of a row are kept and terminated in place.
  bool ReadAttributes(bool keep, bool& open) {
    // The cursor, the lists' ends and the row's counts are locals here: a NUL stored through a char
    // pointer may change any member, so members would be read again from memory after every value.
    char* p = p_;
    TMBRowAttribute* out = attributes_.data() + attributeCount_;
    TMBRowAttribute* outEnd = attributes_.data() + attributes_.size();
    SeenName* seen = seen_.data();
    size_t seenCount = seen_.size();
    size_t columns = columns_;
    bool sameNames = sameNames_;
    const char* const end = end_;
    char* const base = begin_;
    size_t block = block_;
    StopMap::Block bits = blockBits_;
    bool lastIrregular = false;  // the row's last attribute, whose value may no longer end at its quote
    auto finish = [&](bool ok) {
      lastIrregular_ = lastIrregular;
      block_ = block;
      blockBits_ = bits;
      p_ = p;
      attributeCount_ = static_cast<size_t>(out - attributes_.data());
      columns_ = columns;
      sameNames_ = sameNames;
      return ok;
    };
    // A row that repeats the names of the row before in their common form, as most rows do. Up to a
    // value's opening quote its bytes are ` name="`, none a stop before that quote, so that the stops
    // after the cursor come in pairs, each value's two quotes: they are taken off the block's word at
    // hand one by one, so that a value's end does not wait for the one before to be worked out into a
    // place in the map, and the other columns' work overlaps.
    if (keep && columns == 0 && seenCount > 0 && seen[0].quick) {
      if (static_cast<size_t>(outEnd - out) < seenCount) {
        const size_t count = static_cast<size_t>(out - attributes_.data());
        attributes_.resize(std::max<size_t>({256, attributes_.size() * 2, count + seenCount}));
        out = attributes_.data() + count;
        outEnd = attributes_.data() + attributes_.size();
      }
      const auto cursor = static_cast<size_t>(p - base);
      if (cursor / StopMap::kBlockBytes != block) {
        block = cursor / StopMap::kBlockBytes;
        bits = stops_.At(block);
      }
      // The stops of `block` after the cursor; past the text every byte is one, so the walk ends there.
      uint64_t rest = bits.stop & (~uint64_t{0} << (cursor % StopMap::kBlockBytes));
      char* blockText = base + block * StopMap::kBlockBytes;
      // A value's opening quote: the first stop after the cursor once ` name="` was matched there (no
      // byte of it before the quote is one), so it is passed over without its place being worked out.
      auto nextBlock = [&] {
        while (rest == 0) {
          ++block;
          blockText += StopMap::kBlockBytes;
          bits = stops_.At(block);
          rest = bits.stop;
        }
      };
      auto passStop = [&] {
        nextBlock();
        rest &= rest - 1;
      };
      auto nextStop = [&](bool& isQuote) {
        nextBlock();
        const int bit = std::countr_zero(rest);
        isQuote = ((bits.quote >> bit) & 1) != 0;
        rest &= rest - 1;
        return blockText + bit;
      };
      // A name the row before had at another place (as in rows that name their columns in other orders)
      // is taken as well: its bytes up to the opening quote hold no stop either.
      const uint32_t shape = shape_;
      size_t k = 0;
      for (; k < seenCount && end - p >= 16; ++k) {
        const SeenName* s = &seen[k];
        if (!s->StartsAttribute(p)) {
          s = shape != 0 ? names_.HeadAt(p, shape) : nullptr;
          if (s == nullptr) break;
          seen[k] = *s;
          sameNames = false;
        }
        char* const name = p + 1;
        char* const equals = name + s->length;
        char* const value = equals + 2;
        bool isQuote = false;
        passStop();
        char* q = nextStop(isQuote);
        // At a reference or white space in the value the walk below reads the column from its start.
        if (s->quote == '"') {
          while (!isQuote && *q == '\'') q = nextStop(isQuote);
          if (!isQuote) break;
        } else {
          while (*q != '\'' && isQuote) q = nextStop(isQuote);
          if (*q != '\'') break;
        }
        *out++ = {name, value, static_cast<size_t>(q - value)};
        *equals = '\0';
        *q = '\0';
        p = q + 1;
      }
      columns = k;
    }
    bool spaced = false;   // white space around the attribute's '='
    bool escaped = false;  // a reference or white space other than ' ' in its value
    for (;;) {
      char* name;
      char* equals;
      char* value;
      char quote;
      if (keep && columns < seenCount && end - p >= 16 && seen[columns].StartsAttribute(p)) {
        // The column the row before had here, in its common form: what the walk below would find. The
        // compare took the '="' too, so the quote is known without reading it again.
        name = p + 1;
        p = name + seen[columns].length;
        quote = seen[columns].quote;
        equals = p;
        value = p + 2;
        ++columns;
      } else if (const SeenName* known =
                     keep && shape_ != 0 && end - p >= 16 ? names_.HeadAt(p, shape_) : nullptr) {
        // A column the row before had at another place, as where rows name their columns in other
        // orders: the same, found among the row before's names.
        if (columns == seenCount) {
          seen_.emplace_back();
          seen = seen_.data();
          seenCount = seen_.size();
        }
        seen[columns] = *known;
        name = p + 1;
        p = name + known->length;
        quote = known->quote;
        equals = p;
        value = p + 2;
        sameNames = false;
        ++columns;
      } else {
        const bool apart = Is(*p, kSpace);
        p = PastSpace(p);
        if (*p == '/') {
          if (p[1] != '>') return finish(false);
          p += 2;
          open = false;
          return finish(true);
        }
        if (*p == '>') {
          ++p;
          open = true;
          return finish(true);
        }
        if (!apart || !Is(*p, kNameStart)) return finish(false);
        name = p;
        bool same = false;
        if (keep) {
          // Rows repeat their columns: the name the row before had here, compared at once, saves the walk
          // over the name's bytes, whose end the processor cannot foresee. It is this name only when the
          // same bytes end before a byte that is no name byte, as the walk would have found.
          if (columns < seenCount) {
            const SeenName& before = seen[columns];
            same = static_cast<size_t>(end - p) >= before.length + 8 &&
                   SameNameBytes(p, before.name, before.length) && !Is(p[before.length], kNameChar);
            if (same) p += before.length;
          }
          if (!same) {
            p = PastName(p);
            sameNames = false;
          }
        } else {
          p = PastName(p);
        }
        equals = p;
        const bool common = p[0] == '=' && (p[1] == '"' || p[1] == '\'');
        if (common) {
          quote = p[1];
          value = p + 2;
        } else {
          // White space on either side of the '=', which XML allows.
          p = PastSpace(p);
          if (*p != '=') return finish(false);
          p = PastSpace(p + 1);
          if (*p != '"' && *p != '\'') return finish(false);
          quote = *p;
          value = p + 1;
          spaced = true;
        }
        if (keep) {
          if (columns == seenCount) {
            seen_.emplace_back();
            seen = seen_.data();
            seenCount = seen_.size();
          }
          const auto length = static_cast<size_t>(equals - name);
          const uint32_t id = same ? seen[columns].id : names_.IdOf(name, length);
          seen[columns].Set(name, length, quote, common, end);
          seen[columns].id = id;
          names_.Keep(seen[columns]);
          ++columns;
        }
      }
      // The value's stops come from the map; a byte beyond ASCII is none (the text was found to be UTF-8).
      char* q = value;
      auto at = static_cast<size_t>(value - base);
      for (;;) {
        const size_t index = at / StopMap::kBlockBytes;
        if (index != block) {
          bits = stops_.At(index);
          block = index;
        }
        const uint64_t ahead = bits.stop & (~uint64_t{0} << (at % StopMap::kBlockBytes));
        if (ahead == 0) {
          at = (index + 1) * StopMap::kBlockBytes;
          continue;
        }
        const int bit = std::countr_zero(ahead);
        q = base + index * StopMap::kBlockBytes + static_cast<size_t>(bit);
        // The common quote is told from the bits, without reading the byte again.
        const bool doubleQuote = ((bits.quote >> bit) & 1) != 0;
        if (quote == '"' ? doubleQuote : *q == '\'') break;
        if (!doubleQuote && *q != '\'') {
          // Not the other quote, which is plain text here.
          if (!Escaped(*q)) return finish(false);
          escaped = true;
        }
        at = static_cast<size_t>(q + 1 - base);
      }
      char* valueEnd = q;
      lastIrregular = escaped;
      if (keep && (spaced || escaped)) {
        // Written other than in place of the '=' and the closing quote: the bytes are kept to be put
        // back, should the file be left to the document reader after all (which puts back an '='
        // before the opening quote and a quote after the value).
        if (spaced) {
          keptChars_.push_back({equals, *equals});
          keptChars_.push_back({value - 2, value[-2]});
        }
        if (escaped) {
          Keep(value, q + 1);
          valueEnd = Decode(value, q);
          if (valueEnd == nullptr) return finish(false);
        }
      }
      spaced = escaped = false;
      p = q + 1;
      if (keep) {
        if (out == outEnd) {
          // The list grows in steps and is cut to what was kept when the scan ends.
          const size_t count = static_cast<size_t>(out - attributes_.data());
          attributes_.resize(std::max<size_t>(256, attributes_.size() * 2));
          out = attributes_.data() + count;
          outEnd = attributes_.data() + attributes_.size();
        }
        *out++ = {name, value, static_cast<size_t>(valueEnd - value)};
        *equals = '\0';
        *valueEnd = '\0';
      }
    }
  }

  // White space and comments.
  bool SkipMisc() {
    for (;;) {
      SkipSpace();
      if (p_[0] != '<' || p_[1] != '!' || p_[2] != '-' || p_[3] != '-') return true;
      p_ += 4;
      if (!SkipPast("-->")) return false;
    }
  }
  // A NUL in what is skipped leaves the file to the document reader, which stops at it.
  bool SkipPast(std::string_view mark) {
    const std::string_view rest(p_, static_cast<size_t>(end_ - p_));
    const size_t at = rest.find(mark);
    if (at == std::string_view::npos || rest.substr(0, at).find('\0') != std::string_view::npos) return false;
    p_ += at + mark.size();
    return true;
  }
  // The loops move a local cursor: a store to p_ could change the bytes read through it, so the member
  // would be written back for every byte.
  void SkipSpace() { p_ = PastSpace(p_); }
  void SkipName() { p_ = PastName(p_); }
  static char* PastSpace(char* p) {
    while (Is(*p, kSpace)) ++p;
    return p;
  }
  static char* PastName(char* p) {
    while (Is(*p, kNameChar)) ++p;
    return p;
  }
  static bool Escaped(char c) { return c == '&' || c == '\t' || c == '\n' || c == '\r'; }

  // Keeps the bytes from `from` to `to` as they are, for Restore.
  void Keep(char* from, char* to) {
    const auto size = static_cast<size_t>(to - from);
    keptBytes_.append(from, size);
    keptSpans_.emplace_back(from, size);
  }

  // The value from `value` to its closing quote at `end` as XML reads it, written over it: references
  // replaced by their characters, each tab and line break by a space ("\r\n" by one). Returns the
  // value's new end, or nullptr at a reference XML does not define here (a document type's entity,
  // a character XML does not hold), about which the document reader decides.
  static char* Decode(char* value, char* end) {
    char* w = value;
    char* r = value;
    while (r != end) {
      const char c = *r;
      if (c == '&') {
        r = Reference(r, end, w);
        if (r == nullptr) return nullptr;
      } else if (c == '\t' || c == '\n') {
        *w++ = ' ';
        ++r;
      } else if (c == '\r') {
        *w++ = ' ';
        ++r;
        if (r != end && *r == '\n') ++r;
      } else {
        *w++ = *r++;
      }
    }
    return w;
  }

  // The reference at `r` (its '&'), before `end`, written at `w` (never past `r`: a reference is longer
  // than its character). Returns the byte after its ';', or nullptr.
  static char* Reference(char* r, const char* end, char*& w) {
    const auto left = static_cast<size_t>(end - r);
    if (left < 4) return nullptr;
    if (r[1] != '#') {
      // The entities XML predefines (the value's closing quote follows, so that six bytes are readable).
      auto is = [&](std::string_view entity) {
        return left >= entity.size() && std::memcmp(r, entity.data(), entity.size()) == 0;
      };
      char c;
      size_t size;
      if (is("&lt;")) {
        c = '<', size = 4;
      } else if (is("&gt;")) {
        c = '>', size = 4;
      } else if (is("&amp;")) {
        c = '&', size = 5;
      } else if (is("&quot;")) {
        c = '"', size = 6;
      } else if (is("&apos;")) {
        c = '\'', size = 6;
      } else {
        return nullptr;
      }
      *w++ = c;
      return r + size;
    }
    const bool hex = r[2] == 'x';
    char* d = r + (hex ? 3 : 2);
    const char* const digits = d;
    uint32_t code = 0;
    for (; d != end && *d != ';'; ++d) {
      const unsigned c = static_cast<unsigned char>(*d);
      uint32_t digit;
      if (c - '0' < 10u) {
        digit = c - '0';
      } else if (hex && (c | 0x20u) - 'a' < 6u) {
        digit = (c | 0x20u) - 'a' + 10;
      } else {
        return nullptr;
      }
      code = code * (hex ? 16 : 10) + digit;
      if (code > 0x10FFFF) return nullptr;
    }
    if (d == end || d == digits) return nullptr;
    // The characters XML holds.
    const bool held = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                      (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
    if (!held) return nullptr;
    auto put = [&](uint32_t byte) { *w++ = static_cast<char>(byte); };
    if (code < 0x80) {
      put(code);
    } else if (code < 0x800) {
      put(0xC0 | (code >> 6));
      put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      put(0xE0 | (code >> 12));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put(0xF0 | (code >> 18));
      put(0x80 | ((code >> 12) & 0x3F));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    }
    return d + 1;
  }

  // Puts back the '=' and closing quote of every attribute terminated so far, and the bytes of those
  // Decode read.
  void Restore() {
    for (size_t i = 0; i < attributeCount_; ++i) {
      char* value = const_cast<char*>(attributes_[i].value);
      const char quote = value[-1];
      value[std::strlen(value)] = quote;
      value[-2] = '=';
    }
    const char* kept = keptBytes_.data();
    for (const auto& [at, size] : keptSpans_) {
      std::memcpy(at, kept, size);
      kept += size;
    }
    for (const KeptChar& c : keptChars_) *c.at = c.was;
    attributeCount_ = 0;
    rowEnds_.clear();
    rowShapes_.clear();
  }

  char* p_;
  char* const begin_;
  char* const end_;
  StopMap stops_;
  StopList list_;
  RowTail tail_;
  const char* tailFrom_ = nullptr;  // after the last value of the row before, when it ended with "/>"
  size_t block_ = ~size_t{0};       // the block of stops_ at hand, and its bits
  StopMap::Block blockBits_{};
  const char* rowName_;
  size_t rowNameLength_;
  uint64_t rowNameWord_;  // its first bytes, up to eight
  std::vector<TMBRowAttribute>& attributes_;
  std::vector<uint32_t>& rowEnds_;
  std::vector<uint32_t>& rowShapes_;  // each row's shape's place in names_ and 1
  std::vector<SeenName>&
      seen_;  // the names of the row at hand so far, and those after them of the row before
  WalkNames& names_;
  size_t attributeCount_ = 0;  // kept in attributes_, which may hold room beyond them
  size_t columns_ = 0;         // of the row being read
  size_t lastColumns_ = 0;     // of the row before
  bool sameNames_ = true;      // every name of the row so far as the row before had it
  bool lastIrregular_ = false;
  size_t wholeSkip_ = 0;  // rows left before WholeRows tries again
  size_t wholeMiss_ =
      0;  // the rows it skipped after its last miss  // the last attribute read was read by Decode
  // The bytes of attributes Decode read, as they were, and where they were.
  std::string keptBytes_;
  std::vector<std::pair<char*, size_t>> keptSpans_;
  struct KeptChar {
    char* at;
    char was;
  };
  std::vector<KeptChar> keptChars_;  // single bytes, apart from those
  uint32_t shape_ = 0;               // the row's, as rowShapes_ keeps it; 0 before the first
};

// The walk whose rows this thread is handing over, for TMBRowNameIds; a walk started from a row
// callback hands over its own rows in between.
thread_local const WalkNames* handingOver = nullptr;
class HandingOver {
 public:
  explicit HandingOver(const WalkNames& names) : before_(std::exchange(handingOver, &names)) {}
  ~HandingOver() { handingOver = before_; }
  HandingOver(const HandingOver&) = delete;
  HandingOver& operator=(const HandingOver&) = delete;

 private:
  const WalkNames* before_;
};

struct Lists {
  std::vector<TMBRowAttribute> attributes;
  std::vector<uint32_t> rowEnds;
  std::vector<uint32_t> rowShapes;
  std::vector<SeenName> seen;
  WalkNames names;
  std::vector<uint32_t> stops;
  bool busy = false;
  // Marks the lists taken for one walk; emptied (their room kept) when it ends, also by a throw. The
  // attributes are not: they are only room, the row ends tell which of them a walk filled.
  class Use {
   public:
    explicit Use(Lists& lists) : lists_(lists) {
      lists_.busy = true;
      lists_.names.Start();
    }
    ~Use() {
      lists_.rowEnds.clear();
      lists_.rowShapes.clear();
      lists_.seen.clear();
      lists_.busy = false;
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    Lists& lists_;
  };
};

}  // namespace table_row_scan

const uint32_t* TMBRowNameIds(uint64_t shape) {
  using table_row_scan::WalkNames;
  const WalkNames* names = table_row_scan::handingOver;
  if (names == nullptr || shape == 0 || (shape >> WalkNames::kPlaceBits) != names->walk) return nullptr;
  const size_t place = shape & ((uint64_t{1} << WalkNames::kPlaceBits) - 1);
  return names->ids.data() + names->shapes[place - 1].first;
}

bool TMBTableTextIsUtf8(std::string_view text) {
  // The SIMD validator takes a NUL for the character it is; in a table it would end a value early.
  return simdjson::validate_utf8(text.data(), text.size()) &&
         std::memchr(text.data(), '\0', text.size()) == nullptr && text.find("&#") == std::string_view::npos;
}

void TMBWalkAttributeRows(char* text, size_t size, const char* rowName, void* context, TMBRowCallback onRow,
                          size_t& rowsStarted) {
  rowsStarted = 0;
  {
    // The scan's lists stay with the thread between files, so that a large file does not map fresh
    // pages for them each time; a walk started from inside a row callback gets lists of its own.
    thread_local table_row_scan::Lists kept;
    table_row_scan::Lists own;
    table_row_scan::Lists& lists = kept.busy ? own : kept;
    const table_row_scan::Lists::Use use(lists);
    // One check of the whole text at the speed of the SIMD validator spares the scan a stop at every
    // byte beyond ASCII, of which names in Korean are made.
    if (simdjson::validate_utf8(text, size) &&
        table_row_scan::Scanner(text, size, rowName, lists.attributes, lists.rowEnds, lists.rowShapes,
                                lists.seen, lists.names, lists.stops)
            .Run()) {
      const TMBRowAttribute* attributes = lists.attributes.data();
      const size_t rows = lists.rowEnds.size();
      const table_row_scan::WalkNames::Shape* shapes = lists.names.shapes.data();
      const table_row_scan::HandingOver handing(lists.names);
      size_t begin = 0;
      for (size_t i = 0; i < rows; ++i) {
        const uint32_t end = lists.rowEnds[i];
        const table_row_scan::WalkNames::Shape& shape = shapes[lists.rowShapes[i] - 1];
        ++rowsStarted;
        onRow(context, TMBTableRow(attributes + begin, attributes + end, shape.number, rows));
        begin = end;
      }
      return;
    }
  }
  const bool utf8 = TMBTableTextIsUtf8(std::string_view(text, size));
  pugi::xml_document document;
  pugi::xml_node root = TMBOpenTableDocument(document, text, size);
  std::vector<TMBRowAttribute> attributes;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || std::strcmp(child.name(), rowName) != 0) continue;
    ++rowsStarted;
    if (!utf8) TMBCheckRowText(child);
    attributes.clear();
    for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
      attributes.push_back({a.name(), a.value(), std::strlen(a.value())});
    onRow(context, TMBTableRow(attributes.data(), attributes.data() + attributes.size()));
  }
}

}  // namespace tmb
