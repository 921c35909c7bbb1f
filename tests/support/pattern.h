#pragma once
// Regular expressions for tests, compiled in one place: the standard regex templates cost a couple of
// seconds in every batch of tests that instantiates them. ECMAScript syntax, as std::regex's default.

#include <memory>
#include <string>
#include <vector>

namespace tmb::patterns {

class Pattern {
 public:
  explicit Pattern(const std::string& ecmascript);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // Whether the whole of `text` matches; `groups` gets the match and its groups ("" for one not taken).
  bool Matches(const std::string& text, std::vector<std::string>* groups = nullptr) const;
  // Whether some part of `text` matches; `groups` as above, of the first match.
  bool Finds(const std::string& text, std::vector<std::string>* groups = nullptr) const;
  // `text` with every match replaced by `format` ("$&" the match, "$1" its first group).
  std::string Replace(const std::string& text, const std::string& format) const;
  // The groups of every match, in order.
  std::vector<std::vector<std::string>> FindAll(const std::string& text) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace tmb::patterns
