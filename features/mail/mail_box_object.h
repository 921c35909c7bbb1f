#pragma once

// The mailbox on the tree top. At home it lights while a letter or notice is unread or a gift waits
// to be opened, and a tap opens the mail box; in a mutual friend's house a tap writes to the owner,
// in anyone else's it says that only mutual friends take letters.

#include <string>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace tmb {

class TMBGlobalEventRouter;
class TMBMailProperty;

class TMBMailBox : public engine::ComponentOf<TMBMailBox> {
 public:
  static constexpr const char* LightName = "Light";

  TMBMailBox();
  TMBMailBox(const TMBMailBox& o);
  void Start() override;
  void OnDestroy() override;

  // At home, sets the light a frame later, once every change of the frame has reached the box.
  void UpdateLight();
  static bool hasUnreadMails();
  // The tap that began and ended on the mailbox.
  void touchMeHandler();

  engine::ObjectRef<engine::SceneObject> light;

 private:
  void OnMailAsRead(TMBMailProperty*) { UpdateLight(); }
  engine::Routine DelayUpdateLight();

  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
};

// Gives the tree's mailbox its component and its touch, once for each tree built.
void AttachMailBox();

}  // namespace tmb
