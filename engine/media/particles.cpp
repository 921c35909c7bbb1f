#include "engine/media/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace engine {

namespace {
// The passes of a looping system a step walks one by one.
constexpr float kPassesWalked = 1000;
}  // namespace

std::vector<ParticleSystem*> ParticleSystem::Targets(bool with_children) const {
  if (!with_children) return {const_cast<ParticleSystem*>(this)};
  return object().GetComponentsInChildren<ParticleSystem>(true);
}

void ParticleSystem::StartCycle() {
  time_ = 0;
  emit_carry_ = 0;
  emitting_ = true;
  Spawn(burst_);
}

void ParticleSystem::Spawn(int count) {
  const float life = particle_lifetime();
  if (life <= 0) return;
  for (int i = 0; i < count && static_cast<int>(ages_.size()) < max_particles_; ++i) ages_.push_back(life);
}

void ParticleSystem::Play(bool with_children) {
  for (ParticleSystem* p : Targets(with_children)) {
    if (p->paused_) {
      p->paused_ = false;
      p->playing_ = true;
      continue;
    }
    if (p->playing_ && p->emitting_) continue;
    p->playing_ = true;
    p->delay_left_ = p->start_delay_;
    if (p->delay_left_ <= 0) {
      p->StartCycle();
    } else {
      p->emitting_ = false;
      p->time_ = 0;
    }
  }
}

void ParticleSystem::Stop(bool with_children, ParticleStopBehavior behavior) {
  for (ParticleSystem* p : Targets(with_children)) {
    p->emitting_ = false;
    p->paused_ = false;
    p->delay_left_ = 0;
    if (behavior == ParticleStopBehavior::kStopEmittingAndClear) p->ages_.clear();
    // The live particles finish their lives; the system plays until they have.
    p->playing_ = !p->ages_.empty();
    p->time_ = 0;
  }
}

void ParticleSystem::Pause(bool with_children) {
  for (ParticleSystem* p : Targets(with_children)) {
    if (!p->playing_) continue;
    p->playing_ = false;
    p->paused_ = true;
  }
}

void ParticleSystem::Clear(bool with_children) {
  for (ParticleSystem* p : Targets(with_children)) p->ages_.clear();
}

void ParticleSystem::Emit(int count) {
  Spawn(count);
}

void ParticleSystem::Simulate(float seconds, bool with_children, bool restart) {
  for (ParticleSystem* p : Targets(with_children)) {
    if (restart) {
      p->ages_.clear();
      p->playing_ = false;
      p->paused_ = false;
      p->Play(false);
    }
    p->Step(seconds);
  }
}

bool ParticleSystem::IsAlive(bool with_children) const {
  for (ParticleSystem* p : Targets(with_children))
    if (p->playing_ || p->paused_ || !p->ages_.empty()) return true;
  return false;
}

void ParticleSystem::OnEnable() {
  if (play_on_awake_ && !awoken_play_) {
    awoken_play_ = true;
    Play(false);
  }
}

void ParticleSystem::Step(float dt) {
  if (!playing_ || dt <= 0) return;
  // Age the particles that were already out.
  for (float& a : ages_) a -= dt;
  std::erase_if(ages_, [](float a) { return a <= 0; });

  float left = dt;
  if (delay_left_ > 0) {
    float used = std::min(delay_left_, left);
    delay_left_ -= used;
    left -= used;
    if (delay_left_ > 0) return;
    StartCycle();
  }
  auto emit = [this](float span) {
    if (!emission_enabled_) return;
    emit_carry_ += rate_ * rate_multiplier_ * span;
    // More than the system holds is never spawned: a count past it (past an int, even, at a rate a
    // bundle may give) is taken as a full system.
    int n = max_particles_;
    if (emit_carry_ < static_cast<float>(max_particles_)) {
      n = static_cast<int>(std::floor(emit_carry_));
      emit_carry_ -= static_cast<float>(n);
    } else {
      emit_carry_ = 0;
    }
    Spawn(n);
  };
  // Every particle a step spawns gets its whole life, so the passes of a looping system add what each
  // adds, in any order: a step of more passes than are walked (a bundle's simulation speed may ask for
  // any number, past what the step's float can count down) is taken at once.
  if (loop_ && emitting_ && left > duration_ * kPassesWalked) {
    const double total = static_cast<double>(time_) + left;
    const double passes = std::floor(total / duration_);
    emit(left);
    const double bursts = passes * burst_;
    Spawn(bursts < max_particles_ ? static_cast<int>(bursts) : max_particles_);
    time_ = static_cast<float>(std::fmod(total, static_cast<double>(duration_)));
    if (time_ >= duration_) time_ = 0;
    left = 0;
  }
  while (left > 0 && emitting_) {
    float span = std::min(left, duration_ - time_);
    emit(span);
    time_ += span;
    left -= span;
    if (time_ >= duration_) {
      if (loop_) {
        time_ = 0;
        Spawn(burst_);
      } else {
        emitting_ = false;
        time_ = duration_;
      }
    }
  }
  if (!emitting_ && ages_.empty()) playing_ = false;
}

void ParticleSystem::Update() {
  Step(runtime().time().delta_time() * simulation_speed_);
}

}  // namespace engine
