#pragma once

// Asks a new player to agree to the terms of service and the privacy policy: both documents on a
// modal canvas of its own, each with its agreement switch. Untouchable for its first 0.6 seconds on
// screen; gone for good once both switches are on, telling the object that waits for it.

#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/font.h"
#include "engine/ui/forward.h"

namespace tmb {

class TMBUIWindowTerms : public engine::ComponentOf<TMBUIWindowTerms> {
 public:
  static constexpr float RevealSeconds = 0.6f;
  static constexpr const char* DestroyedMessage = "OnTermsDestroyed";

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // ---- authored ----
  std::shared_ptr<engine::ui::Font> termsFont;
  std::optional<std::string> serviceTerms, privacyPolicy;
  engine::ObjectRef<engine::SceneObject> destroyMessageReceiver;

  // ---- made when created ----
  engine::ObjectRef<engine::ui::Canvas> canvas;
  engine::ObjectRef<engine::ui::CanvasGroup> visibility;
  engine::ObjectRef<engine::ui::Toggle> serviceConsent, privacyConsent;
  bool accepted = false;

 private:
  void CheckAccepted();
  engine::Routine Reveal();
};

}  // namespace tmb
