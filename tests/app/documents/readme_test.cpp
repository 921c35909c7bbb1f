// The documents hold to the repository: every path the README and the pages beside it name exists, the
// README's options table lists exactly the options the executable's --help prints, its example line is
// what the main job prints, and every feature folder has its page and its row in the feature table.

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/pattern.h"
#include "tests/app/support/tamblet_run.h"
#include "tests/paths.h"

namespace tmb::app::testing {
// Named, not anonymous: a unity batch holds the other tests of the program too.
namespace readme_test {

namespace fs = std::filesystem;

const fs::path kRoot = TMB_SOURCE_DIR;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The lines of the section under `heading` ("## The features"), up to the next heading of its level.
std::vector<std::string> Section(const std::string& text, const std::string& heading) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("## ", 0) == 0) {
      if (in) break;
      in = line == heading;
      continue;
    }
    if (in) out.push_back(line);
  }
  return out;
}

// A table's rows: its cells, trimmed, without the header and the rule under it.
std::vector<std::vector<std::string>> TableRows(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> rows;
  bool header = true;
  for (const std::string& line : lines) {
    if (line.rfind("|", 0) != 0) {
      if (!rows.empty() || !header) break;
      continue;
    }
    if (header) {
      header = line.find("---") == std::string::npos;
      continue;
    }
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
      // "\|" inside a cell is a bar of the cell's text.
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
        cell += '|';
        ++i;
      } else if (line[i] == '|') {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += line[i];
      }
    }
    for (std::string& c : cells) {
      c.erase(0, c.find_first_not_of(' '));
      c.erase(c.find_last_not_of(' ') + 1);
    }
    rows.push_back(cells);
  }
  return rows;
}

// What a text puts in backticks.
std::vector<std::string> Quoted(const std::string& text) {
  static const base::Pattern code("`([^`\\n]+)`");
  std::vector<std::string> out;
  for (const auto& m : code.FindAll(text)) out.push_back(m.groups[1]);
  return out;
}

// Whether some path under `base` matches `pattern`, each of its components a shell pattern.
bool Exists(const fs::path& base, const std::string& pattern) {
  const size_t slash = pattern.find('/');
  const std::string head = pattern.substr(0, slash);
  const std::string rest = slash == std::string::npos ? "" : pattern.substr(slash + 1);
  if (head.find_first_of("*?[") == std::string::npos) {
    const fs::path next = base / head;
    if (!fs::exists(next)) return false;
    return rest.empty() || (fs::is_directory(next) && Exists(next, rest));
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(base, ec)) {
    if (fnmatch(head.c_str(), e.path().filename().c_str(), 0) != 0) continue;
    if (rest.empty() || (e.is_directory() && Exists(e.path(), rest))) return true;
  }
  return false;
}

// A file of that name anywhere under `base`.
bool ExistsBelow(const fs::path& base, const std::string& pattern) {
  if (Exists(base, pattern)) return true;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(base, ec))
    if (e.is_directory() && Exists(e.path(), pattern)) return true;
  return false;
}

// The repository's top folders and files a document may name; a name under any other root (build/,
// a folder of the device) is not the repository's.
bool NamesRepositoryPath(const std::string& token) {
  static const std::vector<std::string> roots = {"enums/",    "engine/",        "platform/",        "core/",
                                                 "data/",     "net/",           "protocol/",        "world/",
                                                 "ui/",       "features/",      "account/",         "update/",
                                                 "app/",      "tools/",         "tests/",           "bench/",
                                                 "scripts/",  "docs/",          "cmake/",           ".ci/",
                                                 "README.md", "CMakeLists.txt", "CMakePresets.json"};
  if (token.find_first_of(" <>") != std::string::npos) return false;
  for (const std::string& r : roots)
    if (token == r || token.rfind(r, 0) == 0) return true;
  return false;
}

// The large areas outside features/ that have a page of their own.
const std::vector<std::string> kAreaPages = {"world",  "protocol/front", "ui",
                                             "engine", "core",           "tools/game_server"};

std::vector<fs::path> Documents() {
  std::vector<fs::path> docs = {kRoot / "README.md", kRoot / "docs" / "build.md",
                                kRoot / "bench" / "README.md"};
  for (const std::string& area : kAreaPages) docs.push_back(kRoot / area / "README.md");
  for (const auto& e : fs::directory_iterator(kRoot / "features"))
    if (e.is_directory()) docs.push_back(e.path() / "README.md");
  return docs;
}

TEST(Readme, EveryRepositoryPathTheDocumentsNameExists) {
  static const base::Pattern link(R"(\]\(([^)\s]+)\))");
  for (const fs::path& doc : Documents()) {
    const std::string text = Read(doc);
    ASSERT_FALSE(text.empty()) << doc;
    std::vector<std::string> names = Quoted(text);
    // A link is relative to the document's folder.
    for (const auto& m : link.FindAll(text)) {
      const std::string target = m.groups[1];
      if (target.find("://") != std::string::npos) continue;
      names.push_back(fs::relative(fs::weakly_canonical(doc.parent_path() / target), kRoot).string());
    }
    int named = 0;
    for (std::string name : names) {
      if (!NamesRepositoryPath(name)) continue;
      ++named;
      if (name.back() == '/') name.pop_back();
      EXPECT_TRUE(Exists(kRoot, name))
          << doc.lexically_relative(kRoot) << " names " << name << ", which is not in the repository";
    }
    // The README names dozens: none found would mean the names were not read.
    if (doc == kRoot / "README.md") {
      EXPECT_GT(named, 20) << doc;
    }
  }
}

TEST(Readme, TheFeatureTableNamesRulesAndTestsThatExist) {
  const auto rows = TableRows(Section(Read(kRoot / "README.md"), "## The features"));
  ASSERT_GT(rows.size(), 10u) << "the README's feature table";
  std::set<std::string> folders;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 5u) << "feature, folder, what a player does, server rules, end-to-end tests: "
                              << (row.empty() ? "" : row[0]);
    for (const std::string& f : Quoted(row[1])) folders.insert(f);
    // Short names are the game server's rules and the end-to-end cases.
    for (const std::string& rules : Quoted(row[3])) {
      if (NamesRepositoryPath(rules)) continue;
      EXPECT_TRUE(Exists(kRoot / "tools" / "game_server", rules)) << row[0] << ": rules " << rules;
    }
    const auto tests = Quoted(row[4]);
    EXPECT_FALSE(tests.empty()) << row[0] << " names no end-to-end test";
    for (const std::string& test : tests)
      EXPECT_TRUE(ExistsBelow(kRoot / "tests" / "app", test)) << row[0] << ": test " << test;
  }
  // Every feature folder has its page and its row.
  for (const auto& e : fs::directory_iterator(kRoot / "features")) {
    if (!e.is_directory()) continue;
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(fs::is_regular_file(e.path() / "README.md")) << "features/" << name << " has no page";
    EXPECT_TRUE(folders.count("features/" + name + "/")) << "features/" << name << " has no row";
  }
}

TEST(Readme, StaysAReferenceOfUnderThreeHundredLines) {
  EXPECT_LT(Lines(Read(kRoot / "README.md")).size(), 300u);
}

TEST(Readme, TheOptionsTableListsExactlyWhatHelpPrints) {
  static const base::Pattern option("--[a-z][a-z-]*");
  const RunOutput help = Tamblet("--help");
  ASSERT_EQ(help.status, 0) << help.All();
  std::set<std::string> printed;
  for (const auto& m : option.FindAll(help.All())) printed.insert(m.groups[0]);
  ASSERT_GT(printed.size(), 10u) << help.All();

  const auto rows = TableRows(Section(Read(kRoot / "README.md"), "## What the main job does"));
  ASSERT_FALSE(rows.empty()) << "the README's options table";
  std::set<std::string> listed;
  for (const auto& row : rows)
    for (const auto& m : option.FindAll(row.at(0))) listed.insert(m.groups[0]);
  for (const std::string& o : printed) EXPECT_TRUE(listed.count(o)) << o << " is not in the README's table";
  for (const std::string& o : listed) EXPECT_TRUE(printed.count(o)) << o << " is not an option --help prints";
}

// The example of the last line, with its times in place of any: the rest is what the run prints.
TEST(Readme, TheExampleLineIsWhatTheMainJobPrints) {
  static const base::Pattern seconds("[0-9]+\\.[0-9]+ s");
  std::string example;
  for (const std::string& line : Section(Read(kRoot / "README.md"), "## What the main job does"))
    if (line.rfind("    house built:", 0) == 0) example = line.substr(4);
  ASSERT_FALSE(example.empty()) << "the README's example line";
  const RunOutput run = Tamblet("");
  ASSERT_EQ(run.status, 0) << run.All();
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(seconds.Replace(example, "N s"), seconds.Replace(run.lines.back(), "N s"));
}

}  // namespace readme_test
}  // namespace tmb::app::testing
