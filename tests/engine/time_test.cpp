/*
 * Drives a Runtime by hand with StepFor and compares the resulting time values with sums worked
 * out in advance. The first test shares a ManualClock with the runtime, so the clock can be moved
 * between frames. FixedProbe records values from inside FixedUpdate, because by the time StepFor
 * returns, Time is back to its frame values.
 */
#include <gtest/gtest.h>

#include "engine/runtime.h"

namespace engine {
namespace {

class FixedProbe : public ComponentOf<FixedProbe> {
 public:
  std::vector<float> fixed_deltas, fixed_times;
  void FixedUpdate() override {
    fixed_deltas.push_back(Time::Current().delta_time());
    fixed_times.push_back(Time::Current().time());
  }
};

TEST(TimeTest, FrameTimesFollowTheSetClock) {
  auto clock = std::make_shared<ManualClock>(1'600'000'000.0);
  Runtime rt(RuntimeOptions{clock});
  Time& t = rt.time();
  EXPECT_EQ(t.frame_count(), 0);
  rt.StepFor(0.1);
  EXPECT_EQ(t.frame_count(), 1);
  EXPECT_FLOAT_EQ(t.delta_time(), 0.1f);
  EXPECT_FLOAT_EQ(t.time(), 0.1f);
  t.set_time_scale(0.5f);
  rt.StepFor(0.2);
  EXPECT_FLOAT_EQ(t.delta_time(), 0.1f);
  EXPECT_FLOAT_EQ(t.unscaled_delta_time(), 0.2f);
  // Scaled time is 0.1 + 0.2 * 0.5 = 0.2, while unscaled time is 0.1 + 0.2 = 0.3.
  EXPECT_FLOAT_EQ(t.time(), 0.2f);
  EXPECT_FLOAT_EQ(t.unscaled_time(), 0.3f);
  // The maximum delta clamps game time, not unscaled time.
  t.set_time_scale(1);
  t.set_maximum_delta_time(0.25f);
  rt.StepFor(1.0);
  EXPECT_FLOAT_EQ(t.delta_time(), 0.25f);
  EXPECT_FLOAT_EQ(t.unscaled_delta_time(), 1.0f);
  EXPECT_FLOAT_EQ(t.time(), 0.45f);
  // Real time reads the clock at once, between frames too.
  clock->Advance(0.5);
  // The frames add up to 0.1 + 0.2 + 1.0 = 1.3; the 0.5 put on the clock since then shows here but
  // not in unscaled_time().
  EXPECT_FLOAT_EQ(t.real_time_since_startup(), 1.8f);
  EXPECT_FLOAT_EQ(t.unscaled_time(), 1.3f);
  EXPECT_DOUBLE_EQ(t.utc_epoch_seconds(), 1'600'000'001.8);
  // 1.8 seconds make 18,000,000 ticks, so one tick is 100 nanoseconds.
  EXPECT_EQ(t.ticks(), 18'000'000);
  clock->SetUtcEpochSeconds(1'700'000'000.0);
  EXPECT_DOUBLE_EQ(t.utc_epoch_seconds(), 1'700'000'000.0);
  t.set_time_scale(-1);
  // A negative scale is stored as 0, so game time can stop but not run backwards.
  EXPECT_EQ(t.time_scale(), 0);
}

TEST(TimeTest, FixedStepReportsFixedValues) {
  Runtime rt;
  rt.time().set_fixed_delta_time(0.02f);
  FixedProbe* p = rt.CreateObject("p")->AddComponent<FixedProbe>();
  // 0.01 is less than one fixed step of 0.02, so the probe records nothing in this frame.
  rt.StepFor(0.01);  // starts it
  rt.StepFor(0.05);  // game time 0.06: steps at 0.02, 0.04, 0.06
  ASSERT_EQ(p->fixed_deltas.size(), 3u);
  for (float d : p->fixed_deltas) EXPECT_FLOAT_EQ(d, 0.02f);
  EXPECT_NEAR(p->fixed_times[0], 0.02f, 1e-6f);
  EXPECT_NEAR(p->fixed_times[2], 0.06f, 1e-6f);
  EXPECT_FLOAT_EQ(rt.time().delta_time(), 0.05f);  // back to frame values outside the step
  EXPECT_FALSE(rt.time().in_fixed_step());
}

TEST(TimeTest, CurrentFollowsTheCurrentRuntime) {
  Runtime a;
  a.StepFor(0.25);
  {
    // The newest runtime becomes the current one; when b is destroyed at the end of the block,
    // Time::Current() falls back to a.
    Runtime b;
    EXPECT_EQ(&Time::Current(), &b.time());
    EXPECT_EQ(Time::Current().time(), 0);
  }
  EXPECT_EQ(Time::Current().time(), 0.25f);
  EXPECT_EQ(a.time().target_frame_rate(), -1);
}

TEST(TimeTest, SystemClockMovesForward) {
  SystemClock c;
  double s = c.Seconds();
  EXPECT_GE(c.Seconds(), s);
  EXPECT_GT(c.UtcEpochSeconds(), 1.6e9);
  EXPECT_GT(c.Ticks(), 0);
}

}  // namespace
}  // namespace engine
