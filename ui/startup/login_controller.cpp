#include "ui/startup/login_controller.h"

#include "core/asset_sources.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/ok_procedure.h"
#include "core/options.h"
#include "core/text.h"
#include "engine/application.h"
#include "engine/log.h"
#include "platform/analytics.h"
#include "ui/startup/asset_bundle_manager.h"

namespace tmb {

TMBControllerKakao::TMBControllerKakao(TMBGlobalEventRouter* router, AssetBundleManager* manager)
    : router_(router), manager_(manager) {
  if (router_) subscriptions_.On(router_->evt_PatchCompleted, this, &TMBControllerKakao::OnPatchCompleted);
  // The analytics SDK is ready before anything of the log-in is counted.
  platform::Analytics::Instance();
}

bool TMBControllerKakao::SoundOption(bool music) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (!b || !b->Options()) return true;
  return b->Options()->IsOn(music ? TMBGlobalOptions::Types::UseBGM
                                  : TMBGlobalOptions::Types::UseEffectSound);
}

void TMBControllerKakao::OnTermsDestroyed() {
  if (termsUnloaded_) return;
  termsUnloaded_ = true;
  if (router_) router_->evt_RequireUnloadUnusedAssets.Fire();
}

void TMBControllerKakao::OnApplicationPause(bool paused) {
  platform::Analytics* sdk = platform::Analytics::Instance();
  if (!sdk) return;
  if (paused) {
    sdk->EndSession();
  } else {
    sdk->StartSession();
  }
}

void TMBControllerKakao::OnApplicationQuit() {
  if (platform::Analytics* sdk = platform::Analytics::Instance()) sdk->EndSession();
}

TMBControllerKakao::~TMBControllerKakao() {
  subscriptions_.Clear();
}

std::vector<std::string> TMBControllerKakao::StartUpBundles(const std::vector<std::string>& names, bool sfx,
                                                            bool bgm) {
  std::vector<std::string> out;
  for (const auto& n : names)
    if (n.find("UI_Atlas_Icon") != std::string::npos) out.push_back(n);
  if (sfx) out.push_back("Sounds_sfx");
  if (bgm) out.push_back("Sounds_bgm_TMB_BGM1");
  for (const char* n :
       {"Tree", "Prefabs_Tree", "Furniture", "Prefabs_Furniture", "Prefabs_FX_Cat", "Cat_BG_Acc",
        "Prefabs_Cat_BG_Acc", "Prefabs_Etc", "Cat_Anim_Anim_Common", "Cat_Anim_Anim_Idle"})
    out.push_back(n);
  return out;
}

void TMBControllerKakao::Start(double gameTime) {
  logInButtonVisible = false;
  startTime_ = gameTime;
}

void TMBControllerKakao::Connect() {
  if (connect) connect();
}

void TMBControllerKakao::OnPatchCompleted() {
  PreLoadAssetBundles([this] { Connect(); });
}

void TMBControllerKakao::OnClickKakaoLogIn() {
  logInButtonVisible = false;
  PreLoadAssetBundles([this] { Connect(); });
}

void TMBControllerKakao::PreLoadAssetBundles(std::function<void()> done) {
  if (!TMBAssetSources::isUseAssetBundleForEditor || !manager_ || !manager_->Catalogue) {
    if (done) done();
    return;
  }
  // A manager in error serves no queued load again: the preload would never end.
  if (!manager_->Error.empty()) {
    FailPopup();
    return;
  }
  auto names =
      StartUpBundles(manager_->Catalogue->names, !effectSoundOn || effectSoundOn(), !bgmOn || bgmOn());
  // A name the catalogue lacks would stop the manager's queue for good, and the connect with it.
  std::erase_if(names, [this](const std::string& n) { return manager_->Catalogue->Find(n) == nullptr; });
  if (names.empty()) {
    if (done) done();
    return;
  }
  // The manager outlives the intro's scene: its answer must not reach a controller a scene change took.
  std::weak_ptr<bool> alive = alive_;
  for (size_t i = 0; i < names.size(); ++i) {
    std::function<void()> then = i + 1 == names.size() ? std::move(done) : nullptr;
    manager_->LoadBundle(names[i], [this, alive, then = std::move(then)] {
      if (alive.expired()) return;
      // After a failed load the manager stops serving the rest, and the game cannot run without
      // them: the failure ends the start-up as a failed patch does.
      if (!manager_->Error.empty()) {
        FailPopup();
        return;
      }
      if (then) then();
    });
  }
}

void TMBControllerKakao::FailPopup() {
  engine::Log::Error("Start-up bundles: " + manager_->Error);
  if (!router_) return;
  auto quitGame = std::make_shared<TMBUIOKProcedure>([] { engine::Application::Quit(); });
  router_->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                    TMBLocalization::Get("@Patch_FailedToDownload"), quitGame, false);
}

void TMBControllerKakao::onFriendsComplete(double gameTime) {
  // The intro stays on screen for at least waitTime seconds before connecting.
  const double at = startTime_ + waitTime;
  if (gameTime < at) {
    connectAt_ = at;
    return;
  }
  description = TMBLocalization::Get("@ConnectingToGameServer");
  PreLoadAssetBundles([this] { Connect(); });
}

void TMBControllerKakao::onLoginError() {
  logInButtonVisible = true;
  description.clear();
}

void TMBControllerKakao::Update(double gameTime) {
  if (connectAt_ >= 0 && gameTime >= connectAt_) {
    connectAt_ = -1;
    description = TMBLocalization::Get("@ConnectingToGameServer");
    PreLoadAssetBundles([this] { Connect(); });
  }
}

}  // namespace tmb
