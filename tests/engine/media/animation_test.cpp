#include "engine/media/animation.h"

#include <gtest/gtest.h>

#include "engine/asset_description.h"
#include "engine/runtime.h"

namespace engine {
namespace {

class EventSink : public ComponentOf<EventSink> {
 public:
  EventSink() {
    AnswerMessage("OnHit", &EventSink::OnHit);
    AnswerMessage("OnSay", &EventSink::OnSay);
    AnswerMessage("OnStopMe", &EventSink::OnStopMe);
  }
  void OnHit(int v) { got.push_back("hit " + std::to_string(v) + " @" + std::to_string(Now())); }
  void OnSay(std::string s) { got.push_back("say " + s + " @" + std::to_string(Now())); }
  void OnStopMe() {
    got.push_back("stop");
    GetComponent<Animation>()->Stop();
  }
  float Now() const { return runtime().time().time(); }
  std::vector<std::string> got;
};

std::shared_ptr<AnimationClip> Clip(float length, bool loop = false) {
  return std::make_shared<AnimationClip>(length, 30.0f, loop);
}

class MediaAnimationTest : public ::testing::Test {
 protected:
  MediaAnimationTest() {
    obj = rt.CreateObject("Cat");
    anim = obj->AddComponent<Animation>();
    anim->set_play_automatically(false);
    sink = obj->AddComponent<EventSink>();
    rt.Step();  // settles Start; the clock has not moved yet
  }
  // Powers of two keep float times exact, so event boundaries are exact too.
  void Frames(int n, double dt = 0.125) {
    for (int i = 0; i < n; ++i) rt.StepFor(dt);
  }
  Runtime rt;
  SceneObject* obj = nullptr;
  Animation* anim = nullptr;
  EventSink* sink = nullptr;
};

TEST_F(MediaAnimationTest, OnceClipStopsAndRewindsWhileLoopAndClampGoOn) {
  struct Case {
    WrapMode mode;
    bool playing_after;
    float time_after;  // after 1.5 s on a 1 s clip
  };
  const Case cases[] = {
      {WrapMode::kOnce, false, 0.0f},
      {WrapMode::kLoop, true, 1.5f},
      {WrapMode::kClampForever, true, 1.0f},
      {WrapMode::kPingPong, true, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    anim->Stop();
    anim->AddClip(Clip(1.0f), "walk");
    anim->GetState("walk")->set_wrap_mode(c.mode);
    ASSERT_TRUE(anim->Play("walk"));
    Frames(4);
    EXPECT_TRUE(anim->IsPlaying("walk"));
    EXPECT_FLOAT_EQ(anim->GetState("walk")->time(), 0.5f);
    Frames(8);
    EXPECT_EQ(anim->IsPlaying("walk"), c.playing_after);
    EXPECT_FLOAT_EQ(anim->GetState("walk")->time(), c.time_after);
  }
  // Ping-pong poses backwards in its second pass.
  anim->Sample();
  ASSERT_EQ(anim->last_sample().size(), 1u);
  EXPECT_FLOAT_EQ(anim->last_sample()[0].time, 0.5f);
  // Default wrap follows the clip's own loop flag.
  anim->AddClip(Clip(0.5f, true), "idle");
  anim->Play("idle");
  Frames(8);
  EXPECT_TRUE(anim->IsPlaying("idle"));
}

TEST_F(MediaAnimationTest, QueuedPlaysStartWhenOthersEndAndReportTheirLength) {
  anim->AddClip(Clip(1.0f), "jump");
  anim->AddClip(Clip(0.5f), "land");
  anim->AddClip(Clip(0.25f), "wave");
  anim->Play("jump");
  AnimationState* land = anim->PlayQueued("land");
  ASSERT_NE(land, nullptr);
  EXPECT_FLOAT_EQ(land->length(), 0.5f);
  EXPECT_TRUE(land->is_queued_clone());
  EXPECT_EQ(land->name(), "land - Queued Clone");
  EXPECT_FALSE(anim->IsPlaying("land"));
  EXPECT_EQ(anim->queued_count(), 1u);

  Frames(7);  // 0.875 s
  EXPECT_TRUE(anim->IsPlaying("jump"));
  EXPECT_FALSE(anim->IsPlaying("land"));
  Frames(1);  // 1.0 s: jump ends, land takes over at once
  EXPECT_FALSE(anim->IsPlaying("jump"));
  EXPECT_TRUE(anim->IsPlaying("land"));
  EXPECT_EQ(anim->queued_count(), 0u);
  Frames(4);  // land's 0.5 s
  EXPECT_FALSE(anim->is_playing());
  EXPECT_EQ(anim->GetState("land - Queued Clone"), nullptr);  // the copy goes when it ends
  EXPECT_EQ(anim->clip_count(), 3);

  // Nothing playing: a queued play starts at once; kPlayNow cuts in.
  AnimationState* w = anim->PlayQueued("wave");
  EXPECT_TRUE(w->enabled());
  AnimationState* now = anim->PlayQueued("jump", QueueMode::kPlayNow);
  EXPECT_TRUE(now->enabled());
  EXPECT_FALSE(anim->IsPlaying("wave"));

  // An unknown clip queues nothing.
  EXPECT_EQ(anim->PlayQueued("nope"), nullptr);
}

TEST_F(MediaAnimationTest, CrossFadeMovesWeightsOverTheFadeThenStopsTheOld) {
  anim->AddClip(Clip(2.0f, true), "idle");
  anim->AddClip(Clip(2.0f, true), "run");
  anim->Play("idle");
  Frames(1);
  ASSERT_TRUE(anim->CrossFade("run", 0.5f));
  EXPECT_FLOAT_EQ(anim->GetState("run")->weight(), 0.0f);
  Frames(2);  // half the fade
  EXPECT_NEAR(anim->GetState("idle")->weight(), 0.5f, 1e-5);
  EXPECT_NEAR(anim->GetState("run")->weight(), 0.5f, 1e-5);
  EXPECT_TRUE(anim->IsPlaying("idle"));
  Frames(2);
  EXPECT_FALSE(anim->IsPlaying("idle"));
  EXPECT_NEAR(anim->GetState("run")->weight(), 1.0f, 1e-5);
  EXPECT_FLOAT_EQ(anim->GetState("run")->time(), 0.5f);

  // A queued cross-fade waits for the others and fades in over its own time.
  anim->AddClip(Clip(0.5f), "hit");
  anim->Play("hit");
  AnimationState* q = anim->CrossFadeQueued("run", 0.25f);
  ASSERT_NE(q, nullptr);
  EXPECT_FLOAT_EQ(q->length(), 2.0f);
  Frames(4);  // hit ends
  EXPECT_TRUE(q->enabled());
  EXPECT_FLOAT_EQ(q->weight(), 0.0f);
  Frames(1);
  EXPECT_NEAR(q->weight(), 0.5f, 1e-5);
}

TEST_F(MediaAnimationTest, EventsFireOnceAtTheirTimesWithTheirArguments) {
  auto clip = Clip(1.0f);
  clip->AddEvent({0.0f, "OnSay", 0, 0, "start"});
  clip->AddEvent({0.5f, "OnHit", 7, 0, ""});
  clip->AddEvent({1.0f, "OnSay", 0, 0, "end"});
  anim->AddClip(clip, "attack");
  const float t0 = rt.time().time();
  anim->Play("attack");
  Frames(3);  // 0.375
  ASSERT_EQ(sink->got.size(), 1u);
  EXPECT_EQ(sink->got[0], "say start @" + std::to_string(t0 + 0.125f));
  Frames(1);  // exactly 0.5
  ASSERT_EQ(sink->got.size(), 2u);
  EXPECT_EQ(sink->got[1], "hit 7 @" + std::to_string(t0 + 0.5f));
  Frames(4);  // to the end: the last event fires as the clip stops
  Frames(4);  // and never again
  ASSERT_EQ(sink->got.size(), 3u);
  EXPECT_EQ(sink->got[2], "say end @" + std::to_string(t0 + 1.0f));
  EXPECT_FALSE(anim->is_playing());

  // Looping fires again each pass, a big step fires each crossed event once.
  sink->got.clear();
  anim->GetState("attack")->set_wrap_mode(WrapMode::kLoop);
  anim->Play("attack");
  anim->Advance(2.25f);  // frames cap their delta; a direct step crosses two passes at once
  int hits = 0;
  for (auto& g : sink->got) hits += g.rfind("hit", 0) == 0;
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(sink->got.size(), 7u);  // start, hit, end+start at 1.0, hit, end+start at 2.0
}

// A looping clip a bundle describes as next to no time long still fires its events pass by pass, a
// bounded number of passes a step.
TEST_F(MediaAnimationTest, ABundlesClipOfNextToNoLengthFiresItsEventsBoundedly) {
  for (const char* length : {"1e-30", "1e-12"}) {
    SCOPED_TRACE(length);
    const std::string text = std::string(R"({"type": "animation", "loop": true, "length": )") + length +
                             R"(, "events": [{"time": 0, "function": "OnHit", "int": 1}]})";
    auto clip = std::dynamic_pointer_cast<AnimationClip>(
        ReadAssetDescription(text, AssetType::kAnimationClip, {"test: ", "", nullptr}));
    ASSERT_NE(clip, nullptr);
    sink->got.clear();
    anim->AddClip(clip, length);
    anim->Play(length);
    anim->Advance(0.125f);
    EXPECT_GT(sink->got.size(), 100u);
    EXPECT_LE(sink->got.size(), 0.125 / 0.0001 + 2);
    anim->Stop();
  }
}

TEST_F(MediaAnimationTest, AReceiverThatStopsTheClipEndsItsEvents) {
  auto clip = Clip(1.0f);
  clip->AddEvent({0.25f, "OnStopMe", 0, 0, ""});
  clip->AddEvent({0.5f, "OnHit", 1, 0, ""});
  anim->AddClip(clip, "a");
  anim->Play("a");
  Frames(1, 0.75);
  EXPECT_EQ(sink->got, std::vector<std::string>{"stop"});
  EXPECT_FALSE(anim->is_playing());
}

TEST_F(MediaAnimationTest, RewindSpeedSampleAndCopies) {
  anim->AddClip(Clip(1.0f), "walk");
  anim->GetState("walk")->set_speed(2.0f);
  anim->Play("walk");
  Frames(2);
  EXPECT_FLOAT_EQ(anim->GetState("walk")->time(), 0.5f);
  anim->Rewind("walk");
  EXPECT_FLOAT_EQ(anim->GetState("walk")->time(), 0.0f);
  EXPECT_TRUE(anim->SampleAt("walk", 0.75f));
  EXPECT_FLOAT_EQ(anim->last_sample()[0].time, 0.75f);
  EXPECT_FALSE(anim->SampleAt("none", 0.1f));
  // A copy of the object plays on its own.
  SceneObject* copy = rt.Instantiate(*obj);
  auto* anim2 = copy->GetComponent<Animation>();
  ASSERT_NE(anim2, nullptr);
  EXPECT_TRUE(anim2->HasClip("walk"));
  anim2->Stop();
  EXPECT_TRUE(anim->IsPlaying("walk"));
  EXPECT_FALSE(anim->Play("missing"));
  anim->RemoveClip("walk");
  EXPECT_FALSE(anim->HasClip("walk"));
  EXPECT_FALSE(anim->AddClip(std::shared_ptr<AnimationClip>(), "x"));
}

// A frame steps only the states that play: each road to playing must make a state step, in the
// component and in a copy of it, and a state stopped, played again or removed must step as it is now.
TEST_F(MediaAnimationTest, EveryRoadToPlayingStepsTheStateAsItIsNow) {
  const char* names[] = {"set", "blend", "fade", "play"};
  for (int i = 0; i < 4; ++i) {
    anim->AddClip(Clip(2.0f, true), names[i]);
    anim->GetState(names[i])->set_layer(i);
  }
  anim->GetState("set")->set_enabled(true);
  anim->Blend("blend", 1.0f, 0.0f);
  anim->CrossFade("fade", 0.25f);
  anim->Play("play");
  Frames(1);
  for (const char* n : names) EXPECT_FLOAT_EQ(anim->GetState(n)->time(), 0.125f) << n;
  SceneObject* copy = rt.Instantiate(*obj);
  auto* anim2 = copy->GetComponent<Animation>();
  Frames(1);
  for (const char* n : names) EXPECT_FLOAT_EQ(anim2->GetState(n)->time(), 0.25f) << n;

  anim->GetState("set")->set_enabled(false);
  Frames(1);
  anim->GetState("set")->set_enabled(true);
  Frames(1);
  EXPECT_FLOAT_EQ(anim->GetState("set")->time(), 0.375f);
  EXPECT_FLOAT_EQ(anim->GetState("play")->time(), 0.5f);
  anim->RemoveClip("play");
  Frames(1);
  EXPECT_FALSE(anim->IsPlaying("play"));
  EXPECT_FLOAT_EQ(anim->GetState("blend")->time(), 0.625f);

  // A queued copy plays through, goes, and its clip plays again.
  anim->AddClip(Clip(0.25f), "wave");
  anim->CrossFadeQueued("wave", 0.0f, QueueMode::kPlayNow, PlayMode::kStopAll);
  EXPECT_TRUE(anim->IsPlaying("wave"));
  Frames(3);
  EXPECT_FALSE(anim->IsPlaying("wave"));
  EXPECT_FALSE(anim->is_playing());
  EXPECT_EQ(anim->GetState("wave - Queued Clone"), nullptr);
  anim->Play("wave");
  Frames(1);
  EXPECT_FLOAT_EQ(anim->GetState("wave")->time(), 0.125f);
}

// An event's receiver that takes a clip away and then plays the state it held on to.
class ClipTaker : public ComponentOf<ClipTaker> {
 public:
  ClipTaker() { AnswerMessage("OnTake", &ClipTaker::OnTake); }
  void OnTake() {
    auto* anim = GetComponent<Animation>();
    AnimationState* held = anim->GetState("gone");
    anim->RemoveClip("gone");
    held->set_enabled(true);
  }
};

TEST_F(MediaAnimationTest, AStateTakenAwayDuringAnEventStaysOutThoughPlayedThere) {
  obj->AddComponent<ClipTaker>();
  auto clip = Clip(1.0f, true);
  clip->AddEvent({0.25f, "OnTake", 0, 0, ""});
  anim->AddClip(clip, "a");
  anim->AddClip(Clip(1.0f, true), "gone");
  anim->GetState("gone")->set_layer(1);
  anim->Play("a");
  Frames(3);
  EXPECT_FALSE(anim->HasClip("gone"));
  EXPECT_FALSE(anim->IsPlaying("gone"));
  EXPECT_TRUE(anim->IsPlaying("a"));
  EXPECT_FLOAT_EQ(anim->GetState("a")->time(), 0.375f);
}

}  // namespace
}  // namespace engine
