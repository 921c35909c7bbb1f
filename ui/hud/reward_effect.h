#pragma once

// The flying reward icon: a small icon with "+N" that pops out where a reward was earned, bounces,
// pauses and flies to the counter that receives it; on arrival a sound plays and the owner's landing
// callback runs. Positions are in the UI camera's space, or in the main camera's world.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/forward.h"

namespace engine {
class Animation;
class AnimationClip;
class SceneObject;
}  // namespace engine

namespace tmb {

struct TMBRewardEffectSetup;

class TMBUIRewardEffect : public engine::ComponentOf<TMBUIRewardEffect> {
 public:
  enum class Phase : int32_t { Pop = 0, Bounce = 1, Pause = 2, Move = 3, Phase_Max = 4 };

  // Template settings.
  float popTime = 0.3f, bounceTime = 0.2f, pauseTime = 0.0f, moveTime = 0.5f;
  engine::Vector2 popPositionOffset{50, 0};
  engine::Vector2 BouncePositionOffset{25, 0};
  engine::Vector2 popAcceleration{0, 1000};
  engine::Vector2 moveAcceleration{1000, 1000};
  std::string reachEffectPath;
  int32_t clipTypeOnStart = 0, clipTypeOnFinish = 0;  // sound clip types; 0 plays nothing
  std::function<void()> onDestroyed;                  // runs on arrival
  // The presentation's pop animation, played with the pop from the start of every flight.
  static inline const std::string rewardPopClipPath = "UI/anims/RewardPop";
  std::shared_ptr<engine::AnimationClip> rewardPopClip;
  float rewardPopTime = -1;  // the time reached in the pop clip

  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  void SetIcon(const std::string& atlas, const std::string& name);
  void SetSubIcon(const std::string& atlas, const std::string& name);
  void SetItemIcon(int32_t itemId);
  void SetScore(int32_t score, engine::Color color);
  int Depth() const;
  void SetDepth(int order);
  int Layer() const;
  void SetLayer(int layer);

  void Initialize(engine::Vector3 source, bool sourceIsUI, engine::Vector3 target, bool targetIsUI,
                  bool topMost);
  void ShowConcertScore(int32_t score);

  // Takes a free effect from the interface pool and starts it as the factory set it up; none when the
  // pool has none free.
  static TMBUIRewardEffect* Launch(const TMBRewardEffectSetup& setup);

  bool flying() const { return flying_; }
  Phase phase() const { return _phase; }
  engine::Vector2 CurrentPosition() const { return _currentPosition; }
  engine::Vector2 TargetPosition() const { return _targetPosition; }
  engine::ui::Text* ScoreLabel() const { return scoreLabel_.get(); }
  engine::ui::Image* IconImage() const { return icon_.get(); }
  engine::ui::Image* SubIconImage() const { return subIcon_.get(); }
  engine::Animation* PopAnimation() const { return popAnimation_.get(); }

  // The velocity that takes S to E in T under a: S + v T + a T² / 2 = E.
  static engine::Vector2 PhaseVelocity(engine::Vector2 start, engine::Vector2 end, engine::Vector2 accel,
                                       float t);

 private:
  void Build();
  void Request(bool sub, const std::string& atlas, const std::string& name);
  void Release(engine::ui::Image* image);
  void BeginPhase(Phase phase);
  void SetCurrentPosition(engine::Vector2 p);
  void Finish();
  void Land();
  float PhaseDuration(Phase phase) const;
  engine::Routine ConcertScore();

  void SamplePop();

  engine::ObjectRef<engine::ui::RectTransform> animationNode_;
  engine::ObjectRef<engine::Animation> popAnimation_;
  engine::ObjectRef<engine::ui::Image> icon_, subIcon_;
  engine::ObjectRef<engine::ui::Text> scoreLabel_;
  engine::ObjectRef<engine::ui::Canvas> canvas_;
  engine::ObjectRef<engine::ui::CanvasGroup> transparency_;
  engine::ObjectRef<engine::ui::RectTransform> overlayRoot_, overlayAnchor_;
  bool renderAboveWindows_ = false;
  bool flying_ = false;
  int iconRequest_ = 0, subIconRequest_ = 0;

  Phase _phase = Phase::Pop;
  float _phaseTime = 0;
  engine::Vector2 _sourcePosition, _targetPosition, _currentPosition;
  engine::Vector2 _velocity, _accelation, _lastPhasePosition;
  float _time_accum = 0;
  engine::Vector2 _popPositionOffset, _bouncePositionOffset, _popAcceleration, _moveAcceleration;
  bool _isFromUI = true, _isToUI = true;
  bool _isPooledObject = false;
};

// Lets the object factory, which stands below the interface, fly its reward icons from the interface
// pool and draw its world icons on the shared icon canvas. The start-up calls it.
void InstallRewardFactorySeams();

}  // namespace tmb
