// The intro still cut of the running client, for a player the game server knows nothing of the first
// tutorial quest for: the story covers the house and hides the interface, the player taps through its
// panels on the screen, and once it has faded out the first tutorial quest is asked for and runs on
// the server.

#include <algorithm>
#include <span>

#include <nlohmann/json.hpp>

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/sound_container.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/media/audio.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "features/quests/quest_context.h"
#include "features/quests/still_cut.h"
#include "features/quests/tutorial_controller.h"
#include "features/rewards/popup_event.h"
#include "protocol/mail.tmb.h"
#include "protocol/messages_fwd.tmb.h"
#include "protocol/quest.tmb.h"
#include "tests/app/support/running_client.h"
#include "tests/app/support/running_driver.h"
#include "ui/hud/navigation.h"
#include "ui/startup/sound_controller.h"

namespace tmb::app::testing {
namespace {

constexpr int32_t kIntro = TMBControllerTutorial::FIRST_TUTORIAL_ID;

TMBControllerStillCut* Story() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->FindObjectOfType<TMBControllerStillCut>() : nullptr;
}

int VisibleNavigations() {
  int n = 0;
  for (auto* nav : engine::Runtime::Current()->FindObjectsOfType<TMBKilnUINavigation>())
    n += nav->Visible() ? 1 : 0;
  return n;
}

// A tap in the middle of the screen, where the story's full-screen button lies.
void TapScreen(int finger) {
  engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
  TouchDown(finger, {main->pixel_width() / 2.0f, main->pixel_height() / 2.0f});
}

struct IntroEvents : TMBSubscriber {
  int ended = 0;
  void Ended() { ++ended; }
};

TEST_F(RunningClient, ANewPlayerTapsThroughTheIntroStoryAndTheFirstTutorialQuestStarts) {
  ASSERT_TRUE(peers_->ForgetGameQuest(kIntro));
  RunningDriver run;
  // The story holds the interface until it ends.
  run.waitForInput = false;
  IntroEvents events;
  int panelsSeen = 0, navigationsDuringStory = -1, taps = 0;
  bool storyOnUiCamera = false;
  size_t introStartsDuringStory = 99;
  auto introStarts = [&] {
    size_t n = 0;
    for (const auto& body : peers_->GameRequests(msgid::M_ReqStartQuest)) {
      auto request = M_ReqStartQuest::ParseFrom(std::span<const uint8_t>(body));
      n += request && request->Questid() == kIntro && request->ComponentCnt() == 1 ? 1 : 0;
    }
    return n;
  };
  run.onTimeout = [] {
    TMBControllerStillCut* story = Story();
    TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    std::string what = story ? "panel " + std::to_string(story->currentIndex) : std::string("no story");
    if (story)
      for (auto& g : story->stillCuts)
        if (g)
          what += " [" + std::to_string(g->alpha()) + (g->object().active_in_hierarchy() ? " on]" : " off]");
    what += " closing " + std::to_string(story && story->closing);
    engine::Camera* main = engine::Camera::Main(*engine::Runtime::Current());
    if (auto* es = engine::ui::EventSystem::Current(); es && main)
      for (const auto& hit : es->RaycastAll({main->pixel_width() / 2.0f, main->pixel_height() / 2.0f}))
        if (hit.object) what += " hit " + hit.object->name();
    if (queue) what += ", popup " + std::to_string(static_cast<int>(queue->GetCurrentEventType()));
    return what;
  };
  run.Add("the story covers the house", [&](int) {
    TMBGlobalEventRouter* router = TMBGlobalBinder::instance()->router();
    router->evt_IntroStillCutEnded.Register({&events, &IntroEvents::Ended});
    TMBControllerStillCut* story = Story();
    if (!story || !story->started() || !TMBControllerStillCut::IsShowing()) return false;
    engine::ui::Canvas* canvas = story->canvas.get();
    storyOnUiCamera = canvas && canvas->render_mode() == engine::ui::RenderMode::kScreenSpaceCamera &&
                      canvas->world_camera() &&
                      canvas->world_camera() != engine::Camera::Main(story->runtime());
    introStartsDuringStory = introStarts();
    return true;
  });
  // Each panel is tapped once it has fully faded in, and tapped again, as a player would, when a tap
  // did not take; the tap on the last ends the story.
  for (int panel = 0; panel < 3; ++panel) {
    run.Add("a panel shows fully", [&, panel](int) {
      TMBControllerStillCut* story = Story();
      if (!story || story->currentIndex != panel) return false;
      auto* group = story->stillCuts[static_cast<size_t>(panel)].get();
      if (!group || !group->object().active_in_hierarchy() || group->alpha() < 1) return false;
      ++panelsSeen;
      navigationsDuringStory = std::max(navigationsDuringStory, VisibleNavigations());
      return true;
    });
    run.Add("a tap moves it on", [&, panel](int frame) {
      TMBControllerStillCut* story = Story();
      if (!story || story->currentIndex > panel || story->closing) {
        TouchUp(6);
        return true;
      }
      const int since = (run.Since(frame) - 1) % 20;
      if (since == 0) {
        TapScreen(6);
        ++taps;
      } else if (since == 2) {
        TouchUp(6);
      }
      return false;
    });
  }
  run.Add("the story fades out and goes",
          [&](int) { return !Story() && !TMBControllerStillCut::IsShowing(); });
  run.Add("the first tutorial quest runs on both sides", [&](int) {
    TMBQuestContext* quests = TMBGlobalBinder::instance()->QuestContext();
    return quests && quests->IsNowDoing(kIntro) && VisibleNavigations() > 0;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);
  EXPECT_TRUE(storyOnUiCamera);
  EXPECT_EQ(panelsSeen, 3);
  EXPECT_GE(taps, 3);
  EXPECT_EQ(navigationsDuringStory, 0) << "the interface hides while the story shows";
  EXPECT_EQ(events.ended, 1);

  // The server was asked once for the first tutorial quest with its one step, after the story.
  EXPECT_EQ(introStartsDuringStory, 0u);
  EXPECT_EQ(introStarts(), 1u);
  const auto state = nlohmann::json::parse(peers_->GameQuests());
  bool running = false;
  for (const auto& q : state["quests"]) running |= q["questid"] == kIntro && q["complete"] == "N";
  EXPECT_TRUE(running);
}

// The intro story of a first start has music of its own, on a channel of its own beside the
// playlist's; as the story ends it fades out, and 2.9 s later the playlist takes over, the intro's
// channel gone and its music out of memory.
TEST_F(RunningClient, TheIntroStoryHasItsOwnMusicWhichGivesWayToThePlaylist) {
  ASSERT_TRUE(peers_->ForgetGameQuest(kIntro));
  RunningDriver run;
  run.waitForInput = false;
  IntroEvents events;
  const std::string introMusic = "Sounds/bgm/TMB_IntroBGM";
  bool ownChannel = false, playlistQuietThen = false, introKeptThen = false, introPlayed = false;
  bool introGone = false, unloaded = false;
  std::string playlistAfter;
  double endedAt = -1, playlistAt = -1;
  auto sound = [] { return TMBControllerSound::instance(); };
  run.Add("the story covers the house with its music", [&](int) {
    TMBGlobalBinder::instance()->router()->evt_IntroStillCutEnded.Register({&events, &IntroEvents::Ended});
    TMBControllerStillCut* story = Story();
    if (!story || !story->started() || !TMBControllerStillCut::IsShowing()) return false;
    const TMBFadeInOutSound* intro = sound()->bgmIntro();
    if (!intro || !intro->source || !intro->source->clip()) return false;
    ownChannel = intro->source->clip()->path() == introMusic && intro->source != sound()->currentBgm().source;
    playlistQuietThen = !sound()->currentBgm().source->is_playing();
    for (const engine::PlayedSound& p : engine::AudioOutput::Played()) introPlayed |= p.clip == introMusic;
    return true;
  });
  for (int panel = 0; panel < 3; ++panel)
    run.Add("a tap moves the story on", [&, panel](int frame) {
      TMBControllerStillCut* story = Story();
      if (!story || story->currentIndex > panel || story->closing) {
        TouchUp(6);
        return true;
      }
      auto* group = story->stillCuts[static_cast<size_t>(panel)].get();
      if (!group || group->alpha() < 1) return false;
      const int since = (run.Since(frame) - 1) % 20;
      if (since == 0) TapScreen(6);
      if (since == 2) TouchUp(6);
      return false;
    });
  run.Add("the story ends", [&](int) {
    if (events.ended == 0) return false;
    endedAt = engine::Runtime::Current()->time().time_double();
    introKeptThen = sound()->bgmIntro() != nullptr;
    return true;
  });
  run.Add("the playlist takes over", [&](int) {
    engine::AudioSource* music = sound()->currentBgm().source;
    if (!music || !music->clip() || music->clip()->path().rfind("Sounds/bgm/TMB_BGM", 0) != 0) return false;
    playlistAt = engine::Runtime::Current()->time().time_double();
    playlistAfter = music->clip()->path();
    introGone = sound()->bgmIntro() == nullptr;
    unloaded = !sound()->Container()->Has(introMusic);
    return true;
  });
  const RoadReport report = Run([&](int frame) { return run.Frame(frame); });
  ASSERT_TRUE(run.Done()) << "stuck at: " << run.failed << "\n" << Steps(report);
  EXPECT_TRUE(ownChannel) << "the intro's music on a channel of its own";
  EXPECT_TRUE(introPlayed);
  EXPECT_TRUE(playlistQuietThen) << "the playlist waits for the story";
  EXPECT_TRUE(introKeptThen) << "the intro's channel fades out at the story's end";
  EXPECT_EQ(playlistAfter, "Sounds/bgm/TMB_BGM1");
  EXPECT_NEAR(playlistAt - endedAt, 2.9, 0.1);
  EXPECT_TRUE(introGone);
  EXPECT_TRUE(unloaded) << "the intro's music leaves memory";
}

}  // namespace
}  // namespace tmb::app::testing
