/*
 * Models playback as timers plus a log; no samples are mixed here. Starting a sound appends an
 * entry to one process-wide record, and Update then moves the source forward through Step. A
 * source holds one main clip with a position, and separately a list of remaining times for its
 * one-shots. The listener's pause flag halts both, while its volume is stored but not applied to
 * the recorded volumes.
 */
#include "engine/media/audio.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace engine {

namespace {

struct AudioState {
  std::vector<PlayedSound> played;
  float listener_volume = 1;
  bool listener_pause = false;
};

AudioState& A() {
  static AudioState s;
  return s;
}

std::string ClipName(const SoundClip& c) {
  return c.path().empty() ? c.name() : c.path();
}

// A 10-second clip lasts 5 seconds at pitch 2 or -2. Pitch 0 gives 0, and PlayOneShot then records
// the start but keeps no timer.
float PlayTime(const SoundClip& c, float pitch) {
  float p = std::fabs(pitch);
  return p > 0 ? c.length() / p : 0.0f;
}

}  // namespace

const std::vector<PlayedSound>& AudioOutput::Played() {
  return A().played;
}
void AudioOutput::Clear() {
  A().played.clear();
}
void AudioOutput::Record(PlayedSound sound) {
  A().played.push_back(std::move(sound));
}

float AudioListener::volume() {
  return A().listener_volume;
}
void AudioListener::set_volume(float v) {
  A().listener_volume = std::clamp(v, 0.0f, 1.0f);
}
bool AudioListener::pause() {
  return A().listener_pause;
}
void AudioListener::set_pause(bool p) {
  A().listener_pause = p;
}

void AudioSource::set_volume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::Play() {
  if (!clip_) return;
  playing_ = true;
  paused_ = false;
  time_ = 0;
  AudioOutput::Record({ClipName(*clip_), object().name(), mute_ ? 0.0f : volume_, pitch_, loop_, false});
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  one_shots_.clear();
}

void AudioSource::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  playing_ = true;
}

void AudioSource::PlayOneShot(std::shared_ptr<SoundClip> clip, float volume_scale) {
  if (!clip) return;
  AudioOutput::Record({ClipName(*clip), object().name(),
                       mute_ ? 0.0f : volume_ * std::max(0.0f, volume_scale), pitch_, false, true});
  float t = PlayTime(*clip, pitch_);
  if (t > 0) one_shots_.push_back(t);
}

void AudioSource::OnEnable() {
  // The flag is set even when there is no clip, so a later enable does not start one, nor does it
  // restart a clip that OnDisable stopped.
  if (play_on_awake_ && !awoken_) {
    awoken_ = true;
    if (clip_) Play();
  }
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::Step(float dt) {
  if (AudioListener::pause() || dt <= 0) return;
  // One-shots run down before the early return below because they go on while the main clip is
  // paused or finished.
  for (float& s : one_shots_) s -= dt;
  std::erase_if(one_shots_, [](float s) { return s <= 0; });
  if (!playing_ || !clip_) return;
  time_ += dt * std::fabs(pitch_);
  const float len = clip_->length();
  if (time_ >= len) {
    // fmod keeps the overshoot: 2.5 seconds into a 2-second loop resumes at 0.5. A zero length
    // must not reach it, so such a clip ends even when looping.
    if (loop_ && len > 0) {
      time_ = std::fmod(time_, len);
    } else {
      playing_ = false;
      time_ = 0;
    }
  }
}

void AudioSource::Update() {
  Step(runtime().time().unscaled_delta_time());
}

AudioListener* FindOrAddListener(SceneObject* fallback_holder) {
  if (Runtime* rt = Runtime::Current()) {
    if (auto* l = rt->FindObjectOfType<AudioListener>()) return l;
  }
  return fallback_holder ? fallback_holder->AddComponent<AudioListener>() : nullptr;
}

}  // namespace engine
