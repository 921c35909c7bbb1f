/*
 * Plays music, ambience and effects through audio sources added to one long-lived object. Requests
 * arrive as router events or direct calls, the clip is fetched from the sound container, and a
 * callback starts it on the source meant for that kind of sound. FixedUpdate drives what takes
 * time: the change of music, the hand-over from the intro and the volume fades. Clips may arrive
 * after the controller is gone, so the callbacks hold a checked handle to it. Sources are built
 * before router events are bound, as the handlers use them.
 */
#include "ui/startup/sound_controller.h"

#include <algorithm>
#include <random>
#include <variant>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/options.h"
#include "core/sound_container.h"
#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "engine/media/audio.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/settings.h"
#include "ui/startup/asset_bundle_manager.h"

namespace tmb {

namespace {
const std::map<TMBControllerSound::ClipTypes, const char*>& Paths() {
  using T = TMBControllerSound::ClipTypes;
  static const std::map<T, const char*> paths = {{T::GlobalClick, "SFX_BtnClick1"},
                                                 {T::Celebration, "SFX_Celebration1"},
                                                 {T::RewardCelebration01, "SFX_Celebration1"},
                                                 {T::RewardCelebration02, "SFX_Celebration2"},
                                                 {T::MailOpen, "SFX_Mail_Open"},
                                                 {T::MailSend, "SFX_Mail_Send"},
                                                 {T::MailDelete, "SFX_Mail_Delete"},
                                                 {T::InventoryOpen, "SFX_Storage_Open"},
                                                 {T::InventoryClose, "SFX_Storage_Close"},
                                                 {T::ShopEnter, "SFX_Shop_Enter"},
                                                 {T::ConcertGift, "SFX_Cat_Concert_Gift"},
                                                 {T::MiniGameClick, "SFX_Game_BtnClick"},
                                                 {T::CatFeed, "SFX_BtnClick_P4"}};
  return paths;
}
}  // namespace

// Gives the bare clip name without its folder, or an empty string for a type that has no entry,
// which Play(ClipTypes) takes as nothing to play.
std::string TMBControllerSound::ClipPath(ClipTypes type) {
  auto it = Paths().find(type);
  return it == Paths().end() ? std::string() : it->second;
}

// An exclusive type goes through PlayEx and its single source, so such sounds cut each other off;
// the other types may overlap.
bool TMBControllerSound::IsExclusive(ClipTypes type) {
  using T = ClipTypes;
  static const std::set<T> ex = {T::GlobalClick,   T::MailOpen,       T::MailDelete,
                                 T::InventoryOpen, T::InventoryClose, T::ShopEnter};
  return ex.count(type) > 0;
}

TMBControllerSound::TMBControllerSound(const TMBControllerSound& o)
    : ComponentOf(o), useBGM(o.useBGM), useEffectSound(o.useEffectSound), pick(o.pick) {}

TMBControllerSound::~TMBControllerSound() = default;

// Returns the cached controller, else the one on the object called _name, else creates whatever is
// missing. Null only when there is no runtime.
TMBControllerSound* TMBControllerSound::instance() {
  if (_instance) return _instance.get();
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) return nullptr;
  engine::SceneObject* holder = rt->Find(_name);
  TMBControllerSound* found = holder ? holder->GetComponent<TMBControllerSound>() : nullptr;
  if (!found) {
    if (!holder) holder = engine::SceneObject::Create(_name);
    found = holder->AddComponent<TMBControllerSound>();
  }
  _instance = found;
  return found;
}

// Answers true while the binder or its options do not exist, so sound counts as on until the
// options can say otherwise.
bool TMBControllerSound::OptionOn(bool music) {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (!b || !b->Options()) return true;
  return b->Options()->IsOn(music ? TMBGlobalOptions::Types::UseBGM
                                  : TMBGlobalOptions::Types::UseEffectSound);
}

void TMBControllerSound::Awake() {
  Build();
  // During the global binder's own set-up its instance already answers, with the router made.
  if (TMBGlobalBinder* b = TMBGlobalBinder::Existing()) Bind(b->router());
  object().DontDestroyOnLoad();
}

void TMBControllerSound::Build() {
  if (built_) return;
  built_ = true;
  if (bgmPaths.empty())
    for (const char* n : {"TMB_BGM1", "TMB_BGM2", "TMB_BGM3"}) bgmPaths.push_back(soundBgmRoot + n);
  _currentBgm.source = NewSource();
  _sfxNormal.source = NewSource();
  _sfxDeploy.source = NewSource();
  _sourceEx = NewSource();
  oneShot_ = NewSource();
}

void TMBControllerSound::OnDestroy() {
  subscriptions_.Clear();
  router_ = nullptr;
  fades_.clear();
}

void TMBControllerSound::Bind(TMBGlobalEventRouter* router) {
  // Clearing first lets Bind be called again with another router, or with null to detach, without
  // a handler being registered twice.
  subscriptions_.Clear();
  router_ = router;
  if (!router_) return;
  using C = TMBControllerSound;
  subscriptions_.On(router_->evt_OptionChanged, this, &C::OnOptionChanged)
      .On(router_->evt_DeploymentStart, this, &C::OnDeploymentStart)
      .On(router_->evt_DeploymentDone, this, &C::OnDeploymentDone)
      .On(router_->evt_IntroStillCutStarted, this, &C::OnIntroStillCutStarted)
      .On(router_->evt_IntroStillCutEnded, this, &C::OnIntroStillCutEnded)
      .On(router_->evt_SoundPlayRequested, this, &C::OnPlayRequested)
      .On(router_->evt_SoundLoopRequested, this, &C::PlayLooping)
      .On(router_->evt_SoundStopRequested, this, &C::OnStopRequested)
      .On(router_->evt_SoundClipRequested, this, &C::OnClipRequested)
      .On(router_->evt_BGMMuteRequested, this, &C::MuteBGM);
}

TMBGlobalSoundContainer* TMBControllerSound::Container() {
  // Looked up on each call until the game context supplies it, then kept. Without a container
  // GetSound and GetBGM drop the request and the callback never runs.
  if (!container)
    if (TMBGameContextBinder* ctx = TMBGameContextBinder::instance()) container = ctx->soundContainer();
  return container.get();
}

void TMBControllerSound::GetSound(const std::string& path, std::function<void(const Clip&)> then) {
  if (TMBGlobalSoundContainer* c = Container()) c->GetSound(path, std::move(then));
}

void TMBControllerSound::GetBGM(const std::string& path, std::function<void(const Clip&)> then) {
  if (TMBGlobalSoundContainer* c = Container()) c->GetBGM(path, std::move(then));
}

void TMBControllerSound::FixedUpdate() {
  FixedStep(runtime().time().delta_time());
}

void TMBControllerSound::PlayAmbience(TMBFadeInOutSound& channel, const std::string& name) {
  if (!useBGM()) return;
  engine::ObjectRef<TMBControllerSound> self(this);
  TMBFadeInOutSound* target = &channel;
  GetSound(soundFXRoot + name, [self, target](const Clip& clip) {
    if (!self || !target->source) return;
    target->source->set_clip(clip);
    target->source->set_loop(true);
    target->source->Play();
  });
}

void TMBControllerSound::OnOptionChanged(TMBGlobalOptions_Types option, const TMBOptionValue& value) {
  if (option != TMBGlobalOptions_Types::UseBGM) return;
  // The value may come as a bool or as an integer, where any number but 0 means on: 1 gives true,
  // 0 gives false.
  const bool on = std::holds_alternative<bool>(value) ? std::get<bool>(value) : std::get<int32_t>(value) != 0;
  OnUseBGMChanged(on);
}

// Changes from day to night sound. The force-quit flags end fades still running in the opposite
// direction; otherwise a fade-in and a fade-out would pull at the same source in each step.
void TMBControllerSound::OnDeploymentStart() {
  _currentBgm.fadeInForceQuit = _sfxNormal.fadeInForceQuit = true;
  _sfxDeploy.fadeOutForceQuit = true;
  PlayAmbience(_sfxDeploy, "SFX_Ambience_Night");
  FadeOut(_currentBgm, false);
  FadeOut(_sfxNormal, false);
  // FadeIn ignores a source already at full volume, so the night ambience has to start from 0.
  if (_sfxDeploy.source) _sfxDeploy.source->set_volume(0);
  FadeIn(_sfxDeploy);
  // StepRotation sees this at its next whole second and gives up the rotation instead of starting
  // another piece.
  _shuffleBgmForceQuit = true;
}

// The way back to day sound, with the flags set the other way round. The music is chosen anew and
// not resumed, and both day channels start from 0 so that FadeIn accepts them.
void TMBControllerSound::OnDeploymentDone() {
  _currentBgm.fadeOutForceQuit = _sfxNormal.fadeOutForceQuit = true;
  _sfxDeploy.fadeInForceQuit = true;
  UnloadBgm();
  PlayBgm();
  PlayAmbience(_sfxNormal, "SFX_Ambience_Daylight");
  for (auto* c : {&_currentBgm, &_sfxNormal}) {
    if (c->source) c->source->set_volume(0);
    FadeIn(*c);
  }
  FadeOut(_sfxDeploy, false);
}

void TMBControllerSound::OnIntroStillCutStarted(bool firstStart) {
  if (firstStart) {
    if (!useBGM()) return;
    // The intro music has a channel of its own, beside the playlist's.
    TMBFadeInOutSound* intro = &intros_.emplace_back();
    intro->source = NewSource();
    // The entry's address is kept here, in the callback below and in running fades, so entries of
    // intros_ must not move or be erased while any of these is in use.
    _bgmIntro = intro;
    engine::ObjectRef<TMBControllerSound> self(this);
    GetBGM(soundBgmRoot + IntroBgmName, [self, intro](const Clip& clip) {
      if (!self || !intro->source) return;
      intro->source->set_clip(clip);
      intro->source->set_loop(false);
      intro->source->set_volume(self->defaultVolume);
      intro->source->Play();
      self->FadeIn(*intro);
    });
    return;
  }
  PlayBgm();
  PlayAmbience(_sfxNormal, "SFX_Ambience_Daylight");
}

void TMBControllerSound::OnIntroStillCutEnded() {
  if (useBGM() && _bgmIntro) FadeOut(*_bgmIntro, true);
  // Seconds that FixedStep counts down before it calls HandOverFromIntro; at 0.02 a step that is
  // about 145 steps, time for the fade-out above to run.
  introHandOver_ = 2.9;
}

void TMBControllerSound::HandOverFromIntro() {
  PlayBgm();
  PlayAmbience(_sfxNormal, "SFX_Ambience_Daylight");
  // The intro's channel is let go (a fade still under way takes its source away at its end), and its
  // music leaves memory.
  _bgmIntro = nullptr;
  if (TMBGlobalSoundContainer* c = Container()) c->Remove(soundBgmRoot + IntroBgmName);
  AssetBundleManager::Instance().Unload(IntroBgmBundle, true);
}

engine::AudioSource* TMBControllerSound::NewSource() {
  auto* s = object().AddComponent<engine::AudioSource>();
  s->set_play_on_awake(false);
  s->set_volume(defaultVolume);
  return s;
}

void TMBControllerSound::Play(const std::string& path) {
  if (path.empty() || !useEffectSound()) return;
  engine::ObjectRef<TMBControllerSound> self(this);
  GetSound(path, [self](const Clip& clip) {
    if (self) self->PlayClip(clip);
  });
}

void TMBControllerSound::Play(ClipTypes type) {
  const std::string p = ClipPath(type);
  if (p.empty()) return;
  if (IsExclusive(type)) {
    PlayEx(soundFXRoot + p);
  } else {
    Play(soundFXRoot + p);
  }
}

void TMBControllerSound::PlayEx(const std::string& path) {
  if (path.empty() || !useEffectSound()) return;
  engine::ObjectRef<TMBControllerSound> self(this);
  GetSound(path, [self](const Clip& clip) {
    engine::AudioSource* ex = self ? self->_sourceEx : nullptr;
    if (!ex) return;
    // A second exclusive effect cuts the first off.
    if (ex->is_playing()) ex->Stop();
    ex->set_clip(clip);
    ex->Play();
  });
}

// The clip is fetched only to compare it: the first source that holds the same clip is stopped and
// the search ends there.
void TMBControllerSound::Stop(const std::string& path) {
  engine::ObjectRef<TMBControllerSound> self(this);
  GetSound(path, [self](const Clip& clip) {
    if (!self) return;
    for (engine::AudioSource* source : self->object().GetComponents<engine::AudioSource>()) {
      if (source->clip() == clip) {
        source->Stop();
        return;
      }
    }
  });
}

// Gives each looping sound a channel and source of its own, started at volume 0 and then faded in.
// In deployment mode the fade is left out, so the loop starts silent.
void TMBControllerSound::PlayLooping(const std::string& path) {
  engine::ObjectRef<TMBControllerSound> self(this);
  GetSound(path, [self](const Clip& clip) {
    if (!self) return;
    TMBControllerSound& s = *self;
    TMBFadeInOutSound& channel = s.loops_.emplace_back();
    channel.source = s.NewSource();
    channel.source->set_clip(clip);
    channel.source->set_loop(true);
    channel.source->set_volume(0);
    channel.source->Play();
    TMBGlobalBinder* b = TMBGlobalBinder::Existing();
    const bool editing = b && b->State() && b->State()->IsDeploymentMode;
    if (!editing) s.FadeIn(channel);
  });
}

void TMBControllerSound::MuteAllExceptBGM(bool mute) {
  for (engine::AudioSource* source : object().GetComponents<engine::AudioSource>()) {
    // These three channels keep their volume, which the fades manage; the exclusive, one-shot,
    // loop and intro sources are set to 0 or 1.
    if (source == _currentBgm.source || source == _sfxNormal.source || source == _sfxDeploy.source) continue;
    source->set_volume(mute ? 0.f : 1.f);
  }
}

void TMBControllerSound::PlayClip(const std::shared_ptr<engine::SoundClip>& clip) {
  // Taken from the stored settings, or 1 when nothing is stored. At 0.01 or below the sound is
  // skipped: 0.005 plays nothing, 0.02 plays very softly.
  const float scale = engine::Settings::Game().GetFloat("Sound", 1.0f);
  if (!clip || scale <= 0.01f || !oneShot_) return;
  oneShot_->set_pitch(1);
  oneShot_->PlayOneShot(clip, scale);
}

// While _playDefaultBgm is unset the first path in the list is returned; after that the choice is
// free and may fall on the same piece again. An empty list gives an empty path.
std::string TMBControllerSound::NextBgm() {
  if (bgmPaths.empty()) return {};
  if (!_playDefaultBgm) {
    _playDefaultBgm = true;
    return bgmPaths.front();
  }
  size_t i;
  if (pick) {
    // Holds the callback's answer inside the list: with three paths an answer of 5 becomes 2.
    i = std::min(pick(bgmPaths.size()), bgmPaths.size() - 1);
  } else {
    static std::mt19937 rng{std::random_device{}()};
    i = std::uniform_int_distribution<size_t>(0, bgmPaths.size() - 1)(rng);
  }
  return bgmPaths[i];
}

void TMBControllerSound::PlayBgm() {
  if (!useBGM()) return;
  engine::ObjectRef<TMBControllerSound> self(this);
  GetBGM(NextBgm(), [self](const Clip& clip) {
    if (!self || !self->_currentBgm.source) return;
    TMBControllerSound& s = *self;
    s._currentBgm.source->set_clip(clip);
    s._currentBgm.source->set_loop(false);
    s._currentBgm.source->Play();
    s._shuffleBgmForceQuit = false;
    // Leaves two seconds after the piece: a clip of 120 seconds gives a wait of 122. Counting
    // starts when the clip arrives, not when it was asked for.
    s.rotationWait_ = clip->length() + 2.0;
    s.rotationSeconds_ = 0;
    s.rotationSecondGone_ = 0;
  });
}

void TMBControllerSound::UnloadBgm() {
  // Only the music that plays stays in memory.
  TMBGlobalSoundContainer* c = Container();
  // Every listed piece goes, so callers unload first and then call PlayBgm; the other order would
  // remove the piece just requested.
  for (const std::string& path : bgmPaths) {
    if (c) c->Remove(path);
    AssetBundleManager::Instance().Unload(TMBGlobalSoundContainer::GetBundleNameFromPath(path), true);
  }
}

void TMBControllerSound::StopBgm() {
  for (auto* s : {&_currentBgm, &_sfxNormal, &_sfxDeploy})
    if (s->source) s->source->Stop();
  _shuffleBgmForceQuit = true;
}

void TMBControllerSound::MuteBGM(bool mute) {
  // With the music option off there is nothing to mute, and an unmute must not start music.
  if (!useBGM()) return;
  if (mute) {
    StopBgm();
  } else {
    UnloadBgm();
    PlayBgm();
  }
}

void TMBControllerSound::OnUseBGMChanged(bool on) {
  if (on) {
    UnloadBgm();
    PlayBgm();
  } else {
    StopBgm();
  }
}

void TMBControllerSound::FadeIn(TMBFadeInOutSound& s) {
  // A source at full volume needs no fade. The flag is cleared below because an earlier cancel
  // would otherwise make FixedStep drop the new entry at once.
  if (!s.source || s.source->volume() >= defaultVolume) return;
  s.fadeInForceQuit = false;
  fades_.push_back({&s, true, false});
}

void TMBControllerSound::FadeOut(TMBFadeInOutSound& s, bool remove) {
  if (!s.source) return;
  // Already silent, so no fade is queued; a source marked for removal is destroyed here, as no
  // later step would do it.
  if (s.source->volume() <= 0) {
    if (remove) {
      engine::Destroy(s.source);
      s.source = nullptr;
    }
    return;
  }
  s.fadeOutForceQuit = false;
  fades_.push_back({&s, false, remove});
}

void TMBControllerSound::Stop(TMBFadeInOutSound& s) {
  s.fadeInForceQuit = true;
  FadeOut(s, true);
}

void TMBControllerSound::StepRotation(float dt) {
  // Negative means that no rotation is under way; PlayBgm sets a new wait.
  if (rotationWait_ < 0) return;
  // The rotation looks once a second: at the whole second that reaches the wait the next music plays,
  // and a stop asked for meanwhile is seen at the next whole second.
  for (rotationSecondGone_ += dt; rotationSecondGone_ >= 1.0 && rotationWait_ >= 0;) {
    // Subtracting keeps the remainder: a step of 2.5 seconds counts two seconds and carries 0.5
    // over. With a wait of 122.5 the change falls on second 123.
    rotationSecondGone_ -= 1.0;
    ++rotationSeconds_;
    if (rotationSeconds_ >= rotationWait_) {
      // Ended before PlayBgm is called, because its callback may set the next wait at once and
      // that value must not be overwritten.
      rotationWait_ = -1;
      if (!_shuffleBgmForceQuit) {
        UnloadBgm();
        PlayBgm();
      }
    } else if (_shuffleBgmForceQuit) {
      rotationWait_ = -1;
    }
  }
}

// Rotation and hand-over come before the fades, since callbacks they trigger may add entries to
// fades_. An entry added during the loop below would be lost when the rebuilt list replaces the
// old one.
void TMBControllerSound::FixedStep(float dt) {
  StepRotation(dt);
  if (introHandOver_ >= 0) {
    introHandOver_ -= dt;
    if (introHandOver_ < 0) HandOverFromIntro();
  }
  std::vector<Fade> next;
  for (auto& f : fades_) {
    auto* src = f.sound->source;
    if (!src) continue;
    if (f.in) {
      if (f.sound->fadeInForceQuit) continue;
      // With a weight of 0.5 and a step of 0.02 the volume moves by 0.01. The clamp stops it at
      // defaultVolume, and an entry that has arrived there is not carried over.
      src->set_volume(std::clamp(src->volume() + _fadeInWeight * dt, 0.f, defaultVolume));
      if (src->volume() < defaultVolume) next.push_back(f);
    } else {
      if (f.sound->fadeOutForceQuit) continue;
      src->set_volume(std::clamp(src->volume() - _fadeOutWeight * dt, 0.f, defaultVolume));
      if (src->volume() > 0) {
        next.push_back(f);
        continue;
      }
      // Stopped at silence with its volume back at full, so that the next play is heard.
      src->Stop();
      src->set_volume(defaultVolume);
      if (f.remove) {
        engine::Destroy(src);
        // Emptied so that callbacks and fades still pointing at this channel find no source and
        // skip it.
        f.sound->source = nullptr;
      }
    }
  }
  fades_ = std::move(next);
}

}  // namespace tmb
