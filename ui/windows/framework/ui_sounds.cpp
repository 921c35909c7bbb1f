/*
 * Turns a button click, or the enabling of a component, into a sound request on the event router;
 * without a router the request is dropped.
 */
#include "ui/windows/framework/ui_sounds.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "ui/windows/framework/window_services.h"

namespace tmb {

void TMBUIButtonSound::OnClick() {
  if (!is_active_and_enabled()) return;
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_SoundClipRequested.Fire(type);
}

void TMBUIEventSound::OnEnable() {
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_SoundPlayRequested.Fire("Sounds/sfx/SFX_Popup_P1");
}

}  // namespace tmb
