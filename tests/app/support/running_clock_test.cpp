// The end-to-end runs' clock: the game's time steps 1/60 s a frame whatever the machine's pace, and
// stands still while a request waits for its reply, from the frame after the request leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "core/global_binder.h"
#include "data/state/user_info.h"
#include "engine/runtime.h"
#include "protocol/front/network.h"
#include "tests/app/support/running_client.h"

namespace tmb::app::testing {
namespace {

TEST_F(RunningClient, TheGameClockStepsWithTheFramesAndStandsWhileTheServerAnswers) {
  constexpr double kReplyDelay = 0.4, kStep = 1.0 / kFramesASecond;
  std::vector<double> times;
  int steadyFrames = 0, sentAt = -1, answeredAt = -1;
  std::chrono::steady_clock::time_point sent, answered;
  const RoadReport report = Run([&](int frame) {
    times.push_back(engine::Time::Current().unscaled_time_double());
    if (frame > 0)
      steadyFrames = std::abs(times[frame] - times[frame - 1] - kStep) < 1e-9 ? steadyFrames + 1 : 0;
    TMBGlobalBinder* b = TMBGlobalBinder::instance();
    // Once the house's opening has quietened (ten frames in a row a whole step each), one follow whose
    // answer the server holds back a while.
    if (sentAt < 0 && steadyFrames >= 10) {
      peers_->SetFollowReplyDelay(kReplyDelay);
      b->Network()->ReqAddFriend("rec-01");
      sentAt = frame;
      sent = std::chrono::steady_clock::now();
    }
    if (sentAt >= 0 && answeredAt < 0 && b->UserInfo()->MyInfo.FindFriend("rec-01")) {
      answeredAt = frame;
      answered = std::chrono::steady_clock::now();
    }
    return frame < 3000 && (answeredAt < 0 || frame < answeredAt + 30);
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_GE(sentAt, 0) << "the house never quietened";
  ASSERT_GT(answeredAt, sentAt) << "the follow was never answered";
  // Each frame the clock steps a whole step or stands.
  for (size_t i = 1; i < times.size(); ++i) {
    const double d = times[i] - times[i - 1];
    EXPECT_TRUE(std::abs(d) < 1e-9 || std::abs(d - kStep) < 1e-9) << "frame " << i << ": " << d;
  }
  // The request took the game one frame; then the clock stood until the answer was in, however many
  // frames of real time that took, and stepped on from there.
  EXPECT_NEAR(times[sentAt + 1] - times[sentAt], kStep, 1e-9);
  EXPECT_GE(std::chrono::duration<double>(answered - sent).count(), kReplyDelay);
  EXPECT_GT(answeredAt, sentAt + 3) << "frames went on polling while the answer was held";
  EXPECT_LE(times[answeredAt] - times[sentAt], 2 * kStep + 1e-9);
  EXPECT_GT(times.back() - times[answeredAt], 0) << "the clock stepped on once the answer was in";
}

}  // namespace
}  // namespace tmb::app::testing
