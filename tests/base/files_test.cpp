// Replacing a file whole or not at all: a new file and a replaced one hold exactly the bytes written
// with the rights asked, nothing is left beside them, and a write that cannot be done leaves the old
// file as it was and no temporary file behind.

#include "engine/base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace base {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("tmb-atomic-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static unsigned Mode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
  }
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  fs::path dir;
};

TEST_F(AtomicFile, ANewFileAndAReplacedOneHoldTheBytesWithTheRightsAskedAndNothingBeside) {
  const fs::path file = dir / "record.json", temp = dir / "record.json.tmp";
  struct Case {
    const char* what;
    std::string bytes;
    AtomicWriteOptions options;
  };
  const Case cases[] = {
      {"a new file", "{\"a\":1}", {}},
      {"the same replaced", std::string("\0\1\2binary", 9), {}},
      {"an empty one", "", {}},
      {"wider rights, the folder not flushed", std::string(100000, 'x'), {0644, false, false}},
      {"a temporary name of its own", "mine", {0600, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileAtomically(file, temp, c.bytes, c.options));
    EXPECT_EQ(Read(file), c.bytes);
    EXPECT_EQ(Mode(file), c.options.mode);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(Entries(), 1u);
  }
}

TEST_F(AtomicFile, AWriteThatCannotBeDoneLeavesTheOldFileAndNoTemporaryOne) {
  const fs::path file = dir / "settings.json";
  ASSERT_TRUE(WriteFileAtomically(file, dir / "settings.json.tmp", "old"));
  using Step = AtomicWriteResult::Step;
  {
    // The temporary file's folder is missing.
    const AtomicWriteResult r = WriteFileAtomically(file, dir / "missing" / "settings.json.tmp", "new");
    EXPECT_EQ(r.failed, Step::Create);
    EXPECT_EQ(r.error, ENOENT);
  }
  {
    // A name of the writer's own is taken already: nothing is written over it.
    const fs::path taken = dir / "taken.tmp";
    std::ofstream(taken) << "someone else's";
    const AtomicWriteResult r = WriteFileAtomically(file, taken, "new", {0600, true, true});
    EXPECT_EQ(r.failed, Step::Create);
    EXPECT_EQ(r.error, EEXIST);
    EXPECT_EQ(Read(taken), "someone else's");
    fs::remove(taken);
  }
  {
    // The target is a folder with something in it: the move is refused and the temporary file goes.
    const fs::path folder = dir / "folder";
    fs::create_directories(folder / "inside");
    const AtomicWriteResult r = WriteFileAtomically(folder, dir / "folder.tmp", "new");
    EXPECT_EQ(r.failed, Step::Replace);
    EXPECT_FALSE(fs::exists(dir / "folder.tmp"));
    fs::remove_all(folder);
  }
  EXPECT_EQ(Read(file), "old");
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace base
