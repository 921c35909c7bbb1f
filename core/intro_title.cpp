/*
 * Runs the intro title on three timers set in Start: the animations at 0.1 s, the logo at 2.2 s
 * and the completion at 2.5 s. Invoke names its targets by string, so the constructors register
 * the handlers under those same strings. Awake fetches the router, and the steps that announce
 * through it cope with having none.
 */
#include "core/intro_title.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/options.h"
#include "engine/media/animation.h"
#include "engine/settings.h"

namespace tmb {

TMBIntroTitle::TMBIntroTitle() {
  AnswerMessage("PlayAnimation", &TMBIntroTitle::PlayAnimation);
  AnswerMessage("LogoActivate", &TMBIntroTitle::LogoActivate);
  AnswerMessage("FireIntroAnimComplete", &TMBIntroTitle::FireIntroAnimComplete);
}

// A copy registers the handlers itself and begins with no router or subscriptions; its own Awake
// sets those up.
TMBIntroTitle::TMBIntroTitle(const TMBIntroTitle& o)
    : ComponentOf(o),
      TMBSubscriber(),
      logoObject(o.logoObject),
      animObjects(o.animObjects),
      catShowSound(o.catShowSound),
      playClip(o.playClip),
      updateAppearance(o.updateAppearance) {
  AnswerMessage("PlayAnimation", &TMBIntroTitle::PlayAnimation);
  AnswerMessage("LogoActivate", &TMBIntroTitle::LogoActivate);
  AnswerMessage("FireIntroAnimComplete", &TMBIntroTitle::FireIntroAnimComplete);
}

bool TMBIntroTitle::HasPlayed() {
  // Without game settings the answer is false, the same as before a first showing.
  return engine::Settings::HasGame() && engine::Settings::Game().GetInt(PlayedKey, 0) == 1;
}

void TMBIntroTitle::Awake() {
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  router_ = b ? b->router() : nullptr;
  if (router_)
    subscriptions_.On(router_->evt_EditInitialUserProfile, this, &TMBIntroTitle::OnEditInitialUserProfile);
}

void TMBIntroTitle::Start() {
  if (updateAppearance)
    for (auto& o : animObjects)
      if (o) updateAppearance(o.get());
  Invoke("PlayAnimation", PlayAnimationDelay);
  Invoke("LogoActivate", LogoDelay);
  Invoke("FireIntroAnimComplete", CompleteDelay);
}

void TMBIntroTitle::OnDestroy() {
  if (router_ && !TMBGlobalBinder::IsShuttingDown()) subscriptions_.Clear();
}

void TMBIntroTitle::PlayAnimation() {
  if (router_) router_->evt_IntroAnimStarted.Fire();
  TMBGlobalBinder* b = TMBGlobalBinder::instance();
  // A missing binder or options object counts as sound off.
  const bool sound = b && b->Options() && b->Options()->IsOn(TMBGlobalOptions::Types::UseEffectSound);
  if (sound && catShowSound && playClip) playClip(catShowSound);
  for (auto& o : animObjects) {
    if (!o) continue;
    auto* anim = o->GetComponent<engine::Animation>();
    if (!anim) continue;
    std::vector<std::string> names;
    // The names are copied first, so that no clip is queued while the state list is being walked.
    for (engine::AnimationState* s : anim->states()) names.push_back(s->name());
    for (size_t i = 0; i < names.size(); ++i) {
      // With states A, B and C, A starts now, while B and C wait for the clips before them and
      // fade in over 0.3 s.
      if (i == 0)
        anim->PlayQueued(names[i], engine::QueueMode::kPlayNow);
      else
        anim->CrossFadeQueued(names[i], 0.3f, engine::QueueMode::kCompleteOthers);
    }
  }
  // Out of the camera's way once the title cats have taken over.
  object().transform().set_position({0, -100.15f, 0});
}

void TMBIntroTitle::LogoActivate() {
  if (logoObject) logoObject->SetActive(true);
}

void TMBIntroTitle::FireIntroAnimComplete() {
  // The flag is saved before the event fires, so a handler that asks HasPlayed gets true when
  // there are game settings. Later runs skip the write but still fire the event.
  if (!HasPlayed() && engine::Settings::HasGame()) {
    engine::Settings::Game().SetInt(PlayedKey, 1);
    engine::Settings::Game().Save();
  }
  if (router_) router_->evt_IntroAnimCompleted.Fire();
}

void TMBIntroTitle::OnEditInitialUserProfile() {
  object().SetActive(false);
}

}  // namespace tmb
