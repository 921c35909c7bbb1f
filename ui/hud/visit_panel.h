#pragma once

// The bottom of the HUD in a friend's house: the visit panel's buttons fitted to the visited user, the
// label with that user's id, and the plain holder of the same HUD.

#include <string>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBKilnUIHudGraphic;

class TMBUIVisitNormalPanel : public engine::ComponentOf<TMBUIVisitNormalPanel> {
 public:
  static constexpr const char* ButtonNames[6] = {"MailButton",        "GiftButton", "FriendButton",
                                                 "VisitorBookButton", "ShowIcon",   "HideIcon"};
  void Awake() override;
  void OnDestroy() override;

  bool isMyFriend() const;
  void OnSceneLoadingAnimationFinished();
  void OnGlobalMenuButtonClick(TMBUIGlobalMenuButton_Types type);
  bool shown(const char* button) const;

 private:
  void Show(const char* button, bool on);
  TMBGlobalEventRouter* router = nullptr;
  TMBSubscriptions subscriptions_;
};

class TMBUIGlobalFriendLoader : public engine::ComponentOf<TMBUIGlobalFriendLoader> {
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  engine::ObjectRef<TMBKilnUIHudGraphic> id;
  void Refresh();
  void OnClickFriendProfilePicture();

 private:
  TMBGlobalEventRouter* router = nullptr;
  int sceneLoadedListener_ = 0;
  TMBSubscriptions subscriptions_;
};

class TMBUIGlobalHDDPanel : public engine::ComponentOf<TMBUIGlobalHDDPanel> {
 public:
  void Awake() override;

 private:
  TMBGlobalEventRouter* _router = nullptr;
};

}  // namespace tmb
