/*
 * Checks the two readers of start-up data: the asset bundle catalogue, a JSON object from bundle
 * name to revision, crc, size and dependencies, and the repository of settings addressed by folder
 * paths. A catalogue is taken whole or refused whole, and a bundle's name and revision then make
 * its download address and cache version. The repository is more lenient on reading, where a
 * missing key or a value of another type gives null, zero or false. Writes that have no place to
 * go throw or return false.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/startup/asset_bundle_manager.h"
#include "ui/startup/key_value_repository.h"

namespace tmb {
namespace {

// The name serves to label a failure; valid says whether the whole text has to be accepted.
struct CatalogueCase {
  const char* name;
  const char* text;
  bool valid;
};

// One bad entry refuses the catalogue. The crc must be a whole number that fits 32 unsigned bits:
// 4294967295 passes and 4294967296 does not. Dependencies are looked up over the whole document,
// so A may depend on B although B comes later. Repeated keys have to be noticed while the text is
// read, since an ordinary parsed object keeps one value per key and the repetition would be gone.
TEST(AssetBundleCatalogue, ValidatorCases) {
  const std::vector<CatalogueCase> cases = {
      {"empty text", "", false},
      {"white space", "  \n\t", false},
      {"not json", "{rev#", false},
      {"array root", "[]", false},
      {"no bundle", "{}", false},
      {"one bundle", R"({"A":{"rev#":1,"crc":5,"size":10,"deps":[]}})", true},
      {"crc at the top of the range", R"({"A":{"rev#":1,"crc":4294967295,"size":10,"deps":[]}})", true},
      {"crc one past the range", R"({"A":{"rev#":1,"crc":4294967296,"size":10,"deps":[]}})", false},
      {"negative crc", R"({"A":{"rev#":1,"crc":-1,"size":10,"deps":[]}})", false},
      {"fractional crc", R"({"A":{"rev#":1,"crc":1.5,"size":10,"deps":[]}})", false},
      {"string revision", R"({"A":{"rev#":"1","crc":1,"size":10,"deps":[]}})", false},
      {"negative size", R"({"A":{"rev#":1,"crc":1,"size":-3,"deps":[]}})", false},
      {"number in deps", R"({"A":{"rev#":1,"crc":1,"size":10,"deps":[3]}})", false},
      {"deps not a list", R"({"A":{"rev#":1,"crc":1,"size":10,"deps":"B"}})", false},
      {"missing size", R"({"A":{"rev#":1,"crc":1,"deps":[]}})", false},
      {"extra property kept", R"({"A":{"rev#":1,"crc":1,"size":10,"deps":[],"hash":"x"}})", true},
      {"depends on itself", R"({"A":{"rev#":1,"crc":1,"size":10,"deps":["A"]}})", false},
      {"depends on a missing bundle", R"({"A":{"rev#":1,"crc":1,"size":10,"deps":["Z"]}})", false},
      {"valid dependency",
       R"({"A":{"rev#":1,"crc":1,"size":10,"deps":["B"]},"B":{"rev#":2,"crc":2,"size":20,"deps":[]}})", true},
      {"duplicate bundle name",
       R"({"A":{"rev#":1,"crc":1,"size":10,"deps":[]},"A":{"rev#":2,"crc":1,"size":10,"deps":[]}})", false},
      {"duplicate key in an entry", R"({"A":{"rev#":1,"rev#":2,"crc":1,"size":10,"deps":[]}})", false},
      {"blank bundle name", R"({" ":{"rev#":1,"crc":1,"size":10,"deps":[]}})", false},
      {"entry not an object", R"({"A":[1,2]})", false},
      // A name becomes a file name below the content address and in the cache.
      {"name with a separator", R"({"Etc/A":{"rev#":1,"crc":1,"size":10,"deps":[]}})", false},
      {"name with a backslash", R"({"Etc\\A":{"rev#":1,"crc":1,"size":10,"deps":[]}})", false},
      {"name leaving its folder", R"({"..":{"rev#":1,"crc":1,"size":10,"deps":[]}})", false},
      {"name with a NUL", R"({"A\u0000B":{"rev#":1,"crc":1,"size":10,"deps":[]}})", false},
      {"name with a dot", R"({"A.B":{"rev#":1,"crc":1,"size":10,"deps":[]}})", true},
  };
  // The texts are C strings, but the NUL case survives the passing: in the raw literal it is a
  // written-out escape, which becomes a real NUL when the JSON is parsed.
  for (const auto& c : cases) {
    EXPECT_EQ(AssetBundleManager::ReadCatalogue(c.text).has_value(), c.valid) << c.name;
  }
}

// Zeta before Alpha shows that the names are not sorted, which an ordinary JSON object of this
// library would do. The repeated dependency is also kept as written, so code that walks deps has
// to cope with the same name twice.
TEST(AssetBundleCatalogue, KeepsDocumentOrderAndExtraProperties) {
  auto cat = AssetBundleManager::ReadCatalogue(
      R"({"Zeta":{"rev#":3,"crc":9,"size":1,"deps":[],"note":{"a":1}},"Alpha":{"rev#":4,"crc":8,"size":2,"deps":["Zeta","Zeta"]}})");
  ASSERT_TRUE(cat);
  EXPECT_EQ(cat->names, (std::vector<std::string>{"Zeta", "Alpha"}));
  EXPECT_EQ(cat->Find("Alpha")->deps, (std::vector<std::string>{"Zeta", "Zeta"}));
  // Properties beyond the four known ones are kept together as JSON text, so they have to be
  // parsed again to be read.
  EXPECT_EQ(nlohmann::json::parse(cat->Find("Zeta")->extra)["note"]["a"], 1);
  EXPECT_EQ(cat->Find("Alpha")->rev, 4);
}

// A bundle's address is the base, the revision as a folder, the escaped name and the extension.
// The catalogue lies directly below the base with no revision folder. A new revision thus changes
// both the address and the cache version.
TEST(AssetBundleAddresses, RevisionFolderEscapedNameAndCacheVersion) {
  AssetBundleManager m;
  m.UpdateBaseURL = "https://cdn.example/Android/1.0/";
  m.BundleFileExt = ".unity3d";
  m.CatalogueFile = "cata logue.json";
  EXPECT_EQ(m.DownloadAddress("UI Atlas", 7), "https://cdn.example/Android/1.0/7/UI%20Atlas.unity3d");
  EXPECT_EQ(m.CatalogueAddress(), "https://cdn.example/Android/1.0/cata%20logue.json");
  // The revision fills the last of the four words, and the other three stay zero.
  EXPECT_EQ(AssetBundleManager::CacheVersion(7), engine::Hash128::FromWords(0, 0, 0, 7));
  // Letters, the hyphen, the underscore and the dot stay as they are. A slash becomes %2F, so a
  // name cannot add a level to the address.
  EXPECT_EQ(AssetBundleManager::EscapeComponent("a-b_c.d/e+f"), "a-b_c.d%2Fe%2Bf");
}

// A folder's key ends in a slash and a leaf's key does not. Product/Version/Compact is therefore
// looked up as the key Product/, then Version/ inside it, then Compact.
TEST(KeyValueRepository, PathKeysAndTypedReaders) {
  KeyValueRepository r;
  r.SetRoot(ApplicationConfig::Parse(
      R"({"Product/":{"Version/":{"Compact":"1.0"},"Count":5,"Ratio":5.0,"Flag":true,"Word":"true","List":[1]}})"));
  ASSERT_NE(r.GetDictionary("Product/"), nullptr);
  EXPECT_EQ(r.Get("Product"), nullptr) << "a folder is named with its slash";
  EXPECT_EQ(*r.GetString("Product/Version/Compact"), "1.0");
  // A path may break off at its first folder; the lookup then ends in null and does not fail.
  EXPECT_EQ(r.Get("Missing/Deeper/Leaf"), nullptr);
  EXPECT_EQ(r.GetDictionary("Missing/"), nullptr);
  EXPECT_EQ(r.GetLong("Product/Count"), 5);
  EXPECT_EQ(r.GetDouble("Product/Count"), 0.0) << "an integer is not a double";
  EXPECT_EQ(r.GetDouble("Product/Ratio"), 5.0);
  // Text is not converted: the word true reads as 0 for a number and as false for a flag.
  EXPECT_EQ(r.GetLong("Product/Word"), 0);
  EXPECT_FALSE(r.GetBool("Product/Word"));
  EXPECT_TRUE(r.GetBool("Product/Flag"));
  EXPECT_NE(r.GetList("Product/List"), nullptr);
  // The string reader returns a pointer, so null tells a wrong type apart from an empty string.
  EXPECT_EQ(r.GetString("Product/Count"), nullptr);
}

// The result tells whether the value was stored. Without overwrite an existing value wins: 6 is
// refused and 5 stays, until 7 is written with overwrite set.
TEST(KeyValueRepository, SetCreatesFoldersAndHonoursOverwrite) {
  KeyValueRepository r;
  EXPECT_TRUE(r.Set("A/B/c", 5, false));
  EXPECT_FALSE(r.Set("A/B/c", 6, false));
  EXPECT_EQ(r.GetLong("A/B/c"), 5);
  EXPECT_TRUE(r.Set("A/B/c", 7, true));
  EXPECT_EQ(r.GetLong("A/B/c"), 7);
  // A folder value is stored under its leaf with a slash, with or without one in the key.
  EXPECT_TRUE(r.Set("A/D", KeyValueRepository::Value::object(), false));
  EXPECT_TRUE(r.Set("A/E/", KeyValueRepository::Value::object(), false));
  EXPECT_NE(r.GetDictionary("A/D/"), nullptr);
  EXPECT_NE(r.GetDictionary("A/E/"), nullptr);
  // An empty key names no leaf, so a plain value under it throws even with overwrite. A folder
  // under it means the root, which already exists and is not replaced without overwrite.
  EXPECT_THROW(r.Set("", 5, true), std::invalid_argument);
  EXPECT_FALSE(r.Set("", KeyValueRepository::Value::object(), false));
  EXPECT_EQ(r.GetLong("A/B/c"), 7);
  r.Clear();
  EXPECT_EQ(r.Get("A/"), nullptr);
  // A folder key that holds something else cannot be walked through.
  r.SetRoot(ApplicationConfig::Parse(R"({"X/": 5})"));
  // Reading through a value that is no folder gives null, while writing through it throws, so the
  // 5 is not silently replaced by a new folder.
  EXPECT_EQ(r.Get("X/y"), nullptr);
  EXPECT_THROW(r.Set("X/y", 1, false), std::runtime_error);
  r.Clear();
  EXPECT_EQ(r.Get("A/"), nullptr);
}

// Callers get an empty object for text that is no JSON and for JSON of another kind alike, so bad
// settings read as missing ones.
TEST(ApplicationConfig, NonObjectSettingsLoadEmpty) {
  for (const char* text : {"", "[]", "not json", "5"}) {
    EXPECT_TRUE(ApplicationConfig::Parse(text).empty()) << text;
  }
}

}  // namespace
}  // namespace tmb
