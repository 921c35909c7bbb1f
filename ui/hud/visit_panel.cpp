#include "ui/hud/visit_panel.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "ui/hud/navigation.h"
#include "ui/startup/sound_controller.h"
#include "world/house/house_state.h"

namespace tmb {

namespace {

TMBGlobalUserInfo* VisitPanelUserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->UserInfo() : nullptr;
}

std::string VisitedKakaoId() {
  TMBGlobalUserInfo* u = VisitPanelUserInfo();
  return u ? u->SceneInfo.KakaoId() : std::string();
}

}  // namespace

// ---- the visit panel ----

void TMBUIVisitNormalPanel::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router = b ? b->router() : nullptr;
  if (!router) return;
  subscriptions_.On(router->evt_SceneLoadingAnimationFinished, this,
                    &TMBUIVisitNormalPanel::OnSceneLoadingAnimationFinished);
  subscriptions_.On(router->evt_GlobalMenuButtonClick, this, &TMBUIVisitNormalPanel::OnGlobalMenuButtonClick);
}

void TMBUIVisitNormalPanel::OnDestroy() {
  if (!router || !TMBGlobalBinder::Existing() || TMBGlobalBinder::IsShuttingDown()) return;
  subscriptions_.Clear();
}

bool TMBUIVisitNormalPanel::isMyFriend() const {
  TMBGlobalUserInfo* u = VisitPanelUserInfo();
  return u && u->MyInfo.FindFriend(u->SceneInfo.KakaoId()) != nullptr;
}

void TMBUIVisitNormalPanel::Show(const char* button, bool on) {
  if (engine::SceneObject* o = object().FindDescendant(button)) o->SetActive(on);
}

bool TMBUIVisitNormalPanel::shown(const char* button) const {
  engine::SceneObject* o = object().FindDescendant(button);
  return o && o->active_self();
}

void TMBUIVisitNormalPanel::OnSceneLoadingAnimationFinished() {
  if (house::IsMyScene()) return;
  // A non-player friend takes no mail, gifts or visitor-book comments.
  const bool person = !house::IsNPC(VisitedKakaoId());
  Show("MailButton", person);
  Show("GiftButton", person);
  Show("VisitorBookButton", person);
  Show("FriendButton", true);
  Show("ShowIcon", false);
  Show("HideIcon", true);
}

void TMBUIVisitNormalPanel::OnGlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type) {
  if (type == TMBUIGlobalMenuButton_Types::HideIcon) {
    Show("ShowIcon", true);
    Show("HideIcon", false);
  } else if (type == TMBUIGlobalMenuButton_Types::ShowIcon) {
    Show("ShowIcon", false);
    Show("HideIcon", true);
  }
}

// ---- the friend label ----

void TMBUIGlobalFriendLoader::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router = b ? b->router() : nullptr;
  if (router) subscriptions_.On(router->evt_SceneDataUpdated, this, &TMBUIGlobalFriendLoader::Refresh);
  Refresh();
}

void TMBUIGlobalFriendLoader::OnEnable() {
  // A visit switches houses inside the game scene, with no scene load and no echo to refresh on:
  // the label reads the visited id whenever the friend's panel comes up.
  Refresh();
  if (sceneLoadedListener_) return;
  sceneLoadedListener_ = runtime().scenes().AddSceneLoadedListener(
      [this](const engine::Scene&, engine::LoadSceneMode) { Refresh(); });
}

void TMBUIGlobalFriendLoader::OnDisable() {
  if (!sceneLoadedListener_) return;
  runtime().scenes().RemoveSceneLoadedListener(sceneLoadedListener_);
  sceneLoadedListener_ = 0;
}

void TMBUIGlobalFriendLoader::OnDestroy() {
  if (router && TMBGlobalBinder::Existing() && !TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
}

void TMBUIGlobalFriendLoader::Refresh() {
  // Through the setter: once bound, the label draws only what it is handed. The id is the friend's, as
  // the server sends it: shown as written, never as markup.
  if (TMBKilnUIHudGraphic* label = id.get()) label->SetText(TMBMarkup::Escape(VisitedKakaoId()));
}

void TMBUIGlobalFriendLoader::OnClickFriendProfilePicture() {
  const std::string kakaoId = VisitedKakaoId();
  if (house::IsNPC(kakaoId)) return;
  if (TMBControllerSound* s = TMBControllerSound::instance())
    s->Play(TMBControllerSound::ClipTypes::GlobalClick);
  if (router) router->evt_ShowUserProfile.Fire(kakaoId);
}

// ---- the holder ----

void TMBUIGlobalHDDPanel::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  _router = b ? b->router() : nullptr;
}

}  // namespace tmb
