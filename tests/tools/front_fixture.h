#pragma once
// What the end-to-end tests of the network front share: the transport they run over, the loopback game
// server with its sample world, the binder's front dialling it, and the loading controller's own-house
// steps.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/seam_registry.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "net/front/network_service.h"
#include "protocol/front/meta_data_sync.h"
#include "protocol/front/network.h"
#include "protocol/house.tmb.h"
#include "protocol/mail.tmb.h"
#include "tests/paths.h"
#include "tests/support/wait.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/sample_world.h"

namespace tmb::testing {

struct Transport {
  const char* name;
  bool https;
};

inline auto BothTransports() {
  return ::testing::Values(Transport{"tcp", false}, Transport{"https", true});
}
inline std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
  return info.param.name;
}

// Over HTTPS the service posts to the server's request endpoint and trusts its certificate by pin;
// without an endpoint it dials the TCP port.
inline void UseTransport(const Transport& transport, const loopback::GameServer& server) {
  if (transport.https) {
    NetworkService::RequestEndpoint() = server.RequestEndpoint();
    NetworkService::CertificatePin() = server.Pin();
  } else {
    NetworkService::RequestEndpoint() = "";
  }
  NetworkService::schemaSource.Fill(
      [] { return std::optional<std::string>(std::string(ZuroveWireSchema())); });
}
inline void ForgetTransport() {
  NetworkService::RequestEndpoint() = "";
  NetworkService::CertificatePin() = "";
}

// The front connects and answers only while the runtime steps, so every wait steps it.
// At least one frame is stepped; the wait ends at a real-time deadline, not after a count of frames
// a busy machine may use up before the server has answered.
template <typename P>
bool StepUntil(engine::Runtime& runtime, P pred) {
  bool stepped = false;
  return deadline::WaitUntil([&] { return stepped && pred(); },
                             [&] {
                               runtime.StepFor(0.016);
                               stepped = true;
                             });
}

// Plays the loading controller's own-house steps: each list's event starts the next request. The echo
// ends the run; list events after it (the quest components') start nothing.
struct OwnHouseSteps : TMBSubscriber {
  // Named in `events` besides the lists when set: the end of the data sync, the log-in's result, the echo.
  bool namesMetaData = false, namesLogin = false, namesEcho = false;
  TMBNetwork* front = nullptr;
  std::vector<std::string> events;
  int catsAdded = 0, treeBuilt = 0;
  bool ended = false;

  // The log-in starts the run.
  void Attach(TMBNetwork* network, TMBGlobalEventRouter* r) {
    front = network;
    front->LoginCallback.Add([this](TMBNetwork* n, int32_t result, int64_t, const std::string&) {
      if (namesLogin) events.push_back("login " + std::to_string(result));
      n->ReqGetTreeList();
    });
    if (namesMetaData) r->evt_MetaDataLoadingEnded.Register({this, &OwnHouseSteps::MetaEnded});
    r->evt_TreeListLoadingEnded.Register({this, &OwnHouseSteps::Tree});
    r->evt_FurnitureListLoadingEnded.Register({this, &OwnHouseSteps::Furniture});
    r->evt_ItemListLoadingEnded.Register({this, &OwnHouseSteps::Items});
    r->evt_TreeLoadingEnded.Register({this, &OwnHouseSteps::TreeBuilt});
    r->evt_CatPropertyAdded.Register({this, &OwnHouseSteps::CatAdded});
    r->evt_CatListLoadingEnded.Register({this, &OwnHouseSteps::Cats});
    r->evt_QuestListLoadingEnded.Register({this, &OwnHouseSteps::Quests});
    r->evt_GetHelpListLoadingEnded.Register({this, &OwnHouseSteps::Helps});
    r->evt_GetFriendListLoadingEnded.Register({this, &OwnHouseSteps::Friends});
    r->evt_NetworkRpyGetVisitorBookList.Register({this, &OwnHouseSteps::VisitorBook});
    r->evt_GiftListChanged.Register({this, &OwnHouseSteps::Gifts});
    r->evt_NetworkRpyGetFruitList.Register({this, &OwnHouseSteps::Fruits});
    r->evt_EchoMsgReceived.Register({this, &OwnHouseSteps::Echo});
    r->evt_SceneDataUpdated.Register({this, &OwnHouseSteps::SceneData});
  }
  bool Has(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }

  void Next(const char* step, const std::function<void()>& request) {
    if (ended) return;
    events.push_back(step);
    request();
  }
  void Next(const char* step, void (TMBNetwork::*request)()) {
    Next(step, [this, request] { (front->*request)(); });
  }
  void MetaEnded() { events.push_back("meta data loaded"); }
  void Tree() { Next("tree list", &TMBNetwork::ReqGetFurnitureList); }
  void Furniture() { Next("furniture list", &TMBNetwork::ReqGetItemList); }
  void Items() { Next("item list", &TMBNetwork::ReqGetRoomList); }
  void TreeBuilt() {
    ++treeBuilt;
    Next("tree built", &TMBNetwork::ReqGetCatList);
  }
  void CatAdded(TMBCatProperty*) { ++catsAdded; }
  void Cats() { Next("cat list", &TMBNetwork::ReqGetQuestList); }
  void Quests() { Next("quest list", &TMBNetwork::ReqGetHelplist); }
  void Helps() { Next("help list", &TMBNetwork::ReqFriendList); }
  void Friends() {
    Next("friend list", [this] { front->ReqGetVisitorBookList(0); });
  }
  void VisitorBook(const M_RpyGetVisitorBooklist*) {
    Next("visitor book", [this] { front->ReqGetGiftList(0); });
  }
  void Gifts() { Next("gift list", &TMBNetwork::ReqGetFruitlist); }
  void Fruits(const M_RpyGetFruitlist*) { Next("fruit list", &TMBNetwork::ReqEchoMsg); }
  void Echo() {
    if (namesEcho && !ended) events.push_back("echo");
    ended = true;
  }
  void SceneData() { events.push_back("scene data"); }
};

// The loopback game server with the sample world, over the parameter's transport, to the global
// binder's front. A test's set-up calls ServeWorld, installs its seams, then StartFront; its tear-down
// calls StopServing first and Forget last.
class FrontE2ETest : public ::testing::TestWithParam<Transport> {
 protected:
  // A fresh application whose settings and data folder are its own, and the world served.
  void ServeWorld(const std::string& name) {
    engine::Application::Reset();
    TMBGlobalBinder::ResetSingletonForTesting();
    NetworkService::ForgetInstanceForTesting();
    runtime_ = std::make_unique<engine::Runtime>();
    dir_ =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + GetParam().name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data");
    engine::Settings::InstallGame(std::make_unique<engine::Settings>(dir_ / "settings.json"));
    world_.dataFolder = std::filesystem::path(TMB_SOURCE_DIR) / "tools" / "sample_data";
    server_ = std::make_unique<loopback::GameServer>();
    world_.Install(*server_);
    UseTransport(GetParam(), *server_);
  }
  // The binder's front dialling the server, the data sync into the test's folder, and the steps.
  void StartFront() {
    TMBGlobalBinder::netReachability.Clear();
    binder_ = TMBGlobalBinder::instance();
    front_ = binder_->Network();
    ASSERT_NE(front_, nullptr);
    front_->SERVER_ADDR = "127.0.0.1";
    front_->SERVER_PORTS = {server_->TcpPort()};
    TMBNetwork::accessToken.Fill([] { return std::string("loopback-token"); });
    // The cats are not put on screen here: the list ends when the records are in.
    TMBNetwork::createCats.Fill([this] { binder_->router()->evt_CatListLoadingEnded.Fire(); });
    sync_ = std::make_unique<TMBControllerMetaData>(front_, binder_->router(), dir_ / "data");
    steps_.Attach(front_, binder_->router());
  }
  void StopServing() {
    sync_.reset();
    server_->Stop();
  }
  void Forget() {
    TMBSeamRegistry::Clear("TMBGlobalBinder.");
    TMBGlobalBinder::ResetSingletonForTesting();
    ForgetTransport();
    engine::Settings::InstallGame(nullptr);
    std::filesystem::remove_all(dir_);
  }
  template <typename P>
  bool Until(P pred) {
    return StepUntil(*runtime_, pred);
  }
  bool Has(const std::string& event) const { return steps_.Has(event); }

  // The front's answers the fixture fills go with each test.
  TMBSeamSnapshot frontSeams_{"TMBNetwork."};
  std::unique_ptr<engine::Runtime> runtime_;
  std::filesystem::path dir_;
  loopback::SampleWorld world_;
  std::unique_ptr<loopback::GameServer> server_;
  TMBGlobalBinder* binder_ = nullptr;
  TMBNetwork* front_ = nullptr;
  std::unique_ptr<TMBControllerMetaData> sync_;
  OwnHouseSteps steps_;
};

}  // namespace tmb::testing
