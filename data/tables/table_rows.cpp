// Rows of attributes read straight from a table file's text. Most table files are one root element
// holding plain rows (<Element a="1" b="x" />): those are scanned without building a document tree. The
// scan takes only a strict subset of XML whose reading it knows to be the XML reader's own; at anything
// else (an entity, a character reference, CDATA, a declaration, text, a child element, a line break or
// tab inside a value, an unusual name) it gives up and leaves the file to the document reader,
// untouched, so that both roads give the same rows and refuse the same files.

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/tables/table_common.h"

namespace tmb {

namespace table_row_scan {

enum : uint8_t {
  kNameStart = 1,  // ASCII letter, '_' or ':'
  kNameChar = 2,   // a name start, digit, '-' or '.'
  kSpace = 4,      // ' ', '\t', '\n', '\r'
  kValueStop = 8,  // ends the plain part of a value: the quotes, '<', '&', '\t', '\n', '\r', NUL
};

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> c{};
  for (int i = 'a'; i <= 'z'; ++i) c[static_cast<size_t>(i)] = kNameStart | kNameChar;
  for (int i = 'A'; i <= 'Z'; ++i) c[static_cast<size_t>(i)] = kNameStart | kNameChar;
  c['_'] = c[':'] = kNameStart | kNameChar;
  for (int i = '0'; i <= '9'; ++i) c[static_cast<size_t>(i)] = kNameChar;
  c['-'] = c['.'] = kNameChar;
  c[' '] = kSpace;
  for (char ch : {'\t', '\n', '\r'}) c[static_cast<uint8_t>(ch)] = kSpace | kValueStop;
  for (char ch : {'"', '\'', '<', '&', '\0'}) c[static_cast<uint8_t>(ch)] |= kValueStop;
  return c;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline bool Is(char ch, uint8_t cls) {
  return (kClasses[static_cast<uint8_t>(ch)] & cls) != 0;
}

// The scan over a NUL-terminated text: the NUL after the end is the only NUL (the text was checked),
// so reaching it stops every loop without a bound check of its own.
class Scanner {
 public:
  Scanner(std::string& text, const char* rowName, std::vector<TMBRowAttribute>& attributes,
          std::vector<uint32_t>& rowEnds)
      : p_(text.data()),
        end_(text.data() + text.size()),
        rowName_(rowName),
        rowNameLength_(std::strlen(rowName)),
        attributes_(attributes),
        rowEnds_(rowEnds) {}

  // False when the text is not of the plain form; the text is then as it was.
  bool Run() {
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
      if (std::strncmp(p_ + 1, rowName_, rowNameLength_) != 0 || Is(p_[1 + rowNameLength_], kNameChar) ||
          !Is(p_[1], kNameStart)) {
        return false;
      }
      p_ += 1 + rowNameLength_;
      bool open = false;
      if (!ReadAttributes(true, open)) return false;
      if (open) {
        SkipSpace();
        if (p_[0] != '<' || p_[1] != '/') return false;
        p_ += 2;
        if (!ReadEndTagRest(std::string_view(rowName_, rowNameLength_))) return false;
      }
      rowEnds_.push_back(static_cast<uint32_t>(attributes_.size()));
    }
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
    for (;;) {
      const bool spaced = Is(*p_, kSpace);
      SkipSpace();
      if (*p_ == '/') {
        if (p_[1] != '>') return false;
        p_ += 2;
        open = false;
        return true;
      }
      if (*p_ == '>') {
        ++p_;
        open = true;
        return true;
      }
      if (!spaced || !Is(*p_, kNameStart)) return false;
      char* name = p_;
      SkipName();
      if (p_[0] != '=' || (p_[1] != '"' && p_[1] != '\'')) return false;
      char* equals = p_;
      const char quote = p_[1];
      char* value = p_ + 2;
      char* q = value;
      for (;;) {
        while (!Is(*q, kValueStop)) ++q;
        if (*q == quote) break;
        if (*q != '"' && *q != '\'') return false;
        ++q;  // the other quote is plain text here
      }
      p_ = q + 1;
      if (keep) {
        *equals = '\0';
        *q = '\0';
        attributes_.push_back({name, value});
      }
    }
  }

  // White space and comments.
  bool SkipMisc() {
    for (;;) {
      SkipSpace();
      if (std::strncmp(p_, "<!--", 4) != 0) return true;
      p_ += 4;
      if (!SkipPast("-->")) return false;
    }
  }
  bool SkipPast(std::string_view mark) {
    const std::string_view rest(p_, static_cast<size_t>(end_ - p_));
    const size_t at = rest.find(mark);
    if (at == std::string_view::npos) return false;
    p_ += at + mark.size();
    return true;
  }
  void SkipSpace() {
    while (Is(*p_, kSpace)) ++p_;
  }
  void SkipName() {
    while (Is(*p_, kNameChar)) ++p_;
  }

  // Puts back the '=' and closing quote of every attribute terminated so far.
  void Restore() {
    for (const TMBRowAttribute& a : attributes_) {
      char* value = const_cast<char*>(a.value);
      const char quote = value[-1];
      value[std::strlen(value)] = quote;
      value[-2] = '=';
    }
    attributes_.clear();
    rowEnds_.clear();
  }

  char* p_;
  char* const end_;
  const char* rowName_;
  size_t rowNameLength_;
  std::vector<TMBRowAttribute>& attributes_;
  std::vector<uint32_t>& rowEnds_;
};

}  // namespace table_row_scan

void TMBWalkAttributeRows(std::string& text, const char* rowName, void* context, TMBRowCallback onRow,
                          size_t& rowsStarted) {
  rowsStarted = 0;
  const bool utf8 = TMBTableTextIsUtf8(text);
  if (utf8) {
    std::vector<TMBRowAttribute> attributes;
    std::vector<uint32_t> rowEnds;
    attributes.reserve(text.size() / 24);
    if (table_row_scan::Scanner(text, rowName, attributes, rowEnds).Run()) {
      size_t begin = 0;
      for (const uint32_t end : rowEnds) {
        ++rowsStarted;
        onRow(context, TMBTableRow(attributes.data() + begin, attributes.data() + end));
        begin = end;
      }
      return;
    }
  }
  pugi::xml_document document;
  pugi::xml_node root = TMBOpenTableDocument(document, text.data(), text.size());
  std::vector<TMBRowAttribute> attributes;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || std::strcmp(child.name(), rowName) != 0) continue;
    ++rowsStarted;
    if (!utf8) TMBCheckRowText(child);
    attributes.clear();
    for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
      attributes.push_back({a.name(), a.value()});
    onRow(context, TMBTableRow(attributes.data(), attributes.data() + attributes.size()));
  }
}

}  // namespace tmb
