// The network front with the tables, the state binding and the house builder against the loopback
// game server's sample world, over TCP and over HTTPS: the downloaded tables load, the log-in, the
// lists and the closing user-info check fill the player-state containers, the house is built with
// every piece where the world put it, and the client asks for no repair.

#include <gtest/gtest.h>

#include "core/seam_registry.h"
#include "core/singleton.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "front_fixture.h"
#include "house_world.h"
#include "protocol/front/state_binding.h"
#include "world/house_install.h"
#include "world/state_house.h"

namespace tmb {

// Declared beside the containers.
class TMBGameContextBinder;
void InstallPlayerStateSeams();

namespace {

class HouseE2E : public testing::FrontE2ETest {
 protected:
  void SetUp() override {
    ServeWorld("house_e2e");
    TMBSingleton<TMBGameContextBinder>::ResetSingletonForTesting();
    // The tables load from the files the sync brings, once per process as in the game: the binder
    // outlives every global binder and lets go of each router once it has loaded.
    tableFolder_ = testing::InstallTables((dir_ / "data").string());
    InstallPlayerStateSeams();
    InstallNetworkFrontSeams();
    InstallNetworkStateBinding();
    InstallWorldStateBinding();
    ASSERT_NO_FATAL_FAILURE(StartFront());
    ASSERT_NE(dynamic_cast<TMBStateBinding*>(front_->state.get()), nullptr);
    testing::StartHouseBuilder();
  }
  void TearDown() override {
    StopServing();
    testing::StopHouseBuilder();
    runtime_.reset();
    TMBNetwork::DefaultState() = nullptr;
    TMBSeamRegistry::Clear("TMBNetwork.");
    Forget();
    TMBSingleton<TMBGameContextBinder>::ResetSingletonForTesting();
    testing::RestoreTableFolder(tableFolder_);
  }
  template <class C>
  C* Find() const {
    return runtime_->FindObjectOfType<C>();
  }

  std::string tableFolder_;
};

TEST_P(HouseE2E, TheWorldFillsTheContainersAndBuildsWithoutRepair) {
  const loopback::SampleWorld::Expected expected = world_.Expect();
  front_->Connect();
  ASSERT_TRUE(Until([&] { return Has("scene data"); })) << ::testing::PrintToString(steps_.events);
  const TMBGlobalUserInfo* info = binder_->UserInfo();
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(Until([&] { return info->MyInfo.Money() == expected.money; }));  // the closing user-info check
  ASSERT_TRUE(testing::TablesLoaded());

  const std::string player = GetParam().https ? "guest-1" : world_.kakaoid;
  EXPECT_EQ(info->MyInfo.KakaoId(), player);
  EXPECT_EQ(info->MyInfo.AGuid(), world_.aguid);
  EXPECT_EQ(info->MyInfo.Level(), expected.level);
  EXPECT_EQ(info->MyInfo.Cash(), expected.cash);  // not in the check's reply: kept
  EXPECT_EQ(info->MyInfo.Bell(), expected.bell);
  EXPECT_EQ(info->MyInfo.Gender(), TMBGenderType::Female);
  EXPECT_EQ(info->SceneInfo.AGuid(), world_.aguid);
  EXPECT_TRUE(info->IsMyScene());

  const TMBGlobalMailContainer* mail = Find<TMBGlobalMailContainer>();
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->UnreadMailCount(), static_cast<int32_t>(expected.unreadMails));
  EXPECT_EQ(steps_.catsAdded, static_cast<int>(expected.catNames.size()));
  EXPECT_EQ(steps_.treeBuilt, 1);
  EXPECT_EQ(steps_.events,
            (std::vector<std::string>{"tree list", "furniture list", "item list", "tree built", "cat list",
                                      "quest list", "help list", "friend list", "visitor book", "gift list",
                                      "fruit list", "scene data"}));

  // The item list fills the inventory with the tables' items: every pile, the theme pieces as one
  // theme unit each, and the stored furniture beside them.
  const testing::HouseView house = testing::ViewHouse();
  EXPECT_EQ(house.itemPiles.size(), expected.items);
  for (const auto& list : {world_.goods, world_.ThemePieces()}) {
    for (const auto& i : list) {
      auto it = house.itemPiles.find(i.iguid);
      ASSERT_NE(it, house.itemPiles.end()) << i.iguid;
      EXPECT_EQ(it->second, std::make_pair(i.itemId, i.cnt)) << i.iguid;
    }
  }
  EXPECT_EQ(house.themeItems, expected.themePieces);
  EXPECT_EQ(house.inventoryFurniture, expected.storedFurniture);
  EXPECT_EQ(house.catNames, expected.catNames);

  // The house stands as the world has it: its rooms and the locked next one, every piece on its
  // room and tile, none sent back for repair.
  EXPECT_EQ(house.builtRooms, static_cast<int32_t>(expected.rooms + 1));
  EXPECT_EQ(house.placedRecords, expected.placedFurniture);
  EXPECT_EQ(house.storedRecords, expected.storedFurniture);
  EXPECT_TRUE(house.misplaced.empty()) << ::testing::PrintToString(house.misplaced);
  EXPECT_EQ(server_->ReceivedCount(msgid::M_ReqUpdateFurniture), 0u);
  EXPECT_EQ(server_->ReceivedCount(msgid::M_ReqUpdateRoomtheme), 0u);
}

INSTANTIATE_TEST_SUITE_P(Both, HouseE2E, testing::BothTransports(), testing::TransportName);

}  // namespace
}  // namespace tmb
