/*
 * Turns static calls into events on the global router and holds no state of its own. Each call
 * looks the router up afresh, so one made before there is a router is dropped, not kept for later.
 */
#include "world/base/world_services.h"

#include "core/event_router.h"
#include "core/global_binder.h"

namespace tmb {

void TMBWorldPopups::AddEvent(TMBPopupEvent_Type type, float duration, std::vector<std::any> data) {
  // The event carries its data before its duration, the reverse of this method's parameters, so
  // handlers must take them in that order.
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_PopupEventRequested.Fire(type, data, duration);
}

void TMBWorldSound::Play(const std::string& path) {
  if (TMBGlobalEventRouter* r = ExistingRouter(); r && !path.empty()) r->evt_SoundPlayRequested.Fire(path);
}

void TMBWorldSound::PlayLooping(const std::string& path) {
  if (TMBGlobalEventRouter* r = ExistingRouter(); r && !path.empty()) r->evt_SoundLoopRequested.Fire(path);
}

void TMBWorldSound::Stop(const std::string& path) {
  if (TMBGlobalEventRouter* r = ExistingRouter(); r && !path.empty()) r->evt_SoundStopRequested.Fire(path);
}

void TMBWorldSound::PlayClip(int32_t clipType) {
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_SoundClipRequested.Fire(clipType);
}

void TMBWorldSound::MuteBGM(bool mute) {
  if (TMBGlobalEventRouter* r = ExistingRouter()) r->evt_BGMMuteRequested.Fire(mute);
}

}  // namespace tmb
