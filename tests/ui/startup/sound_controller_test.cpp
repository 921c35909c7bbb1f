/*
 * Plays sounds through a controller wired to a real container and judges it by the audio output's
 * record of started clips. The fixture writes small sound descriptions under a temporary resource
 * root and builds one controller bound to no router, which tests drive by direct calls; the tests
 * that need events make a second one on the router. Fades and the playlist's pauses are stepped by
 * hand through FixedStep, so a test can stop just short of a change and then cross it. The
 * resource root, the game settings and the play record are static, so every setup replaces or
 * clears them.
 */
#include "ui/startup/sound_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/event_router.h"
#include "core/sound_container.h"
#include "engine/handle.h"
#include "engine/media/audio.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/settings.h"

namespace tmb {
namespace {

using T = TMBControllerSound::ClipTypes;

// Clips come from the built-in resources through the real sound container; "Loads" lists the
// paths the container was asked for, in order.
class SoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's files. Tests
    // within one process share these names, so setup first removes whatever an earlier one left
    // there.
    const std::string id = std::to_string(::getpid());
    path = std::filesystem::temp_directory_path() / ("tmb_sound_" + id + ".settings");
    root = std::filesystem::temp_directory_path() / ("tmb_sound_res_" + id);
    std::filesystem::remove(path);
    std::filesystem::remove_all(root);
    for (const char* p :
         {"Sounds/sfx/SFX_BtnClick1", "Sounds/sfx/SFX_Celebration1", "Sounds/sfx/SFX_Celebration2",
          "Sounds/sfx/SFX_Mail_Open", "Sounds/sfx/SFX_Mail_Send", "Sounds/sfx/SFX_Shop_Enter",
          "Sounds/sfx/SFX_BtnClick_P4", "Sounds/sfx/SFX_Ambience_Daylight", "Sounds/sfx/SFX_Ambience_Night",
          "Sounds/sfx/SFX_Fire", "Sounds/bgm/TMB_BGM1", "Sounds/bgm/TMB_BGM2", "Sounds/bgm/TMB_BGM3",
          "Sounds/bgm/TMB_IntroBGM"}) {
      // An ofstream does not create folders, so the parent must exist first; for a folder already
      // made the call does nothing.
      std::filesystem::create_directories((root / p).parent_path());
      std::ofstream(root / (std::string(p) + ".asset.json")) << R"({"type": "sound", "length": 2.0})";
    }
    // Read before the root is replaced, so that TearDown can put back the one that was in force.
    previousRoot = engine::Resources::Root();
    engine::Resources::SetRoot(root);
    engine::Settings::InstallGame(std::make_unique<engine::Settings>(path));
    // The record is static and would otherwise still hold the clips of the test before.
    engine::AudioOutput::Clear();
    holder = rt.CreateObject("Sounds");
    container = holder->AddComponent<TMBGlobalSoundContainer>();
    // Make hands over the container, so this comes after the container is created. With no router,
    // this controller hears none of the events a test fires.
    sound = Make(nullptr);
  }
  void TearDown() override {
    // Runs while the fixture's members still exist, so each controller lets go of the router
    // before either is destroyed.
    for (auto* s : made) s->Bind(nullptr);
    engine::Settings::InstallGame(nullptr);
    engine::Resources::SetRoot(previousRoot);
    std::filesystem::remove(path);
    std::filesystem::remove_all(root);
  }
  // Puts a controller on an object of its own, gives it the shared container before binding it,
  // and notes it for TearDown. The pointer is borrowed from the world in rt.
  TMBControllerSound* Make(TMBGlobalEventRouter* router) {
    auto* s = rt.CreateObject(TMBControllerSound::_name)->AddComponent<TMBControllerSound>();
    s->container = container;
    s->Bind(router);
    made.push_back(s);
    return s;
  }
  // The clips started, by path.
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    for (const auto& p : engine::AudioOutput::Played()) out.push_back(p.clip);
    return out;
  }
  // Members are destroyed in reverse order, so declaring the router before rt is what makes it
  // last longer; keep the two in this order.
  TMBGlobalEventRouter router;  // outlives the world and its components
  engine::Runtime rt;
  engine::SceneObject* holder = nullptr;
  TMBGlobalSoundContainer* container = nullptr;
  TMBControllerSound* sound = nullptr;
  std::vector<TMBControllerSound*> made;
  std::filesystem::path path, root, previousRoot;
};

TEST_F(SoundFixture, CommonEffectsByTypeAndTheExclusiveChannel) {
  // ClipPath gives the bare clip name. The folder is added on the way to the container, which is
  // why the played paths below begin with Sounds/sfx/.
  const std::vector<std::tuple<T, std::string, bool>> table = {
      {T::GlobalClick, "SFX_BtnClick1", true},
      {T::Celebration, "SFX_Celebration1", false},
      {T::RewardCelebration02, "SFX_Celebration2", false},
      {T::MailOpen, "SFX_Mail_Open", true},
      {T::MailSend, "SFX_Mail_Send", false},
      {T::ShopEnter, "SFX_Shop_Enter", true},
      {T::CatFeed, "SFX_BtnClick_P4", false},
      {T::None, "", false}};
  for (auto [type, p, ex] : table) {
    EXPECT_EQ(TMBControllerSound::ClipPath(type), p);
    EXPECT_EQ(TMBControllerSound::IsExclusive(type), ex) << p;
  }
  sound->Play(T::None);
  EXPECT_TRUE(Played().empty());
  sound->Play(T::GlobalClick);
  // A repeat is not dropped while the first click still sounds: both are recorded, although one
  // channel carries them.
  sound->Play(T::GlobalClick);
  EXPECT_EQ(Played(), (std::vector<std::string>{"Sounds/sfx/SFX_BtnClick1", "Sounds/sfx/SFX_BtnClick1"}));
  EXPECT_TRUE(sound->sourceEx()->is_playing());
  EXPECT_EQ(sound->sourceEx()->time(), 0.f) << "the second click started the channel again";
  sound->Play(T::Celebration);
  sound->Play(T::Celebration);
  int oneShots = 0;
  // The record holds four plays by now, two clicks and two celebrations. Clicks go through the
  // exclusive channel and are not one-shots, so only the celebrations count.
  for (const auto& s : engine::AudioOutput::Played()) oneShots += s.one_shot ? 1 : 0;
  EXPECT_EQ(oneShots, 2) << "one-shot plays overlap";
}

TEST_F(SoundFixture, EffectsOptionOffSkipsPlayButNotPlayClip) {
  // Play and PlayEx ask this hook before they load anything. PlayClip is handed a finished clip
  // and does not ask, so its play is the single one recorded.
  sound->useEffectSound = [] { return false; };
  sound->Play(T::Celebration);
  sound->PlayEx("Sounds/sfx/SFX_Mail_Open");
  EXPECT_TRUE(Played().empty());
  EXPECT_FALSE(container->Has("Sounds/sfx/SFX_Mail_Open")) << "nothing was even loaded";
  sound->PlayClip(std::make_shared<engine::SoundClip>(1.0f));
  EXPECT_EQ(engine::AudioOutput::Played().size(), 1u);
}

TEST_F(SoundFixture, VolumeScaleSetting) {
  // The cut-off lies just above 0.01: that scale starts nothing at all, while 0.02 plays and is
  // passed on unchanged as the volume.
  const std::vector<std::pair<float, size_t>> cases = {{0.01f, 0}, {0.02f, 1}, {1.0f, 1}};
  for (auto [scale, plays] : cases) {
    engine::AudioOutput::Clear();
    // Changed after the controller was built, so the scale has to be read at each play and not
    // kept from the start.
    engine::Settings::Game().SetFloat("Sound", scale);
    sound->PlayClip(std::make_shared<engine::SoundClip>(1.0f));
    // Must be an ASSERT: the next check indexes the record, which would be empty if the play were
    // missing.
    ASSERT_EQ(engine::AudioOutput::Played().size(), plays) << scale;
    if (plays) {
      EXPECT_FLOAT_EQ(engine::AudioOutput::Played()[0].volume, scale);
    }
  }
}

TEST_F(SoundFixture, PlaylistStartsWithTheFirstThenPicksAtRandom) {
  sound->pick = [](size_t n) { return n - 1; };
  // NextBgm only names a track and starts nothing, as the empty record below shows. The first call
  // ignores pick; the second takes the last index, 2 of 3 tracks.
  EXPECT_EQ(sound->NextBgm(), "Sounds/bgm/TMB_BGM1");
  EXPECT_EQ(sound->NextBgm(), "Sounds/bgm/TMB_BGM3");
  bool bgm = false;
  sound->useBGM = [&bgm] { return bgm; };
  sound->MuteBGM(false);
  EXPECT_TRUE(Played().empty()) << "MuteBGM does nothing while the music option is off";
  bgm = true;
  sound->OnUseBGMChanged(true);
  EXPECT_TRUE(sound->currentBgm().source->is_playing());
  // The hook still answers true here, so it is the argument alone that stops the music.
  sound->OnUseBGMChanged(false);
  EXPECT_FALSE(sound->currentBgm().source->is_playing());
}

TEST_F(SoundFixture, FadeOutToSilenceStopsAndRestoresFullVolume) {
  auto& bgm = sound->currentBgm();
  sound->OnUseBGMChanged(true);
  bgm.source->set_volume(0.3f);
  sound->FadeOut(bgm, false);
  for (int i = 0; i < 5; ++i) sound->FixedStep(0.2f);  // 0.3 per second: gone after one second
  EXPECT_FALSE(bgm.source->is_playing());
  // The volume returns to 1 only once the source has stopped, so the next track on this channel is
  // not started silent.
  EXPECT_FLOAT_EQ(bgm.source->volume(), 1.0f);
  // A fade-in from silence takes about 3.3 seconds and stops early when forced to.
  bgm.source->set_volume(0.f);
  sound->FadeIn(bgm);
  for (int i = 0; i < 10; ++i) sound->FixedStep(0.1f);
  EXPECT_NEAR(bgm.source->volume(), 0.3f, 1e-4);
  // The fade looks at this flag before it adds anything. Without it, the one-second step would
  // take the volume from 0.3 to 0.6.
  bgm.fadeInForceQuit = true;
  sound->FixedStep(1.0f);
  EXPECT_NEAR(bgm.source->volume(), 0.3f, 1e-4);
}

// A looping effect fades in on a channel of its own; muting leaves only the music and ambience
// channels as they were; the effect stops by its path.
TEST_F(SoundFixture, LoopingEffectsFadeInMuteWithAllButTheMusicAndStopByPath) {
  sound->OnUseBGMChanged(true);
  sound->PlayLooping("Sounds/sfx/SFX_Fire");
  ASSERT_EQ(sound->loops().size(), 1u);
  engine::AudioSource* fire = sound->loops().front().source;
  ASSERT_NE(fire, nullptr);
  EXPECT_TRUE(fire->is_playing());
  EXPECT_TRUE(fire->loop());
  EXPECT_FLOAT_EQ(fire->volume(), 0.f);
  for (int i = 0; i < 10; ++i) sound->FixedStep(0.1f);
  EXPECT_NEAR(fire->volume(), 0.3f, 1e-4);

  sound->MuteAllExceptBGM(true);
  EXPECT_FLOAT_EQ(fire->volume(), 0.f);
  EXPECT_FLOAT_EQ(sound->sourceEx()->volume(), 0.f);
  EXPECT_FLOAT_EQ(sound->currentBgm().source->volume(), 1.f);
  sound->MuteAllExceptBGM(false);
  // Unmuting sets full volume and does not go back to the 0.3 the fade had reached.
  EXPECT_FLOAT_EQ(fire->volume(), 1.f);

  sound->Stop("Sounds/sfx/SFX_Fire");
  EXPECT_FALSE(fire->is_playing());
  EXPECT_TRUE(sound->currentBgm().source->is_playing()) << "only the effect's source stops";
  sound->Stop("Sounds/sfx/SFX_Celebration1");  // playing nowhere: nothing to stop
  EXPECT_TRUE(sound->currentBgm().source->is_playing());
}

TEST_F(SoundFixture, ALoopingEffectFadesInAndAMissingClipMakesNoChannel) {
  // Without the global binder's state flags the game is not editing: the fade runs.
  sound->PlayLooping("Sounds/sfx/SFX_Fire");
  sound->FixedStep(1.0f);
  ASSERT_EQ(sound->loops().size(), 1u);
  EXPECT_GT(sound->loops().front().source->volume(), 0.f);
  // SetUp wrote no such clip, so the load fails and the one channel counted is still the fire's.
  sound->PlayLooping("Sounds/sfx/Missing");
  EXPECT_EQ(sound->loops().size(), 1u) << "a clip that does not load makes no channel";
}

// The playlist moves on two seconds after a track ends, until the music is stopped.
TEST_F(SoundFixture, TheNextTrackFollowsTwoSecondsAfterTheLast) {
  // The pick is a zero-based index into the whole list, the current track included: 1 means
  // TMB_BGM2 while TMB_BGM1 plays.
  sound->pick = [](size_t) { return 1; };
  sound->OnUseBGMChanged(true);
  ASSERT_EQ(Played().back(), "Sounds/bgm/TMB_BGM1");
  for (int i = 0; i < 7; ++i) sound->FixedStep(0.5f);  // 3.5 s of a 2 s track and its pause
  EXPECT_EQ(Played().back(), "Sounds/bgm/TMB_BGM1");
  // The eighth half second completes 4 s, the 2 s track and its 2 s pause.
  sound->FixedStep(0.5f);
  EXPECT_EQ(Played().back(), "Sounds/bgm/TMB_BGM2");
  EXPECT_FALSE(container->Has("Sounds/bgm/TMB_BGM1")) << "only the music that plays is kept";
  sound->OnUseBGMChanged(false);
  const size_t plays = Played().size();
  // Ten seconds cover more than two rounds of track and pause, so a rotation still running would
  // show up in the count.
  for (int i = 0; i < 20; ++i) sound->FixedStep(0.5f);
  EXPECT_EQ(Played().size(), plays);
}

TEST_F(SoundFixture, RoomEditingSwapsDayForNightAndOptionsDriveTheMusic) {
  TMBControllerSound& s = *Make(&router);
  router.evt_OptionChanged.Fire(TMBGlobalOptions_Types::UseBGM, true);
  EXPECT_TRUE(s.currentBgm().source->is_playing());
  router.evt_DeploymentStart.Fire();
  EXPECT_TRUE(s.sfxDeploy().source->is_playing());
  EXPECT_FLOAT_EQ(s.sfxDeploy().source->volume(), 0.f);
  EXPECT_TRUE(s.bgmRotationStopped());
  // At 0.3 per second a full fade needs about 3.3 s, so 4 s see both the ambience reach 1 and the
  // music reach silence.
  for (int i = 0; i < 40; ++i) s.FixedStep(0.1f);
  EXPECT_FLOAT_EQ(s.sfxDeploy().source->volume(), 1.f);
  EXPECT_FALSE(s.currentBgm().source->is_playing()) << "faded out to silence";
  router.evt_DeploymentDone.Fire();
  EXPECT_TRUE(s.currentBgm().source->is_playing());
  EXPECT_TRUE(s.sfxNormal().source->is_playing());
  // Options share one event, so a false for another option must not be taken for the music's.
  router.evt_OptionChanged.Fire(TMBGlobalOptions_Types::UseEffectSound, false);
  EXPECT_TRUE(s.currentBgm().source->is_playing()) << "only the music option matters";
  router.evt_OptionChanged.Fire(TMBGlobalOptions_Types::UseBGM, false);
  EXPECT_FALSE(s.currentBgm().source->is_playing());
}

// The rotation looks once a whole second: a track of 2.5 s and its 2 s pause give way at the fifth
// second, not at 4.5 s.
TEST_F(SoundFixture, TheRotationCountsWholeSeconds) {
  // Replaces the 2 s description from SetUp, and has to do so before the music first starts and
  // the clip is loaded.
  std::ofstream(root / "Sounds/bgm/TMB_BGM1.asset.json") << R"({"type": "sound", "length": 2.5})";
  sound->pick = [](size_t) { return 1; };
  sound->OnUseBGMChanged(true);
  ASSERT_EQ(Played().back(), "Sounds/bgm/TMB_BGM1");
  for (int i = 0; i < 9; ++i) sound->FixedStep(0.5f);  // 4.5 s
  EXPECT_EQ(Played().back(), "Sounds/bgm/TMB_BGM1");
  sound->FixedStep(0.4f);
  EXPECT_EQ(Played().back(), "Sounds/bgm/TMB_BGM1") << "4.9 s: the fifth second is not whole yet";
  sound->FixedStep(0.1f);
  EXPECT_EQ(Played().back(), "Sounds/bgm/TMB_BGM2");
  // Stopped within a second, the rotation ends at that second's end and plays nothing more.
  sound->FixedStep(0.3f);
  sound->OnUseBGMChanged(false);
  const size_t plays = Played().size();
  for (int i = 0; i < 20; ++i) sound->FixedStep(0.5f);
  EXPECT_EQ(Played().size(), plays);
}

// The intro music plays on a channel of its own; at the story's end it fades out, and 2.9 s later the
// playlist and the day take over, the intro's channel is gone and its music leaves memory.
TEST_F(SoundFixture, MusicFollowsTheIntroAfterItsHandOver) {
  TMBControllerSound& s = *Make(&router);
  router.evt_IntroStillCutStarted.Fire(true);
  EXPECT_EQ(Played().back(), "Sounds/bgm/TMB_IntroBGM");
  ASSERT_NE(s.bgmIntro(), nullptr);
  engine::AudioSource* intro = s.bgmIntro()->source;
  ASSERT_NE(intro, nullptr);
  EXPECT_NE(intro, s.currentBgm().source) << "not on the playlist's channel";
  EXPECT_TRUE(intro->is_playing());
  EXPECT_FALSE(intro->loop());
  EXPECT_FLOAT_EQ(intro->volume(), 1.f);
  EXPECT_EQ(s.currentBgm().source->clip(), nullptr);
  EXPECT_TRUE(container->Has("Sounds/bgm/TMB_IntroBGM"));
  router.evt_IntroStillCutEnded.Fire();
  // After 2.8 s at 0.3 per second the volume is 1 - 0.84 = 0.16, inside the bounds below and still
  // short of the hand-over.
  for (int i = 0; i < 28; ++i) s.FixedStep(0.1f);
  EXPECT_EQ(Played().back(), "Sounds/bgm/TMB_IntroBGM");
  EXPECT_LT(intro->volume(), 0.25f) << "fading out";
  EXPECT_GT(intro->volume(), 0.f);
  s.FixedStep(0.2f);
  EXPECT_EQ(Played().back(), "Sounds/sfx/SFX_Ambience_Daylight");
  // The ambience is the last start recorded, so the music is looked up on its channel instead.
  EXPECT_EQ(s.currentBgm().source->clip()->path(), "Sounds/bgm/TMB_BGM1");
  EXPECT_EQ(s.bgmIntro(), nullptr);
  EXPECT_FALSE(container->Has("Sounds/bgm/TMB_IntroBGM")) << "the intro's music is unloaded";
  // bgmIntro() is already null while the source still finishes its fade. The reference can be
  // asked whether the object is gone, which the raw pointer cannot.
  const engine::ObjectRef<engine::AudioSource> introSource(intro);
  for (int i = 0; i < 10; ++i) s.FixedStep(0.1f);
  // A frame is run so that a destruction left until the frame's end has taken place before the
  // check.
  rt.RunFrames(1, 0.001);
  EXPECT_FALSE(introSource) << "its fade ends with its source gone";
}

}  // namespace
}  // namespace tmb
