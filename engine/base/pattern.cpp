/*
 * Wraps the standard regex engine behind an expression compiled once in the constructor and then
 * reused by the const matching calls. The match results hold iterators into the caller's text, so
 * GroupsOf copies them into strings before a method returns, and the results stay valid after the
 * text is gone.
 */
#include "engine/base/pattern.h"

#include <iterator>
#include <regex>

namespace base {

namespace {

using ViewMatch = std::match_results<std::string_view::const_iterator>;
using ViewIterator = std::regex_iterator<std::string_view::const_iterator>;

std::vector<std::string> GroupsOf(const ViewMatch& m) {
  std::vector<std::string> groups;
  groups.reserve(m.size());
  for (const auto& g : m) groups.push_back(g.str());
  return groups;
}

}  // namespace

struct Pattern::Compiled {
  std::regex regex;
};

Pattern::Pattern(const std::string& ecmascript, bool multiline)
    : compiled_(new Compiled{std::regex(ecmascript, multiline ? std::regex::ECMAScript | std::regex::multiline
                                                              : std::regex::ECMAScript)}) {}

// Defaulted here because Compiled is complete only in this source, and the unique_ptr needs the
// full type to delete it.
Pattern::~Pattern() = default;

bool Pattern::Matches(std::string_view text, std::vector<std::string>* groups) const {
  ViewMatch m;
  if (!std::regex_match(text.begin(), text.end(), m, compiled_->regex)) return false;
  if (groups) *groups = GroupsOf(m);
  return true;
}

bool Pattern::Finds(std::string_view text, std::vector<std::string>* groups) const {
  ViewMatch m;
  if (!std::regex_search(text.begin(), text.end(), m, compiled_->regex)) return false;
  if (groups) *groups = GroupsOf(m);
  return true;
}

std::string Pattern::Replace(std::string_view text, const std::string& format) const {
  std::string out;
  std::regex_replace(std::back_inserter(out), text.begin(), text.end(), compiled_->regex, format);
  return out;
}

std::vector<Pattern::Match> Pattern::FindAll(std::string_view text) const {
  std::vector<Match> all;
  // The iterator steps on after an empty match, so the loop ends: "a*" over "baa" gives an empty
  // match at 0, "aa" at 1 and an empty match at 3.
  for (ViewIterator it(text.begin(), text.end(), compiled_->regex), end; it != end; ++it) {
    Match match;
    match.position = static_cast<size_t>(it->position());
    match.length = static_cast<size_t>(it->length());
    match.groups = GroupsOf(*it);
    for (const auto& g : *it) match.taken.push_back(g.matched);
    all.push_back(std::move(match));
  }
  return all;
}

}  // namespace base
