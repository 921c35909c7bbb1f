#pragma once

// Sound, headless: sources "play" their clips for the clips' lengths on the unscaled clock, and every
// start is written to the audio output's record, which tests read.

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/resources.h"

namespace engine {

// What was started, in order.
struct PlayedSound {
  std::string clip;    // the clip's asset path, else its name
  std::string object;  // the source's object
  float volume = 1;    // as heard: source volume * one-shot scale (0 when muted)
  float pitch = 1;
  bool loop = false;
  bool one_shot = false;
};

class AudioOutput {
 public:
  static const std::vector<PlayedSound>& Played();
  static void Clear();
  static void Record(PlayedSound sound);
};

class AudioListener : public ComponentOf<AudioListener> {
 public:
  // The whole game's volume, 0..1.
  static float volume();
  static void set_volume(float v);
  static bool pause();
  static void set_pause(bool p);
};

class AudioSource : public ComponentOf<AudioSource> {
 public:
  const std::shared_ptr<SoundClip>& clip() const { return clip_; }
  void set_clip(std::shared_ptr<SoundClip> clip) { clip_ = std::move(clip); }
  bool loop() const { return loop_; }
  void set_loop(bool l) { loop_ = l; }
  float volume() const { return volume_; }
  void set_volume(float v);  // clamped to 0..1
  float pitch() const { return pitch_; }
  void set_pitch(float p) { pitch_ = p; }
  bool mute() const { return mute_; }
  void set_mute(bool m) { mute_ = m; }
  bool play_on_awake() const { return play_on_awake_; }
  void set_play_on_awake(bool p) { play_on_awake_ = p; }

  // Plays the clip from the start; nothing without a clip.
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // Plays `clip` once over whatever plays, at volume * volume_scale; Stop ends these too.
  void PlayOneShot(std::shared_ptr<SoundClip> clip, float volume_scale = 1.0f);

  // The main clip plays (one-shots are not counted).
  bool is_playing() const { return playing_; }
  int one_shots_playing() const { return static_cast<int>(one_shots_.size()); }
  // Seconds into the main clip.
  float time() const { return time_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // Advances the sounds by `dt` real seconds.
  void Step(float dt);

 private:
  std::shared_ptr<SoundClip> clip_;
  bool loop_ = false, mute_ = false, play_on_awake_ = true;
  float volume_ = 1, pitch_ = 1;
  bool playing_ = false, paused_ = false, awoken_ = false;
  float time_ = 0;
  std::vector<float> one_shots_;  // seconds left
};

// The listener of the current runtime's scene, or a new one on `fallback_holder` when there is none.
AudioListener* FindOrAddListener(class SceneObject* fallback_holder);

}  // namespace engine
