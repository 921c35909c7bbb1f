#pragma once

// What every master table shares: reading its file from the data folder, the XML document,
// strict value readers, sale-window date-times and the clock, zone and random source the tables use.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "core/date_time.h"
#include "engine/base/errors.h"

namespace tmb {

// A value or row that a table cannot accept; ends the loading of the file that holds it.
class TMBTableError : public base::Error {
 public:
  using base::Error::Error;
};

// ---------------------------------------------------------------------------------------------
// Strict number readers: decimal, optional sign, surrounding white space allowed; anything else
// (including the empty text) throws TMBTableError.
namespace table_parse {
int32_t Int32(std::string_view text);
// The same for a terminated text; short plain numbers are read without measuring the text first.
int32_t Int32(const char* text);
int64_t Int64(std::string_view text);
double Double(std::string_view text);
float Float(std::string_view text);
std::string_view Trim(std::string_view text);
}  // namespace table_parse

// An attribute's name, compared without measuring it first: most comparisons end at the first byte.
class TMBColumnName {
 public:
  explicit TMBColumnName(const char* name) : name_(name) {}
  // Unrolled for the literal; a shorter name differs at its terminating NUL, before reading past it.
  template <size_t N>
  bool operator==(const char (&literal)[N]) const {
    for (size_t i = 0; i < N; ++i)
      if (name_[i] != literal[i]) return false;
    return true;
  }
  template <size_t N>
  bool operator!=(const char (&literal)[N]) const {
    return !(*this == literal);
  }
  std::string_view view() const { return name_; }
  size_t size() const { return view().size(); }
  std::string_view substr(size_t at, size_t count = std::string_view::npos) const {
    return view().substr(at, count);
  }
  char operator[](size_t at) const { return name_[at]; }
  operator std::string_view() const { return view(); }

 private:
  const char* name_;
};

// One name-to-number entry of an enumeration as the data files spell it.
struct TMBEnumName {
  std::string_view name;
  int32_t value;
};

// A member name (exact) or the member's number in decimal; throws when it is neither.
// `allowNumbers` off accepts names only.
int32_t TMBParseEnum(std::string_view text, std::initializer_list<TMBEnumName> members,
                     std::string_view enumName, bool allowNumbers = true);
bool TMBTryParseEnumName(std::string_view text, std::initializer_list<TMBEnumName> members, int32_t& value);

// Room for the rows of one table, taken from a few large blocks and given back all at once: one heap
// allocation and free per row was a large part of loading a big table.
class TMBRowArena {
 public:
  TMBRowArena() = default;
  TMBRowArena(TMBRowArena&& other) noexcept
      : blocks_(std::move(other.blocks_)),
        at_(std::exchange(other.at_, nullptr)),
        end_(std::exchange(other.end_, nullptr)),
        nextSize_(std::exchange(other.nextSize_, kFirstBlock)),
        used_(std::exchange(other.used_, 0)) {}
  TMBRowArena& operator=(TMBRowArena&& other) noexcept {
    blocks_ = std::move(other.blocks_);
    at_ = std::exchange(other.at_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    nextSize_ = std::exchange(other.nextSize_, kFirstBlock);
    used_ = std::exchange(other.used_, 0);
    return *this;
  }
  TMBRowArena(const TMBRowArena&) = delete;
  TMBRowArena& operator=(const TMBRowArena&) = delete;

  void* Allocate(size_t size, size_t align) {
    auto at = reinterpret_cast<uintptr_t>(at_);
    uintptr_t aligned = (at + align - 1) & ~(uintptr_t{align} - 1);
    if (at_ == nullptr || aligned + size > reinterpret_cast<uintptr_t>(end_)) {
      Grow(size + align);
      at = reinterpret_cast<uintptr_t>(at_);
      aligned = (at + align - 1) & ~(uintptr_t{align} - 1);
    }
    at_ = reinterpret_cast<std::byte*>(aligned + size);
    used_ += size;
    return reinterpret_cast<void*>(aligned);
  }
  // The bytes handed out so far.
  size_t used() const { return used_; }

 private:
  static constexpr size_t kFirstBlock = 4096;
  static constexpr size_t kLargestBlock = size_t{1} << 20;
  void Grow(size_t atLeast) {
    size_t size = nextSize_;
    while (size < atLeast) size *= 2;
    if (nextSize_ < kLargestBlock) nextSize_ *= 2;
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    at_ = blocks_.back().get();
    end_ = at_ + size;
  }

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* at_ = nullptr;
  std::byte* end_ = nullptr;
  size_t nextSize_ = kFirstBlock;
  size_t used_ = 0;
};

// One attribute of a table row; both texts are terminated in place, in the file's text. Its NUL and at
// least the end of its element and of the root follow a value, so that eight bytes from its start are
// always readable (the number readers take up to eight digits at once).
struct TMBRowAttribute {
  const char* name;
  const char* value;
  size_t valueSize;  // the value's bytes before its terminating NUL
};

// An attribute of a row of attributes, read as an XML attribute is: name and value "" when absent.
class TMBTableAttribute {
 public:
  TMBTableAttribute() = default;
  TMBTableAttribute(const TMBRowAttribute* at, const TMBRowAttribute* end, TMBRowArena* textArena = nullptr)
      : at_(at), end_(end), textArena_(textArena) {}
  const char* name() const { return at_ ? at_->name : ""; }
  const char* value() const { return at_ ? at_->value : ""; }
  // The value with its length, which the scan already knows: copies of it need not measure it again.
  std::string_view valueView() const {
    return at_ ? std::string_view(at_->value, at_->valueSize) : std::string_view();
  }
  // Where a row text filled from this value keeps it when it does not fit in the row (see TMBTableRow).
  TMBRowArena* textArena() const { return textArena_; }
  bool empty() const { return at_ == nullptr; }
  explicit operator bool() const { return at_ != nullptr; }
  TMBTableAttribute next_attribute() const {
    return at_ + 1 < end_ ? TMBTableAttribute(at_ + 1, end_, textArena_) : TMBTableAttribute();
  }

 private:
  const TMBRowAttribute* at_ = nullptr;
  const TMBRowAttribute* end_ = nullptr;
  TMBRowArena* textArena_ = nullptr;
};

// A row whose columns are the attributes of its element, in file order.
class TMBTableRow {
 public:
  TMBTableRow(const TMBRowAttribute* begin, const TMBRowAttribute* end, uint64_t shape = 0,
              size_t walkRows = 0)
      : begin_(begin), end_(end), shape_(shape), walkRows_(walkRows) {}
  TMBTableAttribute first_attribute() const {
    return begin_ != end_ ? TMBTableAttribute(begin_, end_, textArena_) : TMBTableAttribute();
  }
  size_t size() const { return static_cast<size_t>(end_ - begin_); }
  // The attribute at `at`, before size().
  TMBTableAttribute attribute(size_t at) const { return TMBTableAttribute(begin_ + at, end_, textArena_); }
  // Rows with the same shape, other than 0, have the same column names in the same order (in one run
  // of the program), so that a row reader can work out once what each column position holds.
  uint64_t shape() const { return shape_; }
  // How many rows the walk that handed this one over holds, when it knows that beforehand; 0 otherwise.
  size_t walkRows() const { return walkRows_; }
  // The same row, whose longer texts the row it fills keeps in `arena`: only for a row that lives in
  // that arena (TMBNewRow), which it must not outlive.
  TMBTableRow KeepingTextsIn(TMBRowArena& arena) const {
    TMBTableRow row = *this;
    row.textArena_ = &arena;
    return row;
  }

 private:
  const TMBRowAttribute* begin_;
  const TMBRowAttribute* end_;
  uint64_t shape_;
  size_t walkRows_;
  TMBRowArena* textArena_ = nullptr;
};

// A text of a table row. Up to 23 bytes stay in the row itself; a longer one filled from a row handed
// over with an arena (TMBTableRow::KeepingTextsIn) goes to that arena, and goes with it, any other to
// a block of its own. The names and paths of a large table, each in a heap block of its own (and given
// back when the table ended), were a large part of loading it. A copy or a move owns its text, so that
// a row copied out of a table may outlive it.
class TMBRowText {
 public:
  static constexpr size_t kInline = 23;

  TMBRowText() { inline_[0] = '\0'; }
  TMBRowText(std::string_view text) : TMBRowText() { assign(text); }    // NOLINT: rows are filled from texts
  TMBRowText(const char* text) : TMBRowText(std::string_view(text)) {}  // NOLINT: `row ? row->name : ""`
  // Explicit, so that a choice between a row text and a std::string reads as the std::string.
  explicit TMBRowText(const std::string& text) : TMBRowText(std::string_view(text)) {}
  TMBRowText(const TMBRowText& other) : TMBRowText() { assign(other.view()); }
  TMBRowText(TMBRowText&& other) noexcept : TMBRowText() {
    if (other.kind_ == kOnHeap) {
      far_ = std::exchange(other.far_, nullptr);
      size_ = std::exchange(other.size_, 0);
      kind_ = kOnHeap;
      other.kind_ = kInlined;
      other.inline_[0] = '\0';
    } else {
      assign(other.view());
    }
  }
  TMBRowText& operator=(const TMBRowText& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  TMBRowText& operator=(TMBRowText&& other) noexcept {
    if (this == &other) return *this;
    if (other.kind_ == kOnHeap) {
      Release();
      far_ = std::exchange(other.far_, nullptr);
      size_ = std::exchange(other.size_, 0);
      kind_ = kOnHeap;
      other.kind_ = kInlined;
      other.inline_[0] = '\0';
    } else {
      assign(other.view());
    }
    return *this;
  }
  // Writes nothing: the rows of a large table end long after they were filled, out of the cache, and
  // stores into each would bring it back only to be given up.
  ~TMBRowText() {
    if (kind_ == kOnHeap) delete[] far_;
  }

  TMBRowText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  TMBRowText& operator=(const char* text) { return *this = std::string_view(text); }
  TMBRowText& operator=(const std::string& text) { return *this = std::string_view(text); }
  // The attribute's value, kept where its row keeps its texts.
  TMBRowText& operator=(const TMBTableAttribute& attribute) {
    assign(attribute.valueView(), attribute.textArena());
    return *this;
  }

  // `text` may lie in this text's own bytes.
  void assign(std::string_view text, TMBRowArena* arena = nullptr) {
    const size_t size = text.size();
    if (size <= kInline) {
      if (kind_ == kInlined) {
        std::memmove(inline_, text.data(), size);
      } else {
        char* old = kind_ == kOnHeap ? far_ : nullptr;
        std::memcpy(inline_, text.data(), size);  // `far_` is overwritten here, kept in `old`
        delete[] old;
      }
      inline_[size] = '\0';
      kind_ = kInlined;
    } else {
      char* room = arena ? static_cast<char*>(arena->Allocate(size + 1, 1)) : new char[size + 1];
      std::memcpy(room, text.data(), size);
      room[size] = '\0';
      Release();
      far_ = room;
      kind_ = arena ? kInArena : kOnHeap;
    }
    size_ = static_cast<uint32_t>(size);
  }
  const char* c_str() const { return kind_ == kInlined ? inline_ : far_; }
  const char* data() const { return c_str(); }
  size_t size() const { return size_; }
  size_t length() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data(), size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: read as a text
  operator std::string() const { return str(); }        // NOLINT: callers that keep a copy
  std::string str() const { return std::string(view()); }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size_; }
  char operator[](size_t at) const { return data()[at]; }
  char front() const { return data()[0]; }
  char back() const { return data()[size_ - 1]; }
  size_t find(std::string_view part, size_t from = 0) const { return view().find(part, from); }
  size_t find(char c, size_t from = 0) const { return view().find(c, from); }
  size_t rfind(char c, size_t from = std::string_view::npos) const { return view().rfind(c, from); }
  size_t find_last_of(char c) const { return view().find_last_of(c); }
  bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
  bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }
  int compare(std::string_view other) const { return view().compare(other); }
  std::string substr(size_t at, size_t count = std::string::npos) const {
    return std::string(view().substr(at, count));
  }

  friend bool operator==(const TMBRowText& a, const TMBRowText& b) { return a.view() == b.view(); }
  friend bool operator==(const TMBRowText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const TMBRowText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const TMBRowText& a, const char* b) { return a.view() == b; }
  friend auto operator<=>(const TMBRowText& a, const TMBRowText& b) { return a.view() <=> b.view(); }
  friend std::string operator+(std::string a, const TMBRowText& b) {
    a.append(b.view());
    return a;
  }
  friend std::string operator+(const char* a, const TMBRowText& b) { return std::string(a) + b; }
  friend std::string operator+(const TMBRowText& a, std::string_view b) {
    std::string joined(a.view());
    joined.append(b);
    return joined;
  }
  friend std::string operator+(const TMBRowText& a, const char* b) { return a + std::string_view(b); }
  friend std::string operator+(const TMBRowText& a, const std::string& b) { return a + std::string_view(b); }
  friend std::string operator+(const TMBRowText& a, char b) { return a + std::string_view(&b, 1); }
  friend std::ostream& operator<<(std::ostream& out, const TMBRowText& text) { return out << text.view(); }

 private:
  enum Kind : uint8_t { kInlined, kInArena, kOnHeap };
  void Release() {
    if (kind_ == kOnHeap) delete[] far_;
    kind_ = kInlined;
    inline_[0] = '\0';
    size_ = 0;
  }

  union {
    char inline_[kInline + 1];
    char* far_;  // in an arena or on the heap, terminated
  };
  uint32_t size_ = 0;
  Kind kind_ = kInlined;
};

// Reader of one attribute that may be absent (an empty pugi::xml_attribute or TMBTableAttribute).
class TMBXmlValueGetter {
 public:
  static int32_t GetInt32(const pugi::xml_attribute& attribute);
  static int64_t GetLong(const pugi::xml_attribute& attribute);
  static double GetDouble(const pugi::xml_attribute& attribute);
  // True only for a value that parses as the integer 1.
  static bool GetBoolean(const pugi::xml_attribute& attribute);
  static std::string GetString(const pugi::xml_attribute& attribute);
  static int32_t GetInt32(const TMBTableAttribute& attribute);
  static bool GetBoolean(const TMBTableAttribute& attribute);
  static std::string GetString(const TMBTableAttribute& attribute);
};

// ---------------------------------------------------------------------------------------------
// Time zones. The tables compare sale windows in the device's local wall-clock time; the zone is
// injectable so that the comparison does not depend on the machine running it.
class TMBTimeZone {
 public:
  virtual ~TMBTimeZone() = default;
  // Offset of local wall-clock time from UTC at the given instant, in seconds.
  virtual int64_t OffsetSeconds(int64_t unixSeconds) const = 0;
};

class TMBFixedTimeZone : public TMBTimeZone {
 public:
  explicit TMBFixedTimeZone(int64_t offsetSeconds) : offset_(offsetSeconds) {}
  int64_t OffsetSeconds(int64_t) const override { return offset_; }

 private:
  int64_t offset_;
};

// The device's zone as the game's clock holds it (TMBClock).
class TMBDeviceTimeZone : public TMBTimeZone {
 public:
  int64_t OffsetSeconds(int64_t unixSeconds) const override;
};

// A local wall-clock date-time in 100 ns ticks since 0001-01-01 00:00:00. Tick 0 is the
// earliest representable value and doubles as "not set".
struct TMBTableDateTime {
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  // Ticks from 0001-01-01 to 1970-01-01.
  static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

  int64_t ticks = 0;

  bool IsSet() const { return ticks != 0; }
  static TMBTableDateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0,
                                    int second = 0, int64_t subSecondTicks = 0);
  // UTC instant (100 ns ticks since the Unix epoch) as wall-clock time of the zone.
  static TMBTableDateTime FromUnixTicks(int64_t unixTicks, const TMBTimeZone& zone);
  static TMBTableDateTime FromUnixSeconds(int64_t unixSeconds, const TMBTimeZone& zone) {
    return FromUnixTicks(unixSeconds * kTicksPerSecond, zone);
  }

  // The invariant forms the data files use: "yyyy-MM-dd HH:mm:ss", with "T" instead of the space,
  // "/" instead of "-", seconds optional, a fraction of up to seven digits, or the date alone.
  // A trailing "Z" or "+hh:mm"/"-hh:mm" marks a UTC instant that is turned into wall-clock time
  // of `zone`. Throws TMBTableError for any other text.
  static TMBTableDateTime Parse(std::string_view text, const TMBTimeZone& zone);

  // The same value with its sub-second part removed.
  TMBTableDateTime WholeSeconds() const { return {ticks - ticks % kTicksPerSecond}; }
  std::string ToString() const;

  friend bool operator==(TMBTableDateTime a, TMBTableDateTime b) { return a.ticks == b.ticks; }
  friend auto operator<=>(TMBTableDateTime a, TMBTableDateTime b) { return a.ticks <=> b.ticks; }
};

// The sale-window test shared by shop rows, sets, lucky boxes and bistro menus: both ends
// inclusive, an end that is not set is open.
bool TMBIsInSaleWindow(TMBTableDateTime start, TMBTableDateTime end, TMBTableDateTime now);

// ---------------------------------------------------------------------------------------------
// Where the tables find their files, what time it is and where random numbers come from.
// Set once at start-up (and by tests); read on the main thread.
class TMBTableEnv {
 public:
  // UTC server time in 100 ns ticks since the Unix epoch.
  using ServerTimeSource = std::function<int64_t()>;
  // Uniform float from 0 to 1 inclusive.
  using RandomSource = std::function<float()>;

  static void SetDataFolder(std::string folder);
  static std::string DataFolder();
  // The data folder joined with a file name.
  static std::string FilePath(std::string_view fileName);

  static void SetTimeZone(std::shared_ptr<const TMBTimeZone> zone);
  static const TMBTimeZone& TimeZone();

  // Tests and benchmarks pin the server's time here; the program keeps the default below.
  static void SetServerTimeSource(ServerTimeSource source);
  // The server's current time as wall-clock time of the table zone. By default the game clock's
  // device time plus its delta to the server.
  static TMBTableDateTime ServerDateTime();

  // Tests pin the draws here; the program keeps the engine's random source.
  static void SetRandomSource(RandomSource source);
  static float RandomUnit();

  // Localised text of an "@key": the game's text table unless a lookup is set.
  using TextLookup = std::function<std::string(std::string_view key)>;
  static void SetTextLookup(TextLookup lookup);
  static std::string LocalizedText(std::string_view key);

  // Back to the defaults: the persistent data folder, the device zone, the game clock, the engine's
  // random source.
  static void Reset();
};

// ---------------------------------------------------------------------------------------------
// File reading and the row walk.

// A table file's bytes, parsed in place, with a NUL after them. Its room is not zero-filled before the
// file is read into it, as a std::string's would be (a few percent of loading a large file).
class TMBTableText {
 public:
  TMBTableText() = default;
  TMBTableText(const TMBTableText&) = delete;
  TMBTableText& operator=(const TMBTableText&) = delete;
  ~TMBTableText();

  char* data() { return bytes_ ? bytes_.get() : none_; }
  const char* data() const { return bytes_ ? bytes_.get() : none_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data(), size_}; }
  // Room for `size` bytes, their contents undefined, and the NUL after them.
  void Allocate(size_t size);
  // The bytes the text can hold without taking a new room (its own, or the thread's spare one).
  size_t Offer() const;
  // `size` bytes and the NUL after them, the text's present bytes kept (as far as they reach).
  void Resize(size_t size);
  // Keeps the first `size` bytes (no more than there are).
  void Shrink(size_t size) {
    size_ = size < size_ ? size : size_;
    data()[size_] = '\0';
  }
  // Drops the first `count` bytes (no more than there are).
  void DropFront(size_t count) {
    count = count < size_ ? count : size_;
    std::memmove(data(), data() + count, size_ - count);
    Shrink(size_ - count);
  }
  // Hands the room over, its first size() bytes the text and a NUL after them (none before any room
  // was taken); the text is then empty.
  std::unique_ptr<char[]> Release() {
    size_ = 0;
    capacity_ = 0;
    return std::move(bytes_);
  }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;  // of bytes_
  char none_[1] = {};    // the text before any room is taken
};

// Reads the whole file as UTF-8 text, a leading byte-order mark dropped. False (and an empty
// text) when the file is missing or cannot be read.
bool TMBReadTableFile(const std::string& path, std::string& text);
bool TMBReadTableFile(const std::string& path, TMBTableText& text);
bool TMBTableFileExists(const std::string& path);

// While it stands, the thread reads the files directly in `folder` through one handle on the folder:
// each full path walked again from the root was a good part of reading a small table. The files are
// those of the folder found when the scope began; any other path is read as it is. Scopes nest.
class TMBTableFolderScope {
 public:
  explicit TMBTableFolderScope(const std::string& folder);
  ~TMBTableFolderScope();
  TMBTableFolderScope(const TMBTableFolderScope&) = delete;
  TMBTableFolderScope& operator=(const TMBTableFolderScope&) = delete;

  // The descriptor of `path`'s file opened read-only, or -1 as open(2) gives it.
  static int Open(const std::string& path);

 private:
  std::string prefix_;  // the folder, ending in '/'
  int folder_ = -1;
  TMBTableFolderScope* outer_;
};

// The column that files each row of a table. The row walks below refuse a row without it: the row
// would be filed under the key's default. The refused row is logged with its reason and left out, and
// the walk goes on with the next row (a repeated key, by contrast, ends the file's loading). Every
// table names its key column when it loads, or TMBKeyColumn::None() for a table whose rows no column
// files (a word list, tips by their place), so that no keyed table can miss it.
class TMBKeyColumn {
 public:
  static TMBKeyColumn None() { return TMBKeyColumn(); }
  explicit TMBKeyColumn(const char* column) : column_(column) {}
  const char* column() const { return column_; }
  // The same column, whose refusals are logged as rows of `fileName`.
  TMBKeyColumn Of(std::string_view fileName) const {
    TMBKeyColumn named = *this;
    named.fileName_ = fileName;
    return named;
  }
  // Whether the row, the walk's `rowNumber`th, holds the key column; one that does not is logged
  // and counted as refused.
  bool Admits(const pugi::xml_node& row, size_t rowNumber);
  // Rows of one shape have the same columns: the row's attributes are looked through once a shape.
  bool Admits(const TMBTableRow& row, size_t rowNumber);
  // The rows refused so far.
  size_t refused() const { return refused_; }

 private:
  TMBKeyColumn() = default;
  bool Holds(const TMBTableRow& row);
  void Refuse(size_t rowNumber);
  const char* column_ = nullptr;
  std::string_view fileName_;
  uint64_t checkedShape_ = 0;
  size_t refused_ = 0;
};

// Logs a loading failure for developers; the player is told nothing.
void TMBReportTableFailure(std::string_view fileName, size_t row, std::string_view reason, size_t rowsKept);
// Logs a row left out of its table while the walk goes on.
void TMBReportRefusedRow(std::string_view fileName, size_t row, std::string_view reason);

// Parses the document in place. The document type declaration is refused (no DTD is read and no
// entity is expanded), and so is anything that is not one well-formed document: a second root
// element or text beside the root. Returns the root element, or throws TMBTableError.
pugi::xml_node TMBOpenTableDocument(pugi::xml_document& document, char* data, size_t size);

// Throws TMBTableError when an attribute of the row, or of an element inside it, is not UTF-8.
void TMBCheckRowText(const pugi::xml_node& row);
// True when the text, before parsing, is UTF-8 and holds no character reference: every attribute
// parsed from it is then UTF-8 as well, and its rows need no check of their own.
bool TMBTableTextIsUtf8(std::string_view text);

struct TMBTableLoadResult {
  bool read = false;      // the file was found and read
  bool complete = false;  // the walk reached the file's end: no failure stopped it
  size_t rows = 0;        // rows handed to the callback without failure
  size_t refused = 0;     // rows left out for want of their key
};

// Walks the direct children of the root named `rowName` in document order and calls
// `onRow(element)` for each. A row without its key is left out (logged); the first failure
// (malformed document, a bad value, a refused value, a repeated key) stops the walk; the rows taken
// before it stay with the caller, the failure is logged.
template <class Text, class OnRow>
TMBTableLoadResult TMBParseTableRows(std::string_view fileName, Text& text, const char* rowName,
                                     const TMBKeyColumn& key, OnRow&& onRow) {
  TMBTableLoadResult result;
  result.read = true;
  TMBKeyColumn keyed = key.Of(fileName);
  size_t row = 0;
  try {
    const bool checkRows = !TMBTableTextIsUtf8(std::string_view(text.data(), text.size()));
    pugi::xml_document document;
    pugi::xml_node root = TMBOpenTableDocument(document, text.data(), text.size());
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element || std::strcmp(child.name(), rowName) != 0) continue;
      ++row;
      if (checkRows) TMBCheckRowText(child);
      if (!keyed.Admits(child, row)) continue;
      onRow(child);
      ++result.rows;
    }
    result.complete = true;
  } catch (const std::exception& error) {
    TMBReportTableFailure(fileName, row, error.what(), result.rows);
  }
  result.refused = keyed.refused();
  return result;
}

// The same walk for tables whose rows are read from their attributes alone: `onRow(const TMBTableRow&)`.
// A file of plain rows (attributes only, no entity, no character reference) is read straight from its
// text; any other file goes through the XML document, with the same rows and the same refusals.
using TMBRowCallback = void (*)(void* context, const TMBTableRow& row);
// Throws on the first failure; `rowsStarted` counts the rows handed over, the failing one included.
// The `size` bytes at `text` are followed by a NUL. The walk itself: tables walk through the forms
// below, which name their key column.
void TMBWalkAttributeRows(char* text, size_t size, const char* rowName, void* context, TMBRowCallback onRow,
                          size_t& rowsStarted);
// Rows `key` does not admit are left out, and `key` counts them.
template <class OnRow>
void TMBWalkAttributeRows(char* text, size_t size, const char* rowName, TMBKeyColumn& key, OnRow& onRow,
                          size_t& rowsStarted) {
  auto keyed = [&](const TMBTableRow& row) {
    if (key.Admits(row, rowsStarted)) onRow(row);
  };
  TMBWalkAttributeRows(
      text, size, rowName, &keyed,
      [](void* context, const TMBTableRow& row) { (*static_cast<decltype(keyed)*>(context))(row); },
      rowsStarted);
}
template <class OnRow>
void TMBWalkAttributeRows(std::string& text, const char* rowName, TMBKeyColumn key, OnRow& onRow,
                          size_t& rowsStarted) {
  TMBWalkAttributeRows(text.data(), text.size(), rowName, key, onRow, rowsStarted);
}
template <class OnRow>
void TMBWalkAttributeRows(TMBTableText& text, const char* rowName, TMBKeyColumn key, OnRow& onRow,
                          size_t& rowsStarted) {
  TMBWalkAttributeRows(text.data(), text.size(), rowName, key, onRow, rowsStarted);
}
template <class Text, class OnRow>
TMBTableLoadResult TMBParseAttributeRows(std::string_view fileName, Text& text, const char* rowName,
                                         const TMBKeyColumn& key, OnRow&& onRow) {
  TMBTableLoadResult result;
  result.read = true;
  TMBKeyColumn keyed = key.Of(fileName);
  size_t started = 0;
  auto counted = [&](const TMBTableRow& row) {
    onRow(row);
    ++result.rows;
  };
  try {
    TMBWalkAttributeRows(text.data(), text.size(), rowName, keyed, counted, started);
    result.complete = true;
  } catch (const std::exception& error) {
    TMBReportTableFailure(fileName, started, error.what(), result.rows);
  }
  result.refused = keyed.refused();
  return result;
}
template <class OnRow>
TMBTableLoadResult TMBLoadAttributeRows(std::string_view fileName, const char* rowName,
                                        const TMBKeyColumn& key, OnRow&& onRow) {
  TMBTableText text;
  if (!TMBReadTableFile(TMBTableEnv::FilePath(fileName), text)) return {};
  return TMBParseAttributeRows(fileName, text, rowName, key, std::forward<OnRow>(onRow));
}

// Reads the table file `fileName` from the data folder and walks its rows as above.
// A missing file gives `read` false and touches nothing.
template <class OnRow>
TMBTableLoadResult TMBLoadTableRows(std::string_view fileName, const char* rowName, const TMBKeyColumn& key,
                                    OnRow&& onRow) {
  TMBTableText text;
  if (!TMBReadTableFile(TMBTableEnv::FilePath(fileName), text)) return {};
  return TMBParseTableRows(fileName, text, rowName, key, std::forward<OnRow>(onRow));
}

// ---------------------------------------------------------------------------------------------

// Ends a row: one from an arena is only destroyed (its room goes with the arena), any other is deleted.
struct TMBRowDelete {
  TMBRowDelete() = default;
  explicit TMBRowDelete(bool inArena) : inArena_(inArena) {}
  template <class Row>
  TMBRowDelete(std::default_delete<Row>) {}  // NOLINT: a heap row converts as it is
  template <class Row>
  void operator()(Row* row) const {
    if (inArena_)
      row->~Row();
    else
      delete row;
  }

 private:
  bool inArena_ = false;
};

// A table row owned as by std::unique_ptr, wherever its room is.
template <class Row>
using TMBRowPtr = std::unique_ptr<Row, TMBRowDelete>;

// A new row in the arena. The arena must outlive the row. Default-initialised: every member of a row class
// has an initializer of its own, and the zero-fill of the whole row that `Row()` gives first was most of
// making a large table's row.
template <class Row>
TMBRowPtr<Row> TMBNewRow(TMBRowArena& arena) {
  void* room = arena.Allocate(sizeof(Row), alignof(Row));
  return TMBRowPtr<Row>(new (room) Row, TMBRowDelete(true));
}

// The index of an ordered dictionary with a number key: open addressing in one flat array, which
// needs no allocation per key.
template <class Key, class Row>
class TMBNumberKeyIndex {
 public:
  // The row already there for the key, or nullptr after adding `row`.
  Row* Insert(const Key& key, Row* row) {
    if ((count_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.row == nullptr) {
        slot = {key, row};
        ++count_;
        return nullptr;
      }
      if (slot.key == key) return slot.row;
    }
  }
  Row* Find(const Key& key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.row == nullptr) return nullptr;
      if (slot.key == key) return slot.row;
    }
  }
  void Reserve(size_t n) {
    size_t size = 16;
    while (size < n * 2) size *= 2;
    if (size > slots_.size()) Rehash(size);
  }

 private:
  struct Slot {
    Key key{};
    Row* row = nullptr;
  };
  // Keys of a table mostly run in blocks of consecutive numbers: kept next to each other, a block's
  // rows are added and found in memory the cache already holds (a scattering hash missed it on every
  // key). The higher bits folded in spread blocks that lie a power of two apart.
  size_t Home(const Key& key) const {
    const auto bits = static_cast<uint64_t>(static_cast<int64_t>(key));
    return static_cast<size_t>(bits ^ (bits >> 16) ^ (bits >> 32)) & mask_;
  }
  void Rehash(size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    count_ = 0;
    for (const Slot& slot : old)
      if (slot.row != nullptr) Insert(slot.key, slot.row);
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
  size_t mask_ = 0;
};

// The same face over a hash map, for text keys.
template <class Key, class Row>
class TMBTextKeyIndex {
 public:
  Row* Insert(const Key& key, Row* row) {
    auto [it, inserted] = map_.try_emplace(key, row);
    return inserted ? nullptr : it->second;
  }
  Row* Find(const Key& key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
  }
  void Reserve(size_t n) { map_.reserve(n); }

 private:
  std::unordered_map<Key, Row*> map_;
};

// Rows in file order with a dictionary by key; adding a key twice is refused.
template <class Key, class Row>
class TMBOrderedDict {
 public:
  TMBOrderedDict() = default;
  TMBOrderedDict(TMBOrderedDict&&) noexcept = default;
  // The rows end before the arena that holds them is given back: member-wise, the arena would go first.
  TMBOrderedDict& operator=(TMBOrderedDict&& other) noexcept {
    rows_.clear();
    arena_ = std::move(other.arena_);
    rows_ = std::move(other.rows_);
    index_ = std::move(other.index_);
    return *this;
  }
  // Throws TMBTableError for a key already present; the first row stays.
  Row& Add(const Key& key, TMBRowPtr<Row> row) {
    if (index_.Insert(key, row.get()) != nullptr) throw TMBTableError("duplicate key " + KeyText(key));
    rows_.push_back(std::move(row));
    return *rows_.back();
  }
  const Row* Find(const Key& key) const { return index_.Find(key); }
  bool Contains(const Key& key) const { return index_.Find(key) != nullptr; }
  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const std::vector<TMBRowPtr<Row>>& rows() const { return rows_; }
  void Reserve(size_t n) {
    rows_.reserve(n);
    index_.Reserve(n);
  }
  // Where rows added to this dictionary may take their room.
  TMBRowArena& arena() { return arena_; }

 private:
  template <class K>
  static std::string KeyText(const K& key) {
    if constexpr (std::is_convertible_v<K, std::string_view>) {
      return "\"" + std::string(std::string_view(key)) + "\"";
    } else {
      return std::to_string(static_cast<long long>(key));
    }
  }

  // Declared first, so that the rows in it are destroyed before it.
  TMBRowArena arena_;
  std::vector<TMBRowPtr<Row>> rows_;
  std::conditional_t<std::is_integral_v<Key> || std::is_enum_v<Key>, TMBNumberKeyIndex<Key, Row>,
                     TMBTextKeyIndex<Key, Row>>
      index_;
};

// Room in `rows` for every row of the walk that handed over `row`, taken at its first row where the walk
// knows how many it holds: a small table's list and index grew a few times over its rows otherwise.
template <class Rows>
void TMBReserveForWalk(Rows& rows, const TMBTableRow& row) {
  if (!rows.empty() || row.walkRows() == 0) return;
  if constexpr (requires { rows.Reserve(size_t{}); })
    rows.Reserve(row.walkRows());
  else
    rows.reserve(row.walkRows());
}

// Common face of the table objects the metadata binder holds.
class TMBMetaTable {
 public:
  virtual ~TMBMetaTable() = default;
  virtual void Load() = 0;
};

}  // namespace tmb
