// The quest file parsed ahead on a worker: the load takes that parse when it has finished on the text
// the load reads, and reads the file itself when the file changed since, when the worker has not
// finished, or when the text is not well-formed (the house still comes up, without the quests).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include "data/tables/table_common.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/tasks.h"
#include "features/quests/quest_collection.h"
#include "tests/support/wait.h"

namespace tmb {
namespace {

constexpr const char* kPreparedQuests = R"(<Quests>
  <quest id="2000001" title="first"/>
  <quest id="2000002" title="second"/>
</Quests>)";

class QuestFileAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("tmb-quest-ahead-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    TMBTableEnv::SetDataFolder(dir_.string());
    TMBQuestCollection::prepared() = {};
  }
  void TearDown() override {
    TMBQuestCollection::prepared() = {};
    TMBTableEnv::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Write(const std::string& text) { std::ofstream(dir_ / "Quest.xml", std::ios::binary) << text; }
  TMBQuestCollection* Load() { return rt_.CreateObject("Quests")->AddComponent<TMBQuestCollection>(); }
  static std::vector<std::string> Titles(const TMBQuestCollection& c) {
    std::vector<std::string> titles;
    for (const auto& [id, q] : c.Quests()) titles.push_back(q->Title());
    return titles;
  }

  std::filesystem::path dir_;
  engine::Runtime rt_;
};

TEST_F(QuestFileAhead, AFinishedParseOfTheSameTextIsTakenOnce) {
  Write(kPreparedQuests);
  TMBQuestCollection::PrepareDocument();
  ASSERT_TRUE(TMBQuestCollection::prepared().valid());
  ASSERT_TRUE(deadline::Finishes(TMBQuestCollection::prepared()));
  TMBQuestCollection* c = Load();
  EXPECT_TRUE(c->LoadedFromPrepared());
  EXPECT_EQ(Titles(*c), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(c->LoadErrors().empty());
  EXPECT_EQ(TMBQuestCollection::instance(), c);
  EXPECT_FALSE(TMBQuestCollection::prepared().valid()) << "used at most once";
  EXPECT_FALSE(Load()->LoadedFromPrepared());
}

TEST_F(QuestFileAhead, ALoadReadsTheFileItselfWhenTheParseAheadCannotServe) {
  struct Case {
    const char* what;
    bool holdWorker;        // the only worker is busy until the load is over
    std::string changedTo;  // the file's text at the load, when it changed after the parse ahead
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"the file changed since", false, R"(<Quests><quest id="2000003" title="third"/></Quests>)", {"third"}},
      {"the worker has not finished", true, "", {"first", "second"}},
  };
  engine::ThreadPool pool(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened however the case ends, so that the pool's worker is never left waiting on it.
    struct Gate {
      std::promise<void> promise;
      bool open = false;
      void Open() {
        if (!open) promise.set_value();
        open = true;
      }
      ~Gate() { Open(); }
    } gate;
    Write(kPreparedQuests);
    if (c.holdWorker) pool.Post([held = gate.promise.get_future().share()] { held.wait(); });
    TMBQuestCollection::PrepareDocument(pool);
    const engine::Task<std::shared_ptr<const TMBPreparedQuestFile>> ahead = TMBQuestCollection::prepared();
    ASSERT_TRUE(ahead.valid());
    if (!c.holdWorker) {
      ASSERT_TRUE(deadline::Finishes(ahead));
    }
    if (!c.changedTo.empty()) Write(c.changedTo);
    TMBQuestCollection* loaded = Load();
    EXPECT_FALSE(loaded->LoadedFromPrepared());
    EXPECT_EQ(Titles(*loaded), c.titles);
    EXPECT_TRUE(loaded->LoadErrors().empty());
    EXPECT_FALSE(TMBQuestCollection::prepared().valid());
    gate.Open();
    EXPECT_TRUE(deadline::Finishes(ahead)) << "a late parse ends on its own, unused";
  }
}

TEST_F(QuestFileAhead, AFileThatIsNotWellFormedLeavesTheCollectionEmptyAndNamed) {
  Write("<Quests><quest id=\"2000001\" title=\"open\"></Quests>");
  TMBQuestCollection::PrepareDocument();
  ASSERT_TRUE(deadline::Finishes(TMBQuestCollection::prepared()));
  TMBQuestCollection* c = Load();
  EXPECT_FALSE(c->LoadedFromPrepared());
  EXPECT_TRUE(c->Quests().empty());
  ASSERT_FALSE(c->LoadErrors().empty());
  EXPECT_NE(c->LoadErrors().front().find("malformed XML"), std::string::npos) << c->LoadErrors().front();
  EXPECT_EQ(TMBQuestCollection::instance(), c) << "the collection still serves lookups";
  EXPECT_EQ(c->Get(2000001), nullptr);
}

TEST_F(QuestFileAhead, WithoutAFileNothingIsParsedAhead) {
  TMBQuestCollection::PrepareDocument();
  EXPECT_FALSE(TMBQuestCollection::prepared().valid());
  TMBQuestCollection* c = Load();
  EXPECT_TRUE(c->Quests().empty());
  EXPECT_FALSE(c->LoadedFromPrepared());
}

}  // namespace
}  // namespace tmb
