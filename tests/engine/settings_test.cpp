/*
 * Writes preferences through one Settings object and reads them back through a new one on the same
 * path, because only a fresh object shows what reached the disk. Damaged, foreign and out-of-range
 * content is put in the file as raw text before Settings opens it. The last tests install a
 * Settings as the process-wide game instance and take it out again, so that it does not carry over
 * into other tests.
 */
#include "engine/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/application.h"
#include "engine/log.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  // The folder name joins process id and test name, so tests run in parallel do not share files.
  // It is cleared first in case an earlier run with the same id left one behind. The preferences
  // file itself is not created here.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tmb_settings_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "prefs.json";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces the whole file. Binary mode keeps the bytes as given, and the temporary stream closes
  // at the end of the statement, so the text is written out before Settings opens the file.
  void WriteRaw(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  fs::path dir_;
  fs::path file_;
};

TEST_F(SettingsTest, ValuesSurviveARestartWithTheirTypes) {
  {
    Settings s(file_);
    s.SetInt("SERVER_PORT", 9001);
    s.SetInt("NEG", -2147483647 - 1);
    s.SetFloat("VOLUME", 0.1f);
    s.SetFloat("WHOLE", 3.0f);  // must come back as a float, not an int
    s.SetString("USERID", "고양이 123");
    s.SetString("EMPTY", "");
    ASSERT_TRUE(s.Save());
  }
  Settings s(file_);
  EXPECT_EQ(s.GetInt("SERVER_PORT"), 9001);
  EXPECT_EQ(s.GetInt("NEG"), -2147483647 - 1);
  // Compared exactly: 0.1f is only the float nearest to 0.1, so the saved text must carry enough
  // digits to find the same one again.
  EXPECT_EQ(s.GetFloat("VOLUME"), 0.1f);
  EXPECT_EQ(s.GetFloat("WHOLE", -1), 3.0f);
  // A stored float is not converted: this gives the default, not 3.
  EXPECT_EQ(s.GetInt("WHOLE", -1), -1);
  EXPECT_EQ(s.GetString("USERID"), "고양이 123");
  EXPECT_TRUE(s.HasKey("EMPTY"));
  EXPECT_EQ(s.GetString("EMPTY", "x"), "");
  // Wrong type or missing key gives the default.
  EXPECT_EQ(s.GetString("SERVER_PORT", "d"), "d");
  EXPECT_EQ(s.GetInt("MISSING", 7), 7);
  EXPECT_FALSE(s.dirty());
}

TEST_F(SettingsTest, DeleteAndDeleteAllPersist) {
  {
    Settings s(file_);
    s.SetInt("A", 1);
    s.SetInt("B", 2);
    ASSERT_TRUE(s.Save());
    s.DeleteKey("A");
    EXPECT_FALSE(s.HasKey("A"));
    ASSERT_TRUE(s.Save());
  }
  {
    Settings s(file_);
    EXPECT_FALSE(s.HasKey("A"));
    EXPECT_EQ(s.GetInt("B"), 2);
    s.DeleteAll();
    ASSERT_TRUE(s.Save());
  }
  EXPECT_TRUE(Settings(file_).Keys().empty());
}

TEST_F(SettingsTest, UnsavedChangesAreNotOnDisk) {
  {
    Settings s(file_);
    s.SetInt("A", 1);
    ASSERT_TRUE(s.Save());
    s.SetInt("A", 2);  // never saved: as if the process died here
  }
  // Reads 1, which also shows that the destructor does not save.
  EXPECT_EQ(Settings(file_).GetInt("A"), 1);
}

TEST_F(SettingsTest, CrashMidSaveKeepsThePreviousSave) {
  {
    Settings s(file_);
    s.SetString("USERID", "kept");
    ASSERT_TRUE(s.Save());
  }
  // A save that died before its rename leaves a half-written temp file behind.
  fs::path temp = file_;
  // Appends to the file name, giving prefs.json.tmp, the name a save uses until its rename.
  temp += ".tmp";
  WriteRaw(temp, "{\"format\":1,\"values\":{\"USERID\":\"ha");
  ScopedLogCapture log;
  Settings s(file_);
  EXPECT_EQ(s.GetString("USERID"), "kept");
  EXPECT_FALSE(fs::exists(temp));
  s.SetInt("N", 1);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(Settings(file_).GetString("USERID"), "kept");
}

TEST_F(SettingsTest, DamagedFileCountsAsEmptyAndIsLogged) {
  const std::string cases[] = {
      "",                                   // zero-length
      "{\"format\":1,\"values\":{\"A\":1",  // torn
      "\x01\x02garbage\xff",                // garbled
      "[1,2,3]",                            // wrong shape
      "{\"format\":1,\"values\":\"not an object\"}",
  };
  for (const auto& text : cases) {
    WriteRaw(file_, text);
    // A new capture for each text, so the count of one below belongs to this text alone.
    ScopedLogCapture log;
    Settings s(file_);
    EXPECT_TRUE(s.Keys().empty()) << text;
    EXPECT_EQ(log.Count(LogLevel::kError, "damaged"), 1u) << text;
    // The next save replaces the damaged file with a good one.
    s.SetInt("A", 5);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(Settings(file_).GetInt("A"), 5);
  }
}

TEST_F(SettingsTest, ForeignValuesAreDroppedNotFatal) {
  WriteRaw(file_, R"({"format":1,"values":{"BIG":99999999999,"ARR":[1],"OK":4,"F":1e2}})");
  ScopedLogCapture log;
  Settings s(file_);
  // BIG is beyond int and ARR is no type that settings hold; F is read as a float, 1e2 giving 100.
  EXPECT_FALSE(s.HasKey("BIG"));
  EXPECT_FALSE(s.HasKey("ARR"));
  EXPECT_EQ(s.GetInt("OK"), 4);
  EXPECT_EQ(s.GetFloat("F"), 100.0f);
}

// Values a foreign writer may leave that a plain cast would wrap or overflow: each is dropped, and
// the values around it are kept.
TEST_F(SettingsTest, OutOfRangeNumbersAreDropped) {
  // The values sit close to both sides of the limits. For int, 2147483647 is kept and 2147483648,
  // one more, is dropped. The largest finite float is about 3.4e38, so 3.0e38 is kept and 3.5e38
  // is dropped.
  const struct {
    const char* json;
    bool kept;
  } cases[] = {
      {"18446744073709551615", false},  // UINT64_MAX: a signed cast reads it as -1
      {"9223372036854775808", false},   // INT64_MAX + 1
      {"2147483648", false},
      {"-2147483649", false},
      {"2147483647", true},
      {"-2147483648", true},
      {"1e300", false},  // beyond float: a cast gives inf
      {"-1e300", false},
      {"3.5e38", false},
      {"3.0e38", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    WriteRaw(file_, std::string(R"({"format":1,"values":{"A":1,"V":)") + c.json + R"(,"Z":2}})");
    ScopedLogCapture log;
    Settings s(file_);
    EXPECT_EQ(s.HasKey("V"), c.kept);
    EXPECT_EQ(s.GetInt("A"), 1);
    EXPECT_EQ(s.GetInt("Z"), 2);
  }
  // The loop checks only whether V exists; these two check that the limits come back unchanged.
  WriteRaw(file_, R"({"format":1,"values":{"V":2147483647}})");
  EXPECT_EQ(Settings(file_).GetInt("V"), 2147483647);
  WriteRaw(file_, R"({"format":1,"values":{"V":-2147483648}})");
  EXPECT_EQ(Settings(file_).GetInt("V"), INT32_MIN);
}

TEST_F(SettingsTest, SaveIntoMissingFolderCreatesIt) {
  Settings s(dir_ / "a" / "b" / "prefs.json");
  s.SetInt("A", 1);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(Settings(dir_ / "a" / "b" / "prefs.json").GetInt("A"), 1);
}

TEST_F(SettingsTest, SaveFailureIsReportedAndKeepsChanges) {
  fs::create_directories(file_);  // a folder where the file should be: rename must fail
  ScopedLogCapture log;
  Settings s(file_);
  s.SetInt("A", 1);
  EXPECT_FALSE(s.Save());
  // The failed save leaves the flag set, so the change still counts as unsaved.
  EXPECT_TRUE(s.dirty());
  EXPECT_GE(log.Count(LogLevel::kError), 1u);
}

TEST_F(SettingsTest, GameSettingsAreSavedOnPauseAndQuit) {
  Application::Reset();
  Settings::InstallGame(std::make_unique<Settings>(file_));
  Settings::Game().SetInt("A", 1);
  Application::SetPaused(true);
  EXPECT_EQ(Settings(file_).GetInt("A"), 1);
  // A new value, so the save made on quitting can be told from the one made on pausing.
  Settings::Game().SetInt("A", 2);
  Application::Quit();
  EXPECT_EQ(Settings(file_).GetInt("A"), 2);
  Settings::InstallGame(nullptr);
  Application::Reset();
}

TEST_F(SettingsTest, GameInstanceIsReplaceable) {
  Settings::InstallGame(std::make_unique<Settings>(file_));
  Settings::Game().SetInt("AGUID", 12);
  ASSERT_TRUE(Settings::Game().Save());
  Settings::InstallGame(nullptr);
  EXPECT_FALSE(Settings::HasGame());
  Settings::InstallGame(std::make_unique<Settings>(file_));
  EXPECT_EQ(Settings::Game().GetInt("AGUID"), 12);
  Settings::InstallGame(nullptr);
}

}  // namespace
}  // namespace engine
