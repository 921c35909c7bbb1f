#pragma once

// The cats' speech balloon: texts shown page by page, on a rich-text label over an atlas background or
// on a HUD graphic, and the cat arrival dialogue, where the balloon sits in a modal overlay of its own
// that a tap anywhere continues.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/resources.h"
#include "engine/ui/font.h"
#include "engine/ui/forward.h"

namespace tmb {

class TMBKilnUIHudGraphic;

class TMBUIPagedLabel : public engine::ComponentOf<TMBUIPagedLabel> {
 public:
  void Awake() override;
  void Start() override { _started = true; }
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Set(std::vector<std::string> texts);
  // Turns to the next page once the balloon has started; whether a next page exists either way.
  bool Next();
  void ShowCatArrival(std::function<void()> onContinue);
  void SetLabel(const std::string& text);
  void SetText(const std::string& text);
  int CurrentPage() const { return _currentPage; }
  engine::ui::RectTransform* ArrivalOverlay() const { return arrivalOverlay.get(); }

  engine::ObjectRef<TMBKilnUIHudGraphic> nativeLabel;
  engine::ObjectRef<engine::ui::Text> balloonLabel;
  std::shared_ptr<engine::ui::Font> balloonFont;
  engine::ObjectRef<engine::ui::Image> balloonBackground;
  std::string balloonAtlas, balloonRegion;
  std::string notifyClipName = "global-notify";

 private:
  void Evt_SceneLoadingEnded();

  std::shared_ptr<engine::Sprite> balloonSprite;
  int balloonLayer = -1;
  engine::ObjectRef<engine::ui::RectTransform> arrivalOverlay;
  bool _started = false;
  bool _registered = false;
  std::vector<std::string> _texts;
  int _currentPage = 0;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
