// The network front with the tables, the state binding and the house builder against the loopback
// game server's sample world, over TCP and over HTTPS: the downloaded tables load, the log-in, the
// lists and the closing user-info check fill the player-state containers, the house is built with
// every piece where the world put it, and the client asks for no repair.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/singleton.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "house_world.h"
#include "net/front/network_service.h"
#include "protocol/front/meta_data_sync.h"
#include "protocol/front/network.h"
#include "protocol/front/state_binding.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/sample_world.h"
#include "world/state_house.h"

namespace tmb {

// Declared beside the containers and tables, whose headers cannot sit beside the protocol's.
class TMBGameContextBinder;
void InstallPlayerStateSeams();

namespace {

using loopback::GameServer;

// The own-house steps of the loading controller, each event starting the next request; the echo ends
// them.
struct Steps : TMBSubscriber {
  TMBNetwork* front = nullptr;
  std::vector<std::string> events;
  int catsAdded = 0, treeBuilt = 0;
  bool ended = false;
  void Next(const char* step, const std::function<void()>& request) {
    if (ended) return;
    events.push_back(step);
    request();
  }
  void Tree() {
    Next("tree list", [this] { front->ReqGetFurnitureList(); });
  }
  void Furniture() {
    Next("furniture list", [this] { front->ReqGetItemList(); });
  }
  void Items() {
    Next("item list", [this] { front->ReqGetRoomList(); });
  }
  void TreeBuilt() {
    ++treeBuilt;
    Next("tree built", [this] { front->ReqGetCatList(); });
  }
  void CatAdded(TMBCatProperty*) { ++catsAdded; }
  void Cats() {
    Next("cat list", [this] { front->ReqGetQuestList(); });
  }
  void Quests() {
    Next("quest list", [this] { front->ReqGetHelplist(); });
  }
  void Helps() {
    Next("help list", [this] { front->ReqFriendList(); });
  }
  void Friends() {
    Next("friend list", [this] { front->ReqGetVisitorBookList(0); });
  }
  void VisitorBook(const M_RpyGetVisitorBooklist*) {
    Next("visitor book", [this] { front->ReqGetGiftList(0); });
  }
  void Gifts() {
    Next("gift list", [this] { front->ReqGetFruitlist(); });
  }
  void Fruits(const M_RpyGetFruitlist*) {
    Next("fruit list", [this] { front->ReqEchoMsg(); });
  }
  void Echo() { ended = true; }
  void SceneData() { events.push_back("scene data"); }
};

struct Transport {
  const char* name;
  bool https;
};

class HouseE2E : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBSingleton<TMBGameContextBinder>::ResetSingletonForTesting();
    NetworkService::ForgetInstanceForTesting();
    runtime_ = std::make_unique<engine::Runtime>();
    dir_ = std::filesystem::temp_directory_path() /
           ("house_e2e_" + std::to_string(::getpid()) + GetParam().name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data");
    engine::Settings::InstallGame(std::make_unique<engine::Settings>(dir_ / "settings.json"));
    world_.dataFolder = std::filesystem::path(TMB_SOURCE_DIR) / "tools" / "sample_data";
    server_ = std::make_unique<GameServer>();
    world_.Install(*server_);
    if (GetParam().https) {
      NetworkService::RequestEndpoint() = server_->RequestEndpoint();
      NetworkService::CertificatePin() = server_->Pin();
    } else {
      NetworkService::RequestEndpoint() = "";
    }
    NetworkService::SchemaSource() = [] {
      return std::optional<std::string>(std::string(ZuroveWireSchema()));
    };
    // The tables load from the files the sync brings, once per process as in the game: the binder
    // outlives every global binder and lets go of each router once it has loaded.
    tableFolder_ = testing::InstallTables((dir_ / "data").string());
    InstallPlayerStateSeams();
    InstallNetworkFrontSeams();
    InstallNetworkStateBinding();
    InstallWorldStateBinding();
    TMBGlobalBinder::seams().netReachability = nullptr;
    binder_ = TMBGlobalBinder::instance();
    front_ = binder_->Network();
    ASSERT_NE(front_, nullptr);
    ASSERT_NE(dynamic_cast<TMBStateBinding*>(front_->state.get()), nullptr);
    testing::StartHouseBuilder([this](int32_t id, const Message& m) { front_->Send(id, m); });
    front_->SERVER_ADDR = "127.0.0.1";
    front_->SERVER_PORTS = {server_->TcpPort()};
    front_->hooks.accessToken = [] { return std::string("loopback-token"); };
    // The cats are not put on screen here: the list ends when the records are in.
    front_->hooks.createCats = [this] { binder_->router()->evt_CatListLoadingEnded.Fire(); };
    front_->LoginCallback.Add(
        [](TMBNetwork* n, int32_t, int64_t, const std::string&) { n->ReqGetTreeList(); });
    sync_ = std::make_unique<TMBControllerMetaData>(front_, binder_->router(), dir_ / "data");
    auto* r = binder_->router();
    steps_.front = front_;
    r->evt_TreeListLoadingEnded.Register({&steps_, &Steps::Tree});
    r->evt_FurnitureListLoadingEnded.Register({&steps_, &Steps::Furniture});
    r->evt_ItemListLoadingEnded.Register({&steps_, &Steps::Items});
    r->evt_TreeLoadingEnded.Register({&steps_, &Steps::TreeBuilt});
    r->evt_CatPropertyAdded.Register({&steps_, &Steps::CatAdded});
    r->evt_CatListLoadingEnded.Register({&steps_, &Steps::Cats});
    r->evt_QuestListLoadingEnded.Register({&steps_, &Steps::Quests});
    r->evt_GetHelpListLoadingEnded.Register({&steps_, &Steps::Helps});
    r->evt_GetFriendListLoadingEnded.Register({&steps_, &Steps::Friends});
    r->evt_NetworkRpyGetVisitorBookList.Register({&steps_, &Steps::VisitorBook});
    r->evt_GiftListChanged.Register({&steps_, &Steps::Gifts});
    r->evt_NetworkRpyGetFruitList.Register({&steps_, &Steps::Fruits});
    r->evt_EchoMsgReceived.Register({&steps_, &Steps::Echo});
    r->evt_SceneDataUpdated.Register({&steps_, &Steps::SceneData});
  }
  void TearDown() override {
    sync_.reset();
    server_->Stop();
    testing::StopHouseBuilder();
    runtime_.reset();
    TMBNetwork::DefaultState() = nullptr;
    TMBNetwork::DefaultHooks() = {};
    TMBGlobalBinder::seams() = {};
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBSingleton<TMBGameContextBinder>::ResetSingletonForTesting();
    NetworkService::RequestEndpoint() = "";
    NetworkService::CertificatePin() = "";
    testing::RestoreTableFolder(tableFolder_);
    engine::Settings::InstallGame(nullptr);
    std::filesystem::remove_all(dir_);
  }
  template <typename P>
  bool Until(P pred) {
    for (int i = 0; i < 4000; ++i) {
      runtime_->StepFor(0.016);
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool Has(const std::string& event) const {
    return std::find(steps_.events.begin(), steps_.events.end(), event) != steps_.events.end();
  }
  template <class C>
  C* Find() const {
    return runtime_->FindObjectOfType<C>();
  }

  std::unique_ptr<engine::Runtime> runtime_;
  std::filesystem::path dir_;
  std::string tableFolder_;
  loopback::SampleWorld world_;
  std::unique_ptr<GameServer> server_;
  TMBGlobalBinder* binder_ = nullptr;
  TMBNetwork* front_ = nullptr;
  std::unique_ptr<TMBControllerMetaData> sync_;
  Steps steps_;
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

INSTANTIATE_TEST_SUITE_P(Both, HouseE2E, ::testing::Values(Transport{"tcp", false}, Transport{"https", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tmb
