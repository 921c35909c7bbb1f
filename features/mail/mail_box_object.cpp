/*
 * Hooks a mailbox onto the house's tree, keeps its light in step with waiting mail and answers
 * touches on it. AttachMailBox sets up the object, and the touch component then sends its touches
 * to touchMeHandler by name. Router events lead to UpdateLight, which leaves the actual switching
 * to a routine one frame later.
 */
#include "features/mail/mail_box_object.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/text.h"
#include "data/state/game_context_binder.h"
#include "data/state/mail_container.h"
#include "data/state/user_info.h"
#include "data/state/user_names.h"
#include "engine/scene_object.h"
#include "features/mail/mail_controller.h"
#include "world/base/touch.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

TMBMailBox::TMBMailBox() {
  AnswerMessage("touchMeHandler", &TMBMailBox::touchMeHandler);
}

// Members not named here start at their defaults, so a copy registers its own handler and finds
// its light and router again in Start.
TMBMailBox::TMBMailBox(const TMBMailBox& o) : engine::ComponentOf<TMBMailBox>(o) {
  AnswerMessage("touchMeHandler", &TMBMailBox::touchMeHandler);
}

void TMBMailBox::Start() {
  if (!light) light = object().FindChild(LightName);
  router_ = GlobalRouter();
  if (router_) {
    using M = TMBMailBox;
    subscriptions_.On(router_->evt_MailListChanged, this, &M::UpdateLight)
        .On(router_->evt_GiftListChanged, this, &M::UpdateLight)
        .On(router_->evt_SceneLoadingEnded, this, &M::UpdateLight)
        .On(router_->evt_MailAsRead, this, &M::OnMailAsRead);
  }
  // Sets the light from mail that arrived before the subscriptions existed.
  UpdateLight();
}

void TMBMailBox::OnDestroy() {
  subscriptions_.Clear();
  router_ = nullptr;
}

// One non-zero count is enough: no mails, no notices and 1 unopened gift still gives true. Without
// a container the answer is false.
bool TMBMailBox::hasUnreadMails() {
  TMBGameContextBinder* c = TMBGameContextBinder::instance();
  const TMBGlobalMailContainer* box = c ? c->mailContainer() : nullptr;
  if (!box) return false;
  return box->UnreadMailCount() > 0 || box->UnreadNoticeCount() > 0 || box->UnOpenedGiftCount() > 0;
}

void TMBMailBox::UpdateLight() {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!info || !info->IsMyScene() || !object().active_in_hierarchy()) return;
  // Stopping the pending routine first folds a burst of events into one update.
  StopRoutine("DelayUpdateLight");
  StartRoutine("DelayUpdateLight", DelayUpdateLight());
}

engine::Routine TMBMailBox::DelayUpdateLight() {
  co_await engine::WaitNextFrame{};
  // The counts are read after the wait, so they include changes made later in the requesting
  // frame.
  if (engine::SceneObject* l = light.get()) l->SetActive(hasUnreadMails());
}

void TMBMailBox::touchMeHandler() {
  const TMBGlobalUserInfo* info = GlobalUserInfo();
  if (!info || !router_) return;
  if (info->IsMyScene()) {
    router_->evt_MailShowList.Fire();
    return;
  }
  // The same check the friend house's Mail button makes.
  if (TMBControllerMail* mail = TMBControllerMail::instance()) mail->OnMailWriteInFriendHome();
}

void AttachMailBox() {
  TMBTree* tree = house::CurrentTree();
  engine::SceneObject* top = tree ? tree->top.get() : nullptr;
  engine::SceneObject* box = top ? top->FindChild("MailBox") : nullptr;
  // An existing component ends the call here, so repeated calls add nothing twice.
  if (!box || box->GetComponent<TMBMailBox>()) return;
  if (!box->FindChild(TMBMailBox::LightName)) {
    engine::SceneObject* l = box->runtime().CreateObject(TMBMailBox::LightName, box);
    l->SetActive(false);
  }
  box->AddComponent<TMBMailBox>();
  auto* touch = box->GetComponent<TMBTouch>();
  if (!touch) touch = box->AddComponent<TMBTouch>();
  touch->listener = box;
  touch->touchMeHandler = "touchMeHandler";
}

}  // namespace tmb
