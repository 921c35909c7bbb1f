#pragma once

// Particle systems, headless: each system keeps the ages of its live particles so that the game reads
// back whether it plays, emits, how many particles live and for how long. Stepped in Update by the game
// delta (times the simulation speed).
//
// A system plays for `duration` seconds, emitting `rate_over_time` particles a second; a looping one
// starts over at the end, a non-looping one stops emitting and stops playing once its last particle
// has died. Each particle lives start_lifetime * start_lifetime_multiplier seconds.

#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {

enum class ParticleStopBehavior { kStopEmitting, kStopEmittingAndClear };

class ParticleSystem : public ComponentOf<ParticleSystem> {
 public:
  static constexpr float kShortestDuration = 0.0001f;

  // ---- main settings ----
  float duration() const { return duration_; }
  // At least a tenth of a millisecond: a step walks its cycles one by one, and one far shorter than the
  // step's float precision would never end it.
  void set_duration(float s) { duration_ = s > kShortestDuration ? s : kShortestDuration; }
  bool loop() const { return loop_; }
  void set_loop(bool l) { loop_ = l; }
  float start_lifetime() const { return start_lifetime_; }
  void set_start_lifetime(float s) { start_lifetime_ = s < 0 ? 0 : s; }
  float start_lifetime_multiplier() const { return lifetime_multiplier_; }
  void set_start_lifetime_multiplier(float m) { lifetime_multiplier_ = m < 0 ? 0 : m; }
  // The lifetime a new particle gets.
  float particle_lifetime() const { return start_lifetime_ * lifetime_multiplier_; }
  float start_delay() const { return start_delay_; }
  void set_start_delay(float s) { start_delay_ = s < 0 ? 0 : s; }
  bool play_on_awake() const { return play_on_awake_; }
  void set_play_on_awake(bool p) { play_on_awake_ = p; }
  float simulation_speed() const { return simulation_speed_; }
  void set_simulation_speed(float s) { simulation_speed_ = s < 0 ? 0 : s; }
  // A bundle's effect may ask for any count; a system holds no more than kMostParticles.
  static constexpr int kMostParticles = 100000;
  int max_particles() const { return max_particles_; }
  void set_max_particles(int n) { max_particles_ = n < 0 ? 0 : n > kMostParticles ? kMostParticles : n; }

  // ---- emission ----
  bool emission_enabled() const { return emission_enabled_; }
  void set_emission_enabled(bool e) { emission_enabled_ = e; }
  float rate_over_time() const { return rate_; }
  void set_rate_over_time(float r) { rate_ = r < 0 ? 0 : r; }
  float rate_over_time_multiplier() const { return rate_multiplier_; }
  void set_rate_over_time_multiplier(float m) { rate_multiplier_ = m < 0 ? 0 : m; }
  // Particles released at once when a play starts.
  int burst_count() const { return burst_; }
  void set_burst_count(int n) { burst_ = n < 0 ? 0 : n; }

  // ---- control; with_children also reaches the systems below this object ----
  void Play(bool with_children = true);
  void Stop(bool with_children = true, ParticleStopBehavior behavior = ParticleStopBehavior::kStopEmitting);
  void Pause(bool with_children = true);
  void Clear(bool with_children = true);
  // Emits `count` particles now.
  void Emit(int count);
  // Steps the system by `seconds` as if that much game time had passed (restart: from the start).
  void Simulate(float seconds, bool with_children = true, bool restart = true);

  bool is_playing() const { return playing_; }
  bool is_paused() const { return paused_; }
  bool is_stopped() const { return !playing_ && !paused_; }
  bool is_emitting() const { return playing_ && emitting_; }
  // Playing or with live particles.
  bool IsAlive(bool with_children = true) const;
  int particle_count() const { return static_cast<int>(ages_.size()); }
  // Seconds into the current cycle.
  float time() const { return time_; }

  void OnEnable() override;
  void Update() override;
  // Steps this system only.
  void Step(float dt);

 private:
  std::vector<ParticleSystem*> Targets(bool with_children) const;
  void StartCycle();
  void Spawn(int count);

  float duration_ = 5, start_lifetime_ = 5, lifetime_multiplier_ = 1, start_delay_ = 0, simulation_speed_ = 1;
  bool loop_ = true, play_on_awake_ = true, emission_enabled_ = true;
  float rate_ = 10, rate_multiplier_ = 1;
  int burst_ = 0, max_particles_ = 1000;

  bool playing_ = false, paused_ = false, emitting_ = false, awoken_play_ = false;
  float time_ = 0, delay_left_ = 0, emit_carry_ = 0;
  std::vector<float> ages_;  // seconds left for each live particle
};

}  // namespace engine
