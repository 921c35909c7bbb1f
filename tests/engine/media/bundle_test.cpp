/*
 * Checks asset bundles from packing to loading, unloading and downloading. The tests build drafts
 * in memory, write them as a folder or an archive (or pass the bytes straight in), load them
 * through the bundle classes and compare what comes out. Loaded bundles and the download cache are
 * reached through static calls, so their state outlives a test unless it is cleared; the fixture
 * does that. Asynchronous requests move forward when the runtime is stepped, which is why the
 * tests check that a request is not done, step, and then read its result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/bundles/asset_bundle.h"
#include "engine/main_thread.h"
#include "engine/media/animation.h"
#include "engine/media/audio.h"
#include "engine/media/image.h"
#include "engine/media/particles.h"
#include "engine/object_template.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "tests/support/http_test_server.h"
#include "tests/support/media_bundle_builder.h"
#include "tests/support/wait.h"

namespace engine {
namespace {

using tmb::testing::HttpTestServer;
using tmb::testing::MediaBundleDraft;
using tmb::testing::MediaScratchDir;

// Gives a template whose root carries the given name and has one child, Mesh. The extra braces
// around the Mesh pair make children an array holding one object; with one pair fewer it would
// become a plain object.
std::string TemplateJson(const std::string& name) {
  return nlohmann::json{{"format", 1}, {"root", {{"name", name}, {"children", {{{"name", "Mesh"}}}}}}}.dump();
}

// Builds the smallest useful bundle: one prefab whose catalogue path points at one template entry.
// For "Shared" the path Assets/Resources/Prefabs/Shared.prefab maps to Shared.template.json, whose
// root is named SharedRoot. The name parameter is moved from on the first assignment, so
// everything after it reads s.name.
MediaBundleDraft Draft(std::string name, std::vector<std::string> deps = {}) {
  MediaBundleDraft s;
  s.name = std::move(name);
  s.dependencies = std::move(deps);
  s.assets["Assets/Resources/Prefabs/" + s.name + ".prefab"] = s.name + ".template.json";
  s.files[s.name + ".template.json"] = TemplateJson(s.name + "Root");
  return s;
}

// Gives each test a runtime and a scratch folder, and points the bundle cache into that folder.
// The destructor body runs before the members are destroyed, so bundles are unloaded and queued
// main-thread work is dropped while the runtime and the folder still exist.
class BundleTest : public ::testing::Test {
 protected:
  BundleTest() : dir("bundles") { BundleCache::SetFolder(dir.path() / "cache"); }
  ~BundleTest() override {
    AssetBundle::UnloadAll(true);
    MainThread::Clear();
    // The cache folder is a static setting, so it must stop naming a scratch folder that belongs
    // to this test.
    BundleCache::SetFolder({});
  }
  Runtime rt;
  MediaScratchDir dir;
};

TEST_F(BundleTest, DependenciesLoadFirstAndLoadedOnesAreReused) {
  dir.WriteFolderBundle(Draft("Shared"), "Shared");
  dir.WriteArchiveBundle(Draft("Prefabs_Cat", {"Shared"}), "Prefabs_Cat");
  // Shared is reachable twice, directly and through Prefabs_Cat, so this chain also shows that a
  // dependency met again is not loaded again.
  dir.WriteArchiveBundle(Draft("Prefabs_Cat_Acc", {"Prefabs_Cat", "Shared"}), "Prefabs_Cat_Acc");
  BundleFolder folder(dir.path());

  std::vector<std::shared_ptr<AssetBundle>> order;
  std::string error;
  auto b = folder.Load("Prefabs_Cat_Acc", &error, &order);
  ASSERT_NE(b, nullptr) << error;
  std::vector<std::string> names;
  for (auto& o : order) names.push_back(o->name());
  // Dependencies come before the bundles that need them: Shared has none, Prefabs_Cat needs
  // Shared, and the requested bundle is last.
  EXPECT_EQ(names, (std::vector<std::string>{"Shared", "Prefabs_Cat", "Prefabs_Cat_Acc"}));
  EXPECT_EQ(AssetBundle::AllLoaded().size(), 3u);

  // Loaded bundles are not loaded twice, and the same name from memory is refused.
  order.clear();
  // The order list receives just the bundles that this call had to load, so it stays empty when
  // the whole chain is already there. The returned pointer is the one from the first load.
  EXPECT_EQ(folder.Load("Prefabs_Cat_Acc", &error, &order), b);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(AssetBundle::LoadFromMemory(Draft("Shared").Archive()), nullptr);

  // Asynchronous: nothing happens inline; a dependency unloaded meanwhile comes back first.
  AssetBundle::GetLoaded("Shared")->Unload(false);
  // Prefabs_Cat_Acc stays loaded here. Unloading a bundle does not take along those that depend on
  // it, nor is it prevented by them.
  AssetBundle::GetLoaded("Prefabs_Cat")->Unload(false);
  auto req = folder.LoadAsync("Prefabs_Cat");
  EXPECT_FALSE(req->IsDone());
  EXPECT_EQ(AssetBundle::GetLoaded("Shared"), nullptr);
  rt.Step();
  ASSERT_TRUE(req->succeeded()) << req->error();
  // Two bundles are loaded by this request, because Shared was unloaded above and has to return
  // before Prefabs_Cat.
  ASSERT_EQ(req->loaded().size(), 2u);
  EXPECT_EQ(req->loaded()[0]->name(), "Shared");
  EXPECT_EQ(req->bundle()->name(), "Prefabs_Cat");
}

// Each broken bundle must fail with a reason in the error text and must not end up registered as
// loaded. The cases share one folder and one set of loaded bundles, so what one case loads is
// still there for the next.
TEST_F(BundleTest, BrokenChainsFailWithoutHalfLoadingTheBundle) {
  dir.WriteArchiveBundle(Draft("Loop_A", {"Loop_B"}), "Loop_A");
  dir.WriteArchiveBundle(Draft("Loop_B", {"Loop_A"}), "Loop_B");
  dir.WriteArchiveBundle(Draft("Ok"), "Ok");
  // Ok is listed before Gone, so it is already loaded by the time Gone turns out to be missing.
  // The check after the loop relies on that order.
  dir.WriteArchiveBundle(Draft("NeedsMissing", {"Ok", "Gone"}), "NeedsMissing");
  // Keeps the first 40 bytes of a good archive, so the file exists and starts correctly but ends
  // too early.
  dir.WriteFile("Damaged", Draft("Damaged").Archive().substr(0, 40));
  BundleFolder folder(dir.path());
  struct Case {
    const char* name;
    const char* reason;
  };
  // Each reason is a fragment looked up in the error text, so the wording around it may change
  // while the fragment has to stay.
  const Case cases[] = {
      {"Loop_A", "circle"}, {"NeedsMissing", "Gone"}, {"Damaged", "cut short"}, {"../escape", "refused"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(folder.Load(c.name, &error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(AssetBundle::GetLoaded(c.name), nullptr);
  }
  // Those loaded before the failure stay loaded.
  EXPECT_NE(AssetBundle::GetLoaded("Ok"), nullptr);
  // Loop_B was entered as a dependency of Loop_A, but its own dependency leads back to Loop_A, so
  // neither of the two may be left loaded.
  EXPECT_EQ(AssetBundle::GetLoaded("Loop_B"), nullptr);
}

// Packs one asset of each kind into a single archive and reads them back by full path. It also
// covers identity of repeated loads, references between assets, wrong types and the release of
// unused assets.
TEST_F(BundleTest, AssetsByNameOfEveryKind) {
  MediaBundleDraft s = Draft("Prefabs_Furniture");
  s.assets["Assets/Resources/Sounds/click.mp3"] = "click.asset.json";
  s.files["click.asset.json"] = R"({"type": "sound", "length": 1.5})";
  s.assets["Assets/Resources/Anim/idle.anim"] = "idle.asset.json";
  s.files["idle.asset.json"] =
      R"({"type": "animation", "length": 2, "loop": true, "events": [{"time": 1, "function": "OnStep"}]})";
  s.assets["Assets/Resources/Data/table.txt"] = "table.txt";
  s.files["table.txt"] = "a,b,c";
  // Two pixels in one row, four bytes each as red, green, blue, alpha: the left one is opaque red,
  // the right one is blue with alpha 128. Reading blue at x = 1 must therefore give 255 / 255 =
  // 1.0.
  Image img{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  s.assets["Assets/Resources/Tex/wall.png"] = "wall.png";
  s.files["wall.png"] = EncodePng(img);
  // The material names its texture by catalogue path, not by entry name, so loading it has to go
  // back through the bundle's own asset lookup.
  s.assets["Assets/Resources/Mat/wall.mat"] = "wall.asset.json";
  s.files["wall.asset.json"] =
      R"({"type": "material", "shader": "Unlit/Texture", "textures": {"_MainTex": "Assets/Resources/Tex/wall.png"},
          "floats": {"_Strength": 0.5}, "keywords": ["GLOW"]})";
  dir.WriteArchiveBundle(s, "furniture.bundle");
  auto b = AssetBundle::LoadFromFile(dir.path() / "furniture.bundle");
  ASSERT_NE(b, nullptr);

  auto tpl = b->LoadAsset<ObjectTemplate>("Assets/Resources/Prefabs/Prefabs_Furniture.prefab");
  ASSERT_NE(tpl, nullptr);
  // While tpl is held, a second load must return the same object instead of parsing the template
  // again.
  EXPECT_EQ(tpl, b->LoadAsset<ObjectTemplate>("Assets/Resources/Prefabs/Prefabs_Furniture.prefab"));
  EXPECT_FLOAT_EQ(b->LoadAsset<SoundClip>("Assets/Resources/Sounds/click.mp3")->length(), 1.5f);
  auto clip = b->LoadAsset<AnimationClip>("Assets/Resources/Anim/idle.anim");
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->loop());
  ASSERT_EQ(clip->events().size(), 1u);
  EXPECT_EQ(std::string(b->LoadAsset<TextAsset>("Assets/Resources/Data/table.txt")->text()), "a,b,c");
  // The load asks for the base Texture type; the cast is needed to reach GetPixel and shows that a
  // PNG entry yields an image-backed texture.
  auto tex = std::dynamic_pointer_cast<ImageTexture>(b->LoadAsset<Texture>("Assets/Resources/Tex/wall.png"));
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 2);
  EXPECT_FLOAT_EQ(tex->GetPixel(1, 0).b, 1.0f);
  auto mat = b->LoadAsset<Material>("Assets/Resources/Mat/wall.mat");
  ASSERT_NE(mat, nullptr);
  // Compares pointers, not contents: the material has to share the texture already loaded from the
  // same path.
  EXPECT_EQ(mat->main_texture(), tex);
  EXPECT_TRUE(mat->IsKeywordEnabled("GLOW"));

  // Wrong type and unknown names give nothing.
  EXPECT_EQ(b->LoadAsset<SoundClip>("Assets/Resources/Data/table.txt"), nullptr);
  EXPECT_EQ(b->LoadAsset("Assets/Resources/Nope.prefab"), nullptr);
  EXPECT_EQ(b->LoadAsset("Prefabs/Prefabs_Furniture.prefab"), nullptr);  // names are whole

  // The async load names its type as an enum value, since no template argument fixes it until Get
  // is called on the finished request.
  auto req = b->LoadAssetAsync("Assets/Resources/Sounds/click.mp3", AssetType::kSoundClip);
  EXPECT_FALSE(req->IsDone());
  rt.Step();
  ASSERT_TRUE(req->IsDone());
  EXPECT_NE(req->Get<SoundClip>(), nullptr);

  // Unused assets go; held ones stay.
  std::weak_ptr<Asset> text = b->LoadAsset("Assets/Resources/Data/table.txt");
  // The weak pointer was made from a temporary, so no strong reference to the text remains in this
  // test. The material is still held by mat and must survive the same sweep.
  EXPECT_GE(AssetBundle::UnloadUnusedAssets(), 1u);
  EXPECT_TRUE(text.expired());
  EXPECT_EQ(mat, b->LoadAsset<Material>("Assets/Resources/Mat/wall.mat"));
}

// Runs the same steps with both unload flags. False leaves existing clones alone, true destroys
// them; in both cases the bundle itself is gone afterwards.
TEST_F(BundleTest, UnloadKeepsOrDropsInstances) {
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop);
    auto b = AssetBundle::LoadFromMemory(Draft("Prefabs_Tree").Archive());
    ASSERT_NE(b, nullptr);
    // ObjectRef tests false once its object has been destroyed, so it can be read after the unload
    // where a raw pointer would dangle.
    ObjectRef<SceneObject> a = b->Instantiate("Assets/Resources/Prefabs/Prefabs_Tree.prefab");
    ObjectRef<SceneObject> c = b->Instantiate("Assets/Resources/Prefabs/Prefabs_Tree.prefab");
    ASSERT_TRUE(a && c);
    EXPECT_EQ(a->name(), "Prefabs_TreeRoot(Clone)");
    // Taken before the unload, because a load through the bundle gives null afterwards, as the
    // check below shows.
    auto held = b->LoadAsset<ObjectTemplate>("Assets/Resources/Prefabs/Prefabs_Tree.prefab");
    b->Unload(drop);
    // A step passes before the references are read, so the checks do not demand that the clones
    // vanish inside Unload itself.
    rt.Step();
    // With drop false both clones must still exist, with drop true neither may.
    EXPECT_EQ(static_cast<bool>(a), !drop);
    EXPECT_EQ(static_cast<bool>(c), !drop);
    EXPECT_EQ(AssetBundle::GetLoaded("Prefabs_Tree"), nullptr);
    EXPECT_EQ(b->LoadAsset("Assets/Resources/Prefabs/Prefabs_Tree.prefab"), nullptr);
    EXPECT_EQ(held->root().name, "Prefabs_TreeRoot");  // the holder's copy lives on
    // Clones that outlived the bundle are removed by hand so they do not carry over into the next
    // round. When drop is true the references are already empty, hence the test.
    if (a) DestroyImmediate(a.get());
    if (c) DestroyImmediate(c.get());
  }
}

// A bundle's scenes can be loaded by name just while the bundle is loaded. The first load
// succeeds, and the same name fails once the bundle is gone.
TEST_F(BundleTest, ScenesInsideBundlesLoadUntilTheBundleGoes) {
  MediaBundleDraft s = Draft("Scenes_Mini");
  // Scenes live in their own map, apart from the assets, and are listed and loaded by this key
  // rather than by an asset path.
  s.scenes["MiniGame"] = "mini.scene.json";
  s.files["mini.scene.json"] =
      R"({"format": 1, "roots": [{"name": "Board"}, {"name": "MiniCamera", "tag": "MainCamera"}]})";
  auto b = AssetBundle::LoadFromMemory(s.Archive());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetAllScenePaths(), std::vector<std::string>{"MiniGame"});
  ASSERT_TRUE(rt.scenes().LoadScene("MiniGame"));
  EXPECT_EQ(rt.scenes().active_scene_name(), "MiniGame");
  EXPECT_NE(rt.Find("Board"), nullptr);
  EXPECT_NE(rt.FindWithTag("MainCamera"), nullptr);
  b->Unload(false);
  auto op = rt.scenes().LoadSceneAsync("MiniGame", LoadSceneMode::kAdditive);
  // An unknown scene name still yields an operation; the failure shows on it after the step, not
  // as a null return.
  ASSERT_NE(op, nullptr);
  rt.Step();
  ASSERT_TRUE(op->IsDone());
  EXPECT_FALSE(op->succeeded());
}

// Instantiates a prefab that has three media components and checks that each one got its fields,
// including references to other assets in the same bundle.
TEST_F(BundleTest, BundledTemplatesCarryMediaComponentsWithTheirSettings) {
  // Starts from an empty draft, since this bundle needs its own prefab path and not the one Draft
  // adds.
  MediaBundleDraft s;
  s.name = "Prefabs_FX_Cat";
  s.assets["Assets/Resources/FX/heart.prefab"] = "heart.template.json";
  s.files["heart.template.json"] = R"({"format": 1, "root": {"name": "Heart", "components": [
      {"type": "Animation", "fields": {"clips": ["Assets/Resources/Anim/pop.anim"], "wrapMode": "Loop",
                                       "playAutomatically": true}},
      {"type": "ParticleSystem", "fields": {"duration": 2, "loop": false, "startLifetimeMultiplier": 0.5,
                                            "rateOverTime": 8}},
      {"type": "AudioSource", "fields": {"clip": "Assets/Resources/Sounds/pop.mp3", "volume": 0.5,
                                         "playOnAwake": false}}]}})";
  s.assets["Assets/Resources/Anim/pop.anim"] = "pop.asset.json";
  s.files["pop.asset.json"] = R"({"type": "animation", "length": 0.75})";
  s.assets["Assets/Resources/Sounds/pop.mp3"] = "pop_sound.asset.json";
  s.files["pop_sound.asset.json"] = R"({"type": "sound", "length": 0.25})";
  auto b = AssetBundle::LoadFromMemory(s.Archive());
  ASSERT_NE(b, nullptr);
  SceneObject* heart = b->Instantiate("Assets/Resources/FX/heart.prefab");
  ASSERT_NE(heart, nullptr);
  auto* anim = heart->GetComponent<Animation>();
  ASSERT_NE(anim, nullptr);
  // The clip description has no name, so the key comes from the asset path:
  // Assets/Resources/Anim/pop.anim becomes pop.
  ASSERT_TRUE(anim->HasClip("pop"));
  EXPECT_FLOAT_EQ(anim->GetState("pop")->length(), 0.75f);
  EXPECT_EQ(anim->wrap_mode(), WrapMode::kLoop);
  auto* ps = heart->GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_FALSE(ps->loop());
  // Duration 2 plus the start lifetime of 0.5 gives 2.5.
  EXPECT_FLOAT_EQ(ps->particle_lifetime(), 2.5f);
  auto* src = heart->GetComponent<AudioSource>();
  ASSERT_NE(src, nullptr);
  ASSERT_NE(src->clip(), nullptr);
  EXPECT_FLOAT_EQ(src->clip()->length(), 0.25f);
  EXPECT_FALSE(src->is_playing());
  // Automatic playback is checked after a step, when the animation has had a frame in which to
  // start.
  rt.Step();
  EXPECT_TRUE(anim->IsPlaying("pop"));
}

// Checks the name rule by itself first, then that folder and archive loading both apply it, and
// last that links on disk cannot get around it.
TEST_F(BundleTest, EntryNamesNeverLeaveTheBundle) {
  // Each pair is an entry name and whether it is accepted. A name such as dir/../../a begins
  // inside the bundle and still climbs out; ./a and a//b stay inside but are refused too, so
  // accepted names have one spelling.
  const std::pair<const char*, bool> names[] = {
      {"a.txt", true},        {"dir/a.txt", true}, {"../a.txt", false}, {"dir/../../a", false},
      {"/etc/passwd", false}, {"C:/x", false},     {"a\\b", false},     {"", false},
      {"./a", false},         {"a//b", false},
  };
  for (auto [n, ok] : names) EXPECT_EQ(IsSafeBundleEntryName(n), ok) << n;
  // The explicit length of 3 keeps the embedded NUL in the string. Without it the constructor
  // would stop at the NUL and the call would test plain "a".
  EXPECT_FALSE(IsSafeBundleEntryName(std::string("a\0b", 3)));

  // This file lies next to the bundle folders, so ../secret.txt from inside one of them names a
  // file that exists. The refusal below can therefore not be mistaken for a missing file.
  dir.WriteFile("secret.txt", "top secret");
  // A catalogue that points outside, in a folder and in an archive.
  MediaBundleDraft bad = Draft("Evil");
  bad.assets["Assets/Resources/x.txt"] = "../secret.txt";
  dir.WriteFolderBundle(bad, "evil");
  std::string error;
  EXPECT_EQ(AssetBundle::LoadFromFolder(dir.path() / "evil", &error), nullptr);
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  // The extra entry is added to the raw entry map, where the catalogue does not mention it. One
  // bad name is enough to refuse the whole archive.
  std::map<std::string, std::string> entries = Draft("Evil2").Entries();
  entries["../../escape.txt"] = "x";
  EXPECT_EQ(AssetBundle::LoadFromMemory(BundleArchive::Write(entries), &error), nullptr);
  EXPECT_NE(error.find("refused"), std::string::npos) << error;

  // A link inside the folder that leads out is refused too.
  MediaBundleDraft linked = Draft("Linked");
  linked.assets["Assets/Resources/x.txt"] = "inside.txt";
  linked.files["inside.txt"] = "placeholder";
  dir.WriteFolderBundle(linked, "linked");
  // The real file has to go first, because creating a link fails when the name is already taken.
  std::filesystem::remove(dir.path() / "linked" / "inside.txt");
  std::filesystem::create_symlink(dir.path() / "secret.txt", dir.path() / "linked" / "inside.txt");
  EXPECT_EQ(AssetBundle::LoadFromFolder(dir.path() / "linked", &error), nullptr);
  // The entry name inside.txt obeys the name rule, so the refusal has to come from where the link
  // leads. The different word in the error tells the two checks apart.
  EXPECT_NE(error.find("outside"), std::string::npos) << error;
}

// Steps the runtime until the operation is done and reports whether it got there. Callers assert
// the result before they read anything else from the operation.
bool PumpUntil(Runtime& rt, const AsyncOperation& op) {
  return tmb::deadline::WaitUntil([&] { return op.IsDone(); }, [&] { rt.Step(); });
}

// Follows one address and version through a refused download, a good one, a cache hit and a
// damaged cache. The server's request count tells which of them went over the network.
TEST_F(BundleTest, DownloadIsCachedByVersionAndRefusedOnCrcMismatch) {
  const std::string archive = Draft("Prefabs_Cat").Archive();
  HttpTestServer server([&](const HttpTestServer::Request&) {
    return HttpTestServer::Text(200, archive, "application/octet-stream");
  });
  const std::string url = server.Url("/7/Prefabs_Cat.unity3d");
  // The last word is the least significant: 7 there gives thirty-one zeros and a 7 in the text
  // form.
  const Hash128 v7 = Hash128::FromWords(0, 0, 0, 7);
  EXPECT_EQ(v7.ToString(), "00000000000000000000000000000007");
  const uint32_t crc = Crc32(archive);

  // A wrong CRC: refused, nothing loaded, nothing cached.
  auto bad = BundleDownload::Start(url, v7, crc ^ 1);
  ASSERT_TRUE(PumpUntil(rt, *bad));
  EXPECT_FALSE(bad->succeeded());
  EXPECT_NE(bad->error().find("CRC"), std::string::npos) << bad->error();
  EXPECT_EQ(AssetBundle::GetLoaded("Prefabs_Cat"), nullptr);
  EXPECT_FALSE(BundleCache::IsVersionCached(url, v7));

  auto first = BundleDownload::Start(url, v7, crc);
  ASSERT_TRUE(PumpUntil(rt, *first));
  ASSERT_TRUE(first->succeeded()) << first->error();
  EXPECT_FALSE(first->from_cache());
  EXPECT_TRUE(BundleCache::IsVersionCached(url, v7));
  EXPECT_FALSE(BundleCache::IsVersionCached(url, Hash128::FromWords(0, 0, 0, 8)));
  // Unloaded before the next download, because a bundle whose name is already loaded would be
  // refused.
  first->bundle()->Unload(true);
  // One request for the refused download and one for the good one.
  ASSERT_EQ(server.Requests().size(), 2u);

  // The cached version is served without the network.
  auto again = BundleDownload::Start(url, v7, crc);
  // Even a cache hit does not finish inside Start; it needs steps like any other request.
  EXPECT_FALSE(again->IsDone());
  ASSERT_TRUE(PumpUntil(rt, *again));
  ASSERT_TRUE(again->succeeded()) << again->error();
  EXPECT_TRUE(again->from_cache());
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_NE(again->bundle()->LoadAsset("Assets/Resources/Prefabs/Prefabs_Cat.prefab"), nullptr);
  again->bundle()->Unload(true);

  // A cached copy that no longer matches is fetched anew.
  for (auto& e : std::filesystem::recursive_directory_iterator(BundleCache::Folder()))
    if (e.is_regular_file()) tmb::testing::MediaScratchDir::WriteFileAt(e.path(), "garbage");
  // The same CRC as before is passed, and the overwritten copy no longer matches it, so this call
  // goes back to the server. That makes the third request.
  auto refetch = BundleDownload::Start(url, v7, crc);
  ASSERT_TRUE(PumpUntil(rt, *refetch));
  EXPECT_TRUE(refetch->succeeded()) << refetch->error();
  EXPECT_FALSE(refetch->from_cache());
  EXPECT_EQ(server.Requests().size(), 3u);

  // A failed download is a failure, not an empty bundle.
  auto missing = BundleDownload::Start(server.Url("/x"), v7, 0);
  refetch->bundle()->Unload(true);
  HttpTestServer down([](const HttpTestServer::Request&) { return HttpTestServer::Text(404, "gone"); });
  // The reply has a body and the CRC passed is 0, so it is not a checksum mismatch that fails this
  // download.
  auto gone = BundleDownload::Start(down.Url("/9/Other.unity3d"), Hash128::FromWords(0, 0, 0, 9), 0);
  ASSERT_TRUE(PumpUntil(rt, *gone));
  EXPECT_FALSE(gone->succeeded());
  EXPECT_FALSE(BundleCache::IsVersionCached(down.Url("/9/Other.unity3d"), Hash128::FromWords(0, 0, 0, 9)));
  ASSERT_TRUE(PumpUntil(rt, *missing));
}

// Asset descriptions are outside input: a field of the wrong type or beyond its range gives the
// field's fallback (or no asset), never an exception out of LoadAsset or an out-of-range cast.
TEST_F(BundleTest, HostileAssetFieldsNeverEscapeLoadAsset) {
  // The values are picked for where they overflow: 1e30 is beyond a 32-bit or 64-bit integer,
  // 1e300 fits a double but not a float, and 1e19 exceeds a signed 64-bit integer while still
  // fitting an unsigned one.
  MediaBundleDraft s = Draft("Hostile");
  const std::pair<const char*, const char*> files[] = {
      {"event.asset.json", R"({"type": "animation", "loop": "yes", "events": [{"function": 1, "string": [2],
                              "int": 1e30, "float": 1e300, "time": -1e300}]})"},
      {"tex.asset.json", R"({"type": "texture", "width": 1e30, "height": -5})"},
      {"sound.asset.json", R"({"type": "sound", "length": 1e300, "frequency": 1e19, "channels": "two"})"},
      {"mat.asset.json", R"({"type": "material", "shader": 3, "color": [1e300, 0, 0, 1],
                            "floats": {"_A": 1e300, "_B": 0.25}, "textures": {"_MainTex": 4}})"},
      {"sprite.asset.json", R"({"type": "sprite", "texture": 9, "pivot": [1e300, 0], "rect": "r",
                               "pixelsPerUnit": 1e300})"},
      {"shader.asset.json", R"({"type": "shader", "name": 12})"},
      {"tpl.template.json", R"({"format": 1, "root": {"name": 5, "children": "x"}})"},
      {"odd.asset.json", R"({"type": "hologram", "width": 4})"},
  };
  // The file name serves both as the entry name and as the tail of the asset path, so the loops
  // can find each asset again from the same table.
  for (const auto& [file, json] : files) {
    s.assets[std::string("Assets/") + file] = file;
    s.files[file] = json;
  }
  dir.WriteArchiveBundle(s, "hostile.bundle");
  auto b = AssetBundle::LoadFromFile(dir.path() / "hostile.bundle");
  ASSERT_NE(b, nullptr);
  // Covers the whole table, including entries that may give no asset; nothing but the absence of
  // an exception is required here.
  for (const auto& [file, json] : files) {
    SCOPED_TRACE(file);
    EXPECT_NO_THROW(b->LoadAsset(std::string("Assets/") + file));
  }
  auto clip = b->LoadAsset<AnimationClip>("Assets/event.asset.json");
  ASSERT_NE(clip, nullptr);
  EXPECT_FALSE(clip->loop());
  // The event itself is kept even though none of its fields is usable; each one falls back
  // separately.
  ASSERT_EQ(clip->events().size(), 1u);
  // The function was given as the number 1, which is not turned into the text "1".
  EXPECT_EQ(clip->events()[0].function_name, "");
  EXPECT_EQ(clip->events()[0].int_parameter, 0);
  EXPECT_EQ(clip->events()[0].float_parameter, 0.0f);
  auto tex = b->LoadAsset<Texture>("Assets/tex.asset.json");
  ASSERT_NE(tex, nullptr);
  // Both a width far too large and a negative height end as 0.
  EXPECT_EQ(tex->width(), 0);
  EXPECT_EQ(tex->height(), 0);
  auto sound = b->LoadAsset<SoundClip>("Assets/sound.asset.json");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->length(), 0.0f);
  auto mat = b->LoadAsset<Material>("Assets/mat.asset.json");
  ASSERT_NE(mat, nullptr);
  // The value of _A does not fit a float, so the property is left out altogether, while its
  // neighbour _B is read as usual.
  EXPECT_FALSE(mat->HasProperty("_A"));
  EXPECT_FLOAT_EQ(mat->GetFloat("_B"), 0.25f);
  // A type no loader knows is a broken asset, said so, not one of another type.
  ScopedLogCapture log;
  // The loop above already tried this asset before the log capture existed, so this second load
  // has to report the problem again.
  EXPECT_EQ(b->LoadAsset<Texture>("Assets/odd.asset.json"), nullptr);
  EXPECT_TRUE(log.Contains("unknown asset type \"hologram\""));
}

// No redirect is followed: another host's bundle would be taken and cached under this address.
TEST_F(BundleTest, DownloadFollowsNoRedirect) {
  // The redirect target serves a complete, valid bundle. If the redirect were followed the
  // download would succeed, so the failure below proves that it was not.
  const std::string archive = Draft("Prefabs_Other").Archive();
  HttpTestServer other([&](const HttpTestServer::Request&) {
    return HttpTestServer::Text(200, archive, "application/octet-stream");
  });
  // Declared after other, whose address its handler uses, so it is destroyed before it.
  HttpTestServer first([&](const HttpTestServer::Request&) {
    auto r = HttpTestServer::Text(302, "");
    r.set(boost::beast::http::field::location, other.Url("/7/Prefabs_Other.unity3d"));
    return r;
  });
  const std::string url = first.Url("/7/Prefabs_Other.unity3d");
  const Hash128 v7 = Hash128::FromWords(0, 0, 0, 7);
  // A CRC of 0 rules out a checksum mismatch as the reason for the failure.
  auto d = BundleDownload::Start(url, v7, 0);
  ASSERT_TRUE(PumpUntil(rt, *d));
  EXPECT_FALSE(d->succeeded());
  EXPECT_TRUE(other.Requests().empty());
  EXPECT_EQ(AssetBundle::GetLoaded("Prefabs_Other"), nullptr);
  EXPECT_FALSE(BundleCache::IsVersionCached(url, v7));
}

// With CRC 0 nothing vouches for a cached copy: one that does not open is dropped and fetched again,
// rather than failing every later call.
TEST_F(BundleTest, ACachedCopyThatDoesNotOpenIsFetchedAgain) {
  const std::string archive = Draft("Prefabs_Cat").Archive();
  HttpTestServer server([&](const HttpTestServer::Request&) {
    return HttpTestServer::Text(200, archive, "application/octet-stream");
  });
  const std::string url = server.Url("/7/Prefabs_Cat.unity3d");
  const Hash128 v7 = Hash128::FromWords(0, 0, 0, 7);
  auto first = BundleDownload::Start(url, v7, 0);
  ASSERT_TRUE(PumpUntil(rt, *first));
  ASSERT_TRUE(first->succeeded()) << first->error();
  // Frees the name so the later rounds can load the bundle again.
  first->bundle()->Unload(true);
  for (auto& e : std::filesystem::recursive_directory_iterator(BundleCache::Folder()))
    if (e.is_regular_file()) tmb::testing::MediaScratchDir::WriteFileAt(e.path(), "garbage");
  // Round 0 finds garbage and downloads, round 1 must find the copy that round 0 stored. Together
  // with the first download that makes two requests.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto again = BundleDownload::Start(url, v7, 0);
    ASSERT_TRUE(PumpUntil(rt, *again));
    ASSERT_TRUE(again->succeeded()) << again->error();
    EXPECT_EQ(again->from_cache(), round == 1);  // fetched once, then served from the new copy
    again->bundle()->Unload(true);
  }
  EXPECT_EQ(server.Requests().size(), 2u);
}

// 0xCBF43926 is the published check value of the common CRC-32 for these nine digits. A change of
// polynomial, bit order, start value or final inversion would alter it.
TEST(BundleCrc, MatchesTheStandardCheckValue) {
  EXPECT_EQ(Crc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(Crc32(std::string_view("")), 0u);
}

}  // namespace
}  // namespace engine
