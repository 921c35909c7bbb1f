// How the two timing games judge a press, as tables of moments against the count-down or the jump.

#include <gtest/gtest.h>

#include "features/cat_activities/mini_games.h"

namespace tmb {
namespace {

TEST(MiniGameJudges, TheDirectionGameWinsOnlyInsideItsWindowAndByItsChance) {
  using R = TMBUIMiniGameDirectionTiming::Result;
  struct Case {
    double elapsed;
    float check, ratio, draw;
    R want;
  };
  // Count-down steps of 0.5 s: the window opens at the third step, 1 s after the start.
  const Case cases[] = {
      {-1, 1.2f, 0.7f, 0.0f, R::Slow},    // before the count-down began
      {0.0, 1.2f, 0.7f, 0.0f, R::Fast},   // at its start
      {0.99, 1.2f, 0.7f, 0.0f, R::Fast},  // before the third step, whatever the draw
      {1.0, 1.2f, 0.7f, 0.69f, R::Win},   // the window's first moment
      {1.5, 1.2f, 0.7f, 0.7f, R::Lose},   // inside, the draw at the chance loses
      {2.19, 1.2f, 0.7f, 0.1f, R::Win},  {2.25, 1.2f, 0.7f, 0.1f, R::Slow},  // the window has closed
      {1.5, 1.2f, 0.0f, 0.0f, R::Lose},                                      // a chance of 0 never wins
      {1.5, 1.2f, 1.5f, 1.0f, R::Win},                                       // above 1 always wins
      {1.0, -1, 0.7f, 0.0f, R::Slow},  // a missing constant (-1) leaves no window
  };
  for (const Case& c : cases)
    EXPECT_EQ(TMBUIMiniGameDirectionTiming::Judge(c.elapsed, 0.5f, c.check, c.ratio, c.draw), c.want)
        << c.elapsed << " s, window " << c.check << ", chance " << c.ratio << ", draw " << c.draw;
}

TEST(MiniGameJudges, TheJumpGameSucceedsWithinItsMarginsAroundTheJump) {
  using R = TMBUIMiniGameJumpTiming::Result;
  struct Case {
    double t;
    float before, after;
    R want;
  };
  const Case cases[] = {
      {-3.0, 0.25f, 0.15f, R::Fast},  // during a fake jump, long before
      {-0.26, 0.25f, 0.15f, R::Fast},
      {-0.25, 0.25f, 0.15f, R::Succeed},  // exactly at the early bound
      {0.0, 0.25f, 0.15f, R::Succeed},
      {0.15, 0.25f, 0.15f, R::Succeed},  // exactly at the late bound
      {0.16, 0.25f, 0.15f, R::Slow},
      {-0.1, -1, -1, R::Fast},  // missing constants: every early press is too early
      {0.0, -1, -1, R::Slow},   // and every later one too late
  };
  for (const Case& c : cases)
    EXPECT_EQ(TMBUIMiniGameJumpTiming::Judge(c.t, c.before, c.after), c.want) << c.t << " s";
}

}  // namespace
}  // namespace tmb
