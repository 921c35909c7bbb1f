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

#include "data/tables/column_plan.h"
#include "data/tables/table_common.h"
#include "data/tables/table_row_scan.h"

namespace tmb {

namespace table_row_scan {

// The bytes of a text the scan wrote other than in place of an attribute's '=' and closing quote, as
// they were, to be put back when the text is left to the document reader.
struct KeptText {
  std::string bytes;                            // those of values Decode read
  std::vector<std::pair<char*, size_t>> spans;  // where each run of `bytes` was
  // The byte after each name that white space parts from its '=' (white space or the '='), in the
  // order of their attributes: one a byte, where such a file has one for most of its attributes.
  std::string nameEnds;
  void Clear() {
    bytes.clear();
    spans.clear();
    nameEnds.clear();
  }
};

// The scan over a NUL-terminated text: the NUL after the end is the only NUL (the text was checked),
// so reaching it stops every loop without a bound check of its own.
class Scanner {
 public:
  Scanner(char* text, size_t size, const char* rowName, std::vector<TMBRowAttribute>& attributes,
          std::vector<uint32_t>& rowEnds, std::vector<uint32_t>& rowShapes, std::vector<SeenName>& seen,
          WalkNames& names, std::vector<uint32_t>& stopRoom, std::vector<uint32_t>& quoteRoom, KeptText& kept)
      : p_(text),
        begin_(text),
        end_(text + size),
        stops_(text, size),
        list_(text, size, stopRoom),
        quotes_(text, size, quoteRoom, true),
        rowName_(rowName),
        rowNameLength_(std::strlen(rowName)),
        rowNameWord_(WordOf(rowName, rowNameLength_)),
        attributes_(attributes),
        rowEnds_(rowEnds),
        rowShapes_(rowShapes),
        seen_(seen),
        names_(names),
        kept_(kept) {}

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
      if (tailFrom_ != nullptr) {
        tail_.Learn(tailFrom_, p_);
        nameTail_.Learn(tailFrom_, p_);
      }
      tailFrom_ = nullptr;
      bool open = false;
      columns_ = 0;
      sameNames_ = true;
      if (!WholeRows()) return false;
      const size_t rowFirst = rowEnds_.empty() ? 0 : rowEnds_.back();
      if (!ReadAttributes(true, open)) return false;
      const char* const tailFrom =
          attributeCount_ > rowFirst && !lastIrregular_
              ? attributes_[attributeCount_ - 1].value + attributes_[attributeCount_ - 1].valueSize + 1
              : nullptr;
      if (!open) tailFrom_ = tailFrom;
      if (open) {
        SkipSpace();
        if (p_[0] != '<' || p_[1] != '/') return false;
        p_ += 2;
        if (!ReadEndTagRest(std::string_view(rowName_, rowNameLength_))) return false;
        // An empty row closed by its end tag ends as one closed by "/>": the bytes from its last value
        // to the next row's name tell the rows after it alike, end tag and all.
        tailFrom_ = tailFrom;
      }
      rowEnds_.push_back(static_cast<uint32_t>(attributeCount_));
      if (!sameNames_ || columns_ != lastColumns_ || shape_ == 0)
        shape_ = names_.ShapeOf(seen_.data(), columns_) + 1;
      lastColumns_ = columns_;
      rowShapes_.push_back(shape_);
    }
  }

  // What WholeRows told of the row at the cursor: the row whole, with p_ at the next row's first name;
  // its columns, with p_ after them, the row ending otherwise than the row before; nothing; or a
  // reference XML does not define, at which the scan gives up.
  enum class Told { kRow, kColumns, kNothing, kRefused };

  // Rows told at once from the places of their stops, which come from a list worked out ahead, as most
  // rows of a large table are: their column names in their common form (see SeenName), each opening quote
  // where its name's length puts it after the closing quote before, and the bytes the row before ended
  // with up to the next row's first name (see RowTail). A row that repeats the row before whole is told
  // by one pass over its columns, without a branch that waits for a value's end (RepeatedRows); one whose
  // names the walk met in another order, or that has columns fewer or more, or references in its values,
  // column by column (AnyRow); rows of the names of the row before in its order, with other white space
  // before their names or around their '=', from the places of their quotes (SpacedRows). Returns false
  // where the scan gives up, otherwise with p_ after the name of a row none of whose columns were read,
  // or after the columns of a row whose end is not the one before's (columns_ then counts them);
  // ReadAttributes goes on from there.
  bool WholeRows() {
    const auto size = static_cast<size_t>(end_ - begin_);
    if (lastColumns_ == 0 || shape_ == 0 || size >= StopList::kLongestText) return true;
    const Told told = CommonRows();
    if (told != Told::kNothing) return told != Told::kRefused;
    if (!nameTail_.known) return true;
    // As below: rows the road did not tell lately are not asked to, for ever longer runs of rows.
    if (spacedSkip_ > 0) {
      --spacedSkip_;
      return true;
    }
    const size_t rows = rowEnds_.size();
    if (SpacedRows() == Told::kColumns || rowEnds_.size() != rows)
      spacedMiss_ = 0;
    else
      spacedSkip_ = spacedMiss_ = std::min<size_t>(64, std::max<size_t>(1, 2 * spacedMiss_));
    return true;
  }

  // The rows WholeRows tells by their names' common form: kNothing with p_ after a row's name.
  Told CommonRows() {
    if (!tail_.known) return Told::kNothing;
    // Rows that did not repeat the row before lately are not asked to, for ever longer runs of rows.
    if (wholeSkip_ > 0) {
      --wholeSkip_;
      return Told::kNothing;
    }
    // Every name a row told here has is in the common form: those of a row read otherwise are checked.
    bool repeatable = lastColumns_ <= seen_.size();
    for (size_t k = 0; repeatable && k < lastColumns_; ++k) repeatable = seen_[k].quick;
    for (bool first = true;;) {
      if (repeatable && !byColumns_) {
        if (RepeatedRows<false>(first) == Told::kColumns) return Told::kColumns;
      }
      if (reordered_ && names_.placed) {
        const size_t rows = rowEnds_.size();
        const Told told = RepeatedRows<true>(first);
        if (told == Told::kColumns) return Told::kColumns;
        reordered_ = false;
        if (rowEnds_.size() != rows) {
          reorderMiss_ = 0;
        } else {
          // Rows the look-up by length does not tell (values with references, names in other forms)
          // are not asked to again for ever longer runs of rows.
          reorderSkip_ = reorderMiss_ = std::min<size_t>(64, std::max<size_t>(1, 2 * reorderMiss_));
        }
        if (told == Told::kRow) {
          // One repeated the row before: the rows after it are likely to as well.
          byColumns_ = false;
          repeatable = true;
          continue;
        }
      }
      const Told told = AnyRow(static_cast<size_t>(p_ - begin_));
      if (told != Told::kNothing) wholeMiss_ = 0;
      if (told == Told::kRow) {
        // Rows that keep changing are told column by column until one repeats the row before.
        byColumns_ = !repeatedRow_;
        repeatable = true;
        first = false;
        continue;
      }
      if (told == Told::kNothing && first)
        wholeSkip_ = wholeMiss_ = std::min<size_t>(64, std::max<size_t>(1, 2 * wholeMiss_));
      return told;
    }
  }

  // Rows that repeat the row before whole (see WholeRows), up to one that does not (kNothing, with p_
  // at its first column and `first` false when rows were told before it) or one whose end differs
  // (kColumns). A row's attributes are set down as they are told (room past those kept, until the row
  // is), and nothing is written to the text until all are. With `kAnyOrder`, rows of as many columns
  // whose names the walk met, in any order: each name is the one its length (which its opening quote's
  // place gives) and first bytes find among those the walk met (WalkNames::HeadFor), which the same
  // compares then check. Such rows are told until one repeats the row before (kRow).
  template <bool kAnyOrder>
  Told RepeatedRows(bool& first) {
    constexpr size_t kMostColumns = 64;
    const size_t n = lastColumns_;
    const size_t asked = 2 * n + tail_.stops;
    if (asked > StopList::kMostAsked || (kAnyOrder && (n > kMostColumns || seen_.size() < n)))
      return Told::kNothing;
    char* const base = begin_;
    const auto size = static_cast<size_t>(end_ - begin_);
    const SeenName* const seen = seen_.data();
    [[maybe_unused]] const WalkNames& names = names_;
    // The ids of the row at hand, and of the last row told; seen_ is set to the latter's names once,
    // when the rows end.
    [[maybe_unused]] uint32_t idRooms[2][kAnyOrder ? kMostColumns : 1];
    [[maybe_unused]] uint32_t* ids = idRooms[0];
    [[maybe_unused]] const uint32_t* told = nullptr;
    [[maybe_unused]] auto setNames = [&](const uint32_t* of) {
      if (of != nullptr)
        for (size_t k = 0; k < n; ++k) seen_[k] = names.heads[of[k]];
    };
    for (;; first = false) {
      const auto at = static_cast<size_t>(p_ - base);
      const uint32_t* stops = list_.From(at, asked);
      // Every byte read below lies before the text's end when the last value's closing quote does.
      if (uint64_t{stops[2 * n - 1]} + 17 > size) {
        if constexpr (kAnyOrder) setNames(told);
        return Told::kNothing;
      }
      TMBRowAttribute* const out = RoomFor(n);
      uint32_t differing = 0;
      size_t from = at;
      for (size_t k = 0; k < n; ++k) {
        const uint32_t open = stops[2 * k], close = stops[2 * k + 1];
        const SeenName& s =
            kAnyOrder ? names.HeadFor(base + from, open - static_cast<uint32_t>(from) - 2) : seen[k];
        differing |= DifferingBytes(base + from, s.head, s.need);
        differing |= static_cast<uint32_t>(open - from) ^ static_cast<uint32_t>(s.length + 2);
        differing |= static_cast<uint8_t>(base[close]) ^ static_cast<uint8_t>(s.quote);
        if constexpr (kAnyOrder) ids[k] = s.id;
        out[k] = {base + from + 1, base + open + 1, static_cast<size_t>(close - open - 1)};
        from = close + 1;
      }
      if (differing != 0) {
        if constexpr (kAnyOrder) setNames(told);
        return Told::kNothing;
      }
      wholeMiss_ = 0;
      for (size_t k = 0; k < n; ++k) {
        base[stops[2 * k] - 1] = '\0';
        base[stops[2 * k + 1]] = '\0';
      }
      attributeCount_ += n;
      lastIrregular_ = false;
      if (DifferingBytes(base + from, tail_.head, tail_.need) != 0) {
        list_.Take(2 * n);
        p_ = base + from;
        columns_ = n;
        if constexpr (kAnyOrder) {
          // The row goes on: its names so far are set down, and its shape is worked out from them.
          setNames(ids);
          sameNames_ = false;
        } else {
          sameNames_ = true;
        }
        return Told::kColumns;
      }
      list_.Take(asked);
      rowEnds_.push_back(static_cast<uint32_t>(attributeCount_));
      p_ = base + from + tail_.length;
      if constexpr (kAnyOrder) {
        uint64_t hash = WalkNames::kShapeSeed;
        for (size_t k = 0; k < n; ++k) hash = WalkNames::ShapeStep(hash, ids[k], k);
        const uint32_t shape =
            names_.ShapeOf(WalkNames::ShapeHash(hash, n), n, [&](size_t j) { return ids[j]; }) + 1;
        rowShapes_.push_back(shape);
        told = ids;
        ids = idRooms[ids == idRooms[0] ? 1 : 0];
        if (shape == shape_) {
          setNames(told);
          first = false;
          return Told::kRow;
        }
        shape_ = shape;
      } else {
        rowShapes_.push_back(shape_);
      }
    }
  }

  // A row whose every column is in the common form, each name the one the row before had at its place
  // or one the walk met elsewhere (see WalkNames::HeadAt), and that ends as the row before did or has
  // columns up to a byte that is not one of those (see WholeRows). Its values may hold the other quote,
  // references and white space, which are read as ReadAttributes reads them once the row is told.
  Told AnyRow(size_t at) {
    // Columns told here at most, and stops asked for: enough for a row's columns, a reference in some
    // of its values and the row's end.
    constexpr size_t kMostColumns = 64;
    const size_t asked = std::min(StopList::kMostAsked, 3 * (lastColumns_ + 1) + tail_.stops);
    char* const base = begin_;
    const auto size = static_cast<size_t>(end_ - begin_);
    const uint32_t* stops = list_.From(at, asked);
    const SeenName* const seen = seen_.data();
    const size_t seenCount = seen_.size();
    TMBRowAttribute* const out = RoomFor(kMostColumns);
    const SeenName* found[kMostColumns];
    uint32_t ids[kMostColumns];
    uint64_t hash = WalkNames::kShapeSeed;
    uint64_t escaped = 0, moved = 0;
    size_t from = at, next = 0, k = 0;
    bool whole = false;
    for (;; ++k) {
      // Sixteen bytes are read at the cursor.
      if (from + 17 > size) return Told::kNothing;
      const char* const p = base + from;
      const SeenName* s = k < seenCount ? &seen[k] : nullptr;
      if (s == nullptr || !s->StartsAttribute(p)) {
        if (k > 0 && DifferingBytes(p, tail_.head, tail_.need) == 0) {
          whole = true;
          break;
        }
        s = names_.HeadAt(p, shape_);
        if (s == nullptr) break;
        moved |= uint64_t{1} << k;
      }
      if (k == kMostColumns || next + 2 > asked) return Told::kNothing;
      const uint32_t open = stops[next++];
      if (open != from + s->length + 2) return Told::kNothing;
      // The shape's hash as the names come, so that it need not be worked out from them again.
      ids[k] = s->id;
      hash = WalkNames::ShapeStep(hash, s->id, k);
      // The value's end: its own quote among the stops after the opening one; the other quote is plain
      // text, a reference or white space other than ' ' is read when the row is told, and any other stop
      // is left to ReadAttributes.
      uint32_t close;
      for (;;) {
        if (next == asked) return Told::kNothing;
        close = stops[next++];
        if (uint64_t{close} + 17 > size) return Told::kNothing;
        const char c = base[close];
        if (c == s->quote) break;
        if (c == '"' || c == '\'') continue;
        if (!Escaped(c)) return Told::kNothing;
        escaped |= uint64_t{1} << k;
      }
      found[k] = s;
      out[k] = {base + from + 1, base + open + 1, static_cast<size_t>(close - open - 1)};
      from = close + 1;
    }
    if (k == 0) return Told::kNothing;
    // Told: the names and the text are set down. A name found elsewhere comes from the walk's own list,
    // which seen_ growing leaves where it is.
    if (seen_.size() < k) seen_.resize(k);
    for (uint64_t m = moved; m != 0; m &= m - 1) {
      const auto j = static_cast<size_t>(std::countr_zero(m));
      seen_[j] = *found[j];
    }
    for (size_t j = 0; j < k; ++j) {
      char* const value = const_cast<char*>(out[j].value);
      char* valueEnd = value + out[j].valueSize;
      if (((escaped >> j) & 1) != 0) {
        // As ReadAttributes keeps them, for Restore; the columns before are counted, this one not.
        Keep(value, valueEnd + 1);
        valueEnd = Decode(value, valueEnd);
        if (valueEnd == nullptr) {
          attributeCount_ += j;
          return Told::kRefused;
        }
        out[j].valueSize = static_cast<size_t>(valueEnd - value);
      }
      value[-2] = '\0';
      *valueEnd = '\0';
    }
    attributeCount_ += k;
    lastIrregular_ = ((escaped >> (k - 1)) & 1) != 0;
    list_.Take(next);
    const bool changed = moved != 0 || k != lastColumns_;
    // Two stops a column: no reference, white space or other quote in a value.
    repeatedRow_ = !changed && next == 2 * k;
    if (!whole) {
      p_ = base + from;
      columns_ = k;
      sameNames_ = moved == 0;
      return Told::kColumns;
    }
    rowEnds_.push_back(static_cast<uint32_t>(attributeCount_));
    if (changed)
      shape_ = names_.ShapeOf(WalkNames::ShapeHash(hash, k), k, [&](size_t j) { return ids[j]; }) + 1;
    if (moved != 0 && next == 2 * k && k == lastColumns_) {
      // The row's names in another order, as the rows after it may have theirs.
      if (reorderSkip_ > 0)
        --reorderSkip_;
      else
        reordered_ = true;
    }
    lastColumns_ = k;
    rowShapes_.push_back(shape_);
    p_ = base + from + tail_.length;
    return Told::kRow;
  }

  // Rows of the names of the row before, in its order, each value in double quotes and of plain text,
  // with any white space XML allows before each name and around its '=', and ending as the row before
  // did up to the next row's name (see NameTail), as a file written with other white space mostly has
  // them. The quotes come from the map's bits, two a column, so that a column is told from the bytes
  // between the quote before and its own, apart from the others: white space, the name, white space,
  // '=' and white space, as 32 bytes' bits at most, no byte of any other kind; and no stop in a value
  // but its closing quote. Returns
  // kNothing with p_ after the name of the first row not told (and rows told before it, or none), or
  // kColumns with p_ after the columns of a row that ends otherwise.
  Told SpacedRows() {
#if defined(TMB_STOP_MAP_AVX2)
    // Elsewhere the byte road reads these rows.
    if (HasWideSpans()) return WideSpacedRows();
#endif
    return Told::kNothing;
  }

#if defined(TMB_STOP_MAP_AVX2)
  [[gnu::target("avx2,bmi,bmi2,popcnt")]] Told WideSpacedRows() {
    constexpr size_t kMostColumns = 64;
    const size_t n = lastColumns_;
    if (n > kMostColumns || seen_.size() < n) return Told::kNothing;
    // The names as bytes to compare, each with a bit for each of its bytes.
    alignas(32) unsigned char names[kMostColumns][32];
    uint32_t lengths[kMostColumns], need[kMostColumns];
    for (size_t k = 0; k < n; ++k) {
      const SeenName& s = seen_[k];
      if (s.quote != '"' || s.length > 30) return Told::kNothing;
      std::memset(names[k], 0, sizeof names[k]);
      std::memcpy(names[k], s.name, s.length);
      lengths[k] = static_cast<uint32_t>(s.length);
      need[k] = static_cast<uint32_t>((uint64_t{1} << s.length) - 1);
    }
    char* const base = begin_;
    const auto size = static_cast<size_t>(end_ - begin_);
    for (;;) {
      const auto at = static_cast<size_t>(p_ - base);
      // The row's quotes, from the list worked out ahead; past the text's last the list reads as an
      // offset beyond it.
      const uint32_t* const quotes = quotes_.From(at, 2 * n);
      const uint32_t last = quotes[2 * n - 1];
      // Every byte read below lies before the text's end when this does.
      if (uint64_t{last} + 34 > size) return Told::kNothing;
      TMBRowAttribute* const out = RoomFor(n);
      // Set down at the column's place, so that no store waits for the columns before.
      char kept[kMostColumns];
      uint64_t spacedColumns = 0;
      uint64_t differing = 0;
      size_t controls = 0;  // the stops in the spans: white space other than ' '
      size_t cursor = at;
      for (size_t k = 0; k < n; ++k) {
        const uint32_t open = quotes[2 * k], close = quotes[2 * k + 1];
        const auto span = static_cast<uint32_t>(open - cursor);
        const char* const p = base + cursor;
        const SpanBits b = WideSpanBitsOf(p);
        const uint32_t inSpan = static_cast<uint32_t>((uint64_t{1} << std::min<uint32_t>(span, 32)) - 1);
        // At most the span, so that the compare of the name reads before the last quote.
        const uint32_t lead = std::min(static_cast<uint32_t>(std::countr_zero(~b.space)), span);
        const uint32_t nameEnd = std::min<uint32_t>(lead + lengths[k], 32);
        const uint32_t after = inSpan & ~static_cast<uint32_t>((uint64_t{1} << nameEnd) - 1);
        const uint32_t sameName = WideSameBytes(p + lead, names[k]);
        // One '=' after the name.
        const uint32_t equalsAfter = after & b.equals;
        differing |= static_cast<uint32_t>(span > 32) | static_cast<uint32_t>(lead == 0) |
                     static_cast<uint32_t>(nameEnd >= span) | (after & ~(b.space | b.equals)) |
                     static_cast<uint32_t>(equalsAfter == 0) | (equalsAfter & (equalsAfter - 1)) |
                     (need[k] & ~sameName);
        controls += static_cast<size_t>(std::popcount(b.control & inSpan));
        char* const equals = base + cursor + nameEnd;
        char* const beforeQuote = base + open - 1;
        out[k] = {equals - lengths[k], base + open + 1, static_cast<size_t>(close - open - 1)};
        // The bytes Restore does not put back of their own (see KeptText): those of a column not in
        // the common form.
        kept[k] = *equals;
        spacedColumns |= static_cast<uint64_t>(equals != beforeQuote) << k;
        cursor = close + 1;
      }
      // No stop in a value but its closing quote: from the cursor to the row's last quote the stops
      // are then the quotes and the white space of the spans, no more.
      const size_t stopCount = 2 * n + controls;
      if (differing != 0 || stopCount > StopList::kMostAsked ||
          list_.From(at, stopCount)[stopCount - 1] != last)
        return Told::kNothing;
      list_.Take(stopCount);
      quotes_.Take(2 * n);
      const size_t keptBefore = kept_.nameEnds.size();
      kept_.nameEnds.resize(keptBefore + n);
      char* const keptAt = kept_.nameEnds.data() + keptBefore;
      size_t keptCount = 0;
      for (size_t k = 0; k < n; ++k) {
        keptAt[keptCount] = kept[k];
        keptCount += (spacedColumns >> k) & 1;
      }
      kept_.nameEnds.resize(keptBefore + keptCount);
      for (size_t k = 0; k < n; ++k) {
        const_cast<char*>(out[k].name)[lengths[k]] = '\0';
        const_cast<char*>(out[k].value)[out[k].valueSize] = '\0';
      }
      attributeCount_ += n;
      lastIrregular_ = false;
      p_ = base + cursor;
      char* next = nameTail_.Differs(p_) ? PastRowEnd(p_) : p_ + nameTail_.length;
      if (next == nullptr) {
        columns_ = n;
        sameNames_ = true;
        return Told::kColumns;
      }
      rowEnds_.push_back(static_cast<uint32_t>(attributeCount_));
      rowShapes_.push_back(shape_);
      p_ = next;
    }
  }
#endif

  // After a row's last value: a row end in another form than the row before's, as files whose white space
  // changes from row to row have them, read from its bytes: white space, "/>" or ">" with white space
  // and the row's end tag, white space, and the next row's '<' and name, after which the place is
  // returned; null at anything else (a comment, text, the root's end), which ReadRows then reads.
  char* PastRowEnd(char* p) const {
    const size_t name = rowNameLength_;
    auto endTag = [&](char* q) -> char* {
      if (q[0] != '<' || q[1] != '/' || static_cast<size_t>(end_ - q) < name + 3 ||
          std::memcmp(q + 2, rowName_, name) != 0)
        return nullptr;
      q = PastSpace(q + 2 + name);
      return *q == '>' ? q + 1 : nullptr;
    };
    p = PastSpace(p);
    if (p[0] == '/' && p[1] == '>') {
      p += 2;
    } else if (p[0] == '>') {
      p = endTag(PastSpace(p + 1));
      if (p == nullptr) return nullptr;
    } else {
      return nullptr;
    }
    p = PastSpace(p);
    if (p[0] != '<' || static_cast<size_t>(end_ - p) < name + 2 || std::memcmp(p + 1, rowName_, name) != 0 ||
        Is(p[1 + name], kNameChar))
      return nullptr;
    return p + 1 + name;
  }

  // Room for `n` attributes past those kept.
  TMBRowAttribute* RoomFor(size_t n) {
    if (attributes_.size() - attributeCount_ < n)
      attributes_.resize(std::max<size_t>({256, attributes_.size() * 2, attributeCount_ + n}));
    return attributes_.data() + attributeCount_;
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
    // The row's last attribute, whose value may no longer end at its quote (of those WholeRows told).
    bool lastIrregular = keep && columns > 0 && lastIrregular_;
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
      } else if (const SeenName* known = keep && !sameNames && shape_ != 0 && end - p >= 16
                                             ? names_.HeadAt(p, shape_)
                                             : nullptr) {
        // A column the row before had at another place, as where rows name their columns in other
        // orders: the same, found among the row before's names. Only once a name of the row differed
        // from the row before's at its place: rows of the same names in other white space would
        // otherwise look each one up in vain.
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
        // back, should the file be left to the document reader after all.
        if (spaced) kept_.nameEnds.push_back(*equals);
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
  void SkipSpace() {
    p_ = PastSpace(p_);
  }
  void SkipName() {
    p_ = PastName(p_);
  }
  static char* PastSpace(char* p) {
    while (Is(*p, kSpace)) ++p;
    return p;
  }
  static char* PastName(char* p) {
    while (Is(*p, kNameChar)) ++p;
    return p;
  }
  static bool Escaped(char c) {
    return c == '&' || c == '\t' || c == '\n' || c == '\r';
  }

  // Keeps the bytes from `from` to `to` as they are, for Restore.
  void Keep(char* from, char* to) {
    const auto size = static_cast<size_t>(to - from);
    kept_.bytes.append(from, size);
    kept_.spans.emplace_back(from, size);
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

  // Puts back the '=' (or what followed the name) and closing quote of every attribute terminated so
  // far, and the bytes of those Decode read.
  void Restore() {
    const char* nameEnd = kept_.nameEnds.data();
    for (size_t i = 0; i < attributeCount_; ++i) {
      char* value = const_cast<char*>(attributes_[i].value);
      const char quote = value[-1];
      value[std::strlen(value)] = quote;
      // In the common form the name ends at the '=' before the opening quote.
      char* const name = const_cast<char*>(attributes_[i].name);
      char* const end = name + std::strlen(name);
      *end = end == value - 2 ? '=' : *nameEnd++;
    }
    const char* kept = kept_.bytes.data();
    for (const auto& [at, size] : kept_.spans) {
      std::memcpy(at, kept, size);
      kept += size;
    }
    attributeCount_ = 0;
    rowEnds_.clear();
    rowShapes_.clear();
  }

  char* p_;
  char* const begin_;
  char* const end_;
  StopMap stops_;
  StopList list_;
  StopList quotes_;  // the double quotes alone, for SpacedRows
  RowTail tail_;
  NameTail nameTail_;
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
  size_t wholeSkip_ = 0;   // rows left before WholeRows tries again
  size_t spacedSkip_ = 0;  // as those two, for SpacedRows
  size_t spacedMiss_ = 0;
  size_t wholeMiss_ = 0;  // the rows it skipped after its last miss
  // The last row WholeRows told was not one RepeatedRows tells (see repeatedRow_): the next is told
  // column by column alike.
  bool byColumns_ = false;
  bool repeatedRow_ = false;  // the row AnyRow told is one RepeatedRows would have told
  // The last row AnyRow told had the names of the row before in another order, and no more stops: the
  // next is told by RepeatedRows<true> alike, unless it failed lately (see WholeRows).
  bool reordered_ = false;
  size_t reorderSkip_ = 0;
  size_t reorderMiss_ = 0;
  // Kept with the thread's lists, so that a file of many such bytes does not grow them afresh.
  KeptText& kept_;
  uint32_t shape_ = 0;  // the row's, as rowShapes_ keeps it; 0 before the first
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
  std::vector<uint32_t> quotes;
  KeptText kept;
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
      lists_.kept.Clear();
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
                                lists.seen, lists.names, lists.stops, lists.quotes, lists.kept)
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
