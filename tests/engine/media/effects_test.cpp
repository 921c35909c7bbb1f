#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/media/audio.h"
#include "engine/media/image.h"
#include "engine/media/particles.h"
#include "engine/media/rendering.h"
#include "engine/runtime.h"

namespace engine {
namespace {

class MediaEffectsTest : public ::testing::Test {
 protected:
  MediaEffectsTest() { AudioOutput::Clear(); }
  ~MediaEffectsTest() override {
    AudioOutput::Clear();
    RenderTexture::ClearTemporaryPool();
    ShaderGlobals::Clear();
  }
  void Frames(int n, double dt = 0.25) {
    for (int i = 0; i < n; ++i) rt.StepFor(dt);
  }
  Runtime rt;
};

TEST_F(MediaEffectsTest, ParticlesEmitLiveAndStopWithTheirChildren) {
  SceneObject* fx = rt.CreateObject("FX");
  SceneObject* spark = rt.CreateObject("Spark", fx);
  auto* ps = fx->AddComponent<ParticleSystem>();
  auto* child = spark->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->is_playing());  // plays on awake
  ps->Stop();
  EXPECT_FALSE(child->is_playing());

  ps->set_loop(false);
  ps->set_duration(1.0f);
  ps->set_rate_over_time(4);
  ps->set_start_lifetime(1.0f);
  ps->set_start_lifetime_multiplier(0.5f);
  EXPECT_FLOAT_EQ(ps->particle_lifetime(), 0.5f);
  ps->Play(false);
  EXPECT_FALSE(child->is_playing());
  rt.Step();
  Frames(2);  // 0.5 s: one particle a quarter second, each lives half a second
  EXPECT_TRUE(ps->is_emitting());
  EXPECT_EQ(ps->particle_count(), 2);
  Frames(2);  // the duration is over: no more emission
  EXPECT_FALSE(ps->is_emitting());
  EXPECT_TRUE(ps->is_playing());  // its last particles still live
  Frames(3);
  EXPECT_FALSE(ps->is_playing());
  EXPECT_EQ(ps->particle_count(), 0);
  EXPECT_FALSE(ps->IsAlive());

  // Looping goes on; stop with clear ends everything below at once.
  ps->set_loop(true);
  ps->Play();
  EXPECT_TRUE(child->is_playing());
  Frames(8);
  EXPECT_TRUE(ps->is_emitting());
  ps->Stop(true, ParticleStopBehavior::kStopEmittingAndClear);
  EXPECT_EQ(ps->particle_count(), 0);
  EXPECT_FALSE(ps->IsAlive());
  ps->Emit(3);
  EXPECT_EQ(ps->particle_count(), 3);
  ps->Clear();
  EXPECT_EQ(ps->particle_count(), 0);
}

// A rate a bundle's effect may give, however large (its product with the multiplier past a float even),
// fills the system and no more.
TEST_F(MediaEffectsTest, ParticlesAtAnyRateFillTheSystem) {
  for (const auto& [rate, multiplier] : {std::pair{3e38f, 1.0f}, {1e30f, 1e30f}, {1e10f, 1.0f}}) {
    SCOPED_TRACE(rate);
    auto* ps = rt.CreateObject("FX")->AddComponent<ParticleSystem>();
    ps->set_loop(true);
    ps->set_duration(1.0f);
    ps->set_start_lifetime(5.0f);
    ps->set_max_particles(50);
    ps->set_rate_over_time(rate);
    ps->set_rate_over_time_multiplier(multiplier);
    ps->Play(false);
    for (int i = 0; i < 3; ++i) {
      ps->Step(0.25f);
      EXPECT_EQ(ps->particle_count(), 50);
    }
  }
}

// A bundle's effect asking for billions of particles at once holds as many as a system may.
TEST_F(MediaEffectsTest, ParticlesOfAnyCountAskedHoldTheMostASystemMay) {
  auto* ps = rt.CreateObject("FX")->AddComponent<ParticleSystem>();
  ps->Stop(false);
  ps->set_max_particles(std::numeric_limits<int>::max());
  ASSERT_EQ(ps->max_particles(), ParticleSystem::kMostParticles);
  ps->set_burst_count(std::numeric_limits<int>::max());
  ps->set_rate_over_time(0);
  ps->Play(false);
  EXPECT_EQ(ps->particle_count(), ParticleSystem::kMostParticles);
  ps->Emit(std::numeric_limits<int>::max());
  EXPECT_EQ(ps->particle_count(), ParticleSystem::kMostParticles);
}

// A looping effect's duration from a bundle, however short, is walked to the end of a step.
TEST_F(MediaEffectsTest, AnEffectOfAnyShortDurationEndsItsStep) {
  for (const float duration : {1e-30f, 1e-12f, 0.0f}) {
    SCOPED_TRACE(duration);
    auto* ps = rt.CreateObject("FX")->AddComponent<ParticleSystem>();
    ps->set_loop(true);
    ps->set_duration(duration);
    // A cycle shorter than the step's precision would leave the step's time as it was, for good.
    ASSERT_GE(ps->duration(), ParticleSystem::kShortestDuration);
    ps->set_start_lifetime(1.0f);
    ps->set_burst_count(1);
    ps->Play(false);
    ps->Step(0.25f);
    EXPECT_TRUE(ps->is_emitting());
    EXPECT_LT(ps->time(), ps->duration());
    EXPECT_GT(ps->particle_count(), 1);
  }
}

// A looping effect sped up as a bundle may ask ends its frame, with what its passes would have made.
TEST_F(MediaEffectsTest, ALoopingEffectOfAnySpeedEndsItsFrame) {
  for (const float speed : {1e30f, 1e9f, 1e5f}) {
    SCOPED_TRACE(speed);
    auto* ps = rt.CreateObject("FX")->AddComponent<ParticleSystem>();
    ps->set_loop(true);
    ps->set_duration(1.0f);
    ps->set_start_lifetime(5.0f);
    ps->set_max_particles(50);
    ps->set_rate_over_time(0);
    ps->set_burst_count(1);
    ps->set_simulation_speed(speed);
    ps->Play(false);
    Frames(2);
    EXPECT_EQ(ps->particle_count(), 50);
    EXPECT_TRUE(ps->is_emitting());
    EXPECT_GE(ps->time(), 0.0f);
    EXPECT_LT(ps->time(), ps->duration());
  }
  // Taken at once or walked, a step of passes gives the same: a burst a wrap and two particles a second.
  for (const float step : {2.5f, 2500.5f}) {
    SCOPED_TRACE(step);
    auto* ps = rt.CreateObject("FX")->AddComponent<ParticleSystem>();
    ps->set_loop(true);
    ps->set_duration(1.0f);
    ps->set_start_lifetime(1e6f);
    ps->set_max_particles(100000);
    ps->set_rate_over_time(2);
    ps->set_burst_count(1);
    ps->set_play_on_awake(false);
    ps->Play(false);
    const int before = ps->particle_count();
    ps->Step(step);
    EXPECT_EQ(ps->particle_count() - before, static_cast<int>(step) + static_cast<int>(2 * step));
    EXPECT_FLOAT_EQ(ps->time(), 0.5f);
  }
}

TEST_F(MediaEffectsTest, SourcesPlayForTheClipLengthAndTheOutputRecordsThem) {
  SceneObject* o = rt.CreateObject("Speaker");
  auto* src = o->AddComponent<AudioSource>();
  AudioListener* added = FindOrAddListener(o);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added, o->GetComponent<AudioListener>());
  EXPECT_EQ(FindOrAddListener(o), added);  // found, not added twice
  EXPECT_EQ(o->GetComponents<AudioListener>().size(), 1u);

  auto bgm = std::make_shared<SoundClip>(1.0f);
  auto click = std::make_shared<SoundClip>(0.5f);
  src->set_clip(bgm);
  src->set_volume(2.0f);  // clamped
  EXPECT_FLOAT_EQ(src->volume(), 1.0f);
  src->set_volume(0.8f);
  src->Play();
  src->PlayOneShot(click, 0.5f);
  ASSERT_EQ(AudioOutput::Played().size(), 2u);
  EXPECT_FALSE(AudioOutput::Played()[0].one_shot);
  EXPECT_TRUE(AudioOutput::Played()[1].one_shot);
  EXPECT_FLOAT_EQ(AudioOutput::Played()[1].volume, 0.4f);
  rt.Step();
  Frames(2);
  EXPECT_TRUE(src->is_playing());
  EXPECT_EQ(src->one_shots_playing(), 0);
  Frames(2);
  EXPECT_FALSE(src->is_playing());

  // Time scale does not slow sound; a loop goes on until stopped.
  rt.time().set_time_scale(0);
  src->set_loop(true);
  src->Play();
  Frames(6);
  EXPECT_TRUE(src->is_playing());
  src->Stop();
  EXPECT_FALSE(src->is_playing());
  src->set_clip(nullptr);
  src->Play();  // nothing to play
  EXPECT_FALSE(src->is_playing());
}

TEST_F(MediaEffectsTest, RendererMaterialsAreCopiedOnlyWhenAskedFor) {
  auto shared = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
  shared->SetFloat("_Strength", 1.0f);
  SceneObject* a = rt.CreateObject("A");
  SceneObject* b = rt.CreateObject("B");
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = b->AddComponent<MeshRenderer>();
  ra->set_shared_material(shared);
  rb->set_shared_material(shared);

  auto own = ra->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  own->SetFloat("_Strength", 0.25f);
  own->EnableKeyword("GLOW");
  EXPECT_FLOAT_EQ(shared->GetFloat("_Strength"), 1.0f);
  EXPECT_FALSE(shared->IsKeywordEnabled("GLOW"));
  EXPECT_EQ(rb->shared_material(), shared);
  EXPECT_EQ(ra->shared_material(), own);  // the copy is now its shared one too
  EXPECT_EQ(ra->material(), own);         // copied once

  auto* mf = a->AddComponent<MeshFilter>();
  auto mesh = std::make_shared<Mesh>("Tile", 4);
  mf->set_shared_mesh(mesh);
  EXPECT_NE(mf->mesh(), mesh);
  EXPECT_EQ(mf->mesh()->vertex_count(), 4);

  SceneObject* body = rt.CreateObject("Body");
  SceneObject* hips = rt.CreateObject("Hips", body);
  rt.CreateObject("Head", hips);
  auto* skin = body->AddComponent<SkinnedMeshRenderer>();
  EXPECT_EQ(skin->SetBonesByPath(*body, {"Hips", "Hips/Head", "Hips/Tail"}), 2);
  auto bones = skin->bones();
  ASSERT_EQ(bones.size(), 3u);
  EXPECT_EQ(bones[1]->name(), "Head");
  EXPECT_EQ(bones[2], nullptr);
  DestroyImmediate(hips);
  EXPECT_EQ(skin->bones()[0], nullptr);  // bones never dangle
}

TEST_F(MediaEffectsTest, CamerasRenderIntoTargetsAndCapturesComeAtTheEndOfTheFrame) {
  SceneObject* cam_obj = rt.CreateObject("PortraitCamera");
  auto* cam = cam_obj->AddComponent<Camera>();
  auto rtex = RenderTexture::GetTemporary(256, 256);
  cam->set_target_texture(rtex);
  cam->set_culling_mask(LayerMask::Bit(8));
  SceneObject* cat = rt.CreateObject("Cat");
  cat->set_layer(8);
  cat->AddComponent<MeshRenderer>();
  rt.CreateObject("Wall")->AddComponent<MeshRenderer>();
  rt.Step();
  RenderCameras(rt);
  EXPECT_EQ(rtex->render_count(), 1);
  EXPECT_EQ(rtex->last_visible(), std::vector<std::string>{"Cat"});
  EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);

  RenderTexture::ReleaseTemporary(rtex);
  RenderTexture::ReleaseTemporary(rtex);  // twice: kept once
  EXPECT_EQ(RenderTexture::TemporaryPoolSize(), 1u);
  EXPECT_EQ(RenderTexture::GetTemporary(256, 256), rtex);
  EXPECT_NE(RenderTexture::GetTemporary(256, 256), rtex);

  int before = ScreenCapture::capture_count();
  std::shared_ptr<Texture> shot;
  ScreenCapture::CaptureAtEndOfFrame(rt, [&](std::shared_ptr<Texture> t) { shot = std::move(t); });
  EXPECT_EQ(shot, nullptr);
  rt.Step();
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->width(), Application::ScreenWidth());
  rt.Step();
  EXPECT_EQ(ScreenCapture::capture_count(), before + 1);
}

TEST(MediaImage, PngAndJpegDecodeAndBrokenOnesAreRefused) {
  Image img{3, 2, {}};
  for (int i = 0; i < 6; ++i) {
    img.rgba.insert(img.rgba.end(), {static_cast<uint8_t>(i * 40), 10, 200, 255});
  }
  std::string png = EncodePng(img);
  ASSERT_FALSE(png.empty());
  std::string error;
  auto tex = LoadImageTexture(png, &error);
  ASSERT_NE(tex, nullptr) << error;
  EXPECT_EQ(tex->width(), 3);
  EXPECT_EQ(tex->height(), 2);
  EXPECT_EQ(tex->image().rgba, img.rgba);
  EXPECT_FLOAT_EQ(tex->GetPixel(0, 1).r, 0.0f);  // top-left pixel is row 1 from the bottom
  EXPECT_FLOAT_EQ(tex->GetPixel(0, 0).r, 120 / 255.0f);

  // A minimal baseline JPEG (8x8 grey), written by hand.
  static const uint8_t kJpeg[] = {
      0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
      0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
      0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
      0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
      0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11,
      0x00, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08,
      0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xFF, 0xD9};
  auto jpg = LoadImageTexture(std::span<const uint8_t>(kJpeg, sizeof kJpeg), &error);
  ASSERT_NE(jpg, nullptr) << error;
  EXPECT_EQ(jpg->width(), 8);
  EXPECT_EQ(jpg->height(), 8);
  EXPECT_NEAR(jpg->GetPixel(3, 3).r, 128 / 255.0f, 0.01f);

  const std::string jpeg(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg);
  // A JPEG cut short past its header decodes with the rest filled in; it is no whole picture either:
  // without its end marker, and inside its image data.
  const std::string cases[] = {"",
                               "hello",
                               png.substr(0, png.size() / 2),
                               jpeg.substr(0, 40),
                               jpeg.substr(0, jpeg.size() - 2),
                               jpeg.substr(0, jpeg.size() - 3)};
  for (const auto& bad : cases) {
    error.clear();
    EXPECT_EQ(LoadImageTexture(bad, &error), nullptr) << bad.size() << " bytes";
    EXPECT_FALSE(error.empty());
  }
  // A header that claims a giant image is refused before its pixels are allocated.
  Image wide{kMaxImageSide + 1, 1, std::vector<uint8_t>((kMaxImageSide + 1) * 4, 0)};
  EXPECT_EQ(LoadImageTexture(EncodePng(wide), &error), nullptr);
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
