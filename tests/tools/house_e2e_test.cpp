// The network front with the state binding against the loopback game server, over TCP and over
// HTTPS: the log-in reply, the closing user-info check and the cat list fill the player-state
// containers themselves.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/singleton.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "net/front/network_service.h"
#include "protocol/front/meta_data_sync.h"
#include "protocol/front/network.h"
#include "protocol/front/state_binding.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/sample_world.h"

namespace tmb {

// Declared beside the containers and tables, whose headers cannot sit beside the protocol's.
class TMBGameContextBinder;
void InstallPlayerStateSeams();

namespace {

using loopback::GameServer;

struct Steps : TMBSubscriber {
  TMBNetwork* front = nullptr;
  std::vector<std::string> events;
  int catsAdded = 0, treeBuilt = 0;
  void Tree() { events.push_back("tree list"), front->ReqGetFurnitureList(); }
  void Furniture() { events.push_back("furniture list"), front->ReqGetItemList(); }
  void Items() { events.push_back("item list"), front->ReqGetRoomList(); }
  void TreeBuilt() { ++treeBuilt, events.push_back("tree built"), front->ReqGetCatList(); }
  void CatAdded(TMBCatProperty*) { ++catsAdded; }
  void Cats() { events.push_back("cat list"), front->ReqEchoMsg(); }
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
    dir_ = std::filesystem::temp_directory_path() / ("house_e2e_" + std::to_string(::getpid()) + GetParam().name);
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
    NetworkService::SchemaSource() = [] { return std::optional<std::string>(std::string(ZuroveWireSchema())); };
    // The tables' binder is left out: it keeps the router of the first global binder it meets, which a
    // test's binder does not outlive. The item tables' part of the lists is covered without a server.
    InstallPlayerStateSeams();
    InstallNetworkFrontSeams();
    InstallNetworkStateBinding();
    TMBGlobalBinder::seams().netReachability = nullptr;
    binder_ = TMBGlobalBinder::instance();
    front_ = binder_->Network();
    ASSERT_NE(front_, nullptr);
    ASSERT_NE(dynamic_cast<TMBStateBinding*>(front_->state.get()), nullptr);
    front_->SERVER_ADDR = "127.0.0.1";
    front_->SERVER_PORTS = {server_->TcpPort()};
    front_->hooks.accessToken = [] { return std::string("loopback-token"); };
    front_->hooks.creatingTree = [this](int32_t) { binder_->router()->evt_TreeLoadingEnded.Fire(); };
    front_->hooks.createCats = [this] { binder_->router()->evt_CatListLoadingEnded.Fire(); };
    front_->LoginCallback.Add([](TMBNetwork* n, int32_t, int64_t, const std::string&) { n->ReqGetTreeList(); });
    sync_ = std::make_unique<TMBControllerMetaData>(front_, binder_->router(), dir_ / "data");
    auto* r = binder_->router();
    steps_.front = front_;
    r->evt_TreeListLoadingEnded.Register({&steps_, &Steps::Tree});
    r->evt_FurnitureListLoadingEnded.Register({&steps_, &Steps::Furniture});
    r->evt_ItemListLoadingEnded.Register({&steps_, &Steps::Items});
    r->evt_TreeLoadingEnded.Register({&steps_, &Steps::TreeBuilt});
    r->evt_CatPropertyAdded.Register({&steps_, &Steps::CatAdded});
    r->evt_CatListLoadingEnded.Register({&steps_, &Steps::Cats});
    r->evt_SceneDataUpdated.Register({&steps_, &Steps::SceneData});
  }
  void TearDown() override {
    sync_.reset();
    server_->Stop();
    runtime_.reset();
    TMBNetwork::DefaultState() = nullptr;
    TMBGlobalBinder::seams() = {};
    TMBGlobalBinder::ResetSingletonForTesting();
    TMBSingleton<TMBGameContextBinder>::ResetSingletonForTesting();
    NetworkService::RequestEndpoint() = "";
    NetworkService::CertificatePin() = "";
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
  loopback::SampleWorld world_;
  std::unique_ptr<GameServer> server_;
  TMBGlobalBinder* binder_ = nullptr;
  TMBNetwork* front_ = nullptr;
  std::unique_ptr<TMBControllerMetaData> sync_;
  Steps steps_;
};

TEST_P(HouseE2E, LoginAndListsFillTheContainers) {
  front_->Connect();
  ASSERT_TRUE(Until([&] { return Has("scene data"); })) << ::testing::PrintToString(steps_.events);
  const TMBGlobalUserInfo* info = binder_->UserInfo();
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(Until([&] { return info->MyInfo.Money() == 3100; }));  // the closing user-info check

  const std::string player = GetParam().https ? "guest-1" : "sample-player";
  EXPECT_EQ(info->MyInfo.KakaoId(), player);
  EXPECT_EQ(info->MyInfo.AGuid(), 1001);
  EXPECT_EQ(info->MyInfo.Cash(), 40);  // not in the check's reply: kept
  EXPECT_EQ(info->MyInfo.Gender(), TMBGenderType::Female);
  EXPECT_EQ(info->SceneInfo.AGuid(), 1001);
  EXPECT_TRUE(info->IsMyScene());

  const TMBGlobalMailContainer* mail = Find<TMBGlobalMailContainer>();
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->UnreadMailCount(), 2);
  EXPECT_EQ(steps_.catsAdded, 1);
  EXPECT_EQ(steps_.treeBuilt, 1);
  EXPECT_EQ(steps_.events, (std::vector<std::string>{"tree list", "furniture list", "item list", "tree built",
                                                      "cat list", "scene data"}));
}

INSTANTIATE_TEST_SUITE_P(Both, HouseE2E, ::testing::Values(Transport{"tcp", false}, Transport{"https", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tmb
