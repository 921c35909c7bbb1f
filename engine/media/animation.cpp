/*
 * Keeps the play state of named clips: which run, at what time and weight, and which of their
 * events are due. Play, fade and blend calls only set fields on a state. Advance does the work
 * each frame: it steps the states, drops stopped ones from playing_, starts a queued play if
 * nothing is left playing, then deletes finished clones. states_ owns the states, while playing_
 * and queue_ hold raw pointers into it, so a state has to leave those two before it is erased.
 * Event receivers run in the middle of a step and may call back into any of this.
 */
#include "engine/media/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace engine {

void AnimationState::set_time(float t) {
  time_ = t;
  // Without this flag an event lying exactly at t would be skipped, since a step otherwise
  // excludes its starting time.
  at_start_ = true;
}

// Resumes from the current time, where PlayState starts a stopped state from 0. Disabling keeps
// time and weight but drops a running fade; the entry in playing_ stays until the next Advance
// sweeps it.
void AnimationState::set_enabled(bool e) {
  if (e && !enabled_) {
    at_start_ = true;
    // StopState leaves the weight at 0, so a state enabled again by hand would otherwise play with
    // no influence.
    if (weight_ <= 0) weight_ = 1;
  }
  enabled_ = e;
  if (!e) fading_ = false;
  if (e && owner_) owner_->Listed(*this);
}

Animation::Animation(const Animation& o)
    : Component(o),
      default_clip_(o.default_clip_),
      play_automatically_(o.play_automatically_),
      wrap_mode_(o.wrap_mode_),
      clone_serial_(o.clone_serial_) {
  for (const auto& s : o.states_) {
    states_.push_back(std::make_shared<AnimationState>(*s));
    AnimationState& copy = *states_.back();
    copy.owner_ = this;
    // The flag was copied from the source state; left true, it would make Listed return early and
    // the copy would never be stepped.
    copy.listed_ = false;
    if (copy.enabled_) Listed(copy);
    if (copy.queued_clone_) ++clones_;
  }
  // Queue entries point at the source's states. Both lists have the same order here, so the index
  // finds the matching copy.
  for (const auto& q : o.queue_) {
    for (size_t i = 0; i < o.states_.size(); ++i) {
      if (o.states_[i].get() == q.state) queue_.push_back({states_[i].get(), q.mode, q.play_mode, q.fade});
    }
  }
}

bool Animation::AddClip(std::shared_ptr<AnimationClip> clip, std::string name) {
  if (!clip) {
    Log::Warning("animation: refused a missing clip \"" + name + "\"");
    return false;
  }
  if (name.empty()) name = clip->name();
  if (AnimationState* s = FindState(name); s && !s->queued_clone_) {
    // Swapping the clip inside the existing state keeps pointers to that state valid, along with
    // its time, weight and play status.
    s->clip_ = std::move(clip);
    return true;
  }
  auto s = std::make_shared<AnimationState>();
  s->name_ = name;
  s->base_name_ = name;
  s->clip_ = std::move(clip);
  s->wrap_mode_ = wrap_mode_;
  s->owner_ = this;
  states_.push_back(std::move(s));
  // The first clip added becomes the default unless one was already set.
  if (default_clip_.empty()) default_clip_ = name;
  return true;
}

bool Animation::AddClip(std::string_view resource_path, std::string name) {
  auto clip = Resources::Load<AnimationClip>(resource_path);
  if (!clip) {
    Log::Warning("animation: no animation clip at \"" + std::string(resource_path) + "\"");
    return false;
  }
  if (name.empty()) name = clip->name();
  return AddClip(std::move(clip), std::move(name));
}

void Animation::RemoveClip(std::string_view name) {
  // The queue goes first, because this test reads through q.state, which would dangle once states_
  // is erased. Matching on base_name_ takes the clip's queued clones too.
  std::erase_if(queue_, [&](const Queued& q) { return q.state->base_name_ == name; });
  std::vector<AnimationState*> going;
  for (const auto& s : states_)
    if (s->base_name_ == name) going.push_back(s.get());
  Unlist(going);
  std::erase_if(states_, [&](const auto& s) { return s->base_name_ == name; });
}

void Animation::Listed(AnimationState& s) {
  // Keeps each state in the list once; a duplicate would be stepped twice a frame when no events
  // are involved.
  if (s.listed_) return;
  s.listed_ = true;
  playing_.push_back(&s);
}

void Animation::Unlist(const std::vector<AnimationState*>& going) {
  for (AnimationState* s : going) {
    // clones_ has to match the clones in states_, as DropFinishedClones returns early on 0.
    if (s->queued_clone_) --clones_;
    if (s->listed_) std::erase(playing_, s);
    // A step's snapshot may still hold it: played again there, it must not join this list.
    s->owner_ = nullptr;
    s->listed_ = false;
  }
}

std::shared_ptr<AnimationClip> Animation::GetClip(std::string_view name) const {
  AnimationState* s = FindState(name);
  return s ? s->clip_ : nullptr;
}

int Animation::clip_count() const {
  return static_cast<int>(
      std::count_if(states_.begin(), states_.end(), [](const auto& s) { return !s->queued_clone_; }));
}

std::vector<AnimationState*> Animation::states() const {
  std::vector<AnimationState*> out;
  for (const auto& s : states_) out.push_back(s.get());
  return out;
}

void Animation::set_wrap_mode(WrapMode m) {
  wrap_mode_ = m;
  for (auto& s : states_) s->wrap_mode_ = m;
}

AnimationState* Animation::FindState(std::string_view name) const {
  for (const auto& s : states_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

// Resolves state, then component, then clip, so the result is never kDefault. With both modes at
// kDefault, a looping clip gives kLoop and a missing clip gives kOnce.
WrapMode Animation::EffectiveWrap(const AnimationState& s) const {
  WrapMode m = s.wrap_mode_ != WrapMode::kDefault ? s.wrap_mode_ : wrap_mode_;
  if (m == WrapMode::kDefault) m = s.clip_ && s.clip_->loop() ? WrapMode::kLoop : WrapMode::kOnce;
  return m;
}

// Leaves the state in playing_, which lets callers stop states while iterating over that list.
void Animation::StopState(AnimationState& s) {
  s.enabled_ = false;
  s.time_ = 0;
  s.weight_ = 0;
  s.fading_ = false;
  s.fade_stop_ = false;
  s.at_start_ = false;
}

void Animation::StopOthers(const AnimationState& keep, PlayMode mode, float fade) {
  for (AnimationState* o : playing_) {
    if (o == &keep || !o->enabled_) continue;
    if (mode == PlayMode::kStopSameLayer && o->layer_ != keep.layer_) continue;
    if (fade > 0) {
      o->fading_ = true;
      o->fade_target_ = 0;
      // Weight per second for a full fade: 0.5 s gives 2, so a 0.1 s step takes off 0.2. A state
      // already at weight 0.5 is gone after 0.25 s.
      o->fade_rate_ = 1.0f / fade;
      o->fade_stop_ = true;
    } else {
      StopState(*o);
    }
  }
}

void Animation::PlayState(AnimationState& s, PlayMode mode) {
  StopOthers(s, mode, 0);
  if (!s.enabled_) {
    s.time_ = 0;
    s.at_start_ = true;
  }
  s.enabled_ = true;
  Listed(s);
  s.weight_ = 1;
  // Cancels a fade-out begun by an earlier cross-fade, which would otherwise still stop this
  // state.
  s.fading_ = false;
  s.fade_stop_ = false;
}

void Animation::CrossFadeState(AnimationState& s, float fade, PlayMode mode) {
  if (fade <= 0) {
    PlayState(s, mode);
    return;
  }
  StopOthers(s, mode, fade);
  // A state already playing keeps its time and fades from its present weight, so there is no jump.
  if (!s.enabled_) {
    s.time_ = 0;
    s.weight_ = 0;
    s.at_start_ = true;
    s.enabled_ = true;
    Listed(s);
  }
  s.fading_ = true;
  s.fade_target_ = 1;
  s.fade_rate_ = 1.0f / fade;
  s.fade_stop_ = false;
}

bool Animation::Play(PlayMode mode) {
  if (default_clip_.empty()) return false;
  return Play(default_clip_, mode);
}

bool Animation::Play(std::string_view name, PlayMode mode) {
  AnimationState* s = FindState(name);
  if (!s) {
    Log::Warning("animation: no clip \"" + std::string(name) + "\" on " + object().name());
    return false;
  }
  PlayState(*s, mode);
  return true;
}

bool Animation::CrossFade(std::string_view name, float fade_length, PlayMode mode) {
  AnimationState* s = FindState(name);
  if (!s) {
    Log::Warning("animation: no clip \"" + std::string(name) + "\" on " + object().name());
    return false;
  }
  CrossFadeState(*s, fade_length, mode);
  return true;
}

bool Animation::Blend(std::string_view name, float target_weight, float fade_length) {
  AnimationState* s = FindState(name);
  if (!s) return false;
  if (!s->enabled_) {
    s->time_ = 0;
    s->weight_ = 0;
    s->at_start_ = true;
    s->enabled_ = true;
    Listed(*s);
  }
  if (fade_length <= 0) {
    s->weight_ = target_weight;
    s->fading_ = false;
  } else {
    s->fading_ = true;
    s->fade_target_ = target_weight;
    s->fade_rate_ = 1.0f / fade_length;
    // Blending to 0 therefore leaves the state enabled at weight 0, still moving and firing
    // events.
    s->fade_stop_ = false;
  }
  return true;
}

AnimationState* Animation::MakeQueuedClone(const AnimationState& from) {
  auto c = std::make_shared<AnimationState>();
  // Building on base_name_ keeps the suffix from piling up when a clone is itself queued. Two
  // copies of "run" become "run - Queued Clone" and "run - Queued Clone 1".
  c->name_ = from.base_name_ + " - Queued Clone";
  // Names stay unique so that GetState finds each copy.
  if (FindState(c->name_)) c->name_ += " " + std::to_string(++clone_serial_);
  c->base_name_ = from.base_name_;
  c->clip_ = from.clip_;
  c->speed_ = from.speed_;
  c->wrap_mode_ = from.wrap_mode_;
  c->layer_ = from.layer_;
  c->queued_clone_ = true;
  c->owner_ = this;
  states_.push_back(c);
  ++clones_;
  return c.get();
}

AnimationState* Animation::PlayQueued(std::string_view name, QueueMode queue, PlayMode mode) {
  return CrossFadeQueued(name, 0.0f, queue, mode);
}

AnimationState* Animation::CrossFadeQueued(std::string_view name, float fade_length, QueueMode queue,
                                           PlayMode mode) {
  AnimationState* base = FindState(name);
  if (!base) {
    Log::Warning("animation: no clip \"" + std::string(name) + "\" to queue on " + object().name());
    return nullptr;
  }
  AnimationState* clone = MakeQueuedClone(*base);
  if (queue == QueueMode::kPlayNow) {
    CrossFadeState(*clone, fade_length, mode);
  } else {
    queue_.push_back({clone, queue, mode, fade_length});
    // Starts the clone right away if nothing is playing, without waiting for the next Advance.
    RunQueue();
  }
  return clone;
}

// Starts one entry when idle: CrossFadeState enables it, so the next pass finds the component busy
// and returns. Any enabled state blocks the queue, whatever its layer, so a looping one holds it
// until stopped.
void Animation::RunQueue() {
  while (!queue_.empty()) {
    bool busy = is_playing();
    if (busy) return;
    Queued q = queue_.front();
    queue_.erase(queue_.begin());
    CrossFadeState(*q.state, q.fade, q.play_mode);
  }
}

void Animation::DropFinishedClones() {
  if (clones_ == 0) return;
  auto finished = [&](const auto& s) {
    if (!s->queued_clone_ || s->enabled_) return false;
    // A clone still waiting is disabled just like a finished one; being in the queue is what tells
    // them apart.
    return std::none_of(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.state == s.get(); });
  };
  std::vector<AnimationState*> going;
  for (const auto& s : states_)
    if (finished(s)) going.push_back(s.get());
  if (going.empty()) return;
  Unlist(going);
  // Unlist changes neither field the test reads, so this erases the same states that were just
  // unlisted.
  std::erase_if(states_, finished);
}

void Animation::Stop() {
  // Emptied first so that waiting clones count as finished and are deleted below.
  queue_.clear();
  for (auto& s : states_) StopState(*s);
  DropFinishedClones();
}

// A clip name stops the state and all its clones; a clone's own name stops just that clone.
void Animation::Stop(std::string_view name) {
  std::erase_if(queue_,
                [&](const Queued& q) { return q.state->base_name_ == name || q.state->name_ == name; });
  for (auto& s : states_) {
    if (s->name_ == name || s->base_name_ == name) StopState(*s);
  }
  DropFinishedClones();
}

void Animation::Rewind() {
  for (auto& s : states_) s->set_time(0);
}

void Animation::Rewind(std::string_view name) {
  if (AnimationState* s = FindState(name)) s->set_time(0);
}

bool Animation::is_playing() const {
  // The enabled check is needed because playing_ can hold states stopped since the last step.
  return std::any_of(playing_.begin(), playing_.end(), [](const AnimationState* s) { return s->enabled_; });
}

bool Animation::IsPlaying(std::string_view name) const {
  return std::any_of(playing_.begin(), playing_.end(), [&](const AnimationState* s) {
    return s->enabled_ && (s->name_ == name || s->base_name_ == name);
  });
}

namespace {

// The pose time of a state at `t` on a clip of `len` seconds.
float WrapTime(float t, float len, WrapMode m) {
  // Also keeps fmod from dividing by zero, which would yield NaN.
  if (len <= 0) return 0;
  switch (m) {
    case WrapMode::kLoop: {
      float r = std::fmod(t, len);
      // fmod keeps the sign of t: at -0.5 on a 2 s clip it gives -0.5, which becomes 1.5.
      return r < 0 ? r + len : r;
    }
    case WrapMode::kPingPong: {
      float r = std::fmod(std::fabs(t), 2 * len);
      // The second half of the double-length cycle runs backward: t = 3 on a 2 s clip gives 4 - 3
      // = 1.
      return r <= len ? r : 2 * len - r;
    }
    default:
      return std::clamp(t, 0.0f, len);
  }
}

}  // namespace

void Animation::Sample() {
  last_sample_.clear();
  for (const auto& s : states_) {
    if (!s->enabled_) continue;
    last_sample_.push_back({s->base_name_, WrapTime(s->time_, s->length(), EffectiveWrap(*s)), s->weight_});
  }
}

bool Animation::SampleAt(std::string_view name, float time) {
  AnimationState* s = FindState(name);
  if (!s) return false;
  last_sample_.clear();
  last_sample_.push_back({s->base_name_, WrapTime(time, s->length(), EffectiveWrap(*s)), 1.0f});
  return true;
}

// Collects the events in the span after `from` up to and including `to`, then sends them in time
// order. Excluding `from` stops an event on a frame boundary from firing twice: one at 0.5 fires
// in the step 0.4 to 0.5, not in 0.5 to 0.6. include_from lifts that for a state just played or
// rewound.
void Animation::FireEvents(AnimationState& s, float from, float to, bool include_from) {
  if (!s.clip_ || s.clip_->events().empty() || to < from) return;
  const float len = s.length();
  const WrapMode wrap = EffectiveWrap(s);
  struct Due {
    float at;
    const AnimationEvent* e;
  };
  std::vector<Due> due;
  auto consider = [&](float at, const AnimationEvent& e) {
    if ((at > from || (include_from && at == from)) && at <= to) due.push_back({at, &e});
  };
  const bool cycles = (wrap == WrapMode::kLoop || wrap == WrapMode::kPingPong) && len > 0;
  if (!cycles) {
    // Clamping lets an event placed past the end still fire at the end, as time does not go beyond
    // it here.
    for (const auto& e : s.clip_->events()) consider(std::clamp(e.time, 0.0f, std::max(len, 0.0f)), e);
  } else {
    // Pass k covers k * len to (k + 1) * len. For a 2 s loop stepped from 1.5 to 4.5, passes 0 to
    // 2 put an event at 0.5 at 0.5, 2.5 and 4.5, and the last two fire.
    const long first = static_cast<long>(std::floor(from / len));
    const long last = static_cast<long>(std::floor(to / len));
    for (long k = first; k <= last; ++k) {
      // Odd passes are mirrored: on a 2 s clip an event at 0.5 falls at 2 + 1.5 = 3.5 in pass 1.
      // Comparing with != 0 also covers negative odd passes, where the remainder is -1.
      const bool backward = wrap == WrapMode::kPingPong && (k % 2 != 0);
      for (const auto& e : s.clip_->events()) {
        float te = std::clamp(e.time, 0.0f, len);
        consider(static_cast<float>(k) * len + (backward ? len - te : te), e);
      }
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });

  // The caller's snapshot keeps `s` alive even if a receiver removes its clip.
  ObjectRef<Component> self(this);
  for (const Due& d : due) {
    const AnimationEvent& e = *d.e;
    if (e.function_name.empty()) continue;
    if (!e.string_parameter.empty()) {
      object().SendMessage(e.function_name, e.string_parameter);
    } else if (e.int_parameter == 0 && e.float_parameter != 0) {
      object().SendMessage(e.function_name, e.float_parameter);
    } else {
      // Covers an int set together with a float, where the int wins, and neither set, where 0 is
      // sent.
      object().SendMessage(e.function_name, e.int_parameter);
    }
    // A receiver may stop the clip or remove this component; what it stopped fires no more.
    if (!self || !s.enabled_) return;
  }
}

void Animation::StepState(AnimationState& s, float dt) {
  if (!s.enabled_) return;
  const float len = s.length();
  const WrapMode wrap = EffectiveWrap(s);
  const float from = s.time_;
  float to = from + dt * s.speed_;
  const bool include_from = s.at_start_;
  // Cleared before events fire, so that a receiver that rewinds the state can set it again for the
  // next step.
  s.at_start_ = false;

  const bool ends = (wrap == WrapMode::kOnce || wrap == WrapMode::kDefault) && (len <= 0 || to >= len);
  // A held state then steps from len to len, an empty span, so an event at the end does not repeat
  // each frame.
  if (wrap == WrapMode::kClampForever || ends) to = std::min(to, std::max(len, 0.0f));
  // Stored before the events go out, so receivers read the new time and can overwrite it.
  s.time_ = to;
  // Backward movement, from a negative speed, fires no events.
  if (to >= from) {
    FireEvents(s, from, to, include_from);
  }
  if (!s.enabled_) return;  // stopped by an event receiver
  // Reads time_ again instead of `to`: a receiver that rewound the state has moved it below len,
  // and it plays on.
  if (ends && s.time_ >= len) {
    StopState(s);
    return;
  }
  if (s.fading_) {
    float step = s.fade_rate_ * dt;
    if (s.weight_ < s.fade_target_) {
      s.weight_ = std::min(s.fade_target_, s.weight_ + step);
    } else {
      s.weight_ = std::max(s.fade_target_, s.weight_ - step);
    }
    // Exact comparison works because min and max above land on the target: 0.9 plus a step of 0.2
    // toward 1 gives 1.
    if (s.weight_ == s.fade_target_) {
      s.fading_ = false;
      if (s.fade_stop_ && s.fade_target_ <= 0) StopState(s);
    }
  }
}

void Animation::Advance(float dt) {
  // Only a clip's events run others' code in a step, which may add, stop or remove states; when no
  // playing clip has any, the list cannot change and is stepped as it stands, without a snapshot.
  // Each state steps alone, so the order they step in does not matter then.
  const bool events = std::any_of(playing_.begin(), playing_.end(), [](const AnimationState* s) {
    return s->enabled_ && s->clip_ && !s->clip_->events().empty();
  });
  if (!events) {
    for (AnimationState* s : playing_) StepState(*s, dt);
  } else {
    ObjectRef<Component> self(this);
    // Events may add, stop or remove states: step a snapshot.
    std::vector<std::shared_ptr<AnimationState>> snapshot = states_;
    for (auto& s : snapshot) {
      StepState(*s, dt);
      // The component is gone, so no member may be touched, including the lists below.
      if (!self) return;
    }
  }
  std::erase_if(playing_, [](AnimationState* s) {
    if (s->enabled_) return false;
    // Lets Listed add the state again when it is next played.
    s->listed_ = false;
    return true;
  });
  // Runs after the steps, so a queued play starts in the same Advance that ended the last state;
  // its time first moves in the next one.
  RunQueue();
  DropFinishedClones();
}

void Animation::Start() {
  // Skipped if something was already set playing before Start, so the default clip does not cut it
  // off.
  if (play_automatically_ && !default_clip_.empty() && !is_playing()) Play(default_clip_);
}

void Animation::Update() {
  Advance(runtime().time().delta_time());
}

}  // namespace engine
