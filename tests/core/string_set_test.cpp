/*
 * Checks string sets kept as one '|'-separated settings value, and the play-once and new-item
 * flags built on them. The tests change a set through its static calls and read the raw stored
 * text back, so they fix the stored format as well as the membership. Restart() saves and reopens
 * the file to show what lasts.
 */
#include <gtest/gtest.h>

#include "core/global_util.h"
#include "engine/log.h"
#include "test_support.h"

namespace tmb {
namespace {

using Set = TMBGlobalUtil::SharedStringSet;

class StringSets : public ::testing::Test {
 protected:
  std::string Raw(const char* k) { return settings_.settings().GetString(k, "<none>"); }
  testing::ScopedGameSettings settings_;
};

TEST_F(StringSets, StoredFormAndMembership) {
  EXPECT_FALSE(Set::Contains("S", "a"));
  // An unset key has no members, not even the empty one. After Clear() the stored "" reads as a
  // single empty member.
  EXPECT_FALSE(Set::Contains("S", ""));
  EXPECT_TRUE(Set::Add("S", "a"));
  EXPECT_EQ(Raw("S"), "|a");
  EXPECT_FALSE(Set::Add("S", "a"));
  EXPECT_EQ(Raw("S"), "|a");
  EXPECT_TRUE(Set::Add("S", "b"));
  EXPECT_EQ(Raw("S"), "|a|b");
  EXPECT_TRUE(Set::Contains("S", ""));  // the leading empty member
  EXPECT_TRUE(Set::Remove("S", "a"));
  EXPECT_EQ(Raw("S"), "|b");
  EXPECT_FALSE(Set::Remove("S", "a"));
  EXPECT_FALSE(Set::Contains("S", "a"));
  Set::Clear("S");
  EXPECT_EQ(Raw("S"), "");
  EXPECT_FALSE(Set::Contains("S", "b"));
  EXPECT_TRUE(Set::Contains("S", ""));
}

TEST_F(StringSets, FilterKeepsListedMembersInListOrder) {
  Set::Add("S", "a");
  Set::Add("S", "b");
  // Filter writes the kept members without a leading separator, so "|a|b" becomes "b". Order and
  // duplicates come from the list given.
  Set::Filter("S", {"b", "x"});
  EXPECT_EQ(Raw("S"), "b");
  Set::Add("S", "c");
  Set::Filter("S", {"c", "b", "c"});
  EXPECT_EQ(Raw("S"), "c|b|c");
  Set::Filter("Never", {"a"});
  EXPECT_EQ(Raw("Never"), "");
}

TEST_F(StringSets, MembersHoldingTheSeparatorAreRefused) {
  engine::ScopedLogCapture log;
  // Stored, "a|b" would read back as two members, so it is refused before anything is written.
  EXPECT_FALSE(Set::Add("S", "a|b"));
  EXPECT_EQ(Raw("S"), "<none>");
  EXPECT_FALSE(Set::Contains("S", "a"));
  EXPECT_EQ(log.Count(engine::LogLevel::kWarning, "separator"), 1u);
}

TEST_F(StringSets, SurviveARestartAndFlagsBuildOnThem) {
  EXPECT_TRUE(TMBGlobalUtil::PlayOnlyOnce("intro"));
  EXPECT_FALSE(TMBGlobalUtil::PlayOnlyOnce("intro"));
  TMBGlobalUtil::SetNewFlag("cat7", true);
  TMBGlobalUtil::SetNewFlag("cat8", false);  // not there: nothing changes
  Set::Add("CandidateNewTag", "c1");
  Set::Add("REVIEW", "x");
  Set::Add("TMBNoPopUpToday", "n1");
  settings_.Restart();
  EXPECT_FALSE(TMBGlobalUtil::PlayOnlyOnce("intro"));
  EXPECT_TRUE(TMBGlobalUtil::IsNewFlagOn("cat7"));
  EXPECT_FALSE(TMBGlobalUtil::IsNewFlagOn("cat8"));
  EXPECT_EQ(Raw("NewFlagSet"), "|cat7");
  EXPECT_TRUE(Set::Contains("CandidateNewTag", "c1"));

  // Removes the candidate and review sets but keeps the no-pop-up, new-flag and play-once ones.
  TMBGlobalUtil::DeletePlayerPreferences();
  settings_.Restart();
  EXPECT_FALSE(settings_.settings().HasKey("CandidateNewTag"));
  EXPECT_FALSE(settings_.settings().HasKey("REVIEW"));
  EXPECT_TRUE(Set::Contains("TMBNoPopUpToday", "n1"));
  EXPECT_TRUE(TMBGlobalUtil::IsNewFlagOn("cat7"));
  Set::Clear(TMBGlobalUtil::PLAY_ONCE);
  EXPECT_TRUE(TMBGlobalUtil::PlayOnlyOnce("intro"));
}

}  // namespace
}  // namespace tmb
