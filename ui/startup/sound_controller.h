#pragma once

// The game's one sound service: one-shot and exclusive effects by path or by a common-effect type,
// looping effects, the background-music playlist, the day and night ambience, fades, and the
// player's two sound options. A component on its own scene object that survives scene loads; clips
// come from the game context's sound container, and a clip that does not load never plays.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/forward.h"
#include "core/subscriptions.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class AudioSource;
class SceneObject;
class SoundClip;
}  // namespace engine

namespace tmb {

class TMBGlobalEventRouter;
class TMBGlobalSoundContainer;

struct TMBFadeInOutSound {
  engine::AudioSource* source = nullptr;
  bool fadeOutForceQuit = false;
  bool fadeInForceQuit = false;
};

class TMBControllerSound : public engine::ComponentOf<TMBControllerSound> {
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
  static constexpr const char* IntroBgmName = "TMB_IntroBGM";
  static constexpr const char* IntroBgmBundle = "Sounds_bgm_TMB_IntroBGM";

  using Clip = std::shared_ptr<engine::SoundClip>;

  TMBControllerSound() = default;
  TMBControllerSound(const TMBControllerSound&);
  ~TMBControllerSound() override;

  // The one manager: the component of the scene object "TMBControllerSound", made when missing.
  static TMBControllerSound* instance();

  // The sound options of the global options; on while there are none.
  std::function<bool()> useBGM = [] { return OptionOn(true); };
  std::function<bool()> useEffectSound = [] { return OptionOn(false); };
  std::function<size_t(size_t)> pick;  // random playlist index; uniform by default
  // Where clips come from: the game context's sound container unless one is given.
  engine::ObjectRef<TMBGlobalSoundContainer> container;

  std::string soundBgmRoot = "Sounds/bgm/";
  std::string soundFXRoot = "Sounds/sfx/";
  std::vector<std::string> bgmPaths;
  float _fadeInWeight = 0.3f, _fadeOutWeight = 0.3f, defaultVolume = 1.0f;

  static std::string ClipPath(ClipTypes type);  // below soundFXRoot; empty for None
  static bool IsExclusive(ClipTypes type);

  void Awake() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  // Follows the router's events of the options, the edit mode and the still cut, and plays what the
  // other layers ask for (none: nothing is followed).
  void Bind(TMBGlobalEventRouter* router);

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
  // Stops the first source of the manager whose clip is the clip of `path`.
  void Stop(const std::string& path);
  // Loops an effect on a new channel, faded in (silent during room editing); stopped by Stop(path).
  void PlayLooping(const std::string& path);
  // Every source but the music and ambience channels to volume 0 (mute) or 1.
  void MuteAllExceptBGM(bool mute);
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
  void OnPlayRequested(const std::string& path) { Play(path); }
  void OnStopRequested(const std::string& path) { Stop(path); }
  void OnClipRequested(int32_t type) { Play(static_cast<ClipTypes>(type)); }

  TMBFadeInOutSound& currentBgm() { return _currentBgm; }
  // The intro music's channel while it exists (the intro of a first start), else none.
  const TMBFadeInOutSound* bgmIntro() const { return _bgmIntro; }
  TMBFadeInOutSound& sfxNormal() { return _sfxNormal; }
  TMBFadeInOutSound& sfxDeploy() { return _sfxDeploy; }
  bool bgmRotationStopped() const { return _shuffleBgmForceQuit; }
  engine::AudioSource* sourceEx() const { return _sourceEx; }
  const std::list<TMBFadeInOutSound>& loops() const { return loops_; }
  TMBGlobalSoundContainer* Container();

 private:
  struct Fade {
    TMBFadeInOutSound* sound;
    bool in;
    bool remove;
  };
  static bool OptionOn(bool music);
  engine::AudioSource* NewSource();
  void Build();
  void GetSound(const std::string& path, std::function<void(const Clip&)> then);
  void GetBGM(const std::string& path, std::function<void(const Clip&)> then);
  void UnloadBgm();
  void PlayBgm();
  void StopBgm();
  void PlayAmbience(TMBFadeInOutSound& channel, const std::string& name);
  void StepRotation(float dt);
  // The music and the day follow the intro's music, which goes.
  void HandOverFromIntro();

  TMBGlobalEventRouter* router_ = nullptr;
  TMBSubscriptions subscriptions_;
  bool built_ = false;
  TMBFadeInOutSound _currentBgm, _sfxNormal, _sfxDeploy;
  std::list<TMBFadeInOutSound> loops_;  // stable places: fades point at them
  // The intro channels made, in stable places: one forgotten still fades out to its end.
  std::list<TMBFadeInOutSound> intros_;
  TMBFadeInOutSound* _bgmIntro = nullptr;
  engine::AudioSource* _sourceEx = nullptr;
  engine::AudioSource* oneShot_ = nullptr;
  bool _playDefaultBgm = false;
  bool _shuffleBgmForceQuit = false;
  std::vector<Fade> fades_;
  double introHandOver_ = -1;  // seconds left until the music follows the intro
  // The playlist's rotation, counted in whole seconds: the wait (the clip's length and a pause), the
  // seconds counted, and the part of the next second gone by; a negative wait is no rotation.
  double rotationWait_ = -1;
  int rotationSeconds_ = 0;
  double rotationSecondGone_ = 0;
  static inline engine::ObjectRef<TMBControllerSound> _instance;
};

}  // namespace tmb
