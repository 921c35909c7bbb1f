#pragma once

// The intro scene's title: the title cats' animations, the logo, and the two intro events every
// later start-up stage keys on. Remembers in the stored settings that the title played once, so that
// later starts may skip the artwork.

#include <functional>
#include <memory>
#include <vector>

#include "core/event.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/resources.h"
#include "engine/scene_object.h"

namespace tmb {

class TMBGlobalEventRouter;

class TMBIntroTitle : public engine::ComponentOf<TMBIntroTitle>, public TMBSubscriber {
 public:
  static constexpr const char* PlayedKey = "Tamblet.TitlePlayed";
  static constexpr float PlayAnimationDelay = 0.1f;
  static constexpr float LogoDelay = 2.2f;
  static constexpr float CompleteDelay = 2.5f;

  engine::ObjectRef<engine::SceneObject> logoObject;
  std::vector<engine::ObjectRef<engine::SceneObject>> animObjects;
  std::shared_ptr<engine::SoundClip> catShowSound;
  // Plays a clip once through the game's sound service, which lives above this layer.
  std::function<void(const std::shared_ptr<engine::SoundClip>&)> playClip;
  // Brings a title cat's looks up to date before the animation; the cat views live above this layer.
  std::function<void(engine::SceneObject*)> updateAppearance;

  TMBIntroTitle();
  TMBIntroTitle(const TMBIntroTitle& o);

  static bool HasPlayed();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void PlayAnimation();
  void LogoActivate();
  void FireIntroAnimComplete();
  void OnEditInitialUserProfile();

 private:
  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
};

}  // namespace tmb
