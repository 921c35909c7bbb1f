/*
 * Measures speed by counting calls over an interval and dividing by the time that really passed.
 * One component counts interface passes and draws its line through a registered drawer, the other
 * counts updates and writes to a graphic or text on its own object. Both hold their last figures
 * until the next interval closes.
 */
#include "ui/debug/frame_rate.h"

#include <cstdio>

#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/text.h"
#include "ui/hud/navigation.h"

namespace tmb {

namespace {

float Now() {
  return engine::Time::Current().time();
}

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

void TMBControllerVisualDebug::OnEnable() {
  // The drawer holds a handle, so a pass that comes after the component is gone draws nothing.
  drawer_ = engine::GUI::AddDrawer(runtime(), [self = engine::ObjectRef<TMBControllerVisualDebug>(this)] {
    if (TMBControllerVisualDebug* d = self.get()) d->OnGUI();
  });
}

void TMBControllerVisualDebug::OnDisable() {
  if (drawer_) engine::GUI::RemoveDrawer(runtime(), drawer_);
  drawer_ = 0;
}

void TMBControllerVisualDebug::OnGUI() {
  const float now = Now();
  if (now > _lastUpdatedTime + _fpsInterval) {
    const float span = now - _lastUpdatedTime;
    // The real span is used because the closing pass comes late: 61 passes in 1.02 seconds show as
    // 60 fps and 16.72 ms.
    _fps = static_cast<float>(_frames) / span;
    _timePerFrame = _frames > 0 ? span / static_cast<float>(_frames) : 0;
    _frames = 0;
    _lastUpdatedTime = now;
  } else {
    ++_frames;
  }
  int64_t aguid = 0;
  if (TMBGlobalBinder* b = TMBGlobalBinder::instance())
    if (TMBGlobalUserInfo* info = b->UserInfo()) aguid = info->SceneInfo.AGuid();
  content.text = "AGUID : " + std::to_string(aguid) + ",   " + Fixed(_fps, 0) + " fps,   " +
                 Fixed(static_cast<double>(_timePerFrame) * 1000.0, 2) + " ms";
  style.fontSize = fontSize;
  engine::GUI::Label(rectAGUID, content, style);
}

void FPSDisplayScript::Start() {
  hudLabel = GetComponent<TMBKilnUIHudGraphic>();
  if (!label && !hudLabel) label = GetComponent<engine::ui::Text>();
  _lastUpdatedTime = Now();
}

void FPSDisplayScript::Update() {
  const float now = Now();
  if (now > _lastUpdatedTime + interval) {
    // The cast drops the fraction: 59 frames in 1.02 seconds give 57, and the time shown follows
    // from that, 1000 / 57 = 17.544 ms.
    _fps = static_cast<int>(static_cast<float>(_frames) / (now - _lastUpdatedTime));
    _frames = 0;
    _lastUpdatedTime = now;
    // No frame in a whole interval has no frame time to show.
    const std::string ms = _fps > 0 ? Fixed(1000.0f / static_cast<float>(_fps), 3) : Fixed(0, 3);
    const std::string text = "fps: " + std::to_string(_fps) + " / " + ms + " ms";
    if (TMBKilnUIHudGraphic* g = hudLabel.get()) {
      g->SetText(text);
    } else if (engine::ui::Text* t = label.get()) {
      t->set_text(text);
    }
  }
  ++_frames;
}

}  // namespace tmb
