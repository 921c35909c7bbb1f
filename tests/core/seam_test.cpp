/*
 * Checks a seam, a callable slot that answers from its fallback while empty and from its fill once
 * it has one, and that registers itself by name for a start-up check. Most tests share the static
 * seams of one struct, so a fill left behind would change the next test, and they clear what they
 * filled. The later tests cover the ways a change is undone: a seam leaving the registry when it
 * ends, a replacement tied to its holder, and a snapshot of all seams under a name prefix.
 */
#include "core/seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tmb {
namespace seam_test {
namespace {

// Hands back a copy, so the result does not depend on the list that All returned. An unknown name
// gives nullopt.
std::optional<TMBSeamRecord> Record(const std::string& name) {
  for (const TMBSeamRecord& r : TMBSeamRegistry::All())
    if (r.name == name) return r;
  return std::nullopt;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// As a class holds its seams: defined once, in the header, and registered with the program.
struct Asker {
  // The second argument sets what an empty seam does: a fixed value, a function of the arguments,
  // or a mark that it is open for a stated reason.
  static inline TMBSeam<bool()> guided{"test.Asker.guided", true};
  static inline TMBSeam<std::string(const std::string&)> title{"test.Asker.title",
                                                               [](const std::string& t) { return t; }};
  static inline TMBSeam<int(int, int)> sum{"test.Asker.sum", TMBOpen{"the adder is not built yet"}};
};

TEST(Seam, AnswersItsFallbackUntilFilledAndTheFillAfter) {
  EXPECT_TRUE(Asker::guided()) << "the fallback value";
  EXPECT_EQ(Asker::title("@Cat"), "@Cat") << "a fallback computed from the question";
  EXPECT_EQ(Asker::sum(2, 3), 0) << "the default value of the answer";

  Asker::guided.Fill([] { return false; });
  Asker::title.Fill([](const std::string& t) { return "[" + t + "]"; });
  EXPECT_FALSE(Asker::guided());
  EXPECT_EQ(Asker::title("@Cat"), "[@Cat]");

  Asker::guided.Clear();
  // Filling with nullptr empties the seam just as Clear does, so the fallback answers again.
  Asker::title.Fill(nullptr);
  EXPECT_TRUE(Asker::guided());
  EXPECT_EQ(Asker::title("x"), "x");
}

TEST(Seam, ArgumentsThatOnlyMoveGoThrough) {
  TMBSeam<int(std::unique_ptr<int>)> take{"test.take", [](std::unique_ptr<int> p) { return p ? *p : -1; }};
  EXPECT_EQ(take(std::make_unique<int>(7)), 7) << "the fallback gets the argument";
  take.Fill([](std::unique_ptr<int> p) { return p ? *p * 2 : -2; });
  EXPECT_EQ(take(std::make_unique<int>(7)), 14);
  // -2 rather than -1 shows that the fill received the null pointer and the fallback was not
  // asked.
  EXPECT_EQ(take(nullptr), -2);

  int told = 0;
  TMBSeam<void(int)> tell{"test.tell"};
  tell(1);  // empty: nothing happens
  tell.Fill([&](int v) { told += v; });
  tell(2);
  EXPECT_EQ(told, 2);
}

TEST(Seam, RegistersItselfForTheStartUpCheck) {
  Asker::guided.Clear();
  const auto guided = Record("test.Asker.guided");
  ASSERT_TRUE(guided);
  EXPECT_FALSE(guided->open());
  // A fallback does not count as a fill: the seam answers, yet it is still listed as unfilled.
  EXPECT_TRUE(Has(TMBSeamRegistry::Unfilled(), "test.Asker.guided"));
  Asker::guided.Fill([] { return false; });
  EXPECT_FALSE(Has(TMBSeamRegistry::Unfilled(), "test.Asker.guided")) << "the check asks when it runs";
  Asker::guided.Clear();

  // Marked open: not missing, but a fill behind the mark is reported.
  const auto sum = Record("test.Asker.sum");
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->openReason, "the adder is not built yet");
  EXPECT_FALSE(Has(TMBSeamRegistry::Unfilled(), "test.Asker.sum"));
  EXPECT_FALSE(Has(TMBSeamRegistry::FilledButMarkedOpen(), "test.Asker.sum"));
  // A fill works in spite of the open mark; the mark only changes which list the seam appears in.
  Asker::sum.Fill([](int a, int b) { return a + b; });
  EXPECT_EQ(Asker::sum(2, 3), 5);
  EXPECT_TRUE(Has(TMBSeamRegistry::FilledButMarkedOpen(), "test.Asker.sum"));
  Asker::sum.Clear();
}

TEST(Seam, ASeamThatEndsLeavesTheRegistry) {
  {
    TMBSeam<bool()> local{"test.local"};
    EXPECT_TRUE(Record("test.local"));
  }
  EXPECT_FALSE(Record("test.local")) << "no probe is left pointing at a seam that is gone";
  EXPECT_FALSE(Has(TMBSeamRegistry::Unfilled(), "test.local"));
}

TEST(Seam, AReplacementLastsAsLongAsItsHolder) {
  // This fill says false and the fallback says true, so the last check can tell a restored fill
  // from an empty seam.
  Asker::guided.Fill([] { return false; });
  {
    auto held = Asker::guided.Replace([] { return true; });
    EXPECT_TRUE(Asker::guided());
    {
      auto inner = Asker::guided.Replace(nullptr);
      EXPECT_TRUE(Asker::guided()) << "emptied: the fallback answers";
      // The outer replacement and the fallback both answer true, so only Filled shows that the
      // inner one really emptied the seam.
      EXPECT_FALSE(Asker::guided.Filled());
    }
    EXPECT_TRUE(Asker::guided.Filled());
  }
  EXPECT_FALSE(Asker::guided()) << "the fill from before is back";
  Asker::guided.Clear();
}

TEST(Seam, ASnapshotPutsBackTheFillsOfItsClass) {
  Asker::guided.Fill([] { return false; });
  Asker::title.Clear();
  {
    // The prefix selects the seams by name. Inside the block one seam loses its fill and the other
    // gains one, so the snapshot has to restore in both directions.
    TMBSeamSnapshot kept("test.Asker.");
    Asker::guided.Clear();
    Asker::title.Fill([](const std::string&) { return std::string("changed"); });
    TMBSeamRegistry::Clear("test.Asker.");
    EXPECT_FALSE(Asker::title.Filled());
    // Filled again after the registry cleared it, so that the snapshot, not that Clear, is what
    // empties it.
    Asker::title.Fill([](const std::string&) { return std::string("changed"); });
  }
  EXPECT_FALSE(Asker::guided()) << "the fill from before the snapshot";
  EXPECT_FALSE(Asker::title.Filled()) << "empty before, empty again";
  Asker::guided.Clear();
}

}  // namespace
}  // namespace seam_test
}  // namespace tmb
