/*
 * Wraps std::regex so that its templates are instantiated in this source alone. The expression is
 * compiled once, in the constructor, which throws std::regex_error on bad syntax; the methods then
 * only read it.
 */
#include "tests/support/pattern.h"

#include <regex>

namespace tmb::patterns {

namespace {

std::vector<std::string> GroupsOf(const std::smatch& m) {
  std::vector<std::string> groups;
  // Entry 0 is the whole match and entry i is group i, so the positions hold even when a group
  // took no part.
  for (const auto& g : m) groups.push_back(g.str());
  return groups;
}

}  // namespace

struct Pattern::Compiled {
  std::regex regex;
};

Pattern::Pattern(const std::string& ecmascript) : compiled_(new Compiled{std::regex(ecmascript)}) {}

Pattern::~Pattern() = default;

// For "a+", "aaa" matches but "aab" does not, while Finds accepts both. On failure `groups` keeps
// its old content.
bool Pattern::Matches(const std::string& text, std::vector<std::string>* groups) const {
  std::smatch m;
  if (!std::regex_match(text, m, compiled_->regex)) return false;
  if (groups) *groups = GroupsOf(m);
  return true;
}

bool Pattern::Finds(const std::string& text, std::vector<std::string>* groups) const {
  std::smatch m;
  if (!std::regex_search(text, m, compiled_->regex)) return false;
  if (groups) *groups = GroupsOf(m);
  return true;
}

std::string Pattern::Replace(const std::string& text, const std::string& format) const {
  return std::regex_replace(text, compiled_->regex, format);
}

std::vector<std::vector<std::string>> Pattern::FindAll(const std::string& text) const {
  std::vector<std::vector<std::string>> all;
  // Matches do not overlap: "aa" in "aaaa" gives two.
  for (std::sregex_iterator it(text.begin(), text.end(), compiled_->regex), end; it != end; ++it)
    all.push_back(GroupsOf(*it));
  return all;
}

}  // namespace tmb::patterns
