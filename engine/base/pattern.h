#pragma once
// Regular expressions compiled in one place: the standard regex templates cost seconds of compile time
// in every source that instantiates them, and none of their uses here is hot. ECMAScript syntax, as
// std::regex's default.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class Pattern {
 public:
  // One match: where it starts, how long it is, the match and its groups ("" for one not taken, with
  // `taken` telling an empty group from a missing one).
  struct Match {
    size_t position = 0;
    size_t length = 0;
    std::vector<std::string> groups;
    std::vector<bool> taken;
  };

  // `multiline`: ^ and $ also match at line ends. Throws std::regex_error for a malformed expression.
  explicit Pattern(const std::string& ecmascript, bool multiline = false);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // Whether the whole of `text` matches; `groups` gets the match and its groups ("" for one not taken).
  bool Matches(std::string_view text, std::vector<std::string>* groups = nullptr) const;
  // Whether some part of `text` matches; `groups` as above, of the first match.
  bool Finds(std::string_view text, std::vector<std::string>* groups = nullptr) const;
  // `text` with every match replaced by `format` ("$&" the match, "$1" its first group).
  std::string Replace(std::string_view text, const std::string& format) const;
  // Every match, in order.
  std::vector<Match> FindAll(std::string_view text) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace base
