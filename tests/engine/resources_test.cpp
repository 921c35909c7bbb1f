/*
 * Checks the resource loader against fixture folders and folders written during the run: which
 * paths it accepts, how asset descriptions become typed objects, and how caching, folder loads and
 * asynchronous loads behave. The resources root and the main-thread queue are reached through
 * static calls and outlast a single test, so the fixture sets both up before each test and resets
 * them afterwards. Tests that need other contents switch the root themselves and leave it to the
 * teardown to put it back.
 */
#include "engine/resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "tests/paths.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(TMB_SOURCE_DIR) / "tests/engine/fixtures";

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThread::Bind();
    // Work still queued by an earlier test would otherwise run inside this one, at its first
    // RunPending() or Step().
    MainThread::Clear();
    Resources::SetRoot(kFixtures / "resources");
  }
  void TearDown() override {
    MainThread::Clear();
    // Some tests point the root at a temporary folder and delete that folder at their end, so the
    // root must not stay there.
    Resources::SetRoot("resources");
  }
};

TEST_F(ResourcesTest, RefusedPathsNeverReachTheDisk) {
  // "Texts/.." leads only back to the root and is refused all the same. The null-byte case passes
  // its length, 11 for "Texts/hello", 1 for the null and 4 for ".png", because without it the
  // string would end at the null and become a valid path.
  const std::string refused[] = {
      "../secret",  // exists just outside the root
      "Texts/../../secret", "..",           "Texts/..",
      "/etc/passwd",        "Texts\\hello", std::string("Texts/hello\0.png", 16),
      "C:/Windows/win",
  };
  for (const auto& path : refused) {
    ScopedLogCapture log;
    std::string normalized;
    EXPECT_FALSE(Resources::NormalizePath(path, &normalized)) << path;
    EXPECT_EQ(Resources::Load<TextAsset>(path), nullptr) << path;
    EXPECT_TRUE(Resources::LoadAll<TextAsset>(path).empty()) << path;
    // A lower bound, because the three calls above each get the refused path and may each log it.
    EXPECT_GE(log.Count(LogLevel::kError, "refused"), 1u) << path;
  }
  std::string normalized;
  // Empty segments, "." and a trailing slash are dropped, not refused, so several spellings lead
  // to the same asset.
  ASSERT_TRUE(Resources::NormalizePath("Texts//./hello/", &normalized));
  EXPECT_EQ(normalized, "Texts/hello");
  EXPECT_NE(Resources::Load<TextAsset>("Texts//./hello"), nullptr);
  // Dots inside a name are not segments.
  ASSERT_TRUE(Resources::NormalizePath("a..b/c.", &normalized));
  EXPECT_EQ(normalized, "a..b/c.");
}

TEST_F(ResourcesTest, LinksOutOfTheRootAreRefused) {
  // The process id keeps test processes that run side by side out of each other's folder, and
  // remove_all clears what an aborted run with the same id left behind.
  fs::path root = fs::temp_directory_path() / ("tmb_res_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "in");
  // The link leads to the fixtures folder, where the secret asset does exist. "escape/secret"
  // holds no "..", so the text of the path gives nothing away; the loader has to follow the link
  // to see that it leaves the root.
  fs::create_directory_symlink(kFixtures, root / "in" / "escape");
  Resources::SetRoot(root / "in");
  ScopedLogCapture log;
  EXPECT_EQ(Resources::Load<TextAsset>("escape/secret"), nullptr);
  EXPECT_TRUE(log.Contains("outside the resources root"));
  fs::remove_all(root);
}

// Values of the wrong kind or out of range in an asset description read as their fallbacks; a float
// too large for a float or an int too large for an int is never converted.
TEST_F(ResourcesTest, DescriptionValuesOutOfRangeOrOfTheWrongKindFallBack) {
  fs::path root = fs::temp_directory_path() / ("tmb_res_values_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before
  // anything loads it.
  auto write = [&](const char* name, const nlohmann::json& doc) { std::ofstream(root / name) << doc.dump(); };
  // 3e9 is above the largest int, 2147483647, and gives 0, while 4.9 is in range and is cut to 4.
  // One bad side does not spoil the other.
  write("tex.asset.json", {{"type", "texture"}, {"width", 3e9}, {"height", 4.9}});
  // Here a single bad number spoils the whole value: 1e300 turns all of rect into the empty one
  // and all of pivot into (0.5, 0.5). A border of three numbers instead of four counts as no
  // border.
  write("ui.asset.json", {{"type", "sprite"},
                          {"rect", {0, 0, 1e300, 8}},
                          {"pivot", {1e300, 0}},
                          {"border", {1, 2, 3}},
                          {"pixelsPerUnit", 1e300}});
  // true is not read as the number 1: channels falls back to 2, just as 3e9 makes frequency fall
  // back to 44100.
  write("snd.asset.json", {{"type", "sound"}, {"length", "long"}, {"frequency", 3e9}, {"channels", true}});
  // Sizes below zero and a sound of no frequency or no channel are out of range too.
  write("neg.asset.json", {{"type", "texture"}, {"width", -3}, {"height", -7}});
  // A side past what a PNG header may give is out of range as well, though it fits an int.
  write("huge.asset.json", {{"type", "texture"}, {"width", 2147483647}, {"height", 65536}});
  write("mute.asset.json", {{"type", "sound"}, {"frequency", 0}, {"channels", -1}});
  // A bad field does not drop its event: the time 0.5 is kept, while the function, int and string
  // values read as "", 0 and "".
  write("anim.asset.json", {{"type", "animation"},
                            {"length", 1e300},
                            {"frameRate", 12},
                            {"loop", "yes"},
                            {"events", {{{"time", 0.5}, {"function", 5}, {"int", 1e12}, {"string", 7}}}}});
  // A float out of range is left out altogether, so HasProperty("_A") is false, while "_B" beside
  // it is kept. The color falls back as a whole.
  write("mat.asset.json",
        {{"type", "material"}, {"color", {1, 1e300, 1, 1}}, {"floats", {{"_A", 1e300}, {"_B", 0.5}}}});
  // Without a usable name the shader goes by its file name, "sh".
  write("sh.asset.json", {{"type", "shader"}, {"name", 5}});
  Resources::SetRoot(root);

  auto tex = Resources::Load<Texture>("tex");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 0);
  EXPECT_EQ(tex->height(), 4);
  auto sprite = Resources::Load<Sprite>("ui");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->rect(), Rect());
  EXPECT_EQ(sprite->pivot(), Vector2(0.5f, 0.5f));
  EXPECT_FALSE(sprite->HasBorder());
  EXPECT_EQ(sprite->pixels_per_unit(), 100.0f);
  auto sound = Resources::Load<SoundClip>("snd");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->length(), 0.0f);
  EXPECT_EQ(sound->frequency(), 44100);
  EXPECT_EQ(sound->channels(), 2);
  auto negative = Resources::Load<Texture>("neg");
  ASSERT_NE(negative, nullptr);
  EXPECT_EQ(negative->width(), 0);
  EXPECT_EQ(negative->height(), 0);
  auto huge = Resources::Load<Texture>("huge");
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->width(), 0);
  EXPECT_EQ(huge->height(), 65536);
  auto mute = Resources::Load<SoundClip>("mute");
  ASSERT_NE(mute, nullptr);
  EXPECT_EQ(mute->frequency(), 44100);
  EXPECT_EQ(mute->channels(), 2);
  auto clip = Resources::Load<AnimationClip>("anim");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->length(), 0.0f);
  EXPECT_EQ(clip->frame_rate(), 12.0f);
  EXPECT_FALSE(clip->loop());
  ASSERT_EQ(clip->events().size(), 1u);
  EXPECT_EQ(clip->events()[0].time, 0.5f);
  EXPECT_EQ(clip->events()[0].function_name, "");
  EXPECT_EQ(clip->events()[0].int_parameter, 0);
  EXPECT_EQ(clip->events()[0].string_parameter, "");
  auto material = Resources::Load<Material>("mat");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->color(), Color(1, 1, 1, 1));
  EXPECT_FALSE(material->HasProperty("_A"));
  EXPECT_EQ(material->GetFloat("_B"), 0.5f);
  auto shader = Resources::Load<Shader>("sh");
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->shader_name(), "sh");
  fs::remove_all(root);
}

TEST_F(ResourcesTest, TypedPlaceholdersCarryTheirMetadata) {
  auto text = Resources::Load<TextAsset>("Texts/hello");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "hello 고양이\n");  // BOM skipped
  // bytes() keeps the file as it is on disk; the UTF-8 byte order mark that text() leaves out
  // makes up the 3 bytes of difference.
  EXPECT_EQ(text->bytes().size(), text->text().size() + 3);
  EXPECT_EQ(text->name(), "hello");
  EXPECT_EQ(text, Resources::Load<TextAsset>("Texts/hello"));  // cached

  auto png = Resources::Load<Texture>("Textures/icon");
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->width(), 2);
  EXPECT_EQ(png->height(), 3);

  auto sprite = Resources::Load<Sprite>("UI/cat_frame");
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(sprite->texture(), nullptr);
  EXPECT_EQ(sprite->texture()->width(), 256);
  EXPECT_EQ(sprite->rect(), Rect(0, 64, 32, 64));
  EXPECT_EQ(sprite->border(), Vector4(4, 5, 6, 7));
  EXPECT_EQ(sprite->pivot(), Vector2(0.5f, 0));
  EXPECT_EQ(sprite->pixels_per_unit(), 50.0f);
  auto whole = Resources::Load<Sprite>("Textures/icon");  // an image as a sprite
  ASSERT_NE(whole, nullptr);
  // With no rect of its own, the sprite spans the full 2 by 3 image.
  EXPECT_EQ(whole->rect(), Rect(0, 0, 2, 3));
  EXPECT_FALSE(whole->HasBorder());

  auto clip = Resources::Load<AnimationClip>("Anims/walk");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->length(), 1.5f);
  EXPECT_TRUE(clip->loop());
  ASSERT_EQ(clip->events().size(), 2u);
  EXPECT_EQ(clip->events()[0].string_parameter, "left");  // sorted by time
  EXPECT_EQ(clip->events()[1].int_parameter, 2);

  EXPECT_EQ(Resources::Load<SoundClip>("Sounds/bgm/main")->length(), 92.5f);

  auto material = Resources::Load<Material>("Materials/furniture");
  ASSERT_NE(material, nullptr);
  ASSERT_NE(material->shader(), nullptr);  // found through the shader assets of the root
  EXPECT_EQ(material->shader()->shader_name(), "SH_Furniture_Select");
  EXPECT_EQ(material->color(), Color(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(material->GetFloat("_Strength"), 0.75f);
  // The texture a material refers to and the same texture loaded directly are one cached object,
  // so comparing pointers is enough.
  EXPECT_EQ(material->main_texture(), Resources::Load<Texture>("Textures/wall"));
  EXPECT_TRUE(material->IsKeywordEnabled("GLOW"));
  // The loaded material is the cached one and is shared by its holders, so per-object changes
  // belong on a copy.
  Material copy = *material;  // an instance: changes stay on the copy
  copy.SetFloat("_Strength", 0.1f);
  EXPECT_EQ(material->GetFloat("_Strength"), 0.75f);
  EXPECT_EQ(Shader::Find("SH_Furniture_Select"), material->shader());
  EXPECT_NE(Shader::Find("Unlit/Texture"), nullptr);

  auto data = Resources::Load<DataAsset>("Data/Theme");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data()["radius"], 12);

  // Wrong type, missing or broken: null, broken ones logged.
  EXPECT_EQ(Resources::Load<SoundClip>("Textures/wall"), nullptr);
  EXPECT_EQ(Resources::Load<TextAsset>("Nope/none"), nullptr);
  Resources::SetRoot(kFixtures / "broken");
  // The capture begins after the lookups above, so the errors counted below come from the broken
  // assets alone.
  ScopedLogCapture log;
  EXPECT_EQ(Resources::Load<SoundClip>("Broken/torn"), nullptr);
  EXPECT_EQ(Resources::Load("Broken/alien"), nullptr);
  EXPECT_EQ(Resources::Load<ObjectTemplate>("Broken/nameless"), nullptr);
  // The message gives the place inside the document, here the first child of the root, and the
  // field at fault.
  EXPECT_TRUE(log.Contains("root.children[0]: \"name\""));
  EXPECT_GE(log.Count(LogLevel::kError), 3u);
}

TEST_F(ResourcesTest, LoadAllOfATypeInAFolderAndUnloadUnused) {
  auto sounds = Resources::LoadAll<SoundClip>("Sounds");
  // The search goes into subfolders: "Sounds/bgm/main" is found from "Sounds", and comes first
  // because "b" sorts before "c".
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0]->path(), "Sounds/bgm/main");  // ordered by path
  EXPECT_EQ(sounds[1]->path(), "Sounds/click");
  EXPECT_EQ(Resources::LoadAll<Texture>("Textures").size(), 2u);
  EXPECT_TRUE(Resources::LoadAll<SoundClip>("Texts").empty());

  auto kept = sounds[1];
  // The vector held the other references. After this, kept is the one owner outside the cache,
  // since the textures above went with their temporary vector.
  sounds.clear();
  Resources::UnloadUnusedAssets();
  EXPECT_EQ(Resources::CachedCount(), 1u);  // only the one still held
  // The asset that was held survives the unload as the same object, so a later load does not make
  // a second copy of it.
  EXPECT_EQ(Resources::Load<SoundClip>("Sounds/click"), kept);
}

TEST_F(ResourcesTest, AsyncLoadsCompleteOnALaterFrameOnTheMainThread) {
  auto request = Resources::LoadAsync<AnimationClip>("Anims/walk");
  auto missing = Resources::LoadAsync<AnimationClip>("Anims/none");
  bool called_on_main = false;
  int calls = 0;
  // The callback captures locals by reference, so it has to run before the test returns. Counting
  // the calls catches one that runs twice as well as one that never runs.
  request->OnCompleted([&](ResourceRequest& r) {
    ++calls;
    called_on_main = IsMainThread();
    EXPECT_NE(r.Get<AnimationClip>(), nullptr);
  });
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->asset(), nullptr);
  // No Runtime exists here, so the queue is run by hand. Until then the request stays unfinished
  // and its asset null.
  MainThread::RunPending();  // the next frame step
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(called_on_main);
  EXPECT_EQ(request->Get<AnimationClip>()->length(), 1.5f);
  // Asking a finished request for another type gives null, not the clip under a wrong type.
  EXPECT_EQ(request->Get<SoundClip>(), nullptr);
  // A failed load finishes too, with a null asset and full progress, so code that waits for
  // IsDone() does not wait forever.
  EXPECT_TRUE(missing->IsDone());
  EXPECT_EQ(missing->asset(), nullptr);
  EXPECT_EQ(missing->progress(), 1.0f);
}

TEST_F(ResourcesTest, AsyncLoadsFinishInTheNextFrameStepOfTheRuntime) {
  Runtime rt;
  auto request = Resources::LoadAsync<SoundClip>("Sounds/click");
  EXPECT_FALSE(request->IsDone());
  // One Step() finishes the request without a call to RunPending(), so loads complete as part of
  // the ordinary frame.
  rt.Step();
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->Get<SoundClip>()->length(), 0.25f);
}

}  // namespace
}  // namespace engine
