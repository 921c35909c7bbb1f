// A returning player's device already holds the game's data files: the running client parses the quest
// file on a worker as soon as the version check has ended, and the house's quest collection takes that
// parse instead of reading the file again.

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "features/quests/quest_collection.h"
#include "tests/app/support/running_client.h"

namespace tmb::app::testing {
namespace {

TEST_F(RunningClient, AReturningPlayersQuestFileIsParsedAheadOfTheHouse) {
  // The files the last run's data sync left on the device: those the server's checksum list names.
  const std::filesystem::path samples = TMB_SOURCE_DIR "/tools/sample_data";
  const std::filesystem::path files = dir_ / "files";
  std::filesystem::create_directories(files);
  std::ifstream list(samples / "CheckData.json");
  for (const auto& entry : nlohmann::json::parse(list)) {
    const std::string name = entry.at("filename").get<std::string>();
    std::filesystem::copy_file(samples / name, files / name);
  }
  ASSERT_TRUE(std::filesystem::exists(files / "Quest.xml"));

  bool taken = false;
  size_t quests = 0;
  const RoadReport report = Run([&](int) {
    TMBQuestCollection* collection = TMBQuestCollection::instance();
    if (!collection) return true;
    taken = collection->LoadedFromPrepared();
    quests = collection->Quests().size();
    return false;
  });
  ASSERT_TRUE(HouseBuilt(report));
  EXPECT_TRUE(taken) << "the house's collection read the file itself";
  EXPECT_GT(quests, 0u);
  EXPECT_FALSE(TMBQuestCollection::prepared().valid()) << "the parse ahead is used once";
}

}  // namespace
}  // namespace tmb::app::testing
