/*
 * Checks the file helpers on real files in a temporary folder: hashing, appending, loading,
 * deleting and replacing, then the rules for bare file names and two text encodings. Failures come
 * back as values, such as false, a zero hash or a cleared output, so the tests compare results and
 * expect no exceptions.
 */
#include "core/external_data.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_support.h"

namespace tmb {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next line reads it.
void WriteRaw(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(ExternalData, HashesAndAppends) {
  testing::TempDir dir;
  const fs::path f = dir.path() / "Item.xml";
  EXPECT_EQ(TMBExternalData::GetHash(f), 0u);
  WriteRaw(f, "");
  // A missing file and an empty one both hash to 0, so the hash alone cannot tell them apart.
  EXPECT_EQ(TMBExternalData::GetHash(f), 0u);
  WriteRaw(f, "123456789");
  EXPECT_EQ(TMBExternalData::GetHash(f), 0xCBF43926u);  // the CRC-32 check value

  const fs::path g = dir.path() / "new.xml";
  EXPECT_TRUE(TMBExternalData::SaveFile(g, {1, 2, 3}));
  // Saving to an existing file adds to its end, so the two saves give 1 to 6.
  EXPECT_TRUE(TMBExternalData::SaveFile(g, {4, 5, 6}));
  std::optional<TMBBytes> bytes;
  EXPECT_TRUE(TMBExternalData::LoadFile(g, bytes));
  EXPECT_EQ(bytes, (TMBBytes{1, 2, 3, 4, 5, 6}));
  // No temporary file is left beside it.
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST(ExternalData, FailuresAreResults) {
  testing::TempDir dir;
  const fs::path missing = dir.path() / "missing.xml";
  EXPECT_TRUE(TMBExternalData::DeleteFile(missing));
  // The outputs start with old content to show that a failed load clears them.
  std::string text = "junk";
  EXPECT_FALSE(TMBExternalData::LoadFile(missing, text));
  EXPECT_EQ(text, "");
  std::optional<TMBBytes> bytes = TMBBytes{9};
  EXPECT_FALSE(TMBExternalData::LoadFile(missing, bytes));
  EXPECT_FALSE(bytes.has_value());
  EXPECT_FALSE(TMBExternalData::LoadFile(dir.path(), text));  // a folder is no file
  EXPECT_FALSE(TMBExternalData::DeleteFile(dir.path()));
  EXPECT_FALSE(TMBExternalData::SaveFile(dir.path() / "no_such_dir" / "f", {1}));
  EXPECT_FALSE(TMBExternalData::ExistFile(missing));

  const fs::path f = dir.path() / "bom.xml";
  // The text overload of LoadFile drops the three-byte UTF-8 mark at the start.
  WriteRaw(f, "\xEF\xBB\xBF<a/>");
  EXPECT_TRUE(TMBExternalData::LoadFile(f, text));
  EXPECT_EQ(text, "<a/>");
  EXPECT_TRUE(TMBExternalData::DeleteFile(f));
  EXPECT_FALSE(TMBExternalData::ExistFile(f));
}

// A finished download takes the table's place whole; a missing one leaves the table as it was.
TEST(ExternalData, AFinishedFileMovesOverItsTargetInOneStep) {
  testing::TempDir dir;
  const fs::path part = dir.path() / "Item.xml.part", target = dir.path() / "Item.xml";
  WriteRaw(target, "old");
  WriteRaw(part, "new");
  EXPECT_TRUE(TMBExternalData::MoveFileAtomic(part, target));
  std::string text;
  EXPECT_TRUE(TMBExternalData::LoadFile(target, text));
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(TMBExternalData::ExistFile(part));
  // The first move consumed the source, so this one fails and must leave the target's content
  // alone.
  EXPECT_FALSE(TMBExternalData::MoveFileAtomic(part, target));
  EXPECT_TRUE(TMBExternalData::LoadFile(target, text));
  EXPECT_EQ(text, "new");
}

TEST(ExternalData, ServerNamesMustBeBareFileNames) {
  const std::pair<const char*, bool> cases[] = {
      {"Item.xml", true},
      {"Cat Lines.xml", true},
      {"..", false},
      {".", false},
      {"", false},
      {"../settings.json", false},
      {"a/b.xml", false},
      {"a\\b.xml", false},
      {"/etc/passwd", false},
      {"C:x.xml", false},
      {"..xml", true},
      {"a\tb", false},
  };
  for (auto [name, ok] : cases) EXPECT_EQ(TMBExternalData::IsBareFileName(name), ok) << name;
  // The length is given explicitly because a view built from the pointer alone would end at the
  // null character and test just "a".
  EXPECT_FALSE(TMBExternalData::IsBareFileName(std::string_view("a\0b", 3)));
  EXPECT_EQ(TMBExternalData::PathInFolder("/data", "Item.xml"), fs::path("/data/Item.xml"));
  EXPECT_FALSE(TMBExternalData::PathInFolder("/data", "../x").has_value());
  EXPECT_FALSE(TMBMetaData("../x", 1).HasBareFileName());
  TMBMetaData m("Item.xml", 7);
  EXPECT_EQ(m.FileName(), "Item.xml");
  EXPECT_EQ(m.Hash(), 7u);
}

TEST(ExternalData, TextEncodings) {
  // 가 is U+AC00: GetBytes gives UTF-16 with the low byte first, 00 AC, while StrToByteArray gives
  // the UTF-8 bytes EA B0 80.
  EXPECT_EQ(TMBExternalData::GetBytes("A가"), (TMBBytes{0x41, 0x00, 0x00, 0xAC}));
  EXPECT_EQ(TMBExternalData::StrToByteArray("A가"), (TMBBytes{0x41, 0xEA, 0xB0, 0x80}));
}

}  // namespace
}  // namespace tmb
