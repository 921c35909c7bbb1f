#include "core/seam_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tmb {
namespace {

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

struct Probe {
  std::function<void()> hook;
  static Probe& Get() {
    static Probe p;
    return p;
  }
};

TEST(SeamRegistry, ReportsWhatIsLeftEmptyAndStaleOpenMarks) {
  Probe::Get().hook = nullptr;
  TMBSeamRegistry::Add({"test.probe", [] { return static_cast<bool>(Probe::Get().hook); }, ""});
  TMBSeamRegistry::Add({"test.open", [] { return false; }, "built later"});
  TMBSeamRegistry::Add({"test.openButFilled", [] { return true; }, "built later"});
  TMBSeamRegistry::Add({"test.noProbe", nullptr, ""});

  EXPECT_TRUE(Has(TMBSeamRegistry::Unfilled(), "test.probe"));
  EXPECT_TRUE(Has(TMBSeamRegistry::Unfilled(), "test.noProbe")) << "a seam without a probe is never filled";
  EXPECT_FALSE(Has(TMBSeamRegistry::Unfilled(), "test.open")) << "left open on purpose";
  EXPECT_TRUE(Has(TMBSeamRegistry::FilledButMarkedOpen(), "test.openButFilled"));
  EXPECT_FALSE(Has(TMBSeamRegistry::FilledButMarkedOpen(), "test.open"));

  // Filled later: the check asks when it runs, not when the seam registered.
  Probe::Get().hook = [] {};
  EXPECT_FALSE(Has(TMBSeamRegistry::Unfilled(), "test.probe"));

  // A second registration under the same name replaces the first.
  TMBSeamRegistry::Add({"test.probe", [] { return false; }, ""});
  const auto all = TMBSeamRegistry::All();
  EXPECT_EQ(
      std::count_if(all.begin(), all.end(), [](const TMBSeamRecord& s) { return s.name == "test.probe"; }),
      1);
  EXPECT_TRUE(Has(TMBSeamRegistry::Unfilled(), "test.probe"));
}

TEST(SeamRegistry, TheCoreSeamsRegisterThemselves) {
  // The binder's seams are linked with this test (the binder is), so they are in the list.
  std::vector<std::string> names;
  for (const TMBSeamRecord& s : TMBSeamRegistry::All()) names.push_back(s.name);
  EXPECT_TRUE(Has(names, "TMBGlobalBinder.network"));
  EXPECT_TRUE(Has(names, "TMBSpecialItemBuffContainer.specialItemValue"));
  EXPECT_TRUE(Has(names, "TMBGlobalUtil.forbiddenWords"));
}

}  // namespace
}  // namespace tmb
