#pragma once

// Shows the cats' emotion bubbles and speech balloons from the behaviour's events: which icon stands
// for which situation, which bubble wins, that a bubble pushes a balloon away, and that a zoom clears
// every balloon.

#include <string>

#include "core/forward.h"
#include "core/subscriptions.h"
#include "data/tables/cat_enums.h"
#include "engine/component.h"

namespace tmb {

class TMBCatAI;
class TMBGlobalEventRouter;

class TMBControllerEmotion : public engine::ComponentOf<TMBControllerEmotion> {
 public:
  void Awake() override;
  void OnDestroy() override;

  void OnCatEmotionShow(TMBCatAI* cat, TMBCat_EmotionType type);
  void ShowEmotion(TMBCatAI* cat, TMBCat::EmotionType type);
  void OnCatEmotionHide(TMBCatAI* cat);
  void OnCatDialogShow(TMBCatAI* cat, const std::string& text, float seconds);
  void OnCatDialogHide(TMBCatAI* cat);
  void OnCameraZoomStarted();

 private:
  TMBGlobalEventRouter* _router = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
