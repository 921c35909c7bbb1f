/*
 * Checks base::Pattern through its results: whole-text matching against searching, the groups and
 * positions of each match, line anchoring, replacement, and the error for a malformed expression.
 */
#include "engine/base/pattern.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(BasePattern, MatchesTheWholeTextAndFindsAPart) {
  const base::Pattern digest("[0-9a-f]{4}");
  EXPECT_TRUE(digest.Matches("beef"));
  EXPECT_FALSE(digest.Matches("beef0"));
  EXPECT_FALSE(digest.Matches("xbeef"));
  EXPECT_TRUE(digest.Finds("xbeef0"));

  const base::Pattern range("bytes=(\\d+)-(\\d*)");
  std::vector<std::string> groups;
  ASSERT_TRUE(range.Matches("bytes=10-", &groups));
  // Entry 0 is the whole match, so captures count from 1; `\d*` matched no digits and still holds
  // its place as an empty string.
  EXPECT_EQ(groups, (std::vector<std::string>{"bytes=10-", "10", ""}));
  groups.clear();
  // `\d+` needs a digit before the dash; the groups were cleared first, so this shows that a
  // failed match adds none.
  EXPECT_FALSE(range.Matches("bytes=-5", &groups));
  EXPECT_TRUE(groups.empty());
}

TEST(BasePattern, EveryMatchKnowsItsPlaceInTheViewAndWhichGroupsItTook) {
  // The view starts inside a longer text: positions count from the view's start.
  const std::string whole = "##[ff0000]red[-] plain";
  const std::string_view text = std::string_view(whole).substr(2);
  const base::Pattern markup(R"(\[([0-9a-fA-F]{6})\]|\[-\])");
  const std::vector<base::Pattern::Match> all = markup.FindAll(text);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].position, 0u);
  EXPECT_EQ(all[0].length, 8u);
  EXPECT_TRUE(all[0].taken[1]);
  EXPECT_EQ(all[0].groups[1], "ff0000");
  // "[ff0000]" fills 0 to 7 and "red" 8 to 10, so "[-]" starts at 11; counted from `whole` it
  // would be 13.
  EXPECT_EQ(all[1].position, 11u);
  EXPECT_EQ(all[1].length, 3u);
  // The second alternative has no group, and only `taken` tells this from a group that matched
  // empty text.
  EXPECT_FALSE(all[1].taken[1]);
  EXPECT_EQ(all[1].groups[1], "");
  EXPECT_TRUE(markup.FindAll("no markup").empty());
}

TEST(BasePattern, LineStartsOnlyWhenAskedAndReplaceKeepsTheRest) {
  const std::string lines = "info\nchar id=1\nchar id=2";
  // Without the flag `^` holds only at the start of the text, which is "info".
  EXPECT_EQ(base::Pattern(R"(^char id=(\d+))").FindAll(lines).size(), 0u);
  const std::vector<base::Pattern::Match> each = base::Pattern(R"(^char id=(\d+))", true).FindAll(lines);
  ASSERT_EQ(each.size(), 2u);
  EXPECT_EQ(each[1].groups[1], "2");

  EXPECT_EQ(base::Pattern(R"(\S+)").Replace(" a  bc ", "<nobr>$&</nobr>"),
            " <nobr>a</nobr>  <nobr>bc</nobr> ");
  EXPECT_EQ(base::Pattern("x").Replace("", "y"), "");
  EXPECT_THROW(base::Pattern("(unclosed"), std::runtime_error);
}

}  // namespace
