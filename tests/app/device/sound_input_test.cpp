// The back key and the music, through the running client after the real start-up to the
// built house: the road's once-a-frame call acts as the player and the device would.

#include <string>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/options.h"
#include "core/sound_container.h"
#include "core/state_machine.h"
#include "data/state/game_context_binder.h"
#include "engine/input.h"
#include "engine/media/audio.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "tests/app/support/running_client.h"
#include "ui/startup/sound_controller.h"
#include "update/boot/forest_content.h"
#include "world/scene/input_controller.h"

namespace tmb::app::testing {
namespace {

struct BackKeySeen : TMBSubscriber {
  int exitAsked = 0, undone = 0;
  void ExitAsked() { ++exitAsked; }
};

class SoundAndInput : public RunningClient {};

// The game scene carries the three input controllers. The back key runs the newest undo step, and
// with none left asks to exit.
TEST_F(SoundAndInput, TheBackKeyUndoesThenAsksToExit) {
  BackKeySeen seen;
  TMBGlobalEventRouter* router = nullptr;
  int phase = 0;
  std::string failed;
  const RoadReport report = Run([&](int frame) {
    TMBGlobalBinder* b = TMBGlobalBinder::instance();
    if (frame == 0) {
      engine::Runtime* rt = engine::Runtime::Current();
      if (!rt || !rt->FindObjectOfType<TMBControllerIdle>() || !rt->FindObjectOfType<TMBControllerInput>() ||
          !rt->FindObjectOfType<TMBControllerDeviceInput>()) {
        failed = "the game scene lacks its input controllers";
        return false;
      }
      router = b->router();
      router->evt_ExitConfrimRequested.Register({&seen, &BackKeySeen::ExitAsked});
      // As a window closed by the key does, the step takes itself off the stack.
      TMBGlobalStateMachine* state = b->State();
      state->AddUndoAction({&seen, nullptr, [&seen, state] {
                              ++seen.undone;
                              state->androidState.Remove();
                            }});
    }
    // Down and up on alternate frames: one press, then a second one.
    switch (phase++) {
      case 0:
      case 2:
        engine::Input::KeyDown(engine::kBackKey);
        return true;
      case 1:
      case 3:
        engine::Input::KeyUp(engine::kBackKey);
        if (phase == 2 && seen.undone != 1) failed = "the first press did not undo";
        return failed.empty();
      default:
        // The road's router ends with the road, so the handler leaves it while it still stands.
        router->evt_ExitConfrimRequested.UnRegister({&seen, &BackKeySeen::ExitAsked});
        return false;
    }
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(failed.empty()) << failed;
  EXPECT_EQ(seen.undone, 1) << "the first press ran the undo step";
  EXPECT_EQ(seen.exitAsked, 1) << "the second press, with nothing to undo, asked to exit";
}

// The music pack fetched at boot plays on the sound controller: the house comes up with the
// playlist's first track from the pack (no intro story is due), and when the player turns the music
// off and on again in the options a track of the pack plays again.
TEST_F(SoundAndInput, TheMusicPacksTrackPlaysOnTheSoundController) {
  std::string failed;
  size_t playedBefore = 0;
  int toggledAt = -1;
  bool firstTrack = false, againAfterToggle = false;
  auto playedOnController = [](size_t from, bool firstOnly) {
    const auto& played = engine::AudioOutput::Played();
    for (size_t i = from; i < played.size(); ++i)
      if (played[i].object == TMBControllerSound::_name &&
          (firstOnly ? played[i].clip == "Sounds/bgm/TMB_BGM1"
                     : played[i].clip.rfind("Sounds/bgm/TMB_BGM", 0) == 0))
        return true;
    return false;
  };
  const RoadReport report = Run([&](int frame) {
    TMBGlobalBinder* b = TMBGlobalBinder::instance();
    if (frame == 0) {
      if (!TMBControllerSound::instance() || !TMBControllerSound::instance()->object().alive()) {
        failed = "no sound controller";
        return false;
      }
      // Only the pack has the track: the built-in resources carry no music.
      if (!upd::ForestContent::Music("Sounds/bgm/TMB_BGM1") ||
          engine::Resources::Load<engine::SoundClip>("Sounds/bgm/TMB_BGM1")) {
        failed = "the track should come from the music pack alone";
        return false;
      }
    }
    if (toggledAt < 0) {
      firstTrack = playedOnController(0, true);
      if (!firstTrack) return frame < 300;
      playedBefore = engine::AudioOutput::Played().size();
      b->Options()->SetItem(TMBGlobalOptions::Types::UseBGM, false);
      b->Options()->SetItem(TMBGlobalOptions::Types::UseBGM, true);
      toggledAt = frame;
      return true;
    }
    againAfterToggle = playedOnController(playedBefore, false);
    return !againAfterToggle && frame < toggledAt + 300;
  });
  ASSERT_TRUE(HouseBuilt(report));
  ASSERT_TRUE(failed.empty()) << failed;
  EXPECT_TRUE(firstTrack) << "the playlist's first track played on the sound controller";
  EXPECT_TRUE(againAfterToggle) << "turning the music on again played a track of the pack";
}

}  // namespace
}  // namespace tmb::app::testing
