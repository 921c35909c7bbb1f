/*
 * Checks that a ScopedLogCapture collects the records that pass the level filter and that the
 * previous sink is back once its scope ends.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(LogTest, CaptureSeesRecordsAtOrAboveTheLevelAndRestores) {
  auto before = Log::Sink();
  {
    ScopedLogCapture log;
    Log::SetLevel(LogLevel::kWarning);
    Log::Info("dropped");
    Log::Warning("kept warning");
    Log::Error("kept error");
    auto records = log.sink().Records();
    // An ASSERT, because the indexed reads below need both records to exist.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, LogLevel::kWarning);
    EXPECT_EQ(records[1].text, "kept error");
    EXPECT_FALSE(log.Contains("dropped"));
    Log::SetLevel(LogLevel::kNone);
    Log::Error("silenced");
    EXPECT_FALSE(log.Contains("silenced"));
  }
  EXPECT_EQ(Log::Sink(), before);
}

}  // namespace
}  // namespace engine
