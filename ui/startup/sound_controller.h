#pragma once

// The game's one sound service: one-shot and exclusive effects by path or by a common-effect type,
// the background-music playlist, the day and night ambience, fades, and the player's two sound
// options. Clips come from the sound container (clipLoader); a clip that does not load never plays.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/forward.h"

namespace engine {
class AudioSource;
class SceneObject;
class SoundClip;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;

struct TMBFadeInOutSound {
  engine::AudioSource* source = nullptr;
  bool fadeOutForceQuit = false;
  bool fadeInForceQuit = false;
};

class TMBControllerSound : public TMBSubscriber {
 public:
  enum class ClipTypes : int32_t {
    None = 0,
    GlobalClick = 1,
    Celebration = 2,
    RewardCelebration01 = 3,
    RewardCelebration02 = 4,
    MailOpen = 5,
    MailSend = 6,
    MailDelete = 7,
    InventoryOpen = 8,
    InventoryClose = 9,
    ShopEnter = 10,
    ConcertGift = 11,
    MiniGameClick = 12,
    CatFeed = 13,
  };
  static constexpr const char* _name = "TMBControllerSound";

  TMBControllerSound(TMBGlobalEventRouter* router, engine::SceneObject* listenerObject);
  ~TMBControllerSound();

  std::function<std::shared_ptr<engine::SoundClip>(const std::string& path)> clipLoader;
  std::function<bool()> useBGM = [] { return true; };
  std::function<bool()> useEffectSound = [] { return true; };
  std::function<size_t(size_t)> pick;  // random playlist index; uniform by default

  std::string soundBgmRoot = "Sounds/bgm/";
  std::string soundFXRoot = "Sounds/sfx/";
  std::vector<std::string> bgmPaths;
  float _fadeInWeight = 0.3f, _fadeOutWeight = 0.3f, defaultVolume = 1.0f;

  static std::string ClipPath(ClipTypes type);  // below soundFXRoot; empty for None
  static bool IsExclusive(ClipTypes type);

  void Play(const std::string& path);
  void Play(ClipTypes type);
  void PlayEx(const std::string& path);
  // Plays at the stored volume scale ("Sound"), whatever the options say.
  void PlayClip(const std::shared_ptr<engine::SoundClip>& clip);
  void MuteBGM(bool mute);
  void OnUseBGMChanged(bool on);
  // The next music of the playlist: the first of the run, then a random one.
  std::string NextBgm();
  void Stop(TMBFadeInOutSound& sound);
  void FadeIn(TMBFadeInOutSound& sound);
  void FadeOut(TMBFadeInOutSound& sound, bool remove);
  // One fixed-rate step of the running fades.
  void FixedStep(float dt);

  // Router handlers.
  void OnOptionChanged(TMBGlobalOptions_Types option, const TMBOptionValue& value);
  void OnDeploymentStart();
  void OnDeploymentDone();
  void OnIntroStillCutStarted(bool firstStart);
  void OnIntroStillCutEnded();

  TMBFadeInOutSound& currentBgm() { return _currentBgm; }
  TMBFadeInOutSound& sfxNormal() { return _sfxNormal; }
  TMBFadeInOutSound& sfxDeploy() { return _sfxDeploy; }
  bool bgmRotationStopped() const { return _shuffleBgmForceQuit; }
  engine::AudioSource* sourceEx() const { return _sourceEx; }

 private:
  struct Fade {
    TMBFadeInOutSound* sound;
    bool in;
    bool remove;
  };
  engine::AudioSource* NewSource();
  void PlayBgm();
  void StopBgm();
  void PlayAmbience(TMBFadeInOutSound& channel, const std::string& name);

  TMBGlobalEventRouter* router_;
  engine::SceneObject* holder_;
  TMBFadeInOutSound _currentBgm, _sfxNormal, _sfxDeploy;
  engine::AudioSource* _sourceEx = nullptr;
  engine::AudioSource* _oneShot = nullptr;
  bool _playDefaultBgm = false;
  bool _shuffleBgmForceQuit = false;
  std::vector<Fade> fades_;
  double introHandOver_ = -1;  // seconds left until the music follows the intro
};

}  // namespace tmb
