/*
 * Ties the friends feature into the game's start-up. InstallFriends gives the player state two
 * sources that read the platform SDK's friend lists, registers the window components with their
 * field setters, and adds the controller and the visit panel's control to the main scene. A click
 * on that control reaches the controller through its live instance. Whether the control shows is
 * decided apart from that, from the player state, after a scene has loaded or a friend was added.
 */
#include "features/friends/friends_install.h"

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/scene_parts.h"
#include "core/subscriptions.h"
#include "data/state/user_info.h"
#include "engine/component_registry.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "features/friends/friend_confirm_windows.h"
#include "features/friends/friend_list_window.h"
#include "features/friends/friend_selection_window.h"
#include "features/friends/friends_controller.h"
#include "platform/social_sdk.h"
#include "ui/hud/global_panel.h"
#include "ui/hud/global_ui_controller.h"
#include "ui/hud/navigation.h"
#include "ui/windows/window_components.h"
#include "world/house/house_state.h"

namespace tmb {

namespace friends_install_detail {

// Copies field by field, so a new field of the SDK's friend reaches the player state only once it
// is copied here too.
std::vector<TMBKakaoFriend> Friends(const std::vector<platform::SocialSdk::Friend>& list) {
  std::vector<TMBKakaoFriend> out;
  out.reserve(list.size());
  for (const auto& f : list) {
    TMBKakaoFriend k;
    k.userId = f.userId;
    k.nickname = f.nickname;
    k.profileImageUrl = f.profileImageUrl;
    k.messageBlocked = f.messageBlocked;
    k.supportedDevice = f.supportedDevice;
    out.push_back(std::move(k));
  }
  return out;
}

void RegisterComponents() {
  auto& registry = engine::ComponentRegistry::Default();
  // The friend list window stands for the whole set: once it is registered, the components below
  // count as registered too.
  if (registry.Has<TMBUIFSWindowFriendList>()) return;
  registry.Register<TMBUIFSWindowFriendList>(
      [](TMBUIFSWindowFriendList& w, std::string_view f, const nlohmann::json& v) {
        // The comma expression stores the value and yields true for a field that was taken. A
        // followerHint that is not a string falls through to the shared window setter.
        if (f == "followerHint" && v.is_string()) return (w.followerHint = v.get<std::string>(), true);
        return SetKilnFullScreenWindowField(w, f, v);
      });
  registry.Register<TMBUIFSWindowFriendSelection>(SetKilnFullScreenWindowField);
  registry.Register<TMBFriendSelectionLayout>(
      [](TMBFriendSelectionLayout& l, std::string_view f, const nlohmann::json& v) {
        if (f == "rowSpacing" && v.is_number()) return (l.rowSpacing = v.get<float>(), true);
        return false;
      });
  registry.Register<TMBFriendSelectionRow>();
  registry.Register<TMBUIWindowFriendAddConfirm>(SetMessageWindowField);
  registry.Register<TMBUIWindowFriendRemoveConfirm>(SetMessageWindowField);
}

void AddVisitAddFriend(TMBSceneBuild& b);

}  // namespace friends_install_detail

namespace fid = friends_install_detail;

// The add-friend control beside the visited friend's label: shown in the house of a player the
// player does not follow yet.
class TMBUIVisitAddFriend : public engine::ComponentOf<TMBUIVisitAddFriend> {
 public:
  engine::ObjectRef<engine::SceneObject> control;

  // This only subscribes, because the control is assigned after AddComponent has returned and may
  // still be empty here.
  void Awake() override {
    TMBGlobalEventRouter* r = GlobalRouter();
    if (!r) return;
    subscriptions_.On(r->evt_SceneLoadingAnimationFinished, this, &TMBUIVisitAddFriend::Refresh)
        .On(r->evt_FriendAdded, this, &TMBUIVisitAddFriend::OnFriendAdded);
  }
  void OnDestroy() override { subscriptions_.Clear(); }
  // Hides the control in the own house, at an NPC's and at a followed player's. A new friend must
  // be in MyInfo before evt_FriendAdded fires, or FindFriend misses it and the control stays.
  void Refresh() {
    SceneObject* c = control.get();
    const TMBGlobalUserInfo* info = GlobalUserInfo();
    if (!c || !info) return;
    const std::string& shown = info->SceneInfo.KakaoId();
    c->SetActive(!info->IsMyScene() && !house::IsNPC(shown) && !info->MyInfo.FindFriend(shown));
  }
  void OnFriendAdded(const std::string&) { Refresh(); }

 private:
  using SceneObject = engine::SceneObject;
  TMBSubscriptions subscriptions_;
};

void InstallFriends() {
  // The SDK is looked up at each call, not at install, so the lists are simply empty until it
  // exists.
  TMBGlobalUserInfo::sdkAppFriends.Fill([] {
    platform::SocialSdk* sdk = platform::SocialSdk::Instance();
    return sdk ? fid::Friends(sdk->AppFriends()) : std::vector<TMBKakaoFriend>{};
  });
  TMBGlobalUserInfo::sdkOtherFriends.Fill([] {
    platform::SocialSdk* sdk = platform::SocialSdk::Instance();
    return sdk ? fid::Friends(sdk->OtherFriends()) : std::vector<TMBKakaoFriend>{};
  });
  fid::RegisterComponents();
  auto& registry = engine::ComponentRegistry::Default();
  if (!registry.Has<TMBUIVisitAddFriend>()) registry.Register<TMBUIVisitAddFriend>();
  // The controller answers the menus' Friend buttons, which fire once the interface stands.
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Controllers, "friends",
                     [](TMBSceneBuild& b) { b.controllers->AddComponent<TMBControllerFriend>(); });
  TMBSceneParts::Add(TMBSceneParts::kMain, TMBSceneStage::Panels, "friends' visit panel",
                     fid::AddVisitAddFriend);
}

namespace friends_install_detail {

// Beside the visited friend's label, where the status bar names the house's owner.
void AddVisitAddFriend(TMBSceneBuild& b) {
  // The hub and its friend panel must stand when this part runs; if either is missing, no control
  // is made.
  auto* hub = b.controllers->GetComponent<TMBControllerUIGlobalUI>();
  TMBUINewGlobalPanel* friendPanel = hub ? hub->FriendPanel.get() : nullptr;
  TMBKilnUINavigation* status = friendPanel ? friendPanel->normalPanel.get() : nullptr;
  if (!status) return;
  engine::SceneObject* add = engine::SceneObject::Create("AddFriendButton");
  add->transform().SetParent(&status->object().transform(), false);
  add->set_layer(engine::LayerMask::kUI);
  add->transform().set_local_position({-95, 415, 0});
  status->AddHitControl(add, 60, 50, [] {
    if (TMBControllerFriend* friends = TMBControllerFriend::instance())
      friends->OnClickAddFriendInFriendHome();
  });
  // Hidden until the first Refresh has judged the house. The component sits on the panel, so
  // switching the control off leaves the holder of the subscriptions alone.
  add->SetActive(false);
  status->object().AddComponent<TMBUIVisitAddFriend>()->control = add;
}

}  // namespace friends_install_detail

}  // namespace tmb
