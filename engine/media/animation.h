#pragma once

// Legacy animation: a component holding named clips, each played through an AnimationState.
//
// Headless: nothing is posed. The component keeps the state the game reads back (which states play,
// their times, weights and speeds) and fires the clips' animation events as by-name messages to its
// own object. It advances in its Update by the game delta.
//
// Wrap modes: kOnce stops the state when it reaches its end (and rewinds it), kClampForever holds the
// last frame and keeps playing, kLoop and kPingPong go on forever. kDefault on a state means the
// component's wrap mode; kDefault there means the clip's own setting (loop or once).
//
// Events fire once each time the state's time passes them: an event at t fires in the frame where the
// time moves from before t to t or after (an event at 0 fires in the first frame of a play). Each pass of
// a loop fires them again. An event's message carries its string when that is set, otherwise its int
// (or its float when only that is set); receivers with no parameter ignore it.
//
// Queued play (PlayQueued, CrossFadeQueued) makes a copy of the state named "<name> - Queued Clone"
// that starts when the others have finished (kCompleteOthers) or at once (kPlayNow) and is removed
// when it ends.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/resources.h"

namespace engine {

enum class WrapMode { kDefault, kOnce, kLoop, kPingPong, kClampForever };
enum class QueueMode { kCompleteOthers, kPlayNow };
enum class PlayMode { kStopSameLayer, kStopAll };

class Animation;

class AnimationState {
 public:
  const std::string& name() const { return name_; }
  const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
  // The clip's length in seconds.
  float length() const { return clip_ ? clip_->length() : 0.0f; }

  // Seconds into the state; may run past the length for looping states.
  float time() const { return time_; }
  void set_time(float t);
  float normalized_time() const { return length() > 0 ? time_ / length() : 0.0f; }
  void set_normalized_time(float t) { set_time(t * length()); }
  float speed() const { return speed_; }
  void set_speed(float s) { speed_ = s; }
  float weight() const { return weight_; }
  void set_weight(float w) { weight_ = w; }
  // Whether the state plays.
  bool enabled() const { return enabled_; }
  void set_enabled(bool e);
  WrapMode wrap_mode() const { return wrap_mode_; }
  void set_wrap_mode(WrapMode m) { wrap_mode_ = m; }
  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }
  // A copy made by a queued play.
  bool is_queued_clone() const { return queued_clone_; }
  // The clip name the state was made for (the clone's original name).
  const std::string& clip_name() const { return base_name_; }

 private:
  friend class Animation;
  std::string name_, base_name_;
  std::shared_ptr<AnimationClip> clip_;
  float time_ = 0, speed_ = 1, weight_ = 0;
  bool enabled_ = false;
  WrapMode wrap_mode_ = WrapMode::kDefault;
  int layer_ = 0;
  bool queued_clone_ = false;
  // Fading: weight moves toward fade_target_ at fade_rate_ a second; stop at 0 when fade_stop_.
  float fade_target_ = 0, fade_rate_ = 0;
  bool fading_ = false, fade_stop_ = false;
  bool at_start_ = false;  // events at the current time still due (just played or rewound)
  // The component whose list it is in, and whether it is in that component's list of states that may
  // play.
  Animation* owner_ = nullptr;
  bool listed_ = false;
};

class Animation : public Component {
 public:
  Animation() = default;
  Animation(const Animation& o);
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Animation>(*this); }

  // ---- clips ----
  // Adds (or replaces) the state `name` for `clip`. A null clip is refused.
  bool AddClip(std::shared_ptr<AnimationClip> clip, std::string name);
  // Loads an animation clip asset and adds it under its asset name (or `name` when given).
  bool AddClip(std::string_view resource_path, std::string name = {});
  void RemoveClip(std::string_view name);
  bool HasClip(std::string_view name) const { return FindState(name) != nullptr; }
  std::shared_ptr<AnimationClip> GetClip(std::string_view name) const;
  int clip_count() const;
  // The state of a clip (queued clones included by their own names), or nullptr.
  AnimationState* GetState(std::string_view name) const { return FindState(name); }
  AnimationState* operator[](std::string_view name) const { return FindState(name); }
  std::vector<AnimationState*> states() const;

  // The clip played by Play() without a name, and at start when play_automatically.
  const std::string& default_clip() const { return default_clip_; }
  void set_default_clip(std::string name) { default_clip_ = std::move(name); }
  bool play_automatically() const { return play_automatically_; }
  void set_play_automatically(bool p) { play_automatically_ = p; }
  WrapMode wrap_mode() const { return wrap_mode_; }
  // Sets the mode of the component and of every state.
  void set_wrap_mode(WrapMode m);

  // ---- playing ----
  // Plays the state at full weight and stops the others (of its layer, or all). False when no such
  // clip. A state already playing goes on from its time; a stopped one starts from 0.
  bool Play(PlayMode mode = PlayMode::kStopSameLayer);
  bool Play(std::string_view name, PlayMode mode = PlayMode::kStopSameLayer);
  // Fades the state in over `fade_length` seconds and the others out (then stops them).
  bool CrossFade(std::string_view name, float fade_length = 0.3f, PlayMode mode = PlayMode::kStopSameLayer);
  // Fades the state toward `target_weight` without touching the others.
  bool Blend(std::string_view name, float target_weight = 1.0f, float fade_length = 0.3f);
  // A copy of the state that plays after the others or at once; nullptr when no such clip.
  AnimationState* PlayQueued(std::string_view name, QueueMode queue = QueueMode::kCompleteOthers,
                             PlayMode mode = PlayMode::kStopSameLayer);
  AnimationState* CrossFadeQueued(std::string_view name, float fade_length = 0.3f,
                                  QueueMode queue = QueueMode::kCompleteOthers,
                                  PlayMode mode = PlayMode::kStopSameLayer);
  // Stops (and rewinds) every state and drops the queue.
  void Stop();
  void Stop(std::string_view name);
  void Rewind();
  void Rewind(std::string_view name);
  bool is_playing() const;
  // Whether the clip plays, by itself or through a queued copy.
  bool IsPlaying(std::string_view name) const;
  // Number of queued plays not yet started.
  size_t queued_count() const { return queue_.size(); }

  // ---- sampling ----
  // Poses the object at the current times of the playing states (headless: records them).
  void Sample();
  // Poses the clip `name` at `time` without changing its state.
  bool SampleAt(std::string_view name, float time);
  struct SampledPose {
    std::string clip;
    float time = 0;
    float weight = 0;
  };
  // What the last Sample or SampleAt posed.
  const std::vector<SampledPose>& last_sample() const { return last_sample_; }

  // Steps every playing state by `dt` game seconds (Update does this with the frame's delta).
  void Advance(float dt);

  void Start() override;
  void Update() override;

 private:
  friend class AnimationState;
  struct Queued {
    AnimationState* state;
    QueueMode mode;
    PlayMode play_mode;
    float fade = 0;  // 0: play, else cross-fade
  };

  AnimationState* FindState(std::string_view name) const;
  AnimationState* MakeQueuedClone(const AnimationState& from);
  void StopOthers(const AnimationState& keep, PlayMode mode, float fade);
  void PlayState(AnimationState& s, PlayMode mode);
  void CrossFadeState(AnimationState& s, float fade, PlayMode mode);
  void StopState(AnimationState& s);
  WrapMode EffectiveWrap(const AnimationState& s) const;
  void StepState(AnimationState& s, float dt);
  void FireEvents(AnimationState& s, float from, float to, bool include_from);
  void RunQueue();
  void DropFinishedClones();
  // Notes that the state plays, in the list of those that may.
  void Listed(AnimationState& s);
  // Takes states that are to go out of states_ out of the other lists too.
  void Unlist(const std::vector<AnimationState*>& going);

  std::vector<std::shared_ptr<AnimationState>> states_;  // shared: events may change the list mid-step
  // Every state that plays, and some that stopped since a step, so that a frame steps a crowd's
  // playing states without reading every clip's.
  std::vector<AnimationState*> playing_;
  size_t clones_ = 0;  // of queued plays, in states_
  std::vector<Queued> queue_;
  std::string default_clip_;
  bool play_automatically_ = true;
  WrapMode wrap_mode_ = WrapMode::kDefault;
  std::vector<SampledPose> last_sample_;
  int clone_serial_ = 0;
};

}  // namespace engine
