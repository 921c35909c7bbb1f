/*
 * Forwards the world's sound and popup requests to handlers held in two process-wide instances,
 * dropping a request whose handler is unset. Handlers can be assigned through Get() at any point,
 * since each call looks its handler up afresh.
 */
#include "world/world_services.h"

#include "core/seam_registry.h"

namespace tmb {

TMBWorldSound& TMBWorldSound::Get() {
  static TMBWorldSound s;
  return s;
}

namespace {
// The lambdas test their slot when called, not when the table is built, so handlers assigned later
// still count as present. The popup slot shares this table.
const TMBSeamRegistration kSound[] = {
    {"TMBWorldSound.play", [] { return static_cast<bool>(TMBWorldSound::Get().play); }},
    {"TMBWorldSound.playLooping", [] { return static_cast<bool>(TMBWorldSound::Get().playLooping); }},
    {"TMBWorldSound.stop", [] { return static_cast<bool>(TMBWorldSound::Get().stop); }},
    {"TMBWorldSound.playClip", [] { return static_cast<bool>(TMBWorldSound::Get().playClip); }},
    {"TMBWorldSound.muteBGM", [] { return static_cast<bool>(TMBWorldSound::Get().muteBGM); }},
    {"TMBWorldPopups.addEvent", [] { return static_cast<bool>(TMBWorldPopups::Get().addEvent); }},
};
}  // namespace

TMBWorldPopups& TMBWorldPopups::Get() {
  static TMBWorldPopups p;
  return p;
}

void TMBWorldPopups::AddEvent(TMBPopupEvent_Type type, float duration, std::vector<std::any> data) {
  // The by-value data is moved on to the handler; with none set, the event is lost, not kept for
  // later.
  if (Get().addEvent) Get().addEvent(type, duration, std::move(data));
}

void TMBWorldSound::Play(const std::string& path) {
  // An empty path is ignored even when a handler is set.
  if (!path.empty() && Get().play) Get().play(path);
}

void TMBWorldSound::PlayLooping(const std::string& path) {
  if (!path.empty() && Get().playLooping) Get().playLooping(path);
}

void TMBWorldSound::Stop(const std::string& path) {
  if (!path.empty() && Get().stop) Get().stop(path);
}

void TMBWorldSound::PlayClip(int32_t clipType) {
  // No range check here: 0 and negative numbers reach the handler too.
  if (Get().playClip) Get().playClip(clipType);
}

void TMBWorldSound::MuteBGM(bool mute) {
  if (Get().muteBGM) Get().muteBGM(mute);
}

}  // namespace tmb
