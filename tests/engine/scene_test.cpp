/*
 * Loads and unloads scenes through a Runtime's scene manager and checks the exact order of what
 * follows. The fixture's builders attach Recorders that write to the same journal as the scene
 * listeners, so one list shows component callbacks and scene events interleaved. Taking the
 * journal also empties it, which is how a test drops the entries of its set-up. Outside a frame
 * LoadScene finishes before it returns; inside one, and for async loads, the work waits for a
 * frame to run.
 */
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/runtime.h"
#include "tests/engine/recorder.h"

namespace engine {
namespace {

using testing::Journal;
using testing::Recorder;
using Events = std::vector<std::string>;

class SceneTest : public ::testing::Test {
 protected:
  SceneTest() {
    // name is a new std::string on each pass and is captured by copy, because the builder runs at
    // some later load, after the loop has ended.
    for (std::string name : {"intro", "house", "shop"}) {
      rt.scenes().RegisterScene(name, [this, name](Runtime& r) {
        SceneObject* root = r.CreateObject(name + "Root");
        root->AddComponent<Recorder>(&journal, name);
        r.CreateObject("Child", root);
        return true;
      });
    }
    loaded_id = rt.scenes().AddSceneLoadedListener([this](const Scene& s, LoadSceneMode m) {
      journal.Add("loaded " + s.name + (m == LoadSceneMode::kSingle ? " single" : " additive"));
    });
    rt.scenes().AddSceneUnloadedListener([this](const Scene& s) { journal.Add("unloaded " + s.name); });
  }
  // Declared before rt and so destroyed after it: the Recorders and listeners that rt holds point
  // here.
  Journal journal;
  Runtime rt;
  int loaded_id;
};

TEST_F(SceneTest, SingleLoadsReplaceAndPersistentObjectsSurvive) {
  ASSERT_TRUE(rt.scenes().LoadScene("intro"));
  // The runtime begins with a scene called Untitled, which a single load unloads before the
  // builder runs. There is no Start yet; that needs a frame.
  EXPECT_EQ(journal.Take(),
            (Events{"unloaded Untitled", "intro.Awake", "intro.OnEnable", "loaded intro single"}));
  EXPECT_EQ(rt.scenes().active_scene_name(), "intro");
  SceneObject* keeper = rt.CreateObject("Keeper");
  SceneObject* kept_child = rt.CreateObject("KeptChild", keeper);
  kept_child->DontDestroyOnLoad();  // keeps its whole tree
  // A raw pointer would dangle after the next load; the ObjectRef turns false once its object is
  // destroyed.
  ObjectRef<SceneObject> intro_root(rt.Find("introRoot"));
  ASSERT_TRUE(intro_root);
  EXPECT_EQ(intro_root->scene_handle(), rt.scenes().active_scene().handle);

  ASSERT_TRUE(rt.scenes().LoadScene("house"));
  EXPECT_EQ(journal.Take(), (Events{"intro.OnDisable", "intro.OnDestroy", "unloaded intro", "house.Awake",
                                    "house.OnEnable", "loaded house single"}));
  EXPECT_FALSE(intro_root);
  EXPECT_EQ(rt.Find("Keeper"), keeper);
  EXPECT_EQ(rt.Find("Keeper/KeptChild"), kept_child);
  // The call was made on the child, yet the root moved as well.
  EXPECT_EQ(keeper->scene_handle(), SceneManager::kPersistentScene);
  EXPECT_EQ(rt.scenes().active_scene_name(), "house");
  EXPECT_EQ(rt.scenes().scene_count(), 1);
  // Objects made now go to the active scene.
  EXPECT_EQ(rt.CreateObject("new")->scene_handle(), rt.scenes().active_scene().handle);
  rt.StepFor(0.1);
  EXPECT_EQ(journal.Take(), (Events{"house.Start", "house.Update", "house.LateUpdate"}));
}

TEST_F(SceneTest, AdditiveLoadsAndUnload) {
  rt.scenes().LoadScene("house");
  journal.Take();
  ASSERT_TRUE(rt.scenes().LoadScene("shop", LoadSceneMode::kAdditive));
  EXPECT_EQ(journal.Take(), (Events{"shop.Awake", "shop.OnEnable", "loaded shop additive"}));
  EXPECT_EQ(rt.scenes().scene_count(), 2);
  EXPECT_EQ(rt.scenes().active_scene_name(), "house");
  EXPECT_NE(rt.Find("houseRoot"), nullptr);
  EXPECT_NE(rt.Find("shopRoot/Child"), nullptr);
  EXPECT_EQ(rt.scenes().GetRootObjects(rt.scenes().GetSceneByName("shop").handle).size(), 1u);
  EXPECT_TRUE(rt.scenes().SetActiveScene("shop"));
  EXPECT_EQ(rt.scenes().active_scene_name(), "shop");
  // shop is the active scene here, so unloading it must hand that role back to house.
  ASSERT_TRUE(rt.scenes().UnloadScene("shop"));
  EXPECT_EQ(journal.Take(), (Events{"shop.OnDisable", "shop.OnDestroy", "unloaded shop"}));
  EXPECT_EQ(rt.scenes().active_scene_name(), "house");
  ScopedLogCapture log;
  EXPECT_FALSE(rt.scenes().UnloadScene("house"));  // the last loaded scene stays
  EXPECT_FALSE(rt.scenes().UnloadScene("shop"));
  EXPECT_FALSE(rt.scenes().LoadScene("nowhere"));
  EXPECT_EQ(rt.scenes().LoadSceneAsync("nowhere"), nullptr);
  // Four refused calls, four errors: a refusal that logged twice or not at all would break the
  // sum.
  EXPECT_EQ(log.Count(LogLevel::kError), 4u);
}

TEST_F(SceneTest, AsyncLoadHoldsActivation) {
  auto op = rt.scenes().LoadSceneAsync("shop");
  ASSERT_NE(op, nullptr);
  // Set before the first frame runs, since a load that is free to activate can finish in a single
  // one.
  op->set_allow_scene_activation(false);
  EXPECT_FALSE(op->IsDone());
  rt.RunFrames(3, 0.1);
  EXPECT_FALSE(op->IsDone());
  // A held load stops at 0.9; the last tenth comes with activation.
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(rt.Find("shopRoot"), nullptr);
  journal.Take();
  op->set_allow_scene_activation(true);
  rt.StepFor(0.1);
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(op->succeeded());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  // Untitled is unloaded only at activation, and shop gets no Start or Update in this frame.
  EXPECT_EQ(journal.Take(),
            (Events{"unloaded Untitled", "shop.Awake", "shop.OnEnable", "loaded shop single"}));
  EXPECT_EQ(rt.scenes().active_scene_name(), "shop");
}

TEST_F(SceneTest, LoadDuringAFrameCompletesAtItsEndAndRoutinesCanWait) {
  class Loader : public ComponentOf<Loader> {
   public:
    bool done = false;
    Routine Go() {
      auto op = runtime().scenes().LoadSceneAsync("shop", LoadSceneMode::kAdditive);
      co_await WaitFor(op);
      done = true;
    }
    void Update() override {
      if (runtime().time().frame_count() == 1)
        runtime().scenes().LoadScene("house", LoadSceneMode::kAdditive);
    }
  };
  SceneObject* o = rt.CreateObject("loader");
  o->DontDestroyOnLoad();
  Loader* l = o->AddComponent<Loader>();
  // Started before the frame is stepped, so the shop request is queued ahead of the one Update
  // makes.
  l->StartRoutine(l->Go());
  journal.Take();
  rt.StepFor(0.1);
  // The load asked for in Update completes at the end of the frame, after the async one queued first.
  EXPECT_EQ(journal.Take(), (Events{"shop.Awake", "shop.OnEnable", "loaded shop additive", "house.Awake",
                                    "house.OnEnable", "loaded house additive"}));
  EXPECT_FALSE(l->done);  // resumes after the next Update
  rt.StepFor(0.1);
  EXPECT_TRUE(l->done);
}

TEST_F(SceneTest, FailedBuilderReportsFailure) {
  rt.scenes().RegisterScene("broken", [](Runtime& r) {
    r.CreateObject("half");
    return false;
  });
  ScopedLogCapture log;
  EXPECT_FALSE(rt.scenes().LoadScene("broken"));
  // What the builder made before it returned false is removed again.
  EXPECT_EQ(rt.Find("half"), nullptr);
  EXPECT_FALSE(rt.scenes().HasScene("neverRegistered"));
  EXPECT_FALSE(rt.scenes().LoadScene("neverRegistered"));
  // Counted by text, because the capture also spans the failed load of broken.
  EXPECT_EQ(log.Count(LogLevel::kError, "Scene \"neverRegistered\" is unknown"), 1u);
  rt.scenes().RemoveSceneLoadedListener(loaded_id);
}

}  // namespace
}  // namespace engine
