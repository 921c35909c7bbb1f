#pragma once

// The friends in a running world: the player state on the sample tables, the network front bound onto
// it with its transport replaced by one that plays the packet filter (a request whose reply is awaited
// is held back), the friends' start-up, and the game scene's friends controller with the window
// controllers.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/text.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "features/friends/friends_controller.h"
#include "features/friends/friends_install.h"
#include "platform/social_sdk.h"
#include "protocol/front/network.h"
#include "protocol/front/state_binding.h"
#include "tests/data/state/state_test_util.h"
#include "tests/paths.h"
#include "ui/windows/framework/full_screen_window.h"
#include "ui/windows/framework/kiln_ui.h"
#include "ui/windows/framework/modal_window_controller.h"
#include "ui/windows/framework/native_atlas.h"
#include "ui/windows/window_components.h"

namespace tmb::testing {

// The front with the packet filter's rule and no connection of its own.
class FilteringFront : public TMBNetwork {
 public:
  FilteringFront() : TMBNetwork(nullptr) {}
  bool Send(int32_t id, const Message& msg) override {
    if (!connected) {
      wentOut = false;
      return false;
    }
    wentOut = pending.insert(id).second;
    if (wentOut) sent.emplace_back(id, msg.ToByteArray());
    return true;
  }
  bool LastSendWentOut() const override { return wentOut; }
  // The reply arrives: its pair settles, then the router hears of it, as the dispatcher does.
  void Settle(int32_t replyId) {
    pending.erase(replyId - 1);
    if (TMBGlobalEventRouter* r = GlobalRouter()) r->evt_NetworkPacketReceived.Fire(replyId);
  }
  std::vector<int32_t> SentIds() const {
    std::vector<int32_t> ids;
    for (const auto& [id, body] : sent) ids.push_back(id);
    return ids;
  }
  // The Kakao ids the requests of `id` named (field 1 as text), in order.
  std::vector<std::string> SentIdsOf(int32_t id) const {
    std::vector<std::string> out;
    for (const auto& [sentId, body] : sent)
      if (sentId == id && body.size() >= 2) out.emplace_back(body.begin() + 2, body.begin() + 2 + body[1]);
    return out;
  }

  bool connected = true;
  bool wentOut = false;
  std::set<int32_t> pending;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> sent;
};

// Popups as the player would read them: "title / text".
struct Popups : TMBSubscriber {
  std::vector<std::string> lines;
  std::vector<std::shared_ptr<TMBUIOKProcedure>> ok;
  void Notify(const std::string& title, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>&,
              bool) {
    lines.push_back(title + " / " + text);
  }
  void Ask(const std::string& title, const std::string& text, const std::shared_ptr<TMBUIOKProcedure>& proc,
           TMBUIWindowOKCancel_AutoCloseTag, const std::any&, bool) {
    lines.push_back("ask " + title + " / " + text);
    ok.push_back(proc);
  }
};

class FriendsWorld : public PlayerState {
 protected:
  void SetUp() override {
    TMBGlobalBinder::network.Fill([this](TMBGlobalBinder&) {
      auto f = std::make_shared<FilteringFront>();
      front = f.get();
      return f;
    });
    InstallNetworkStateBinding();
    PlayerState::SetUp();
    TMBMetaDataBinder::instance().levelTableMetaData().Load();
    TMBKilnUI::ResetForTesting();
    TMBNativeAtlas::ResetForTesting();
    TMBAssetSources::isUseAssetBundleForEditor = false;
    platform::SocialSdk::ForgetInstanceForTesting();
    RegisterWindowComponents();
    engine::Resources::SetRoot(std::filesystem::path(TMB_SOURCE_DIR) / "app" / "resources");
    InstallFriends();
    ASSERT_NE(binder->Network(), nullptr);
    info->MyInfo.SetKakaoId("me");
    info->MyInfo.SetLevel(10);
    info->MyInfo.SyncDisplayLevel();
    info->FillMyDataToSceneInfo();
    controllers = runtime_->CreateObject("Controller");
    // The tables are read as the controllers wake.
    controllers->SetActive(false);
    modal = controllers->AddComponent<TMBControllerModalWindow>();
    modal->windowProps = TMBControllerModalWindow::StandardWindowProps();
    windows = controllers->AddComponent<TMBControllerFullScreenWindow>();
    windows->windowProps = TMBControllerFullScreenWindow::StandardWindowProps();
    friends = controllers->AddComponent<TMBControllerFriend>();
    controllers->SetActive(true);
    router->evt_NotifyPopupShow.Register({&popups, &Popups::Notify});
    router->evt_OKCancelPopupShow.Register({&popups, &Popups::Ask});
    runtime_->Step();
  }
  void TearDown() override {
    router->evt_NotifyPopupShow.UnRegister({&popups, &Popups::Notify});
    router->evt_OKCancelPopupShow.UnRegister({&popups, &Popups::Ask});
    platform::SocialSdk::ForgetInstanceForTesting();
    engine::Resources::SetRoot({});
    TMBLocalization::Clear();
    TMBNetwork::DefaultState() = nullptr;
    PlayerState::TearDown();
  }

  static TMBFriendRecord Record(const std::string& id, int32_t level = 5, int32_t both = 0) {
    TMBFriendRecord r;
    r.kakaoid = id;
    r.nickname = "n-" + id;
    r.url = "https://pictures.example/" + id;
    r.lev = level;
    r.both = both;
    return r;
  }
  static TMBKakaoFriend Kakao(const std::string& id) {
    TMBKakaoFriend k;
    k.userId = id;
    k.nickname = "K-" + id;
    k.profileImageUrl = "https://kakao.example/" + id;
    return k;
  }
  // The queued windows of a type, in order.
  std::vector<TMBWindowData> Queued(TMBControllerModalWindow::Types type) const {
    std::vector<TMBWindowData> out;
    for (const auto& w : modal->Queue())
      if (w.type == type && w.datas) out.push_back(*w.datas);
    return out;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runtime_->Step();
  }

  FilteringFront* front = nullptr;
  engine::SceneObject* controllers = nullptr;
  TMBControllerModalWindow* modal = nullptr;
  TMBControllerFullScreenWindow* windows = nullptr;
  TMBControllerFriend* friends = nullptr;
  Popups popups;
};

}  // namespace tmb::testing
