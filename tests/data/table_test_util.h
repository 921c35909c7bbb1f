#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/tables/table_common.h"
#include "engine/log.h"
#include "tests/paths.h"

namespace tmb::testing {

inline std::filesystem::path SampleDataFolder() {
  return std::filesystem::path(TMB_SOURCE_DIR) / "tools/sample_data";
}
inline std::filesystem::path FixtureFolder() {
  return std::filesystem::path(TMB_SOURCE_DIR) / "tests/data/fixtures";
}

// A data folder of its own for one test, with the table environment pointed at it and a fixed
// zone (+09:00) and clock; everything is restored afterwards.
class TableFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("tmb_tables_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(folder_);
    TMBTableEnv::Reset();
    TMBTableEnv::SetDataFolder(folder_.string());
    TMBTableEnv::SetTimeZone(std::make_shared<TMBFixedTimeZone>(9 * 3600));
    SetServerNow(TMBTableDateTime::FromCivil(2027, 1, 15, 12, 0, 0));
  }
  void TearDown() override {
    TMBTableEnv::Reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Writes a table file into the data folder.
  void Write(std::string_view name, std::string_view content) {
    std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
    out << content;
  }
  // A document with the given rows inside a root element.
  void WriteRows(std::string_view name, std::string_view rows) {
    Write(name, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Table>\n") + std::string(rows) +
                    "</Table>\n");
  }
  void CopyFixture(std::string_view fixture, std::string_view as) {
    std::filesystem::copy_file(FixtureFolder() / fixture, folder_ / as,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void UseSampleData() { TMBTableEnv::SetDataFolder(SampleDataFolder().string()); }

  // The server's "now" given as wall-clock time of the +09:00 zone.
  void SetServerNow(TMBTableDateTime localNow) {
    const int64_t unixTicks =
        localNow.ticks - TMBTableDateTime::kUnixEpochTicks - 9 * 3600 * TMBTableDateTime::kTicksPerSecond;
    TMBTableEnv::SetServerTimeSource([unixTicks] { return unixTicks; });
  }

  const std::filesystem::path& folder() const { return folder_; }

  // Each case's rows in `file` give the same dump read straight from their text as read through the
  // document (a root attribute with an entity sends the file there), and a refusal is logged alike.
  template <class Table, class Dump>
  void ExpectRowsReadAsTheDocumentReadsThem(std::string_view file,
                                            const std::vector<std::pair<const char*, std::string>>& cases,
                                            Dump dump) {
    for (const auto& [what, rows] : cases) {
      SCOPED_TRACE(what);
      WriteRows(file, rows);
      Table placed;
      placed.Load();
      Write(file, "<Table v=\"&amp;\">\n" + rows + "</Table>\n");
      Table walked;
      walked.Load();
      EXPECT_EQ(dump(placed), dump(walked));
      EXPECT_FALSE(dump(placed).empty());
      const std::vector<engine::LogRecord> failures = log_.sink().Records();
      if (!failures.empty()) {
        ASSERT_EQ(failures.size(), 2u);
        EXPECT_EQ(failures[0].text, failures[1].text);
      }
      log_.sink().Clear();
    }
  }

  engine::ScopedLogCapture log_;

 private:
  std::filesystem::path folder_;
};

}  // namespace tmb::testing
