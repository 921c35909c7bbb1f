/*
 * Chooses between the two lists each time the component is enabled; a change of house in between
 * goes unnoticed.
 */
#include "ui/windows/framework/npc_scene_switcher.h"

#include "core/global_binder.h"
#include "data/state/friend_property.h"
#include "data/state/user_info.h"

namespace tmb {

using engine::SceneObject;

void TMBUINpcSceneSwitcher::OnEnable() {
  TMBGlobalBinder* binder = TMBGlobalBinder::instance();
  TMBGlobalUserInfo* user = binder ? binder->UserInfo() : nullptr;
  // Without a binder or user info the house counts as an ordinary one.
  const bool npc = user && TMBFriendProperty::IsNPC(user->SceneInfo.KakaoId());
  for (const auto& o : activesOnTambletNpcScene)
    if (SceneObject* s = o.get()) s->SetActive(npc);
  for (const auto& o : inactivesOnTambletNpcScene)
    if (SceneObject* s = o.get()) s->SetActive(!npc);
}

}  // namespace tmb
